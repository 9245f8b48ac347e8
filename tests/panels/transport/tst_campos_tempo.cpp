// Campos de BPM e compasso do transporte e o TAP, com relógio manual.

#include "panels/transport/CamposTempoTransporte.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <memory>

// Drives CamposTempoTransporte through its public calls and checks the field text, the parsed
// values and the emitted signals. The component takes its time from a lambda over m_agora, so the
// tests set the gap between taps exactly and never sleep. init() builds a new bar and component
// before each data row and cleanup() destroys them, so no tap series or value passes from one row
// to the next. The functions ending in _data hold inputs and expected results, and Qt Test feeds
// them row by row to the slot of the same name.
class TstCamposTempo : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void estadoInicial();
    void tap_data();
    void tap();
    void somenteOsUltimosOitoIntervalos();
    void definirBpm_data();
    void definirBpm();
    void definirBpmInvalidoReiniciaOTap();
    void bpmLidoNoLocaleC_data();
    void bpmLidoNoLocaleC();
    void definirCompasso_data();
    void definirCompasso();
    void edicaoTerminada();

private:
    // Milliseconds seen by the component. It moves only when a test assigns to it, so every
    // interval is exact.
    qint64 m_agora = 0;
    std::unique_ptr<QWidget> m_barra;
    // Built with m_barra as its parent and never deleted by the tests, so it must not be used once
    // m_barra is reset.
    CamposTempoTransporte* m_campos = nullptr;
};

void TstCamposTempo::init()
{
    // O BPM é sempre texto com ponto, mesmo num idioma de vírgula decimal.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_agora = 50000;
    m_barra = std::make_unique<QWidget>();
    m_campos = new CamposTempoTransporte(m_barra.get());
    // The lambda reads m_agora at each call, so later changes are seen without setting the clock
    // again.
    m_campos->definirRelogio([this] { return m_agora; });
}

void TstCamposTempo::cleanup()
{
    m_barra.reset();
    m_campos = nullptr;
    // The default locale belongs to the whole process, so it has to be put back after each test.
    QLocale::setDefault(QLocale::c());
}

void TstCamposTempo::estadoInicial()
{
    QLineEdit* bpm = m_campos->campoBpm();
    QLineEdit* compasso = m_campos->campoCompasso();
    QCOMPARE(bpm->parent(), m_barra.get());
    QCOMPARE(bpm->objectName(), QStringLiteral("bpmTransporte"));
    QCOMPARE(bpm->text(), QStringLiteral("120"));
    QCOMPARE(m_campos->bpm(), 120.0);
    QVERIFY(bpm->isReadOnly());
    QCOMPARE(bpm->size(), QSize(64, 24));
    QCOMPARE(bpm->toolTip(), QStringLiteral("BPM do transporte. O TAP altera somente este valor."));
    QCOMPARE(compasso->text(), QStringLiteral("4/4"));
    QCOMPARE(m_campos->textoCompasso(), QStringLiteral("4/4"));
    QVERIFY(compasso->isReadOnly());
    QCOMPARE(compasso->size(), QSize(46, 24));
    QCOMPARE(compasso->toolTip(), QString::fromUtf8("Compasso do metrônomo. Não altera a música na tabela."));
    QCOMPARE(compasso->styleSheet(), bpm->styleSheet());
    QVERIFY(compasso->validator());
}

void TstCamposTempo::tap_data()
{
    // Instantes dos toques (ms desde o primeiro) e o BPM mostrado depois de
    // cada toque ("" = nada mudou, o campo continua no valor anterior).
    QTest::addColumn<QList<qint64>>("toques");
    QTest::addColumn<QStringList>("mostrado");
    QTest::addColumn<int>("emissoes");

    // Four taps give three signals: the first only arms the series, and each later one announces
    // its result even when the BPM stays at 120.
    QTest::newRow("120 estável") << QList<qint64>{0, 500, 1000, 1500}
                                 << QStringList{"120", "120", "120", "120"} << 3;
    // The intervals are averaged, not the BPMs: 60000/480 = 125, then (480 + 520)/2 = 500 ms gives
    // 120.
    QTest::newRow("480 e 520") << QList<qint64>{0, 480, 1000} << QStringList{"120", "125", "120"} << 2;
    QTest::newRow("700 arredonda 85.71") << QList<qint64>{0, 700} << QStringList{"120", "86"} << 1;
    // A tap that comes too soon does not become the new reference. The tap at 500 is measured from
    // 0 and gives 120; measured from 99 it would be 401 ms, shown as 150.
    QTest::newRow("99 ignorado") << QList<qint64>{0, 99, 500} << QStringList{"120", "120", "120"} << 1;
    // Both limits are inclusive: 60000/100 = 600 here and 60000/2500 = 24 in the next row.
    QTest::newRow("exatos 100") << QList<qint64>{0, 100} << QStringList{"120", "600"} << 1;
    QTest::newRow("exatos 2500") << QList<qint64>{0, 2500} << QStringList{"120", "24"} << 1;
    QTest::newRow("2501 nova série") << QList<qint64>{0, 2501} << QStringList{"120", "120"} << 0;
    // The gap of 3400 ms drops the old 600 ms interval and leaves the tap at 4000 as a first tap.
    // The next one gives 120 from 500 ms alone; averaged with the old 600 it would show 109.
    QTest::newRow("pausa recomeça do toque") << QList<qint64>{0, 600, 4000, 4500}
                                             << QStringList{"120", "100", "100", "120"} << 2;
}

