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

#include <malloc.h>

#include <cstdio>

#include "audio/CacheAudio.h"
#include "audio/FormatoMotor.h"

namespace {

double heapMb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// 2 s de ruído estéreo em WAV de 16 bits a 44,1 kHz.
bool gravarWav(const QString& caminho)
{
    constexpr quint32 taxa = 44100;
    constexpr quint32 quadros = 2 * taxa;
    QByteArray pcm(int(quadros * 4), Qt::Uninitialized);
    quint32 semente = 12345;
    for (qsizetype i = 0; i < pcm.size(); i += 2) {
        semente = semente * 1664525u + 1013904223u;
        const qint16 v = qint16(int(semente >> 16) % 8000);
        pcm[i] = char(v & 0xff);
        pcm[i + 1] = char((v >> 8) & 0xff);
    }
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    const auto u32 = [&](quint32 x) { arquivo.write(reinterpret_cast<const char*>(&x), 4); };
    const auto u16 = [&](quint16 x) { arquivo.write(reinterpret_cast<const char*>(&x), 2); };
    arquivo.write("RIFF");
    u32(quint32(36 + pcm.size()));
    arquivo.write("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(taxa);
    u32(taxa * 4);
    u16(4);
    u16(16);
    arquivo.write("data");
    u32(quint32(pcm.size()));
    return arquivo.write(pcm) == pcm.size();
}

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
    const QString wav = QDir(pasta.path()).filePath(QStringLiteral("stem.wav"));
    if (!pasta.isValid() || !gravarWav(wav)) {
        std::fprintf(stderr, "não foi possível gravar o WAV de teste\n");
        return 1;
    }

    std::printf("%d decodificações de um WAV de 2 s\n", vezes);
    std::printf("%-28s %8s %10s %10s %12s\n", "caminho", "arquivos", "heap MB", "+ MB", "KB/arquivo");
    {
        CacheAudio cache;
        double base = 0.0;
        for (int i = 1; i <= vezes; ++i) {
            {
                auto entrada = cache.obterArquivo(wav, formatoMotor(48000));
                if (!entrada) {
                    std::fprintf(stderr, "obterArquivo falhou\n");
                    return 1;
                }
                esperarFim(*entrada);
            }
            cache.manterSomente({});
            // A primeira carrega os plugins e os tipos da biblioteca: a base vem depois dela.
            if (i == 1)
                base = heapMb();
            if (i % 50 == 0)
                std::printf("%-28s %8d %10.2f %+10.2f %12.2f\n", "cache (obterArquivo)", i, heapMb(), heapMb() - base,
                            (heapMb() - base) * 1024.0 / (i - 1));
        }
    }
    {
        double base = 0.0;
        for (int i = 1; i <= vezes; ++i) {
            if (!decodificarSozinho(wav)) {
                std::fprintf(stderr, "QAudioDecoder não decodificou\n");
                return 1;
            }
            if (i == 1)
                base = heapMb();
            if (i % 50 == 0)
                std::printf("%-28s %8d %10.2f %+10.2f %12.2f\n", "QAudioDecoder sozinho", i, heapMb(), heapMb() - base,
                            (heapMb() - base) * 1024.0 / (i - 1));
        }
    }
    return 0;
}
