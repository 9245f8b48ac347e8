/*
 * Goes through the song's columns once, in order: each clip is normalized and skipped if it has no
 * notes, then its route is looked up among the enabled outputs, yielding either a track or a
 * warning.
 */
#include "midi/TrackMidiReproducao.h"

#include "midi/ClipeMidi.h"

#include <QJsonObject>

#include <algorithm>

TracksMidiMusica reunirTracksMidi(const QList<ColunaMidiMusica>& colunas,
                                  const QList<DispositivoSaidaMidi>& habilitadas)
{
    TracksMidiMusica resultado;
    for (const ColunaMidiMusica& coluna : colunas) {
        const QJsonObject clipe = normalizarClipeMidi(coluna.clipe);
        const QJsonArray notas = clipe.value(QLatin1String("notas")).toArray();
        if (notas.isEmpty())
            continue;
        // Set before the output lookup, because the continue for a missing output would otherwise
        // leave it false.
        resultado.temMidi = true;
        auto saida = std::find_if(habilitadas.cbegin(), habilitadas.cend(),
                                  [&](const DispositivoSaidaMidi& d) { return d.id == coluna.rota; });
        if (saida == habilitadas.cend()) {
            // Columns count from 0 and the message from 1, so column 0 reads "Track MIDI 1".
            resultado.avisos.append(
                QStringLiteral("Track MIDI %1: escolha uma saída MIDI habilitada no mixer.").arg(coluna.coluna + 1));
            continue;
        }
        TrackMidiReproducao track;
        track.coluna = coluna.coluna;
        track.canal = clipe.value(QLatin1String("canal")).toInt(ClipeMidi::canalPadrao);
        track.rota = coluna.rota;
        track.identidade = saida->identidade();
        track.notas = notas;
        track.silenciada = coluna.silenciada;
        resultado.tracks.append(track);
    }
    return resultado;
}