void TstCamposTempo::tap()
{
    QFETCH(QList<qint64>, toques);
    QFETCH(QStringList, mostrado);
    QFETCH(int, emissoes);
    QSignalSpy bpmAlterado(m_campos, &CamposTempoTransporte::bpmAlterado);
    // Kept apart because the loop overwrites m_agora, and the row's instants count from the first
    // tap.
    const qint64 origem = m_agora;
    for (int i = 0; i < toques.size(); ++i) {
        m_agora = origem + toques[i];
        m_campos->registrarTap();
        QCOMPARE(m_campos->campoBpm()->text(), mostrado[i]);
    }
    QCOMPARE(bpmAlterado.count(), emissoes);
    // last() needs a non-empty list. The announced value equals the text, so a tap announces the
    // rounded BPM: 86, not 85.71.
    if (emissoes > 0)
        QCOMPARE(bpmAlterado.last().at(0).toDouble(), mostrado.last().toDouble());
}

void TstCamposTempo::somenteOsUltimosOitoIntervalos()
{
    // Dois intervalos longos no começo e depois oito de 500 ms: a média final
    // só vê os oito.
    const qint64 intervalos[] = {1000, 1000, 500, 500, 500, 500, 500, 500, 500, 500};
    // The first tap has no interval, so ten intervals take eleven taps.
    m_campos->registrarTap();
    for (qint64 intervalo : intervalos) {
        m_agora += intervalo;
        m_campos->registrarTap();
    }
    // With all ten intervals the mean would be 600 ms and the field would show 100.
    QCOMPARE(m_campos->intervalosTap().size(), 8);
    QCOMPARE(m_campos->campoBpm()->text(), QStringLiteral("120"));
    // Um toque a mais de 600 ms: média de sete de 500 e um de 600.
    m_agora += 600;
    m_campos->registrarTap();
    // 7 × 500 + 600 = 4100 ms over eight intervals, so 480000/4100 = 117.07, shown as 117.
    QCOMPARE(m_campos->campoBpm()->text(), QString::number(std::llround(8 * 60000.0 / 4100.0)));
}

void TstCamposTempo::definirBpm_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<QString>("texto");
    QTest::newRow("120") << 120.0 << "120";
    QTest::newRow("97.5") << 97.5 << "97.5";
    // The text keeps six significant digits, while the signal carries the full value.
    QTest::newRow("123.456789") << 123.456789 << "123.457";
    QTest::newRow("0.25") << 0.25 << "0.25";
}

void TstCamposTempo::definirBpm()
{
    QFETCH(double, bpm);
    QFETCH(QString, texto);
    QSignalSpy bpmAlterado(m_campos, &CamposTempoTransporte::bpmAlterado);
    m_campos->definirBpm(bpm);
    QCOMPARE(m_campos->campoBpm()->text(), texto);
    QCOMPARE(bpmAlterado.count(), 1);
    // O valor anunciado não é arredondado.
    QCOMPARE(bpmAlterado.at(0).at(0).toDouble(), bpm);
    // Mesmo valor de novo: anuncia de novo.
    m_campos->definirBpm(bpm);
    QCOMPARE(bpmAlterado.count(), 2);
}

