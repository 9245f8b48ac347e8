/*
 * Walks the header positions in the order the user sees them, so that moved and hidden sections
 * are respected, and makes the first shown cell current in each table; either table may be null.
 */
#include "project/InicioTabelas.h"

#include <QHeaderView>
#include <QTableWidget>

int primeiraSecaoVisivel(const QHeaderView* cabecalho)
{
    for (int visual = 0; visual < cabecalho->count(); ++visual) {
        // Cells are addressed by logical index: if logical row 2 was moved to the top, visual 0
        // gives 2.
        const int logica = cabecalho->logicalIndex(visual);
        if (!cabecalho->isSectionHidden(logica))
            return logica;
    }
    return -1;
}

void selecionarInicioTabelas(QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks)
{
    if (tabelaMusicas && tabelaMusicas->rowCount() > 0) {
        const int linha = primeiraSecaoVisivel(tabelaMusicas->verticalHeader());
        if (linha >= 0) {
            tabelaMusicas->setCurrentCell(linha, 0);
            // Done after setCurrentCell, which by itself may select just the one cell.
            tabelaMusicas->selectRow(linha);
        }
    }
    if (tabelaTracks && tabelaTracks->rowCount() > 0 && tabelaTracks->columnCount() > 0) {
        const int linha = primeiraSecaoVisivel(tabelaTracks->verticalHeader());
        const int coluna = primeiraSecaoVisivel(tabelaTracks->horizontalHeader());
        if (linha >= 0 && coluna >= 0)
            tabelaTracks->setCurrentCell(linha, coluna);
    }
}
