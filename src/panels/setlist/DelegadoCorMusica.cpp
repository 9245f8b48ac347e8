/*
 * Paints the song table's cells entirely by itself and supplies the editor for the key column.
 * paint settles the fill first, from highlight, row colour or palette, then applies the pulse of
 * the playing row, and only then picks a text colour that suits the result. The pulse level comes
 * from a property of the table. Editing runs through createEditor, setEditorData and setModelData,
 * which treat the key column specially and leave the others to the base class.
 */
#include "panels/setlist/DelegadoCorMusica.h"

#include "panels/model/CoresPainel.h"
#include "panels/setlist/RegrasMusicas.h"
#include "panels/setlist/TabelaMusicas.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTableWidget>

namespace {

const QColor corDestaque(QStringLiteral("#55D6A0"));
const QColor corTextoEscuro(QStringLiteral("#202329"));
const QString marcaTocando = QStringLiteral("▶");
constexpr int colunaTom = 3;

QColor textoSobre(const QColor& preenchimento)
{
    // Lightness runs from 0 to 255, so 128 is the middle. For #55D6A0 it is (214 + 85) / 2, about
    // 149, which gets dark text.
    return preenchimento.lightness() >= 128 ? corTextoEscuro : QColor(Qt::white);
}

} // namespace

DelegadoCorMusica::DelegadoCorMusica(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void DelegadoCorMusica::paint(QPainter* painter, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const
{
    // O desenho do estilo nunca é usado: sem moldura de foco nem seleção do estilo.
    painter->save();
    painter->setOpacity(1.0);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);

    const QColor fundo = RegrasMusicas::corDoPapel(indice.data(Qt::BackgroundRole));
    const auto* tabela = qobject_cast<const QTableWidget*>(opcao.widget);
    // Comparing with the current row highlights the whole row, even cells that are not selected
    // themselves.
    const bool destacada = opcao.state.testFlag(QStyle::State_Selected)
        || (tabela && indice.row() == tabela->currentRow());
    // Row numbers are comparable only within the same model, so an index from another model never
    // counts as playing.
    const bool tocando = tabela && indice.model() == tabela->model() && indice.row() == linhaEmReproducao(tabela);

    QColor preenchimento = destacada ? corDestaque
        : fundo.isValid()            ? clarearCor40(fundo)
                                     : opcao.palette.color(QPalette::Base);
    if (tocando)
        preenchimento = RegrasMusicas::corPulsada(preenchimento, tabela->property("pulsoMusica").toDouble());
    painter->fillRect(opcao.rect, preenchimento);

    QFont fonte = opcao.font;
    QColor corTexto;
    if (destacada) {
        corTexto = corTextoEscuro;
        fonte.setWeight(QFont::Bold);
    } else if (fundo.isValid()) {
        // Contrast is judged against the lightened colour that was painted, not the stored one.
        corTexto = textoSobre(clarearCor40(fundo));
    } else {
        const QColor frente = RegrasMusicas::corDoPapel(indice.data(Qt::ForegroundRole));
        corTexto = frente.isValid() ? frente : opcao.palette.color(QPalette::Text);
    }
    // The pulse has changed the fill, so the earlier text colour is replaced; the bold weight of a
    // highlighted row stays.
    if (tocando)
        corTexto = textoSobre(preenchimento);

    const QRect& r = opcao.rect;
    QRect areaTexto = r.adjusted(5, -1, -5, 0);
    if (indice.column() == 0 && tocando) {
        painter->save();
        QFont fonteMarca = fonte;
        fonteMarca.setPixelSize(30);
        painter->setFont(fonteMarca);
        painter->setPen(corTexto);
        // The tight rectangle is relative to the text origin, so subtracting its left and top
        // places the visible ink rather than the origin. In a 40 px row at top 0, ink with top -22
        // and height 22 gives y = 9 + 23 = 32, one pixel below centre.
        const QRect marca = QFontMetrics(fonteMarca).tightBoundingRect(marcaTocando);
        const int x = r.left() - marca.left() + 4;
        const double y = (r.height() - marca.height()) * 0.5 + (r.top() - marca.top() + 1);
        painter->drawText(QPointF(x, y), marcaTocando);
        painter->restore();
        // The mark's ink starts 4 px in, so adding 7 leaves 3 px between it and the title.
        areaTexto.setLeft(r.left() + marca.width() + 7);
    }

    QString texto = indice.data(Qt::DisplayRole).toString();
    if (indice.column() == 0) {
        // The visual index makes the numbering follow the order on screen when rows have been
        // moved.
        const int numero = tabela ? tabela->verticalHeader()->visualIndex(indice.row()) + 1 : indice.row() + 1;
        // The title is inserted last, so a "%1" inside it is not taken for a placeholder.
        texto = QStringLiteral("%1. %2").arg(numero).arg(texto);
    }
    painter->setFont(fonte);
    painter->setPen(corTexto);
    painter->drawText(areaTexto, indice.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter, texto);
    painter->restore();
}

QWidget* DelegadoCorMusica::createEditor(QWidget* pai, const QStyleOptionViewItem& opcao,
                                         const QModelIndex& indice) const
{
    if (indice.column() == colunaTom) {
        auto* editor = new QLineEdit(pai);
        editor->setAlignment(Qt::AlignCenter);
        // The editor is the validator's parent and deletes it along with itself.
        editor->setValidator(
            new QRegularExpressionValidator(QRegularExpression(RegrasMusicas::padraoTom()), editor));
        editor->setToolTip(QStringLiteral(
            "Tom maior ou menor: C, F#, Bb, Am, Dó, Rém. Use m para menor. Vazio = não definido."));
        return editor;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(pai, opcao, indice);
    if (indice.column() == 1 || indice.column() == 2)
        if (auto* linha = qobject_cast<QLineEdit*>(editor))
            linha->setAlignment(Qt::AlignCenter);
    return editor;
}

void DelegadoCorMusica::setEditorData(QWidget* editor, const QModelIndex& indice) const
{
    auto* linha = qobject_cast<QLineEdit*>(editor);
    if (indice.column() != colunaTom || !linha) {
        QStyledItemDelegate::setEditorData(editor, indice);
        return;
    }
    linha->setText(indice.data(Qt::EditRole).toString());
    linha->selectAll();
}

void DelegadoCorMusica::setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const
{
    // The flag is true while the model is being written, so code reached from the model's change
    // signals can see it. The rollback restores the former value on each return path.
    const QScopedValueRollback<bool> gravando(m_gravandoEdicao, true);
    auto* linha = qobject_cast<QLineEdit*>(editor);
    if (indice.column() != colunaTom || !linha) {
        QStyledItemDelegate::setModelData(editor, modelo, indice);
        return;
    }
    // Um tom que não casa por inteiro deixa a célula como estava.
    const QString texto = linha->text();
    // Checked again here because a validator lets incomplete text stand in the field, and that
    // text can still be committed. An accepted key is stored in normalised form.
    if (RegrasMusicas::tomAceito(texto))
        modelo->setData(indice, RegrasMusicas::normalizarTom(texto), Qt::EditRole);
}
