// Barra de transporte de verdade numa janela offscreen: sinais e sua ordem,
// controles, solo do metrônomo, visores de batida, compasso e tempo com relógio
// manual, arraste do compasso, botão ASIO, ícones e pêndulo pintados.

#include "panels/transport/BarraTransporte.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Anota, na ordem, cada sinal que a barra emite, com os argumentos.
class Registro {
public:
    // The bar is both sender and context of these connections, so they last as long as the bar and
    // not as long as this object. The lambdas write through the captured this, which means the bar
    // must emit nothing once the Registro is gone.
    explicit Registro(BarraTransporte* barra)
    {
        // The signal lambdas below take a copy of this closure through [=]. The copy still points
        // at the same Registro, so all of them append to one list and the emission order is kept.
        auto anotar = [this](const char* nome, const QString& argumentos = {}) {
            // Both placeholders are filled in a single pass, so an argument that happens to
            // contain a percent sign and a digit is not expanded again. With no arguments the
            // entry ends in empty parentheses, as in "tapPressed()".
            eventos << QStringLiteral("%1(%2)").arg(QLatin1String(nome), argumentos);
        };
        auto texto = [](bool valor) { return valor ? QStringLiteral("true") : QStringLiteral("false"); };
        using B = BarraTransporte;
        QObject::connect(barra, &B::soloMetronomoSolicitado, barra,
                         [=](bool ativo) { anotar("soloMetronomoSolicitado", texto(ativo)); });
        QObject::connect(barra, &B::ativacaoAsioSolicitada, barra,
                         [=](bool ativo) { anotar("ativacaoAsioSolicitada", texto(ativo)); });
        QObject::connect(barra, &B::explorerToggleRequested, barra,
                         [=](bool mostrar) { anotar("explorerToggleRequested", texto(mostrar)); });
        QObject::connect(barra, &B::tapPressed, barra, [=] { anotar("tapPressed"); });
        QObject::connect(barra, &B::playPressed, barra, [=] { anotar("playPressed"); });
        QObject::connect(barra, &B::playNoCompassoPressed, barra,
                         [=](qulonglong compasso) { anotar("playNoCompassoPressed", QString::number(compasso)); });
        QObject::connect(barra, &B::stopPressed, barra, [=] { anotar("stopPressed"); });
        QObject::connect(barra, &B::modoMidiAlterado, barra,
                         [=](bool ativo) { anotar("modoMidiAlterado", texto(ativo)); });
        // QString::number without a format keeps six significant digits and drops trailing zeros,
        // so 97.5 is noted as "97.5" and 120.0 as "120". The expected strings in the tests depend
        // on that.
        QObject::connect(barra, &B::bpmAlterado, barra,
                         [=](double bpm) { anotar("bpmAlterado", QString::number(bpm)); });
        QObject::connect(barra, &B::compassoAlterado, barra,
                         [=](const QString& compasso) { anotar("compassoAlterado", compasso); });
        QObject::connect(barra, &B::metronomoAlterado, barra,
                         [=](bool ativo) { anotar("metronomoAlterado", texto(ativo)); });
        QObject::connect(barra, &B::voltarCompasso, barra, [=] { anotar("voltarCompasso"); });
        QObject::connect(barra, &B::avancarCompasso, barra, [=] { anotar("avancarCompasso"); });
        QObject::connect(barra, &B::destinoCompassoEscolhido, barra, [=](qulonglong compasso) {
            anotar("destinoCompassoEscolhido", QString::number(compasso));
        });
        QObject::connect(barra, &B::saltarMantendoTempo, barra,
                         [=](int direcao) { anotar("saltarMantendoTempo", QString::number(direcao)); });
        QObject::connect(barra, &B::saltarTempo, barra,
                         [=](int direcao) { anotar("saltarTempo", QString::number(direcao)); });
    }

    // Tests clear this list between steps to look at the signals of one step alone.
    QStringList eventos;
};

// O controle da barra com esta dica (as dicas são textos fixos da interface).
template <typename T = QWidget>
T* porDica(QWidget* barra, const QString& dica)
{
    // The search goes through all descendants of type T, not only direct children, and returns the
    // first match, so a tooltip has to be unique within its type. Callers get null when the text
    // differs by even one accent.
    for (T* filho : barra->findChildren<T*>()) {
        if (filho->toolTip() == dica)
            return filho;
    }
    return nullptr;
}

// Dispara um timer da barra como se o tempo dele tivesse passado.
void dispararTimer(QTimer* timer)
{
    // Emits timeout synchronously without touching the timer's own state: an inactive timer stays
    // inactive and a running one keeps running. A failed check here only leaves this helper, and
    // the calling test goes on.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
}

// Each channel is compared on its own with an inclusive limit, and alpha is ignored. The greys
// 0x45 and 0x25 differ by 32, so the default of 12 keeps them apart. A tolerance of 0 demands the
// exact colour.
bool corProxima(const QColor& a, const QColor& b, int tolerancia = 12)
{
    return std::abs(a.red() - b.red()) <= tolerancia && std::abs(a.green() - b.green()) <= tolerancia
        && std::abs(a.blue() - b.blue()) <= tolerancia;
}

// Imagens iguais a menos do arredondamento do antialiasing.
bool quaseIguais(const QImage& a, const QImage& b)
{
    // The sizes must match first, because the loops run over a and read b at the same coordinates.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // Colour is compared only where the first image is fully opaque. On translucent edge
            // pixels the channels lose precision with low alpha, so there only the alpha has to
            // agree, within 3.
            if (std::abs(p.alpha() - q.alpha()) > 3 || (p.alpha() == 255 && !corProxima(p, q, 3)))
                return false;
        }
    }
    return true;
}

// Renders the widget afresh from its current state, with no need to wait for a paint event. The
// coordinates are pixels of the grabbed image, which match widget coordinates at a device pixel
// ratio of 1.
QColor corEm(QWidget* widget, int x, int y)
{
    return widget->grab().toImage().pixelColor(x, y);
}

// Algum pixel do ícone perto desta cor (o ícone é desenhado com antialiasing).
bool iconeTemCor(const QIcon& icone, QSize tamanho, const QColor& cor, QIcon::Mode modo = QIcon::Normal,
                 QIcon::State estado = QIcon::Off)
{
    // Drawing at twice the scale gives thin strokes fully covered pixels. The loop accepts only
    // alpha 255, so a blended edge pixel can never count as a match.
    const QImage imagem = icone.pixmap(tamanho, 2.0, modo, estado).toImage();
    for (int y = 0; y < imagem.height(); ++y) {
        for (int x = 0; x < imagem.width(); ++x) {
            const QColor pixel = imagem.pixelColor(x, y);
            if (pixel.alpha() == 255 && corProxima(pixel, cor, 4))
                return true;
        }
    }
    return false;
}

// These texts are the lookup keys for porDica and must equal the interface strings character by
// character, including words written there without accents. Changing a tooltip in the bar means
// changing it here too.
const QString dicaCampoCompasso = QStringLiteral("Compasso do metrônomo. Não altera a música na tabela.");
const QString dicaMetronomo = QStringLiteral("Ativar metrônomo interno");
const QString dicaSolo = QStringLiteral("Solo do metronomo interno: silencia as tracks de audio e CUE");
const QString dicaPlayNoCompasso = QStringLiteral("Reproduzir a partir do compasso exibido");
const QString dicaBatida = QStringLiteral("Tempo atual dentro do compasso");
const QString dicaCompasso = QStringLiteral("Arraste para avançar ou voltar compassos durante a reprodução.");
const QString dicaTempo = QStringLiteral("Tempo reproduzido e progresso da musica");
const QString dicaAsio = QStringLiteral("Clique para ativar o ASIO. Segure por 2 segundos para desativar.");
const QString dicaMidi = QStringLiteral(
    "Aprender MIDI: ative, clique em um controle e envie uma mensagem MIDI. Clique direito para excluir o mapeamento.");
const QString dicaAusentes = QStringLiteral("Arquivos ausentes: pesquisar nas pastas do projeto");

} // namespace

// Qt Test calls init and cleanup around every test function and every data row, so each row gets a
// new window, bar and signal log. Time-dependent tests advance m_agora by hand and fire the bar's
// timers themselves, while a few wait on the real event loop. The setters drive the bar as the
// application would, and the log shows which of them lead to a signal.
class TstBarraTransporte : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sinaisNaOrdem();
    void controles_data();
    void controles();
    void disposicao_data();
    void disposicao();
    void folhaDeEstilo();
    void cliques_data();
    void cliques();
    void camposRepassados();
    void soloDoMetronomo_data();
    void soloDoMetronomo();
    void playNoCompasso_data();
    void playNoCompasso();
    void emPlay();
    void estadoAsio();
    void seguraAsio();
    void seguraAsioNoRelogioReal();
    void mensagemMidi();
    void textoDoTempo_data();
    void textoDoTempo();
    void tempoMonotonico();
    void progresso_data();
    void progresso();
    void batida();
    void balanco_data();
    void balanco();
    void penduloPintado();
    void arrasteDoCompasso_data();
    void arrasteDoCompasso();
    void arrasteSoComBotaoEsquerdo();
    void icones();

