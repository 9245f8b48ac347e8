#include "panels/tracks/DelegadoCabecalhoTrack.h"

#include "panels/mixer/PainelMixers.h"
#include "panels/model/TipoTrack.h"
#include "panels/tracks/FiltroCliqueForaCabecalho.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int larguraPadraoBorda = 100;

} // namespace

DelegadoCabecalhoTrack::DelegadoCabecalhoTrack(Qt::Orientation orientacao, QWidget* parent)
    : QHeaderView(orientacao, parent)
{
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { esvaziarSelecao(); });
    m_filtroCliqueFora = new FiltroCliqueForaCabecalho(this);
    m_filtroCliqueFora->aoClicar = [this](QObject* observado, QMouseEvent* evento) {
        limparSelecaoForaCabecalho(observado, evento);
    };
    qApp->installEventFilter(m_filtroCliqueFora);
}

DelegadoCabecalhoTrack::~DelegadoCabecalhoTrack()
{
    qApp->removeEventFilter(m_filtroCliqueFora);
}

QTableWidget* DelegadoCabecalhoTrack::tabela() const
{
    return qobject_cast<QTableWidget*>(parentWidget());
}

bool DelegadoCabecalhoTrack::ehGrupo(int secao) const
{
    const QTableWidget* t = tabela();
    return t && secao >= 0 && secao < t->columnCount() && ehTrackGrupo(t->horizontalHeaderItem(secao));
}

bool DelegadoCabecalhoTrack::naAreaRecolher(int secao, int x) const
{
    return x >= sectionViewportPosition(secao) + sectionSize(secao) - larguraAreaRecolher;
}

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
        t->setCurrentItem(nullptr);
    }
}

void DelegadoCabecalhoTrack::publicarSelecaoColunas()
{
    QVariantList lista;
    lista.reserve(m_secoesSelecionadas.size());
    for (int secao : std::as_const(m_secoesSelecionadas))
        lista.append(secao);
    setProperty("tracksSelecionadas", lista);
    viewport()->update();
}

int DelegadoCabecalhoTrack::secaoNaBorda(const QPoint& ponto) const
{
    for (int deslocamento : {-4, 0, 4}) {
        const int secao = logicalIndexAt(QPoint(ponto.x() + deslocamento, ponto.y()));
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
    if (!m_secoesSelecionadas.contains(secao)) {
        m_secoesSelecionadas = {secao};
        m_ancoraSelecao = secao;
    }
    publicarSelecaoColunas();
    QList<int> colunas(m_secoesSelecionadas.cbegin(), m_secoesSelecionadas.cend());
    std::sort(colunas.begin(), colunas.end(), [this](int a, int b) { return visualIndex(a) < visualIndex(b); });
    return colunas;
}

void DelegadoCabecalhoTrack::mousePressEvent(QMouseEvent* evento)
{
    m_secaoArrastada = -1;
    const QPoint ponto = evento->position().toPoint();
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
    if (shift && m_ancoraSelecao >= 0 && m_ancoraSelecao < count()) {
        if (!ctrl)
            m_secoesSelecionadas.clear();
        // Pela ordem visual, com as ocultas (membros de um grupo recolhido) no meio.
        const int visualAncora = visualIndex(m_ancoraSelecao);
        const int visualSecao = visualIndex(secao);
        const int de = std::min(visualAncora, visualSecao);
        const int ate = std::max(visualAncora, visualSecao);
        for (int visual = de; visual <= ate; ++visual)
            m_secoesSelecionadas.insert(logicalIndex(visual));
        publicarSelecaoColunas();
    } else if (ctrl) {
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
    m_visualInicialArraste = visualIndex(secao);
    QHeaderView::mousePressEvent(evento);
}

void DelegadoCabecalhoTrack::mouseReleaseEvent(QMouseEvent* evento)
{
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
        QHeaderView::mouseReleaseEvent(evento);
        resizeSection(borda, larguraPadraoBorda);
        evento->accept();
        return;
    }
    const int secao = logicalIndexAt(ponto);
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
