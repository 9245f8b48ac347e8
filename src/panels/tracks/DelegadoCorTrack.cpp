/*
 * Paints a cell by taking fill, text colour and weight from the first case that applies: missing
 * file, selected or dragged, coloured, plain. In a group column the colour comes from scanning the
 * member columns of the same row, not from the cell. The table and the pulse value are both read
 * through parent(), so the delegate depends on being a child of the grid.
 */
#include "panels/tracks/DelegadoCorTrack.h"

#include "panels/model/CoresPainel.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"

#include <QJsonArray>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

const QColor corDestaque(QStringLiteral("#55D6A0"));
const QColor corTextoEscuro(QStringLiteral("#202329"));
const QColor corGrupoSemCor(QStringLiteral("#606060"));

// Cue text made of spaces alone does not count here, whereas celulaTemConteudo accepts it. MIDI
// data counts once it has at least one note.
bool membroTemClipe(const QTableWidgetItem* clipe)
{
    return clipe
        && (!PapeisClipe::lerCaminho(clipe).isEmpty() || !PapeisClipe::lerTextoCue(clipe).trimmed().isEmpty()
            || !PapeisClipe::lerDadosMidi(clipe).value(QLatin1String("notas")).toArray().isEmpty());
}

// Cor da célula de um grupo: a do grupo (ou o cinza) quando algum membro tem
// clipe na linha; inválida quando nenhum tem. Percorre os cabeçalhos a cada
// pintura, sem guardar nada entre uma e outra.
QColor corCelulaGrupo(const QTableWidget* tabela, int linha, const QTableWidgetItem* grupo)
{
    const QString id = PapeisCabecalhoTrack::lerIdGrupo(grupo);
    // Ungrouped headers have an empty parent id, so an empty group id would match them as members.
    if (id.isEmpty())
        return QColor();
    for (int coluna = 0; coluna < tabela->columnCount(); ++coluna) {
        const QTableWidgetItem* cabecalho = tabela->horizontalHeaderItem(coluna);
        if (!cabecalho || PapeisCabecalhoTrack::lerGrupoPai(cabecalho) != id)
            continue;
        // The first member with a clip settles the result. Visibility is not checked, so a
        // collapsed group still shows that its hidden members have clips.
        if (membroTemClipe(tabela->item(linha, coluna))) {
            const QColor cor = corDoPapel(grupo->data(Qt::BackgroundRole));
            return cor.isValid() ? cor : corGrupoSemCor;
        }
    }
    return QColor();
}

} // namespace

DelegadoCorTrack::DelegadoCorTrack(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void DelegadoCorTrack::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setOpacity(1.0);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);

    const auto* tabela = qobject_cast<const QTableWidget*>(parent());
    const QTableWidgetItem* cabecalho = tabela ? tabela->horizontalHeaderItem(index.column()) : nullptr;
    QColor fundo = corDoPapel(index.data(Qt::BackgroundRole));
    // Replaces the cell's own background even with an invalid colour, which leaves the cell plain
    // when no member has a clip.
    if (ehTrackGrupo(cabecalho))
        fundo = corCelulaGrupo(tabela, index.row(), cabecalho);

    const QString ausente = index.data(PapeisClipe::ArquivoAusente).toString();
    // The mark holds the path that was missing, so it stops counting as soon as the cell receives
    // another path or is emptied.
    const bool faltando = !ausente.isEmpty() && ausente == index.data(PapeisClipe::Caminho).toString();
    const bool marcada =
        option.state.testFlag(QStyle::State_Selected) || index.data(PapeisClipe::DestacadoArraste).toBool();

    QFont fonte = option.font;
    fonte.setPixelSize(10);
    QColor preenchimento;
    QColor texto;
    if (faltando) {
        // Sem pai não há quem anime o pulso: fica no meio do caminho.
        const double x = parent() ? parent()->property("pulsoArquivoAusente").toDouble() : 0.5;
        // Maps the pulse from 0..1 to a red of 120..240, rounding to the nearest integer: 0.5
        // gives 60 + 120 = 180. The clamp keeps a stray property value inside the range QColor
        // accepts.
        const int vermelho = static_cast<int>(std::floor(std::clamp(x, 0.0, 1.0) * 120.0 + 0.5)) + 120;
        preenchimento = QColor(vermelho, 30, 35);
        texto = Qt::white;
        fonte.setWeight(QFont::Bold);
    } else if (marcada) {
        preenchimento = corDestaque;
        texto = corTextoEscuro;
        fonte.setWeight(QFont::Bold);
    } else if (fundo.isValid()) {
        preenchimento = clarearCor40(fundo);
        // Contrast is judged on the lightened fill, since that is what lies behind the text.
        texto = preenchimento.lightness() > 127 ? corTextoEscuro : QColor(Qt::white);
        fonte.setWeight(QFont::Normal);
    } else {
        preenchimento = option.palette.color(QPalette::Base);
        const QColor propria = corDoPapel(index.data(Qt::ForegroundRole));
        texto = propria.isValid() ? propria : option.palette.color(QPalette::Text);
        fonte.setWeight(QFont::Normal);
    }
    painter->fillRect(option.rect, preenchimento);

    const QRect area = option.rect.adjusted(5, 0, -5, 0);
    // Set after the fill, so the colour reaches the cell edges while long text is cut 5 px before
    // them. Intersecting keeps the clip the view had already set.
    painter->setClipRect(area, Qt::IntersectClip);
    painter->setFont(fonte);
    painter->setPen(texto);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}
