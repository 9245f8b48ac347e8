#include "audio/FormatoMotor.h"
#include "audio/Compasso.h"
#include "audio/GeradorClique.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

double avancoPorQuadro(double bpm, int unidade, int taxa)
{
    return unidade * bpm / (taxa * 60.0 * 4.0);
}

// Só a aritmética de fase, acumulada em double como no gerador: diz em que
// quadros começam tempos e meios tempos. O acúmulo pode deixar um limite um
// quadro depois do ideal (o meio do primeiro tempo a 120 BPM cai em 12001).
struct ReferenciaFase
{
    double fase = 1.0;
    bool meioTocado = false;
    qint64 quadro = 0;
    std::vector<qint64> tempos;
    std::vector<qint64> meios;

    void avancar(qint64 quadros, double k)
    {
        for (qint64 i = 0; i < quadros; ++i, ++quadro) {
            if (fase >= 1.0) {
                fase -= std::floor(fase);
                tempos.push_back(quadro);
                meioTocado = false;
            }
            if (!meioTocado && fase >= 0.5) {
                meioTocado = true;
                meios.push_back(quadro);
            }
            fase += k;
        }
    }
};

// Passagens por zero de um clique (troca de sinal entre amostras não nulas).
int passagensPorZero(const std::vector<float>& clique)
{
    int n = 0;
    float anterior = 0.0f;
    for (const float v : clique) {
        if (v == 0.0f)
            continue;
        if (anterior != 0.0f && (v > 0.0f) != (anterior > 0.0f))
            ++n;
        anterior = v;
    }
    return n;
}

// Gera `total` quadros em blocos de tamanhos variados (ciclando `tamanhos`),
// juntando o sinal esquerdo e as batidas com quadros absolutos.
struct Render
{
    std::vector<float> esquerdo;
    std::vector<BatidaBloco> batidas; // deslocamento = quadro absoluto
};

Render renderizar(GeradorClique& g, qint64 total, const std::vector<int>& tamanhos = {960})
{
    Render r;
    r.esquerdo.reserve(total);
    qint64 feito = 0;
    for (std::size_t j = 0; feito < total; ++j) {
        const int q = int(std::min<qint64>(tamanhos[j % tamanhos.size()], total - feito));
        const QAudioBuffer b = g.gerarBloco(q);
        if (b.frameCount() != q)
            qFatal("bloco com %d quadros em vez de %d", int(b.frameCount()), q);
        const float* s = b.constData<float>();
        for (int i = 0; i < q; ++i) {
            if (s[2 * i] != s[2 * i + 1])
                qFatal("canais diferentes no quadro %lld", feito + i);
            r.esquerdo.push_back(s[2 * i]);
        }
        for (BatidaBloco bb : g.batidas()) {
            if (bb.deslocamento < 0 || bb.deslocamento >= q)
                qFatal("deslocamento %d fora do bloco de %d", bb.deslocamento, q);
            bb.deslocamento += int(feito);
            r.batidas.push_back(bb);
        }
        feito += q;
    }
    return r;
}

// Verifica que o trecho a partir de `inicio` é o clique dado, e devolve falso
// com a mensagem do primeiro quadro diferente.
// `ate` corta a comparação onde outro clique começa (tempos mais curtos que o clique).
bool ehClique(const std::vector<float>& s, qint64 inicio, const std::vector<float>& clique,
              QString* motivo, qint64 ate = std::numeric_limits<qint64>::max())
{
    const double g = GeradorClique::nivelClique();
    const qint64 fim = std::min({inicio + qint64(clique.size()), qint64(s.size()), ate});
    for (qint64 i = 0; inicio + i < fim; ++i) {
        const float esperado = float(double(clique[i]) * g);
        if (s[inicio + i] != esperado) {
            *motivo = QStringLiteral("quadro %1: %2, esperado %3").arg(inicio + i).arg(s[inicio + i]).arg(esperado);
            return false;
        }
    }
    return true;
}

} // namespace

