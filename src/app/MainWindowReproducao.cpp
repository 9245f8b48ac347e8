// O caminho do Play na janela principal: o estado tocando que menus, tabelas, barra de
// transporte e janela da partitura mostram, e o fim de uma execução, desmontada na
// thread de reprodução. O Play, o Play no compasso, a montagem da execução, os saltos
// e a manutenção do cache entram neste arquivo.
#include "app/MainWindow.h"

#include "audio/BusMasterAudio.h"
#include "audio/CacheAudio.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/SaidaAudioTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/transport/BarraTransporte.h"
#include "playback/LeitorAudioCache.h"
#include "sharing/JanelaPartitura.h"
#include "sharing/JanelaVideo.h"

#include <QAction>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <utility>

void MainWindow::pararReproducao(bool limparCache)
{
    if (auto* mixer = findChild<PainelMixers*>())
        mixer->limparIndicadoresNotas();
    // Um salto pendente cai junto com a execução.
    if (timerSalto)
        timerSalto->stop();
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
    if (!encerrados.isEmpty() || busMaster)
        executarBloqueando(contextoAudio, [this, &encerrados] { encerrarSessaoAudio(encerrados); });
    if (limparCache && cacheAudio)
        cacheAudio->limpar();
}

void MainWindow::encerrarSessaoAudio(const QList<LeitorAudioCache*>& leitoresEncerrados)
{
    Q_ASSERT(QThread::currentThread() == contextoAudio->thread());
    for (LeitorAudioCache* leitor : leitoresEncerrados) {
        // Desativadas antes, para que nenhuma processe nem emita enquanto o leitor cai.
        for (SaidaAudioTrack* saida : leitor->findChildren<SaidaAudioTrack*>())
            saida->desativar();
        delete leitor;
    }
    if (busMaster) {
        busMaster->parar();
        delete busMaster;
        busMaster = nullptr;
    }
}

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
