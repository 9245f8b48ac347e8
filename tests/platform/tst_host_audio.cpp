// A camada do host de áudio contra o servidor JACK dummy do ambiente de testes.
#include "platform/HostAudio.h"

#include <QCoreApplication>
#include <QTest>

#include <cstring>

namespace {

// Inicialização do PortAudio que dura o teste.
struct PortAudioIniciado {
    PaError erro = Pa_Initialize();
    ~PortAudioIniciado()
    {
        if (erro == paNoError)
            Pa_Terminate();
    }
};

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
    std::memset(saida, 0, quadros * 8 * sizeof(float));
    return paContinue;
}

} // namespace

class TesteHostAudio : public QObject
{
    Q_OBJECT

private slots:
    void jackFazOPapelDoAsio();
    void periodoDoServidorEhOUnicoBuffer();
    void nomesDasPortas();
    void taxaDoStreamSoConfirma();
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
    QCOMPARE(tamanhos.minimo, 256L);
    QCOMPARE(tamanhos.maximo, 256L);
    QCOMPARE(tamanhos.preferido, 256L);
    QCOMPARE(tamanhos.granularidade, 0L);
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

void TesteHostAudio::taxaDoStreamSoConfirma()
{
    PortAudioIniciado pa;
    const PaDeviceIndex system = dispositivoSystem();
    PaStreamParameters saida{system, 8, paFloat32, Pa_GetDeviceInfo(system)->defaultHighOutputLatency,
                             const_cast<void*>(HostAudio::infoCanaisStream())};
    PaStream* stream = nullptr;
    QCOMPARE(Pa_OpenStream(&stream, nullptr, &saida, 48000, 256, paClipOff | paDitherOff, &silencio, nullptr),
             paNoError);
    QCOMPARE(HostAudio::ajustarTaxaStream(stream, 48000), paNoError);
    QCOMPARE(HostAudio::ajustarTaxaStream(stream, 48000.4), paNoError);
    QCOMPARE(HostAudio::ajustarTaxaStream(stream, 44100), paInvalidSampleRate);
    QCOMPARE(Pa_StartStream(stream), paNoError);
    QVERIFY(!HostAudio::streamPerdido(stream, system));
    QCOMPARE(Pa_AbortStream(stream), paNoError);
    QVERIFY(!HostAudio::streamPerdido(stream, system));
    QCOMPARE(Pa_CloseStream(stream), paNoError);
}

void TesteHostAudio::painelIndisponivel()
{
    PortAudioIniciado pa;
    QString erro;
    QVERIFY(!HostAudio::abrirPainelControle(dispositivoSystem(), nullptr, &erro));
    QVERIFY(erro.startsWith(QStringLiteral("O painel de controle do driver não está disponível")));
    QVERIFY(!HostAudio::abrirPainelControle(dispositivoSystem(), nullptr, nullptr));
}

QTEST_GUILESS_MAIN(TesteHostAudio)
#include "tst_host_audio.moc"
