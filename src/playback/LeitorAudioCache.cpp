/*
 * Takes decoded blocks from a read-ahead stream and pushes them to one track of the bus, shifted
 * by the clip delay. alimentarBus is the loop: leading silence first, then stream blocks, until
 * the bus has enough or the stream ends. The file position, the pending silence and the finished
 * flag are shared by that loop, the delay setter and the jumps, which reset them together. A jump
 * may have a second stream prepared beside the current one, swapped in when the jump is played.
 * The free functions do this for many readers while grouping the blocking calls to the producers'
 * thread.
 */
#include "playback/LeitorAudioCache.h"

#include "audio/ArquivoAudioCache.h"
#include "audio/Arredondamento.h"
#include "audio/BusMasterAudio.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/FluxoPreparado.h"
#include "audio/TemposMotor.h"

#include <QAudioBuffer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr qint64 quadrosSilencioPorBloco = 2048;
// alimentarBus returns after this many blocks even if the bus would still take more.
constexpr int blocosPorPedido = 8;
constexpr int atrasoMaximoMs = 600000;

} // namespace

LeitorAudioCache::LeitorAudioCache(ReservaLeitor reserva, BusMasterAudio* bus, int coluna, qint64 quadroInicial,
                                   QObject* contextoProdutor, QObject* parent)
    : QObject(parent)
    , m_reserva(std::move(reserva))
    , m_bus(bus)
    , m_coluna(coluna)
    , m_quadroInicial(std::max<qint64>(0, quadroInicial))
    , m_quadroAtual(m_quadroInicial)
    , m_contextoProdutor(contextoProdutor)
{
    const qsizetype bytesPorQuadro = std::max(1, arquivo().formato.bytesPerFrame());
    m_silencio = QByteArray(static_cast<qsizetype>(quadrosSilencioPorBloco) * bytesPorQuadro, '\0');
}

LeitorAudioCache::LeitorAudioCache(std::shared_ptr<ArquivoAudioCache> arquivo, BusMasterAudio* bus, int coluna,
                                   qint64 quadroInicial, QObject* contextoProdutor, QObject* parent)
    : LeitorAudioCache(ReservaLeitor(std::move(arquivo)), bus, coluna, quadroInicial, contextoProdutor, parent)
{
}

LeitorAudioCache::~LeitorAudioCache()
{
    // Primeiro o fluxo: ele apaga o produtor, que também segura a entrada.
    m_fluxo.reset();
    m_reserva.soltar();
}

void LeitorAudioCache::definirRazaoTempo(double razao)
{
    // The ratio is given to a stream at construction and reposicionar does not carry it, so a
    // change is ignored once m_fluxo exists.
    if (TemposMotor::razaoTempoValida(razao) && !m_fluxo)
        m_razaoTempo = razao;
}

void LeitorAudioCache::definirAtraso(int atrasoMs)
{
    m_atrasoMs = std::clamp(atrasoMs, -atrasoMaximoMs, atrasoMaximoMs);
    // At 44100 Hz, a delay of 250 ms becomes 11025 frames, and -250 ms becomes -11025.
    m_atrasoQuadros =
        arredondarAfastandoDoZero(static_cast<double>(arquivo().formato.sampleRate()) * m_atrasoMs / 1000.0);
    // A prepared stream was positioned with the old delay and would start at the wrong frame.
    descartarSaltoPreparado();
    const qint64 inicio = m_quadroInicial - m_atrasoQuadros;
    // From initial frame 0, a delay of 11025 frames gives 11025 frames of silence and file
    // position 0; a delay of -11025 gives no silence and file position 11025.
    m_silencioRestante = std::max<qint64>(0, -inicio);
    m_quadroAtual = std::max<qint64>(0, inicio);
    m_terminado = false;
    reposicionarFluxo();
}

void LeitorAudioCache::definirSemitons(int semitons)
{
    semitons = std::clamp(semitons, -6, 6);
    // An unchanged value must not throw away the audio already read ahead.
    if (semitons == m_semitons)
        return;
    m_semitons = semitons;
    // A leitura preparada para um salto ficou com a transposição velha.
    descartarSaltoPreparado();
    // Do quadro logo após o último bloco tirado: o que já está no bus toca como estava.
    reposicionarFluxo();
}

