// O caminho do Play na janela principal: o Play e o Play no compasso, a montagem da
// execução na thread de reprodução, o estado tocando que menus, tabelas, barra de
// transporte e janela da partitura mostram, o Stop com a desmontagem, o cache mantido
// para a seleção e os saltos de compasso e tempo.
#include "app/MainWindow.h"

#include "audio/BusMasterAudio.h"
#include "audio/CacheAudio.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/ConfiguracaoAudio.h"
#include "audio/FormatoMotor.h"
#include "audio/GeradorCueAudio.h"
#include "audio/SaidaAsio.h"
#include "midi/SaidasMidi.h"
#include "midi/SequenciadorMidi.h"
#include "midi/TrackMidiReproducao.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/model/TipoTrack.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/transport/BarraTransporte.h"
#include "playback/ArquivosAudioMusica.h"
#include "playback/LeitorAudioCache.h"
#include "playback/ParametrosBusMaster.h"
#include "playback/ParametrosTrackAudio.h"
#include "playback/PosicaoMusica.h"
#include "playback/SessaoReproducao.h"
#include "sharing/JanelaPartitura.h"
#include "sharing/JanelaVideo.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

// Colunas do set list lidas pelo Play e pelos saltos.
constexpr int colunaCompasso = 1;
constexpr int colunaBpm = 2;

// The fallback is used only when the cell has no item at all; an item whose text is empty gives
// back that empty text.
QString textoItem(const QTableWidget* tabela, int linha, int coluna, const QString& ausente)
{
    const QTableWidgetItem* item = tabela->item(linha, coluna);
    return item ? item->text() : ausente;
}

} // namespace

// --- Play -------------------------------------------------------------------------

