// Comandos de arquivo do projeto inteiro: novo, abrir (diálogo, recentes, linha de
// comando e segunda cópia), salvar e salvar como; o título com a marca de não
// salvo e a pergunta de alterações que guarda novo, abrir e o fechamento.
#include "app/MainWindow.h"

#include "app/PedidoAbertura.h"
#include "app/TelaCarregamento.h"
#include "midi/controle/ControleMidi.h"
#include "panels/tracks/PainelTracks.h"
#include "project/CarregamentoProjeto.h"
#include "project/GravacaoProjeto.h"
#include "project/GuardaConfigurando.h"
#include "project/InicioTabelas.h"
#include "project/ProjetoNovo.h"
#include "project/ProjetosRecentes.h"
#include "project/TituloProjeto.h"
#include "sharing/CompartilhamentoPartitura.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTableWidget>

namespace {

const QString textoSemTabelas = QStringLiteral("Não foi possível localizar as tabelas do projeto.");

bool terminaEmProjeto(const QString& caminho)
{
    return caminho.endsWith(QLatin1String(".cvdl"), Qt::CaseInsensitive);
}

} // namespace

PainelMixers* MainWindow::mixerProjeto() const
{
    return painelTracks ? painelTracks->painelMixers() : nullptr;
}

QJsonObject MainWindow::estadoProjetoAtual() const
{
    return montarEstadoProjeto(tabelaMusicas(), tabelaTracks(), mixerProjeto());
}

void MainWindow::atualizarTitulo()
{
    // Sem arquivo a marca vem sempre: o retrato nem precisa ser montado.
    const bool alterado = !caminhoProjeto.isEmpty() && estadoProjetoAtual() != estadoSalvo;
    setWindowTitle(tituloJanelaProjeto(caminhoProjeto, alterado));
}

void MainWindow::definirDialogosProjeto(DialogosProjeto dialogos)
{
    dialogosProjeto = std::move(dialogos);
}

bool MainWindow::verificarAlteracoesNaoSalvas()
{
    // Um editor de célula aberto grava ao perder o foco: o retrato já o inclui.
    if (QWidget* foco = QApplication::focusWidget(); foco && foco->window() == this)
        foco->clearFocus();
    if (estadoProjetoAtual() == estadoSalvo)
        return true;
    switch (dialogosProjeto.perguntarAlteracoes(this)) {
    case RespostaAlteracoes::Descartar:
        return true;
    case RespostaAlteracoes::Salvar: {
        // O salvar da própria pergunta segue, com o comando que perguntou em andamento.
        const QScopedValueRollback pelaPergunta(salvandoPelaPergunta, true);
        if (acaoSalvar)
            acaoSalvar->trigger();
        else
            salvarProjeto();
        return estadoProjetoAtual() == estadoSalvo;
    }
    case RespostaAlteracoes::Cancelar:
        break;
    }
    return false;
}

QString MainWindow::pastaInicialDialogo() const
{
    return ::pastaInicialDialogo(caminhoProjeto);
}

void MainWindow::registrarProjetoRecente(const QString& caminho)
{
    ::registrarProjetoRecente(caminho);
}

void MainWindow::atualizarMenuRecentes()
{
    menuRecentes->clear();
    const QStringList recentes = lerProjetosRecentes();
    for (const QString& caminho : recentes) {
        QAction* acao = menuRecentes->addAction(textoMenuRecente(caminho));
        acao->setEnabled(!emPlay);
        connect(acao, &QAction::triggered, this, [this, caminho] { abrirProjetoRecente(caminho); });
    }
    if (recentes.isEmpty())
        menuRecentes->addAction(QStringLiteral("Nenhum projeto recente"))->setEnabled(false);
}

