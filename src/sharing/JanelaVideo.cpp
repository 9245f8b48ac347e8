/*
 * Drives one drawing surface from two players, the song video and the looping standby, and decides
 * which of them may paint. Setters change a flag and call atualizarExibicaoVideo, which pauses one
 * side and shows the other; frames arrive through player events and are dropped unless those same
 * flags allow them. For the song video, posicionarVideo leaves the player paused at the target,
 * then the first sincronizarVideo starts it and later ones correct drift. Steps passed to
 * sincronizarVideo are ignored until posicionarVideo has marked Play as running.
 */
#include "sharing/JanelaVideo.h"

#include "audio/Arredondamento.h"
#include "panels/model/ArquivosMidia.h"
#include "panels/model/IconeAplicativo.h"
#include "sharing/ReprodutorVideoQt.h"
#include "sharing/TelaVideo.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QStatusBar>
#include <QVideoFrame>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

QUrl urlDoArquivo(const QString& caminho)
{
    return QUrl::fromLocalFile(QFileInfo(caminho).absoluteFilePath());
}

} // namespace

JanelaVideo::JanelaVideo(QWidget* pai)
    : JanelaVideo(std::make_unique<ReprodutorVideoQt>(), std::make_unique<ReprodutorVideoQt>(), pai)
{
}

JanelaVideo::JanelaVideo(std::unique_ptr<ReprodutorVideo> reprodutorMusica,
                         std::unique_ptr<ReprodutorVideo> reprodutorStandby, QWidget* pai)
    : QMainWindow(pai)
    , musica(std::move(reprodutorMusica))
    , standby(std::move(reprodutorStandby))
{
    setWindowTitle(QStringLiteral("Corvandale - Video (duplo clique: tela cheia)"));
    setWindowIcon(iconeAplicativo());
    resize(960, 540);
    superficie = new TelaVideo(this);
    setCentralWidget(superficie);
    // A barra de status só aparece para erros de mídia.
    statusBar()->hide();

    standby->repetirSempre();
    // The four events are frame, loaded, ended and error. Standby has no end handler because it
    // loops, and its errors are shown only while a standby video is on display.
    standby->definirEventos({[this](const QVideoFrame& quadro) { quadroStandby(quadro); },
                             [this] { standbyCarregado(); }, nullptr,
                             [this](const QString& mensagem) {
                                 if (standbyVisivel && standbyEhVideo()) {
                                     apagar();
                                     mostrarErro(QStringLiteral("Standby: ") + mensagem);
                                 }
                             }});
    // The end of the song video is ignored under standby, since closing it there would blank the
    // standby picture.
    musica->definirEventos({[this](const QVideoFrame& quadro) { quadroMusica(quadro); },
                            [this] { musicaCarregada(); },
                            [this] {
                                if (!standbyVisivel)
                                    encerrarVideoMusica();
                            },
                            [this](const QString& mensagem) { mostrarErro(mensagem); }});
}

JanelaVideo::~JanelaVideo()
{
    // Os tocadores vão antes da superfície, que os eventos deles pintariam.
    musica.reset();
    standby.reset();
}

// A null image with a non-empty path means video, so definirStandby must update both fields before
// anything asks.
bool JanelaVideo::standbyEhVideo() const
{
    return !caminhoStandby.isEmpty() && imagemStandby.isNull();
}

void JanelaVideo::apagar()
{
    superficie->apagar();
}

void JanelaVideo::mostrarErro(const QString& mensagem)
{
    statusBar()->show();
    statusBar()->showMessage(mensagem);
}

void JanelaVideo::atualizarExibicaoVideo()
{
    // Standby sempre que parado, com o metrônomo em solo ou com o vídeo da música mutado.
    const bool standbyDesejado = !caminhoStandby.isEmpty() && !(tocando && !soloMetronomo && !videoMusicaMutado);
    // A muted track wins over everything, but standbyVisivel is still updated so that unmuting
    // resumes from the right side.
    if (trackMutada) {
        statusBar()->hide();
        standbyVisivel = standbyDesejado;
        musica->pausar();
        standby->pausar();
        apagar();
        return;
    }
    // The surface is blanked only on the switch to standby; repeated calls would otherwise make a
    // running standby flicker.
    if (standbyDesejado) {
        musica->pausar();
        if (!standbyVisivel)
            apagar();
        standbyVisivel = true;
        if (standbyMutado) {
            standby->pausar();
            apagar();
        } else if (!imagemStandby.isNull()) {
            standby->pausar();
            superficie->definirImagem(imagemStandby);
        } else if (isVisible()) {
            // A hidden window does not run the standby; showEvent comes back through here to start
            // it.
            standby->tocar();
        }
        return;
    }
    // Leaving standby does not start the song video. Callers do that through posicionarVideo,
    // because the player was paused meanwhile.
    standby->pausar();
    if (standbyVisivel)
        apagar();
    standbyVisivel = false;
}

