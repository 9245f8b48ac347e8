// Menus da barra "menuPersonalizado": "Arquivo", "Configuração" e "Ajuda", o
// tratamento de "Áudio..." e o diálogo Sobre.
#include "app/MainWindow.h"

#include "app/BarraSuperior.h"
#include "app/DialogoSobre.h"
#include "audio/dialogos/DialogoAudio.h"
#include "midi/controle/ControleMidi.h"
#include "panels/transport/BarraTransporte.h"
#include "sharing/CompartilhamentoPartitura.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>

void MainWindow::montarMenuConfiguracao()
{
    menuPersonalizado = new QMenuBar(barraSuperior);
    menuPersonalizado->setObjectName(QStringLiteral("menuPersonalizado"));
    menuPersonalizado->setNativeMenuBar(false);
    menuPersonalizado->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    barraSuperior->layout()->addWidget(menuPersonalizado);

    menuConfiguracao = menuPersonalizado->addMenu(QStringLiteral("Configuração"));
    acaoAudio = menuConfiguracao->addAction(QStringLiteral("Áudio..."));
    acaoAudio->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    connect(acaoAudio, &QAction::triggered, this, &MainWindow::abrirConfiguracaoAudio);

    controleMidi = new ControleMidi(this);
    acaoMidi = menuConfiguracao->addAction(QStringLiteral("MIDI..."));
    connect(acaoMidi, &QAction::triggered, this, [this] { controleMidi->abrirConfiguracao(this); });

    // Sem atalho: o texto depois da tabulação só mostra o P na coluna dos atalhos; a
    // tecla é tratada pelo filtro de teclas da janela.
    acaoExibirPartitura = menuConfiguracao->addAction(QStringLiteral("Exibir Partitura\tP"));

    compartilhamento = new CompartilhamentoPartitura(this);
    acaoRemoto = menuConfiguracao->addAction(QStringLiteral("Remoto..."));
    connect(acaoRemoto, &QAction::triggered, this, [this] { compartilhamento->dialogoRemoto(this); });

    acaoExibirVideo = menuConfiguracao->addAction(QStringLiteral("Exibir Vídeo"));
    // A ação "Exibir Vídeo" se liga à janela de vídeo aqui.
}

void MainWindow::montarMenuAjuda()
{
    menuAjuda = menuPersonalizado->addMenu(QStringLiteral("Ajuda"));
    menuAjuda->setObjectName(QStringLiteral("menuAjuda"));
    acaoSobre = menuAjuda->addAction(QStringLiteral("Sobre o Corvandale..."));
    connect(acaoSobre, &QAction::triggered, this, &MainWindow::exibirSobre);
}

void MainWindow::montarMenuArquivo()
{
    // Criado com as tabelas, que os comandos de projeto leem; vai antes de "Configuração".
    menuArquivo = new QMenu(QStringLiteral("Arquivo"), menuPersonalizado);
    menuPersonalizado->insertMenu(menuConfiguracao->menuAction(), menuArquivo);

    acaoNovoProjeto = new QAction(QStringLiteral("Novo Projeto"), this);
    menuArquivo->addAction(acaoNovoProjeto);
    acaoAbrirProjeto = new QAction(QStringLiteral("Abrir projeto..."), this);
    acaoAbrirProjeto->setShortcut(QKeySequence::Open);
    menuArquivo->addAction(acaoAbrirProjeto);
    menuRecentes = menuArquivo->addMenu(QStringLiteral("Projetos Recentes"));
    acaoImportarMusica = menuArquivo->addAction(QStringLiteral("Importar música (.cvdlm)..."));
    acaoImportarMusica->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    menuArquivo->addSeparator();
    acaoSalvar = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Salvar"), this);
    acaoSalvar->setShortcut(QKeySequence::Save);
    menuArquivo->addAction(acaoSalvar);
    acaoSalvarComo = new QAction(QStringLiteral("Salvar como..."), this);
    menuArquivo->addAction(acaoSalvarComo);
    menuArquivo->addSeparator();
    acaoBuscarMusica = menuArquivo->addAction(QStringLiteral("Buscar musica..."));
    acaoBuscarMusica->setShortcut(QKeySequence::Find);
    connect(acaoNovoProjeto, &QAction::triggered, this, &MainWindow::novoProjeto);
    connect(acaoAbrirProjeto, &QAction::triggered, this, &MainWindow::abrirProjetoDialogo);
    connect(menuRecentes, &QMenu::aboutToShow, this, &MainWindow::atualizarMenuRecentes);
    // A importação se liga aqui.
    connect(acaoSalvar, &QAction::triggered, this, &MainWindow::salvarProjeto);
    connect(acaoSalvarComo, &QAction::triggered, this, &MainWindow::salvarProjetoComo);
    // A busca se liga aqui.
}

void MainWindow::abrirConfiguracaoAudio()
{
    // Um diálogo de configuração já aberto (áudio, MIDI, CUE, busca) vem para a
    // frente no lugar de um segundo.
    const QList<QDialog*> dialogos = findChildren<QDialog*>(QStringLiteral("configuracaoCorvandale"));
    for (QDialog* aberto : dialogos) {
        if (aberto->isVisible()) {
            aberto->raise();
            aberto->activateWindow();
            return;
        }
    }
    bool reativar = false;
    const QPointer<MainWindow> guarda(this);
    const bool aceito = abrirDialogoAudio(this, contextoAudio, [this, &reativar](QWidget* pai, const QString& acao) {
        return confirmarInterrupcaoAudio(pai, acao, reativar);
    });
    // Pela ligação do construtor, isto religa o ASIO com o que acabou de ser aplicado;
    // a música interrompida continua parada.
    if (guarda && aceito && reativar)
        emit barraTransporte->ativacaoAsioSolicitada(true);
}

void MainWindow::exibirSobre()
{
    // Guardado: se a janela sumir durante o exec, o diálogo vai junto com ela.
    const QPointer<QDialog> dialogo = criarDialogoSobre(this);
    dialogo->exec();
    delete dialogo.data();
}
