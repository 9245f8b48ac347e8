#pragma once

// Medidas objetivas sobre sinais gerados: frequência, nível e resíduo de
// senoides, e o envelope de um tom harmônico. Usadas pelos testes e pelo
// benchmark do esticador.

#include <algorithm>
#include <cmath>
#include <vector>

namespace analise {

constexpr double kDoisPi = 6.283185307179586476925286766559;

// |DTFT| com janela Hann de x[ini, ini + n) na frequência f (Hz).
inline double magnitudeJanelada(const float* x, int n, double fs, double f)
{
    double re = 0.0;
    double im = 0.0;
    const double w = kDoisPi * f / fs;
    // Recorrência do fasor: evita n chamadas de seno e cosseno.
    double cr = 1.0, ci = 0.0;
    const double dr = std::cos(w), di = -std::sin(w);
    for (int i = 0; i < n; ++i) {
        const double jan = 0.5 - 0.5 * std::cos(kDoisPi * (i + 0.5) / n);
        const double v = x[i] * jan;
        re += v * cr;
        im += v * ci;
        const double t = cr * dr - ci * di;
        ci = cr * di + ci * dr;
        cr = t;
    }
    return std::sqrt(re * re + im * im);
}

// Frequência do pico espectral mais forte perto de fAprox (busca de razão áurea
// em fAprox * (1 ± margem)).
inline double frequenciaPico(const float* x, int n, double fs, double fAprox, double margem = 0.03)
{
    // Varredura grossa, depois refinamento.
    double lo = fAprox * (1.0 - margem), hi = fAprox * (1.0 + margem);
    const int passos = 60;
    double melhor = lo, valor = -1.0;
    for (int i = 0; i <= passos; ++i) {
        const double f = lo + (hi - lo) * i / passos;
        const double m = magnitudeJanelada(x, n, fs, f);
        if (m > valor) {
            valor = m;
            melhor = f;
        }
    }
    double a = melhor - (hi - lo) / passos, b = melhor + (hi - lo) / passos;
    const double g = 0.6180339887498949;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = magnitudeJanelada(x, n, fs, c), fd = magnitudeJanelada(x, n, fs, d);
    for (int i = 0; i < 40; ++i) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = magnitudeJanelada(x, n, fs, c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = magnitudeJanelada(x, n, fs, d);
        }
    }
    return 0.5 * (a + b);
}

struct Ajuste {
    double amplitude = 0.0;
    double fase = 0.0;
};

// Mínimos quadrados de a*cos(wt) + b*sin(wt) em x[0, n).
inline Ajuste ajustarSenoide(const float* x, int n, double fs, double f)
{
    const double w = kDoisPi * f / fs;
    double scc = 0, sss = 0, scs = 0, sxc = 0, sxs = 0;
    for (int i = 0; i < n; ++i) {
        const double c = std::cos(w * i), s = std::sin(w * i);
        scc += c * c;
        sss += s * s;
        scs += c * s;
        sxc += x[i] * c;
        sxs += x[i] * s;
    }
    const double det = scc * sss - scs * scs;
    const double a = (sxc * sss - sxs * scs) / det;
    const double b = (sxs * scc - sxc * scs) / det;
    Ajuste r;
    r.amplitude = std::sqrt(a * a + b * b);
    r.fase = std::atan2(-b, a);
    return r;
}

inline double energia(const float* x, int n)
{
    double e = 0;
    for (int i = 0; i < n; ++i)
        e += double(x[i]) * x[i];
    return e;
}

// Pico equivalente de seno (RMS x raiz de 2) de x[0, n).
inline double nivel(const float* x, int n)
{
    return n > 0 ? std::sqrt(energia(x, n) / n) * 1.4142135623730950488 : 0.0;
}

// Primeiro quadro com |amostra| acima do limiar, ou -1.
inline long long inicioSom(const std::vector<float>& x, float limiar)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) > limiar)
            return static_cast<long long>(i);
    return -1;
}

