// Grade do piano roll de verdade numa janela offscreen, dirigida por eventos no
// viewport: compasso, inserção, seleção, arraste e duração nos limites, teclas,
// clipboard (inclusive conteúdo forjado), pintura lida de um grab e arrastes
// interrompidos por teclas ou pelo botão direito.

#include "NotasTeste.h"

#include "midi/ClipeMidi.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QMimeData>
#include <QPainter>

#include <memory>

namespace {

// The last tick of eight 4/4 bars, 30720. The numbers in these tests share one scale: 15 ticks per
// pixel, so this end lies 2048 px into the timeline, a 240 tick grid step is 16 px and a bar is
// 256 px. The timeline starts at x 64, after the keyboard, and the rows start at y 26, below the
// ruler, each 18 px high.
constexpr int fimOitoCompassos = 8 * 3840;

// Shows a grid built from the clip and returns null if its window is never exposed, which is why
// callers check the pointer before using it. The default 2400 px width holds the 64 px keyboard
// plus the 2048 px of eight 4/4 bars, so tests that keep it can use x positions without horizontal
// scrolling.
std::unique_ptr<GradePianoRoll> criarGrade(const QJsonObject& clipe, const QString& compasso = QStringLiteral("4/4"),
                                           QSize tamanho = QSize(2400, 600))
{
    auto grade = std::make_unique<GradePianoRoll>(clipe, compasso);
    grade->resize(tamanho);
    grade->show();
    if (!QTest::qWaitForWindowExposed(grade.get()))
        return nullptr;
    return grade;
}

void porNoClipboard(const QByteArray& dados)
{
    // The clipboard takes ownership of the object in setMimeData, so it is neither deleted here
    // nor kept after the call.
    auto* mime = new QMimeData;
    mime->setData(GradePianoRoll::tipoClipboard, dados);
    QGuiApplication::clipboard()->setMimeData(mime);
}

QByteArray doClipboard()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime ? mime->data(GradePianoRoll::tipoClipboard) : QByteArray();
}

void tecla(GradePianoRoll* grade, QKeySequence::StandardKey sequencia)
{
    // The shortcut is looked up for the running platform and only its first binding is used, so
    // the tests do not hard-code Ctrl. It relies on the platform having at least one binding for
    // that key.
    const QKeyCombination combinacao = QKeySequence(sequencia)[0];
    QTest::keyClick(grade, combinacao.key(), combinacao.keyboardModifiers());
}

// Fills the list with one-tick notes on row 21, all starting before tick 3000; starts repeat after
// 3000 notes, so duplicates pile up. With the initial scroll that row is at y 26 + 87 * 18 - 576 =
// 1016, below a 600 px window, so clicks on rows 60 and 64 land on empty space.
QList<NotaPianoRoll> muitasNotas(int quantidade)
{
    QList<NotaPianoRoll> notas;
    for (int i = 0; i < quantidade; ++i)
        notas.append({i % 3000, 1, 21, 100});
    return notas;
}

// Compares channel by channel and ignores alpha. The tolerance is the largest difference accepted
// in any single channel, not a sum over the three.
bool corProxima(const QColor& a, const QColor& b, int tolerancia = 2)
{
    return std::abs(a.red() - b.red()) <= tolerancia && std::abs(a.green() - b.green()) <= tolerancia
        && std::abs(a.blue() - b.blue()) <= tolerancia;
}

// Toda a área tem uma só cor.
bool uniforme(const QImage& imagem, const QRect& area, const QColor& cor)
{
    // QRect's bottom and right are the last coordinates inside the area, hence the inclusive
    // bounds. An empty area passes, so the caller must give one that has pixels.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!corProxima(imagem.pixelColor(x, y), cor))
                return false;
        }
    }
    return true;
}

// Os pixels de `area` no grab batem com a referência desenhada à parte.
bool igualAReferencia(const QImage& grab, const QPoint& origem, const QImage& referencia)
{
    // The reference sets the size of the compared area and origem is where its top left pixel
    // falls in the grab. The wider tolerance of 8 absorbs small differences in glyph edges.
    for (int y = 0; y < referencia.height(); ++y) {
        for (int x = 0; x < referencia.width(); ++x) {
            if (!corProxima(grab.pixelColor(origem.x() + x, origem.y() + y), referencia.pixelColor(x, y), 8))
                return false;
        }
    }
    return true;
}

} // namespace

// Each _data slot supplies rows to the slot of the same name, and each test builds its own grid,
// so no note or selection passes between them. The clipboard is shared by the whole process, so a
// test that pastes first puts or copies its own content there.
class TstGradePianoRoll : public QObject {
    Q_OBJECT

private slots:
    void ticksDoCompasso_data();
    void ticksDoCompasso();
    void insercao_data();
    void insercao();
    void regua_e_teclado_nao_inserem();
    void limiteDeNotas();
    void ctrlEArrasteEmGrupo();
    void arrasteLimitado_data();
    void arrasteLimitado();
    void duracao_data();
    void duracao();
    void cursorSobreAlca_data();
    void cursorSobreAlca();
    void barrasDeRolagem_data();
    void barrasDeRolagem();
    void excluir();
    void copiaVazia();
    void colagemNaAncora();
    void colagemForjada_data();
    void colagemForjada();
    void selecionarTudoSoVisiveis();
    void pintura();
    void rotulosEregua();
    void arrasteInterrompido_data();
    void arrasteInterrompido();
};

