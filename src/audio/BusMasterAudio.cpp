/*
 * Mixes decoded tracks, group sums, generated cues and the click into blocks for the audio output,
 * and reports back what has become audible. Two timers drive it on one thread: one tops up the
 * output ring, the other publishes beats, positions and levels once the driver has played their
 * frames. While filling, espacoDisponivel asks the readers for samples, which come back through
 * receberAudioTrack into per-track queues; escreverBloco then sums and writes them. The output's
 * frame counter is the shared clock for jumps, beats and meters. Register tracks before giving
 * them generators, durations or preparation times, because setters ignore unknown columns.
 */
#include "audio/BusMasterAudio.h"

#include "audio/FormatoMotor.h"
#include "audio/GeradorClique.h"
#include "audio/GeradorCueAudio.h"
#include "audio/NivelMedidor.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"
#include "audio/TemposMotor.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Níveis guardados até serem ouvidos: como as outras filas de registros, folga de
// sobra para o alvo de enchimento mais a latência do driver em blocos curtos.
constexpr std::size_t capacidadeNiveis = 4096;

// Expects interleaved stereo, so sample i of a side sits at 2 * i + lado, with lado 0 for left and
// 1 for right. Zero frames give 0.
float picoAbsoluto(const float* amostras, qsizetype quadros, int lado)
{
    float pico = 0.0f;
    for (qsizetype i = 0; i < quadros; ++i)
        pico = std::max(pico, std::fabs(amostras[2 * i + lado]));
    return pico;
}

// The floor of 1 keeps the work buffers from having zero size at a very low rate. At 48000 Hz the
// 20 ms block is 960 frames.
int maximoQuadrosBloco(int taxa)
{
    return static_cast<int>(std::max<qint64>(1, TemposMotor::quadrosEm(taxa, TemposMotor::blocoMixagemUs)));
}

} // namespace

// asioRecebida_ is declared before saida_ in the class, so it tests the parameter before std::move
// empties it. Swapping those declarations would make a received output look like one created here,
// and parar would then close it. maximoQuadros_ must likewise stay declared before matriz_, which
// is built from it.
BusMasterAudio::BusMasterAudio(int volumeMaster, int panMaster, const ParametrosAudio& parametros,
                               const QString& rotaMaster, const QString& rotaMetronomo, QObject* parent,
                               std::shared_ptr<SaidaBus> saida)
    : QObject(parent)
    , parametros_(parametros)
    , formato_(formatoMotor(parametros.taxa))
    , maximoQuadros_(maximoQuadrosBloco(parametros.taxa))
    , asioRecebida_(saida != nullptr)
    , saida_(saida ? std::move(saida) : std::make_shared<SaidaAsio>())
    , matriz_(maximoQuadros_)
    , rotaMaster_(rotaMaster)
    , rotaMetronomo_(rotaMetronomo)
    , niveis_(capacidadeNiveis)
{
    // Outputs go in before the routes are resolved, since the destinations are looked up in the
    // matrix as it stands at that moment.
    matriz_.definirSaidas(parametros_);
    resolverRotas();

    saidaMaster_ = new SaidaAudioTrack(volumeMaster, this, formato_);
    saidaMaster_->definirPan(std::clamp(panMaster, -100, 100));
    saidaMaster_->atualizarGanho();

    // Master e metrônomo são processados no lugar e somados nos canais das suas rotas
    // logo em seguida, no próprio turno (sem o bloco copiado de audioProcessado).
    saidaMetronomo_ = new SaidaAudioTrack(0, this, formato_);
    clique_ = std::make_unique<GeradorClique>(formato_);

    timerMixagem_ = new QTimer(this);
    timerMixagem_->setInterval(10);
    timerMixagem_->setTimerType(Qt::PreciseTimer);
    connect(timerMixagem_, &QTimer::timeout, this, &BusMasterAudio::preencherSaida);

    timerPosicao_ = new QTimer(this);
    timerPosicao_->setInterval(16);
    timerPosicao_->setTimerType(Qt::PreciseTimer);
    connect(timerPosicao_, &QTimer::timeout, this, &BusMasterAudio::publicarPosicao);

    reservarNiveis();
    // Two floats per frame at the largest block size. escreverBloco never gets more than
    // maximoQuadros_ frames, so these buffers need no growth while playing.
    blocoFonte_.assign(2 * static_cast<std::size_t>(maximoQuadros_), 0.0f);
    blocoClique_.assign(2 * static_cast<std::size_t>(maximoQuadros_), 0.0f);
}