// Maior |amostra| em x[de, ate); ate negativo vai até o fim.
inline float pico(const std::vector<float>& x, long long de = 0, long long ate = -1)
{
    const long long tamanho = static_cast<long long>(x.size());
    const long long fim = ate < 0 ? tamanho : std::min(ate, tamanho);
    float maior = 0;
    for (long long i = std::max(de, 0LL); i < fim; ++i)
        maior = std::max(maior, std::abs(x[static_cast<std::size_t>(i)]));
    return maior;
}

// Relação (dB) entre uma senoide de frequência f ajustada em x e todo o resto.
inline double relacaoSenoideResto(const float* x, int n, double fs, double f)
{
    const Ajuste a = ajustarSenoide(x, n, fs, f);
    const double w = kDoisPi * f / fs;
    double eSinal = 0, eResto = 0;
    for (int i = 0; i < n; ++i) {
        const double s = a.amplitude * std::cos(w * i + a.fase);
        eSinal += s * s;
        eResto += (x[i] - s) * (x[i] - s);
    }
    return 10.0 * std::log10(eSinal / std::max(eResto, 1e-30));
}

// Relação sinal/erro (dB) contra o tom ideal: soma de parciais de frequências
// e amplitudes dadas, com a fase de cada parcial ajustada por trecho (a fase
// absoluta de um vocoder é livre). Erros de nível e de frequência contam. As fases
// saem de um só ajuste de todas as parciais juntas: num trecho que não tem um
// número inteiro de ciclos de cada uma, ajustar uma por vez deixaria o vazamento
// das vizinhas no ajuste (um piso de ~40 dB que não é do sinal medido).
inline double relacaoSinalErro(const float* x, int n, double fs, const std::vector<double>& freqs,
                               const std::vector<double>& amps, int trecho)
{
    const int p = static_cast<int>(freqs.size());
    const int k = 2 * p;
    double eIdeal = 0, eErro = 0;
    std::vector<double> ideal(trecho), base(static_cast<std::size_t>(k) * trecho);
    std::vector<double> a(static_cast<std::size_t>(k) * k), b(k);
    for (int ini = 0; ini + trecho <= n; ini += trecho) {
        for (int j = 0; j < p; ++j) {
            const double w = kDoisPi * freqs[j] / fs;
            for (int i = 0; i < trecho; ++i) {
                base[(2 * j) * trecho + i] = std::cos(w * i);
                base[(2 * j + 1) * trecho + i] = std::sin(w * i);
            }
        }
        // Equações normais do ajuste conjunto, resolvidas por eliminação com pivô.
        for (int r = 0; r < k; ++r) {
            const double* br = base.data() + static_cast<std::size_t>(r) * trecho;
            double soma = 0;
            for (int i = 0; i < trecho; ++i)
                soma += x[ini + i] * br[i];
            b[r] = soma;
            for (int c = r; c < k; ++c) {
                const double* bc = base.data() + static_cast<std::size_t>(c) * trecho;
                double v = 0;
                for (int i = 0; i < trecho; ++i)
                    v += br[i] * bc[i];
                a[r * k + c] = a[c * k + r] = v;
            }
        }
        for (int c = 0; c < k; ++c) {
            int piv = c;
            for (int r = c + 1; r < k; ++r)
                if (std::abs(a[r * k + c]) > std::abs(a[piv * k + c]))
                    piv = r;
            for (int j = 0; j < k; ++j)
                std::swap(a[c * k + j], a[piv * k + j]);
            std::swap(b[c], b[piv]);
            for (int r = c + 1; r < k; ++r) {
                const double f = a[r * k + c] / a[c * k + c];
                for (int j = c; j < k; ++j)
                    a[r * k + j] -= f * a[c * k + j];
                b[r] -= f * b[c];
            }
        }
        for (int r = k - 1; r >= 0; --r) {
            double v = b[r];
            for (int j = r + 1; j < k; ++j)
                v -= a[r * k + j] * b[j];
            b[r] = v / a[r * k + r];
        }
        std::fill(ideal.begin(), ideal.end(), 0.0);
        for (int j = 0; j < p; ++j) {
            // c cos + s sin = A cos(wt + fase), fase = atan2(-s, c).
            const double fase = std::atan2(-b[2 * j + 1], b[2 * j]);
            const double w = kDoisPi * freqs[j] / fs;
            for (int i = 0; i < trecho; ++i)
                ideal[i] += amps[j] * std::cos(w * i + fase);
        }
        for (int i = 0; i < trecho; ++i) {
            eIdeal += ideal[i] * ideal[i];
            const double d = x[ini + i] - ideal[i];
            eErro += d * d;
        }
    }
    return 10.0 * std::log10(eIdeal / std::max(eErro, 1e-30));
}

