/*
 * Paints a red pointing mark that fades out and hides itself. iniciar restarts the clock and the
 * timer; each tick runs passo, which asks for a repaint or ends the mark, and paintEvent works out
 * the opacity from the same clock, so no fade state is kept between frames.
 */
#include "sharing/MarcadorPartitura.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>

MarcadorPartitura::MarcadorPartitura(QWidget* pai)
    : QWidget(pai)
{
    setFixedSize(lado, lado);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    hide();
    timer.setInterval(intervaloMs);
    connect(&timer, &QTimer::timeout, this, [this] { passo(); });
}

void MarcadorPartitura::iniciar(int duracaoMs)
{
    duracao = duracaoMs;
    relogio.restart();
    timer.start();
    show();
    raise();
    update();
}

void MarcadorPartitura::encerrar()
{
    timer.stop();
    hide();
}

void MarcadorPartitura::passo()
{
    if (relogio.isValid() && relogio.elapsed() < duracao) {
        update();
        return;
    }
    encerrar();
}

void MarcadorPartitura::paintEvent(QPaintEvent*)
{
    if (!relogio.isValid())
        return;
    const double restante = static_cast<double>(duracao - relogio.elapsed());
    // Opaque until the last 350 ms: with a duration of 4000, at 3825 ms elapsed 175 / 350 gives
    // 0.5, and a late repaint clamps to 0.
    const double opacidade = std::clamp(restante / esmaecimentoMs, 0.0, 1.0);

    QPainter pintor(this);
    pintor.setRenderHint(QPainter::Antialiasing);
    // Desenhada em meia escala: o anel e o ponto ficam centrados nos 76 x 76.
    pintor.scale(2.0, 2.0);
    pintor.setOpacity(opacidade);

    const QColor vermelho(QStringLiteral("#f44336"));
    QColor preenchimento = vermelho;
    preenchimento.setAlpha(38);
    const QRectF anel(6, 6, 26, 26);

    pintor.setBrush(preenchimento);
    // The white stroke, 6 wide, goes first so the 3-wide red one leaves 1.5 units of it showing on
    // either side.
    pintor.setPen(QPen(QColor(255, 255, 255, 170), 6));
    pintor.drawEllipse(anel);
    pintor.setPen(QPen(vermelho, 3));
    pintor.drawEllipse(anel);

    pintor.setPen(Qt::NoPen);
    pintor.setBrush(vermelho);
    pintor.drawEllipse(QRectF(16, 16, 6, 6));
}
