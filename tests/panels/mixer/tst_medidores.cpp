// Medidor de pico e indicador de notas com relógio manual: retenção, queda,
// parada do timer e cores pintadas.

#include "panels/mixer/IndicadorNotasMidi.h"
#include "panels/mixer/VUMeterWidget.h"

#include <QImage>
#include <QTest>

#include <cmath>

namespace {

// Relógio manual compartilhado com o widget; cada passo avança 16 ms e roda um tique.
struct RelogioManual {
    // The tests compare time differences, so the starting value has no effect on any expected
    // result.
    qint64 agora = 1000;
    RelogioMs fonte()
    {
        // The lambda captures this, so the clock must outlive the widget that reads it and must
        // not be moved. The tests declare the clock before the widget, which means it is destroyed
        // after it.
        return [this] { return agora; };
    }
};

template <typename Widget>
void tique(Widget& widget, RelogioManual& relogio, qint64 ms = 16)
{
    // Time moves before the tick, so avancarAnimacao already reads the new instant. In the reverse
    // order each tick would work with the previous time.
    relogio.agora += ms;
    widget.avancarAnimacao();
}

QImage pintar(QWidget& widget)
{
    QImage imagem(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels. Filling it with magenta, a colour the widgets do
    // not use in these tests, makes an unpainted pixel recognisable as #ff00ff.
    imagem.fill(Qt::magenta);
    // Empty render flags leave out DrawWindowBackground, which is on by default. With it, the
    // palette background would cover the magenta and pontosPintados could not check transparency.
    widget.render(&imagem, QPoint(), QRegion(), QWidget::RenderFlags());
    return imagem;
}

QString hex(QRgb cor)
{
    // QColor built from a QRgb ignores alpha, and name() returns lowercase #rrggbb, the form used
    // in the expected values.
    return QColor(cor).name();
}

} // namespace

class TstMedidores : public QObject {
    Q_OBJECT

private slots:
    void configuracaoDoMedidor();
    void nivelLimitado_data();
    void nivelLimitado();
    void picoRetido150ms();
    void quedaDe100AteZero_data();
    void quedaDe100AteZero();
    void picoNovoSobeNaHora();
    void coresDasZonas_data();
    void coresDasZonas();
    void acordeMostraAMaior();
    void notaZeroAcendeUmPontoEApaga();
    void notasSeparadasTrocamOAlvo();
    void limparApaga();
    void pontosPintados();
};

void TstMedidores::configuracaoDoMedidor()
{
    VUMeterWidget medidor;
    QCOMPARE(medidor.width(), 4);
    QCOMPARE(medidor.minimumWidth(), 4);
    QCOMPARE(medidor.maximumWidth(), 4);
    QCOMPARE(medidor.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The literal is split because a hex escape absorbs the hex digits that follow it. Unsplit, 60
    // would be read as part of \x92.
    QCOMPARE(medidor.toolTip(), QString::fromUtf8("Pico: \xE2\x88\x92" "60 a 0 dBFS"));
    QVERIFY(!medidor.animando());
}

void TstMedidores::nivelLimitado_data()
{
    QTest::addColumn<int>("nivel");
    QTest::addColumn<double>("exibido");
    QTest::addColumn<bool>("animando");
    // Levels are limited to 0..100. Zero or a negative value on an idle meter leaves the timer
    // stopped, as the last two rows check.
    QTest::newRow("150") << 150 << 100.0 << true;
    QTest::newRow("50") << 50 << 50.0 << true;
    QTest::newRow("0 parado") << 0 << 0.0 << false;
    QTest::newRow("-5 parado") << -5 << 0.0 << false;
}

void TstMedidores::nivelLimitado()
{
    QFETCH(int, nivel);
    QFETCH(double, exibido);
    QFETCH(bool, animando);
    RelogioManual relogio;
    VUMeterWidget medidor;
    medidor.definirRelogio(relogio.fonte());
    medidor.definirNivel(nivel);
    // Read without a tick, because a rise is shown at once and only the fall is animated.
    QCOMPARE(medidor.nivelExibido(), exibido);
    QCOMPARE(medidor.animando(), animando);
}

void TstMedidores::picoRetido150ms()
{
    RelogioManual relogio;
    VUMeterWidget medidor;
    medidor.definirRelogio(relogio.fonte());
    medidor.definirNivel(80);
    for (int i = 0; i < 9; ++i) {  // 144 ms
        tique(medidor, relogio);
        QCOMPARE(medidor.nivelExibido(), 80.0);
        QVERIFY(medidor.animando());
    }
    tique(medidor, relogio);  // 160 ms: passou da retenção
    // The hold ends on the tenth tick. That tick decays by its full 16 ms, not by the 10 ms past
    // the hold, which would give 80 · e^(−10/50) ≈ 65.5.
    QCOMPARE(medidor.nivelAlvo(), 0.0);
    QVERIFY(medidor.nivelExibido() < 80.0);
    // 80 · e^(−16/50) ≈ 58.1.
    QVERIFY(qAbs(medidor.nivelExibido() - 80.0 * std::exp(-16.0 / 50.0)) < 1e-9);
    // Um nível novo dentro da retenção a renova.
    medidor.definirNivel(90);
    QCOMPARE(medidor.nivelExibido(), 90.0);
    for (int i = 0; i < 9; ++i)
        tique(medidor, relogio);
    // By now 304 ms have passed since the first peak but 144 ms since the second, so the hold is
    // counted from the newer one.
    QCOMPARE(medidor.nivelExibido(), 90.0);
}

void TstMedidores::quedaDe100AteZero_data()
{
    QTest::addColumn<int>("nivelFinal");
    QTest::newRow("0") << 0;
    QTest::newRow("-5") << -5;
}

void TstMedidores::quedaDe100AteZero()
{
    QFETCH(int, nivelFinal);
    RelogioManual relogio;
    VUMeterWidget medidor;
    medidor.definirRelogio(relogio.fonte());
    medidor.definirNivel(100);
    // A low level does not erase the peak on display, but it ends the hold: the fall starts on the
    // next tick instead of after 150 ms.
    medidor.definirNivel(nivelFinal);
    QCOMPARE(medidor.nivelExibido(), 100.0);
    QVERIFY(medidor.animando());
    const qint64 inicio = relogio.agora;
    double anterior = 100.0;
    // The 2000 ms limit keeps the test from looping forever if the animation does not stop.
    while (medidor.animando() && relogio.agora - inicio < 2000) {
        tique(medidor, relogio);
        QVERIFY(medidor.nivelExibido() <= anterior);
        anterior = medidor.nivelExibido();
    }
    // 100 · e^(−t/50) < 0.05 em t ≈ 380 ms; com tiques de 16 ms, no 24º.
    const qint64 duracao = relogio.agora - inicio;
    // The range covers ticks 23 to 25. At 368 ms the value is still about 0.064, and at 384 ms it
    // is about 0.046, below the cutoff. With the 150 ms hold added, the fall would exceed 400 ms.
    QVERIFY2(duracao >= 368 && duracao <= 400, qPrintable(QString::number(duracao)));
    QCOMPARE(medidor.nivelExibido(), 0.0);
    QVERIFY(!medidor.animando());
    // Parado, nível zero não religa o timer.
    medidor.definirNivel(0);
    QVERIFY(!medidor.animando());
}

void TstMedidores::picoNovoSobeNaHora()
{
    RelogioManual relogio;
    VUMeterWidget medidor;
    medidor.definirRelogio(relogio.fonte());
    medidor.definirNivel(100);
    medidor.definirNivel(0);
    for (int i = 0; i < 5; ++i)
        tique(medidor, relogio);
    // Five ticks are 80 ms, so the value is 100 · e^(−80/50) ≈ 20.2. The smaller peak sent next is
    // therefore 20 − 10 = 10, still above zero.
    const double caindo = medidor.nivelExibido();
    QVERIFY(caindo < 50.0);
    // Um pico menor que o exibido não o derruba; um maior sobe sem animar.
    medidor.definirNivel(int(caindo) - 10);
    QCOMPARE(medidor.nivelExibido(), caindo);
    medidor.definirNivel(70);
    QCOMPARE(medidor.nivelExibido(), 70.0);
}

void TstMedidores::coresDasZonas_data()
{
    QTest::addColumn<int>("nivel");
    QTest::addColumn<bool>("silenciado");
    QTest::addColumn<bool>("solo");
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("cor");
    // Altura 100: vermelho nas linhas 0..4, amarelo 5..19, verde do 20 em diante.
    QTest::newRow("100 topo vermelho") << 100 << false << false << 2 << "#f04444";
    QTest::newRow("100 amarelo") << 100 << false << false << 10 << "#e8cf45";
    QTest::newRow("100 verde") << 100 << false << false << 50 << "#39c878";
    QTest::newRow("100 base verde") << 100 << false << false << 99 << "#39c878";
    QTest::newRow("90 amarelo aceso") << 90 << false << false << 15 << "#e8cf45";
    QTest::newRow("90 vermelho apagado") << 90 << false << false << 2 << "#454545";
    // With 100 rows, level 50 lights rows 50 to 99. Rows 49 and 50 check both sides of that edge.
    QTest::newRow("50 apagado acima") << 50 << false << false << 49 << "#454545";
    QTest::newRow("50 verde abaixo") << 50 << false << false << 50 << "#39c878";
    QTest::newRow("silenciado") << 100 << true << false << 2 << "#929292";
    QTest::newRow("silenciado vence solo") << 100 << true << true << 60 << "#929292";
    QTest::newRow("solo") << 100 << false << true << 2 << "#3489ef";
    QTest::newRow("solo apagado acima") << 30 << false << true << 60 << "#454545";
    QTest::newRow("zero") << 0 << false << false << 99 << "#454545";
}

void TstMedidores::coresDasZonas()
{
    QFETCH(int, nivel);
    QFETCH(bool, silenciado);
    QFETCH(bool, solo);
    QFETCH(int, linha);
    QFETCH(QString, cor);
    RelogioManual relogio;
    VUMeterWidget medidor;
    medidor.definirRelogio(relogio.fonte());
    // A height of 100 makes one row equal one level unit, which the row numbers in the data table
    // rely on.
    medidor.resize(4, 100);
    medidor.definirSilenciado(silenciado);
    medidor.definirSolo(solo);
    medidor.definirNivel(nivel);
    const QImage imagem = pintar(medidor);
    for (int x = 0; x < 4; ++x)
        QCOMPARE(hex(imagem.pixel(x, linha)), cor);
}

void TstMedidores::acordeMostraAMaior()
{
    RelogioManual relogio;
    IndicadorNotasMidi indicador;
    indicador.definirRelogio(relogio.fonte());
    indicador.pulsarNota(100);
    // 10 ms is inside the 20 ms chord window, so the weaker note that follows does not lower the
    // target.
    relogio.agora += 10;
    indicador.pulsarNota(50);
    QCOMPARE(indicador.nivelAlvo(), 100.0);
    int maiorPontos = 0;
    for (int i = 0; i < 40 && indicador.animando(); ++i) {
        tique(indicador, relogio);
        maiorPontos = std::max(maiorPontos, indicador.pontosAcesos());
    }
    // The dot count rises and falls over the ticks, so its maximum is compared. For 100, 16 · 100
    // / 127 ≈ 12.6, shown as 13 dots; for 50 it would be about 6.3.
    QCOMPARE(maiorPontos, 13);
}

void TstMedidores::notaZeroAcendeUmPontoEApaga()
{
    RelogioManual relogio;
    IndicadorNotasMidi indicador;
    indicador.definirRelogio(relogio.fonte());
    indicador.pulsarNota(0);
    // Note value zero is raised to 1, so even the weakest note lights a dot.
    QCOMPARE(indicador.nivelAlvo(), 1.0);
    for (int i = 0; i < 4; ++i) {  // 64 ms, ainda dentro dos 70 ms
        tique(indicador, relogio);
        QCOMPARE(indicador.pontosAcesos(), 1);
        QCOMPARE(indicador.nivelAlvo(), 1.0);
    }
    tique(indicador, relogio);  // 80 ms
    QCOMPARE(indicador.nivelAlvo(), 0.0);
    for (int i = 0; i < 100 && indicador.animando(); ++i)
        tique(indicador, relogio);
    QVERIFY(!indicador.animando());
    QCOMPARE(indicador.pontosAcesos(), 0);
    QCOMPARE(indicador.nivelExibido(), 0.0);
}

void TstMedidores::notasSeparadasTrocamOAlvo()
{
    RelogioManual relogio;
    IndicadorNotasMidi indicador;
    indicador.definirRelogio(relogio.fonte());
    indicador.pulsarNota(300);
    QCOMPARE(indicador.nivelAlvo(), 127.0);
    // A gap of exactly 20 ms already counts as a separate note, so 50 replaces 127 instead of
    // losing to it.
    relogio.agora += 20;  // fora da janela de 20 ms
    indicador.pulsarNota(50);
    QCOMPARE(indicador.nivelAlvo(), 50.0);
}

void TstMedidores::limparApaga()
{
    RelogioManual relogio;
    IndicadorNotasMidi indicador;
    indicador.definirRelogio(relogio.fonte());
    indicador.pulsarNota(127);
    tique(indicador, relogio);
    QVERIFY(indicador.pontosAcesos() > 0);
    indicador.limpar();
    QVERIFY(!indicador.animando());
    QCOMPARE(indicador.pontosAcesos(), 0);
    QCOMPARE(indicador.nivelAlvo(), 0.0);
    // Depois de limpar, uma nota fraca não herda a forte de antes.
    indicador.pulsarNota(10);
    // Just 16 ms have passed since the 127 note, still inside the chord window. If limpar kept
    // that window open, the target would stay at 127.
    QCOMPARE(indicador.nivelAlvo(), 10.0);
}

void TstMedidores::pontosPintados()
{
    RelogioManual relogio;
    IndicadorNotasMidi indicador;
    indicador.definirRelogio(relogio.fonte());
    indicador.resize(60, 100);
    indicador.pulsarNota(127);
    for (int i = 0; i < 3; ++i)
        tique(indicador, relogio);
    const int acesos = indicador.pontosAcesos();
    // Three ticks are 48 ms, while the level is still rising towards 127. The loop below needs
    // both lit and unlit dots to check the two colours.
    QVERIFY(acesos > 1 && acesos < 16);
    const QImage imagem = pintar(indicador);
    // Sixteen dots leave 15 gaps, and 6.4 is twice the 3.2 margin. The spacing is 6.24, which puts
    // the first centre at row 97 and the last at row 3.
    const double espaco = (100 - 6.4) / 15;
    // Centro de cada ponto: aceso embaixo, apagado em cima, fundo transparente entre eles.
    for (int i = 0; i < 16; ++i) {
        const int y = int(std::lround(100 - 3.2 - i * espaco));
        QCOMPARE(hex(imagem.pixel(30, y)), QString(i < acesos ? "#55d6a0" : "#454545"));
    }
    QCOMPARE(hex(imagem.pixel(2, 50)), QString("#ff00ff"));
}

// Creates the QApplication the widgets need and runs the slots. The .moc include below is required
// because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstMedidores)
#include "tst_medidores.moc"