private:
    QToolButton* botao(const QString& dica) { return porDica<QToolButton>(m_barra, dica); }
    QLabel* caixa(const QString& dica) { return porDica<QLabel>(m_barra, dica); }
    // Finds one of the bar's own timers by its interval, since the timers are not reached by name.
    QTimer* timerDeIntervalo(int intervalo);
    // Sends a synthetic mouse event whose global x is chosen by the test.
    void mouse(QWidget* alvo, QEvent::Type tipo, double xGlobal, Qt::MouseButton botao, Qt::MouseButtons botoes);

    // Manual clock in milliseconds. The bar reads it through the lambda given in init, so adding
    // to it moves time forward at once for the bar, but it does not make a QTimer expire.
    qint64 m_agora = 0;
    std::unique_ptr<QWidget> m_janela;
    // Owned by m_janela through the Qt parent relation, so it must never be deleted here.
    BarraTransporte* m_barra = nullptr;
    std::unique_ptr<Registro> m_registro;
};

void TstBarraTransporte::init()
{
    // Restarted for every row, so an advance made by one test does not carry over to the next.
    m_agora = 100000;
    // Ponteiro longe da janela: nenhum botão começa sob o mouse.
    QCursor::setPos(3000, 3000);
    m_janela = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_janela.get());
    // Without margins the bar is exactly as wide as the window, which disposicao relies on when it
    // compares the two widths.
    layout->setContentsMargins(0, 0, 0, 0);
    m_barra = new BarraTransporte(m_janela.get());
    layout->addWidget(m_barra);
    // Sem limites de tamanho na janela: a plataforma offscreen não os aceita.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Takes up the height left over in the 100 px window, so the bar can stay at its own 30 px at
    // the top.
    layout->addStretch();
    // Installed before the window is shown and before any test acts, so the times that a test
    // compares all come from the same clock.
    m_barra->definirRelogio([this] { return m_agora; });
    m_janela->resize(1366, 100);
    m_janela->show();
    // A failure here makes Qt Test skip the test function itself and go on to cleanup.
    QVERIFY(QTest::qWaitForWindowExposed(m_janela.get()));
    // Created last, so nothing emitted while the bar was being built and shown reaches the log.
    // Slots run in connection order, so anything the bar connected in its constructor runs before
    // these notes.
    m_registro = std::make_unique<Registro>(m_barra);
}

void TstBarraTransporte::cleanup()
{
    // The log goes first, while the bar it refers to still exists. Destroying the window then
    // deletes the bar, and the raw pointer is cleared because it would otherwise dangle.
    m_registro.reset();
    m_janela.reset();
    m_barra = nullptr;
}

QTimer* TstBarraTransporte::timerDeIntervalo(int intervalo)
{
    // Restricting the search to direct children leaves out timers that belong to the buttons, such
    // as the 2000 ms one on the ASIO button. The first timer with this interval wins, so two
    // direct timers must not share one.
    for (QTimer* timer : m_barra->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (timer->interval() == intervalo)
            return timer;
    }
    return nullptr;
}

void TstBarraTransporte::mouse(QWidget* alvo, QEvent::Type tipo, double xGlobal, Qt::MouseButton botao,
                               Qt::MouseButtons botoes)
{
    // The local position stays at the widget's centre in every event and only the global x
    // changes. A drag is therefore seen only by code that measures it in global coordinates.
    const QPointF local(alvo->width() / 2.0, alvo->height() / 2.0);
    QMouseEvent evento(tipo, local, QPointF(xGlobal, 300.0), botao, botoes, Qt::NoModifier);
    // sendEvent delivers before returning, so a test can check the effects on the next line
    // without running the event loop.
    QCoreApplication::sendEvent(alvo, &evento);
}

void TstBarraTransporte::sinaisNaOrdem()
{
    // Os dezesseis sinais, nesta ordem e com estes nomes de parâmetro, e nenhum slot.
    const QStringList esperados{
        "soloMetronomoSolicitado(bool ativo)", "ativacaoAsioSolicitada(bool ativo)",
        "explorerToggleRequested(bool mostrar)", "tapPressed()", "playPressed()",
        "playNoCompassoPressed(qulonglong compasso)", "stopPressed()", "modoMidiAlterado(bool ativo)",
        "bpmAlterado(double bpm)", "compassoAlterado(QString compasso)", "metronomoAlterado(bool ativo)",
        "voltarCompasso()", "avancarCompasso()", "destinoCompassoEscolhido(qulonglong compasso)",
        "saltarMantendoTempo(int direcao)", "saltarTempo(int direcao)"};
    const QMetaObject* meta = &BarraTransporte::staticMetaObject;
    QStringList declarados;
    // Starting at methodOffset skips everything inherited from QWidget and leaves only what
    // BarraTransporte declares, in the order in which moc lists it.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod metodo = meta->method(i);
        // A slot or an invokable method added to the bar fails here, even before the list is
        // compared.
        QCOMPARE(metodo.methodType(), QMetaMethod::Signal);
        QStringList parametros;
        // Parameter names do not matter for connecting, but they are part of the expected text, so
        // renaming one fails the test as much as changing its type.
        for (int p = 0; p < metodo.parameterCount(); ++p)
            parametros << QString::fromLatin1(metodo.parameterTypeName(p) + ' ' + metodo.parameterNames().at(p));
        declarados << QStringLiteral("%1(%2)").arg(QString::fromLatin1(metodo.name()), parametros.join(", "));
    }
    // Comparing whole lists checks the count and the order as well as the signatures.
    QCOMPARE(declarados, esperados);
}

void TstBarraTransporte::controles_data()
{
    // The values of each row must follow the order of these columns. An empty "nome" means the
    // object name is not checked, whereas an empty text, action or MIDI name is compared and must
    // really be empty.
    QTest::addColumn<QString>("dica");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("nomeMidi");
    QTest::addColumn<bool>("checavel");
    QTest::addColumn<bool>("marcado");

    const QSize passo(26, 24);
    // The Explorer button is the only one that starts checked, which is why its first click in the
    // cliques test reports false.
    QTest::newRow("explorer") << "Mostrar ou esconder o Explorer" << "btnExplorer" << QSize(40, 24) << "" << ""
                              << "" << true << true;
    QTest::newRow("tap") << "Marcar o andamento do tempo" << "btnTap" << QSize(50, 24) << "TAP" << "tap" << "TAP"
                         << false << false;
    QTest::newRow("metrônomo") << dicaMetronomo << "" << QSize(40, 24) << "" << "metronomo" << "Metrônomo" << true
                               << false;
    QTest::newRow("solo") << dicaSolo << "" << QSize(24, 24) << "S" << "soloTodasTracks"
                          << "Solo do metronomo interno" << true << false;
    QTest::newRow("play no compasso") << dicaPlayNoCompasso << "" << QSize(50, 24) << "" << "playNoCompasso"
                                      << "Play no compasso exibido" << false << false;
    QTest::newRow("play") << "Reproduzir" << "btnPlay" << QSize(50, 24) << "▶" << "play" << "Play" << false << false;
    QTest::newRow("stop") << "Parar reprodução" << "btnStop" << QSize(50, 24) << "■" << "stop" << "Stop" << false
                          << false;
    QTest::newRow("passo 1") << "Voltar um tempo" << "" << passo << "" << "voltarTempo" << "Voltar um tempo" << false
                             << false;
    QTest::newRow("passo 2") << "Voltar um compasso mantendo o tempo" << "" << passo << "" << "voltarCompassoTempo"
                             << "Voltar um compasso mantendo o tempo" << false << false;
    QTest::newRow("passo 3") << "Voltar um compasso (inicio)" << "" << passo << "" << "voltarCompasso"
                             << "Voltar um compasso (inicio)" << false << false;
    QTest::newRow("passo 4") << "Avancar um compasso (inicio)" << "" << passo << "" << "avancarCompasso"
                             << "Avancar um compasso (inicio)" << false << false;
    QTest::newRow("passo 5") << "Avancar um compasso mantendo o tempo" << "" << passo << ""
                             << "avancarCompassoTempo" << "Avancar um compasso mantendo o tempo" << false << false;
    QTest::newRow("passo 6") << "Avancar um tempo" << "" << passo << "" << "avancarTempo" << "Avancar um tempo"
                             << false << false;
    QTest::newRow("ausentes") << dicaAusentes << "btnArquivosAusentes" << QSize(26, 24) << "" << "" << "" << false
                              << false;
    QTest::newRow("midi") << dicaMidi << "btnMidi" << QSize(50, 24) << "" << "" << "" << true << false;
    QTest::newRow("asio") << dicaAsio << "" << QSize(44, 24) << "OFF" << "" << "" << true << false;
}

