#pragma once

#include <vector>

// Reamostragem por sinc janelado (Kaiser), em tabela polifásica com interpolação
// linear entre fases: lê um sinal planar em posições que avançam `fator` amostras
// por amostra de saída. Com fator > 1 o corte desce para 1/fator do Nyquist, sem
// dobra. É a transposição do esticador: esticar mantendo a altura e reamostrar
// desloca todas as frequências juntas, o que deixa tons e ataques inteiros.
// Thread: a do dono; gerar() não aloca.
class Reamostrador
{
public:
    // Monta a tabela (aloca). fator > 0.
    void configurar(double fator);
    double fator() const { return m_fator; }
    // gerar() na posição p lê de floor(p) - alcanceEsquerda() até floor(p) + alcanceDireita().
    int alcanceEsquerda() const { return m_meiaLargura - 1; }
    int alcanceDireita() const { return m_taps - m_meiaLargura; }

    // `quadros` quadros em cada canal: o quadro j lê a fonte na posição
    // posicao + j × fator (índices da fonte, que tem de cobrir as larguras).
    void gerar(const float* const* fonte, int canais, double posicao, int quadros, float* const* destino) const;

private:
    double m_fator = 1.0;
    int m_meiaLargura = 0;
    int m_taps = 0;  // 2 × meia largura, arredondado para múltiplo de 8 com zeros
    std::vector<float> m_tabela;  // (kFases + 1) linhas de m_taps coeficientes
    mutable std::vector<float> m_coeficientes;
};
