// Bus master pelo stream real, no servidor JACK de teste (back end dummy): duas
// tracks alimentadas pelo teste e o clique, mixadas na thread de reprodução e
// gravadas das nossas portas JACK por um cliente dentro do teste.
#include "audio/FormatoMotor.h"
#include "audio/BusMasterAudio.h"
#include "audio/DispositivoAsio.h"
#include "audio/GeradorClique.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"

#include "GravadorJack.h"

#include <QTest>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int taxa = 48000;
constexpr int quadrosTrack = 3 * taxa;
constexpr int canaisGravados = 8;
constexpr int capacidadeGravacao = 12 * taxa;

float sinalA(int i, int lado)
{
    const double t = 2.0 * M_PI * i / 480.0;
    return lado == 0 ? static_cast<float>(0.25 + 0.2 * std::sin(t)) : static_cast<float>(-0.1 - 0.05 * std::cos(t));
}

// A esquerda da track 1 é uma rampa: cada quadro gravado diz de que quadro do anel veio,
// de modo que um buraco de falta de áudio não desalinha a comparação.
float sinalB(int i, int lado)
{
    return lado == 0 ? static_cast<float>(0.1 + 0.5 * i / quadrosTrack) : 0.2f;
}

int quadroDaRampa(float gravado)
{
    return int(std::lround((2.0 * gravado - 0.1) * quadrosTrack / 0.5));
}

// O que o "leitor" de teste faz na thread de reprodução: empurra blocos até 120 ms.
struct Alimentador
{
    BusMasterAudio* bus = nullptr;
    QAudioBuffer a;
    QAudioBuffer b;
    int posicao = 0;

    void alimentar()
    {
        // O limite que um leitor respeita: o preparo da partida, depois o pendente.
        const qsizetype limite = std::min(bus->limitePendenteTrack(0), bus->limitePendenteTrack(1));
        constexpr int pedaco = 1024;
        while (posicao < quadrosTrack && bus->bytesNaFila(0) < limite && bus->bytesNaFila(1) < limite) {
            const int n = std::min(pedaco, quadrosTrack - posicao);
            QAudioBuffer pa(n, bus->formato());
            QAudioBuffer pb(n, bus->formato());
            std::copy_n(a.constData<float>() + 2 * posicao, 2 * n, pa.data<float>());
            std::copy_n(b.constData<float>() + 2 * posicao, 2 * n, pb.data<float>());
            bus->receberAudioTrack(0, pa);
            bus->receberAudioTrack(1, pb);
            posicao += n;
        }
        if (posicao >= quadrosTrack) {
            bus->marcarFimTrack(0);
            bus->marcarFimTrack(1);
        }
    }
};

