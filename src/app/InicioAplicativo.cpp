#include "app/InicioAplicativo.h"

#include "app/MainWindow.h"
#include "app/PedidoAbertura.h"
#include "app/TelaCarregamento.h"
#include "app/VerificacaoAtualizacao.h"
#include "platform/janela/InstanciaUnica.h"
#include "platform/janela/MarcadorJanela.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

constexpr int prazoEntregaMs = 2000;

QString lerFolha(const QString& recurso, bool* abriu)
{
    QFile arquivo(recurso);
    *abriu = arquivo.open(QIODevice::ReadOnly | QIODevice::Text);
    return *abriu ? QString::fromUtf8(arquivo.readAll()) : QString();
}

} // namespace

void aplicarEstiloAplicativo()
{
    bool abriu = false;
    const QString caixas = lerFolha(QStringLiteral(":/styles/checkboxes.qss"), &abriu);
    if (abriu)
        qApp->setStyleSheet(caixas);
    const QString selecoes = lerFolha(QStringLiteral(":/styles/selects.qss"), &abriu);
    if (abriu)
        qApp->setStyleSheet(qApp->styleSheet() + QLatin1Char('\n') + selecoes);
}

void trazerParaFrente(QWidget* janela)
{
    if (janela->isMinimized())
        janela->setWindowState((janela->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    janela->raise();
    janela->activateWindow();
}

MarcadorJanela* marcarJanelaPrincipal(MainWindow* janela, const QString& caminho)
{
    auto* marcador = new MarcadorJanela(janela);
    if (!marcador->marcar(caminho)) {
        delete marcador;
        return nullptr;
    }
    QObject::connect(marcador, &MarcadorJanela::contatoRecebido, janela, [janela] { trazerParaFrente(janela); });
    QObject::connect(marcador, &MarcadorJanela::pedidoRecebido, janela,
                     [janela](const PedidoAberturaArquivo& pedido) { janela->receberPedidoAbertura(&pedido); });
    return marcador;
}

int executarSegundaInstancia(const QStringList& argumentos, const QString& caminhoMarcador,
                             const std::function<void()>& avisar)
{
    const QString arquivo = arquivoDaLinhaDeComando(argumentos);
    const QByteArray quadro = arquivo.isEmpty() ? QByteArray() : montarQuadroPedido(arquivo);
    if (!contatarJanelaPrincipal(caminhoMarcador, quadro, prazoEntregaMs))
        avisar();
    return 0;
}

int executarCorvandale(int argc, char* argv[])
{
    // O nome do aplicativo fica o do executável: a trava local compara o processo que
    // a tem com o nome gravado nela para saber se o dono ainda é este programa.
    auto aplicativo = std::make_unique<QApplication>(argc, argv);
    auto traducao = std::make_unique<QTranslator>();
    if (traducao->load(QStringLiteral(":/translations/qtbase_pt_BR.qm")))
        QApplication::installTranslator(traducao.get());

    // As travas ficam até o processo acabar.
    static InstanciaUnica instancia;
    if (!instancia.adquirir(InstanciaUnica::caminhoTravaLocal(), InstanciaUnica::caminhoTravaGlobal())) {
        const int codigo = executarSegundaInstancia(QCoreApplication::arguments(), MarcadorJanela::caminhoPadrao(), [] {
            QMessageBox::information(nullptr, QStringLiteral("Corvandale"),
                                     QStringLiteral("O Corvandale ja esta aberto ou iniciando."), QMessageBox::Ok);
        });
        traducao.reset();
        aplicativo.reset();
        return codigo;
    }

    aplicarEstiloAplicativo();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.0"));
    // Fechar a tela de carregamento não pode encerrar o programa.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    auto tela = std::make_unique<TelaCarregamento>(nullptr, true);
    tela->definirProgresso(5, QStringLiteral("Preparando interface..."));
    tela->exibirCentralizada();

    auto janela = std::make_unique<MainWindow>();
    // Só agora uma segunda cópia acha a janela; antes disso ela avisa que o programa
    // está iniciando.
    marcarJanelaPrincipal(janela.get(), MarcadorJanela::caminhoPadrao());

    tela->definirProgresso(100, QStringLiteral("Pronto."));
    janela->show();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    tela->accept();

    // Com a janela de contexto: fechada antes disso, a verificação não acontece. Vem
    // depois da abertura do arquivo abaixo, que é pedida com atraso zero.
    MainWindow* principal = janela.get();
    QTimer::singleShot(1500, principal, [principal] { verificarAtualizacao(principal); });

    const QString arquivo = arquivoDaLinhaDeComando(QCoreApplication::arguments());
    if (!arquivo.isEmpty()) {
        MainWindow* destino = janela.get();
        QTimer::singleShot(0, destino, [destino, arquivo] { destino->abrirProjeto(arquivo); });
    }

    const int codigo = QApplication::exec();
    janela.reset();
    tela.reset();
    traducao.reset();
    aplicativo.reset();
    return codigo;
}