void LeitorAudioCache::definirPreservarFormantes(bool preservar)
{
    if (preservar == m_preservarFormantes)
        return;
    m_preservarFormantes = preservar;
    // Both streams take this change in place; unlike a pitch change, it neither repositions the
    // current one nor drops the prepared one.
    if (m_fluxo)
        m_fluxo->definirPreservarFormantes(preservar);
    if (m_fluxoSalto)
        m_fluxoSalto->definirPreservarFormantes(preservar);
}

void LeitorAudioCache::definirLinhaMusica(int linha, bool transpoe)
{
    m_linhaMusica = linha;
    m_transpoe = transpoe;
}

void LeitorAudioCache::reposicionarFluxo()
{
    // Before the first stream there is nothing to move: novaLeitura picks up the current fields
    // later.
    if (m_fluxo)
        m_fluxo->reposicionar(m_semitons, m_quadroAtual, m_preservarFormantes);
}

void LeitorAudioCache::iniciarLeitura()
{
    iniciarLeitura(novaLeitura());
}

void LeitorAudioCache::iniciarLeitura(std::unique_ptr<FluxoPreparado> fluxo)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // A leitura anterior, se havia, cai só depois que a nova existe.
    m_fluxo = std::move(fluxo);
    // A partida espera menos de um arquivo que já está todo no cache.
    if (m_bus)
        m_bus->definirPreparoTrack(m_coluna, arquivo().terminado.load(std::memory_order_acquire)
                                                 ? TemposMotor::preparoTrackDecodificadaUs
                                                 : TemposMotor::preparoTrackDecodificandoUs);
    alimentarBus();
}

std::unique_ptr<FluxoPreparado> LeitorAudioCache::novaLeitura() const
{
    return std::make_unique<FluxoPreparado>(m_contextoProdutor, m_reserva.entrada(), m_quadroAtual, m_semitons,
                                            m_preservarFormantes, m_razaoTempo);
}

void LeitorAudioCache::aplicarPreservacaoFormantes(int coluna, bool preservar)
{
    if (coluna == m_coluna)
        definirPreservarFormantes(preservar);
}

void LeitorAudioCache::aplicarPitchMusica(int linha, int semitons)
{
    // Without the first test, a call with line -1 would match a reader that belongs to no song.
    if (m_linhaMusica < 0 || linha != m_linhaMusica)
        return;
    // A column that does not follow the song is put back to 0, not left at its current pitch.
    definirSemitons(m_transpoe ? semitons : 0);
}

std::unique_ptr<FluxoPreparado> LeitorAudioCache::reposicionarNaMusica(qint64 quadroMusica)
{
    std::unique_ptr<FluxoPreparado> velha;
    // A track that had already ended can play again after a jump backwards.
    m_terminado = false;
    // With a delay of 11025 frames, a jump to music frame 5000 leaves 6025 frames of silence and
    // starts the file at 0; a jump to 20000 leaves none and starts it at 8975.
    m_silencioRestante = std::max<qint64>(0, m_atrasoQuadros - quadroMusica);
    m_quadroAtual = std::max<qint64>(0, quadroMusica - m_atrasoQuadros);
    if (m_fluxoSalto && m_fluxo && m_quadroMusicaSalto == quadroMusica) {
        velha = std::exchange(m_fluxo, std::move(m_fluxoSalto));
    } else {
        // Without a stream prepared for this frame, the current one is moved in place and any
        // stale prepared one is returned for release. The result may be null.
        velha = std::move(m_fluxoSalto);
        reposicionarFluxo();
    }
    // m_fluxoSalto is empty after either branch, so its destination is cleared with it.
    m_quadroMusicaSalto = -1;
    return velha;
}

std::unique_ptr<FluxoPreparado> LeitorAudioCache::novaLeituraNaMusica(qint64 quadroMusica) const
{
    if (!m_fluxo)
        return nullptr;
    return std::make_unique<FluxoPreparado>(m_contextoProdutor, m_reserva.entrada(),
                                            std::max<qint64>(0, quadroMusica - m_atrasoQuadros), m_semitons,
                                            m_preservarFormantes, m_razaoTempo);
}

