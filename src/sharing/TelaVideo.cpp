/*
 * Keeps one image and paints it centred over black, as large as the widget allows without
 * distortion. Setting or clearing it only schedules a repaint, so several changes in a row may end
 * in one paintEvent showing the last.
 */
#include "sharing/TelaVideo.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TelaVideo::TelaVideo(QWidget* pai)
    : QWidget(pai)
{
    setMinimumSize(160, 90);
    // Foco forte para receber o Esc que tira da tela cheia.
    setFocusPolicy(Qt::StrongFocus);
}

void TelaVideo::definirImagem(const QImage& imagem)
{
    atual = imagem;
    update();
}

void TelaVideo::apagar()
{
    definirImagem(QImage());
}

void TelaVideo::mouseDoubleClickEvent(QMouseEvent*)
{
    QWidget* janela = window();
    // Só o bit de tela cheia muda: uma janela maximizada volta maximizada.
    janela->setWindowState(janela->windowState() ^ Qt::WindowFullScreen);
}

void TelaVideo::keyPressEvent(QKeyEvent* evento)
{
    QWidget* janela = window();
    // Esc outside full screen goes on to QWidget, which ignores it so that the parent can handle
    // it.
    if (evento->key() == Qt::Key_Escape && janela->isFullScreen()) {
        janela->setWindowState(janela->windowState() & ~Qt::WindowFullScreen);
        return;
    }
    QWidget::keyPressEvent(evento);
}

void TelaVideo::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    pintor.fillRect(rect(), Qt::black);
    if (atual.isNull())
        return;
    // A 400x300 image in a 1000x600 widget becomes 800x600, drawn at (100, 0).
    const QSize encaixe = atual.size().scaled(size(), Qt::KeepAspectRatio);
    const QPoint canto((width() - encaixe.width()) / 2, (height() - encaixe.height()) / 2);
    pintor.drawImage(QRect(canto, encaixe), atual);
}
