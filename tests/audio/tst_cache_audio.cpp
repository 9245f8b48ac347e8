// Cache de áudio decodificado contra o decodificador real do Qt Multimedia:
// WAV escrito pelo teste, MP3 feito dele com o lame, arquivos PCM reais na pasta
// do cache.
#include <QAudioFormat>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

#include "audio/FormatoMotor.h"
#include "audio/CacheAudio.h"
#include "audio/WavTeste.h"

namespace {

// The test WAVs are written at 44100 Hz by default, so asking the cache for this rate forces a
// resample. Frame counts at this rate are therefore checked with a small tolerance.
constexpr int taxaMotor = 48000;
constexpr double frequenciaEsquerda = 440.0;
constexpr double frequenciaDireita = 1000.0;
// Unequal levels let the RMS check notice swapped or mixed channels too. A sine's RMS is amplitude
// / sqrt(2), so about 0.354 is expected on the left and 0.177 on the right.
constexpr double amplitudeEsquerda = 0.5;
constexpr double amplitudeDireita = 0.25;

// WAV PCM 16 bits estéreo com um seno por canal (frequências diferentes mostram
// se os canais chegam na ordem).
bool escreverWav(const QString& caminho, double segundos, int taxa = 44100)
{
    // Rounds to whole frames: 2.0 s at 44100 Hz gives 88200. A duration of 0.0 gives no frames at
    // all, which fluxoVazioTerminaSemErro relies on.
    const qint64 quadros = qint64(std::llround(segundos * taxa));
    return wav_teste::escreverWavEstereo16(caminho, taxa, quadros, [taxa](qint64 q, int canal) {
        const double t = double(q) / taxa;
        return canal == 0 ? amplitudeEsquerda * std::sin(2.0 * M_PI * frequenciaEsquerda * t)
                          : amplitudeDireita * std::sin(2.0 * M_PI * frequenciaDireita * t);
    });
}

// A file that can't be opened comes back as an empty array. Callers notice through the size
// comparison, or through medirTom, which then leaves the frequency at 0.
QByteArray lerTudo(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    return arquivo.readAll();
}

struct Tom
{
    double frequencia = 0;
    double rms = 0;
};

// Frequência pelos cruzamentos de zero (subida, com interpolação) e RMS, no
// trecho central de um canal: longe das bordas que o codificador pode suavizar.
Tom medirTom(const QByteArray& pcm, int canal, int taxa)
{
    const auto* amostras = reinterpret_cast<const float*>(pcm.constData());
    // The PCM is interleaved stereo float, so a frame takes 2 x 4 = 8 bytes. The other tests
    // divide byte counts by 8 for the same reason.
    const qint64 quadros = pcm.size() / 8;
    // For 2 s at 48 kHz (96000 frames) the measured stretch is frames 24000 to 71999, exactly one
    // second.
    const qint64 inicio = quadros / 4;
    const qint64 fim = quadros * 3 / 4;
    double primeiro = -1, ultimo = -1, soma2 = 0;
    int cruzamentos = 0;
    for (qint64 q = inicio; q < fim; ++q) {
        const double a = amostras[2 * q + canal];
        soma2 += a * a;
        // Looking one frame ahead stays inside the buffer because the loop stops at three quarters
        // of it.
        const double b = amostras[2 * (q + 1) + canal];
        // The strict test on one side and the inclusive one on the other count a sample of exactly
        // 0 once: it ends one pair as b, and as the next pair's a it is no longer negative.
        if (a < 0 && b >= 0) {
            // The straight line between the two samples gives a position finer than one frame: a =
            // -0.1 and b = 0.3 put the crossing at q + 0.25.
            const double instante = q + (-a) / (b - a);
            // Crossing instants are never negative, so -1 can mean that none has been seen yet.
            if (primeiro < 0)
                primeiro = instante;
            ultimo = instante;
            ++cruzamentos;
        }
    }
    Tom tom;
    // N crossings enclose N - 1 periods, hence the subtraction: 440 crossings span 439 periods.
    // With fewer than two there is no span to divide by, and the frequency stays 0, which fails
    // the callers' checks.
    if (cruzamentos > 1)
        tom.frequencia = (cruzamentos - 1) * double(taxa) / (ultimo - primeiro);
    tom.rms = std::sqrt(soma2 / double(fim - inicio));
    return tom;
}

// Polls the flag while still processing the test thread's events. It returns false on timeout
// instead of failing by itself, so the caller has to check the result.
bool esperarFim(const std::shared_ptr<ArquivoAudioCache>& entrada, int ms = 60000)
{
    return QTest::qWaitFor([&] { return entrada->terminado.load(std::memory_order_acquire); }, ms);
}

// Lists only regular files that carry the cache's naming pattern. Tests use it to count decodes,
// which works because each entry has a file of its own.
QStringList arquivosCache()
{
    return QDir(pastaCache()).entryList({QStringLiteral("Corvandale-audio-*.pcm")}, QDir::Files | QDir::NoSymLinks);
}

} // namespace

