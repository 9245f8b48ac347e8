#pragma once

#include <QtGlobal>

// Inteiro mais próximo com as metades para longe do zero (x + 0,5 truncado para
// x >= 0, x - 0,5 truncado abaixo), em 64 bits: a regra das posições e durações da
// leitura antecipada e do leitor de track.
inline qint64 arredondarAfastandoDoZero(double x)
{
    return x >= 0.0 ? static_cast<qint64>(x + 0.5) : static_cast<qint64>(x - 0.5);
}
