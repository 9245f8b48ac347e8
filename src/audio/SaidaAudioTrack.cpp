/*
 * Applies volume, clip volume, pan and mute to stereo float blocks and measures their peaks. The
 * setters only change the ingredients and call atualizarGanho, which derives one target gain per
 * side; processarAmostras then moves the current gains towards those targets frame by frame. Both
 * entry points, the copying one and the in-place one, pass through the same format check and the
 * same loop. The gains and the held peaks carry over from one block to the next, so blocks have to
 * arrive in playback order.
 */
#include "audio/SaidaAudioTrack.h"

#include "audio/NivelMedidor.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

qint64 relogioMonotonico()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Intervalo mínimo entre dois niveisAlterados.
constexpr qint64 intervaloNiveisNs = 15'000'000;

} // namespace

SaidaAudioTrack::SaidaAudioTrack(int volume, QObject* parent, const QAudioFormat& formato)
    : QObject(parent)
    , m_formato(formato)
    , m_relogio(relogioMonotonico)
    , m_ganhoVolume(ganhoDeVolume(volume))
    , m_ganhoAtualEsquerdo(m_ganhoVolume)
    , m_ganhoAtualDireito(m_ganhoVolume)
    , m_ganhoAlvoEsquerdo(m_ganhoVolume)
    , m_ganhoAlvoDireito(m_ganhoVolume)
{
}

SaidaAudioTrack::~SaidaAudioTrack() = default;

double SaidaAudioTrack::ganhoDeVolume(int decimosDb)
{
    // 0 gives 1.0, 60 gives about 1.995 and -600 gives 0.001; -601 drops to exact zero, which the
    // silent path in processarAmostras depends on.
    return decimosDb >= -600 ? std::pow(10.0, decimosDb / 200.0) : 0.0;
}

void SaidaAudioTrack::atualizarGanho()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const double a = m_mute ? 0.0 : m_ganhoVolume * m_fatorClipe;
    // O pan só atenua o lado oposto: no centro os dois lados ficam com ganho cheio.
    m_ganhoAlvoEsquerdo = m_pan > 0 ? a * std::sqrt(1.0 - m_pan / 100.0) : a;
    // With pan = -50 the right side gets a * sqrt(0.5), about 0.707 of the gain, while the left
    // keeps a. The clamp in definirPan keeps the root's argument from going negative.
    m_ganhoAlvoDireito = m_pan < 0 ? a * std::sqrt(1.0 + m_pan / 100.0) : a;
    if (!m_processou) {
        // Nada soou ainda: não há de onde deslizar.
        m_ganhoAtualEsquerdo = m_ganhoAlvoEsquerdo;
        m_ganhoAtualDireito = m_ganhoAlvoDireito;
    }
}

void SaidaAudioTrack::definirVolume(int decimosDb)
{
    m_ganhoVolume = ganhoDeVolume(decimosDb);
    atualizarGanho();
}

void SaidaAudioTrack::definirPan(int pan)
{
    m_pan = std::clamp(pan, -100, 100);
    atualizarGanho();
}

void SaidaAudioTrack::definirMute(bool mute)
{
    m_mute = mute;
    atualizarGanho();
}

void SaidaAudioTrack::definirVolumeClipe(int decimosDb)
{
    // Multiplies the track volume instead of replacing it: two settings of -60 give 0.501 * 0.501,
    // about 0.251, the same as a single -120.
    m_fatorClipe = ganhoDeVolume(decimosDb);
    atualizarGanho();
}

void SaidaAudioTrack::desativar()
{
    m_desativada = true;
}

void SaidaAudioTrack::definirRelogio(Relogio relogio)
{
    // An empty function brings back the steady clock, so m_relogio can be called without a check.
    m_relogio = relogio ? std::move(relogio) : Relogio(relogioMonotonico);
}

// Compares the block with the configured format and also requires that format to be stereo float,
// since the sample loop indexes two floats per frame. processarNoLugar passes m_formato itself, so
// there only the second requirement can fail.
bool SaidaAudioTrack::formatoAceito(const QAudioFormat& formatoBloco)
{
    const bool aceito = formatoBloco.sampleRate() == m_formato.sampleRate()
                        && formatoBloco.channelCount() == m_formato.channelCount()
                        && formatoBloco.sampleFormat() == m_formato.sampleFormat()
                        && m_formato.sampleFormat() == QAudioFormat::Float
                        && m_formato.channelCount() == 2;
    if (!aceito) {
        // Desativada de vez: a posição dela na mixagem fica muda pelo resto da
        // reprodução e o erro sai uma única vez.
        m_desativada = true;
        emit erro(QStringLiteral("O decodificador não forneceu o formato estéreo solicitado."));
    }
    return aceito;
}

QAudioBuffer SaidaAudioTrack::processar(const QAudioBuffer& bloco)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_desativada || !bloco.isValid() || bloco.frameCount() <= 0)
        return {};
    if (!formatoAceito(bloco.format()))
        return {};

    const qsizetype quadros = bloco.frameCount();
    // The copy keeps the start time of the source block, so its place in the stream is not lost.
    QAudioBuffer copia(static_cast<int>(quadros), bloco.format(), bloco.startTime());
    processarAmostras(bloco.constData<float>(), copia.data<float>(), quadros);
    emit audioProcessado(copia);
    return copia;
}

