#pragma once
// Ponto de entrada do serviço MIDI do sistema: escolhe o back end (sequenciador
// ALSA quando existe, JACK MIDI senão, ou o que "MIDI/sistema" disser), lista os
// dispositivos e abre saídas e entradas. Os testes trocam o back end por um falso.
// Thread-safe: chamado pela interface, pela reprodução e pela thread do clock.
#include <QString>
#include <QStringList>

#include <memory>

class BackendMidi;
class ConexaoEntradaMidi;
class SaidaMidiPlataforma;

namespace PlataformaMidi {

// Nome do cliente com que o programa se registra no sistema MIDI; as portas
// com esse cliente nunca aparecem nas listas.
QString nomeCliente();

// Back end em uso (criado no primeiro uso); definirBackend troca o de todos
// (nulo volta ao do sistema na próxima chamada).
std::shared_ptr<BackendMidi> backend();
void definirBackend(std::shared_ptr<BackendMidi> novo);

// "alsa" ou "jack": o configurado em "MIDI/sistema" ou, sem ele, ALSA quando a
// máquina tem o sequenciador (/dev/snd/seq) e JACK senão.
QString sistemaEscolhido();

QStringList saidas();
QStringList entradas();

// Posição 1, 2, ... do nome em `lista[posicao]` entre os iguais a ele até ali.
int ocorrencia(const QStringList& lista, int posicao);

// Abre a saída `numero`, conferindo o nome e a ocorrência quando nome não é vazio.
std::unique_ptr<SaidaMidiPlataforma> abrirSaida(unsigned numero, const QString& nome, int ocorrencia,
                                                QString* erro);

// Abre a entrada `numero` com a mesma conferência; as mensagens chegam na fila dela.
std::unique_ptr<ConexaoEntradaMidi> abrirEntrada(unsigned numero, const QString& nome, int ocorrencia,
                                                 QString* erro);

} // namespace PlataformaMidi
