#pragma once

#include "audio/ItemCue.h"

#include <QList>
#include <QString>

// Resultado da leitura de um texto de CUE com a fórmula de compasso da música.
// Com erro, os tokens anteriores a ele continuam em itens e em totalTempos.
struct AnaliseCue
{
    QList<ItemCue> itens;        // em ordem de texto; inicio = soma das durações anteriores
    qint64 totalTempos = 0;      // batidas de todos os tokens
    qint32 temposPorCompasso = 4; // 1 a 32, do numerador da fórmula de compasso
    QString erro;                // o primeiro erro; vazio quando o texto é válido
};

// Lê o texto de CUE. Função pura, segura em qualquer thread; nunca lança:
// qualquer texto dá itens ou o erro com a posição (base 1).
AnaliseCue interpretarCue(const QString& texto, const QString& compasso);

// Batidas por compasso de uma fórmula "N/D", como a execução a toca: o numerador
// de um compasso válido, 4 quando o texto não vale (o clique toca 4/4).
qint32 temposPorCompassoCue(const QString& compasso);