std::unique_ptr<FluxoPreparado> LeitorAudioCache::prepararSalto(qint64 quadroMusica,
                                                                 std::unique_ptr<FluxoPreparado> fluxo)
{
    std::unique_ptr<FluxoPreparado> velha = std::exchange(m_fluxoSalto, std::move(fluxo));
    // The destination is only valid along with a stream; a null one resets it to -1.
    m_quadroMusicaSalto = m_fluxoSalto ? quadroMusica : -1;
    return velha;
}

void LeitorAudioCache::descartarSaltoPreparado()
{
    m_fluxoSalto.reset();
    m_quadroMusicaSalto = -1;
}

bool LeitorAudioCache::saltoPreparadoPara(qint64 quadroMusica) const
{
    return m_fluxoSalto && m_quadroMusicaSalto == quadroMusica;
}

void LeitorAudioCache::atualizarDuracao()
{
    const qint64 duracao = arquivo().duracaoMs.load(std::memory_order_relaxed);
    // A duration of 0 or less is not usable yet, and one already seen needs no further work on the
    // bus.
    if (duracao <= 0 || duracao == m_duracaoVista)
        return;
    m_duracaoVista = duracao;
    // A file of 180000 ms at ratio 2 with a delay of 500 ms lasts 90000 + 500 = 90500 ms. The
    // floor of 1 covers a negative delay longer than the clip.
    const qint64 naLinhaTocada =
        std::max<qint64>(1, arredondarAfastandoDoZero(static_cast<double>(duracao) / m_razaoTempo) + m_atrasoMs);
    if (!m_bus->temTrack(m_coluna) || m_bus->duracaoTrackMs(m_coluna) == naLinhaTocada)
        return;
    m_bus->definirDuracaoTrackMs(m_coluna, naLinhaTocada);
    const qint64 musica = m_bus->maiorDuracaoTrackMs();
    // The song lasts as long as its longest track, and the signal goes out only when that value
    // changes.
    if (musica != m_bus->duracaoMusicaMs()) {
        m_bus->definirDuracaoMusicaMs(musica);
        emit m_bus->duracaoMusicaAlterada(musica);
    }
}

void LeitorAudioCache::alimentarBus()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // m_bus becomes null if the bus is destroyed; this test must come before atualizarDuracao,
    // which uses it directly.
    if (m_terminado || !m_fluxo || !m_bus)
        return;
    atualizarDuracao();

    const QString erro = m_fluxo->textoErro();
    if (!erro.isEmpty()) {
        // A track acaba; o bus deixa de esperar por ela e as outras seguem.
        m_terminado = true;
        m_bus->marcarFimTrack(m_coluna);
        // Depois de um salto a mesma falha volta da leitura nova: avisa uma vez só.
        if (erro != m_erroAvisado) {
            m_erroAvisado = erro;
            emit m_bus->aviso(QStringLiteral("Track %1: %2").arg(QString::number(m_coluna + 1), erro));
        }
        return;
    }

    const QAudioFormat& formato = arquivo().formato;
    const qint64 bytesPorQuadro = formato.bytesPerFrame();
    const qint64 limitePendente = m_bus->limitePendenteTrack(m_coluna);
    for (int i = 0; i < blocosPorPedido; ++i) {
        if (m_bus->falhou() || !m_bus->temTrack(m_coluna) || m_bus->fimTrack(m_coluna))
            return;
        // The queue is measured before each block, so the last one pushed may take it past the
        // limit.
        if (m_bus->bytesNaFila(m_coluna) >= limitePendente)
            return;
        if (m_silencioRestante > 0) {
            const qint64 quadros = std::min(m_silencioRestante, quadrosSilencioPorBloco);
            // Full blocks reuse m_silencio and only a shorter remainder allocates: 11025 frames go
            // out as five blocks of 2048 and one of 785.
            const QByteArray zeros = quadros == quadrosSilencioPorBloco
                                         ? m_silencio
                                         : QByteArray(static_cast<qsizetype>(quadros * bytesPorQuadro), '\0');
            m_silencioRestante -= quadros;
            m_bus->receberAudioTrack(m_coluna, QAudioBuffer(zeros, formato));
            continue;
        }
        const QByteArray bloco = m_fluxo->retirarBloco();
        if (bloco.isEmpty()) {
            // An empty block alone only means that the producer is behind; the track ends when the
            // stream also reports its end. Otherwise a later call tries again.
            if (m_fluxo->terminouLeitura()) {
                m_terminado = true;
                m_bus->marcarFimTrack(m_coluna);
            }
            return;
        }
        // Silence is not counted here: this is the file position from which a pitch change
        // restarts the stream.
        m_quadroAtual += bloco.size() / bytesPorQuadro;
        m_bus->receberAudioTrack(m_coluna, QAudioBuffer(bloco, formato));
    }
}

