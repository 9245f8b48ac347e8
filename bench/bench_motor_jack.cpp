// O motor inteiro no servidor JACK dummy (rode com scripts/com-jack.sh): 8, 16, 24 e
// 32 stems estéreo de 3 minutos a 48 kHz, andamento 0,9 com +2 semitons e
// formantes (o caso comum mais pesado), cada configuração por 60 s com o cache
// frio. Mede a parte de um núcleo que a thread dos produtores ocupa, a da thread
// de reprodução (turno de mixagem, leitores e posição), os subfluxos do stream
// (também enquanto o cache ainda decodifica), o menor enchimento do anel na partida e
// em regime (em quadros: perto de zero é falta de áudio do motor; cheio com
// subfluxos é atraso do próprio servidor dummy sem tempo real) e o tempo do início
// até o primeiro bloco audível.
//
//   bench_motor_jack [--segundos N] [--stems 8,16,24,32] [--razao 0.9] [--semitons 2]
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
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "StemsBench.h"
#include "audio/ArquivoAudioCache.h"
#include "audio/BusMasterAudio.h"
#include "audio/CacheAudio.h"
#include "audio/PcmTeste.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"
#include "playback/LeitorAudioCache.h"

namespace {

constexpr int taxa = 48000;
constexpr int segundosStem = 180;
// O caso pesado por padrão; --razao e --semitons servem de controle (razão 1 e 0
// semitons lê direto do cache, sem processador).
double razao = 0.9;
int semitons = 2;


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

Resultado medir(CacheAudio& cache, const QStringList& caminhos, int stems, int segundos)
{
    Resultado r;
    r.stems = stems;
    // Cache frio: nenhuma entrada, nenhum arquivo decodificado.
    cache.limpar();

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int segundos = 60;
    QList<int> configuracoes{8, 16, 24, 32};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--segundos"))
            segundos = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QStringLiteral("--razao"))
            razao = std::clamp(args.at(i + 1).toDouble(), 0.25, 4.0);
        if (args.at(i) == QStringLiteral("--semitons"))
            semitons = std::clamp(args.at(i + 1).toInt(), -6, 6);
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
    std::printf("Motor inteiro no JACK dummy: razão %.2f, %+d semitons, formantes, %d s por configuração\n", razao,
                semitons, segundos);
    std::printf("colunas: parte de um núcleo da thread dos produtores e da de reprodução; subfluxos no total e\n"
                "enquanto o cache ainda decodificava; menor enchimento do anel (quadros) no primeiro segundo\n"
                "audível e depois; ms do início até o primeiro bloco audível e até o fim das decodificações\n");
    std::printf("%6s %11s %11s %10s %10s %12s %12s %10s %12s\n", "stems", "produtores", "reprodução", "subfluxos",
                "decodif.", "anel partida", "anel regime", "1º bloco", "decodificado");
    for (const int stems : configuracoes) {
        const Resultado r = medir(cache, caminhos, stems, segundos);
        std::printf("%6d %10.1f%% %10.1f%% %10llu %10llu %12d %12d %10.1f %12.1f\n", r.stems, 100 * r.produtores,
                    100 * r.reproducao, static_cast<unsigned long long>(r.subfluxos),
                    static_cast<unsigned long long>(r.subfluxosDecodificando), r.menorAnelPartida, r.menorAnelRegime,
                    r.primeiroBlocoMs, r.decodificadoMs);
        std::fflush(stdout);
    }
    cache.limpar();
    return 0;
}
