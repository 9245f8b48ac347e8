/*
 * Splits left clicks by the Ctrl key: with it, press and release bypass QToolButton, so the
 * checked state stays and limparTodos runs instead.
 */
#include "panels/mixer/BotaoMuteSolo.h"

#include <QMouseEvent>

BotaoMuteSolo::BotaoMuteSolo(QWidget* parent)
    : QToolButton(parent)
{
}

void BotaoMuteSolo::mousePressEvent(QMouseEvent* evento)
{
    if (evento->button() == Qt::LeftButton && (evento->modifiers() & Qt::ControlModifier)) {
        m_cliqueCtrl = true;
        setDown(true);
        evento->accept();
        return;
    }
    QToolButton::mousePressEvent(evento);
}

void BotaoMuteSolo::mouseReleaseEvent(QMouseEvent* evento)
{
    // Ctrl counts at the press alone, so releasing the key before the button changes nothing.
    if (evento->button() == Qt::LeftButton && m_cliqueCtrl) {
        m_cliqueCtrl = false;
        setDown(false);
        evento->accept();
        if (rect().contains(evento->position().toPoint()) && limparTodos)
            limparTodos();
        return;
    }
    QToolButton::mouseReleaseEvent(evento);
}