void MainWindow::reproduzirMusica()
{
    QTableWidget* musicas = tabelaMusicas();
    QTableWidget* tracks = tabelaTracks();
    if (!musicas || !tracks)
        return;
    // A rolagem horizontal do grid volta como estava, por qualquer caminho.
    QScrollBar* rolagem = tracks->horizontalScrollBar();
    const auto restaurarRolagem = qScopeGuard([rolagem, valor = rolagem->value()] { rolagem->setValue(valor); });

    if (!saidaAsio) {
        statusBar()->showMessage(QStringLiteral("Ative o ASIO no botao ON/OFF antes de dar Play."), 6000);
        return;
    }
    // Taking the request also clears it, so whichever way this call ends, the next ordinary Play
    // starts from the song's own initial measure.
    const bool noCompasso = std::exchange(tocarNoCompassoPendente, false);
    // Read before definirBpm further down writes this song's tempo over the bar's value.
    const double bpmBarra = barraTransporte->bpm();

    // The previous run is taken down first, but its decoded audio stays in the cache, so playing
    // the same song again can reuse it. From here on each early return leaves the window in the
    // stopped state.
    pararReproducao(false);
    definirEmReproducao(false);

    // One logical row number addresses the same song in both tables, which is why it is checked
    // against the row count of the tracks grid.
    const int numeroLinha = musicas->currentRow();
    if (numeroLinha < 0 || numeroLinha >= tracks->rowCount()) {
        statusBar()->showMessage(QStringLiteral("Selecione uma música antes de reproduzir."), 5000);
        return;
    }
    const QTableWidgetItem* musica = musicas->item(numeroLinha, 0);
    if (!musica)
        return;
    const QString nome = musica->text();
    // The persistent index keeps pointing at this song if rows are later inserted or removed,
    // while numeroLinha is good only for the duration of this call.
    const QPersistentModelIndex linha(musicas->model()->index(numeroLinha, 0));

    // Só o Play no compasso começa no alvo; o Play comum, no compasso inicial da música.
    PosicaoCompasso inicio;
    // The row must match as well, so a target left over from another song is not applied to this
    // one. Measures are held from 0 and shown from 1: an initial measure of 5 becomes index 4
    // here, and compassoAtual goes back to 5.
    if (noCompasso && linha == linhaDestino)
        inicio = {compassoDestino, tempoDestino};
    else
        inicio = {qulonglong(PapeisLinhaMusica::lerCompassoInicial(musica) - 1), 0.0};
    tempoDestino = inicio.tempo;
    destinoParado = false;
    linhaDestino = linha;
    linhaEmReproducao = linha;
    compassoDestino = inicio.compasso;
    compassoAtual = inicio.compasso + 1;

    const ParametrosAudio parametros = ConfiguracaoAudio::instancia()->parametros();
    if (parametros.driver.isEmpty() || ConfiguracaoAudio::instancia()->saidasConfiguradas().isEmpty()) {
        statusBar()->showMessage(QStringLiteral("Selecione a interface e ative as saídas em Configuração > Áudio."),
                                 8000);
        return;
    }

    ColunaMixerTrack* faixaMaster = painelMusicas->canalMaster();
    ColunaMixerTrack* faixaMetronomo = painelMusicas->canalMetronomo();
    PainelMixers* mixer = painelTracks->painelMixers();

    const double bpm = bpmDaExecucao(textoItem(musicas, numeroLinha, colunaBpm, QString()), bpmBarra);
    // An empty result means the tempo ratio was refused. Leaving at this point costs nothing,
    // because no bus or reader has been mounted yet. An accepted ratio is kept in fatorAndamento,
    // which the video window and each audio reader receive.
    const std::optional<double> fator = fatorAndamentoDe(bpm, PapeisLinhaMusica::lerBpmOriginal(musica));
    if (!fator) {
        statusBar()->showMessage(
            QStringLiteral("O andamento deve ficar entre 0,25x e 4x o BPM original. Confira Setar BPM original."),
            10000);
        return;
    }
    fatorAndamento = *fator;
    if (janelaVideo)
        janelaVideo->definirVelocidade(fatorAndamento);

    const QString compasso = textoItem(musicas, numeroLinha, colunaCompasso, QStringLiteral("4/4"));
    const qint64 quadroInicial = quadroDeSegundos(segundosNaMusica(bpm, compasso, inicio), parametros.taxa);

    barraTransporte->definirBpm(bpm);
    barraTransporte->definirCompasso(compasso);
    barraTransporte->definirMetronomo(PapeisLinhaMusica::lerMetronomoLigado(musica));
    // Lido da barra: o solo do metrônomo também liga o clique.
    const bool metronomo = barraTransporte->metronomoAtivo();

    // Cleared so that the previous song's duration does not linger until duracaoReproduzida
    // reports the new one.
    duracaoMusicaMs = 0;
    QString erroBus;
    // The structure and the error text live on this stack frame and reach the playback thread by
    // reference and by pointer. That holds only because the call below waits for the mounting to
    // end, and it is also why erroBus and busMaster can be read right after it.
    ParametrosBusMaster bus;
    bus.janela = this;
    bus.erro = &erroBus;
    bus.volumeMaster = faixaMaster->volume();
    bus.panMaster = faixaMaster->pan();
    bus.parametros = parametros;
    bus.rotaMaster = faixaMaster->rota();
    bus.rotaMetronomo = faixaMetronomo->rota();
    bus.bpm = bpm;
    bus.compasso = compasso;
    bus.quadroInicial = quadroInicial;
    bus.compassoInicial = inicio.compasso;
    bus.tempoInicial = inicio.tempo;
    bus.painelMusicas = painelMusicas;
    bus.metronomo = metronomo;
    bus.metronomoDobrado = PapeisLinhaMusica::lerMetronomoDobrado(musica);
    bus.linha = linha;
    bus.volumeMetronomo = faixaMetronomo->volume();
    bus.panMetronomo = faixaMetronomo->pan();
    bus.faixaMaster = faixaMaster;
    bus.faixaMetronomo = faixaMetronomo;
    bus.painelMixers = mixer;
    bus.barraTransporte = barraTransporte;
    executarBloqueando(contextoAudio, [this, &bus] { montarBusMaster(bus); });
    if (!erroBus.isEmpty() || !busMaster) {
        statusBar()->showMessage(QStringLiteral("ASIO: ") + erroBus, 10000);
        return;
    }

    // Tracks MIDI: as colunas com notas e saída habilitada no mixer.
    QList<ColunaMidiMusica> colunasMidi;
    for (int coluna = 0; coluna < tracks->columnCount(); ++coluna) {
        const QTableWidgetItem* clipe = tracks->item(numeroLinha, coluna);
        if (!ehTrackMidi(tracks->horizontalHeaderItem(coluna)) || !clipe)
            continue;
        // Without a mixer the column gets the route "midi:none" and counts as not muted.
        colunasMidi.append({coluna, clipe->data(PapeisClipe::DadosMidi),
                            mixer ? mixer->rotaTrack(coluna) : QStringLiteral("midi:none"),
                            mixer && mixer->colunaSilenciada(coluna)});
    }
    const TracksMidiMusica midi = reunirTracksMidi(colunasMidi, SaidasMidi::instancia()->habilitadas());
    // The sequencer is mounted only when there are tracks to send. midi.temMidi is looked at
    // separately further down, when deciding whether the song has anything to play.
    if (!midi.tracks.isEmpty()) {
        SaidasMidi* saidasMidi = SaidasMidi::instancia();
        executarBloqueando(contextoAudio, [&] { montarSequenciador(mixer, midi.tracks, parametros, saidasMidi); });
    }

    // These four give one set of fallbacks when there is no mixer: route to the master, volume and
    // pan at 0, not muted.
    const auto rotaDe = [mixer](int coluna) { return mixer ? mixer->rotaTrack(coluna) : QStringLiteral("master"); };
    const auto volumeDe = [mixer](int coluna) { return mixer ? mixer->volumeTrack(coluna) : 0; };
    const auto panDe = [mixer](int coluna) { return mixer ? mixer->panTrack(coluna) : 0; };
    const auto silenciadaDe = [mixer](int coluna) { return mixer && mixer->colunaSilenciada(coluna); };

    // Groups get a pass of their own before cues and audio tracks. A track may stand to the left
    // of a group column, and this way the group's bus has already been mounted when that track's
    // route is handed over.
    for (int coluna = 0; coluna < tracks->columnCount(); ++coluna) {
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(coluna);
        if (!ehTrackGrupo(cabecalho))
            continue;
        const QString id = PapeisCabecalhoTrack::lerIdGrupo(cabecalho);
        executarBloqueando(contextoAudio, [&] {
            montarBusGrupo(mixer, coluna, id, rotaDe(coluna), volumeDe(coluna), panDe(coluna), silenciadaDe(coluna));
        });
    }

    // Guias de CUE: o gerador é feito aqui (carrega as guias) e vai compartilhado.
    QStringList avisosCue;
    int saidasCue = 0;
    for (int coluna = 0; coluna < tracks->columnCount(); ++coluna) {
        if (!ehTrackCue(tracks->horizontalHeaderItem(coluna)))
            continue;
        const QString texto = PapeisClipe::lerTextoCue(tracks->item(numeroLinha, coluna));
        if (texto.trimmed().isEmpty())
            continue;
        auto gerador = std::make_shared<GeradorCueAudio>(texto, compasso, bpm, formatoMotor(parametros.taxa),
                                                         quadroInicial);
        // A cue text with an error costs only its own column: the warning carries the column
        // number counted from 1 and the loop goes on. Warnings from a generator that did work are
        // collected too, and its output is still mounted.
        if (!gerador->textoErro().isEmpty()) {
            avisosCue.append(QStringLiteral("Track CUE %1: ").arg(coluna + 1) + gerador->textoErro());
            continue;
        }
        avisosCue.append(gerador->avisos());
        executarBloqueando(contextoAudio, [&] {
            montarSaidaCue(volumeDe(coluna), panDe(coluna), silenciadaDe(coluna), coluna, rotaDe(coluna), gerador,
                           mixer);
        });
        ++saidasCue;
    }

    const int semitonsMusica = PapeisLinhaMusica::lerSemitonsTranspose(musica);
    for (int coluna = 0; coluna < tracks->columnCount(); ++coluna) {
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(coluna);
        const QTableWidgetItem* clipe = tracks->item(numeroLinha, coluna);
        if (!ehTrackAudio(cabecalho) || !clipe)
            continue;
        const QString caminho = PapeisClipe::lerCaminho(clipe);
        // A path that no longer leads to a file is passed over without a message, so the other
        // tracks can still play. The user is told only if nothing playable is left at the end.
        if (caminho.isEmpty() || !QFileInfo(caminho).isFile())
            continue;
        // The mounting writes its result through this pointer. It stays null when no reader was
        // created, and only readers that exist enter the list that is started below and torn down
        // on Stop.
        LeitorAudioCache* leitor = nullptr;
        ParametrosTrackAudio track;
        track.janela = this;
        track.leitor = &leitor;
        // A reserva é tirada aqui, com a entrada: um corte do cache antes de o leitor
        // existir não a descarta.
        track.arquivo = ReservaLeitor(cacheAudio->obterArquivo(caminho, formatoMotor(parametros.taxa)));
        track.coluna = coluna;
        track.quadroInicial = quadroInicial;
        track.razaoTempo = fatorAndamento;
        track.atrasoMs = PapeisClipe::lerAtrasoMs(clipe);
        track.volumeTrack = volumeDe(coluna);
        track.volumeClipe = PapeisClipe::lerVolumeClipe(clipe);
        track.transpoe = PapeisCabecalhoTrack::lerTranspor(cabecalho);
        // The song's transposition reaches only the columns marked to follow it. With the song at
        // +2, a column without the mark still gets 0.
        track.semitons = track.transpoe ? semitonsMusica : 0;
        track.preservarFormantes = PapeisCabecalhoTrack::lerPreservarFormantes(cabecalho);
        track.painelTracks = painelTracks;
        track.pan = panDe(coluna);
        track.silenciada = silenciadaDe(coluna);
        track.rota = rotaDe(coluna);
        track.painelMixers = mixer;
        track.painelMusicas = painelMusicas;
        track.linha = linha;
        track.numeroLinha = numeroLinha;
        executarBloqueando(contextoAudio, [this, &track] { montarLeitorTrack(track); });
        if (leitor)
            leitores.append(leitor);
    }

    // A score or a video with a path is enough for the song to play, even without sound. The
    // search stops at the first one found.
    bool temExibicao = false;
    for (int coluna = 0; coluna < tracks->columnCount() && !temExibicao; ++coluna) {
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(coluna);
        temExibicao = (ehTrackPartitura(cabecalho) || ehTrackVideo(cabecalho))
                      && !PapeisClipe::lerCaminho(tracks->item(numeroLinha, coluna)).isEmpty();
    }

    // Several cue columns can raise the same warning, and it should appear once in the joined
    // message.
    avisosCue.removeDuplicates();
    const QString textoCue = avisosCue.isEmpty() ? QString() : QStringLiteral("CUE: ") + avisosCue.join(QStringLiteral(" | "));
    const bool tocavel = !leitores.isEmpty() || metronomo || saidasCue > 0 || midi.temMidi || temExibicao;
    // The bus is already mounted by now, so giving up needs a full teardown. This also empties the
    // cache. emPlay was turned off near the top and needs no change here.
    if (!tocavel) {
        pararReproducao(true);
        if (!textoCue.isEmpty())
            statusBar()->showMessage(textoCue, 15000);
        else
            statusBar()->showMessage(QStringLiteral("A música selecionada não possui arquivos de áudio válidos."), 5000);
        return;
    }

    // The start is queued and runs after this thread has moved on. It therefore works on its own
    // copy of the list, and the guarded pointer reads as null if the bus has been deleted by then.
    const QList<LeitorAudioCache*> iniciados = leitores;
    const QPointer<BusMasterAudio> guardado(busMaster);
    QMetaObject::invokeMethod(contextoAudio, [iniciados, guardado] { SessaoReproducao::iniciarLeitores(iniciados, guardado); },
                              Qt::QueuedConnection);
    // Must come before manterCacheSelecao, which adds the files of the playing row only while
    // emPlay is on.
    definirEmReproducao(true);
    manterCacheSelecao(false);
    // Multiplying before dividing keeps the milliseconds in integer arithmetic: frame 22050 at
    // 44100 Hz gives 500, whereas dividing first would give 0.
    const qint64 inicioMs = quadroInicial * 1000 / parametros.taxa;
    // The bar counts measures and beats from 1, so index 4 with beat 2.0 is shown as measure 5,
    // beat 3.
    barraTransporte->posicionar(inicio.compasso + 1, inicioMs, int(std::floor(inicio.tempo)) + 1);
    milissegundosAudiveis = inicioMs;

    // Música marcada para pular: a próxima linha visual já fica selecionada.
    const int visual = musicas->verticalHeader()->visualIndex(numeroLinha);
    // Next means next on screen. The rows can have been dragged into another order, so the step is
    // taken on the visual index and converted back to a logical row. On the last visual row the
    // selection stays where it is.
    if (PapeisLinhaMusica::lerPularProxima(musica) && visual >= 0 && visual + 1 < musicas->rowCount()) {
        const int proxima = musicas->verticalHeader()->logicalIndex(visual + 1);
        const bool rolagemAutomatica = tracks->hasAutoScroll();
        // Changing the current cell would make the grid scroll to it. Auto-scroll is switched off
        // for the change and then put back to whatever it was.
        tracks->setAutoScroll(false);
        musicas->setCurrentCell(proxima, 0);
        musicas->selectRow(proxima);
        musicas->scrollToItem(musicas->item(proxima, 0));
        // currentColumn is -1 when the grid has no current cell, hence the floor of 0.
        tracks->setCurrentCell(proxima, std::max(0, tracks->currentColumn()));
        tracks->setAutoScroll(rolagemAutomatica);
    }

    statusBar()->showMessage(QStringLiteral("Reproduzindo %1.").arg(nome), 3000);
    // Uses the row that is playing and not the selection, which may just have moved on to the next
    // song.
    exibirPartituraEVideoDaMusica(numeroLinha, inicioMs);

    // Os avisos juntos: um substituiria o outro na barra de status na hora.
    QStringList avisos;
    if (!textoCue.isEmpty())
        avisos.append(textoCue);
    avisos.append(midi.avisos);
    if (!avisos.isEmpty())
        statusBar()->showMessage(avisos.join(QStringLiteral(" | ")), 15000);
}

