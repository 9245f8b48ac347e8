#pragma once
// Fixtures de PCM no formato do motor para os testes da leitura antecipada: a
// amostra esquerda de cada quadro diz o índice dele, então um bloco fora de lugar,
// repetido ou de outra geração aparece na hora.

#include <QAudioFormat>
#include <QByteArray>

#include <cmath>

#include "audio/FormatoMotor.h"

namespace pcmteste {

// Potência de dois: o índice volta exato do float (até 2^22 quadros, < 1,0).
constexpr double escalaIndice = 1.0 / 4194304.0;
constexpr int bytesPorQuadro = 8;

// Quadro i: esquerda (i + 1) × 2^-22 (nunca zero), direita o negativo.
inline QByteArray pcmIndexado(qint64 inicio, qint64 quadros)
{
    QByteArray dados(static_cast<qsizetype>(quadros * bytesPorQuadro), Qt::Uninitialized);
    float* amostras = reinterpret_cast<float*>(dados.data());
    for (qint64 i = 0; i < quadros; ++i) {
        const float valor = static_cast<float>(static_cast<double>(inicio + i + 1) * escalaIndice);
        amostras[2 * i] = valor;
        amostras[2 * i + 1] = -valor;
    }
    return dados;
}

// Índice codificado numa amostra esquerda; -1 no silêncio.
inline qint64 indiceDaAmostra(float esquerda)
{
    return std::llround(static_cast<double>(esquerda) / escalaIndice) - 1;
}

} // namespace pcmteste
