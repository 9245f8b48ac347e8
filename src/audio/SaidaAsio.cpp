/*
 * Feeds interleaved float frames to a PortAudio-style output stream through a lock-free ring with
 * one writer and one reader. `escrever` copies frames in and advances the written counter, while
 * the driver's `callbackStream` copies them out and advances the read counter. For each block it
 * delivers, the callback also tries to log position, length and DAC time in a second small ring,
 * from which `quadroReproduzido` works out the frame being heard. `abrir` sizes the ring before
 * starting the stream, and `fechar` drops the stream before freeing the ring, because the callback
 * uses that memory.
 */
#include "audio/SaidaAsio.h"

#include "audio/DispositivoAsio.h"
#include "audio/ParametrosAudio.h"
#include "audio/TemposMotor.h"
#include "platform/HostAudio.h"
#include "platform/RelogioMs.h"
#include "platform/StreamSaida.h"
#include "platform/TextoErroPortAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace {

// Slots in the block log. Its two indices only grow and are reduced modulo this value, so their
// difference is the number of unread records.
constexpr std::uint64_t registrosTabela = 128;

// Acima disso o anel (8 buffers) viraria centenas de megabytes; nenhum driver pede tanto.
constexpr int bufferMaximo = 65536;

} // namespace

SaidaAsio::SaidaAsio() = default;

SaidaAsio::~SaidaAsio()
{
    fechar();
}

// Undoes whatever `abrir` had set up so far, so each failing step can return in one statement and
// leave the object closed. The return value is always false.
bool SaidaAsio::falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    fechar();
    return false;
}

void SaidaAsio::prepararAnel(const ParametrosAudio& p, int canais)
{
    // The ring holds one second or 8 buffers, whichever is larger: at 48000 Hz a buffer of 512
    // gives 48000 frames, and one of 8192 gives 65536.
    m_capacidade = std::max<std::int64_t>(p.taxa, 8 * static_cast<std::int64_t>(p.buffer));
    // At least one whole buffer must be queued before playback starts or resumes, however short
    // the configured time is.
    m_limiarPreparo = std::max<std::int64_t>(p.buffer, TemposMotor::quadrosEm(p.taxa, TemposMotor::preparoAsioUs));
    m_anel.assign(static_cast<std::size_t>(m_capacidade) * static_cast<std::size_t>(canais), 0.0f);
    m_taxa = p.taxa;
    // No ReaRoute a falta de callbacks não indica falha: a vigia de silêncio fica desligada.
    m_vigiaAtiva = !p.driver.contains(QLatin1String("ReaRoute"), Qt::CaseInsensitive);
    // Silence tolerated before `ativo` reports false: four buffers in milliseconds, but never
    // under 3000. With 512 frames at 48000 Hz that is 42, raised to 3000; with 65536 at 44100 Hz
    // it is 5944.
    m_vigiaMs = static_cast<int>(std::max<std::int64_t>(
        3000, static_cast<std::int64_t>(p.buffer) * 4000 / static_cast<std::int64_t>(p.taxa)));
    zerarContadores();
}

void SaidaAsio::zerarContadores()
{
    // Só com o stream parado ou ausente: o callback não corre ao mesmo tempo.
    m_quadrosEscritos.store(0);
    m_quadrosLidos.store(0);
    m_subfluxos.store(0);
    m_indiceEscritaTabela.store(0);
    m_indiceLeituraTabela.store(0);
    m_ultimoRegistro = RegistroTempoStream{};
    m_ultimoQuadroAudivel = 0;
    m_preparando = true;
    // Counting from now gives a new stream the full watchdog period to make its first callback.
    m_ultimoCallbackMs.store(relogioMs(), std::memory_order_relaxed);
    m_latenciaNs.store(0, std::memory_order_relaxed);
}

// Builds the ring and channel list with no stream behind them, so `escrever` and the counters work
// without a device. Invalid arguments leave the object closed, with capacity 0.
void SaidaAsio::abrirSemDispositivo(const ParametrosAudio& parametros, int canais)
{
    fechar();
    if (canais <= 0 || parametros.taxa <= 0 || parametros.buffer <= 0 || parametros.buffer > bufferMaximo)
        return;
    for (int c = 0; c < canais; ++c)
        m_seletoresCanais.push_back(c);
    prepararAnel(parametros, canais);
}

