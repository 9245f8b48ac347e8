/*
 * The text is painted in a box placed around the fader's centre rather than the label's own. The
 * box width comes from two long sample texts plus 8 px, so it stays the same as the value changes.
 */
#include "panels/mixer/TextoVolumeFader.h"

#include <QPainter>

#include <algorithm>

TextoVolumeFader::TextoVolumeFader(QWidget* parent, QWidget* fader)
    : QLabel(parent)
    , m_fader(fader)
{
}

QRect TextoVolumeFader::caixaTexto() const
{
    const QFontMetrics medidas(font());
    const int largura = std::max(medidas.horizontalAdvance(QStringLiteral("+6.0 dB")),
                                 medidas.horizontalAdvance(QStringLiteral("\u221260.0 dB")))
        + 8;
    int centroX = width() / 2;
    // If the fader has been destroyed the pointer is null and the label's own centre is used.
    // Going through global coordinates works even when the two widgets have different parents.
    if (m_fader) {
        const QPoint centroFader = m_fader->mapToGlobal(QPoint(m_fader->width() / 2, m_fader->height() / 2));
        centroX = mapFromGlobal(centroFader).x();
    }
    return QRect(centroX - largura / 2, 0, largura, height());
}

void TextoVolumeFader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(QStringLiteral("#e0ebf4")));
    painter.setFont(font());
    painter.drawText(caixaTexto(), Qt::AlignCenter, text());
}
