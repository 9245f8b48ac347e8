#pragma once
// Serviço MIDI do sistema por trás de uma interface substituível: o RtMidi no
// programa, um falso nos testes de lógica. Chamado de qualquer thread; cada
// implementação se protege sozinha.
#include <QString>
#include <QStringList>

#include <memory>

class ConexaoEntradaMidi;
class ConexaoSaidaMidi;

class BackendMidi
{
public:
    virtual ~BackendMidi() = default;

    // Nomes das saídas (ou entradas) presentes, numa ordem estável: o número do
    // dispositivo é a posição nesta lista. Nunca lista portas do próprio programa.
    virtual QStringList saidas() = 0;
    virtual QStringList entradas() = 0;

    // Abre a saída de número `numero` da lista atual, conferindo que ali está a
    // ocorrência `ocorrencia` (1, 2, ...) do nome `nome`; nulo e erro preenchido
    // em falha, inclusive quando a lista mudou e o dispositivo não é mais o esperado.
    virtual std::unique_ptr<ConexaoSaidaMidi> abrirSaida(unsigned numero, const QString& nome,
                                                         int ocorrencia, QString* erro) = 0;

    // Abre a entrada de número `numero` com a mesma conferência de nome e
    // ocorrência. As mensagens passam a chegar na fila da conexão.
    virtual std::unique_ptr<ConexaoEntradaMidi> abrirEntrada(unsigned numero, const QString& nome,
                                                             int ocorrencia, QString* erro) = 0;
};
