/*
 * Paints the first header section itself and lays three tool buttons over it. The buttons are
 * children of the viewport, so they share its coordinates and sit above the painted sections.
 * posicionarBotoes recomputes their places after a resize, a section change or a geometry change,
 * while paintSection keeps the title out of the space they occupy. The margins and the button
 * geometry must therefore change together.
 */
#include "panels/setlist/CabecalhoMusicas.h"

#include "panels/setlist/AcaoMidi.h"
#include "panels/setlist/IconesMusicas.h"

#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolButton>

#include <algorithm>

namespace {

// Espaço do título livre do botão de busca e dos dois botões de navegação.
constexpr int margemTituloEsquerda = 26;
// Derived from posicionarBotoes at full size: 4 px of gap plus two 22 px buttons make 48. On the
// left, 2 px of gap plus one button reach 24, leaving 2 px before the title.
constexpr int margemTituloDireita = 48;

QToolButton* criarBotao(QWidget* pai, const QIcon& icone, const QString& dica)
{
    auto* botao = new QToolButton(pai);
    botao->setAutoRaise(true);
    botao->setIcon(icone);
    botao->setIconSize(QSize(12, 12));
    botao->setToolTip(dica);
    botao->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; margin: 0px; }"));
    return botao;
}

} // namespace

CabecalhoMusicas::CabecalhoMusicas(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    m_botaoAnterior = criarBotao(viewport(), criarIconeSeta(true), QStringLiteral("Música anterior"));
    definirAcaoMidi(m_botaoAnterior, QStringLiteral("anterior"), QStringLiteral("Música anterior"));
    m_botaoProxima = criarBotao(viewport(), criarIconeSeta(false), QStringLiteral("Próxima música"));
    definirAcaoMidi(m_botaoProxima, QStringLiteral("proxima"), QStringLiteral("Próxima música"));
    m_botaoBuscar = criarBotao(viewport(), criarIconeBusca(), QStringLiteral("Buscar musica (Ctrl+F)"));

    // Connected only after the buttons exist, because the slot uses all three pointers without
    // checking them.
    connect(this, &QHeaderView::sectionResized, this, &CabecalhoMusicas::posicionarBotoes);
    connect(this, &QHeaderView::geometriesChanged, this, &CabecalhoMusicas::posicionarBotoes);
}

void CabecalhoMusicas::posicionarBotoes()
{
    const int h = viewport()->height();
    // Buttons are square, at most 22 px, and shrink with a lower header. A height of 30 gives s =
    // 22 and y = 4.
    const int s = std::min(h, 22);
    const int y = (h - s) / 2;
    // This position follows horizontal scrolling, so the buttons move with the section.
    const int x0 = sectionViewportPosition(0);
    m_botaoBuscar->setGeometry(x0 + 2, y, s, s);
    // With x0 = 0 and a 200 px section the right edge is 196, placing previous at 152 and next at
    // 174. Without sections the edge is 0, which puts both left of the visible area.
    const int direita = count() > 0 ? sectionSize(0) + x0 - 4 : 0;
    m_botaoAnterior->setGeometry(direita - 2 * s, y, s, s);
    m_botaoProxima->setGeometry(direita - s, y, s, s);
    for (QToolButton* botao : {m_botaoAnterior, m_botaoProxima, m_botaoBuscar})
        botao->raise();
}

void CabecalhoMusicas::resizeEvent(QResizeEvent* evento)
{
    QHeaderView::resizeEvent(evento);
    posicionarBotoes();
}

void CabecalhoMusicas::paintSection(QPainter* painter, const QRect& rect, int secao) const
{
    if (secao != 0) {
        QHeaderView::paintSection(painter, rect, secao);
        return;
    }
    // A opção por seção só completa a do cabeçalho (paleta, fonte, estado).
    QStyleOptionHeader opcao;
    initStyleOption(&opcao);
    initStyleOptionForIndex(&opcao, 0);
    opcao.rect = rect;
    // With the text cleared, the style draws just the section's frame and background; the title
    // follows below, inside the margins.
    opcao.text.clear();
    // O estilo devolve o recorte ao pintor como região vazia, o que apagaria o título.
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opcao, painter, this);
    painter->restore();
    const QString titulo = model() ? model()->headerData(0, orientation(), Qt::DisplayRole).toString() : QString();
    style()->drawItemText(painter, rect.adjusted(margemTituloEsquerda, 0, -margemTituloDireita, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, opcao.palette, isEnabled(), titulo,
                          QPalette::ButtonText);
}
