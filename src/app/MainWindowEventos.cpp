// O filtro de eventos de toda a aplicação: o título depois de um clique ou de uma
// tecla na janela, a roda sobre os controles dos painéis que rolam, os botões das
// janelas de partitura e de vídeo marcados enquanto elas aparecem, e as teclas do
// transporte. Cada passo começa pelo tipo do evento: o filtro vê todos eles.
#include "app/MainWindow.h"

#include "app/RegrasEventosJanela.h"
#include "panels/transport/BarraTransporte.h"
#include "sharing/JanelaPartitura.h"
#include "sharing/JanelaVideo.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <QWheelEvent>

bool MainWindow::eventFilter(QObject* objeto, QEvent* evento)
{
    switch (evento->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        agendarTituloPorInteracao(objeto);
        break;
    case QEvent::Wheel:
        if (controleComRoda(objeto)) {
            auto* controle = static_cast<QWidget*>(objeto);
            if (controle->window() == this || isAncestorOf(controle)) {
                redirecionarRoda(controle, static_cast<QWheelEvent*>(evento));
                return true;
            }
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
        sincronizarBotaoJanela(objeto);
        break;
    case QEvent::KeyPress:
        return tratarTeclaGlobal(static_cast<QKeyEvent*>(evento));
    default:
        break;
    }
    return false;
}

void MainWindow::agendarTituloPorInteracao(QObject* objeto)
{
    if (!objeto->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(objeto);
    if (widget != this && !isAncestorOf(widget))
        return;
    // Os passos do set list não mudam nada do projeto.
    const QString acao = widget->property("midiAcao").toString();
    if (acao != QLatin1String("anterior") && acao != QLatin1String("proxima"))
        agendarAtualizacaoTitulo();
}

void MainWindow::sincronizarBotaoJanela(QObject* objeto)
{
    // Só as janelas que esta guarda; aberta ou fechada por onde for.
    const char* nome = nullptr;
    if (objeto == janelaPartitura && janelaPartitura)
        nome = "btnExibirPartitura";
    else if (objeto == janelaVideo && janelaVideo)
        nome = "btnExibirVideo";
    else
        return;
    if (auto* botao = findChild<QToolButton*>(QLatin1String(nome)))
        botao->setChecked(static_cast<QWidget*>(objeto)->isVisible());
}

bool MainWindow::tratarTeclaGlobal(QKeyEvent* evento)
{
    const ComandoTecla comando = comandoDaTecla(evento);
    if (comando == ComandoTecla::Nenhum
        || !teclasDaJanelaValem(QApplication::activeWindow(), this, janelaVideo)
        || focoRecebeTexto(QApplication::focusWidget(), this))
        return false;
    // Segurar a tecla não repete o comando.
    if (evento->isAutoRepeat())
        return true;
    switch (comando) {
    case ComandoTecla::Partitura:
        if (acaoExibirPartitura)
            acaoExibirPartitura->trigger();
        break;
    case ComandoTecla::Play:
        // Como um clique no Play: chega a tudo que o botão chega.
        emit barraTransporte->playPressed();
        break;
    case ComandoTecla::Stop:
        emit barraTransporte->stopPressed();
        break;
    case ComandoTecla::Nenhum:
        break;
    }
    evento->accept();
    return true;
}