BusMasterAudio::~BusMasterAudio()
{
    // Does nothing if parar already ran; otherwise transporteMidiParado is emitted from here, and
    // the destructor therefore has to run on the bus's own thread.
    parar();
    // O salto pendente é descartado sem chamar sua função.
    linha_.descartarSalto();
}

void BusMasterAudio::verificarThread() const
{
    // Q_ASSERT vanishes in release builds, so there a call from another thread goes unnoticed. The
    // class state has no lock and relies on this rule.
    Q_ASSERT(QThread::currentThread() == thread());
}

std::shared_ptr<SaidaAsio> BusMasterAudio::asio() const
{
    // Null when the bus was built over another kind of output, so callers have to test the result.
    return std::dynamic_pointer_cast<SaidaAsio>(saida_);
}

void BusMasterAudio::resolverRotas()
{
    for (auto& [coluna, entrada] : tracks_)
        entrada.destino = matriz_.destinoTrack(entrada.rota);
    for (EntradaGrupo& grupo : grupos_)
        grupo.destino = matriz_.destinoGrupo(grupo.rota);
    destinoMaster_ = matriz_.destinoSaida(rotaMaster_);
    destinoMetronomo_ = matriz_.destinoSaida(rotaMetronomo_);
}

void BusMasterAudio::reservarNiveis()
{
    // escreverBloco adds one level per track and one per group in each block, so the reservation
    // has to be renewed whenever either list grows.
    niveis_.reservar(tracks_.size() + grupos_.size());
}

// --- montagem ---------------------------------------------------------------

void BusMasterAudio::registrarTrack(int coluna, const QString& rota, SaidaAudioTrack* saida)
{
    verificarThread();
    // Registering a column again starts from scratch: queued samples, end mark, duration,
    // preparation and cue generator are all dropped.
    EntradaTrack& entrada = tracks_[coluna];
    entrada = EntradaTrack{};
    entrada.rota = rota;
    entrada.destino = matriz_.destinoTrack(rota);
    entrada.saida = saida;
    // A reserva cabe o preparo da partida: a fila não cresce nem no começo.
    entrada.pcm.reservar(formato_.framesForDuration(TemposMotor::reservaFilaTrackUs));
    reservarNiveis();
}

void BusMasterAudio::definirGeradorCue(int coluna, std::shared_ptr<GeradorCueAudio> gerador)
{
    // Once set, the generator replaces the queue as the track's source: the track no longer limits
    // the block size or delays the start.
    verificarThread();
    auto it = tracks_.find(coluna);
    if (it != tracks_.end())
        it->second.gerador = std::move(gerador);
}

void BusMasterAudio::registrarGrupo(const QString& idGrupo, int coluna, const QString& rota, SaidaAudioTrack* saida)
{
    verificarThread();
    const int indice = matriz_.registrarGrupo(QStringLiteral("grupo:") + idGrupo);
    // When the matrix returns an index already in the list, that entry is updated in place, so a
    // group is not mixed twice.
    auto it = std::find_if(grupos_.begin(), grupos_.end(), [indice](const EntradaGrupo& g) { return g.indice == indice; });
    if (it == grupos_.end()) {
        grupos_.push_back(EntradaGrupo{});
        it = grupos_.end() - 1;
    }
    it->coluna = coluna;
    it->indice = indice;
    it->rota = rota;
    it->saida = saida;
    // Tracks registradas antes com a rota deste grupo passam a ir a ele.
    resolverRotas();
    reservarNiveis();
}

