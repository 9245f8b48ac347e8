/*
 * Crops a logo image to its top-left square, so a 400×100 picture yields the left 100×100 pixels.
 */
#include "panels/model/IconeAplicativo.h"

#include <QPixmap>

#include <algorithm>

QIcon iconeAplicativo()
{
    const QPixmap logotipo(QStringLiteral(":/styles/Corvandale_dark.png"));
    if (logotipo.isNull())
        return {};
    const int lado = std::min(logotipo.width(), logotipo.height());
    return QIcon(logotipo.copy(0, 0, lado, lado));
}
