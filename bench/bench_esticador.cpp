// Custo e qualidade do esticador por track estéreo a 48 kHz, lado a lado com a
// biblioteca de comparação (quando o benchmark foi compilado com ela).
//
// Custo: tempo de CPU da thread por segundo de saída, em % de um núcleo, no tom
// e num ruído branco estéreo (espectro denso: o pior caso do travamento de fase).
// Qualidade, sobre um tom harmônico estável (22 parciais de 220 Hz com
// envelope exp(-f/1500)): erro de altura (maior entre as três parciais mais
// fortes), erro de nível (energia da saída contra a do tom ideal) e relação
// sinal/erro contra o tom ideal transposto (fase de cada parcial ajustada a
// cada 0,1 s; com formantes, as amplitudes ideais seguem o envelope original).
#include "audio/AnaliseSinal.h"
#include "audio/EsticadorAudio.h"

#include <ctime>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef CORVANDALE_BENCH_RUBBERBAND
#include <rubberband/RubberBandStretcher.h>
#endif

namespace {

constexpr int kTaxa = 48000;
constexpr double kF0 = 220.0;
constexpr int kParciais = 22;
constexpr long kSegundosSaida = 12;

double envelope(double f) { return 0.3 * std::exp(-f / 1500.0); }

struct Caso {
    double razao;  // quadros de entrada por quadro de saída
    int semitons;
    bool formantes;
};

struct Resultado {
    double cpu = 0;
    double erroAltura = 0;
    double erroNivel = 0;
    double sinalErro = 0;
};

std::vector<float> tom(long n)
{
    std::vector<float> x(n, 0.0f);
    for (int h = 1; h <= kParciais; ++h) {
        const double a = envelope(h * kF0);
        const double w = analise::kDoisPi * h * kF0 / kTaxa;
        for (long i = 0; i < n; ++i)
            x[i] += static_cast<float>(a * std::cos(w * i + 0.37 * h * h));
    }
    return x;
}

using Esticar = std::function<void(const float* const*, int, float* const*, int)>;

double tempoDeCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Só o custo, sobre ruído.
double custo(double razao, const std::vector<float>& l, const std::vector<float>& r, const Esticar& esticar)
{
    const long quadros = kSegundosSaida * kTaxa;
    std::vector<float> ol(quadros), orr(quadros);
    double segundos = 0;
    analise::emBlocos(quadros, razao, 1024, [&](long ie, int qe, long is, int qs) {
        const float* in[2] = {l.data() + ie, r.data() + ie};
        float* out[2] = {ol.data() + is, orr.data() + is};
        const double t0 = tempoDeCpu();
        esticar(in, qe, out, qs);
        segundos += tempoDeCpu() - t0;
    });
    return 100.0 * segundos / kSegundosSaida;
}

// Produz `quadros` quadros de saída (canal esquerdo) e mede o tempo gasto só no
// esticador.

Resultado medir(const Caso& c, const std::vector<float>& entrada, const Esticar& esticar)
{
    const long quadros = kSegundosSaida * kTaxa;
    std::vector<float> l(quadros), r(quadros);
    double segundos = 0;
    analise::emBlocos(quadros, c.razao, 1024, [&](long ie, int qe, long is, int qs) {
        const float* in[2] = {entrada.data() + ie, entrada.data() + ie};
        float* out[2] = {l.data() + is, r.data() + is};
        const double t0 = tempoDeCpu();
        esticar(in, qe, out, qs);
        segundos += tempoDeCpu() - t0;
    });
    Resultado res;
    res.cpu = 100.0 * segundos / kSegundosSaida;

    const double alfa = std::pow(2.0, c.semitons / 12.0);
    std::vector<double> freqs, amps;
    for (int h = 1; h <= kParciais; ++h) {
        const double f = h * kF0 * alfa;
        if (f > 0.45 * kTaxa)
            break;
        freqs.push_back(f);
        amps.push_back(c.formantes ? envelope(f) : envelope(h * kF0));
    }
    const int n = 3 * kTaxa;
    const float* x = l.data() + quadros - n;
    for (int h = 0; h < 3; ++h) {
        const double f = analise::frequenciaPico(x, n, kTaxa, freqs[h], 0.01);
        res.erroAltura = std::max(res.erroAltura, 100.0 * std::abs(f / freqs[h] - 1.0));
    }
    double eIdeal = 0;
    for (double a : amps)
        eIdeal += 0.5 * a * a * n;
    res.erroNivel = 10.0 * std::log10(analise::energia(x, n) / eIdeal);
    res.sinalErro = analise::relacaoSinalErro(x, n, kTaxa, freqs, amps, kTaxa / 10);
    return res;
}

void imprimir(const char* motor, const Caso& c, const Resultado& r, double cpuRuido)
{
    std::printf("%-9s razao %.2f %+d st formantes %-3s | CPU tom %5.2f %% ruido %5.2f %% | "
                "altura %.4f %% | nivel %+6.2f dB | sinal/erro %5.1f dB\n",
                motor, c.razao, c.semitons, c.formantes ? "sim" : "nao", r.cpu, cpuRuido,
                r.erroAltura, r.erroNivel, r.sinalErro);
}

// Esticador próprio já ajustado para o caso.
std::unique_ptr<EsticadorAudio> proprio(const Caso& c)
{
    auto e = std::make_unique<EsticadorAudio>();
    e->configurar(2, 5760, 1440);
    e->definirTransposicaoSemitons(c.semitons);
    e->definirFatorFormantes(1.0, c.formantes);
    e->definirBaseFormantes(0.0);
    return e;
}

#ifdef CORVANDALE_BENCH_RUBBERBAND
// A comparação entrega exatamente qs quadros por bloco guardando o excedente.
class Comparacao {
public:
    Comparacao(const Caso& c, bool r3)
        : m_rb(kTaxa, 2, opcoes(c, r3), 1.0 / c.razao, std::pow(2.0, c.semitons / 12.0)), m_tl(16384),
          m_tr(16384)
    {
    }