template <typename F>
void naThread(QObject* contexto, F&& f)
{
    QMetaObject::invokeMethod(contexto, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

// Uma execução: o bus na thread de reprodução, o stream aberto nela, a gravação fora.
struct Execucao
{
    std::unique_ptr<GravadorJack> gravador = std::make_unique<GravadorJack>(canaisGravados, capacidadeGravacao);
    quint64 subfluxos = 0;
    quint64 quadroBatida1 = 0;
    QString falha; // montagem que não deu certo
};

Execucao executar(QObject* contexto)
{
    Execucao e;
    std::shared_ptr<SaidaAsio> asio;
    ParametrosAudio parametros;
    QString erro;
    naThread(contexto, [&] {
        const QList<DispositivoAsio> dispositivos = listarDispositivosAsio(&erro);
        if (dispositivos.isEmpty())
            return;
        parametros.driver = dispositivos.first().nome;
        parametros.taxa = taxa;
        parametros.buffer = dispositivos.first().bufferPreferido > 0 ? dispositivos.first().bufferPreferido : 256;
        parametros.stereo = {0};
        parametros.mono = {2, 3};
        asio = std::make_shared<SaidaAsio>();
        if (!asio->abrir(parametros, &erro))
            asio.reset();
    });
    if (!asio) {
        e.falha = QStringLiteral("saída não abriu: ") + erro;
        return e;
    }
    if (!e.gravador->valido() || !e.gravador->ligar(nomeClienteSaida())) {
        e.falha = QStringLiteral("gravador JACK não abriu ou não ligou às portas de ") + nomeClienteSaida();
        naThread(contexto, [&] { asio->fechar(); });
        return e;
    }

    Alimentador alimentador;
    alimentador.a = QAudioBuffer(quadrosTrack, formatoMotor(taxa));
    alimentador.b = QAudioBuffer(quadrosTrack, formatoMotor(taxa));
    for (int i = 0; i < quadrosTrack; ++i) {
        alimentador.a.data<float>()[2 * i] = sinalA(i, 0);
        alimentador.a.data<float>()[2 * i + 1] = sinalA(i, 1);
        alimentador.b.data<float>()[2 * i] = sinalB(i, 0);
        alimentador.b.data<float>()[2 * i + 1] = sinalB(i, 1);
    }

    // Track 0: -6 dB, pan +50, ao master (par 1/2). Track 1: 0 dB, pan -100, direto na saída mono 3.
    // Clique na saída mono 4; começa meio tempo antes do tempo 4 do primeiro compasso.
    BusMasterAudio* bus = nullptr;
    std::atomic<quint64> quadroBatida1{0};
    std::atomic<bool> batida1{false};
    naThread(contexto, [&] {
        bus = new BusMasterAudio(0, 0, parametros, QStringLiteral("stereo:0"), QStringLiteral("mono:3"), contexto, asio);
        bus->iniciarPosicao();
        bus->definirAndamento(120.0);
        bus->definirCompasso(QStringLiteral("4/4"));
        bus->definirPosicaoInicial(0, 0, 2.5);
        bus->definirMetronomoAtivo(1);
        auto* saidaA = new SaidaAudioTrack(-60, bus, bus->formato());
        saidaA->definirPan(50);
        auto* saidaB = new SaidaAudioTrack(0, bus, bus->formato());
        saidaB->definirPan(-100);
        bus->registrarTrack(0, QStringLiteral("master"), saidaA);
        bus->registrarTrack(1, QStringLiteral("mono:2"), saidaB);
        alimentador.bus = bus;
        QObject::connect(bus, &BusMasterAudio::espacoDisponivel, bus, [&alimentador] { alimentador.alimentar(); });
        QObject::connect(bus, &BusMasterAudio::batidaReproduzida, bus, [&, bus](int tempo, qulonglong compasso) {
            if (tempo == 1 && compasso == 2 && !batida1) {
                quadroBatida1 = bus->quadroUltimaBatida();
                batida1 = true;
            }
        });
        e.gravador->iniciar();
        alimentador.alimentar();
        bus->iniciarMixagem();
    });

    // Generoso: numa máquina carregada o servidor dummy segue o relógio de parede.
    QDeadlineTimer prazo(60000);
    while (!(batida1 && e.gravador->quadrosGravados() > quadrosTrack + 2 * taxa) && !prazo.hasExpired())
        QThread::msleep(20);

    naThread(contexto, [&] {
        e.subfluxos = asio->subfluxos();
        bus->parar();
        delete bus;
        asio->fechar();
    });
    e.gravador->parar();
    e.quadroBatida1 = quadroBatida1;
    if (!batida1)
        e.falha = QStringLiteral("a batida 1 do compasso 2 não foi anunciada");
    return e;
}

// Compara a gravação com o esperado, quadro do anel a quadro do anel.
struct Conferencia
{
    QString desacordo; // uma amostra errada: defeito
    QString lacuna;    // quadros do anel que não chegaram à gravação
};

Conferencia conferir(const Execucao& e)
{
    const GravadorJack& g = *e.gravador;
    Conferencia resultado;

    // A lei de ganho das saídas: volume -6 dB e pan +50 atenuam só a esquerda.
    const double a = std::pow(10.0, -60 / 200.0);
    const float ganhoEsquerdoA = float(a * std::sqrt(1.0 - 0.5));
    const float ganhoDireitoA = float(a);

    // O clique, amostra por amostra, é o do relógio de tempos na mesma posição inicial.
    GeradorClique referencia(formatoMotor(taxa));
    referencia.definirAndamento(120.0);
    referencia.definirCompasso(QStringLiteral("4/4"));
    referencia.posicionar(0, 2.5);
    referencia.definirAtivo(true);
    const QAudioBuffer clique = referencia.gerarBloco(quadrosTrack);
    const float* r0 = clique.constData<float>();

    // Silêncio de preparo ou de falta de áudio (as duas tracks nunca são 0) fica de fora.
    std::vector<std::int64_t> gravadoEm(quadrosTrack, -1);
    const std::int64_t gravados = g.quadrosGravados();
    int anterior = -1;
    int descontinuidades = 0;
    for (std::int64_t k = 0; k < gravados; ++k) {
        if (g.amostra(0, k) == 0.0f && g.amostra(2, k) == 0.0f)
            continue;
        const int r = quadroDaRampa(g.amostra(2, k));
        if (r < 0 || r >= quadrosTrack) {
            resultado.desacordo = QStringLiteral("quadro gravado %1: rampa fora do alcance (%2)").arg(k).arg(g.amostra(2, k));
            return resultado;
        }
        const float esperado[canaisGravados] = {sinalA(r, 0) * ganhoEsquerdoA,
                                                sinalA(r, 1) * ganhoDireitoA,
                                                (sinalB(r, 0) * 1.0f + sinalB(r, 1) * 0.0f) * 0.5f,
                                                (r0[2 * r] + r0[2 * r + 1]) * 0.5f,
                                                0.0f, 0.0f, 0.0f, 0.0f};
        for (int c = 0; c < canaisGravados; ++c) {
            const float tolerancia = c < 3 ? 1e-6f : 0.0f; // clique e silêncio: exatos
            if (std::fabs(g.amostra(c, k) - esperado[c]) > tolerancia) {
                resultado.desacordo = QStringLiteral("canal %1, quadro do anel %2: %3 em vez de %4")
                                          .arg(c + 1).arg(r).arg(g.amostra(c, k)).arg(esperado[c]);
                return resultado;
            }
        }
        descontinuidades += anterior >= 0 && r != anterior + 1;
        anterior = r;
        if (gravadoEm[std::size_t(r)] < 0)
            gravadoEm[std::size_t(r)] = k;
    }
    // Um servidor carregado pode ligar o gravador às nossas portas só depois dos primeiros
    // quadros, ou perder um ciclo no meio: isso tira quadros da gravação, não do anel.
    // Tolera-se o começo e pouco do resto, avisado, fora do trecho da batida 1.
    const auto primeiro = std::find_if(gravadoEm.begin(), gravadoEm.end(), [](std::int64_t k) { return k >= 0; });
    const auto faltando = std::count(primeiro, gravadoEm.end(), -1);
    if (primeiro != gravadoEm.begin())
        qWarning("os primeiros %lld quadros do anel não chegaram à gravação", static_cast<long long>(primeiro - gravadoEm.begin()));
    if (faltando > quadrosTrack / 50) {
        resultado.lacuna = QStringLiteral("%1 quadros do anel sem gravação, %2 saltos na sequência").arg(faltando).arg(descontinuidades);
        return resultado;
    }
    if (faltando || descontinuidades)
        qWarning("%lld quadros do anel sem gravação, %d saltos na sequência", static_cast<long long>(faltando), descontinuidades);

    // O início do clique da batida 1 cai no quadro que o bus anunciou para ela.
    int quadroReferencia = -1;
    for (const BatidaBloco& b : referencia.batidas()) {
        if (b.tempo == 1 && b.compasso == 2)
            quadroReferencia = b.deslocamento;
    }
    if (quadroReferencia <= 0 || e.quadroBatida1 != quint64(quadroReferencia)) {
        resultado.desacordo = QStringLiteral("batida 1 anunciada no quadro %1; o clique a tem no %2").arg(e.quadroBatida1).arg(quadroReferencia);
        return resultado;
    }
    const int onset = int(e.quadroBatida1);
    for (int r = onset - 200; r <= onset + 1; ++r) {
        if (gravadoEm[std::size_t(r)] < 0) {
            resultado.lacuna = QStringLiteral("o trecho da batida 1 não foi gravado inteiro");
            return resultado;
        }
    }
    for (int r = onset - 200; r <= onset; ++r) {
        if (g.amostra(3, gravadoEm[std::size_t(r)]) != 0.0f) { // a primeira amostra do clique é 0
            resultado.desacordo = QStringLiteral("clique antes do quadro anunciado (%1)").arg(r - onset);
            return resultado;
        }
    }
    if (g.amostra(3, gravadoEm[std::size_t(onset + 1)]) == 0.0f)
        resultado.desacordo = QStringLiteral("sem clique logo depois do quadro anunciado");
    return resultado;
}

} // namespace

class TesteBusMasterJack : public QObject
{
    Q_OBJECT

private slots:
    void mixagemGravadaDasPortas();
};

void TesteBusMasterJack::mixagemGravadaDasPortas()
{
    QThread reproducao;
    reproducao.setObjectName(QStringLiteral("reproducaoAudio"));
    auto* contexto = new QObject;
    contexto->moveToThread(&reproducao);
    QObject::connect(&reproducao, &QThread::finished, contexto, &QObject::deleteLater);
    reproducao.start(QThread::HighPriority);
    auto pararThread = qScopeGuard([&] {
        reproducao.quit();
        reproducao.wait();
    });

    // Nome conhecido do cliente do nosso stream: as portas a gravar são as dele.
    definirNomeClienteSaida();

    // Uma amostra errada é defeito. Quadros que não chegaram à gravação (o servidor de
    // teste perdeu ciclos numa máquina sobrecarregada) só fazem repetir a execução.
    QString lacuna;
    for (int tentativa = 1; tentativa <= 3; ++tentativa) {
        const Execucao e = executar(contexto);
        QVERIFY2(e.falha.isEmpty(), qPrintable(e.falha));
        const Conferencia c = conferir(e);
        QVERIFY2(c.desacordo.isEmpty(), qPrintable(c.desacordo));
        if (c.lacuna.isEmpty())
            return;
        lacuna = c.lacuna;
        qWarning("tentativa %d (%llu faltas de áudio contadas): %s", tentativa, static_cast<unsigned long long>(e.subfluxos),
                 qPrintable(lacuna));
    }
    QFAIL(qPrintable(lacuna));
}

QTEST_GUILESS_MAIN(TesteBusMasterJack)
#include "tst_bus_master_jack.moc"