void TstGradePianoRoll::ticksDoCompasso_data()
{
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<int>("ticks");
    // Expected values follow numerator * 3840 / denominator: 3 * 3840 / 4 = 2880.
    QTest::newRow("3/4") << "3/4" << 2880;
    QTest::newRow("6/8") << "6/8" << 2880;
    QTest::newRow("7/8") << "7/8" << 3360;
    QTest::newRow("4/4") << "4/4" << 3840;
    // Text that is not a number falls back to 4/4, while a lone number counts as having
    // denominator 1: "4" gives 4 * 3840 = 15360.
    QTest::newRow("ilegível") << "x" << 3840;
    QTest::newRow("sem barra") << "4" << 15360;
    // The numerator is capped at 32, giving 32 * 960 = 30720. The denominator is held between 1
    // and 64, so 4/0 becomes 4/1 and 4/128 becomes 4/64, which is 4 * 60 = 240.
    QTest::newRow("40/4 preso a 32/4") << "40/4" << 30720;
    QTest::newRow("denominador 0") << "4/0" << 15360;
    QTest::newRow("denominador 128 preso a 64") << "4/128" << 240;
    QTest::newRow("numerador 1") << "1/4" << 960;
    QTest::newRow("espaços") << " 5 / 4 " << 4800;
    QTest::newRow("vazio") << "" << 3840;
}

void TstGradePianoRoll::ticksDoCompasso()
{
    QFETCH(QString, compasso);
    QFETCH(int, ticks);
    QCOMPARE(GradePianoRoll::ticksDoCompasso(compasso), ticks);
    const GradePianoRoll grade(ClipeMidi::padrao(), compasso);
    QCOMPARE(grade.ticksPorCompasso(), ticks);
    // Ties the static parser to the instance: the default clip has eight bars, so its end has to
    // scale with the time signature.
    QCOMPARE(grade.fimClipe(), qint64(8) * ticks);
}

void TstGradePianoRoll::insercao_data()
{
    QTest::addColumn<int>("compassos");
    QTest::addColumn<int>("rolagem");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("duracaoNovas");
    QTest::addColumn<int>("inicio"); // -1: nada inserido
    QTest::addColumn<int>("duracao");

    // The click is floored to the grid, not rounded: x 74 is (74 - 64) * 15 = 150 ticks, past half
    // a step, and still gives 0. x 84 is 300 ticks and gives 240.
    QTest::newRow("x 74 cai no tick 0") << 8 << 0 << 74.0 << 0 << 0 << 240;
    QTest::newRow("x 84 cai no tick 240") << 8 << 0 << 84.0 << 0 << 240 << 240;
    QTest::newRow("x 64 é o tick 0") << 8 << 0 << 64.0 << 0 << 0 << 240;
    // The scroll adds to the position: (74 - 64 + 100) * 15 = 1650, floored to 1440. Sixteen bars
    // are needed because eight fit in the window and leave no range to scroll.
    QTest::newRow("com rolagem") << 16 << 100 << 74.0 << 0 << 1440 << 240;
    // Only 30720 - 30480 = 240 ticks remain, so the requested 960 is cut to 240. One grid step
    // later nothing remains and the click inserts no note.
    QTest::newRow("cortada no fim do clipe") << 8 << 0 << 64.0 + 30480 / 15 << 960 << 30480 << 240;
    QTest::newRow("no fim do clipe") << 8 << 0 << 64.0 + 30720 / 15 << 960 << -1 << 0;
    QTest::newRow("duração própria") << 8 << 0 << 84.0 << 480 << 240 << 480;
}

void TstGradePianoRoll::insercao()
{
    QFETCH(int, compassos);
    QFETCH(int, rolagem);
    QFETCH(double, x);
    QFETCH(int, duracaoNovas);
    QFETCH(int, inicio);
    QFETCH(int, duracao);

    auto grade = criarGrade(clipeCom({}, compassos));
    QVERIFY(grade);
    // Zero stands for the grid step: the rows that pass it expect a length of 240.
    grade->duracaoNovasNotas = duracaoNovas;
    grade->velocidadeAtual = 77;
    grade->horizontalScrollBar()->setValue(rolagem);
    // A scroll bar clamps its value silently, so this confirms that the requested scroll was
    // reached before x is interpreted.
    QCOMPARE(grade->horizontalScrollBar()->value(), rolagem);
    QCOMPARE(grade->verticalScrollBar()->value(), GradePianoRoll::rolagemVerticalInicial);
    // Linha da nota 60 com a rolagem vertical inicial.
    const double y = 26 + (108 - 60) * 18 - 576 + 9;
    clicar(grade.get(), QPointF(x, y));

    if (inicio < 0) {
        QVERIFY(grade->notas().isEmpty());
        return;
    }
    // The new note takes its velocity from velocidadeAtual, becomes the whole selection and moves
    // the paste anchor to its start.
    QCOMPARE(grade->notas(), (QList<NotaPianoRoll>{{inicio, duracao, 60, 77}}));
    QCOMPARE(grade->selecao(), QSet<int>{0});
    QCOMPARE(grade->ancoraColagem, inicio);
}

void TstGradePianoRoll::regua_e_teclado_nao_inserem()
{
    auto grade = criarGrade(ClipeMidi::padrao());
    QVERIFY(grade);
    QList<std::pair<int, int>> preEscutas;
    grade->aoPreEscutar = [&](int nota, int velocidade) { preEscutas.append({nota, velocidade}); };

    clicar(grade.get(), QPointF(300, 10));
    QVERIFY(grade->notas().isEmpty());
    QVERIFY(preEscutas.isEmpty());

    // O topo da área de notas é a nota 76 com a rolagem inicial.
    clicar(grade.get(), QPointF(20, 26));
    // A right press one key lower, on note 75, has to stay silent: the list checked below holds
    // only the 76 from the left click.
    enviarMouse(grade.get(), QEvent::MouseButtonPress, QPointF(20, 26 + 18), Qt::RightButton, Qt::RightButton);
    QVERIFY(grade->notas().isEmpty());
    QCOMPARE(preEscutas, (QList<std::pair<int, int>>{{76, 100}}));

    // y 63 is 37 px below the ruler, so it falls in the third visible row: 76 - 2 = 74. Inserting
    // a note also previews it, which is why the last entry is checked.
    clicar(grade.get(), QPointF(300, 26 + 18 * 2 + 1));
    QCOMPARE(grade->notas().size(), 1);
    QCOMPARE(grade->notas().first().nota, 74);
    QCOMPARE(preEscutas.last(), (std::pair<int, int>{74, 100}));
}