void TstBarraTransporte::controles()
{
    QFETCH(QString, dica);
    QFETCH(QString, nome);
    QFETCH(QSize, tamanho);
    QFETCH(QString, texto);
    QFETCH(QString, acao);
    QFETCH(QString, nomeMidi);
    QFETCH(bool, checavel);
    QFETCH(bool, marcado);
    QToolButton* controle = botao(dica);
    QVERIFY(controle);
    if (!nome.isEmpty())
        QCOMPARE(controle->objectName(), nome);
    // Size, minimum and maximum all have to agree, so the control cannot be stretched or squeezed
    // by the layout at another window width.
    QCOMPARE(controle->size(), tamanho);
    QCOMPARE(controle->minimumSize(), tamanho);
    QCOMPARE(controle->maximumSize(), tamanho);
    QCOMPARE(controle->text(), texto);
    // A property that was never set converts to an empty string, so controls with no MIDI action
    // pass with an empty column.
    QCOMPARE(controle->property("midiAcao").toString(), acao);
    QCOMPARE(controle->property("midiNome").toString(), nomeMidi);
    QCOMPARE(controle->isCheckable(), checavel);
    QCOMPARE(controle->isChecked(), marcado);
}

void TstBarraTransporte::disposicao_data()
{
    QTest::addColumn<int>("largura");
    QTest::addColumn<bool>("comAusentes");
    QTest::newRow("1366") << 1366 << false;
    QTest::newRow("1366 com arquivos ausentes") << 1366 << true;
    QTest::newRow("1920") << 1920 << true;
}

void TstBarraTransporte::disposicao()
{
    QFETCH(int, largura);
    QFETCH(bool, comAusentes);
    QCOMPARE(m_barra->objectName(), QStringLiteral("barraTransporte"));
    QCOMPARE(m_barra->height(), 30);
    QToolButton* ausentes = m_barra->findChild<QToolButton*>(QStringLiteral("btnArquivosAusentes"));
    // isHidden tells whether the button itself was hidden, independently of its parents, so this
    // checks the initial state and not whether the window happens to be on screen.
    QVERIFY(ausentes->isHidden());
    ausentes->setVisible(comAusentes);
    m_janela->resize(largura, 100);
    // The new width may only arrive through the event loop, so the check is retried. The
    // processEvents call after it lets pending layout work finish before positions are read.
    QTRY_COMPARE(m_barra->width(), largura);
    QCoreApplication::processEvents();

    // Da esquerda para a direita, sem sobreposição, inteiros dentro da barra.
    QList<QWidget*> ordem{botao("Mostrar ou esconder o Explorer"), botao("Marcar o andamento do tempo"),
                          m_barra->findChild<QLineEdit*>(QStringLiteral("bpmTransporte")),
                          porDica<QLineEdit>(m_barra, dicaCampoCompasso),
                          botao(dicaMetronomo), botao(dicaSolo), botao(dicaPlayNoCompasso), botao("Reproduzir"),
                          botao("Parar reprodução"), caixa(dicaBatida), botao("Voltar um tempo"),
                          botao("Voltar um compasso mantendo o tempo"), botao("Voltar um compasso (inicio)"),
                          caixa(dicaCompasso), botao("Avancar um compasso (inicio)"),
                          botao("Avancar um compasso mantendo o tempo"), botao("Avancar um tempo"), caixa(dicaTempo)};
    // A hidden widget takes no place in the layout and its geometry would be meaningless, so the
    // button joins the list only when it is shown. It has to sit between the time box and the MIDI
    // button.
    if (comAusentes)
        ordem << ausentes;
    ordem << botao(dicaMidi) << botao(dicaAsio);
    // Starting from 0 makes the gap rule below also check the left margin: the first control must
    // begin at x = 4 or later.
    int direitaAnterior = 0;
    for (QWidget* controle : ordem) {
        QVERIFY(controle);
        // Controls may be nested in containers, so their origin is mapped to the bar before
        // positions are compared.
        const QRect area(controle->mapTo(m_barra, QPoint(0, 0)), controle->size());
        QVERIFY2(area.left() >= direitaAnterior + 4, qPrintable(controle->toolTip()));
        // A control 24 px high centred in a bar of 30 px leaves (30 - 24) / 2 = 3 px above it.
        QCOMPARE(area.top(), 3);
        QCOMPARE(area.height(), 24);
        QVERIFY(m_barra->rect().contains(area));
        // QRect::right is left + width - 1, so adding 1 gives the first column after the control.
        // A 40 px button at x = 4 ends at 44, and the next one must start at 48 or later.
        direitaAnterior = area.right() + 1;
    }
    // Margem de 4 px e 6 px de espaço depois do ASIO.
    QCOMPARE(direitaAnterior, largura - 4 - 6);
    // O centro fica no meio do espaço entre os dois lados.
    auto esquerda = [this](QWidget* w) { return w->mapTo(m_barra, QPoint(0, 0)).x(); };
    // The 24 added here is the width of the solo button, the last control of the left group, so
    // the result is the empty space between it and the centre group.
    const int folgaEsquerda = esquerda(botao(dicaPlayNoCompasso)) - (esquerda(botao(dicaSolo)) + 24);
    // The list has 18 fixed controls before index 18, so that entry is the first control of the
    // right group: the missing-files button when shown, otherwise MIDI. The 90 is the width of the
    // time box.
    const int folgaDireita = esquerda(ordem.at(18)) - (esquerda(caixa(dicaTempo)) + 90);
    // An odd number of spare pixels cannot be split evenly, so the two gaps may differ by one.
    QVERIFY2(qAbs(folgaEsquerda - folgaDireita) <= 1,
             qPrintable(QStringLiteral("%1 %2").arg(folgaEsquerda).arg(folgaDireita)));
}

void TstBarraTransporte::folhaDeEstilo()
{
    QVERIFY(m_barra->styleSheet().contains(QStringLiteral("QWidget#barraTransporte")));
    // A QWidget subclass paints the background from its style sheet only with this attribute set,
    // or with a paintEvent that draws it.
    QVERIFY(m_barra->testAttribute(Qt::WA_StyledBackground));
    // Pixel (1, 1) is free bar background, because the controls start at y = 3.
    QVERIFY(corProxima(corEm(m_barra, 1, 1), QColor(0x25, 0x25, 0x25), 0));
    QVERIFY(corProxima(corEm(botao("Marcar o andamento do tempo"), 1, 1), QColor(0x45, 0x45, 0x45), 0));
    // Marcado: o verde da barra; o solo e o ASIO trazem as próprias cores.
    QVERIFY(corProxima(corEm(botao("Mostrar ou esconder o Explorer"), 1, 1), QColor(0x19, 0xc3, 0x7d), 0));
    QVERIFY(corProxima(corEm(botao(dicaAsio), 1, 1), QColor(0xc6, 0x28, 0x28), 0));
    botao(dicaSolo)->setChecked(true);
    QVERIFY(corProxima(corEm(botao(dicaSolo), 1, 1), QColor(0xb2, 0x8a, 0x2e), 0));
    // The same button was red while off, so this proves that the colour follows the state given by
    // definirEstadoAsio.
    m_barra->definirEstadoAsio(true);
    QVERIFY(corProxima(corEm(botao(dicaAsio), 1, 1), QColor(0x24, 0x75, 0xd8), 0));
}

void TstBarraTransporte::cliques_data()
{
    // Each row lists everything a single click on a fresh bar may emit. The solo button is left
    // out because its clicks also switch the metronome, which soloDoMetronomo covers.
    QTest::addColumn<QString>("dica");
    QTest::addColumn<QStringList>("eventos");
    QTest::newRow("explorer") << "Mostrar ou esconder o Explorer" << QStringList{"explorerToggleRequested(false)"};
    QTest::newRow("tap") << "Marcar o andamento do tempo" << QStringList{"tapPressed()"};
    QTest::newRow("metrônomo") << dicaMetronomo << QStringList{"metronomoAlterado(true)"};
    // The bar box still shows the dash at this point, and the dash counts as bar 1.
    QTest::newRow("play no compasso") << dicaPlayNoCompasso << QStringList{"playNoCompassoPressed(1)"};
    QTest::newRow("play") << "Reproduzir" << QStringList{"playPressed()"};
    QTest::newRow("stop") << "Parar reprodução" << QStringList{"stopPressed()"};
    QTest::newRow("passo 1") << "Voltar um tempo" << QStringList{"saltarTempo(-1)"};
    QTest::newRow("passo 2") << "Voltar um compasso mantendo o tempo" << QStringList{"saltarMantendoTempo(-1)"};
    QTest::newRow("passo 3") << "Voltar um compasso (inicio)" << QStringList{"voltarCompasso()"};
    QTest::newRow("passo 4") << "Avancar um compasso (inicio)" << QStringList{"avancarCompasso()"};
    QTest::newRow("passo 5") << "Avancar um compasso mantendo o tempo" << QStringList{"saltarMantendoTempo(1)"};
    QTest::newRow("passo 6") << "Avancar um tempo" << QStringList{"saltarTempo(1)"};
    QTest::newRow("midi") << dicaMidi << QStringList{"modoMidiAlterado(true)"};
    QTest::newRow("asio") << dicaAsio << QStringList{"ativacaoAsioSolicitada(true)"};
}

