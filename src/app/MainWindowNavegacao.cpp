// O set list na janela principal: os passos de próxima e anterior, vindos dos botões
// do painel e do controle MIDI, cadenciados pelo timerPassos, e a busca de música.
#include "app/MainWindow.h"

#include "app/DialogoBuscaMusica.h"
#include "midi/controle/ControleMidi.h"
#include "panels/setlist/PainelMusicas.h"

#include <QDialog>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

void MainWindow::ligarPassosMusica(QTableWidget* musicas)
{
    const std::shared_ptr<FilaPassos> fila = filaPassos;
    // Um pedido pendente por tique, com as tabelas procuradas na hora.
    connect(timerPassos, &QTimer::timeout, this, [this, fila] {
        tiquePassos(*timerPassos, *fila,
                    [this](int delta) { passoMusica(tabelaMusicas(), tabelaTracks(), delta); });
    });
    // Um clique no set list ou um projeto carregado descarta o que falta da rajada.
    connect(musicas, &QTableWidget::cellPressed, this, [this, fila] { cancelarPassos(*timerPassos, *fila); });
    connect(musicas->model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this, fila] { cancelarPassos(*timerPassos, *fila); });
    connect(controleMidi, &ControleMidi::proximaMusicaSolicitada, this, [this] { agendarPassoMusica(+1); });
    connect(controleMidi, &ControleMidi::musicaAnteriorSolicitada, this, [this] { agendarPassoMusica(-1); });
    connect(painelMusicas, &PainelMusicas::musicaAnteriorPressed, this, [this] { agendarPassoMusica(-1); });
    connect(painelMusicas, &PainelMusicas::proximaMusicaPressed, this, [this] { agendarPassoMusica(+1); });
}

void MainWindow::agendarPassoMusica(int delta)
{
    // Sem as tabelas o timer não existe: a janela abriu sem o set list ligado.
    if (!timerPassos)
        return;
    ::agendarPassoMusica(*timerPassos, *filaPassos, delta,
                         [this](int passo) { passoMusica(tabelaMusicas(), tabelaTracks(), passo); });
}

void MainWindow::buscarMusica()
{
    QTableWidget* musicas = tabelaMusicas();
    if (!musicas)
        return;
    // Guardado: se a janela sumir durante o exec, o diálogo vai junto com ela.
    const QPointer<QDialog> dialogo = criarDialogoBuscaMusica(this, musicas);
    dialogo->exec();
    delete dialogo.data();
}
