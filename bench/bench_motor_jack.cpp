// O motor inteiro no servidor JACK dummy, em tempo real (rode com scripts/com-jack.sh -R:
// um subfluxo é então atraso do motor, não do servidor disputando a máquina).
//
// Alinhamento: stems cujo som é o próprio clique do metrônomo em cada tempo, WAV e
// MP3, lidos direto e transpostos (+2 semitons, formantes), na razão 1 e na razão do
// benchmark; as portas são gravadas e o começo de cada batida (meio nível do
// envelope de 1 ms) comparado com o do clique: desvio médio e pior, em ms.
//
// Carga: 8, 16, 24 e 32 stems estéreo de 3 minutos a 48 kHz, andamento 0,9 com +2
// semitons e formantes (o caso comum mais pesado), cada configuração por 60 s com o
// cache frio (ou já decodificado, --quente). A partida espera o preparo de cada track,
// que o leitor escolhe pelo estado do arquivo (--preparo MS o limita; 0 toca assim que
// todas têm algum áudio); o anel no primeiro segundo mostra se ele basta. Mede a parte
// de um núcleo que a thread dos produtores ocupa, a da thread de reprodução (turno de
// mixagem, leitores e posição), os subfluxos do stream
// (também enquanto o cache ainda decodifica), o menor enchimento do anel na partida e
// em regime (em quadros: perto de zero é falta de áudio do motor; cheio com
// subfluxos é atraso do próprio servidor dummy sem tempo real) e o tempo do início
// até o primeiro bloco audível.
//
//   bench_motor_jack [--segundos N] [--stems 8,16,24,32] [--razao 0.9] [--semitons 2] [--sem-alinhamento]
//                    [--quente]  (cache já decodificado: a partida de uma música preparada)
//                    [--preparo MS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "StemsBench.h"
#include "audio/ArquivoAudioCache.h"
#include "audio/BusMasterAudio.h"
#include "audio/CacheAudio.h"
#include "audio/GeradorClique.h"
#include "audio/GravadorJack.h"
#include "audio/WavTeste.h"
#include "audio/PcmTeste.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"
#include "audio/TemposMotor.h"
#include "playback/LeitorAudioCache.h"

