#pragma once
// Cliente JACK próprio do teste (ou do benchmark): uma porta MIDI de entrada que
// grava cada evento recebido com o quadro JACK em que chegou, e opcionalmente
// uma porta de saída que manda os eventos da fila de envio. O callback só copia
// de e para memória já reservada.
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

    explicit ClienteJackMidi(std::size_t capacidade = 1 << 16) : eventos_(capacidade), envio_(1 << 14) {}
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

    // Fila de envio pela porta de saída, um evento por chamada, de uma thread só. A
    // memória do evento é alocada aqui; o ciclo escreve até `porCiclo` eventos e o
    // que não cabe no buffer do ciclo fica para o seguinte. False com a fila cheia.
    bool enviar(std::vector<unsigned char> bytes)
    {
        const std::size_t escrita = escritaEnvio_.load(std::memory_order_relaxed);
        if (escrita - leituraEnvio_.load(std::memory_order_acquire) >= envio_.size())
            return false;
        envio_[escrita % envio_.size()] = std::move(bytes);
        // Publica o evento já escrito para o ciclo do JACK.
        escritaEnvio_.store(escrita + 1, std::memory_order_release);
        return true;
    }
    void definirPorCiclo(int eventos) { porCiclo_.store(eventos, std::memory_order_relaxed); }
    int enviados() const { return int(leituraEnvio_.load(std::memory_order_acquire)); }
    // Maior evento que cabe no buffer vazio da saída, medido no primeiro ciclo (0 antes).
    std::size_t tamanhoMaximoEvento() const { return tamanhoMaximo_.load(std::memory_order_relaxed); }
    int ligacoesSaida() const { return saida_ ? jack_port_connected(saida_) : 0; }

    int quantidade() const { return total_.load(std::memory_order_acquire); }
    const Evento& evento(int i) const { return eventos_[std::size_t(i)]; }
    int perdidos() const { return perdidos_.load(std::memory_order_relaxed); }

    // Quem manda para a nossa entrada só é ouvido depois que a ligação entra no grafo
    // do servidor (um ciclo depois de feita, mais sob carga): mensagem enviada antes
    // disso se perde no JACK. Espera a ligação e alguns ciclos completos.
    bool esperarLigacao(int limiteMs = 10000) const { return esperarPorta(entrada_, limiteMs); }
    // O mesmo para quem lê a nossa saída.
    bool esperarLigacaoSaida(int limiteMs = 10000) const { return esperarPorta(saida_, limiteMs); }

private:
    bool esperarPorta(jack_port_t* porta, int limiteMs) const
    {
        using Relogio = std::chrono::steady_clock;
        const auto limite = Relogio::now() + std::chrono::milliseconds(limiteMs);
        while (!porta || jack_port_connected(porta) <= 0) {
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

    void mandarFila(void* buffer)
    {
        if (tamanhoMaximo_.load(std::memory_order_relaxed) == 0)
            tamanhoMaximo_.store(jack_midi_max_event_size(buffer), std::memory_order_relaxed);
        const int limite = porCiclo_.load(std::memory_order_relaxed);
        for (int n = 0; n < limite; ++n) {
            const std::size_t leitura = leituraEnvio_.load(std::memory_order_relaxed);
            if (leitura == escritaEnvio_.load(std::memory_order_acquire))
                return;
            const std::vector<unsigned char>& evento = envio_[leitura % envio_.size()];
            // Sem espaço no buffer do ciclo: vai no próximo.
            if (evento.size() > jack_midi_max_event_size(buffer)
                || jack_midi_event_write(buffer, 0, evento.data(), evento.size()) != 0)
                return;
            // Libera a posição para o teste reescrever.
            leituraEnvio_.store(leitura + 1, std::memory_order_release);
        }
    }

    static int processar(jack_nframes_t quadros, void* dados)
    {
        auto* self = static_cast<ClienteJackMidi*>(dados);
        self->ciclos_.fetch_add(1, std::memory_order_relaxed);
        if (self->saida_) {
            void* buffer = jack_port_get_buffer(self->saida_, quadros);
            jack_midi_clear_buffer(buffer);
            self->mandarFila(buffer);
        }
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
    std::vector<std::vector<unsigned char>> envio_;
    std::atomic<std::size_t> escritaEnvio_{0};
    std::atomic<std::size_t> leituraEnvio_{0};
    std::atomic<int> porCiclo_{64};
    std::atomic<std::size_t> tamanhoMaximo_{0};
};
