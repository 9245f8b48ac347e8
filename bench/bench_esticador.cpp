// Custo e qualidade do esticador por track estéreo a 48 kHz, lado a lado com a
// biblioteca de comparação (motor R3, quando o benchmark foi compilado com ela).
// A entrada chega como o produtor de leitura antecipada a entrega: blocos de 2048
// quadros de saída, a entrada de cada um arredondada sem deriva e a saída do
// começo (a latência) jogada fora.
//
// Tom: tempo de CPU da thread por segundo de saída, em % de um núcleo, no tom e
// num ruído branco estéreo (espectro denso: o pior caso do travamento de fase);
// sobre um tom harmônico estável (22 parciais de 220 Hz com envelope
// exp(-f/1500)): erro de altura (maior entre as três parciais mais fortes), erro
// de nível e relação sinal/erro contra o tom ideal transposto (fase de cada
// parcial ajustada a cada 0,1 s; com formantes, as amplitudes ideais seguem o
// envelope original).
//
// Cliques: um trem de rajadas de 3 kHz de 5 ms, decaindo, a cada 0,5 s (como uma
// caixa ou um chimbal). Por clique: a parte da energia que fica a ±5 ms do pico
// (a energia contada no meio intervalo em volta do lugar previsto), o erro do
// espaçamento entre picos vizinhos contra 0,5 s / razão e o desvio do pico até o
// lugar previsto (entrada / razão, mais a latência). Mostra o pior clique.
#include "audio/AnaliseSinal.h"
#include "audio/Arredondamento.h"
#include "audio/ProcessadorTempoPitch.h"
#include "audio/ProdutorPreparado.h"

#include <ctime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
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
constexpr long kSegundosTom = 8;
constexpr int kBlocoProdutor = 2048;
constexpr double kEspacoCliques = 0.5;
constexpr int kCliques = 16;

const std::initializer_list<double> kRazoes = {0.5, 0.67, 0.8, 0.9, 1.1, 1.25, 1.5, 2.0};
const int kSemitons[] = {-3, 0, 3};

double envelope(double f) { return 0.3 * std::exp(-f / 1500.0); }

double tempoDeCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Um esticador sob teste: entrada e saída estéreo intercaladas; quadros de saída
// jogados fora no começo para que o quadro de saída q corresponda à entrada q × razão.
class Motor {
public:
    virtual ~Motor() = default;
    virtual long descartarNoInicio() const = 0;
    virtual void processar(const float* entrada, int qe, float* saida, int qs) = 0;
    // Quadros de silêncio que o motor pôs na frente da saída (depois do descarte).
    virtual long atrasoSaida() const { return 0; }
};

class Proprio final : public Motor {
public:
    Proprio(double razao, int semitons, bool formantes) : m_p(kTaxa)
    {
        m_p.configurar(semitons, formantes, razao);
        m_descartar = ProdutorPreparado::inicioComProcessador(0, razao, m_p.latencia()).quadrosDescartar;
    }
    long descartarNoInicio() const override { return m_descartar; }
    void processar(const float* entrada, int qe, float* saida, int qs) override
    {
        m_p.processar(entrada, qe, saida, qs);
    }

private:
    ProcessadorTempoPitch m_p;
    long m_descartar = 0;
};

