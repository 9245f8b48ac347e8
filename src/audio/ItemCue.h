#pragma once

#include <QString>
#include <QtGlobal>

// Um token do texto de CUE: uma batida, um compasso, n compassos ou uma guia.
struct ItemCue
{
    qint64 inicio = 0;    // batida em que começa, contada do início do texto
    qint64 duracao = 1;   // batidas que ocupa (pelo menos 1)
    qint32 posicao = 0;   // índice (base 0) do primeiro caractere do token no texto
    qint32 comprimento = 0; // caracteres do token no texto
    QString guia;         // nome da guia falada; vazio numa pausa
};