// Every test and every data row gets a fresh CacheAudio from init and loses it in cleanup, while
// the source files and the cache folder are shared by the whole run. A change to a source
// therefore carries over: reusaEntradaPorChave moves the modification time of wav, and later tests
// read the time anew instead of assuming it. Files left in the cache folder would likewise disturb
// the tests that count them.
class TesteCacheAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void decodificaWavEMp3_data();
    void decodificaWavEMp3();
    void reusaEntradaPorChave();
    void mesmoNomeEmPastasDiferentes();
    void manterSomenteRespeitaFontesELeitores();
    void limparPreservaArquivoDeLeitor();
    void reservaAntesDoLeitor();
    void varreduraIgnoraLinksEOutros_data();
    void varreduraIgnoraLinksEOutros();
    void falhaDeOrigem_data();
    void falhaDeOrigem();
    void fluxoVazioTerminaSemErro();
    void pastaImpossivel();
    void pastaSemLocalAppData();
    void leitorAcompanhaArquivoCrescendo();
    void contextoProdutorNaSuaThread();
    void cancelarPorOrigemFiltra();
    void destruirDuranteDecodificacao();

private:
    QString arquivo(const QString& nome) const { return dirFontes.filePath(nome); }

    // Declared before the cache, so it is destroyed after it: the folder is removed only when no
    // cache can still be using it.
    QTemporaryDir raiz;
    QDir dirFontes;
    QString wav;
    QString mp3;
    // Ninety seconds of audio, long enough for a test to act while the decode is still running.
    QString wavLongo;
    std::unique_ptr<CacheAudio> cache;
};

