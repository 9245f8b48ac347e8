#pragma once
// Volta dos editores de clipe ao grid de tracks: o que o Salvar do piano roll e
// do editor de CUE grava na célula. Sem janela; thread da interface.

#include <QJsonObject>
#include <QString>

class QPersistentModelIndex;
class QTableWidget;
class QTableWidgetItem;

// A célula ainda existe no grid e a coluna dela ainda passa no teste de tipo: a
// track pode ter sido movida ou excluída com o editor aberto.
bool celulaAindaDoTipo(const QTableWidget* grade, const QPersistentModelIndex& celula,
                       bool (*tipo)(const QTableWidgetItem* cabecalho));

// Grava o clipe quando ele é válido e difere do anterior (o normalizado que o
// editor recebeu): clipe, caminho vazio, texto, dica e fundo da track (nenhum sem
// notas). false quando nada foi gravado.
bool gravarClipeMidiEditado(QTableWidget* grade, int linha, int coluna, const QJsonObject& anterior,
                            const QJsonObject& clipe);

// Grava o texto CUE quando difere do anterior, mesmo só em brancos: texto CUE e
// dica como vieram, texto da célula com os brancos simplificados, caminho vazio e
// fundo da track (nenhum com texto vazio). false quando nada foi gravado.
bool gravarTextoCueEditado(QTableWidget* grade, int linha, int coluna, const QString& anterior,
                           const QString& texto);
