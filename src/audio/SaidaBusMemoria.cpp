/*
 * Keeps an interleaved ring in memory, filled by escrever and emptied by consumir. The written and
 * read totals only grow until a close or restart, and their difference is the fill level; the ring
 * slot is the total modulo the capacity.
 */
#include "audio/SaidaBusMemoria.h"

#include <algorithm>
#include <cstring>

SaidaBusMemoria::SaidaBusMemoria(int canais, int capacidade)
    : canais_(std::max(0, canais))
    , capacidade_(std::max(0, capacidade))
    , anel_(static_cast<std::size_t>(canais_) * static_cast<std::size_t>(capacidade_), 0.0f)
{
}

int SaidaBusMemoria::quadrosEnfileirados() const
{
    return static_cast<int>(escritos_ - lidos_);
}

int SaidaBusMemoria::espacoLivre() const
{
    // With capacity 8, 10 frames read and 13 written, 8 + 10 - 13 leaves 5 free.
    return aberta_ ? static_cast<int>(static_cast<quint64>(capacidade_) + lidos_ - escritos_) : 0;
}

int SaidaBusMemoria::indiceCanal(int canal) const
{
    return aberta_ && canal >= 0 && canal < canais_ ? canal : -1;
}

bool SaidaBusMemoria::escrever(const float* dados, int quadros)
{
    // A block is taken whole or not at all. With zero capacity the space test fails first, so the
    // modulo below never divides by zero.
    if (!aberta_ || recusar_ || quadros <= 0 || espacoLivre() < quadros)
        return false;
    for (int i = 0; i < quadros; ++i) {
        const auto vaga = static_cast<std::size_t>((escritos_ + static_cast<quint64>(i)) % static_cast<quint64>(capacidade_));
        std::memcpy(&anel_[vaga * static_cast<std::size_t>(canais_)], dados + static_cast<std::size_t>(i) * static_cast<std::size_t>(canais_),
                    sizeof(float) * static_cast<std::size_t>(canais_));
    }
    escritos_ += static_cast<quint64>(quadros);
    return true;
}

int SaidaBusMemoria::consumir(int quadros, std::vector<float>* destino)
{
    // Negative requests count as zero, and without a destination the frames are simply discarded.
    const int n = std::min(std::max(0, quadros), quadrosEnfileirados());
    for (int i = 0; i < n; ++i) {
        const auto vaga = static_cast<std::size_t>((lidos_ + static_cast<quint64>(i)) % static_cast<quint64>(capacidade_));
        if (destino) {
            const float* q = &anel_[vaga * static_cast<std::size_t>(canais_)];
            destino->insert(destino->end(), q, q + canais_);
        }
    }
    lidos_ += static_cast<quint64>(n);
    return n;
}

void SaidaBusMemoria::fechar()
{
    // Nothing here reopens the output: after this, reiniciar returns false and writes are refused.
    aberta_ = false;
    escritos_ = lidos_ = audivel_ = 0;
}

bool SaidaBusMemoria::reiniciar()
{
    if (!aberta_)
        return false;
    escritos_ = lidos_ = audivel_ = subfluxos_ = 0;
    ++reinicios_;
    return true;
}