void TstGradePianoRoll::limiteDeNotas()
{
    auto grade = criarGrade(clipeCom(muitasNotas(9999)));
    QVERIFY(grade);
    const QPointF vazio = pontoEm(grade.get(), 3840, 60);

    // Duas a mais passariam de 10000: nada entra.
    porNoClipboard(R"([{"inicio":0,"duracao":240,"nota":60,"velocidade":1},)"
                   R"({"inicio":240,"duracao":240,"nota":61,"velocidade":1}])");
    // The limit applies to the paste as a whole: 9999 + 2 exceeds 10000, so not even the first
    // note is taken although one place is free.
    tecla(grade.get(), QKeySequence::Paste);
    QCOMPARE(grade->notas().size(), 9999);

    clicar(grade.get(), vazio);
    QCOMPARE(grade->notas().size(), 10000);
    QCOMPARE(grade->notas().last().inicio, 3840);

    // A 10001ª não entra por clique nem por colagem.
    clicar(grade.get(), pontoEm(grade.get(), 7680, 64));
    QCOMPARE(grade->notas().size(), 10000);
    porNoClipboard(R"([{"inicio":0,"duracao":240,"nota":60,"velocidade":1}])");
    tecla(grade.get(), QKeySequence::Paste);
    QCOMPARE(grade->notas().size(), 10000);
}

void TstGradePianoRoll::ctrlEArrasteEmGrupo()
{
    const QList<NotaPianoRoll> iniciais{{0, 480, 60, 100}, {960, 480, 62, 100}, {1920, 480, 64, 100}};
    auto grade = criarGrade(clipeCom(iniciais));
    QVERIFY(grade);

    clicar(grade.get(), meioDa(grade.get(), 0));
    clicar(grade.get(), meioDa(grade.get(), 1), Qt::ControlModifier);
    QCOMPARE(grade->selecao(), (QSet<int>{0, 1}));

    // Ctrl no que já está selecionado tira da seleção e não arrasta.
    const QPointF b = meioDa(grade.get(), 1);
    pressionar(grade.get(), b, Qt::ControlModifier);
    QCOMPARE(grade->selecao(), QSet<int>{0});
    QVERIFY(!grade->arrastando());
    // Without the refusal this move would shift the note by 64 px, or 960 ticks, and one semitone
    // up; the unchanged list shows that no drag was started by the press.
    arrastarPara(grade.get(), b + QPointF(64, -18));
    soltar(grade.get(), b + QPointF(64, -18));
    QCOMPARE(grade->notas(), iniciais);

    // Sem Ctrl, uma selecionada leva o grupo: um passo de grade e um semitom.
    clicar(grade.get(), b, Qt::ControlModifier);
    // Pressing a note that is already selected must keep the selection, otherwise the drag below
    // would move only note 1. Sixteen pixels are 240 ticks and 18 px upwards are one semitone,
    // while the unselected third note stays put.
    pressionar(grade.get(), b);
    QCOMPARE(grade->selecao(), (QSet<int>{0, 1}));
    QVERIFY(grade->arrastando());
    arrastarPara(grade.get(), b + QPointF(16, -18));
    soltar(grade.get(), b + QPointF(16, -18));
    QVERIFY(!grade->arrastando());
    QCOMPARE(grade->notas(),
             (QList<NotaPianoRoll>{{240, 480, 61, 100}, {1200, 480, 63, 100}, {1920, 480, 64, 100}}));

    // Sem Ctrl numa não selecionada: só ela.
    clicar(grade.get(), meioDa(grade.get(), 2));
    QCOMPARE(grade->selecao(), QSet<int>{2});
}

void TstGradePianoRoll::arrasteLimitado_data()
{
    QTest::addColumn<QList<NotaPianoRoll>>("notas");
    QTest::addColumn<QPointF>("deslocamento");
    QTest::addColumn<QList<NotaPianoRoll>>("esperado");

    // The limit is computed for the group, not per note. The drag asks for three semitones up, but
    // 108 has no room, so 100 does not rise either; the time shift of 240 is still applied.
    QTest::newRow("108 para cima não muda altura")
        << QList<NotaPianoRoll>{{0, 240, 108, 1}, {480, 240, 100, 1}} << QPointF(16, -54)
        << QList<NotaPianoRoll>{{240, 240, 108, 1}, {720, 240, 100, 1}};
    // 90 px are five rows down, but the lowest note, 22, can drop only one, so both notes drop one
    // and keep their interval.
    QTest::newRow("para baixo para no 21")
        << QList<NotaPianoRoll>{{0, 240, 22, 1}, {0, 240, 30, 1}} << QPointF(0, 90)
        << QList<NotaPianoRoll>{{0, 240, 21, 1}, {0, 240, 29, 1}};
    // The group ends at 960 + 500 = 1460, so it can move at most 30720 - 1460 = 29260 ticks. That
    // stop is off the grid: reaching the end exactly wins over snapping, and the 960 ticks between
    // the starts are kept.
    QTest::newRow("grupo para no fim do clipe")
        << QList<NotaPianoRoll>{{0, 240, 60, 1}, {960, 500, 64, 1}} << QPointF(5000, 0)
        << QList<NotaPianoRoll>{{fimOitoCompassos - 1460, 240, 60, 1}, {fimOitoCompassos - 500, 500, 64, 1}};
    QTest::newRow("grupo para no tick 0")
        << QList<NotaPianoRoll>{{500, 240, 60, 1}, {1000, 240, 64, 1}} << QPointF(-2000, 0)
        << QList<NotaPianoRoll>{{0, 240, 60, 1}, {500, 240, 64, 1}};
    // The displacement is rounded to the grid, not the resulting start: 33 px are 495 ticks, which
    // round to 480, and 100 becomes 580 rather than 480 or 720.
    QTest::newRow("fora da grade anda em passos inteiros")
        << QList<NotaPianoRoll>{{100, 240, 60, 1}} << QPointF(33, 0) << QList<NotaPianoRoll>{{580, 240, 60, 1}};
    // 8 px are 120 ticks, exactly half a step, and 9 px are half a row. Both round away from zero,
    // so the next row gives the mirror image and 7 px with 8 px give no change.
    QTest::newRow("meio passo arredonda para longe do zero")
        << QList<NotaPianoRoll>{{960, 240, 60, 1}} << QPointF(8, 9) << QList<NotaPianoRoll>{{1200, 240, 59, 1}};
    QTest::newRow("meio passo para trás")
        << QList<NotaPianoRoll>{{960, 240, 60, 1}} << QPointF(-8, -9) << QList<NotaPianoRoll>{{720, 240, 61, 1}};
    QTest::newRow("menos de meio passo")
        << QList<NotaPianoRoll>{{960, 240, 60, 1}} << QPointF(7, 8) << QList<NotaPianoRoll>{{960, 240, 60, 1}};
}

