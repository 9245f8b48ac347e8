#pragma once
// Imagens das páginas compartilhadas: tamanho em pixels, proporção e PNG. Funções
// puras, usadas pelo servidor na thread "PartituraRede" e pelo benchmark.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

class QPdfDocument;

// Raiz de 2 (altura/largura do A4): reserva de uma página sem tamanho utilizável.
inline constexpr double proporcaoPadraoPagina = 1.41421356;
// Caixa em que a imagem de cada página cabe, com um lado encostado nela.
inline constexpr int larguraMaximaPagina = 1600;
inline constexpr int alturaMaximaPagina = 2400;

// Altura dividida pela largura; proporcaoPadraoPagina quando o resultado não é
// finito ou não passa de 0 (largura ou altura nula, negativa ou não finita).
double proporcaoPagina(QSizeF pontos);

// Tamanho da imagem de uma página de `pontos`: cabe em 1600 x 2400, lados
// arredondados com metades para longe do zero, pelo menos 1. Vazio quando a página
// não tem largura e altura finitas acima de 0.
QSize tamanhoImagemPagina(QSizeF pontos);

// Página renderizada com as opções padrão em ARGB32 sobre fundo transparente;
// nula quando o renderizador falha.
QImage renderizarPagina(QPdfDocument& documento, int pagina, QSize tamanho);

// PNG da imagem com a qualidade padrão; vazio quando a imagem é nula ou a
// codificação falha.
QByteArray codificarPng(const QImage& imagem);
