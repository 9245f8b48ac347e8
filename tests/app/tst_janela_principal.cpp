// Moldura da janela principal numa janela real offscreen com duas telas: barra
// superior, botões e menu da janela, arraste e clique duplo, alça, receptor de
// pedidos, fechamento e a geometria guardada devolvida sobre uma tela que existe.

#include "AjudaJanela.h"
#include "DialogosGravados.h"

#include "app/GeometriaJanela.h"
#include "app/MainWindow.h"
#include "panels/explorer/Explorer.h"
#include "panels/model/IconeAplicativo.h"
#include "platform/janela/PedidoAberturaArquivo.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Tela principal 1920 × 1080 e, à direita, uma segunda de 1280 × 1024.
const QRect telaPrincipal(0, 0, 1920, 1080);
// Starts at x = 1920, the first column past the main screen, so the two form one desktop that ends
// at x = 3200. main() passes both rectangles to the offscreen setup, and the expected positions in
// the tests are worked out from them.
const QRect telaSegunda(1920, 0, 1280, 1024);

// Compared with the button text character by character, so a change of glyph in the window has to
// be repeated here.
const QString glifoMaximizar = QStringLiteral("🗖");
const QString glifoRestaurar = QStringLiteral("❐");

// Opens the same store the window reads and writes. QSettings can't be copied, and returning the
// unnamed object builds it directly in the caller. Instances in one process share their data, so
// what a window saved can be read right after it closes.
QSettings configuracoes()
{
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

// Delivers the event at once through sendEvent, without the system queue or the real cursor. The
// local point is worked out from the global one on each call, so it stays right while the window
// moves under a drag. botao is the button that changed (NoButton for a move) and botoes the ones
// held after the event (NoButton on a release).
void enviarMouse(QWidget* alvo, QEvent::Type tipo, QPoint global, Qt::MouseButton botao, Qt::MouseButtons botoes)
{
    QMouseEvent evento(tipo, QPointF(alvo->mapFromGlobal(global)), QPointF(global), botao, botoes, Qt::NoModifier);
    QApplication::sendEvent(alvo, &evento);
}

} // namespace

// Qt Test runs the private slots as tests, except init(), which comes before each of them, and the
// _data ones, which supply the rows for the test of the same name.
class TstJanelaPrincipal : public QObject {
    Q_OBJECT

private slots:
    void init();
    void estrutura();
    void icone();
    void tituloEBotoes();
    void maximizarPeloBotaoEPelaBarra();
    void arrastePelaBarra();
    void menuDaJanela();
    void desenhoDaAlca();
    void pedidoDeAbertura();
    void fecharEmReproducao();
    void fecharGravaConfiguracoes();
    void primeiraVez();
    void geometriaGuardada_data();
    void geometriaGuardada();
    void explorerEDivisorias();
    void posicionarNaTela_data();
    void posicionarNaTela();

private:
    // Returns a reference, so a test can switch the playback state directly without playing
    // anything.
    static bool& emPlay(MainWindow& janela) { return janela.emPlay; }
    static Explorer* explorer(MainWindow& janela) { return janela.explorer; }
};

// Runs before every test and every data row. A window stores its geometry on closing and a new one
// restores it, so without this a test would start from the place left by the one before. Tests
// that build two windows rely on nothing being cleared between them.
void TstJanelaPrincipal::init()
{
    configuracoes().clear();
}

