/*
 * Stores one explorer entry in the roles of a standard item and orders it against another. The
 * model's sort role picks the key, so the same items can be ordered by size, by type or by name
 * without being rebuilt, and one shared collator serves both text comparisons.
 */
#include "panels/explorer/ItemArquivo.h"

#include <QCollator>
#include <QDir>
#include <QStandardItemModel>

namespace {

// Na localidade padrão, sem caixa e com números pelo valor (Take 2 antes de Take 10).
// Feito no primeiro uso e guardado: montar um colador a cada comparação custaria caro.
const QCollator& colador()
{
    static const QCollator instancia = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return instancia;
}

} // namespace

ItemArquivo::ItemArquivo(const QIcon& icone, const QString& texto, const QString& caminho, bool pasta,
                         const QString& tipo, qint64 tamanho)
    : QStandardItem(icone, texto)
{
    setData(caminho, PapelCaminho);
    setData(pasta, PapelPasta);
    setData(tipo, PapelTipo);
    setData(tamanho, PapelTamanho);
    setToolTip(QDir::toNativeSeparators(caminho));
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
}

bool ItemArquivo::operator<(const QStandardItem& other) const
{
    const QStandardItemModel* dono = model();
    // An item outside a model has no sort role to ask for, so it falls back to the name.
    const int papel = dono ? dono->sortRole() : Qt::DisplayRole;
    if (papel == PapelTamanho) {
        const qint64 a = data(PapelTamanho).toLongLong();
        const qint64 b = other.data(PapelTamanho).toLongLong();
        if (a != b)
            return a < b;
    } else if (papel == PapelTipo) {
        const int comparacao = colador().compare(data(PapelTipo).toString(), other.data(PapelTipo).toString());
        if (comparacao != 0)
            return comparacao < 0;
    }
    // Equal sizes or types end here too: two files of 500 bytes still sort by name.
    return colador().compare(text(), other.text()) < 0;
}
