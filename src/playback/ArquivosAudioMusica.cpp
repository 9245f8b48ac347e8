/*
 * Collects the audio files of one grid row by walking its columns and keeping the clip paths that
 * exist on disk.
 */
#include "playback/ArquivosAudioMusica.h"

#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"

#include <QFileInfo>
#include <QTableWidget>

QStringList arquivosAudioDaMusica(const QTableWidget* tracks, int linha)
{
    QStringList arquivos;
    if (!tracks || linha < 0 || linha >= tracks->rowCount())
        return arquivos;
    for (int coluna = 0; coluna < tracks->columnCount(); ++coluna) {
        if (!ehTrackAudio(tracks->horizontalHeaderItem(coluna)))
            continue;
        const QString caminho = PapeisClipe::lerCaminho(tracks->item(linha, coluna));
        // isFile rejects directories too.
        if (!caminho.isEmpty() && QFileInfo(caminho).isFile())
            arquivos.append(caminho);
    }
    // The first occurrence is the one kept, so column order survives.
    arquivos.removeDuplicates();
    return arquivos;
}
