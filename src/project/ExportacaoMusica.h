#pragma once
// Exportação de uma música do set list para um pacote (PacoteMusica.h), só com os
// dados ou completa, com as mídias. Tudo é conferido antes de gravar (arquivos
// citados e a própria descrição, pelas verificações da importação), e o pacote só
// aparece com o nome pedido quando a gravação termina. Thread da interface.

#include <QString>

class PainelMixers;
class QTableWidget;
class QWidget;

// Grava o pacote da linha lógica `linha` em `caminho`. `mixers` pode ser nulo
// (toda entrada do mixer vira {}); `pai` é o pai do diálogo de progresso. Falso com
// o motivo em `erro`, ou com `erro` vazio quando o usuário cancelou.
bool exportarPacoteMusica(const QString& caminho, int linha, bool completa, QTableWidget* tabelaMusicas,
                          QTableWidget* tabelaTracks, PainelMixers* mixers, QWidget* pai, QString* erro);
