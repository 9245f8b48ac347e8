// A saída ASIO da janela: ligada e desligada pelo botão ON/OFF, independente do Play,
// vigiada uma vez por segundo na thread de reprodução, e interrompida a pedido do
// diálogo de áudio. A saída é criada, aberta, fechada e solta só na thread de
// reprodução; a interface só lê `saidaAsio` depois das chamadas que esperou.
#include "app/MainWindow.h"

#include "audio/ChamadaBloqueante.h"
#include "audio/ConfiguracaoAudio.h"
#include "audio/SaidaAsio.h"
#include "panels/transport/BarraTransporte.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

namespace {

bool perguntarInterrupcaoPadrao(QWidget* pai, const QString& acao)
{
    QMessageBox caixa(QMessageBox::Warning, QStringLiteral("Interromper o áudio?"),
                      QStringLiteral("Para %1, a reprodução será interrompida e o ASIO será desativado.\n\n"
                                     "Deseja continuar? Ao cancelar, o áudio e a configuração atual serão mantidos.")
                          .arg(acao),
                      QMessageBox::Yes | QMessageBox::Cancel, pai);
    caixa.button(QMessageBox::Yes)->setText(QStringLiteral("Interromper e continuar"));
    caixa.setDefaultButton(QMessageBox::Cancel);
    return caixa.exec() == QMessageBox::Yes;
}

} // namespace

void MainWindow::definirPerguntarInterrupcao(PerguntarInterrupcao perguntar)
{
    perguntarInterrupcao = std::move(perguntar);
}

bool MainWindow::consultaAsioEmAndamento() const
{
    const QList<QDialog*> dialogos = findChildren<QDialog*>(QStringLiteral("configuracaoCorvandale"));
    for (const QDialog* dialogo : dialogos)
        if (dialogo->property("consultaAsioEmAndamento").toBool())
            return true;
    return false;
}

void MainWindow::alternarAsio(bool ativo)
{
    // Durante a consulta do diálogo a thread de reprodução está ocupada com os drivers,
    // e durante o Play a saída é do bus: o botão só volta ao estado real.
    if (consultaAsioEmAndamento() || emPlay) {
        barraTransporte->definirEstadoAsio(saidaAsio != nullptr);
        return;
    }
    const ParametrosAudio parametros = ConfiguracaoAudio::instancia()->parametros();
    QString erro;
    if (ativo && (parametros.driver.isEmpty() || ConfiguracaoAudio::instancia()->saidasConfiguradas().isEmpty())) {
        erro = QStringLiteral("Configure a interface ASIO e suas saidas antes de ativar.");
    } else {
        executarBloqueando(contextoAudio,
                           [this, ativo, &parametros, &erro] { aplicarEstadoAsio(ativo, parametros, &erro); });
    }
    barraTransporte->definirEstadoAsio(saidaAsio != nullptr);
    if (erro.isEmpty())
        erro = saidaAsio ? QStringLiteral("ASIO ativo e pronto para reproduzir.") : QStringLiteral("ASIO desativado.");
    statusBar()->showMessage(erro, 6000);
}

void MainWindow::aplicarEstadoAsio(bool ativo, const ParametrosAudio& parametros, QString* erro)
{
    Q_ASSERT(QThread::currentThread() == contextoAudio->thread());
    if (!ativo) {
        if (saidaAsio) {
            saidaAsio->fechar();
            saidaAsio.reset();
        }
        return;
    }
    if (saidaAsio)
        return;
    auto saida = std::make_shared<SaidaAsio>();
    if (saida->abrir(parametros, erro))
        saidaAsio = std::move(saida);
}

void MainWindow::criarVigiaAsio()
{
    QMetaObject::invokeMethod(
        contextoAudio,
        [this] {
            auto* vigia = new QTimer(contextoAudio);
            vigia->setInterval(1000);
            connect(vigia, &QTimer::timeout, contextoAudio, [this] { vigiarAsio(); });
            vigia->start();
        },
        Qt::QueuedConnection);
}

void MainWindow::vigiarAsio()
{
    Q_ASSERT(QThread::currentThread() == contextoAudio->thread());
    const std::shared_ptr<SaidaAsio> saida = saidaAsio;
    if (!saida || saida == asioAvisado.lock() || saida->ativo())
        return;
    asioAvisado = saida;
    // A saída vai junto, para que só ela seja tratada, mesmo que outra a substitua.
    QMetaObject::invokeMethod(
        this, [this, saida]() mutable { tratarAsioInativo(std::move(saida)); }, Qt::QueuedConnection);
}

void MainWindow::tratarAsioInativo(std::shared_ptr<SaidaAsio> saida)
{
    if (!saida || saida != saidaAsio)
        return;
    pararReproducao(false);
    definirEmReproducao(false);
    executarBloqueando(contextoAudio, [this, &saida] {
        saida->fechar();
        saidaAsio.reset();
        // A última referência cai aqui, na thread de reprodução.
        saida.reset();
    });
    barraTransporte->definirEstadoAsio(false);
    statusBar()->showMessage(
        QStringLiteral(
            "ASIO desconectado ou sem resposta. Reconecte a interface e clique em OFF para ativar novamente."),
        15000);
}

void MainWindow::fecharAsio()
{
    executarBloqueando(contextoAudio, [this] {
        if (saidaAsio) {
            saidaAsio->fechar();
            saidaAsio.reset();
        }
    });
}

bool MainWindow::confirmarInterrupcaoAudio(QWidget* pai, const QString& acao, bool& reativar)
{
    if (!emPlay && !saidaAsio)
        return true;
    const bool interromper
        = perguntarInterrupcao ? perguntarInterrupcao(pai, acao) : perguntarInterrupcaoPadrao(pai, acao);
    if (!interromper)
        return false;
    reativar = reativar || saidaAsio != nullptr;
    pararReproducao(true);
    definirEmReproducao(false);
    fecharAsio();
    barraTransporte->definirEstadoAsio(false);
    statusBar()->showMessage(
        QStringLiteral("Áudio interrompido. Ao aplicar, o ASIO será reativado e a música permanecerá parada."), 7000);
    return true;
}