class TesteGeradorClique : public QObject
{
    Q_OBJECT

private slots:
    void cliquesSintetizados_data();
    void cliquesSintetizados();
    void primeirosTemposA120();
    void inativoListaAsMesmasBatidas();
    void dobrado_data();
    void dobrado();
    void limitesSeguemAFase_data();
    void limitesSeguemAFase();
    void mudancaDeAndamentoNaoReinicia();
    void lerCompasso_data();
    void lerCompasso();
    void compassoReduzidoAjustaProximoTempo();
    void definirAndamento_data();
    void definirAndamento();
    void posicionar_data();
    void posicionar();
    void saltarPara_data();
    void saltarPara();
    void quadrosAteTempo_data();
    void quadrosAteTempo();
    void quadrosAteTempoComFaseNoLimite();
    void blocoSemQuadros();
};

void TesteGeradorClique::cliquesSintetizados_data()
{
    QTest::addColumn<int>("taxa");
    QTest::addColumn<int>("n");
    QTest::newRow("48000 Hz") << 48000 << 576;
    QTest::newRow("44100 Hz") << 44100 << 529;
    QTest::newRow("100 Hz") << 100 << 2;
}

// Medido nas amostras: comprimento, extremos em zero, pico abaixo de 0,9 e a
// frequência pelas passagens por zero (em 12 ms, 14,4 ciclos a 1200 Hz e 21,6 a
// 1800 Hz). A 48 kHz, também amostras contadas à mão onde o seno vale ±1 (quartos de
// ciclo inteiros): envelope (1 - i/575)² × min(1, i/24) × 0,9.
void TesteGeradorClique::cliquesSintetizados()
{
    QFETCH(int, taxa);
    QFETCH(int, n);
    const GeradorClique g(formatoMotor(taxa));
    QCOMPARE(g.quadrosClique(), n);
    QCOMPARE(int(g.cliqueNormal().size()), n);
    QCOMPARE(int(g.cliqueAcento().size()), n);
    QCOMPARE(g.cliqueNormal().front(), 0.0f);
    QCOMPARE(g.cliqueAcento().front(), 0.0f);
    QCOMPARE(g.cliqueNormal().back(), 0.0f);
    QCOMPARE(g.cliqueAcento().back(), 0.0f);
    QVERIFY(std::fabs(GeradorClique::nivelClique() - 0.707946) < 1e-6);
    if (n <= 2)
        return;

    const struct
    {
        const std::vector<float>* clique;
        double frequencia;
    } cliques[] = {{&g.cliqueNormal(), 1200.0}, {&g.cliqueAcento(), 1800.0}};
    for (const auto& c : cliques) {
        float pico = 0.0f;
        for (const float v : *c.clique)
            pico = std::max(pico, std::fabs(v));
        QVERIFY2(pico > 0.75f && pico <= 0.9f, qPrintable(QString::number(pico)));
        const double medida = passagensPorZero(*c.clique) * taxa / (2.0 * n);
        QVERIFY2(std::fabs(medida / c.frequencia - 1.0) < 0.05, qPrintable(QString::number(medida)));
    }

    if (taxa == 48000) {
        const std::vector<float>& normal = g.cliqueNormal();
        const std::vector<float>& acento = g.cliqueAcento();
        QVERIFY(std::fabs(normal[10] - 0.362070f) < 1e-6f);  // 1/4 de ciclo, no ataque: (565/575)² × 10/24 × 0,9
        QVERIFY(std::fabs(normal[30] + 0.808537f) < 1e-6f);  // 3/4: -(545/575)² × 0,9
        QVERIFY(std::fabs(normal[50] - 0.750284f) < 1e-6f);  // 5/4: (525/575)² × 0,9
        QVERIFY(std::fabs(acento[20] + 0.698733f) < 1e-6f);  // 3/4, no ataque: -(555/575)² × 20/24 × 0,9
        QVERIFY(std::fabs(acento[40]) < 1e-6f);              // 3/2 ciclo: zero
        QVERIFY(std::fabs(acento[60] - 0.721974f) < 1e-6f);  // 9/4: (515/575)² × 0,9
    }
}