// Starts playback at a chosen measure by leaving a request in the members and pressing the bar's
// Play. reproduzirMusica picks the request up through tocarNoCompassoPendente and compares
// linhaDestino with the selected row. Ignored while playing, where irParaCompasso does the job.
// ASIO is checked before the flag is set, so a refused call leaves no request behind.
void MainWindow::tocarNoCompasso(qulonglong compasso)
{
    if (emPlay)
        return;
    if (!saidaAsio) {
        statusBar()->showMessage(QStringLiteral("Ative o ASIO antes de dar Play."), 6000);
        return;
    }
    QTableWidget* musicas = tabelaMusicas();
    const QModelIndex linha = musicas ? musicas->model()->index(musicas->currentRow(), 0) : QModelIndex();
    if (!linha.isValid())
        return;
    linhaDestino = linha;
    // Como o compasso inicial da música: um compasso 0 não dá a volta no sem sinal.
    compassoDestino = indiceCompassoPedido(compasso);
    tempoDestino = 0.0;
    tocarNoCompassoPendente = true;
    emit barraTransporte->playPressed();
}

// --- Montagem, na thread de reprodução ------------------------------------------------

void MainWindow::montarBusMaster(const ParametrosBusMaster& parametros)
{
    // Runs on the playback thread while reproduzirMusica waits, and stores the bus that the other
    // mounting methods, the jumps and the teardown then use.
    busMaster = SessaoReproducao::montarBusMaster(parametros, contextoAudio, saidaAsio);
}