bool JanelaVideo::definirVideoMusica(const QString& caminho)
{
    if (!QFileInfo(caminho).isFile())
        return false;
    if (caminho == caminhoVideoMusica)
        return true;
    // Must precede the resets below, as pararVideo marks the video as ended and would block its
    // frames. It also clears tocando, so playback needs a new posicionarVideo.
    pararVideo();
    caminhoVideoMusica = caminho;
    alvoMs = 0;
    videoMusicaEncerrado = false;
    apagar();
    statusBar()->clearMessage();
    statusBar()->hide();
    musica->definirFonte(urlDoArquivo(caminho));
    atualizarExibicaoVideo();
    return true;
}

bool JanelaVideo::definirStandby(const QString& arquivo)
{
    if (!arquivo.isEmpty() && !QFileInfo(arquivo).isFile())
        return false;
    // Paths are compared in absolute form, so the same file given relatively is not reloaded.
    const QString novo = arquivo.isEmpty() ? QString() : QFileInfo(arquivo).absoluteFilePath();
    if (novo == caminhoStandby)
        return true;
    QImage imagem;
    if (!novo.isEmpty() && ehImagemStandby(novo)) {
        // A orientação gravada nos metadados da foto vale.
        QImageReader leitor(novo);
        leitor.setAutoTransform(true);
        imagem = leitor.read();
        if (imagem.isNull())
            return false;
    }
    // Captured before standbyVisivel is cleared, to know afterwards whether this standby was
    // covering a running Play.
    const bool exibidoEmPlay = standbyVisivel && tocando;
    standby->parar();
    if (standbyVisivel)
        apagar();
    standbyVisivel = false;

    caminhoStandby = novo;
    imagemStandby = imagem;
    // An image or an empty path gives the player an empty URL, releasing the previous video.
    standby->definirFonte(standbyEhVideo() ? urlDoArquivo(novo) : QUrl());

    atualizarExibicaoVideo();
    // O vídeo da música assume no ponto atual quando o standby que cobria o Play saiu.
    if (exibidoEmPlay && !standbyVisivel && !videoMusicaMutado)
        posicionarVideo(ultimoTransporteMs);
    return true;
}

void JanelaVideo::definirMuteStandby(bool mutado)
{
    if (mutado == standbyMutado)
        return;
    standbyMutado = mutado;
    atualizarExibicaoVideo();
}

void JanelaVideo::definirMuteVideoTrack(bool mutado, qint64 ms)
{
    if (mutado == videoMusicaMutado)
        return;
    videoMusicaMutado = mutado;
    atualizarExibicaoVideo();
    if (mutado) {
        musica->pausar();
        if (!standbyVisivel)
            apagar();
    } else if (tocando) {
        posicionarVideo(ms);
    }
}

void JanelaVideo::definirTrackMutada(bool mutada, qint64 ms)
{
    if (mutada == trackMutada)
        return;
    trackMutada = mutada;
    atualizarExibicaoVideo();
    // Needed because the mute paused the player while sincroniaIniciada stayed true: later steps
    // would only correct drift and never call tocar again.
    if (!mutada && tocando && !standbyVisivel && !videoMusicaMutado)
        posicionarVideo(ms);
}

void JanelaVideo::definirSoloMetronomo(bool ativo, qint64 ms)
{
    if (ativo == soloMetronomo)
        return;
    soloMetronomo = ativo;
    atualizarExibicaoVideo();
    if (!standbyVisivel && tocando)
        posicionarVideo(ms);
}

void JanelaVideo::definirVelocidade(double novoFator)
{
    if (std::isfinite(novoFator) && novoFator >= 0.25 && novoFator <= 4.0)
        fator = novoFator;
}

void JanelaVideo::posicionarVideo(qint64 ms)
{
    ultimoTransporteMs = ms;
    sincroniaIniciada = false;
    videoMusicaEncerrado = false;
    tocando = true;
    // Transport time becomes video time through the speed factor: 10000 ms at 1.25 gives 12500 ms.
    alvoMs = arredondarAfastandoDoZero(static_cast<double>(ms) * fator);
    // A deriva é medida já no passo seguinte ao recomeço.
    ultimaMarcaSincroniaMs = ms - 1000;

    atualizarExibicaoVideo();
    if (standbyVisivel || trackMutada)
        return;
    const qint64 duracao = musica->duracao();
    // A duration of zero or less counts as unknown, so no end is assumed.
    if (duracao > 0 && alvoMs >= duracao) {
        encerrarVideoMusica();
        return;
    }
    // Parado no alvo; o próximo passo de sincronia dá o play.
    musica->pausar();
    musica->definirTaxa(fator);
    musica->definirPosicao(alvoMs);
    if (videoMusicaMutado)
        apagar();
}

