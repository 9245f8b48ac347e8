/*
 * Keeps a cell selection inside one row of a table and continues the grid lines past the last
 * cells. A press or double-click that would extend the selection into another row is swallowed
 * first. For what gets through, selectionCommand stores the row in m_linhaSelecao, setSelection
 * crops the rectangle to that row, and selectionChanged deselects whatever still falls outside it.
 * The order matters, since both later steps rely on the stored row. A drag publishes its source
 * cell as a widget property only while it runs.
 */
#include "panels/tracks/TabelaTracks.h"

#include "panels/tracks/ClipeCopiado.h"
#include "panels/tracks/EdicaoClipe.h"

#include <QDrag>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QScrollBar>

#include <algorithm>

namespace {

// Prefers the modifiers carried by the event, which belong to the moment it was generated; a null
// or non-input event falls back to the application's current keyboard state.
Qt::KeyboardModifiers modificadoresDe(const QEvent* evento)
{
    if (evento && evento->isInputEvent())
        return static_cast<const QInputEvent*>(evento)->modifiers();
    return QGuiApplication::keyboardModifiers();
}

// Compares whole ranges, so no index list is built. For row 3, a range over rows 2 to 4 gives
// true; an empty selection gives false.
bool haSelecaoForaDaLinha(const QItemSelectionModel* modelo, int linha)
{
    const QItemSelection selecao = modelo->selection();
    for (const QItemSelectionRange& faixa : selecao)
        if (faixa.top() != linha || faixa.bottom() != linha)
            return true;
    return false;
}

} // namespace

TabelaTracks::TabelaTracks(QWidget* parent)
    : QTableWidget(parent)
{
    // The continued lines lie outside the cells, so a scroll or a row change has to redraw the
    // whole viewport or old strokes could remain.
    const auto repintar = [this] { viewport()->update(); };
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, repintar);
    connect(verticalHeader(), &QHeaderView::sectionMoved, this, repintar);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, repintar);
}

TabelaTracks::~TabelaTracks()
{
    // O modelo, destruído depois, ainda mexe nos cabeçalhos e nas barras.
    disconnect(horizontalScrollBar(), nullptr, this, nullptr);
    disconnect(verticalHeader(), nullptr, this, nullptr);
}

bool TabelaTracks::selecaoEmOutraLinha(const QModelIndex& indice, Qt::KeyboardModifiers modificadores) const
{
    const QItemSelectionModel* modelo = selectionModel();
    if (!modelo || !modelo->hasSelection())
        return false;
    const QModelIndexList selecionados = modelo->selectedIndexes();
    if (selecionados.isEmpty())
        return false;
    const bool estendendo = (modificadores & (Qt::ControlModifier | Qt::ShiftModifier))
        || state() == QAbstractItemView::DragSelectingState;
    // The first index can stand for the whole selection because that is held to one row. With row
    // 2 selected, Ctrl+click on row 5 gives true; a plain click there gives false and may move the
    // selection.
    return estendendo && indice.isValid() && indice.row() != selecionados.first().row();
}

bool TabelaTracks::selecaoEmOutraLinha(const QModelIndex& indice) const
{
    return selecaoEmOutraLinha(indice, QGuiApplication::keyboardModifiers());
}

void TabelaTracks::limparSelecaoCelulas()
{
    // Clearing the selection leaves the current cell in place, so it is dropped separately.
    // m_linhaSelecao keeps its old value until the next command on a valid index.
    clearSelection();
    setCurrentItem(nullptr);
}

// With row 2 still stored, selecting a cell in row 5 would make selectionChanged deselect it at
// once. setCurrentCell receives an explicit command, so selectionCommand does not store the row
// here.
void TabelaTracks::selecionarSozinha(int linha, int coluna)
{
    // A linha primeiro: selectionChanged confina a seleção a ela.
    m_linhaSelecao = linha;
    clearSelection();
    setCurrentCell(linha, coluna, QItemSelectionModel::ClearAndSelect);
}

void TabelaTracks::mousePressEvent(QMouseEvent* evento)
{
    const QModelIndex indice = indexAt(evento->position().toPoint());
    if (!indice.isValid()) {
        // Área vazia abaixo ou à direita das células.
        limparSelecaoCelulas();
        evento->accept();
        return;
    }
    // Returning before the base class keeps the current cell and the selection as they were.
    if (selecaoEmOutraLinha(indice, evento->modifiers())) {
        evento->accept();
        return;
    }
    QTableWidget::mousePressEvent(evento);
}

