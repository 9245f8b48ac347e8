/*
 * Turns mouse input on the track header into a column selection, a section move or a group
 * collapse, and paints the sections from that same state. The selection is a set of logical
 * indexes with an anchor, and its changes end in publicarSelecaoColunas, which exports the set and
 * repaints. A left press is tested in a fixed order: resize border, empty space, collapse button,
 * then selection, and a plain click also arms a drag that the release compares and reports. An
 * application filter feeds presses made elsewhere to limparSelecaoForaCabecalho. Logical indexes
 * identify columns, while visual indexes give ranges, numbering and neighbours.
 */
#include "panels/tracks/DelegadoCabecalhoTrack.h"

#include "panels/mixer/PainelMixers.h"
#include "panels/model/CoresPainel.h"
#include "panels/model/IconesTipo.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/TipoTrack.h"
#include "panels/tracks/FiltroCliqueForaCabecalho.h"
#include "panels/tracks/GruposTracks.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// Width a section gets from a double click on its right border.
constexpr int larguraPadraoBorda = 100;
const QColor corSelecionada(QStringLiteral("#55d6a0"));
const QColor corSemCor(QStringLiteral("#353535"));
const QColor corLinha(QStringLiteral("#414141"));

// Seleção, senão o fundo clareado 20 %, senão o cinza das seções sem cor.
QColor preenchimentoSecao(bool selecionada, const QTableWidgetItem* item)
{
    if (selecionada)
        return corSelecionada;
    const QColor fundo = corDoPapel(item->data(Qt::BackgroundRole));
    return fundo.isValid() ? clarearCor20(fundo) : corSemCor;
}

// Item do grupo a que a seção pertence (ela mesma, se for um grupo) e a coluna
// dele; nulo fora de grupo.
const QTableWidgetItem* grupoDaSecao(const QTableWidget* grid, int secao, int* colunaGrupo)
{
    const QTableWidgetItem* item = grid->horizontalHeaderItem(secao);
    if (ehTrackGrupo(item)) {
        *colunaGrupo = secao;
        return item;
    }
    // An empty parent id, or one that no group header carries, gives -1, so the section is then
    // painted as ungrouped.
    const int coluna = colunaDoGrupo(grid, PapeisCabecalhoTrack::lerGrupoPai(item));
    *colunaGrupo = coluna;
    return coluna >= 0 ? grid->horizontalHeaderItem(coluna) : nullptr;
}

} // namespace

DelegadoCabecalhoTrack::DelegadoCabecalhoTrack(Qt::Orientation orientacao, QWidget* parent)
    : QHeaderView(orientacao, parent)
{
    // The set holds logical indexes, which may point at other columns once one is inserted or
    // removed, so it is dropped instead of adjusted.
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { esvaziarSelecao(); });
    m_filtroCliqueFora = new FiltroCliqueForaCabecalho(this);
    m_filtroCliqueFora->aoClicar = [this](QObject* observado, QMouseEvent* evento) {
        limparSelecaoForaCabecalho(observado, evento);
    };
    // On the application object the filter sees presses meant for other widgets too, which this
    // header would not receive by itself.
    qApp->installEventFilter(m_filtroCliqueFora);
}

DelegadoCabecalhoTrack::~DelegadoCabecalhoTrack()
{
    // The filter is a child and outlives this destructor body, and its callback captures this, so
    // it is unhooked before the members go away.
    qApp->removeEventFilter(m_filtroCliqueFora);
}

QTableWidget* DelegadoCabecalhoTrack::tabela() const
{
    return qobject_cast<QTableWidget*>(parentWidget());
}

bool DelegadoCabecalhoTrack::ehGrupo(int secao) const
{
    const QTableWidget* t = tabela();
    // The range test matters because logicalIndexAt gives -1 outside the sections, and callers
    // pass that value straight on.
    return t && secao >= 0 && secao < t->columnCount() && ehTrackGrupo(t->horizontalHeaderItem(secao));
}

bool DelegadoCabecalhoTrack::naAreaRecolher(int secao, int x) const
{
    // A section at 200 with width 100 has its button area from x = 274 on. There is no upper limit
    // here, because callers pass an x already found inside the section.
    return x >= sectionViewportPosition(secao) + sectionSize(secao) - larguraAreaRecolher;
}

