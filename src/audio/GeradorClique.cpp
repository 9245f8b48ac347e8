#include "audio/GeradorClique.h"

#include "audio/Compasso.h"
#include "audio/TemposMotor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Taxa usada nas contas: um formato sem taxa não pode dividir por zero.
int taxaDe(const QAudioFormat& formato)
{
    return std::max(1, formato.sampleRate());
}

// Capacidade inicial das batidas: cobre blocos de até um segundo no andamento
// e na unidade de tempo máximos, para que o regime nunca aloque.
constexpr std::size_t capacidadeInicialBatidas = 256;

} // namespace

GeradorClique::GeradorClique(const QAudioFormat& formato)
    : m_formato(formato)
{
    const int taxa = taxaDe(formato);
    const int n = static_cast<int>(std::max<qint64>(2, qint64(12) * taxa / 1000));
    m_cliqueNormal.resize(n);
    m_cliqueAcento.resize(n);
    // Sintetizados uma vez: ataque linear de 0,5 ms e queda quadrática até 0
    // na última amostra, para que o clique não estale nem no início nem no fim.
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / taxa;
        const double queda = 1.0 - double(i) / (n - 1);
        const double envelope = queda * queda * std::min(1.0, t / 0.0005) * 0.9;
        m_cliqueNormal[i] = float(std::sin(2.0 * std::numbers::pi * 1200.0 * t) * envelope);
        m_cliqueAcento[i] = float(std::sin(2.0 * std::numbers::pi * 1800.0 * t) * envelope);
    }
    m_batidas.reserve(capacidadeInicialBatidas);
}

double GeradorClique::nivelClique()
{
    static const double nivel = std::pow(10.0, -3.0 / 20.0);
    return nivel;
}

void GeradorClique::definirAtivo(bool ativo)
{
    m_ativo = ativo;
}

void GeradorClique::definirDobrado(bool dobrado)
{
    m_dobrado = dobrado;
}

bool GeradorClique::definirAndamento(double bpm)
{
    if (!std::isfinite(bpm))
        return false;
    if (TemposMotor::andamentoValido(bpm))
        m_andamento = bpm;
    return true;
}

bool GeradorClique::definirCompasso(const QString& texto)
{
    const std::optional<Compasso> lido = lerCompasso(texto);
    if (!lido)
        return false;
    m_temposPorCompasso = lido->temposPorCompasso;
    m_unidadeTempo = lido->unidadeTempo;
    m_proximoTempo %= m_temposPorCompasso;
    return true;
}

qint64 GeradorClique::quadrosAteTempo(double alvo) const
{
    if (!std::isfinite(alvo))
        alvo = 0.0;
    double d = (alvo - std::floor(alvo)) - (m_fase - std::floor(m_fase));
    if (d < -1e-9) {
        // Com fase >= 1 o próximo tempo começa já no próximo quadro, com a
        // fase que passou do limite; qualquer alvo anterior a ela é alcançado
        // ali, não um tempo inteiro depois.
        d = m_fase >= 1.0 ? 0.0 : d + 1.0;
    }
    const double f = std::round(d * TemposMotor::quadrosPorTempo(taxaDe(m_formato), m_andamento, m_unidadeTempo));
    return f < 0.0 ? 0 : static_cast<qint64>(f);
}

QAudioBuffer GeradorClique::gerarBloco(int quadros)
{
    if (quadros <= 0) {
        m_batidas.clear();
        return {};
    }
    QAudioBuffer bloco(quadros, m_formato);
    const bool estereoFloat = bloco.isValid()
                              && m_formato.sampleFormat() == QAudioFormat::Float
                              && m_formato.channelCount() == 2;
    // Fora do formato do motor o bloco fica mudo (já vem zerado), mas o
    // relógio de tempos anda do mesmo jeito.
    gerarBloco(estereoFloat ? bloco.data<float>() : nullptr, quadros);
    return bloco;
}