void MainWindow::abrirProjetoRecente(const QString& caminho)
{
    const QFileInfo arquivo(caminho);
    if (arquivo.isFile() && arquivo.isReadable()) {
        abrirProjeto(caminho);
        return;
    }
    const auto vez = comandoArquivo.iniciar();
    if (!vez)
        return;
    removerProjetoRecente(caminho);
    dialogosProjeto.avisar(this, QMessageBox::Information, QStringLiteral("Projeto indisponível"),
                           QStringLiteral("O arquivo foi movido, excluído ou está inacessível e foi removido dos "
                                          "projetos recentes.\n\n")
                               + QDir::toNativeSeparators(caminho));
}

void MainWindow::abrirProjetoDialogo()
{
    if (emPlay)
        return;
    if (!tabelaMusicas() || !tabelaTracks()) {
        dialogosProjeto.avisar(centralWidget(), QMessageBox::Warning, QStringLiteral("Corvandale"), textoSemTabelas);
        return;
    }
    QString caminho;
    {
        const auto vez = comandoArquivo.iniciar();
        if (!vez)
            return;
        caminho = dialogosProjeto.escolherProjetoAbrir(this, pastaInicialDialogo());
        // A escolha do usuário é o pedido mais novo: o caminho entregue enquanto o
        // diálogo estava aberto não a substitui depois.
        if (!caminho.isEmpty())
            comandoArquivo.descartarAbertura();
    }
    if (!caminho.isEmpty())
        abrirProjeto(caminho);
}

void MainWindow::abrirProjeto(const QString& caminho)
{
    // Chegado no meio de outro comando de arquivo: abre quando ele terminar.
    if (ehArquivoDeAbertura(caminho) && comandoArquivo.adiarAbertura(caminho))
        return;
    emit aberturaSolicitada(caminho);
    if (QFileInfo(caminho).suffix().compare(QLatin1String("cvdlm"), Qt::CaseInsensitive) == 0) {
        // Pacote de música: a importação (importarMusica, com as próprias
        // verificações) entra aqui; nada deste comando, nem a pergunta, roda para ele.
        return;
    }
    QTableWidget* musicas = tabelaMusicas();
    QTableWidget* tracks = tabelaTracks();
    if (caminho.isEmpty() || !ehArquivoProjeto(caminho) || !musicas || !tracks || !painelTracks || emPlay)
        return;
    const auto vez = comandoArquivo.iniciar();
    if (!vez || !verificarAlteracoesNaoSalvas() || emPlay)
        return;
    // Um Play pelo MIDI não começa sobre tabelas pela metade.
    const GuardaConfigurando guarda(controleMidi);

    QString erro;
    bool misturado = false;
    bool aberto = false;
    {
        TelaCarregamento tela(this, false);
        tela.definirProgresso(0, QStringLiteral("Abrindo ") + QFileInfo(caminho).fileName());
        tela.exibirCentralizada();
        aberto = carregarProjeto(
            caminho, musicas, tracks, painelTracks->painelMixers(), explorer,
            [&tela](int porcentagem, const QString& texto) { tela.definirProgresso(porcentagem, texto); }, &erro,
            &misturado);
        tela.accept();
    }
    if (!aberto) {
        // A janela não mostra mais o projeto do arquivo: salvar por cima dele
        // gravaria uma mistura; sem caminho, "Salvar" pede um arquivo novo.
        if (misturado) {
            caminhoProjeto.clear();
            atualizarTitulo();
        }
        dialogosProjeto.avisar(this, QMessageBox::Critical, QStringLiteral("Erro ao abrir"),
                               QStringLiteral("Nao foi possivel abrir o projeto.\n\n") + erro);
        return;
    }

    if (musicas->rowCount() > 0)
        painelTracks->normalizarGrupos();
    // De novo depois da normalização, que pode ter recolhido colunas.
    selecionarInicioTabelas(musicas, tracks);
    caminhoProjeto = caminho;
    registrarProjetoRecente(caminho);
    if (compartilhamento)
        compartilhamento->definirMusica(QString(), QString(), QString());
    guardarPastaDialogo(caminho);
    estadoSalvo = estadoProjetoAtual();
    atualizarTitulo();
    statusBar()->showMessage(QStringLiteral("Projeto aberto."), 3000);
    // A verificação de arquivos ausentes da tabela inteira entra aqui
    // (ArquivosProjeto::agendarVerificacao com -1).
}

