#include "audio/EsticadorAudio.h"

#include "audio/PlanejamentoFftw.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr double kDoisPi = 6.283185307179586476925286766559;
// A FFT tem o dobro do bloco: com bins de meia largura, a interpolação cúbica
// que desloca cada região de pico por frações de bin fica limpa (erro < -40 dB).
constexpr int kPreenchimento = 2;
// Vizinhança de um pico em bins preenchidos (±2 bins do bloco): os lóbulos
// laterais da Hann nunca são máximos nela, então giram junto com o seu lóbulo.
constexpr int kVizinhancaPico = 4;
// O envelope espectral é estimado sobre bins agrupados de 8 em 8 (33 Hz com o
// bloco de 0,12 s: bem mais fino que qualquer formante).
constexpr int kDecimacaoEnvelope = 8;
// Limite da correção de formantes (±30 dB): nem infla ruído de vales nem apaga
// um parcial que caiu num vale do envelope.
constexpr float kGanhoFormanteMaximo = 32.0f;
// Picos abaixo disto (relativo ao maior do quadro) não ganham região própria.
constexpr float kLimiarPico = 1e-10f;

struct Complexo {
    float re;
    float im;
};
static_assert(sizeof(Complexo) == sizeof(fftwf_complex));

struct LiberaFftw {
    void operator()(void* p) const { fftwf_free(p); }
};
template <class T>
using BufferFftw = std::unique_ptr<T[], LiberaFftw>;

template <class T>
BufferFftw<T> alocarFftw(std::size_t n)
{
    void* p = fftwf_malloc(sizeof(T) * std::max<std::size_t>(n, 1));
    if (!p)
        throw std::bad_alloc();
    std::memset(p, 0, sizeof(T) * std::max<std::size_t>(n, 1));
    return BufferFftw<T>(static_cast<T*>(p));
}

// Planos de um tamanho, compartilhados por todos os esticadores desse tamanho:
// o segundo esticador (troca de formantes) não planeja nada.
struct PlanosFft {
    fftwf_plan direta = nullptr;   // real -> complexo, tamanho M
    fftwf_plan inversa = nullptr;  // complexo -> real, tamanho M
    fftwf_plan cepstro = nullptr;  // DCT-I do envelope, tamanho nEnvelope

    ~PlanosFft()
    {
        std::lock_guard trava(mutexPlanejamentoFftw());
        if (direta)
            fftwf_destroy_plan(direta);
        if (inversa)
            fftwf_destroy_plan(inversa);
        if (cepstro)
            fftwf_destroy_plan(cepstro);
    }
};

std::shared_ptr<PlanosFft> obterPlanos(int m, int nEnvelope)
{
    static std::map<std::pair<int, int>, std::weak_ptr<PlanosFft>> cache;
    std::shared_ptr<PlanosFft> planos;
    {
        std::lock_guard trava(mutexPlanejamentoFftw());
        auto& fraco = cache[{m, nEnvelope}];
        planos = fraco.lock();
        if (planos)
            return planos;
        // Arrays do FFTW: o alinhamento dos arrays de execução é o mesmo.
        auto real = alocarFftw<float>(m);
        auto espectro = alocarFftw<Complexo>(m / 2 + 1);
        auto envA = alocarFftw<float>(nEnvelope);
        auto envB = alocarFftw<float>(nEnvelope);
        planos = std::make_shared<PlanosFft>();
        // ESTIMATE: planejar mede nada e leva microssegundos; MEASURE travaria o
        // produtor na primeira troca de configuração.
        planos->direta = fftwf_plan_dft_r2c_1d(m, real.get(),
                                               reinterpret_cast<fftwf_complex*>(espectro.get()),
                                               FFTW_ESTIMATE);
        planos->inversa = fftwf_plan_dft_c2r_1d(
            m, reinterpret_cast<fftwf_complex*>(espectro.get()), real.get(), FFTW_ESTIMATE);
        planos->cepstro =
            fftwf_plan_r2r_1d(nEnvelope, envA.get(), envB.get(), FFTW_REDFT00, FFTW_ESTIMATE);
        fraco = planos;
    }
    return planos;
}

inline float norma2(Complexo c) { return c.re * c.re + c.im * c.im; }

inline double principal(double fase)
{
    return fase - kDoisPi * std::floor(fase / kDoisPi + 0.5);
}

} // namespace

struct EsticadorAudio::Dados {
    int canais = 0;
    int n = 0;          // bloco (janela)
    int hs = 0;         // intervalo de síntese
    int m = 0;          // tamanho da FFT
    int nBins = 0;
    int nEnvelope = 0;
    int manterEntrada = 0;  // quadros de entrada guardados para os próximos quadros

    std::shared_ptr<PlanosFft> planos;
    std::vector<float> janelaAnalise;
    std::vector<float> janelaSintese;  // já dividida pela soma das janelas e por M

    BufferFftw<float> quadro;
    BufferFftw<float> tempo;
    BufferFftw<Complexo> temporario;
    BufferFftw<Complexo> espectro[2];
    BufferFftw<Complexo> anterior[2];
    BufferFftw<Complexo> extra[2];
    BufferFftw<Complexo> saidaEsp[2];
    BufferFftw<Complexo> saidaAnterior[2];
    BufferFftw<float> envelopeA;
    BufferFftw<float> envelopeB;

