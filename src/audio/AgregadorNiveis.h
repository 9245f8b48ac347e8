#pragma once

#include "audio/FilaFixa.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

// Níveis de medidor (0 a 100) de cada bloco escrito pelo bus, guardados até o bloco
// inteiro ser ouvido e então juntos pelo maior de cada coluna, do master e do
// metrônomo: um pico curto entre dois turnos de posição não se perde. Sem sinais: o
// bus emite o que publicar entrega. Thread de reprodução, dono o bus.
class AgregadorNiveis
{
public:
    explicit AgregadorNiveis(std::size_t capacidadeBlocos);

    // Fora do caminho de mixagem: espaço para `colunas` níveis por bloco.
    void reservar(std::size_t colunas);
    // quadroFim: índice no anel logo após o bloco.
    void comecarBloco(quint64 quadroFim);
    void acrescentar(int coluna, int esquerdo, int direito);
    // Falso com a fila cheia: o bloco se perde e quem chama conta.
    bool concluirBloco(int masterEsquerdo, int masterDireito, int metronomoEsquerdo, int metronomoDireito);
    void limpar();

    // Retira os blocos ouvidos até `audivel` e entrega os maiores: nivelTrack(coluna,
    // esquerdo, direito) uma vez por coluna que apareceu e, quando algum bloco saiu,
    // nivelMaster(esquerdo, direito) e nivelMetronomo(esquerdo, direito).
    template <typename Track, typename Master, typename Metronomo>
    void publicar(quint64 audivel, Track&& nivelTrack, Master&& nivelMaster, Metronomo&& nivelMetronomo);

private:
    struct NivelTrack
    {
        int coluna = 0;
        int esquerdo = 0;
        int direito = 0;
    };

    struct NiveisBloco
    {
        quint64 quadro = 0;
        std::vector<NivelTrack> niveis;
        int masterEsquerdo = 0;
        int masterDireito = 0;
        int metronomoEsquerdo = 0;
        int metronomoDireito = 0;
    };

    NivelTrack& maximoDa(std::size_t posicao, int coluna);

    FilaFixa<NiveisBloco> fila_;
    NiveisBloco bloco_;
    std::vector<NivelTrack> maximos_;
};

template <typename Track, typename Master, typename Metronomo>
void AgregadorNiveis::publicar(quint64 audivel, Track&& nivelTrack, Master&& nivelMaster, Metronomo&& nivelMetronomo)
{
    maximos_.clear();
    int masterE = 0, masterD = 0, metronomoE = 0, metronomoD = 0;
    bool algum = false;
    while (!fila_.vazia() && fila_.primeiro().quadro <= audivel) {
        const NiveisBloco& bloco = fila_.primeiro();
        for (std::size_t i = 0; i < bloco.niveis.size(); ++i) {
            const NivelTrack& nivel = bloco.niveis[i];
            NivelTrack& maximo = maximoDa(i, nivel.coluna);
            maximo.esquerdo = std::max(maximo.esquerdo, nivel.esquerdo);
            maximo.direito = std::max(maximo.direito, nivel.direito);
        }
        masterE = std::max(masterE, bloco.masterEsquerdo);
        masterD = std::max(masterD, bloco.masterDireito);
        metronomoE = std::max(metronomoE, bloco.metronomoEsquerdo);
        metronomoD = std::max(metronomoD, bloco.metronomoDireito);
        algum = true;
        fila_.removerPrimeiro();
    }
    for (const NivelTrack& m : maximos_)
        nivelTrack(m.coluna, m.esquerdo, m.direito);
    if (algum) {
        nivelMaster(masterE, masterD);
        nivelMetronomo(metronomoE, metronomoD);
    }
}
