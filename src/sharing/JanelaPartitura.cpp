/*
 * Shows a PDF score in a scrolling view that can follow playback, report its scroll position and
 * carry a marker. Page sizes and rectangles are computed here from the sizes in points, the zoom
 * and the margins, and scroll reports, taps and the marker all rest on them agreeing with the
 * view's layout. A filter on the viewport's mouse events tells a tap, which marks a point and
 * emits it, from a drag, which moves the sheet. Loading passes through limparPartitura first, so
 * no state of the previous score survives.
 */
#include "sharing/JanelaPartitura.h"

#include "audio/Arredondamento.h"
#include "panels/model/IconeAplicativo.h"
#include "sharing/MarcadorPartitura.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {

const QString tituloSemPartitura = QStringLiteral("Partitura - Corvandale");

int arredondar(double valor)
{
    return static_cast<int>(arredondarAfastandoDoZero(valor));
}

// Keeps page sizes from reaching zero, since positions are later divided by the width and height.
QSize pelosMenosUm(QSize tamanho)
{
    return QSize(std::max(1, tamanho.width()), std::max(1, tamanho.height()));
}

} // namespace

JanelaPartitura::JanelaPartitura(QWidget* pai)
    : QMainWindow(pai)
{
    setObjectName(QStringLiteral("janelaPartitura"));
    setWindowIcon(iconeAplicativo());
    resize(850, 950);
    setWindowTitle(tituloSemPartitura);

    documento = new QPdfDocument(this);
    // Pixels per point: a screen of 96 dpi gives 96 / 72, about 1.33. Without a screen the field
    // keeps its initial value.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        escalaTela = tela->logicalDotsPerInch() / 72.0;
    visualizacao = new QPdfView(this);
    visualizacao->setPageMode(QPdfView::PageMode::MultiPage);
    visualizacao->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    visualizacao->setDocument(documento);

    // As a child of the viewport the marker is moved in viewport coordinates, the same ones that
    // retanguloPagina returns.
    marca = new MarcadorPartitura(visualizacao->viewport());

    pilha = new QStackedWidget(this);
    // Index 0 is a blank page, shown while no score is open; index 1 is the view.
    pilha->addWidget(new QWidget(pilha));
    pilha->addWidget(visualizacao);
    pilha->setCurrentIndex(0);
    setCentralWidget(pilha);

    QToolBar* barra = addToolBar(QStringLiteral("Partitura"));
    barra->setMovable(false);
    QAction* ajustarLargura = barra->addAction(QStringLiteral("Ajustar largura"));
    QAction* menos = barra->addAction(QStringLiteral("-"));
    QAction* mais = barra->addAction(QStringLiteral("+"));
    barra->addSeparator();
    barra->addWidget(new QLabel(QStringLiteral(" Página "), barra));
    caixaPagina = new QSpinBox(barra);
    caixaPagina->setRange(1, 1);
    caixaPagina->setEnabled(false);
    barra->addWidget(caixaPagina);
    rotuloPaginas = new QLabel(QStringLiteral(" / 0 "), barra);
    barra->addWidget(rotuloPaginas);

    connect(ajustarLargura, &QAction::triggered, this,
            [this] { visualizacao->setZoomMode(QPdfView::ZoomMode::FitToWidth); });
    connect(menos, &QAction::triggered, this, [this] { aplicarZoom(fatorMenos); });
    connect(mais, &QAction::triggered, this, [this] { aplicarZoom(fatorMais); });
    QPdfPageNavigator* navegador = visualizacao->pageNavigator();
    connect(caixaPagina, &QSpinBox::valueChanged, this,
            [navegador](int valor) { navegador->jump(valor - 1, QPointF(0, 0)); });
    connect(navegador, &QPdfPageNavigator::currentPageChanged, this, [this](int pagina) {
        // Without the block, scrolling into page 3 would change the box, and the box would then
        // jump the view to the top of page 3.
        const QSignalBlocker bloqueio(caixaPagina);
        caixaPagina->setValue(pagina + 1);
    });
    const auto layoutMudou = [this] {
        agendarAvisoRolagem();
        posicionarMarcador();
    };
    connect(visualizacao->verticalScrollBar(), &QScrollBar::valueChanged, this, layoutMudou);
    // A new range means the pages were laid out again, which can happen while the value stays the
    // same.
    connect(visualizacao->verticalScrollBar(), &QScrollBar::rangeChanged, this, layoutMudou);
    connect(visualizacao, &QPdfView::zoomFactorChanged, this, layoutMudou);
    // Sideways movement shifts the marker but not the reported position, which is vertical only.
    connect(visualizacao->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { posicionarMarcador(); });

    // A scroll area receives its mouse events on the viewport, so the filter goes there and not on
    // the view.
    visualizacao->viewport()->installEventFilter(this);
}