void BusMasterAudio::definirPosicaoInicial(qint64 quadroMusica, quint64 compasso, double tempo)
{
    verificarThread();
    // The timeline and the click receive the same bar and beat; moving just one would make the
    // announced beats disagree with the audible click.
    linha_.definirPosicaoInicial(quadroMusica, compasso, tempo);
    clique_->posicionar(compasso, tempo);
}

void BusMasterAudio::definirMetronomoDobrado(bool dobrado)
{
    verificarThread();
    clique_->definirDobrado(dobrado);
}

void BusMasterAudio::iniciarMixagem()
{
    verificarThread();
    if (falhou_ || parado_ || timerMixagem_->isActive())
        return;
    // A saída já está aberta aqui: o bloco de saída fica com seu tamanho máximo de uma vez.
    matriz_.reservarBloco(saida_->canais());
    timerMixagem_->start();
}

void BusMasterAudio::iniciarPosicao()
{
    verificarThread();
    if (!falhou_ && !parado_ && !timerPosicao_->isActive())
        timerPosicao_->start();
}

bool BusMasterAudio::mixagemAtiva() const
{
    return timerMixagem_->isActive();
}

bool BusMasterAudio::posicaoAtiva() const
{
    return timerPosicao_->isActive();
}

// --- operações da execução ----------------------------------------------------

void BusMasterAudio::marcarFimTrack(int coluna)
{
    verificarThread();
    auto it = tracks_.find(coluna);
    if (it != tracks_.end())
        it->second.fim = true;
    // Um bus que falhou fica parado: o fim de uma track não o religa.
    iniciarMixagem();
}

void BusMasterAudio::definirRotaTrack(int coluna, const QString& rota)
{
    verificarThread();
    // Groups are searched first: if a group and a track share a column, the group takes the new
    // route and the track keeps its own.
    for (EntradaGrupo& grupo : grupos_) {
        if (grupo.coluna == coluna) {
            grupo.rota = rota;
            grupo.destino = matriz_.destinoGrupo(rota);
            return;
        }
    }
    auto it = tracks_.find(coluna);
    if (it != tracks_.end()) {
        it->second.rota = rota;
        it->second.destino = matriz_.destinoTrack(rota);
    }
}

void BusMasterAudio::definirRotaMaster(const QString& rota)
{
    verificarThread();
    rotaMaster_ = rota;
    destinoMaster_ = matriz_.destinoSaida(rota);
}

void BusMasterAudio::definirRotaMetronomo(const QString& rota)
{
    verificarThread();
    rotaMetronomo_ = rota;
    destinoMetronomo_ = matriz_.destinoSaida(rota);
}

void BusMasterAudio::definirAndamento(double bpm)
{
    verificarThread();
    clique_->definirAndamento(bpm);
    if (TemposMotor::andamentoValido(bpm))
        linha_.definirAndamento(bpm);
}

void BusMasterAudio::definirCompasso(const QString& compasso)
{
    verificarThread();
    // Só o que o clique aceitou: os pulsos do bus e o relógio de tempos nunca divergem.
    if (clique_->definirCompasso(compasso))
        linha_.definirCompasso(clique_->temposPorCompasso(), clique_->unidadeTempo());
}

void BusMasterAudio::definirMetronomoAtivo(int ativo)
{
    verificarThread();
    clique_->definirAtivo(ativo != 0);
}

void BusMasterAudio::atualizarSaidas(const ParametrosAudio& novos)
{
    verificarThread();
    // Format and block size are fixed in the constructor, so a change of driver, rate or buffer
    // cannot be applied to a running bus. In that case the new mono and stereo outputs are ignored
    // too.
    if (novos.driver != parametros_.driver || novos.taxa != parametros_.taxa || novos.buffer != parametros_.buffer)
        return;
    parametros_.mono = novos.mono;
    parametros_.stereo = novos.stereo;
    matriz_.definirSaidas(parametros_);
    resolverRotas();
}

