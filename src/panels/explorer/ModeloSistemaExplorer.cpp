/*
 * Narrows the Qt file model to the explorer's filter and name patterns, and answers the icon role
 * of the first column from its own icon list, leaving all other roles and columns to the base
 * class.
 */
#include "panels/explorer/ModeloSistemaExplorer.h"

#include "panels/explorer/CaminhosExplorer.h"
#include "panels/model/IconesTipo.h"

ModeloSistemaExplorer::ModeloSistemaExplorer(QObject* parent)
    : QFileSystemModel(parent)
    , icones(criarIconesArquivo())
{
    setFilter(filtroEntradasExplorer());
    setNameFilters(padroesNomeExplorer());
    // Arquivos fora dos padrões somem em vez de aparecerem desabilitados.
    setNameFilterDisables(false);
}

QVariant ModeloSistemaExplorer::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.isValid() && index.column() == 0)
        return iconeArquivo(icones, fileName(index), isDir(index));
    return QFileSystemModel::data(index, role);
}