// 120 BPM, 4/4, 48 kHz: tempos a cada 24000 quadros; o tempo 1 soa o clique de
// 1800 Hz nos primeiros 576 quadros e o resto do tempo é zero exato.
void TesteGeradorClique::primeirosTemposA120()
{
    GeradorClique g(formatoMotor(48000));
    g.definirAtivo(true);

    const QAudioBuffer primeiro = g.gerarBloco(960);
    QCOMPARE(int(g.batidas().size()), 1);
    QCOMPARE(g.batidas().front(), (BatidaBloco{0, 1, 1}));
    const double nivel = GeradorClique::nivelClique();
    for (int i = 0; i < 576; ++i)
        QCOMPARE(primeiro.constData<float>()[2 * i], float(double(g.cliqueAcento()[i]) * nivel));

    // Blocos de 960: o tempo 2 cai no início do 26º bloco.
    for (int b = 1; b < 25; ++b) {
        g.gerarBloco(960);
        QVERIFY(g.batidas().empty());
    }
    const QAudioBuffer bloco25 = g.gerarBloco(960);
    QCOMPARE(int(g.batidas().size()), 1);
    QCOMPARE(g.batidas().front(), (BatidaBloco{0, 2, 1}));
    for (int i = 0; i < 576; ++i)
        QCOMPARE(bloco25.constData<float>()[2 * i], float(double(g.cliqueNormal()[i]) * nivel));

    GeradorClique outro(formatoMotor(48000));
    outro.definirAtivo(true);
    const Render r = renderizar(outro, 2 * 96000, {960, 333, 4096, 1});
    QCOMPARE(int(r.batidas.size()), 8);
    for (int m = 0; m < 8; ++m)
        QCOMPARE(r.batidas[m], (BatidaBloco{24000 * m, m % 4 + 1, quint64(m / 4 + 1)}));
    for (int i = 576; i < 24000; ++i) {
        if (r.esquerdo[i] != 0.0f)
            QFAIL(qPrintable(QStringLiteral("quadro %1 não é zero").arg(i)));
    }
    QString motivo;
    QVERIFY2(ehClique(r.esquerdo, 0, outro.cliqueAcento(), &motivo), qPrintable(motivo));
    QVERIFY2(ehClique(r.esquerdo, 24000, outro.cliqueNormal(), &motivo), qPrintable(motivo));
    QVERIFY2(ehClique(r.esquerdo, 96000, outro.cliqueAcento(), &motivo), qPrintable(motivo));
}

void TesteGeradorClique::inativoListaAsMesmasBatidas()
{
    GeradorClique ativo(formatoMotor(48000));
    GeradorClique mudo(formatoMotor(48000));
    ativo.definirAtivo(true);
    ativo.definirCompasso(QStringLiteral("3/4"));
    mudo.definirCompasso(QStringLiteral("3/4"));

    const std::vector<int> tamanhos = {1, 999, 4096, 37, 24000};
    const Render som = renderizar(ativo, 200000, tamanhos);
    const Render silencio = renderizar(mudo, 200000, tamanhos);
    QCOMPARE(silencio.batidas, som.batidas);
    QCOMPARE(mudo.compasso(), ativo.compasso());
    QVERIFY(std::all_of(silencio.esquerdo.begin(), silencio.esquerdo.end(), [](float s) { return s == 0.0f; }));
    QVERIFY(std::any_of(som.esquerdo.begin(), som.esquerdo.end(), [](float s) { return s != 0.0f; }));

    // Ligar no meio não muda a contagem.
    mudo.definirAtivo(true);
    ativo.gerarBloco(500);
    mudo.gerarBloco(500);
    QCOMPARE(mudo.batidas(), ativo.batidas());
}

void TesteGeradorClique::dobrado_data()
{
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<QList<bool>>("acentos"); // por clique, a partir do tempo 1
    QTest::newRow("4/4") << QStringLiteral("4/4") << QList<bool>{true, false, false, false, true, false, false, false};
    QTest::newRow("3/4") << QStringLiteral("3/4") << QList<bool>{true, false, false, true, false, false};
    QTest::newRow("6/8") << QStringLiteral("6/8")
                         << QList<bool>{true, false, false, false, false, false, true, false, false, false, false, false};
}

