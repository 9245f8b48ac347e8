#pragma once
// Peças comuns ao arraste do fader e do pan: a medida do curso em pixels pelo
// estilo em uso e o fim do arraste. Thread da interface.

#include <QPointF>

class QMouseEvent;
class QSlider;
class QStyleOptionSlider;

// Centro da alça do slider na posição dada da faixa de `opcao`.
QPointF centroAlcaSlider(const QSlider* slider, QStyleOptionSlider opcao, int posicao);
// Soltar com o botão esquerdo encerra o arraste; outros botões são ignorados.
void soltarArrasteSlider(QSlider* slider, QMouseEvent* evento);
// Duplo clique esquerdo encerra o arraste e volta a 0 (0 dB, centro).
void zerarSliderNoDuploClique(QSlider* slider, QMouseEvent* evento);
