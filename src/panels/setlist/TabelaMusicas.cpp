/*
 * Carries a song row through a drag, from the logical number packed by startDrag to the header
 * section moved by dropEvent. While the pointer moves, dragMoveEvent keeps the marker height in
 * m_linhaSoltura and paintEvent draws it. Leaving, dropping or ending the drag resets it to -1.
 * Positions on screen are visual and the payload is logical, so the vertical header translates
 * between them.
 */
#include "panels/setlist/TabelaMusicas.h"

#include "panels/setlist/RegrasMusicas.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QPersistentModelIndex>

namespace {

const QColor corLinhaSoltura(QStringLiteral("#55D6A0"));

} // namespace

int linhaEmReproducao(const QTableWidget* tabela)
{
    if (!tabela)
        return -1;
    const QVariant valor = tabela->property("musicaEmReproducao");
    QModelIndex indice;
    // The property may hold either index type. Any other content leaves the index invalid, which
    // ends as -1.
    if (valor.metaType() == QMetaType::fromType<QPersistentModelIndex>())
        indice = valor.value<QPersistentModelIndex>();
    else if (valor.metaType() == QMetaType::fromType<QModelIndex>())
        indice = valor.value<QModelIndex>();
    return indice.isValid() && indice.model() == tabela->model() ? indice.row() : -1;
}

TabelaMusicas::TabelaMusicas(QWidget* parent)
    : QTableWidget(parent)
{
}

void TabelaMusicas::paintEvent(QPaintEvent* evento)
{
    // The base paints the cells first, so the marker stays on top of them.
    QTableWidget::paintEvent(evento);
    if (m_linhaSoltura < 0)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(corLinhaSoltura, 2, Qt::SolidLine));
    painter.drawLine(0, m_linhaSoltura, viewport()->width(), m_linhaSoltura);
}

bool TabelaMusicas::aceitaArraste(const QDropEvent* evento) const
{
    // A logical row number only has meaning in the table that produced it, hence the source test
    // besides the format.
    return evento->source() == this && evento->mimeData() && evento->mimeData()->hasFormat(tipoMimeMusica);
}

void TabelaMusicas::limparLinhaSoltura()
{
    m_linhaSoltura = -1;
    viewport()->update();
}

void TabelaMusicas::dragEnterEvent(QDragEnterEvent* evento)
{
    if (!aceitaArraste(evento)) {
        evento->ignore();
        return;
    }
    QTableWidget::dragEnterEvent(evento);
    evento->acceptProposedAction();
}

void TabelaMusicas::dragMoveEvent(QDragMoveEvent* evento)
{
    if (!aceitaArraste(evento)) {
        evento->ignore();
        return;
    }
    QTableWidget::dragMoveEvent(evento);
    const QPoint pos = evento->position().toPoint();
    const QModelIndex indice = indexAt(pos);
    if (indice.isValid()) {
        const QRect area = visualRect(indice);
        m_linhaSoltura = pos.y() > area.center().y() ? area.bottom() : area.top();
    } else if (rowCount() > 0) {
        // After reordering, the bottom row on screen need not be the last logical one, so the
        // header is asked which row sits there.
        const int ultima = verticalHeader()->logicalIndex(rowCount() - 1);
        m_linhaSoltura = visualRect(model()->index(ultima, 0)).bottom();
    } else {
        m_linhaSoltura = 0;
    }
    viewport()->update();
    // Accepting comes after the base handler, which may have ignored the event by its own drop
    // rules.
    evento->setDropAction(Qt::MoveAction);
    evento->accept();
}

void TabelaMusicas::dragLeaveEvent(QDragLeaveEvent* evento)
{
    limparLinhaSoltura();
    QTableWidget::dragLeaveEvent(evento);
}

void TabelaMusicas::dropEvent(QDropEvent* evento)
{
    if (!aceitaArraste(evento)) {
        evento->ignore();
        limparLinhaSoltura();
        return;
    }
    bool ok = false;
    const int linha = QString::fromLatin1(evento->mimeData()->data(tipoMimeMusica)).toInt(&ok);
    // A failed conversion returns 0, a valid row, so ok must be tested as well as the range.
    if (!ok || linha < 0 || linha >= rowCount()) {
        evento->ignore();
        limparLinhaSoltura();
        return;
    }
    const QModelIndex indice = indexAt(evento->position().toPoint());
    int vaga = rowCount();
    if (indice.isValid()) {
        // Gaps count visual positions: over the row shown at 2, the upper half means gap 2 and the
        // lower half gap 3. Below the rows, the gap stays at rowCount().
        vaga = verticalHeader()->visualIndex(indice.row());
        if (evento->position().y() > visualRect(indice).center().y())
            ++vaga;
    }
    const int de = verticalHeader()->visualIndex(linha);
    const int para = RegrasMusicas::posicaoSoltura(de, vaga, rowCount());
    if (de != para)
        verticalHeader()->moveSection(de, para);
    // Selection takes the logical number, which the section move left unchanged, so the dragged
    // song stays current.
    setCurrentCell(linha, 0);
    selectRow(linha);
    limparLinhaSoltura();
    // A mudança já foi feita nas seções: o modelo não pode mover nem apagar nada.
    evento->setDropAction(Qt::MoveAction);
    evento->accept();
}

void TabelaMusicas::currentChanged(const QModelIndex& atual, const QModelIndex& anterior)
{
    QTableWidget::currentChanged(atual, anterior);
    // O destaque cobre a linha atual inteira, não só a célula.
    if (atual.row() != anterior.row())
        viewport()->update();
}

void TabelaMusicas::startDrag(Qt::DropActions)
{
    const int linha = currentRow();
    if (linha < 0 || rowCount() < 2)
        return;
    // Null comes back when no cells are selected. The row format is added to the model's own data,
    // and the QDrag then takes ownership of it.
    QMimeData* dados = model()->mimeData(selectedIndexes());
    if (!dados)
        return;
    dados->setData(tipoMimeMusica, QByteArray::number(linha));
    auto* arraste = new QDrag(this);
    arraste->setMimeData(dados);
    // Blocks until the drop or cancel, with dropEvent running inside it. The result is ignored on
    // purpose: the base version would remove the source cells after a move. Clearing afterwards
    // also covers a cancelled drag.
    arraste->exec(Qt::MoveAction);
    arraste->deleteLater();
    limparLinhaSoltura();
}