    std::vector<float> potencia;
    std::vector<float> potenciaComBorda;  // potência com 4 zeros de cada lado
    std::vector<float> vizinhoEsquerdo;
    std::vector<float> vizinhoDireito;
    std::vector<float> envelope;  // envelope linear, nos bins decimados
    std::vector<float> ganho;
    std::vector<int> picos;
    std::vector<int> picosBuffer;
    std::vector<int> limites;    // limite inferior (bin de entrada) da região de cada pico
    std::vector<double> binPico; // posição fracionária estimada
    std::vector<Complexo> rotacao;
    std::vector<char> tonal;     // pico com frequência de fase e de magnitude concordes
    std::vector<float> ganhoDecimado;
    std::vector<int> escalaIndice;    // bin de entrada (parte inteira) de k / alfa
    std::vector<float> escalaFracao;  // e a parte fracionária
    std::vector<float> posicaoRelevante;  // picos que formam o envelope (bins decimados)
    std::vector<float> nivelRelevante;    // e seus níveis (log da magnitude)

    std::vector<float> entrada[2];
    std::vector<float> acumulado[2];
    std::int64_t inicioEntrada = 0;  // instante (quadros) do índice 0 de entrada
    std::int64_t fimEntrada = 0;     // quadros recebidos desde reiniciar()
    std::int64_t inicioSaida = 0;    // quadros entregues desde reiniciar()
    std::int64_t proximoCentro = 0;  // centro, na saída, do próximo quadro de síntese
    std::int64_t posicaoAnterior = 0;
    bool temAnterior = false;
    bool temSaidaAnterior = false;

    double alfa = 1.0;
    double fatorFormantes = 1.0;
    bool compensarPitch = false;
    double baseFormantes = 0.0;

    int latenciaEntrada() const { return n / 2; }
    int latenciaSaida() const { return n / 2; }

    void reiniciar();
    void analisar(std::int64_t centro, BufferFftw<Complexo>* destino);
    void sintetizarQuadro(std::int64_t centroEntrada, int deslocamentoSaida);
    void estimarEnvelope(float maximo);
    float envelopeEm(double bin) const;
    Complexo lerBin(const Complexo* x, int k) const;
    bool transporNada() const { return std::abs(alfa - 1.0) <= 1e-12; }
    void sintetizarTransposto(int nPicos);
    void prepararEscala();
    void transladar(int ini, int fim, double desloc, double menorFonte, double maiorFonte, Complexo r);
};

void EsticadorAudio::Dados::reiniciar()
{
    for (int c = 0; c < canais; ++c) {
        std::fill(entrada[c].begin(), entrada[c].end(), 0.0f);
        std::fill(acumulado[c].begin(), acumulado[c].end(), 0.0f);
    }
    // A entrada antes do início é silêncio: o buffer começa com manterEntrada zeros.
    inicioEntrada = -manterEntrada;
    fimEntrada = 0;
    inicioSaida = 0;
    // Primeiro quadro cujo mapeamento cai em t >= 0 da saída; os anteriores só
    // veriam silêncio e começariam antes do início da saída.
    proximoCentro = latenciaSaida() + hs;
    temAnterior = false;
    temSaidaAnterior = false;
    posicaoAnterior = 0;
}

void EsticadorAudio::Dados::analisar(std::int64_t centro, BufferFftw<Complexo>* destino)
{
    const int metade = n / 2;
    float* q = quadro.get();
    for (int c = 0; c < canais; ++c) {
        const float* x = entrada[c].data() + (centro - metade - inicioEntrada);
        const float* w = janelaAnalise.data();
        // Fase zero: o centro da janela vai para o índice 0; o meio do quadro
        // preenchido continua em zero desde a alocação.
        for (int i = 0; i < metade; ++i)
            q[m - metade + i] = x[i] * w[i];
        for (int i = metade; i < n; ++i)
            q[i - metade] = x[i] * w[i];
        fftwf_execute_dft_r2c(planos->direta, q,
                              reinterpret_cast<fftwf_complex*>(destino[c].get()));
    }
}

Complexo EsticadorAudio::Dados::lerBin(const Complexo* x, int k) const
{
    // Espectro de sinal real: X[-k] = conj(X[k]) e X[M/2 + j] = conj(X[M/2 - j]).
    const int ultimo = nBins - 1;
    if (k >= 0 && k <= ultimo)
        return x[k];
    k = k < 0 ? -k : 2 * ultimo - k;
    if (k < 0 || k > ultimo)
        return {0.0f, 0.0f};
    return {x[k].re, -x[k].im};
}

float EsticadorAudio::Dados::envelopeEm(double bin) const
{
    double j = bin / kDecimacaoEnvelope;
    if (j <= 0.0)
        return envelope[0];
    if (j >= nEnvelope - 1)
        return envelope[nEnvelope - 1];
    const int i = static_cast<int>(j);
    const float f = static_cast<float>(j - i);
    return envelope[i] + (envelope[i + 1] - envelope[i]) * f;
}

void EsticadorAudio::Dados::prepararEscala()
{
    // Mapa fixo da escala (fonte = destino / alfa), feito uma vez por ajuste.
    for (int k = 0; k < nBins; ++k) {
        const double u = k / alfa;
        int i0 = std::min(static_cast<int>(u), nBins - 1);
        float f = static_cast<float>(u - i0);
        if (i0 >= nBins - 1) {
            i0 = nBins - 2;
            f = u >= nBins - 1 ? 1.0f : f;
        }
        escalaIndice[k] = i0;
        escalaFracao[k] = std::clamp(f, 0.0f, 1.0f);
    }
}

