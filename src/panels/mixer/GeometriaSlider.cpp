/*
 * Returns the centre of the handle rectangle that the style gives for a position, writing to its
 * own copy of the option.
 */
#include "panels/mixer/GeometriaSlider.h"

#include <QRectF>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

QPointF centroAlcaSlider(const QSlider* slider, QStyleOptionSlider opcao, int posicao)
{
    opcao.sliderPosition = posicao;
    opcao.sliderValue = posicao;
    return QRectF(slider->style()->subControlRect(QStyle::CC_Slider, &opcao, QStyle::SC_SliderHandle, slider))
        .center();
}
