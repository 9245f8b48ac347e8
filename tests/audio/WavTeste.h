/*
 * Builds a complete WAV file in memory, a 44-byte header followed by samples taken from a
 * callback, left before right in each frame, and writes it with a single call.
 */
#pragma once
// Escrita de WAV PCM 16 bits estéreo para fixtures de teste.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>

namespace wav_teste {

// Emits the lowest byte first whatever the host's order: 0x1234 in 2 bytes becomes 34, 12.
inline void anexarLe(QByteArray& dados, quint32 valor, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        dados.append(char((valor >> (8 * i)) & 0xff));
}

inline qint16 paraPcm16(double valor)
{
    // Clamping first keeps a value such as 1.5 from wrapping round; it becomes 32767, and -1.0
    // becomes -32767.
    return qint16(std::lround(std::clamp(valor, -1.0, 1.0) * 32767.0));
}

// Grava `quadros` quadros estéreo; `amostra(quadro, canal)` dá o valor em [-1, 1].
inline bool escreverWavEstereo16(const QString& caminho, int taxa, qint64 quadros,
                                 const std::function<double(qint64, int)>& amostra)
{
    const quint32 bytesDados = quint32(quadros * 4);
    QByteArray dados;
    dados.reserve(int(44 + bytesDados));
    dados.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36.
    anexarLe(dados, 36 + bytesDados, 4);
    dados.append("WAVEfmt ");
    anexarLe(dados, 16, 4);
    anexarLe(dados, 1, 2);
    anexarLe(dados, 2, 2);
    anexarLe(dados, quint32(taxa), 4);
    anexarLe(dados, quint32(taxa * 4), 4);
    anexarLe(dados, 4, 2);
    anexarLe(dados, 16, 2);
    dados.append("data");
    anexarLe(dados, bytesDados, 4);
    for (qint64 q = 0; q < quadros; ++q)
        for (int c = 0; c < 2; ++c)
            anexarLe(dados, quint16(paraPcm16(amostra(q, c))), 2);
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly) && arquivo.write(dados) == dados.size();
}

} // namespace wav_teste
