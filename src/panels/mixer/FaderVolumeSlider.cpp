/*
 * Draws and drags a vertical volume slider whose value is in tenths of a dB but whose handle
 * follows a curve. The two conversions between value and travel are inverses apart from rounding
 * and share one exponent, so painting and dragging agree. A press stores the starting fraction,
 * moves accumulate on it and set the value, and painting maps that value back to travel.
 */
#include "panels/mixer/FaderVolumeSlider.h"

#include "panels/mixer/ArrasteSlider.h"
#include "panels/model/EscalaVolume.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace {

int arredondarLongeDoZero(double x)
{
    return static_cast<int>(x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5));
}

} // namespace

FaderVolumeSlider::FaderVolumeSlider(QWidget* parent, double posicaoUnidade)
    : QSlider(Qt::Vertical, parent)
    , m_posicaoUnidade(posicaoUnidade)
{
    setCursor(Qt::SizeVerCursor);
    // A faixa é a da escala desde já, para que a curva nunca veja a faixa
    // padrão do QSlider (0..99); o canal a define de novo.
    setRange(EscalaVolume::minimo, EscalaVolume::maximo);
    // One step is 0.1 dB and one page is 1 dB, because steps act on the value and not on the
    // curved travel.
    setSingleStep(1);
    setPageStep(10);
}

// Picks the exponent that puts -60 (-6 dB) at 60 % of the travel. With unity at 0.8 and a minimum
// of -601, base is 0.25 and the exponent about 1.66. A range without negatives, or unity at 0.6 or
// lower, falls back to 1, a straight line.
double FaderVolumeSlider::expoenteCurva() const
{
    const double mn = minimum();
    const double u = m_posicaoUnidade;
    const double base = 1.0 - 0.6 / u;
    if (mn >= 0.0 || base <= 0.0 || base >= 1.0)
        return 1.0;
    return std::log(60.0 / -mn) / std::log(base);
}

int FaderVolumeSlider::posicaoDoValor(int valor) const
{
    const double mn = minimum();
    const double mx = maximum();
    const double u = m_posicaoUnidade;
    double p;
    if (valor > 0) {
        p = mx > 0.0 ? u + (1.0 - u) * valor / mx : 1.0;
    } else {
        // r is the share of the way down to the minimum: 0 lands exactly on unity, the minimum on
        // the bottom.
        const double r = mn < 0.0 ? std::clamp(valor / mn, 0.0, 1.0) : 0.0;
        p = (1.0 - std::pow(r, 1.0 / expoenteCurva())) * u;
    }
    return std::clamp(arredondarLongeDoZero(p * passosCurso), 0, passosCurso);
}

int FaderVolumeSlider::valorDaFracao(double fracao) const
{
    const double mn = minimum();
    const double mx = maximum();
    const double u = m_posicaoUnidade;
    double v;
    if (fracao <= u) {
        const double r = u > 0.0 ? std::clamp(1.0 - fracao / u, 0.0, 1.0) : 0.0;
        v = mn * std::pow(r, expoenteCurva());
    } else {
        // With unity at 1 a fraction up to 1 takes the branch above, so this division never sees
        // zero.
        v = mx * (fracao - u) / (1.0 - u);
    }
    return std::clamp(arredondarLongeDoZero(v), minimum(), maximum());
}

void FaderVolumeSlider::mousePressEvent(QMouseEvent* evento)
{
    if (evento->button() != Qt::LeftButton) {
        evento->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_ultimoY = evento->globalPosition().y();
    // Dragging starts from the current value, so pressing away from the handle does not make the
    // volume jump.
    m_fracaoArraste = posicaoDoValor(value()) / double(passosCurso);
    setSliderDown(true);
    evento->accept();
}

void FaderVolumeSlider::mouseMoveEvent(QMouseEvent* evento)
{
    if (!isSliderDown() || !(evento->buttons() & Qt::LeftButton)) {
        evento->ignore();
        return;
    }
    QStyleOptionSlider opcao;
    initStyleOption(&opcao);
    opcao.minimum = 0;
    opcao.maximum = passosCurso;
    const double yBaixo = centroAlcaSlider(this, opcao, 0).y();
    const double yTopo = centroAlcaSlider(this, opcao, passosCurso).y();
    evento->accept();
    if (qFuzzyCompare(yBaixo, yTopo))
        return;
    const double y = evento->globalPosition().y();
    const double lentidao = (evento->modifiers() & Qt::ShiftModifier) ? 0.2 : 1.0;
    // The fraction stays a double between moves, so motions too small to change the integer value
    // still add up. Over 200 pixels of travel, 40 pixels up add 0.05, or 0.01 with Shift.
    m_fracaoArraste = std::clamp(m_fracaoArraste + (m_ultimoY - y) * 0.25 * lentidao / (yBaixo - yTopo), 0.0, 1.0);
    m_ultimoY = y;
    setValue(valorDaFracao(m_fracaoArraste));
}

void FaderVolumeSlider::mouseReleaseEvent(QMouseEvent* evento)
{
    soltarArrasteSlider(this, evento);
}

void FaderVolumeSlider::mouseDoubleClickEvent(QMouseEvent* evento)
{
    zerarSliderNoDuploClique(this, evento);
}

void FaderVolumeSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionSlider opcao;
    // Only this copy of the option gets the travel range; the style places the handle linearly, so
    // the curve must already be in the positions.
    initStyleOption(&opcao);
    opcao.minimum = 0;
    opcao.maximum = passosCurso;
    opcao.sliderPosition = posicaoDoValor(sliderPosition());
    opcao.sliderValue = posicaoDoValor(value());
    // Como no QSlider: sem as subpartes o estilo não desenha nem o trilho nem a alça.
    opcao.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        opcao.subControls |= QStyle::SC_SliderTickmarks;
    if (isSliderDown()) {
        opcao.activeSubControls = QStyle::SC_SliderHandle;
        opcao.state |= QStyle::State_Sunken;
    }
    style()->drawComplexControl(QStyle::CC_Slider, &opcao, &painter, this);

    const QRect alca = style()->subControlRect(QStyle::CC_Slider, &opcao, QStyle::SC_SliderHandle, this);
    const double yUnidade = centroAlcaSlider(this, opcao, arredondarLongeDoZero(m_posicaoUnidade * passosCurso)).y();
    // Excluding the handle from the clip makes the unity line seem to pass behind it.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(alca)));
    painter.setPen(QPen(QColor(232, 207, 69, 128), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(0, yUnidade), QPointF(width() - 1, yUnidade));
}