void TesteCacheAudio::initTestCase()
{
    QVERIFY(raiz.isValid());
    // Pasta do cache só deste processo: outros testes em paralelo varrem as suas.
    const QString appData = raiz.filePath(QStringLiteral("localappdata"));
    QVERIFY(QDir().mkpath(appData));
    // pastaCache reads this variable on each call, so it has to be set before init creates the
    // first cache. The folder is made beforehand, so that only the cache's own subfolder is left
    // to create.
    qputenv("LOCALAPPDATA", QFile::encodeName(appData));
    QVERIFY(QDir().mkpath(raiz.filePath(QStringLiteral("fontes"))));
    dirFontes.setPath(raiz.filePath(QStringLiteral("fontes")));

    wav = arquivo(QStringLiteral("tom.wav"));
    QVERIFY(escreverWav(wav, 2.0));
    mp3 = arquivo(QStringLiteral("tom.mp3"));
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    QVERIFY2(!lame.isEmpty(), "lame ausente: rode scripts/dependencias.sh");
    QProcess processo;
    // The arguments go as a list, with no shell in between, so spaces in the temporary path need
    // no quoting.
    processo.start(lame, {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"), wav, mp3});
    // This is also false when the process failed to start, so the exit code below is read only
    // from a run that really ended.
    QVERIFY(processo.waitForFinished(60000));
    QCOMPARE(processo.exitCode(), 0);
    QVERIFY(QFileInfo(mp3).size() > 0);
    wavLongo = arquivo(QStringLiteral("longo.wav"));
    QVERIFY(escreverWav(wavLongo, 90.0));
}

void TesteCacheAudio::init()
{
    cache = std::make_unique<CacheAudio>();
}

void TesteCacheAudio::cleanup()
{
    cache.reset();
}

void TesteCacheAudio::decodificaWavEMp3_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("relativo");
    // Tolerância relativa do RMS: o próprio lame baixa o nível em cerca de 0,3 dB.
    QTest::addColumn<double>("toleranciaNivel");
    QTest::newRow("wav") << QStringLiteral("tom.wav") << false << 0.01;
    QTest::newRow("mp3") << QStringLiteral("tom.mp3") << false << 0.05;
    QTest::newRow("wav por caminho relativo") << QStringLiteral("tom.wav") << true << 0.01;
}

void TesteCacheAudio::decodificaWavEMp3()
{
    QFETCH(QString, nome);
    QFETCH(bool, relativo);
    QFETCH(double, toleranciaNivel);
    // The working directory belongs to the whole process, so it is saved here and put back right
    // after the request.
    const QString anterior = QDir::currentPath();
    if (relativo)
        QVERIFY(QDir::setCurrent(dirFontes.path()));
    // With a relative name the cache has to resolve the path during this call. The directory is
    // restored on the next line, possibly with the decode still running, so nothing later may
    // depend on it.
    auto entrada = cache->obterArquivo(relativo ? nome : arquivo(nome), formatoMotor(taxaMotor));
    QDir::setCurrent(anterior);
    QVERIFY(entrada);
    QCOMPARE(entrada->origem, arquivo(nome));
    QCOMPARE(entrada->formato, formatoMotor(taxaMotor));
    QVERIFY(entrada->caminho.startsWith(pastaCache() + u'/'));
    QVERIFY(QFileInfo(entrada->caminho).fileName().startsWith(QStringLiteral("Corvandale-audio-")));

    QVERIFY(esperarFim(entrada));
    QCOMPARE(entrada->textoErro(), QString());
    const qint64 bytes = entrada->bytesEscritos.load();
    // Once the entry is finished, the published count and the size on disk must agree: nothing
    // still buffered, nothing written but not counted.
    QCOMPARE(QFileInfo(entrada->caminho).size(), bytes);
    QCOMPARE(bytes % 8, 0);
    // 2 s a 48 kHz; o reamostrador e o MP3 podem mexer em poucos quadros.
    QVERIFY2(std::abs(bytes / 8 - 2 * taxaMotor) <= 64, qPrintable(QString::number(bytes / 8)));
    QVERIFY2(std::abs(entrada->duracaoMs.load() - 2000) <= 2, qPrintable(QString::number(entrada->duracaoMs.load())));

    const QByteArray pcm = lerTudo(entrada->caminho);
    QCOMPARE(pcm.size(), bytes);
    const Tom esquerda = medirTom(pcm, 0, taxaMotor);
    const Tom direita = medirTom(pcm, 1, taxaMotor);
    QVERIFY2(std::abs(esquerda.frequencia - frequenciaEsquerda) < 1.0, qPrintable(QString::number(esquerda.frequencia)));
    QVERIFY2(std::abs(direita.frequencia - frequenciaDireita) < 1.0, qPrintable(QString::number(direita.frequencia)));
    // A sine's RMS is its amplitude over the square root of two. The 5% allowed for MP3 leaves
    // room for lame's loss, since 0.3 dB is about 3.4%.
    const double rmsEsquerda = amplitudeEsquerda / std::sqrt(2.0);
    const double rmsDireita = amplitudeDireita / std::sqrt(2.0);
    QVERIFY2(std::abs(esquerda.rms - rmsEsquerda) < toleranciaNivel * rmsEsquerda, qPrintable(QString::number(esquerda.rms)));
    QVERIFY2(std::abs(direita.rms - rmsDireita) < toleranciaNivel * rmsDireita, qPrintable(QString::number(direita.rms)));

}

void TesteCacheAudio::reusaEntradaPorChave()
{
    auto primeira = cache->obterArquivo(wav, formatoMotor(taxaMotor));
    // Ainda decodificando: a mesma entrada, e uma decodificação só (um arquivo).
    auto segunda = cache->obterArquivo(wav, formatoMotor(taxaMotor));
    // Pointer equality proves that the entry is shared; equal contents alone could come from a
    // second decode.
    QCOMPARE(segunda.get(), primeira.get());
    QCOMPARE(arquivosCache().size(), 1);
    QVERIFY(esperarFim(primeira));
    // The same file spelled with "/./" must give the same entry, so the key uses a normalised path
    // and not the text of the request.
    QCOMPARE(cache->obterArquivo(dirFontes.path() + QStringLiteral("/./tom.wav"), formatoMotor(taxaMotor)).get(), primeira.get());

    // Outro formato é outra entrada.
    auto outraTaxa = cache->obterArquivo(wav, formatoMotor(44100));
    QVERIFY(outraTaxa.get() != primeira.get());
    QVERIFY(esperarFim(outraTaxa));
    // Here the requested rate is that of the source, so nothing is resampled and the count must be
    // exactly 88200 frames.
    QCOMPARE(outraTaxa->bytesEscritos.load() / 8, 2 * 44100);

    // Arquivo tocado no disco: nova entrada e novo arquivo; a antiga continua no
    // cache (manterSomente guarda por origem) até limpar.
    QFile fonte(wav);
    QVERIFY(fonte.open(QIODevice::ReadWrite));
    // Only the modification time changes, not the contents. The new entry below can thus come only
    // from the time being part of the key, and its byte count must equal the old one's.
    QVERIFY(fonte.setFileTime(QFileInfo(wav).lastModified().addSecs(10), QFileDevice::FileModificationTime));
    fonte.close();
    auto nova = cache->obterArquivo(wav, formatoMotor(taxaMotor));
    QVERIFY(nova.get() != primeira.get());
    QVERIFY(nova->caminho != primeira->caminho);
    QVERIFY(esperarFim(nova));
    QCOMPARE(nova->bytesEscritos.load(), primeira->bytesEscritos.load());

    const QString caminhoAntigo = primeira->caminho;
    const std::weak_ptr<ArquivoAudioCache> antiga = primeira;
    // Both strong references have to go, or the weak pointer would be kept alive by the test
    // itself and say nothing about what the cache holds.
    primeira.reset();
    segunda.reset();
    cache->manterSomente({wav});
    QVERIFY(!antiga.expired());
    QVERIFY(QFile::exists(caminhoAntigo));
    cache->limpar();
    // The cache held the last reference, so limpar destroys the entry at once and its file goes
    // with it.
    QVERIFY(antiga.expired());
    QVERIFY(!QFile::exists(caminhoAntigo));
}

// Stems tirados de um mesmo pacote: mesmo nome, tamanho e hora em duas pastas. Cada
// um tem a sua entrada e o seu áudio.
void TesteCacheAudio::mesmoNomeEmPastasDiferentes()
{
    const QDateTime hora = QFileInfo(wav).lastModified();
    QStringList caminhos;
    // The two sources hold 440 Hz and 880 Hz, so the measured pitch tells which file an entry was
    // really decoded from.
    for (const double frequencia : {frequenciaEsquerda, 2 * frequenciaEsquerda}) {
        const QString pasta = arquivo(QStringLiteral("musica-%1").arg(frequencia));
        QVERIFY(QDir().mkpath(pasta));
        const QString caminho = QDir(pasta).filePath(QStringLiteral("baixo.wav"));
        QVERIFY(wav_teste::escreverWavEstereo16(caminho, 44100, 44100, [frequencia](qint64 q, int) {
            return 0.5 * std::sin(2.0 * M_PI * frequencia * double(q) / 44100.0);
        }));
        QFile fonte(caminho);
        QVERIFY(fonte.open(QIODevice::ReadWrite));
        QVERIFY(fonte.setFileTime(hora, QFileDevice::FileModificationTime));
        fonte.close();
        caminhos.append(caminho);
    }
    // These two checks guard the premise: if size or time differed, the entries could be told
    // apart without the folder, and the test would prove nothing.
    QCOMPARE(QFileInfo(caminhos[0]).size(), QFileInfo(caminhos[1]).size());
    QCOMPARE(QFileInfo(caminhos[0]).lastModified(), QFileInfo(caminhos[1]).lastModified());

    auto primeira = cache->obterArquivo(caminhos[0], formatoMotor(taxaMotor));
    auto segunda = cache->obterArquivo(caminhos[1], formatoMotor(taxaMotor));
    QVERIFY(primeira.get() != segunda.get());
    QVERIFY(primeira->caminho != segunda->caminho);
    QVERIFY(esperarFim(primeira));
    QVERIFY(esperarFim(segunda));
    QCOMPARE(primeira->origem, caminhos[0]);
    QCOMPARE(segunda->origem, caminhos[1]);
    const double f1 = medirTom(lerTudo(primeira->caminho), 0, taxaMotor).frequencia;
    const double f2 = medirTom(lerTudo(segunda->caminho), 0, taxaMotor).frequencia;
    QVERIFY2(std::abs(f1 - frequenciaEsquerda) < 1.0, qPrintable(QString::number(f1)));
    QVERIFY2(std::abs(f2 - 2 * frequenciaEsquerda) < 1.0, qPrintable(QString::number(f2)));
}

// The reader count decides what manterSomente spares, not the shared pointers: this test holds all
// three entries throughout the first purge, yet the one with neither a listed source nor a reader
// loses its file.
void TesteCacheAudio::manterSomenteRespeitaFontesELeitores()
{
    const QString outro = arquivo(QStringLiteral("outro.wav"));
    QVERIFY(QFile::copy(wav, outro));

    auto mantida = cache->obterArquivo(wav, formatoMotor(taxaMotor));
    auto lida = cache->obterArquivo(outro, formatoMotor(taxaMotor));
    // Decodificação longa sem leitor: é cancelada e perde o arquivo.
    auto cancelada = cache->obterArquivo(wavLongo, formatoMotor(taxaMotor));
    QVERIFY(esperarFim(mantida));
    QVERIFY(esperarFim(lida));
    QVERIFY(QTest::qWaitFor([&] { return cancelada->bytesEscritos.load() > 0; }, 60000));
    // Noventa segundos de áudio levam bem mais que os dois curtos; se mesmo assim
    // já acabou, a parte do cancelamento não tem o que provar.
    const bool canceladaAcabou = cancelada->terminado.load();
    // Stands in for an open reader by raising the count directly. It must be matched by the
    // fetch_sub further down, or the file could not be purged.
    lida->leitores.fetch_add(1);

    cache->manterSomente({wav});
    // Asking again and getting the same pointer shows that the entry is still in the cache, which
    // the file's existence alone would not.
    QCOMPARE(cache->obterArquivo(wav, formatoMotor(taxaMotor)).get(), mantida.get());
    QCOMPARE(cache->obterArquivo(outro, formatoMotor(taxaMotor)).get(), lida.get());
    QVERIFY(QFile::exists(mantida->caminho));
    QVERIFY(QFile::exists(lida->caminho));
    QVERIFY(!QFile::exists(cancelada->caminho));
    // Cancelada na purga: nada mais é escrito e o fim nunca é marcado.
    const qint64 bytesCancelada = cancelada->bytesEscritos.load();
    // Gives a decode that wrongly kept running the time to write more or to mark its end before
    // the comparisons.
    QTest::qWait(300);
    QCOMPARE(cancelada->terminado.load(), canceladaAcabou);
    QCOMPARE(cancelada->bytesEscritos.load(), bytesCancelada);
    if (!canceladaAcabou)
        QVERIFY(bytesCancelada < 90 * taxaMotor * 8);
    // This request starts another long decode as a side effect; having no reader, it is dropped by
    // the next manterSomente.
    QVERIFY(cache->obterArquivo(wavLongo, formatoMotor(taxaMotor)).get() != cancelada.get());

    // Lista vazia: só o que um leitor usa fica.
    cache->manterSomente({});
    QVERIFY(QFile::exists(lida->caminho));
    QCOMPARE(cache->obterArquivo(outro, formatoMotor(taxaMotor)).get(), lida.get());
    QVERIFY(cache->obterArquivo(wav, formatoMotor(taxaMotor)).get() != mantida.get());
    // The check above has just created a new entry for wav, so a second purge is needed before the
    // folder can be compared with the single file in use.
    cache->manterSomente({});
    QCOMPARE(arquivosCache(), QStringList{QFileInfo(lida->caminho).fileName()});

    // Leitor saiu e ninguém mais segura: o próximo manterSomente apaga.
    lida->leitores.fetch_sub(1);
    const QString caminhoLida = lida->caminho;
    lida.reset();
    cache->manterSomente({});
    QVERIFY(!QFile::exists(caminhoLida));
    QVERIFY(arquivosCache().isEmpty());
}

void TesteCacheAudio::limparPreservaArquivoDeLeitor()
{
    auto entrada = cache->obterArquivo(wav, formatoMotor(taxaMotor));
    QVERIFY(esperarFim(entrada));
    // With a reader counted, limpar must drop the entry from the cache but leave its file in
    // place.
    entrada->leitores.fetch_add(1);
    const QString caminho = entrada->caminho;
    cache->limpar();
    QVERIFY(QFile::exists(caminho));
    QCOMPARE(QFileInfo(caminho).size(), entrada->bytesEscritos.load());
    // Fora do cache: um novo pedido decodifica de novo.
    auto nova = cache->obterArquivo(wav, formatoMotor(taxaMotor));
    QVERIFY(nova.get() != entrada.get());
    entrada->leitores.fetch_sub(1);
    entrada.reset();
    // The entry is no longer in the cache, so releasing the last reference is what deletes the
    // file.
    QVERIFY(!QFile::exists(caminho));
    QVERIFY(esperarFim(nova));
}

// A montagem reserva a entrada na thread da interface ao recebê-la; o leitor só nasce
// depois, em outra thread. Um manterSomente no meio não cancela a decodificação nem
// apaga o arquivo, e a reserva passada adiante continua contando um leitor só.
void TesteCacheAudio::reservaAntesDoLeitor()
{
    // Building the reservation from the entry already counts one reader, before any purge can run.
    ReservaLeitor reserva(cache->obterArquivo(wavLongo, formatoMotor(taxaMotor)));
    const std::shared_ptr<ArquivoAudioCache> entrada = reserva.entrada();
    QCOMPARE(entrada->leitores.load(), 1);
    cache->manterSomente({});
    cache->manterSomente({wav});
    QCOMPARE(cache->obterArquivo(wavLongo, formatoMotor(taxaMotor)).get(), entrada.get());
    QVERIFY(esperarFim(entrada));
    QCOMPARE(entrada->textoErro(), QString());
    // Os 90 s inteiros; o reamostrador pode mexer em poucos quadros.
    QVERIFY(std::abs(entrada->bytesEscritos.load() / 8 - qint64(90) * taxaMotor) <= 64);
    QCOMPARE(QFileInfo(entrada->caminho).size(), entrada->bytesEscritos.load());

    // Entregue ao "leitor": a contagem segue com ele, não com a reserva esvaziada.
    ReservaLeitor doLeitor(std::move(reserva));
    // Reading the moved-from object is intended: the move has to leave it empty, with the count
    // handed over and not doubled.
    QVERIFY(!reserva.entrada());
    QCOMPARE(entrada->leitores.load(), 1);
    // Releasing an emptied reservation must do nothing. If it lowered the count, the 1 would
    // become 0 and the next purge would delete a file still in use.
    reserva.soltar();
    QCOMPARE(entrada->leitores.load(), 1);
    cache->manterSomente({});
    QVERIFY(QFile::exists(entrada->caminho));

    doLeitor.soltar();
    QCOMPARE(entrada->leitores.load(), 0);
    cache->manterSomente({});
    // The file goes although the test still holds the entry: with no readers counted, the
    // reference alone doesn't protect it.
    QVERIFY(!QFile::exists(entrada->caminho));
    QVERIFY(cache->obterArquivo(wavLongo, formatoMotor(taxaMotor)).get() != entrada.get());
}

void TesteCacheAudio::varreduraIgnoraLinksEOutros_data()
{
    QTest::addColumn<bool>("limpar");
    QTest::newRow("manterSomente") << false;
    QTest::newRow("limpar") << true;
}

// The sweep may delete only regular files whose full name fits the cache's pattern. Each item
// below breaks one of those conditions, except the first, a leftover that no entry owns and that
// has to disappear.
void TesteCacheAudio::varreduraIgnoraLinksEOutros()
{
    QFETCH(bool, limpar);
    QDir pasta(pastaCache());
    // Pasta nova: o que uma linha anterior que falhou deixou não atrapalha esta.
    QVERIFY(pasta.removeRecursively());
    QVERIFY(QDir().mkpath(pasta.path()));
    const auto criar = [](const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    const QString antigo = pasta.filePath(QStringLiteral("Corvandale-audio-Ab12Cd.pcm"));
    const QString alheio = pasta.filePath(QStringLiteral("anotacoes.txt"));
    const QString parecido = pasta.filePath(QStringLiteral("Corvandale-audio-Ab12Cd.pcm.bak"));
    // The target lies outside the cache folder, so a sweep that followed the link would delete a
    // file among the sources.
    const QString alvo = arquivo(QStringLiteral("alvo-do-link.pcm"));
    const QString link = pasta.filePath(QStringLiteral("Corvandale-audio-link01.pcm"));
    const QString linkQuebrado = pasta.filePath(QStringLiteral("Corvandale-audio-link02.pcm"));
    const QString subpasta = pasta.filePath(QStringLiteral("Corvandale-audio-pasta1.pcm"));
    QVERIFY(criar(antigo));
    QVERIFY(criar(alheio));
    QVERIFY(criar(parecido));
    QVERIFY(criar(alvo));
    QVERIFY(QFile::link(alvo, link));
    QVERIFY(QFile::link(arquivo(QStringLiteral("nao-existe.pcm")), linkQuebrado));
    QVERIFY(QDir().mkpath(subpasta));

    if (limpar)
        cache->limpar();
    else
        cache->manterSomente({});

    QVERIFY(!QFile::exists(antigo));
    QVERIFY(QFile::exists(alheio));
    QVERIFY(QFile::exists(parecido));
    // The links are checked with isSymLink because QFile::exists follows them and would report the
    // dangling one as missing even when it is still there.
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(linkQuebrado).isSymLink());
    QVERIFY(QFile::exists(alvo));
    QVERIFY(QFileInfo(subpasta).isDir());

    // Each removal also has to succeed, which confirms that the item survived the sweep. Removing
    // a link leaves its target alone, so the target is removed separately.
    QVERIFY(QFile::remove(alheio));
    QVERIFY(QFile::remove(parecido));
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::remove(linkQuebrado));
    QVERIFY(QFile::remove(alvo));
    QVERIFY(QDir().rmdir(subpasta));
}

