#include "project/PartesJanelaProjeto.h"

#include "midi/controle/ControleMidi.h"
#include "panels/setlist/PainelMusicas.h"

#include <QTableWidget>

ControleMidi* controleMidiDaJanela(const QTableWidget* tabelaMusicas)
{
    if (!tabelaMusicas)
        return nullptr;
    // O controle é filho (QObject) da janela principal, não um widget.
    return tabelaMusicas->window()->findChild<ControleMidi*>();
}

PainelMusicas* painelMusicasDaTabela(const QTableWidget* tabelaMusicas)
{
    return tabelaMusicas ? qobject_cast<PainelMusicas*>(tabelaMusicas->parentWidget()) : nullptr;
}