void TstBarraTransporte::cliques()
{
    QFETCH(QString, dica);
    QFETCH(QStringList, eventos);
    QToolButton* controle = botao(dica);
    QTest::mouseClick(controle, Qt::LeftButton);
    QCOMPARE(m_registro->eventos, eventos);
    // O controle MIDI aciona pelo mesmo caminho de um clique.
    m_registro->eventos.clear();
    // Only the number of signals is compared the second time, because a checkable button now
    // reports the opposite value: Explorer goes from false to true. ASIO is excluded because a
    // click does not switch it off once it is on.
    if (dica != dicaAsio) {
        controle->click();
        QCOMPARE(m_registro->eventos.size(), eventos.size());
    }
}

void TstBarraTransporte::camposRepassados()
{
    // Setting the value from code also emits bpmAlterado, as the first entry of the expected list
    // shows. The same goes for definirCompasso.
    m_barra->definirBpm(97.5);
    m_barra->definirCompasso(QStringLiteral(" 7/8 "));
    QCOMPARE(m_barra->bpm(), 97.5);
    // The spaces around the text are removed before it is stored and emitted.
    QCOMPARE(m_barra->textoCompasso(), QStringLiteral("7/8"));
    // O TAP da barra roda no relógio injetado: 500 ms entre toques são 120.
    QToolButton* tap = botao(QStringLiteral("Marcar o andamento do tempo"));
    // A first tap has no earlier one to measure from, so it yields only tapPressed and leaves the
    // tempo at 97.5.
    QTest::mouseClick(tap, Qt::LeftButton);
    // The second tap comes 500 ms later on the manual clock, and 60000 / 500 gives 120 BPM.
    m_agora += 500;
    QTest::mouseClick(tap, Qt::LeftButton);
    // O TAP da própria barra está ligado antes do registro: o BPM sai antes do tapPressed anotado.
    QCOMPARE(m_registro->eventos, (QStringList{"bpmAlterado(97.5)", "compassoAlterado(7/8)", "tapPressed()",
                                              "bpmAlterado(120)", "tapPressed()"}));
    QCOMPARE(m_barra->bpm(), 120.0);
}

void TstBarraTransporte::soloDoMetronomo_data()
{
    // Ações: "S" e "M" clicam o solo e o metrônomo; "solo:0/1" é a resposta do
    // mixer; "metronomo:0/1" é o Play chamando definirMetronomo.
    QTest::addColumn<QStringList>("acoes");
    // The signals are compared in order: the metronome is switched on before solo is requested,
    // and brought back before the end of solo is requested.
    QTest::addColumn<QStringList>("eventos");
    // The last two columns hold the state of the two buttons after all the actions.
    QTest::addColumn<bool>("metronomo");
    QTest::addColumn<bool>("solo");

    // Solo needs the metronome sounding, so the first click turns it on. The second click puts it
    // back to off, the state it had before solo.
    QTest::newRow("solo com metrônomo desligado")
        << QStringList{"S", "S"}
        << QStringList{"metronomoAlterado(true)", "soloMetronomoSolicitado(true)", "metronomoAlterado(false)",
                       "soloMetronomoSolicitado(false)"}
        << false << false;
    // The metronome was already on, so leaving solo restores that state and emits no metronome
    // signal.
    QTest::newRow("solo com metrônomo ligado")
        << QStringList{"M", "S", "S"}
        << QStringList{"metronomoAlterado(true)", "soloMetronomoSolicitado(true)", "soloMetronomoSolicitado(false)"}
        << true << false;
    QTest::newRow("desliga durante o solo, antes desligado")
        << QStringList{"S", "M", "S"}
        << QStringList{"metronomoAlterado(true)", "soloMetronomoSolicitado(true)", "metronomoAlterado(false)",
                       "soloMetronomoSolicitado(false)"}
        << false << false;
    // A click on the metronome during solo is obeyed, but it does not replace the remembered
    // state. Before solo it was on, so leaving solo switches it on again.
    QTest::newRow("desliga durante o solo, antes ligado")
        << QStringList{"M", "S", "M", "S"}
        << QStringList{"metronomoAlterado(true)", "soloMetronomoSolicitado(true)", "metronomoAlterado(false)",
                       "metronomoAlterado(true)", "soloMetronomoSolicitado(false)"}
        << true << false;
    // definirMetronomo(false) cannot silence the metronome while solo is on: it stays on, and with
    // no change there is no signal.
    QTest::newRow("Play desligando com solo") << QStringList{"S", "metronomo:0"}
                                              << QStringList{"metronomoAlterado(true)", "soloMetronomoSolicitado(true)"}
                                              << true << true;
    // The repeated request to switch on emits nothing, so only the two real changes appear.
    QTest::newRow("Play liga e desliga") << QStringList{"metronomo:1", "metronomo:1", "metronomo:0"}
                                         << QStringList{"metronomoAlterado(true)", "metronomoAlterado(false)"} << false
                                         << false;
    // When the mixer clears solo, only the solo button changes. The metronome stays on, unlike
    // after a click on the button, which restores the earlier state.
    QTest::newRow("mixer desfaz o solo")
        << QStringList{"S", "solo:0"} << QStringList{"metronomoAlterado(true)", "soloMetronomoSolicitado(true)"}
        << true << false;
    // The mixer's answer alone leaves the metronome off. The later call asks for off, but active
    // solo forces it on, hence the single metronomoAlterado(true).
    QTest::newRow("mixer liga o solo, Play desliga")
        << QStringList{"solo:1", "metronomo:0"} << QStringList{"metronomoAlterado(true)"} << true << true;
    QTest::newRow("mixer liga o solo sem tocar no metrônomo") << QStringList{"solo:1"} << QStringList{} << false
                                                              << true;
}

void TstBarraTransporte::soloDoMetronomo()
{
    QFETCH(QStringList, acoes);
    QFETCH(QStringList, eventos);
    QFETCH(bool, metronomo);
    QFETCH(bool, solo);
    // Actions run from left to right on the same bar. The last branch takes whatever the others
    // did not match, so a misspelt action would be treated as a definirMetronomo call.
    for (const QString& acao : acoes) {
        if (acao == QLatin1String("S"))
            QTest::mouseClick(botao(dicaSolo), Qt::LeftButton);
        else if (acao == QLatin1String("M"))
            QTest::mouseClick(botao(dicaMetronomo), Qt::LeftButton);
        else if (acao.startsWith(QLatin1String("solo:")))
            m_barra->definirSoloMetronomo(acao.endsWith(QLatin1Char('1')));
        else
            m_barra->definirMetronomo(acao.endsWith(QLatin1Char('1')));
    }
    QCOMPARE(m_registro->eventos, eventos);
    // The getter and the button are checked separately so that the two cannot drift apart.
    QCOMPARE(m_barra->metronomoAtivo(), metronomo);
    QCOMPARE(botao(dicaMetronomo)->isChecked(), metronomo);
    QCOMPARE(botao(dicaSolo)->isChecked(), solo);
}

void TstBarraTransporte::playNoCompasso_data()
{
    // compasso < 0: a caixa fica no "—" inicial.
    QTest::addColumn<qlonglong>("compasso");
    // "exibido" and "emitido" are separate because the number sent with the signal is not always
    // the one on screen.
    QTest::addColumn<int>("tempo");
    QTest::addColumn<QString>("exibido");
    QTest::addColumn<QString>("emitido");
    QTest::newRow("traço") << -1LL << 0 << "—" << "1";
    QTest::newRow("17.3") << 17LL << 3 << "17.3" << "17";
    QTest::newRow("1.4") << 1LL << 4 << "1.4" << "1";
    // The box shows 0.1 as reported, but the signal carries 1, the lowest bar that can be asked
    // for.
    QTest::newRow("nunca o 0") << 0LL << 1 << "0.1" << "1";
    // 4000000000 does not fit in a signed 32-bit integer, whose maximum is 2147483647, so this row
    // fails if the number passes through an int on the way.
    QTest::newRow("grande") << 4000000000LL << 2 << "4000000000.2" << "4000000000";
}