void TstGradePianoRoll::arrasteLimitado()
{
    QFETCH(QList<NotaPianoRoll>, notas);
    QFETCH(QPointF, deslocamento);
    QFETCH(QList<NotaPianoRoll>, esperado);

    auto grade = criarGrade(clipeCom(notas));
    QVERIFY(grade);
    // Scrolling has to come before the note's position is read, since the point returned by meioDa
    // is in viewport coordinates. The last note is the one pressed, so it is the one brought into
    // view.
    mostrarNota(grade.get(), notas.last().nota);
    tecla(grade.get(), QKeySequence::SelectAll);
    const QPointF inicio = meioDa(grade.get(), int(notas.size() - 1));
    pressionar(grade.get(), inicio);
    QVERIFY(grade->arrastando());
    // Um passo intermediário: o resultado vem do instantâneo, não do último passo.
    arrastarPara(grade.get(), inicio + deslocamento * 0.5 + QPointF(3, 3));
    arrastarPara(grade.get(), inicio + deslocamento);
    soltar(grade.get(), inicio + deslocamento);
    QCOMPARE(grade->notas(), esperado);
}

void TstGradePianoRoll::duracao_data()
{
    QTest::addColumn<NotaPianoRoll>("nota");
    QTest::addColumn<bool>("pelaBorda");
    QTest::addColumn<double>("dx");
    QTest::addColumn<NotaPianoRoll>("esperado");

    // The minimum length is the grid step or the note's own length, whichever is smaller. The 120
    // tick note therefore stays at 120, while the 960 one in the next row stops at 240.
    QTest::newRow("120 com grade 240 não encolhe")
        << NotaPianoRoll{960, 120, 60, 1} << true << -500.0 << NotaPianoRoll{960, 120, 60, 1};
    QTest::newRow("960 encolhe até 240")
        << NotaPianoRoll{960, 960, 60, 1} << true << -500.0 << NotaPianoRoll{960, 240, 60, 1};
    // 500 px would add 7500 ticks, but only 30720 - 30000 = 720 fit between the start and the clip
    // end.
    QTest::newRow("cresce até o fim do clipe")
        << NotaPianoRoll{30000, 480, 60, 1} << true << 500.0 << NotaPianoRoll{30000, 720, 60, 1};
    QTest::newRow("cresce um passo")
        << NotaPianoRoll{960, 240, 60, 1} << true << 16.0 << NotaPianoRoll{960, 480, 60, 1};
    // Com menos compassos, a nota que passa do fim volta a terminar nele no primeiro movimento.
    QTest::newRow("movida volta para dentro")
        << NotaPianoRoll{30000, 1440, 60, 1} << false << 1.0 << NotaPianoRoll{29280, 1440, 60, 1};
    QTest::newRow("redimensionada encolhe até o fim")
        << NotaPianoRoll{30000, 1440, 60, 1} << true << 1.0 << NotaPianoRoll{30000, 720, 60, 1};
    // From 30600 only 120 ticks are left, less than the 240 minimum, so the two limits cannot both
    // hold and the length of 300 is left alone.
    QTest::newRow("redimensionada sem espaço fica")
        << NotaPianoRoll{30600, 300, 60, 1} << true << -100.0 << NotaPianoRoll{30600, 300, 60, 1};
}

void TstGradePianoRoll::duracao()
{
    QFETCH(NotaPianoRoll, nota);
    QFETCH(bool, pelaBorda);
    QFETCH(double, dx);
    QFETCH(NotaPianoRoll, esperado);

    auto grade = criarGrade(clipeCom({nota}));
    QVERIFY(grade);
    // The grabbed point decides the gesture: the right edge resizes and the middle moves. The
    // cursor shape checked below tells which one the press started.
    const QPointF inicio = pelaBorda ? bordaDa(grade.get(), 0) : meioDa(grade.get(), 0);
    pressionar(grade.get(), inicio);
    QVERIFY(grade->arrastando());
    QCOMPARE(grade->viewport()->cursor().shape(), pelaBorda ? Qt::SizeHorCursor : Qt::ArrowCursor);
    arrastarPara(grade.get(), inicio + QPointF(dx, 0));
    soltar(grade.get(), inicio + QPointF(dx, 0));
    QCOMPARE(grade->notas(), QList<NotaPianoRoll>{esperado});
}

void TstGradePianoRoll::cursorSobreAlca_data()
{
    QTest::addColumn<double>("antesDaBorda");
    QTest::addColumn<bool>("alca");
    // The handle covers the last 6 px inside the note, with 6 included and 7 excluded. A negative
    // distance is a point to the right of the edge.
    QTest::newRow("1 px da borda") << 1.0 << true;
    QTest::newRow("6 px da borda") << 6.0 << true;
    QTest::newRow("7 px da borda") << 7.0 << false;
    QTest::newRow("fora da nota") << -3.0 << false;
}