void soltarLeituras(QObject* contextoProdutor, std::vector<std::unique_ptr<FluxoPreparado>> leituras)
{
    // This also covers the null context that reposicionarLeitores passes when no reader is left
    // alive.
    if (leituras.empty())
        return;
    // Lá cada leitura apaga o seu produtor sem esperar.
    executarBloqueando(contextoProdutor, [&leituras] { leituras.clear(); });
}

std::vector<std::unique_ptr<FluxoPreparado>>
novasLeituras(const QList<LeitorAudioCache*>& leitores,
              const std::function<std::unique_ptr<FluxoPreparado>(const LeitorAudioCache&)>& nova)
{
    // Sized up front so that each stream lands at the index of its reader.
    std::vector<std::unique_ptr<FluxoPreparado>> fluxos(std::size_t(leitores.size()));
    if (!leitores.isEmpty()) {
        // The first reader's context serves for the whole list, so the readers must share the same
        // producer context.
        executarBloqueando(leitores.first()->contextoProdutor(), [&] {
            for (qsizetype i = 0; i < leitores.size(); ++i)
                fluxos[std::size_t(i)] = nova(*leitores.at(i));
        });
    }
    return fluxos;
}

void prepararSaltoLeitores(const QList<LeitorAudioCache*>& leitores, qint64 quadroMusica)
{
    QList<LeitorAudioCache*> faltam;
    for (LeitorAudioCache* leitor : leitores) {
        // Readers already prepared for this frame are skipped, so preparing early and again in
        // reposicionarLeitores does not redo the work.
        if (!leitor->saltoPreparadoPara(quadroMusica))
            faltam.append(leitor);
    }
    if (faltam.isEmpty())
        return;
    std::vector<std::unique_ptr<FluxoPreparado>> preparadas =
        novasLeituras(faltam, [quadroMusica](const LeitorAudioCache& l) { return l.novaLeituraNaMusica(quadroMusica); });
    // As preparadas para outro destino saem juntas, numa chamada só.
    std::vector<std::unique_ptr<FluxoPreparado>> velhas;
    for (qsizetype i = 0; i < faltam.size(); ++i) {
        // Null results are left out, so with nothing to release soltarLeituras makes no blocking
        // call.
        if (auto velha = faltam.at(i)->prepararSalto(quadroMusica, std::move(preparadas[std::size_t(i)])))
            velhas.push_back(std::move(velha));
    }
    soltarLeituras(faltam.first()->contextoProdutor(), std::move(velhas));
}

std::function<void()> reposicionarLeitores(const QList<LeitorAudioCache*>& leitores, qint64 quadroMusica)
{
    prepararSaltoLeitores(leitores, quadroMusica);
    // The returned function runs later, when a reader may already be gone; QPointer turns that
    // into a null that is skipped.
    QList<QPointer<LeitorAudioCache>> guardados;
    guardados.reserve(leitores.size());
    for (LeitorAudioCache* leitor : leitores)
        guardados.append(leitor);
    return [guardados, quadroMusica] {
        std::vector<std::unique_ptr<FluxoPreparado>> velhas;
        QObject* contexto = nullptr;
        for (const QPointer<LeitorAudioCache>& leitor : guardados) {
            if (leitor) {
                if (auto velha = leitor->reposicionarNaMusica(quadroMusica))
                    velhas.push_back(std::move(velha));
                contexto = leitor->contextoProdutor();
            }
        }
        // Released only after every living reader has moved, so no swap waits for another reader's
        // old stream to be deleted.
        soltarLeituras(contexto, std::move(velhas));
    };
}
