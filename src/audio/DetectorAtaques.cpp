/*
 * Finds sudden rises in energy in a stream that arrives in pieces of any size. analisar stores two
 * energies per sample, of the signal and of its sample-to-sample difference, and totals them per
 * sub-block. Each closed sub-block makes fecharSubbloco compare the newest four with the 32 before
 * them; a hit waits until enough audio follows, then localizar picks the exact sample. State
 * carries over between calls, so after reiniciar the frames must start at position 0 and stay
 * contiguous, because sub-block numbers are converted directly into absolute positions.
 */
#include "audio/DetectorAtaques.h"

#include <algorithm>

namespace {

// Abaixo disto (-80 dBFS por amostra) nada conta como ataque.
constexpr double kPisoPorAmostra = 1e-8;

} // namespace

void DetectorAtaques::configurar(int canais, int subbloco)
{
    m_canais = std::clamp(canais, 1, 2);
    m_subbloco = std::max(8, subbloco);
    // The ring holds 12 sub-blocks while localizar reads back 9 at most, from one before the
    // candidate to eight from it on, so nothing it needs has been overwritten.
    m_potencia.assign(static_cast<std::size_t>((kLocalizacao + 4) * m_subbloco), 0.0f);
    m_potenciaDiferenca.assign(m_potencia.size(), 0.0f);
    // The comparison reads 36 sub-blocks, 32 of history plus 4 of rise, and the ring holds 37.
    m_blocos.assign(kHistorico + kConfirmacao + 1, 0.0);
    m_blocosDiferenca.assign(m_blocos.size(), 0.0);
    reiniciar();
}

void DetectorAtaques::reiniciar()
{
    std::fill(m_potencia.begin(), m_potencia.end(), 0.0f);
    std::fill(m_potenciaDiferenca.begin(), m_potenciaDiferenca.end(), 0.0f);
    std::fill(m_blocos.begin(), m_blocos.end(), 0.0);
    std::fill(m_blocosDiferenca.begin(), m_blocosDiferenca.end(), 0.0);
    m_fechados = 0;
    m_proximoPermitido = 0;
    m_aLocalizar = -1;
    m_localizarDiferenca = false;
    m_acumulado = 0;
    m_acumuladoDiferenca = 0;
    m_noSubbloco = 0;
    m_anterior[0] = m_anterior[1] = 0.0f;
}

void DetectorAtaques::analisar(const float* const* entrada, int quadros, std::int64_t inicio,
                               std::vector<std::int64_t>& achados)
{
    achados.clear();
    if (m_subbloco == 0)
        return;
    const std::int64_t anel = static_cast<std::int64_t>(m_potencia.size());
    // Índice no anel mantido à mão: uma divisão de 64 bits por amostra custaria mais
    // que todo o resto do laço.
    std::int64_t noAnel = inicio % anel;
    for (int i = 0; i < quadros; ++i) {
        float s = 0.0f;
        float d = 0.0f;
        for (int c = 0; c < m_canais; ++c) {
            const float x = entrada[c][i];
            // m_anterior survives between calls, so a call boundary does not look like a jump in
            // the difference.
            const float dx = x - m_anterior[c];
            m_anterior[c] = x;
            s += x * x;
            d += dx * dx;
        }
        m_potencia[noAnel] = s;
        m_potenciaDiferenca[noAnel] = d;
        if (++noAnel == anel)
            noAnel = 0;
        m_acumulado += s;
        m_acumuladoDiferenca += d;
        if (++m_noSubbloco == m_subbloco)
            fecharSubbloco(inicio + i + 1, achados);
    }
}

