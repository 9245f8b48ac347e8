#pragma once

#include <chrono>
#include <cstdint>

// Milissegundos do relógio monotônico de alta resolução (steady clock). Sem trava nem
// alocação: serve ao callback do stream.
inline std::int64_t relogioMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
