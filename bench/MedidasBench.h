#pragma once
// Tempos das rodadas de um benchmark, impressos como mínimo e mediana, e a memória
// em uso no malloc.

#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

struct Medidas {
    std::vector<double> ms;
    void imprimir(const char* nome)
    {
        std::sort(ms.begin(), ms.end());
        std::printf("min %7.1f ms  mediana %7.1f ms  %s\n", ms.front(), ms[ms.size() / 2], nome);
    }
};

inline double ms(const QElapsedTimer& relogio)
{
    return relogio.nsecsElapsed() / 1e6;
}

// Heap em uso (malloc), em MB: separa um vazamento da memória que o alocador guarda
// para si e que a memória residente ainda conta.
inline double heapEmUsoMb()
{
    const struct mallinfo2 heap = mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}
