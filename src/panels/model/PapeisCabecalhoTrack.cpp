/*
 * Turns the data roles of a track column's header item into typed values. The item overloads fetch
 * one role through dado, which yields an invalid QVariant for a null item, and pass it to the
 * converter that holds the default. A missing item and a missing role therefore end in the same
 * result.
 */
#include "panels/model/PapeisCabecalhoTrack.h"

#include "panels/model/LeituraPapeis.h"

#include <QTableWidget>

namespace PapeisCabecalhoTrack {

using namespace LeituraPapeis;

bool lerTranspor(const QVariant& valor) { return lerBool(valor, true); }
bool lerTranspor(const QTableWidgetItem* cabecalho) { return lerTranspor(dado(cabecalho, Transpor)); }

QString lerTipo(const QTableWidgetItem* cabecalho) { return lerTexto(dado(cabecalho, Tipo)); }

bool lerPreservarFormantes(const QVariant& valor) { return lerBool(valor, false); }
bool lerPreservarFormantes(const QTableWidgetItem* cabecalho)
{
    return lerPreservarFormantes(dado(cabecalho, PreservarFormantes));
}

QString lerIdGrupo(const QTableWidgetItem* cabecalho) { return lerTexto(dado(cabecalho, IdGrupo)); }
QString lerGrupoPai(const QTableWidgetItem* cabecalho) { return lerTexto(dado(cabecalho, GrupoPai)); }

bool lerRecolhido(const QVariant& valor) { return lerBool(valor, false); }
bool lerRecolhido(const QTableWidgetItem* cabecalho) { return lerRecolhido(dado(cabecalho, Recolhido)); }

QString lerArquivoStandby(const QTableWidgetItem* cabecalho) { return lerTexto(dado(cabecalho, ArquivoStandby)); }

bool lerMuteStandby(const QVariant& valor) { return lerBool(valor, false); }
bool lerMuteStandby(const QTableWidgetItem* cabecalho) { return lerMuteStandby(dado(cabecalho, MuteStandby)); }

bool lerMuteTrack(const QVariant& valor) { return lerBool(valor, false); }
bool lerMuteTrack(const QTableWidgetItem* cabecalho) { return lerMuteTrack(dado(cabecalho, MuteTrack)); }

int lerLargura(const QTableWidget* tabela, int coluna)
{
    if (!tabela || coluna < 0 || coluna >= tabela->columnCount())
        return larguraOcultaPadrao;
    // A hidden column reports width 0, so the default stands in for it.
    const int atual = tabela->isColumnHidden(coluna) ? larguraOcultaPadrao : tabela->columnWidth(coluna);
    // A stored number wins even over a visible column: stored 250 with 120 on screen returns 250.
    // No minimum is applied here.
    return lerInt(dado(tabela->horizontalHeaderItem(coluna), Largura), atual);
}

} // namespace PapeisCabecalhoTrack
