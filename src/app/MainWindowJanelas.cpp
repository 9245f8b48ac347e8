// As janelas da partitura e do vídeo sob a janela principal: feitas no primeiro uso,
// sem pai, e comandadas daqui com a música selecionada ou a que toca; a partitura da
// música vai também aos celulares. E o clique duplo numa célula do grid, que abre o
// que o tipo da coluna pede. Tudo na thread da interface.
#include "app/MainWindow.h"

#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"
#include "panels/tracks/PainelTracks.h"
#include "sharing/CompartilhamentoPartitura.h"
#include "sharing/JanelaPartitura.h"
#include "sharing/JanelaVideo.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include <utility>

namespace {

// Mostrada de novo no tamanho normal quando estava minimizada.
void mostrarJanela(QWidget* janela)
{
    if (janela->isMinimized())
        janela->showNormal();
    else
        janela->show();
}

void trazerParaFrente(QWidget* janela)
{
    // Num compositor Wayland o pedido pode ser recusado; mostrar é o que conta.
    janela->raise();
    janela->activateWindow();
}

// Qt keeps isVisible() true for a minimized window, hence the extra test. With it, the two display
// actions restore a minimized window instead of closing it. A null pointer counts as not visible.
bool visivelNaTela(const QWidget* janela)
{
    return janela && janela->isVisible() && !janela->isMinimized();
}

// A missing table, a missing cell and row -1 (what currentRow() gives with no selection) end as an
// empty string, so callers can pass the row on unchecked.
QString textoDoItem(const QTableWidget* tabela, int linha, int coluna)
{
    const QTableWidgetItem* item = tabela && linha >= 0 ? tabela->item(linha, coluna) : nullptr;
    return item ? item->text() : QString();
}

} // namespace

// Takes effect only if set before abrirJanelaVideo() first creates the window; an existing window
// is kept. An empty function falls back to a plain JanelaVideo.
void MainWindow::definirFabricaJanelaVideo(FabricaJanelaVideo fabrica)
{
    fabricaJanelaVideo = std::move(fabrica);
}

// Callers test janelaPartitura for null first. A second call would overwrite the pointer and leave
// two windows connected to the same sharing object.
JanelaPartitura* MainWindow::criarJanelaPartitura()
{
    janelaPartitura = new JanelaPartitura;
    // Tudo na thread da interface: rolagem e toques daqui vão direto ao compartilhamento,
    // e os toques dos celulares voltam para a janela.
    connect(janelaPartitura, &JanelaPartitura::rolagemAlterada, compartilhamento,
            &CompartilhamentoPartitura::atualizarRolagem, Qt::DirectConnection);
    connect(janelaPartitura, &JanelaPartitura::apontamentoSolicitado, compartilhamento,
            &CompartilhamentoPartitura::publicarApontamento, Qt::DirectConnection);
    connect(compartilhamento, &CompartilhamentoPartitura::apontamentoRecebido, janelaPartitura,
            &JanelaPartitura::mostrarApontamento, Qt::DirectConnection);
    // Without a parent the window inherits no style sheet from this one, so it gets a copy of the
    // current one at creation.
    janelaPartitura->setStyleSheet(styleSheet());
    return janelaPartitura;
}

// Works as a toggle: a score visible on screen is closed. Otherwise the score columns of the
// selected row are tried in logical order until one opens. With scores in columns 1 and 4 and an
// empty cell in 1, the first attempt returns false and column 4 is opened.
void MainWindow::exibirPartitura()
{
    if (visivelNaTela(janelaPartitura)) {
        janelaPartitura->close();
        return;
    }
    QTableWidget* tracks = tabelaTracks();
    const QTableWidget* musicas = tabelaMusicas();
    const int linha = musicas ? musicas->currentRow() : -1;
    bool aberta = false;
    // A ação não respeita o Mute: o músico pediu para ver esta partitura.
    for (int coluna = 0; tracks && coluna < tracks->columnCount() && !aberta; ++coluna)
        if (ehTrackPartitura(tracks->horizontalHeaderItem(coluna)))
            aberta = abrirPartituraDaCelula(linha, coluna, false);
    // Reached with no selection, no score track, an empty cell or a PDF that failed to load. The
    // window is cleared before it is shown, so that it doesn't present an earlier song's score as
    // the selected one's.
    if (!aberta) {
        if (!janelaPartitura)
            criarJanelaPartitura();
        janelaPartitura->limparPartitura();
        janelaPartitura->definirEmPlay(emPlay);
        mostrarJanela(janelaPartitura);
        trazerParaFrente(janelaPartitura);
    }
    if (auto* botao = findChild<QToolButton*>(QStringLiteral("btnExibirPartitura"))) {
        // With the button's signals blocked, setting the check mark emits no toggled() that could
        // come back as another request.
        const QSignalBlocker bloqueio(botao);
        botao->setChecked(true);
    }
}

