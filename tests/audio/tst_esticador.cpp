// Esticador: altura, nível e pureza de senoides transpostas e esticadas,
// atraso real igual ao informado, imagem estéreo e formantes.
#include "audio/AnaliseSinal.h"
#include "audio/EsticadorAudio.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int kTaxa = 48000;
constexpr int kBloco = 5760;
constexpr int kIntervalo = 1440;

struct Estereo {
    std::vector<float> l;
    std::vector<float> r;
};

// Passa `entrada` pelo esticador até obter quadrosSaida quadros, na razão
// entrada/saída pedida; a entrada que faltar é silêncio.
Estereo esticar(EsticadorAudio& e, const Estereo& entrada, double razao, long quadrosSaida,
                int bloco = 1024)
{
    Estereo s;
    s.l.resize(quadrosSaida);
    s.r.resize(quadrosSaida);
    std::vector<float> zl, zr;
    analise::emBlocos(quadrosSaida, razao, bloco, [&](long ie, int qe, long is, int qs) {
        zl.assign(qe, 0.0f);
        zr.assign(qe, 0.0f);
        for (int i = 0; i < qe; ++i) {
            if (ie + i < static_cast<long>(entrada.l.size())) {
                zl[i] = entrada.l[ie + i];
                zr[i] = entrada.r[ie + i];
            }
        }
        const float* in[2] = {zl.data(), zr.data()};
        float* out[2] = {s.l.data() + is, s.r.data() + is};
        e.processar(in, qe, out, qs);
    });
    return s;
}

Estereo senoide(double f, double amp, long n, double faseDireita = 0.0, double ampDireita = -1)
{
    Estereo s;
    s.l.resize(n);
    s.r.resize(n);
    if (ampDireita < 0)
        ampDireita = amp;
    for (long i = 0; i < n; ++i) {
        const double w = analise::kDoisPi * f * i / kTaxa;
        s.l[i] = static_cast<float>(amp * std::sin(w));
        s.r[i] = static_cast<float>(ampDireita * std::sin(w + faseDireita));
    }
    return s;
}

void configurar(EsticadorAudio& e, double semitons, bool formantes)
{
    QVERIFY(e.configurar(2, kBloco, kIntervalo));
    e.definirTransposicaoSemitons(semitons);
    e.definirFatorFormantes(1.0, formantes);
    e.definirBaseFormantes(0.0);
}

// Vogal sintética: harmônicos de f0 com envelope de três gaussianas.
double envelopeVogal(double f)
{
    auto g = [](double x, double c, double sigma) {
        return std::exp(-(x - c) * (x - c) / (2 * sigma * sigma));
    };
    return 0.02 + g(f, 700, 140) + 0.7 * g(f, 1200, 150) + 0.45 * g(f, 2600, 220);
}

Estereo vogal(double f0, long n)
{
    Estereo s;
    s.l.assign(n, 0.0f);
    for (int h = 1; h * f0 < 4500; ++h) {
        const double a = 0.08 * envelopeVogal(h * f0);
        const double fase = 0.7 * h * h;  // fases espalhadas: sem picos de forma de onda
        for (long i = 0; i < n; ++i)
            s.l[i] += static_cast<float>(a * std::sin(analise::kDoisPi * h * f0 * i / kTaxa + fase));
    }
    s.r = s.l;
    return s;
}

} // namespace

class TstEsticador : public QObject {
    Q_OBJECT

private slots:
    void configuracaoInvalida()
    {
        EsticadorAudio e;
        QVERIFY(!e.configurar(3, kBloco, kIntervalo));
        QVERIFY(!e.configurar(2, 63, 16));
        QVERIFY(!e.configurar(2, kBloco, 0));
        QVERIFY(!e.configurar(2, kBloco, kBloco));
        // Sem configuração: processar não escreve nada e não quebra.
        float l = 7.0f, r = 7.0f;
        float* out[2] = {&l, &r};
        const float* in[2] = {&l, &r};
        e.processar(in, 1, out, 1);
        QCOMPARE(l, 7.0f);
        QVERIFY(e.configurar(2, kBloco, kIntervalo));
        // Sem transposição a saída atrasa meio bloco; a entrada, meio bloco mais a
        // leitura antecipada em que os ataques são achados.
        QCOMPARE(e.latenciaSaida(), kBloco / 2);
        QVERIFY(e.latenciaEntrada() > kBloco / 2);
    }

