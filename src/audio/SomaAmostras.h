#pragma once

#include <QtGlobal>

// destino[i] += origem[i] em grupos de 8 sem sobreposição, para o compilador usar
// instruções vetoriais também sem o vetorizador de laços (que -O2 não liga em todo
// compilador). O caminho das somas da mixagem.
inline void somarAmostras(float* __restrict destino, const float* __restrict origem, qsizetype amostras)
{
    qsizetype i = 0;
    for (; i + 8 <= amostras; i += 8) {
        destino[i] += origem[i];
        destino[i + 1] += origem[i + 1];
        destino[i + 2] += origem[i + 2];
        destino[i + 3] += origem[i + 3];
        destino[i + 4] += origem[i + 4];
        destino[i + 5] += origem[i + 5];
        destino[i + 6] += origem[i + 6];
        destino[i + 7] += origem[i + 7];
    }
    for (; i < amostras; ++i)
        destino[i] += origem[i];
}