void TstBarraTransporte::playNoCompasso()
{
    QFETCH(qlonglong, compasso);
    QFETCH(int, tempo);
    QFETCH(QString, exibido);
    QFETCH(QString, emitido);
    if (compasso >= 0)
        m_barra->atualizarBatida(tempo, qulonglong(compasso));
    QCOMPARE(caixa(dicaCompasso)->text(), exibido);
    QTest::mouseClick(botao(dicaPlayNoCompasso), Qt::LeftButton);
    QCOMPARE(m_registro->eventos, QStringList{QStringLiteral("playNoCompassoPressed(%1)").arg(emitido)});
}

void TstBarraTransporte::emPlay()
{
    QToolButton* play = botao(QStringLiteral("Reproduzir"));
    // The comparison with QVariant(false) also requires the property to exist, because an unset
    // one would be an invalid QVariant.
    QCOMPARE(play->property("emPlay"), QVariant(false));
    m_barra->definirDuracaoMusica(10000);
    // The arguments are bar, milliseconds and beat. 61234 ms is 1 minute, 1 second and 234 ms.
    m_barra->posicionar(12, 61234, 3);
    QCOMPARE(caixa(dicaCompasso)->text(), QStringLiteral("12.3"));
    QCOMPARE(caixa(dicaTempo)->text(), QStringLiteral("01:01.234"));

    // Entering play discards the position shown until then, and disables the two buttons that
    // cannot be used while playing.
    m_barra->definirEmPlay(true);
    QCOMPARE(play->property("emPlay"), QVariant(true));
    QCOMPARE(caixa(dicaCompasso)->text(), QStringLiteral("—"));
    QCOMPARE(caixa(dicaTempo)->text(), QStringLiteral("00:00.000"));
    QCOMPARE(caixa(dicaBatida)->text(), QStringLiteral("0"));
    QVERIFY(!botao(dicaPlayNoCompasso)->isEnabled());
    QVERIFY(!botao(dicaAsio)->isEnabled());
    // A folha de estilo relê "emPlay": azul tocando.
    QVERIFY(corProxima(corEm(play, 1, 1), QColor(0x24, 0x75, 0xd8), 0));
    // Sem duração nova o progresso some.
    QVERIFY(corProxima(corEm(caixa(dicaTempo), 2, 2), QColor(0x35, 0x35, 0x35), 0));

    // Entering play also dropped the duration, so it has to be given again before progress can be
    // drawn.
    m_barra->definirDuracaoMusica(10000);
    m_barra->posicionar(2, 1500, 4);
    // Stopping keeps the last bar and time on screen and resets only the beat, so playing from the
    // displayed bar can continue from there.
    m_barra->definirEmPlay(false);
    QCOMPARE(play->property("emPlay"), QVariant(false));
    QCOMPARE(caixa(dicaCompasso)->text(), QStringLiteral("2.4"));
    QCOMPARE(caixa(dicaTempo)->text(), QStringLiteral("00:01.500"));
    QCOMPARE(caixa(dicaBatida)->text(), QStringLiteral("0"));
    QVERIFY(botao(dicaPlayNoCompasso)->isEnabled());
    QVERIFY(botao(dicaAsio)->isEnabled());
    QVERIFY(corProxima(corEm(play, 1, 1), QColor(0x45, 0x45, 0x45), 0));
    // None of these calls came from the user, so none of them may emit a request back to the
    // application.
    QVERIFY(m_registro->eventos.isEmpty());
}

void TstBarraTransporte::estadoAsio()
{
    QToolButton* asio = botao(dicaAsio);
    m_barra->definirEstadoAsio(true);
    QVERIFY(asio->isChecked());
    QCOMPARE(asio->text(), QStringLiteral("ON"));
    m_barra->definirEstadoAsio(false);
    QVERIFY(!asio->isChecked());
    QCOMPARE(asio->text(), QStringLiteral("OFF"));
    // definirEstadoAsio only reflects a state that is already in force. If it emitted, the answer
    // to a request would become a new request.
    QVERIFY(m_registro->eventos.isEmpty());
}

void TstBarraTransporte::seguraAsio()
{
    QToolButton* asio = botao(dicaAsio);
    // The hold timer is a child of the button, so timerDeIntervalo cannot find it.
    QTimer* segurar = asio->findChild<QTimer*>();
    QVERIFY(segurar);
    QCOMPARE(segurar->interval(), 2000);
    QVERIFY(segurar->isSingleShot());
    QCOMPARE(segurar->timerType(), Qt::PreciseTimer);

    // Desligado: segurar não arma nada; o clique liga.
    QTest::mousePress(asio, Qt::LeftButton);
    // Holding serves only to switch off, so a press has nothing to time while ASIO is off.
    QVERIFY(!segurar->isActive());
    QTest::mouseRelease(asio, Qt::LeftButton);
    QCOMPARE(m_registro->eventos, QStringList{"ativacaoAsioSolicitada(true)"});
    // Plays the part of the application confirming the request, after which a press starts the
    // timer.
    m_barra->definirEstadoAsio(true);
    m_registro->eventos.clear();

    // Ligado, solto antes dos 2 s: o timer para e nada muda; o clique não desliga.
    QTest::mousePress(asio, Qt::LeftButton);
    QVERIFY(segurar->isActive());
    QTest::mouseRelease(asio, Qt::LeftButton);
    QVERIFY(!segurar->isActive());
    // A checkable button would normally flip on this click, so staying checked shows that the
    // short click was held back.
    QVERIFY(asio->isChecked());
    QVERIFY(m_registro->eventos.isEmpty());

    // Segurado até o timer: desliga ainda apertado; soltar não religa.
    QTest::mousePress(asio, Qt::LeftButton);
    // Fires the timer while the button is still down, which stands for the full two seconds
    // without waiting for them.
    dispararTimer(segurar);
    QVERIFY(!asio->isChecked());
    QCOMPARE(m_registro->eventos, QStringList{"ativacaoAsioSolicitada(false)"});
    QTest::mouseRelease(asio, Qt::LeftButton);
    QVERIFY(!asio->isChecked());
    // The release that ends the long press must not count as a click, otherwise it would ask for
    // ASIO to be switched on again at once.
    QCOMPARE(m_registro->eventos.size(), 1);
    m_barra->definirEstadoAsio(false);

    // Depois de desligado, um clique simples liga de novo.
    QTest::mouseClick(asio, Qt::LeftButton);
    QVERIFY(asio->isChecked());
    QCOMPARE(m_registro->eventos.last(), QStringLiteral("ativacaoAsioSolicitada(true)"));
    m_barra->definirEstadoAsio(true);
    m_registro->eventos.clear();

    // Tocando o botão fica desativado: nem o timer desliga.
    m_barra->definirEmPlay(true);
    // A disabled button takes no mouse press, so the pressed state is set directly. That leaves
    // being disabled as the reason why the timeout does nothing.
    asio->setDown(true);
    dispararTimer(segurar);
    asio->setDown(false);
    QVERIFY(asio->isChecked());
    // Timer vencido depois de soltar também não desliga.
    m_barra->definirEmPlay(false);
    // Here the button is enabled again but not pressed, so the expiry is ignored for the other
    // reason.
    dispararTimer(segurar);
    QVERIFY(asio->isChecked());
    QVERIFY(m_registro->eventos.isEmpty());
}

void TstBarraTransporte::seguraAsioNoRelogioReal()
{
    // O timer de verdade: 1,9 s não desliga, chegar aos 2 s desliga apertado.
    QToolButton* asio = botao(dicaAsio);
    QTimer* segurar = asio->findChild<QTimer*>();
    m_barra->definirEstadoAsio(true);
    QTest::mousePress(asio, Qt::LeftButton);
    QTest::qWait(1900);
    // Read before the release, because releasing stops the timer and would hide whether it had
    // already expired.
    const bool aindaArmado = segurar->isActive();
    QTest::mouseRelease(asio, Qt::LeftButton);
    // Só se a máquina atrasou a espera além dos 2 s o timer pode ter vencido.
    if (aindaArmado) {
        QVERIFY(asio->isChecked());
        QVERIFY(m_registro->eventos.isEmpty());
    }
    // Brings the button back to on whichever way the first half went, so the second half does not
    // depend on how punctual the machine was.
    m_barra->definirEstadoAsio(true);
    m_registro->eventos.clear();

    QElapsedTimer relogio;
    // Started before the press, so the measured time can only be longer than the timer's own run.
    // The limit of 1995 leaves 5 ms for rounding.
    relogio.start();
    QTest::mousePress(asio, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!asio->isChecked(), 6000);
    QVERIFY(relogio.elapsed() >= 1995);
    // The button is still held, so it was the timer that switched ASIO off and not the release.
    QVERIFY(asio->isDown());
    QTest::mouseRelease(asio, Qt::LeftButton);
    QCOMPARE(m_registro->eventos, QStringList{"ativacaoAsioSolicitada(false)"});
}

