/*
 * Works out which transport command a key means, whether the key may act, and where a wheel turn
 * over a control should go. A command from comandoDaTecla does not say that the key may act;
 * focoRecebeTexto and teclasDaJanelaValem answer that separately, so a caller has to combine them.
 * No state is kept between calls.
 */
#include "app/RegrasEventosJanela.h"

#include "sharing/JanelaPartitura.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>

ComandoTecla comandoDaTecla(const QKeyEvent* evento)
{
    const Qt::KeyboardModifiers modificadores = evento->modifiers();
    // The whole modifier set is compared, so Shift+P gives no command, and neither does Ctrl with
    // the keypad Enter.
    if (modificadores != Qt::NoModifier && modificadores != Qt::KeypadModifier)
        return ComandoTecla::Nenhum;
    switch (evento->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ComandoTecla::Play;
    case Qt::Key_Space:
        return ComandoTecla::Stop;
    case Qt::Key_P:
        return ComandoTecla::Partitura;
    default:
        return ComandoTecla::Nenhum;
    }
}

bool focoRecebeTexto(const QWidget* foco, const QWidget* janela)
{
    // Climbs the parents because the focus may sit on an inner part: a read-only line edit inside
    // a combo box fails the first test but its parent still counts.
    for (const QWidget* w = foco; w && w != janela; w = w->parentWidget()) {
        if (const auto* linha = qobject_cast<const QLineEdit*>(w); linha && !linha->isReadOnly())
            return true;
        if (qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
            || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w))
            return true;
    }
    return false;
}

bool teclasDaJanelaValem(const QWidget* ativa, const QWidget* janela, const QWidget* janelaVideo)
{
    if (!ativa)
        return false;
    const bool janelaDoPrograma
        = ativa == janela || qobject_cast<const JanelaPartitura*>(ativa) || (janelaVideo && ativa == janelaVideo);
    return janelaDoPrograma && !QApplication::activePopupWidget() && !QApplication::activeModalWidget();
}

bool controleComRoda(const QObject* objeto)
{
    // QScrollBar derives from QAbstractSlider, so it has to be excluded by name.
    return (qobject_cast<const QAbstractSlider*>(objeto) && !qobject_cast<const QScrollBar*>(objeto))
        || qobject_cast<const QComboBox*>(objeto) || qobject_cast<const QAbstractSpinBox*>(objeto);
}

void redirecionarRoda(QWidget* controle, QWheelEvent* evento)
{
    QAbstractScrollArea* area = nullptr;
    // The search starts at the parent and stops at the first area found, so with nested areas the
    // innermost one scrolls.
    for (QWidget* w = controle->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area) {
        evento->ignore();
        return;
    }
    QWidget* viewport = area->viewport();
    const QPointF global = evento->globalPosition();
    QWheelEvent copia(QPointF(viewport->mapFromGlobal(global.toPoint())), global, evento->pixelDelta(),
                      evento->angleDelta(), evento->buttons(), evento->modifiers(), evento->phase(),
                      evento->inverted(), evento->source(), evento->pointingDevice());
    // sendEvent delivers before returning, which is why the copy can live on the stack.
    QCoreApplication::sendEvent(viewport, &copia);
    evento->accept();
}
