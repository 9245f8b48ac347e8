#pragma once
// Regras dos grupos de tracks guardados nos cabeçalhos do grid, sem janela:
// nome único, identificador novo e a coluna de um grupo pelo id. Thread da interface.

#include <QString>

class QTableWidget;

// Nome que nenhuma outra coluna de grupo usa (comparado aparado, sem diferenciar
// maiúsculas): o nome aparado, ou "Grupo" quando vazio, seguido de " 1", " 2"...
// enquanto estiver em uso. `coluna` é a do grupo que recebe o nome.
QString nomeGrupoUnico(const QTableWidget* tabela, const QString& nome, int coluna);

// UUID de 36 caracteres, sem chaves.
QString novoIdGrupo();

// Primeira coluna (ordem lógica) de grupo com esse id; -1 sem ela ou com id vazio.
int colunaDoGrupo(const QTableWidget* tabela, const QString& idGrupo);
