/*
 * Moves stereo frames through a ring: appends land at inicio_ + quadros_, reads start at inicio_,
 * and both wrap at capacidade_, so a copy needs at most two memcpy calls. Positions count frames,
 * hence the factor 2 on each float offset.
 */
#include "audio/FilaPcm.h"

#include <algorithm>
#include <cstring>

void FilaPcm::reservar(qsizetype quadros)
{
    if (quadros <= capacidade_)
        return;
    std::vector<float> novo(static_cast<std::size_t>(quadros) * 2);
    // Unrolls the ring so the oldest frame lands at index 0; capacidade_ and inicio_ must still
    // describe the old buffer here.
    copiarInicio(novo.data(), quadros_);
    anel_.swap(novo);
    capacidade_ = quadros;
    inicio_ = 0;
}

void FilaPcm::acrescentar(const float* amostras, qsizetype quadros)
{
    if (quadros <= 0)
        return;
    if (quadros_ + quadros > capacidade_)
        reservar(std::max(quadros_ + quadros, capacidade_ * 2));
    qsizetype fim = inicio_ + quadros_;
    if (fim >= capacidade_)
        fim -= capacidade_;
    // With capacity 8, inicio_ 6 and 1 queued frame, fim is 7: appending 3 writes one frame there
    // and two at index 0.
    const qsizetype primeiro = std::min(quadros, capacidade_ - fim);
    std::memcpy(anel_.data() + fim * 2, amostras, sizeof(float) * static_cast<std::size_t>(primeiro) * 2);
    if (primeiro < quadros)
        std::memcpy(anel_.data(), amostras + primeiro * 2, sizeof(float) * static_cast<std::size_t>(quadros - primeiro) * 2);
    quadros_ += quadros;
}

void FilaPcm::copiarInicio(float* destino, qsizetype quadros) const
{
    quadros = std::min(quadros, quadros_);
    if (quadros <= 0)
        return;
    const qsizetype primeiro = std::min(quadros, capacidade_ - inicio_);
    std::memcpy(destino, anel_.data() + inicio_ * 2, sizeof(float) * static_cast<std::size_t>(primeiro) * 2);
    if (primeiro < quadros)
        std::memcpy(destino + primeiro * 2, anel_.data(), sizeof(float) * static_cast<std::size_t>(quadros - primeiro) * 2);
}

void FilaPcm::descartar(qsizetype quadros)
{
    quadros = std::min(quadros, quadros_);
    if (quadros <= 0)
        return;
    inicio_ += quadros;
    // One subtraction is enough, since inicio_ was below capacidade_ and quadros cannot exceed it.
    if (inicio_ >= capacidade_)
        inicio_ -= capacidade_;
    quadros_ -= quadros;
    if (!quadros_)
        inicio_ = 0;
}

void FilaPcm::limpar()
{
    inicio_ = 0;
    quadros_ = 0;
}
