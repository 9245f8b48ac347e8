/*
 * Writes a clip editor's result back into one cell of the track grid. Both writers compare the new
 * content with what the editor started from, leave the cell alone when nothing changed, and report
 * whether they wrote. They share the helpers that supply the cell's item and its background.
 */
#include "app/ClipeEditado.h"

#include "midi/ClipeMidi.h"
#include "panels/model/PapeisClipe.h"

#include <QPersistentModelIndex>
#include <QTableWidget>

namespace {

// O item da célula, ou um item simples novo posto nela.
QTableWidgetItem* itemDaCelula(QTableWidget* grade, int linha, int coluna)
{
    QTableWidgetItem* item = grade->item(linha, coluna);
    if (!item) {
        item = new QTableWidgetItem;
        grade->setItem(linha, coluna, item);
    }
    return item;
}

// Cor da track no fundo do clipe; célula vazia fica sem fundo.
QVariant fundoDaTrack(const QTableWidget* grade, int coluna, bool vazia)
{
    const QTableWidgetItem* cabecalho = grade->horizontalHeaderItem(coluna);
    return vazia || !cabecalho ? QVariant() : cabecalho->data(Qt::BackgroundRole);
}

} // namespace

bool celulaAindaDoTipo(const QTableWidget* grade, const QPersistentModelIndex& celula,
                       bool (*tipo)(const QTableWidgetItem* cabecalho))
{
    // A persistent index follows moved columns and turns invalid once its row or column is
    // removed. tipo must accept null, which is what a column without a header item gives.
    return grade && celula.isValid() && celula.model() == grade->model()
           && tipo(grade->horizontalHeaderItem(celula.column()));
}

bool gravarClipeMidiEditado(QTableWidget* grade, int linha, int coluna, const QJsonObject& anterior,
                            const QJsonObject& clipe)
{
    if (!validarClipeMidi(clipe) || clipe == anterior)
        return false;
    QTableWidgetItem* item = itemDaCelula(grade, linha, coluna);
    item->setData(PapeisClipe::DadosMidi, clipe);
    item->setData(PapeisClipe::Caminho, QVariant());
    const QString texto = textoCelulaClipeMidi(clipe);
    item->setText(texto);
    item->setToolTip(dicaClipeMidiEditado(clipe));
    item->setData(Qt::BackgroundRole, fundoDaTrack(grade, coluna, texto.isEmpty()));
    return true;
}

bool gravarTextoCueEditado(QTableWidget* grade, int linha, int coluna, const QString& anterior,
                           const QString& texto)
{
    // Comparação exata: um branco a mais no fim também é mudança do texto guardado.
    if (texto == anterior)
        return false;
    QTableWidgetItem* item = itemDaCelula(grade, linha, coluna);
    item->setData(PapeisClipe::Caminho, QVariant());
    item->setData(PapeisClipe::TextoCue, texto);
    item->setText(texto.simplified());
    item->setToolTip(texto);
    // Without a header item the old background stays, while the MIDI writer clears it. Emptiness
    // is judged on the raw text, so a cue of two blanks shows no text but still takes the track
    // colour.
    if (grade->horizontalHeaderItem(coluna))
        item->setData(Qt::BackgroundRole, fundoDaTrack(grade, coluna, texto.isEmpty()));
    grade->viewport()->update();
    return true;
}