// Returns true only once the PDF is loaded and the window shown. Each false lets the calling loops
// move on to the next column, so a muted track, an empty cell and a broken file are all passed
// over the same way.
bool MainWindow::abrirPartituraDaCelula(int linha, int coluna, bool respeitarMute)
{
    QTableWidget* tracks = tabelaTracks();
    if (!tracks || linha < 0 || linha >= tracks->rowCount() || coluna < 0 || coluna >= tracks->columnCount()
        || !ehTrackPartitura(tracks->horizontalHeaderItem(coluna)))
        return false;
    const PainelMixers* mixer = painelTracks ? painelTracks->painelMixers() : nullptr;
    if (respeitarMute && mixer && mixer->trackMutada(coluna))
        return false;
    const QString caminho = PapeisClipe::lerCaminho(tracks->item(linha, coluna));
    if (caminho.isEmpty())
        return false;
    if (!janelaPartitura)
        criarJanelaPartitura();
    // isFile() turns away missing paths and folders before the window is asked to load. On failure
    // celulaPartitura keeps its previous cell, because it is assigned only after this test.
    if (!QFileInfo(caminho).isFile() || !janelaPartitura->abrirPartitura(caminho)) {
        statusBar()->showMessage(
            QStringLiteral("Nao foi possivel abrir a partitura PDF: ") + QFileInfo(caminho).fileName(), 12000);
        return false;
    }
    // Persistente: segue a célula se linhas ou colunas se moverem.
    celulaPartitura = QPersistentModelIndex(tracks->model()->index(linha, coluna));
    janelaPartitura->definirEmPlay(emPlay);
    // Places the new score at the current playback position right away; while nothing plays, the
    // call returns without effect.
    acompanharPartitura(milissegundosAudiveis);
    mostrarJanela(janelaPartitura);
    trazerParaFrente(janelaPartitura);
    return true;
}

// Scrolls only when the open score belongs to the row being played, so a score opened from another
// song during Play stays where it is. The duration test also keeps the division below from
// dividing by zero.
void MainWindow::acompanharPartitura(qint64 milissegundos)
{
    // Sem a duração da música ainda não há progresso a seguir.
    if (!emPlay || !busMaster || !janelaPartitura || !celulaPartitura.isValid() || !linhaEmReproducao.isValid()
        || celulaPartitura.row() != linhaEmReproducao.row() || duracaoMusicaMs <= 0)
        return;
    const QTableWidget* tracks = tabelaTracks();
    const QTableWidgetItem* clipe = tracks ? tracks->item(celulaPartitura.row(), celulaPartitura.column()) : nullptr;
    // Progress is a fraction of the song: 60000 ms of 240000 ms gives 0.25. Both values are cast
    // first, since integer division would give 0 until the end.
    janelaPartitura->acompanharRolagem(PapeisClipe::lerCaminho(clipe),
                                       static_cast<double>(milissegundos) / static_cast<double>(duracaoMusicaMs),
                                       PapeisClipe::velocidadeModoRolagem(PapeisClipe::lerModoRolagem(clipe)));
}

// Picks the first unmuted score with a path, from left to right as the columns appear on screen.
// If there is none, definirMusica() still gets the song's texts with an empty path, so the
// previous song's score is not left published.
void MainWindow::compartilharPartituraDaMusica(int linha)
{
    if (!compartilhamento)
        return;
    const QTableWidget* tracks = tabelaTracks();
    QString caminho;
    if (tracks && linha >= 0 && linha < tracks->rowCount()) {
        const PainelMixers* mixer = painelTracks ? painelTracks->painelMixers() : nullptr;
        const QHeaderView* cabecalho = tracks->horizontalHeader();
        for (int visual = 0; visual < cabecalho->count() && caminho.isEmpty(); ++visual) {
            // Columns can be moved on screen, while items and headers are addressed by logical
            // index. If logical column 3 is dragged to the front, visual 0 maps to 3 here.
            const int coluna = cabecalho->logicalIndex(visual);
            if (!ehTrackPartitura(tracks->horizontalHeaderItem(coluna)) || (mixer && mixer->trackMutada(coluna)))
                continue;
            if (const QTableWidgetItem* clipe = tracks->item(linha, coluna))
                caminho = PapeisClipe::lerCaminho(clipe);
        }
    }
    const QTableWidget* musicas = tabelaMusicas();
    compartilhamento->definirMusica(caminho, textoDoItem(musicas, linha, 0), textoDoItem(musicas, linha, 3));
}