void TstCamposTempo::definirBpmInvalidoReiniciaOTap()
{
    for (double invalido : {0.0, qQNaN(), -5.0, qInf()}) {
        // A valid BPM also clears the tap series. From the second turn on, the 400 ms interval of
        // the previous turn would otherwise join the new 500 and show 133 instead of 120.
        m_campos->definirBpm(90.0);
        m_campos->registrarTap();
        m_agora += 500;
        m_campos->registrarTap();
        QCOMPARE(m_campos->campoBpm()->text(), QStringLiteral("120"));

        // Created after the valid calls, so it counts only what the invalid value and the later
        // taps emit.
        QSignalSpy bpmAlterado(m_campos, &CamposTempoTransporte::bpmAlterado);
        m_campos->definirBpm(invalido);
        QCOMPARE(bpmAlterado.count(), 0);
        QCOMPARE(m_campos->campoBpm()->text(), QStringLiteral("120"));
        QVERIFY(m_campos->intervalosTap().isEmpty());
        // O próximo toque só arma uma série nova.
        m_agora += 500;
        m_campos->registrarTap();
        // 500 ms is a valid interval, so silence here proves that the last tap was forgotten along
        // with the intervals.
        QCOMPARE(bpmAlterado.count(), 0);
        m_agora += 400;
        m_campos->registrarTap();
        // 60000/400 = 150. An old 500 ms interval still in the mean would give 133.
        QCOMPARE(m_campos->campoBpm()->text(), QStringLiteral("150"));
    }
}

void TstCamposTempo::bpmLidoNoLocaleC_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("bpm");
    QTest::newRow("ponto") << "97.5" << 97.5;
    // Zero is the answer for text that is not a number, the same as for an empty field.
    QTest::newRow("vírgula não é número") << "97,5" << 0.0;
    QTest::newRow("vazio") << "" << 0.0;
    QTest::newRow("texto") << "abc" << 0.0;
}

void TstCamposTempo::bpmLidoNoLocaleC()
{
    QFETCH(QString, texto);
    QFETCH(double, bpm);
    // Read-only stops typing, not setText(), so the test can put in text that definirBpm() would
    // not write.
    m_campos->campoBpm()->setText(texto);
    QCOMPARE(m_campos->bpm(), bpm);
}

void TstCamposTempo::definirCompasso_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("7/8 entre espaços") << " 7/8 " << "7/8";
    QTest::newRow("3/4") << "3/4" << "3/4";
    QTest::newRow("32/32") << "32/32" << "32/32";
    QTest::newRow("1/1") << "1/1" << "1/1";
    QTest::newRow("12/16") << "12/16" << "12/16";
    // A rejected entry falls back to 4/4. Here the denominator 6 is refused; the rows below go
    // past 32 or break the format.
    QTest::newRow("5/6") << "5/6" << "4/4";
    QTest::newRow("33/4") << "33/4" << "4/4";
    QTest::newRow("04/4") << "04/4" << "4/4";
    QTest::newRow("0/4") << "0/4" << "4/4";
    QTest::newRow("4/64") << "4/64" << "4/4";
    QTest::newRow("espaço no meio") << "7 /8" << "4/4";
    QTest::newRow("só numerador") << "7" << "4/4";
    QTest::newRow("vazio") << "" << "4/4";
}

void TstCamposTempo::definirCompasso()
{
    QFETCH(QString, entrada);
    QFETCH(QString, mostrado);
    QSignalSpy compassoAlterado(m_campos, &CamposTempoTransporte::compassoAlterado);
    m_campos->definirCompasso(entrada);
    QCOMPARE(m_campos->textoCompasso(), mostrado);
    // The fallback is announced too: "5/6" emits one signal carrying "4/4", and repeating the same
    // entry emits again.
    QCOMPARE(compassoAlterado.count(), 1);
    QCOMPARE(compassoAlterado.at(0).at(0).toString(), mostrado);
    m_campos->definirCompasso(entrada);
    QCOMPARE(compassoAlterado.count(), 2);
}

void TstCamposTempo::edicaoTerminada()
{
    QSignalSpy compassoAlterado(m_campos, &CamposTempoTransporte::compassoAlterado);
    QLineEdit* campo = m_campos->campoCompasso();
    campo->setText(QStringLiteral("6/8"));
    // setText() does not emit editingFinished, so the test emits it by hand. This also bypasses
    // the line edit's own validator check, so the component has to test the text itself before
    // announcing it.
    emit campo->editingFinished();
    QCOMPARE(compassoAlterado.count(), 1);
    QCOMPARE(compassoAlterado.at(0).at(0).toString(), QStringLiteral("6/8"));
    // Texto que o validador recusa não é anunciado.
    campo->setText(QStringLiteral("6/"));
    emit campo->editingFinished();
    QCOMPARE(compassoAlterado.count(), 1);
}

QTEST_MAIN(TstCamposTempo)
#include "tst_campos_tempo.moc"