void EsticadorAudio::Dados::sintetizarTransposto(int nPicos)
{
    // Perto de um pico senoidal (±kZonaTranslacao bins) a região é transladada
    // por (alfa - 1) * bin com interpolação cúbica: o lóbulo chega inteiro à
    // frequência transposta. Longe dele, e em regiões de ruído, o eixo de
    // frequência é escalado (fonte = destino / alfa), o que mantém a densidade
    // espectral: sem buracos entre regiões alargadas nem cortes nas estreitadas.
    constexpr double kZonaTranslacao = 8.0;
    constexpr double kZonaTransicao = 16.0;
    const double inverso = 1.0 / alfa;
    // Escalar o eixo de frequência por alfa espalha a mesma potência por alfa
    // vezes mais bins: o fator 1/sqrt(alfa) mantém o nível do ruído, como numa
    // reamostragem (uma senoide transladada não passa por aqui).
    const float ganhoEscala = static_cast<float>(1.0 / std::sqrt(alfa));
    const Complexo* const xs[2] = {espectro[0].get(), espectro[1].get()};
    Complexo* const ys[2] = {saidaEsp[0].get(), saidaEsp[1].get()};
    for (int i = 0; i < nPicos; ++i) {
        const int ini = std::clamp(static_cast<int>(std::ceil(alfa * limites[i])), 0, nBins);
        const int fim = std::clamp(static_cast<int>(std::ceil(alfa * limites[i + 1])), 0, nBins);
        const double bin = binPico[i];
        const double binSaida = alfa * bin;
        const double menorFonte = limites[i];
        const double maiorFonte = limites[i + 1] - 1;
        const Complexo r = rotacao[i];

        // Escala pura pelo mapa pronto (ruído, e longe do pico senoidal).
        auto escalar = [&](int de, int ate) {
            const Complexo w{r.re * ganhoEscala, r.im * ganhoEscala};
            const int* indice = escalaIndice.data();
            const float* fracao = escalaFracao.data();
            for (int c = 0; c < canais; ++c) {
                const Complexo* x = xs[c];
                Complexo* y = ys[c];
                for (int k = de; k < ate; ++k) {
                    const Complexo a = x[indice[k]];
                    const Complexo b = x[indice[k] + 1];
                    const float f = fracao[k];
                    const float re = a.re + (b.re - a.re) * f;
                    const float im = a.im + (b.im - a.im) * f;
                    y[k] = {w.re * re - w.im * im, w.re * im + w.im * re};
                }
            }
        };
        if (!tonal[i]) {
            escalar(ini, fim);
            continue;
        }
        // Da translação à escala: posição e ganho mudam juntos, sem degrau.
        auto transicao = [&](int de, int ate) {
            for (int k = de; k < ate; ++k) {
                const double d = k - binSaida;
                const double t = std::clamp(
                    (std::abs(d) - kZonaTranslacao) / (kZonaTransicao - kZonaTranslacao), 0.0, 1.0);
                const double u = bin + d * (1.0 + (inverso - 1.0) * t);
                if (u < menorFonte || u > maiorFonte + 1.0) {
                    for (int c = 0; c < canais; ++c)
                        ys[c][k] = {0.0f, 0.0f};
                    continue;
                }
                const float ganho = 1.0f + (ganhoEscala - 1.0f) * static_cast<float>(t);
                const int i0 = static_cast<int>(u);
                const float f = static_cast<float>(u - i0);
                const Complexo w0{r.re * (1.0f - f) * ganho, r.im * (1.0f - f) * ganho};
                const Complexo w1{r.re * f * ganho, r.im * f * ganho};
                const int i1 = std::min(i0 + 1, nBins - 1);
                for (int c = 0; c < canais; ++c) {
                    const Complexo a = xs[c][i0];
                    const Complexo b = xs[c][i1];
                    ys[c][k] = {w0.re * a.re - w0.im * a.im + w1.re * b.re - w1.im * b.im,
                                w0.re * a.im + w0.im * a.re + w1.re * b.im + w1.im * b.re};
                }
            }
        };
        // Zonas: escala | transição | translação com pesos cúbicos fixos | transição | escala.
        const int tIni = std::clamp(static_cast<int>(std::ceil(binSaida - kZonaTranslacao)), ini, fim);
        const int tFim = std::clamp(static_cast<int>(std::floor(binSaida + kZonaTranslacao)) + 1, tIni, fim);
        const int eIni = std::clamp(static_cast<int>(std::ceil(binSaida - kZonaTransicao)), ini, tIni);
        const int eFim = std::clamp(static_cast<int>(std::floor(binSaida + kZonaTransicao)) + 1, tFim, fim);
        escalar(ini, eIni);
        transicao(eIni, tIni);
        if (tIni < tFim)
            transladar(tIni, tFim, bin - binSaida, menorFonte, maiorFonte, r);
        transicao(tFim, eFim);
        escalar(eFim, fim);
    }
    // Bins acima de alfa * Nyquist (transposição para baixo) ficam vazios.
    const int topo = std::clamp(static_cast<int>(std::ceil(alfa * limites[nPicos])), 0, nBins);
    for (int c = 0; c < canais; ++c)
        std::memset(saidaEsp[c].get() + topo, 0, sizeof(Complexo) * (nBins - topo));
}

