/*
 * Changes tempo and pitch of interleaved stereo by splitting it into planar buffers, running a
 * stretcher and interleaving the result. Recent input is also kept in a ring. When the formant
 * setting changes, a second stretcher is fed from that ring, then both run on the same input while
 * the output fades from one to the other, after which the second takes over. configurar drops any
 * fade and empties the ring, so it marks a break in the stream.
 */
#include "audio/ProcessadorTempoPitch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kQuadrosIniciais = 2048;
constexpr int kFatiaPreparo = 2048;

// Bloco de 0,12 s e intervalo de 0,03 s, calculados em precisão simples e truncados.
std::unique_ptr<EsticadorAudio> novoEsticador(std::int32_t taxa, std::int32_t semitons,
                                              bool formantes, double razao)
{
    // At 48000 Hz this gives blocks of 5760 frames at intervals of 1440.
    auto e = std::make_unique<EsticadorAudio>();
    const float t = static_cast<float>(taxa);
    const int bloco = static_cast<int>(t * 0.12f);
    const int intervalo = static_cast<int>(t * 0.03f);
    e->configurar(2, bloco, intervalo);
    e->definirRazaoPrevista(razao);
    e->definirTransposicaoSemitons(semitons);
    e->definirFatorFormantes(1.0, formantes);
    e->definirBaseFormantes(0.0);
    return e;
}

void crescer(std::array<std::vector<float>, 2>& v, int quadros)
{
    // Buffers grow and do not shrink, so later blocks of the same size need no allocation. Both
    // channels have equal length, so checking the first is enough.
    if (static_cast<int>(v[0].size()) < quadros)
        for (auto& canal : v)
            canal.resize(quadros, 0.0f);
}

int arredondar(double x) { return static_cast<int>(std::lround(x)); }

} // namespace

void EstadoTempoPitch::prepararTrocaFormantes()
{
    // One change runs at a time. A request made during a fade waits until proximo is gone, and has
    // no effect if it has gone back to the setting then in use.
    if (proximo || formantesPedido == formantesAtual)
        return;
    proximo = novoEsticador(taxa, semitons, formantesPedido, razao);
    // The target is stored apart from the request, because formantesPedido may change again before
    // the fade ends.
    formantesAlvo = formantesPedido;
    // The fade lasts 40 ms, or 1920 frames at 48000 Hz. The minimum of 1 keeps the division in
    // misturarTransicao valid.
    quadrosTransicao = std::max(1, taxa * 40 / 1000);
    posicaoTransicao = 0;

    // Preparo: o novo esticador ouve a entrada recente, na ordem em que chegou,
    // para que a sua saída já corresponda à de atual; essa saída é descartada.
    const int capacidade = static_cast<int>(historico[0].size());
    // posicaoHistorico is the next write position, so the oldest frame lies quadrosHistorico
    // behind it. With capacity 1000, position 200 and 600 frames held, reading starts at 600.
    // Adding the capacity keeps the value from going negative.
    int lido = (posicaoHistorico + capacidade - quadrosHistorico) % capacidade;
    int restante = quadrosHistorico;
    while (restante > 0) {
        const int fatia = std::min(restante, kFatiaPreparo);
        crescer(entrada, fatia);
        for (int c = 0; c < 2; ++c) {
            // A slice that crosses the end of the ring is copied in two parts, the second from
            // index 0.
            const int ateFim = std::min(fatia, capacidade - lido);
            std::memcpy(entrada[c].data(), historico[c].data() + lido, sizeof(float) * ateFim);
            std::memcpy(entrada[c].data() + ateFim, historico[c].data(),
                        sizeof(float) * (fatia - ateFim));
        }
        // razao is input per output, so 2048 frames at 1.25 yield 1638.
        const int quadrosSaida = std::max(1, arredondar(fatia / razao));
        crescer(saidaTroca, quadrosSaida);
        const float* in[2] = {entrada[0].data(), entrada[1].data()};
        float* out[2] = {saidaTroca[0].data(), saidaTroca[1].data()};
        proximo->processar(in, fatia, out, quadrosSaida);
        lido = (lido + fatia) % capacidade;
        restante -= fatia;
    }
}

void EstadoTempoPitch::misturarTransicao(int quadros)
{
    const float total = static_cast<float>(quadrosTransicao);
    for (int c = 0; c < 2; ++c) {
        float* s = saida[c].data();
        const float* t = saidaTroca[c].data();
        for (int j = 0; j < quadros; ++j) {
            // With 1920 frames in total, the first weight is 1/1920 and the frame at position 1919
            // reaches 1. Later frames in the block stay at 1, purely the new stretcher.
            const float w = std::min(1.0f, static_cast<float>(posicaoTransicao + j + 1) / total);
            s[j] = s[j] + (t[j] - s[j]) * w;
        }
    }
}

ProcessadorTempoPitch::ProcessadorTempoPitch(int taxaAmostragem)
    : m_estado(std::make_unique<EstadoTempoPitch>())
{
    EstadoTempoPitch& e = *m_estado;
    e.taxa = taxaAmostragem;
    e.atual = novoEsticador(e.taxa, 0, false, 1.0);
    for (int c = 0; c < 2; ++c) {
        e.entrada[c].assign(kQuadrosIniciais, 0.0f);
        e.saida[c].assign(kQuadrosIniciais, 0.0f);
        e.saidaTroca[c].assign(kQuadrosIniciais, 0.0f);
    }
    // The ring holds twice the combined latency, giving a new stretcher enough past input to get
    // beyond its own delay. At least one frame is needed for the modulo arithmetic.
    const int capacidade =
        std::max(1, 2 * (e.atual->latenciaEntrada() + e.atual->latenciaSaida()));
    for (auto& h : e.historico)
        h.assign(capacidade, 0.0f);
}

