/*
 * Measures where a slider's handle would lie and ends mouse drags for the sliders that share these
 * helpers.
 */
#include "panels/mixer/ArrasteSlider.h"

#include <QMouseEvent>
#include <QRectF>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

QPointF centroAlcaSlider(const QSlider* slider, QStyleOptionSlider opcao, int posicao)
{
    // The option is a copy, so a position is measured without moving the slider.
    opcao.sliderPosition = posicao;
    opcao.sliderValue = posicao;
    return QRectF(slider->style()->subControlRect(QStyle::CC_Slider, &opcao, QStyle::SC_SliderHandle, slider))
        .center();
}

void soltarArrasteSlider(QSlider* slider, QMouseEvent* evento)
{
    if (evento->button() != Qt::LeftButton) {
        evento->ignore();
        return;
    }
    slider->setSliderDown(false);
    evento->accept();
}

void zerarSliderNoDuploClique(QSlider* slider, QMouseEvent* evento)
{
    if (evento->button() != Qt::LeftButton) {
        evento->ignore();
        return;
    }
    // Released first, so a position still pending from the drag cannot replace the 0.
    slider->setSliderDown(false);
    slider->setValue(0);
    evento->accept();
}