void TstBarraTransporte::mensagemMidi()
{
    QToolButton* midi = botao(dicaMidi);
    // This single-shot timer decides how long the MIDI icon stays lit after a message.
    QTimer* atividade = timerDeIntervalo(120);
    QVERIFY(atividade);
    QVERIFY(atividade->isSingleShot());
    const QColor amarelo(0xff, 0xd6, 0x00);
    QVERIFY(!iconeTemCor(midi->icon(), QSize(24, 24), amarelo));

    m_barra->sinalizarMensagemMidi();
    QVERIFY(iconeTemCor(midi->icon(), QSize(24, 24), amarelo));
    // After this pause a timer that was not restarted would have at most 70 ms left, so the check
    // for more than 90 ms below proves the restart.
    QTest::qWait(50);
    m_barra->sinalizarMensagemMidi();
    QElapsedTimer desdeSegunda;
    desdeSegunda.start();
    // Reiniciado pela segunda: ainda quase 120 ms pela frente.
    QVERIFY(atividade->remainingTime() > 90);
    QVERIFY(iconeTemCor(midi->icon(), QSize(24, 24), amarelo));
    QTRY_VERIFY_WITH_TIMEOUT(!iconeTemCor(midi->icon(), QSize(24, 24), amarelo), 2000);
    // The 10 ms below the nominal 120 allow for timer coarseness and for the stopwatch starting
    // slightly after the timer.
    QVERIFY(desdeSegunda.elapsed() >= 110);
    QVERIFY(iconeTemCor(midi->icon(), QSize(24, 24), QColor(0xee, 0xee, 0xee)));
}

void TstBarraTransporte::textoDoTempo_data()
{
    // Minutes are never carried into hours and may need three digits: 6000000 ms is 100 minutes.
    // Negative input is shown as zero.
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("texto");
    QTest::newRow("61234") << qint64(61234) << "01:01.234";
    QTest::newRow("6000000") << qint64(6000000) << "100:00.000";
    QTest::newRow("zero") << qint64(0) << "00:00.000";
    QTest::newRow("negativo") << qint64(-5) << "00:00.000";
    QTest::newRow("999") << qint64(999) << "00:00.999";
    QTest::newRow("59999") << qint64(59999) << "00:59.999";
    QTest::newRow("uma hora") << qint64(3600000) << "60:00.000";
    QTest::newRow("sete milissegundos") << qint64(60007) << "01:00.007";
}

void TstBarraTransporte::textoDoTempo()
{
    QFETCH(qint64, ms);
    QFETCH(QString, texto);
    // While stopped, both ways of giving a time must end in the same text, so each value goes
    // through sincronizarTempo and then posicionar.
    m_barra->sincronizarTempo(ms);
    QCOMPARE(caixa(dicaTempo)->text(), texto);
    m_barra->posicionar(1, ms, 1);
    QCOMPARE(caixa(dicaTempo)->text(), texto);
}

void TstBarraTransporte::tempoMonotonico()
{
    QLabel* tempo = caixa(dicaTempo);
    // This timer refreshes the time display between reports. The tests fire it by hand after
    // moving the clock, so the numbers are exact.
    QTimer* atualizacao = timerDeIntervalo(16);
    QVERIFY(atualizacao);
    QCOMPARE(atualizacao->timerType(), Qt::PreciseTimer);

    // Parado o relato só é mostrado; o relógio não anda.
    m_barra->sincronizarTempo(5000);
    QCOMPARE(tempo->text(), QStringLiteral("00:05.000"));
    QVERIFY(!atualizacao->isActive());

    m_barra->definirEmPlay(true);
    m_barra->sincronizarTempo(0);
    // A report of 0 does not start the display clock. The first report above zero does.
    QVERIFY(!atualizacao->isActive());
    m_barra->sincronizarTempo(1000);
    QVERIFY(atualizacao->isActive());
    // The display extrapolates from the last report: 1000 ms plus 100 ms on the clock gives 1100.
    m_agora += 100;
    dispararTimer(atualizacao);
    QCOMPARE(tempo->text(), QStringLiteral("00:01.100"));

    // Relato 30 ms atrás do que já se vê: a tela não volta.
    m_barra->sincronizarTempo(1070);
    QCOMPARE(tempo->text(), QStringLiteral("00:01.100"));
    dispararTimer(atualizacao);
    QCOMPARE(tempo->text(), QStringLiteral("00:01.100"));
    // The base is now the report of 1070, so 1070 + 50 = 1120. The display moves again because the
    // estimate has passed the 1100 already shown.
    m_agora += 50;
    dispararTimer(atualizacao);
    QCOMPARE(tempo->text(), QStringLiteral("00:01.120"));

    // Dois segundos sem relato: para 1000 ms depois do último.
    m_agora += 2000;
    dispararTimer(atualizacao);
    // 2050 ms have passed since the report of 1070, but extrapolation stops at 1000 ms, so the
    // display holds at 2070.
    QCOMPARE(tempo->text(), QStringLiteral("00:02.070"));

    // Salto: mostra na hora e espera o próximo relato.
    m_barra->posicionar(6, 10000, 1);
    QCOMPARE(tempo->text(), QStringLiteral("00:10.000"));
    QVERIFY(!atualizacao->isActive());
    m_agora += 500;
    dispararTimer(atualizacao);
    QCOMPARE(tempo->text(), QStringLiteral("00:10.000"));
    // A jump may go back, from 10000 to 3000. The rule that the display never goes backwards
    // applies to reports, not to posicionar.
    m_barra->posicionar(2, 3000, 1);
    QCOMPARE(tempo->text(), QStringLiteral("00:03.000"));
    // This report restarts the clock that the jump had stopped, so 40 ms later the display reads
    // 3040.
    m_barra->sincronizarTempo(3000);
    m_agora += 40;
    dispararTimer(atualizacao);
    QCOMPARE(tempo->text(), QStringLiteral("00:03.040"));

    // Ao parar o relógio some e o último tempo fica.
    m_barra->definirEmPlay(false);
    // Both are needed: the timer is stopped, and a late timeout fired by hand must not move the
    // text either.
    QVERIFY(!atualizacao->isActive());
    m_agora += 300;
    dispararTimer(atualizacao);
    QCOMPARE(tempo->text(), QStringLiteral("00:03.040"));
}

void TstBarraTransporte::progresso_data()
{
    QTest::addColumn<qint64>("duracao");
    QTest::addColumn<qint64>("tempo");
    QTest::addColumn<double>("fracao");
    QTest::newRow("metade") << qint64(10000) << qint64(5000) << 0.5;
    QTest::newRow("um quarto") << qint64(8000) << qint64(2000) << 0.25;
    // A time past the end fills the box and goes no further.
    QTest::newRow("além do fim") << qint64(10000) << qint64(20000) << 1.0;
    // With a zero or negative duration there is no fraction to compute, so no progress is drawn.
    QTest::newRow("sem duração") << qint64(0) << qint64(5000) << 0.0;
    QTest::newRow("duração negativa") << qint64(-5) << qint64(5000) << 0.0;
    QTest::newRow("no começo") << qint64(10000) << qint64(0) << 0.0;
}

void TstBarraTransporte::progresso()
{
    QFETCH(qint64, duracao);
    QFETCH(qint64, tempo);
    QFETCH(double, fracao);
    QLabel* caixaTempo = caixa(dicaTempo);
    m_barra->definirDuracaoMusica(duracao);
    m_barra->posicionar(1, tempo, 1);
    // Linha 2: dentro da borda e acima dos dígitos.
    const QImage imagem = caixaTempo->grab().toImage();
    const QColor verde(0x55, 0xd6, 0xa0);
    const QColor fundo(0x35, 0x35, 0x35);
    // The box is 90 px wide with a 1 px border on each side, which leaves 88 px for progress. Half
    // gives 1 + 44 = 45, so column 43 must be green and column 46 background; the columns right at
    // the edge are not tested.
    const int fim = 1 + int(std::lround(fracao * 88));
    if (fracao > 0.0)
        QVERIFY(corProxima(imagem.pixelColor(fim - 2, 2), verde, 0));
    // Skipped for a full bar, where fim + 1 would be 90, outside columns 0 to 89.
    if (fracao < 1.0)
        QVERIFY(corProxima(imagem.pixelColor(fim + 1, 2), fundo, 0));
    QVERIFY(corProxima(imagem.pixelColor(0, 0), QColor(0x55, 0x55, 0x55), 0));
}

