#pragma once
// Gravação do projeto a partir dos widgets da janela e o retrato EstadoProjeto
// com que a janela decide se há alterações não salvas. Thread da interface.
#include <QJsonObject>
#include <QString>

class PainelMixers;
class QTableWidget;

// Monta o documento, confere que ele abriria de novo, cifra e troca o arquivo por
// um arquivo de gravação confirmada: em qualquer falha o arquivo anterior fica
// intacto. mixer pode ser nulo ("mixer" fica de fora). Sem texto: quem chama avisa.
bool gravarArquivoProjeto(const QString& caminho, QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks,
                          PainelMixers* mixer);

// "musicas", "tracks", "midi", "mixer" (na ordem do próprio mixer) e "saidas",
// sem "formato", "versao" nem "explorer": mudar as pastas-base não conta como
// alteração. Objeto vazio quando falta uma tabela. Só lê os widgets.
QJsonObject montarEstadoProjeto(QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks, PainelMixers* mixer);
