#pragma once
// Escrita de uma tabela da janela principal na sua forma JSON (TabelaProjeto.h).
// Linhas e colunas saem na ordem da tela, sem vetor de ordem. Os papéis passam
// pelos leitores que limitam, para que a verificação aceite sempre o que foi
// escrito: um projeto salvo precisa abrir de novo. Thread da interface.

#include <QJsonObject>
#include <QString>

class QTableWidget;
class QTableWidgetItem;

// A TabelaProjeto da tabela no estado atual; nunca falha (nula dá objeto vazio).
// "tabelaMusicas" dá a variante do set list, "tabelaTracks" a do grid; qualquer
// outro nome só as chaves comuns, os cabeçalhos e os textos das células.
QJsonObject tabelaParaJson(const QTableWidget* tabela);

// O texto do tipo no cabeçalho como está, mesmo um não reconhecido; "audio"
// quando vazio ou sem item. Compara tipos de colunas entre tabelas.
QString tipoTrackCabecalho(const QTableWidgetItem* cabecalho);