void TesteCacheAudio::falhaDeOrigem_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QByteArray>("conteudo");
    // The filler follows a fixed formula, so each run feeds the decoder the same bytes. The
    // largest product, 19999 x 7919, is about 158 million and fits an int.
    QByteArray lixo(20000, '\0');
    for (int i = 0; i < lixo.size(); ++i)
        lixo[i] = char((i * 7919 + 13) % 251);
    // A default-constructed QByteArray is null, which the test takes to mean that no file should
    // be created at all.
    QTest::newRow("inexistente") << QStringLiteral("sumiu.wav") << QByteArray();
    QTest::newRow("vazio") << QStringLiteral("vazio.wav") << QByteArray("");
    QTest::newRow("mp3 corrompido") << QStringLiteral("lixo.mp3") << lixo;
    QTest::newRow("pasta no lugar do arquivo") << QStringLiteral("pasta.wav") << QByteArray("<pasta>");
}

void TesteCacheAudio::falhaDeOrigem()
{
    QFETCH(QString, nome);
    QFETCH(QByteArray, conteudo);
    const QString caminho = arquivo(nome);
    if (conteudo == "<pasta>") {
        QVERIFY(QDir().mkpath(caminho));
    } else if (!conteudo.isNull()) {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(conteudo), qint64(conteudo.size()));
    }

    auto falha = cache->obterArquivo(caminho, formatoMotor(taxaMotor));
    QVERIFY(esperarFim(falha));
    QVERIFY(!falha->textoErro().trimmed().isEmpty());
    // A source that can't be decoded still gets a cache file, unlike the failure in
    // pastaImpossivel, where the path stays empty.
    QVERIFY(!falha->caminho.isEmpty());

    // Novo pedido depois da falha: nova entrada e nova decodificação; o arquivo da
    // entrada falha some quando ninguém mais a segura.
    const QString caminhoFalha = falha->caminho;
    auto nova = cache->obterArquivo(caminho, formatoMotor(taxaMotor));
    // A failed entry isn't reused even though the source hasn't changed, so a source repaired
    // later isn't stuck with the old error.
    QVERIFY(nova.get() != falha.get());
    QVERIFY(nova->caminho != caminhoFalha);
    // The new request has already taken the failed entry's place in the cache, so this drops its
    // last reference and the file must go at once.
    falha.reset();
    QVERIFY(!QFile::exists(caminhoFalha));
    QVERIFY(esperarFim(nova));
    QVERIFY(!nova->textoErro().isEmpty());
}

