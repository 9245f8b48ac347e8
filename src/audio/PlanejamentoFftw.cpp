/*
 * Hands callers the same mutex, built on first use.
 */
#include "audio/PlanejamentoFftw.h"

std::mutex& mutexPlanejamentoFftw()
{
    static std::mutex m;
    return m;
}