void EsticadorAudio::Dados::transladar(int ini, int fim, double desloc, double menorFonte,
                                       double maiorFonte, Complexo r)
{
    // fonte = destino + desloc; só a própria região serve de fonte, para que
    // o lóbulo do pico vizinho não venha junto com a translação errada.
    const int validoIni = std::clamp(static_cast<int>(std::ceil(menorFonte - desloc)), ini, fim);
    const int validoFim =
        std::clamp(static_cast<int>(std::floor(maiorFonte - desloc)) + 1, validoIni, fim);
    for (int c = 0; c < canais; ++c) {
        std::memset(saidaEsp[c].get() + ini, 0, sizeof(Complexo) * (validoIni - ini));
        std::memset(saidaEsp[c].get() + validoFim, 0, sizeof(Complexo) * (fim - validoFim));
    }
    ini = validoIni;
    fim = validoFim;
    const double piso = std::floor(desloc);
    const int di = static_cast<int>(piso);
    const float f = static_cast<float>(desloc - piso);
    // Lagrange cúbico nos bins fonte-1 .. fonte+2, com a rotação embutida.
    const float w[4] = {-f * (f - 1.0f) * (f - 2.0f) / 6.0f, (f + 1.0f) * (f - 1.0f) * (f - 2.0f) / 2.0f,
                        -(f + 1.0f) * f * (f - 2.0f) / 2.0f, (f + 1.0f) * f * (f - 1.0f) / 6.0f};
    const Complexo wr[4] = {{r.re * w[0], r.im * w[0]},
                            {r.re * w[1], r.im * w[1]},
                            {r.re * w[2], r.im * w[2]},
                            {r.re * w[3], r.im * w[3]}};
    const int internoIni = std::max(ini, 1 - di);
    const int internoFim = std::min(fim, nBins - 2 - di);
    for (int c = 0; c < canais; ++c) {
        const Complexo* x = espectro[c].get();
        Complexo* y = saidaEsp[c].get();
        auto borda = [&](int k) {
            float re = 0.0f;
            float im = 0.0f;
            for (int t = 0; t < 4; ++t) {
                const int s = k + di - 1 + t;
                const Complexo v = lerBin(x, s);
                re += wr[t].re * v.re - wr[t].im * v.im;
                im += wr[t].re * v.im + wr[t].im * v.re;
            }
            y[k] = {re, im};
        };
        for (int k = ini; k < std::min(fim, internoIni); ++k)
            borda(k);
        for (int k = std::max(ini, internoIni); k < internoFim; ++k) {
            const Complexo* s = x + (k + di - 1);
            y[k] = {wr[0].re * s[0].re - wr[0].im * s[0].im + wr[1].re * s[1].re - wr[1].im * s[1].im +
                        wr[2].re * s[2].re - wr[2].im * s[2].im + wr[3].re * s[3].re -
                        wr[3].im * s[3].im,
                    wr[0].re * s[0].im + wr[0].im * s[0].re + wr[1].re * s[1].im + wr[1].im * s[1].re +
                        wr[2].re * s[2].im + wr[2].im * s[2].re + wr[3].re * s[3].im +
                        wr[3].im * s[3].re};
        }
        for (int k = std::max({ini, internoFim, internoIni}); k < fim; ++k)
            borda(k);
    }
}

void EsticadorAudio::Dados::estimarEnvelope(float maximo)
{
    // Envelope espectral da soma dos canais: o cepstro do log da magnitude
    // dá a fundamental; o envelope pelos picos, liftrado abaixo desse período,
    // fica liso e sem os harmônicos.
    float* logMag = envelopeA.get();
    float* cep = envelopeB.get();
    const float piso = maximo * 1e-12f + 1e-30f;
    const float* p = potencia.data();
    // Cada bin decimado guarda o máximo da sua célula.
    for (int j = 0; j < nEnvelope; ++j) {
        const int k = j * kDecimacaoEnvelope;
        float soma = 0.0f;
        for (int t = -kDecimacaoEnvelope / 2; t < kDecimacaoEnvelope / 2; ++t) {
            int kk = std::abs(k + t);
            if (kk > nBins - 1)
                kk = 2 * (nBins - 1) - kk;
            soma = std::max(soma, p[kk]);
        }
        logMag[j] = 0.5f * std::log(soma + piso);
    }
    fftwf_execute_r2r(planos->cepstro, logMag, cep);
    const float escala = 1.0f / static_cast<float>(2 * (nEnvelope - 1));

    double periodo = 0.0;
    if (baseFormantes > 0.0) {
        periodo = 1.0 / baseFormantes;
    } else {
        // Fundamental estimada pelo maior pico do cepstro entre ~66 Hz e 1 kHz
        // (em proporção ao bloco, que é 0,12 s na configuração do processador).
        const int menor = std::max(2, n / 120);
        const int maior = std::min(n / 8, nEnvelope - 2);
        float melhor = 0.0f;
        int onde = 0;
        for (int q = menor; q <= maior; ++q) {
            if (cep[q] > melhor) {
                melhor = cep[q];
                onde = q;
            }
        }
        // Abaixo de 0,1 neper de ondulação não há fundamental clara.
        if (onde > 0 && melhor * escala > 0.1f)
            periodo = onde;
    }

    // O envelope passa pelos picos que contam na vizinhança (até 20 dB abaixo do
    // maior pico a 0,6 espaçamento harmônico, ou a 2 bins do bloco sem
    // fundamental clara), interpolado em linha reta no log entre eles e
    // estendido reto nas pontas. O ruído nos vales entre harmônicos não o puxa
    // para baixo; depois o lifter o alisa.
    const int nPicos = static_cast<int>(picos.size());
    const int janela = periodo > 0.0 ? std::max(kVizinhancaPico, static_cast<int>(0.6 * m / periodo))
                                     : 2 * kVizinhancaPico;
    constexpr float kQuedaRelevante = 0.01f;  // 20 dB, em potência
    int nRelevantes = 0;
    for (int i = 0, ini = 0, fim = 0; i < nPicos; ++i) {
        while (picos[ini] < picos[i] - janela)
            ++ini;
        while (fim + 1 < nPicos && picos[fim + 1] <= picos[i] + janela)
            ++fim;
        float maior = 0.0f;
        for (int t = ini; t <= fim; ++t)
            maior = std::max(maior, p[picos[t]]);
        if (p[picos[i]] >= kQuedaRelevante * maior) {
            posicaoRelevante[nRelevantes] = static_cast<float>(picos[i]) / kDecimacaoEnvelope;
            nivelRelevante[nRelevantes] = 0.5f * std::log(p[picos[i]] + piso);
            ++nRelevantes;
        }
    }
    float* cheio = ganho.data();  // rascunho; o ganho é calculado depois
    if (nRelevantes == 0) {
        std::fill(cheio, cheio + nEnvelope, 0.0f);
    } else {
        int seg = 0;
        for (int j = 0; j < nEnvelope; ++j) {
            const float x = static_cast<float>(j);
            while (seg + 1 < nRelevantes && posicaoRelevante[seg + 1] <= x)
                ++seg;
            if (x <= posicaoRelevante[0]) {
                cheio[j] = nivelRelevante[0];
            } else if (seg + 1 >= nRelevantes) {
                cheio[j] = nivelRelevante[nRelevantes - 1];
            } else {
                const float t = (x - posicaoRelevante[seg]) /
                                std::max(posicaoRelevante[seg + 1] - posicaoRelevante[seg], 1e-6f);
                cheio[j] = nivelRelevante[seg] + (nivelRelevante[seg + 1] - nivelRelevante[seg]) * t;
            }
        }
    }
    fftwf_execute_r2r(planos->cepstro, cheio, cep);

    double corte = periodo > 0.0 ? 0.6 * periodo : n / 60.0;
    corte = std::clamp(corte, std::max(4.0, n / 120.0), std::min(n / 24.0, nEnvelope - 2.0));
    const double plano = 0.5 * corte;
    for (int q = 0; q < nEnvelope; ++q) {
        float l;
        if (q <= plano)
            l = 1.0f;
        else if (q < corte)
            l = static_cast<float>(0.5 + 0.5 * std::cos(kDoisPi * 0.5 * (q - plano) / (corte - plano)));
        else
            l = 0.0f;
        cep[q] *= l * escala;
    }
    fftwf_execute_r2r(planos->cepstro, cep, logMag);
    for (int j = 0; j < nEnvelope; ++j)
        envelope[j] = std::exp(logMag[j]);
}