    void senoideTransposta_data()
    {
        QTest::addColumn<int>("semitons");
        QTest::addColumn<double>("razao");
        for (int s : {-6, -1, 2, 6})
            for (double r : {0.5, 1.0, 1.5})
                QTest::addRow("%+d st, razao %.1f", s, r) << s << r;
    }

    void senoideTransposta()
    {
        QFETCH(int, semitons);
        QFETCH(double, razao);
        EsticadorAudio e;
        configurar(e, semitons, false);
        const long saida = 2 * kTaxa + 12000;
        const Estereo in = senoide(440.0, 0.5, static_cast<long>(saida * razao) + 1);
        const Estereo out = esticar(e, in, razao, saida);

        const double esperado = 440.0 * std::pow(2.0, semitons / 12.0);
        const int ini = saida - kTaxa;  // 1 s depois de assentado
        for (const auto* canal : {&out.l, &out.r}) {
            const float* x = canal->data() + ini;
            const double f = analise::frequenciaPico(x, kTaxa, kTaxa, esperado);
            QVERIFY2(std::abs(f / esperado - 1.0) < 0.005, qPrintable(QString::number(f)));
            const double nivel = analise::emDb(analise::ajustarSenoide(x, kTaxa, kTaxa, f).amplitude / 0.5);
            QVERIFY2(std::abs(nivel) < 1.0, qPrintable(QString::number(nivel)));
            const double pureza = analise::relacaoSenoideResto(x, kTaxa, kTaxa, f);
            QVERIFY2(pureza > 40.0, qPrintable(QString::number(pureza)));
        }
    }

    // Sem transposição, só o esticamento: dois tons vizinhos (40 Hz, menos de cinco
    // bins do bloco) saem com a altura e o nível de entrada. Comparado ao ideal (fase
    // livre por trecho), o erro fica bem abaixo do sinal; entre tons tão próximos o
    // limite das regiões travadas cai onde ainda há energia, e um bin esquecido ali
    // aparece no erro.
    void doisTonsSemTransposicao_data()
    {
        QTest::addColumn<double>("razao");
        QTest::addColumn<double>("minimoDb");
        QTest::newRow("razao 1,25") << 1.25 << 40.0;
        QTest::newRow("razao 0,8") << 0.8 << 50.0;
        // Sem mudança nenhuma a reconstrução é exata até o arredondamento.
        QTest::newRow("razao 1") << 1.0 << 100.0;
    }

    void doisTonsSemTransposicao()
    {
        QFETCH(double, razao);
        QFETCH(double, minimoDb);
        EsticadorAudio e;
        configurar(e, 0, false);
        const long saida = 3 * kTaxa;
        const std::vector<double> freqs = {500.0, 540.0};
        const std::vector<double> amps = {0.4, 0.3};
        Estereo in;
        const long n = static_cast<long>(saida * razao) + 1;
        in.l.resize(n);
        for (long i = 0; i < n; ++i)
            for (std::size_t p = 0; p < freqs.size(); ++p)
                in.l[i] += static_cast<float>(amps[p] * std::sin(analise::kDoisPi * freqs[p] * i / kTaxa + p));
        in.r = in.l;
        const Estereo out = esticar(e, in, razao, saida);
        const int ini = saida - 2 * kTaxa;
        for (const auto* canal : {&out.l, &out.r}) {
            const double ser = analise::relacaoSinalErro(canal->data() + ini, 2 * kTaxa, kTaxa, freqs, amps, 4800);
            QVERIFY2(ser > minimoDb, qPrintable(QString::number(ser)));
        }
    }

