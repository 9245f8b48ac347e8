/*
 * Incoming levels set a target, and a timer moves the displayed level towards it while painting
 * shows only the displayed one. One stopwatch measures the time since the last level, for the
 * hold, and the other the time between animation steps. The timer stops itself once the bar
 * reaches zero, and a later positive level starts it again.
 */
#include "panels/mixer/VUMeterWidget.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr qint64 retencaoPicoMs = 150;
constexpr double constanteQuedaMs = 50.0;

int arredondar(double x)
{
    return static_cast<int>(std::floor(x + 0.5));
}

} // namespace

VUMeterWidget::VUMeterWidget(QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setToolTip(QStringLiteral("Pico: \u221260 a 0 dBFS"));
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &VUMeterWidget::avancarAnimacao);
}

void VUMeterWidget::definirRelogio(const RelogioMs& relogio)
{
    m_passo.definirRelogio(relogio);
    m_desdeUltimoNivel.definirRelogio(relogio);
}

void VUMeterWidget::definirNivel(int nivel)
{
    m_alvo = nivel <= 0 ? 0.0 : (nivel <= 100 ? double(nivel) : 100.0);
    // A rise is shown at once. A lower level only changes the target, leaving the timer to bring
    // the bar down.
    if (nivel > 0 && m_nivel <= m_alvo) {
        m_nivel = m_alvo;
        update();
    }
    m_desdeUltimoNivel.reiniciar();
    if (m_timer.isActive())
        return;
    if (m_nivel <= 0.0 && m_alvo <= 0.0)
        return;
    // The step stopwatch restarts only when the timer was idle; otherwise the first step would
    // count the whole idle time and drop the bar in one jump.
    m_passo.reiniciar();
    m_timer.start();
}

void VUMeterWidget::avancarAnimacao()
{
    const double dt = double(m_passo.reiniciar());
    if (m_desdeUltimoNivel.decorrido() > retencaoPicoMs)
        m_alvo = 0.0;
    // Using the real elapsed time keeps the fall speed independent of late ticks. A 16 ms step
    // covers 1 - e^(-0.32), about 27 % of the distance, so 100 falling to 0 becomes about 72.6.
    m_nivel += (1.0 - std::exp(-dt / constanteQuedaMs)) * (m_alvo - m_nivel);
    // The exponential only approaches its target, so the last 0.05 is snapped. That gives the
    // exact zero needed to stop the timer.
    if (std::abs(m_alvo - m_nivel) < 0.05) {
        m_nivel = m_alvo;
        if (m_nivel == 0.0)
            m_timer.stop();
    }
    update();
}

void VUMeterWidget::definirSilenciado(bool silenciado)
{
    m_silenciado = silenciado;
    update();
}

void VUMeterWidget::definirSolo(bool solo)
{
    m_solo = solo;
    update();
}

void VUMeterWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QStringLiteral("#454545")));
    const int altura = height();
    if (m_nivel <= 0.0 || altura <= 0)
        return;
    const int aceso = static_cast<int>(altura * m_nivel / 100.0);
    painter.setClipRect(QRect(0, altura - aceso, width(), aceso));
    if (m_silenciado) {
        painter.fillRect(rect(), QColor(QStringLiteral("#929292")));
        return;
    }
    if (m_solo) {
        painter.fillRect(rect(), QColor(QStringLiteral("#3489ef")));
        return;
    }
    // As zonas de cima só acendem quando o nível chega nelas, por causa do recorte.
    painter.fillRect(rect(), QColor(QStringLiteral("#39C878")));
    // Later fills cover earlier ones: at 100 px high, yellow takes the top 20 px and red the top
    // 5.
    painter.fillRect(QRect(0, 0, width(), arredondar(altura * 0.2)), QColor(QStringLiteral("#E8CF45")));
    painter.fillRect(QRect(0, 0, width(), arredondar(altura * 0.05)), QColor(QStringLiteral("#F04444")));
}