JanelaPartitura::~JanelaPartitura()
{
    // A visualização larga o documento antes que ele seja destruído com a janela.
    visualizacao->setDocument(nullptr);
}

bool JanelaPartitura::documentoPronto() const
{
    return documento->status() == QPdfDocument::Status::Ready;
}

void JanelaPartitura::aplicarZoom(double fator)
{
    // The zoom factor takes effect only in Custom mode; the fitting modes work out their own.
    visualizacao->setZoomMode(QPdfView::ZoomMode::Custom);
    visualizacao->setZoomFactor(std::clamp(visualizacao->zoomFactor() * fator, zoomMinimo, zoomMaximo));
}

bool JanelaPartitura::abrirPartitura(const QString& caminho)
{
    const QString absoluto = QFileInfo(caminho).absoluteFilePath();
    // Asking for the score already open does not reload it, so the user keeps the place; a report
    // is still scheduled to tell listeners where that is.
    if (!caminhoAberto.isEmpty() && absoluto == caminhoAberto && documentoPronto()) {
        agendarAvisoRolagem();
        return true;
    }
    // Clearing before the load means that a failure, or an empty path, leaves the blank page with
    // no path set.
    limparPartitura();
    if (caminho.isEmpty() || documento->load(absoluto) != QPdfDocument::Error::None) {
        documento->close();
        return false;
    }
    const int paginas = documento->pageCount();
    // Sizes are kept in points, which do not depend on zoom, so they are read once for each load.
    tamanhosPontos.reserve(paginas);
    for (int i = 0; i < paginas; ++i)
        tamanhosPontos.append(documento->pagePointSize(i));

    visualizacao->setDocument(documento);
    caixaPagina->setEnabled(true);
    pilha->setCurrentIndex(1);
    caminhoAberto = absoluto;
    setWindowTitle(QFileInfo(absoluto).fileName() + QStringLiteral(" - ") + tituloSemPartitura);
    {
        // Changing the range or value would otherwise make the box jump the view. The minimum of 1
        // keeps the range valid for a document with no pages.
        const QSignalBlocker bloqueio(caixaPagina);
        caixaPagina->setRange(1, std::max(1, paginas));
        caixaPagina->setValue(1);
    }
    rotuloPaginas->setText(QStringLiteral(" / %1 ").arg(paginas));
    QPdfPageNavigator* navegador = visualizacao->pageNavigator();
    navegador->clear();
    navegador->jump(0, QPointF(0, 0));
    visualizacao->horizontalScrollBar()->setValue(visualizacao->horizontalScrollBar()->minimum());
    visualizacao->verticalScrollBar()->setValue(visualizacao->verticalScrollBar()->minimum());

    // A visualização só distribui as páginas depois do carregamento: volta ao topo
    // quando o laço de eventos passar por aqui, se a partitura ainda for a mesma.
    QTimer::singleShot(0, this, [this, absoluto] {
        if (caminhoAberto != absoluto)
            return;
        visualizacao->pageNavigator()->jump(0, QPointF(0, 0));
        visualizacao->horizontalScrollBar()->setValue(visualizacao->horizontalScrollBar()->minimum());
        visualizacao->verticalScrollBar()->setValue(visualizacao->verticalScrollBar()->minimum());
        agendarAvisoRolagem();
    });
    return true;
}

void JanelaPartitura::limparPartitura()
{
    // Makes the next acompanharRolagem call place the sheet afresh instead of adding to the old
    // score's position.
    rolagemIniciada = false;
    marca->encerrar();
    paginaMarca = -1;
    pressionado = false;
    pilha->setCurrentIndex(0);
    // Emptied before the bars move below: their signals reach posicionarMarcador, which does
    // nothing without a path.
    caminhoAberto.clear();
    // The view lets go of the document before it is closed.
    visualizacao->setDocument(nullptr);
    documento->close();
    tamanhosPontos.clear();
    visualizacao->pageNavigator()->clear();
    {
        const QSignalBlocker bloqueio(caixaPagina);
        caixaPagina->setRange(1, 1);
        caixaPagina->setValue(1);
        caixaPagina->setEnabled(false);
    }
    rotuloPaginas->setText(QStringLiteral(" / 0 "));
    visualizacao->horizontalScrollBar()->setValue(0);
    visualizacao->verticalScrollBar()->setValue(0);
    setWindowTitle(tituloSemPartitura);
    visualizacao->viewport()->update();
}

