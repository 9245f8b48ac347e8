/*
 * Builds the list of selectable outputs from the enabled mono and stereo channels, and turns a
 * route text back into its label, with channels counted from 0 in routes and from 1 in labels.
 */
#include "audio/SaidaAudioConfigurada.h"

#include "audio/ParametrosAudio.h"

#include <algorithm>

namespace {

QList<int> emOrdem(const QSet<int>& canais)
{
    // QSet iterates in no defined order, so sorting keeps the list stable.
    QList<int> lista(canais.begin(), canais.end());
    std::sort(lista.begin(), lista.end());
    return lista;
}

} // namespace

QList<SaidaAudioConfigurada> listarSaidasAudio(const ParametrosAudio& parametros)
{
    QList<SaidaAudioConfigurada> saidas;
    for (int c : emOrdem(parametros.mono))
        saidas.append({QStringLiteral("mono:%1").arg(c), QString::number(c + 1), c, -1});
    // A pair is keyed by its left channel: c = 2 gives stereo:2, labelled 3/4.
    for (int c : emOrdem(parametros.stereo))
        saidas.append({QStringLiteral("stereo:%1").arg(c), QStringLiteral("%1/%2").arg(c + 1).arg(c + 2), c, c + 1});
    return saidas;
}

QString rotuloSaidaAudio(const QString& rota)
{
    const qsizetype doisPontos = rota.indexOf(QLatin1Char(':'));
    if (doisPontos >= 0) {
        bool ok = false;
        const int n = rota.mid(doisPontos + 1).toInt(&ok, 10);
        if (ok && n >= 0) {
            if (rota.startsWith(QLatin1String("mono:")))
                return QString::number(n + 1);
            if (rota.startsWith(QLatin1String("stereo:")))
                return QStringLiteral("%1/%2").arg(n + 1).arg(n + 2);
        }
    }
    return QStringLiteral("não configurada");
}
