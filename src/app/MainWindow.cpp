#include "app/MainWindow.h"

#include "app/BarraSuperior.h"
#include "app/GeometriaJanela.h"
#include "app/IndicadorRedimensionamento.h"
#include "app/PedidoAbertura.h"
#include "panels/model/IconeAplicativo.h"
#include "platform/janela/FiltroBordaJanela.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const QString glifoMaximizar = QStringLiteral("🗖");
const QString glifoRestaurar = QStringLiteral("❐");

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

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , informar([](QWidget* pai, const QString& titulo, const QString& texto) {
        QMessageBox::information(pai, titulo, texto, QMessageBox::Ok);
    })
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Corvandale"));
    setObjectName(QStringLiteral("janelaPrincipalCorvandale"));
    // A margem mostra o fundo da própria janela: é a borda fina.
    setContentsMargins(2, 2, 2, 2);
    setWindowIcon(iconeAplicativo());
    resize(1400, 850);
    statusBar()->clearMessage();
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addPermanentWidget(new IndicadorRedimensionamento(statusBar()), 0);
    QFile folha(QStringLiteral(":/styles/mainWindow.qss"));
    if (folha.open(QIODevice::ReadOnly | QIODevice::Text))
        setStyleSheet(QString::fromUtf8(folha.readAll()));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralCorvandale"));
    setCentralWidget(central);
    auto* layoutCentral = new QVBoxLayout(central);
    layoutCentral->setContentsMargins(0, 0, 0, 0);
    layoutCentral->setSpacing(0);
    montarBarraSuperior(layoutCentral);

    // Área do conteúdo: o divisor com os painéis entra no seu layout.
    auto* conteudo = new QWidget(central);
    auto* layoutConteudo = new QHBoxLayout(conteudo);
    layoutConteudo->setObjectName(QStringLiteral("layoutConteudo"));
    layoutConteudo->setContentsMargins(0, 0, 0, 0);
    layoutConteudo->setSpacing(0);
    layoutCentral->addWidget(conteudo, 1);

    atualizarTitulo();
    restaurarGeometria(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
}

void MainWindow::montarBarraSuperior(QVBoxLayout* layoutCentral)
{
    barraSuperior = new BarraSuperior(centralWidget());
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
    connect(btnMenuJanela, &QToolButton::clicked, this,
            [this] { menuJanela->exec(btnMenuJanela->mapToGlobal(btnMenuJanela->rect().bottomLeft())); });
    connect(maximizar, &QAction::triggered, this, &QWidget::showMaximized);
    connect(restaurar, &QAction::triggered, this, &QWidget::showNormal);
    layout->addWidget(btnMenuJanela);

    menuPersonalizado = new QMenuBar(barraSuperior);
    menuPersonalizado->setObjectName(QStringLiteral("menuPersonalizado"));
    menuPersonalizado->setNativeMenuBar(false);
    menuPersonalizado->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(menuPersonalizado);

    tituloProjeto = new QLabel(barraSuperior);
    tituloProjeto->setObjectName(QStringLiteral("tituloProjeto"));
    tituloProjeto->setTextFormat(Qt::PlainText);
    tituloProjeto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tituloProjeto->setAlignment(Qt::AlignCenter);
    tituloProjeto->setStyleSheet(QStringLiteral("background: transparent; color: #dddddd; border: none;"));
    connect(this, &QWidget::windowTitleChanged, tituloProjeto, [this](const QString& titulo) {
        tituloProjeto->setText(titulo);
        tituloProjeto->setToolTip(titulo);
    });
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

void MainWindow::atualizarTitulo()
{
    const QString nome
        = caminhoProjeto.isEmpty() ? QStringLiteral("Projeto sem nome") : QFileInfo(caminhoProjeto).completeBaseName();
    // Um projeto sem arquivo sempre leva a marca.
    const QString marca = caminhoProjeto.isEmpty() ? QStringLiteral(" *") : QString();
    setWindowTitle(QStringLiteral("%1%2 - Corvandale").arg(nome, marca));
}

void MainWindow::definirInformar(Informar novo)
{
    informar = std::move(novo);
}

void MainWindow::abrirProjeto(const QString& caminho)
{
    emit aberturaSolicitada(caminho);
}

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

bool MainWindow::verificarAlteracoesNaoSalvas()
{
    // Sem documento de projeto ainda não há alteração a perder.
    return true;
}

void MainWindow::closeEvent(QCloseEvent* evento)
{
    if (emPlay) {
        evento->ignore();
        informar(this, QStringLiteral("Reprodução em andamento"),
                 QStringLiteral("Pressione Stop antes de fechar o Corvandale."));
        return;
    }
    if (!verificarAlteracoesNaoSalvas()) {
        evento->ignore();
        return;
    }
    QMainWindow::closeEvent(evento);
    if (!evento->isAccepted())
        return;
    gravarConfiguracoesJanela();
}

void MainWindow::gravarConfiguracoesJanela() const
{
    QSettings configuracoes(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
    configuracoes.setValue(QStringLiteral("JanelaPrincipal/geometria"), saveGeometry());
    configuracoes.setValue(QStringLiteral("JanelaPrincipal/maximizada"), isMaximized());
    if (explorer)
        configuracoes.setValue(QStringLiteral("JanelaPrincipal/explorerAberto"), !explorer->isHidden());
    if (const auto* divisor = findChild<QSplitter*>(QStringLiteral("divisorPaineis")))
        configuracoes.setValue(QStringLiteral("JanelaPrincipal/divisorias"), divisor->saveState());
}

void MainWindow::showEvent(QShowEvent* evento)
{
    QMainWindow::showEvent(evento);
    // As bordas de redimensionamento vivem na janela nativa, que só existe agora.
    QWindow* nativa = windowHandle();
    if (nativa && nativa != janelaComBordas) {
        new FiltroBordaJanela(nativa);
        janelaComBordas = nativa;
    }
}
