// Clock MIDI: a grade de ticks com relógio injetado (ticks chamados à mão; a espera
// exata, quando há, dorme no relógio do teste), avisos, troca de saídas e o
// RelogioMidi com sua thread.
#include "midi/BackendMidiFalso.h"
#include "midi/EmissorClock.h"
#include "midi/RelogioMidi.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cmath>

namespace {
constexpr qint64 ms = 1000000;
constexpr qint64 passo = 100000;   // 0,1 ms: bem mais fino que o timer de 1 ms
}

class TstClockMidi : public QObject
{
    Q_OBJECT

    std::shared_ptr<BackendMidiFalso> backend;
    std::shared_ptr<DispositivoFalso> a, b, c;
    qint64 tempo = 0;
    QStringList avisos;
    std::unique_ptr<EmissorClock> emissor;

    static IdentidadeSaidaMidi id(unsigned n, const char* nome) { return {n, QString::fromLatin1(nome), 1}; }

    // Avança o relógio em passos de 0,1 ms até `ate`, chamando tick a cada passo;
    // devolve os instantes em que `d` recebeu um byte.
    QList<qint64> rodarAte(qint64 ate, const std::shared_ptr<DispositivoFalso>& d)
    {
        QList<qint64> instantes;
        for (; tempo <= ate; tempo += passo) {
            const int antes = d->contar(0xF8);
            emissor->tick();
            if (d->contar(0xF8) > antes)
                instantes.append(tempo);
        }
        tempo -= passo;
        return instantes;
    }

private slots:
    void init()
    {
        backend = std::make_shared<BackendMidiFalso>();
        a = backend->adicionar(QStringLiteral("A"));
        b = backend->adicionar(QStringLiteral("B"));
        c = backend->adicionar(QStringLiteral("C"));
        PlataformaMidi::definirBackend(backend);
        tempo = 5 * ms;
        avisos.clear();
        emissor = std::make_unique<EmissorClock>([this] { return tempo; });
        emissor->definirAviso([this](const QString& texto) { avisos.append(texto); });
    }
    void cleanup()
    {
        emissor.reset();
        PlataformaMidi::definirBackend(nullptr);
    }

    void grade_data()
    {
        QTest::addColumn<double>("bpm");
        QTest::addColumn<double>("periodoMs");
        QTest::newRow("120 BPM") << 120.0 << 20.833333;
        QTest::newRow("1000 BPM") << 1000.0 << 2.5;
        QTest::newRow("60 BPM") << 60.0 << 41.666667;
    }
    void grade()
    {
        QFETCH(double, bpm);
        QFETCH(double, periodoMs);
        emissor->definirAndamento(bpm);
        QVERIFY(std::abs(emissor->periodoNs() - periodoMs * ms) < 1.0);
        const qint64 inicio = tempo;
        emissor->aplicarSaidas({id(0, "A")});
        QVERIFY(emissor->ativo());
        const QList<qint64> bytes = rodarAte(inicio + 990 * ms, a);
        QCOMPARE(bytes.size(), int(std::floor(990.0 / periodoMs)) + 1);
        // O k-ésimo byte sai no primeiro passo em que a grade o vence (ou no seguinte,
        // quando o arredondamento da soma em double o põe uma fração de ns adiante).
        for (int k = 0; k < bytes.size(); ++k) {
            const double devido = double(inicio) + k * emissor->periodoNs();
            QVERIFY2(bytes[k] >= devido - 1.0 && bytes[k] <= devido + passo + 1.0,
                     qPrintable(QStringLiteral("byte %1 em %2 ns, devido %3").arg(k).arg(bytes[k]).arg(devido)));
        }
    }

