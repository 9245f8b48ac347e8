#include "platform/HostAudio.h"

#include <jack/jack.h>

#include <QByteArray>

#include <atomic>
#include <cmath>

namespace {

// Vira verdadeiro quando um stream JACK foi abandonado: a inicialização do PortAudio
// que o abriu nunca mais termina, e a API JACK dela fala com um servidor morto.
std::atomic<bool> apiJackAbandonada{false};

// Cliente JACK de consulta, aberto só durante uma pergunta ao servidor (período e
// portas): o PortAudio não expõe o seu. Não registra portas, então não vira dispositivo.
class ClienteConsultaJack
{
public:
    ClienteConsultaJack()
    {
        jack_status_t estado{};
        cliente = jack_client_open("corvandale-consulta", JackNoStartServer, &estado);
    }
    ~ClienteConsultaJack()
    {
        if (cliente)
            jack_client_close(cliente);
    }
    ClienteConsultaJack(const ClienteConsultaJack&) = delete;
    ClienteConsultaJack& operator=(const ClienteConsultaJack&) = delete;

    jack_client_t* cliente = nullptr;
};

bool dispositivoDoJack(PaDeviceIndex dispositivo)
{
    const PaDeviceInfo* info = Pa_GetDeviceInfo(dispositivo);
    if (!info)
        return false;
    const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
    return api && api->type == paJACK;
}

// Expressão das portas de entrada (para onde se toca) do cliente JACK que o PortAudio
// mostra como dispositivo: o nome do cliente com os caracteres de regex escapados.
QByteArray expressaoPortasSaida(const char* nomeCliente)
{
    QByteArray expressao("^");
    for (const char* c = nomeCliente; *c; ++c) {
        if (QByteArray("\\()[]{}*+?|$^.").contains(*c))
            expressao += '\\';
        expressao += *c;
    }
    expressao += ':';
    return expressao;
}

} // namespace

namespace HostAudio {

PaHostApiIndex apiAsio()
{
    if (!apiJackAbandonada.load(std::memory_order_acquire)) {
        const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex(paJACK);
        if (jack >= 0)
            return jack;
    }
    const PaHostApiIndex alsa = Pa_HostApiTypeIdToHostApiIndex(paALSA);
    return alsa >= 0 ? alsa : -1;
}

bool dispositivoEhAsio(PaDeviceIndex dispositivo)
{
    const PaDeviceInfo* info = Pa_GetDeviceInfo(dispositivo);
    const PaHostApiIndex api = apiAsio();
    return info && api >= 0 && info->hostApi == api;
}

PaError tamanhosBufferDisponiveis(PaDeviceIndex dispositivo, TamanhosBuffer* tamanhos)
{
    if (!Pa_GetDeviceInfo(dispositivo))
        return paInvalidDevice;
    if (dispositivoDoJack(dispositivo)) {
        ClienteConsultaJack consulta;
        if (!consulta.cliente)
            return paDeviceUnavailable;
        const long periodo = static_cast<long>(jack_get_buffer_size(consulta.cliente));
        *tamanhos = TamanhosBuffer{periodo, periodo, periodo, 0};
        return paNoError;
    }
    // O ALSA do PortAudio adapta qualquer tamanho; oferecemos as potências de dois usuais.
    *tamanhos = TamanhosBuffer{64, 8192, 1024, -1};
    return paNoError;
}

QStringList nomesCanaisSaida(PaDeviceIndex dispositivo)
{
    const PaDeviceInfo* info = Pa_GetDeviceInfo(dispositivo);
    if (!info || info->maxOutputChannels <= 0)
        return {};
    QStringList nomes;
    for (int k = 0; k < info->maxOutputChannels; ++k)
        nomes.append(QString());
    if (!dispositivoDoJack(dispositivo))
        return nomes;

    ClienteConsultaJack consulta;
    if (!consulta.cliente)
        return nomes;
    // Mesma consulta que o PortAudio faz para ligar os canais: a ordem é a dos canais.
    const char** portas = jack_get_ports(consulta.cliente, expressaoPortasSaida(info->name).constData(),
                                         JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    if (!portas)
        return nomes;
    for (int k = 0; k < nomes.size() && portas[k]; ++k) {
        jack_port_t* porta = jack_port_by_name(consulta.cliente, portas[k]);
        nomes[k] = QString::fromUtf8(porta ? jack_port_short_name(porta) : portas[k]);
    }
    jack_free(portas);
    return nomes;
}

PaError ajustarTaxaStream(PaStream* stream, double taxa)
{
    const PaStreamInfo* info = Pa_GetStreamInfo(stream);
    if (!info)
        return paBadStreamPtr;
    return std::fabs(info->sampleRate - taxa) <= 0.5 ? paNoError : paInvalidSampleRate;
}

const void* infoCanaisStream()
{
    return nullptr;
}

bool abrirPainelControle(PaDeviceIndex dispositivo, void* janela, QString* erro)
{
    Q_UNUSED(dispositivo);
    Q_UNUSED(janela);
    if (erro)
        *erro = QStringLiteral("O painel de controle do driver não está disponível neste sistema; "
                               "ajuste a interface pela configuração do servidor de áudio.");
    return false;
}

bool streamPerdido(PaStream* stream, PaDeviceIndex dispositivo)
{
    if (!stream || !dispositivoDoJack(dispositivo))
        return false;
    // Nosso callback nunca encerra o stream: rodando e inativo só acontece quando o
    // servidor JACK avisou que caiu.
    return Pa_IsStreamStopped(stream) == 0 && Pa_IsStreamActive(stream) == 0;
}

void abandonarStream(PaStream* stream)
{
    Q_UNUSED(stream);
    apiJackAbandonada.store(true, std::memory_order_release);
}

} // namespace HostAudio
