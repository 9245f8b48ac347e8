// Custo e qualidade do esticador por track estéreo a 48 kHz, lado a lado com a
// biblioteca de comparação (quando o benchmark foi compilado com ela).
//
// Custo: tempo de CPU por segundo de saída, em % de um núcleo.
// Qualidade, sobre um tom harmônico estável (22 parciais de 220 Hz com
// envelope exp(-f/1500)): erro de altura (maior entre as três parciais mais
// fortes), erro de nível (energia da saída contra a do tom ideal) e relação
// sinal/erro contra o tom ideal transposto (fase de cada parcial ajustada a
// cada 0,1 s; com formantes, as amplitudes ideais seguem o envelope original).
#include "audio/AnaliseSinal.h"
#include "audio/EsticadorAudio.h"

#include <chrono>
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

// Produz `quadros` quadros de saída (canal esquerdo) e mede o tempo gasto só no
// esticador.
using Esticar = std::function<void(const float* const*, int, float* const*, int)>;

Resultado medir(const Caso& c, const std::vector<float>& entrada, const Esticar& esticar)
{
    const long quadros = kSegundosSaida * kTaxa;
    std::vector<float> l(quadros), r(quadros);
    double segundos = 0;
    analise::emBlocos(quadros, c.razao, 1024, [&](long ie, int qe, long is, int qs) {
        const float* in[2] = {entrada.data() + ie, entrada.data() + ie};
        float* out[2] = {l.data() + is, r.data() + is};
        const auto t0 = std::chrono::steady_clock::now();
        esticar(in, qe, out, qs);
        segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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

void imprimir(const char* motor, const Caso& c, const Resultado& r)
{
    std::printf("%-10s razao %.2f  %+d st  formantes %-3s | CPU %6.2f %% | altura %.4f %% | "
                "nivel %+6.2f dB | sinal/erro %5.1f dB\n",
                motor, c.razao, c.semitons, c.formantes ? "sim" : "nao", r.cpu, r.erroAltura,
                r.erroNivel, r.sinalErro);
}

#ifdef CORVANDALE_BENCH_RUBBERBAND
// A comparação entrega exatamente qs quadros por bloco guardando o excedente.
Resultado medirComparacao(const Caso& c, const std::vector<float>& entrada, bool r3)
{
    using RB = RubberBand::RubberBandStretcher;
    RB::Options op = RB::OptionProcessRealTime | (r3 ? RB::OptionEngineFiner : RB::OptionEngineFaster);
    if (c.formantes)
        op |= RB::OptionFormantPreserved;
    RB rb(kTaxa, 2, op, 1.0 / c.razao, std::pow(2.0, c.semitons / 12.0));
    std::vector<float> filaL, filaR, tl(16384), tr(16384);
    return medir(c, entrada, [&](const float* const* in, int qe, float* const* out, int qs) {
        rb.process(in, qe, false);
        for (int disp = rb.available(); disp > 0; disp = rb.available()) {
            const int n = std::min<int>(disp, 16384);
            float* o[2] = {tl.data(), tr.data()};
            rb.retrieve(o, n);
            filaL.insert(filaL.end(), tl.begin(), tl.begin() + n);
            filaR.insert(filaR.end(), tr.begin(), tr.begin() + n);
        }
        const int n = std::min<int>(qs, static_cast<int>(filaL.size()));
        std::copy(filaL.begin(), filaL.begin() + n, out[0]);
        std::copy(filaR.begin(), filaR.begin() + n, out[1]);
        std::fill(out[0] + n, out[0] + qs, 0.0f);
        std::fill(out[1] + n, out[1] + qs, 0.0f);
        filaL.erase(filaL.begin(), filaL.begin() + n);
        filaR.erase(filaR.begin(), filaR.begin() + n);
    });
}
#endif

} // namespace

int main()
{
    const std::vector<float> entrada = tom(static_cast<long>(kSegundosSaida * kTaxa * 1.3) + 8192);
    const Caso casos[] = {{0.8, 0, false}, {0.8, 0, true},  {0.8, 3, false}, {0.8, 3, true},
                          {1.25, 0, false}, {1.25, 0, true}, {1.25, 3, false}, {1.25, 3, true}};
    std::printf("Esticador, bloco 5760, intervalo 1440, %ld s de saida por caso, blocos de 1024\n",
                kSegundosSaida);
    for (const Caso& c : casos) {
        EsticadorAudio e;
        e.configurar(2, 5760, 1440);
        e.definirTransposicaoSemitons(c.semitons);
        e.definirFatorFormantes(1.0, c.formantes);
        e.definirBaseFormantes(0.0);
        const Resultado r = medir(c, entrada, [&](const float* const* in, int qe, float* const* out, int qs) {
            e.processar(in, qe, out, qs);
        });
        imprimir("proprio", c, r);
#ifdef CORVANDALE_BENCH_RUBBERBAND
        imprimir("comp. R2", c, medirComparacao(c, entrada, false));
        imprimir("comp. R3", c, medirComparacao(c, entrada, true));
#endif
    }
#ifndef CORVANDALE_BENCH_RUBBERBAND
    std::printf("Comparacao ausente: compilado sem a biblioteca rubberband (pkg-config).\n");
#endif
    return 0;
}
