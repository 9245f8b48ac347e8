#pragma once

#include <cstdint>
#include <vector>

// Acha ataques (subidas bruscas de energia: batidas, palhetadas, consoantes) na
// entrada do esticador, em sub-blocos curtos, antes de o vocoder chegar a eles.
// Um ataque é confirmado quando os 4 sub-blocos a partir dele somam mais que
// `kFatorSubida` vezes a média dos anteriores, na energia inteira ou na energia da
// diferença entre amostras (que realça agudos sobre um grave forte). A posição sai
// uns 10 ms depois, amostra a amostra: o começo do ataque, onde a energia sai do
// fundo de antes (4 vezes ele, ou -40 dB do máximo que o ataque alcançou, o que for
// maior). É a mesma para ataques iguais, qualquer que seja o sub-bloco em que a
// subida foi notada, e é o ponto que o esticador põe no lugar exato.
// Thread: a do esticador dono; não aloca depois de configurar().
class DetectorAtaques
{
public:
    // subbloco: quadros por sub-bloco (>= 8).
    void configurar(int canais, int subbloco);
    void reiniciar();

    // Analisa `quadros` quadros planares novos; `inicio` é a posição absoluta do
    // primeiro. As posições dos ataques confirmados vão para `achados` (esvaziado
    // antes; nunca passa da capacidade reservada em configurar()).
    void analisar(const float* const* entrada, int quadros, std::int64_t inicio,
                  std::vector<std::int64_t>& achados);

    // Quadros entre o começo de um ataque e a amostra que o confirma (no máximo).
    int atrasoConfirmacao() const { return (kLocalizacao + 1) * m_subbloco; }
    // Capacidade de `achados` reservada em configurar(): o refratário deixa no
    // máximo um ataque a cada ~32 ms, bem menos que isso num bloco do produtor.
    static constexpr int kCapacidadeAchados = 64;

private:
    static constexpr int kHistorico = 32;   // sub-blocos da média de antes (~43 ms)
    static constexpr int kConfirmacao = 4;  // sub-blocos da subida (~5 ms)
    static constexpr int kLocalizacao = 8;  // sub-blocos depois do candidato olhados na posição
    static constexpr int kRefratario = 24;  // sub-blocos sem novo ataque (~32 ms)
    static constexpr double kFatorSubida = 4.0;

    void fecharSubbloco(std::int64_t fimAbsoluto, std::vector<std::int64_t>& achados);
    std::int64_t localizar(std::int64_t inicioBusca, std::int64_t fimBusca, bool diferenca, double fundo) const;

    int m_canais = 0;
    int m_subbloco = 0;
    // Energia por amostra dos últimos sub-blocos (anel): inteira e da diferença.
    std::vector<float> m_potencia;
    std::vector<float> m_potenciaDiferenca;
    // Energia por sub-bloco (anel) e sub-blocos fechados desde reiniciar().
    std::vector<double> m_blocos;
    std::vector<double> m_blocosDiferenca;
    std::int64_t m_fechados = 0;
    std::int64_t m_proximoPermitido = 0;  // primeiro sub-bloco que pode ser ataque
    std::int64_t m_aLocalizar = -1;       // candidato confirmado à espera da posição
    bool m_localizarDiferenca = false;
    double m_fundoLocalizar = 0;          // energia média por amostra antes do candidato
    double m_acumulado = 0;
    double m_acumuladoDiferenca = 0;
    int m_noSubbloco = 0;
    float m_anterior[2] = {0.0f, 0.0f};
};