void EsticadorAudio::Dados::sintetizarQuadro(std::int64_t centroEntrada, int deslocamentoSaida)
{
    analisar(centroEntrada, espectro);

    // Frequência instantânea: diferença de fase contra o quadro de análise
    // anterior, ou contra um quadro extra logo atrás quando não há anterior
    // utilizável (início, tempo congelado, salto grande demais).
    const std::int64_t passo = centroEntrada - posicaoAnterior;
    const Complexo* const* refsAnterior = nullptr;
    const Complexo* ant[2] = {anterior[0].get(), anterior[1].get()};
    const Complexo* ext[2] = {extra[0].get(), extra[1].get()};
    std::int64_t h = passo;
    if (temAnterior && passo >= 1 && passo <= (m * 4) / 5) {
        refsAnterior = ant;
    } else {
        h = std::max(1, hs / 4);
        analisar(centroEntrada - h, extra);
        refsAnterior = ext;
    }

    const Complexo* x0 = espectro[0].get();
    const Complexo* x1 = canais > 1 ? espectro[1].get() : nullptr;
    float maximo = 0.0f;
    float* p = potencia.data();
    if (x1) {
        for (int k = 0; k < nBins; ++k)
            p[k] = norma2(x0[k]) + norma2(x1[k]);
    } else {
        for (int k = 0; k < nBins; ++k)
            p[k] = norma2(x0[k]);
    }
    for (int k = 0; k < nBins; ++k)
        maximo = std::max(maximo, p[k]);

    Complexo* y0 = saidaEsp[0].get();
    Complexo* y1 = canais > 1 ? saidaEsp[1].get() : nullptr;
    picos.clear();
    if (maximo > 1e-30f) {
        const float limiar = maximo * kLimiarPico;
        // Máximo dos 4 vizinhos de cada lado, em passadas sem desvio (vetorizáveis).
        float* esq = vizinhoEsquerdo.data() + kVizinhancaPico;
        float* dir = vizinhoDireito.data() + kVizinhancaPico;
        const float* pp = potenciaComBorda.data() + kVizinhancaPico;
        std::memcpy(potenciaComBorda.data() + kVizinhancaPico, p, sizeof(float) * nBins);
        for (int k = 0; k < nBins; ++k) {
            esq[k] = std::max(std::max(pp[k - 1], pp[k - 2]), std::max(pp[k - 3], pp[k - 4]));
            dir[k] = std::max(std::max(pp[k + 1], pp[k + 2]), std::max(pp[k + 3], pp[k + 4]));
        }
        // Coleta sem desvio: em ruído os picos são imprevisíveis para o preditor.
        int* destino = picosBuffer.data();
        int contagem = 0;
        for (int k = 0; k < nBins; ++k) {
            const float v = p[k];
            destino[contagem] = k;
            contagem += (v > limiar) & (v > esq[k]) & (v >= dir[k]);
        }
        picos.assign(destino, destino + contagem);
    }
    if (picos.empty()) {
        std::memset(y0, 0, sizeof(Complexo) * nBins);
        if (y1)
            std::memset(y1, 0, sizeof(Complexo) * nBins);
    } else {
        const int nPicos = static_cast<int>(picos.size());
        limites.resize(nPicos + 1);
        binPico.resize(nPicos);
        rotacao.resize(nPicos);
        tonal.resize(nPicos);
        limites[0] = 0;
        // Limite entre dois picos: o vale na metade central do trecho entre eles
        // (um nulo colado ao lóbulo principal deixaria os lóbulos laterais na
        // região do vizinho).
        for (int i = 1; i < nPicos; ++i) {
            const int distancia = picos[i] - picos[i - 1];
            int onde = picos[i - 1] + std::max(1, distancia / 4);
            const int ate = picos[i] - std::max(1, distancia / 4);
            for (int k = onde + 1; k <= ate; ++k)
                if (p[k] < p[onde])
                    onde = k;
            limites[i] = onde;
        }
        limites[nPicos] = nBins;

        const Complexo* yAnt0 = saidaAnterior[0].get();
        const Complexo* yAnt1 = canais > 1 ? saidaAnterior[1].get() : nullptr;
        const std::int64_t mm = m;
        for (int i = 0; i < nPicos; ++i) {
            const int k = picos[i];
            // Uma só referência de fase para os dois canais (soma ou diferença,
            // a maior): a mesma rotação nos dois mantém a imagem estéreo.
            bool diferenca = false;
            Complexo atual = x0[k];
            Complexo antes = refsAnterior[0][k];
            if (x1) {
                const Complexo s{x0[k].re + x1[k].re, x0[k].im + x1[k].im};
                const Complexo df{x0[k].re - x1[k].re, x0[k].im - x1[k].im};
                diferenca = norma2(df) > norma2(s);
                const float sinal = diferenca ? -1.0f : 1.0f;
                atual = diferenca ? df : s;
                antes = {refsAnterior[0][k].re + sinal * refsAnterior[1][k].re,
                         refsAnterior[0][k].im + sinal * refsAnterior[1][k].im};
            }
            double bin = k;
            const float nAtual = norma2(atual);
            if (nAtual > 0.0f && norma2(antes) > 0.0f) {
                const float cr = atual.re * antes.re + atual.im * antes.im;
                const float ci = atual.im * antes.re - atual.re * antes.im;
                const double dfase = std::atan2(ci, cr);
                const double esperado = kDoisPi * double((k * h) % mm) / double(mm);
                const double desvio = principal(dfase - esperado);
                bin = k + desvio * m / (kDoisPi * double(h));
                bin = std::clamp(bin, k - 1.0, k + 1.0);
            }
            binPico[i] = bin;
            // Senoide de verdade: a posição pela fase concorda com a posição
            // pela forma do lóbulo (parábola na potência), e a 2 bins do bloco
            // o lóbulo já caiu mais de 15 dB. Ruído falha em um dos dois.
            {
                const float a = k > 0 ? p[k - 1] : p[k + 1];
                const float c = k + 1 < nBins ? p[k + 1] : p[k - 1];
                const float den = 2.0f * (2.0f * p[k] - a - c);
                const double porMagnitude = k + (den > 0.0f ? (c - a) / den : 0.0f);
                const float borda = std::max(k >= kVizinhancaPico ? p[k - kVizinhancaPico] : 0.0f,
                                             k + kVizinhancaPico < nBins ? p[k + kVizinhancaPico] : 0.0f);
                tonal[i] = std::abs(porMagnitude - bin) < 0.3 && borda < 0.03f * p[k];
            }
            const double binSaida = alfa * bin;
            const int q = std::clamp(static_cast<int>(std::lround(binSaida)), 0, nBins - 1);

            // Fase de saída do pico: a do quadro de saída anterior nesse bin,
            // avançada pela frequência transposta ao longo de um intervalo.
            const float inv = 1.0f / std::sqrt(std::max(nAtual, 1e-37f));
            const Complexo uAtual{atual.re * inv, atual.im * inv};
            Complexo alvo = uAtual;
            if (temSaidaAnterior) {
                Complexo prev = yAnt0[q];
                if (yAnt1) {
                    const float sinal = diferenca ? -1.0f : 1.0f;
                    prev = {yAnt0[q].re + sinal * yAnt1[q].re, yAnt0[q].im + sinal * yAnt1[q].im};
                }
                const float nPrev = norma2(prev);
                // Sem energia antes (ataque ou parcial novo): fica a fase de entrada.
                if (nPrev > 1e-6f * nAtual && nPrev > 0.0f) {
                    const double ciclos = binSaida * hs / m;
                    const double avanco = kDoisPi * (ciclos - std::floor(ciclos));
                    const float cs = std::cos(static_cast<float>(avanco));
                    const float sn = std::sin(static_cast<float>(avanco));
                    const float ip = 1.0f / std::sqrt(nPrev);
                    const Complexo u{prev.re * ip, prev.im * ip};
                    alvo = {u.re * cs - u.im * sn, u.re * sn + u.im * cs};
                }
            }
            // rotação = alvo * conj(uAtual)
            rotacao[i] = {alvo.re * uAtual.re + alvo.im * uAtual.im,
                          alvo.im * uAtual.re - alvo.re * uAtual.im};
        }

        if (!transporNada()) {
            sintetizarTransposto(nPicos);
        } else {
            for (int i = 0; i < nPicos; ++i) {
                const Complexo r = rotacao[i];
                for (int k = limites[i]; k < limites[i + 1]; ++k) {
                    y0[k] = {r.re * x0[k].re - r.im * x0[k].im, r.re * x0[k].im + r.im * x0[k].re};
                    if (y1)
                        y1[k] = {r.re * x1[k].re - r.im * x1[k].im, r.re * x1[k].im + r.im * x1[k].re};
                }
            }
        }

        // Formantes: o envelope que a transposição levou junto é trocado pelo
        // envelope pedido (o original, com compensação).
        const double escalaEnvelope = compensarPitch ? fatorFormantes : alfa * fatorFormantes;
        if (std::abs(escalaEnvelope - alfa) > 1e-9) {
            estimarEnvelope(maximo);
            // O envelope é liso na escala de centenas de Hz: a fonte de cada bin
            // vale destino / alfa para ele (perto de um pico a translação desvia
            // poucos bins), e o ganho se calcula nos bins decimados.
            float* g = ganho.data();
            const double passoDesejado = 1.0 / escalaEnvelope;
            const double passoFonte = 1.0 / alfa;
            for (int j = 0; j < nEnvelope; ++j) {
                const double k = double(j) * kDecimacaoEnvelope;
                const float desejado = envelopeEm(k * passoDesejado);
                const float origem = envelopeEm(k * passoFonte);
                ganhoDecimado[j] = std::clamp(desejado / std::max(origem, 1e-30f),
                                              1.0f / kGanhoFormanteMaximo, kGanhoFormanteMaximo);
            }
            for (int j = 0; j + 1 < nEnvelope; ++j) {
                const float a = ganhoDecimado[j];
                const float d = (ganhoDecimado[j + 1] - a) * (1.0f / kDecimacaoEnvelope);
                float* gj = g + j * kDecimacaoEnvelope;
                for (int t = 0; t < kDecimacaoEnvelope; ++t)
                    gj[t] = a + d * static_cast<float>(t);
            }
            for (int k = (nEnvelope - 1) * kDecimacaoEnvelope; k < nBins; ++k)
                g[k] = ganhoDecimado[nEnvelope - 1];
            for (int c = 0; c < canais; ++c) {
                Complexo* y = saidaEsp[c].get();
                for (int k = 0; k < nBins; ++k) {
                    y[k].re *= g[k];
                    y[k].im *= g[k];
                }
            }
        }
    }

    // Síntese: IFFT, janela de síntese normalizada e sobreposição na saída.
    const int metade = n / 2;
    for (int c = 0; c < canais; ++c) {
        std::memcpy(temporario.get(), saidaEsp[c].get(), sizeof(Complexo) * nBins);
        fftwf_execute_dft_c2r(planos->inversa, reinterpret_cast<fftwf_complex*>(temporario.get()),
                              tempo.get());
        float* a = acumulado[c].data() + deslocamentoSaida;
        const float* t = tempo.get();
        const float* w = janelaSintese.data();
        for (int i = 0; i < metade; ++i)
            a[i] += t[m - metade + i] * w[i];
        for (int i = metade; i < n; ++i)
            a[i] += t[i - metade] * w[i];
    }

    for (int c = 0; c < canais; ++c) {
        std::swap(espectro[c], anterior[c]);
        std::swap(saidaEsp[c], saidaAnterior[c]);
    }
    posicaoAnterior = centroEntrada;
    temAnterior = true;
    temSaidaAnterior = true;
}

