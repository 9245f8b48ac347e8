// A camada do host de áudio contra o servidor JACK dummy do ambiente de testes.
#include "platform/HostAudio.h"

#include <jack/jack.h>

#include <QCoreApplication>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

// Inicialização do PortAudio que dura o teste.
struct PortAudioIniciado {
    // Initialises on construction. The destructor calls Pa_Terminate just when this succeeded,
    // because PortAudio expects one termination per successful initialisation.
    PaError erro = Pa_Initialize();
    ~PortAudioIniciado()
    {
        if (erro == paNoError)
            Pa_Terminate();
    }
};

// Finds the output device by name within the host API that HostAudio treats as ASIO; a device
// called "system" in another API does not match. PortAudio must already be initialised. Gives
// paNoDevice, a negative index, when there is no match.
PaDeviceIndex dispositivoSystem()
{
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (HostAudio::dispositivoEhAsio(i) && std::strcmp(info->name, "system") == 0)
            return i;
    }
    return paNoDevice;
}

int silencio(const void*, void* saida, unsigned long quadros, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags, void*)
{
    // Samples are interleaved 32-bit floats in 8 channels, so 256 frames take 256 * 8 * 4 = 8192
    // bytes. The 8 must match the channel count used to open the stream.
    std::memset(saida, 0, quadros * 8 * sizeof(float));
    return paContinue;
}

} // namespace

// Each case starts by creating its own PortAudioIniciado. As the first local it is destroyed last,
// so a stream declared after it is gone before Pa_Terminate runs. The cases expect a running JACK
// server whose "system" device has 8 outputs and a period of 256 frames.
class TesteHostAudio : public QObject
{
    Q_OBJECT

private slots:
    void jackFazOPapelDoAsio();
    void periodoDoServidorEhOUnicoBuffer();
    void nomesDasPortas();
    void streamJackPelaLibjack();
    void painelIndisponivel();
};

void TesteHostAudio::jackFazOPapelDoAsio()
{
    PortAudioIniciado pa;
    QCOMPARE(pa.erro, paNoError);
    const PaHostApiIndex api = HostAudio::apiAsio();
    QVERIFY(api >= 0);
    QCOMPARE(Pa_GetHostApiInfo(api)->type, paJACK);
    const PaDeviceIndex system = dispositivoSystem();
    QVERIFY(system >= 0);
    QCOMPARE(Pa_GetDeviceInfo(system)->maxOutputChannels, 8);
}

void TesteHostAudio::periodoDoServidorEhOUnicoBuffer()
{
    PortAudioIniciado pa;
    HostAudio::TamanhosBuffer tamanhos;
    QCOMPARE(HostAudio::tamanhosBufferDisponiveis(dispositivoSystem(), &tamanhos), paNoError);
    // The server dictates the period, so minimum, maximum and preferred coincide, and a
    // granularity of 0 says there is no step between sizes.
    QCOMPARE(tamanhos.minimo, 256L);
    QCOMPARE(tamanhos.maximo, 256L);
    QCOMPARE(tamanhos.preferido, 256L);
    QCOMPARE(tamanhos.granularidade, 0L);
    // An index past the last device must give an error code, not a reading outside the device
    // list.
    QCOMPARE(HostAudio::tamanhosBufferDisponiveis(Pa_GetDeviceCount() + 5, &tamanhos), paInvalidDevice);
}

void TesteHostAudio::nomesDasPortas()
{
    PortAudioIniciado pa;
    const QStringList nomes = HostAudio::nomesCanaisSaida(dispositivoSystem());
    QCOMPARE(nomes.size(), 8);
    QCOMPARE(nomes.first(), QStringLiteral("playback_1"));
    QCOMPARE(nomes.last(), QStringLiteral("playback_8"));
    QVERIFY(HostAudio::nomesCanaisSaida(-1).isEmpty());
}