void JanelaVideo::sincronizarVideo(qint64 ms)
{
    if (!tocando)
        return;
    // Stored even while standby covers the video, so definirStandby can resume at the current
    // point.
    ultimoTransporteMs = ms;
    alvoMs = arredondarAfastandoDoZero(static_cast<double>(ms) * fator);
    if (standbyVisivel || trackMutada || videoMusicaMutado || videoMusicaEncerrado)
        return;
    const qint64 duracao = musica->duracao();
    if (duracao > 0 && alvoMs >= duracao) {
        encerrarVideoMusica();
        return;
    }
    if (!sincroniaIniciada) {
        sincroniaIniciada = true;
        musica->definirPosicao(alvoMs);
        musica->definirTaxa(fator);
        musica->tocar();
        return;
    }
    // Drift is checked at most every 500 ms of transport time. After a jump to 8000 the mark is
    // 7000, so the step that follows the starting one already passes.
    if (ms - ultimaMarcaSincroniaMs < intervaloDerivaMs)
        return;
    ultimaMarcaSincroniaMs = ms;
    // Positive means the video is behind the transport.
    const qint64 deriva = alvoMs - musica->posicao();
    if (std::llabs(deriva) <= derivaMaximaMs) {
        // Atrasado toca até 3 % mais rápido, adiantado até 3 % mais devagar; onde
        // trocar a taxa atrasa o vídeo, a deriva pequena fica como está.
        if (!musica->ajustaTaxaSemInterromper())
            return;
        // A drift of 60 ms gives 1.02 and -30 ms gives 0.99; from 90 ms on the limit of 1.03
        // holds. The result multiplies the song's speed factor.
        const double ajuste = std::clamp(1.0 + static_cast<double>(deriva) / ajusteDerivaMs, ajusteMinimo, ajusteMaximo);
        musica->definirTaxa(fator * ajuste);
    } else {
        // Beyond 180 ms the video jumps to the target and drops any earlier rate adjustment.
        musica->definirPosicao(alvoMs);
        musica->definirTaxa(fator);
    }
}

void JanelaVideo::encerrarVideoMusica()
{
    // Set before blanking so that a late frame cannot repaint the surface; posicionarVideo clears
    // it.
    videoMusicaEncerrado = true;
    musica->pausar();
    apagar();
}

void JanelaVideo::pararVideo()
{
    tocando = false;
    sincroniaIniciada = false;
    videoMusicaEncerrado = true;
    musica->pausar();
    apagar();
    musica->definirTaxa(1.0);
    // Comes last because it needs tocando already false to bring the standby back.
    atualizarExibicaoVideo();
}

void JanelaVideo::quadroStandby(const QVideoFrame& quadro)
{
    if (standbyVisivel && !standbyMutado && !trackMutada && standbyEhVideo() && quadro.isValid())
        superficie->definirImagem(quadro.toImage());
}

void JanelaVideo::quadroMusica(const QVideoFrame& quadro)
{
    if (!videoMusicaEncerrado && !videoMusicaMutado && !trackMutada && !standbyVisivel)
        superficie->definirImagem(quadro.toImage());
}

void JanelaVideo::standbyCarregado()
{
    // Repeats the play request once the media is ready, under the same conditions as the display.
    if (standbyVisivel && !standbyMutado && !trackMutada && standbyEhVideo() && isVisible())
        standby->tocar();
}

void JanelaVideo::musicaCarregada()
{
    // Loading may end after Play has advanced, so the seek uses the latest target. Playback starts
    // here only if a sync step has already asked for it.
    if (!videoMusicaEncerrado)
        musica->definirPosicao(alvoMs);
    if (tocando && sincroniaIniciada && !videoMusicaMutado && !trackMutada && !standbyVisivel)
        musica->tocar();
}

void JanelaVideo::showEvent(QShowEvent* evento)
{
    QMainWindow::showEvent(evento);
    atualizarExibicaoVideo();
}

void JanelaVideo::hideEvent(QHideEvent* evento)
{
    QMainWindow::hideEvent(evento);
    // Only the standby is paused; the song video keeps following the transport while hidden.
    standby->pausar();
}

void JanelaVideo::closeEvent(QCloseEvent* evento)
{
    // Closing ends Play for this window, so sync steps do nothing until the next posicionarVideo.
    pararVideo();
    QMainWindow::closeEvent(evento);
}