// Dobrado: um clique em cada tempo e em cada meio tempo; acento quando o
// número do clique no compasso é múltiplo dos tempos por compasso. As
// batidas listam só os tempos inteiros.
void TesteGeradorClique::dobrado()
{
    QFETCH(QString, compasso);
    QFETCH(QList<bool>, acentos);

    GeradorClique g(formatoMotor(48000));
    g.definirAtivo(true);
    g.definirDobrado(true);
    QVERIFY(g.definirCompasso(compasso));
    const int tempos = g.temposPorCompasso();
    const double k = avancoPorQuadro(120, g.unidadeTempo(), 48000);
    const qint64 total = qint64(std::llround(2 * tempos / k));

    ReferenciaFase ref;
    ref.avancar(total, k);
    const Render r = renderizar(g, total, {960, 7, 2048});

    QCOMPARE(int(r.batidas.size()), 2 * tempos);
    for (int m = 0; m < 2 * tempos; ++m) {
        QCOMPARE(qint64(r.batidas[m].deslocamento), ref.tempos[m]);
        QCOMPARE(r.batidas[m].tempo, m % tempos + 1);
    }

    // Inícios de clique em ordem: tempo, meio, tempo, meio...
    std::vector<qint64> inicios;
    for (std::size_t m = 0; m < ref.tempos.size(); ++m) {
        inicios.push_back(ref.tempos[m]);
        if (m < ref.meios.size())
            inicios.push_back(ref.meios[m]);
    }
    const double passoIdeal = 0.5 / k;
    std::vector<bool> soa(r.esquerdo.size(), false);
    for (std::size_t c = 0; c < inicios.size(); ++c) {
        // Cada clique a meio tempo do anterior, com no máximo um quadro de acúmulo.
        QVERIFY(std::fabs(inicios[c] - c * passoIdeal) <= 1.0);
        const bool acento = acentos[c % acentos.size()];
        QString motivo;
        QVERIFY2(ehClique(r.esquerdo, inicios[c], acento ? g.cliqueAcento() : g.cliqueNormal(), &motivo),
                 qPrintable(QStringLiteral("clique %1: %2").arg(c).arg(motivo)));
        for (int i = 0; i < g.quadrosClique() && inicios[c] + i < qint64(soa.size()); ++i)
            soa[inicios[c] + i] = true;
    }
    for (std::size_t i = 0; i < soa.size(); ++i) {
        if (!soa[i] && r.esquerdo[i] != 0.0f)
            QFAIL(qPrintable(QStringLiteral("som fora de clique no quadro %1").arg(i)));
    }
}

void TesteGeradorClique::limitesSeguemAFase_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<int>("taxa");
    QTest::newRow("120 4/4 48 kHz") << 120.0 << QStringLiteral("4/4") << 48000;
    QTest::newRow("120 6/8 48 kHz") << 120.0 << QStringLiteral("6/8") << 48000;
    QTest::newRow("97 4/4 48 kHz") << 97.0 << QStringLiteral("4/4") << 48000;
    QTest::newRow("133,7 7/8 44,1 kHz") << 133.7 << QStringLiteral("7/8") << 44100;
    QTest::newRow("1000 32/32 48 kHz") << 1000.0 << QStringLiteral("32/32") << 48000;
    QTest::newRow("40 5/2 96 kHz") << 40.0 << QStringLiteral("5/2") << 96000;
}

