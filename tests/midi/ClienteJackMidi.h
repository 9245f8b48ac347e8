#pragma once
// Cliente JACK próprio do teste (ou do benchmark): uma porta MIDI de entrada que
// grava cada evento recebido com o quadro JACK em que chegou, e opcionalmente
// uma porta de saída muda. O callback só copia para memória já reservada.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

class ClienteJackMidi
{
public:
    struct Evento
    {
        jack_nframes_t quadro = 0;
        unsigned char tamanho = 0;
        unsigned char bytes[3] = {0, 0, 0};
    };

    explicit ClienteJackMidi(std::size_t capacidade = 1 << 16) : eventos_(capacidade) {}
    ~ClienteJackMidi()
    {
        if (cliente_) {
            jack_deactivate(cliente_);
            jack_client_close(cliente_);
        }
    }
    ClienteJackMidi(const ClienteJackMidi&) = delete;
    ClienteJackMidi& operator=(const ClienteJackMidi&) = delete;

    bool abrir(const char* nome, bool comEntrada, bool comSaida)
    {
        cliente_ = jack_client_open(nome, JackNoStartServer, nullptr);
        if (!cliente_)
            return false;
        if (comEntrada)
            entrada_ = jack_port_register(cliente_, "entrada", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (comSaida)
            saida_ = jack_port_register(cliente_, "saida", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if ((comEntrada && !entrada_) || (comSaida && !saida_))
            return false;
        jack_set_process_callback(cliente_, &ClienteJackMidi::processar, this);
        return jack_activate(cliente_) == 0;
    }

    std::string portaEntrada() const { return entrada_ ? jack_port_name(entrada_) : std::string(); }
    std::string portaSaida() const { return saida_ ? jack_port_name(saida_) : std::string(); }
    jack_nframes_t taxa() const { return jack_get_sample_rate(cliente_); }
    jack_nframes_t periodo() const { return jack_get_buffer_size(cliente_); }

    int quantidade() const { return total_.load(std::memory_order_acquire); }
    const Evento& evento(int i) const { return eventos_[std::size_t(i)]; }
    int perdidos() const { return perdidos_.load(std::memory_order_relaxed); }

    // Quem manda para a nossa entrada só é ouvido depois que a ligação entra no grafo
    // do servidor (um ciclo depois de feita, mais sob carga): mensagem enviada antes
    // disso se perde no JACK. Espera a ligação e alguns ciclos completos.
    bool esperarLigacao(int limiteMs = 10000) const
    {
        using Relogio = std::chrono::steady_clock;
        const auto limite = Relogio::now() + std::chrono::milliseconds(limiteMs);
        while (!entrada_ || jack_port_connected(entrada_) <= 0) {
            if (Relogio::now() > limite)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const long alvo = ciclos_.load(std::memory_order_relaxed) + 3;
        while (ciclos_.load(std::memory_order_relaxed) < alvo) {
            if (Relogio::now() > limite)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    static int processar(jack_nframes_t quadros, void* dados)
    {
        auto* self = static_cast<ClienteJackMidi*>(dados);
        self->ciclos_.fetch_add(1, std::memory_order_relaxed);
        if (self->saida_)
            jack_midi_clear_buffer(jack_port_get_buffer(self->saida_, quadros));
        if (!self->entrada_)
            return 0;
        void* buffer = jack_port_get_buffer(self->entrada_, quadros);
        const jack_nframes_t base = jack_last_frame_time(self->cliente_);
        const uint32_t n = jack_midi_get_event_count(buffer);
        for (uint32_t i = 0; i < n; ++i) {
            jack_midi_event_t ev;
            if (jack_midi_event_get(&ev, buffer, i) != 0)
                continue;
            const int posicao = self->total_.load(std::memory_order_relaxed);
            if (std::size_t(posicao) >= self->eventos_.size()) {
                self->perdidos_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            Evento& e = self->eventos_[std::size_t(posicao)];
            e.quadro = base + ev.time;
            e.tamanho = static_cast<unsigned char>(ev.size < 3 ? ev.size : 3);
            std::memcpy(e.bytes, ev.buffer, e.tamanho);
            // Publica o evento já escrito para a thread do teste.
            self->total_.store(posicao + 1, std::memory_order_release);
        }
        return 0;
    }

    jack_client_t* cliente_ = nullptr;
    jack_port_t* entrada_ = nullptr;
    jack_port_t* saida_ = nullptr;
    std::vector<Evento> eventos_;
    std::atomic<int> total_{0};
    std::atomic<int> perdidos_{0};
    std::atomic<long> ciclos_{0};
};
