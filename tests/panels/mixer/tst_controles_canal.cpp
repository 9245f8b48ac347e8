// Controles de um canal: curva e arraste do fader, pan, gesto de Ctrl+clique
// do Mute/Solo e regras de texto do volume e do pan.

#include "panels/mixer/BotaoMuteSolo.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/SliderPan.h"
#include "panels/mixer/TextoVolumeFader.h"
#include "panels/mixer/TextosCanal.h"

#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

// Dá acesso à opção de estilo para medir o curso em pixels, como o usuário o vê.
template <typename Slider>
class Exposto : public Slider {
public:
    using Slider::Slider;
    // Measures where the style puts the handle for any position and range, without changing the
    // slider's own value. For a vertical slider y grows downwards, so the travel in pixels is the
    // y at the minimum minus the y at the maximum.
    QPointF centroAlca(int posicao, int minimo, int maximo) const
    {
        QStyleOptionSlider opcao;
        // Orientation, size and direction come from the real slider; only the range and position
        // are replaced below. The method is protected in QSlider, which is why this subclass
        // exists.
        this->initStyleOption(&opcao);
        opcao.minimum = minimo;
        opcao.maximum = maximo;
        opcao.sliderPosition = posicao;
        opcao.sliderValue = posicao;
        return QRectF(this->style()->subControlRect(QStyle::CC_Slider, &opcao, QStyle::SC_SliderHandle, this)).center();
    }
};

// Delivers one event synchronously, so the caller can check the widget on the next line. botao is
// the button that caused the event and botoes the ones held after it: a move carries NoButton plus
// the held button, a release carries the button and an empty set.
void enviarMouse(QWidget* alvo, QEvent::Type tipo, QPointF local, Qt::MouseButton botao, Qt::MouseButtons botoes,
                 Qt::KeyboardModifiers modificadores = Qt::NoModifier)
{
    QMouseEvent evento(tipo, local, alvo->mapToGlobal(local), botao, botoes, modificadores);
    QCoreApplication::sendEvent(alvo, &evento);
}

// Full press, move and release gesture. The eight moves split the path evenly, so 800 to 400 goes
// through 750, 700 and so on; the last move already lands on the end point, leaving the release
// with no distance to add.
void arrastar(QWidget* alvo, QPointF de, QPointF para, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
{
    enviarMouse(alvo, QEvent::MouseButtonPress, de, Qt::LeftButton, Qt::LeftButton, modificadores);
    // Em passos, como um ponteiro real.
    for (int i = 1; i <= 8; ++i)
        enviarMouse(alvo, QEvent::MouseMove, de + (para - de) * (i / 8.0), Qt::NoButton, Qt::LeftButton, modificadores);
    enviarMouse(alvo, QEvent::MouseButtonRelease, para, Qt::LeftButton, Qt::NoButton, modificadores);
}

// Written as UTF-8 bytes so the expected text does not depend on the encoding the compiler assumes
// for this source.
const QString menosInfinito = QString::fromUtf8("\xE2\x88\x92\xE2\x88\x9E");

} // namespace

// Qt Test finds the private slots through the meta-object, and a slot ending in _data feeds rows
// to the slot of the same name. No member data is kept: each test builds its own widgets, so tests
// can run alone or in any order.
class TstControlesCanal : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, and again for each data row.
    void init();
    void cleanup();
    void curvaDoFader_data();
    void curvaDoFader();
    void idaEVoltaDeTodosOsValores();
    void faderNaoSaltaNoClique();
    void arrasteDoFader_data();
    void arrasteDoFader();
    void faderDuploCliqueEBotaoDireito();
    void marcaDeUnidadePintada();
    void trilhoEAlcaPintados();
    void marcaDeCentroDoPan();
    void arrasteDoPan_data();
    void arrasteDoPan();
    void panDuploClique();
    void cliqueSimplesAlterna();
    void ctrlCliqueLimpaTodos_data();
    void ctrlCliqueLimpaTodos();
    void textoVolume_data();
    void textoVolume();
    void textoPan_data();
    void textoPan();
    void panSemBarraDeStatus();
    void textoCentradoNoFader();
};

