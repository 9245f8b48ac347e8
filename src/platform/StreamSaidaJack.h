#pragma once

#include "platform/StreamSaida.h"

#include <jack/jack.h>

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Expressão regular das portas de um cliente JACK ("^nome:", com os caracteres
// especiais escapados), para jack_get_ports.
QByteArray expressaoPortasDoCliente(const QByteArray& cliente);

// O stream no JACK falando direto com a libjack: um cliente com uma porta de saída
// "out_<k>" por canal, ligadas em ordem às portas de entrada do cliente do
// dispositivo (como o host JACK do PortAudio as liga). O callback do JACK chama o
// do dono com um bloco intercalado preparado de antemão e o espalha pelas portas.
// Quando o servidor cai o stream se dá por perdido na hora, e uma thread do próprio
// stream fecha o cliente morto logo em seguida: fechado depois que outro servidor
// com o mesmo nome subiu, a libjack falaria com o servidor novo sobre o cliente do
// velho (e cai). Fechar não espera nada e não deixa cliente nem thread para trás, e
// um stream novo abre no servidor que voltar.
class StreamSaidaJack final : public StreamSaida
{
public:
    // Abre o cliente, registra as portas, ativa e liga (o callback do dono só é
    // chamado depois de iniciar()). Nulo e o erro em `erro` na falha.
    static std::unique_ptr<StreamSaidaJack> abrir(const QByteArray& nomeCliente, const QByteArray& dispositivo,
                                                  int canais, PaStreamCallback* callback, void* dados, PaError* erro);
    ~StreamSaidaJack() override;

    PaError iniciar() override;
    PaError abortar() override;
    int ativo() const override;
    bool perdido() const override { return m_caiu.load(std::memory_order_acquire); }
    double tempo() const override;
    double taxa() const override { return m_taxa; }
    bool usaPortAudio() const override { return false; }


private:
    StreamSaidaJack() = default;
    void esperarQueda();
    static int processar(jack_nframes_t quadros, void* dados);
    static void aoCair(jack_status_t codigo, const char* motivo, void* dados);
    static int aoAtrasar(void* dados);
    static void aoMudarLatencia(jack_latency_callback_mode_t modo, void* dados);

    jack_client_t* m_cliente = nullptr;
    std::vector<jack_port_t*> m_portas;
    std::vector<float> m_intercalado;  // quadrosMaximos × canais, feito na abertura
    jack_nframes_t m_quadrosMaximos = 0;
    double m_taxa = 0;
    PaStreamCallback* m_callback = nullptr;
    void* m_dados = nullptr;
    // Lidos pelo callback do JACK e escritos pela thread do dono ou pela do servidor.
    std::atomic<bool> m_rodando{false};
    std::atomic<bool> m_noCallback{false};
    std::atomic<bool> m_caiu{false};
    std::atomic<bool> m_atrasou{false};
    std::atomic<jack_nframes_t> m_latencia{0};  // quadros até o conversor
    // A thread que fecha o cliente quando o servidor cai (ou sai quando o stream é
    // destruído). m_cliente fica nulo depois de fechado por ela.
    std::thread m_fechamento;
    std::mutex m_mutexQueda;
    std::condition_variable m_sinalQueda;
    bool m_encerrando = false;
};
