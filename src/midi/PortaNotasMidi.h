#pragma once
// Uma saída MIDI aberta, compartilhada por todos os remetentes do processo
// (sequenciador, prévia de notas, clock) por um registro de referências fracas.
// Conta os donos de cada (canal, nota): Note On só para o primeiro, Note Off só
// quando o último solta. Após um Note On/Off que falhou, reseta o aparelho e
// fica em falha até o último dono soltá-la. Não é QObject; usada pelas threads
// "reproducaoAudio", "MidiClock" e da interface, sempre sob a própria trava.
#include "midi/IdentidadeSaidaMidi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

class QString;
class SaidaMidiPlataforma;

class PortaNotasMidi
{
public:
    // A porta já aberta para este dispositivo, ou uma nova. Nulo em falha, com o
    // texto do sistema em erro (que pode ser nulo). O número é resolvido na lista
    // atual para a identidade do aparelho que está nele agora.
    static std::shared_ptr<PortaNotasMidi> obter(unsigned dispositivo, QString* erro);
    static std::shared_ptr<PortaNotasMidi> obter(const IdentidadeSaidaMidi& identidade, QString* erro);

    ~PortaNotasMidi();   // reseta e fecha o aparelho
    PortaNotasMidi(const PortaNotasMidi&) = delete;
    PortaNotasMidi& operator=(const PortaNotasMidi&) = delete;

    // canal 1..16, nota 0..127, velocidade 1..127; fora disso false sem enviar.
    bool notaLigada(int canal, int nota, int velocidade);
    bool notaDesligada(int canal, int nota);
    // Um byte 0xF8; a falha não põe a porta em falha.
    bool enviarClock();

    const IdentidadeSaidaMidi& identidade() const { return identidade_; }
    bool falhou() const;
    int donos(int canal, int nota) const;   // 0 fora do intervalo

private:
    PortaNotasMidi(const IdentidadeSaidaMidi& identidade, std::unique_ptr<SaidaMidiPlataforma> saida);
    // Só com trava_ tomada.
    bool enviarMensagem(int status, int canal, int dado1, int dado2);

    const IdentidadeSaidaMidi identidade_;
    mutable std::mutex trava_;
    std::unique_ptr<SaidaMidiPlataforma> saida_;
    std::array<std::int32_t, 16 * 128> donos_{};
    bool falhou_ = false;
};