void BusMasterAudio::falhar(const QString& mensagem)
{
    verificarThread();
    // Only the first failure is reported. The flag is set before the signals go out, so a handler
    // that calls back into the bus already finds it failed. parar tests its own flag and still
    // does its teardown afterwards.
    if (falhou_)
        return;
    falhou_ = true;
    timerMixagem_->stop();
    timerPosicao_->stop();
    saida_->fechar();
    emit transporteMidiParado();
    emit erro(mensagem);
}

void BusMasterAudio::parar()
{
    verificarThread();
    if (parado_)
        return;
    parado_ = true;
    emit transporteMidiParado();
    timerMixagem_->stop();
    timerPosicao_->stop();
    niveis_.limpar();
    // An output handed in by the caller outlives this run and is only restarted; one created by
    // the constructor is closed.
    if (asioRecebida_)
        saida_->reiniciar();
    else
        saida_->fechar();
    // Clearing the map releases queues and generators and makes later pushes from readers fall
    // into the unknown-column case. Code that calls out to handlers must check parado_ before
    // touching tracks again.
    tracks_.clear();
}

bool BusMasterAudio::temTrack(int coluna) const
{
    return tracks_.count(coluna) != 0;
}

qsizetype BusMasterAudio::bytesNaFila(int coluna) const
{
    auto it = tracks_.find(coluna);
    return it == tracks_.end() ? 0 : it->second.pcm.bytes();
}

qsizetype BusMasterAudio::limitePendenteTrack(int coluna) const
{
    // During the start the limit is the track's own preparation, cut by the global ceiling but
    // never below the usual pending amount. With a ceiling of 0, the minimum is 0 and the maximum
    // brings it back to pendenteTrackUs.
    auto it = tracks_.find(coluna);
    if (!preparandoTracks_ || it == tracks_.end())
        return formato_.bytesForDuration(TemposMotor::pendenteTrackUs);
    return formato_.bytesForDuration(
        std::max(std::min(it->second.preparoUs, tetoPreparoUs_), TemposMotor::pendenteTrackUs));
}

void BusMasterAudio::definirPreparoTrack(int coluna, qint64 microssegundos)
{
    verificarThread();
    auto it = tracks_.find(coluna);
    if (it != tracks_.end())
        it->second.preparoUs = std::clamp<qint64>(microssegundos, 0, TemposMotor::preparoTrackDecodificandoUs);
}

void BusMasterAudio::definirPreparoTracks(qint64 microssegundos)
{
    verificarThread();
    tetoPreparoUs_ = std::clamp<qint64>(microssegundos, 0, TemposMotor::preparoTrackDecodificandoUs);
}

bool BusMasterAudio::tracksPreparadas() const
{
    for (const auto& [coluna, entrada] : tracks_) {
        // With a ceiling of 0 the requirement is 0 frames and even an empty queue passes;
        // preencherSaida then still waits for one frame from each live track. Ended tracks and cue
        // tracks do not hold up the start, since neither may ever fill a queue.
        const qsizetype preparo = formato_.framesForDuration(std::min(entrada.preparoUs, tetoPreparoUs_));
        if (!entrada.fim && !entrada.gerador && entrada.pcm.quadros() < preparo)
            return false;
    }
    return true;
}

bool BusMasterAudio::fimTrack(int coluna) const
{
    auto it = tracks_.find(coluna);
    return it != tracks_.end() && it->second.fim;
}

qint64 BusMasterAudio::duracaoTrackMs(int coluna) const
{
    auto it = tracks_.find(coluna);
    return it == tracks_.end() ? 0 : it->second.duracaoMs;
}

qint64 BusMasterAudio::maiorDuracaoTrackMs() const
{
    qint64 maior = 0;
    for (const auto& [coluna, track] : tracks_)
        maior = std::max(maior, track.duracaoMs);
    return maior;
}

void BusMasterAudio::definirDuracaoTrackMs(int coluna, qint64 ms)
{
    auto it = tracks_.find(coluna);
    if (it != tracks_.end())
        it->second.duracaoMs = ms;
}