void TstBarraTransporte::batida()
{
    QLabel* batida = caixa(dicaBatida);
    QCOMPARE(batida->font().pointSize(), 13);
    QCOMPARE(batida->font().weight(), QFont::Bold);
    const QColor laranja(0xf3, 0x9c, 0x35);
    const QColor verde(0x55, 0xd6, 0xa0);
    const QColor fundo(0x35, 0x35, 0x35);

    // Parado: só o compasso muda.
    m_barra->atualizarBatida(3, 7);
    // The beat number belongs to playback, so a report that arrives while stopped leaves it at 0
    // and lights nothing.
    QCOMPARE(batida->text(), QStringLiteral("0"));
    QCOMPARE(caixa(dicaCompasso)->text(), QStringLiteral("7.3"));
    QVERIFY(corProxima(corEm(batida, 3, 3), fundo, 0));

    m_barra->definirEmPlay(true);
    m_barra->atualizarBatida(1, 12);
    QCOMPARE(batida->text(), QStringLiteral("1"));
    QCOMPARE(caixa(dicaCompasso)->text(), QStringLiteral("12.1"));
    // The first beat of a bar glows orange and the second green. The tolerance is wide because the
    // glow is already fading by the time the widget is grabbed.
    QVERIFY(corProxima(corEm(batida, 3, 3), laranja, 30));
    m_barra->atualizarBatida(2, 12);
    QCOMPARE(batida->text(), QStringLiteral("2"));
    QVERIFY(corProxima(corEm(batida, 3, 3), verde, 30));
    // O brilho se apaga sozinho em 260 ms.
    QTRY_VERIFY_WITH_TIMEOUT(corProxima(corEm(batida, 3, 3), fundo, 0), 2000);

    m_barra->atualizarBatida(1, 13);
    m_barra->definirEmPlay(false);
    QCOMPARE(batida->text(), QStringLiteral("0"));
    // The stop comes right after a beat, so an exact background colour shows that the glow is cut
    // at once and not left to fade.
    QVERIFY(corProxima(corEm(batida, 3, 3), fundo, 0));
}

void TstBarraTransporte::balanco_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<QString>("compasso");
    // The duration of one swing is 60000 / bpm x 4 / denominator, in ms. At 120 BPM a quarter note
    // is 500 ms, so 6/8 gives 250 and 3/2 gives 1000.
    QTest::addColumn<int>("duracao");
    QTest::newRow("120 em 4/4") << 120.0 << "4/4" << 500;
    QTest::newRow("120 em 6/8") << 120.0 << "6/8" << 250;
    QTest::newRow("120 em 3/2") << 120.0 << "3/2" << 1000;
    QTest::newRow("60 em 4/1") << 60.0 << "4/1" << 4000;
    QTest::newRow("0.5 conta como 1") << 0.5 << "4/4" << 60000;
    // 60000 / 97.5 is about 615.38, which becomes 615 whole milliseconds.
    QTest::newRow("97.5 arredonda") << 97.5 << "4/4" << 615;
    // The formula gives 0.075 ms here. The result is kept at 1 ms or more, so the animation always
    // has a length.
    QTest::newRow("nunca 0 ms") << 100000.0 << "4/32" << 1;
}

void TstBarraTransporte::balanco()
{
    QFETCH(double, bpm);
    QFETCH(QString, compasso);
    QFETCH(int, duracao);
    QVariantAnimation* pendulo = botao(dicaMetronomo)->findChild<QVariantAnimation*>();
    QVERIFY(pendulo);
    // This curve slows down at both ends, like a pendulum at the extremes of its swing.
    QCOMPARE(pendulo->easingCurve().type(), QEasingCurve::InOutSine);
    m_barra->definirBpm(bpm);
    m_barra->definirCompasso(compasso);

    // Parado não balança.
    m_barra->atualizarBatida(1, 1);
    QCOMPARE(pendulo->state(), QAbstractAnimation::Stopped);

    m_barra->definirEmPlay(true);
    m_barra->atualizarBatida(1, 1);
    QCOMPARE(pendulo->state(), QAbstractAnimation::Running);
    QCOMPARE(pendulo->duration(), duracao);
    QCOMPARE(pendulo->startValue().toDouble(), -25.0);
    QCOMPARE(pendulo->endValue().toDouble(), 25.0);
    m_barra->atualizarBatida(2, 1);
    QCOMPARE(pendulo->endValue().toDouble(), -25.0);
    // The second beat arrives before the first swing has finished, so the new swing starts from
    // the angle reached so far and not from 25. That avoids a visible jump.
    QVERIFY(pendulo->startValue().toDouble() < 25.0);
    m_barra->atualizarBatida(3, 1);
    QCOMPARE(pendulo->endValue().toDouble(), 25.0);

    // Entrar de novo em play recomeça de -25.
    m_barra->definirEmPlay(false);
    QCOMPARE(pendulo->state(), QAbstractAnimation::Stopped);
    m_barra->definirEmPlay(true);
    m_barra->atualizarBatida(1, 1);
    // The stop came in mid-swing, so a start of exactly -25 shows that the interrupted angle was
    // forgotten.
    QCOMPARE(pendulo->startValue().toDouble(), -25.0);
    QCOMPARE(pendulo->endValue().toDouble(), 25.0);
}

void TstBarraTransporte::penduloPintado()
{
    // O peso (0, -9) gira em torno do pivô (12, 18) da grade de 24 escalada a 22
    // px no centro do botão de 40 × 24.
    auto peso = [](double graus) {
        const double rad = graus * M_PI / 180.0;
        // Angles are measured from the vertical and a positive one leans right, hence sine for x
        // and cosine for y.
        const double x = 12 + 9 * std::sin(rad);
        const double y = 18 - 9 * std::cos(rad);
        // The drawing is centred at (40 - 22) / 2 = 9 and (24 - 22) / 2 = 1. At 0 degrees the grid
        // point (12, 9) lands on pixel (20, 9), and at 25 degrees the weight lands on (23, 10).
        return QPoint(int(std::floor(9 + x * 22 / 24)), int(std::floor(1 + y * 22 / 24)));
    };
    QToolButton* metronomo = botao(dicaMetronomo);
    QVariantAnimation* pendulo = metronomo->findChild<QVariantAnimation*>();
    const QColor braco(0xf6, 0xab, 0x3c);
    const QColor bracoMarcado(0x9b, 0x45, 0x00);

    QVERIFY(corProxima(corEm(metronomo, peso(0).x(), peso(0).y()), braco, 40));
    // Checking the other position too rules out a pass caused by something else painted in the
    // same colour.
    QVERIFY(!corProxima(corEm(metronomo, peso(25).x(), peso(25).y()), braco, 40));

    m_barra->definirEmPlay(true);
    m_barra->atualizarBatida(1, 1);
    // Jumps straight to the end of the swing, where the angle is exactly 25, so the picture does
    // not depend on real time.
    pendulo->setCurrentTime(pendulo->duration());
    QVERIFY(corProxima(corEm(metronomo, peso(25).x(), peso(25).y()), braco, 40));
    QVERIFY(!corProxima(corEm(metronomo, peso(0).x(), peso(0).y()), braco, 40));

    // A checked button has a different background, and the arm is then drawn in the darker colour.
    metronomo->setChecked(true);
    m_barra->atualizarBatida(2, 1);
    pendulo->setCurrentTime(pendulo->duration());
    QVERIFY(corProxima(corEm(metronomo, peso(-25).x(), peso(-25).y()), bracoMarcado, 40));

    // Parar endireita o pêndulo.
    m_barra->definirEmPlay(false);
    QVERIFY(corProxima(corEm(metronomo, peso(0).x(), peso(0).y()), bracoMarcado, 40));
}

void TstBarraTransporte::arrasteDoCompasso_data()
{
    // Posições x do ponteiro relativas ao clique, uma por movimento.
    QTest::addColumn<qlonglong>("inicio");
    // One bar is worth 8 px, counted from the point of the press. Once a drag has changed the box,
    // it shows beat 1.
    QTest::addColumn<QList<double>>("movimentos");
    QTest::addColumn<QStringList>("destinos");
    QTest::addColumn<QString>("exibido");

    QTest::newRow("8 em 8") << 12LL << QList<double>{8, 16} << QStringList{"13", "14"} << "14.1";
    // 20 px is two whole steps and leaves 4 px over. Moving on to 24 completes the third step, so
    // the remainder must not be lost between movements.
    QTest::newRow("20 e mais 4") << 12LL << QList<double>{20, 24} << QStringList{"14", "15"} << "15.1";
    QTest::newRow("7 px") << 12LL << QList<double>{7} << QStringList{} << "12.3";
    // Seven pixels to the left are not a step either, so the division has to drop the fraction
    // towards zero: rounding down would already go back one bar.
    QTest::newRow("-7 px") << 12LL << QList<double>{-7} << QStringList{} << "12.3";
    QTest::newRow("7 e depois 15") << 12LL << QList<double>{7, 15} << QStringList{"13"} << "13.1";
    // The second movement to 0 yields the same bar as the first and is not announced again.
    QTest::newRow("vai e volta") << 12LL << QList<double>{-8, 0, 0} << QStringList{"11", "12"} << "12.1";
    // Bar 1 is the lower limit, and movements beyond it emit nothing more.
    QTest::newRow("para no 1") << 3LL << QList<double>{-8, -16, -24, -64, -72}
                               << QStringList{"2", "1"} << "1.1";
    // The destination is still bar 1, so no signal is sent, yet the box changes from 1.3 to 1.1
    // because the drag selects the start of the bar.
    QTest::newRow("do 1 para a esquerda") << 1LL << QList<double>{-8} << QStringList{} << "1.1";
    // The dash counts as bar 1 at the start of a drag, so one step to the right leads to bar 2.
    QTest::newRow("do traço") << -1LL << QList<double>{8} << QStringList{"2"} << "2.1";
    QTest::newRow("do traço para a esquerda") << -1LL << QList<double>{-8} << QStringList{} << "1.1";
}

