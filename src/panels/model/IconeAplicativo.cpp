#include "panels/model/IconeAplicativo.h"

#include <QPixmap>

#include <algorithm>

QIcon iconeAplicativo()
{
    // A arte é mais larga que alta; o quadrado da esquerda é a marca.
    const QPixmap arte(QStringLiteral(":/styles/Corvandale_dark.png"));
    if (arte.isNull())
        return QIcon();
    const int lado = std::min(arte.width(), arte.height());
    return QIcon(arte.copy(0, 0, lado, lado));
}
