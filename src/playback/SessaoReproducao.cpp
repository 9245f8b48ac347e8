/*
 * Builds, connects, starts and tears down the audio and MIDI objects of one playback run. The bus
 * comes first, because the sequencer, the group and CUE outputs and the track readers are all
 * built on it. Start values are applied directly from the parameters, and later changes arrive
 * through signals from the panels. Reports go back to the window and transport bar through
 * handlers that check the bus is still the current one. Reading and mixing begin only in
 * iniciarLeitores, after assembly, and teardown removes the readers before the bus.
 */
#include "playback/SessaoReproducao.h"

#include "audio/BusMasterAudio.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/FluxoPreparado.h"
#include "audio/GeradorCueAudio.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"
#include "midi/SaidasMidi.h"
#include "midi/SequenciadorMidi.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/transport/BarraTransporte.h"
#include "platform/PlataformaMidi.h"
#include "playback/JanelaReproducao.h"
#include "playback/LeitorAudioCache.h"
#include "playback/ParametrosBusMaster.h"
#include "playback/ParametrosTrackAudio.h"
#include "playback/PosicaoMusica.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

constexpr int msAvisoBus = 15000;
constexpr int msAvisoSequenciador = 12000;

// Q_ASSERT vanishes in builds without assertions, so a call from the wrong thread is caught only
// where they are enabled. Q_UNUSED avoids an unused parameter warning in the other builds.
void verificarThread(const QObject* contexto)
{
    Q_ASSERT(QThread::currentThread() == contexto->thread());
    Q_UNUSED(contexto);
}

// Um relato que muda a janela só vale enquanto o bus que o mandou é o atual: sinais
// atrasados de uma execução desmontada ou trocada não fazem nada.
bool ehAtual(JanelaReproducao* janela, const QPointer<BusMasterAudio>& bus)
{
    // The null test must come first: once the bus is deleted the pointer is null, and if the
    // window has no bus either, a plain comparison would be null against null and accept a stale
    // report.
    return bus && bus.data() == janela->busAtual();
}

// Uma saída de grupo, CUE ou track, já com pan e silenciamento, antes do primeiro bloco
// (os ganhos atuais saltam para o alvo).
void ajustarSaida(SaidaAudioTrack* saida, int pan, bool silenciada)
{
    saida->definirPan(std::clamp(pan, -100, 100));
    saida->definirMute(silenciada);
}

// Volume, pan e silenciamento da coluna no mixer chegam à saída dela (enfileirados,
// filtrados pela coluna: o mixer manda todas).
void ligarSaidaAoMixer(SaidaAudioTrack* saida, PainelMixers* mixer, int coluna)
{
    if (!mixer)
        return;
    // The output is the context object, so the handler runs in the output's thread and the
    // connection goes away when the output is destroyed. That is why the raw pointer can be
    // captured here.
    QObject::connect(mixer, &PainelMixers::volumeTrackAlterado, saida, [saida, coluna](int c, int volume) {
        if (c == coluna)
            saida->definirVolume(volume);
    });
    QObject::connect(mixer, &PainelMixers::panTrackAlterado, saida, [saida, coluna](int c, int pan) {
        if (c == coluna)
            saida->definirPan(pan);
    });
    QObject::connect(mixer, &PainelMixers::silenciamentoTrackAlterado, saida, [saida, coluna](int c, bool silenciada) {
        if (c != coluna)
            return;
        saida->definirMute(silenciada);
    });
}

// Unlike the mixer signals, these come from one channel and carry only its own value, so they
// connect straight to the slots without a column filter. A null channel leaves the output at its
// start values.
void ligarFaixaDeSaida(ColunaMixerTrack* faixa, SaidaAudioTrack* saida)
{
    if (!faixa)
        return;
    QObject::connect(faixa, &ColunaMixerTrack::volumeAlterado, saida, &SaidaAudioTrack::definirVolume);
    QObject::connect(faixa, &ColunaMixerTrack::panAlterado, saida, &SaidaAudioTrack::definirPan);
}