ProcessadorTempoPitch::~ProcessadorTempoPitch() = default;
ProcessadorTempoPitch::ProcessadorTempoPitch(ProcessadorTempoPitch&&) noexcept = default;
ProcessadorTempoPitch& ProcessadorTempoPitch::operator=(ProcessadorTempoPitch&&) noexcept = default;

void ProcessadorTempoPitch::configurar(int semitons, bool preservarFormantes, double razaoTempo)
{
    EstadoTempoPitch& e = *m_estado;
    // Uma razão nula, negativa ou não finita dividiria por zero na latência e
    // no preparo; vale então o tempo original.
    e.razao = std::isfinite(razaoTempo) && razaoTempo > 0.0 ? razaoTempo : 1.0;
    e.atual->reiniciar();
    e.atual->definirRazaoPrevista(e.razao);
    e.atual->definirTransposicaoSemitons(semitons);
    e.atual->definirFatorFormantes(1.0, preservarFormantes);
    e.atual->definirBaseFormantes(0.0);
    e.semitons = semitons;
    e.formantesPedido = preservarFormantes;
    // Setting the current and requested values alike keeps the next processar from starting a
    // fade.
    e.formantesAtual = preservarFormantes;
    e.proximo.reset();
    e.posicaoHistorico = 0;
    // A zero count is enough to empty the ring, since reads are bounded by it; the old samples can
    // stay.
    e.quadrosHistorico = 0;
    e.quadrosTransicao = 0;
    e.posicaoTransicao = 0;
}

int ProcessadorTempoPitch::latencia() const
{
    const EstadoTempoPitch& e = *m_estado;
    // Input latency is divided by the ratio to become output frames: 2400 in and 2400 out at 1.25
    // give 2400 + 1920 = 4320.
    return arredondar(e.atual->latenciaSaida() + e.atual->latenciaEntrada() / e.razao);
}

void ProcessadorTempoPitch::definirPreservarFormantes(bool preservar)
{
    m_estado->formantesPedido = preservar;
}

void ProcessadorTempoPitch::processar(const float* entrada, int quadrosEntrada, float* saida,
                                      int quadrosSaida)
{
    if (quadrosEntrada < 0 || quadrosSaida <= 0)
        return;
    EstadoTempoPitch& e = *m_estado;
    // This must run before the new block is split into e.entrada, which it uses as scratch space.
    // The ring does not yet contain this block either, so proximo hears it once, further down.
    e.prepararTrocaFormantes();
    crescer(e.entrada, quadrosEntrada);
    crescer(e.saida, quadrosSaida);
    crescer(e.saidaTroca, quadrosSaida);

    float* esquerda = e.entrada[0].data();
    float* direita = e.entrada[1].data();
    for (int j = 0; j < quadrosEntrada; ++j) {
        esquerda[j] = entrada[2 * j];
        direita[j] = entrada[2 * j + 1];
    }
    const float* in[2] = {esquerda, direita};
    float* out[2] = {e.saida[0].data(), e.saida[1].data()};
    e.atual->processar(in, quadrosEntrada, out, quadrosSaida);

    if (e.proximo) {
        float* troca[2] = {e.saidaTroca[0].data(), e.saidaTroca[1].data()};
        e.proximo->processar(in, quadrosEntrada, troca, quadrosSaida);
        e.misturarTransicao(quadrosSaida);
        e.posicaoTransicao += quadrosSaida;
        if (e.posicaoTransicao >= e.quadrosTransicao) {
            // By now the weight has reached 1, so the output already comes from proximo alone and
            // the swap makes no jump.
            std::swap(e.atual, e.proximo);
            e.proximo.reset();
            e.formantesAtual = e.formantesAlvo;
        }
    }

    // Anel de histórico: só os últimos C quadros importam.
    const int capacidade = static_cast<int>(e.historico[0].size());
    // A block longer than the ring keeps its tail, and the position moves as if the skipped frames
    // had been written. With capacity 1000, position 200 and 2500 frames, copying starts at input
    // frame 1500 and ring position 700.
    const int novos = std::min(quadrosEntrada, capacidade);
    int origem = quadrosEntrada - novos;
    int pos = (e.posicaoHistorico + (quadrosEntrada - novos)) % capacidade;
    int restante = novos;
    while (restante > 0) {
        const int trecho = std::min(restante, capacidade - pos);
        for (int c = 0; c < 2; ++c)
            std::memcpy(e.historico[c].data() + pos, e.entrada[c].data() + origem,
                        sizeof(float) * trecho);
        pos = (pos + trecho) % capacidade;
        origem += trecho;
        restante -= trecho;
    }
    e.posicaoHistorico = pos;
    e.quadrosHistorico = std::min(e.quadrosHistorico + quadrosEntrada, capacidade);

    const float* l = e.saida[0].data();
    const float* r = e.saida[1].data();
    for (int j = 0; j < quadrosSaida; ++j) {
        saida[2 * j] = l[j];
        saida[2 * j + 1] = r[j];
    }
}
