/*
 * Builds the transport bar and keeps its controls in step with playback, with the painted label
 * and button classes it needs kept private to the file. Clicks and drags leave as signals, and
 * state comes back in through the definir, atualizar and sincronizar methods. The displayed time
 * is driven by reports: each one sets an origin and restarts a clock, and a 16 ms timer fills in
 * the time until the next. That time does not run backwards except in posicionar and on entering
 * play, which lower the stored maximum first. The play state lives in a property of the play
 * button, so the style sheet and the code read the same value.
 */
#include "panels/transport/BarraTransporte.h"

#include "panels/transport/CamposTempoTransporte.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// This is both the resting colour and the end value of the beat fade, so the fade lands exactly on
// what zerar paints.
const QColor corFundoCaixa(0x35, 0x35, 0x35);
const QColor corBorda(0x55, 0x55, 0x55);
const QColor corTextoClaro(0xdd, 0xdd, 0xdd);
const QColor corTextoEscuro(0x20, 0x23, 0x29);
const QColor corIcone(0xee, 0xee, 0xee);
const QColor corIconeDesativado(0x77, 0x77, 0x77);

// Degrees to each side of vertical, so a full swing covers 50.
constexpr double anguloBalanco = 25.0;
constexpr int pixelsPorCompasso = 8;
// Limit on how far the displayed time may run ahead of the last report. If reports stop coming,
// the display freezes one second after the last one instead of counting on.
constexpr qint64 folgaRelogioTempoMs = 1000;

// Batida atual: pisca laranja no primeiro tempo, verde nos outros, e volta ao
// fundo escuro em 260 ms.
class CaixaBatida : public QLabel {
public:
    explicit CaixaBatida(QWidget* pai)
        : QLabel(QStringLiteral("0"), pai)
    {
        QFont fonte = font();
        fonte.setPointSize(13);
        fonte.setWeight(QFont::Bold);
        setFont(fonte);
        setFixedSize(30, 24);
        m_animacao.setDuration(260);
        m_animacao.setEasingCurve(QEasingCurve::Linear);
        // The animation only produces colours; the box has to store each one and ask for a
        // repaint, because paintEvent reads m_fundo and not the animation.
        QObject::connect(&m_animacao, &QVariantAnimation::valueChanged, this, [this](const QVariant& valor) {
            m_fundo = valor.value<QColor>();
            update();
        });
    }

    void piscar(int tempo)
    {
        setText(QString::number(tempo));
        // Stopping first lets a beat that arrives before the 260 ms are over start again from full
        // colour. The colour is also set directly, so the flash does not depend on the first
        // animation step.
        m_animacao.stop();
        m_fundo = tempo == 1 ? QColor(0xf3, 0x9c, 0x35) : QColor(0x55, 0xd6, 0xa0);
        update();
        m_animacao.setStartValue(m_fundo);
        m_animacao.setEndValue(corFundoCaixa);
        m_animacao.start();
    }