bool SaidaAudioTrack::processarNoLugar(float* amostras, qsizetype quadros)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_desativada || !amostras || quadros <= 0)
        return false;
    if (!formatoAceito(m_formato))
        return false;
    processarAmostras(amostras, amostras, quadros);
    return true;
}

void SaidaAudioTrack::processarAmostras(const float* entrada, float* saida, qsizetype quadros)
{
    // From here on atualizarGanho moves only the targets, and a change of volume, pan or mute is
    // heard as a ramp.
    m_processou = true;

    float cE = 0.0f;
    float cD = 0.0f;
    // The input peak needs its own pass before the gain loop, because in-place processing
    // overwrites the input there.
    for (qsizetype i = 0; i < quadros; ++i) {
        cE = std::max(cE, std::fabs(entrada[2 * i]));
        cD = std::max(cD, std::fabs(entrada[2 * i + 1]));
    }

    // O pico estimado ignora o mute de propósito.
    const double a = m_ganhoVolume * m_fatorClipe;
    const double fE = m_pan <= 0 ? 1.0 : std::sqrt(1.0 - m_pan / 100.0);
    const double fD = m_pan >= 0 ? 1.0 : std::sqrt(1.0 + m_pan / 100.0);
    m_picoEstimadoEsquerdo = float(fE * a) * cE;
    m_picoEstimadoDireito = float(fD * a) * cD;

    float oE = 0.0f;
    float oD = 0.0f;
    if (m_ganhoAtualEsquerdo != 0.0 || m_ganhoAtualDireito != 0.0
        || m_ganhoAlvoEsquerdo != 0.0 || m_ganhoAlvoDireito != 0.0) {
        // Rampa de um polo com constante de tempo de 10 ms (taxa / 100 quadros).
        const double k = 1.0 / std::max(1, m_formato.sampleRate() / 100);
        for (qsizetype i = 0; i < quadros; ++i) {
            if (m_ganhoAtualEsquerdo != m_ganhoAlvoEsquerdo) {
                // Each frame covers a fraction k of the remaining distance: at 48000 Hz k is
                // 1/480, so about 63% of a step is done after 480 frames. The curve alone would
                // only approach the target, so the snap below 1e-5 ends the ramp and lets a muted
                // side reach exact zero.
                m_ganhoAtualEsquerdo += (m_ganhoAlvoEsquerdo - m_ganhoAtualEsquerdo) * k;
                if (std::fabs(m_ganhoAlvoEsquerdo - m_ganhoAtualEsquerdo) < 1e-5)
                    m_ganhoAtualEsquerdo = m_ganhoAlvoEsquerdo;
            }
            if (m_ganhoAtualDireito != m_ganhoAlvoDireito) {
                m_ganhoAtualDireito += (m_ganhoAlvoDireito - m_ganhoAtualDireito) * k;
                if (std::fabs(m_ganhoAlvoDireito - m_ganhoAtualDireito) < 1e-5)
                    m_ganhoAtualDireito = m_ganhoAlvoDireito;
            }
            const float esquerdo = entrada[2 * i] * float(m_ganhoAtualEsquerdo);
            const float direito = entrada[2 * i + 1] * float(m_ganhoAtualDireito);
            saida[2 * i] = esquerdo;
            saida[2 * i + 1] = direito;
            oE = std::max(oE, std::fabs(esquerdo));
            oD = std::max(oD, std::fabs(direito));
        }
    } else {
        // With current and target gains all zero there is nothing to ramp, but the output must
        // still be written, as it may hold the input samples or a new buffer.
        std::fill(saida, saida + 2 * quadros, 0.0f);
    }

    m_picoBlocoEsquerdo = oE;
    m_picoBlocoDireito = oD;
    m_picoRetidoEsquerdo = std::max(m_picoRetidoEsquerdo, oE);
    m_picoRetidoDireito = std::max(m_picoRetidoDireito, oD);

    // Sinais de nível limitados a um a cada 15 ms, levando os picos retidos
    // desde o anterior, para que nenhum pico se perca entre dois sinais.
    const qint64 agora = m_relogio();
    // The first block emits at once; later ones wait until more than 15 ms have passed on the
    // clock.
    if (!m_relogioNiveisAtivo || agora - m_inicioRelogioNiveis > intervaloNiveisNs) {
        m_relogioNiveisAtivo = true;
        m_inicioRelogioNiveis = agora;
        emit niveisAlterados(nivelParaMedidor(m_picoRetidoEsquerdo),
                             nivelParaMedidor(m_picoRetidoDireito));
        // Cleared only after a signal, so a peak from a block that emitted nothing stays held for
        // the next one.
        m_picoRetidoEsquerdo = 0.0f;
        m_picoRetidoDireito = 0.0f;
    }
}
