// Vazão da decodificação do cache (×tempo real, uma decodificação por vez) e
// tempo de obterArquivo até os primeiros 120 ms disponíveis, para 16 stems de
// 4 minutos pedidos juntos como num Play. Ao lado, a mesma decodificação pelo
// comando ffmpeg do Debian, quando instalado, para comparar numa só execução.
#include <QAudioFormat>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/FormatoMotor.h"
#include "audio/CacheAudio.h"

namespace {

// Decodes generated stems through CacheAudio and prints how fast it went. gerarStems fills one
// list of WAV paths and one of MP3 paths; main passes them, one format at a time, first to
// vazaoSequencial and ffmpegSequencial, then to play. Both cache measurements share one CacheAudio
// and ask for the same paths, so each of them ends with limpar(); without it, play would request
// stems that the sequential run had already decoded. Completion is found by polling the atomics of
// each ArquivoAudioCache, not by signals.
constexpr int quantidadeStems = 16;
constexpr int segundosStem = 240;
// Must not exceed quantidadeStems, because the sequential runs index the stem list with at(i).
// Four stems of 240 s make 960 s of audio per run.
constexpr int stemsSequenciais = 4;

bool rodar(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo.start(programa, argumentos);
    // -1 waits without a time limit. A program that did not start, one that crashed and one that
    // returned a nonzero code all give false.
    return processo.waitForFinished(-1) && processo.exitStatus() == QProcess::NormalExit && processo.exitCode() == 0;
}

// Stems de 4 min a 44,1 kHz, 16 bits, estéreo: ruído rosa com um tom, pesado para
// o MP3 como uma mixagem cheia. Um arquivo gerado e copiado: cada cópia é outra chave.
bool gerarStems(const QDir& pasta, QStringList& wavs, QStringList& mp3s)
{
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (sox.isEmpty() || lame.isEmpty()) {
        std::fprintf(stderr, "sox e lame são necessários: bash scripts/dependencias.sh\n");
        return false;
    }
    const QString base = pasta.filePath(QStringLiteral("base.wav"));
    const QString baseMp3 = pasta.filePath(QStringLiteral("base.mp3"));
    // The order matters: lame reads the WAV that sox writes, and the || runs it only once sox has
    // succeeded.
    if (!rodar(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-b"),
                     QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("2"), base, QStringLiteral("synth"),
                     QString::number(segundosStem), QStringLiteral("pinknoise"), QStringLiteral("sine"),
                     QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.4")})
        || !rodar(lame, {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("256"), base, baseMp3}))
        return false;
    for (int i = 0; i < quantidadeStems; ++i) {
        // Pads the number to two digits, so i = 3 gives stem03.wav.
        wavs << pasta.filePath(QStringLiteral("stem%1.wav").arg(i, 2, 10, QLatin1Char('0')));
        mp3s << pasta.filePath(QStringLiteral("stem%1.mp3").arg(i, 2, 10, QLatin1Char('0')));
        // QFile::copy refuses to overwrite, so the folder must not already hold these names.
        if (!QFile::copy(base, wavs.last()) || !QFile::copy(baseMp3, mp3s.last()))
            return false;
    }
    return true;
}

void esperar(const std::shared_ptr<ArquivoAudioCache>& entrada)
{
    // There is no time limit here, so terminado has to become true after a failed decode too. The
    // 200 us sleep is also the granularity of the measured time.
    while (!entrada->terminado.load(std::memory_order_acquire))
        QThread::usleep(200);
}

// Uma decodificação por vez: o que uma thread de decodificação entrega sozinha.
double vazaoSequencial(CacheAudio& cache, const QStringList& stems)
{
    QElapsedTimer relogio;
    relogio.start();
    for (int i = 0; i < stemsSequenciais; ++i) {
        auto entrada = cache.obterArquivo(stems.at(i), formatoMotor(48000));
        esperar(entrada);
        if (!entrada->textoErro().isEmpty())
            std::fprintf(stderr, "erro: %s\n", qPrintable(entrada->textoErro()));
    }
    // Read before limpar(), so that emptying the cache is not counted.
    const double segundos = relogio.nsecsElapsed() / 1e9;
    cache.limpar();
    // Seconds of audio per second of clock: 960 s decoded in 2 s gives 480.
    return stemsSequenciais * segundosStem / segundos;
}

struct ResultadoPlay
{
    // The first three are taken over the stems' times to their first 120 ms; totalS runs until the
    // last stem has finished.
    double minimoMs = 0, medianaMs = 0, maximoMs = 0, totalS = 0;
};

// Os 16 stems pedidos juntos, como ao montar uma sessão de reprodução.
ResultadoPlay play(CacheAudio& cache, const QStringList& stems)
{
    // bytesForDuration takes microseconds, so 120000 is 120 ms. In stereo float at 48 kHz that is
    // 5760 frames of 8 bytes, or 46080 bytes.
    const qint64 bytes120 = formatoMotor(48000).bytesForDuration(120000);
    std::vector<std::shared_ptr<ArquivoAudioCache>> entradas;
    // -1 means not reached yet; the test for < 0 below lets each stem record its time only once.
    std::vector<double> primeiros(stems.size(), -1);
    QElapsedTimer relogio;
    // Started before the first request, so time spent inside obterArquivo for earlier stems also
    // counts for the later ones.
    relogio.start();
    for (const QString& stem : stems)
        entradas.push_back(cache.obterArquivo(stem, formatoMotor(48000)));
    for (;;) {
        bool todos = true;
        for (size_t i = 0; i < entradas.size(); ++i) {
            const bool fim = entradas[i]->terminado.load(std::memory_order_acquire);
            // A finished stem counts even below 120 ms of data, as with a short or failed decode.
            // This way no -1 is left when the loop ends and the times are sorted.
            if (primeiros[i] < 0 && (entradas[i]->bytesEscritos.load(std::memory_order_acquire) >= bytes120 || fim))
                primeiros[i] = relogio.nsecsElapsed() / 1e6;
            todos = todos && fim;
        }
        if (todos)
            break;
        QThread::usleep(200);
    }
    ResultadoPlay resultado;
    resultado.totalS = relogio.nsecsElapsed() / 1e9;
    std::sort(primeiros.begin(), primeiros.end());
    resultado.minimoMs = primeiros.front();
    // With 16 stems this is index 8, the upper of the two middle values.
    resultado.medianaMs = primeiros[primeiros.size() / 2];
    resultado.maximoMs = primeiros.back();
    cache.limpar();
    return resultado;
}

// The time includes starting each process and writing its PCM to disk. Every stem overwrites the
// same output file, hence -y, and one thread keeps the comparison with a single cache decode at a
// time.
double ffmpegSequencial(const QString& ffmpeg, const QStringList& stems, const QDir& saida)
{
    QElapsedTimer relogio;
    relogio.start();
    for (int i = 0; i < stemsSequenciais; ++i) {
        const QString pcm = saida.filePath(QStringLiteral("ffmpeg.pcm"));
        rodar(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                       QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-i"), stems.at(i),
                       QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-ac"), QStringLiteral("2"),
                       QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-y"), pcm});
    }
    return stemsSequenciais * segundosStem / (relogio.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir raiz;
    if (!raiz.isValid())
        return 1;
    // Pasta de cache própria: limpar() nunca varre o cache de verdade do usuário.
    qputenv("LOCALAPPDATA", QFile::encodeName(raiz.filePath(QStringLiteral("localappdata"))));
    const QDir pasta(raiz.path());

    QStringList wavs, mp3s;
    std::printf("Gerando %d stems de %d s (WAV 44,1 kHz 16 bits estéreo e MP3 256 kbit/s)...\n", quantidadeStems,
                segundosStem);
    // The generation that follows can be long, and a redirected stdout would otherwise hold the
    // message back.
    std::fflush(stdout);
    if (!gerarStems(pasta, wavs, mp3s))
        return 1;

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // Built after LOCALAPPDATA points into the temporary folder, and declared after raiz, so it is
    // destroyed before that folder is removed.
    CacheAudio cache;
    std::printf("\nDecodificação para float estéreo 48 kHz, %d stems um por vez (×tempo real):\n", stemsSequenciais);
    std::printf("  %-5s %12s %18s\n", "", "cache", "ffmpeg -threads 1");
    const struct
    {
        const char* nome;
        const QStringList* stems;
    } formatos[] = {{"WAV", &wavs}, {"MP3", &mp3s}};
    for (const auto& formato : formatos) {
        const double cacheX = vazaoSequencial(cache, *formato.stems);
        if (ffmpeg.isEmpty()) {
            std::printf("  %-5s %11.1fx %18s\n", formato.nome, cacheX, "-");
        } else {
            const double ffmpegX = ffmpegSequencial(ffmpeg, *formato.stems, pasta);
            // A ratio above 1 means the cache was faster than ffmpeg.
            std::printf("  %-5s %11.1fx %17.1fx  (cache/ffmpeg = %.2f)\n", formato.nome, cacheX, ffmpegX,
                        cacheX / ffmpegX);
        }
        std::fflush(stdout);
    }
    if (ffmpeg.isEmpty())
        std::printf("  (ffmpeg não instalado; para comparar: sudo apt-get install ffmpeg)\n");

    std::printf("\n%d stems pedidos juntos: de obterArquivo aos primeiros 120 ms disponíveis\n", quantidadeStems);
    std::printf("  %-5s %10s %10s %10s %14s %12s\n", "", "mínimo", "mediana", "máximo", "todos prontos", "agregado");
    for (const auto& formato : formatos) {
        const ResultadoPlay r = play(cache, *formato.stems);
        // The last column divides all the audio, 16 x 240 = 3840 s, by the time until every stem
        // was ready: 8 s would give 480x.
        std::printf("  %-5s %8.1fms %8.1fms %8.1fms %12.2f s %10.1fx\n", formato.nome, r.minimoMs, r.medianaMs,
                    r.maximoMs, r.totalS, quantidadeStems * segundosStem / r.totalS);
        std::fflush(stdout);
    }
    return 0;
}
