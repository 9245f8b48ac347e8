/*
 * Dragging is relative to the pointer. A press stores the pointer position and the current value,
 * each move adds a scaled pointer delta to a fractional copy of the value, and only the rounded
 * copy reaches the slider. Release and double click go to shared slider helpers, and painting adds
 * a centre mark to the standard drawing.
 */
#include "panels/mixer/SliderPan.h"

#include "panels/mixer/ArrasteSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

SliderPan::SliderPan(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    setCursor(Qt::SizeHorCursor);
    setRange(-100, 100);
}

void SliderPan::mousePressEvent(QMouseEvent* evento)
{
    if (evento->button() != Qt::LeftButton) {
        evento->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_ultimoX = evento->globalPosition().x();
    m_valorArraste = value();
    // Moves are ignored until the slider is marked as down, so this must happen on press.
    setSliderDown(true);
    evento->accept();
}

void SliderPan::mouseMoveEvent(QMouseEvent* evento)
{
    if (!isSliderDown() || !(evento->buttons() & Qt::LeftButton)) {
        evento->ignore();
        return;
    }
    QStyleOptionSlider opcao;
    initStyleOption(&opcao);
    const double xMinimo = centroAlcaSlider(this, opcao, minimum()).x();
    const double xMaximo = centroAlcaSlider(this, opcao, maximum()).x();
    evento->accept();
    // With no handle travel the division below would be by zero.
    if (qFuzzyCompare(xMinimo, xMaximo))
        return;
    const double x = evento->globalPosition().x();
    const double lentidao = (evento->modifiers() & Qt::ShiftModifier) ? 0.2 : 1.0;
    // With 100 px of travel for the 200 units of range, 10 px adds 10 * 0.25 * 200 / 100 = 5, or 1
    // with Shift. Keeping the fraction lets steps too small to change the rounded value add up.
    // Clamping here makes a reversal at either end respond at once.
    m_valorArraste = std::clamp(m_valorArraste
                                    + (x - m_ultimoX) * 0.25 * lentidao * (maximum() - minimum()) / (xMaximo - xMinimo),
                                double(minimum()), double(maximum()));
    m_ultimoX = x;
    setValue(static_cast<int>(std::lround(m_valorArraste)));
}

void SliderPan::mouseReleaseEvent(QMouseEvent* evento)
{
    soltarArrasteSlider(this, evento);
}

void SliderPan::mouseDoubleClickEvent(QMouseEvent* evento)
{
    zerarSliderNoDuploClique(this, evento);
}

void SliderPan::paintEvent(QPaintEvent* evento)
{
    QSlider::paintEvent(evento);
    if (minimum() > 0 || maximum() < 0)
        return;
    QStyleOptionSlider opcao;
    initStyleOption(&opcao);
    const QRect alca = style()->subControlRect(QStyle::CC_Slider, &opcao, QStyle::SC_SliderHandle, this);
    QPainter painter(this);
    // Excluding the handle from the clip makes the mark look as if it passes behind it.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(alca)));
    // Esquerda da alça em 0 mais metade da sua largura, menos 1: a barra de 2 px fica centrada.
    const double x = centroAlcaSlider(this, opcao, 0).x() - 1.0;
    painter.fillRect(QRectF(x, 0, 2, height()), QColor(232, 207, 69, 128));
}
