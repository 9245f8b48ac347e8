/*
 * Volumes stored as tenths of a decibel are converted to linear gain and text, and decibels are
 * converted back. Every function treats values under the lowest audible one as off.
 */
#include "panels/model/EscalaVolume.h"

#include <algorithm>
#include <cmath>

namespace EscalaVolume {

int limitar(int valor)
{
    if (valor < menorAudivel)
        return desligado;
    return std::min(valor, maximo);
}

double ganho(int valor)
{
    if (valor < menorAudivel)
        return 0.0;
    // Tenths of a decibel divided by 10 and then by 20: -200 is -20 dB, a gain of 0.1.
    return std::pow(10.0, valor / 200.0);
}

int deDecibeis(double decibeis)
{
    if (std::isnan(decibeis))
        return 0;
    const double decimos = decibeis * 10.0;
    // The bounds are tested as doubles because casting an infinite or huge value to int would be
    // undefined.
    if (decimos >= maximo)
        return maximo;
    if (decimos <= minimo)
        return desligado;
    // -12.34 dB becomes -123.4, then -123.
    const double arredondado = decimos >= 0.0 ? std::floor(decimos + 0.5) : std::ceil(decimos - 0.5);
    return limitar(static_cast<int>(arredondado));
}

QString textoDesligado()
{
    return QStringLiteral("\u2212\u221E");
}

QString texto(int valor)
{
    if (valor < menorAudivel)
        return textoDesligado();
    return QStringLiteral("%1%2").arg(valor > 0 ? QStringLiteral("+") : QString(),
                                      QString::number(valor / 10.0, 'f', 1));
}

} // namespace EscalaVolume
