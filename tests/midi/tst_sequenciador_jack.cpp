// O sequenciador de verdade no servidor JACK de teste: bus e sequenciador na thread
// "reproducaoAudio", o clique gravado das nossas portas e as notas recebidas por um
// cliente JACK, os dois no relógio de quadros do servidor. Cada Note On cai no
// clique da sua batida; um salto para dentro de uma nota longa a persegue; o Stop
// não deixa nada soando.
#include "midi/BancadaSequenciadorJack.h"

#include "audio/BusMasterAudio.h"
#include "midi/SequenciadorMidi.h"

#include <QJsonObject>
#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <map>

namespace {

using Nota = BancadaSequenciadorJack::NotaRecebida;

// O clique mais próximo de um quadro (índice em ataques).
int cliqueMaisProximo(const std::vector<qint64>& ataques, qint64 quadro)
{
    int melhor = -1;
    for (int i = 0; i < int(ataques.size()); ++i)
        if (melhor < 0 || std::abs(ataques[std::size_t(i)] - quadro) < std::abs(ataques[std::size_t(melhor)] - quadro))
            melhor = i;
    return melhor;
}

// Toda nota ligada foi desligada depois, uma vez para cada On.
QString algumaSoando(const std::vector<Nota>& notas)
{
    std::map<int, int> soando;
    for (const Nota& n : notas)
        soando[n.nota] += n.ligar ? 1 : -1;
    for (const auto& [nota, conta] : soando)
        if (conta != 0)
            return QStringLiteral("a nota %1 ficou com %2 On sem Off").arg(nota).arg(conta);
    return {};
}

} // namespace

class TstSequenciadorJack : public QObject
{
    Q_OBJECT

    std::unique_ptr<BancadaSequenciadorJack> bancada;

    // Espera até `n` notas chegarem ao cliente (ou o prazo, num servidor carregado).
    void esperarNotas(int n, int prazoMs)
    {
        QDeadlineTimer prazo(prazoMs);
        while (int(bancada->notasRecebidas().size()) < n && !prazo.hasExpired())
            QTest::qWait(20);
    }

private slots:
    void initTestCase()
    {
        bancada = std::make_unique<BancadaSequenciadorJack>(90);
        QString erro;
        QVERIFY2(bancada->preparar(&erro), qPrintable(erro));
    }
    void cleanupTestCase() { bancada.reset(); }

    void cadaNotaNoCliqueDaSuaBatida()
    {
        // 16 compassos a 120 BPM com uma nota em cada batida, da batida 1 (a 0 é o
        // início da execução, que só se alcança por perseguição) à 64.
        QString erro;
        QVERIFY2(bancada->tocar(120.0, BancadaSequenciadorJack::notasNasBatidas(1, 64, 30), &erro), qPrintable(erro));
        esperarNotas(128, 60000);
        QTest::qWait(300);
        bancada->parar();

        const std::vector<qint64> ataques = bancada->ataquesClique();
        const std::vector<Nota> notas = bancada->notasRecebidas();
        QVERIFY2(ataques.size() >= 65, qPrintable(QString::number(ataques.size())));
        std::vector<Nota> ligadas;
        std::copy_if(notas.begin(), notas.end(), std::back_inserter(ligadas), [](const Nota& n) { return n.ligar; });
        QCOMPARE(int(ligadas.size()), 64);
        const qint64 periodo = bancada->periodo();
        std::vector<double> atrasosMs;
        for (int b = 1; b <= 64; ++b) {
            const Nota& n = ligadas[std::size_t(b - 1)];
            QCOMPARE(n.nota, 30 + b);
            const int clique = cliqueMaisProximo(ataques, n.quadro);
            const qint64 atraso = n.quadro - ataques[std::size_t(clique)];
            QVERIFY2(clique == b, qPrintable(QStringLiteral("a nota da batida %1 caiu perto do clique %2").arg(b).arg(clique)));
            QVERIFY2(atraso >= -periodo, qPrintable(QStringLiteral("batida %1: %2 quadros antes do clique").arg(b).arg(-atraso)));
            atrasosMs.push_back(atraso * 1000.0 / bancada->taxa());
        }
        std::sort(atrasosMs.begin(), atrasosMs.end());
        qInfo("Note On − clique: mínimo %.2f ms, mediana %.2f ms, máximo %.2f ms; período %lld quadros, "
              "latência de saída %.2f ms",
              atrasosMs.front(), atrasosMs[atrasosMs.size() / 2], atrasosMs.back(), periodo,
              bancada->latenciaStream() * 1000.0);
        QCOMPARE(int(std::count_if(notas.begin(), notas.end(), [](const Nota& n) { return !n.ligar; })), 64);
        const QString soando = algumaSoando(notas);
        QVERIFY2(soando.isEmpty(), qPrintable(soando));
    }