#ifdef CORVANDALE_BENCH_RUBBERBAND
// A comparação entrega exatamente qs quadros por bloco guardando o excedente.
class Comparacao final : public Motor {
public:
    Comparacao(double razao, int semitons, bool formantes)
        : m_rb(kTaxa, 2, opcoes(formantes), 1.0 / razao, std::pow(2.0, semitons / 12.0))
    {
        m_rb.setMaxProcessSize(16384);
        // Como a biblioteca pede: zeros na frente e o atraso inicial cortado da saída.
        const std::vector<float> zeros(2 * m_rb.getPreferredStartPad(), 0.0f);
        m_cortar = static_cast<long>(m_rb.getStartDelay());
        if (!zeros.empty())
            processar(zeros.data(), static_cast<int>(zeros.size() / 2), nullptr, 0);
    }
    long descartarNoInicio() const override { return 0; }
    void processar(const float* entrada, int qe, float* saida, int qs) override
    {
        m_l.resize(std::max<std::size_t>(m_l.size(), qe));
        m_r.resize(std::max<std::size_t>(m_r.size(), qe));
        for (int i = 0; i < qe; ++i) {
            m_l[i] = entrada[2 * i];
            m_r[i] = entrada[2 * i + 1];
        }
        for (int feito = 0; feito < qe;) {
            const int n = std::min(qe - feito, 16384);
            const float* in[2] = {m_l.data() + feito, m_r.data() + feito};
            m_rb.process(in, n, false);
            feito += n;
        }
        for (int disp = m_rb.available(); disp > 0; disp = m_rb.available()) {
            m_tl.resize(disp);
            m_tr.resize(disp);
            float* o[2] = {m_tl.data(), m_tr.data()};
            m_rb.retrieve(o, disp);
            for (int i = 0; i < disp; ++i) {
                m_fila.push_back(m_tl[i]);
                m_fila.push_back(m_tr[i]);
            }
        }
        const long cortar = std::min<long>(m_cortar, static_cast<long>(m_fila.size() / 2));
        m_fila.erase(m_fila.begin(), m_fila.begin() + 2 * cortar);
        m_cortar -= cortar;
        if (qs <= 0)
            return;
        // Zeros enquanto nada saiu (ou a fila secou) atrasam a saída: contados em atrasoSaida.
        const std::size_t n = m_cortar > 0 ? 0 : std::min<std::size_t>(2 * static_cast<std::size_t>(qs), m_fila.size());
        std::copy(m_fila.begin(), m_fila.begin() + n, saida);
        std::fill(saida + n, saida + 2 * qs, 0.0f);
        m_fila.erase(m_fila.begin(), m_fila.begin() + n);
        m_atraso += qs - static_cast<long>(n / 2);
    }
    long atrasoSaida() const override { return m_atraso; }

private:
    using RB = RubberBand::RubberBandStretcher;
    static RB::Options opcoes(bool formantes)
    {
        RB::Options op = RB::OptionProcessRealTime | RB::OptionEngineFiner;
        if (formantes)
            op |= RB::OptionFormantPreserved;
        return op;
    }
    RB m_rb;
    std::vector<float> m_l, m_r, m_tl, m_tr, m_fila;
    long m_cortar = 0;
    long m_atraso = 0;
};
#endif

// Alimenta o motor como o produtor: blocos de 2048 quadros de saída, a entrada
// arredondada sobre o total, zeros depois do fim da entrada, a latência jogada fora.
// Devolve a saída intercalada e soma em `cpu` os segundos de CPU gastos no motor.
std::vector<float> comoOProdutor(Motor& motor, const std::vector<float>& entrada, double razao, long quadrosSaida,
                                 double* cpu)
{
    std::vector<float> saida(2 * static_cast<std::size_t>(quadrosSaida), 0.0f);
    std::vector<float> bloco(2 * 8 * kBlocoProdutor + 16), descarte(2 * kBlocoProdutor);
    const long quadrosEntrada = static_cast<long>(entrada.size() / 2);
    long descartar = motor.descartarNoInicio();
    long processados = 0, lidos = 0, escritos = 0;
    double segundos = 0;
    while (escritos < quadrosSaida) {
        const long n = descartar > 0 ? std::min<long>(descartar, kBlocoProdutor)
                                     : std::min<long>(kBlocoProdutor, quadrosSaida - escritos);
        const long k = arredondarAfastandoDoZero((processados + n) * razao) - arredondarAfastandoDoZero(processados * razao);
        bloco.resize(std::max<std::size_t>(bloco.size(), 2 * static_cast<std::size_t>(k)));
        std::fill(bloco.begin(), bloco.begin() + 2 * k, 0.0f);
        const long copiar = std::clamp<long>(quadrosEntrada - lidos, 0, k);
        std::copy(entrada.begin() + 2 * lidos, entrada.begin() + 2 * (lidos + copiar), bloco.begin());
        float* destino = descartar > 0 ? descarte.data() : saida.data() + 2 * escritos;
        const double t0 = tempoDeCpu();
        motor.processar(bloco.data(), static_cast<int>(k), destino, static_cast<int>(n));
        segundos += tempoDeCpu() - t0;
        processados += n;
        lidos += k;
        if (descartar > 0)
            descartar -= n;
        else
            escritos += n;
    }
    if (cpu)
        *cpu += segundos;
    return saida;
}

using analise::canal;