// --- mixagem -------------------------------------------------------------------

void BusMasterAudio::receberAudioTrack(int coluna, const QAudioBuffer& buffer)
{
    verificarThread();
    auto it = tracks_.find(coluna);
    // A buffer for an unregistered column or a failed bus is dropped silently, so a reader
    // delivering late does no harm.
    if (it == tracks_.end() || falhou_ || !buffer.isValid())
        return;
    const QAudioFormat f = buffer.format();
    EntradaTrack& entrada = it->second;
    // The format must match exactly because the samples are read as float and counted in frames of
    // formato_, with no conversion. The size test is made before appending, so the queue never
    // passes its ceiling; breaking either condition fails the whole bus.
    if (f.sampleRate() == formato_.sampleRate() && f.channelCount() == formato_.channelCount()
        && f.sampleFormat() == formato_.sampleFormat()
        && entrada.pcm.bytes() + buffer.byteCount() <= formato_.bytesForDuration(TemposMotor::tetoFilaTrackUs)) {
        entrada.pcm.acrescentar(buffer.constData<float>(), buffer.frameCount());
        iniciarMixagem();
        return;
    }
    falhar(QStringLiteral("Formato ou tamanho de buffer inválido na track %1.").arg(coluna + 1));
}

void BusMasterAudio::preencherSaida()
{
    verificarThread();
    if (falhou_ || parado_)
        return;
    const int taxa = formato_.sampleRate();
    // At least two driver buffers are kept queued, even if the fixed target is shorter: a
    // 1024-frame buffer asks for 2048 frames or more.
    const qint64 alvo = std::max<qint64>(TemposMotor::quadrosEm(taxa, TemposMotor::alvoAnelUs), 2LL * parametros_.buffer);
    // The bound gives the thread's event loop a turn even if the target is not reached. Sixteen
    // blocks of 20 ms are at most 320 ms of audio.
    for (int passo = 0; passo < 16; ++passo) {
        if (saida_->quadrosEnfileirados() >= alvo)
            return;
        // A due jump runs before the readers are called, because it empties the queues that they
        // are about to refill for the new position.
        if (linha_.saltoPendente() && saida_->quadrosEscritos() >= linha_.quadroSalto())
            executarSalto();
        emit espacoDisponivel();
        // Readers run inside the emit above and may have failed or stopped the bus, so the state
        // is tested again before the output and tracks are used.
        if (falhou_ || parado_)
            return;
        // Saída fechada por baixo do bus: sem canais não há espaço, e o turno só
        // esperaria para sempre. É a mesma falha de uma escrita recusada.
        if (saida_->canais() <= 0) {
            falhar(QStringLiteral("Não foi possível alimentar a saída ASIO."));
            return;
        }
        // Partida: nada vai ao anel até cada track viva ter o preparo na fila; os
        // leitores já foram chamados acima e o próximo turno confere de novo.
        if (preparandoTracks_) {
            if (!tracksPreparadas())
                return;
            preparandoTracks_ = false;
        }
        qint64 quadros = std::min<qint64>(maximoQuadros_, saida_->espacoLivre());
        // The block is cut to end exactly on the jump frame. With a jump at 10000 and 9600 frames
        // written, it gets 400 frames instead of 960. A jump set during the emit for the current
        // frame gives 0, and the next turn performs it.
        if (linha_.saltoPendente())
            quadros = std::min<qint64>(quadros, static_cast<qint64>(linha_.quadroSalto() - saida_->quadrosEscritos()));
        // The live track with the least audio sets the block size, which keeps the tracks aligned;
        // one empty queue holds back the whole mix. Ended tracks do not count, so they cannot
        // stall it.
        for (const auto& [coluna, entrada] : tracks_) {
            if (!entrada.fim && !entrada.gerador)
                quadros = std::min<qint64>(quadros, entrada.pcm.quadros());
        }
        if (quadros < 1)
            return;
        if (!escreverBloco(static_cast<int>(quadros)))
            return;
    }
}