void MainWindow::montarSequenciador(PainelMixers* mixer, const QList<TrackMidiReproducao>& tracks,
                                    const ParametrosAudio& parametros, SaidasMidi* saidasMidi)
{
    SessaoReproducao::montarSequenciador(this, busMaster, mixer, tracks, parametros, saidasMidi, contextoAudio);
}

void MainWindow::montarBusGrupo(PainelMixers* mixer, int coluna, const QString& idGrupo, const QString& rota,
                                int volume, int pan, bool silenciada)
{
    SessaoReproducao::montarBusGrupo(busMaster, mixer, coluna, idGrupo, rota, volume, pan, silenciada);
}

void MainWindow::montarSaidaCue(int volume, int pan, bool silenciada, int coluna, const QString& rota,
                                std::shared_ptr<GeradorCueAudio> gerador, PainelMixers* mixer)
{
    SessaoReproducao::montarSaidaCue(busMaster, volume, pan, silenciada, coluna, rota, std::move(gerador), mixer);
}

void MainWindow::montarLeitorTrack(ParametrosTrackAudio& parametros)
{
    SessaoReproducao::montarLeitorTrack(parametros, busMaster, contextoAudio, cacheAudio->contextoProdutor());
}

// --- Stop e desmontagem --------------------------------------------------------------