// Sharing comes first and does not depend on the local window managing to open the PDF. The video
// comes last and starts only if its window is already visible.
void MainWindow::exibirPartituraEVideoDaMusica(int linha, qint64 milissegundos)
{
    compartilharPartituraDaMusica(linha);
    // No Play o Mute vale: um canal de partitura mutado cede a vez ao próximo.
    const QTableWidget* tracks = tabelaTracks();
    const QHeaderView* cabecalho = tracks ? tracks->horizontalHeader() : nullptr;
    bool aberta = false;
    for (int visual = 0; cabecalho && visual < cabecalho->count() && !aberta; ++visual) {
        const int coluna = cabecalho->logicalIndex(visual);
        aberta = ehTrackPartitura(tracks->horizontalHeaderItem(coluna)) && abrirPartituraDaCelula(linha, coluna, true);
    }
    // Sem partitura nova a janela guarda o que mostrava e só sabe que tocamos.
    if (!aberta && janelaPartitura)
        janelaPartitura->definirEmPlay(emPlay);
    iniciarVideoDaMusica(linha, milissegundos, true);
}

// Creates the window once, without showing it, and hands it the state gathered while it did not
// exist. The pointer must be set before atualizarStandbyVideo(), which returns at once when there
// is no window.
void MainWindow::abrirJanelaVideo()
{
    if (janelaVideo)
        return;
    janelaVideo = fabricaJanelaVideo ? fabricaJanelaVideo() : new JanelaVideo;
    janelaVideo->definirVelocidade(fatorAndamento);
    janelaVideo->definirSoloMetronomo(soloMetronomo, milissegundosAudiveis);
    atualizarStandbyVideo();
}

// Also a toggle. When stopped, it loads the first video that opens in the selected row; during
// Play it follows the row being played, whatever is selected.
void MainWindow::exibirVideo()
{
    if (visivelNaTela(janelaVideo)) {
        janelaVideo->close();
        return;
    }
    abrirJanelaVideo();
    const QTableWidget* tracks = tabelaTracks();
    if (!emPlay) {
        // Stopping comes before the search, so a row with no loadable video does not leave the
        // earlier one running.
        janelaVideo->pararVideo();
        const QTableWidget* musicas = tabelaMusicas();
        const int linha = musicas ? musicas->currentRow() : -1;
        const QHeaderView* cabecalho = tracks ? tracks->horizontalHeader() : nullptr;
        for (int visual = 0; cabecalho && visual < cabecalho->count(); ++visual)
            if (carregarVideoDaCelula(linha, cabecalho->logicalIndex(visual), false))
                break;
    }
    mostrarJanela(janelaVideo);
    // Já visível, para que o vídeo da música que toca comece agora, no tempo audível.
    if (emPlay && linhaEmReproducao.isValid())
        iniciarVideoDaMusica(linhaEmReproducao.row(), milissegundosAudiveis, false);
    trazerParaFrente(janelaVideo);
    if (auto* botao = findChild<QToolButton*>(QStringLiteral("btnExibirVideo"))) {
        const QSignalBlocker bloqueio(botao);
        botao->setChecked(janelaVideo->isVisible());
    }
}

// The mostrar flag also tells who is asking: true is refused during Play, while
// iniciarVideoDaMusica() passes false and may load then. A false result lets the callers' loops
// try the next column.
bool MainWindow::carregarVideoDaCelula(int linha, int coluna, bool mostrar)
{
    const QTableWidget* tracks = tabelaTracks();
    if (!tracks || linha < 0 || linha >= tracks->rowCount() || coluna < 0 || coluna >= tracks->columnCount()
        || !ehTrackVideo(tracks->horizontalHeaderItem(coluna)))
        return false;
    const QString caminho = PapeisClipe::lerCaminho(tracks->item(linha, coluna));
    // Um clique duplo não troca o vídeo no meio do Play.
    if (caminho.isEmpty() || (emPlay && mostrar))
        return false;
    abrirJanelaVideo();
    if (!janelaVideo->definirVideoMusica(caminho)) {
        statusBar()->showMessage(QStringLiteral("Video indisponivel: ") + caminho, 8000);
        return false;
    }
    if (mostrar)
        mostrarJanela(janelaVideo);
    return true;
}

