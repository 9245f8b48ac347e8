#include "midi/controle/MapeamentoMidi.h"

QString descreverMapeamentoMidi(const MapeamentoMidi& mapeamento)
{
    // O canal guardado vai de 0 a 15; o usuário o conhece de 1 a 16.
    if (mapeamento.tipo == 144)
        return QStringLiteral("Nota %1 · canal %2").arg(mapeamento.numero).arg(mapeamento.canal + 1);
    if (mapeamento.tipo == 176)
        return QStringLiteral("CC %1 · canal %2").arg(mapeamento.numero).arg(mapeamento.canal + 1);
    return QStringLiteral("Transporte MIDI %1").arg(mapeamento.tipo, 2, 16, QLatin1Char('0'));
}