void TstJanelaPrincipal::estrutura()
{
    MainWindow janela;
    QCOMPARE(janela.objectName(), QStringLiteral("janelaPrincipalCorvandale"));
    QVERIFY(janela.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(janela.windowType(), Qt::Window);
    QCOMPARE(janela.contentsMargins(), QMargins(2, 2, 2, 2));
    QVERIFY(janela.styleSheet().contains(QStringLiteral("QMainWindow#janelaPrincipalCorvandale")));
    QCOMPARE(janela.centralWidget()->objectName(), QStringLiteral("centralCorvandale"));

    // Barra superior: primeira linha da área central, e nela os seis, nesta ordem.
    auto* barra = janela.findChild<QWidget*>(QStringLiteral("barraSuperior"));
    QVERIFY(barra);
    QCOMPARE(janela.centralWidget()->layout()->itemAt(0)->widget(), barra);
    QCOMPARE(barra->height(), 32);
    QCOMPARE(barra->minimumHeight(), 32);
    QCOMPARE(barra->maximumHeight(), 32);
    QVERIFY(barra->hasMouseTracking());
    auto* layout = qobject_cast<QHBoxLayout*>(barra->layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(4, 0, 4, 0));
    QCOMPARE(layout->spacing(), 4);
    // The order matters beyond looks: the stretch check below uses index 2, which is
    // tituloProjeto, the item that takes the free width.
    const QStringList ordem{"btnMenuJanela", "menuPersonalizado", "tituloProjeto", "btnMinimizar", "btnMaximizar", "btnFechar"};
    QCOMPARE(layout->count(), ordem.size());
    for (int i = 0; i < ordem.size(); ++i)
        QCOMPARE(layout->itemAt(i)->widget()->objectName(), ordem.at(i));
    QCOMPARE(layout->stretch(2), 1);

    auto* menu = barra->findChild<QToolButton*>(QStringLiteral("btnMenuJanela"));
    QCOMPARE(menu->size(), QSize(28, 28));
    QCOMPARE(menu->iconSize(), QSize(22, 22));
    QCOMPARE(menu->toolTip(), QStringLiteral("Menu da janela"));
    QVERIFY(!menu->autoRaise());
    QVERIFY(!menu->icon().isNull());
    auto* menus = barra->findChild<QMenuBar*>(QStringLiteral("menuPersonalizado"));
    QVERIFY(!menus->isNativeMenuBar());
    QCOMPARE(menus->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    QCOMPARE(menus->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    auto* titulo = barra->findChild<QLabel*>(QStringLiteral("tituloProjeto"));
    // With plain text, a project name that contains markup is shown as typed instead of being read
    // as rich text.
    QCOMPARE(titulo->textFormat(), Qt::PlainText);
    QCOMPARE(titulo->alignment(), Qt::AlignCenter);
    // With Ignored, the length of the text doesn't count for the layout, so a long title can't
    // force a larger minimum width on the window.
    QCOMPARE(titulo->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    for (const auto& [nome, texto] : {std::pair{"btnMinimizar", QStringLiteral("—")},
                                      std::pair{"btnMaximizar", glifoMaximizar},
                                      std::pair{"btnFechar", QStringLiteral("×")}}) {
        auto* botao = barra->findChild<QToolButton*>(QLatin1String(nome));
        QVERIFY2(botao, nome);
        QCOMPARE(botao->text(), texto);
        QCOMPARE(botao->size(), QSize(42, 28));
        QVERIFY(!botao->autoRaise());
    }

    // Barra de status sem a alça própria; a nossa fica no canto.
    QStatusBar* status = janela.statusBar();
    QVERIFY(!status->isSizeGripEnabled());
    QVERIFY(status->currentMessage().isEmpty());
    // The search goes through all descendants, so a count of one also shows that the status bar
    // didn't create a grip of its own beside ours.
    const QList<QSizeGrip*> alcas = status->findChildren<QSizeGrip*>();
    QCOMPARE(alcas.size(), 1);
    QSizeGrip* alca = alcas.first();
    QCOMPARE(alca->size(), QSize(16, 16));
    QCOMPARE(alca->cursor().shape(), Qt::SizeFDiagCursor);
    QCOMPARE(alca->toolTip(), QStringLiteral("Arraste para redimensionar a janela"));
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // Checked only after show(), because the layout gives the grip its final place at that point.
    QCOMPARE(alca->geometry().right(), status->rect().right());
}

void TstJanelaPrincipal::icone()
{
    const QImage logotipo(QStringLiteral(":/styles/Corvandale_dark.png"));
    QVERIFY(!logotipo.isNull());
    // The cut only makes sense if the logo is wider than tall: the icon is a square whose side is
    // the height of the image.
    QVERIFY(logotipo.width() > logotipo.height());
    const QIcon icone = iconeAplicativo();
    const QList<QSize> tamanhos = icone.availableSizes();
    QCOMPARE(tamanhos.size(), 1);
    QCOMPARE(tamanhos.first(), QSize(logotipo.height(), logotipo.height()));
    // O quadrado é o da esquerda (comparado pré-multiplicado, como o pixmap guarda).
    const auto formato = QImage::Format_ARGB32_Premultiplied;
    // QImage equality fails when the formats differ, even with the same colours, so both sides are
    // converted to the same one first.
    const QImage quadrado = icone.pixmap(tamanhos.first()).toImage().convertToFormat(formato);
    QCOMPARE(quadrado, logotipo.copy(0, 0, logotipo.height(), logotipo.height()).convertToFormat(formato));
}

void TstJanelaPrincipal::tituloEBotoes()
{
    MainWindow janela;
    auto* titulo = janela.findChild<QLabel*>(QStringLiteral("tituloProjeto"));
    QCOMPARE(janela.windowTitle(), QStringLiteral("Projeto sem nome * - Corvandale"));
    QCOMPARE(titulo->text(), janela.windowTitle());
    QCOMPARE(titulo->toolTip(), janela.windowTitle());
    // Only the window title is set; the label and its tooltip have to follow it by themselves.
    janela.setWindowTitle(QStringLiteral("tour * - Corvandale"));
    QCOMPARE(titulo->text(), QStringLiteral("tour * - Corvandale"));
    QCOMPARE(titulo->toolTip(), QStringLiteral("tour * - Corvandale"));

    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QTest::mouseClick(janela.findChild<QToolButton*>(QStringLiteral("btnMinimizar")), Qt::LeftButton);
    // Minimizing may reach the window state a little later through the event loop, so the check is
    // retried.
    QTRY_VERIFY(janela.isMinimized());
    janela.showNormal();
    QTest::mouseClick(janela.findChild<QToolButton*>(QStringLiteral("btnFechar")), Qt::LeftButton);
    QVERIFY(!janela.isVisible());
}

void TstJanelaPrincipal::maximizarPeloBotaoEPelaBarra()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto* botao = janela.findChild<QToolButton*>(QStringLiteral("btnMaximizar"));
    auto* titulo = janela.findChild<QLabel*>(QStringLiteral("tituloProjeto"));

    QTest::mouseClick(botao, Qt::LeftButton);
    QVERIFY(janela.isMaximized());
    QCOMPARE(botao->text(), glifoRestaurar);
    QTest::mouseClick(botao, Qt::LeftButton);
    QVERIFY(!janela.isMaximized());
    QCOMPARE(botao->text(), glifoMaximizar);

    // Clique duplo na barra (sobre o título, que passa o mouse adiante) maximiza; o
    // glifo só muda na próxima troca de título.
    QTest::mouseDClick(titulo, Qt::LeftButton);
    QVERIFY(janela.isMaximized());
    QCOMPARE(botao->text(), glifoMaximizar);
    // The new text has to differ from the current one, since setting an equal title changes
    // nothing and the glyph would not be refreshed.
    janela.setWindowTitle(QStringLiteral("outro"));
    QCOMPARE(botao->text(), glifoRestaurar);
    QTest::mouseDClick(titulo, Qt::LeftButton);
    QVERIFY(!janela.isMaximized());

    // Maximizada por outro caminho: o primeiro clique restaura e põe o glifo de maximizar.
    janela.showMaximized();
    // showMaximized() doesn't go through the button, so the click has to follow the window's real
    // state: it restores instead of maximizing again.
    QTest::mouseClick(botao, Qt::LeftButton);
    QVERIFY(!janela.isMaximized());
    QCOMPARE(botao->text(), glifoMaximizar);
}

// The press marks where the drag starts, moves shift the window by the distance from that point,
// and the release ends it. Events go to the title label, which covers the middle of the bar, so
// this also covers the bar receiving the mouse through its child.
void TstJanelaPrincipal::arrastePelaBarra()
{
    MainWindow janela;
    janela.setGeometry(200, 150, 900, 600);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto* titulo = janela.findChild<QLabel*>(QStringLiteral("tituloProjeto"));
    const QPoint inicio = titulo->mapToGlobal(titulo->rect().center());
    const QPoint canto = janela.frameGeometry().topLeft();

    enviarMouse(titulo, QEvent::MouseButtonPress, inicio, Qt::LeftButton, Qt::LeftButton);
    // The global points are 10, 20, 30 and 40 px to the right and 6, 12, 18 and 24 px down from
    // the start. The window must end at (40, 24) from its corner, the last distance and not the
    // sum of the four, which would be (100, 60).
    for (int passo = 1; passo <= 4; ++passo)
        enviarMouse(titulo, QEvent::MouseMove, inicio + QPoint(10, 6) * passo, Qt::NoButton, Qt::LeftButton);
    QTRY_COMPARE(janela.frameGeometry().topLeft(), canto + QPoint(40, 24));
    enviarMouse(titulo, QEvent::MouseButtonRelease, inicio + QPoint(40, 24), Qt::LeftButton, Qt::NoButton);

    // Solto o botão, mover não arrasta; o botão direito não começa arraste.
    enviarMouse(titulo, QEvent::MouseMove, inicio + QPoint(300, 300), Qt::NoButton, Qt::LeftButton);
    // The move just before this still reports the left button as held, so it is the release that
    // has to end the drag, not the button mask of the move.
    enviarMouse(titulo, QEvent::MouseButtonPress, inicio, Qt::RightButton, Qt::RightButton);
    enviarMouse(titulo, QEvent::MouseMove, inicio + QPoint(100, 0), Qt::NoButton, Qt::RightButton);
    enviarMouse(titulo, QEvent::MouseButtonRelease, inicio, Qt::RightButton, Qt::NoButton);
    // Nothing signals that a window did not move, so the loop runs for a while before the position
    // is compared.
    QTest::qWait(50);
    QCOMPARE(janela.frameGeometry().topLeft(), canto + QPoint(40, 24));

    // Maximizada não arrasta.
    janela.showMaximized();
    QTRY_VERIFY(janela.isMaximized());
    const QRect maximizada = janela.frameGeometry();
    // Taken again because maximizing moved and widened the bar, and the old point may no longer be
    // over the title.
    const QPoint ponto = titulo->mapToGlobal(titulo->rect().center());
    enviarMouse(titulo, QEvent::MouseButtonPress, ponto, Qt::LeftButton, Qt::LeftButton);
    enviarMouse(titulo, QEvent::MouseMove, ponto + QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
    enviarMouse(titulo, QEvent::MouseButtonRelease, ponto + QPoint(50, 50), Qt::LeftButton, Qt::NoButton);
    QTest::qWait(50);
    QCOMPARE(janela.frameGeometry(), maximizada);
}

void TstJanelaPrincipal::menuDaJanela()
{
    MainWindow janela;
    auto* botao = janela.findChild<QToolButton*>(QStringLiteral("btnMenuJanela"));
    auto* menu = botao->findChild<QMenu*>();
    QVERIFY(menu);
    QCOMPARE(menu->parent(), botao);
    const QList<QAction*> acoes = menu->actions();
    QCOMPARE(acoes.size(), 5);
    // The empty text at index 3 is the separator. The test triggers the actions by position, 0
    // minimize, 1 maximize, 2 restore and 4 close, so a new entry in the menu shifts these
    // indices.
    const QStringList textos{"Minimizar", "Maximizar", "Restaurar", QString(), "Fechar"};
    for (int i = 0; i < acoes.size(); ++i) {
        QCOMPARE(acoes.at(i)->isSeparator(), i == 3);
        QCOMPARE(acoes.at(i)->text(), textos.at(i));
    }

    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    acoes.at(1)->trigger();
    QVERIFY(janela.isMaximized());
    acoes.at(2)->trigger();
    QVERIFY(!janela.isMaximized());
    acoes.at(0)->trigger();
    QTRY_VERIFY(janela.isMinimized());
    janela.showNormal();

    // O botão abre o menu no seu canto de baixo à esquerda (e o menu é fechado logo).
    QPoint posicaoMenu;
    // aboutToShow comes before the menu is placed, so pos() is read by a zero timer, once the menu
    // is open. Closing it there also lets the click return if the button opens the menu in a
    // nested loop.
    connect(menu, &QMenu::aboutToShow, this, [&] {
        QTimer::singleShot(0, menu, [&] {
            posicaoMenu = menu->pos();
            menu->close();
        });
    });
    // Clicked from the event loop, after the connection above is in place, so that the test itself
    // is already waiting on the next line.
    QTimer::singleShot(0, botao, [botao] { botao->click(); });
    // A null point is (0, 0), the initial value, and here means that the menu has not opened yet.
    QTRY_VERIFY(!posicaoMenu.isNull());
    // bottomLeft() is the last row inside the button: with a height of 28 it is (0, 27), not (0,
    // 28).
    QCOMPARE(posicaoMenu, botao->mapToGlobal(botao->rect().bottomLeft()));

    acoes.at(4)->trigger();
    QVERIFY(!janela.isVisible());
}

void TstJanelaPrincipal::desenhoDaAlca()
{
    MainWindow janela;
    QSizeGrip* alca = janela.statusBar()->findChild<QSizeGrip*>();
    // grab() paints the widget into a pixmap without the window being shown.
    const QImage imagem = alca->grab().toImage();
    // The size takes the screen scale into account, while the coordinates below are pixels of the
    // image and match the 16 × 16 drawing at scale 1.
    QCOMPARE(imagem.size(), QSize(16, 16) * alca->devicePixelRatioF());
    const QColor fundo(0x25, 0x25, 0x25);
    const QColor traco(0x92, 0x92, 0x92);
    QCOMPARE(imagem.pixelColor(0, 0), fundo);
    QCOMPARE(imagem.pixelColor(13, 13), fundo);
    QCOMPARE(imagem.pixelColor(15, 15), fundo);
    // Três diagonais, de (16 − a − 3, 13) a (13, 16 − a − 3) para a = 3, 7, 11.
    for (const int a : {3, 7, 11}) {
        // For a = 3 the ends are (10, 13) and (13, 10), for 7 they are (6, 13) and (13, 6), and
        // for 11 they are (2, 13) and (13, 2). On each diagonal x + y is 26 − a: 23, 19 and 15.
        QCOMPARE(imagem.pixelColor(16 - a - 3, 13), traco);
        QCOMPARE(imagem.pixelColor(13, 16 - a - 3), traco);
    }
    // A point in the middle of the first diagonal, since 11 + 12 = 23. The next pixel, (12, 12),
    // adds up to 24 and must stay background, which also shows that the line is one pixel wide and
    // not smoothed.
    QCOMPARE(imagem.pixelColor(11, 12), traco);
    QCOMPARE(imagem.pixelColor(12, 12), fundo);
}

// The return value says whether the request was recognised, and the signal whether a file was
// opened; the two are checked apart. The window is held by pointer because the last part destroys
// it in the middle of the test.
void TstJanelaPrincipal::pedidoDeAbertura()
{
    auto janela = std::make_unique<MainWindow>();
    // O arquivo não existe: o aviso de erro da abertura fica anotado, sem exec().
    DialogosGravados caixas;
    janela->definirDialogosProjeto(caixas.dialogos());
    QSignalSpy aberturas(janela.get(), &MainWindow::aberturaSolicitada);
    const QByteArray quadro = montarQuadroPedido(QStringLiteral("/shows/tour.CVDL"));
    PedidoAberturaArquivo pedido = lerCabecalhoPedido(quadro.constData());
    // The frame is the header followed by the data: the header is read from its start, and
    // everything after tamanhoCabecalhoPedido goes into dados.
    pedido.dados = quadro.mid(tamanhoCabecalhoPedido);

    // Aberto depois, pelo laço de eventos.
    QVERIFY(janela->receberPedidoAbertura(&pedido));
    // Still zero right after the call: the receiver answers first, and the opening waits for the
    // event loop.
    QCOMPARE(aberturas.size(), 0);
    QTRY_COMPARE(aberturas.size(), 1);
    QCOMPARE(aberturas.at(0).at(0).toString(), QStringLiteral("/shows/tour.CVDL"));

    // Tratado sem abrir; fora do formato, não tratado.
    PedidoAberturaArquivo backup = lerCabecalhoPedido(montarQuadroPedido(QStringLiteral("/a.cvdl.bak")).constData());
    backup.dados = montarQuadroPedido(QStringLiteral("/a.cvdl.bak")).mid(tamanhoCabecalhoPedido);
    QVERIFY(janela->receberPedidoAbertura(&backup));
    PedidoAberturaArquivo estranho = pedido;
    // The rest is a copy of the request accepted above, so the refusal can only come from this
    // field.
    estranho.etiqueta = 7;
    QVERIFY(!janela->receberPedidoAbertura(&estranho));
    QVERIFY(!janela->receberPedidoAbertura(nullptr));
    QTest::qWait(20);
    // Counts after the loop has run: neither the backup file, although it was answered with true,
    // nor the two refused requests led to an opening.
    QCOMPARE(aberturas.size(), 1);

    // A janela que some antes do laço leva a abertura junto.
    QVERIFY(janela->receberPedidoAbertura(&pedido));
    // Destroyed with the opening still pending. The spy keeps what it recorded, so a count of one
    // shows that the pending call was dropped and not delivered to a dead window.
    janela.reset();
    QTest::qWait(20);
    QCOMPARE(aberturas.size(), 1);
}

void TstJanelaPrincipal::fecharEmReproducao()
{
    MainWindow janela;
    QStringList avisos;
    // Replaces the message box, which would otherwise wait for someone to close it. Each notice
    // adds two entries, title and text. A QCOMPARE that fails in here leaves only the lambda, but
    // it still marks the test as failed.
    janela.definirInformar([&](QWidget* pai, const QString& titulo, const QString& texto) {
        QCOMPARE(pai, &janela);
        avisos << titulo << texto;
    });
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    emPlay(janela) = true;
    // close() returns false when the window refuses the close event.
    QVERIFY(!janela.close());
    QVERIFY(janela.isVisible());
    QCOMPARE(avisos, (QStringList{"Reprodução em andamento", "Pressione Stop antes de fechar o Corvandale."}));
    // init() left the settings empty, so a missing key shows that a refused close saves nothing.
    QVERIFY(!configuracoes().contains(QStringLiteral("JanelaPrincipal/geometria")));

    emPlay(janela) = false;
    QVERIFY(janela.close());
    // Still the two entries of the first attempt: the accepted close gave no notice.
    QCOMPARE(avisos.size(), 2);
}

void TstJanelaPrincipal::fecharGravaConfiguracoes()
{
    {
        MainWindow janela;
        janela.setGeometry(300, 200, 1000, 700);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        QVERIFY(janela.close());
        const QSettings lidas = configuracoes();
        QVERIFY(!lidas.value(QStringLiteral("JanelaPrincipal/geometria")).toByteArray().isEmpty());
        QCOMPARE(lidas.value(QStringLiteral("JanelaPrincipal/maximizada")), QVariant(false));
        QCOMPARE(lidas.value(QStringLiteral("JanelaPrincipal/explorerAberto")), QVariant(true));
    }
    // A mesma geometria volta na próxima janela.
    MainWindow reaberta;
    // Read before any show(), so the geometry is already restored when the constructor returns.
    QCOMPARE(reaberta.geometry(), QRect(300, 200, 1000, 700));

    configuracoes().clear();
    MainWindow janela;
    auto* divisor = janela.findChild<QSplitter*>(QStringLiteral("divisorPaineis"));
    janela.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // The numbers add up to 1500 and act as proportions, since the splitter spreads them over its
    // real width. That is why the saved value is compared with saveState() and not with this list.
    divisor->setSizes({200, 900, 400});
    explorer(janela)->hide();
    QVERIFY(janela.close());
    const QSettings lidas = configuracoes();
    QCOMPARE(lidas.value(QStringLiteral("JanelaPrincipal/maximizada")), QVariant(true));
    QCOMPARE(lidas.value(QStringLiteral("JanelaPrincipal/explorerAberto")), QVariant(false));
    QCOMPARE(lidas.value(QStringLiteral("JanelaPrincipal/divisorias")).toByteArray(), divisor->saveState());
}

void TstJanelaPrincipal::primeiraVez()
{
    MainWindow janela;
    QCOMPARE(janela.size(), QSize(1400, 850));
    // On the 1920 × 1080 screen the corner falls at ((1920 − 1400) / 2, (1080 − 850) / 2) = (260,
    // 115).
    QCOMPARE(janela.geometry().center(), telaPrincipal.center());
    QVERIFY(!janela.isMaximized());
    // isHidden() instead of isVisible(): before the window is shown no child is visible, but only
    // one hidden on purpose counts as hidden.
    QVERIFY(!explorer(janela)->isHidden());
    QVERIFY(janela.findChild<QToolButton*>(QStringLiteral("btnExplorer"))->isChecked());
    // Explorer e set list com as larguras iniciais; o grid fica com o resto.
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // Read after show(), when the layout has given the splitter its real width.
    const QList<int> larguras = janela.findChild<QSplitter*>(QStringLiteral("divisorPaineis"))->sizes();
    QCOMPARE(larguras.size(), 3);
    QCOMPARE(larguras.at(0), 330);
    QCOMPARE(larguras.at(2), 380);
}

void TstJanelaPrincipal::geometriaGuardada_data()
{
    QTest::addColumn<QRect>("guardada");
    QTest::addColumn<bool>("maximizada");
    QTest::addColumn<QRect>("esperada");

    QTest::newRow("na segunda tela") << QRect(2000, 100, 1000, 700) << false << QRect(2000, 100, 1000, 700);
    // The second screen ends at x = 3200 and y = 1024. The right edge would be at 3800 and the
    // bottom at 1300, so the corner goes back to 3200 − 1000 = 2200 and 1024 − 700 = 324, with the
    // size kept.
    QTest::newRow("metade fora da segunda tela") << QRect(2800, 600, 1000, 700) << false << QRect(2200, 324, 1000, 700);
    // The expected rectangle is the normal one, which must survive being saved while maximized and
    // reappear on restoring.
    QTest::newRow("maximizada") << QRect(100, 100, 1000, 650) << true << QRect(100, 100, 1000, 650);
}

void TstJanelaPrincipal::geometriaGuardada()
{
    QFETCH(QRect, guardada);
    QFETCH(bool, maximizada);
    QFETCH(QRect, esperada);
    {
        // Gravada pelo fechamento de uma janela de verdade naquele lugar.
        MainWindow anterior;
        // Placed and shown in the normal state first, so that the window has a normal rectangle to
        // save when the maximized row maximizes it.
        anterior.setGeometry(guardada);
        anterior.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anterior));
        if (maximizada)
            anterior.showMaximized();
        QVERIFY(anterior.close());
    }
    MainWindow janela;
    QCOMPARE(janela.isMaximized(), maximizada);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    if (maximizada) {
        QTRY_COMPARE(janela.frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
        janela.showNormal();
    }
    QTRY_COMPARE(janela.frameGeometry(), esperada);
}

void TstJanelaPrincipal::explorerEDivisorias()
{
    // A loose splitter with as many panes as the window's produces a valid saved state without a
    // window having to close first. The panes belong to the splitter, which deletes them.
    QSplitter modelo;
    for (int i = 0; i < 3; ++i)
        modelo.addWidget(new QWidget);
    modelo.resize(1400, 400);
    modelo.setSizes({250, 850, 390});
    {
        QSettings gravar = configuracoes();
        gravar.setValue(QStringLiteral("JanelaPrincipal/explorerAberto"), false);
        gravar.setValue(QStringLiteral("JanelaPrincipal/divisorias"), modelo.saveState());
    }
    MainWindow janela;
    auto* divisor = janela.findChild<QSplitter*>(QStringLiteral("divisorPaineis"));
    auto* botao = janela.findChild<QToolButton*>(QStringLiteral("btnExplorer"));
    QVERIFY(explorer(janela)->isHidden());
    QVERIFY(!botao->isChecked());
    QCOMPARE(divisor->saveState(), modelo.saveState());

    // Restaurar de novo não pede troca de visibilidade pelo botão.
    botao->setChecked(true);
    // Created after setChecked(true), so that this change, made only to put the button at odds
    // with the saved value, isn't counted.
    QSignalSpy trocas(botao, &QToolButton::toggled);
    restaurarGeometria(&janela);
    QVERIFY(explorer(janela)->isHidden());
    QVERIFY(!botao->isChecked());
    // The button did change, from checked to unchecked, but without emitting toggled. The next
    // check makes sure its signals were not left blocked, or later clicks on it would do nothing.
    QCOMPARE(trocas.size(), 0);
    QVERIFY(!botao->signalsBlocked());

    // Sem o valor guardado, o explorer aparece.
    configuracoes().remove(QStringLiteral("JanelaPrincipal/explorerAberto"));
    restaurarGeometria(&janela);
    QVERIFY(!explorer(janela)->isHidden());
    QVERIFY(botao->isChecked());
    QCOMPARE(trocas.size(), 0);
}

// The screen with the larger overlap is chosen, then the rectangle is reduced to fit and pushed
// inside. In the tie, x from 1520 to 2320 leaves 400 px on each side of 1920; the first screen
// wins and x becomes 1920 − 800 = 1120.
void TstJanelaPrincipal::posicionarNaTela_data()
{
    QTest::addColumn<QRect>("retangulo");
    QTest::addColumn<bool>("restaurada");
    QTest::addColumn<QRect>("esperado");

    const QList<QRect> telas{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
    QTest::newRow("cabe onde está") << QRect(100, 100, 800, 600) << true << QRect(100, 100, 800, 600);
    // Centred in the area of the first screen: (1920 − 800) / 2 = 560 and (1040 − 600) / 2 = 220.
    // The stored position is ignored, although it would fit.
    QTest::newRow("não restaurada: centrada") << QRect(100, 100, 800, 600) << false << QRect(560, 220, 800, 600);
    // Only 120 of the 800 px are on the first screen and 680 on the second, so x moves up to 1920.
    QTest::newRow("mais na segunda") << QRect(1800, 50, 800, 600) << true << QRect(1920, 50, 800, 600);
    // Metade em cada uma: empate, vale a primeira da lista.
    QTest::newRow("empate") << QRect(1520, 0, 800, 600) << true << QRect(1120, 0, 800, 600);
    // The size is cut to that of the screen, and then only its corner is left as a position.
    QTest::newRow("maior que a tela") << QRect(-50, -50, 2500, 1500) << true << QRect(0, 0, 1920, 1040);
    // Guardada num monitor que não existe mais: centrada na principal, limitada a ela.
    QTest::newRow("fora de todas") << QRect(-3000, 2000, 2400, 600) << true << QRect(0, 220, 1920, 600);
    // 900 + 600 = 1500 passes the bottom at 1024, so y becomes 1024 − 600 = 424, while x already
    // fits and stays.
    QTest::newRow("base para dentro") << QRect(2000, 900, 800, 600) << true << QRect(2000, 424, 800, 600);
}

void TstJanelaPrincipal::posicionarNaTela()
{
    QFETCH(QRect, retangulo);
    QFETCH(bool, restaurada);
    QFETCH(QRect, esperado);
    // Has to match the list in the _data function, from which the expected values were worked out.
    const QList<QRect> telas{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
    // The :: is needed because this method has the same name as the function under test and would
    // hide it.
    QCOMPARE(::posicionarNaTela(retangulo, telas, 0, restaurada), esperado);
    // A principal é a segunda: só muda onde nenhuma tela é tocada.
    if (QTest::currentDataTag() == QLatin1String("fora de todas"))
        QCOMPARE(::posicionarNaTela(retangulo, telas, 1, restaurada), QRect(1920, 212, 1280, 600));
    // With no screens there is nothing to fit into: the rectangle comes back unchanged, and index
    // 0 must not be used to read the empty list.
    QCOMPARE(::posicionarNaTela(retangulo, {}, 0, restaurada), retangulo);
}

// Written by hand instead of QTEST_MAIN because the screens and the settings folder have to be set
// before QApplication exists. The temporary folder is declared first, so it is removed last, after
// the application is gone.
int main(int argc, char* argv[])
{
    // Duas telas offscreen e configurações só deste teste.
    QTemporaryDir pasta;
    if (!pasta.isValid()
        || !usarTelasOffscreen(pasta.path(), {{QStringLiteral("principal"), telaPrincipal},
                                              {QStringLiteral("segunda"), telaSegunda}}))
        return 1;
    // Has to come before the first QSettings, which fixes the folder it uses. Without it, the
    // clear() in init() would wipe the settings of whoever runs the test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pasta.filePath(QStringLiteral("config"))));
    QApplication aplicativo(argc, argv);
    TstJanelaPrincipal teste;
    // qExec() returns the number of failed tests, so the exit code is zero only when they all
    // pass.
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_janela_principal.moc"
