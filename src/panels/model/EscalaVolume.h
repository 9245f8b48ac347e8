#pragma once
// Escala de volume de clipes e canais: inteiros em décimos de decibel de -601
// a 60; -601 (e qualquer valor abaixo de -600) é desligado.

#include <QString>

namespace EscalaVolume {

constexpr int minimo = -601;
constexpr int maximo = 60;
constexpr int desligado = -601;
// Menor valor ainda audível (-60.0 dB).
constexpr int menorAudivel = -600;

// Limita à escala: acima de 60 vira 60, abaixo de -600 vira desligado.
int limitar(int valor);
// 10^(v/200) a partir de -600; exatamente 0 abaixo.
double ganho(int valor);
// Valor guardado em decibéis nos arquivos: ×10, arredondado para longe do
// zero e limitado; um número não finito negativo é desligado, positivo é 60 e
// NaN é 0 dB.
int deDecibeis(double decibeis);
// "−∞" (U+2212 U+221E).
QString textoDesligado();
// "−∞" abaixo de -600; senão "+" para positivos e o valor em dB com uma casa,
// ponto decimal e hífen nos negativos ("+3.5", "0.0", "-12.0").
QString texto(int valor);

} // namespace EscalaVolume
