#pragma once
// Preenchimento de uma tabela da janela principal a partir da sua TabelaProjeto
// (TabelaProjeto.h): troca linhas, colunas, cabeçalhos e células e grava os
// papéis que o resto do programa lê. Durante o preenchimento os sinais da tabela,
// do modelo de seleção e dos dois cabeçalhos ficam bloqueados e a pintura
// suspensa; os sinais do modelo de itens não, para que quem o observa veja a
// carga. Thread da interface.

class QHeaderView;
class QJsonArray;
class QJsonObject;
class QTableWidget;

// Falso, sem tocar na tabela, quando ela é nula ou o objeto não passa nas
// verificações; quem chama já verificou o documento inteiro antes.
bool restaurarTabelas(QTableWidget* tabela, const QJsonObject& tabelaJson);

// Mostra a seção lógica ordem[i] na posição visual i; uma ordem inválida ou
// vazia devolve todas as seções à ordem lógica.
void restaurarOrdemCabecalho(QHeaderView* cabecalho, const QJsonArray& ordem);