// Leaves m_ultimaSecaoClicada as it was; the set and the anchor go together, so a later Shift
// click has no old anchor to extend from.
void DelegadoCabecalhoTrack::esvaziarSelecao()
{
    m_secoesSelecionadas.clear();
    m_ancoraSelecao = -1;
    publicarSelecaoColunas();
}

void DelegadoCabecalhoTrack::limparSelecaoCelulas()
{
    if (QTableWidget* t = tabela()) {
        t->clearSelection();
        // Clearing the selection leaves the current cell in place, so it is reset separately.
        t->setCurrentItem(nullptr);
    }
}

void DelegadoCabecalhoTrack::publicarSelecaoColunas()
{
    QVariantList lista;
    lista.reserve(m_secoesSelecionadas.size());
    // QSet has no defined order, so readers of the property must not take the list as left to
    // right; colunasDoMenu sorts for that purpose.
    for (int secao : std::as_const(m_secoesSelecionadas))
        lista.append(secao);
    setProperty("tracksSelecionadas", lista);
    viewport()->update();
}

int DelegadoCabecalhoTrack::secaoNaBorda(const QPoint& ponto) const
{
    // Probing on both sides finds the border even when the pointer is already over the next
    // section. With a border at 100 between two wide sections, x = 103 probes 99, finds the left
    // section and matches at distance 3. The matching range there is 96 to 103.
    for (int deslocamento : {-4, 0, 4}) {
        const int secao = logicalIndexAt(QPoint(ponto.x() + deslocamento, ponto.y()));
        // Sections the user cannot resize are passed over, so a press near their border acts as an
        // ordinary click.
        if (secao < 0 || sectionResizeMode(secao) != QHeaderView::Interactive)
            continue;
        const int direita = sectionViewportPosition(secao) + sectionSize(secao);
        if (std::abs(ponto.x() - direita) < toleranciaBorda)
            return secao;
    }
    return -1;
}

QList<int> DelegadoCabecalhoTrack::colunasDoMenu(int secao)
{
    m_ultimaSecaoClicada = secao;
    // The section replaces the stored selection, not just the returned list, so the highlight
    // shows the same columns the menu will act on.
    if (!m_secoesSelecionadas.contains(secao)) {
        m_secoesSelecionadas = {secao};
        m_ancoraSelecao = secao;
    }
    publicarSelecaoColunas();
    QList<int> colunas(m_secoesSelecionadas.cbegin(), m_secoesSelecionadas.cend());
    // Logical order differs from screen order after a move: logical 2 at visual 0 must come before
    // logical 0 at visual 1.
    std::sort(colunas.begin(), colunas.end(), [this](int a, int b) { return visualIndex(a) < visualIndex(b); });
    return colunas;
}