    void zerar()
    {
        // A fade still running would overwrite the resting colour on its next step, so it has to
        // stop before m_fundo is reset.
        m_animacao.stop();
        m_fundo = corFundoCaixa;
        setText(QStringLiteral("0"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(corBorda);
        painter.setBrush(m_fundo);
        // The outline is one pixel wide and falls just outside the right and bottom of its
        // rectangle, so without the -1 those two edges would be clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // The text colour follows the fade. The resting background has lightness 53 and gets light
        // text; the orange and green flashes start near 148 and get dark text, switching once the
        // fade reaches 100.
        painter.setPen(m_fundo.lightness() <= 100 ? corTextoClaro : corTextoEscuro);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    // Antes da animação: ainda existe enquanto ela é destruída.
    QColor m_fundo = corFundoCaixa;
    // Sem pai: vive e morre com a caixa.
    QVariantAnimation m_animacao;
};

// Compasso atual; arrastar para os lados escolhe outro, 8 px por compasso, e
// pede o salto a cada mudança, não só ao soltar.
class CaixaCompassoArrastavel : public QLabel {
public:
    CaixaCompassoArrastavel(const QString& texto, QWidget* pai)
        : QLabel(texto, pai)
    {
    }

    // Receives the new bar number during a drag, each time it changes. It may be left empty.
    std::function<void(qulonglong)> aoEscolherCompasso;

    // While this is true, atualizarBatida leaves the text alone so that playback does not
    // overwrite the bar being chosen.
    bool arrastando() const { return m_arrastando; }

protected:
    void mousePressEvent(QMouseEvent* evento) override
    {
        if (evento->button() != Qt::LeftButton) {
            QLabel::mousePressEvent(evento);
            return;
        }
        m_arrastando = true;
        // "—" e outros textos sem número começam do compasso 1.
        m_compasso = std::max<qint64>(text().section(QLatin1Char('.'), 0, 0).toLongLong(), 1);
        // Global coordinates keep the distance independent of where the box itself sits in the
        // window.
        m_ancora = evento->globalPosition().x();
        evento->accept();
    }

    void mouseMoveEvent(QMouseEvent* evento) override
    {
        if (!m_arrastando || !(evento->buttons() & Qt::LeftButton)) {
            QLabel::mouseMoveEvent(evento);
            return;
        }
        // The cast truncates towards zero, so moves shorter than 8 px give no step in either
        // direction. A move of 19 px gives 2 steps and one of -19 px gives -2.
        const auto passos = static_cast<qint64>((evento->globalPosition().x() - m_ancora) / pixelsPorCompasso);
        // The anchor advances only by the pixels already turned into steps, so the remainder
        // counts towards the next event. After 19 px it moves 16 and 3 px stay pending; without
        // this, slow drags would lose distance and the same pixels could be counted twice.
        m_ancora += double(passos * pixelsPorCompasso);
        if (passos != 0) {
            qint64 compasso = m_compasso + passos;
            // Bars start at 1. The anchor has already moved by the full number of steps, so
            // dragging far past the first bar builds up no debt: turning back by 8 px goes
            // straight to bar 2.
            if (compasso < 2)
                compasso = 1;
            // A chosen bar is shown at its first beat, so dragging one step forward from "12.3"
            // shows "13.1". At the lower limit the text can go from "1.3" to "1.1" with no
            // callback, since the bar is the same.
            setText(QStringLiteral("%1.1").arg(compasso));
            if (compasso != m_compasso) {
                m_compasso = compasso;
                // Calling an empty std::function would throw, so the box also works with no
                // listener.
                if (aoEscolherCompasso)
                    aoEscolherCompasso(qulonglong(compasso));
            }
        }
        evento->accept();
    }

    void mouseReleaseEvent(QMouseEvent* evento) override
    {
        // Only the left button ends the drag; releasing another one midway leaves it running. From
        // here on beat updates write the text again.
        if (evento->button() == Qt::LeftButton)
            m_arrastando = false;
        QLabel::mouseReleaseEvent(evento);
    }

private:
    bool m_arrastando = false;
    // Bar reached so far in the current drag. It is read from the text on press and then kept
    // here, so later steps do not depend on what the label shows.
    qint64 m_compasso = 1;
    // Global x position, in pixels, from which the next step is measured.
    double m_ancora = 0.0;
};

// Creates the bar box with its size, style and callback. The parent widget owns the result, so the
// caller must not delete it.
CaixaCompassoArrastavel* criarCaixaCompasso(QWidget* pai, const QString& texto, int largura, const QString& dica,
                                             std::function<void(qulonglong)> aoEscolher)
{
    auto* caixa = new CaixaCompassoArrastavel(texto, pai);
    caixa->setFixedSize(largura, 24);
    caixa->setAlignment(Qt::AlignCenter);
    caixa->setCursor(Qt::SizeHorCursor);
    caixa->setToolTip(dica);
    caixa->setStyleSheet(QStringLiteral(
        "QLabel { background: #353535; color: #dddddd; border: 1px solid #555555; border-radius: 0px; }"));
    caixa->aoEscolherCompasso = std::move(aoEscolher);
    return caixa;
}

// Tempo reproduzido com o progresso da música pintado por baixo.
class CaixaTempoMusica : public QLabel {
public:
    explicit CaixaTempoMusica(QWidget* pai)
        : QLabel(QStringLiteral("00:00.000"), pai)
    {
        setFixedSize(90, 24);
        setAlignment(Qt::AlignCenter);
    }

    // Changes only the fill. The digits are the label's text and are set separately, so a caller
    // that moves the time has to update both, as atualizarTempo does.
    void definirDecorrido(qint64 ms)
    {
        m_decorrido = ms;
        update();
    }

    void definirDuracao(qint64 ms)
    {
        // Zero stands for an unknown duration and draws no fill; negative values are treated the
        // same way.
        m_duracao = std::max<qint64>(ms, 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), corFundoCaixa);
        const QRectF interno = QRectF(rect()).adjusted(1, 1, -1, -1);
        // Testing the duration first avoids dividing by zero, and the clamp keeps the fill inside
        // the box when the time passes the end. With 90 s of 180 s the fraction is 0.5, which
        // fills 44 of the 88 px inside the border.
        const double fracao = m_duracao > 0 ? std::clamp(double(m_decorrido) / double(m_duracao), 0.0, 1.0) : 0.0;
        const QRectF preenchido(interno.topLeft(), QSizeF(fracao * interno.width(), interno.height()));
        if (fracao > 0.0)
            painter.fillRect(preenchido, QColor(0x55, 0xd6, 0xa0));
        painter.setPen(corBorda);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setFont(font());
        painter.setPen(corTextoClaro);
        // The whole text is drawn in light colour first and then again in dark, clipped to the
        // filled part. A digit crossed by the edge of the fill therefore comes out in two colours,
        // split exactly at that edge.
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (fracao > 0.0) {
            // Os dígitos sobre o verde saem escuros para continuar legíveis.
            painter.setClipRect(preenchido);
            painter.setPen(corTextoEscuro);
            painter.drawText(rect(), Qt::AlignCenter, text());
        }
    }

private:
    qint64 m_decorrido = 0;
    qint64 m_duracao = 0;
};

// Botão do metrônomo com o pêndulo que balança uma vez por batida.
class BotaoMetronomoAnimado : public QToolButton {
public:
    explicit BotaoMetronomoAnimado(QWidget* pai)
        : QToolButton(pai)
        , m_animacao(new QVariantAnimation(this))
    {
        m_animacao->setEasingCurve(QEasingCurve::InOutSine);
        // Each animation step becomes the arm's angle and a repaint; paintEvent reads m_angulo
        // alone.
        QObject::connect(m_animacao, &QVariantAnimation::valueChanged, this, [this](const QVariant& valor) {
            m_angulo = valor.toDouble();
            update();
        });
    }

    // Uma batida: da posição atual ao lado oposto em `duracaoMs`. A primeira
    // depois de parar sai de -25°.
    void balancar(int duracaoMs)
    {
        // The swing is stopped but m_angulo keeps its last value, which becomes the next start. A
        // beat that comes early, for instance after the tempo rises, turns the arm around from
        // where it is without a jump.
        m_animacao->stop();
        if (!m_balancando) {
            m_angulo = -anguloBalanco;
            m_balancando = true;
            // The first swing starts at -25 and must go to +25. Without this reset, a direction
            // left over from the previous run could make it start and end on the same side.
            m_proximoDireita = true;
        }
        m_animacao->setStartValue(m_angulo);
        m_animacao->setEndValue(m_proximoDireita ? anguloBalanco : -anguloBalanco);
        m_animacao->setDuration(duracaoMs);
        // Flipped on each beat, whether or not the previous swing had time to finish, so the sides
        // keep alternating.
        m_proximoDireita = !m_proximoDireita;
        m_animacao->start();
    }

    void parar()
    {
        m_animacao->stop();
        // Marks the next balancar as a first beat, while the angle of 0 leaves the arm upright at
        // rest.
        m_balancando = false;
        m_angulo = 0.0;
        update();
    }

protected:
    void paintEvent(QPaintEvent* evento) override
    {
        // The base class paints the background and the checked state first; the metronome goes on
        // top, and in the reverse order it would be covered.
        QToolButton::paintEvent(evento);
        QColor corCorpo;
        QColor corBraco;
        if (!isEnabled()) {
            corCorpo = corIconeDesativado;
            corBraco = corIconeDesativado;
        } else if (isChecked()) {
            corCorpo = QColor(0x20, 0x23, 0x29);
            corBraco = QColor(0x9b, 0x45, 0x00);
        } else {
            corCorpo = corIcone;
            corBraco = QColor(0xf6, 0xab, 0x3c);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Centres a 22 px square in the button; in a 40 by 24 button it starts at (9, 1). The
        // scale below then lets the drawing use coordinates from 0 to 24.
        painter.translate((width() - 22) / 2, (height() - 22) / 2);
        painter.scale(22.0 / 24.0, 22.0 / 24.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(corCorpo, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF corpo[] = {{8, 3}, {16, 3}, {20.5, 21}, {3.5, 21}};
        painter.drawPolygon(corpo, 4);
        painter.drawLine(QPointF(6, 18), QPointF(9, 18));
        // The origin moves to the pivot before the rotation, so the arm turns around its base.
        // Rotating first would swing it around the corner of the drawing.
        painter.translate(12, 18);
        // Positive angles turn clockwise on screen, so +25 leans the arm to the right, in
        // agreement with m_proximoDireita.
        painter.rotate(m_angulo);
        painter.setPen(QPen(corBraco, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter.drawLine(QPointF(0, 0), QPointF(0, -14));
        painter.setBrush(corBraco);
        painter.drawEllipse(QPointF(0, -9), 1.9, 1.9);
        painter.drawEllipse(QPointF(0, 0), 1.2, 1.2);
    }

private:
    QVariantAnimation* m_animacao;
    double m_angulo = 0.0;
    bool m_balancando = false;
    bool m_proximoDireita = true;
};

// Liga com um clique; desliga só segurando 2 s, para que um toque sem querer no
// palco não derrube o áudio.
class BotaoAsio : public QToolButton {
public:
    explicit BotaoAsio(QWidget* pai)
        : QToolButton(pai)
        , m_timerSegurar(new QTimer(this))
    {
        setCheckable(true);
        m_timerSegurar->setSingleShot(true);
        m_timerSegurar->setInterval(2000);
        // Um timer grosseiro pode disparar até 5 % antes: 1,9 s já desligaria.
        m_timerSegurar->setTimerType(Qt::PreciseTimer);
        // Runs before the click changes anything, so isChecked still tells the state the user
        // pressed on. Only a press on a button that is already on starts the hold; clearing the
        // flag here makes each press begin anew.
        QObject::connect(this, &QAbstractButton::pressed, this, [this] {
            m_desligadoSegurando = false;
            if (isChecked())
                m_timerSegurar->start();
        });
        // Letting go before 2 s cancels the hold, so a short click on a button that is on has no
        // effect.
        QObject::connect(this, &QAbstractButton::released, m_timerSegurar, [this] { m_timerSegurar->stop(); });
        QObject::connect(m_timerSegurar, &QTimer::timeout, this, [this] {
            // The state is checked again because it can change during the hold: the button may be
            // disabled when playback starts, or be unchecked from outside.
            if (isEnabled() && isDown() && isChecked()) {
                // Set while the button is still down, so that nextCheckState, which runs on the
                // release that follows, knows this press has already done its work.
                m_desligadoSegurando = true;
                setChecked(false);
            }
        });
    }

protected:
    void nextCheckState() override
    {
        // Clique no botão ligado não muda nada, e o clique que termina o
        // desligamento por segurar não religa.
        if (!isChecked() && !m_desligadoSegurando)
            QToolButton::nextCheckState();
    }

private:
    QTimer* m_timerSegurar;
    bool m_desligadoSegurando = false;
};

// Ícones pintados pelo programa: o desenho recebe a cor e pinta em pixels lógicos.
using DesenhoIcone = std::function<void(QPainter&, const QColor&)>;

// Paints one icon at the given pixel ratio. A size of 24 by 24 with ratio 2 allocates 48 by 48
// pixels, yet the drawing function still works in coordinates from 0 to 24.
QPixmap pintarPixmap(QSize tamanho, qreal razao, const QColor& cor, const DesenhoIcone& desenho)
{
    QPixmap pixmap(tamanho * razao);
    pixmap.setDevicePixelRatio(razao);
    // A new pixmap has undefined contents, so it must be cleared before the shape is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    desenho(painter, cor);
    return pixmap;
}

// Ícone em dobro de pixels para os modos Normal, Active, Selected e Disabled;
// com `corLigado` válida também para o estado On.
QIcon criarIcone(QSize tamanho, const DesenhoIcone& desenho, const QColor& cor, const QColor& corLigado = QColor())
{
    QIcon icone;
    // All modes are painted here so that the disabled icon uses this file's grey rather than one
    // derived by the style. Disabled stays grey in the On state too, whatever corLigado is.
    for (QIcon::Mode modo : {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled}) {
        const bool desativado = modo == QIcon::Disabled;
        icone.addPixmap(pintarPixmap(tamanho, 2, desativado ? corIconeDesativado : cor, desenho), modo, QIcon::Off);
        // With no On pixmap registered, QIcon falls back to the Off one, so leaving corLigado out
        // means the same icon in both states.
        if (corLigado.isValid())
            icone.addPixmap(pintarPixmap(tamanho, 2, desativado ? corIconeDesativado : corLigado, desenho), modo,
                            QIcon::On);
    }
    return icone;
}

// Outline shared by the stroked icons. Its 1.6 width is in logical pixels and grows with the
// pixmap's ratio.
QPen canetaContorno(const QColor& cor)
{
    return QPen(cor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Drawn for an area of 30 by 24, unlike the 24 by 24 and 20 by 20 areas of the other icons; the
// size given to criarIcone has to match.
void desenharExplorer(QPainter& painter, const QColor& cor)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(canetaContorno(cor));
    painter.drawRect(QRectF(2, 4, 25, 15));
    painter.drawLine(QPointF(10, 4), QPointF(10, 19));
}

void desenharMidi(QPainter& painter, const QColor& cor)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(canetaContorno(cor));
    painter.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    const QPointF encaixe[] = {{10.5, 20.5}, {10.5, 18.5}, {13.5, 18.5}, {13.5, 20.5}};
    painter.drawPolyline(encaixe, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cor);
    for (QPointF pino : {QPointF(5.8, 12.5), QPointF(7.6, 8.2), QPointF(12, 6.4), QPointF(16.4, 8.2),
                         QPointF(18.2, 12.5)})
        painter.drawEllipse(pino, 1.35, 1.35);
}

void desenharPlayNoCompasso(QPainter& painter, const QColor& cor)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(cor);
    const QPointF triangulo[] = {{3, 5}, {12, 12}, {3, 19}};
    painter.drawPolygon(triangulo, 3);
    painter.drawRect(QRectF(14, 5, 2.5, 14));
    painter.drawRect(QRectF(19, 5, 2.5, 14));
}

// Selects the tail drawn behind the arrow head. What each step does is decided by the signal
// connections in the constructor.
enum class TipoPasso { Compasso, CompassoTempo, Tempo };

// Seta de passo apontando para a frente; as de voltar são espelhadas.
DesenhoIcone desenhoPasso(TipoPasso tipo, bool voltar)
{
    // The captures are by value because the returned function outlives this call.
    return [tipo, voltar](QPainter& painter, const QColor& cor) {
        if (voltar) {
            // Mirrors the drawing inside a 20 px wide area: the tip at x = 19 lands at x = 1. The
            // icon must be 20 px wide, otherwise the mirrored arrow would be off centre.
            painter.translate(20, 0);
            painter.scale(-1, 1);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(cor);
        switch (tipo) {
        case TipoPasso::Compasso:
            painter.drawRect(QRectF(1, 6.5, 7, 7));
            painter.drawRect(QRectF(6, 9, 6, 2));
            break;
        case TipoPasso::CompassoTempo:
            painter.drawRect(QRectF(2, 6.5, 2, 7));
            painter.drawRect(QRectF(4, 9, 7, 2));
            break;
        case TipoPasso::Tempo:
            painter.drawEllipse(QRectF(1, 6.5, 7, 7));
            painter.drawRect(QRectF(6, 9, 6, 2));
            break;
        }
        const QPointF ponta[] = {{10, 4}, {19, 10}, {10, 16}};
        painter.drawPolygon(ponta, 3);
    };
}

QIcon criarIconeArquivosAusentes()
{
    // The sign has fixed colours, so the colour argument is ignored and an invalid one is passed.
    // A single pixmap is enough, as the button has no checked state.
    const QPixmap pixmap = pintarPixmap(QSize(24, 24), 1, QColor(), [](QPainter& painter, const QColor&) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xf5, 0xa3, 0x38));
        const QPointF triangulo[] = {{12, 2}, {23, 21}, {1, 21}};
        painter.drawPolygon(triangulo, 3);
        painter.setPen(QPen(QColor(0x25, 0x25, 0x25), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter.drawLine(QPointF(12, 8), QPointF(12, 13));
        painter.drawPoint(QPointF(12, 17));
    });
    return QIcon(pixmap);
}

// Applies the size, tooltip and MIDI properties to a button that already exists, so the custom
// button classes share this setup with plain ones. It returns the same pointer for use in
// assignments.
QToolButton* configurarBotao(QToolButton* botao, QSize tamanho, const QString& dica, const QString& acaoMidi = {},
                        const QString& nomeMidi = {})
{
    botao->setFixedSize(tamanho);
    botao->setToolTip(dica);
    // Without an action key neither property is created. The Explorer, missing files, MIDI
    // learning and ASIO buttons are made this way.
    if (!acaoMidi.isEmpty()) {
        botao->setProperty("midiAcao", acaoMidi);
        botao->setProperty("midiNome", nomeMidi);
    }
    return botao;
}

QToolButton* criarBotao(QWidget* pai, QSize tamanho, const QString& dica, const QString& acaoMidi = {},
                        const QString& nomeMidi = {})
{
    return configurarBotao(new QToolButton(pai), tamanho, dica, acaoMidi, nomeMidi);
}

// Um dos seis botões de passo: dica = direção + texto do passo; a ação MIDI é
// a direção em minúsculas seguida da chave do passo.
QToolButton* criarBotaoPasso(QWidget* pai, bool voltar, TipoPasso tipo, const QString& textoPasso,
                             const QString& chave)
{
    // The words here are also part of the action key. Going back by a beat gives the tooltip
    // "Voltar um tempo" and the key "voltarTempo"; going forward by a bar gives "avancarCompasso".
    // Changing this text therefore changes the keys.
    const QString direcao = voltar ? QStringLiteral("Voltar") : QStringLiteral("Avancar");
    const QString dica = direcao + textoPasso;
    QToolButton* botao = criarBotao(pai, QSize(26, 24), dica, direcao.toLower() + chave, dica);
    botao->setIcon(criarIcone(QSize(20, 20), desenhoPasso(tipo, voltar), corIcone));
    botao->setIconSize(QSize(20, 20));
    return botao;
}

// The members are held as plain QLabel and QToolButton pointers, and these helpers recover the
// real type. The casts are unchecked, so they hold only while the constructor assigns each member
// an object of the matching class.
CaixaBatida* comoCaixaBatida(QLabel* caixa)
{
    return static_cast<CaixaBatida*>(caixa);
}

CaixaCompassoArrastavel* comoCaixaCompasso(QLabel* caixa)
{
    return static_cast<CaixaCompassoArrastavel*>(caixa);
}

CaixaTempoMusica* comoCaixaTempo(QLabel* caixa)
{
    return static_cast<CaixaTempoMusica*>(caixa);
}

BotaoMetronomoAnimado* comoMetronomo(QToolButton* botao)
{
    return static_cast<BotaoMetronomoAnimado*>(botao);
}

} // namespace

BarraTransporte::BarraTransporte(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("barraTransporte"));
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(4);

    // Created before the left side is laid out, because that layout takes the tempo and time
    // signature fields from it.
    m_camposTempo = new CamposTempoTransporte(this);

    // Lado esquerdo: explorer, TAP, andamento, compasso e metrônomo.
    auto* ladoEsquerdo = new QWidget(this);
    ladoEsquerdo->setObjectName(QStringLiteral("transporteLadoEsquerdo"));
    auto* layoutEsquerdo = new QHBoxLayout(ladoEsquerdo);
    layoutEsquerdo->setContentsMargins(0, 0, 0, 0);
    layoutEsquerdo->setSpacing(4);

    QToolButton* botaoExplorer
        = criarBotao(ladoEsquerdo, QSize(40, 24), QStringLiteral("Mostrar ou esconder o Explorer"));
    botaoExplorer->setObjectName(QStringLiteral("btnExplorer"));
    botaoExplorer->setCheckable(true);
    // Set before the signals are connected, so starting out checked sends no
    // explorerToggleRequested.
    botaoExplorer->setChecked(true);
    botaoExplorer->setToolButtonStyle(Qt::ToolButtonIconOnly);
    botaoExplorer->setAutoRaise(false);
    botaoExplorer->setIcon(criarIcone(QSize(30, 24), desenharExplorer, corIcone, corTextoEscuro));
    botaoExplorer->setIconSize(QSize(30, 24));

    QToolButton* botaoTap = criarBotao(ladoEsquerdo, QSize(50, 24), QStringLiteral("Marcar o andamento do tempo"),
                                       QStringLiteral("tap"), QStringLiteral("TAP"));
    botaoTap->setObjectName(QStringLiteral("btnTap"));
    botaoTap->setText(QStringLiteral("TAP"));

    m_botaoMetronomo = configurarBotao(new BotaoMetronomoAnimado(ladoEsquerdo), QSize(40, 24),
                                  QStringLiteral("Ativar metrônomo interno"), QStringLiteral("metronomo"),
                                  QStringLiteral("Metrônomo"));
    m_botaoMetronomo->setCheckable(true);
    m_botaoMetronomo->setAccessibleName(QStringLiteral("Metrônomo interno"));

    m_botaoSoloMetronomo = criarBotao(
        ladoEsquerdo, QSize(24, 24), QStringLiteral("Solo do metronomo interno: silencia as tracks de audio e CUE"),
        QStringLiteral("soloTodasTracks"), QStringLiteral("Solo do metronomo interno"));
    m_botaoSoloMetronomo->setCheckable(true);
    m_botaoSoloMetronomo->setText(QStringLiteral("S"));
    m_botaoSoloMetronomo->setStyleSheet(
        QStringLiteral("QToolButton:checked { background: #b28a2e; color: white; }"));

    layoutEsquerdo->addWidget(botaoExplorer);
    layoutEsquerdo->addWidget(botaoTap);
    layoutEsquerdo->addWidget(m_camposTempo->campoBpm());
    layoutEsquerdo->addWidget(m_camposTempo->campoCompasso());
    layoutEsquerdo->addWidget(m_botaoMetronomo);
    layoutEsquerdo->addWidget(m_botaoSoloMetronomo);
    layoutEsquerdo->addStretch();

    // Centro: comandos, batida, passos, compasso e tempo.
    m_botaoPlayNoCompasso = criarBotao(this, QSize(50, 24), QStringLiteral("Reproduzir a partir do compasso exibido"),
                                       QStringLiteral("playNoCompasso"), QStringLiteral("Play no compasso exibido"));
    m_botaoPlayNoCompasso->setIcon(criarIcone(QSize(24, 24), desenharPlayNoCompasso, corIcone));
    m_botaoPlayNoCompasso->setIconSize(QSize(24, 24));

    m_botaoPlay = criarBotao(this, QSize(50, 24), QStringLiteral("Reproduzir"), QStringLiteral("play"),
                             QStringLiteral("Play"));
    m_botaoPlay->setObjectName(QStringLiteral("btnPlay"));
    m_botaoPlay->setText(QStringLiteral("▶"));
    m_botaoPlay->setAutoRaise(false);
    // Gives the property a defined value from the start, before the style sheet is loaded at the
    // end of the constructor.
    m_botaoPlay->setProperty("emPlay", false);

    QToolButton* botaoStop = criarBotao(this, QSize(50, 24), QStringLiteral("Parar reprodução"),
                                        QStringLiteral("stop"), QStringLiteral("Stop"));
    botaoStop->setObjectName(QStringLiteral("btnStop"));
    botaoStop->setText(QStringLiteral("■"));
    botaoStop->setAutoRaise(false);

    m_caixaBatida = new CaixaBatida(this);
    m_caixaBatida->setToolTip(QStringLiteral("Tempo atual dentro do compasso"));

    QToolButton* passoTempoAtras
        = criarBotaoPasso(this, true, TipoPasso::Tempo, QStringLiteral(" um tempo"), QStringLiteral("Tempo"));
    QToolButton* passoCompassoTempoAtras
        = criarBotaoPasso(this, true, TipoPasso::CompassoTempo, QStringLiteral(" um compasso mantendo o tempo"),
                          QStringLiteral("CompassoTempo"));
    QToolButton* passoCompassoAtras = criarBotaoPasso(
        this, true, TipoPasso::Compasso, QStringLiteral(" um compasso (inicio)"), QStringLiteral("Compasso"));

    m_caixaCompasso = criarCaixaCompasso(
        this, QStringLiteral("—"), 44,
        QStringLiteral("Arraste para avançar ou voltar compassos durante a reprodução."),
        [this](qulonglong compasso) { emit destinoCompassoEscolhido(compasso); });

    QToolButton* passoCompassoFrente = criarBotaoPasso(
        this, false, TipoPasso::Compasso, QStringLiteral(" um compasso (inicio)"), QStringLiteral("Compasso"));
    QToolButton* passoCompassoTempoFrente
        = criarBotaoPasso(this, false, TipoPasso::CompassoTempo, QStringLiteral(" um compasso mantendo o tempo"),
                          QStringLiteral("CompassoTempo"));
    QToolButton* passoTempoFrente
        = criarBotaoPasso(this, false, TipoPasso::Tempo, QStringLiteral(" um tempo"), QStringLiteral("Tempo"));

    m_caixaTempo = new CaixaTempoMusica(this);
    m_caixaTempo->setToolTip(QStringLiteral("Tempo reproduzido e progresso da musica"));

    // Lado direito: arquivos ausentes, aprendizado MIDI e ASIO.
    auto* ladoDireito = new QWidget(this);
    ladoDireito->setObjectName(QStringLiteral("transporteLadoDireito"));
    auto* layoutDireito = new QHBoxLayout(ladoDireito);
    layoutDireito->setContentsMargins(0, 0, 0, 0);
    layoutDireito->setSpacing(4);

    QToolButton* botaoAusentes = criarBotao(ladoDireito, QSize(26, 24),
                                            QStringLiteral("Arquivos ausentes: pesquisar nas pastas do projeto"));
    botaoAusentes->setObjectName(QStringLiteral("btnArquivosAusentes"));
    botaoAusentes->setIcon(criarIconeArquivosAusentes());
    botaoAusentes->setIconSize(QSize(22, 22));
    // Starts hidden and is not shown again in this class; its object name lets other code find it.
    botaoAusentes->hide();

    // Both icons use one colour for On and Off, so turning on the learning mode changes the
    // background but not the drawing.
    m_iconeMidi = criarIcone(QSize(24, 24), desenharMidi, corIcone, corIcone);
    m_iconeMidiAtividade = criarIcone(QSize(24, 24), desenharMidi, QColor(0xff, 0xd6, 0x00), QColor(0xff, 0xd6, 0x00));
    m_botaoMidi = criarBotao(ladoDireito, QSize(50, 24),
                             QStringLiteral("Aprender MIDI: ative, clique em um controle e envie uma mensagem MIDI. "
                                            "Clique direito para excluir o mapeamento."));
    m_botaoMidi->setObjectName(QStringLiteral("btnMidi"));
    m_botaoMidi->setCheckable(true);
    m_botaoMidi->setIcon(m_iconeMidi);
    m_botaoMidi->setIconSize(QSize(22, 22));
    m_botaoMidi->setAccessibleName(QStringLiteral("Aprendizado MIDI"));
    m_botaoMidi->setStyleSheet(QStringLiteral("QToolButton:checked { background: #7156b8; color: white; }"));

    m_botaoAsio = configurarBotao(new BotaoAsio(ladoDireito), QSize(44, 24),
                             QStringLiteral("Clique para ativar o ASIO. Segure por 2 segundos para desativar."));
    m_botaoAsio->setText(QStringLiteral("OFF"));
    // The disabled rule keeps the ON or OFF text white during playback, when definirEmPlay
    // disables this button.
    m_botaoAsio->setStyleSheet(QStringLiteral("QToolButton { background: #c62828; color: white; border: none; }"
                                              "QToolButton:checked { background: #2475d8; color: white; }"
                                              "QToolButton:disabled { color: white; }"));

    layoutDireito->addStretch();
    layoutDireito->addWidget(botaoAusentes);
    layoutDireito->addWidget(m_botaoMidi);
    layoutDireito->addWidget(m_botaoAsio);
    layoutDireito->addSpacing(6);

    // Maximum stops the side groups from growing beyond their contents, so spare width goes to the
    // two stretches around the centre. These are equal to each other, and the centre group sits
    // exactly in the middle only if both sides have the same width.
    ladoEsquerdo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    ladoDireito->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    layout->addWidget(ladoEsquerdo);
    layout->addStretch();
    // The order of this list is the order on screen. The casts give the braced list a single
    // element type, which the loop needs.
    for (QWidget* controle : {static_cast<QWidget*>(m_botaoPlayNoCompasso), static_cast<QWidget*>(m_botaoPlay),
                              static_cast<QWidget*>(botaoStop), static_cast<QWidget*>(m_caixaBatida),
                              static_cast<QWidget*>(passoTempoAtras), static_cast<QWidget*>(passoCompassoTempoAtras),
                              static_cast<QWidget*>(passoCompassoAtras), static_cast<QWidget*>(m_caixaCompasso),
                              static_cast<QWidget*>(passoCompassoFrente),
                              static_cast<QWidget*>(passoCompassoTempoFrente),
                              static_cast<QWidget*>(passoTempoFrente), static_cast<QWidget*>(m_caixaTempo)})
        layout->addWidget(controle);
    layout->addStretch();
    layout->addWidget(ladoDireito);

    m_timerTempo = new QTimer(this);
    // About 60 updates per second, enough for the milliseconds to look continuous between reports.
    m_timerTempo->setInterval(16);
    m_timerTempo->setTimerType(Qt::PreciseTimer);
    connect(m_timerTempo, &QTimer::timeout, this, &BarraTransporte::avancarTempoExibido);
    m_timerAtividadeMidi = new QTimer(this);
    // Single shot: each MIDI message restarts it, and when it runs out the normal icon comes back.
    m_timerAtividadeMidi->setSingleShot(true);
    m_timerAtividadeMidi->setInterval(120);
    connect(m_timerAtividadeMidi, &QTimer::timeout, this, [this] { m_botaoMidi->setIcon(m_iconeMidi); });

    connect(botaoExplorer, &QToolButton::toggled, this, &BarraTransporte::explorerToggleRequested);
    connect(botaoTap, &QToolButton::clicked, this, &BarraTransporte::tapPressed);
    // The tap is registered through the bar's own signal, so any emission of tapPressed counts,
    // not just a click. As this connection is made here, it runs before direct connections made
    // after construction.
    connect(this, &BarraTransporte::tapPressed, this, &BarraTransporte::registrarTap);
    connect(m_botaoMetronomo, &QToolButton::toggled, this, &BarraTransporte::metronomoAlterado);
    connect(m_botaoSoloMetronomo, &QToolButton::toggled, this, &BarraTransporte::alternarSoloMetronomo);
    connect(m_botaoPlayNoCompasso, &QToolButton::clicked, this, &BarraTransporte::emitirPlayNoCompasso);
    connect(m_botaoPlay, &QToolButton::clicked, this, &BarraTransporte::playPressed);
    connect(botaoStop, &QToolButton::clicked, this, &BarraTransporte::stopPressed);
    connect(passoTempoAtras, &QToolButton::clicked, this, [this] { emit saltarTempo(-1); });
    connect(passoCompassoTempoAtras, &QToolButton::clicked, this, [this] { emit saltarMantendoTempo(-1); });
    connect(passoCompassoAtras, &QToolButton::clicked, this, &BarraTransporte::voltarCompasso);
    connect(passoCompassoFrente, &QToolButton::clicked, this, &BarraTransporte::avancarCompasso);
    connect(passoCompassoTempoFrente, &QToolButton::clicked, this, [this] { emit saltarMantendoTempo(1); });
    connect(passoTempoFrente, &QToolButton::clicked, this, [this] { emit saltarTempo(1); });
    connect(m_botaoMidi, &QToolButton::toggled, this, &BarraTransporte::modoMidiAlterado);
    connect(m_botaoAsio, &QToolButton::toggled, this, &BarraTransporte::ativacaoAsioSolicitada);
    connect(m_camposTempo, &CamposTempoTransporte::bpmAlterado, this, &BarraTransporte::bpmAlterado);
    connect(m_camposTempo, &CamposTempoTransporte::compassoAlterado, this, &BarraTransporte::compassoAlterado);

    // Sem a folha de estilo a barra fica com a aparência padrão.
    QFile folha(QStringLiteral(":/styles/barraTransporte.qss"));
    if (folha.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setStyleSheet(QString::fromUtf8(folha.readAll()));
        // A plain QWidget subclass does not paint the background from a style sheet without this
        // attribute.
        setAttribute(Qt::WA_StyledBackground, true);
    }
}

// The time display and the tempo fields receive the same clock, so both measure against one
// source.
void BarraTransporte::definirRelogio(const RelogioMs& relogio)
{
    m_relogioTempo.definirRelogio(relogio);
    m_camposTempo->definirRelogio(relogio);
}

bool BarraTransporte::emPlay() const
{
    return m_botaoPlay->property("emPlay").toBool();
}

void BarraTransporte::alternarSoloMetronomo(bool ativo)
{
    // Sem bloquear sinais: metronomoAlterado sai antes do pedido de solo.
    if (ativo) {
        // Saved before the metronome is switched on, or the previous state would be lost. If it
        // was off, solo turns it on and leaving solo turns it off again; if it was on, it stays on
        // and metronomoAlterado is not emitted.
        m_metronomoAntesSolo = m_botaoMetronomo->isChecked();
        m_botaoMetronomo->setChecked(true);
    } else {
        m_botaoMetronomo->setChecked(m_metronomoAntesSolo);
    }
    emit soloMetronomoSolicitado(ativo);
}

void BarraTransporte::emitirPlayNoCompasso()
{
    // The bar comes from the displayed text: "12.3" gives 12. The initial "—" converts to 0, which
    // the next line raises to bar 1.
    const qulonglong compasso = m_caixaCompasso->text().section(QLatin1Char('.'), 0, 0).toULongLong(nullptr, 10);
    emit playNoCompassoPressed(std::max<qulonglong>(compasso, 1));
}

void BarraTransporte::definirEmPlay(bool emPlay)
{
    // Beat box and pendulum return to rest on every call, whether playback starts or stops, so no
    // flash or swing is left over.
    comoCaixaBatida(m_caixaBatida)->zerar();
    comoMetronomo(m_botaoMetronomo)->parar();
    m_botaoPlayNoCompasso->setEnabled(!emPlay);
    m_botaoAsio->setEnabled(!emPlay);
    // The timer and the clock stop in both directions. On entering play the time stands still
    // until sincronizarTempo brings the first position above zero.
    m_timerTempo->stop();
    m_relogioTempo.invalidar();
    // Only starting clears the position. After a stop the bar and the time stay visible, and
    // emitirPlayNoCompasso relies on that to start from the bar shown.
    if (emPlay) {
        m_caixaCompasso->setText(QStringLiteral("—"));
        m_caixaTempo->setText(QStringLiteral("00:00.000"));
        comoCaixaTempo(m_caixaTempo)->definirDecorrido(0);
        // Entering play also forgets the duration, so definirDuracaoMusica has to be called after
        // definirEmPlay(true) for the progress to appear.
        comoCaixaTempo(m_caixaTempo)->definirDuracao(0);
        m_maiorTempoExibido = 0;
        m_origemTempo = 0;
    }
    m_botaoPlay->setProperty("emPlay", emPlay);
    // A folha de estilo só relê a propriedade quando o estilo é reaplicado.
    m_botaoPlay->style()->unpolish(m_botaoPlay);
    m_botaoPlay->style()->polish(m_botaoPlay);
    m_botaoPlay->update();
}

void BarraTransporte::definirEstadoAsio(bool ativo)
{
    // This reflects a state that already holds, so toggled is blocked; otherwise it would go out
    // as a new ativacaoAsioSolicitada. The ON or OFF text changes here and not on the click, so it
    // shows the reported state rather than the request.
    const QSignalBlocker bloqueio(m_botaoAsio);
    m_botaoAsio->setChecked(ativo);
    m_botaoAsio->setText(ativo ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void BarraTransporte::definirSoloMetronomo(bool ativo)
{
    // With signals blocked alternarSoloMetronomo does not run, so the metronome button and its
    // saved state stay as they are and no solo request is sent.
    const QSignalBlocker bloqueio(m_botaoSoloMetronomo);
    m_botaoSoloMetronomo->setChecked(ativo);
}

void BarraTransporte::definirMetronomo(bool ativo)
{
    // While solo is on the metronome cannot be shown as off, so a false is overridden. Signals are
    // not blocked here: a real change of state emits metronomoAlterado.
    m_botaoMetronomo->setChecked(ativo || m_botaoSoloMetronomo->isChecked());
}

bool BarraTransporte::metronomoAtivo() const
{
    return m_botaoMetronomo->isChecked();
}

void BarraTransporte::sinalizarMensagemMidi()
{
    // The icon is swapped only on the first message of a burst, while restarting the timer
    // prolongs it. With messages 50 ms apart the yellow stays on without a break and ends 120 ms
    // after the last one.
    if (!m_timerAtividadeMidi->isActive())
        m_botaoMidi->setIcon(m_iconeMidiAtividade);
    m_timerAtividadeMidi->start();
}

int BarraTransporte::duracaoBalancoMs() const
{
    // Uma batida da figura do compasso no BPM mostrado.
    const int denominador = textoCompasso().section(QLatin1Char('/'), 1).toInt();
    // The floor of 1 BPM prevents a division by zero and limits how long a swing can last.
    const double bpmExibido = std::max(bpm(), 1.0);
    // 240000 ms is four beats of one minute each, a whole note at 1 BPM when the quarter note is
    // the beat. At 120 BPM, 4/4 gives 240000 / (120 * 4) = 500 ms and 6/8 gives 250 ms.
    const double duracao = 240000.0 / (bpmExibido * (denominador < 2 ? 1 : denominador));
    return static_cast<int>(std::max<long long>(std::llround(duracao), 1));
}

void BarraTransporte::atualizarBatida(int tempo, qulonglong compasso)
{
    // A report that arrives after playback has stopped still updates the bar text but does not
    // start the pendulum or the flash, so nothing keeps moving.
    if (emPlay()) {
        comoMetronomo(m_botaoMetronomo)->balancar(duracaoBalancoMs());
        comoCaixaBatida(m_caixaBatida)->piscar(tempo);
    } else {
        comoCaixaBatida(m_caixaBatida)->zerar();
    }
    if (!comoCaixaCompasso(m_caixaCompasso)->arrastando())
        m_caixaCompasso->setText(QStringLiteral("%1.%2").arg(compasso).arg(tempo));
}

void BarraTransporte::atualizarTempo(qint64 milissegundos)
{
    // Keeping the maximum stops the digits from jumping back when a report falls slightly behind
    // the estimate. If 5020 ms is on screen and 5000 is reported, 5020 stays until the count
    // passes it.
    m_maiorTempoExibido = std::max(m_maiorTempoExibido, milissegundos);
    const qint64 t = std::max<qint64>(0, m_maiorTempoExibido);
    comoCaixaTempo(m_caixaTempo)->definirDecorrido(t);
    // 83456 ms gives 83 whole seconds, shown as "01:23.456". The field widths are minimums, so 100
    // minutes appear in full as "100:00.000".
    const qint64 segundos = t / 1000;
    const QChar zero(QLatin1Char('0'));
    m_caixaTempo->setText(QStringLiteral("%1:%2.%3")
                              .arg(segundos / 60, 2, 10, zero)
                              .arg(segundos % 60, 2, 10, zero)
                              .arg(t % 1000, 3, 10, zero));
}

void BarraTransporte::sincronizarTempo(qint64 milissegundos)
{
    // The origin and the clock restart together: the displayed time is their sum, and changing
    // just one would count the same interval twice or drop it.
    m_origemTempo = std::max<qint64>(0, milissegundos);
    m_relogioTempo.reiniciar();
    atualizarTempo(m_origemTempo);
    // A report of zero sets the origin but does not start the timer, and outside playback the
    // position is shown without running on.
    if (milissegundos > 0 && emPlay())
        m_timerTempo->start();
}

void BarraTransporte::avancarTempoExibido()
{
    // Nothing is added while the clock is invalid, as after a jump. With an origin of 10000 ms, 16
    // ms later the display shows 10016, and after three seconds without a report it stays at
    // 11000.
    if (m_relogioTempo.valido())
        atualizarTempo(m_origemTempo + std::min(m_relogioTempo.decorrido(), folgaRelogioTempoMs));
}

void BarraTransporte::posicionar(qulonglong compasso, qint64 milissegundos, int tempo)
{
    // Depois de um salto o tempo para até o próximo relato; só aqui e ao entrar
    // em play o tempo exibido pode voltar.
    m_timerTempo->stop();
    m_relogioTempo.invalidar();
    m_origemTempo = std::max<qint64>(0, milissegundos);
    // Assigned directly instead of through max, and before atualizarTempo. Otherwise a jump from
    // 30000 ms back to 10000 would leave 30000 on screen.
    m_maiorTempoExibido = m_origemTempo;
    // Goes through the usual beat update, so a jump requested during a drag does not replace the
    // text being dragged, and a jump during playback also flashes the beat.
    atualizarBatida(tempo, compasso);
    atualizarTempo(m_origemTempo);
}

void BarraTransporte::definirDuracaoMusica(qint64 milissegundos)
{
    // Only the fill changes; zero or a negative value removes it.
    comoCaixaTempo(m_caixaTempo)->definirDuracao(milissegundos);
}

double BarraTransporte::bpm() const
{
    // Tempo and time signature live in m_camposTempo and the bar keeps no copy, so
    // duracaoBalancoMs picks up an edited value on the next beat.
    return m_camposTempo->bpm();
}

QString BarraTransporte::textoCompasso() const
{
    return m_camposTempo->textoCompasso();
}

void BarraTransporte::definirBpm(double bpm)
{
    m_camposTempo->definirBpm(bpm);
}

void BarraTransporte::definirCompasso(const QString& compasso)
{
    m_camposTempo->definirCompasso(compasso);
}

void BarraTransporte::registrarTap()
{
    m_camposTempo->registrarTap();
}
