#pragma once
// Regras das células de clipe do grid de tracks, sem janela: conteúdo, cores de
// chegada, compatibilidade ao mover e ao colar, arquivo solto e limpeza.
// Thread da interface.

#include <QList>
#include <QString>

class QModelIndex;
class QTableWidget;
class QTableWidgetItem;
class QUrl;

// Item vazio, alinhado à esquerda e no centro vertical, como toda célula que o
// painel cria.
QTableWidgetItem* novoItemCelula();

// Caminho, texto CUE ou notas MIDI não vazios.
bool celulaTemConteudo(const QTableWidgetItem* clipe);

// Fundo do cabeçalho de destino (nenhum sem cabeçalho ou sem cor) e texto
// branco ou preto conforme a luminosidade; sem destaque de arraste.
void aplicarCoresChegada(QTableWidgetItem* clipe, const QTableWidgetItem* cabecalhoDestino);

// MIDI só para MIDI, CUE só para CUE, arquivos pela compatibilidade do arquivo.
bool podeMoverClipe(const QTableWidgetItem* cabecalhoOrigem, const QTableWidgetItem* clipe,
                    const QTableWidgetItem* cabecalhoDestino);
bool podeColarClipe(const QTableWidgetItem* clipe, bool deCue, const QTableWidgetItem* cabecalhoDestino);

// Move o clipe de `origem` para `destino` com as cores da coluna de destino;
// a origem fica com um item vazio. Não confere compatibilidade.
void moverClipe(QTableWidget* tabela, const QModelIndex& origem, const QModelIndex& destino);

// O caminho do primeiro URL que é arquivo local (não pasta) e cabe na coluna;
// vazio quando nenhum cabe.
QString primeiroArquivoCompativel(const QList<QUrl>& urls, const QTableWidgetItem* cabecalho);

// Põe o arquivo na célula, criando o item se faltar: texto = nome do arquivo,
// volume e atraso zerados quando o caminho muda (com diferença de maiúsculas
// também), cores da coluna quando ela tem cor; os outros papéis ficam.
void colocarArquivoNaCelula(QTableWidget* tabela, int linha, int coluna, const QString& caminho);

// Esvazia o clipe (tecla Delete): texto, dica, cores e os papéis de conteúdo.
// false quando o texto já estava vazio (nada muda).
bool limparClipe(QTableWidgetItem* clipe);