bool SaidaAsio::abrir(const ParametrosAudio& p, QString* erro)
{
    fechar();

    const PaError inicio = Pa_Initialize();
    if (inicio != paNoError)
        return falhar(erro, textoErroPortAudio(inicio));
    m_portAudioIniciado = true;

    const PaDeviceIndex dispositivo = indiceDispositivoAsio(p.driver);
    if (dispositivo < 0)
        return falhar(erro, QStringLiteral("Selecione uma interface ASIO em Configuração > Áudio."));
    const PaDeviceInfo* info = Pa_GetDeviceInfo(dispositivo);
    const int canaisDispositivo = info->maxOutputChannels;

    // A stereo entry names the first channel of a pair, so both are checked: on an 8-channel
    // device, 6 passes (6 and 7) and 7 fails because it needs 8. The set merges channels used
    // twice.
    std::set<int> usados(p.mono.cbegin(), p.mono.cend());
    for (int s : p.stereo) {
        usados.insert(s);
        usados.insert(s + 1);
    }
    for (int c : usados)
        if (c < 0 || c >= canaisDispositivo)
            return falhar(erro, QStringLiteral("Os canais da interface mudaram. Revise a configuração de áudio."));

    // Todos os canais de saída são abertos, usados ou não: a posição de um canal no
    // quadro é o próprio número dele.
    for (int c = 0; c < canaisDispositivo; ++c)
        m_seletoresCanais.push_back(c);

    if (usados.empty() || p.taxa <= 0 || p.buffer <= 0 || p.buffer > bufferMaximo)
        return falhar(erro, QStringLiteral("Ative ao menos uma saída e selecione taxa e buffer válidos."));

    PaStreamParameters saida{};
    saida.device = dispositivo;
    saida.channelCount = static_cast<int>(m_seletoresCanais.size());
    saida.sampleFormat = paFloat32;
    saida.suggestedLatency = info->defaultHighOutputLatency;
    saida.hostApiSpecificStreamInfo = const_cast<void*>(HostAudio::infoCanaisStream());

    const PaError formato = Pa_IsFormatSupported(nullptr, &saida, p.taxa);
    if (formato != paFormatIsSupported)
        return falhar(erro, textoErroPortAudio(formato));

    // Must come before the stream exists: the callback receives `this` and reads the ring, the
    // channel list and the counters without locks.
    prepararAnel(p, saida.channelCount);

    PaError abertura = paNoError;
    m_stream = HostAudio::abrirStreamSaida(dispositivo, saida, p.taxa, static_cast<unsigned long>(p.buffer),
                                           &SaidaAsio::callbackStream, this, &abertura);
    if (!m_stream)
        return falhar(erro, textoErroPortAudio(abertura));

    const PaError ajuste = HostAudio::ajustarTaxaStream(*m_stream, p.taxa);
    if (ajuste != paNoError)
        return falhar(erro, QStringLiteral("Nao foi possivel ajustar a taxa ASIO: ") + textoErroPortAudio(ajuste));

    // The ring sizes and the playback position are computed from the requested rate, so a stream
    // running at another rate is refused. Half a hertz allows for rounding.
    if (std::fabs(m_stream->taxa() - p.taxa) > 0.5)
        return falhar(erro, QStringLiteral("A taxa ASIO diverge da taxa do mixer. Revise a interface de audio."));

    const PaError partida = m_stream->iniciar();
    if (partida != paNoError)
        return falhar(erro, textoErroPortAudio(partida));
    // Um stream que não é do PortAudio não precisa dele aberto: solto agora, um
    // servidor JACK que cair não deixa o PortAudio preso a ele.
    if (!m_stream->usaPortAudio()) {
        Pa_Terminate();
        m_portAudioIniciado = false;
    }
    return true;
}

void SaidaAsio::fechar()
{
    // The stream goes first, while PortAudio is still initialised and the ring is still allocated.
    if (m_stream) {
        // Perdido (o servidor caiu), o stream só é solto: não há callback para parar.
        if (!m_stream->perdido())
            m_stream->abortar();
        m_stream.reset();
    }
    if (m_portAudioIniciado) {
        Pa_Terminate();
        m_portAudioIniciado = false;
    }
    // Swapping with an empty vector gives the memory back, which `clear` would not do.
    std::vector<float>().swap(m_anel);
    m_seletoresCanais.clear();
    // Capacity 0 marks the closed state: `escrever` refuses data and `quadroReproduzido` returns
    // 0.
    m_capacidade = 0;
    m_quadrosEscritos.store(0);
    m_quadrosLidos.store(0);
    m_latenciaNs.store(0, std::memory_order_relaxed);
}

bool SaidaAsio::reiniciar()
{
    if (!m_stream || m_stream->perdido())
        return false;
    // The callback has to be stopped before the counters are reset. Zeroing them also discards
    // whatever was still queued, and the ring must fill to the threshold again before sound
    // returns.
    if (m_stream->abortar() != paNoError)
        return false;
    zerarContadores();
    return m_stream->iniciar() == paNoError;
}

