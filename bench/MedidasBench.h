#pragma once
// Tempos das rodadas de um benchmark, impressos como mínimo e mediana.

#include <QElapsedTimer>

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
