// Processador de tempo e pitch: quadros exatos por bloco, alinhamento pela
// latência ao longo de 30 s, ataques inteiros e no lugar, blocos sem emenda
// audível, e a troca de formantes com o esticador preparado e o cruzamento de 40 ms.
#include "audio/AnaliseSinal.h"
#include "audio/ProcessadorTempoPitch.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

// Contador de alocações do executável de teste: o caminho estável não pode alocar.
namespace {
std::atomic<bool> g_contarAlocacoes{false};
std::atomic<long> g_alocacoes{0};
} // namespace

void* operator new(std::size_t n)
{
    if (g_contarAlocacoes.load(std::memory_order_relaxed))
        g_alocacoes.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kTaxa = 48000;

// Entrada intercalada: f(i) nos dois canais (a direita com metade do nível).
template <class F>
std::vector<float> intercalado(long quadros, F f)
{
    std::vector<float> v(2 * quadros);
    for (long i = 0; i < quadros; ++i) {
        v[2 * i] = f(i);
        v[2 * i + 1] = 0.5f * f(i);
    }
    return v;
}

// Passa a entrada inteira pelo processador em blocos, na razão pedida; a
// entrada que faltar no fim é silêncio. Devolve a saída intercalada.
std::vector<float> processarTudo(ProcessadorTempoPitch& p, const std::vector<float>& entrada,
                                 double razao, long quadrosSaida, int bloco = 1024)
{
    std::vector<float> saida(2 * quadrosSaida);
    std::vector<float> pedaco;
    analise::emBlocos(quadrosSaida, razao, bloco, [&](long ie, int qe, long is, int qs) {
        pedaco.assign(2 * static_cast<std::size_t>(qe), 0.0f);
        const long disponivel = static_cast<long>(entrada.size() / 2) - ie;
        const long n = std::clamp<long>(disponivel, 0, qe);
        std::copy(entrada.begin() + 2 * ie, entrada.begin() + 2 * (ie + n), pedaco.begin());
        p.processar(pedaco.data(), qe, saida.data() + 2 * is, qs);
    });
    return saida;
}

using analise::canal;

// Leva o processador até o meio de uma troca de formantes ou além.
void alimentar(ProcessadorTempoPitch& p, int blocos, int qs, double razao = 1.0)
{
    const int qe = static_cast<int>(std::lround(qs * razao));
    std::vector<float> in(2 * qe), out(2 * qs);
    for (int b = 0; b < blocos; ++b) {
        for (int i = 0; i < qe; ++i)
            in[2 * i] = in[2 * i + 1] = 0.3f * std::sin(0.05f * (b * qe + i));
        p.processar(in.data(), qe, out.data(), qs);
    }
}

} // namespace

class TstProcessadorTempoPitch : public QObject {
    Q_OBJECT

private slots:
    void configuracaoDoEsticador()
    {
        ProcessadorTempoPitch p48(48000);
        QCOMPARE(p48.estado().atual->bloco(), 5760);
        QCOMPARE(p48.estado().atual->intervalo(), 1440);
        QCOMPARE(p48.estado().quadrosTransicao, 0);
        QCOMPARE(int(p48.estado().historico[0].size()),
                 2 * (p48.estado().atual->latenciaEntrada() + p48.estado().atual->latenciaSaida()));
        QCOMPARE(int(p48.estado().entrada[0].size()), 2048);
        // Bloco ímpar (11025 Hz: 1323 e 330) também funciona.
        ProcessadorTempoPitch p11(11025);
        QCOMPARE(p11.estado().atual->bloco(), 1323);
        std::vector<float> in(2 * 4000), out(2 * 4000);
        for (int i = 0; i < 4000; ++i)
            in[2 * i] = in[2 * i + 1] = 0.5f * std::sin(0.2f * i);
        p11.processar(in.data(), 4000, out.data(), 4000);
        QVERIFY(analise::energia(out.data() + 4000, 4000) > 10.0);
        ProcessadorTempoPitch p44(44100);
        QCOMPARE(p44.estado().atual->bloco(), 5292);
        QCOMPARE(p44.estado().atual->intervalo(), 1323);
        QVERIFY(!p44.estado().formantesAtual && !p44.estado().formantesPedido);
        QCOMPARE(p44.estado().razao, 1.0);
    }

