/*
 * Puts one file path into the current cell of the track grid and returns the text and duration for
 * the status bar. Both refusals return before the grid is touched.
 */
#include "project/ArquivoNaCelula.h"

#include "panels/model/ArquivosMidia.h"
#include "panels/tracks/EdicaoClipe.h"

#include <QTableWidget>

MensagemBarraStatus carregarAudioNaCelula(QTableWidget* tabelaTracks, const QString& caminho)
{
    const int linha = tabelaTracks->currentRow();
    const int coluna = tabelaTracks->currentColumn();
    if (linha < 0 || coluna < 0)
        return {QStringLiteral("Selecione primeiro uma célula da track."), 3000};
    const QTableWidgetItem* cabecalho = tabelaTracks->horizontalHeaderItem(coluna);
    // The header is null when the column has no header item; below, column 2 then reads as "Track
    // 3".
    if (!arquivoCompativelComTrack(cabecalho, caminho))
        return {QStringLiteral("Arquivo incompatível com o tipo da track selecionada."), 4000};

    colocarArquivoNaCelula(tabelaTracks, linha, coluna, caminho);
    tabelaTracks->setCurrentCell(linha, coluna);
    // Partitura e vídeo usam as mesmas palavras.
    const QString track = cabecalho ? cabecalho->text() : QStringLiteral("Track %1").arg(coluna + 1);
    return {QStringLiteral("Áudio adicionado à ") + track, 3000};
}
