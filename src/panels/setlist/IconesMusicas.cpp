/*
 * Draws the set list icons in memory. A drawing is a Desenho, a function that receives a painter
 * and a colour; pintar runs it on a transparent pixmap, and the helpers call pintar once for each
 * mode or state the icon needs. Shapes that point up or down share one polygon, mirrored by
 * preenchido. The search icon skips this path and is painted straight onto a 16 x 16 pixmap.
 */
#include "panels/setlist/IconesMusicas.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <functional>

namespace {

const QColor corIcone(QStringLiteral("#eeeeee"));
const QColor corIconeDesativado(QStringLiteral("#777777"));
const QColor corIconeLigado(QStringLiteral("#202329"));

using Desenho = std::function<void(QPainter&, const QColor&)>;

// Dobro de pixels com razão 2: nítido em telas de alta densidade.
QPixmap pintar(QSize tamanho, const QColor& cor, bool suave, const Desenho& desenho)
{
    // Drawings keep using logical coordinates: a 24 x 20 icon gets a 48 x 40 pixmap, and the point
    // (12, 10) lands on pixel (24, 20).
    QPixmap pixmap(tamanho * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, suave);
    painter.setPen(Qt::NoPen);
    desenho(painter, cor);
    return pixmap;
}

// Um pixmap por modo; cinza no modo desativado.
void adicionarModos(QIcon& icone, QSize tamanho, QIcon::State estado, const Desenho& desenho)
{
    for (QIcon::Mode modo : {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled})
        icone.addPixmap(pintar(tamanho, modo == QIcon::Disabled ? corIconeDesativado : corIcone, true, desenho), modo,
                        estado);
}

// A forma para cima, ou espelhada na vertical dentro da mesma altura.
Desenho preenchido(const QPolygonF& forma, bool paraCima, qreal altura)
{
    // The captures are copies, so the function stays valid after the caller's polygon is gone.
    return [forma, paraCima, altura](QPainter& painter, const QColor& cor) {
        if (!paraCima) {
            // Together the two calls map y to altura - y: with height 24, the arrow tip at y = 3
            // goes to 21.
            painter.translate(0, altura);
            painter.scale(1, -1);
        }
        painter.setBrush(cor);
        painter.drawPolygon(forma);
    };
}

// Botões alternáveis: claro desligado, escuro sobre o verde quando ligado.
QIcon iconeAlternavel(QSize tamanho, bool suave, const Desenho& desenho)
{
    QIcon icone;
    icone.addPixmap(pintar(tamanho, corIcone, suave, desenho), QIcon::Normal, QIcon::Off);
    icone.addPixmap(pintar(tamanho, corIconeLigado, suave, desenho), QIcon::Normal, QIcon::On);
    return icone;
}

} // namespace

QIcon criarIconeSeta(bool paraCima)
{
    const QPolygonF seta({{12, 3}, {3, 12}, {9, 12}, {9, 21}, {15, 21}, {15, 12}, {21, 12}});
    const Desenho desenho = preenchido(seta, paraCima, 24);
    QIcon icone;
    adicionarModos(icone, QSize(24, 24), QIcon::Off, desenho);
    adicionarModos(icone, QSize(24, 24), QIcon::On, desenho);
    return icone;
}

QIcon criarIconeRolagem(bool paraCima)
{
    const QPolygonF triangulo({{8, 1.5}, {3.5, 6.5}, {12.5, 6.5}});
    QIcon icone;
    adicionarModos(icone, QSize(16, 8), QIcon::Off, preenchido(triangulo, paraCima, 8));
    return icone;
}

QIcon criarIconePartitura()
{
    return iconeAlternavel(QSize(24, 20), true, [](QPainter& painter, const QColor& cor) {
        // The outline needs a pen, which pintar had turned off; it is removed again so that the
        // ellipse is fill alone.
        painter.setPen(QPen(cor, 1));
        painter.drawRect(QRectF(5, 1, 14, 18));
        painter.drawLine(QPointF(14, 5), QPointF(14, 14));
        painter.setPen(Qt::NoPen);
        painter.setBrush(cor);
        painter.drawEllipse(QRectF(10, 12, 4, 3));
    });
}

QIcon criarIconeVideo()
{
    // Without antialiasing the thin lines and the 1 x 1 dots keep hard edges.
    return iconeAlternavel(QSize(24, 20), false, [](QPainter& painter, const QColor& cor) {
        painter.setPen(QPen(cor, 1));
        painter.drawRect(QRectF(1.5, 1.5, 21, 14));
        painter.drawLine(QPointF(12, 16), QPointF(12, 18));
        painter.drawLine(QPointF(7, 18.5), QPointF(17, 18.5));
        painter.setPen(Qt::NoPen);
        for (int x : {4, 8, 12, 16, 20})
            for (int y : {4, 7, 10, 13})
                painter.fillRect(QRectF(x, y, 1, 1), cor);
    });
}

QIcon criarIconeBusca()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(QStringLiteral("#dddddd")), 1.6));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.drawLine(QPointF(9, 9), QPointF(14, 14));
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}