void ligarRelatosDaBarra(const ParametrosBusMaster& p, BusMasterAudio* bus)
{
    BarraTransporte* barra = p.barraTransporte;
    JanelaReproducao* janela = p.janela;
    // A queued report can run after the bus has been deleted, so the handlers hold a guarded
    // pointer and not the raw one.
    const QPointer<BusMasterAudio> guardado(bus);
    // The bar is the context of these connections, so destroying the panel would not disconnect
    // them; the guarded pointer covers that case.
    const QPointer<PainelMusicas> painel(p.painelMusicas);
    // Tempo and signature for the pulse are read from the bar when the beat arrives, not from p,
    // so the pulse length follows changes made during playback.
    QObject::connect(bus, &BusMasterAudio::batidaReproduzida, barra,
                     [janela, guardado, barra, painel](int tempo, qulonglong compasso) {
                         if (!ehAtual(janela, guardado))
                             return;
                         janela->compassoReproduzido(compasso);
                         barra->atualizarBatida(tempo, compasso);
                         if (painel)
                             painel->iniciarPulsoMusica(duracaoPulsoMs(barra->bpm(), barra->textoCompasso()));
                     });
    QObject::connect(bus, &BusMasterAudio::duracaoMusicaAlterada, barra, [janela, guardado, barra](qlonglong ms) {
        if (!ehAtual(janela, guardado))
            return;
        barra->definirDuracaoMusica(ms);
        janela->duracaoReproduzida(ms);
    });
    QObject::connect(bus, &BusMasterAudio::saltoReproduzido, barra,
                     [janela, guardado, barra](qlonglong ms, qulonglong compasso, int tempo) {
                         if (!ehAtual(janela, guardado))
                             return;
                         barra->posicionar(compasso, ms, tempo);
                         janela->saltoReproduzido(ms, compasso, tempo);
                     });
    QObject::connect(bus, &BusMasterAudio::tempoReproduzido, barra, [janela, guardado, barra](qlonglong ms) {
        if (!ehAtual(janela, guardado))
            return;
        barra->sincronizarTempo(ms);
        janela->tempoReproduzido(ms);
    });
}

} // namespace

