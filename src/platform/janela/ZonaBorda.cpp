/*
 * Turns a cursor position into a resize zone, a zone into window edges and a cursor shape, and a
 * drag of those edges into a new rectangle. The edge set from bordasDaZona has the form that
 * redimensionarRetangulo takes.
 */
#include "platform/janela/ZonaBorda.h"

#include <algorithm>

ZonaBorda zonaBorda(const QRect& janela, const QPoint& cursor, bool maximizada)
{
    if (maximizada)
        return ZonaBorda::Cliente;
    // Direita e base exclusivas, como um retângulo de janela do sistema.
    const int direita = janela.x() + janela.width();
    const int base = janela.y() + janela.height();
    const bool esquerda = cursor.x() < janela.x() + larguraBordaRedimensionamento;
    // With x 100 and width 800, direita is 900, so the right strip starts at 894. There is no
    // outer limit: a point beyond the window still falls in an edge zone.
    const bool naDireita = cursor.x() >= direita - larguraBordaRedimensionamento;
    const bool topo = cursor.y() < janela.y() + larguraBordaRedimensionamento;
    const bool naBase = cursor.y() >= base - larguraBordaRedimensionamento;
    // Corners are tested first because a corner point also satisfies the single-edge tests below.
    if (topo && esquerda)
        return ZonaBorda::TopoEsquerda;
    if (topo && naDireita)
        return ZonaBorda::TopoDireita;
    if (naBase && esquerda)
        return ZonaBorda::BaseEsquerda;
    if (naBase && naDireita)
        return ZonaBorda::BaseDireita;
    if (esquerda)
        return ZonaBorda::Esquerda;
    if (naDireita)
        return ZonaBorda::Direita;
    if (topo)
        return ZonaBorda::Topo;
    if (naBase)
        return ZonaBorda::Base;
    return ZonaBorda::Cliente;
}

Qt::Edges bordasDaZona(ZonaBorda zona)
{
    switch (zona) {
    case ZonaBorda::TopoEsquerda:
        return Qt::TopEdge | Qt::LeftEdge;
    case ZonaBorda::TopoDireita:
        return Qt::TopEdge | Qt::RightEdge;
    case ZonaBorda::BaseEsquerda:
        return Qt::BottomEdge | Qt::LeftEdge;
    case ZonaBorda::BaseDireita:
        return Qt::BottomEdge | Qt::RightEdge;
    case ZonaBorda::Esquerda:
        return Qt::LeftEdge;
    case ZonaBorda::Direita:
        return Qt::RightEdge;
    case ZonaBorda::Topo:
        return Qt::TopEdge;
    case ZonaBorda::Base:
        return Qt::BottomEdge;
    case ZonaBorda::Cliente:
        // The client area has no edge to drag and falls through to the empty set.
        break;
    }
    return {};
}

Qt::CursorShape cursorDaZona(ZonaBorda zona)
{
    switch (zona) {
    case ZonaBorda::TopoEsquerda:
    case ZonaBorda::BaseDireita:
        // Opposite corners move along the same diagonal and share a shape.
        return Qt::SizeFDiagCursor;
    case ZonaBorda::TopoDireita:
    case ZonaBorda::BaseEsquerda:
        return Qt::SizeBDiagCursor;
    case ZonaBorda::Esquerda:
    case ZonaBorda::Direita:
        return Qt::SizeHorCursor;
    case ZonaBorda::Topo:
    case ZonaBorda::Base:
        return Qt::SizeVerCursor;
    case ZonaBorda::Cliente:
        break;
    }
    return Qt::ArrowCursor;
}

QRect redimensionarRetangulo(const QRect& inicial, Qt::Edges bordas, const QPoint& deslocamento, const QSize& minimo,
                             const QSize& maximo)
{
    // std::clamp is undefined when the upper bound is below the lower one, so the upper is raised
    // and the minimum wins: 400 and 300 give 400.
    const auto limitar = [](int valor, int menor, int maior) { return std::clamp(valor, menor, std::max(menor, maior)); };
    int x = inicial.x();
    int y = inicial.y();
    int largura = inicial.width();
    int altura = inicial.height();
    if (bordas & Qt::LeftEdge) {
        largura = limitar(inicial.width() - deslocamento.x(), minimo.width(), maximo.width());
        // x is derived from the clamped width to hold the right side still. From x 100 and width
        // 800, dragging the left edge by 500 with minimum 400 gives width 400 and x 500, and the
        // right side stays at 900.
        x = inicial.x() + inicial.width() - largura;
    } else if (bordas & Qt::RightEdge) {
        largura = limitar(inicial.width() + deslocamento.x(), minimo.width(), maximo.width());
    }
    // Height is handled apart from width, so a corner drag goes through both blocks.
    if (bordas & Qt::TopEdge) {
        altura = limitar(inicial.height() - deslocamento.y(), minimo.height(), maximo.height());
        y = inicial.y() + inicial.height() - altura;
    } else if (bordas & Qt::BottomEdge) {
        altura = limitar(inicial.height() + deslocamento.y(), minimo.height(), maximo.height());
    }
    return QRect(x, y, largura, altura);
}
