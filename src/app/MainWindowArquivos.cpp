// Os arquivos dos clipes na janela principal: a verificação de arquivos ausentes,
// criada por último com o grid, o explorer e o botão da barra de transporte, e a
// reação dela ao Play; o arquivo e a pasta de stems ativados no explorer.
#include "app/MainWindow.h"

#include "panels/explorer/Explorer.h"
#include "panels/transport/BarraTransporte.h"
#include "project/ArquivoNaCelula.h"
#include "project/ArquivosProjeto.h"

#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

void MainWindow::montarArquivosProjeto(QTableWidget* tracks)
{
    arquivosProjeto = new ArquivosProjeto(
        tracks, explorer, barraTransporte->findChild<QToolButton*>(QStringLiteral("btnArquivosAusentes")), this);
    // Com a verificação como contexto: o Play já tratou o pedido quando a chamada de
    // atraso zero olha se uma música está tocando.
    const auto musicaTocando = [this] {
        return emPlay && linhaEmReproducao.isValid() ? linhaEmReproducao.row() : -1;
    };
    connect(barraTransporte, &BarraTransporte::playPressed, arquivosProjeto,
            [this, musicaTocando] { arquivosProjeto->verificarAposPlay(musicaTocando); });
    connect(barraTransporte, &BarraTransporte::playNoCompassoPressed, arquivosProjeto,
            [this, musicaTocando] { arquivosProjeto->verificarAposPlay(musicaTocando); });
    arquivosProjeto->agendarVerificacao(-1);
}

void MainWindow::carregarAudioNaCelula(const QString& caminho)
{
    const MensagemBarraStatus mensagem = ::carregarAudioNaCelula(tabelaTracks(), caminho);
    statusBar()->showMessage(mensagem.texto, mensagem.milissegundos);
}

void MainWindow::carregarPastaAudios(const QString& pasta)
{
    ::carregarPastaAudios(
        this, tabelaMusicas(), tabelaTracks(), pasta,
        [this](const QString& texto, int milissegundos) { statusBar()->showMessage(texto, milissegundos); },
        dialogosPastaAudios);
}
