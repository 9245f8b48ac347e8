// Janela da partitura, offscreen num tamanho fixo, com um PDF de três páginas de
// tamanhos e cores diferentes escrito pelo QPdfWriter: a geometria repetida confere
// com o que a visualização pinta, a rolagem automática, os gestos do mouse, o aviso
// de rolagem agrupado e a marca de apontamento.
#include "sharing/JanelaPartitura.h"
#include "sharing/MarcadorPartitura.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <limits>

namespace {

// Has two uses: a bad input for the automatic scrolling and the pointing, and the mark for
// "nothing to check" in AcaoRolagem.
constexpr double naoNumero = std::numeric_limits<double>::quiet_NaN();
constexpr double infinito = std::numeric_limits<double>::infinity();

// Indexed by page, like the sizes below, so both lists need the same length. The colours lie much
// further apart than the tolerance of corProxima, so one page can't pass for another.
const QList<QColor> coresPaginas = {QColor(220, 30, 30), QColor(30, 170, 60), QColor(40, 70, 210)};
// In points. The last page is wider than it is tall, so a mix-up of width and height shows there,
// and its size forces a horizontal scroll bar at a fixed zoom.
const QList<QSizeF> tamanhosPaginas = {QSizeF(612, 792), QSizeF(595, 842), QSizeF(2000, 1000)};

// ExactMatch keeps the given size instead of snapping it to a near standard one, and the empty
// margins let the painter reach the page edges.
QPageLayout layoutDaPagina(int i)
{
    const QSizeF tamanho = tamanhosPaginas.at(i);
    const QPageSize pagina(tamanho, QPageSize::Point, QString(), QPageSize::ExactMatch);
    // Retrato sempre: paisagem trocaria a largura e a altura dadas.
    return QPageLayout(pagina, QPageLayout::Portrait, QMarginsF());
}

bool escreverPdf(const QString& caminho)
{
    QPdfWriter escritor(caminho);
    // At 72 dots per inch one painter unit is one point, so the sizes in the table serve directly
    // as drawing coordinates.
    escritor.setResolution(72);
    // The painter opens the first page as soon as it starts on the writer, so that page's layout
    // must be set before.
    if (!escritor.setPageLayout(layoutDaPagina(0)))
        return false;
    QPainter pintor(&escritor);
    for (int i = 0; i < tamanhosPaginas.size(); ++i) {
        // Page 0 already exists. For the others the layout comes first and newPage() second,
        // because a new page takes the layout in force when it is created.
        if (i > 0 && !(escritor.setPageLayout(layoutDaPagina(i)) && escritor.newPage()))
            return false;
        const QSizeF tamanho = tamanhosPaginas.at(i);
        // Paints 10 points beyond each edge, so rounding can't leave a white line at the border,
        // where conferirPaginas looks. Page 0 is filled from -10 to 622 across its 612 points.
        pintor.fillRect(QRectF(-10, -10, tamanho.width() + 20, tamanho.height() + 20), coresPaginas.at(i));
    }
    // end() closes the drawing, and its result is the last chance to report a failure.
    return pintor.end();
}

// Allows 6 levels per channel for rendering differences: an expected red of 220 accepts 214 to
// 226. Alpha isn't compared.
bool corProxima(QRgb pixel, const QColor& esperada)
{
    return std::abs(qRed(pixel) - esperada.red()) <= 6 && std::abs(qGreen(pixel) - esperada.green()) <= 6
        && std::abs(qBlue(pixel) - esperada.blue()) <= 6;
}

QPdfView* visualizacaoDe(JanelaPartitura& janela)
{
    return janela.findChild<QPdfView*>();
}

// Finds a toolbar action by its visible text and gives null when none matches. Callers trigger the
// result directly, so the texts they pass must follow the toolbar's.
QAction* acao(JanelaPartitura& janela, const QString& texto)
{
    for (QAction* a : janela.findChildren<QAction*>())
        if (a->text() == texto)
            return a;
    return nullptr;
}

// Um passo da tabela de rolagem automática e a fração da faixa esperada depois dele.
struct AcaoRolagem
{
    // The type decides what a and b mean. Passo and OutroArquivo use them as progress and factor,
    // Usuario uses a as a fraction of the scroll range, and Alca and EmPlay read a as off when 0
    // and on otherwise. Pressionar and Soltar ignore both.
    enum Tipo { Passo, Usuario, Pressionar, Soltar, Alca, EmPlay, OutroArquivo };
    Tipo tipo;
    double a = 0.0;
    double b = 0.0;
    // Fraction of the scroll range expected after the action. NaN, the default, means that the
    // position isn't checked after it.
    double esperado = naoNumero;
};

AcaoRolagem passo(double progresso, double fator, double esperado)
{
    return {AcaoRolagem::Passo, progresso, fator, esperado};
}

} // namespace