void TabelaTracks::mouseDoubleClickEvent(QMouseEvent* evento)
{
    if (selecaoEmOutraLinha(indexAt(evento->position().toPoint()), evento->modifiers())) {
        evento->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(evento);
}

void TabelaTracks::paintEvent(QPaintEvent* evento)
{
    QTableWidget::paintEvent(evento);
    QPainter painter(viewport());
    painter.setPen(QColor(QStringLiteral("#414141")));
    const QHeaderView* colunas = horizontalHeader();
    const QHeaderView* linhas = verticalHeader();
    const int largura = viewport()->width();
    const int altura = viewport()->height();

    // Linhas horizontais continuadas à direita da última coluna.
    const int fimColunas = std::max(0, colunas->length() - colunas->offset());
    // Starts at the row on the viewport's top edge, skipping rows scrolled off above; -1 means
    // there is no row there.
    const int primeira = linhas->visualIndexAt(0);
    if (fimColunas < largura && primeira >= 0) {
        for (int visual = primeira; visual < linhas->count(); ++visual) {
            const int linha = linhas->logicalIndex(visual);
            if (linhas->isSectionHidden(linha))
                continue;
            // Last pixel of the row: a row at 60 with height 30 gets its line at y = 89.
            const int y = rowViewportPosition(linha) + rowHeight(linha) - 1;
            if (y >= altura)
                break;
            if (y >= 0)
                painter.drawLine(fimColunas, y, largura - 1, y);
        }
    }

    // Linhas verticais continuadas abaixo da última música.
    int fimLinhas = 0;
    // With no rows fimLinhas stays 0, so the vertical lines run the full height. The last row is
    // taken in visual order because rows can be moved.
    if (linhas->count() > 0) {
        const int ultima = linhas->logicalIndex(linhas->count() - 1);
        fimLinhas = std::max(0, rowViewportPosition(ultima) + rowHeight(ultima));
    }
    if (fimLinhas < altura && columnCount() > 0) {
        for (int coluna = 0; coluna < columnCount(); ++coluna) {
            if (isColumnHidden(coluna))
                continue;
            const int x = columnViewportPosition(coluna) + columnWidth(coluna) - 1;
            if (x >= 0 && x < largura)
                painter.drawLine(x, fimLinhas, x, altura - 1);
        }
    }
}

QItemSelectionModel::SelectionFlags TabelaTracks::selectionCommand(const QModelIndex& indice,
                                                                   const QEvent* evento) const
{
    if (evento && selecaoEmOutraLinha(indice, modificadoresDe(evento)))
        return QItemSelectionModel::NoUpdate;
    QItemSelectionModel::SelectionFlags comando = QTableWidget::selectionCommand(indice, evento);
    if (indice.isValid()) {
        m_linhaSelecao = indice.row();
        // A command that would add to a selection holding other rows becomes a full replacement;
        // NoUpdate is left alone.
        if (comando != QItemSelectionModel::NoUpdate && selectionModel()
            && haSelecaoForaDaLinha(selectionModel(), indice.row()))
            comando = QItemSelectionModel::ClearAndSelect;
    }
    return comando;
}

void TabelaTracks::setSelection(const QRect& retangulo, QItemSelectionModel::SelectionFlags comando)
{
    if (!linhaValida(m_linhaSelecao)) {
        QTableWidget::setSelection(retangulo, comando);
        return;
    }
    // A rectangle dragged up or left can have negative sizes, which would break the intersection.
    // If the row spans y 60 to 89, a rectangle from 40 to 120 is cut to 60 to 89.
    const QRect normal = retangulo.normalized();
    const QRect faixa(normal.left(), rowViewportPosition(m_linhaSelecao), normal.width(), rowHeight(m_linhaSelecao));
    const QRect corte = normal.intersected(faixa);
    if (corte.isEmpty())
        return;
    QTableWidget::setSelection(corte, comando);
}

void TabelaTracks::selectionChanged(const QItemSelection& selecionados, const QItemSelection& desmarcados)
{
    if (!m_ajustandoSelecao && selectionModel()) {
        // The stored row may no longer exist after rows are removed, so the current row replaces
        // it; with neither, nothing is trimmed.
        const int linha = linhaValida(m_linhaSelecao) ? m_linhaSelecao : currentRow();
        if (linha >= 0) {
            // As partes da seleção acima e abaixo da linha saem numa só operação.
            QItemSelection fora;
            const QItemSelection atual = selectionModel()->selection();
            for (const QItemSelectionRange& faixa : atual) {
                const int primeira = faixa.left();
                const int ultima = faixa.right();
                if (faixa.top() < linha)
                    fora.select(model()->index(faixa.top(), primeira),
                                model()->index(std::min(faixa.bottom(), linha - 1), ultima));
                if (faixa.bottom() > linha)
                    fora.select(model()->index(std::max(faixa.top(), linha + 1), primeira),
                                model()->index(faixa.bottom(), ultima));
            }
            if (!fora.isEmpty()) {
                // Deselecting triggers selectionChanged again from inside this call; the flag
                // sends that nested call straight to the base class. For row 3 and a range over
                // rows 1 to 5, rows 1 to 2 and 4 to 5 are removed.
                m_ajustandoSelecao = true;
                selectionModel()->select(fora, QItemSelectionModel::Deselect);
                m_ajustandoSelecao = false;
            }
        }
    }
    QTableWidget::selectionChanged(selecionados, desmarcados);
}

void TabelaTracks::startDrag(Qt::DropActions)
{
    const QModelIndex atual = currentIndex();
    if (!atual.isValid() || !celulaTemConteudo(item(atual.row(), atual.column())))
        return;
    // A célula não vai no conteúdo do arraste: quem solta a lê daqui.
    setProperty("clipeArrastado", QVariant::fromValue(QPersistentModelIndex(atual)));
    auto* arraste = new QDrag(this);
    auto* dados = new QMimeData;
    dados->setData(tipoMimeClipeArrastado, QByteArrayLiteral("1"));
    arraste->setMimeData(dados);
    // exec returns only when the drag ends, so the property is valid throughout the drop and
    // cleared afterwards. Its result is ignored: nothing is removed from the grid here.
    arraste->exec(Qt::MoveAction, Qt::MoveAction);
    setProperty("clipeArrastado", QVariant());
}
