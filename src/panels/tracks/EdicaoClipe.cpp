/*
 * Creates, tests, moves, fills and empties the clip items of the track grid. The compatibility
 * tests are separate from the changes, so a caller asks podeMoverClipe before moverClipe. Items
 * passed to setItem belong to the table, which deletes the one they replace, so pointers to a
 * cell's old item must not be used afterwards.
 */
#include "panels/tracks/EdicaoClipe.h"

#include "panels/model/ArquivosMidia.h"
#include "panels/model/CoresPainel.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTableWidget>
#include <QUrl>

// The caller owns the item until a table takes it.
QTableWidgetItem* novoItemCelula()
{
    auto* item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

bool celulaTemConteudo(const QTableWidgetItem* clipe)
{
    if (!clipe)
        return false;
    // The visible text is not consulted: a cell with a label but no path, cue text or notes counts
    // as empty.
    return !PapeisClipe::lerCaminho(clipe).isEmpty() || !PapeisClipe::lerTextoCue(clipe).isEmpty()
        || !PapeisClipe::lerDadosMidi(clipe).value(QLatin1String("notas")).toArray().isEmpty();
}

void aplicarCoresChegada(QTableWidgetItem* clipe, const QTableWidgetItem* cabecalhoDestino)
{
    clipe->setData(PapeisClipe::DestacadoArraste, false);
    const QVariant fundo = cabecalhoDestino ? cabecalhoDestino->data(Qt::BackgroundRole) : QVariant();
    // An invalid variant clears the role, so a clip arriving in a column without colour loses the
    // colours of its old one.
    clipe->setData(Qt::BackgroundRole, fundo);
    const QColor cor = corDoPapel(fundo);
    clipe->setData(Qt::ForegroundRole, cor.isValid() ? QVariant(corTextoParaFundo(cor)) : QVariant());
}

bool podeMoverClipe(const QTableWidgetItem* cabecalhoOrigem, const QTableWidgetItem* clipe,
                    const QTableWidgetItem* cabecalhoDestino)
{
    // The source column decides the kind, so a MIDI or cue clip is not tested by its path.
    if (ehTrackMidi(cabecalhoOrigem))
        return ehTrackMidi(cabecalhoDestino);
    if (ehTrackCue(cabecalhoOrigem))
        return ehTrackCue(cabecalhoDestino);
    return arquivoCompativelComTrack(cabecalhoDestino, PapeisClipe::lerCaminho(clipe));
}

bool podeColarClipe(const QTableWidgetItem* clipe, bool deCue, const QTableWidgetItem* cabecalhoDestino)
{
    // There is no source column when pasting, so the clip's own data decides. MIDI data is tested
    // before the cue flag, and its presence is enough, even without notes.
    if (clipe && clipe->data(PapeisClipe::DadosMidi).isValid())
        return ehTrackMidi(cabecalhoDestino);
    if (deCue)
        return ehTrackCue(cabecalhoDestino);
    return arquivoCompativelComTrack(cabecalhoDestino, PapeisClipe::lerCaminho(clipe));
}

void moverClipe(QTableWidget* tabela, const QModelIndex& origem, const QModelIndex& destino)
{
    const QTableWidgetItem* fonte = tabela->item(origem.row(), origem.column());
    if (!fonte)
        return;
    // Cloned first because the next setItem deletes fonte. Filling the destination last also lets
    // a move onto the same cell keep its clip.
    QTableWidgetItem* copia = fonte->clone();
    aplicarCoresChegada(copia, tabela->horizontalHeaderItem(destino.column()));
    tabela->setItem(origem.row(), origem.column(), novoItemCelula());
    tabela->setItem(destino.row(), destino.column(), copia);
}

QString primeiroArquivoCompativel(const QList<QUrl>& urls, const QTableWidgetItem* cabecalho)
{
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString caminho = url.toLocalFile();
        // Uma pasta com nome de mídia ("Take.wav/") não é um clipe.
        if (!QFileInfo(caminho).isDir() && arquivoCompativelComTrack(cabecalho, caminho))
            return caminho;
    }
    return QString();
}

void colocarArquivoNaCelula(QTableWidget* tabela, int linha, int coluna, const QString& caminho)
{
    // Reuses the existing item so that the roles not written here survive.
    QTableWidgetItem* item = tabela->item(linha, coluna);
    if (!item) {
        item = novoItemCelula();
        tabela->setItem(linha, coluna, item);
    }
    item->setText(QFileInfo(caminho).fileName());
    // Comparação exata: aqui os caminhos diferenciam maiúsculas.
    if (PapeisClipe::lerCaminho(item) != caminho) {
        // Volume and delay belong to the previous file, and the test must come before the new path
        // is stored. Dropping the same file again keeps both.
        item->setData(PapeisClipe::VolumeClipe, 0);
        item->setData(PapeisClipe::AtrasoMs, 0);
    }
    item->setData(PapeisClipe::Caminho, caminho);
    const QTableWidgetItem* cabecalho = tabela->horizontalHeaderItem(coluna);
    const QColor fundo = cabecalho ? corDoPapel(cabecalho->data(Qt::BackgroundRole)) : QColor();
    // Without a column colour the item keeps the colours it had, unlike in aplicarCoresChegada,
    // which clears them.
    if (fundo.isValid()) {
        item->setData(Qt::BackgroundRole, cabecalho->data(Qt::BackgroundRole));
        item->setData(Qt::ForegroundRole, corTextoParaFundo(fundo));
    }
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool limparClipe(QTableWidgetItem* clipe)
{
    if (!clipe || clipe->text().isEmpty())
        return false;
    using namespace PapeisClipe;
    clipe->setText(QString());
    // The missing file mark is not in this list, but the delegate compares it with the path, so an
    // emptied cell is no longer painted red.
    for (int papel : {int(Caminho), int(VolumeClipe), int(AtrasoMs), int(TextoCue), int(DadosMidi),
                      int(RolagemAutomatica), int(ModoRolagem)})
        clipe->setData(papel, QVariant());
    clipe->setToolTip(QString());
    clipe->setData(Qt::BackgroundRole, QVariant());
    clipe->setData(Qt::ForegroundRole, QVariant());
    return true;
}
