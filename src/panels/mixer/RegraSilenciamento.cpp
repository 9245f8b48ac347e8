/*
 * The verdict for one column comes from a snapshot of all columns, through tests that return at
 * the first match. Own mute is tested before any solo, so a column with both stays silent. Group
 * links are followed one level only, upwards to the parent or downwards to direct members.
 */
#include "panels/mixer/RegraSilenciamento.h"

#include <algorithm>

bool silenciadaPorMuteSolo(int coluna, const QList<ColunaSilenciamento>& colunas, bool soloMetronomo)
{
    if (coluna < 0 || coluna >= colunas.size())
        return true;
    if (soloMetronomo)
        return true;
    const ColunaSilenciamento& esta = colunas.at(coluna);
    if (esta.mute)
        return true;
    const bool algumSolo =
        std::any_of(colunas.cbegin(), colunas.cend(), [](const ColunaSilenciamento& c) { return c.solo; });
    if (!algumSolo || esta.solo)
        return false;
    if (!esta.temCabecalho)
        return true;
    for (const ColunaSilenciamento& outra : colunas) {
        if (!outra.temCabecalho || !outra.solo)
            continue;
        // O grupo em solo mantém todos os membros; um membro em solo mantém o bus do grupo.
        if (!esta.grupoPai.isEmpty() && outra.ehGrupo && outra.idGrupo == esta.grupoPai)
            return false;
        // Without the empty test, a group with no id would match every soloed column that has no
        // parent group.
        if (esta.ehGrupo && !esta.idGrupo.isEmpty() && outra.grupoPai == esta.idGrupo)
            return false;
    }
    return true;
}
