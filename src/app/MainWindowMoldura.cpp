// Moldura da janela principal: barra superior com o menu da janela e os botões,
// pedidos de abertura de uma segunda cópia, fechamento que guarda a geometria e as
// bordas de redimensionamento na janela nativa.
#include "app/MainWindow.h"

#include "app/BarraSuperior.h"
#include "app/PedidoAbertura.h"
#include "panels/explorer/Explorer.h"
#include "panels/model/IconeAplicativo.h"
#include "platform/janela/FiltroBordaJanela.h"
#include "sharing/JanelaPartitura.h"
#include "sharing/JanelaVideo.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Both glyphs show what a click will do, not the current state: a maximized window gets the
// restore glyph and a normal one the maximize glyph.
const QString glifoMaximizar = QStringLiteral("🗖");
const QString glifoRestaurar = QStringLiteral("❐");

// Only builds the button. The parent owns it, and the caller still has to connect it and add it to
// a layout. The name is read as Latin-1, so it must stay within that set.
QToolButton* criarBotaoJanela(QWidget* pai, const char* nome, const QString& texto)
{
    auto* botao = new QToolButton(pai);
    botao->setObjectName(QLatin1String(nome));
    botao->setText(texto);
    botao->setFixedSize(42, 28);
    botao->setAutoRaise(false);
    return botao;
}

} // namespace

// Starts the bar and must run before montarMenuConfiguracao and completarBarraSuperior, which both
// use barraSuperior and its layout. Widgets appear from left to right in the order they are added,
// so the call order also sets the positions on screen.
void MainWindow::montarBarraSuperior()
{
    barraSuperior = new BarraSuperior(centralWidget());
    // completarBarraSuperior casts this layout back to QHBoxLayout without a check, so a change of
    // layout type has to be made in both places.
    auto* layout = new QHBoxLayout(barraSuperior);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);

    btnMenuJanela = new QToolButton(barraSuperior);
    btnMenuJanela->setObjectName(QStringLiteral("btnMenuJanela"));
    btnMenuJanela->setIcon(iconeAplicativo());
    btnMenuJanela->setIconSize(QSize(22, 22));
    btnMenuJanela->setFixedSize(28, 28);
    btnMenuJanela->setToolTip(QStringLiteral("Menu da janela"));
    btnMenuJanela->setAutoRaise(false);
    menuJanela = new QMenu(btnMenuJanela);
    QAction* minimizar = menuJanela->addAction(QStringLiteral("Minimizar"));
    QAction* maximizar = menuJanela->addAction(QStringLiteral("Maximizar"));
    QAction* restaurar = menuJanela->addAction(QStringLiteral("Restaurar"));
    menuJanela->addSeparator();
    QAction* fechar = menuJanela->addAction(QStringLiteral("Fechar"));
    connect(minimizar, &QAction::triggered, this, &QWidget::showMinimized);
    connect(fechar, &QAction::triggered, this, &QWidget::close);
    // exec takes screen coordinates, hence mapToGlobal; the button's bottom left corner makes the
    // menu drop down just below it.
    connect(btnMenuJanela, &QToolButton::clicked, this,
            [this] { menuJanela->exec(btnMenuJanela->mapToGlobal(btnMenuJanela->rect().bottomLeft())); });
    connect(maximizar, &QAction::triggered, this, &QWidget::showMaximized);
    connect(restaurar, &QAction::triggered, this, &QWidget::showNormal);
    layout->addWidget(btnMenuJanela);
}