    // O timer dispara a cada 1 ms; um byte devido entre dois disparos espera a hora
    // exata dormindo (o sono do teste avança o relógio do teste), em vez de sair no
    // disparo seguinte até 1 ms atrasado.
    void byteSaiNaHoraDevida_data()
    {
        QTest::addColumn<double>("bpm");
        QTest::newRow("120 BPM") << 120.0;
        QTest::newRow("97 BPM") << 97.0;
        QTest::newRow("1000 BPM") << 1000.0;
    }
    void byteSaiNaHoraDevida()
    {
        QFETCH(double, bpm);
        QList<qint64> sonos;
        emissor = std::make_unique<EmissorClock>([this] { return tempo; }, [this, &sonos](qint64 ns) {
            sonos.append(ns);
            tempo += ns;
        });
        emissor->definirAndamento(bpm);
        const qint64 inicio = tempo;
        emissor->aplicarSaidas({id(0, "A")});
        QList<qint64> instantes;
        for (qint64 disparo = inicio; disparo <= inicio + 1000 * ms; disparo += ms) {
            tempo = std::max(tempo, disparo);
            const int antes = a->contar(0xF8);
            emissor->tick();
            if (a->contar(0xF8) > antes)
                instantes.append(tempo);
        }
        const double periodo = EmissorClock::periodoParaBpm(bpm);
        QCOMPARE(instantes.size(), int(std::floor(1000 * ms / periodo)) + 1);
        for (int k = 0; k < instantes.size(); ++k) {
            const double devido = double(inicio) + k * periodo;
            QVERIFY2(std::abs(double(instantes[k]) - devido) <= 2.0,
                     qPrintable(QStringLiteral("byte %1 em %2 ns, devido %3").arg(k).arg(instantes[k]).arg(devido, 0, 'f', 1)));
        }
        // Só dorme dentro de um intervalo do timer, nunca mais que ele.
        QVERIFY(!sonos.isEmpty());
        for (const qint64 ns : sonos)
            QVERIFY2(ns > 0 && ns <= ms, qPrintable(QString::number(ns)));
    }

    void paradaDe100msDaUmSoByte()
    {
        const qint64 inicio = tempo;
        const double p = EmissorClock::periodoParaBpm(120.0);
        emissor->aplicarSaidas({id(0, "A")});
        QCOMPARE(rodarAte(inicio + qint64(2 * p) + passo, a).size(), 3);
        // A thread fica parada 100 ms: só um byte na volta, não cinco.
        tempo += 100 * ms;
        emissor->tick();
        QCOMPARE(a->contar(0xF8), 4);
        emissor->tick();
        QCOMPARE(a->contar(0xF8), 4);
        // E a grade segue na mesma fase.
        const double k = (emissor->proximoNs() - double(inicio)) / p;
        QVERIFY2(std::abs(k - std::round(k)) < 1e-6, qPrintable(QString::number(k)));
        QVERIFY(emissor->proximoNs() > double(tempo));
        QVERIFY(emissor->proximoNs() <= double(tempo) + p);
    }

    void trocaDeAndamentoLevaAFracao()
    {
        const qint64 inicio = tempo;
        const double p120 = EmissorClock::periodoParaBpm(120.0);
        emissor->aplicarSaidas({id(0, "A")});
        rodarAte(inicio + qint64(p120) + passo, a);   // bytes em 0 e em p120
        QCOMPARE(a->contar(0xF8), 2);
        // Na metade do intervalo, 120 -> 60 BPM: falta metade do novo período.
        tempo = inicio + qint64(1.5 * p120);
        emissor->definirAndamento(60.0);
        const double p60 = EmissorClock::periodoParaBpm(60.0);
        QVERIFY(std::abs(emissor->proximoNs() - (double(tempo) + 0.5 * p60)) < 2.0);
        const qint64 mudanca = tempo;
        const QList<qint64> bytes = rodarAte(mudanca + 30 * ms, a);
        QCOMPARE(bytes.size(), 1);
        QVERIFY(std::abs(double(bytes[0] - mudanca) - 20.833 * ms) < passo + 0.001 * ms);
    }

    void andamentoInvalidoIgnorado_data()
    {
        QTest::addColumn<double>("bpm");
        QTest::newRow("0") << 0.0;
        QTest::newRow("-10") << -10.0;
        QTest::newRow("1000.5") << 1000.5;
        QTest::newRow("NaN") << std::nan("");
        QTest::newRow("infinito") << HUGE_VAL;
    }
    void andamentoInvalidoIgnorado()
    {
        QFETCH(double, bpm);
        emissor->aplicarSaidas({id(0, "A")});
        const double proximo = emissor->proximoNs();
        emissor->definirAndamento(bpm);
        QCOMPARE(emissor->periodoNs(), EmissorClock::periodoParaBpm(120.0));
        QCOMPARE(emissor->proximoNs(), proximo);
    }