void DelegadoCabecalhoTrack::mousePressEvent(QMouseEvent* evento)
{
    // Forgets a drag armed by an earlier press whose release did not arrive here.
    m_secaoArrastada = -1;
    const QPoint ponto = evento->position().toPoint();
    // Tested before anything else, so resizing neither changes the selection nor arms a drag. In a
    // 100 px group section the collapse area starts at 74, but from 96 on the border wins.
    if (evento->button() == Qt::LeftButton && secaoNaBorda(ponto) >= 0) {
        QHeaderView::mousePressEvent(evento);
        return;
    }
    const int secao = logicalIndexAt(ponto);
    QTableWidget* grid = tabela();
    if (evento->button() != Qt::LeftButton || !grid) {
        if (secao < 0) {
            esvaziarSelecao();
        } else if (evento->button() == Qt::RightButton) {
            // The column selection stays as it is on a right click, since colunasDoMenu decides
            // later whether to keep or replace it.
            m_ultimaSecaoClicada = secao;
            limparSelecaoCelulas();
        }
        QHeaderView::mousePressEvent(evento);
        return;
    }
    if (secao < 0) {
        esvaziarSelecao();
        QHeaderView::mousePressEvent(evento);
        return;
    }
    // Returns before the selection code and without calling the base class, so collapsing a group
    // neither selects it nor starts a move.
    if (ehGrupo(secao) && naAreaRecolher(secao, ponto.x())) {
        if (aoAlternarRecolhido)
            aoAlternarRecolhido(secao);
        evento->accept();
        return;
    }

    m_ultimaSecaoClicada = secao;
    limparSelecaoCelulas();
    const bool shift = evento->modifiers().testFlag(Qt::ShiftModifier);
    const bool ctrl = evento->modifiers().testFlag(Qt::ControlModifier);
    // Without a valid anchor a Shift click falls through and selects like a Ctrl or plain click,
    // setting the anchor for the next one.
    if (shift && m_ancoraSelecao >= 0 && m_ancoraSelecao < count()) {
        // Shift alone replaces the selection with the range, while Ctrl+Shift adds the range to
        // it. The anchor does not move, so a second Shift click measures from the same column.
        if (!ctrl)
            m_secoesSelecionadas.clear();
        // Pela ordem visual, com as ocultas (membros de um grupo recolhido) no meio.
        const int visualAncora = visualIndex(m_ancoraSelecao);
        const int visualSecao = visualIndex(secao);
        // The click may lie on either side: anchor at visual 4 and click at visual 1 select visual
        // 1 to 4.
        const int de = std::min(visualAncora, visualSecao);
        const int ate = std::max(visualAncora, visualSecao);
        for (int visual = de; visual <= ate; ++visual)
            m_secoesSelecionadas.insert(logicalIndex(visual));
        publicarSelecaoColunas();
    } else if (ctrl) {
        // remove returns false when the section was not in the set, which makes this a toggle. The
        // anchor moves here even when the section was just deselected.
        if (!m_secoesSelecionadas.remove(secao))
            m_secoesSelecionadas.insert(secao);
        m_ancoraSelecao = secao;
        publicarSelecaoColunas();
        evento->accept();
        return;
    } else {
        m_secoesSelecionadas = {secao};
        m_ancoraSelecao = secao;
        publicarSelecaoColunas();
    }
    // Shift e Ctrl nunca começam o arraste de uma seção.
    if (shift) {
        evento->accept();
        return;
    }
    m_secaoArrastada = secao;
    // Stored before the base class can move the section, because the release compares against it.
    m_visualInicialArraste = visualIndex(secao);
    QHeaderView::mousePressEvent(evento);
}

void DelegadoCabecalhoTrack::mouseReleaseEvent(QMouseEvent* evento)
{
    // The base class completes the move in its own release handling, so the visual index read
    // below is the final one. A section taken from 2 to 5 reports 5, and one dropped where it
    // started reports nothing.
    QHeaderView::mouseReleaseEvent(evento);
    if (evento->button() != Qt::LeftButton || m_secaoArrastada < 0)
        return;
    const int secao = m_secaoArrastada;
    m_secaoArrastada = -1;
    const int visual = visualIndex(secao);
    if (visual != m_visualInicialArraste && aoMoverSecao)
        aoMoverSecao(secao, visual);
}

