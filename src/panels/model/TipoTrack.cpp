/*
 * Converts between the track type enum and the text kept in a column's header item. textoTipoTrack
 * and tipoTrackDoTexto are inverses, so a new type needs the same string in both, or it would be
 * read back as audio. The tests at the end go through tipoTrack, which makes them agree with one
 * another.
 */
#include "panels/model/TipoTrack.h"

#include "panels/model/PapeisCabecalhoTrack.h"

#include <QTableWidgetItem>

QString textoTipoTrack(TipoTrack tipo)
{
    switch (tipo) {
    case TipoTrack::Midi: return QStringLiteral("midi");
    case TipoTrack::Partitura: return QStringLiteral("partitura");
    case TipoTrack::Cue: return QStringLiteral("cue");
    case TipoTrack::Video: return QStringLiteral("video");
    case TipoTrack::Grupo: return QStringLiteral("grupo");
    // Audio shares the return after the switch, which also covers a value outside the enum.
    case TipoTrack::Audio: break;
    }
    return QStringLiteral("audio");
}

TipoTrack tipoTrackDoTexto(const QString& texto)
{
    if (texto == QLatin1String("midi"))
        return TipoTrack::Midi;
    if (texto == QLatin1String("partitura"))
        return TipoTrack::Partitura;
    if (texto == QLatin1String("cue"))
        return TipoTrack::Cue;
    if (texto == QLatin1String("video"))
        return TipoTrack::Video;
    if (texto == QLatin1String("grupo"))
        return TipoTrack::Grupo;
    return TipoTrack::Audio;
}

TipoTrack tipoTrack(const QTableWidgetItem* cabecalho)
{
    if (!cabecalho)
        return TipoTrack::Audio;
    return tipoTrackDoTexto(PapeisCabecalhoTrack::lerTipo(cabecalho));
}

// Each test reads and compares the header text again; code that separates several types can call
// tipoTrack once and switch on the result.
bool ehTrackAudio(const QTableWidgetItem* cabecalho) { return tipoTrack(cabecalho) == TipoTrack::Audio; }
bool ehTrackMidi(const QTableWidgetItem* cabecalho) { return tipoTrack(cabecalho) == TipoTrack::Midi; }
bool ehTrackCue(const QTableWidgetItem* cabecalho) { return tipoTrack(cabecalho) == TipoTrack::Cue; }
bool ehTrackPartitura(const QTableWidgetItem* cabecalho) { return tipoTrack(cabecalho) == TipoTrack::Partitura; }
bool ehTrackVideo(const QTableWidgetItem* cabecalho) { return tipoTrack(cabecalho) == TipoTrack::Video; }
bool ehTrackGrupo(const QTableWidgetItem* cabecalho) { return tipoTrack(cabecalho) == TipoTrack::Grupo; }
