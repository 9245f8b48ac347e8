/*
 * Files are classified purely by their lowercased suffix, without looking at the contents. The
 * track check first gets the column type from its header item and then applies the list of
 * suffixes for that type.
 */
#include "panels/model/ArquivosMidia.h"

#include "panels/model/TipoTrack.h"

#include <QFileInfo>

namespace {

QString sufixoMinusculo(const QString& caminho)
{
    // "show.final.MP4" gives "mp4"; a name without a dot gives an empty suffix, which matches none
    // of the lists.
    return QFileInfo(caminho).suffix().toLower();
}

} // namespace

bool ehArquivoVideo(const QString& caminho)
{
    const QString sufixo = sufixoMinusculo(caminho);
    return sufixo == QLatin1String("mp4") || sufixo == QLatin1String("mkv") || sufixo == QLatin1String("mov")
        || sufixo == QLatin1String("avi") || sufixo == QLatin1String("webm") || sufixo == QLatin1String("m4v");
}

bool ehImagemStandby(const QString& arquivo)
{
    const QString sufixo = sufixoMinusculo(arquivo);
    return sufixo == QLatin1String("png") || sufixo == QLatin1String("jpg") || sufixo == QLatin1String("jpeg")
        || sufixo == QLatin1String("bmp") || sufixo == QLatin1String("webp");
}

bool arquivoCompativelComTrack(const QTableWidgetItem* cabecalho, const QString& caminho)
{
    // There is no default case, so compilers that check enum switches can warn about an unhandled
    // new type. Until it gets a case, such a type falls through to the refusal at the end.
    switch (tipoTrack(cabecalho)) {
    case TipoTrack::Video:
        return ehArquivoVideo(caminho);
    case TipoTrack::Partitura:
        return sufixoMinusculo(caminho) == QLatin1String("pdf");
    case TipoTrack::Audio: {
        const QString sufixo = sufixoMinusculo(caminho);
        return sufixo == QLatin1String("wav") || sufixo == QLatin1String("mp3");
    }
    case TipoTrack::Midi:
    case TipoTrack::Cue:
    case TipoTrack::Grupo:
        break;
    }
    return false;
}
