/*
 * Keeps a level that chases a target and draws it as a column of lit dots. A note sets the target
 * and starts the timer. Timer steps move the level, drop the target to zero once the hold time has
 * passed, and stop the timer at rest.
 */
#include "panels/mixer/IndicadorNotasMidi.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 janelaAcordeMs = 20;
constexpr qint64 retencaoNotaMs = 70;
constexpr double constanteSubidaMs = 20.0;
constexpr double constanteQuedaMs = 70.0;

} // namespace

IndicadorNotasMidi::IndicadorNotasMidi(QWidget* parent)
    : QWidget(parent)
{
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &IndicadorNotasMidi::avancarAnimacao);
}

void IndicadorNotasMidi::definirRelogio(const RelogioMs& relogio)
{
    m_desdeUltimaNota.definirRelogio(relogio);
    m_passo.definirRelogio(relogio);
}

void IndicadorNotasMidi::pulsarNota(int velocidade)
{
    double v = std::clamp(velocidade, 1, 127);
    // A chord shows its loudest note: 100 then 60 within 20 ms keeps 100. Each note restarts the
    // window.
    if (m_desdeUltimaNota.valido() && m_desdeUltimaNota.decorrido() < janelaAcordeMs)
        v = std::max(v, m_alvo);
    m_alvo = v;
    m_desdeUltimaNota.reiniciar();
    if (!m_timer.isActive()) {
        // Restarts the step clock so the first step does not count the idle time.
        m_passo.reiniciar();
        m_timer.start();
    }
}

void IndicadorNotasMidi::avancarAnimacao()
{
    const double dt = double(m_passo.reiniciar());
    if (m_desdeUltimaNota.decorrido() > retencaoNotaMs)
        m_alvo = 0.0;
    const double constante = m_alvo > m_nivel ? constanteSubidaMs : constanteQuedaMs;
    // Exponential approach that follows real elapsed time: 16 ms of rise covers about 55 % of the
    // gap.
    m_nivel += (1.0 - std::exp(-dt / constante)) * (m_alvo - m_nivel);
    // The curve alone would not land exactly on zero, which the stop test needs.
    if (std::abs(m_alvo - m_nivel) < 0.1) {
        m_nivel = m_alvo;
        if (m_nivel == 0.0)
            m_timer.stop();
    }
    update();
}

void IndicadorNotasMidi::limpar()
{
    m_timer.stop();
    m_nivel = 0.0;
    m_alvo = 0.0;
    m_desdeUltimaNota.invalidar();
    update();
}

int IndicadorNotasMidi::pontosAcesos() const
{
    if (m_nivel <= 0.0)
        return 0;
    // Rounds up so a faint level still lights one dot; 64 gives 8.06, so 9 dots.
    return std::clamp(static_cast<int>(std::ceil(m_nivel * totalPontos / 127.0)), 1, totalPontos);
}

void IndicadorNotasMidi::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const int acesos = pontosAcesos();
    const double espaco = (height() - 6.4) / (totalPontos - 1);
    const double raio = std::min(3.2, 0.44 * espaco);
    if (raio <= 0.0)
        return;
    const QColor corAcesa(QStringLiteral("#55D6A0"));
    const QColor corApagada(QStringLiteral("#454545"));
    for (int i = 0; i < totalPontos; ++i) {
        painter.setBrush(i < acesos ? corAcesa : corApagada);
        painter.drawEllipse(QPointF(width() / 2.0, height() - 3.2 - i * espaco), raio, raio);
    }
}