// --- tom ----------------------------------------------------------------------

struct CasoTom {
    double razao;  // quadros de entrada por quadro de saída
    int semitons;
    bool formantes;
};

struct ResultadoTom {
    double cpu = 0;
    double cpuRuido = 0;
    double erroAltura = 0;
    double erroNivel = 0;
    double sinalErro = 0;
};

std::vector<float> tom(long n)
{
    std::vector<float> x(2 * n, 0.0f);
    for (int h = 1; h <= kParciais; ++h) {
        const double a = envelope(h * kF0);
        const double w = analise::kDoisPi * h * kF0 / kTaxa;
        for (long i = 0; i < n; ++i) {
            const float v = static_cast<float>(a * std::cos(w * i + 0.37 * h * h));
            x[2 * i] += v;
            x[2 * i + 1] += v;
        }
    }
    return x;
}

std::vector<float> ruido(long n)
{
    std::vector<float> x(2 * n);
    unsigned estado = 12345u;
    for (auto& v : x) {
        estado = estado * 1664525u + 1013904223u;
        v = 0.2f * (static_cast<float>(estado >> 8) / 16777216.0f - 0.5f);
    }
    return x;
}

template <class M>
ResultadoTom medirTom(const CasoTom& c, const std::vector<float>& entradaTom, const std::vector<float>& entradaRuido)
{
    const long quadros = kSegundosTom * kTaxa;
    ResultadoTom res;
    double segundos = 0;
    {
        M motor(c.razao, c.semitons, c.formantes);
        comoOProdutor(motor, entradaRuido, c.razao, quadros, &segundos);
        res.cpuRuido = 100.0 * segundos / kSegundosTom;
    }
    segundos = 0;
    M motor(c.razao, c.semitons, c.formantes);
    const std::vector<float> l = canal(comoOProdutor(motor, entradaTom, c.razao, quadros, &segundos), 0);
    res.cpu = 100.0 * segundos / kSegundosTom;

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

void imprimirTom(const char* motor, const CasoTom& c, const ResultadoTom& r)
{
    std::printf("%-9s razao %.2f %+d st formantes %-3s | CPU tom %5.2f %% ruido %5.2f %% | "
                "altura %.4f %% | nivel %+6.2f dB | sinal/erro %5.1f dB\n",
                motor, c.razao, c.semitons, c.formantes ? "sim" : "nao", r.cpu, r.cpuRuido, r.erroAltura,
                r.erroNivel, r.sinalErro);
}

// --- cliques ------------------------------------------------------------------

struct ResultadoCliques {
    double menorEnergia = 1;   // pior parte da energia a ±5 ms do pico
    double mediaEnergia = 0;
    double piorEspaco = 0;     // ms
    double piorDesvio = 0;     // ms, pico contra o lugar previsto
    int medidos = 0;
};

// Rajada de 3 kHz, 5 ms, decaindo (constante de 1 ms), no primeiro quadro de cada intervalo.
std::vector<float> tremDeCliques(long quadros)
{
    std::vector<float> x(2 * quadros, 0.0f);
    const long espaco = static_cast<long>(kEspacoCliques * kTaxa);
    const long duracao = kTaxa * 5 / 1000;
    for (long inicio = espaco / 2; inicio + duracao < quadros; inicio += espaco) {
        for (long i = 0; i < duracao; ++i) {
            const double t = double(i) / kTaxa;
            const double v = 0.8 * std::exp(-t / 0.001) * std::sin(analise::kDoisPi * 3000.0 * t);
            x[2 * (inicio + i)] = static_cast<float>(v);
            x[2 * (inicio + i) + 1] = static_cast<float>(0.7 * v);
        }
    }
    return x;
}

template <class M>
ResultadoCliques medirCliques(double razao, int semitons)
{
    const long espaco = static_cast<long>(kEspacoCliques * kTaxa);
    const long quadrosEntrada = espaco * (kCliques + 1);
    const std::vector<float> entrada = tremDeCliques(quadrosEntrada);
    const long quadrosSaida = static_cast<long>(quadrosEntrada / razao) + kTaxa;
    M motor(razao, semitons, false);
    const std::vector<float> x = canal(comoOProdutor(motor, entrada, razao, quadrosSaida, nullptr), 0);
    const double atraso = static_cast<double>(motor.atrasoSaida());

    ResultadoCliques r;
    const double espacoSaida = espaco / razao;
    const long meia = static_cast<long>(espacoSaida / 2);
    const long cincoMs = kTaxa * 5 / 1000;
    double picoAnterior = -1;
    double somaEnergia = 0;
    for (long inicio = espaco / 2; inicio < quadrosEntrada; inicio += espaco) {
        // O pico da rajada de entrada fica a um quarto de período do começo.
        const double previsto = (inicio + kTaxa / 12000.0) / razao + atraso;
        const long de = static_cast<long>(previsto) - meia, ate = static_cast<long>(previsto) + meia;
        if (de < 0 || ate >= quadrosSaida)
            continue;
        const analise::Clique c = analise::medirClique(x, de, ate, cincoMs);
        const long pico = c.pico;
        const double parte = c.parte();
        r.menorEnergia = std::min(r.menorEnergia, parte);
        somaEnergia += parte;
        r.piorDesvio = std::max(r.piorDesvio, 1000.0 * std::abs(pico - previsto) / kTaxa);
        if (picoAnterior >= 0)
            r.piorEspaco = std::max(r.piorEspaco, 1000.0 * std::abs(pico - picoAnterior - espacoSaida) / kTaxa);
        picoAnterior = pico;
        ++r.medidos;
    }
    r.mediaEnergia = r.medidos ? somaEnergia / r.medidos : 0;
    return r;
}

void imprimirCliques(const char* motor, double razao, int semitons, const ResultadoCliques& r)
{
    std::printf("%-9s razao %.2f %+d st | energia a 5 ms: pior %5.1f %% media %5.1f %% | espacamento: pior %5.2f ms"
                " | desvio do lugar: pior %5.2f ms | %d cliques\n",
                motor, razao, semitons, 100 * r.menorEnergia, 100 * r.mediaEnergia, r.piorEspaco, r.piorDesvio,
                r.medidos);
}

} // namespace

