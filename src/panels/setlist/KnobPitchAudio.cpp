/*
 * Turns vertical mouse drags into whole steps of a QAbstractSlider and paints the dial. A press
 * zeroes the accumulated travel, moves add to it and take whole steps out, and a release or double
 * click ends the drag. Changes go through setValue, so listeners use the slider's own
 * valueChanged.
 */
#include "panels/setlist/KnobPitchAudio.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pixelsPorPasso = 8.0;

// Outro botão passa adiante, para quem está embaixo.
bool botaoEsquerdo(QMouseEvent* evento)
{
    if (evento->button() == Qt::LeftButton)
        return true;
    evento->ignore();
    return false;
}

} // namespace

KnobPitchAudio::KnobPitchAudio(QWidget* parent)
    : QAbstractSlider(parent)
{
}

void KnobPitchAudio::mousePressEvent(QMouseEvent* evento)
{
    if (!botaoEsquerdo(evento))
        return;
    setFocus(Qt::MouseFocusReason);
    m_arrastando = true;
    m_ultimoY = evento->globalPosition().y();
    m_acumulado = 0.0;
    setSliderDown(true);
    evento->accept();
}

void KnobPitchAudio::mouseReleaseEvent(QMouseEvent* evento)
{
    if (!botaoEsquerdo(evento))
        return;
    m_arrastando = false;
    setSliderDown(false);
    evento->accept();
}

void KnobPitchAudio::mouseDoubleClickEvent(QMouseEvent* evento)
{
    if (!botaoEsquerdo(evento))
        return;
    // The drag ends here too, so moving with the button still held does not pull the value away
    // from 0.
    m_arrastando = false;
    m_acumulado = 0.0;
    setSliderDown(false);
    setValue(0);
    evento->accept();
}

void KnobPitchAudio::mouseMoveEvent(QMouseEvent* evento)
{
    if (!m_arrastando) {
        evento->ignore();
        return;
    }
    const double y = evento->globalPosition().y();
    // Screen y grows downwards, so moving up adds. A rise of 20 px gives trunc(20 / 8) = 2 steps
    // and leaves 4 px for the next event.
    m_acumulado += m_ultimoY - y;
    m_ultimoY = y;
    const int passos = static_cast<int>(std::trunc(m_acumulado / pixelsPorPasso));
    if (passos != 0) {
        setValue(std::clamp(value() + passos, minimum(), maximum()));
        m_acumulado -= passos * pixelsPorPasso;
    }
    // Além do fim nada se acumula: o primeiro passo de volta já muda o valor.
    if ((value() == maximum() && m_acumulado > 0.0) || (value() == minimum() && m_acumulado < 0.0))
        m_acumulado = 0.0;
    evento->accept();
}

void KnobPitchAudio::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // Anel aberto embaixo: -6 e +6 apontam para as duas pontas.
    painter.drawArc(QRectF(6, 4, 18, 18), -45 * 16, 270 * 16);
    painter.drawLine(QPointF(15, 1), QPointF(15, 5));
    // Zero points straight up and each step turns 22.5 degrees: 0 gives -90, 6 gives 45, -6 gives
    // -225.
    const double angulo = (value() * 22.5 - 90.0) * std::numbers::pi / 180.0;
    painter.drawLine(QPointF(15, 13), QPointF(15 + 8 * std::cos(angulo), 13 + 8 * std::sin(angulo)));
}