void MainWindow::pararMusica()
{
    // The order matters: emPlay has to be off before the cache is trimmed, or the files of the
    // song that just stopped would be kept along with those of the selection.
    pararReproducao(false);
    definirEmReproducao(false);
    manterCacheSelecao(false);
    // A countdown already under way is left alone and not started over.
    if (timerCache && !timerCache->isActive())
        timerCache->start();
    // Playback has ended, so the meters are set to zero here instead of staying at their last
    // level.
    painelMusicas->canalMaster()->definirNiveis(0, 0);
    painelMusicas->canalMetronomo()->definirNiveis(0, 0);
    if (QTableWidget* tracks = tabelaTracks()) {
        PainelMixers* mixer = painelTracks->painelMixers();
        for (int coluna = 0; coluna < tracks->columnCount(); ++coluna)
            mixer->definirNiveisTrack(coluna, 0, 0);
    }
    statusBar()->showMessage(QStringLiteral("Reprodução parada."), 2000);
}

// Takes down sound, video, score and the playing mark in the song table, but leaves emPlay as it
// is: the caller decides when to call definirEmReproducao(false). With limparCache the decoded
// audio goes as well, which Stop and a new Play avoid so that it can be reused.
void MainWindow::pararReproducao(bool limparCache)
{
    if (auto* mixer = findChild<PainelMixers*>())
        mixer->limparIndicadoresNotas();
    // Um salto pendente cai junto com a execução.
    if (timerSalto)
        timerSalto->stop();
    // With -1 here, saltoReproduzido no longer moves the video.
    colunaVideo = -1;
    if (janelaVideo)
        janelaVideo->pararVideo();
    if (QTableWidget* musicas = tabelaMusicas()) {
        musicas->setProperty("musicaEmReproducao", QVariant::fromValue(QPersistentModelIndex()));
        if (auto* painel = qobject_cast<PainelMusicas*>(musicas->parentWidget()))
            painel->pararPulsoMusica();
        musicas->viewport()->update();
    }
    if (janelaPartitura)
        janelaPartitura->definirEmPlay(false);

    // A lista vai por valor: a interface não toca num leitor que a thread de
    // reprodução está apagando.
    const QList<LeitorAudioCache*> encerrados = std::exchange(leitores, {});
    // The bus is tested along with the list because a song with only the metronome or a cue has a
    // bus and no readers. The wait also keeps the local list alive while the other thread uses it.
    if (!encerrados.isEmpty() || busMaster)
        executarBloqueando(contextoAudio, [this, &encerrados] { encerrarSessaoAudio(encerrados); });
    // Comes after the teardown, when the readers that used the cached audio have been closed.
    if (limparCache && cacheAudio)
        cacheAudio->limpar();
}