void TstGradePianoRoll::cursorSobreAlca()
{
    QFETCH(double, antesDaBorda);
    QFETCH(bool, alca);
    auto grade = criarGrade(clipeCom({{960, 480, 60, 1}}));
    QVERIFY(grade);
    const QRectF r = grade->retanguloNota(grade->notas().first());
    // Primeiro sobre a alça, para que "sem alça" tenha de desfazer o cursor.
    enviarMouse(grade.get(), QEvent::MouseMove, QPointF(r.right() - 1, r.center().y()), Qt::NoButton, Qt::NoButton);
    QCOMPARE(grade->viewport()->cursor().shape(), Qt::SizeHorCursor);
    enviarMouse(grade.get(), QEvent::MouseMove, QPointF(r.right() - antesDaBorda, r.center().y()), Qt::NoButton,
                Qt::NoButton);
    // Asks whether the viewport has a cursor of its own rather than comparing shapes: once unset,
    // the shape would come from the parent and say nothing about the handle.
    QCOMPARE(grade->viewport()->testAttribute(Qt::WA_SetCursor), alca);
    if (alca)
        QCOMPARE(grade->viewport()->cursor().shape(), Qt::SizeHorCursor);
}

void TstGradePianoRoll::barrasDeRolagem_data()
{
    QTest::addColumn<QList<NotaPianoRoll>>("notas");
    QTest::addColumn<int>("larguraConteudo");    // px da linha do tempo com 8 compassos
    QTest::addColumn<int>("larguraUmCompasso");  // e com 1
    QTest::newRow("sem notas: o fim do clipe") << QList<NotaPianoRoll>{} << 2048 << 256;
    QTest::newRow("nota dentro") << QList<NotaPianoRoll>{{0, 960, 60, 1}} << 2048 << 256;
    // A note beyond the bars extends the content: (11 * 3840 + 960) / 15 = 2880 px, the same for
    // one bar or eight. The next row ends at 30728 / 15 = 2048.53, which becomes 2049.
    QTest::newRow("nota no compasso 12") << QList<NotaPianoRoll>{{11 * 3840, 960, 60, 1}} << 2880 << 2880;
    QTest::newRow("arredonda o fim") << QList<NotaPianoRoll>{{30720, 8, 60, 1}} << 2049 << 2049;
}

void TstGradePianoRoll::barrasDeRolagem()
{
    QFETCH(QList<NotaPianoRoll>, notas);
    QFETCH(int, larguraConteudo);
    QFETCH(int, larguraUmCompasso);
    auto grade = criarGrade(clipeCom(notas), QStringLiteral("4/4"), QSize(800, 500));
    QVERIFY(grade);
    // Limits are computed from the real viewport, because the scroll bars and the frame take part
    // of the 800 x 500.
    const QSize vista = grade->viewport()->size();
    QCOMPARE(grade->horizontalScrollBar()->maximum(), larguraConteudo - vista.width() + 64);
    QCOMPARE(grade->horizontalScrollBar()->pageStep(), vista.width() - 64);
    // 1610 is the 26 px ruler plus 88 rows of 18 px, for notes 21 to 108. The initial 576 is 32
    // rows, which puts note 76 at the top.
    QCOMPARE(grade->verticalScrollBar()->maximum(), 1610 - vista.height());
    QCOMPARE(grade->verticalScrollBar()->pageStep(), vista.height() - 26);
    QCOMPARE(grade->verticalScrollBar()->value(), 576);

    // Menos compassos não cortam a rolagem aquém das notas; maior que tudo, zera.
    grade->compassos = 1;
    // Writing the compassos field alone does not prompt the bars here, so the test asks for the
    // update. With one bar and no notes, 256 + 64 is narrower than the view and the maximum is 0,
    // not negative.
    grade->atualizarBarrasRolagem();
    QCOMPARE(grade->horizontalScrollBar()->maximum(),
             std::max(0, larguraUmCompasso - grade->viewport()->width() + 64));
}

void TstGradePianoRoll::excluir()
{
    auto grade = criarGrade(clipeCom({{0, 240, 60, 1}, {480, 240, 61, 2}, {960, 240, 62, 3}, {1440, 240, 63, 4}}));
    QVERIFY(grade);
    mostrarNota(grade.get(), 60);
    clicar(grade.get(), meioDa(grade.get(), 0));
    clicar(grade.get(), meioDa(grade.get(), 2), Qt::ControlModifier);
    clicar(grade.get(), meioDa(grade.get(), 3), Qt::ControlModifier);
    // The selected indices 0, 2 and 3 are not contiguous. Removing them upwards without adjusting
    // would make index 2 name another note, so the single survivor shows that the original
    // positions were honoured.
    QTest::keyClick(grade.get(), Qt::Key_Delete);
    QCOMPARE(grade->notas(), (QList<NotaPianoRoll>{{480, 240, 61, 2}}));
    QVERIFY(grade->selecao().isEmpty());

    clicar(grade.get(), meioDa(grade.get(), 0));
    QTest::keyClick(grade.get(), Qt::Key_Backspace);
    QVERIFY(grade->notas().isEmpty());

    // O botão direito tira a de cima (a última da lista) e limpa a seleção.
    grade = criarGrade(clipeCom({{0, 480, 60, 1}, {240, 480, 60, 2}, {1920, 240, 62, 3}}));
    QVERIFY(grade);
    clicar(grade.get(), meioDa(grade.get(), 2));
    // Tick 300 lies inside both notes on row 60, which cover 0 to 480 and 240 to 720.
    const QPointF sobrepostas = pontoEm(grade.get(), 300, 60);
    enviarMouse(grade.get(), QEvent::MouseButtonPress, sobrepostas, Qt::RightButton, Qt::RightButton);
    QCOMPARE(grade->notas(), (QList<NotaPianoRoll>{{0, 480, 60, 1}, {1920, 240, 62, 3}}));
    QVERIFY(grade->selecao().isEmpty());
    // Tick 3000 on this row is empty: a right press there removes nothing.
    enviarMouse(grade.get(), QEvent::MouseButtonPress, pontoEm(grade.get(), 3000, 60), Qt::RightButton,
                Qt::RightButton);
    QCOMPARE(grade->notas().size(), 2);
}