EsticadorAudio::EsticadorAudio() : d(std::make_unique<Dados>()) {}

EsticadorAudio::~EsticadorAudio() = default;

bool EsticadorAudio::configurar(int canais, int bloco, int intervalo)
{
    if (canais < 1 || canais > 2 || bloco < 64 || intervalo < 1 || intervalo > bloco / 2)
        return false;
    auto novo = std::make_unique<Dados>();
    Dados& e = *novo;
    e.canais = canais;
    e.n = bloco;
    e.hs = intervalo;
    e.m = bloco * kPreenchimento;
    e.nBins = e.m / 2 + 1;
    e.nEnvelope = (e.m / 2) / kDecimacaoEnvelope + 1;
    e.manterEntrada = bloco + intervalo + 8;
    e.alfa = d->alfa;
    e.fatorFormantes = d->fatorFormantes;
    e.compensarPitch = d->compensarPitch;
    e.baseFormantes = d->baseFormantes;
    e.planos = obterPlanos(e.m, e.nEnvelope);

    e.janelaAnalise.resize(bloco);
    e.janelaSintese.resize(bloco);
    for (int i = 0; i < bloco; ++i)
        e.janelaAnalise[i] = static_cast<float>(0.5 - 0.5 * std::cos(kDoisPi * i / bloco));
    // Soma das janelas sobrepostas a cada intervalo: a saída volta ao nível da
    // entrada para qualquer bloco/intervalo.
    std::vector<double> soma(intervalo, 0.0);
    for (int i = 0; i < bloco; ++i)
        soma[i % intervalo] += double(e.janelaAnalise[i]) * e.janelaAnalise[i];
    for (int i = 0; i < bloco; ++i) {
        const double s = std::max(soma[i % intervalo], 1e-6);
        e.janelaSintese[i] = static_cast<float>(e.janelaAnalise[i] / (s * e.m));
    }

    e.quadro = alocarFftw<float>(e.m);
    e.tempo = alocarFftw<float>(e.m);
    e.temporario = alocarFftw<Complexo>(e.nBins);
    for (int c = 0; c < 2; ++c) {
        e.espectro[c] = alocarFftw<Complexo>(e.nBins);
        e.anterior[c] = alocarFftw<Complexo>(e.nBins);
        e.extra[c] = alocarFftw<Complexo>(e.nBins);
        e.saidaEsp[c] = alocarFftw<Complexo>(e.nBins);
        e.saidaAnterior[c] = alocarFftw<Complexo>(e.nBins);
    }
    e.envelopeA = alocarFftw<float>(e.nEnvelope);
    e.envelopeB = alocarFftw<float>(e.nEnvelope);
    e.potencia.assign(e.nBins, 0.0f);
    e.potenciaComBorda.assign(e.nBins + 2 * kVizinhancaPico, 0.0f);
    e.vizinhoEsquerdo.assign(e.nBins + 2 * kVizinhancaPico, 0.0f);
    e.vizinhoDireito.assign(e.nBins + 2 * kVizinhancaPico, 0.0f);
    e.envelope.assign(e.nEnvelope, 1.0f);
    e.ganho.assign(e.nBins, 1.0f);
    e.picos.reserve(e.nBins);
    e.picosBuffer.assign(e.nBins, 0);
    e.limites.reserve(e.nBins + 1);
    e.binPico.reserve(e.nBins);
    e.rotacao.reserve(e.nBins);
    e.tonal.reserve(e.nBins);
    e.ganhoDecimado.assign(e.nEnvelope, 1.0f);
    e.escalaIndice.assign(e.nBins, 0);
    e.escalaFracao.assign(e.nBins, 0.0f);
    e.prepararEscala();
    e.posicaoRelevante.assign(e.nBins, 0.0f);
    e.nivelRelevante.assign(e.nBins, 0.0f);
    for (int c = 0; c < canais; ++c) {
        e.entrada[c].assign(e.manterEntrada + 8192, 0.0f);
        e.acumulado[c].assign(bloco + intervalo + 2048, 0.0f);
    }
    e.reiniciar();
    d = std::move(novo);
    return true;
}