// bench_esticador [--so tom|cliques] [--sem-comparacao]
int main(int argc, char** argv)
{
    bool fazerTom = true, fazerCliques = true, comparar = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--so") == 0 && i + 1 < argc) {
            fazerTom = std::strcmp(argv[i + 1], "tom") == 0;
            fazerCliques = std::strcmp(argv[i + 1], "cliques") == 0;
        }
        if (std::strcmp(argv[i], "--sem-comparacao") == 0)
            comparar = false;
    }
    (void)comparar;
    const long quadrosEntrada = static_cast<long>(kSegundosTom * kTaxa * 2.1) + 8192;
    const std::vector<float> entradaTom = tom(quadrosEntrada);
    const std::vector<float> entradaRuido = ruido(quadrosEntrada);

    if (fazerTom)
        std::printf("Tom e custo: %ld s de saida por caso, blocos de %d quadros de saida como o produtor\n",
                    kSegundosTom, kBlocoProdutor);
    for (double razao : fazerTom ? kRazoes : std::initializer_list<double>{}) {
        for (int semitons : kSemitons) {
            for (bool formantes : {false, true}) {
                if (formantes && semitons == 0)
                    continue;
                const CasoTom c{razao, semitons, formantes};
                imprimirTom("proprio", c, medirTom<Proprio>(c, entradaTom, entradaRuido));
#ifdef CORVANDALE_BENCH_RUBBERBAND
                if (comparar)
                    imprimirTom("comp. R3", c, medirTom<Comparacao>(c, entradaTom, entradaRuido));
#endif
            }
        }
    }
    if (fazerCliques)
        std::printf("\nTrem de cliques (3 kHz, 5 ms, a cada %.1f s): %d cliques por caso\n", kEspacoCliques, kCliques);
    for (double razao : fazerCliques ? kRazoes : std::initializer_list<double>{}) {
        for (int semitons : kSemitons) {
            imprimirCliques("proprio", razao, semitons, medirCliques<Proprio>(razao, semitons));
#ifdef CORVANDALE_BENCH_RUBBERBAND
            if (comparar)
                imprimirCliques("comp. R3", razao, semitons, medirCliques<Comparacao>(razao, semitons));
#endif
        }
    }
#ifndef CORVANDALE_BENCH_RUBBERBAND
    std::printf("Comparacao ausente: compilado sem a biblioteca rubberband (pkg-config).\n");
#endif
    return 0;
}