// Em qualquer andamento e compasso, o tempo n começa exatamente no quadro que
// a aritmética de fase dá (no máximo um quadro depois do ideal), qualquer que
// seja o tamanho dos blocos.
void TesteGeradorClique::limitesSeguemAFase()
{
    QFETCH(double, bpm);
    QFETCH(QString, compasso);
    QFETCH(int, taxa);

    GeradorClique g(formatoMotor(taxa));
    g.definirAtivo(true);
    QVERIFY(g.definirAndamento(bpm));
    QVERIFY(g.definirCompasso(compasso));
    const double k = avancoPorQuadro(bpm, g.unidadeTempo(), taxa);
    const qint64 total = qint64(std::llround(3 * g.temposPorCompasso() / k)) + 10;

    ReferenciaFase ref;
    ref.avancar(total, k);
    const Render r = renderizar(g, total, {512, 1, 3000, 441});
    QCOMPARE(r.batidas.size(), ref.tempos.size());
    for (std::size_t m = 0; m < ref.tempos.size(); ++m) {
        QCOMPARE(qint64(r.batidas[m].deslocamento), ref.tempos[m]);
        QVERIFY(std::fabs(ref.tempos[m] - m / k) <= 1.0);
        QCOMPARE(r.batidas[m].tempo, int(m % g.temposPorCompasso()) + 1);
        QCOMPARE(r.batidas[m].compasso, quint64(m / g.temposPorCompasso() + 1));
        QString motivo;
        const auto& clique = (m % g.temposPorCompasso()) == 0 ? g.cliqueAcento() : g.cliqueNormal();
        const qint64 proximo = m + 1 < ref.tempos.size() ? ref.tempos[m + 1] : total;
        QVERIFY2(ehClique(r.esquerdo, ref.tempos[m], clique, &motivo, proximo), qPrintable(motivo));
    }
}

// Andamento e compasso mudam entre blocos e valem a partir do próximo, sem
// reiniciar fase nem contagem.
void TesteGeradorClique::mudancaDeAndamentoNaoReinicia()
{
    GeradorClique g(formatoMotor(48000));
    ReferenciaFase ref;
    g.gerarBloco(30000); // tempo 1 e 2 do compasso 1
    ref.avancar(30000, avancoPorQuadro(120, 4, 48000));
    QVERIFY(g.definirAndamento(60));
    g.gerarBloco(150000);
    ref.avancar(150000, avancoPorQuadro(60, 4, 48000));

    // 30000 quadros deixaram 1/4 de tempo feito; a 60 BPM faltam 36000.
    const std::vector<BatidaBloco>& b = g.batidas();
    QCOMPARE(int(b.size()), 3);
    QCOMPARE(qint64(b[0].deslocamento) + 30000, ref.tempos[2]);
    QVERIFY(std::abs(b[0].deslocamento - 36000) <= 1);
    QCOMPARE(b[0], (BatidaBloco{b[0].deslocamento, 3, 1}));
    QCOMPARE(b[1].tempo, 4);
    QCOMPARE(b[2], (BatidaBloco{b[2].deslocamento, 1, 2}));
    QVERIFY(std::abs(b[1].deslocamento - b[0].deslocamento - 48000) <= 1);
}

void TesteGeradorClique::lerCompasso_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("aceito");
    QTest::addColumn<int>("tempos");
    QTest::addColumn<int>("unidade");
    QTest::newRow("4/4") << "4/4" << true << 4 << 4;
    QTest::newRow("7/8") << "7/8" << true << 7 << 8;
    QTest::newRow("32/32") << "32/32" << true << 32 << 32;
    QTest::newRow("1/1") << "1/1" << true << 1 << 1;
    QTest::newRow("6/8 com espaços") << " 6 / 8 " << true << 6 << 8;
    QTest::newRow("5/6") << "5/6" << false << 0 << 0;
    QTest::newRow("0/4") << "0/4" << false << 0 << 0;
    QTest::newRow("33/4") << "33/4" << false << 0 << 0;
    QTest::newRow("3/64") << "3/64" << false << 0 << 0;
    QTest::newRow("3/0") << "3/0" << false << 0 << 0;
    QTest::newRow("-4/4") << "-4/4" << false << 0 << 0;
    QTest::newRow("4") << "4" << false << 0 << 0;
    QTest::newRow("4/4/4") << "4/4/4" << false << 0 << 0;
    QTest::newRow("4/") << "4/" << false << 0 << 0;
    QTest::newRow("/4") << "/4" << false << 0 << 0;
    QTest::newRow("vazio") << "" << false << 0 << 0;
    QTest::newRow("x/4") << "x/4" << false << 0 << 0;
    QTest::newRow("3.0/4") << "3.0/4" << false << 0 << 0;
}

