#pragma once
// Conversões comuns dos leitores de papéis: um papel ausente ou com valor que
// não converte dá o padrão do papel.

#include <QTableWidgetItem>
#include <QVariant>

#include <algorithm>

namespace LeituraPapeis {

inline QVariant dado(const QTableWidgetItem* item, int papel)
{
    return item ? item->data(papel) : QVariant();
}

inline bool lerBool(const QVariant& valor, bool padrao)
{
    if (!valor.isValid() || valor.isNull())
        return padrao;
    return valor.toBool();
}

inline int lerInt(const QVariant& valor, int padrao)
{
    if (!valor.isValid() || valor.isNull())
        return padrao;
    bool ok = false;
    const int v = valor.toInt(&ok);
    return ok ? v : padrao;
}

inline int lerIntLimitado(const QVariant& valor, int padrao, int minimo, int maximo)
{
    return std::clamp(lerInt(valor, padrao), minimo, maximo);
}

inline QString lerTexto(const QVariant& valor)
{
    return valor.isValid() ? valor.toString() : QString();
}

} // namespace LeituraPapeis