    // Um impulso sai onde as latências dizem: na razão r, o quadro x de
    // entrada sai em (x + latênciaEntrada) / r + latênciaSaída.
    void atrasoDoImpulso_data()
    {
        QTest::addColumn<double>("razao");
        QTest::addColumn<int>("semitons");
        QTest::newRow("identidade") << 1.0 << 0;
        QTest::newRow("mais lento") << 0.75 << 0;
        QTest::newRow("mais rapido, transposto") << 2.0 << 3;
    }

    void atrasoDoImpulso()
    {
        QFETCH(double, razao);
        QFETCH(int, semitons);
        EsticadorAudio e;
        configurar(e, semitons, false);
        const long x = 20000;
        Estereo in;
        in.l.assign(x + 1, 0.0f);
        in.l[x] = 1.0f;
        in.r = in.l;
        const double previsto = (x + e.latenciaEntrada()) / razao + e.latenciaSaida();
        const Estereo out = esticar(e, in, razao, static_cast<long>(previsto) + kBloco * 2);
        // Centroide da energia: o vocoder espalha o impulso de modo simétrico.
        double soma = 0, pond = 0;
        for (long i = 0; i < static_cast<long>(out.l.size()); ++i) {
            const double v = double(out.l[i]) * out.l[i];
            soma += v;
            pond += v * i;
        }
        QVERIFY(soma > 0);
        const double centro = pond / soma;
        QVERIFY2(std::abs(centro - previsto) < 0.005 * kTaxa,
                 qPrintable(QString("centro %1, previsto %2").arg(centro).arg(previsto)));
        if (razao == 1.0 && semitons == 0) {
            // Sem mudança nenhuma o vocoder reconstrói a entrada, com o atraso exato.
            long maior = 0;
            for (long i = 0; i < static_cast<long>(out.l.size()); ++i)
                if (std::abs(out.l[i]) > std::abs(out.l[maior]))
                    maior = i;
            QCOMPARE(maior, static_cast<long>(previsto));
            QVERIFY(std::abs(out.l[maior] - 1.0f) < 1e-3f);
        }
    }

    // A mesma correção de fase nos dois canais: a diferença de fase e a razão
    // de nível entre eles sobrevivem à transposição e ao esticamento.
    void imagemEstereo_data()
    {
        QTest::addColumn<double>("fase");
        QTest::addColumn<double>("nivelDireita");
        QTest::newRow("adiantada, mais baixa") << 1.0 << 0.25;
        QTest::newRow("oposicao de fase") << 3.141592653589793 << 0.4;
        QTest::newRow("atrasada, mesmo nivel") << -2.0 << 0.5;
    }

    void imagemEstereo()
    {
        QFETCH(double, fase);
        QFETCH(double, nivelDireita);
        EsticadorAudio e;
        configurar(e, 3, true);
        const double razao = 1.25;
        const long saida = 2 * kTaxa;
        const Estereo in = senoide(330.0, 0.5, static_cast<long>(saida * razao) + 1, fase, nivelDireita);
        const Estereo out = esticar(e, in, razao, saida, 777);
        const double f = 330.0 * std::pow(2.0, 3 / 12.0);
        const int ini = saida - kTaxa / 2;
        const auto l = analise::ajustarSenoide(out.l.data() + ini, kTaxa / 2, kTaxa, f);
        const auto r = analise::ajustarSenoide(out.r.data() + ini, kTaxa / 2, kTaxa, f);
        QVERIFY2(std::abs(analise::emDb(r.amplitude / l.amplitude) - analise::emDb(nivelDireita / 0.5)) < 0.2,
                 qPrintable(QString::number(r.amplitude / l.amplitude)));
        // A direita segue adiantada da mesma fase.
        const double dif = std::remainder(r.fase - l.fase - fase, analise::kDoisPi);
        QVERIFY2(std::abs(dif) < 0.03, qPrintable(QString::number(dif)));
    }

    void formantes_data()
    {
        QTest::addColumn<bool>("compensar");
        QTest::newRow("compensados") << true;
        QTest::newRow("livres") << false;
    }