namespace {

constexpr int taxa = 48000;
constexpr int segundosStem = 180;
// O caso pesado por padrão; --razao e --semitons servem de controle (razão 1 e 0
// semitons lê direto do cache, sem processador).
double razao = 0.9;
int semitons = 2;
qint64 preparoUs = TemposMotor::preparoTrackDecodificandoUs;


ParametrosAudio parametrosJack()
{
    ParametrosAudio p;
    p.driver = QStringLiteral("system");
    p.taxa = taxa;
    p.buffer = 256;
    p.stereo = {0, 2, 4, 6};
    return p;
}

double segundosCpu(clockid_t relogio)
{
    timespec ts{};
    clock_gettime(relogio, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Resultado
{
    int stems = 0;
    double produtores = 0;  // fração de um núcleo
    double reproducao = 0;  // idem
    quint64 subfluxos = 0;
    quint64 subfluxosDecodificando = 0; // enquanto alguma decodificação ainda rodava
    double decodificadoMs = -1;         // do início até todas as decodificações terminarem
    int menorAnelPartida = std::numeric_limits<int>::max(); // primeiro segundo audível
    int menorAnelRegime = std::numeric_limits<int>::max();  // depois dele
    double primeiroBlocoMs = -1;
};

Resultado medir(CacheAudio& cache, const QStringList& caminhos, int stems, int segundos, bool quente)
{
    Resultado r;
    r.stems = stems;
    // Cache frio: nenhuma entrada, nenhum arquivo decodificado. Quente: tudo já
    // decodificado antes, como numa música do set list que o cache preparou.
    cache.limpar();
    if (quente) {
        std::vector<std::shared_ptr<ArquivoAudioCache>> preparadas;
        for (int i = 0; i < stems; ++i)
            preparadas.push_back(cache.obterArquivo(caminhos.at(i), formatoMotor(taxa)));
        while (!std::all_of(preparadas.cbegin(), preparadas.cend(),
                            [](const auto& e) { return e->terminado.load(std::memory_order_acquire); })) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }

    pthread_t threadProdutores{};
    QMetaObject::invokeMethod(cache.contextoProdutor(), [&] { threadProdutores = pthread_self(); },
                              Qt::BlockingQueuedConnection);
    clockid_t relogioProdutores{};
    clockid_t relogioReproducao{};
    pthread_getcpuclockid(threadProdutores, &relogioProdutores);
    pthread_getcpuclockid(pthread_self(), &relogioReproducao);

    auto asio = std::make_shared<SaidaAsio>();
    QString erro;
    if (!asio->abrir(parametrosJack(), &erro)) {
        std::fprintf(stderr, "saída: %s\n", qPrintable(erro));
        return r;
    }

    QElapsedTimer relogio;
    relogio.start();
    auto bus = std::make_unique<BusMasterAudio>(0, 0, parametrosJack(), QStringLiteral("none"), QStringLiteral("none"),
                                                nullptr, asio);
    QObject::connect(bus.get(), &BusMasterAudio::aviso, bus.get(), [&](const QString& texto) {
        // O aviso de falta de áudio vem uma vez por execução; os subfluxos são contados à parte.
        std::fprintf(stderr, "  aviso: %s\n", qPrintable(texto));
    });
    bus->definirPreparoTracks(preparoUs);
    bus->iniciarPosicao();
    bus->definirAndamento(120.0 * razao);
    bus->definirCompasso(QStringLiteral("4/4"));
    bus->definirPosicaoInicial(0, 0, 0.0);
    QList<LeitorAudioCache*> leitores;
    std::vector<std::shared_ptr<ArquivoAudioCache>> entradas;
    for (int i = 0; i < stems; ++i) {
        entradas.push_back(cache.obterArquivo(caminhos.at(i), formatoMotor(taxa)));
        auto* leitor = new LeitorAudioCache(entradas.back(), bus.get(), i, 0, cache.contextoProdutor(), nullptr);
        QObject::connect(bus.get(), &BusMasterAudio::espacoDisponivel, leitor, [leitor] { leitor->alimentarBus(); });
        leitor->definirRazaoTempo(razao);
        leitor->definirSemitons(semitons);
        leitor->definirPreservarFormantes(true);
        // Volume baixo: a soma de 32 stems não satura.
        auto* saida = new SaidaAudioTrack(-300, leitor, bus->formato());
        bus->registrarTrack(i, QStringLiteral("stereo:%1").arg(2 * (i % 4)), saida);
        leitores.append(leitor);
    }
    for (LeitorAudioCache* leitor : leitores)
        leitor->iniciarLeitura();
    bus->iniciarMixagem();

    // Amostra o anel a cada 2 ms: o primeiro bloco audível, o menor enchimento
    // depois dele (anel cheio com subfluxo contado = atraso do servidor, não do
    // motor) e quando as decodificações terminam.
    qint64 primeiroBlocoNs = -1;
    QTimer sonda;
    sonda.setInterval(2);
    sonda.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        if (r.decodificadoMs < 0
            && std::all_of(entradas.cbegin(), entradas.cend(),
                           [](const auto& e) { return e->terminado.load(std::memory_order_acquire); })) {
            r.decodificadoMs = double(relogio.nsecsElapsed()) / 1e6;
            r.subfluxosDecodificando = asio->subfluxos();
        }
        if (asio->quadroReproduzido() == 0)
            return;
        if (primeiroBlocoNs < 0) {
            primeiroBlocoNs = relogio.nsecsElapsed();
            r.primeiroBlocoMs = double(primeiroBlocoNs) / 1e6;
        } else if (relogio.nsecsElapsed() - primeiroBlocoNs < 1000000000) {
            r.menorAnelPartida = std::min(r.menorAnelPartida, asio->quadrosEnfileirados());
        } else {
            r.menorAnelRegime = std::min(r.menorAnelRegime, asio->quadrosEnfileirados());
        }
    });
    sonda.start();
    QEventLoop laco;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
    QTimer espera;
    espera.setInterval(5);
    QObject::connect(&espera, &QTimer::timeout, &laco, [&] {
        if (r.primeiroBlocoMs >= 0)
            laco.quit();
    });
    espera.start();
    limite.start(60000);
    laco.exec();
    espera.stop();

    // A medida de CPU começa com o primeiro bloco audível: o regime.
    const double produtoresAntes = segundosCpu(relogioProdutores);
    const double reproducaoAntes = segundosCpu(relogioReproducao);
    QElapsedTimer regime;
    regime.start();
    limite.start(segundos * 1000);
    laco.exec();
    const double decorrido = double(regime.nsecsElapsed()) * 1e-9;
    r.produtores = (segundosCpu(relogioProdutores) - produtoresAntes) / decorrido;
    r.reproducao = (segundosCpu(relogioReproducao) - reproducaoAntes) / decorrido;
    r.subfluxos = asio->subfluxos();
    if (r.decodificadoMs < 0)
        r.subfluxosDecodificando = r.subfluxos;

    qDeleteAll(leitores);
    bus->parar();
    bus.reset();
    asio->fechar();
    return r;
}

// --- alinhamento ----------------------------------------------------------------

constexpr double segundosTempo = 0.5; // 120 BPM
constexpr int segundosAlinhamento = 20;
constexpr int canalClique = 4;

struct StemAlinhamento
{
    const char* nome;
    bool mp3;
    int semitons;
};

const StemAlinhamento stemsAlinhamento[] = {
    {"WAV direto", false, 0}, {"MP3 direto", true, 0}, {"WAV +2 st", false, 2}, {"MP3 +2 st", true, 2}};

// O WAV com o clique normal do metrônomo no começo de cada tempo, e o MP3 feito dele.
bool gerarStemsAlinhamento(const QDir& pasta, QString& wav, QString& mp3)
{
    GeradorClique gerador(formatoMotor(taxa));
    const std::vector<float> clique = gerador.cliqueNormal();
    const qint64 quadrosTempo = qint64(segundosTempo * taxa);
    wav = pasta.filePath(QStringLiteral("alinhamento.wav"));
    mp3 = pasta.filePath(QStringLiteral("alinhamento.mp3"));
    if (!wav_teste::escreverWavEstereo16(wav, taxa, qint64(segundosAlinhamento) * taxa, [&](qint64 i, int) {
            const qint64 noTempo = i % quadrosTempo;
            return noTempo < qint64(clique.size()) ? 0.5 * clique[noTempo] : 0.0;
        }))
        return false;
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (lame.isEmpty()) {
        std::fprintf(stderr, "o lame é necessário: bash scripts/dependencias.sh\n");
        return false;
    }
    return rodarProgramaBench(lame, {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("256"), wav, mp3});
}

// Começos das batidas de um canal: onde o envelope RMS de 1 ms passa de meio nível
// do pico da batida, procurado em volta de cada quadro de referência.
std::vector<double> comecos(const std::vector<float>& x, const std::vector<qint64>& referencias)
{
    const int janela = taxa / 1000;
    std::vector<double> resultado;
    for (const qint64 r : referencias) {
        const qint64 de = std::max<qint64>(janela, r - taxa / 20);
        const qint64 ate = std::min<qint64>(qint64(x.size()) - janela, r + taxa / 20);
        std::vector<double> envelope(static_cast<std::size_t>(std::max<qint64>(0, ate - de)));
        double pico = 0;
        for (qint64 i = de; i < ate; ++i) {
            double soma = 0;
            for (qint64 j = i - janela / 2; j < i + janela / 2; ++j)
                soma += double(x[j]) * x[j];
            envelope[i - de] = std::sqrt(soma / janela);
            pico = std::max(pico, envelope[i - de]);
        }
        double comeco = -1;
        for (qint64 i = de; i < ate && pico > 1e-3; ++i) {
            if (envelope[i - de] >= 0.5 * pico) {
                comeco = double(i);
                break;
            }
        }
        resultado.push_back(comeco);
    }
    return resultado;
}

void medirAlinhamento(CacheAudio& cache, const QString& wav, const QString& mp3, double razaoAlinhamento)
{
    cache.limpar();
    ParametrosAudio p = parametrosJack();
    p.stereo = {};
    p.mono = {0, 1, 2, 3, canalClique};
    const qint64 segundosGravados = qint64(segundosAlinhamento / razaoAlinhamento) + 4;
    GravadorJack gravador(8, int(segundosGravados * taxa));
    auto asio = std::make_shared<SaidaAsio>();
    QString erro;
    if (!gravador.valido() || !asio->abrir(p, &erro) || !gravador.ligar(nomeClienteSaida())) {
        std::fprintf(stderr, "alinhamento: saída ou gravador JACK indisponível %s\n", qPrintable(erro));
        return;
    }
    gravador.iniciar();
    auto bus = std::make_unique<BusMasterAudio>(0, 0, p, QStringLiteral("none"),
                                                QStringLiteral("mono:%1").arg(canalClique), nullptr, asio);
    bus->iniciarPosicao();
    bus->definirAndamento(120.0 * razaoAlinhamento);
    bus->definirCompasso(QStringLiteral("4/4"));
    bus->definirPosicaoInicial(0, 0, 0.0);
    bus->definirMetronomoAtivo(1);
    QList<LeitorAudioCache*> leitores;
    for (int i = 0; i < 4; ++i) {
        const StemAlinhamento& s = stemsAlinhamento[i];
        auto* leitor = new LeitorAudioCache(cache.obterArquivo(s.mp3 ? mp3 : wav, formatoMotor(taxa)), bus.get(), i, 0,
                                            cache.contextoProdutor(), nullptr);
        QObject::connect(bus.get(), &BusMasterAudio::espacoDisponivel, leitor, [leitor] { leitor->alimentarBus(); });
        leitor->definirRazaoTempo(razaoAlinhamento);
        leitor->definirSemitons(s.semitons);
        leitor->definirPreservarFormantes(true);
        bus->registrarTrack(i, QStringLiteral("mono:%1").arg(i), new SaidaAudioTrack(0, leitor, bus->formato()));
        leitores.append(leitor);
    }
    for (LeitorAudioCache* leitor : leitores)
        leitor->iniciarLeitura();
    bus->iniciarMixagem();
    QEventLoop laco;
    QTimer::singleShot(int(segundosAlinhamento / razaoAlinhamento * 1000) + 1500, &laco, &QEventLoop::quit);
    laco.exec();
    gravador.parar();
    qDeleteAll(leitores);
    bus->parar();
    bus.reset();
    asio->fechar();

    // Os cliques gravados: o primeiro quadro acima do limiar depois de 100 ms quietos.
    const qint64 gravados = gravador.quadrosGravados();
    std::vector<std::vector<float>> canais(8, std::vector<float>(static_cast<std::size_t>(gravados)));
    for (int c = 0; c < 8; ++c)
        for (qint64 q = 0; q < gravados; ++q)
            canais[c][q] = gravador.amostra(c, q);
    std::vector<qint64> batidas;
    qint64 quieto = 0;
    for (qint64 q = 0; q < gravados; ++q) {
        if (std::abs(canais[canalClique][q]) < 0.02f) {
            ++quieto;
            continue;
        }
        if (quieto >= taxa / 10)
            batidas.push_back(q);
        quieto = 0;
    }
    // Fora a primeira (o começo da música) e as que passam do fim dos stems.
    const std::size_t batidasDosStems = std::size_t(segundosAlinhamento / segundosTempo) - 1;
    if (batidas.size() > 1)
        batidas = std::vector<qint64>(batidas.begin() + 1,
                                      batidas.begin() + std::min(batidas.size(), batidasDosStems));
    const std::vector<double> doClique = comecos(canais[canalClique], batidas);
    std::printf("alinhamento com o clique, razão %.2f, %zu batidas:", razaoAlinhamento, batidas.size());
    for (int i = 0; i < 4; ++i) {
        const std::vector<double> doStem = comecos(canais[i], batidas);
        double soma = 0, pior = 0;
        int medidas = 0;
        for (std::size_t b = 0; b < batidas.size(); ++b) {
            if (doStem[b] < 0 || doClique[b] < 0)
                continue;
            const double ms = 1000.0 * (doStem[b] - doClique[b]) / taxa;
            soma += ms;
            pior = std::max(pior, std::abs(ms));
            ++medidas;
        }
        std::printf(" | %s: média %+.2f ms, pior %.2f ms%s", stemsAlinhamento[i].nome, medidas ? soma / medidas : 0.0,
                    pior, medidas == int(batidas.size()) ? "" : " (batidas sem som)");
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    definirNomeClienteSaida();
    int segundos = 60;
    bool alinhamento = true;
    QList<int> configuracoes{8, 16, 24, 32};
    const QStringList args = app.arguments();
    alinhamento = !args.contains(QStringLiteral("--sem-alinhamento"));
    const bool quente = args.contains(QStringLiteral("--quente"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--segundos"))
            segundos = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QStringLiteral("--razao"))
            razao = std::clamp(args.at(i + 1).toDouble(), 0.25, 4.0);
        if (args.at(i) == QStringLiteral("--semitons"))
            semitons = std::clamp(args.at(i + 1).toInt(), -6, 6);
        if (args.at(i) == QStringLiteral("--preparo"))
            preparoUs =
                std::clamp<qint64>(args.at(i + 1).toLongLong() * 1000, 0, TemposMotor::preparoTrackDecodificandoUs);
        if (args.at(i) == QStringLiteral("--stems")) {
            configuracoes.clear();
            for (const QString& n : args.at(i + 1).split(QLatin1Char(',')))
                configuracoes.append(std::max(1, n.toInt()));
        }
    }

    QTemporaryDir pasta;
    QStringList caminhos;
    const int maximo = *std::max_element(configuracoes.cbegin(), configuracoes.cend());
    if (!pasta.isValid() || !gerarStemsBench(QDir(pasta.path()), maximo, taxa, segundosStem, caminhos))
        return 1;

    CacheAudio cache;
    if (alinhamento) {
        QString wav, mp3;
        if (!gerarStemsAlinhamento(QDir(pasta.path()), wav, mp3))
            return 1;
        medirAlinhamento(cache, wav, mp3, 1.0);
        medirAlinhamento(cache, wav, mp3, razao);
    }
    std::printf("Motor inteiro no JACK dummy: razão %.2f, %+d semitons, formantes, %d s por configuração, cache %s,\n"
                "preparo da partida por track limitado a %lld ms\n",
                razao, semitons, segundos, quente ? "quente" : "frio", static_cast<long long>(preparoUs / 1000));
    std::printf("colunas: parte de um núcleo da thread dos produtores e da de reprodução; subfluxos no total e\n"
                "enquanto o cache ainda decodificava; menor enchimento do anel (quadros) no primeiro segundo\n"
                "audível e depois; ms do início até o primeiro bloco audível e até o fim das decodificações\n");
    std::printf("%6s %11s %11s %10s %10s %12s %12s %10s %12s\n", "stems", "produtores", "reprodução", "subfluxos",
                "decodif.", "anel partida", "anel regime", "1º bloco", "decodificado");
    for (const int stems : configuracoes) {
        const Resultado r = medir(cache, caminhos, stems, segundos, quente);
        std::printf("%6d %10.1f%% %10.1f%% %10llu %10llu %12d %12d %10.1f %12.1f\n", r.stems, 100 * r.produtores,
                    100 * r.reproducao, static_cast<unsigned long long>(r.subfluxos),
                    static_cast<unsigned long long>(r.subfluxosDecodificando), r.menorAnelPartida, r.menorAnelRegime,
                    r.primeiroBlocoMs, r.decodificadoMs);
        std::fflush(stdout);
    }
    cache.limpar();
    return 0;
}
