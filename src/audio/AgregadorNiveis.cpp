/*
 * Gathers meter levels one block at a time and queues them until they are merged into maxima. The
 * calls go in order: comecarBloco, acrescentar for each column, then concluirBloco, which offers
 * the single reused working block to the queue. publicar later relies on maximoDa to find each
 * column's running maximum.
 */
#include "audio/AgregadorNiveis.h"

AgregadorNiveis::AgregadorNiveis(std::size_t capacidadeBlocos)
    : fila_(capacidadeBlocos)
{
}

void AgregadorNiveis::reservar(std::size_t colunas)
{
    // Beyond `colunas` levels in a block, push_back may allocate during mixing.
    bloco_.niveis.reserve(colunas);
    maximos_.reserve(colunas);
    fila_.paraCadaVaga([colunas](NiveisBloco& bloco) { bloco.niveis.reserve(colunas); });
}

void AgregadorNiveis::comecarBloco(quint64 quadroFim)
{
    bloco_.quadro = quadroFim;
    bloco_.niveis.clear();
}

void AgregadorNiveis::acrescentar(int coluna, int esquerdo, int direito)
{
    bloco_.niveis.push_back(NivelTrack{coluna, esquerdo, direito});
}

bool AgregadorNiveis::concluirBloco(int masterEsquerdo, int masterDireito, int metronomoEsquerdo, int metronomoDireito)
{
    bloco_.masterEsquerdo = masterEsquerdo;
    bloco_.masterDireito = masterDireito;
    bloco_.metronomoEsquerdo = metronomoEsquerdo;
    bloco_.metronomoDireito = metronomoDireito;
    return fila_.inserir(bloco_);
}

void AgregadorNiveis::limpar()
{
    // Only the queued blocks go; a block being assembled is left as it is.
    fila_.limpar();
}

AgregadorNiveis::NivelTrack& AgregadorNiveis::maximoDa(std::size_t posicao, int coluna)
{
    // Os blocos listam as colunas quase sempre na mesma ordem: tenta a mesma posição antes de procurar.
    if (posicao < maximos_.size() && maximos_[posicao].coluna == coluna)
        return maximos_[posicao];
    for (NivelTrack& m : maximos_) {
        if (m.coluna == coluna)
            return m;
    }
    // This may move the vector, so a reference returned earlier must not be used after another
    // call.
    maximos_.push_back(NivelTrack{coluna, 0, 0});
    return maximos_.back();
}