void GeradorClique::garantirCapacidadeBatidas(int quadros)
{
    const double k = TemposMotor::fasePorQuadro(taxaDe(m_formato), m_andamento, m_unidadeTempo);
    const auto maximo = static_cast<std::size_t>(std::ceil(quadros * k)) + 2;
    // Só um bloco maior que todos os anteriores chega a alocar.
    if (m_batidas.capacity() < maximo)
        m_batidas.reserve(maximo);
}

void GeradorClique::gerarBloco(float* destino, int quadros)
{
    m_batidas.clear();
    if (quadros <= 0)
        return;
    garantirCapacidadeBatidas(quadros);

    const double k = TemposMotor::fasePorQuadro(taxaDe(m_formato), m_andamento, m_unidadeTempo);
    const double g = nivelClique();
    const int n = static_cast<int>(m_cliqueNormal.size());
    const int tempos = m_temposPorCompasso;

    for (int i = 0; i < quadros; ++i) {
        if (m_fase >= 1.0) {
            m_fase -= std::floor(m_fase);
            const int b = m_proximoTempo;
            m_acento = m_dobrado ? (2 * b) % tempos == 0 : b == 0;
            if (b == 0)
                ++m_compasso;
            m_batidas.push_back({i, b + 1, m_compasso});
            m_proximoTempo = (b + 1) % tempos;
            m_posicaoClique = 0;
            m_meioTocado = false;
        }
        if (!m_meioTocado && m_fase >= 0.5) {
            m_meioTocado = true;
            if (m_dobrado) {
                const int p = (m_proximoTempo + tempos - 1) % tempos;
                m_acento = (2 * p + 1) % tempos == 0;
                m_posicaoClique = 0;
            }
        }
        float s = 0.0f;
        if (m_posicaoClique < n) {
            if (m_ativo)
                s = m_acento ? m_cliqueAcento[m_posicaoClique] : m_cliqueNormal[m_posicaoClique];
            ++m_posicaoClique;
        }
        if (destino) {
            const float v = float(double(s) * g);
            destino[2 * i] = v;
            destino[2 * i + 1] = v;
        }
        m_fase += k;
    }
}

void GeradorClique::posicionar(quint64 compasso, double tempo)
{
    if (!std::isfinite(tempo))
        tempo = 0.0;
    const double x = std::max(0.0, std::min(tempo, m_temposPorCompasso - 1e-9));
    const int i = static_cast<int>(std::floor(x));
    const double r = x - i;
    const bool naBatida = r < 1e-6;

    if (naBatida) {
        // O tempo 1 incrementa o compasso quando começa; por isso só ele
        // mantém c e os demais partem de c + 1 (compassos listados de 1).
        m_compasso = i == 0 ? compasso : compasso + 1;
        m_fase = 1.0;
        m_proximoTempo = i;
        m_meioTocado = false;
    } else {
        m_compasso = compasso + 1;
        m_fase = r;
        m_proximoTempo = (i + 1) % m_temposPorCompasso;
        m_meioTocado = r >= 0.5;
    }
    m_posicaoClique = static_cast<int>(m_cliqueNormal.size());
    m_batidas.clear();
}

void GeradorClique::saltarPara(quint64 compasso, double tempo)
{
    if (!std::isfinite(tempo))
        tempo = 0.0;
    const double inteiro = std::floor(tempo);
    const int i = static_cast<int>(std::clamp(inteiro, 0.0, double(m_temposPorCompasso - 1)));
    const bool naBatida = tempo - inteiro < 1e-6;

    if (naBatida) {
        m_fase = 1.0;
        m_proximoTempo = i;
    } else {
        m_proximoTempo = (i + 1) % m_temposPorCompasso;
    }
    if (naBatida && i == 0) {
        m_compasso = compasso;
        m_meioTocado = false;
    } else {
        m_compasso = compasso + 1;
        m_meioTocado = !naBatida && m_fase >= 0.5;
    }
    // O clique que está soando continua e as batidas do bloco ficam: o salto
    // cai entre dois blocos e o bus ainda pode lê-las.
}
