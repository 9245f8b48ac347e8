#pragma once

#include "audio/EsticadorAudio.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Estado de um processador de tempo e pitch (campos na ordem do desenho).
struct EstadoTempoPitch {
    std::unique_ptr<EsticadorAudio> atual;    // sempre presente
    std::unique_ptr<EsticadorAudio> proximo;  // o que entra durante uma troca de formantes
    std::array<std::vector<float>, 2> entrada;     // cópia planar do bloco de entrada
    std::array<std::vector<float>, 2> saida;       // saída planar de atual
    std::array<std::vector<float>, 2> saidaTroca;  // saída de proximo (e rascunho do preparo)
    std::array<std::vector<float>, 2> historico;   // anel dos quadros de entrada mais recentes
    std::int32_t taxa = 0;
    std::int32_t semitons = 0;
    double razao = 1.0;  // quadros de entrada por quadro de saída
    std::int32_t posicaoHistorico = 0;
    std::int32_t quadrosHistorico = 0;
    std::int32_t quadrosTransicao = 0;
    std::int32_t posicaoTransicao = 0;
    bool formantesAtual = false;
    bool formantesPedido = false;
    bool formantesAlvo = false;

    // Primeiro passo de cada processar(): começa a troca de formantes pedida.
    void prepararTrocaFormantes();

    // Mistura saidaTroca sobre saida nos quadros [0, quadros) com pesos
    // (posicaoTransicao + j + 1) / quadrosTransicao, limitados a 1.
    void misturarTransicao(int quadros);
};

// Muda tempo e pitch de um track estéreo para o seu produtor de leitura
// antecipada. Thread: a do produtor (criado, usado e destruído nela).
class ProcessadorTempoPitch {
public:
    explicit ProcessadorTempoPitch(int taxaAmostragem);
    ~ProcessadorTempoPitch();
    ProcessadorTempoPitch(ProcessadorTempoPitch&&) noexcept;
    ProcessadorTempoPitch& operator=(ProcessadorTempoPitch&&) noexcept;
    ProcessadorTempoPitch(const ProcessadorTempoPitch&) = delete;
    ProcessadorTempoPitch& operator=(const ProcessadorTempoPitch&) = delete;

    // A cada (re)posicionamento: esticador limpo, histórico vazio, troca abandonada.
    void configurar(int semitons, bool preservarFormantes, double razaoTempo);
    // Atraso, em quadros de saída, entre um quadro de entrada e o de saída correspondente.
    int latencia() const;
    // Consome quadrosEntrada quadros estéreo intercalados e escreve exatamente
    // quadrosSaida. Nada faz com quadrosEntrada < 0 ou quadrosSaida <= 0.
    void processar(const float* entrada, int quadrosEntrada, float* saida, int quadrosSaida);
    // Só guarda o pedido; o próximo processar() começa a troca se preciso.
    void definirPreservarFormantes(bool preservar);

    // Leitura do estado, para diagnóstico e testes.
    const EstadoTempoPitch& estado() const { return *m_estado; }

private:
    std::unique_ptr<EstadoTempoPitch> m_estado;
};
