/*
 * Draws line glyphs with QPainter and packs them into icons. desenharIconeTipo maps a 20×20 grid
 * onto the target rectangle, sets pen and brush, and then calls one glyph routine, which depends
 * on that setup. criarIconeTipo renders a glyph into transparent pixmaps for the combinations of
 * mode, state and size. iconeArquivo draws nothing: it picks a finished icon by enum value, so the
 * list from criarIconesArquivo must keep the enum order.
 */
#include "panels/model/IconesTipo.h"

#include "panels/model/ArquivosMidia.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>

#include <initializer_list>

namespace {

// Moves to the first point and draws lines to the rest. With fechado the last point is joined back
// to the first, so callers don't repeat the starting point; an empty list gives an empty path.
QPainterPath caminho(std::initializer_list<QPointF> pontos, bool fechado)
{
    QPainterPath p;
    bool primeiro = true;
    for (const QPointF& ponto : pontos) {
        if (primeiro)
            p.moveTo(ponto);
        else
            p.lineTo(ponto);
        primeiro = false;
    }
    if (fechado)
        p.closeSubpath();
    return p;
}

void desenharVideo(QPainter* p)
{
    p->drawRect(QRectF(1, 4, 12, 12));
    p->drawPath(caminho({{13, 8}, {19, 4}, {19, 16}, {13, 12}}, true));
}

void desenharCue(QPainter* p)
{
    // Works on a copy of the current pen, keeping its colour and width and changing only caps and
    // joins. The change is undone by the restore in desenharIconeTipo.
    QPen pen = p->pen();
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p->setPen(pen);
    p->drawPath(caminho({{2, 7}, {7, 7}, {14, 3}, {14, 15}, {7, 11}, {2, 11}}, true));
    p->drawLine(QPointF(7, 7), QPointF(7, 11));
    p->drawPath(caminho({{5, 11}, {6, 17}, {9, 17}, {8, 11.6}}, false));
    p->drawLine(QPointF(16, 5), QPointF(18, 3.5));
    p->drawLine(QPointF(16.5, 9), QPointF(19, 9));
    p->drawLine(QPointF(16, 13), QPointF(18, 14.5));
}

void desenharPartitura(QPainter* p)
{
    p->drawRect(QRectF(3, 1, 14, 18));
    p->drawLine(QPointF(6, 6), QPointF(14, 6));
    p->drawLine(QPointF(6, 10), QPointF(14, 10));
    p->drawLine(QPointF(6, 14), QPointF(14, 14));
}

void desenharMidi(QPainter* p, const QColor& cor)
{
    p->drawRect(QRectF(1, 4, 18, 12));
    p->drawLine(QPointF(5, 4), QPointF(5, 16));
    p->drawLine(QPointF(10, 4), QPointF(10, 16));
    p->drawLine(QPointF(15, 4), QPointF(15, 16));
    // The outline and dividing lines must be drawn before this point: from here on the pen is off
    // and shapes are only filled.
    p->setPen(Qt::NoPen);
    p->setBrush(QBrush(cor, Qt::SolidPattern));
    p->drawRect(QRectF(4, 4, 2.5, 7));
    p->drawRect(QRectF(9, 4, 2.5, 7));
    p->drawRect(QRectF(14, 4, 2.5, 7));
}

void desenharAudio(QPainter* p, const QColor& cor)
{
    p->drawLine(QPointF(7, 15), QPointF(7, 5));
    p->drawLine(QPointF(16, 13), QPointF(16, 3));
    p->drawLine(QPointF(7, 5), QPointF(16, 3));
    p->drawLine(QPointF(7, 8), QPointF(16, 6));
    // The stems had to be drawn while the pen was still on. The ellipses end where the stems
    // stand: 2 + 5 = 7 and 11 + 5 = 16.
    p->setPen(Qt::NoPen);
    p->setBrush(QBrush(cor, Qt::SolidPattern));
    p->drawEllipse(QRectF(2, 13, 5, 4));
    p->drawEllipse(QRectF(11, 11, 5, 4));
}

QColor corDoModo(QIcon::Mode modo)
{
    // Normal and Active leave the switch and share the colour returned after it.
    switch (modo) {
    case QIcon::Selected: return QColor(QStringLiteral("#202329"));
    case QIcon::Disabled: return QColor(QStringLiteral("#737d88"));
    case QIcon::Normal:
    case QIcon::Active: break;
    }
    return QColor(QStringLiteral("#cbd2db"));
}

// Pasta e arquivo genérico só existem no explorer; são desenhados aqui mesmo.
void desenharPastaOuOutro(QPainter* p, int tipo, int tamanho, const QColor& cor, bool aberta)
{
    p->setRenderHint(QPainter::Antialiasing, true);
    // The pen width scales with the grid: at 48 px the factor is 2.4, so 1.4 becomes 3.36 px. The
    // painter state is not restored here, which works because criarIconeTipo ends the painter
    // right afterwards.
    p->scale(tamanho / 20.0, tamanho / 20.0);
    p->setPen(QPen(cor, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    if (tipo == IconeOutro) {
        p->drawPath(caminho({{4, 18}, {4, 2}, {12, 2}, {16, 6}, {16, 18}}, true));
        p->drawLine(QPointF(12, 2), QPointF(12, 6));
        p->drawLine(QPointF(12, 6), QPointF(16, 6));
        return;
    }
    p->drawPath(caminho({{2, 16}, {2, 4}, {8, 4}, {10, 6}, {18, 6}, {18, 16}}, true));
    if (aberta)
        p->drawPath(caminho({{2, 16}, {5, 9}, {19, 9}, {16, 16}}, true));
}

} // namespace

void desenharIconeTipo(QPainter* painter, const QRectF& rect, bool midi, const QColor& cor, bool partitura,
                       bool cue, bool video)
{
    if (!painter)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Translating before scaling keeps the offset in the caller's units. With a rectangle at x =
    // 30 and width 40, grid x 10 lands at 30 + 10 × 2 = 50. A rectangle that is not square
    // stretches the glyph.
    painter->translate(rect.topLeft());
    painter->scale(rect.width() / 20.0, rect.height() / 20.0);
    painter->setPen(QPen(cor, 1.4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    if (video)
        desenharVideo(painter);
    else if (cue)
        desenharCue(painter);
    else if (partitura)
        desenharPartitura(painter);
    else if (midi)
        desenharMidi(painter, cor);
    else
        desenharAudio(painter, cor);
    painter->restore();
}

QIcon criarIconeTipo(int tipo)
{
    QIcon icone;
    const QIcon::Mode modos[] = {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled};
    const QIcon::State estados[] = {QIcon::Off, QIcon::On};
    const int tamanhos[] = {16, 20, 24, 32, 48};
    for (QIcon::Mode modo : modos) {
        const QColor cor = corDoModo(modo);
        for (QIcon::State estado : estados) {
            for (int tamanho : tamanhos) {
                QPixmap pixmap(tamanho, tamanho);
                pixmap.fill(Qt::transparent);
                QPainter p(&pixmap);
                // Only the folder looks different between Off and On, where On means open. A type
                // outside the enum matches neither branch and leaves the pixmaps transparent.
                if (tipo == IconeAudio || tipo == IconeVideo || tipo == IconePartitura)
                    desenharIconeTipo(&p, QRectF(0, 0, tamanho, tamanho), false, cor, tipo == IconePartitura, false,
                                      tipo == IconeVideo);
                else if (tipo == IconePasta || tipo == IconeOutro)
                    desenharPastaOuOutro(&p, tipo, tamanho, cor, estado == QIcon::On);
                // Painting has to finish before the pixmap is handed to the icon, because the
                // painter must not stay active on a pixmap that is being shared.
                p.end();
                icone.addPixmap(pixmap, modo, estado);
            }
        }
    }
    return icone;
}

QList<QIcon> criarIconesArquivo()
{
    return {criarIconeTipo(IconePasta), criarIconeTipo(IconeAudio), criarIconeTipo(IconeVideo),
            criarIconeTipo(IconePartitura), criarIconeTipo(IconeOutro)};
}

QIcon iconeArquivo(const QList<QIcon>& icones, const QString& nome, bool pasta)
{
    int indice = IconeOutro;
    if (pasta) {
        indice = IconePasta;
    } else {
        // suffix() takes the text after the last dot, so "take.1.WAV" is tested as "wav".
        const QString sufixo = QFileInfo(nome).suffix().toLower();
        if (sufixo == QLatin1String("wav") || sufixo == QLatin1String("mp3"))
            indice = IconeAudio;
        else if (sufixo == QLatin1String("pdf"))
            indice = IconePartitura;
        else if (ehArquivoVideo(nome))
            indice = IconeVideo;
    }
    // A list shorter than expected gives a null icon instead of an out-of-range access.
    return indice < icones.size() ? icones.at(indice) : QIcon();
}