bool BusMasterAudio::escreverBloco(int quadros)
{
    // Taken before the write, which advances the counter. Beats and the timeline use this start
    // frame, while levels are stamped with the block's end: 9600 plus 960 frames gives 10560.
    const quint64 inicio = saida_->quadrosEscritos();
    matriz_.comecarBloco(quadros, saida_->canais());
    niveis_.comecarBloco(inicio + static_cast<quint64>(quadros));

    for (auto& [coluna, entrada] : tracks_) {
        // An ended track may have less than a block left. With 300 frames queued and a block of
        // 960, it adds 300 and is silent for the rest; in the next block it adds nothing and its
        // meter gets 0.
        const qint64 usados = entrada.gerador ? quadros : std::min<qint64>(quadros, entrada.pcm.quadros());
        SaidaAudioTrack* saida = entrada.saida.data();
        int esquerdo = 0;
        int direito = 0;
        if (usados > 0) {
            // Um só bloco de trabalho, quente no cache, para todas as tracks.
            float* fonte = blocoFonte_.data();
            if (entrada.gerador)
                entrada.gerador->gerarBlocoCue(fonte, quadros);
            else
                entrada.pcm.copiarInicio(fonte, usados);
            if (!saida) {
                // Saída que já não existe: o bloco segue cru e o nível sai das próprias amostras.
                esquerdo = nivelParaMedidor(picoAbsoluto(fonte, usados, 0));
                direito = nivelParaMedidor(picoAbsoluto(fonte, usados, 1));
                matriz_.enviar(entrada.destino, fonte, usados);
            } else {
                // When processing returns false the track is left out of the mix, but its peaks
                // still reach the meter and its samples are still consumed, so it stays in step
                // with the others.
                if (saida->processarNoLugar(fonte, usados))
                    matriz_.enviar(entrada.destino, fonte, usados);
                esquerdo = nivelParaMedidor(saida->picoEstimadoEsquerdo());
                direito = nivelParaMedidor(saida->picoEstimadoDireito());
            }
        }
        niveis_.acrescentar(coluna, esquerdo, direito);
        if (!entrada.gerador)
            entrada.pcm.descartar(usados);
    }

    // Groups come after the track loop, which fills their sums, and before the master is
    // processed. A group whose output object is gone passes its sum on unprocessed and reports
    // level 0.
    for (const EntradaGrupo& grupo : grupos_) {
        SaidaAudioTrack* saida = grupo.saida.data();
        float* soma = matriz_.grupo(grupo.indice);
        if (!saida || saida->processarNoLugar(soma, quadros))
            matriz_.enviar(grupo.destino, soma, quadros);
        niveis_.acrescentar(grupo.coluna, saida ? nivelParaMedidor(saida->picoEstimadoEsquerdo()) : 0,
                            saida ? nivelParaMedidor(saida->picoEstimadoDireito()) : 0);
    }

    if (saidaMaster_->processarNoLugar(matriz_.master(), quadros))
        matriz_.enviar(destinoMaster_, matriz_.master(), quadros);
    // O clique é gerado mesmo desligado (silêncio): é o relógio de tempos.
    clique_->gerarBloco(blocoClique_.data(), quadros);
    // The click has its own output and is sent after the master was processed, so the master
    // volume and pan do not touch it.
    if (saidaMetronomo_->processarNoLugar(blocoClique_.data(), quadros))
        matriz_.enviar(destinoMetronomo_, blocoClique_.data(), quadros);
    matriz_.descarregar(*saida_, quadros);
    linha_.registrarBatidas(inicio, clique_->batidas());

    // limitar stays on the left of the condition so that it runs for each block; with the operands
    // swapped, it would no longer be called after the first warning.
    if (matriz_.limitar() && !avisoSaturacao_) {
        avisoSaturacao_ = true;
        emit aviso(QStringLiteral("Saída saturando acima de 0 dBFS: reduza o Master ou as tracks enviadas diretamente à saída ASIO."));
    }

    if (!saida_->escrever(matriz_.bloco(), quadros)) {
        falhar(QStringLiteral("Não foi possível alimentar a saída ASIO."));
        return false;
    }

    // Reached only after a successful write, so the timeline never holds a block the output
    // refused.
    linha_.registrarBloco(inicio, quadros, formato_.sampleRate());
    // A false result means the level record was not kept. The audio is already written, so only
    // the counter changes and playback goes on.
    if (!niveis_.concluirBloco(nivelParaMedidor(saidaMaster_->picoBlocoEsquerdo()),
                               nivelParaMedidor(saidaMaster_->picoBlocoDireito()),
                               nivelParaMedidor(saidaMetronomo_->picoBlocoEsquerdo()),
                               nivelParaMedidor(saidaMetronomo_->picoBlocoDireito())))
        ++niveisDescartados_;
    return true;
}