void TesteCacheAudio::fluxoVazioTerminaSemErro()
{
    const QString semAmostras = arquivo(QStringLiteral("sem-amostras.wav"));
    // A WAV with a header and no frames is a valid, empty stream. It must end with zero bytes and
    // no error, unlike the undecodable sources in falhaDeOrigem.
    QVERIFY(escreverWav(semAmostras, 0.0));
    auto entrada = cache->obterArquivo(semAmostras, formatoMotor(taxaMotor));
    QVERIFY(esperarFim(entrada));
    QCOMPARE(entrada->textoErro(), QString());
    QCOMPARE(entrada->bytesEscritos.load(), 0);
    QCOMPARE(entrada->duracaoMs.load(), 0);
    QCOMPARE(QFileInfo(entrada->caminho).size(), 0);
}

void TesteCacheAudio::pastaImpossivel()
{
    const QByteArray anterior = qgetenv("LOCALAPPDATA");
    const QString arquivoRegular = arquivo(QStringLiteral("nao-e-pasta"));
    {
        QFile f(arquivoRegular);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A folder can't be created beneath a regular file, whatever the user's permissions, so this
    // fails even when the tests run as root.
    qputenv("LOCALAPPDATA", QFile::encodeName(arquivoRegular + QStringLiteral("/sub")));
    auto entrada = cache->obterArquivo(wav, formatoMotor(taxaMotor));
    auto outra = cache->obterArquivo(wav, formatoMotor(taxaMotor));
    // Put back before the first check: a failing QVERIFY returns from the function at once and
    // would leave the bad folder set for the following tests.
    qputenv("LOCALAPPDATA", anterior);

    // No waiting here: with no folder there is nothing to decode, so the entry must come back
    // already finished, with its error set.
    QVERIFY(entrada->terminado.load());
    QCOMPARE(entrada->textoErro(), QStringLiteral("Nao foi possivel criar a pasta do cache de audio."));
    QVERIFY(entrada->caminho.isEmpty());
    QCOMPARE(entrada->origem, wav);
    // Nunca guardada: cada pedido tenta de novo.
    QVERIFY(outra.get() != entrada.get());
    auto recuperada = cache->obterArquivo(wav, formatoMotor(taxaMotor));
    QVERIFY(recuperada->textoErro().isEmpty());
    QVERIFY(esperarFim(recuperada));
}

void TesteCacheAudio::pastaSemLocalAppData()
{
    const QByteArray anterior = qgetenv("LOCALAPPDATA");
    const QByteArray dadosAnterior = qgetenv("XDG_DATA_HOME");
    const QString dados = raiz.filePath(QStringLiteral("dados"));
    qunsetenv("LOCALAPPDATA");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dados));
    // Only the result is taken while the environment is altered. The comparisons come after both
    // variables are restored, so a failure can't leak the change.
    const QString pasta = pastaCache();
    qputenv("LOCALAPPDATA", anterior);
    // A null value means that the variable wasn't set, so it is unset again and not left defined
    // as empty.
    if (dadosAnterior.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dadosAnterior);
    QCOMPARE(pasta, dados + QStringLiteral("/Corvandale"));
    QCOMPARE(pastaCache(), QString::fromLocal8Bit(anterior) + QStringLiteral("/Corvandale"));
}