    // +5 semitons numa vogal: com compensação os picos do envelope ficam, sem
    // ela andam 2^(5/12).
    void formantes()
    {
        QFETCH(bool, compensar);
        EsticadorAudio e;
        configurar(e, 5, compensar);
        const double f0 = 150.0;
        const long saida = 2 * kTaxa;
        const Estereo in = vogal(f0, saida + 1);
        const Estereo out = esticar(e, in, 1.0, saida);
        const double fator = std::pow(2.0, 5 / 12.0);
        const int n = kTaxa / 2;
        const float* xin = in.l.data() + saida - n;
        const float* xout = out.l.data() + saida - n;
        for (double pico : {700.0, 1200.0, 2600.0}) {
            const double antes = analise::picoEnvelope(xin, n, kTaxa, f0, pico);
            const double alvo = compensar ? antes : antes * fator;
            const double depois = analise::picoEnvelope(xout, n, kTaxa, f0 * fator, alvo);
            QVERIFY2(std::abs(depois / alvo - 1.0) < 0.05,
                     qPrintable(QString("pico %1: entrada %2, saída %3, alvo %4")
                                    .arg(pico).arg(antes).arg(depois).arg(alvo)));
        }
    }

    // Produtores de tracks diferentes configuram esticadores em threads
    // diferentes ao mesmo tempo; o planejamento das FFTs é serializado.
    void configurarEmVariasThreads()
    {
        std::atomic<int> falhas{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([t, &falhas] {
                for (int rodada = 0; rodada < 4; ++rodada) {
                    EsticadorAudio e;
                    const int bloco = (t + rodada) % 2 ? 5760 : 5292 + 4 * t;
                    if (!e.configurar(2, bloco, bloco / 4)) {
                        ++falhas;
                        continue;
                    }
                    e.definirTransposicaoSemitons(t % 3);
                    const Estereo in = senoide(300.0 + 10 * t, 0.4, 30000);
                    const Estereo out = esticar(e, in, 1.1, 20000);
                    if (!(analise::energia(out.l.data() + 12000, 8000) > 1.0))
                        ++falhas;
                }
            });
        }
        for (auto& t : threads)
            t.join();
        QCOMPARE(falhas.load(), 0);
    }

    // Em outra taxa (44,1 kHz: bloco 5292, intervalo 1323) a altura é a mesma.
    void outraTaxa()
    {
        EsticadorAudio e;
        QVERIFY(e.configurar(2, 5292, 1323));
        e.definirTransposicaoSemitons(-3);
        const int fs = 44100;
        Estereo in;
        for (long i = 0; i < 3 * fs; ++i) {
            in.l.push_back(static_cast<float>(0.5 * std::sin(analise::kDoisPi * 440.0 * i / fs)));
            in.r.push_back(in.l.back());
        }
        const Estereo out = esticar(e, in, 1.3, 2 * fs);
        const double esperado = 440.0 * std::pow(2.0, -3 / 12.0);
        const double f = analise::frequenciaPico(out.l.data() + fs, fs, fs, esperado);
        QVERIFY2(std::abs(f / esperado - 1.0) < 0.005, qPrintable(QString::number(f)));
        QVERIFY(analise::relacaoSenoideResto(out.l.data() + fs, fs, fs, f) > 40.0);
    }

    // reiniciar() volta ao começo: a mesma entrada dá a mesma saída.
    void reiniciarRepete()
    {
        EsticadorAudio e;
        configurar(e, 2, true);
        const Estereo in = vogal(150.0, kTaxa);
        const Estereo a = esticar(e, in, 0.8, kTaxa / 2, 500);
        e.reiniciar();
        const Estereo b = esticar(e, in, 0.8, kTaxa / 2, 500);
        QVERIFY(a.l == b.l);
        QVERIFY(a.r == b.r);
    }
};

QTEST_APPLESS_MAIN(TstEsticador)
#include "tst_esticador.moc"
