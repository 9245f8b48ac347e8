/*
 * Moves the song selection by visual rows and paces repeated steps. The first step runs at once
 * and starts the timer; those requested while it is active wait in the queue, and each tick runs
 * the oldest. The tick that finds the queue empty stops the timer, so the next request again runs
 * without delay.
 */
#include "app/NavegacaoSetList.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

void passoMusica(QTableWidget* musicas, QTableWidget* tracks, int delta)
{
    const int linhas = musicas->rowCount();
    if (linhas == 0)
        return;
    QHeaderView* vertical = musicas->verticalHeader();
    const int atual = musicas->currentRow();
    const int visualAtual = atual < 0 ? -1 : vertical->visualIndex(atual);
    // With no current row, a forward step lands on the first row and any other on the last.
    // Otherwise visual row 3 with delta -1 gives 2.
    const int alvo = visualAtual < 0 ? (delta <= 0 ? linhas - 1 : 0) : visualAtual + delta;
    if (alvo < 0 || alvo >= linhas)
        return;
    const int linha = vertical->logicalIndex(alvo);

    // Sem a rolagem automática das duas tabelas: a rolagem é a do passo, centrada, e o
    // grid a copia depois.
    const bool rolagemMusicas = musicas->hasAutoScroll();
    const bool rolagemTracks = tracks && tracks->hasAutoScroll();
    musicas->setAutoScroll(false);
    if (tracks)
        tracks->setAutoScroll(false);
    musicas->setCurrentCell(linha, 0);
    musicas->selectRow(linha);
    // O operador fica na mesma track.
    if (tracks && linha < tracks->rowCount() && tracks->columnCount() > 0)
        tracks->setCurrentCell(linha, std::max(0, tracks->currentColumn()));
    musicas->setAutoScroll(rolagemMusicas);
    if (tracks)
        tracks->setAutoScroll(rolagemTracks);

    // The list is centred first, because the grid then copies its scroll value.
    musicas->scrollTo(musicas->model()->index(linha, 0), QAbstractItemView::PositionAtCenter);
    if (tracks)
        tracks->verticalScrollBar()->setValue(musicas->verticalScrollBar()->value());
}

void agendarPassoMusica(QTimer& timerPassos, FilaPassos& fila, int delta, const std::function<void(int)>& passo)
{
    if (timerPassos.isActive()) {
        fila.push_back(delta);
        return;
    }
    passo(delta);
    timerPassos.start();
}

void tiquePassos(QTimer& timerPassos, FilaPassos& fila, const std::function<void(int)>& passo)
{
    if (fila.empty()) {
        timerPassos.stop();
        return;
    }
    const int delta = fila.front();
    fila.pop_front();
    passo(delta);
}

void cancelarPassos(QTimer& timerPassos, FilaPassos& fila)
{
    timerPassos.stop();
    fila.clear();
}