void JanelaPartitura::definirEmPlay(bool tocando)
{
    // Only a real change restarts the following; repeating the same state keeps the accumulated
    // position.
    if (tocando != emPlay)
        rolagemIniciada = false;
    emPlay = tocando;
    statusBar()->showMessage(tocando ? QStringLiteral("Em Play.") : QStringLiteral("Reprodução parada."));
}

// Adds the progress made since the last call instead of going to an absolute place, so the user's
// own scrolling is kept. From 0.40 to 0.42 with fator 1.5 adds 0.03, which is 60 pixels on a range
// of 2000.
void JanelaPartitura::acompanharRolagem(const QString& caminho, double progresso, double fator)
{
    if (!emPlay || caminhoAberto.isEmpty() || !documentoPronto() || !std::isfinite(progresso)
        || !std::isfinite(fator) || QFileInfo(caminho).absoluteFilePath() != caminhoAberto)
        return;
    QScrollBar* barra = visualizacao->verticalScrollBar();
    const int faixa = barra->maximum() - barra->minimum();
    // The whole score fits in the window: there is nothing to scroll, and the division below would
    // be by zero.
    if (faixa < 1)
        return;
    progresso = std::clamp(progresso, 0.0, 1.0);
    const double fracaoDaBarra = static_cast<double>(barra->value() - barra->minimum()) / faixa;
    // Botão esquerdo segurando a folha ou a alça da barra: o usuário manda.
    const bool seguro = pressionado || barra->isSliderDown();

    if (rolagemIniciada) {
        // O usuário ou uma mudança de layout mexeu na folha: continua de onde ela está.
        if (barra->value() != valorDefinido || faixa != faixaDefinida)
            fracaoRolagem = fracaoDaBarra;
        // When playback goes back the difference is negative and the sheet goes back too. A
        // negative fator counts as 0.
        if (!seguro)
            fracaoRolagem += (progresso - ultimoProgresso) * std::clamp(fator, 0.0, 4.0);
    } else {
        // First call after a load or a change of play state: progress 0.25 with fator 2 goes to
        // the middle, while a fator of 0 or less leaves the sheet where it is.
        fracaoRolagem = fator > 0.0 ? progresso * fator : fracaoDaBarra;
        ultimoProgresso = progresso;
        rolagemIniciada = true;
    }
    // While held, the fraction follows the bar, so after release the sheet continues from where
    // the user left it.
    if (seguro || fator <= 0.0)
        fracaoRolagem = fracaoDaBarra;

    fracaoRolagem = std::clamp(fracaoRolagem, 0.0, 1.0);
    // Updated while held too; otherwise the progress made meanwhile would be added in one leap on
    // release.
    ultimoProgresso = progresso;
    barra->setValue(barra->minimum() + arredondar(fracaoRolagem * faixa));
    // Read back from the bar, so the next call can tell whether something else moved it. The bar
    // holds whole pixels, but fracaoRolagem keeps the decimals, so steps smaller than a pixel add
    // up.
    valorDefinido = barra->value();
    faixaDefinida = faixa;
}

void JanelaPartitura::rolarPartitura(int direcao)
{
    if (!isVisible() || caminhoAberto.isEmpty() || direcao == 0)
        return;
    QScrollBar* barra = visualizacao->verticalScrollBar();
    // Only the sign of direcao counts, and the bar itself stops at its ends. During play the next
    // acompanharRolagem call takes this as a move by the user.
    barra->setValue(barra->value() + (direcao > 0 ? passoRolagemPx : -passoRolagemPx));
}

void JanelaPartitura::agendarAvisoRolagem()
{
    // The timer is not restarted by further changes, so a long scroll still gives regular reports.
    // Changes in between need no timer of their own, because the position is read when it fires.
    if (avisoPendente)
        return;
    avisoPendente = true;
    QTimer::singleShot(atrasoAvisoMs, this, [this] { avisarRolagem(); });
}

void JanelaPartitura::avisarRolagem()
{
    // Lowered before the early return; otherwise one call without a score would block later
    // reports for good.
    avisoPendente = false;
    if (caminhoAberto.isEmpty() || !documentoPronto())
        return;
    const int valor = visualizacao->verticalScrollBar()->value();
    double topo = visualizacao->documentMargins().top();
    const int paginas = static_cast<int>(tamanhosPontos.size());
    for (int pagina = 0; pagina < paginas; ++pagina) {
        const double altura = std::max(1, tamanhoPagina(pagina).height());
        // With a top margin of 6, pages 1000 high and spacing 4, a value of 1510 is past page 0,
        // whose end is 1006; page 1 starts at 1010, so the report is page 1 at 0.5. A value in the
        // gap counts as the next page at 0, and the last page takes whatever remains.
        if (valor < topo + altura || pagina == paginas - 1) {
            emit rolagemAlterada(caminhoAberto, pagina, std::clamp((valor - topo) / altura, 0.0, 1.0));
            return;
        }
        topo += altura + visualizacao->pageSpacing();
    }
}

