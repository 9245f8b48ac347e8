#include "platform/FilaEntradaMidi.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

FilaEntradaMidi::FilaEntradaMidi()
    : descritor_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

FilaEntradaMidi::~FilaEntradaMidi()
{
    if (descritor_ >= 0)
        ::close(descritor_);
}

bool FilaEntradaMidi::empacotar(const unsigned char* bytes, std::size_t tamanho, quint32& mensagem) noexcept
{
    if (tamanho == 0 || bytes[0] < 0x80)
        return false;
    const unsigned char status = bytes[0];
    std::size_t esperado = 0;
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0))
        esperado = 3;
    else if (status < 0xE0)
        esperado = 2;
    else {
        switch (status) {
        case 0xF2: esperado = 3; break;
        case 0xF3: esperado = 2; break;
        case 0xF6: esperado = 1; break;
        // SysEx, time code, clock e active sensing: a entrada os ignora (o RtMidi já
        // os filtra; aqui vale para qualquer back end); 0xF4 e 0xF5 não existem.
        case 0xF0: case 0xF1: case 0xF4: case 0xF5: case 0xF7: case 0xF8: case 0xFE: return false;
        default: esperado = 1; break;   // tempo real: Start, Continue, Stop...
        }
    }
    if (tamanho != esperado)
        return false;
    quint32 empacotada = status;
    for (std::size_t i = 1; i < tamanho; ++i) {
        if (bytes[i] >= 0x80)
            return false;
        empacotada |= quint32(bytes[i]) << (8 * i);
    }
    mensagem = empacotada;
    return true;
}

void FilaEntradaMidi::receber(const unsigned char* bytes, std::size_t tamanho) noexcept
{
    quint32 mensagem = 0;
    if (!empacotar(bytes, tamanho, mensagem))
        return;
    const quint32 escrita = escrita_.load(std::memory_order_relaxed);
    // acquire: a posição que o consumidor liberou já foi lida antes de ser reescrita.
    if (escrita - leitura_.load(std::memory_order_acquire) >= capacidade) {
        descartadas_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    anel_[escrita % capacidade] = mensagem;
    escrita_.store(escrita + 1, std::memory_order_seq_cst);
    if (leitura_.load(std::memory_order_seq_cst) == escrita) {
        const std::uint64_t um = 1;
        if (::write(descritor_, &um, sizeof um) < 0) {
            // Contador do eventfd no limite: já há aviso pendente.
        }
    }
}

void FilaEntradaMidi::limparAviso() noexcept
{
    std::uint64_t valor = 0;
    if (::read(descritor_, &valor, sizeof valor) < 0) {
        // Nada pendente (EAGAIN): acordou por um aviso já consumido.
    }
}

bool FilaEntradaMidi::retirar(quint32& mensagem) noexcept
{
    const quint32 leitura = leitura_.load(std::memory_order_relaxed);
    if (escrita_.load(std::memory_order_seq_cst) == leitura)
        return false;
    mensagem = anel_[leitura % capacidade];
    leitura_.store(leitura + 1, std::memory_order_seq_cst);
    return true;
}