void TstGradePianoRoll::copiaVazia()
{
    auto grade = criarGrade(clipeCom({{0, 240, 60, 1}}));
    QVERIFY(grade);
    // The placeholder makes the check meaningful: copying with no selection must replace it with
    // an empty list, not leave the clipboard as it was.
    porNoClipboard("x");
    tecla(grade.get(), QKeySequence::Copy);
    QCOMPARE(doClipboard(), QByteArray("[]"));
    tecla(grade.get(), QKeySequence::Paste);
    QCOMPARE(grade->notas().size(), 1);
}

void TstGradePianoRoll::colagemNaAncora()
{
    auto grade = criarGrade(clipeCom({{100, 240, 60, 90}, {2000, 480, 64, 70}, {5000, 240, 108, 5}}));
    QVERIFY(grade);
    mostrarNota(grade.get(), 64);
    clicar(grade.get(), meioDa(grade.get(), 0));
    clicar(grade.get(), meioDa(grade.get(), 1), Qt::ControlModifier);
    tecla(grade.get(), QKeySequence::Copy);
    const QByteArray copiado = doClipboard();
    // QJsonObject keeps its keys sorted, so the exact bytes are predictable. The starts are copied
    // as they are; they become relative only when pasted.
    QCOMPARE(copiado, QByteArray(R"([{"duracao":240,"inicio":100,"nota":60,"velocidade":90},)"
                                 R"({"duracao":480,"inicio":2000,"nota":64,"velocidade":70}])"));

    // O clique em 3840 insere uma nota e ancora a colagem ali.
    clicar(grade.get(), pontoEm(grade.get(), 3840, 62));
    QCOMPARE(grade->notas().size(), 4);
    tecla(grade.get(), QKeySequence::Paste);
    QCOMPARE(grade->notas().size(), 6);
    // The earliest copied note goes to the anchor and the others keep their distance from it: 3840
    // + (2000 - 100) = 5740. Pasted notes are appended after the four existing ones and become the
    // selection.
    QCOMPARE(grade->notas().mid(4), (QList<NotaPianoRoll>{{3840, 240, 60, 90}, {5740, 480, 64, 70}}));
    QCOMPARE(grade->selecao(), (QSet<int>{4, 5}));
    // A lista devolvida guarda todas, a 108 inclusive, na ordem.
    QCOMPARE(grade->notasJson().size(), 6);
    QCOMPARE(grade->notasJson().at(2).toObject().value("nota").toInt(), 108);
}

void TstGradePianoRoll::colagemForjada_data()
{
    QTest::addColumn<QByteArray>("dados");
    QTest::addColumn<QList<NotaPianoRoll>>("coladas");

    const QByteArray uma = R"([{"inicio":480,"duracao":240,"nota":60,"velocidade":100}])";
    // Pads valid JSON with trailing spaces up to an exact size, so only the byte count separates
    // the two rows that use it: 2 * 1024 * 1024 bytes are accepted and one more is refused. The
    // size must not be smaller than the text itself.
    auto preenchida = [&](qsizetype tamanho) { return uma + QByteArray(tamanho - uma.size(), ' '); };
    const QList<NotaPianoRoll> nenhuma;
    QTest::newRow("objeto, não lista") << QByteArray(R"({"inicio":0,"duracao":240,"nota":60,"velocidade":100})")
                                       << nenhuma;
    QTest::newRow("JSON quebrado") << QByteArray(R"([{"inicio":0,)") << nenhuma;
    QTest::newRow("lista vazia") << QByteArray("[]") << nenhuma;
    QTest::newRow("nota como texto")
        << QByteArray(R"([{"inicio":0,"duracao":240,"nota":"60","velocidade":100}])") << nenhuma;
    QTest::newRow("velocidade 0") << QByteArray(R"([{"inicio":0,"duracao":240,"nota":60,"velocidade":0}])")
                                  << nenhuma;
    // A note with a malformed field, here a length of 0, rejects the whole paste. This differs
    // from well-formed notes out of range, which are dropped one by one in the last row.
    QTest::newRow("uma ruim derruba todas")
        << QByteArray(R"([{"inicio":0,"duracao":240,"nota":60,"velocidade":1},{"inicio":0,"duracao":0,"nota":60,"velocidade":1}])")
        << nenhuma;
    QTest::newRow("elemento que não é objeto") << QByteArray(R"([60])") << nenhuma;
    QTest::newRow("2097153 bytes") << preenchida(2097153) << nenhuma;
    QTest::newRow("2097152 bytes") << preenchida(2097152) << QList<NotaPianoRoll>{{0, 240, 60, 100}};
    // Offsets count from the earliest note of the whole list, even a dropped one: note 20 starts
    // at 0, so the kept 60 stays at 10 instead of moving to 0. 30000 + 960 passes 30720 and is
    // dropped, while 29000 + 1720 ends exactly there and stays.
    QTest::newRow("fora de 21..108 e além do fim caem")
        << QByteArray(R"([{"inicio":0,"duracao":240,"nota":20,"velocidade":1},)"
                      R"({"inicio":10,"duracao":240,"nota":60,"velocidade":2},)"
                      R"({"inicio":20,"duracao":240,"nota":109,"velocidade":3},)"
                      R"({"inicio":30000,"duracao":960,"nota":62,"velocidade":4},)"
                      R"({"inicio":29000,"duracao":1720,"nota":63,"velocidade":5}])")
        << QList<NotaPianoRoll>{{10, 240, 60, 2}, {29000, 1720, 63, 5}};
}

