#pragma once

#include <QList>
#include <QtGlobal>

#include <memory>

// Uma ocorrência de guia na música.
struct EventoCue
{
    qint64 quadro = 0; // quadro da música (no andamento tocado) em que a guia começa
    // Estéreo intercalado na taxa de saída, nunca escrito depois da conversão:
    // dividido por todas as ocorrências da guia e por todos os geradores.
    std::shared_ptr<const QList<float>> amostras;

    qint64 quadros() const { return amostras ? amostras->size() / 2 : 0; }
};