// --- posição audível e saltos ----------------------------------------------------

bool BusMasterAudio::agendarSalto(qint64 quadroMusica, quint64 compasso, double tempo, std::function<void()> aoSaltar)
{
    verificarThread();
    if (falhou_ || parado_)
        return false; // aoSaltar é destruído aqui, sem ser chamado
    // The jump lands on the next beat as seen from the write position, not from what is being
    // heard; audio already in the ring plays out first. With 48000 frames written and 1200 left
    // until the beat, it is set for frame 49200.
    const quint64 quadro =
        saida_->quadrosEscritos() + static_cast<quint64>(std::max<qint64>(0, clique_->quadrosAteTempo(0.0)));
    linha_.agendarSalto(quadro, quadroMusica, compasso, tempo, std::move(aoSaltar));
    // Já ativo, o timer segue na sua cadência: reiniciá-lo só registraria outro timer.
    if (!timerMixagem_->isActive())
        timerMixagem_->start();
    return true;
}

void BusMasterAudio::executarSalto()
{
    // Queued samples belong to the old position and are thrown away, and end marks are cleared so
    // that tracks that had finished can play again. preparandoTracks_ stays false, so mixing
    // resumes as soon as each live track has some audio, without the full preparation of the
    // start.
    linha_.tocarSalto(saida_->quadrosEscritos(), [this](quint64 compasso, double tempo, qint64 quadroMusica) {
        clique_->saltarPara(compasso, tempo);
        for (auto& [coluna, entrada] : tracks_) {
            entrada.pcm.limpar();
            entrada.fim = false;
            if (entrada.gerador)
                entrada.gerador->posicionarCue(quadroMusica);
        }
    });
}

void BusMasterAudio::publicarPosicao()
{
    verificarThread();
    // The warning is given once per bus, however often the underflow count rises later.
    if (!avisoSubfluxo_ && saida_->subfluxos() != 0) {
        avisoSubfluxo_ = true;
        emit aviso(QStringLiteral("ASIO: detectada falta de áudio no buffer ou atraso do driver durante a reprodução."));
    }

    // One reading of the played frame serves both the timeline and the levels, so beats, position
    // and meters of the same turn refer to the same instant of sound.
    const quint64 audivel = saida_->quadroReproduzido();
    linha_.publicar(
        audivel, formato_.sampleRate(), [this](double pulsos, bool salto) { emit posicaoMidiReproduzida(pulsos, salto); },
        [this](int tempo, quint64 compasso) { emit batidaReproduzida(tempo, compasso); },
        [this](qint64 ms, quint64 compasso, int tempo) { emit saltoReproduzido(ms, compasso, tempo); },
        [this](qint64 ms) { emit tempoReproduzido(ms); });
    niveis_.publicar(
        audivel, [this](int coluna, int esquerdo, int direito) { emit nivelTrackAlterado(coluna, esquerdo, direito); },
        [this](int esquerdo, int direito) { emit nivelMasterAlterado(esquerdo, direito); },
        [this](int esquerdo, int direito) { emit nivelMetronomoAlterado(esquerdo, direito); });
}