// Rounds each page by itself because callers add the heights up: a difference of one pixel from
// the view would grow with the page number. An unknown page gives an invalid size.
QSize JanelaPartitura::tamanhoPagina(int pagina) const
{
    if (pagina < 0 || pagina >= tamanhosPontos.size())
        return {};
    const QSizeF pontos = tamanhosPontos.at(pagina);
    const QSize natural(arredondar(pontos.width() * escalaTela), arredondar(pontos.height() * escalaTela));
    const QMargins margens = visualizacao->documentMargins();
    const QSize viewport = visualizacao->viewport()->size();
    const int larguraUtil = std::max(1, viewport.width() - margens.left() - margens.right());
    switch (visualizacao->zoomMode()) {
    case QPdfView::ZoomMode::FitToWidth: {
        // A page of 800 x 1100 with 1000 pixels available gets factor 1.25 and becomes 1000 x
        // 1375.
        const double fator = static_cast<double>(larguraUtil) / std::max(1, natural.width());
        return pelosMenosUm(QSize(arredondar(natural.width() * fator), arredondar(natural.height() * fator)));
    }
    case QPdfView::ZoomMode::FitInView: {
        const QSize area(larguraUtil, std::max(1, viewport.height() - visualizacao->pageSpacing()));
        return pelosMenosUm(pelosMenosUm(natural).scaled(area, Qt::KeepAspectRatio));
    }
    case QPdfView::ZoomMode::Custom:
        break;
    }
    // Goes back to the points instead of using natural, so that the size is rounded once and not
    // twice.
    const double zoom = visualizacao->zoomFactor();
    return pelosMenosUm(QSize(arredondar(pontos.width() * escalaTela * zoom),
                              arredondar(pontos.height() * escalaTela * zoom)));
}

QRectF JanelaPartitura::retanguloPagina(int pagina) const
{
    const int paginas = static_cast<int>(tamanhosPontos.size());
    if (pagina < 0 || pagina >= paginas)
        return {};
    const QMargins margens = visualizacao->documentMargins();
    int y = margens.top();
    int maisLarga = 0;
    QSize tamanho;
    // Goes on past the requested page because the widest page of the score decides how the others
    // are centred.
    for (int i = 0; i < paginas; ++i) {
        const QSize atual = tamanhoPagina(i);
        maisLarga = std::max(maisLarga, atual.width());
        if (i < pagina)
            y += atual.height() + visualizacao->pageSpacing();
        else if (i == pagina)
            tamanho = atual;
    }
    // With a viewport of 1000, margins of 6 and a widest page of 1200, the content is 1212 wide
    // and a page of 800 starts at x = 206.
    const int larguraConteudo =
        std::max(visualizacao->viewport()->width(), margens.left() + margens.right() + maisLarga);
    const int x = (larguraConteudo - tamanho.width()) / 2;
    // Subtracting the scroll values gives viewport coordinates, which are negative for what has
    // scrolled off at the top or left.
    return QRectF(x - visualizacao->horizontalScrollBar()->value(), y - visualizacao->verticalScrollBar()->value(),
                  tamanho.width(), tamanho.height());
}

bool JanelaPartitura::pontoValido(int pagina, double x, double y) const
{
    // x and y are fractions of the page with both edges included. The open path is tested too, so
    // callers need no check of their own.
    return !caminhoAberto.isEmpty() && pagina >= 0 && pagina < tamanhosPontos.size() && std::isfinite(x)
        && std::isfinite(y) && x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0;
}

void JanelaPartitura::marcarPonto(int pagina, double x, double y, int duracaoMs)
{
    // Page and fractions are stored instead of pixels, so posicionarMarcador can find the same
    // spot after a scroll, zoom or resize.
    paginaMarca = pagina;
    xMarca = x;
    yMarca = y;
    posicionarMarcador();
    marca->iniciar(duracaoMs);
}

void JanelaPartitura::mostrarApontamento(const QString& caminho, int pagina, double x, double y, int duracaoMs)
{
    // A mark that arrives late for another score is dropped. This path emits no signal, so a
    // received mark is not sent out again.
    if (duracaoMs <= 0 || !pontoValido(pagina, x, y) || QFileInfo(caminho).absoluteFilePath() != caminhoAberto)
        return;
    marcarPonto(pagina, x, y, std::min(duracaoMs, MarcadorPartitura::duracaoMaximaMs));
}

