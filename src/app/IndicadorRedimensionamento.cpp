/*
 * Draws a fixed 16 × 16 size grip in place of the style's own, while QSizeGrip still does the
 * resizing.
 */
#include "app/IndicadorRedimensionamento.h"

#include <QPainter>

IndicadorRedimensionamento::IndicadorRedimensionamento(QWidget* parent)
    : QSizeGrip(parent)
{
    setFixedSize(16, 16);
    setCursor(Qt::SizeFDiagCursor);
    setToolTip(QStringLiteral("Arraste para redimensionar a janela"));
}

void IndicadorRedimensionamento::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    pintor.fillRect(rect(), QColor(0x25, 0x25, 0x25));
    pintor.setPen(QPen(QColor(0x92, 0x92, 0x92), 1, Qt::SolidLine));
    const int l = width();
    const int a = height();
    // For d = 3 the line runs from (10, 13) to (13, 10); for d = 11, from (2, 13) to (13, 2).
    for (const int d : {3, 7, 11})
        pintor.drawLine(l - d - 3, a - 3, l - 3, a - d - 3);
}
