#include "audio/Compasso.h"

#include <QString> // define o toInt inline de QStringView

std::optional<Compasso> lerCompasso(QStringView texto)
{
    const qsizetype barra = texto.indexOf(u'/');
    if (barra < 0 || texto.indexOf(u'/', barra + 1) >= 0)
        return std::nullopt;

    // toInt devolve 0 para texto ilegível, o que já cai fora da faixa abaixo.
    const int a = texto.left(barra).toInt(nullptr, 10);
    const int b = texto.mid(barra + 1).toInt(nullptr, 10);
    const bool potenciaDeDois = b > 0 && (b & (b - 1)) == 0;
    if (a < 1 || a > 32 || b < 1 || b > 32 || !potenciaDeDois)
        return std::nullopt;
    return Compasso{a, b};
}

Compasso compassoDaExecucao(QStringView texto)
{
    return lerCompasso(texto).value_or(Compasso{});
}
