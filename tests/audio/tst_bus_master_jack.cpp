// Bus master pelo stream real, no servidor JACK de teste (back end dummy): duas
// tracks alimentadas pelo teste e o clique, mixadas na thread de reprodução e
// gravadas das nossas portas JACK por um cliente dentro do teste.
#include "audio/BusMasterAudio.h"
#include "audio/DispositivoAsio.h"
#include "audio/GeradorClique.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"

#include <jack/jack.h>
#include <pa_jack.h>

#include <QRegularExpression>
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

float sinalB(int i, int lado)
{
    return lado == 0 ? static_cast<float>(0.4 + 0.3 * std::sin(2.0 * M_PI * i / 100.0)) : 0.2f;
}

// Cliente JACK que grava suas entradas em memória já reservada (o callback não aloca).
class GravadorJack
{
public:
    bool abrir(QString* erro)
    {
        jack_status_t estado{};
        cliente_ = jack_client_open("tst-bus-gravador", JackNoStartServer, &estado);
        if (!cliente_) {
            *erro = QStringLiteral("sem servidor JACK (estado %1)").arg(int(estado));
            return false;
        }
        for (int c = 0; c < canaisGravados; ++c) {
            portas_.push_back(jack_port_register(cliente_, QByteArray("in_" + QByteArray::number(c + 1)).constData(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            dados_.emplace_back(capacidadeGravacao, 0.0f);
        }
        jack_set_process_callback(cliente_, &GravadorJack::processar, this);
        return jack_activate(cliente_) == 0;
    }

    // Liga as portas de saída do nosso stream (cliente do PortAudio) às entradas, em ordem.
    int ligar(const char* prefixo)
    {
        const char** portas = jack_get_ports(cliente_, prefixo, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        if (!portas)
            return 0;
        QStringList nomes;
        for (int i = 0; portas[i]; ++i)
            nomes << QString::fromUtf8(portas[i]);
        jack_free(portas);
        auto numero = [](const QString& n) { return QRegularExpression(QStringLiteral("(\\d+)$")).match(n).captured(1).toInt(); };
        std::sort(nomes.begin(), nomes.end(), [&](const QString& a, const QString& b) { return numero(a) < numero(b); });
        int ligadas = 0;
        for (int c = 0; c < std::min<int>(canaisGravados, int(nomes.size())); ++c)
            ligadas += jack_connect(cliente_, nomes[c].toUtf8().constData(), jack_port_name(portas_[c])) == 0;
        return ligadas;
    }

    void fechar()
    {
        if (cliente_) {
            jack_deactivate(cliente_);
            jack_client_close(cliente_);
            cliente_ = nullptr;
        }
    }

    ~GravadorJack() { fechar(); }

    int quadros() const { return int(quadros_.load(std::memory_order_acquire)); }
    const std::vector<float>& canal(int c) const { return dados_[c]; }

private:
    static int processar(jack_nframes_t n, void* arg)
    {
        auto* self = static_cast<GravadorJack*>(arg);
        const std::size_t inicio = self->quadros_.load(std::memory_order_relaxed);
        const std::size_t k = std::min<std::size_t>(n, capacidadeGravacao - inicio);
        for (int c = 0; c < canaisGravados; ++c) {
            const auto* entrada = static_cast<const float*>(jack_port_get_buffer(self->portas_[c], n));
            std::copy(entrada, entrada + k, self->dados_[c].begin() + std::ptrdiff_t(inicio));
        }
        self->quadros_.store(inicio + k, std::memory_order_release);
        return 0;
    }

    jack_client_t* cliente_ = nullptr;
    std::vector<jack_port_t*> portas_;
    std::vector<std::vector<float>> dados_;
    std::atomic<std::size_t> quadros_{0};
};

// O que o "leitor" de teste faz na thread de reprodução: empurra blocos até 120 ms.
struct Alimentador
{
    BusMasterAudio* bus = nullptr;
    QAudioBuffer a;
    QAudioBuffer b;
    int posicao = 0;

    void alimentar()
    {
        const qsizetype limite = bus->formato().bytesForDuration(120000);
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
    std::unique_ptr<GravadorJack> gravador = std::make_unique<GravadorJack>();
    quint64 subfluxos = 0;
    quint64 quadroBatida1 = 0;
    QString falha; // montagem que não deu certo
};

QAudioFormat formatoMotor()
{
    QAudioFormat formato;
    formato.setSampleFormat(QAudioFormat::Float);
    formato.setChannelCount(2);
    formato.setSampleRate(taxa);
    return formato;
}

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
    if (!e.gravador->abrir(&erro) || e.gravador->ligar("^tst-bus-master") != canaisGravados) {
        e.falha = QStringLiteral("gravador JACK: ") + erro;
        naThread(contexto, [&] { asio->fechar(); });
        return e;
    }

    Alimentador alimentador;
    alimentador.a = QAudioBuffer(quadrosTrack, formatoMotor());
    alimentador.b = QAudioBuffer(quadrosTrack, formatoMotor());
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
        alimentador.alimentar();
        bus->iniciarMixagem();
    });

    // Generoso: numa máquina carregada o servidor dummy segue o relógio de parede.
    QDeadlineTimer prazo(60000);
    while (!(batida1 && e.gravador->quadros() > quadrosTrack + 2 * taxa) && !prazo.hasExpired())
        QThread::msleep(20);

    naThread(contexto, [&] {
        e.subfluxos = asio->subfluxos();
        bus->parar();
        delete bus;
        asio->fechar();
    });
    e.gravador->fechar();
    e.quadroBatida1 = quadroBatida1;
    if (!batida1)
        e.falha = QStringLiteral("a batida 1 do compasso 2 não foi anunciada");
    return e;
}

// Compara a gravação com o esperado; devolve o primeiro desacordo, ou vazio.
QString conferir(const Execucao& e)
{
    const GravadorJack& g = *e.gravador;
    // Quadro 0 do anel: o primeiro quadro não nulo do canal 1 (o sinal da track 0 nunca é 0).
    const std::vector<float>& c0 = g.canal(0);
    int inicio = 0;
    while (inicio < g.quadros() && c0[std::size_t(inicio)] == 0.0f)
        ++inicio;
    if (inicio + quadrosTrack >= g.quadros())
        return QStringLiteral("gravação curta: início %1 de %2 quadros").arg(inicio).arg(g.quadros());

    // A lei de ganho das saídas: volume -6 dB e pan +50 atenuam só a esquerda.
    const double a = std::pow(10.0, -60 / 200.0);
    const float ganhoEsquerdoA = float(a * std::sqrt(1.0 - 0.5));
    const float ganhoDireitoA = float(a);

    // O clique, amostra por amostra, é o do relógio de tempos na mesma posição inicial.
    GeradorClique referencia(formatoMotor());
    referencia.definirAndamento(120.0);
    referencia.definirCompasso(QStringLiteral("4/4"));
    referencia.posicionar(0, 2.5);
    referencia.definirAtivo(true);
    const QAudioBuffer clique = referencia.gerarBloco(quadrosTrack);
    const float* r0 = clique.constData<float>();

    for (int r = 0; r < quadrosTrack; ++r) {
        const std::size_t k = std::size_t(inicio + r);
        const float esperado[canaisGravados] = {sinalA(r, 0) * ganhoEsquerdoA,
                                                sinalA(r, 1) * ganhoDireitoA,
                                                (sinalB(r, 0) * 1.0f + sinalB(r, 1) * 0.0f) * 0.5f,
                                                (r0[2 * r] + r0[2 * r + 1]) * 0.5f,
                                                0.0f, 0.0f, 0.0f, 0.0f};
        for (int c = 0; c < canaisGravados; ++c) {
            const float tolerancia = c < 3 ? 1e-6f : 0.0f; // clique e silêncio: exatos
            if (std::fabs(g.canal(c)[k] - esperado[c]) > tolerancia)
                return QStringLiteral("canal %1, quadro %2: %3 em vez de %4").arg(c + 1).arg(r).arg(g.canal(c)[k]).arg(esperado[c]);
        }
    }

    // O início do clique da batida 1 cai no quadro que o bus anunciou para ela.
    int quadroReferencia = -1;
    for (const BatidaBloco& b : referencia.batidas()) {
        if (b.tempo == 1 && b.compasso == 2)
            quadroReferencia = b.deslocamento;
    }
    if (quadroReferencia <= 0 || e.quadroBatida1 != quint64(quadroReferencia))
        return QStringLiteral("batida 1 anunciada no quadro %1; o clique a tem no %2").arg(e.quadroBatida1).arg(quadroReferencia);
    const std::size_t onset = std::size_t(inicio) + std::size_t(e.quadroBatida1);
    for (std::size_t k = onset - 200; k <= onset; ++k) {
        if (g.canal(3)[k] != 0.0f) // a primeira amostra do clique é 0
            return QStringLiteral("clique antes do quadro anunciado (%1)").arg(qint64(k) - qint64(onset));
    }
    if (g.canal(3)[onset + 1] == 0.0f)
        return QStringLiteral("sem clique logo depois do quadro anunciado");
    return {};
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
    PaJack_SetClientName("tst-bus-master");

    // Uma falta de áudio numa máquina sobrecarregada abre um buraco na gravação; só
    // então a execução é repetida. Um desacordo sem falta de áudio é defeito.
    QString desacordo;
    for (int tentativa = 1; tentativa <= 3; ++tentativa) {
        const Execucao e = executar(contexto);
        QVERIFY2(e.falha.isEmpty(), qPrintable(e.falha));
        desacordo = conferir(e);
        if (desacordo.isEmpty())
            return;
        if (e.subfluxos == 0)
            QFAIL(qPrintable(desacordo));
        qWarning("tentativa %d com %llu faltas de áudio: %s", tentativa, static_cast<unsigned long long>(e.subfluxos),
                 qPrintable(desacordo));
    }
    QFAIL(qPrintable(desacordo));
}

QTEST_GUILESS_MAIN(TesteBusMasterJack)
#include "tst_bus_master_jack.moc"
