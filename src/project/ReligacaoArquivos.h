#pragma once
// Religação dos arquivos ausentes de uma música importada só com os dados: uma
// única passada pelas pastas de busca acha, pelo nome sem caixa, todos os
// arquivos procurados, e cada caminho ausente escolhe o achado que mais partilha
// o fim do caminho com ele. Thread da interface (a passada trata os eventos).

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Nome dobrado (toCaseFolded) → caminhos achados, limpos e com "/".
using IndiceBuscaArquivos = QHash<QString, QSet<QString>>;

// Nome do arquivo de um caminho guardado, dobrado: a chave do índice.
QString chaveNomeArquivo(const QString& caminho);

// Percorre cada pasta com as subpastas, só arquivos comuns e sem seguir links,
// guardando os de nome procurado. `continuar` é chamado a cada 30 ms ou mais
// (depois de tratar os eventos pendentes); falso nele interrompe, e a função
// devolve falso.
bool indexarPastas(const QStringList& pastas, const QSet<QString>& procurados, IndiceBuscaArquivos& indice,
                   const std::function<bool()>& continuar);

// Segmentos finais em comum (separados por "/", vazios contados, sem caixa).
int segmentosFinaisComuns(const QString& ausente, const QString& candidato);

// O candidato com mais segmentos finais em comum; vazio num empate no maior valor,
// e vazio também quando há mais de um candidato e o vencedor só partilha o nome.
QString escolherCandidato(const QString& ausente, const QSet<QString>& candidatos);