Q_DECLARE_METATYPE(QList<AcaoRolagem>)

class TstJanelaPartitura : public QObject
{
    Q_OBJECT

    QTemporaryDir pasta;
    // Written once by initTestCase and only read afterwards, so the tests can share it.
    QString pdf;

    // Janela mostrada com o PDF aberto e o salto ao topo já feito.
    // Janela mostrada com o PDF aberto e o salto ao topo já feito.
    bool abrir(JanelaPartitura& janela)
    {
        janela.show();
        if (!QTest::qWaitForWindowExposed(&janela) || !janela.abrirPartitura(pdf))
            return false;
        // Lets work queued by the opening run now. Otherwise a late jump to the top could undo the
        // first position a test sets.
        QCoreApplication::processEvents();
        // Without a scroll range, every expected position would be 0 and the scrolling tests would
        // prove nothing.
        return visualizacaoDe(janela)->verticalScrollBar()->maximum() > 0;
    }

    // Põe a página com o canto superior esquerdo perto de (20, 20) do viewport e confere
    // a cor dentro do retângulo e o fundo logo fora, esperando a renderização. Quem
    // chama confere QTest::currentTestFailed.
    void conferirPaginas(JanelaPartitura& janela)
    {
        QPdfView* vista = visualizacaoDe(janela);
        // The checks outside the page assume that the view paints its background with this palette
        // role.
        const QColor fundo = vista->palette().color(QPalette::Dark);
        for (int pagina = 0; pagina < coresPaginas.size(); ++pagina) {
            // retanguloPagina is relative to the viewport, so adding the scroll values gives a
            // position in the document. A page top at 1000 there leads to a scroll value of 980,
            // which puts it at 20 in the viewport. The scroll bars clamp at their ends, so page 0
            // can end up elsewhere.
            const QRectF noDocumento = janela.retanguloPagina(pagina).translated(
                vista->horizontalScrollBar()->value(), vista->verticalScrollBar()->value());
            vista->horizontalScrollBar()->setValue(int(noDocumento.left()) - 20);
            vista->verticalScrollBar()->setValue(int(noDocumento.top()) - 20);
            // Read again after scrolling, because the rectangle moves with the scroll values.
            const QRectF r = janela.retanguloPagina(pagina);
            const QSize vp = vista->viewport()->size();
            QVERIFY2(r.width() == janela.tamanhoPagina(pagina).width(), qPrintable(QString::number(pagina)));

            QList<QPoint> dentro = {QPoint(int(r.left()) + 2, int(r.top()) + 2)};
            // The bottom right corner, 3 pixels inside the page. It is added only when it falls
            // within the viewport, since a pixel outside the grabbed image can't be read.
            const QPoint fundoDireito(int(r.right()) - 3, int(r.bottom()) - 3);
            if (fundoDireito.x() < vp.width() && fundoDireito.y() < vp.height())
                dentro.append(fundoDireito);
            QList<QPoint> fora;
            // Each side gets a point just off the page only when there is room for it. A left edge
            // at 3 gives x = 1, still inside the image; at 1 it would give -1.
            if (r.left() >= 3)
                fora.append(QPoint(int(r.left()) - 2, int(r.top()) + 10));
            if (r.top() >= 3)
                fora.append(QPoint(int(r.left()) + 10, int(r.top()) - 2));
            if (r.right() + 2 < vp.width())
                fora.append(QPoint(int(r.right()) + 1, int(r.top()) + 10));
            if (r.bottom() + 2 < vp.height())
                fora.append(QPoint(int(r.left()) + 10, int(r.bottom()) + 1));
            // If the page covered the whole viewport, a wrong edge would go unnoticed, so at least
            // one background point is demanded.
            QVERIFY2(!fora.isEmpty(), "nenhum ponto de fundo visível");

            // Grabs a new image on each call. The view renders pages in the background, so the
            // first images may still lack the colour and QTRY_VERIFY2 calls this again until it
            // matches or time runs out.
            const auto confere = [&] {
                const QImage quadro = vista->viewport()->grab().toImage();
                for (const QPoint& p : dentro)
                    if (!corProxima(quadro.pixel(p), coresPaginas.at(pagina)))
                        return false;
                for (const QPoint& p : fora)
                    if (!corProxima(quadro.pixel(p), fundo))
                        return false;
                return true;
            };
            QTRY_VERIFY2(confere(), qPrintable(QStringLiteral("página %1 em %2,%3 %4x%5")
                                                   .arg(pagina)
                                                   .arg(r.left())
                                                   .arg(r.top())
                                                   .arg(r.width())
                                                   .arg(r.height())));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        pdf = pasta.filePath(QStringLiteral("tres.pdf"));
        QVERIFY(escreverPdf(pdf));
        // Checks the written PDF on its own first, so a bad file isn't mistaken later for an error
        // in the window's geometry.
        QPdfDocument documento;
        QCOMPARE(documento.load(pdf), QPdfDocument::Error::None);
        for (int i = 0; i < tamanhosPaginas.size(); ++i)
            QCOMPARE(documento.pagePointSize(i), tamanhosPaginas.at(i));
    }

    void construcao()
    {
        JanelaPartitura janela;
        QCOMPARE(janela.objectName(), QStringLiteral("janelaPartitura"));
        QCOMPARE(janela.windowTitle(), QStringLiteral("Partitura - Corvandale"));
        QCOMPARE(janela.size(), QSize(850, 950));
        QVERIFY(!janela.windowIcon().isNull());
        const QList<QToolBar*> barras = janela.findChildren<QToolBar*>();
        QCOMPARE(barras.size(), 1);
        QCOMPARE(barras.first()->windowTitle(), QStringLiteral("Partitura"));
        QVERIFY(!barras.first()->isMovable());
        QStringList textos;
        // Separators have no useful text, so a bar stands for them and their place in the order
        // can be compared.
        for (QAction* a : barras.first()->actions())
            textos << (a->isSeparator() ? QStringLiteral("|") : a->text());
        // Compares the first four entries only; what follows the first separator can change
        // without touching this check.
        QCOMPARE(textos.mid(0, 4), (QStringList{"Ajustar largura", "-", "+", "|"}));
        QCOMPARE(visualizacaoDe(janela)->pageMode(), QPdfView::PageMode::MultiPage);
        QCOMPARE(visualizacaoDe(janela)->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        // Page 0 of the stack is the one shown without a score; abrirELimpar finds page 1 once a
        // file is open.
        QCOMPARE(janela.findChild<QStackedWidget*>()->currentIndex(), 0);
        QVERIFY(!janela.findChild<QSpinBox*>()->isEnabled());
        QVERIFY(!janela.marcador()->isVisible());
    }

    void abrirELimpar()
    {
        JanelaPartitura janela;
        QVERIFY(abrir(janela));
        auto* caixa = janela.findChild<QSpinBox*>();
        auto* pilha = janela.findChild<QStackedWidget*>();
        QCOMPARE(janela.windowTitle(), QStringLiteral("tres.pdf - Partitura - Corvandale"));
        QCOMPARE(janela.caminhoPartitura(), QFileInfo(pdf).absoluteFilePath());
        QCOMPARE(pilha->currentIndex(), 1);
        QVERIFY(caixa->isEnabled());
        QCOMPARE(caixa->maximum(), 3);
        // Takes the last label that findChildren returns as the page total, so a label added after
        // it would be read instead.
        QVERIFY(janela.findChildren<QLabel*>().last()->text() == QStringLiteral(" / 3 "));

        // A caixa leva ao topo da página e a página atual volta para a caixa.
        QPdfView* vista = visualizacaoDe(janela);
        // The box counts from 1 and the navigator from 0, so 2 in the box is page 1 there. The
        // page top must then sit exactly at the top of the viewport.
        caixa->setValue(2);
        QCOMPARE(vista->pageNavigator()->currentPage(), 1);
        QCOMPARE(janela.retanguloPagina(1).top(), 0.0);
        // Now the other way round: the scroll bar moves and the box follows. The new value may
        // arrive late, hence the waiting comparison.
        vista->verticalScrollBar()->setValue(0);
        QTRY_COMPARE(caixa->value(), 1);

        // Um arquivo que não é PDF deixa a janela limpa.
        const QString falso = pasta.filePath(QStringLiteral("falso.pdf"));
        // The name ends in .pdf but the content doesn't fit, so the refusal has to come from
        // loading and not from the extension.
        QFile arquivo(falso);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("isto nao e um pdf");
        arquivo.close();
        // A failed opening doesn't keep the previous score: title, path, stack and box all return
        // to the empty state checked below.
        QVERIFY(!janela.abrirPartitura(falso));
        QVERIFY(!janela.abrirPartitura(pasta.filePath(QStringLiteral("nao-existe.pdf"))));
        QCOMPARE(janela.windowTitle(), QStringLiteral("Partitura - Corvandale"));
        QVERIFY(janela.caminhoPartitura().isEmpty());
        QCOMPARE(pilha->currentIndex(), 0);
        QVERIFY(!caixa->isEnabled());
        // The box keeps a maximum of 1 even with no pages, while the label beside it says 0.
        QCOMPARE(caixa->maximum(), 1);
        QCOMPARE(janela.findChildren<QLabel*>().last()->text(), QStringLiteral(" / 0 "));
        QVERIFY(janela.retanguloPagina(0).isEmpty());

        // Limpar não mexe no estado de Play.
        janela.definirEmPlay(true);
        QCOMPARE(janela.statusBar()->currentMessage(), QStringLiteral("Em Play."));
        janela.limparPartitura();
        QVERIFY(janela.abrirPartitura(pdf));
        QCoreApplication::processEvents();
        // Automatic scrolling moves only in play, so this movement proves that the play state
        // survived both the clearing and the new opening.
        janela.acompanharRolagem(pdf, 0.5, 1.0);
        QVERIFY(vista->verticalScrollBar()->value() > 0);
        janela.definirEmPlay(false);
        QCOMPARE(janela.statusBar()->currentMessage(), QStringLiteral("Reprodução parada."));
    }

    void reabrirMantemPosicao()
    {
        JanelaPartitura janela;
        QVERIFY(abrir(janela));
        QScrollBar* barra = visualizacaoDe(janela)->verticalScrollBar();
        barra->setValue(500);
        QSignalSpy avisos(&janela, &JanelaPartitura::rolagemAlterada);
        // Waits for the notice still pending from the scroll to 500, so that the count starts from
        // a known 1 before the file is opened again.
        QTRY_COMPARE(avisos.count(), 1);
        // Builds another spelling of the same path, with "/./" in the middle. The window has to
        // recognise the same file and keep the position instead of jumping to the top.
        QVERIFY(janela.abrirPartitura(QDir(pasta.path()).relativeFilePath(pdf).prepend(pasta.path() + "/./")));
        // Gives a delayed jump to the top time to happen, so that the position below isn't read
        // too early.
        QTest::qWait(100);
        QCOMPARE(barra->value(), 500);
        // Opening again sends one more notice even though the position didn't change.
        QCOMPARE(avisos.count(), 2);
    }

    void geometriaPintada()
    {
        JanelaPartitura janela;
        QVERIFY(abrir(janela));
        QPdfView* vista = visualizacaoDe(janela);

        conferirPaginas(janela);
        // A failed check in the helper returns only from the helper, so without this the test
        // would go on with the next zoom.
        if (QTest::currentTestFailed())
            return;

        vista->setZoomMode(QPdfView::ZoomMode::Custom);
        vista->setZoomFactor(1.5);
        QTRY_VERIFY(vista->horizontalScrollBar()->maximum() > 0);
        // Points become pixels through the screen resolution and the zoom. At 96 dots per inch:
        // 2000 * 96 / 72 * 1.5 = 4000.
        QCOMPARE(janela.tamanhoPagina(2).width(), qRound(2000 * janela.logicalDpiX() / 72.0 * 1.5));
        conferirPaginas(janela);
        if (QTest::currentTestFailed())
            return;

        acao(janela, QStringLiteral("Ajustar largura"))->trigger();
        janela.resize(600, 700);
        // The new size takes effect after events run, so the geometry is compared only once the
        // viewport has really shrunk.
        QTRY_COMPARE(vista->viewport()->width() < 600, true);
        QCoreApplication::processEvents();
        conferirPaginas(janela);
    }

    void zoomLimitado_data()
    {
        QTest::addColumn<double>("inicial");
        QTest::addColumn<QString>("botao");
        QTest::addColumn<double>("esperado");
        // One click multiplies or divides by 1.2 and the result is kept between 0.2 and 5. Here
        // 0.21 / 1.2 = 0.175 rises to 0.2, and in the next row 4.5 * 1.2 = 5.4 drops to 5. From 1
        // the limits don't interfere: 1 / 1.2 = 0.8333 and 1 * 1.2 = 1.2.
        QTest::newRow("menos de 0,21") << 0.21 << "-" << 0.2;
        QTest::newRow("mais de 4,5") << 4.5 << "+" << 5.0;
        QTest::newRow("menos de 1") << 1.0 << "-" << 0.8333333333333334;
        QTest::newRow("mais de 1") << 1.0 << "+" << 1.2;
    }

    void zoomLimitado()
    {
        QFETCH(double, inicial);
        QFETCH(QString, botao);
        QFETCH(double, esperado);
        JanelaPartitura janela;
        // No file is opened: the zoom limits must hold without a document too.
        QPdfView* vista = visualizacaoDe(janela);
        vista->setZoomFactor(inicial);
        acao(janela, botao)->trigger();
        // The window starts in fit to width, where a zoom factor has no effect, so the button also
        // has to switch to the custom mode.
        QCOMPARE(vista->zoomMode(), QPdfView::ZoomMode::Custom);
        QCOMPARE(vista->zoomFactor(), esperado);
    }

    void rolagemAutomatica_data()
    {
        using A = AcaoRolagem;
        QTest::addColumn<QList<AcaoRolagem>>("acoes");
        // A step moves by the progress gained since the previous one, times the factor, starting
        // from where the scroll bar is. The rows below vary one part of this rule at a time.
        QTest::newRow("30 % com fator 1") << QList<A>{passo(0.3, 1, 0.3), passo(0.4, 1, 0.4), passo(1.0, 1, 1.0)};
        // The user's position becomes the new base: 0.6 plus the gain from 0.3 to 0.4 gives 0.7,
        // with no return to 0.4.
        QTest::newRow("usuário rolou: continua dali")
            << QList<A>{passo(0.3, 1, 0.3), {A::Usuario, 0.6, 0, 0.6}, passo(0.4, 1, 0.7)};
        // The progress made while the button is held is consumed, not saved up. After the release
        // only the gain from 0.5 to 0.6 counts, so 0.2 becomes 0.3 and the page doesn't leap to
        // 0.6.
        QTest::newRow("pressionado congela, soltar retoma")
            << QList<A>{passo(0.2, 1, 0.2), {A::Pressionar}, passo(0.5, 1, 0.2), {A::Soltar},
                        passo(0.6, 1, 0.3)};
        QTest::newRow("alça segura congela")
            << QList<A>{passo(0.2, 1, 0.2), {A::Alca, 1}, passo(0.5, 1, 0.2), {A::Alca, 0}, passo(0.6, 1, 0.3)};
        // The first step must not place the page at 0.1 * 0 = 0 either; factor 0 leaves the user's
        // 0.25 alone.
        QTest::newRow("fator 0 nunca move")
            << QList<A>{{A::Usuario, 0.25, 0, 0.25}, passo(0.1, 0, 0.25), passo(0.9, 0, 0.25)};
        // Each gain of 0.25 moves 0.5 of the range, so the end is reached at progress 0.5 and the
        // last step has nowhere left to go.
        QTest::newRow("fator 2 no fim na metade")
            << QList<A>{passo(0, 2, 0), passo(0.25, 2, 0.5), passo(0.5, 2, 1.0), passo(0.75, 2, 1.0)};
        QTest::newRow("fator 0,5 na metade no fim")
            << QList<A>{passo(0, 0.5, 0), passo(0.5, 0.5, 0.25), passo(1.0, 0.5, 0.5)};
        // The factor 10 counts as 4: 0.1 + 0.1 * 4 = 0.5. Unlimited, it would reach the end of the
        // range.
        QTest::newRow("fator acima de 4 limitado") << QList<A>{passo(0.1, 1, 0.1), passo(0.2, 10, 0.5)};
        QTest::newRow("progresso fora de 0..1 limitado") << QList<A>{passo(-0.5, 1, 0), passo(1.5, 1, 1.0)};
        // Invalid steps must not be remembered as the last progress either. If the 0.5 with a NaN
        // factor had been kept, the final 0.4 would be a step back to 0.2 and not an advance to
        // 0.4.
        QTest::newRow("NaN e infinito ignorados")
            << QList<A>{passo(0.3, 1, 0.3), passo(naoNumero, 1, 0.3), passo(0.5, naoNumero, 0.3),
                        passo(infinito, 1, 0.3), passo(0.4, 1, 0.4)};
        QTest::newRow("parado não rola") << QList<A>{{A::EmPlay, 0}, passo(0.5, 1, 0)};
        QTest::newRow("outro arquivo ignorado") << QList<A>{{A::OutroArquivo, 0.5, 1, 0}};
        // After play stops and starts, the first step goes to the position of the progress itself,
        // 0.4. Continuing from the user's 0.8 would have given 0.9.
        QTest::newRow("troca de estado recomeça")
            << QList<A>{passo(0.3, 1, 0.3), {A::Usuario, 0.8, 0, 0.8}, {A::EmPlay, 0}, {A::EmPlay, 1},
                        passo(0.4, 1, 0.4)};
    }

    void rolagemAutomatica()
    {
        QFETCH(QList<AcaoRolagem>, acoes);
        JanelaPartitura janela;
        QVERIFY(abrir(janela));
        janela.definirEmPlay(true);
        QPdfView* vista = visualizacaoDe(janela);
        QScrollBar* barra = vista->verticalScrollBar();
        const int faixa = barra->maximum() - barra->minimum();
        // A viewport position on the first sheet, taken before any scrolling and used for both
        // press and release, so the pair has no movement in between and doesn't drag.
        const QPoint naFolha = janela.retanguloPagina(0).center().toPoint();
        for (int i = 0; i < acoes.size(); ++i) {
            const AcaoRolagem& a = acoes.at(i);
            switch (a.tipo) {
            case AcaoRolagem::Passo:
                janela.acompanharRolagem(pdf, a.a, a.b);
                break;
            case AcaoRolagem::Usuario:
                barra->setValue(qRound(a.a * faixa));
                break;
            case AcaoRolagem::Pressionar:
                QTest::mousePress(vista->viewport(), Qt::LeftButton, {}, naFolha);
                break;
            case AcaoRolagem::Soltar:
                QTest::mouseRelease(vista->viewport(), Qt::LeftButton, {}, naFolha);
                break;
            case AcaoRolagem::Alca:
                // Holds the handle without mouse events, since the pixel position of the handle
                // depends on the style.
                barra->setSliderDown(a.a != 0);
                break;
            case AcaoRolagem::EmPlay:
                janela.definirEmPlay(a.a != 0);
                break;
            case AcaoRolagem::OutroArquivo:
                janela.acompanharRolagem(pasta.filePath(QStringLiteral("outra.pdf")), a.a, a.b);
                break;
            }
            // One pixel of slack covers the rounding of fractions to whole scroll values. Actions
            // with NaN as expected value are skipped.
            if (!std::isnan(a.esperado))
                QVERIFY2(std::abs(barra->value() - qRound(a.esperado * faixa)) <= 1,
                         qPrintable(QStringLiteral("ação %1: valor %2, esperado %3 de %4")
                                        .arg(i)
                                        .arg(barra->value())
                                        .arg(a.esperado)
                                        .arg(faixa)));
        }
    }

    void gestos_data()
    {
        // Offsets from the point of the press, not from the previous movement: {3, 0} followed by
        // {6, 0} ends 6 pixels away, not 9.
        QTest::addColumn<QList<QPoint>>("movimentos");
        QTest::addColumn<int>("esperaMs");
        QTest::addColumn<bool>("entrePaginas");
        QTest::addColumn<bool>("toque");
        QTest::addColumn<bool>("arraste");
        QTest::newRow("6 px em 300 ms é toque") << QList<QPoint>{{3, 0}, {6, 0}} << 300 << false << true << false;
        QTest::newRow("parado e rápido é toque") << QList<QPoint>{} << 0 << false << true << false;
        QTest::newRow("9 px arrasta") << QList<QPoint>{{0, 3}, {0, 6}, {0, 9}} << 0 << false << false << true;
        // The pointer ends where it began, yet this isn't a tap: the farthest distance reached
        // decides, not the final one.
        QTest::newRow("ida e volta de 20 px arrasta")
            << QList<QPoint>{{0, 20}, {0, 0}} << 0 << false << false << true;
        // Held too long for a tap and not moved enough for a drag, so neither happens.
        QTest::newRow("700 ms não é toque") << QList<QPoint>{} << 700 << false << false << false;
        QTest::newRow("entre páginas nada") << QList<QPoint>{} << 0 << true << false << false;
    }

    void gestos()
    {
        QFETCH(QList<QPoint>, movimentos);
        QFETCH(int, esperaMs);
        QFETCH(bool, entrePaginas);
        QFETCH(bool, toque);
        QFETCH(bool, arraste);
        JanelaPartitura janela;
        QVERIFY(abrir(janela));
        QPdfView* vista = visualizacaoDe(janela);
        QScrollBar* barra = vista->verticalScrollBar();
        // A página 1 no meio do viewport: há folga para arrastar para os dois lados.
        const QRectF noDocumento = janela.retanguloPagina(1).translated(0, barra->value());
        barra->setValue(int(noDocumento.top()) - 200);
        const QRectF r = janela.retanguloPagina(1);
        // The gap point lies 2 pixels above the second page. The other lies inside it, away from
        // the centre, so swapped or mirrored coordinates would give different fractions.
        const QPoint inicio = entrePaginas ? QPoint(int(r.center().x()), int(r.top()) - 2)
                                           : QPoint(int(r.left() + r.width() * 0.25), int(r.top() + 150));
        const int valorInicial = barra->value();

        QSignalSpy toques(&janela, &JanelaPartitura::apontamentoSolicitado);
        QWidget* viewport = vista->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, inicio);
        QPoint ultimo = inicio;
        for (const QPoint& d : movimentos) {
            ultimo = inicio + d;
            QTest::mouseMove(viewport, ultimo);
        }
        if (esperaMs > 0)
            QTest::qWait(esperaMs);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, ultimo);

        QCOMPARE(toques.count(), toque ? 1 : 0);
        QCOMPARE(janela.marcador()->isVisible(), toque);
        // The page follows the hand: 9 pixels down lower the scroll value by 9. In the round trip
        // the final offset is 0, so the value ends where it started.
        if (arraste)
            QCOMPARE(barra->value(), valorInicial - (ultimo.y() - inicio.y()));
        else
            QCOMPARE(barra->value(), valorInicial);
        if (!toque)
            return;
        const QList<QVariant> argumentos = toques.first();
        // The signal carries the path, the page counted from 0 and the point as fractions of the
        // page, which don't depend on zoom or window size. The rectangle read before the press
        // still holds because a tap doesn't scroll.
        QCOMPARE(argumentos.at(0).toString(), janela.caminhoPartitura());
        QCOMPARE(argumentos.at(1).toInt(), 1);
        QCOMPARE(argumentos.at(2).toDouble(), (ultimo.x() - r.left()) / r.width());
        QCOMPARE(argumentos.at(3).toDouble(), (ultimo.y() - r.top()) / r.height());
        QCOMPARE(janela.marcador()->duracaoMs(), MarcadorPartitura::duracaoMaximaMs);
        // The mark's centre is 38 pixels from its top left corner on both axes, so adding that
        // must give back the point tapped.
        QCOMPARE(janela.marcador()->geometry().topLeft() + QPoint(38, 38), ultimo);
    }

