/*
 * Turns a page size in PDF points into a pixel size, renders the page at a given size and encodes
 * it as PNG. Failures travel as values, an empty size, a null image or empty bytes, so
 * codificarPng can take the result of renderizarPagina unchecked.
 */
#include "sharing/PaginaPartitura.h"

#include "audio/Arredondamento.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>

double proporcaoPagina(QSizeF pontos)
{
    // A width of zero or less skips the division; the 0 then selects the fallback below.
    const double proporcao = pontos.width() > 0.0 ? pontos.height() / pontos.width() : 0.0;
    return std::isfinite(proporcao) && proporcao > 0.0 ? proporcao : proporcaoPadraoPagina;
}

QSize tamanhoImagemPagina(QSizeF pontos)
{
    const double largura = pontos.width();
    const double altura = pontos.height();
    if (!std::isfinite(largura) || !std::isfinite(altura) || largura <= 0.0 || altura <= 0.0)
        return {};
    // The smaller factor keeps both sides inside the box: 595 x 842 points gives min(2.689,
    // 2.850), so the image is 1600 x 2264.
    const double escala = std::min(larguraMaximaPagina / largura, alturaMaximaPagina / altura);
    // Uma página de proporção extrema ainda dá ao menos 1 pixel no lado curto.
    const auto lado = [](double valor) { return static_cast<int>(std::max<qint64>(arredondarAfastandoDoZero(valor), 1)); };
    return {lado(largura * escala), lado(altura * escala)};
}

QImage renderizarPagina(QPdfDocument& documento, int pagina, QSize tamanho)
{
    QImage imagem = documento.render(pagina, tamanho);
    if (imagem.isNull())
        return {};
    if (imagem.format() != QImage::Format_ARGB32)
        imagem.convertTo(QImage::Format_ARGB32);
    return imagem;
}

QByteArray codificarPng(const QImage& imagem)
{
    if (imagem.isNull())
        return {};
    QByteArray png;
    QBuffer destino(&png);
    destino.open(QIODevice::WriteOnly);
    QImageWriter escritor(&destino, "png");
    if (!escritor.write(imagem))
        return {};
    return png;
}
