/*
 * Keeps page images in a QCache keyed by the page number as text, charging each one its size in
 * KiB so that old pages make room for new ones.
 */
#include "sharing/CachePaginas.h"

#include <algorithm>

qsizetype CachePaginas::custo(qsizetype bytes)
{
    return std::max<qsizetype>(1, bytes / 1024);
}

const QByteArray* CachePaginas::buscar(int pagina)
{
    return paginas.object(QString::number(pagina));
}

void CachePaginas::guardar(int pagina, const QByteArray& png)
{
    // The cache owns this copy and deletes it on eviction, so a pointer from buscar is good only
    // until the next guardar or limpar.
    paginas.insert(QString::number(pagina), new QByteArray(png), custo(png.size()));
}

void CachePaginas::limpar()
{
    paginas.clear();
}

qsizetype CachePaginas::custoTotal() const
{
    return paginas.totalCost();
}

qsizetype CachePaginas::quantidade() const
{
    return paginas.size();
}