void TesteHostAudio::streamJackPelaLibjack()
{
    PortAudioIniciado pa;
    const PaDeviceIndex system = dispositivoSystem();
    // PortAudio declares this field as a non-const pointer, hence the cast on what
    // infoCanaisStream returns.
    PaStreamParameters saida{system, 8, paFloat32, Pa_GetDeviceInfo(system)->defaultHighOutputLatency,
                             const_cast<void*>(HostAudio::infoCanaisStream())};
    PaError erro = paNoError;
    std::unique_ptr<StreamSaida> stream =
        HostAudio::abrirStreamSaida(system, saida, 48000, 256, &silencio, nullptr, &erro);
    QCOMPARE(erro, paNoError);
    QVERIFY(stream);
    QVERIFY(!stream->usaPortAudio());
    QCOMPARE(HostAudio::ajustarTaxaStream(*stream, 48000), paNoError);
    // A fraction of a hertz is tolerated, while 44100 is refused because a JACK client cannot
    // change the server's rate.
    QCOMPARE(HostAudio::ajustarTaxaStream(*stream, 48000.4), paNoError);
    QCOMPARE(HostAudio::ajustarTaxaStream(*stream, 44100), paInvalidSampleRate);

    // Uma porta por canal, ligada em ordem ao canal do dispositivo.
    jack_status_t estado{};
    // A second client looks at the port graph from outside the stream. JackNoStartServer makes the
    // opening fail if no server is running, rather than launching one.
    jack_client_t* sonda = jack_client_open("sonda-host-audio", JackNoStartServer, &estado);
    QVERIFY(sonda);
    const QByteArray cliente = HostAudio::nomeClienteJack();
    for (int k = 0; k < 8; ++k) {
        // The stream's ports count from 0 and the device's from 1: out_0 goes to playback_1 and
        // out_7 to playback_8.
        const QByteArray porta = cliente + ":out_" + QByteArray::number(k);
        const QByteArray destino = "system:playback_" + QByteArray::number(k + 1);
        QVERIFY2(jack_port_connected_to(jack_port_by_name(sonda, porta.constData()), destino.constData()),
                 porta.constData());
    }

    // The connections above were checked with the stream still stopped, so opening it is what
    // links the ports; iniciar just sets it running.
    QCOMPARE(stream->ativo(), 0);
    QCOMPARE(stream->iniciar(), paNoError);
    QCOMPARE(stream->ativo(), 1);
    QVERIFY(!stream->perdido());
    const double antes = stream->tempo();
    QTest::qWait(50);
    // Asks for 40 ms after a 50 ms wait. The slack covers a clock that may advance by whole
    // periods, 256 / 48000 s or about 5.3 ms.
    QVERIFY(stream->tempo() - antes >= 0.04);
    QCOMPARE(stream->abortar(), paNoError);
    QCOMPARE(stream->ativo(), 0);
    // Destroying the stream must remove its ports from the server. The probe stays open until that
    // has been confirmed.
    stream.reset();
    QVERIFY(!jack_port_by_name(sonda, (cliente + ":out_0").constData()));
    jack_client_close(sonda);
}

void TesteHostAudio::painelIndisponivel()
{
    PortAudioIniciado pa;
    QString erro;
    QVERIFY(!HostAudio::abrirPainelControle(dispositivoSystem(), nullptr, &erro));
    QVERIFY(erro.startsWith(QStringLiteral("O painel de controle do driver não está disponível")));
    // The error text is optional: a null pointer must be accepted with the same refusal.
    QVERIFY(!HostAudio::abrirPainelControle(dispositivoSystem(), nullptr, nullptr));
}

int main(int argc, char* argv[])
{
    // Must exist before the process id is read below and before qWait runs its event loop.
    QCoreApplication aplicacao(argc, argv);
    // Nome só deste processo: o cliente do stream é procurado por ele no servidor.
    HostAudio::definirNomeClienteJack(QByteArray("corvandale-host-") + QByteArray::number(QCoreApplication::applicationPid()));
    TesteHostAudio teste;
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_host_audio.moc"