bool SaidaAsio::escrever(const float* dados, int quadros)
{
    // All or nothing: if the whole block does not fit, no frame is written and the caller has to
    // offer it again.
    if (m_capacidade == 0 || quadros <= 0 || espacoLivre() < quadros)
        return false;
    const std::size_t canais = m_seletoresCanais.size();
    // Só esta thread escreve quadrosEscritos.
    const std::uint64_t w = m_quadrosEscritos.load(std::memory_order_relaxed);
    const std::uint64_t slot = w % static_cast<std::uint64_t>(m_capacidade);
    // Frames up to the end of the ring; the rest wraps to its start. With capacity 48000, w =
    // 47900 and 256 frames, 100 go at slot 47900 and 156 at slot 0.
    const std::uint64_t primeiro = std::min<std::uint64_t>(quadros, m_capacidade - slot);
    std::memcpy(m_anel.data() + slot * canais, dados, primeiro * canais * sizeof(float));
    if (primeiro < static_cast<std::uint64_t>(quadros))
        std::memcpy(m_anel.data(), dados + primeiro * canais, (quadros - primeiro) * canais * sizeof(float));
    // Publica depois da cópia: o callback lê com acquire antes de copiar.
    m_quadrosEscritos.store(w + quadros, std::memory_order_release);
    return true;
}

int SaidaAsio::espacoLivre() const
{
    const std::uint64_t lidos = m_quadrosLidos.load(std::memory_order_acquire);
    const std::uint64_t escritos = m_quadrosEscritos.load(std::memory_order_relaxed);
    // The unsigned difference wraps and the signed cast makes it negative: capacity 48000, 1000
    // read and 3000 written give 48000 - 2000 = 46000.
    return static_cast<int>(m_capacidade + static_cast<std::int64_t>(lidos - escritos));
}

int SaidaAsio::quadrosEnfileirados() const
{
    const std::uint64_t lidos = m_quadrosLidos.load(std::memory_order_acquire);
    const std::uint64_t escritos = m_quadrosEscritos.load(std::memory_order_relaxed);
    return static_cast<int>(escritos - lidos);
}

quint64 SaidaAsio::quadrosEscritos() const
{
    return m_quadrosEscritos.load(std::memory_order_relaxed);
}

quint64 SaidaAsio::subfluxos() const
{
    return m_subfluxos.load(std::memory_order_relaxed);
}

int SaidaAsio::indiceCanal(int canal) const
{
    const auto it = std::find(m_seletoresCanais.cbegin(), m_seletoresCanais.cend(), canal);
    return it == m_seletoresCanais.cend() ? -1 : static_cast<int>(it - m_seletoresCanais.cbegin());
}

// Estimates the audible frame from the newest block whose DAC time has passed. It updates plain
// members as it goes, so calls must not overlap.
quint64 SaidaAsio::quadroReproduzido()
{
    if (m_capacidade == 0)
        return 0;
    double t = 0.0;
    if (m_fonteTempo)
        t = m_fonteTempo();
    else if (m_stream)
        t = m_stream->tempo();
    else
        return 0;

    // Acquire: o conteúdo do registro foi escrito antes do índice.
    const std::uint64_t escrita = m_indiceEscritaTabela.load(std::memory_order_acquire);
    std::uint64_t leitura = m_indiceLeituraTabela.load(std::memory_order_relaxed);
    // Several blocks may have become audible since the last call; only the latest is kept, and
    // those still in the future stay in the log.
    while (leitura < escrita && t >= m_tabelaTempos[leitura % registrosTabela].outputBufferDacTime) {
        m_ultimoRegistro = m_tabelaTempos[leitura % registrosTabela];
        ++leitura;
    }
    // Release: o callback só reaproveita a posição depois de ela ter sido lida.
    m_indiceLeituraTabela.store(leitura, std::memory_order_release);

    // Zero frames means no block has become audible since the counters were reset, as the callback
    // logs only non-empty blocks.
    if (m_ultimoRegistro.quadros != 0) {
        const double decorrido = std::max(0.0, t - m_ultimoRegistro.outputBufferDacTime);
        // The advance stops at the end of the block, so the position does not run on when
        // callbacks cease. For a block at 4800 with 512 frames at 48000 Hz, 5 ms gives 5040, and
        // 20 ms would be 960 but is held to 512, giving 5312.
        const double avanco = std::min(static_cast<double>(m_ultimoRegistro.quadros), m_taxa * decorrido);
        const std::uint64_t candidato = m_ultimoRegistro.posicao + static_cast<std::uint64_t>(avanco);
        // Keeps the position from moving backwards when a new estimate falls slightly behind the
        // previous one.
        m_ultimoQuadroAudivel = std::max(m_ultimoQuadroAudivel, candidato);
    }
    return m_ultimoQuadroAudivel;
}