void TstGradePianoRoll::colagemForjada()
{
    QFETCH(QByteArray, dados);
    QFETCH(QList<NotaPianoRoll>, coladas);

    const NotaPianoRoll existente{960, 240, 70, 1};
    auto grade = criarGrade(clipeCom({existente}));
    QVERIFY(grade);
    mostrarNota(grade.get(), 70);
    clicar(grade.get(), meioDa(grade.get(), 0));
    // Set after the click so that the anchor is known: with 0, each expected start is the note's
    // distance from the earliest one in the data.
    grade->ancoraColagem = 0;
    porNoClipboard(dados);
    tecla(grade.get(), QKeySequence::Paste);

    QCOMPARE(grade->notas(), QList<NotaPianoRoll>{existente} + coladas);
    if (coladas.isEmpty()) {
        // Recusada por inteiro: nem a seleção muda.
        QCOMPARE(grade->selecao(), QSet<int>{0});
    } else {
        QSet<int> esperada;
        for (int i = 1; i <= coladas.size(); ++i)
            esperada.insert(i);
        QCOMPARE(grade->selecao(), esperada);
    }
}

void TstGradePianoRoll::selecionarTudoSoVisiveis()
{
    // Notas fora de 21..108 vêm de um clipe válido, mas não aparecem nem se selecionam.
    auto grade = criarGrade(clipeCom({{0, 240, 20, 1}, {0, 240, 21, 1}, {0, 240, 108, 1}, {0, 240, 127, 1}}));
    QVERIFY(grade);
    tecla(grade.get(), QKeySequence::SelectAll);
    QCOMPARE(grade->selecao(), (QSet<int>{1, 2}));
    QTest::keyClick(grade.get(), Qt::Key_Delete);
    // Deleting goes by the selection, so the notes outside the visible range survive and are still
    // returned by notasJson.
    QCOMPARE(grade->notas(), (QList<NotaPianoRoll>{{0, 240, 20, 1}, {0, 240, 127, 1}}));
    QCOMPARE(grade->notasJson().size(), 2);
}

void TstGradePianoRoll::pintura()
{
    // Com a rolagem inicial (576) a nota 60 fica em y 314 e a 61 em 296.
    auto grade = criarGrade(clipeCom({{960, 480, 60, 99}, {1920, 240, 60, 7}, {3840, 480, 62, 55}}));
    QVERIFY(grade);
    clicar(grade.get(), meioDa(grade.get(), 2));
    // 7687 / 15 is 512.47. The result is also the position of the third bar line, so the probe
    // there shows that the playback cursor is painted over it.
    grade->posicaoReproducao = 7680 + 7; // arredonda para x 512 + 64
    grade->viewport()->update();
    const QImage imagem = grade->viewport()->grab().toImage();

    struct Sonda {
        QPoint ponto;
        const char* cor;
        const char* oque;
    };
    // Points are viewport coordinates. The first note starts at x 64 + 960 / 15 = 128 and is 32 px
    // wide; the selected one starts at x 320, two rows higher at y 278. x 1000 falls between two
    // grid lines, so those probes see only the row background.
    const Sonda sondas[] = {
        {{10, 10}, "#383f49", "canto"},
        {{1000, 10}, "#383f49", "régua"},
        {{10, 300}, "#202329", "tecla preta (61)"},
        {{5, 320}, "#cbd2db", "tecla branca (60)"},
        {{1000, 300}, "#25282e", "linha de tecla preta"},
        {{1000, 320}, "#30343b", "linha de tecla branca"},
        {{1000, 314}, "#17191d", "divisa das linhas"},
        {{63, 320}, "#17191d", "borda do teclado"},
        {{64 + 256, 320}, "#78818d", "linha de compasso"},
        {{64 + 16 * 21, 320}, "#414751", "linha da grade"},
        {{64 + 512, 320}, "#f6ab3c", "cursor de reprodução"},
        {{64 + 64 + 28, 318}, "#2475D8", "nota"},
        {{64 + 256 + 28, 286}, "#55D6A0", "nota selecionada"},
        {{64 + 64 + 10, 315}, "#2475D8", "contorno da nota"},
    };
    for (const Sonda& sonda : sondas) {
        QColor esperada(QString::fromLatin1(sonda.cor));
        // Wrapping one side in QByteArray compares the text; two plain char pointers would compare
        // addresses.
        if (QByteArray(sonda.oque) == "contorno da nota")
            esperada = esperada.lighter(130);
        const QColor lida = imagem.pixelColor(sonda.ponto);
        if (!corProxima(lida, esperada, 6))
            QFAIL(qPrintable(QStringLiteral("%1: %2 em vez de %3").arg(sonda.oque, lida.name(), esperada.name())));
    }
    // Velocidade escrita só nas notas com mais de 27 px.
    const QColor corTexto("#202329");
    // Looks for any pixel close to the text colour. The tolerance of 40 is wide because
    // antialiased glyph edges blend with the note's fill.
    auto temTexto = [&](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (corProxima(imagem.pixelColor(x, y), corTexto, 40))
                    return true;
        return false;
    };
    // The first note is 32 px wide and shows its velocity; the second, 240 / 15 = 16 px wide, must
    // not. Both areas stay inside the outline.
    QVERIFY(temTexto(QRect(64 + 64 + 3, 316, 25, 14)));
    QVERIFY(!temTexto(QRect(64 + 128 + 1, 316, 14, 14)));
}