void MainWindow::iniciarVideoDaMusica(int linha, qint64 milissegundos, bool mostrar)
{
    // Reset before the early return, so that no column from the previous song stays marked as the
    // one showing video.
    colunaVideo = -1;
    // Stored even when the window is hidden or absent: exibirVideo() later uses this time to join
    // the song at the right point.
    milissegundosAudiveis = milissegundos;
    if (!janelaVideo || !janelaVideo->isVisible())
        return;
    const QTableWidget* tracks = tabelaTracks();
    const QHeaderView* cabecalho = tracks ? tracks->horizontalHeader() : nullptr;
    for (int visual = 0; cabecalho && visual < cabecalho->count(); ++visual) {
        const int coluna = cabecalho->logicalIndex(visual);
        if (!carregarVideoDaCelula(linha, coluna, false))
            continue;
        // A minimized window passes the visibility test above and is restored here. exibirVideo()
        // passes false because it has already shown the window.
        if (mostrar)
            mostrarJanela(janelaVideo);
        colunaVideo = coluna;
        // The mute belongs to the column's header, so it is applied once the column is known and
        // before the video is positioned.
        janelaVideo->definirMuteVideoTrack(PapeisCabecalhoTrack::lerMuteTrack(tracks->horizontalHeaderItem(coluna)),
                                           milissegundos);
        janelaVideo->posicionarVideo(milissegundos);
        return;
    }
    // Reached when no column of this row could load a video; without it the previous song's video
    // would stay in place.
    janelaVideo->pararVideo();
}

// The first video track in logical order supplies the settings and later ones are ignored. With no
// video track the defaults go through: no standby file and nothing muted.
void MainWindow::atualizarStandbyVideo()
{
    if (!janelaVideo)
        return;
    const QTableWidget* tracks = tabelaTracks();
    QString standby;
    bool muteStandby = false;
    bool muteVideoMusica = false;
    bool muteCanal = false;
    for (int coluna = 0; tracks && coluna < tracks->columnCount(); ++coluna) {
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(coluna);
        if (!ehTrackVideo(cabecalho))
            continue;
        standby = PapeisCabecalhoTrack::lerArquivoStandby(cabecalho);
        muteStandby = PapeisCabecalhoTrack::lerMuteStandby(cabecalho);
        muteVideoMusica = PapeisCabecalhoTrack::lerMuteTrack(cabecalho);
        const PainelMixers* mixer = painelTracks ? painelTracks->painelMixers() : nullptr;
        // This is the mixer channel's mute, kept apart from the track mute read from the header;
        // the window receives the two separately.
        muteCanal = mixer && mixer->trackMutada(coluna);
        break;
    }
    janelaVideo->definirTrackMutada(muteCanal, milissegundosAudiveis);
    janelaVideo->definirMuteVideoTrack(muteVideoMusica, milissegundosAudiveis);
    janelaVideo->definirMuteStandby(muteStandby);
    // A refused file is replaced by an empty standby, so the window is not left with a setting it
    // could not load. The local variable still holds the refused path for the message.
    if (!janelaVideo->definirStandby(standby)) {
        janelaVideo->definirStandby(QString());
        statusBar()->showMessage(QStringLiteral("Arquivo de standby indisponível: ") + standby, 8000);
    }
}

void MainWindow::abrirClipe(int linha, int coluna)
{
    QTableWidget* tracks = tabelaTracks();
    const QTableWidgetItem* cabecalho = tracks ? tracks->horizontalHeaderItem(coluna) : nullptr;
    if (ehTrackPartitura(cabecalho)) {
        // Shared only after the PDF opened here. The clicked cell is sent directly, because
        // compartilharPartituraDaMusica() would skip a muted track and might choose another
        // column.
        if (abrirPartituraDaCelula(linha, coluna, false) && compartilhamento) {
            const QTableWidget* musicas = tabelaMusicas();
            compartilhamento->definirMusica(PapeisClipe::lerCaminho(tracks->item(linha, coluna)),
                                            textoDoItem(musicas, linha, 0), textoDoItem(musicas, linha, 3));
        }
        return;
    }
    if (ehTrackVideo(cabecalho)) {
        carregarVideoDaCelula(linha, coluna, true);
        return;
    }
    if (ehTrackCue(cabecalho)) {
        abrirEditorCue(linha, coluna);
        return;
    }
    // Áudio e grupo não abrem nada.
    if (ehTrackMidi(cabecalho))
        abrirPianoRoll(linha, coluna);
}
