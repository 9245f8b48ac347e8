#pragma once
// Forma dos caminhos das pastas-base e regras de entrada do explorer. Sem estado;
// o que não toca no disco roda em qualquer thread (a busca usa daqui também).

#include <QDir>
#include <QString>
#include <QStringList>

// Separadores nativos viram "/", o caminho fica absoluto (a partir da pasta
// corrente do processo) e limpo (sem ".", "..", barras dobradas ou finais).
QString normalizarCaminho(const QString& caminho);

// Chave de um caminho para mapas e conjuntos: a forma normalizada, com a caixa
// dobrada onde o sistema de arquivos ignora a caixa.
QString chaveCaminho(const QString& caminho);

// Se `caminho` está dentro de `base` (a própria pasta conta), pelo caminho
// relativo que QDir dá.
bool dentroDaPasta(const QString& base, const QString& caminho);

// Nome de arquivo do caminho; para um caminho sem nome (a raiz), o caminho todo
// com separadores nativos.
QString nomeExibicao(const QString& caminho);

// Arquivo que o programa usa: wav, mp3, pdf ou vídeo, em qualquer caixa.
bool ehArquivoMidiaExplorer(const QString& nome);

// Filtro das duas listagens: pastas e arquivos, sem links, ".", "..", ocultos ou
// de sistema; e os padrões de nome dos arquivos aceitos.
QDir::Filters filtroEntradasExplorer();
QStringList padroesNomeExplorer();