    void saltoParaDentroDeUmaNotaLongaAPersegue()
    {
        // Notas curtas nas batidas 1 a 40 e uma longa da batida 20 à 28. Depois da
        // batida 6, um salto para a batida 22 (compasso 5, tempo 2, contados de 0).
        constexpr int base = 30;
        constexpr int longa = 110;
        QJsonArray notas = BancadaSequenciadorJack::notasNasBatidas(1, 40, base);
        notas.append(QJsonObject{{"inicio", 20 * 960}, {"duracao", 8 * 960}, {"nota", longa}, {"velocidade", 90}});
        QString erro;
        QVERIFY2(bancada->tocar(120.0, notas, &erro), qPrintable(erro));
        esperarNotas(11, 30000);   // até o On da batida 6
        bool agendado = false;
        bancada->naThread([&] {
            agendado = bancada->bus()->agendarSalto(22 * 24000, 5, 2.0, {});
            if (agendado)
                bancada->sequenciador()->saltoAgendado();
        });
        QVERIFY(agendado);
        // Quatro batidas depois do salto a nota longa ainda soa: o Stop a solta.
        QTest::qWait(2600);
        bancada->parar();

        const std::vector<Nota> recebidas = bancada->notasRecebidas();
        std::vector<int> ligadas;
        for (const Nota& n : recebidas)
            if (n.ligar)
                ligadas.push_back(n.nota);
        const auto chegada = std::find(ligadas.begin(), ligadas.end(), base + 22);
        QVERIFY2(chegada != ligadas.end() && chegada != ligadas.begin(), "o salto não chegou à batida 22");
        // Antes do salto, as batidas em ordem desde a 1; nenhuma nota da linha do tempo
        // antiga depois do ponto do salto; então a perseguição no alvo (a curta da batida
        // 22 e a longa, na ordem das notas) e as batidas seguintes.
        const int ultimaAntes = *(chegada - 1) - base;
        std::vector<int> esperado;
        for (int b = 1; b <= ultimaAntes; ++b)
            esperado.push_back(base + b);
        esperado.push_back(base + 22);
        esperado.push_back(longa);
        for (int b = 23; esperado.size() < ligadas.size(); ++b)
            esperado.push_back(base + b);
        QCOMPARE(ligadas, esperado);
        QVERIFY2(ultimaAntes >= 6 && ultimaAntes <= 9, qPrintable(QString::number(ultimaAntes)));
        QVERIFY2(ligadas.size() >= esperado.size() && ligadas.back() >= base + 24,
                 qPrintable(QString::number(ligadas.back() - base)));

        // A perseguição sai no primeiro turno depois de o salto ser ouvido: perto do
        // clique da batida 22, o anterior ao da batida 23 (que sai na hora).
        const std::vector<qint64> ataques = bancada->ataquesClique();
        const auto nota = [&](int altura) {
            return *std::find_if(recebidas.begin(), recebidas.end(),
                                 [altura](const Nota& n) { return n.ligar && n.nota == altura; });
        };
        const int clique23 = cliqueMaisProximo(ataques, nota(base + 23).quadro);
        QVERIFY(clique23 > 0);
        const qint64 atraso = nota(longa).quadro - ataques[std::size_t(clique23 - 1)];
        QVERIFY2(atraso >= -bancada->periodo() && atraso <= bancada->taxa() * 40 / 1000,
                 qPrintable(QStringLiteral("perseguição %1 quadros depois do clique do alvo").arg(atraso)));

        const QString soando = algumaSoando(recebidas);
        QVERIFY2(soando.isEmpty(), qPrintable(soando));
    }
};

QTEST_GUILESS_MAIN(TstSequenciadorJack)
#include "tst_sequenciador_jack.moc"
