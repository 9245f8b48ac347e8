#include "audio/Reamostrador.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// 16 amostras de cada lado (no fator 1) e Kaiser beta 8: ondulação e rejeição perto de
// -80 dB, com a faixa de transição logo abaixo do Nyquist.
constexpr int kMeiaLarguraBase = 16;
constexpr double kBetaKaiser = 8.0;
constexpr int kFases = 256;
// O corte fica um pouco abaixo do Nyquist (do menor dos dois lados).
constexpr double kCorte = 0.47;

double besselI0(double x)
{
    double soma = 1.0, termo = 1.0;
    for (int k = 1; k < 40; ++k) {
        termo *= (x / (2.0 * k)) * (x / (2.0 * k));
        soma += termo;
        if (termo < 1e-12 * soma)
            break;
    }
    return soma;
}

} // namespace

void Reamostrador::configurar(double fator)
{
    m_fator = fator > 0.0 ? fator : 1.0;
    const double escala = std::max(1.0, m_fator);
    m_meiaLargura = static_cast<int>(std::ceil(kMeiaLarguraBase * escala));
    // Múltiplo de 8: o produto interno vira somas parciais vetorizáveis.
    m_taps = (2 * m_meiaLargura + 7) / 8 * 8;
    const double corte = kCorte / escala;  // ciclos por amostra da fonte
    const double normaJanela = besselI0(kBetaKaiser);
    m_tabela.assign(static_cast<std::size_t>((kFases + 1) * m_taps), 0.0f);
    for (int fase = 0; fase <= kFases; ++fase) {
        const double f = double(fase) / kFases;
        float* linha = m_tabela.data() + static_cast<std::size_t>(fase) * m_taps;
        double soma = 0;
        for (int j = 0; j < 2 * m_meiaLargura; ++j) {
            const double tau = (j - m_meiaLargura + 1) - f;
            const double u = tau / m_meiaLargura;
            const double janela = std::abs(u) >= 1.0 ? 0.0 : besselI0(kBetaKaiser * std::sqrt(1.0 - u * u)) / normaJanela;
            const double x = 2.0 * corte * tau;
            const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(kPi * x) / (kPi * x);
            const double h = 2.0 * corte * sinc * janela;
            linha[j] = static_cast<float>(h);
            soma += h;
        }
        // Ganho 1 em DC em toda fase: nenhuma modulação de nível pela posição fracionária.
        for (int j = 0; j < m_taps; ++j)
            linha[j] = static_cast<float>(linha[j] / soma);
    }
    m_coeficientes.assign(m_taps, 0.0f);
}

// Com AVX2 e FMA (escolhidos na carga, quando o processador os tem) o produto
// interno roda 8 amostras por instrução.
__attribute__((target_clones("avx2,fma", "default"))) void Reamostrador::gerar(const float* const* fonte, int canais, double posicao, int quadros,
                         float* const* destino) const
{
    const int taps = m_taps;
    float* coef = m_coeficientes.data();
    for (int j = 0; j < quadros; ++j) {
        const double p = posicao + j * m_fator;
        const double piso = std::floor(p);
        const double escalado = (p - piso) * kFases;
        const int fase = std::min(kFases - 1, static_cast<int>(escalado));
        const float g = static_cast<float>(escalado - fase);
        const float* a = m_tabela.data() + static_cast<std::size_t>(fase) * taps;
        const float* b = a + taps;
        for (int t = 0; t < taps; ++t)
            coef[t] = a[t] + g * (b[t] - a[t]);
        const long primeiro = static_cast<long>(piso) - m_meiaLargura + 1;
        for (int c = 0; c < canais; ++c) {
            const float* x = fonte[c] + primeiro;
            float parcial[8] = {};
            for (int t = 0; t < taps; t += 8)
                for (int k = 0; k < 8; ++k)
                    parcial[k] += coef[t + k] * x[t + k];
            destino[c][j] = ((parcial[0] + parcial[4]) + (parcial[1] + parcial[5]))
                + ((parcial[2] + parcial[6]) + (parcial[3] + parcial[7]));
        }
    }
}
