#pragma once
// Passos pelo set list ("tabelaMusicas"), com o grid ("tabelaTracks") na mesma linha,
// e a cadência das rajadas de pedidos: o primeiro age na hora, cada um dos outros um
// tique do timer (16 ms) depois do anterior, na ordem, sem perder nenhum. Thread da
// interface.

#include <deque>
#include <functional>

class QTableWidget;
class QTimer;

// Pedidos de passo ainda não feitos (+1 próxima, −1 anterior), o mais velho na frente.
using FilaPassos = std::deque<int>;

// Faz um passo agora, pela ordem visual; fora do set list não faz nada (sem volta ao
// começo). Sem linha atual, para a frente vai à primeira e para trás à última.
void passoMusica(QTableWidget* musicas, QTableWidget* tracks, int delta);

// Com o timer parado, o passo age na hora e o timer começa; com ele correndo, o pedido
// entra na fila.
void agendarPassoMusica(QTimer& timerPassos, FilaPassos& fila, int delta, const std::function<void(int)>& passo);

// Um tique: o pedido mais velho age; com a fila vazia o timer para.
void tiquePassos(QTimer& timerPassos, FilaPassos& fila, const std::function<void(int)>& passo);

// Um clique no set list ou o modelo refeito: os pedidos pendentes são descartados.
void cancelarPassos(QTimer& timerPassos, FilaPassos& fila);