void TstGradePianoRoll::rotulosEregua()
{
    auto grade = criarGrade(ClipeMidi::padrao());
    QVERIFY(grade);
    const QImage imagem = grade->viewport()->grab().toImage();
    const QFont fonte = grade->viewport()->font();

    // C4 na tecla da nota 60 (y 314), alinhado à direita, na cor da divisa.
    QImage c4(63, 17, QImage::Format_RGB32);
    c4.fill(QColor("#cbd2db"));
    {
        // The inner block ends the painter before the image is read. Using the viewport's font
        // keeps the comparison independent of which fonts are installed.
        QPainter p(&c4);
        p.setFont(fonte);
        p.setPen(QColor("#17191d"));
        p.drawText(QRect(3, -1, 58, 18), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("C4"));
    }
    QVERIFY(igualAReferencia(imagem, QPoint(0, 315), c4));
    // Guards against an empty match: if the font drew nothing, the reference and the key would
    // both be blank and the comparison above would still pass.
    QVERIFY(!uniforme(imagem, QRect(3, 315, 58, 17), QColor("#cbd2db")));
    // A 61 é preta: sem rótulo.
    QVERIFY(uniforme(imagem, QRect(0, 297, 63, 17), QColor("#202329")));

    // Régua de 8 compassos: 1 a 9, o 9 na linha de fechamento, nada depois.
    for (int j = 0; j <= 8; ++j) {
        QImage numero(60, 26, QImage::Format_RGB32);
        numero.fill(QColor("#383f49"));
        {
            QPainter p(&numero);
            p.setFont(fonte);
            p.setPen(QColor("#eeeeee"));
            p.drawText(QPointF(4, 18), QString::number(j + 1));
        }
        QVERIFY2(igualAReferencia(imagem, QPoint(64 + 256 * j, 0), numero), qPrintable(QString::number(j + 1)));
        QVERIFY(!uniforme(imagem, QRect(64 + 256 * j, 0, 60, 26), QColor("#383f49")));
    }
    // The 40 px margin leaves room for the closing 9, which starts 4 px after the last bar line.
    QVERIFY(uniforme(imagem, QRect(64 + 2048 + 40, 0, imagem.width() - 64 - 2048 - 40, 26), QColor("#383f49")));
}

void TstGradePianoRoll::arrasteInterrompido_data()
{
    QTest::addColumn<QList<int>>("selecionar");
    QTest::addColumn<int>("pressionada");
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QList<NotaPianoRoll>>("esperado");

    const NotaPianoRoll a{0, 240, 60, 1};
    const NotaPianoRoll b{960, 240, 62, 2};
    const NotaPianoRoll c{1920, 240, 64, 3};
    // Pressing the note at 1920 also anchors the paste there, so the pasted starts 0 and 480
    // become 1920 and 2400.
    QTest::newRow("colar") << QList<int>{0, 1, 2} << 2 << "colar"
                           << QList<NotaPianoRoll>{a, b, c, {1920, 240, 70, 4}, {2400, 240, 72, 5}};
    QTest::newRow("excluir e selecionar tudo") << QList<int>{0, 2} << 2 << "excluir" << QList<NotaPianoRoll>{b};
    // Removing note 0 shifts the list: the pressed index 2 is now past the end of a two-note list.
    // Selecting everything afterwards gives the held button a full selection that it must not
    // move.
    QTest::newRow("botão direito e selecionar tudo") << QList<int>{2} << 2 << "direito" << QList<NotaPianoRoll>{b, c};
    QTest::newRow("selecionar tudo") << QList<int>{0} << 0 << "tudo" << QList<NotaPianoRoll>{a, b, c};
}

void TstGradePianoRoll::arrasteInterrompido()
{
    QFETCH(QList<int>, selecionar);
    QFETCH(int, pressionada);
    QFETCH(QString, acao);
    QFETCH(QList<NotaPianoRoll>, esperado);

    auto grade = criarGrade(clipeCom({{0, 240, 60, 1}, {960, 240, 62, 2}, {1920, 240, 64, 3}}));
    QVERIFY(grade);
    // The selection starts empty and each index appears once, so every Ctrl click adds its note.
    for (int indice : selecionar)
        clicar(grade.get(), meioDa(grade.get(), indice), Qt::ControlModifier);
    const QPointF inicio = meioDa(grade.get(), pressionada);
    pressionar(grade.get(), inicio);
    QVERIFY(grade->arrastando());

    if (acao == "colar") {
        porNoClipboard(R"([{"inicio":0,"duracao":240,"nota":70,"velocidade":4},)"
                       R"({"inicio":480,"duracao":240,"nota":72,"velocidade":5}])");
        tecla(grade.get(), QKeySequence::Paste);
    } else if (acao == "excluir") {
        QTest::keyClick(grade.get(), Qt::Key_Delete);
        tecla(grade.get(), QKeySequence::SelectAll);
    } else if (acao == "direito") {
        // The button mask includes the left button because it is still held while the right one
        // goes down.
        enviarMouse(grade.get(), QEvent::MouseButtonPress, meioDa(grade.get(), 0), Qt::RightButton,
                    Qt::LeftButton | Qt::RightButton);
        tecla(grade.get(), QKeySequence::SelectAll);
    } else {
        tecla(grade.get(), QKeySequence::SelectAll);
    }

    // O botão esquerdo continua preso: os movimentos seguintes não mexem em nada.
    arrastarPara(grade.get(), inicio + QPointF(16, 0));
    // In a live drag this would move the selection by three steps, 720 ticks, and one semitone up,
    // so a leftover snapshot would show in the comparison.
    arrastarPara(grade.get(), inicio + QPointF(48, -18));
    QCOMPARE(grade->notas(), esperado);
    QVERIFY(!grade->arrastando());
    soltar(grade.get(), inicio + QPointF(48, -18));
    QCOMPARE(grade->notas(), esperado);

    // Um arraste novo volta a funcionar.
    const int ultima = int(grade->notas().size() - 1);
    const QPointF novo = meioDa(grade.get(), ultima);
    pressionar(grade.get(), novo);
    arrastarPara(grade.get(), novo + QPointF(16, 0));
    soltar(grade.get(), novo + QPointF(16, 0));
    // Only the last note is compared, since the cases leave different selections and other notes
    // may move along with it. One step of 16 px must add exactly 240 ticks.
    QCOMPARE(grade->notas().at(ultima).inicio, esperado.last().inicio + 240);
}

// Generates main with the application object that widgets need. Because the Q_OBJECT class lives
// in this source file, its moc output is included after the class definition.
QTEST_MAIN(TstGradePianoRoll)
#include "tst_grade_piano_roll.moc"
