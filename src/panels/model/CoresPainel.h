#pragma once
// Mistura de cores usada na pintura das tabelas. O alfa das entradas é
// ignorado: o resultado é sempre opaco.

#include <QColor>

class QVariant;

// Branco de destino das versões clareadas.
QColor corBrancaPainel();

// Mistura `cor` em direção a `alvo` em `percentual` por cento (0 ou menos dá a
// própria cor, 100 ou mais o alvo), canal a canal, arredondando para longe do zero.
QColor misturarCor(const QColor& cor, const QColor& alvo, double percentual);
// 20 % em direção ao branco (cabeçalho das tracks).
QColor clarearCor20(const QColor& cor);
// 40 % em direção ao branco (set list e clipes).
QColor clarearCor40(const QColor& cor);

// Texto legível sobre um fundo: branco quando a luminosidade HSL (0 a 255) fica
// abaixo de 128, senão preto.
QColor corTextoParaFundo(const QColor& fundo);

// Luminância relativa (0 a 1) dos canais linearizados, a da regra de contraste WCAG.
double luminanciaRelativa(const QColor& cor);
// Texto de uma seção do cabeçalho das tracks sobre o preenchimento: "#eeeeee" quando
// contrasta mais que "#202329"; no empate, o escuro.
QColor corTextoCabecalhoTrack(const QColor& preenchimento);

// A cor guardada num papel de fundo ou de texto (QColor ou QBrush com cor);
// inválida quando não há cor.
QColor corDoPapel(const QVariant& valor);
