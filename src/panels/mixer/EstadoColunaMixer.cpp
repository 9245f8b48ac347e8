/*
 * Converts a channel's volume between the saved object and the fader scale in tenths of a dB;
 * reading prefers the decibel key and falls back to gain percent.
 */
#include "panels/mixer/EstadoColunaMixer.h"

#include "audio/Arredondamento.h"
#include "panels/model/EscalaVolume.h"

#include <QJsonObject>

#include <cmath>

namespace EstadoColunaMixer {

int lerVolume(const QJsonObject& estado)
{
    if (estado.contains(QLatin1String("volumeDb")))
        return EscalaVolume::deDecibeis(estado.value(QLatin1String("volumeDb")).toDouble(0.0));
    const int percentual = estado.value(QLatin1String("volume")).toInt(100);
    // Returns before the logarithm, which has no finite value at zero; 50 % gives 200 · log10(0.5)
    // = -60.2, stored as -60, and volumePercentual turns -60 back into 50.
    if (percentual <= 0)
        return EscalaVolume::desligado;
    const auto v = static_cast<int>(arredondarAfastandoDoZero(200.0 * std::log10(percentual / 100.0)));
    if (v > 0)
        return 0;
    return v < EscalaVolume::menorAudivel ? EscalaVolume::menorAudivel : v;
}

int volumePercentual(int volume)
{
    if (volume < EscalaVolume::menorAudivel)
        return 0;
    // Precisão simples como na forma antiga, para gravar os mesmos números.
    const float ganho = std::pow(10.0f, float(volume) / 200.0f);
    return static_cast<int>(arredondarAfastandoDoZero(double(100.0f * ganho)));
}

} // namespace EstadoColunaMixer
