#pragma once
// A seleção com que a janela fica depois de encher as tabelas (abrir um projeto,
// começar um novo). Thread da interface.
class QHeaderView;
class QTableWidget;

// Seção lógica da primeira posição visual não oculta, ou -1.
int primeiraSecaoVisivel(const QHeaderView* cabecalho);

// A primeira música mostrada vira a célula atual (coluna 0) e fica selecionada; a
// primeira célula mostrada do grid vira a atual. Tabela vazia fica como está.
void selecionarInicioTabelas(QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks);