void EsticadorAudio::reiniciar()
{
    if (d->canais > 0)
        d->reiniciar();
}

void EsticadorAudio::definirTransposicaoSemitons(double semitons)
{
    d->alfa = std::pow(2.0, semitons / 12.0);
    if (d->canais > 0)
        d->prepararEscala();
}

void EsticadorAudio::definirFatorFormantes(double fator, bool compensarPitch)
{
    d->fatorFormantes = fator > 0.0 ? fator : 1.0;
    d->compensarPitch = compensarPitch;
}

void EsticadorAudio::definirBaseFormantes(double frequenciaRelativa)
{
    d->baseFormantes = frequenciaRelativa > 0.0 && frequenciaRelativa < 0.5 ? frequenciaRelativa : 0.0;
}

void EsticadorAudio::processar(const float* const* entrada, int quadrosEntrada, float* const* saida,
                               int quadrosSaida)
{
    Dados& e = *d;
    if (e.canais == 0 || quadrosEntrada < 0 || quadrosSaida < 0)
        return;

    // Entrada nova no fim do buffer; cresce só diante de um bloco maior.
    const std::int64_t usados = e.fimEntrada - e.inicioEntrada;
    if (usados + quadrosEntrada > static_cast<std::int64_t>(e.entrada[0].size())) {
        for (int c = 0; c < e.canais; ++c)
            e.entrada[c].resize(usados + quadrosEntrada, 0.0f);
    }
    for (int c = 0; c < e.canais; ++c)
        if (quadrosEntrada > 0)
            std::memcpy(e.entrada[c].data() + usados, entrada[c], sizeof(float) * quadrosEntrada);
    const std::int64_t inicioBloco = e.fimEntrada;
    e.fimEntrada += quadrosEntrada;

    if (quadrosSaida > 0) {
        const std::size_t precisa = static_cast<std::size_t>(quadrosSaida) + e.n + e.hs;
        if (e.acumulado[0].size() < precisa)
            for (int c = 0; c < e.canais; ++c)
                e.acumulado[c].resize(precisa, 0.0f);

        // O instante t da saída deste bloco corresponde, em linha reta, ao
        // ponto inicioBloco + (t - inicioSaida) * razão da entrada; o quadro de
        // síntese centrado em c analisa a entrada de t = c - latênciaSaída,
        // latênciaEntrada atrás.
        const double razao = double(quadrosEntrada) / quadrosSaida;
        const std::int64_t limite = e.inicioSaida + quadrosSaida;
        while (e.proximoCentro - e.latenciaSaida() < limite) {
            const double t = double(e.proximoCentro - e.latenciaSaida() - e.inicioSaida);
            const double tau = double(inicioBloco) + t * razao - e.latenciaEntrada();
            const std::int64_t centro = std::llround(tau);
            const int desloc = static_cast<int>(e.proximoCentro - e.n / 2 - e.inicioSaida);
            e.sintetizarQuadro(centro, desloc);
            e.proximoCentro += e.hs;
        }

        const std::size_t total = e.acumulado[0].size();
        for (int c = 0; c < e.canais; ++c) {
            float* a = e.acumulado[c].data();
            std::memcpy(saida[c], a, sizeof(float) * quadrosSaida);
            std::memmove(a, a + quadrosSaida, sizeof(float) * (total - quadrosSaida));
            std::fill(a + (total - quadrosSaida), a + total, 0.0f);
        }
        e.inicioSaida += quadrosSaida;
    }

    // Descarta a entrada que nenhum quadro futuro alcança.
    const std::int64_t novoInicio = e.fimEntrada - e.manterEntrada;
    if (novoInicio > e.inicioEntrada) {
        const std::int64_t descartar = novoInicio - e.inicioEntrada;
        for (int c = 0; c < e.canais; ++c) {
            float* b = e.entrada[c].data();
            std::memmove(b, b + descartar, sizeof(float) * e.manterEntrada);
        }
        e.inicioEntrada = novoInicio;
    }
}

int EsticadorAudio::latenciaEntrada() const { return d->canais ? d->latenciaEntrada() : 0; }

int EsticadorAudio::latenciaSaida() const { return d->canais ? d->latenciaSaida() : 0; }

int EsticadorAudio::canais() const { return d->canais; }

int EsticadorAudio::bloco() const { return d->n; }

int EsticadorAudio::intervalo() const { return d->hs; }
