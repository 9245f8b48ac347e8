#pragma once
// Ligações do piano roll aberto numa célula MIDI do grid com a sua pré-escuta e
// o mixer. Thread da interface; tudo termina com o editor.

#include <QPersistentModelIndex>

class EditorPianoRoll;
class PainelMixers;
class PreEscutaMidi;
class QTableWidget;

// Avisos da pré-escuta na linha de aviso do editor e o fim da nota quando ele
// fecha; o pedido de nota tocado na saída do canal da coluna, salvo com Mute; a
// troca de rota ou o silenciamento da coluna encerram a nota. mixer pode ser nulo
// ou sumir depois: a pré-escuta então fica calada.
void ligarPreEscutaPianoRoll(EditorPianoRoll* editor, PreEscutaMidi* preEscuta, PainelMixers* mixer,
                             QTableWidget* grade, const QPersistentModelIndex& celula);