void MainWindow::salvarProjeto()
{
    const auto vez = comandoArquivo.iniciar();
    if (!vez && !salvandoPelaPergunta)
        return;
    salvarNaVez();
}

bool MainWindow::salvarProjetoComo()
{
    const auto vez = comandoArquivo.iniciar();
    if (!vez && !salvandoPelaPergunta)
        return false;
    return salvarComoNaVez();
}

void MainWindow::salvarNaVez()
{
    if (caminhoProjeto.isEmpty() || !terminaEmProjeto(caminhoProjeto)) {
        salvarComoNaVez();
        return;
    }
    QTableWidget* musicas = tabelaMusicas();
    QTableWidget* tracks = tabelaTracks();
    if (!musicas || !tracks) {
        dialogosProjeto.avisar(this, QMessageBox::Warning, QStringLiteral("Corvandale"), textoSemTabelas);
        return;
    }
    if (!gravarArquivoProjeto(caminhoProjeto, musicas, tracks, mixerProjeto())) {
        dialogosProjeto.avisar(this, QMessageBox::Critical, QStringLiteral("Erro ao salvar"),
                               QStringLiteral("Não foi possível salvar o projeto."));
        return;
    }
    registrarProjetoRecente(caminhoProjeto);
    estadoSalvo = estadoProjetoAtual();
    atualizarTitulo();
    statusBar()->showMessage(QStringLiteral("Projeto salvo."), 3000);
}

bool MainWindow::salvarComoNaVez()
{
    QTableWidget* musicas = tabelaMusicas();
    QTableWidget* tracks = tabelaTracks();
    if (!musicas || !tracks) {
        dialogosProjeto.avisar(this, QMessageBox::Warning, QStringLiteral("Corvandale"), textoSemTabelas);
        return false;
    }
    QString caminho = dialogosProjeto.escolherProjetoSalvar(this, pastaInicialDialogo());
    if (caminho.isEmpty())
        return false;
    if (!terminaEmProjeto(caminho))
        caminho += QLatin1String(".cvdl");
    if (QFileInfo::exists(caminho) && !dialogosProjeto.confirmarSubstituicao(this))
        return false;
    if (!gravarArquivoProjeto(caminho, musicas, tracks, mixerProjeto())) {
        dialogosProjeto.avisar(this, QMessageBox::Critical, QStringLiteral("Erro ao salvar"),
                               QStringLiteral("Não foi possível salvar o projeto."));
        return false;
    }
    caminhoProjeto = caminho;
    registrarProjetoRecente(caminho);
    guardarPastaDialogo(caminho);
    estadoSalvo = estadoProjetoAtual();
    atualizarTitulo();
    statusBar()->showMessage(QStringLiteral("Projeto salvo."), 3000);
    return true;
}

bool MainWindow::novoProjeto()
{
    if (emPlay)
        return false;
    QTableWidget* musicas = tabelaMusicas();
    QTableWidget* tracks = tabelaTracks();
    if (!musicas || !tracks) {
        dialogosProjeto.avisar(this, QMessageBox::Warning, QStringLiteral("Corvandale"), textoSemTabelas);
        return false;
    }
    const auto vez = comandoArquivo.iniciar();
    if (!vez || !verificarAlteracoesNaoSalvas() || emPlay)
        return false;
    pararReproducao(true);
    montarProjetoNovo(musicas, tracks, mixerProjeto());
    caminhoProjeto.clear();
    if (compartilhamento)
        compartilhamento->definirMusica(QString(), QString(), QString());
    estadoSalvo = estadoProjetoAtual();
    atualizarTitulo();
    return true;
}