    void outroBotaoNaoToca()
    {
        JanelaPartitura janela;
        QVERIFY(abrir(janela));
        QSignalSpy toques(&janela, &JanelaPartitura::apontamentoSolicitado);
        // On the first sheet, where a short left click would count as a tap, so the button alone
        // makes the difference.
        const QPoint p = janela.retanguloPagina(0).center().toPoint();
        QWidget* viewport = visualizacaoDe(janela)->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, p);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, p);
        // Soltar o esquerdo sem ter apertado nada também não é toque.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, p);
        QCOMPARE(toques.count(), 0);
    }

    void avisoAgrupado()
    {
        JanelaPartitura janela;
        QVERIFY(abrir(janela));
        QSignalSpy avisos(&janela, &JanelaPartitura::rolagemAlterada);
        // Opening the file produces a notice of its own. It is removed here so that the counts
        // below start from zero.
        QTRY_COMPARE(avisos.count(), 1);
        QCOMPARE(avisos.takeFirst(), (QList<QVariant>{janela.caminhoPartitura(), 0, 0.0}));

        QPdfView* vista = visualizacaoDe(janela);
        QScrollBar* barra = vista->verticalScrollBar();
        const int topo = vista->documentMargins().top();
        const int altura0 = janela.tamanhoPagina(0).height();
        // Three changes without returning to the event loop: nothing may be sent yet, and a single
        // notice with the last value, 300, must follow.
        for (int valor : {100, 200, 300})
            barra->setValue(valor);
        QCOMPARE(avisos.count(), 0);
        QTRY_COMPARE(avisos.count(), 1);
        // Waits a little more to catch a second notice that arrives late.
        QTest::qWait(100);
        QCOMPARE(avisos.count(), 1);
        QList<QVariant> aviso = avisos.takeFirst();
        QCOMPARE(aviso.at(1).toInt(), 0);
        // The fraction is how far the top of the viewport has gone into the page, discounting the
        // top margin. With a margin of 6 and a height of 1000, a scroll of 300 gives 0.294.
        QCOMPARE(aviso.at(2).toDouble(), (300.0 - topo) / altura0);

        // Cinquenta pixels dentro da segunda página.
        barra->setValue(topo + altura0 + vista->pageSpacing() + 50);
        QTRY_COMPARE(avisos.count(), 1);
        aviso = avisos.takeFirst();
        QCOMPARE(aviso.at(1).toInt(), 1);
        QCOMPARE(aviso.at(2).toDouble(), 50.0 / janela.tamanhoPagina(1).height());

        // No fim do documento, com a última página maior que o viewport: ela mesma.
        vista->setZoomMode(QPdfView::ZoomMode::Custom);
        vista->setZoomFactor(1.5);
        barra->setValue(barra->maximum());
        // Zoom and scrolling can cause more than one notice, so the test waits for them to settle
        // and looks at the last one.
        QTRY_VERIFY(!avisos.isEmpty());
        QTest::qWait(50);
        aviso = avisos.takeLast();
        QCOMPARE(aviso.at(1).toInt(), 2);
        const QRectF ultima = janela.retanguloPagina(2);
        // The page begins above the viewport, so its top is negative and the sign is turned. A top
        // of -500 on a height of 2000 gives 0.25.
        QCOMPARE(aviso.at(2).toDouble(), -ultima.top() / ultima.height());
    }

    void apontamentoRecebido_data()
    {
        QTest::addColumn<bool>("mesmoArquivo");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("duracaoMs");
        QTest::addColumn<int>("duracaoEsperada");   // 0: ignorado
        // Durations above 4000 are cut to that, not refused, while 0 and negative ones further
        // down are ignored.
        QTest::newRow("10000 vira 4000") << true << 0 << 0.5 << 0.25 << 10000 << 4000;
        // The edges belong to the page: x = 0 and y = 1 are accepted, and 1.01 below is already
        // outside.
        QTest::newRow("2500 fica") << true << 2 << 0.0 << 1.0 << 2500 << 2500;
        QTest::newRow("0 ignorado") << true << 0 << 0.5 << 0.5 << 0 << 0;
        QTest::newRow("negativo ignorado") << true << 0 << 0.5 << 0.5 << -10 << 0;
        QTest::newRow("página fora") << true << 3 << 0.5 << 0.5 << 1000 << 0;
        QTest::newRow("página -1") << true << -1 << 0.5 << 0.5 << 1000 << 0;
        QTest::newRow("x fora da página") << true << 1 << 1.01 << 0.5 << 1000 << 0;
        QTest::newRow("y NaN") << true << 1 << 0.5 << naoNumero << 1000 << 0;
        QTest::newRow("outro arquivo") << false << 0 << 0.5 << 0.5 << 1000 << 0;
    }

    void apontamentoRecebido()
    {
        QFETCH(bool, mesmoArquivo);
        QFETCH(int, pagina);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, duracaoMs);
        QFETCH(int, duracaoEsperada);
        JanelaPartitura janela;
        QVERIFY(abrir(janela));
        QSignalSpy toques(&janela, &JanelaPartitura::apontamentoSolicitado);
        const QString caminho = mesmoArquivo ? pdf : pasta.filePath(QStringLiteral("outra.pdf"));
        janela.mostrarApontamento(caminho, pagina, x, y, duracaoMs);
        // A pointing received must not be announced again as if made here, or two windows passing
        // it on would answer each other without end.
        QCOMPARE(toques.count(), 0);
        QCOMPARE(janela.marcador()->isVisible(), duracaoEsperada > 0);
        if (duracaoEsperada == 0)
            return;
        QCOMPARE(janela.marcador()->duracaoMs(), duracaoEsperada);
        const QRectF r = janela.retanguloPagina(pagina);
        const QPoint centro(qRound(r.left() + r.width() * x), qRound(r.top() + r.height() * y));
        QCOMPARE(janela.marcador()->geometry().topLeft() + QPoint(38, 38), centro);

        // A marca segue a folha quando ela rola.
        QScrollBar* barra = visualizacaoDe(janela)->verticalScrollBar();
        const int antes = barra->value();
        barra->setValue(antes + 30);
        // Measures the scroll really made, since the bar may stop before the 30 requested.
        const int rolado = barra->value() - antes;
        QCOMPARE(janela.marcador()->geometry().topLeft() + QPoint(38, 38), centro - QPoint(0, rolado));
    }

    void marcaSomeEPinta()
    {
        JanelaPartitura janela;
        QVERIFY(abrir(janela));
        janela.mostrarApontamento(pdf, 0, 0.5, 0.5, 1000);
        QVERIFY(janela.marcador()->isVisible());
        // Pintada por inteiro enquanto falta mais que o esmaecimento: vermelho no ponto central.
        QImage marca(MarcadorPartitura::lado, MarcadorPartitura::lado, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined content, and the corner check below relies on the untouched
        // pixels being transparent.
        marca.fill(Qt::transparent);
        // The cast is needed because marcador() gives a const pointer and QWidget::render isn't
        // const.
        const_cast<MarcadorPartitura*>(janela.marcador())->render(&marca);
        const QRgb centro = marca.pixel(38, 38);
        QVERIFY2(qRed(centro) > 200 && qGreen(centro) < 100 && qAlpha(centro) > 200, qPrintable(QString::number(centro, 16)));
        QCOMPARE(qAlpha(marca.pixel(1, 1)), 0);
        // The mark lasts 1000 ms, so the limit of 3000 leaves slack for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!janela.marcador()->isVisible(), 3000);

        // Limpar apaga a marca na hora.
        janela.mostrarApontamento(pdf, 0, 0.5, 0.5, 4000);
        // The mark was asked for with 4000 ms, so being hidden right afterwards can't come from
        // its time running out.
        janela.limparPartitura();
        QVERIFY(!janela.marcador()->isVisible());
    }

    void rolarPartitura_data()
    {
        QTest::addColumn<bool>("visivel");
        QTest::addColumn<int>("direcao");
        QTest::addColumn<int>("deslocamento");
        // Only the sign of the direction counts: 3 moves 40 pixels, just as far as -1 does the
        // other way.
        QTest::newRow("para baixo") << true << 3 << 40;
        QTest::newRow("para cima") << true << -1 << -40;
        QTest::newRow("zero") << true << 0 << 0;
        QTest::newRow("escondida") << false << 1 << 0;
    }

    void rolarPartitura()
    {
        QFETCH(bool, visivel);
        QFETCH(int, direcao);
        QFETCH(int, deslocamento);
        JanelaPartitura janela;
        QVERIFY(abrir(janela));
        QScrollBar* barra = visualizacaoDe(janela)->verticalScrollBar();
        // Starting at 200 leaves room to move 40 pixels up, which would be cut off at the top of
        // the document.
        barra->setValue(200);
        if (!visivel)
            janela.close();
        janela.rolarPartitura(direcao);
        // The hidden row expects no movement at all, although its direction is 1, because a closed
        // window ignores the request.
        QCOMPARE(barra->value(), 200 + deslocamento);
        // Fechar só esconde: a partitura continua aberta.
        QVERIFY(!janela.caminhoPartitura().isEmpty());
    }
};

QTEST_MAIN(TstJanelaPartitura)
#include "tst_janela_partitura.moc"
