#include "platform/HostAudio.h"

#include "platform/StreamSaidaJack.h"
#include "platform/StreamSaidaPortAudio.h"

#include <jack/jack.h>
#include <pa_jack.h>

#include <QByteArray>

#include <cmath>

namespace {

// O PortAudio guarda o ponteiro do nome, não copia: os textos vivem até o fim do processo.
QByteArray& nomeCliente()
{
    static QByteArray nome("Corvandale");
    return nome;
}

QByteArray& nomeConsultaPortAudio()
{
    static QByteArray nome;
    return nome;
}

// Cliente JACK de consulta, aberto só durante uma pergunta ao servidor (período e
// portas): o PortAudio não expõe o seu. Não registra portas, então não vira dispositivo.
// O nome vem do cliente do processo: dois processos que abrem o mesmo nome ao mesmo
// tempo podem ter a abertura recusada pelo servidor.
class ClienteConsultaJack
{
public:
    ClienteConsultaJack()
    {
        jack_status_t estado{};
        const QByteArray nome = nomeCliente() + QByteArray("-portas");
        cliente = jack_client_open(nome.constData(), JackNoStartServer, &estado);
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

} // namespace

namespace HostAudio {

PaHostApiIndex apiAsio()
{
    const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex(paJACK);
    if (jack >= 0)
        return jack;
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
    const char** portas = jack_get_ports(consulta.cliente, expressaoPortasDoCliente(QByteArray(info->name)).constData(),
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

std::unique_ptr<StreamSaida> abrirStreamSaida(PaDeviceIndex dispositivo, const PaStreamParameters& parametros,
                                              double taxa, unsigned long quadrosPorBuffer, PaStreamCallback* callback,
                                              void* dados, PaError* erro)
{
    if (dispositivoDoJack(dispositivo)) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(dispositivo);
        return StreamSaidaJack::abrir(nomeCliente(), QByteArray(info->name), parametros.channelCount, callback, dados,
                                      erro);
    }
    return StreamSaidaPortAudio::abrir(parametros, taxa, quadrosPorBuffer, callback, dados, erro);
}

void definirNomeClienteJack(const QByteArray& nome)
{
    nomeCliente() = nome;
    nomeConsultaPortAudio() = nome + QByteArray("-consulta");
    PaJack_SetClientName(nomeConsultaPortAudio().constData());
}

QByteArray nomeClienteJack()
{
    return nomeCliente();
}

PaError ajustarTaxaStream(const StreamSaida& stream, double taxa)
{
    const double doStream = stream.taxa();
    if (doStream <= 0.0)
        return paBadStreamPtr;
    return std::fabs(doStream - taxa) <= 0.5 ? paNoError : paInvalidSampleRate;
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

} // namespace HostAudio