void MainWindow::encerrarSessaoAudio(const QList<LeitorAudioCache*>& leitoresEncerrados)
{
    Q_ASSERT(QThread::currentThread() == contextoAudio->thread());
    SessaoReproducao::encerrarSessaoAudio(busMaster, leitoresEncerrados);
}

// The one place where emPlay changes, so that the property, the project actions, the song table,
// the score and the bar change with it. linhaEmReproducao must already hold the song when this is
// called with true, because the table is given that index to mark.
void MainWindow::definirEmReproducao(bool tocando)
{
    emPlay = tocando;
    setProperty("emPlay", tocando);
    if (acaoAbrirProjeto)
        acaoAbrirProjeto->setEnabled(!tocando);
    if (acaoNovoProjeto)
        acaoNovoProjeto->setEnabled(!tocando);
    if (QTableWidget* musicas = tabelaMusicas()) {
        musicas->setProperty("musicaEmReproducao",
                             QVariant::fromValue(tocando ? QPersistentModelIndex(linhaEmReproducao)
                                                         : QPersistentModelIndex()));
        if (!tocando)
            if (auto* painel = qobject_cast<PainelMusicas*>(musicas->parentWidget()))
                painel->pararPulsoMusica();
        musicas->viewport()->update();
    }
    if (janelaPartitura)
        janelaPartitura->definirEmPlay(tocando);
    barraTransporte->definirEmPlay(tocando);
}

// Trims the cache to the selected song plus, during playback, the one being heard. The two differ
// as soon as the operator picks the next song while this one plays. With preaquecer it then loads
// the selected song's files.
void MainWindow::manterCacheSelecao(bool preaquecer)
{
    QTableWidget* musicas = tabelaMusicas();
    QTableWidget* tracks = tabelaTracks();
    if (!cacheAudio || !musicas || !tracks)
        return;
    const QStringList selecionada = arquivosAudioDaMusica(tracks, musicas->currentRow());
    QStringList manter = selecionada;
    if (emPlay && linhaEmReproducao.isValid())
        manter.append(arquivosAudioDaMusica(tracks, linhaEmReproducao.row()));
    // Trimming comes before loading, so files no longer wanted leave before new ones are brought
    // in.
    cacheAudio->manterSomente(manter);
    if (!preaquecer)
        return;
    // Decodificadas antes do Play, para que ele comece com o cache quente; o cache
    // guarda a entrada soltada aqui.
    const QAudioFormat formato = formatoMotor(ConfiguracaoAudio::instancia()->parametros().taxa);
    for (const QString& caminho : selecionada)
        cacheAudio->obterArquivo(caminho, formato);
}

// --- Saltos -------------------------------------------------------------------------

QPersistentModelIndex MainWindow::linhaDoPedido() const
{
    // During playback a jump applies to the song being heard, even if another row is selected.
    // When stopped it applies to the selection, and the index is invalid if there is none.
    if (emPlay)
        return linhaEmReproducao;
    QTableWidget* musicas = tabelaMusicas();
    return musicas ? QPersistentModelIndex(musicas->model()->index(musicas->currentRow(), 0)) : QPersistentModelIndex();
}

