#pragma once
// Abertura de um arquivo de projeto nos widgets da janela, com o progresso
// relatado para a tela de carregamento. Nada muda na janela antes que o
// documento inteiro tenha sido conferido; uma falha depois que o set list foi
// trocado põe o conteúdo anterior de volta. Thread da interface, sem voltar ao
// laço de eventos.
#include <QString>

#include <functional>

class Explorer;
class PainelMixers;
class QTableWidget;

// (porcentagem, texto) de cada etapa: 5 "Lendo projeto..." a 100 "Projeto carregado.".
using ProgressoProjeto = std::function<void(int porcentagem, const QString& texto)>;

// mixer e explorer podem ser nulos (as etapas deles são puladas), progresso vazio
// e erro nulo. Em falha, erro traz o motivo, vazio quando uma tabela recusou o
// preenchimento; conteudoMisturado (pode ser nulo) fica verdadeiro só quando, depois
// dessa recusa, o set list anterior não pôde ser posto de volta: a janela não
// mostra então nem o projeto de antes nem o novo.
bool carregarProjeto(const QString& caminho, QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks,
                     PainelMixers* mixer, Explorer* explorer, const ProgressoProjeto& progresso, QString* erro,
                     bool* conteudoMisturado = nullptr);