namespace SessaoReproducao {

// Everything that can fail is settled before the first connection to a panel, so the early return
// leaves no link behind. After that point the values in p set the starting state, and the
// connections made here carry later changes to the bus.
BusMasterAudio* montarBusMaster(const ParametrosBusMaster& p, QObject* contextoAudio, std::shared_ptr<SaidaAsio> saida)
{
    verificarThread(contextoAudio);
    // This has to be recorded before the constructor call, because std::move leaves the parameter
    // null.
    const bool recebida = saida != nullptr;
    auto* bus = new BusMasterAudio(p.volumeMaster, p.panMaster, p.parametros, p.rotaMaster, p.rotaMetronomo,
                                   contextoAudio, std::move(saida));
    QString motivo;
    const std::shared_ptr<SaidaAsio> asio = bus->asio();
    // An output handed over by the window that is no longer active fails at once, with no attempt
    // to reopen it. Otherwise, an output reporting no channels has no stream yet and is opened
    // here; the generic text is used only when abrir fails without giving a reason. With no ASIO
    // output both branches are skipped.
    if (recebida && asio && !asio->ativo()) {
        motivo = QStringLiteral("A interface ASIO foi desconectada ou esta sem resposta.");
    } else if (asio && asio->canais() <= 0 && !asio->abrir(p.parametros, &motivo) && motivo.isEmpty()) {
        motivo = QStringLiteral("Não foi possível abrir a saída ASIO.");
    }
    // The text doubles as the failure flag, so a path that fails without filling it would be taken
    // as success.
    if (!motivo.isEmpty()) {
        if (p.erro)
            *p.erro = motivo;
        delete bus;
        return nullptr;
    }

    bus->iniciarPosicao();
    bus->definirAndamento(p.bpm);
    bus->definirCompasso(p.compasso);
    bus->definirPosicaoInicial(p.quadroInicial, p.compassoInicial, p.tempoInicial);

    if (p.barraTransporte)
        ligarRelatosDaBarra(p, bus);

    // A linha da execução é lida aqui, com a interface esperando; depois só o número
    // viaja com o sinal do set list, e a comparação não toca o modelo de outra thread.
    const int numeroLinha = p.linha.isValid() ? p.linha.row() : -1;
    if (p.painelMusicas) {
        // The bus is the context object, so capturing it raw is enough: the connection ends with
        // it. A run without a valid row has number -1 and ignores these changes.
        QObject::connect(p.painelMusicas, &PainelMusicas::clickDobradoAlterado, bus,
                         [bus, numeroLinha](int linha, bool ativo) {
                             if (numeroLinha >= 0 && linha == numeroLinha)
                                 bus->definirMetronomoDobrado(ativo);
                         });
    }
    if (BarraTransporte* barra = p.barraTransporte) {
        QObject::connect(barra, &BarraTransporte::bpmAlterado, bus, &BusMasterAudio::definirAndamento);
        QObject::connect(barra, &BarraTransporte::compassoAlterado, bus, &BusMasterAudio::definirCompasso);
        // The bus takes an int for this setting, hence the lambda where tempo and signature
        // connect directly.
        QObject::connect(barra, &BarraTransporte::metronomoAlterado, bus,
                         [bus](bool ativo) { bus->definirMetronomoAtivo(ativo ? 1 : 0); });
    }
    bus->definirMetronomoAtivo(p.metronomo ? 1 : 0);
    bus->definirMetronomoDobrado(p.metronomoDobrado);

    SaidaAudioTrack* metronomo = bus->saidaMetronomo();
    metronomo->definirVolume(p.volumeMetronomo);
    // The initial pan is limited to -100..100 here, but the volume is passed on as received.
    metronomo->definirPan(std::clamp(p.panMetronomo, -100, 100));

    ligarFaixaDeSaida(p.faixaMaster, bus->saidaMaster());
    ligarFaixaDeSaida(p.faixaMetronomo, metronomo);
    if (p.faixaMaster)
        QObject::connect(p.faixaMaster, &ColunaMixerTrack::rotaAlterada, bus, &BusMasterAudio::definirRotaMaster);
    if (p.faixaMetronomo)
        QObject::connect(p.faixaMetronomo, &ColunaMixerTrack::rotaAlterada, bus,
                         &BusMasterAudio::definirRotaMetronomo);

    // Os medidores só precisam do bus vivo.
    const QPointer<BusMasterAudio> guardado(bus);
    if (ColunaMixerTrack* faixa = p.faixaMaster) {
        QObject::connect(bus, &BusMasterAudio::nivelMasterAlterado, faixa, [guardado, faixa](int e, int d) {
            if (guardado)
                faixa->definirNiveis(e, d);
        });
    }
    if (ColunaMixerTrack* faixa = p.faixaMetronomo) {
        QObject::connect(bus, &BusMasterAudio::nivelMetronomoAlterado, faixa, [guardado, faixa](int e, int d) {
            if (guardado)
                faixa->definirNiveis(e, d);
        });
    }

    if (JanelaReproducao* janela = p.janela) {
        // The window interface is reached through objetoJanela(), which supplies the QObject that
        // the connection needs as context: handlers run in its thread and are dropped when it is
        // destroyed.
        QObject::connect(bus, &BusMasterAudio::erro, janela->objetoJanela(), [janela, guardado](const QString& mensagem) {
            if (ehAtual(janela, guardado))
                janela->falhaReproducao(mensagem);
        });
        QObject::connect(bus, &BusMasterAudio::aviso, janela->objetoJanela(), [janela, guardado](const QString& mensagem) {
            if (ehAtual(janela, guardado))
                janela->avisoReproducao(mensagem, msAvisoBus);
        });
    }

    // Without a mixer, route changes do not reach the bus during the run and track levels are not
    // reported; the routes given at assembly still apply.
    if (PainelMixers* mixer = p.painelMixers) {
        QObject::connect(mixer, &PainelMixers::rotaTrackAlterada, bus, &BusMasterAudio::definirRotaTrack);
        QObject::connect(bus, &BusMasterAudio::nivelTrackAlterado, mixer, [guardado, mixer](int coluna, int e, int d) {
            if (guardado)
                mixer->definirNiveisTrack(coluna, e, d);
        });
    }
    return bus;
}

// The sequencer is a child of the bus, so deleting the bus also deletes it and teardown needs no
// separate step. The bus must therefore already exist, and the call must come from its thread.
SequenciadorMidi* montarSequenciador(JanelaReproducao* janela, BusMasterAudio* bus, PainelMixers* mixer,
                                     const QList<TrackMidiReproducao>& tracks, const ParametrosAudio& parametros,
                                     SaidasMidi* saidas, QObject* contextoAudio)
{
    verificarThread(bus);
    auto* sequenciador = new SequenciadorMidi(tracks, bus);
    const std::shared_ptr<SaidaAsio> asio = bus->asio();
    // The lead time depends on whether JACK is the chosen MIDI system and on the output latency,
    // buffer and sample rate. When there is no ASIO output, the latency is given as 0.0.
    sequenciador->definirAntecipacao(SequenciadorMidi::antecipacaoSaida(
        PlataformaMidi::sistemaEscolhido() == QLatin1String("jack"), asio ? asio->latenciaSaida() : 0.0,
        parametros.buffer, parametros.taxa));

    const QPointer<BusMasterAudio> guardado(bus);
    const QPointer<PainelMixers> mixerGuardado(mixer);
    if (janela) {
        QObject::connect(sequenciador, &SequenciadorMidi::notaEnviada, janela->objetoJanela(),
                         [janela, guardado, mixerGuardado](int coluna, int velocidade) {
                             // Notes can still be queued when playback stops, so the pulse also
                             // requires the window to be playing, besides the bus being current
                             // and the mixer still existing.
                             if (janela->emReproducao() && ehAtual(janela, guardado) && mixerGuardado)
                                 mixerGuardado->pulsarNotaMidi(coluna, velocidade);
                         });
        QObject::connect(sequenciador, &SequenciadorMidi::aviso, janela->objetoJanela(),
                         [janela](const QString& mensagem) { janela->avisoReproducao(mensagem, msAvisoSequenciador); });
    }
    // A direct connection runs tocarAte inside the emission by the bus, in the same thread and
    // before the emission returns. A queued one would wait for the event loop and make note timing
    // depend on how busy it is.
    QObject::connect(bus, &BusMasterAudio::posicaoMidiReproduzida, sequenciador, &SequenciadorMidi::tocarAte,
                     Qt::DirectConnection);
    // Direct as well, so the sequencer has already handled the stop when the emission returns.
    QObject::connect(bus, &BusMasterAudio::transporteMidiParado, sequenciador, &SequenciadorMidi::parar,
                     Qt::DirectConnection);
    if (mixer) {
        QObject::connect(mixer, &PainelMixers::silenciamentoTrackAlterado, sequenciador,
                         &SequenciadorMidi::definirSilenciamento);
        QObject::connect(mixer, &PainelMixers::rotaTrackAlterada, sequenciador, &SequenciadorMidi::aplicarRota);
    }
    if (saidas) {
        // A lista é lida na thread dela (a da interface) e a cópia vai à thread de
        // reprodução pelo contexto de lá, que confere se o sequenciador ainda existe.
        const QPointer<SequenciadorMidi> alvo(sequenciador);
        // The context here is the device list, not the sequencer, so destroying the sequencer
        // would not end this connection. The handle is kept so that it can be removed explicitly
        // below.
        const QMetaObject::Connection conexao = QObject::connect(saidas, &SaidasMidi::alteradas, saidas,
                                                                 [saidas, alvo, contextoAudio] {
            const QList<DispositivoSaidaMidi> habilitadas = saidas->habilitadas();
            // The list is captured by value, so the playback thread works on its own copy while
            // the interface thread may go on changing the original.
            QMetaObject::invokeMethod(contextoAudio, [alvo, habilitadas] {
                if (alvo)
                    alvo->conferirSaidas(habilitadas);
            }, Qt::QueuedConnection);
        });
        // A ligação cai com o sequenciador, para não se acumular a cada Play.
        QObject::connect(sequenciador, &QObject::destroyed, [conexao] { QObject::disconnect(conexao); });
    }
    return sequenciador;
}

// Pan and mute are set before the output is registered, so the bus receives it already adjusted.
// The mixer is connected last and only carries changes from then on.
SaidaAudioTrack* montarBusGrupo(BusMasterAudio* bus, PainelMixers* mixer, int coluna, const QString& idGrupo,
                    const QString& rota, int volume, int pan, bool silenciada)
{
    verificarThread(bus);
    auto* saida = new SaidaAudioTrack(volume, bus, bus->formato());
    ajustarSaida(saida, pan, silenciada);
    bus->registrarGrupo(idGrupo, coluna, rota, saida);
    ligarSaidaAoMixer(saida, mixer, coluna);
    return saida;
}

// The CUE output is registered under its column like an audio track, and the generator is then
// attached to that same column. Both calls must use the same number to refer to the same track.
SaidaAudioTrack* montarSaidaCue(BusMasterAudio* bus, int volume, int pan, bool silenciada, int coluna, const QString& rota,
                    std::shared_ptr<GeradorCueAudio> gerador, PainelMixers* mixer)
{
    verificarThread(bus);
    auto* saida = new SaidaAudioTrack(volume, bus, bus->formato());
    ajustarSaida(saida, pan, silenciada);
    bus->registrarTrack(coluna, rota, saida);
    bus->definirGeradorCue(coluna, std::move(gerador));
    ligarSaidaAoMixer(saida, mixer, coluna);
    return saida;
}

// The parameters are taken by non-const reference because the cache reservation is moved out of
// them. After the call p.arquivo has been handed over, so the same p cannot be used to build a
// second reader.
LeitorAudioCache* montarLeitorTrack(ParametrosTrackAudio& p, BusMasterAudio* bus, QObject* contextoAudio,
                                    QObject* contextoProdutor)
{
    verificarThread(bus);
    auto* leitor = new LeitorAudioCache(std::move(p.arquivo), bus, p.coluna, p.quadroInicial, contextoProdutor,
                                        contextoAudio);
    // Direct, so the reader refills the bus within the emission that announces free space, without
    // waiting for the event loop.
    QObject::connect(bus, &BusMasterAudio::espacoDisponivel, leitor, &LeitorAudioCache::alimentarBus,
                     Qt::DirectConnection);
    if (p.leitor)
        *p.leitor = leitor;

    // Time ratio, delay and pitch are all in place before any reading, which starts later in
    // iniciarLeitores.
    leitor->definirRazaoTempo(p.razaoTempo);
    leitor->definirAtraso(p.atrasoMs);
    leitor->definirSemitons(p.semitons);
    leitor->definirPreservarFormantes(p.preservarFormantes);
    leitor->definirLinhaMusica(p.numeroLinha, p.transpoe);

    // The output is a child of the reader and not of the bus, unlike group and CUE outputs.
    // encerrarSessaoAudio relies on this to find it and to have it deleted together with the
    // reader.
    auto* saida = new SaidaAudioTrack(p.volumeTrack, leitor, bus->formato());
    saida->definirVolumeClipe(p.volumeClipe);
    if (p.painelTracks)
        QObject::connect(p.painelTracks, &PainelTracks::preservacaoFormantesAlterada, leitor,
                         &LeitorAudioCache::aplicarPreservacaoFormantes);
    ajustarSaida(saida, p.pan, p.silenciada);
    bus->registrarTrack(p.coluna, p.rota, saida);

    if (PainelMixers* mixer = p.painelMixers) {
        // Pitch changes made during the run are followed only when both the mixer and the set list
        // were given; otherwise the semitones set above stay.
        if (p.painelMusicas)
            QObject::connect(p.painelMusicas, &PainelMusicas::pitchMusicaAlterado, leitor,
                             &LeitorAudioCache::aplicarPitchMusica);
        const int numeroLinha = p.numeroLinha;
        const int coluna = p.coluna;
        // Clip volume belongs to one song row and one column, so both must match; the track volume
        // connected below depends on the column alone. A run with row number -1 ignores clip
        // volume changes.
        QObject::connect(mixer, &PainelMixers::volumeAudioAlterado, saida,
                         [saida, numeroLinha, coluna](int linha, int c, int volume) {
                             if (numeroLinha < 0 || linha != numeroLinha || c != coluna)
                                 return;
                             saida->definirVolumeClipe(volume);
                         });
        ligarSaidaAoMixer(saida, mixer, coluna);
    }
    return leitor;
}

void iniciarLeitores(const QList<LeitorAudioCache*>& leitores, const QPointer<BusMasterAudio>& bus)
{
    // Todas numa chamada só: o bus, que só mistura com um bloco de cada track,
    // começaria dezenas de ms depois a cada track a mais.
    std::vector<std::unique_ptr<FluxoPreparado>> fluxos =
        novasLeituras(leitores, [](const LeitorAudioCache& l) { return l.novaLeitura(); });
    // The streams are paired with the readers by index, so novasLeituras has to return them in the
    // order of the list. Each one is moved, which makes its reader the owner.
    for (qsizetype i = 0; i < leitores.size(); ++i)
        leitores.at(i)->iniciarLeitura(std::move(fluxos[std::size_t(i)]));
    // Mixing starts last, once the readers have received their streams. The guarded pointer
    // matters because this call is queued and the bus may be gone by the time it runs.
    if (bus)
        bus->iniciarMixagem();
}

// Readers go first because they were built with a pointer to the bus and are not its children, so
// deleting the bus would not remove them. The list must hold no null entry. It is not changed
// here, so its pointers are invalid afterwards and the caller has to discard them.
void encerrarSessaoAudio(BusMasterAudio*& bus, const QList<LeitorAudioCache*>& leitores)
{
    for (LeitorAudioCache* leitor : leitores) {
        // Desativadas antes, para que nenhuma processe nem emita enquanto o leitor cai.
        for (SaidaAudioTrack* saida : leitor->findChildren<SaidaAudioTrack*>())
            saida->desativar();
        // This also deletes the outputs just deactivated and drops the direct connection from the
        // bus, so a later emission cannot reach the reader.
        delete leitor;
    }
    if (bus) {
        verificarThread(bus);
        bus->parar();
        delete bus;
        // The caller's own pointer is cleared through the reference, so a second call with an
        // empty list does nothing.
        bus = nullptr;
    }
}

} // namespace SessaoReproducao