void DetectorAtaques::fecharSubbloco(std::int64_t fimAbsoluto, std::vector<std::int64_t>& achados)
{
    const std::int64_t total = static_cast<std::int64_t>(m_blocos.size());
    m_blocos[m_fechados % total] = m_acumulado;
    m_blocosDiferenca[m_fechados % total] = m_acumuladoDiferenca;
    ++m_fechados;
    m_acumulado = 0;
    m_acumuladoDiferenca = 0;
    m_noSubbloco = 0;

    // Um candidato confirmado antes ganha a posição quando o trecho depois dele fecha.
    if (m_aLocalizar >= 0 && m_fechados >= m_aLocalizar + kLocalizacao) {
        // The candidate can precede the attack: after silence, a loud sub-block 10 already
        // triggers candidate 7, whose window is 7 to 10. The search then covers sub-blocks 6 to
        // 14.
        const std::int64_t inicioBusca = std::max<std::int64_t>(0, (m_aLocalizar - 1) * m_subbloco);
        // Past the capacity the position is dropped, so the vector does not grow beyond it.
        if (static_cast<int>(achados.size()) < kCapacidadeAchados)
            achados.push_back(localizar(inicioBusca, fimAbsoluto, m_localizarDiferenca, m_fundoLocalizar));
        m_aLocalizar = -1;
    }

    // The window runs from the candidate to the sub-block just closed, so the first test happens
    // when the fourth closes, with candidate 0.
    const std::int64_t candidato = m_fechados - kConfirmacao;
    if (candidato < 0 || candidato < m_proximoPermitido || m_aLocalizar >= 0)
        return;
    // Antes do começo é silêncio: a média divide sempre pelo histórico inteiro.
    double antes = 0, antesDiferenca = 0, subida = 0, subidaDiferenca = 0;
    for (std::int64_t b = std::max<std::int64_t>(0, candidato - kHistorico); b < candidato; ++b) {
        antes += m_blocos[b % total];
        antesDiferenca += m_blocosDiferenca[b % total];
    }
    for (std::int64_t b = candidato; b < m_fechados; ++b) {
        subida += m_blocos[b % total];
        subidaDiferenca += m_blocosDiferenca[b % total];
    }
    const double piso = kPisoPorAmostra * m_subbloco * m_canais;
    // Compares averages per sub-block: if each of the 32 earlier ones holds 1.0, the four new ones
    // must total more than 16 plus four times the floor. The floor keeps faint noise after silence
    // from counting.
    const bool inteira = subida / kConfirmacao > kFatorSubida * antes / kHistorico + piso;
    const bool diferenca = subidaDiferenca / kConfirmacao > kFatorSubida * antesDiferenca / kHistorico + piso;
    if (!inteira && !diferenca)
        return;
    m_proximoPermitido = candidato + kRefratario;
    m_aLocalizar = candidato;
    // The difference series is used only when the full energy did not trigger; localizar must
    // search the series that the background level came from.
    m_localizarDiferenca = !inteira;
    // Divides by samples, not sub-blocks, to match the per-sample energies localizar compares it
    // with.
    m_fundoLocalizar = (inteira ? antes : antesDiferenca) / (double(kHistorico) * m_subbloco);
}

std::int64_t DetectorAtaques::localizar(std::int64_t inicioBusca, std::int64_t fimBusca, bool diferenca,
                                       double fundo) const
{
    // Energia suavizada em 9 amostras, centrada: curta o bastante para não andar para
    // antes do começo, longa o bastante para não cair no zero de uma senoide.
    const std::vector<float>& p = diferenca ? m_potenciaDiferenca : m_potencia;
    const std::int64_t anel = static_cast<std::int64_t>(p.size());
    constexpr int meia = 4;
    auto suavizado = [&](std::int64_t i) {
        double soma = 0;
        int n = 0;
        // The window is clipped to the search range and divided by the samples actually summed, so
        // the first position averages 5 samples instead of 9.
        for (std::int64_t j = std::max(inicioBusca, i - meia); j <= std::min(fimBusca - 1, i + meia); ++j, ++n)
            soma += p[j % anel];
        return n > 0 ? soma / n : 0.0;
    };
    double maximo = 0;
    for (std::int64_t i = inicioBusca; i < fimBusca; ++i)
        maximo = std::max(maximo, suavizado(i));
    // With background 0.001 and peak 0.5 the threshold is 0.004. After pure silence the background
    // is 0 and the peak term, 0.00005, takes over; otherwise the very first sample would qualify.
    const double limiar = std::max(kFatorSubida * fundo, 1e-4 * maximo);
    for (std::int64_t i = inicioBusca; i < fimBusca; ++i)
        if (suavizado(i) >= limiar)
            return i;
    return inicioBusca;
}