// A leitura comum e o gerador aceitam e recusam os mesmos textos; recusado,
// o compasso anterior fica.
void TesteGeradorClique::lerCompasso()
{
    QFETCH(QString, texto);
    QFETCH(bool, aceito);
    QFETCH(int, tempos);
    QFETCH(int, unidade);

    const std::optional<Compasso> lido = ::lerCompasso(texto);
    QCOMPARE(lido.has_value(), aceito);

    GeradorClique g(formatoMotor(48000));
    QVERIFY(g.definirCompasso(QStringLiteral("5/16")));
    QCOMPARE(g.definirCompasso(texto), aceito);
    if (aceito) {
        QCOMPARE(lido->temposPorCompasso, tempos);
        QCOMPARE(lido->unidadeTempo, unidade);
        QCOMPARE(g.temposPorCompasso(), tempos);
        QCOMPARE(g.unidadeTempo(), unidade);
    } else {
        QCOMPARE(g.temposPorCompasso(), 5);
        QCOMPARE(g.unidadeTempo(), 16);
    }
}

void TesteGeradorClique::compassoReduzidoAjustaProximoTempo()
{
    GeradorClique g(formatoMotor(48000));
    g.posicionar(0, 3.0);
    QCOMPARE(g.proximoTempo(), 3);
    QVERIFY(g.definirCompasso(QStringLiteral("3/4")));
    QCOMPARE(g.proximoTempo(), 0);
    g.gerarBloco(10);
    QCOMPARE(int(g.batidas().size()), 1);
    // O tempo 4 do compasso 1 deixou de existir: começa o compasso 2.
    QCOMPARE(g.batidas().front(), (BatidaBloco{0, 1, 2}));
}

void TesteGeradorClique::definirAndamento_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<bool>("retorno");
    QTest::addColumn<double>("resultado");
    QTest::newRow("1000") << 1000.0 << true << 1000.0;
    QTest::newRow("60,5") << 60.5 << true << 60.5;
    QTest::newRow("0") << 0.0 << true << 90.0;
    QTest::newRow("negativo") << -10.0 << true << 90.0;
    QTest::newRow("1000,5") << 1000.5 << true << 90.0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false << 90.0;
    QTest::newRow("infinito") << std::numeric_limits<double>::infinity() << false << 90.0;
}

void TesteGeradorClique::definirAndamento()
{
    QFETCH(double, bpm);
    QFETCH(bool, retorno);
    QFETCH(double, resultado);
    GeradorClique g(formatoMotor(48000));
    QVERIFY(g.definirAndamento(90));
    QCOMPARE(g.definirAndamento(bpm), retorno);
    QCOMPARE(g.andamento(), resultado);
}

void TesteGeradorClique::posicionar_data()
{
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<bool>("dobrado");
    QTest::addColumn<quint64>("c");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("faseInicial"); // fase que a posição deixa
    QTest::addColumn<int>("tempo");          // primeiro tempo listado
    QTest::addColumn<quint64>("barra");      // e seu compasso
    QTest::addColumn<qint64>("ateTempo");    // quadrosAteTempo(0) logo depois

    QTest::newRow("(0, 0)") << "4/4" << false << quint64(0) << 0.0 << 1.0 << 1 << quint64(1) << qint64(0);
    QTest::newRow("(2, 1)") << "4/4" << false << quint64(2) << 1.0 << 1.0 << 2 << quint64(3) << qint64(0);
    QTest::newRow("(2, 1,5) dobrado") << "4/4" << true << quint64(2) << 1.5 << 0.5 << 3 << quint64(3) << qint64(12000);
    QTest::newRow("(0, 0,75)") << "4/4" << false << quint64(0) << 0.75 << 0.75 << 2 << quint64(1) << qint64(6000);
    QTest::newRow("(0, 7) limitado ao fim") << "4/4" << false << quint64(0) << 7.0 << 1.0 - 1e-9 << 1 << quint64(2) << qint64(0);
    QTest::newRow("(5, 2,25) em 3/4") << "3/4" << false << quint64(5) << 2.25 << 0.25 << 1 << quint64(7) << qint64(18000);
    QTest::newRow("tempo negativo") << "4/4" << false << quint64(4) << -3.0 << 1.0 << 1 << quint64(5) << qint64(0);
    QTest::newRow("quase no tempo") << "4/4" << false << quint64(1) << 2.0000001 << 1.0 << 3 << quint64(2) << qint64(0);
}

