#include "platform/StreamSaidaJack.h"

#include "platform/QuedasJack.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Blocos maiores que isto no callback saem em silêncio (nenhum servidor usa tanto).
constexpr jack_nframes_t quadrosMaximosPadrao = 8192;

} // namespace

QByteArray expressaoPortasDoCliente(const QByteArray& cliente)
{
    QByteArray expressao("^");
    for (const char c : cliente) {
        if (QByteArray("\\()[]{}*+?|$^.").contains(c))
            expressao += '\\';
        expressao += c;
    }
    expressao += ':';
    return expressao;
}

std::unique_ptr<StreamSaidaJack> StreamSaidaJack::abrir(const QByteArray& nomeCliente, const QByteArray& dispositivo,
                                                        int canais, PaStreamCallback* callback, void* dados,
                                                        PaError* erro)
{
    auto falha = [erro](PaError codigo) {
        if (erro)
            *erro = codigo;
        return std::unique_ptr<StreamSaidaJack>();
    };
    if (canais <= 0 || !callback)
        return falha(paInvalidChannelCount);
    std::unique_ptr<StreamSaidaJack> s(new StreamSaidaJack);
    jack_status_t estado{};
    // O cliente nunca sobe um servidor: sem servidor, não há dispositivo.
    s->m_cliente = jack_client_open(nomeCliente.constData(), JackNoStartServer, &estado);
    if (!s->m_cliente)
        return falha(paDeviceUnavailable);
    s->m_taxa = jack_get_sample_rate(s->m_cliente);
    s->m_quadrosMaximos = std::max(quadrosMaximosPadrao, jack_get_buffer_size(s->m_cliente));
    s->m_intercalado.assign(static_cast<std::size_t>(s->m_quadrosMaximos) * canais, 0.0f);
    s->m_callback = callback;
    s->m_dados = dados;
    for (int k = 0; k < canais; ++k) {
        const QByteArray nome = QByteArray("out_") + QByteArray::number(k);
        jack_port_t* porta = jack_port_register(s->m_cliente, nome.constData(), JACK_DEFAULT_AUDIO_TYPE,
                                                JackPortIsOutput, 0);
        if (!porta)
            return falha(paInsufficientMemory);
        s->m_portas.push_back(porta);
    }
    jack_set_process_callback(s->m_cliente, &StreamSaidaJack::processar, s.get());
    jack_on_info_shutdown(s->m_cliente, &StreamSaidaJack::aoCair, s.get());
    jack_set_xrun_callback(s->m_cliente, &StreamSaidaJack::aoAtrasar, s.get());
    jack_set_latency_callback(s->m_cliente, &StreamSaidaJack::aoMudarLatencia, s.get());
    if (jack_activate(s->m_cliente) != 0)
        return falha(paUnanticipatedHostError);

    // Mesma consulta que lista os canais do dispositivo: a ordem das portas é a deles.
    const char** destinos = jack_get_ports(s->m_cliente, expressaoPortasDoCliente(dispositivo).constData(),
                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    if (!destinos)
        return falha(paDeviceUnavailable);
    int ligadas = 0;
    for (int k = 0; k < canais && destinos[k]; ++k) {
        if (jack_connect(s->m_cliente, jack_port_name(s->m_portas[k]), destinos[k]) == 0)
            ++ligadas;
    }
    jack_free(destinos);
    if (ligadas == 0)
        return falha(paDeviceUnavailable);
    aoMudarLatencia(JackPlaybackLatency, s.get());
    s->m_fechamento = std::thread([p = s.get()] { p->esperarQueda(); });
    if (erro)
        *erro = paNoError;
    return s;
}

StreamSaidaJack::~StreamSaidaJack()
{
    if (m_fechamento.joinable()) {
        {
            std::lock_guard trava(m_mutexQueda);
            m_encerrando = true;
        }
        m_sinalQueda.notify_all();
        m_fechamento.join();
    }
    if (!m_cliente)
        return;  // o servidor caiu e o cliente já foi fechado pela thread de fechamento
    jack_deactivate(m_cliente);
    jack_client_close(m_cliente);
}

void StreamSaidaJack::esperarQueda()
{
    std::unique_lock trava(m_mutexQueda);
    m_sinalQueda.wait(trava, [this] { return m_encerrando || m_caiu.load(std::memory_order_acquire); });
    if (!m_caiu.load(std::memory_order_acquire))
        return;  // destruído com o servidor vivo: o destrutor fecha
    // Servidor morto: sem desativar (não há com quem falar), só soltar o cliente.
    trava.unlock();
    jack_client_close(m_cliente);
    m_cliente = nullptr;
}

PaError StreamSaidaJack::iniciar()
{
    if (m_caiu.load(std::memory_order_acquire))
        return paDeviceUnavailable;
    m_rodando.store(true);
    return paNoError;
}

PaError StreamSaidaJack::abortar()
{
    // Sem conversa com o servidor: o callback vê a parada no próximo ciclo, e a espera
    // aqui cobre só um callback que já tinha começado (servidor parado ou morto: nenhum).
    m_rodando.store(false);
    while (m_noCallback.load())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return paNoError;
}

int StreamSaidaJack::ativo() const
{
    return m_rodando.load() && !m_caiu.load(std::memory_order_acquire) ? 1 : 0;
}

double StreamSaidaJack::tempo() const
{
    // O relógio do próprio JACK (microssegundos), sem ida ao servidor.
    return static_cast<double>(jack_get_time()) * 1e-6;
}

// Thread de processo do JACK: sem trava, sem alocação.
int StreamSaidaJack::processar(jack_nframes_t quadros, void* dados)
{
    auto* s = static_cast<StreamSaidaJack*>(dados);
    // Sequencialmente consistente com abortar(): ou este ciclo vê a parada, ou abortar
    // espera este ciclo acabar.
    s->m_noCallback.store(true);
    const std::size_t canais = s->m_portas.size();
    if (!s->m_rodando.load() || quadros > s->m_quadrosMaximos) {
        for (jack_port_t* porta : s->m_portas)
            std::memset(jack_port_get_buffer(porta, quadros), 0, sizeof(float) * quadros);
        s->m_noCallback.store(false);
        return 0;
    }
    jack_nframes_t quadroAtual = 0;
    jack_time_t inicioCiclo = 0, proximo = 0;
    float periodo = 0;
    PaStreamCallbackTimeInfo tempo{};
    // A latência de reprodução de uma porta no JACK conta do início do ciclo em que
    // o bloco é escrito até ele soar (o período de saída já está nela). O "agora" do
    // callback é o início do ciclo: a diferença é a latência das portas, estável, e
    // não varia com o atraso com que esta thread acordou.
    if (jack_get_cycle_times(s->m_cliente, &quadroAtual, &inicioCiclo, &proximo, &periodo) == 0) {
        const double latencia = s->m_latencia.load(std::memory_order_relaxed) / s->m_taxa;
        tempo.currentTime = static_cast<double>(inicioCiclo) * 1e-6;
        tempo.outputBufferDacTime = tempo.currentTime + latencia;
    }
    const PaStreamCallbackFlags flags =
        s->m_atrasou.exchange(false, std::memory_order_relaxed) ? paOutputUnderflow : 0;
    float* bloco = s->m_intercalado.data();
    s->m_callback(nullptr, bloco, quadros, &tempo, flags, s->m_dados);
    for (std::size_t c = 0; c < canais; ++c) {
        float* destino = static_cast<float*>(jack_port_get_buffer(s->m_portas[c], quadros));
        for (jack_nframes_t q = 0; q < quadros; ++q)
            destino[q] = bloco[q * canais + c];
    }
    s->m_noCallback.store(false);
    return 0;
}

void StreamSaidaJack::aoCair(jack_status_t, const char*, void* dados)
{
    // Thread da libjack: só avisa; fechar o cliente daqui é proibido.
    QuedasJack::registrar();
    auto* s = static_cast<StreamSaidaJack*>(dados);
    {
        std::lock_guard trava(s->m_mutexQueda);
        s->m_caiu.store(true, std::memory_order_release);
    }
    s->m_sinalQueda.notify_all();
}

int StreamSaidaJack::aoAtrasar(void* dados)
{
    static_cast<StreamSaidaJack*>(dados)->m_atrasou.store(true, std::memory_order_relaxed);
    return 0;
}

void StreamSaidaJack::aoMudarLatencia(jack_latency_callback_mode_t modo, void* dados)
{
    auto* s = static_cast<StreamSaidaJack*>(dados);
    if (modo != JackPlaybackLatency || s->m_portas.empty())
        return;
    jack_latency_range_t faixa{};
    jack_port_get_latency_range(s->m_portas.front(), JackPlaybackLatency, &faixa);
    s->m_latencia.store(faixa.max, std::memory_order_relaxed);
}
