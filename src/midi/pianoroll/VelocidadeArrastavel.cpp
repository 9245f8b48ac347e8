/*
 * Turns vertical mouse drags over the spin box's inner line edit into value changes. An event
 * filter on the line edit records the height and value at the left press, recomputes the value
 * from those two on each drag move, and on release either ends the drag or selects the text. The
 * handled events are consumed, so the line edit doesn't place its own cursor or selection.
 */
#include "midi/pianoroll/VelocidadeArrastavel.h"

#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Abaixo disto o gesto é um clique, não um arraste.
constexpr double limiarArraste = 4.0;
constexpr double pixelsPorPonto = 3.0;

} // namespace

VelocidadeArrastavel::VelocidadeArrastavel(QWidget* parent)
    : QSpinBox(parent)
{
    // O cursor vertical avisa que o texto se arrasta.
    lineEdit()->setCursor(Qt::SizeVerCursor);
    lineEdit()->installEventFilter(this);
}

bool VelocidadeArrastavel::eventFilter(QObject* objeto, QEvent* event)
{
    if (objeto != lineEdit())
        return QSpinBox::eventFilter(objeto, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        setFocus(Qt::MouseFocusReason);
        // Commits text still being typed, so that value() below starts the drag from what the user
        // sees.
        interpretText();
        m_yPressao = mouse->globalPosition().y();
        m_valorPressao = value();
        m_botaoPressionado = true;
        m_arrasteIniciado = false;
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_botaoPressionado)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The button may have been released where this filter got no event; the move then ends the
        // gesture.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            m_botaoPressionado = false;
            break;
        }
        const double distancia = m_yPressao - mouse->globalPosition().y();
        if (std::abs(distancia) >= limiarArraste)
            m_arrasteIniciado = true;
        if (m_arrasteIniciado) {
            // Counted from the press, not the previous move, so rounding doesn't build up: from
            // 100, 30 pixels up gives 10 steps and 110. Once begun, a drag returning to its start
            // restores 100.
            const long passos = std::lround(distancia / pixelsPorPonto);
            setValue(int(std::clamp<long>(m_valorPressao + passos, minimum(), maximum())));
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_botaoPressionado)
            break;
        m_botaoPressionado = false;
        if (!m_arrasteIniciado)
            lineEdit()->selectAll();
        return true;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        m_botaoPressionado = false;
        break;
    default:
        break;
    }
    return QSpinBox::eventFilter(objeto, event);
}