    void latencia()
    {
        ProcessadorTempoPitch p(kTaxa);
        const int entrada = p.estado().atual->latenciaEntrada();
        const int saida = p.estado().atual->latenciaSaida();
        QCOMPARE(p.latencia(), entrada + saida);
        // As latências do esticador dependem do ajuste (a transposição e a razão
        // prevista); a razão entra na conta só pelo termo de entrada.
        auto esperado = [&p](double razao) {
            return p.estado().atual->latenciaSaida()
                + static_cast<int>(std::lround(p.estado().atual->latenciaEntrada() / razao));
        };
        p.configurar(0, false, 2.0);
        QCOMPARE(p.latencia(), esperado(2.0));
        p.configurar(3, true, 0.3);
        QCOMPARE(p.latencia(), esperado(0.3));
        // Razão inválida não divide por zero: vale o tempo original.
        for (double invalida : {0.0, -1.0, std::nan("")}) {
            p.configurar(0, false, invalida);
            QCOMPARE(p.estado().razao, 1.0);
            QCOMPARE(p.latencia(), entrada + saida);
        }
    }

    // Sempre exatamente qs quadros, nem um a mais, com blocos irregulares.
    void escreveExatamenteQs()
    {
        ProcessadorTempoPitch p(kTaxa);
        p.configurar(2, true, 1.7);
        std::mt19937 sorteio(7);
        std::uniform_int_distribution<int> tamanho(1, 2048);
        std::vector<float> in(2 * 8192, 0.25f), out;
        for (int b = 0; b < 200; ++b) {
            const int qs = tamanho(sorteio);
            const int qe = b % 17 == 0 ? 0 : static_cast<int>(std::lround(qs * 1.7));
            out.assign(2 * qs + 2, std::nanf(""));
            p.processar(in.data(), qe, out.data(), qs);
            for (int i = 0; i < 2 * qs; ++i)
                QVERIFY(std::isfinite(out[i]));
            QVERIFY(std::isnan(out[2 * qs]) && std::isnan(out[2 * qs + 1]));
        }
    }

