#pragma once
// Fila de uma entrada MIDI aberta: um produtor (a thread do sistema MIDI, que no
// JACK é o ciclo do servidor) confere e empacota cada mensagem curta num anel fixo
// de 1024 posições; um consumidor (a thread da interface) acorda pelo descritor
// quando o anel deixa de estar vazio e retira as mensagens. O lado do produtor não
// aloca, não trava e não chama o Qt.
#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstddef>

class FilaEntradaMidi
{
public:
    static constexpr quint32 capacidade = 1024;

    FilaEntradaMidi();    // o descritor pode faltar (sem eventfd): valida() diz
    ~FilaEntradaMidi();

    FilaEntradaMidi(const FilaEntradaMidi&) = delete;
    FilaEntradaMidi& operator=(const FilaEntradaMidi&) = delete;

    bool valida() const { return descritor_ >= 0; }

    // Confere os bytes do dispositivo e os empacota como o sistema os entrega: status
    // nos bits 0-7, primeiro dado nos bits 8-15, segundo nos bits 16-23. Recusa dado
    // na frente (running status), tamanho errado para o status, dado >= 0x80, SysEx e
    // os tipos que a entrada ignora (clock, time code, active sensing).
    static bool empacotar(const unsigned char* bytes, std::size_t tamanho, quint32& mensagem) noexcept;

    // Produtor: empacota e põe no anel; anel cheio descarta e conta. Avisa o
    // descritor só quando o anel estava vazio.
    void receber(const unsigned char* bytes, std::size_t tamanho) noexcept;

    // Consumidor: o descritor fica legível enquanto há aviso pendente. Quem acorda
    // chama limparAviso() antes de retirar até esvaziar, para não perder um aviso.
    int descritor() const { return descritor_; }
    void limparAviso() noexcept;
    bool retirar(quint32& mensagem) noexcept;

    // Mensagens perdidas por anel cheio (contador solitário: relaxed basta).
    quint64 descartadas() const { return descartadas_.load(std::memory_order_relaxed); }

private:
    std::array<quint32, capacidade> anel_{};
    // Contadores livres (módulo 2^32). Escrita e leitura trocam seq_cst: o produtor
    // publica e depois olha a leitura; o consumidor publica a leitura e depois olha a
    // escrita. Na ordem total um dos dois vê o outro, e o aviso nunca se perde.
    std::atomic<quint32> escrita_{0};
    std::atomic<quint32> leitura_{0};
    std::atomic<quint64> descartadas_{0};
    int descritor_ = -1;
};
