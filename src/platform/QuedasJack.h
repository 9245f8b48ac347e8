#pragma once
// Quedas do servidor JACK vistas por este processo. Ao abrir um cliente depois de
// uma queda, a libjack fecha e apaga sozinha todo cliente que o processo ainda tinha
// no servidor morto: um jack_client_t aberto antes da queda não pode mais ser tocado,
// nem para fechar. Quem guarda um por muito tempo (o RtMidi no JACK MIDI) compara a
// contagem de quando o abriu com a de agora.
#include <atomic>
#include <cstdint>

namespace QuedasJack {

inline std::atomic<std::uint64_t> contagem{0};

// Do aviso de queda da libjack (thread dela): sem trava nem alocação.
inline void registrar()
{
    contagem.fetch_add(1, std::memory_order_acq_rel);
}

inline std::uint64_t atual()
{
    return contagem.load(std::memory_order_acquire);
}

} // namespace QuedasJack