// Adds the title and the window buttons after whatever the bar already holds, then hands the bar
// to the central layout. Menus meant to sit left of the title must be added before this call.
void MainWindow::completarBarraSuperior(QVBoxLayout* layoutCentral)
{
    auto* layout = static_cast<QHBoxLayout*>(barraSuperior->layout());
    tituloProjeto = new QLabel(barraSuperior);
    tituloProjeto->setObjectName(QStringLiteral("tituloProjeto"));
    // The title can carry a file name; as plain text, a name containing something like <b> is
    // shown literally instead of being formatted.
    tituloProjeto->setTextFormat(Qt::PlainText);
    // Ignored drops the text width from the size calculation, so a long title gets cut instead of
    // forcing the window wider; the tooltip keeps the full text.
    tituloProjeto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tituloProjeto->setAlignment(Qt::AlignCenter);
    tituloProjeto->setStyleSheet(QStringLiteral("background: transparent; color: #dddddd; border: none;"));
    // The signal comes only when the title changes, so the label stays empty until the first
    // change after this connection.
    connect(this, &QWidget::windowTitleChanged, tituloProjeto, [this](const QString& titulo) {
        tituloProjeto->setText(titulo);
        tituloProjeto->setToolTip(titulo);
    });
    // It is the only widget added here with a stretch factor, so it takes the spare width and
    // pushes the three buttons to the right edge.
    layout->addWidget(tituloProjeto, 1);

    btnMinimizar = criarBotaoJanela(barraSuperior, "btnMinimizar", QStringLiteral("—"));
    btnMaximizar = criarBotaoJanela(barraSuperior, "btnMaximizar", glifoMaximizar);
    btnFechar = criarBotaoJanela(barraSuperior, "btnFechar", QStringLiteral("×"));
    connect(btnMinimizar, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(btnMaximizar, &QToolButton::clicked, this, &MainWindow::alternarMaximizada);
    connect(btnFechar, &QToolButton::clicked, this, &QWidget::close);
    // O glifo só acompanha o estado a cada troca de título.
    connect(this, &QWidget::windowTitleChanged, btnMaximizar,
            [this] { btnMaximizar->setText(isMaximized() ? glifoRestaurar : glifoMaximizar); });
    layout->addWidget(btnMinimizar);
    layout->addWidget(btnMaximizar);
    layout->addWidget(btnFechar);

    layoutCentral->addWidget(barraSuperior);
}

// Sets the glyph itself because switching state does not change the title, and the other update of
// the glyph depends on a title change.
void MainWindow::alternarMaximizada()
{
    if (isMaximized()) {
        showNormal();
        btnMaximizar->setText(glifoMaximizar);
    } else {
        showMaximized();
        btnMaximizar->setText(glifoRestaurar);
    }
}

void MainWindow::definirInformar(Informar novo)
{
    informar = std::move(novo);
}

// True means the request was handled, not that a project was opened: any result other than
// NaoTratado returns true, but only Abrir schedules an opening. The caller gets its answer before
// abrirProjeto runs, which may stop at the unsaved changes question.
bool MainWindow::receberPedidoAbertura(const PedidoAberturaArquivo* pedido)
{
    const InterpretacaoPedidoAbertura interpretacao = interpretarPedidoAbertura(pedido);
    if (interpretacao.resultado == ResultadoPedidoAbertura::NaoTratado)
        return false;
    if (interpretacao.resultado == ResultadoPedidoAbertura::Abrir) {
        // Pelo laço de eventos, com a janela de contexto: some junto com ela.
        QTimer::singleShot(0, this, [this, caminho = interpretacao.caminho] { abrirProjeto(caminho); });
    }
    return true;
}

// The refusals come first and the side effects last: a close stopped by playback, by another file
// command or by the question leaves settings and secondary windows untouched.
void MainWindow::closeEvent(QCloseEvent* evento)
{
    if (emPlay) {
        evento->ignore();
        informar(this, QStringLiteral("Reprodução em andamento"),
                 QStringLiteral("Pressione Stop antes de fechar o Corvandale."));
        return;
    }
    // A pergunta de alterações roda um laço modal: um pedido de abertura que chegue
    // nele espera, em vez de trocar as tabelas por baixo da pergunta; com outro
    // comando de arquivo no meio, a janela não fecha.
    const auto vez = comandoArquivo.iniciar();
    // Without the turn the question is not even asked. The turn is held until the function
    // returns; a save chosen in the question still goes through because salvandoPelaPergunta lets
    // salvarProjeto continue without a turn of its own.
    if (!vez || !verificarAlteracoesNaoSalvas()) {
        evento->ignore();
        return;
    }
    QMainWindow::closeEvent(evento);
    if (!evento->isAccepted())
        return;
    // A janela fecha: o que chegou durante a pergunta não é mais aberto.
    comandoArquivo.descartarAbertura();
    // Runs only once the close has been accepted, while the main window's panels still exist to be
    // read.
    gravarConfiguracoesJanela();
    if (janelaPartitura) {
        janelaPartitura->definirEmPlay(false);
        janelaPartitura->close();
    }
    if (janelaVideo) {
        janelaVideo->pararVideo();
        janelaVideo->close();
    }
}

void MainWindow::gravarConfiguracoesJanela() const
{
    QSettings configuracoes(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
    configuracoes.setValue(QStringLiteral("JanelaPrincipal/geometria"), saveGeometry());
    configuracoes.setValue(QStringLiteral("JanelaPrincipal/maximizada"), isMaximized());
    // isHidden reflects the panel's own state; isVisible would also be false whenever a parent is
    // not shown, and would record an open explorer as closed.
    if (explorer)
        configuracoes.setValue(QStringLiteral("JanelaPrincipal/explorerAberto"), !explorer->isHidden());
    // When no splitter has this name the key is not written, so the value from an earlier session
    // stays.
    if (const auto* divisor = findChild<QSplitter*>(QStringLiteral("divisorPaineis")))
        configuracoes.setValue(QStringLiteral("JanelaPrincipal/divisorias"), divisor->saveState());
}

void MainWindow::showEvent(QShowEvent* evento)
{
    QMainWindow::showEvent(evento);
    // As bordas de redimensionamento vivem na janela nativa, que só existe agora.
    QWindow* nativa = windowHandle();
    // showEvent runs at every show, such as after hiding or minimizing. Remembering the window
    // already handled avoids stacking a second filter on it, while a recreated native window has a
    // different pointer and gets its own.
    if (nativa && nativa != janelaComBordas) {
        new FiltroBordaJanela(nativa);
        janelaComBordas = nativa;
    }
}