void MainWindow::mostrarTempoDaLinha(const QPersistentModelIndex& linha)
{
    QTableWidget* musicas = tabelaMusicas();
    if (!musicas)
        return;
    QString bpm = textoItem(musicas, linha.row(), colunaBpm, QStringLiteral("120"));
    barraTransporte->definirBpm(bpm.replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
    barraTransporte->definirCompasso(textoItem(musicas, linha.row(), colunaCompasso, QStringLiteral("4/4")));
}

void MainWindow::irParaCompasso(qulonglong compasso)
{
    const QPersistentModelIndex linha = linhaDoPedido();
    if (!linha.isValid())
        return;
    // The target is kept in members that aplicarSalto reads only when it runs. While a dragged
    // jump waits on the timer, each new position simply replaces the last.
    compassoDestino = indiceCompassoPedido(compasso);
    tempoDestino = 0.0;
    linhaDestino = linha;
    if (emPlay) {
        // O arraste do compasso não adia um salto que já está para sair.
        if (!timerSalto->isActive())
            timerSalto->start();
        return;
    }
    mostrarCompassoParado(linha);
}

void MainWindow::passoCompasso(int direcao)
{
    const QPersistentModelIndex linha = linhaDoPedido();
    if (!linha.isValid())
        return;
    // Clicks add up by counting from the pending target, if there is one, and otherwise from the
    // measure last heard. While measure 8 plays, the base is 7 and a forward step targets index 8,
    // shown as 9; a second click before the jump leaves counts from 8 and targets 9. A row that
    // was neither targeted nor played counts from 0.
    qulonglong base = 0;
    if (emPlay)
        base = timerSalto->isActive() ? compassoDestino : compassoAtual - 1;
    else if (destinoParado && linhaDestino == linha)
        base = compassoDestino;
    else if (linhaEmReproducao == linha)
        base = compassoAtual - 1;
    // The index is unsigned, so a step back from 0 has to stop at 0 instead of wrapping round.
    if (direcao > 0)
        compassoDestino = base + 1;
    else
        compassoDestino = base > 0 ? base - 1 : 0;
    tempoDestino = 0.0;
    linhaDestino = linha;
    if (emPlay) {
        // Starting a running QTimer restarts its interval, so quick clicks push the jump back and
        // end in a single one. The readers meanwhile prepare for the latest target.
        timerSalto->start();
        anteciparSalto();
        return;
    }
    mostrarCompassoParado(linha);
}

void MainWindow::mostrarCompassoParado(const QPersistentModelIndex& linha)
{
    // The row's tempo and measure go to the bar first because the next line reads them back from
    // it. If a measure lasts 2 s, index 4 is shown as measure 5 at 8000 ms.
    destinoParado = true;
    mostrarTempoDaLinha(linha);
    const double porCompasso = segundosPorCompasso(barraTransporte->bpm(), barraTransporte->textoCompasso());
    barraTransporte->posicionar(compassoDestino + 1, milissegundosDeSegundos(porCompasso * double(compassoDestino)), 1);
}

void MainWindow::passoTempo(int passos, bool emCompassos)
{
    const QPersistentModelIndex linha = linhaDoPedido();
    if (!linha.isValid())
        return;
    // During playback the bar already holds the values of the song being heard. When stopped, the
    // selected row's values must be loaded before the beat length is worked out.
    if (!emPlay)
        mostrarTempoDaLinha(linha);
    const QString compasso = barraTransporte->textoCompasso();
    const int n = temposDoCompasso(compasso);
    const double msPorTempo = segundosPorCompasso(barraTransporte->bpm(), compasso) * 1000.0 / n;
    double base = 0.0;
    int deslocamento = 1;
    // Positions are handled as one running count of beats. With 4 beats per measure, a pending
    // target at index 3, beat 2 is 3 * 4 + 2 = 14. With no pending target the count comes from the
    // audible time: 3250 ms at 500 ms per beat gives 6.5, so it can fall inside a beat.
    if (linhaDestino == linha && (timerSalto->isActive() || (!emPlay && destinoParado))) {
        // Passos seguidos contam do alvo ainda pendente.
        base = double(compassoDestino) * n + tempoDestino;
        deslocamento = 0;
    } else if (linhaEmReproducao == linha) {
        base = double(milissegundosAudiveis) / msPorTempo;
    }
    const PassoTempos passo = passoEmTempos(base, deslocamento, emPlay, passos, emCompassos, n);
    compassoDestino = passo.destino.compasso;
    tempoDestino = passo.destino.tempo;
    linhaDestino = linha;
    if (emPlay) {
        timerSalto->start();
        anteciparSalto();
        return;
    }
    destinoParado = true;
    barraTransporte->posicionar(compassoDestino + 1, milissegundosDeSegundos(passo.tempos * msPorTempo / 1000.0),
                                int(std::floor(tempoDestino)) + 1);
}

double MainWindow::segundosDoSalto() const
{
    // The fraction of the beat is dropped, so a target at beat 2.6 lands on the start of beat 2.
    // aplicarSalto floors its target the same way, which keeps time and beat in agreement.
    return segundosNaMusica(barraTransporte->bpm(), barraTransporte->textoCompasso(),
                            PosicaoCompasso{compassoDestino, std::floor(tempoDestino)});
}

// Has the readers prepare for the target while timerSalto is still counting; the jump itself is
// scheduled by aplicarSalto. Only the newest request does the work: if 5, 6 and 7 are queued, the
// counter already reads 7 and the first two return at once. The counter is shared by pointer so
// that the queued call does not need the window.
void MainWindow::anteciparSalto()
{
    if (!emPlay || !busMaster || !linhaEmReproducao.isValid())
        return;
    const double segundos = segundosDoSalto();
    const QPointer<BusMasterAudio> bus(busMaster);
    const QList<LeitorAudioCache*> copia = leitores;
    // Cliques seguidos: só o último pedido ainda na fila prepara (cada preparo segura a
    // thread de reprodução enquanto cria as leituras).
    const quint64 pedido = ++*ultimoSaltoAntecipado;
    const std::shared_ptr<std::atomic<quint64>> ultimo = ultimoSaltoAntecipado;
    QMetaObject::invokeMethod(contextoAudio, [bus, copia, segundos, pedido, ultimo] {
        if (bus && ultimo->load() == pedido)
            prepararSaltoLeitores(copia, quadroDeSegundos(segundos, bus->formato().sampleRate()));
    }, Qt::QueuedConnection);
}

void MainWindow::aplicarSalto()
{
    if (!emPlay || !busMaster || !linhaEmReproducao.isValid())
        return;
    const PosicaoCompasso destino{compassoDestino, std::floor(tempoDestino)};
    const double segundos = segundosDoSalto();
    const QPointer<BusMasterAudio> bus(busMaster);
    const QList<LeitorAudioCache*> copia = leitores;
    // The target is computed here and travels by value, so later clicks cannot alter a jump
    // already queued. The readers are repositioned while the arguments of agendarSalto are
    // evaluated, before the bus is asked to schedule. If it declines, the sequencer is not told.
    QMetaObject::invokeMethod(contextoAudio, [bus, copia, destino, segundos] {
        if (!bus)
            return;
        const qint64 quadro = quadroDeSegundos(segundos, bus->formato().sampleRate());
        if (!bus->agendarSalto(quadro, destino.compasso, destino.tempo, reposicionarLeitores(copia, quadro)))
            return;
        // Até o salto ser ouvido o sequenciador só manda notas pelos turnos de posição.
        if (auto* sequenciador = bus->findChild<SequenciadorMidi*>())
            sequenciador->saltoAgendado();
    }, Qt::QueuedConnection);
}

// --- O que a execução conta à janela ---------------------------------------------------

QObject* MainWindow::objetoJanela()
{
    return this;
}

BusMasterAudio* MainWindow::busAtual() const
{
    return busMaster;
}

bool MainWindow::emReproducao() const
{
    return emPlay;
}

void MainWindow::compassoReproduzido(qulonglong compasso)
{
    // Counted from 1, which is why passoCompasso subtracts 1 before using it as an index.
    compassoAtual = compasso;
}

void MainWindow::duracaoReproduzida(qint64 milissegundos)
{
    duracaoMusicaMs = milissegundos;
    acompanharPartitura(milissegundosAudiveis);
}

// Position and measure change here, when the jump is reported as played, and not when it is
// requested. Until then the steps count from the pending target or from the old position.
void MainWindow::saltoReproduzido(qint64 milissegundos, qulonglong compasso, int)
{
    compassoAtual = compasso;
    milissegundosAudiveis = milissegundos;
    if (janelaVideo && colunaVideo >= 0)
        janelaVideo->posicionarVideo(milissegundos);
    acompanharPartitura(milissegundos);
}

void MainWindow::tempoReproduzido(qint64 milissegundos)
{
    // The score is followed while milissegundosAudiveis still holds the previous position; after a
    // jump the order is the reverse.
    acompanharPartitura(milissegundos);
    milissegundosAudiveis = milissegundos;
    if (janelaVideo)
        janelaVideo->sincronizarVideo(milissegundos);
}

void MainWindow::falhaReproducao(const QString& mensagem)
{
    // O bus que falhou fechou a saída: a vigia do ASIO tira o estado tocando em seguida.
    pararReproducao(true);
    statusBar()->showMessage(QStringLiteral("ASIO: ") + mensagem, 8000);
}

void MainWindow::avisoReproducao(const QString& mensagem, int milissegundos)
{
    statusBar()->showMessage(mensagem, milissegundos);
}