void TstControlesCanal::init()
{
    // Os textos de número usam ponto qualquer que seja o idioma.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void TstControlesCanal::cleanup()
{
    // The default locale is global to the process, so it is put back to C before the next test.
    QLocale::setDefault(QLocale::c());
}

void TstControlesCanal::curvaDoFader_data()
{
    QTest::addColumn<int>("valor");
    QTest::addColumn<int>("posicao");
    // Values are tenths of a dB and positions run from 0 to 10000. Above zero the rows are linear,
    // 2000 positions for 60 tenths, so 30 gives 8000 + 1000 = 9000.
    QTest::newRow("+6.0") << 60 << 10000;
    QTest::newRow("+3.0") << 30 << 9000;
    QTest::newRow("0.0") << 0 << 8000;
    QTest::newRow("-3.0") << -30 << 6682;
    QTest::newRow("-6.0") << -60 << 6000;
    // Below zero the rows fit 8000 * (1 - (|v| / 601)^(1 / 1.6622)). For -120, 120 / 601 is
    // 0.1997, the root is 0.3794, and 8000 * 0.6206 gives 4965.
    QTest::newRow("-12.0") << -120 << 4965;
    QTest::newRow("-20.0") << -200 << 3873;
    QTest::newRow("-30.0") << -300 << 2733;
    QTest::newRow("-40.0") << -400 << 1738;
    QTest::newRow("-60.0") << -600 << 8;
    QTest::newRow("desligado") << -601 << 0;
    // Values outside the range are held at the ends instead of extrapolating the curve.
    QTest::newRow("abaixo do mínimo") << -900 << 0;
    QTest::newRow("acima do máximo") << 90 << 10000;
}

void TstControlesCanal::curvaDoFader()
{
    QFETCH(int, valor);
    QFETCH(int, posicao);
    FaderVolumeSlider fader(nullptr, 0.8);
    fader.setRange(-601, 60);
    // The exponent follows from the range and the 0.8 unity point: 6000 is three quarters of 8000,
    // and ln(601 / 60) / ln(4) = 1.6622 puts -60 exactly there. Changing the minimum changes this
    // number and the rows below zero.
    QVERIFY(qAbs(fader.expoenteCurva() - 1.6622) < 1e-4);
    QCOMPARE(fader.posicaoDoValor(valor), posicao);
}

void TstControlesCanal::idaEVoltaDeTodosOsValores()
{
    FaderVolumeSlider fader(nullptr, 0.8);
    fader.setRange(-601, 60);
    // Starts below the lowest position so that -601, which sits at 0, also passes the growth
    // check.
    int anterior = -1;
    for (int v = -601; v <= 60; ++v) {
        const int posicao = fader.posicaoDoValor(v);
        // Two values sharing a position could not both be recovered by the inverse, so growth must
        // be strict. The tightest spot is the bottom, where -601 and -600 are only 8 positions
        // apart.
        QVERIFY2(posicao > anterior, qPrintable(QStringLiteral("posição não cresce em %1").arg(v)));
        anterior = posicao;
        QCOMPARE(fader.valorDaFracao(posicao / 10000.0), v);
    }
    QCOMPARE(fader.valorDaFracao(0.0), -601);
    QCOMPARE(fader.valorDaFracao(1.0), 60);
}

void TstControlesCanal::faderNaoSaltaNoClique()
{
    FaderVolumeSlider fader(nullptr, 0.8);
    fader.setRange(-601, 60);
    fader.resize(36, 300);
    // The fader must still emit the standard press and release signals, once per click.
    QSignalSpy apertado(&fader, &QSlider::sliderPressed);
    QSignalSpy solto(&fader, &QSlider::sliderReleased);
    // Clique no topo e embaixo: o valor não muda, nem por página.
    for (QPointF ponto : {QPointF(18, 2), QPointF(18, 298)}) {
        enviarMouse(&fader, QEvent::MouseButtonPress, ponto, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(fader.isSliderDown());
        enviarMouse(&fader, QEvent::MouseButtonRelease, ponto, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!fader.isSliderDown());
        QCOMPARE(fader.value(), 0);
    }
    QCOMPARE(apertado.count(), 2);
    QCOMPARE(solto.count(), 2);
}

void TstControlesCanal::arrasteDoFader_data()
{
    QTest::addColumn<int>("modificadores");
    QTest::addColumn<double>("pixelsDeCurso");
    // For a pointer movement of 400 px the handle advances 100 px, a quarter; with Shift it
    // advances 20 px, a twentieth.
    QTest::newRow("normal") << int(Qt::NoModifier) << 100.0;
    QTest::newRow("Shift") << int(Qt::ShiftModifier) << 20.0;
}

void TstControlesCanal::arrasteDoFader()
{
    QFETCH(int, modificadores);
    QFETCH(double, pixelsDeCurso);
    QWidget janela;
    janela.resize(80, 900);
    Exposto<FaderVolumeSlider> fader(&janela, 0.8);
    fader.setRange(-601, 60);
    fader.setGeometry(10, 10, 36, 860);
    fader.setValue(-200);
    // Travel of the handle's centre, which is shorter than the widget's height because the handle
    // itself takes up room.
    const double curso = fader.centroAlca(0, 0, 10000).y() - fader.centroAlca(10000, 0, 10000).y();
    QVERIFY(curso > 600);

    const double inicio = fader.posicaoDoValor(-200) / 10000.0;
    // 400 px para cima, começando embaixo da janela (o ponto do clique não importa).
    arrastar(&fader, QPointF(18, 800), QPointF(18, 400), Qt::KeyboardModifiers(modificadores));
    const double esperado = inicio + pixelsDeCurso / curso;
    // The drag keeps a fraction finer than the integer value; the tight tolerance would fail if
    // each move were rounded to a whole tenth of a dB.
    QVERIFY(qAbs(fader.fracaoArraste() - esperado) < 1e-9);
    QCOMPARE(fader.value(), fader.valorDaFracao(esperado));

    // E para baixo volta ao mesmo ponto.
    arrastar(&fader, QPointF(18, 400), QPointF(18, 800), Qt::KeyboardModifiers(modificadores));
    // The value was rounded to an integer at the end of the first drag, and the way back must
    // still land on -200.
    QCOMPARE(fader.value(), -200);
}

void TstControlesCanal::faderDuploCliqueEBotaoDireito()
{
    FaderVolumeSlider fader(nullptr, 0.8);
    fader.setRange(-601, 60);
    fader.resize(36, 300);
    fader.setValue(-250);
    enviarMouse(&fader, QEvent::MouseButtonPress, QPointF(18, 100), Qt::RightButton, Qt::RightButton);
    QVERIFY(!fader.isSliderDown());
    enviarMouse(&fader, QEvent::MouseButtonPress, QPointF(18, 100), Qt::LeftButton, Qt::LeftButton);
    // No release is sent between the press and the double click, so the double click itself has to
    // end the pressed state as well as return the value to 0.
    enviarMouse(&fader, QEvent::MouseButtonDblClick, QPointF(18, 100), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!fader.isSliderDown());
    QCOMPARE(fader.value(), 0);
}

namespace {

// Amarelo da marca (232, 207, 69) a meia opacidade sobre o que o estilo pintou.
bool amarelado(QRgb pixel)
{
    // Half of the mark over black is about (116, 103, 34), giving differences of 82 and 69. Any
    // neutral grey underneath adds the same to the three channels, so the differences hold and
    // only a tinted pixel passes.
    return qRed(pixel) - qBlue(pixel) > 40 && qGreen(pixel) - qBlue(pixel) > 30;
}

// Renders without a window. The empty flags leave out the window background and the children, so
// whatever the widget does not paint stays black.
QImage pintar(QWidget& widget)
{
    QImage imagem(widget.size(), QImage::Format_ARGB32);
    imagem.fill(Qt::black);
    widget.render(&imagem, QPoint(), QRegion(), QWidget::RenderFlags());
    return imagem;
}

} // namespace

void TstControlesCanal::marcaDeUnidadePintada()
{
    Exposto<FaderVolumeSlider> fader(nullptr, 0.8);
    fader.setRange(-601, 60);
    fader.resize(36, 400);
    // Sends the handle to the bottom so it does not cover the mark at position 8000.
    fader.setValue(-601);
    const int yUnidade = int(fader.centroAlca(8000, 0, 10000).y());
    const QImage imagem = pintar(fader);
    // Columns 1 and 34 of a 36 px widget check that the mark reaches both sides; the rows 20 px
    // away check that it is a thin line and not a fill.
    QVERIFY(amarelado(imagem.pixel(1, yUnidade)));
    QVERIFY(amarelado(imagem.pixel(34, yUnidade)));
    QVERIFY(!amarelado(imagem.pixel(1, yUnidade - 20)));
    QVERIFY(!amarelado(imagem.pixel(1, yUnidade + 20)));
}

void TstControlesCanal::trilhoEAlcaPintados()
{
    // Com a folha do canal o trilho e a alça têm cores próprias, fáceis de achar.
    Exposto<FaderVolumeSlider> fader(nullptr, 0.8);
    fader.setStyleSheet(QStringLiteral("QSlider::groove:vertical { background: #121519; width: 6px; }"
                                       "QSlider::handle:vertical { background: #55d6a0; height: 14px; margin: 0 -11px; }"));
    fader.setRange(-601, 60);
    fader.resize(36, 300);
    fader.setValue(0);
    // The handle must be painted along the curve: a linear slider would put 0 at 601 / 661, about
    // position 9092, instead of 8000.
    const QPointF alca = fader.centroAlca(8000, 0, 10000);
    const QImage imagem = pintar(fader);
    QCOMPARE(QColor(imagem.pixel(alca.toPoint())).name(), QStringLiteral("#55d6a0"));
    // Longe da alça e da marca de 0 dB, no meio do trilho.
    QCOMPARE(QColor(imagem.pixel(int(alca.x()), int(alca.y()) + 100)).name(), QStringLiteral("#121519"));
}

void TstControlesCanal::marcaDeCentroDoPan()
{
    Exposto<SliderPan> pan(nullptr);
    pan.resize(200, 17);
    // Keeps the handle at the far left, away from the centre mark.
    pan.setValue(-100);
    const int xCentro = int(pan.centroAlca(0, -100, 100).x());
    const QImage imagem = pintar(pan);
    // The centre may fall between two pixels, so either neighbouring column is accepted.
    QVERIFY(amarelado(imagem.pixel(xCentro, 1)) || amarelado(imagem.pixel(xCentro - 1, 1)));
    QVERIFY(!amarelado(imagem.pixel(xCentro + 20, 1)));
}

void TstControlesCanal::arrasteDoPan_data()
{
    QTest::addColumn<int>("modificadores");
    QTest::addColumn<double>("pixelsDeCurso");
    QTest::newRow("normal") << int(Qt::NoModifier) << 100.0;
    QTest::newRow("Shift") << int(Qt::ShiftModifier) << 20.0;
}

void TstControlesCanal::arrasteDoPan()
{
    QFETCH(int, modificadores);
    QFETCH(double, pixelsDeCurso);
    Exposto<SliderPan> pan(nullptr);
    QCOMPARE(pan.orientation(), Qt::Horizontal);
    pan.resize(900, 17);
    const double curso = pan.centroAlca(100, -100, 100).x() - pan.centroAlca(-100, -100, 100).x();
    QVERIFY(curso > 600);
    arrastar(&pan, QPointF(50, 8), QPointF(450, 8), Qt::KeyboardModifiers(modificadores));
    // The pan is linear, with 200 units over the whole travel. If the travel were 880 px, 100 px
    // would give 22.7 and a value of 23. A travel above 600 px keeps the result under 34, far from
    // the limit.
    const double esperado = pixelsDeCurso * 200.0 / curso;
    QVERIFY(qAbs(pan.valorArraste() - esperado) < 1e-9);
    QCOMPARE(pan.value(), int(std::lround(esperado)));
    // Muito para a esquerda: para no limite.
    arrastar(&pan, QPointF(850, 8), QPointF(0, 8));
    // Each 850 px drag moves the handle 212.5 px, roughly 48 units on a travel of about 880 px.
    // After the Shift row two drags would stop short of -100, so a third makes sure the limit is
    // reached.
    arrastar(&pan, QPointF(850, 8), QPointF(0, 8));
    arrastar(&pan, QPointF(850, 8), QPointF(0, 8));
    QCOMPARE(pan.value(), -100);
}

void TstControlesCanal::panDuploClique()
{
    SliderPan pan(nullptr);
    pan.resize(60, 17);
    pan.setValue(40);
    enviarMouse(&pan, QEvent::MouseButtonPress, QPointF(5, 8), Qt::LeftButton, Qt::LeftButton);
    // A press far from the handle must not move the pan; only the double click recentres it.
    QCOMPARE(pan.value(), 40);
    enviarMouse(&pan, QEvent::MouseButtonDblClick, QPointF(5, 8), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!pan.isSliderDown());
    QCOMPARE(pan.value(), 0);
}

void TstControlesCanal::cliqueSimplesAlterna()
{
    BotaoMuteSolo botao;
    botao.setCheckable(true);
    botao.resize(22, 22);
    int limpezas = 0;
    // Counts calls to the clear-all function, which plain clicks must not trigger.
    botao.limparTodos = [&] { ++limpezas; };
    QTest::mouseClick(&botao, Qt::LeftButton, Qt::NoModifier, QPoint(11, 11));
    QVERIFY(botao.isChecked());
    QTest::mouseClick(&botao, Qt::LeftButton, Qt::NoModifier, QPoint(11, 11));
    QVERIFY(!botao.isChecked());
    QCOMPARE(limpezas, 0);
}

void TstControlesCanal::ctrlCliqueLimpaTodos_data()
{
    QTest::addColumn<QPoint>("soltura");
    QTest::addColumn<int>("limpezas");
    QTest::newRow("solto dentro") << QPoint(11, 11) << 1;
    QTest::newRow("solto fora") << QPoint(40, 11) << 0;
    // The button is 22 px wide, so its columns are 0 to 21 and x = 22 is the first one outside.
    QTest::newRow("solto na borda de fora") << QPoint(22, 5) << 0;
}

void TstControlesCanal::ctrlCliqueLimpaTodos()
{
    QFETCH(QPoint, soltura);
    QFETCH(int, limpezas);
    BotaoMuteSolo botao;
    botao.setCheckable(true);
    botao.resize(22, 22);
    int chamadas = 0;
    botao.limparTodos = [&] { ++chamadas; };
    QSignalSpy alternado(&botao, &QToolButton::toggled);

    QTest::mousePress(&botao, Qt::LeftButton, Qt::ControlModifier, QPoint(11, 11));
    // The Ctrl press shows the button as pressed, but the action waits for the release, so letting
    // go outside cancels it.
    QVERIFY(botao.isDown());
    QTest::mouseRelease(&botao, Qt::LeftButton, Qt::ControlModifier, soltura);
    QVERIFY(!botao.isDown());
    QCOMPARE(chamadas, limpezas);
    QVERIFY(!botao.isChecked());
    // The gesture must not toggle the button even briefly: a change undone at once would leave
    // isChecked false but would be counted here.
    QCOMPARE(alternado.count(), 0);

    // Sem função definida o gesto não quebra nada.
    botao.limparTodos = nullptr;
    QTest::mousePress(&botao, Qt::LeftButton, Qt::ControlModifier, QPoint(11, 11));
    QTest::mouseRelease(&botao, Qt::LeftButton, Qt::ControlModifier, QPoint(11, 11));
    QVERIFY(!botao.isChecked());
}

void TstControlesCanal::textoVolume_data()
{
    QTest::addColumn<int>("valor");
    QTest::addColumn<QString>("texto");
    // -601 is one step below the lowest numeric value and stands for off, so it has its own text.
    QTest::newRow("-601") << -601 << menosInfinito;
    QTest::newRow("-600") << -600 << "-60.0";
    // Guards the sign: integer division of -1 by 10 gives 0 and would lose the minus.
    QTest::newRow("-1") << -1 << "-0.1";
    QTest::newRow("0") << 0 << "0.0";
    QTest::newRow("35") << 35 << "+3.5";
    QTest::newRow("60") << 60 << "+6.0";
}

void TstControlesCanal::textoVolume()
{
    QFETCH(int, valor);
    QFETCH(QString, texto);
    QLabel rotulo;
    FaderVolumeSlider fader(nullptr, 0.8);
    atualizarTextoVolume(&rotulo, &fader, valor);
    QCOMPARE(rotulo.text(), texto);
    QCOMPARE(fader.toolTip(), texto);
}

void TstControlesCanal::textoPan_data()
{
    QTest::addColumn<int>("valor");
    QTest::addColumn<QString>("texto");
    // The sign chooses the side and the text shows the magnitude; 0 has a word of its own.
    QTest::newRow("-100") << -100 << "PAN: 100% esquerda";
    QTest::newRow("-30") << -30 << "PAN: 30% esquerda";
    QTest::newRow("0") << 0 << "PAN: Centro";
    QTest::newRow("45") << 45 << "PAN: 45% direita";
}

void TstControlesCanal::textoPan()
{
    QFETCH(int, valor);
    QFETCH(QString, texto);
    QMainWindow janela;
    // The pan sits inside the central widget, so the message has to reach the bar of the enclosing
    // window, not of the direct parent.
    auto* central = new QWidget(&janela);
    janela.setCentralWidget(central);
    auto* pan = new SliderPan(central);
    // QMainWindow creates its status bar on the first call, so this must come before the text is
    // updated.
    janela.statusBar();
    atualizarTextoPan(pan, valor);
    QCOMPARE(pan->toolTip(), texto);
    QCOMPARE(janela.statusBar()->currentMessage(), texto);
}

void TstControlesCanal::panSemBarraDeStatus()
{
    // A plain QWidget has no status bar; the tooltip must still be set.
    QWidget janela;
    auto* pan = new SliderPan(&janela);
    atualizarTextoPan(pan, -10);
    QCOMPARE(pan->toolTip(), QStringLiteral("PAN: 10% esquerda"));
}

void TstControlesCanal::textoCentradoNoFader()
{
    QWidget canal;
    canal.resize(200, 300);
    // Declared after its parent so that it is destroyed first and leaves the parent's child list;
    // in the opposite order the parent would delete an object living on the stack.
    FaderVolumeSlider fader(&canal, 0.8);
    fader.setGeometry(10, 0, 36, 260);
    TextoVolumeFader texto(&canal, &fader);
    texto.setGeometry(0, 270, 150, 16);
    texto.setText(QStringLiteral("-12.0"));
    canal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canal));

    const QRect caixa = texto.caixaTexto();
    QCOMPARE(caixa.height(), texto.height());
    // The fader's centre is 10 + 36 / 2 = 28. The text widget starts at x = 0 of the same parent,
    // so the number also holds in its own coordinates.
    QVERIFY(qAbs(caixa.center().x() - 28) <= 1);
    const QFontMetrics medidas(texto.font());
    // The box must fit a longer text than the one being shown, with 8 px to spare.
    QVERIFY(caixa.width() >= medidas.horizontalAdvance(QString::fromUtf8("\xE2\x88\x92") + "60.0 dB") + 8);

    // O texto pintado fica dentro da caixa e na cor do rótulo.
    QImage imagem(texto.size(), QImage::Format_ARGB32);
    imagem.fill(Qt::black);
    texto.render(&imagem, QPoint(), QRegion(), QWidget::RenderFlags());
    int pintados = 0;
    for (int y = 0; y < imagem.height(); ++y) {
        for (int x = 0; x < imagem.width(); ++x) {
            // Skips the black background and the faintest antialiased edges.
            if (qGray(imagem.pixel(x, y)) < 60)
                continue;
            ++pintados;
            QVERIFY2(caixa.contains(x, y), qPrintable(QStringLiteral("pixel fora da caixa em %1,%2").arg(x).arg(y)));
        }
    }
    // Without this the loop would also pass if nothing had been painted.
    QVERIFY(pintados > 0);
}

// Generates main with the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TstControlesCanal)
#include "tst_controles_canal.moc"
