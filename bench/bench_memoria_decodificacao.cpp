// Memória que cada decodificação deixa para trás. O cache guarda só os arquivos da
// música selecionada e da que toca, então cada Play de uma música nova decodifica
// de novo todos os stems dela: o que uma decodificação não devolve vira crescimento
// de memória ao longo de um show. Mede o heap em uso (malloc) a cada 50 arquivos,
// decodificados pelo cache (obterArquivo, até o fim, e manterSomente que o apaga) e
// pelo QAudioDecoder sozinho, sem nada do programa, para separar o que é nosso do
// que fica na biblioteca.
//
//   bench_memoria_decodificacao [--vezes 200]
#include <QAudioDecoder>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <functional>

#include "MedidasBench.h"
#include "StemsBench.h"
#include "audio/CacheAudio.h"
#include "audio/FormatoMotor.h"

namespace {

void esperarFim(const ArquivoAudioCache& entrada)
{
    while (!entrada.terminado.load(std::memory_order_acquire) && entrada.textoErro().isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

bool decodificarSozinho(const QString& caminho)
{
    QAudioDecoder decodificador;
    decodificador.setAudioFormat(formatoMotor(48000));
    decodificador.setSource(QUrl::fromLocalFile(caminho));
    QEventLoop laco;
    qint64 bytes = 0;
    QObject::connect(&decodificador, &QAudioDecoder::bufferReady, &laco,
                     [&] { bytes += decodificador.read().byteCount(); });
    QObject::connect(&decodificador, &QAudioDecoder::finished, &laco, &QEventLoop::quit);
    QObject::connect(&decodificador, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), &laco, &QEventLoop::quit);
    decodificador.start();
    laco.exec();
    return bytes > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int vezes = 200;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--vezes"))
            vezes = std::max(50, args.at(i + 1).toInt());
    }
    QTemporaryDir pasta;
    const QString wav = pasta.isValid() ? gerarBaseStemBench(QDir(pasta.path()), 44100, 2) : QString();
    if (wav.isEmpty()) {
        std::fprintf(stderr, "não foi possível gravar o WAV de teste\n");
        return 1;
    }

    std::printf("%d decodificações de um WAV de 2 s\n", vezes);
    std::printf("%-28s %8s %10s %10s %12s\n", "caminho", "arquivos", "heap MB", "+ MB", "KB/arquivo");
    // Decodifica `vezes` vezes; a primeira carrega os plugins e os tipos da
    // biblioteca, e a base vem depois dela.
    const auto medir = [vezes](const char* nome, const std::function<bool()>& decodificar) {
        double base = 0.0;
        for (int i = 1; i <= vezes; ++i) {
            if (!decodificar())
                return false;
            const double heap = heapEmUsoMb();
            if (i == 1)
                base = heap;
            if (i % 50 == 0)
                std::printf("%-28s %8d %10.2f %+10.2f %12.2f\n", nome, i, heap, heap - base,
                            (heap - base) * 1024.0 / (i - 1));
        }
        return true;
    };
    CacheAudio cache;
    const bool pelaCache = medir("cache (obterArquivo)", [&] {
        auto entrada = cache.obterArquivo(wav, formatoMotor(48000));
        if (!entrada)
            return false;
        esperarFim(*entrada);
        entrada.reset();
        cache.manterSomente({});
        return true;
    });
    if (!pelaCache) {
        std::fprintf(stderr, "obterArquivo falhou\n");
        return 1;
    }
    if (!medir("QAudioDecoder sozinho", [&] { return decodificarSozinho(wav); })) {
        std::fprintf(stderr, "QAudioDecoder não decodificou\n");
        return 1;
    }
    return 0;
}