void DelegadoCabecalhoTrack::mouseDoubleClickEvent(QMouseEvent* evento)
{
    const QPoint ponto = evento->position().toPoint();
    const int borda = secaoNaBorda(ponto);
    if (evento->button() == Qt::LeftButton && borda >= 0) {
        // Ends a resize the base class may still have open, so that it does not go on following
        // the mouse after the width is set.
        QHeaderView::mouseReleaseEvent(evento);
        resizeSection(borda, larguraPadraoBorda);
        evento->accept();
        return;
    }
    const int secao = logicalIndexAt(ponto);
    // The first click has already toggled the group and Qt delivers the second as a double click,
    // so a quick pair toggles once.
    if (ehGrupo(secao) && naAreaRecolher(secao, ponto.x())) {
        evento->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(evento);
}

void DelegadoCabecalhoTrack::limparSelecaoForaCabecalho(QObject* observado, QMouseEvent* evento)
{
    if (m_secoesSelecionadas.isEmpty())
        return;
    const auto* widget = qobject_cast<QWidget*>(observado);
    // Presses also reach objects that are not widgets, such as the native window, and these are
    // ignored. Menus are spared because their actions may still need the selected columns.
    if (!widget || qobject_cast<QMenu*>(widget->window()))
        return;
    // Cliques no próprio cabeçalho seguem as regras do clique acima.
    if (widget->window() == window()
        && viewport()->rect().contains(viewport()->mapFromGlobal(evento->globalPosition().toPoint())))
        return;
    // Os controles vinculados do mixer agem sobre as colunas selecionadas.
    for (const QWidget* acima = widget; acima; acima = acima->parentWidget())
        if (qobject_cast<const PainelMixers*>(acima))
            return;
    esvaziarSelecao();
}

bool DelegadoCabecalhoTrack::proximaVisivelNoGrupo(const QTableWidget* grid, int secao, const QString& idGrupo) const
{
    // The first visible section to the right decides, and hidden ones are skipped. With its
    // members hidden, a collapsed group therefore closes its own block.
    for (int visual = visualIndex(secao) + 1; visual < count(); ++visual) {
        const int logica = logicalIndex(visual);
        if (isSectionHidden(logica))
            continue;
        return !idGrupo.isEmpty() && PapeisCabecalhoTrack::lerGrupoPai(grid->horizontalHeaderItem(logica)) == idGrupo;
    }
    return false;
}

void DelegadoCabecalhoTrack::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const QTableWidget* grid = tabela();
    const QTableWidgetItem* item =
        grid && logicalIndex < grid->columnCount() ? grid->horizontalHeaderItem(logicalIndex) : nullptr;
    if (!item) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    int colunaGrupo = -1;
    const QTableWidgetItem* grupo = grupoDaSecao(grid, logicalIndex, &colunaGrupo);
    const bool ehOGrupo = grupo == item;
    // A quarter of the height, at most 5 px: 16 px gives 4 and 24 px gives 5. Ungrouped sections
    // get no bar and use the full height.
    const int barra = grupo ? std::min(rect.height() / 4, 5) : 0;
    const QRect area = rect.adjusted(0, barra, 0, 0);

    painter->save();
    painter->setOpacity(1.0);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor preenchimento = preenchimentoSecao(m_secoesSelecionadas.contains(logicalIndex), item);
    painter->fillRect(rect, preenchimento);

    painter->setPen(corLinha);
    if (grupo) {
        // The bar follows the selection of the group, not of this section, so selecting a group
        // lights the bar above its members too.
        painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), barra),
                          preenchimentoSecao(m_secoesSelecionadas.contains(colunaGrupo), grupo));
        // Fecha o bloco do grupo depois do último membro visível.
        if (!proximaVisivelNoGrupo(grid, logicalIndex, PapeisCabecalhoTrack::lerIdGrupo(grupo)))
            painter->drawLine(rect.topRight(), rect.bottomRight());
    }
    painter->drawLine(area.topRight(), area.bottomRight());
    painter->drawLine(area.bottomLeft(), area.bottomRight());
    // Separates the bar from a member's own colour; on the group itself the two share one colour
    // and stay joined.
    if (grupo && !ehOGrupo)
        painter->drawLine(area.topLeft(), area.topRight());

    const QColor texto = corTextoCabecalhoTrack(preenchimento);
    painter->setPen(texto);
    QFont fonte = font();
    fonte.setPixelSize(10);
    fonte.setBold(true);
    painter->setFont(fonte);
    // O selo e o título do grupo ficam 1 px acima, abaixo da barra.
    const QRectF medida = QRectF(ehOGrupo ? area.translated(0, -1) : area);
    const double centroY = medida.center().y();
    if (ehOGrupo) {
        const QRectF circulo(medida.left() + 4.5, centroY - 7.5, 15, 15);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(circulo);
        painter->drawText(circulo, Qt::AlignCenter, QStringLiteral("G"));
    } else {
        desenharIconeTipo(painter, QRectF(medida.left() + 4, centroY - 8, 16, 16), ehTrackMidi(item), texto,
                          ehTrackPartitura(item), ehTrackCue(item), ehTrackVideo(item));
    }

    // Numbers follow the visual position and count hidden sections, so visual 3 shows as 4 even
    // when a collapsed group hides some before it.
    const QString titulo = QString::number(visualIndex(logicalIndex) + 1) + QStringLiteral(". ") + item->text();
    painter->drawText(medida.adjusted(24, 0, ehOGrupo ? -28 : -5, 0), Qt::AlignLeft | Qt::AlignVCenter, titulo);

    if (ehOGrupo) {
        // The box starts 23 px from the right edge, inside the 26 px strip that naAreaRecolher
        // accepts. Change the two together, or clicks will miss the drawing.
        const QRectF botao(area.right() - 23, QRectF(area).center().y() - 8, 16, 16);
        const QPointF centro = botao.center();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(botao);
        painter->drawLine(QPointF(centro.x() - 4, centro.y()), QPointF(centro.x() + 4, centro.y()));
        // The vertical stroke turns the minus into a plus while the group is collapsed.
        if (PapeisCabecalhoTrack::lerRecolhido(item))
            painter->drawLine(QPointF(centro.x(), centro.y() - 4), QPointF(centro.x(), centro.y() + 4));
    }
    painter->restore();
}
