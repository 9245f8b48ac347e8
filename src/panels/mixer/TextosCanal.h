#pragma once
// Regras de texto do fader e do pan de um canal. Thread da interface.

#include <QString>

class QLabel;
class QWidget;

// "−∞" abaixo de -600; senão "+3.5", "0.0", "-12.0".
QString textoVolumeCanal(int valor);
// "PAN: 30% esquerda", "PAN: Centro", "PAN: 30% direita".
QString textoPanCanal(int valor);

// Põe o texto do volume no rótulo e na dica do fader.
void atualizarTextoVolume(QLabel* rotulo, QWidget* fader, int valor);
// Põe o texto do pan na dica do pan e o mostra por 2000 ms na primeira barra
// de status da janela do pan, quando houver uma.
void atualizarTextoPan(QWidget* pan, int valor);