    void segundaSaidaNaoMoveAGrade()
    {
        const qint64 inicio = tempo;
        emissor->aplicarSaidas({id(0, "A")});
        emissor->tick();
        const double proximo = emissor->proximoNs();
        tempo += 7 * ms;
        emissor->aplicarSaidas({id(0, "A"), id(1, "B")});
        QCOMPARE(emissor->proximoNs(), proximo);
        rodarAte(inicio + qint64(EmissorClock::periodoParaBpm(120.0)) + passo, a);
        QCOMPARE(a->contar(0xF8), 2);
        QCOMPARE(b->contar(0xF8), 1);
        QCOMPARE(a->aberturas.load(), 1);
    }

    void saidaQueFalhaSaiComUmAviso()
    {
        emissor->aplicarSaidas({id(0, "A")});
        emissor->tick();
        a->falharClock = true;
        rodarAte(tempo + 100 * ms, a);
        QCOMPARE(avisos,
                 QStringList{QStringLiteral(
                     "Falha no envio de MIDI Clock. Confira a conexão e desmarque/marque Clock para reconectar.")});
        QVERIFY(!emissor->ativo());
        QCOMPARE(emissor->quantidadeSaidas(), 0);
        QCOMPARE(a->abertasAgora(), 0);   // a porta foi solta e fechada

        // Religada e aplicada de novo (Clock desmarcado e marcado): volta a rodar.
        a->falharClock = false;
        emissor->aplicarSaidas({});
        emissor->aplicarSaidas({id(0, "A")});
        QVERIFY(emissor->ativo());
        emissor->tick();
        QCOMPARE(a->contar(0xF8), 2);
        QCOMPARE(avisos.size(), 1);
    }

    void falhaNaAberturaAvisa()
    {
        emissor->aplicarSaidas({id(7, "Z"), id(1, "B")});
        QCOMPARE(avisos, QStringList{QStringLiteral(
                             "Não foi possível abrir a saída para MIDI Clock: Dispositivo MIDI 7 não encontrado.")});
        QVERIFY(emissor->ativo());
        emissor->tick();
        QCOMPARE(b->contar(0xF8), 1);
        emissor->aplicarSaidas({id(7, "Z")});   // tenta de novo, avisa de novo, e para
        QCOMPARE(avisos.size(), 2);
        QVERIFY(!emissor->ativo());
    }

    // O aparelho 0 some e B e C são renumerados para 0 e 1: cada um continua com
    // uma única saída aberta e um byte por tick (pelo número, B receberia dois e C nenhum).
    void renumeracaoReabrePelaIdentidade()
    {
        emissor->aplicarSaidas({id(1, "B"), id(2, "C")});
        emissor->tick();
        backend->remover(a);
        emissor->aplicarSaidas({id(0, "B"), id(1, "C")});
        QCOMPARE(b->abertasAgora(), 1);
        QCOMPARE(c->abertasAgora(), 1);
        QCOMPARE(emissor->quantidadeSaidas(), 2);
        tempo += 21 * ms;
        emissor->tick();
        QCOMPARE(b->contar(0xF8), 2);
        QCOMPARE(c->contar(0xF8), 2);
        QVERIFY(avisos.isEmpty());
    }

    void relogioNaSuaThread()
    {
        emissor.reset();
        auto relogio = std::make_unique<RelogioMidi>();
        QSignalSpy spy(relogio.get(), &RelogioMidi::aviso);
        bool naThreadDaInterface = true;
        connect(relogio.get(), &RelogioMidi::aviso, this,
                [&] { naThreadDaInterface = naThreadDaInterface && QThread::currentThread() == thread(); });
        relogio->definirAndamento(1000.0);
        relogio->definirSaidas({id(0, "A"), id(9, "X")});
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.at(0).at(0).toString(),
                 QStringLiteral("Não foi possível abrir a saída para MIDI Clock: Dispositivo MIDI 9 não encontrado."));
        QVERIFY(naThreadDaInterface);
        QTRY_VERIFY_WITH_TIMEOUT(a->contar(0xF8) >= 10, 10000);
        QCOMPARE(a->abertasAgora(), 1);
        relogio.reset();   // para a thread e solta a porta
        QCOMPARE(a->abertasAgora(), 0);
        const int total = a->contar(0xF8);
        QTest::qWait(20);
        QCOMPARE(a->contar(0xF8), total);
        // Nenhum Start, Stop ou Continue.
        QCOMPARE(a->contar(0xFA) + a->contar(0xFB) + a->contar(0xFC), 0);
    }
};

QTEST_GUILESS_MAIN(TstClockMidi)
#include "tst_clock_midi.moc"