void TesteCacheAudio::leitorAcompanhaArquivoCrescendo()
{
    auto entrada = cache->obterArquivo(wavLongo, formatoMotor(taxaMotor));

    // Leitor noutra thread, como um produtor: fim antes da contagem, e só lê o
    // que a contagem já cobre.
    QByteArray lido;
    int leiturasParciais = 0;
    bool passouDoArquivo = false;
    QString erroLeitura;
    std::thread leitor([&] {
        QFile pcm(entrada->caminho);
        // Unbuffered, so each read goes to the file as it stands now and not to data QFile fetched
        // before the file grew.
        if (!pcm.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            erroLeitura = pcm.errorString();
            return;
        }
        for (;;) {
            // Flag first, then count. The other way round, the reader could see 1000 bytes, the
            // producer add 500 and finish, and the reader then see the end and leave with 500
            // bytes missing.
            const bool fim = entrada->terminado.load(std::memory_order_acquire);
            const qint64 escritos = entrada->bytesEscritos.load(std::memory_order_acquire);
            // The count may only cover bytes already in the file; a file shorter than its count
            // would let a reader run past the data.
            if (QFileInfo(entrada->caminho).size() < escritos)
                passouDoArquivo = true;
            if (escritos > lido.size()) {
                if (!pcm.seek(lido.size())) {
                    erroLeitura = pcm.errorString();
                    return;
                }
                const QByteArray pedaco = pcm.read(escritos - lido.size());
                if (pedaco.size() != escritos - lido.size()) {
                    erroLeitura = QStringLiteral("leitura curta");
                    return;
                }
                lido += pedaco;
                // Counts the reads made before the end was seen. More than one proves that the
                // reader really followed a growing file instead of reading a finished one.
                if (!fim)
                    ++leiturasParciais;
            }
            // Leaves only after the read above, so the last piece, published before the flag, is
            // included.
            if (fim)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The result is kept and checked after the join: a QVERIFY returning here would destroy a
    // joinable std::thread, which ends the process. The join also makes the captured variables
    // readable without locks.
    const bool terminou = esperarFim(entrada, 120000);
    leitor.join();
    QVERIFY(terminou);
    QCOMPARE(erroLeitura, QString());
    QCOMPARE(entrada->textoErro(), QString());
    QVERIFY(!passouDoArquivo);
    QVERIFY2(leiturasParciais > 1, qPrintable(QString::number(leiturasParciais)));
    QCOMPARE(lido.size(), entrada->bytesEscritos.load());
    QVERIFY(lido == lerTudo(entrada->caminho));
    QVERIFY(std::abs(lido.size() / 8 - 90 * taxaMotor) <= 64);
}

void TesteCacheAudio::contextoProdutorNaSuaThread()
{
    QObject* contexto = cache->contextoProdutor();
    QThread* thread = contexto->thread();
    // This matters beyond the check itself: a blocking queued call to the current thread, as made
    // below, would deadlock.
    QVERIFY(thread != QThread::currentThread());
    QVERIFY(thread->isRunning());
    QCOMPARE(thread->priority(), QThread::NormalPriority);

    // Um produtor é criado por chamada bloqueante no contexto; manterSomente não
    // toca nos produtores, limpar os apaga.
    QPointer<QObject> produtor;
    QMetaObject::invokeMethod(
        contexto,
        [&] {
            // A QObject and its parent must live in the same thread, so the child is created
            // inside the context's own thread.
            produtor = new QObject(contexto);
            produtor->setProperty("origemCache", wav);
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(produtor);
    QCOMPARE(produtor->thread(), thread);
    cache->manterSomente({});
    QVERIFY(produtor);
    cache->limpar();
    // QPointer clears itself when its object is destroyed. Finding it null right away means that
    // limpar returns only after the producers are gone.
    QVERIFY(!produtor);
}

void TesteCacheAudio::cancelarPorOrigemFiltra()
{
    QObject contexto;
    QPointer<QObject> mantido = new QObject(&contexto);
    mantido->setProperty("origemCache", QStringLiteral("/a.wav"));
    QPointer<QObject> outro = new QObject(&contexto);
    outro->setProperty("origemCache", QStringLiteral("/b.wav"));
    QPointer<QObject> semOrigem = new QObject(&contexto);
    const QSet<QString> soA{QStringLiteral("/a.wav")};
    // With a set, only children whose origin is in it survive; one with no origin property goes
    // too. With nullptr, further down, there is no filter and every child goes. The pointers are
    // checked without running the event loop, so the deletion has to be immediate.
    cancelarPorOrigem(&contexto, &soA);
    QVERIFY(mantido);
    QVERIFY(!outro);
    QVERIFY(!semOrigem);
    cancelarPorOrigem(&contexto, nullptr);
    QVERIFY(!mantido);
}

void TesteCacheAudio::destruirDuranteDecodificacao()
{
    auto entrada = cache->obterArquivo(wavLongo, formatoMotor(taxaMotor));
    QVERIFY(QTest::qWaitFor([&] { return entrada->bytesEscritos.load() > 0; }, 60000));
    // The decode might already have ended on a fast machine, so the flag is compared with this
    // value and not with false.
    const bool acabou = entrada->terminado.load();
    cache.reset();
    QCOMPARE(entrada->terminado.load(), acabou);
    // The test still holds the entry, so it can be read after the cache is gone, but its file must
    // already have been deleted.
    QVERIFY(!QFile::exists(entrada->caminho));
}

// Provides a QCoreApplication with no GUI, so the tests have an event loop for their waits and
// need no display.
QTEST_GUILESS_MAIN(TesteCacheAudio)
#include "tst_cache_audio.moc"