inline double emDb(double razao) { return 20.0 * std::log10(razao); }

// Divide quadrosSaida em blocos de até `bloco` quadros de saída e chama
// f(inicioEntrada, quadrosEntrada, inicioSaida, quadrosSaida) com a entrada
// acumulada na razão pedida (sem deriva de arredondamento).
template <class F>
void emBlocos(long quadrosSaida, double razao, int bloco, F f)
{
    long feitoSaida = 0;
    long feitoEntrada = 0;
    while (feitoSaida < quadrosSaida) {
        const int qs = static_cast<int>(std::min<long>(bloco, quadrosSaida - feitoSaida));
        const long alvoEntrada = std::lround((feitoSaida + qs) * razao);
        const int qe = static_cast<int>(alvoEntrada - feitoEntrada);
        f(feitoEntrada, qe, feitoSaida, qs);
        feitoSaida += qs;
        feitoEntrada = alvoEntrada;
    }
}

// Posição (Hz) do máximo local do envelope perto de fAprox, a partir das
// amplitudes dos harmônicos de f0: parábola no log pelos três harmônicos em
// volta do mais forte.
inline double picoEnvelope(const float* x, int n, double fs, double f0, double fAprox)
{
    const int hCentro = std::max(2, static_cast<int>(std::lround(fAprox / f0)));
    int melhor = hCentro;
    double vMelhor = -1;
    std::vector<double> amp(hCentro + 5, 0.0);
    for (int h = std::max(1, hCentro - 4); h <= hCentro + 4; ++h)
        amp[h] = ajustarSenoide(x, n, fs, h * f0).amplitude;
    for (int h = std::max(2, hCentro - 3); h <= hCentro + 3; ++h) {
        if (amp[h] > vMelhor) {
            vMelhor = amp[h];
            melhor = h;
        }
    }
    const double a = std::log(std::max(amp[melhor - 1], 1e-12));
    const double b = std::log(std::max(amp[melhor], 1e-12));
    const double c = std::log(std::max(amp[melhor + 1], 1e-12));
    const double den = a - 2 * b + c;
    const double desvio = den < 0 ? 0.5 * (a - c) / den : 0.0;
    return (melhor + std::clamp(desvio, -1.0, 1.0)) * f0;
}

// Um clique procurado em [de, ate): o quadro do pico, a energia do trecho e a dela a
// `raio` quadros do pico (um ataque espalhado perde essa parte).
struct Clique
{
    long pico = 0;
    double total = 0;
    double perto = 0;
    double parte() const { return total > 0 ? perto / total : 0; }
};

inline Clique medirClique(const std::vector<float>& x, long de, long ate, long raio)
{
    Clique c;
    c.pico = de;
    for (long i = de; i < ate; ++i) {
        c.total += double(x[i]) * x[i];
        if (std::abs(x[i]) > std::abs(x[c.pico]))
            c.pico = i;
    }
    for (long i = std::max(de, c.pico - raio); i <= std::min(ate - 1, c.pico + raio); ++i)
        c.perto += double(x[i]) * x[i];
    return c;
}

// Um canal de um sinal estéreo intercalado.
inline std::vector<float> canal(const std::vector<float>& intercalado, int c)
{
    std::vector<float> x(intercalado.size() / 2);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = intercalado[2 * i + c];
    return x;
}

} // namespace analise