double SaidaAsio::latenciaSaida() const
{
    return double(m_latenciaNs.load(std::memory_order_relaxed)) * 1e-9;
}

bool SaidaAsio::ativo() const
{
    // Zero and negative results both count as inactive.
    if (!m_stream || m_stream->ativo() < 1)
        return false;
    if (!m_vigiaAtiva)
        return true;
    return relogioMs() - m_ultimoCallbackMs.load(std::memory_order_relaxed) < m_vigiaMs;
}

// A source set here takes precedence over the stream's clock and lets `quadroReproduzido` work
// with no stream. It must use the same time base as the logged DAC times.
void SaidaAsio::definirFonteTempo(std::function<double()> fonte)
{
    m_fonteTempo = std::move(fonte);
}

void SaidaAsio::definirSondaCallback(void (*sonda)(void*), void* contexto)
{
    m_sonda = sonda;
    m_contextoSonda = contexto;
}

// Thread do driver: sem trava, sem alocação, sem chamada ao sistema; um preenchimento
// e no máximo duas cópias.
int SaidaAsio::callbackStream(const void* entrada, void* saida, unsigned long quadros,
                              const PaStreamCallbackTimeInfo* tempo, PaStreamCallbackFlags flags, void* dados)
{
    Q_UNUSED(entrada);
    auto* s = static_cast<SaidaAsio*>(dados);
    if (s->m_sonda)
        s->m_sonda(s->m_contextoSonda);
    s->m_ultimoCallbackMs.store(relogioMs(), std::memory_order_relaxed);
    // Valor solto, lido sem ordem com o resto: relaxed basta.
    if (tempo && tempo->outputBufferDacTime > tempo->currentTime)
        s->m_latenciaNs.store(std::llround((tempo->outputBufferDacTime - tempo->currentTime) * 1e9),
                              std::memory_order_relaxed);

    // Só o callback escreve quadrosLidos.
    const std::uint64_t r = s->m_quadrosLidos.load(std::memory_order_relaxed);
    // Underflows flagged before the first frame has been consumed are not counted, since nothing
    // was playing yet.
    if ((flags & paOutputUnderflow) && r != 0)
        s->m_subfluxos.fetch_add(1, std::memory_order_relaxed);

    const std::size_t canais = s->m_seletoresCanais.size();
    float* destino = static_cast<float*>(saida);
    // Silence goes in first, so the early returns and a partly filled block leave no stale samples
    // in the driver's buffer.
    std::fill_n(destino, quadros * canais, 0.0f);
    if (s->m_capacidade == 0)
        return paContinue;

    // Acquire: os quadros publicados já estão no anel.
    const std::uint64_t w = s->m_quadrosEscritos.load(std::memory_order_acquire);
    const std::uint64_t enfileirados = w - r;
    // While priming, queued frames stay untouched and the silence is not counted as an underflow
    // here.
    if (s->m_preparando && enfileirados < static_cast<std::uint64_t>(s->m_limiarPreparo))
        return paContinue;

    const std::uint64_t n = std::min<std::uint64_t>(enfileirados, quadros);
    s->m_preparando = false;
    const std::uint64_t capacidade = static_cast<std::uint64_t>(s->m_capacidade);
    const std::uint64_t slot = r % capacidade;
    const std::uint64_t primeiro = std::min(n, capacidade - slot);
    const float* anel = s->m_anel.data();
    std::memcpy(destino, anel + slot * canais, primeiro * canais * sizeof(float));
    if (primeiro < n)
        std::memcpy(destino + primeiro * canais, anel, (n - primeiro) * canais * sizeof(float));

    if (n > 0) {
        const std::uint64_t escrita = s->m_indiceEscritaTabela.load(std::memory_order_relaxed);
        // Acquire: a posição que vai ser sobrescrita já foi lida por quadroReproduzido.
        const std::uint64_t leitura = s->m_indiceLeituraTabela.load(std::memory_order_acquire);
        // With the log full the record is dropped but the audio still goes out; the position then
        // relies on the neighbouring records.
        if (escrita - leitura < registrosTabela) {
            s->m_tabelaTempos[escrita % registrosTabela] =
                RegistroTempoStream{r, n, tempo ? tempo->outputBufferDacTime : 0.0};
            s->m_indiceEscritaTabela.store(escrita + 1, std::memory_order_release);
        }
    }

    // Release: libera os quadros lidos para escrever de novo.
    s->m_quadrosLidos.store(r + n, std::memory_order_release);
    // The queue ran short: with 200 frames for a request of 512, the last 312 stay silent. Priming
    // again makes playback wait for the threshold instead of stuttering on each small write.
    if (n < quadros) {
        s->m_subfluxos.fetch_add(1, std::memory_order_relaxed);
        s->m_preparando = true;
    }
    return paContinue;
}
