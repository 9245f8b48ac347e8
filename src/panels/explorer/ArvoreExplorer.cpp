#include "panels/explorer/ArvoreExplorer.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

void ArvoreExplorer::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    const bool selecionada = selectionModel() && selectionModel()->isSelected(index);
    if (selecionada)
        painter->fillRect(rect, QColor(QStringLiteral("#55D6A0")));

    // Só hasChildren decide: o QFileSystemModel responde canFetchMore verdadeiro para
    // todo arquivo ainda não visitado, e a seta apareceria antes dos arquivos. Nos dois
    // modelos uma pasta por listar já responde hasChildren verdadeiro.
    const QAbstractItemModel* modelo = model();
    if (!modelo || !modelo->hasChildren(index)) {
        painter->restore();
        return;
    }

    const qreal x = rect.right() + 1 - indentation() * 0.5;
    const qreal y = rect.top() + rect.height() * 0.5;
    QPolygonF seta;
    if (isExpanded(index))
        seta << QPointF(x - 2.5, y - 1.25) << QPointF(x, y + 1.25) << QPointF(x + 2.5, y - 1.25);
    else
        seta << QPointF(x - 1.25, y - 2.5) << QPointF(x + 1.25, y) << QPointF(x - 1.25, y + 2.5);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QColor(selecionada ? QStringLiteral("#202329") : QStringLiteral("#cbd2db")), 1.2,
                         Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(seta);
    painter->restore();
}