// Depois de posicionar nenhum clique soa até o próximo tempo (nem o meio
// tempo já passado de um metrônomo dobrado), e os compassos listados contam de 1.
void TesteGeradorClique::posicionar()
{
    QFETCH(QString, compasso);
    QFETCH(bool, dobrado);
    QFETCH(quint64, c);
    QFETCH(double, t);
    QFETCH(double, faseInicial);
    QFETCH(int, tempo);
    QFETCH(quint64, barra);
    QFETCH(qint64, ateTempo);

    GeradorClique g(formatoMotor(48000));
    g.definirAtivo(true);
    g.definirDobrado(dobrado);
    QVERIFY(g.definirCompasso(compasso));
    g.gerarBloco(100); // um clique soando, que posicionar cala
    g.posicionar(c, t);
    QVERIFY(g.batidas().empty());
    QCOMPARE(g.fase(), faseInicial);
    QCOMPARE(g.quadrosAteTempo(0), ateTempo);

    const double k = avancoPorQuadro(120, g.unidadeTempo(), 48000);
    ReferenciaFase ref;
    ref.fase = faseInicial;
    ref.meioTocado = faseInicial >= 0.5 && faseInicial < 1.0;
    ref.avancar(30000, k);
    QVERIFY(!ref.tempos.empty());
    const qint64 primeiro = ref.tempos.front();
    QVERIFY(std::abs(primeiro - ateTempo) <= 1);

    const Render r = renderizar(g, 30000);
    QVERIFY(!r.batidas.empty());
    QCOMPARE(r.batidas.front(), (BatidaBloco{int(primeiro), tempo, barra}));
    for (qint64 i = 0; i < primeiro; ++i) {
        if (r.esquerdo[i] != 0.0f)
            QFAIL(qPrintable(QStringLiteral("som antes do primeiro tempo, quadro %1").arg(i)));
    }
    const bool acento = dobrado ? (2 * (tempo - 1)) % g.temposPorCompasso() == 0 : tempo == 1;
    QString motivo;
    QVERIFY2(ehClique(r.esquerdo, primeiro, acento ? g.cliqueAcento() : g.cliqueNormal(), &motivo),
             qPrintable(motivo));
}

void TesteGeradorClique::saltarPara_data()
{
    QTest::addColumn<quint64>("c");
    QTest::addColumn<double>("t");
    QTest::addColumn<bool>("naBatida");
    QTest::addColumn<int>("tempo");     // próximo tempo listado
    QTest::addColumn<quint64>("barra"); // e seu compasso

    QTest::newRow("tempo 1") << quint64(8) << 0.0 << true << 1 << quint64(9);
    QTest::newRow("tempo 3") << quint64(8) << 2.0 << true << 3 << quint64(9);
    QTest::newRow("além do compasso") << quint64(8) << 9.0 << true << 4 << quint64(9);
    QTest::newRow("entre 2 e 3") << quint64(8) << 1.4 << false << 3 << quint64(9);
    QTest::newRow("entre 4 e 1") << quint64(8) << 3.5 << false << 1 << quint64(10);
}

// O salto cai num limite de tempo: na batida o próximo quadro começa o tempo
// pedido; o clique que já soava continua, e as batidas do bloco ficam.
void TesteGeradorClique::saltarPara()
{
    QFETCH(quint64, c);
    QFETCH(double, t);
    QFETCH(bool, naBatida);
    QFETCH(int, tempo);
    QFETCH(quint64, barra);

    GeradorClique g(formatoMotor(48000));
    g.definirAtivo(true);
    g.gerarBloco(100); // tempo 1 soando
    const std::vector<BatidaBloco> antes = g.batidas();
    const double fase = g.fase();
    g.saltarPara(c, t);
    QCOMPARE(g.batidas(), antes);
    QCOMPARE(g.fase(), naBatida ? 1.0 : fase);

    const Render r = renderizar(g, 30000);
    QVERIFY(!r.batidas.empty());
    QCOMPARE(r.batidas.front().tempo, tempo);
    QCOMPARE(r.batidas.front().compasso, barra);
    if (naBatida) {
        QCOMPARE(r.batidas.front().deslocamento, 0);
    } else {
        // O clique do tempo 1 segue do quadro 100 em diante.
        std::vector<float> resto(g.cliqueAcento().begin() + 100, g.cliqueAcento().end());
        QString motivo;
        QVERIFY2(ehClique(r.esquerdo, 0, resto, &motivo), qPrintable(motivo));
    }
}

