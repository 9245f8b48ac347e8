/*
 * The combo is drawn in two passes: the style paints the frame and arrow, then the label is
 * painted with text shortened to the width of the edit field.
 */
#include "panels/model/ComboElidido.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

void ComboElidido::paintEvent(QPaintEvent*)
{
    QStylePainter pintor(this);
    pintor.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opcao;
    initStyleOption(&opcao);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        opcao.palette.setBrush(QPalette::ButtonText, opcao.palette.placeholderText());
        opcao.currentText = placeholderText();
    }
    pintor.drawComplexControl(QStyle::CC_ComboBox, opcao);

    const QRect campo = style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, this);
    int largura = campo.width();
    // The icon shares the field with the text: a 100 px field with a 16 px icon leaves 80 px.
    if (!opcao.currentIcon.isNull())
        largura -= opcao.iconSize.width() + 4;
    // The floor at zero covers fields narrower than the icon.
    opcao.currentText = fontMetrics().elidedText(opcao.currentText, Qt::ElideRight, std::max(0, largura));
    pintor.drawControl(QStyle::CE_ComboBoxLabel, opcao);
}
