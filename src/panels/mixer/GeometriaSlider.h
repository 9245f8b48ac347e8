#pragma once
// Centro da alça de um slider numa posição dada, pelo estilo em uso; o fader
// e o pan medem com ele quantos pixels vale o curso.

#include <QPointF>

class QSlider;
class QStyleOptionSlider;

QPointF centroAlcaSlider(const QSlider* slider, QStyleOptionSlider opcao, int posicao);