void TesteGeradorClique::quadrosAteTempo_data()
{
    QTest::addColumn<double>("tempoInicial"); // posicionar(0, tempoInicial)
    QTest::addColumn<double>("alvo");
    QTest::addColumn<qint64>("quadros");
    QTest::newRow("no tempo, alvo 0") << 0.0 << 0.0 << qint64(0);
    QTest::newRow("1/4 antes do tempo") << 0.75 << 0.0 << qint64(6000);
    QTest::newRow("até o meio") << 0.25 << 0.5 << qint64(6000);
    QTest::newRow("alvo com parte inteira") << 0.25 << 3.5 << qint64(6000);
    QTest::newRow("alvo igual à fase") << 1.25 << 0.25 << qint64(0);
    QTest::newRow("alvo já passado") << 0.25 << 0.1 << qint64(20400);
    QTest::newRow("no tempo, alvo no meio") << 2.0 << 0.5 << qint64(12000);
}

void TesteGeradorClique::quadrosAteTempo()
{
    QFETCH(double, tempoInicial);
    QFETCH(double, alvo);
    QFETCH(qint64, quadros);
    GeradorClique g(formatoMotor(48000));
    g.posicionar(0, tempoInicial);
    QCOMPARE(g.quadrosAteTempo(alvo), quadros);
}

// Quando um bloco termina com fase >= 1 o próximo tempo começa no quadro
// seguinte: até ele faltam 0 quadros, não um tempo inteiro, também quando a
// fase passou um pouco do limite (duração de tempo fracionária).
void TesteGeradorClique::quadrosAteTempoComFaseNoLimite()
{
    GeradorClique g(formatoMotor(48000));
    QVERIFY(g.definirAndamento(97)); // 29690,72 quadros por tempo
    g.gerarBloco(1);
    for (int i = 0; i < 40000 && g.fase() < 1.0; ++i)
        g.gerarBloco(1);
    QVERIFY(g.fase() >= 1.0);
    QVERIFY(g.fase() - 1.0 > 1e-9);
    QCOMPARE(g.quadrosAteTempo(0), qint64(0));

    const double passou = g.fase() - 1.0;
    const double porTempo = 48000 * 60.0 / 97.0;
    QCOMPARE(g.quadrosAteTempo(0.5), qint64(std::llround((0.5 - passou) * porTempo)));

    g.gerarBloco(1);
    QCOMPARE(int(g.batidas().size()), 1);
    QCOMPARE(g.batidas().front(), (BatidaBloco{0, 2, 1}));
}

void TesteGeradorClique::blocoSemQuadros()
{
    GeradorClique g(formatoMotor(48000));
    g.gerarBloco(10);
    QCOMPARE(int(g.batidas().size()), 1);
    QVERIFY(!g.gerarBloco(0).isValid());
    QVERIFY(g.batidas().empty());
    QCOMPARE(g.compasso(), quint64(1));

    // Fora do formato do motor o bloco sai mudo, mas o relógio anda igual.
    QAudioFormat mono = formatoMotor(48000);
    mono.setChannelCount(1);
    GeradorClique semEstereo(mono);
    semEstereo.definirAtivo(true);
    const QAudioBuffer b = semEstereo.gerarBloco(1000);
    QCOMPARE(b.frameCount(), 1000);
    QCOMPARE(b.format(), mono);
    QCOMPARE(int(semEstereo.batidas().size()), 1);
    const float* s = b.constData<float>();
    QVERIFY(std::all_of(s, s + 1000, [](float v) { return v == 0.0f; }));
}

QTEST_GUILESS_MAIN(TesteGeradorClique)
#include "tst_gerador_clique.moc"