    void processar(const float* const* in, int qe, float* const* out, int qs)
    {
        m_rb.process(in, qe, false);
        for (int disp = m_rb.available(); disp > 0; disp = m_rb.available()) {
            const int n = std::min<int>(disp, 16384);
            float* o[2] = {m_tl.data(), m_tr.data()};
            m_rb.retrieve(o, n);
            m_filaL.insert(m_filaL.end(), m_tl.begin(), m_tl.begin() + n);
            m_filaR.insert(m_filaR.end(), m_tr.begin(), m_tr.begin() + n);
        }
        const int n = std::min<int>(qs, static_cast<int>(m_filaL.size()));
        std::copy(m_filaL.begin(), m_filaL.begin() + n, out[0]);
        std::copy(m_filaR.begin(), m_filaR.begin() + n, out[1]);
        std::fill(out[0] + n, out[0] + qs, 0.0f);
        std::fill(out[1] + n, out[1] + qs, 0.0f);
        m_filaL.erase(m_filaL.begin(), m_filaL.begin() + n);
        m_filaR.erase(m_filaR.begin(), m_filaR.begin() + n);
    }

private:
    using RB = RubberBand::RubberBandStretcher;
    static RB::Options opcoes(const Caso& c, bool r3)
    {
        RB::Options op = RB::OptionProcessRealTime | (r3 ? RB::OptionEngineFiner : RB::OptionEngineFaster);
        if (c.formantes)
            op |= RB::OptionFormantPreserved;
        return op;
    }
    RB m_rb;
    std::vector<float> m_tl, m_tr, m_filaL, m_filaR;
};
#endif

} // namespace

int main()
{
    const long quadrosEntrada = static_cast<long>(kSegundosSaida * kTaxa * 1.3) + 8192;
    const std::vector<float> entrada = tom(quadrosEntrada);
    std::vector<float> ruidoL(quadrosEntrada), ruidoR(quadrosEntrada);
    unsigned estado = 12345u;
    for (long i = 0; i < quadrosEntrada; ++i) {
        estado = estado * 1664525u + 1013904223u;
        ruidoL[i] = 0.2f * (static_cast<float>(estado >> 8) / 16777216.0f - 0.5f);
        estado = estado * 1664525u + 1013904223u;
        ruidoR[i] = 0.2f * (static_cast<float>(estado >> 8) / 16777216.0f - 0.5f);
    }
    const Caso casos[] = {{0.8, 0, false}, {0.8, 0, true},  {0.8, 3, false}, {0.8, 3, true},
                          {1.25, 0, false}, {1.25, 0, true}, {1.25, 3, false}, {1.25, 3, true}};
    std::printf("Esticador, bloco 5760, intervalo 1440, %ld s de saida por caso, blocos de 1024\n",
                kSegundosSaida);
    for (const Caso& c : casos) {
        auto e = proprio(c);
        const Resultado r = medir(c, entrada, [&](const float* const* in, int qe, float* const* out, int qs) {
            e->processar(in, qe, out, qs);
        });
        auto er = proprio(c);
        const double cr = custo(c.razao, ruidoL, ruidoR, [&](const float* const* in, int qe, float* const* out, int qs) {
            er->processar(in, qe, out, qs);
        });
        imprimir("proprio", c, r, cr);
#ifdef CORVANDALE_BENCH_RUBBERBAND
        for (bool r3 : {false, true}) {
            Comparacao tomComp(c, r3);
            const Resultado rc = medir(c, entrada, [&](const float* const* in, int qe, float* const* out, int qs) {
                tomComp.processar(in, qe, out, qs);
            });
            Comparacao ruidoComp(c, r3);
            const double crc = custo(c.razao, ruidoL, ruidoR, [&](const float* const* in, int qe, float* const* out, int qs) {
                ruidoComp.processar(in, qe, out, qs);
            });
            imprimir(r3 ? "comp. R3" : "comp. R2", c, rc, crc);
        }
#endif
    }
#ifndef CORVANDALE_BENCH_RUBBERBAND
    std::printf("Comparacao ausente: compilado sem a biblioteca rubberband (pkg-config).\n");
#endif
    return 0;
}