void JanelaPartitura::posicionarMarcador()
{
    if (paginaMarca < 0 || caminhoAberto.isEmpty())
        return;
    const QRectF retangulo = retanguloPagina(paginaMarca);
    if (retangulo.isEmpty())
        return;
    // On a page starting at 10 and 800 wide, xMarca 0.25 gives 210; half the marker's size is then
    // taken off to centre it there.
    const int centroX = arredondar(retangulo.left() + retangulo.width() * xMarca);
    const int centroY = arredondar(retangulo.top() + retangulo.height() * yMarca);
    marca->move(centroX - marca->width() / 2, centroY - marca->height() / 2);
}

bool JanelaPartitura::soltarToque(const QPoint& posicao)
{
    const QPoint deslocamento = posicao - posicaoPressao;
    // A tap is short, stays near its start and leaves both bars where they were. If the sheet
    // moved meanwhile, by the wheel for instance, the point under the cursor is no longer the one
    // pressed.
    if (relogioPressao.elapsed() > duracaoToqueMs
        || std::hypot(deslocamento.x(), deslocamento.y()) > toleranciaToquePx
        || visualizacao->horizontalScrollBar()->value() != horizontalPressao
        || visualizacao->verticalScrollBar()->value() != verticalPressao)
        return false;
    const int paginas = static_cast<int>(tamanhosPontos.size());
    for (int pagina = 0; pagina < paginas; ++pagina) {
        const QRectF retangulo = retanguloPagina(pagina);
        // A tap on a margin or between pages lies in no rectangle and ends in false.
        if (!retangulo.contains(posicao))
            continue;
        const double x = (posicao.x() - retangulo.left()) / retangulo.width();
        const double y = (posicao.y() - retangulo.top()) / retangulo.height();
        if (!pontoValido(pagina, x, y))
            return false;
        // Shown here at once, without waiting for whoever receives the signal.
        marcarPonto(pagina, x, y, MarcadorPartitura::duracaoMaximaMs);
        emit apontamentoSolicitado(caminhoAberto, pagina, x, y);
        return true;
    }
    return false;
}

bool JanelaPartitura::eventFilter(QObject* alvo, QEvent* evento)
{
    if (alvo != visualizacao->viewport())
        return QMainWindow::eventFilter(alvo, evento);
    switch (evento->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(evento);
        // Pressing another button during a drag also comes here and ends it.
        pressionado = mouse->button() == Qt::LeftButton && !caminhoAberto.isEmpty();
        if (pressionado) {
            arrastou = false;
            posicaoPressao = mouse->position().toPoint();
            horizontalPressao = visualizacao->horizontalScrollBar()->value();
            verticalPressao = visualizacao->verticalScrollBar()->value();
            relogioPressao.start();
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!pressionado)
            break;
        const auto* mouse = static_cast<QMouseEvent*>(evento);
        // The release can be missed; a move without the left button shows that the press is over.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            pressionado = false;
            break;
        }
        const QPointF deslocamento = mouse->position() - QPointF(posicaoPressao);
        // Stays set until the next press, so a drag that returns to its start does not turn into a
        // tap.
        if (std::hypot(deslocamento.x(), deslocamento.y()) > toleranciaToquePx)
            arrastou = true;
        if (arrastou) {
            // Measured from the values at the press and not from the last move, so rounding errors
            // do not build up. The sheet goes with the hand: moving 30 pixels down lowers the
            // value by 30.
            visualizacao->horizontalScrollBar()->setValue(horizontalPressao - arredondar(deslocamento.x()));
            visualizacao->verticalScrollBar()->setValue(verticalPressao - arredondar(deslocamento.y()));
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(evento);
        if (mouse->button() != Qt::LeftButton || !pressionado)
            break;
        pressionado = false;
        // The view does not see the end of a drag, whereas the release of a tap goes on to it
        // below.
        if (arrastou)
            return true;
        soltarToque(mouse->position().toPoint());
        break;
    }
    case QEvent::Resize:
        // With fit to width a resize changes the page sizes, so the position and the marker are
        // worked out again even if no bar signals a change.
        agendarAvisoRolagem();
        posicionarMarcador();
        break;
    case QEvent::Hide:
        // A hidden window may not receive the release, and acompanharRolagem would go on treating
        // the sheet as held.
        pressionado = false;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(alvo, evento);
}

void JanelaPartitura::closeEvent(QCloseEvent* evento)
{
    // Fechar só esconde: a partitura continua carregada para a próxima vez.
    pressionado = false;
    evento->accept();
}