void TstBarraTransporte::arrasteDoCompasso()
{
    QFETCH(qlonglong, inicio);
    QFETCH(QList<double>, movimentos);
    QFETCH(QStringList, destinos);
    QFETCH(QString, exibido);
    QLabel* compasso = caixa(dicaCompasso);
    if (inicio >= 0)
        m_barra->atualizarBatida(3, qulonglong(inicio));
    const double x0 = 500.0;
    mouse(compasso, QEvent::MouseButtonPress, x0, Qt::LeftButton, Qt::LeftButton);
    // In a move event no button is the cause, so the first value is NoButton and the held one goes
    // in the second.
    for (double x : movimentos)
        mouse(compasso, QEvent::MouseMove, x0 + x, Qt::NoButton, Qt::LeftButton);
    // Released at the last position, so the release itself adds no distance.
    mouse(compasso, QEvent::MouseButtonRelease, x0 + movimentos.last(), Qt::LeftButton, Qt::NoButton);
    QStringList esperados;
    for (const QString& destino : destinos)
        esperados << QStringLiteral("destinoCompassoEscolhido(%1)").arg(destino);
    QCOMPARE(m_registro->eventos, esperados);
    QCOMPARE(compasso->text(), exibido);
}

void TstBarraTransporte::arrasteSoComBotaoEsquerdo()
{
    QLabel* compasso = caixa(dicaCompasso);
    QCOMPARE(compasso->cursor().shape(), Qt::SizeHorCursor);
    // Playing matters here because reported beats then keep writing to the same box that the drag
    // uses.
    m_barra->definirEmPlay(true);
    m_barra->atualizarBatida(3, 12);

    // Botão direito não arrasta.
    mouse(compasso, QEvent::MouseButtonPress, 100, Qt::RightButton, Qt::RightButton);
    mouse(compasso, QEvent::MouseMove, 140, Qt::NoButton, Qt::RightButton);
    mouse(compasso, QEvent::MouseButtonRelease, 140, Qt::RightButton, Qt::NoButton);
    // Movimento sem botão apertado também não.
    mouse(compasso, QEvent::MouseMove, 200, Qt::NoButton, Qt::NoButton);
    // Neither the 40 px with the right button nor the movement with no button changed the bar.
    QCOMPARE(compasso->text(), QStringLiteral("12.3"));
    QVERIFY(m_registro->eventos.isEmpty());

    // Durante o arraste as batidas relatadas não tomam a caixa.
    mouse(compasso, QEvent::MouseButtonPress, 100, Qt::LeftButton, Qt::LeftButton);
    m_barra->atualizarBatida(4, 12);
    // The report said 12.4, but the box stays at 12.3 while the left button is held, even before
    // any movement.
    QCOMPARE(compasso->text(), QStringLiteral("12.3"));
    mouse(compasso, QEvent::MouseMove, 108, Qt::NoButton, Qt::LeftButton);
    m_barra->atualizarBatida(1, 13);
    QCOMPARE(compasso->text(), QStringLiteral("13.1"));
    // Solto em outro ponto: o arraste acaba e as batidas voltam.
    mouse(compasso, QEvent::MouseButtonRelease, 108, Qt::LeftButton, Qt::NoButton);
    // This event still claims that the left button is held and is 60 px from the press, enough for
    // several bars. It must be ignored because the release already ended the drag.
    mouse(compasso, QEvent::MouseMove, 160, Qt::NoButton, Qt::LeftButton);
    m_barra->atualizarBatida(2, 13);
    QCOMPARE(compasso->text(), QStringLiteral("13.2"));
    QCOMPARE(m_registro->eventos, QStringList{"destinoCompassoEscolhido(13)"});
}

void TstBarraTransporte::icones()
{
    const QColor claro(0xee, 0xee, 0xee);
    const QColor escuro(0x20, 0x23, 0x29);
    const QColor desativado(0x77, 0x77, 0x77);

    // Explorer: claro desligado, escuro ligado (sobre o verde), cinza desativado.
    const QIcon explorer = botao(QStringLiteral("Mostrar ou esconder o Explorer"))->icon();
    // The light and dark versions belong to the unchecked and checked states of the same icon, so
    // state and mode are passed explicitly.
    QVERIFY(iconeTemCor(explorer, QSize(30, 24), claro, QIcon::Normal, QIcon::Off));
    QVERIFY(!iconeTemCor(explorer, QSize(30, 24), escuro, QIcon::Normal, QIcon::Off));
    QVERIFY(iconeTemCor(explorer, QSize(30, 24), escuro, QIcon::Normal, QIcon::On));
    QVERIFY(iconeTemCor(explorer, QSize(30, 24), desativado, QIcon::Disabled, QIcon::On));
    // A 30 x 24 icon at scale 2 must have 60 x 48 real pixels, which shows that it is drawn
    // sharply on dense screens and not enlarged.
    QCOMPARE(explorer.pixmap(QSize(30, 24), 2.0).size(), QSize(60, 48));

    // As setas de voltar são as de avançar espelhadas.
    const QList<QPair<QString, QString>> pares{
        {"Voltar um tempo", "Avancar um tempo"},
        {"Voltar um compasso mantendo o tempo", "Avancar um compasso mantendo o tempo"},
        {"Voltar um compasso (inicio)", "Avancar um compasso (inicio)"}};
    // Keeps the forward arrows already seen, so that each new one can be checked to differ from
    // them.
    QList<QImage> frentes;
    for (const auto& [voltar, avancar] : pares) {
        const QImage atras = botao(voltar)->icon().pixmap(QSize(20, 20), 2.0).toImage();
        const QImage frente = botao(avancar)->icon().pixmap(QSize(20, 20), 2.0).toImage();
        QCOMPARE(frente.size(), QSize(40, 40));
        // Mirrored on the horizontal axis only. The tolerance in quaseIguais absorbs the small
        // antialiasing differences between the two drawings.
        QVERIFY(quaseIguais(atras.mirrored(true, false), frente));
        // Avançar aponta para a direita: pintado junto da ponta (19, 10).
        QVERIFY(frente.pixelColor(36, 20).alpha() > 0);
        for (const QImage& outra : frentes)
            QVERIFY(outra != frente);
        frentes << frente;
    }

    // Play no compasso: triângulo e duas barras.
    const QImage playNoCompasso = botao(dicaPlayNoCompasso)->icon().pixmap(QSize(24, 24), 2.0).toImage();
    // The image is drawn at scale 2, so (10, 24) is point (5, 12) of the icon. Along this row come
    // the triangle, the first bar at 30, the transparent gap at 35 and the second bar at 40.
    QVERIFY(corProxima(playNoCompasso.pixelColor(10, 24), claro, 0));
    QVERIFY(corProxima(playNoCompasso.pixelColor(30, 24), claro, 0));
    QCOMPARE(playNoCompasso.pixelColor(35, 24).alpha(), 0);
    QVERIFY(corProxima(playNoCompasso.pixelColor(40, 24), claro, 0));

    // Arquivos ausentes: triângulo laranja com o "!" na cor da barra.
    const QImage ausentes = botao(dicaAusentes)->icon().pixmap(QSize(24, 24), 1.0).toImage();
    // At scale 1 the coordinates are those of the 24 px icon itself. This point lies inside the
    // triangle, low and to the left, away from the exclamation mark.
    QVERIFY(corProxima(ausentes.pixelColor(6, 19), QColor(0xf5, 0xa3, 0x38), 0));
    // The stroke of the mark is thin and its edges blend with the orange, hence a tolerance here
    // and none for the solid fill.
    QVERIFY(corProxima(ausentes.pixelColor(12, 10), QColor(0x25, 0x25, 0x25), 20));
    QCOMPARE(ausentes.pixelColor(1, 1).alpha(), 0);
}

QTEST_MAIN(TstBarraTransporte)
#include "tst_barra_transporte.moc"