    void ignoraTamanhosInvalidos()
    {
        ProcessadorTempoPitch p(kTaxa);
        std::vector<float> in(64, 0.5f), out(64, 9.0f);
        p.processar(in.data(), -1, out.data(), 16);
        p.processar(in.data(), 16, out.data(), 0);
        p.processar(in.data(), 16, out.data(), -3);
        QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return v == 9.0f; }));
        QCOMPARE(p.estado().quadrosHistorico, 0);
    }

    // 30 s de trem de cliques: cada clique sai a x / r + latencia() (até 10 ms).
    void alinhamentoPelaLatencia_data()
    {
        QTest::addColumn<double>("razao");
        QTest::addColumn<int>("semitons");
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("0.8 +3") << 0.8 << 3;
        QTest::newRow("1.25 -2") << 1.25 << -2;
        QTest::newRow("2") << 2.0 << 0;
    }

    void alinhamentoPelaLatencia()
    {
        QFETCH(double, razao);
        QFETCH(int, semitons);
        ProcessadorTempoPitch p(kTaxa);
        p.configurar(semitons, false, razao);
        const long quadrosSaida = 30L * kTaxa;
        const long espacoEntrada = kTaxa / 2;
        const long quadrosEntrada = static_cast<long>(quadrosSaida * razao);
        const auto in = intercalado(quadrosEntrada, [&](long i) {
            return i % espacoEntrada == espacoEntrada / 2 ? 0.9f : 0.0f;
        });
        const auto out = canal(processarTudo(p, in, razao, quadrosSaida), 0);
        const double espacoSaida = espacoEntrada / razao;
        const long janela = static_cast<long>(std::min(0.4 * espacoSaida, 0.12 * kTaxa));
        double pior = 0;
        int medidos = 0;
        for (long x = espacoEntrada / 2; x < quadrosEntrada; x += espacoEntrada) {
            const double previsto = x / razao + p.latencia();
            if (previsto + janela >= quadrosSaida)
                break;
            // Centroide da energia em volta do previsto.
            double soma = 0, pond = 0;
            for (long i = static_cast<long>(previsto) - janela; i <= previsto + janela; ++i) {
                const double v = double(out[i]) * out[i];
                soma += v;
                pond += v * i;
            }
            QVERIFY2(soma > 0.01, qPrintable(QString("clique em %1 sumiu").arg(x)));
            pior = std::max(pior, std::abs(pond / soma - previsto));
            ++medidos;
        }
        QVERIFY(medidos >= 25);
        QVERIFY2(pior < 0.010 * kTaxa, qPrintable(QString("pior desvio %1 quadros").arg(pior)));
    }

    // Um trem de rajadas curtas (3 kHz, 5 ms, decaindo, como uma caixa) a cada 0,5 s,
    // entregue como o produtor entrega (blocos de até 2048 quadros de saída e a
    // latência jogada fora; blocos curtos e irregulares enquanto a decodificação
    // cresce): cada rajada sai uma vez só, inteira (95 % da energia a ±5 ms do pico)
    // e no lugar (pico a até 1 ms de x / r), com ou sem transposição.
    void ataquesInteirosNoLugar_data()
    {
        QTest::addColumn<double>("razao");
        QTest::addColumn<int>("semitons");
        QTest::addColumn<bool>("irregular");
        QTest::newRow("0.5") << 0.5 << 0 << false;
        QTest::newRow("0.5 +3") << 0.5 << 3 << false;
        QTest::newRow("0.8 -3") << 0.8 << -3 << false;
        QTest::newRow("1.25 +3") << 1.25 << 3 << false;
        QTest::newRow("2") << 2.0 << 0 << false;
        QTest::newRow("2 -3") << 2.0 << -3 << false;
        QTest::newRow("0.8 +2, blocos irregulares") << 0.8 << 2 << true;
        QTest::newRow("1.25, blocos irregulares") << 1.25 << 0 << true;
    }

    void ataquesInteirosNoLugar()
    {
        QFETCH(double, razao);
        QFETCH(int, semitons);
        QFETCH(bool, irregular);
        // Metade dos blocos irregulares é bem curta: um ataque achado num deles não
        // pode ser agendado pela razão arredondada desse bloco.
        std::mt19937 sorteio(17);
        std::uniform_int_distribution<long> curto(1, 24), longo(1, 2048);
        ProcessadorTempoPitch p(kTaxa);
        p.configurar(semitons, false, razao);
        const long espaco = kTaxa / 2;
        const long duracao = kTaxa * 5 / 1000;
        const long quadrosEntrada = 12 * espaco;
        const auto in = intercalado(quadrosEntrada, [&](long i) {
            const long fase = i % espaco - espaco / 2;
            if (fase < 0 || fase >= duracao)
                return 0.0f;
            const double t = double(fase) / kTaxa;
            return static_cast<float>(0.8 * std::exp(-t / 0.001) * std::sin(analise::kDoisPi * 3000.0 * t));
        });
        const long quadrosSaida = static_cast<long>(quadrosEntrada / razao);
        std::vector<float> out(2 * quadrosSaida), bloco, descarte(2 * 2048);
        long descartar = p.latencia(), processados = 0, lidos = 0, escritos = 0;
        while (escritos < quadrosSaida) {
            const long pedido = !irregular ? 2048 : (sorteio() % 2 ? curto(sorteio) : longo(sorteio));
            const long n = descartar > 0 ? std::min<long>(descartar, pedido) : std::min<long>(pedido, quadrosSaida - escritos);
            const long k = std::lround((processados + n) * razao) - std::lround(processados * razao);
            bloco.assign(2 * k, 0.0f);
            const long copiar = std::clamp<long>(quadrosEntrada - lidos, 0, k);
            std::copy(in.begin() + 2 * lidos, in.begin() + 2 * (lidos + copiar), bloco.begin());
            p.processar(bloco.data(), static_cast<int>(k), descartar > 0 ? descarte.data() : out.data() + 2 * escritos,
                        static_cast<int>(n));
            processados += n;
            lidos += k;
            if (descartar > 0)
                descartar -= n;
            else
                escritos += n;
        }
        const auto x = canal(out, 0);
        const long meia = static_cast<long>(espaco / razao / 2);
        const long cincoMs = kTaxa * 5 / 1000;
        int medidos = 0;
        for (long inicio = espaco / 2; inicio < quadrosEntrada; inicio += espaco) {
            const double previsto = (inicio + kTaxa / 12000.0) / razao;  // pico: 1/4 de período
            const long de = static_cast<long>(previsto) - meia, ate = static_cast<long>(previsto) + meia;
            if (de < 0 || ate > quadrosSaida)
                continue;
            const analise::Clique c = analise::medirClique(x, de, ate, cincoMs);
            const QString onde = QString("clique em %1").arg(inicio);
            QVERIFY2(c.total > 0.01, qPrintable(onde + " sumiu"));
            QVERIFY2(c.parte() >= 0.95, qPrintable(onde + QString(": %1 da energia perto do pico").arg(c.parte())));
            QVERIFY2(std::abs(c.pico - previsto) <= kTaxa / 1000,
                     qPrintable(onde + QString(": pico a %1 quadros do previsto").arg(c.pico - previsto)));
            ++medidos;
        }
        QVERIFY(medidos >= 10);
    }

    // Blocos irregulares não deixam emenda: o maior passo entre amostras de
    // uma senoide processada fica perto do da senoide ideal.
    void semDescontinuidadeNasBordas_data()
    {
        QTest::addColumn<double>("razao");
        QTest::addColumn<int>("semitons");
        QTest::newRow("1") << 1.0 << 0;
        QTest::newRow("0.7 +5") << 0.7 << 5;
        QTest::newRow("1.6 -4") << 1.6 << -4;
        QTest::newRow("4 +6") << 4.0 << 6;
        QTest::newRow("0.25 -6") << 0.25 << -6;
    }

    void semDescontinuidadeNasBordas()
    {
        QFETCH(double, razao);
        QFETCH(int, semitons);
        ProcessadorTempoPitch p(kTaxa);
        p.configurar(semitons, true, razao);
        const double f = 500.0, amp = 0.5;
        const long quadrosSaida = 3L * kTaxa;
        const auto in = intercalado(static_cast<long>(quadrosSaida * razao) + 1, [&](long i) {
            return static_cast<float>(amp * std::sin(analise::kDoisPi * f * i / kTaxa));
        });
        std::vector<float> out(2 * quadrosSaida);
        std::mt19937 sorteio(11);
        std::uniform_int_distribution<int> tamanho(1, 2048);
        long feitoS = 0, feitoE = 0;
        while (feitoS < quadrosSaida) {
            const int qs = static_cast<int>(std::min<long>(tamanho(sorteio), quadrosSaida - feitoS));
            const long alvo = std::lround((feitoS + qs) * razao);
            p.processar(in.data() + 2 * feitoE, static_cast<int>(alvo - feitoE), out.data() + 2 * feitoS, qs);
            feitoS += qs;
            feitoE = alvo;
        }
        const double fSaida = f * std::pow(2.0, semitons / 12.0);
        const double passoIdeal = amp * analise::kDoisPi * fSaida / kTaxa;
        double maior = 0;
        for (long i = kTaxa; i + 1 < quadrosSaida; ++i)
            maior = std::max(maior, double(std::abs(out[2 * (i + 1)] - out[2 * i])));
        QVERIFY2(maior < 1.1 * passoIdeal, qPrintable(QString("%1 contra %2").arg(maior).arg(passoIdeal)));
        QVERIFY(maior > 0.8 * passoIdeal);
    }

    // Pesos 1/L, 2/L ... L/L continuando de um bloco para o outro, depois 1: com a
    // saída velha em 0 e a nova em 1 a mistura é o próprio peso. Conferido em pontos
    // contados à mão, no passo constante de 1/L e na soma do cruzamento, (L + 1) / 2.
    void pesosDoCruzamento()
    {
        EstadoTempoPitch e;
        e.quadrosTransicao = 1920;
        const int qs = 700;
        for (auto& v : e.saida)
            v.assign(qs, 0.0f);
        for (auto& v : e.saidaTroca)
            v.assign(qs, 1.0f);
        std::vector<float> pesos;
        while (e.posicaoTransicao < 2 * e.quadrosTransicao) {
            for (int c = 0; c < 2; ++c)
                std::fill(e.saida[c].begin(), e.saida[c].end(), 0.0f);
            e.misturarTransicao(qs);
            for (int j = 0; j < qs; ++j) {
                QCOMPARE(e.saida[1][j], e.saida[0][j]);
                pesos.push_back(e.saida[0][j]);
            }
            e.posicaoTransicao += qs;
        }
        QCOMPARE(pesos[0], 1.0f / 1920.0f);
        QCOMPARE(pesos[959], 0.5f);
        QCOMPARE(pesos[1439], 0.75f);
        QCOMPARE(pesos[1918], 1919.0f / 1920.0f);
        QCOMPARE(pesos[1919], 1.0f);
        double soma = 0.0;
        for (int j = 0; j < 1920; ++j) {
            soma += pesos[j];
            if (j > 0 && std::abs(pesos[j] - pesos[j - 1] - 1.0 / 1920.0) > 1e-6)
                QFAIL(qPrintable(QStringLiteral("passo irregular no quadro %1").arg(j)));
        }
        QVERIFY2(std::abs(soma - 960.5) < 1e-3, qPrintable(QString::number(soma, 'f', 6)));
        for (std::size_t j = 1920; j < pesos.size(); ++j)
            QCOMPARE(pesos[j], 1.0f);
    }

    // Um pedido liga a troca no próximo bloco; ela dura L quadros e deixa o
    // novo esticador sozinho.
    void trocaCompleta()
    {
        ProcessadorTempoPitch p(kTaxa);
        p.configurar(3, false, 1.25);
        alimentar(p, 20, 512, 1.25);
        const EsticadorAudio* velho = p.estado().atual.get();
        p.definirPreservarFormantes(true);
        QVERIFY(!p.estado().proximo);  // só guarda o pedido
        alimentar(p, 1, 512, 1.25);
        QVERIFY(p.estado().proximo);
        QCOMPARE(p.estado().quadrosTransicao, 1920);
        QCOMPARE(p.estado().posicaoTransicao, 512);
        QVERIFY(p.estado().formantesAlvo);
        QVERIFY(!p.estado().formantesAtual);
        alimentar(p, 2, 512, 1.25);
        QVERIFY(p.estado().proximo);
        alimentar(p, 1, 512, 1.25);  // 2048 >= 1920
        QVERIFY(!p.estado().proximo);
        QVERIFY(p.estado().atual.get() != velho);
        QVERIFY(p.estado().formantesAtual);
        alimentar(p, 1, 512, 1.25);
        QVERIFY(!p.estado().proximo);
    }

    void pedirOValorCorrenteNaoFazNada()
    {
        ProcessadorTempoPitch p(kTaxa);
        p.configurar(2, true, 1.0);
        alimentar(p, 5, 1024);
        p.definirPreservarFormantes(true);
        alimentar(p, 1, 1024);
        QVERIFY(!p.estado().proximo);
        QVERIFY(p.estado().formantesAtual);
    }

    // Alternar duas vezes durante uma troca: ao fim dela começa a volta.
    void alternarDuasVezes()
    {
        ProcessadorTempoPitch p(kTaxa);
        p.configurar(-2, false, 0.8);
        alimentar(p, 10, 1000, 0.8);
        p.definirPreservarFormantes(true);
        alimentar(p, 1, 1000, 0.8);
        QVERIFY(p.estado().proximo && p.estado().formantesAlvo);
        p.definirPreservarFormantes(false);
        alimentar(p, 1, 1000, 0.8);  // 2000 >= 1920: a primeira troca termina
        QVERIFY(!p.estado().proximo);
        QVERIFY(p.estado().formantesAtual);
        alimentar(p, 1, 1000, 0.8);  // e a volta começa
        QVERIFY(p.estado().proximo);
        QVERIFY(!p.estado().formantesAlvo);
        alimentar(p, 1, 1000, 0.8);
        QVERIFY(!p.estado().proximo);
        QVERIFY(!p.estado().formantesAtual);
    }

    // Antes de qualquer entrada: prepara com nada e cruza do mesmo jeito.
    void trocaAntesDeQualquerEntrada()
    {
        ProcessadorTempoPitch p(kTaxa);
        p.configurar(4, false, 1.0);
        p.definirPreservarFormantes(true);
        QCOMPARE(p.estado().quadrosHistorico, 0);
        alimentar(p, 1, 1000);
        QVERIFY(p.estado().proximo);
        QCOMPARE(p.estado().posicaoTransicao, 1000);
        alimentar(p, 1, 1000);
        QVERIFY(!p.estado().proximo);
        QVERIFY(p.estado().formantesAtual);
    }

    // configurar() abandona a troca em andamento e esvazia o histórico.
    void configurarAbandonaTroca()
    {
        ProcessadorTempoPitch p(kTaxa);
        alimentar(p, 4, 1024);
        QCOMPARE(p.estado().quadrosHistorico, 4096);
        p.definirPreservarFormantes(true);
        alimentar(p, 1, 256);
        QVERIFY(p.estado().proximo);
        p.configurar(1, false, 1.5);
        QVERIFY(!p.estado().proximo);
        QCOMPARE(p.estado().quadrosHistorico, 0);
        QCOMPARE(p.estado().posicaoHistorico, 0);
        QCOMPARE(p.estado().posicaoTransicao, 0);
        QVERIFY(!p.estado().formantesAtual && !p.estado().formantesPedido);
        // O histórico é um anel: passa da capacidade sem crescer.
        alimentar(p, 30, 1024, 1.5);
        QCOMPARE(p.estado().quadrosHistorico, int(p.estado().historico[0].size()));
    }

    // Sem transposição e no tempo original os dois esticadores reconstroem a
    // entrada: a troca, preparada com o histórico, não deixa marca na saída.
    void trocaPreparadaEhTransparente()
    {
        const long quadros = 3L * kTaxa;
        const auto in = intercalado(quadros, [](long i) {
            return static_cast<float>(0.4 * std::sin(0.031 * i) + 0.2 * std::sin(0.17 * i + 1.0));
        });
        ProcessadorTempoPitch referencia(kTaxa);
        const auto esperado = processarTudo(referencia, in, 1.0, quadros, 500);

        ProcessadorTempoPitch p(kTaxa);
        std::vector<float> out(2 * quadros);
        for (long feito = 0; feito < quadros; feito += 500) {
            if (feito == 40 * 500)
                p.definirPreservarFormantes(true);
            p.processar(in.data() + 2 * feito, 500, out.data() + 2 * feito, 500);
        }
        QVERIFY(p.estado().formantesAtual);
        double pior = 0;
        for (long i = 0; i < 2 * quadros; ++i)
            pior = std::max(pior, double(std::abs(out[i] - esperado[i])));
        QVERIFY2(pior < 1e-3, qPrintable(QString::number(pior)));
        // E a saída é a entrada atrasada pela latência.
        const int l = p.latencia();
        for (long i = 2 * kTaxa; i < 2 * kTaxa + 1000; ++i)
            QVERIFY(std::abs(out[2 * i] - in[2 * (i - l)]) < 1e-3f);
    }

    // Depois de ver o maior bloco, nenhum processar() aloca: nem com blocos
    // irregulares, mudança de razão bloco a bloco ou qe = 0.
    void caminhoEstavelNaoAloca()
    {
        ProcessadorTempoPitch p(kTaxa);
        p.configurar(3, true, 1.25);
        std::vector<float> in(2 * 8192, 0.0f), out(2 * 2048);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = 0.3f * std::sin(0.013f * i) + 0.1f * std::sin(0.31f * i);
        p.processar(in.data(), 8192, out.data(), 2048);  // o maior bloco
        alimentar(p, 30, 1024, 1.25);
        std::mt19937 sorteio(3);
        std::uniform_int_distribution<int> tamanho(1, 2048);
        std::uniform_real_distribution<double> razao(0.25, 4.0);
        g_contarAlocacoes = true;
        ::operator delete(::operator new(16));  // o contador funciona
        g_contarAlocacoes = false;
        QCOMPARE(g_alocacoes.load(), 1L);
        g_alocacoes = 0;
        g_contarAlocacoes = true;
        for (int b = 0; b < 300; ++b) {
            const int qs = tamanho(sorteio);
            const int qe = b % 23 == 0 ? 0 : std::min(8192, static_cast<int>(qs * razao(sorteio)));
            p.processar(in.data(), qe, out.data(), qs);
        }
        g_contarAlocacoes = false;
        QCOMPARE(g_alocacoes.load(), 0L);
    }

    // Sinais extremos (quadrada em escala cheia, DC, silêncio e rajada, ruído)
    // com ajustes e blocos sorteados: a saída fica finita e limitada. As fases
    // livres do vocoder sobem o fator de crista (ruído e quadrada chegam a 2-3x
    // o pico de entrada); o limite pega ganhos descontrolados, não isso.
    void sinaisExtremosFicamLimitados()
    {
        std::mt19937 sorteio(5);
        std::uniform_int_distribution<int> tamanho(1, 2048), semitom(-6, 6), tipo(0, 3);
        std::uniform_real_distribution<double> razao(0.25, 4.0), ruido(-1.0, 1.0);
        ProcessadorTempoPitch p(kTaxa);
        std::vector<float> in(2 * 8192), out(2 * 2048);
        long t = 0;
        double pior = 0;
        for (int trecho = 0; trecho < 12; ++trecho) {
            const double r = razao(sorteio);
            p.configurar(semitom(sorteio), trecho % 2 == 0, r);
            const int forma = tipo(sorteio);
            for (int b = 0; b < 60; ++b) {
                const int qs = tamanho(sorteio);
                const int qe = std::min(8192, static_cast<int>(std::lround(qs * r)));
                for (int i = 0; i < qe; ++i, ++t) {
                    float v = 0.0f;
                    switch (forma) {
                    case 0: v = (t / 55) % 2 ? 1.0f : -1.0f; break;
                    case 1: v = 0.8f; break;
                    case 2: v = (t / 20000) % 2 ? static_cast<float>(ruido(sorteio)) : 0.0f; break;
                    default: v = static_cast<float>(ruido(sorteio)); break;
                    }
                    in[2 * i] = v;
                    in[2 * i + 1] = -v;
                }
                if (b == 30)
                    p.definirPreservarFormantes(trecho % 2 != 0);
                p.processar(in.data(), qe, out.data(), qs);
                for (int i = 0; i < 2 * qs; ++i) {
                    QVERIFY(std::isfinite(out[i]));
                    pior = std::max(pior, double(std::abs(out[i])));
                }
            }
        }
        QVERIFY2(pior < 4.0, qPrintable(QString::number(pior)));
    }

    // qe = 0 ainda entrega qs quadros: o que o esticador tinha pendente.
    void semEntradaEntregaOPendente()
    {
        ProcessadorTempoPitch p(kTaxa);
        // Entrada bastante para encher o histórico.
        alimentar(p, static_cast<int>(p.estado().historico[0].size() / 1024) + 2, 1024);
        std::vector<float> out(2 * 1024, std::nanf(""));
        float nada = 0.0f;
        p.processar(&nada, 0, out.data(), 1024);
        QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
        QVERIFY(analise::energia(out.data(), 2048) > 1.0);
        QCOMPARE(p.estado().quadrosHistorico, int(p.estado().historico[0].size()));
    }
};

QTEST_APPLESS_MAIN(TstProcessadorTempoPitch)
#include "tst_processador_tempo_pitch.moc"
