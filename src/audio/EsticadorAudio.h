#pragma once

#include <memory>

// Esticamento de tempo e transposição de áudio planar por vocoder de fase (STFT
// com janela Hann, FFT real com preenchimento 2x, travamento de fase nos picos).
// Ataques achados na entrada tocam no tempo original e com a fase da análise, no
// lugar exato da reta; a transposição é uma reamostragem depois do esticamento.
// Thread: quem o cria o usa (o produtor de leitura antecipada); instâncias
// diferentes podem rodar em threads diferentes. configurar() aloca e pede os
// planos de FFT; reiniciar() e processar() não alocam, salvo quando chega um
// bloco maior que todos os anteriores.
class EsticadorAudio {
public:
    EsticadorAudio();
    ~EsticadorAudio();
    EsticadorAudio(const EsticadorAudio&) = delete;
    EsticadorAudio& operator=(const EsticadorAudio&) = delete;

    // canais: 1 ou 2; bloco: comprimento da janela de análise (>= 64);
    // intervalo: passo de síntese (1..bloco/2). Falso com parâmetros inválidos.
    bool configurar(int canais, int bloco, int intervalo);
    // Esvazia o histórico de entrada e de saída, mantendo os ajustes.
    void reiniciar();

    // Fator de frequência 2^(semitons/12). Muda a latência: recomeça como reiniciar().
    void definirTransposicaoSemitons(double semitons);
    // Razão entrada/saída que os blocos vão ter (0: desconhecida). Dimensiona a
    // leitura antecipada dos ataques, e com ela a latência de entrada; recomeça como
    // reiniciar(). Blocos em outra razão funcionam, com menos ataques tratados.
    void definirRazaoPrevista(double razao);
    // fator: deslocamento dos formantes (1 = nenhum). Com compensarPitch os
    // formantes ficam onde estavam apesar da transposição; sem, andam com ela.
    void definirFatorFormantes(double fator, bool compensarPitch);
    // Fundamental em ciclos por amostra que guia a suavização do envelope;
    // 0 = estimada em cada quadro.
    void definirBaseFormantes(double frequenciaRelativa);

    // Consome quadrosEntrada quadros (>= 0) e escreve exatamente quadrosSaida
    // quadros em cada canal. A razão entre os dois é a mudança de tempo do bloco.
    void processar(const float* const* entrada, int quadrosEntrada, float* const* saida,
                   int quadrosSaida);

    // Atraso, em quadros de entrada, entre o último quadro recebido e o centro do
    // quadro de análise que ele alimenta (a reta, fora dos ataques).
    int latenciaEntrada() const;
    // Atraso, em quadros de saída, entre o ponto de saída que corresponde ao
    // centro de análise e o quadro que sai.
    int latenciaSaida() const;

    int canais() const;
    int bloco() const;
    int intervalo() const;

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};
