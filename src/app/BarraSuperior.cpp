#include "app/BarraSuperior.h"

#include "platform/janela/FiltroBordaJanela.h"

#include <QMouseEvent>

BarraSuperior::BarraSuperior(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("barraSuperior"));
    setFixedHeight(32);
    setMouseTracking(true);
    // Sem isto a regra de fundo da folha de estilo não pinta um QWidget simples.
    setAttribute(Qt::WA_StyledBackground, true);
}

void BarraSuperior::mousePressEvent(QMouseEvent* evento)
{
    QWidget* janela = window();
    // No Wayland só o compositor move a janela; nos outros o arraste é nosso.
    if (evento->button() == Qt::LeftButton && !janela->isMaximized()
        && !iniciarMovimentoPeloSistema(janela->windowHandle())) {
        deslocamentoArrasto = evento->globalPosition().toPoint() - janela->frameGeometry().topLeft();
        arrastando = true;
    }
    QWidget::mousePressEvent(evento);
}

void BarraSuperior::mouseMoveEvent(QMouseEvent* evento)
{
    QWidget* janela = window();
    if (arrastando && (evento->buttons() & Qt::LeftButton) && !janela->isMaximized())
        janela->move(evento->globalPosition().toPoint() - deslocamentoArrasto);
    QWidget::mouseMoveEvent(evento);
}

void BarraSuperior::mouseReleaseEvent(QMouseEvent* evento)
{
    arrastando = false;
    QWidget::mouseReleaseEvent(evento);
}

void BarraSuperior::mouseDoubleClickEvent(QMouseEvent* evento)
{
    if (evento->button() == Qt::LeftButton) {
        QWidget* janela = window();
        if (janela->isMaximized())
            janela->showNormal();
        else
            janela->showMaximized();
    }
    QWidget::mouseDoubleClickEvent(evento);
}
