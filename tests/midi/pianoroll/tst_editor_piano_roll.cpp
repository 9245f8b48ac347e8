// Diálogo do piano roll de verdade, offscreen: controles e seus dados, ligações
// com a grade, clipe devolvido, velocidade da nota clicada, arraste da caixa de
// velocidade, linha de aviso e cursor de reprodução.

#include "NotasTeste.h"

#include "midi/ClipeMidi.h"
#include "midi/pianoroll/EditorPianoRoll.h"
#include "midi/pianoroll/VelocidadeArrastavel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Returns null when the window does not become active, so each caller checks the pointer before
// using it. Activation matters to the tests that depend on keyboard focus.
std::unique_ptr<EditorPianoRoll> abrir(const QJsonObject& clipe, const QString& compasso = QStringLiteral("4/4"))
{
    auto editor = std::make_unique<EditorPianoRoll>(clipe, compasso);
    editor->show();
    editor->activateWindow();
    if (!QTest::qWaitForWindowActive(editor.get()))
        return nullptr;
    return editor;
}

// Os QSpinBox na ordem da linha de controles: canal, compassos, velocidade.
QList<QSpinBox*> caixas(EditorPianoRoll* editor)
{
    // Also finds the velocity box, which is itself a QSpinBox. The tests index this list, so the
    // order in which the dialog's children are found is part of what they rely on.
    return editor->findChildren<QSpinBox*>();
}

// Index 0 is the grid step and index 1 the length of new notes.
QList<QComboBox*> listas(EditorPianoRoll* editor)
{
    return editor->findChildren<QComboBox*>();
}

VelocidadeArrastavel* velocidade(EditorPianoRoll* editor)
{
    return editor->findChild<VelocidadeArrastavel*>();
}

// Matches the whole text exactly and gives null when no label has it.
QLabel* rotulo(EditorPianoRoll* editor, const QString& texto)
{
    for (QLabel* l : editor->findChildren<QLabel*>()) {
        if (l->text() == texto)
            return l;
    }
    return nullptr;
}

// Evento de mouse no campo de texto da caixa, com posição global explícita.
void mouseNoCampo(QLineEdit* campo, QEvent::Type tipo, double yGlobal, Qt::MouseButton botao,
                  Qt::MouseButtons botoes)
{
    // The local point stays the same in every event and only the global y changes, so a drag made
    // with this helper is visible only through the global position.
    const QPointF local(10, 5);
    QMouseEvent evento(tipo, local, QPointF(200, yGlobal), botao, botoes, Qt::NoModifier);
    QApplication::sendEvent(campo, &evento);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test builds its own editor, so none depends on what another left
// behind.
class TstEditorPianoRoll : public QObject {
    Q_OBJECT

private slots:
    void controles();
    void ligacoesComAGrade();
    void menosCompassosMantemNotas();
    void notaAlemDosCompassos();
    void clipeDevolvido_data();
    void clipeDevolvido();
    void velocidadeDaNotaClicada();
    void arrasteDaVelocidade_data();
    void arrasteDaVelocidade();
    void arrasteSemBotaoESaidaDeFoco();
    void aviso();
    void posicaoDeReproducao();
};

// Checks the dialog's initial state before it is shown; only the height check at the end needs a
// visible window.
void TstEditorPianoRoll::controles()
{
    EditorPianoRoll editor(clipeCom({}, 12, 3), QStringLiteral("3/4"));
    QCOMPARE(editor.windowTitle(), QStringLiteral("Piano Roll MIDI"));
    QCOMPARE(editor.size(), QSize(1000, 650));
    const QIcon icone = editor.windowIcon();
    QVERIFY(!icone.isNull());
    QCOMPARE(icone.pixmap(64).toImage().size(), QSize(64, 64));
    // Three beats of 960 ticks make the 2880 of a 3/4 bar.
    QCOMPARE(editor.grade()->ticksPorCompasso(), 2880);

    for (const char* texto : {"Canal MIDI", "Compassos", "Grade", "Nota", "Velocidade"})
        QVERIFY2(rotulo(&editor, QString::fromUtf8(texto)), texto);

    const QList<QSpinBox*> spins = caixas(&editor);
    QCOMPARE(spins.size(), 3);
    QCOMPARE(spins[0]->minimum(), 1);
    QCOMPARE(spins[0]->maximum(), 16);
    QCOMPARE(spins[0]->value(), 3);
    QCOMPARE(spins[1]->minimum(), 1);
    QCOMPARE(spins[1]->maximum(), 256);
    QCOMPARE(spins[1]->value(), 12);
    // Compares pointers: the third spin box must be the draggable one itself, not just a box with
    // the same range.
    QCOMPARE(spins[2], velocidade(&editor));
    QCOMPARE(spins[2]->minimum(), 1);
    QCOMPARE(spins[2]->maximum(), 127);
    QCOMPARE(spins[2]->value(), 100);
    QCOMPARE(spins[2]->toolTip(),
             QStringLiteral("Arraste para cima para aumentar ou para baixo para diminuir. Clique para digitar."));
    // The inner text field has a cursor of its own, so the shape is checked there and not on the
    // spin box.
    QCOMPARE(spins[2]->findChild<QLineEdit*>()->cursor().shape(), Qt::SizeVerCursor);

    const QList<QComboBox*> combos = listas(&editor);
    QCOMPARE(combos.size(), 2);
    const QStringList divisoes{"1/4", "1/8", "1/16", "1/32"};
    const QList<int> passos{960, 480, 240, 120};
    QCOMPARE(combos[0]->count(), 4);
    // One entry more than the grid list: the first, with data 0, means that new notes follow the
    // grid. The divisions therefore sit one index later here, which is why the loop below uses i +
    // 1.
    QCOMPARE(combos[1]->count(), 5);
    QCOMPARE(combos[1]->itemText(0), QStringLiteral("Igual à grade"));
    QCOMPARE(combos[1]->itemData(0).toInt(), 0);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(combos[0]->itemText(i), divisoes[i]);
        QCOMPARE(combos[0]->itemData(i).toInt(), passos[i]);
        QCOMPARE(combos[1]->itemText(i + 1), divisoes[i]);
        QCOMPARE(combos[1]->itemData(i + 1).toInt(), passos[i]);
    }
    QCOMPARE(combos[0]->currentText(), QStringLiteral("1/16"));
    QCOMPARE(combos[1]->currentIndex(), 0);
    QCOMPARE(combos[1]->toolTip(), QStringLiteral("Duração das novas notas"));
    // The grid's own fields must agree with the initial choices: 1/16 is 240 ticks, and 0 stands
    // for the same length as the grid.
    QCOMPARE(editor.grade()->grade, 240);
    QCOMPARE(editor.grade()->duracaoNovasNotas, 0);

    QLabel* dicas = rotulo(&editor, QStringLiteral("Clique: inserir · Arraste: mover · Borda direita: duração · "
                                                   "Ctrl+clique: seleção múltipla · Delete/clique direito: excluir · "
                                                   "Ctrl+C/V: copiar/colar"));
    QVERIFY(dicas);
    QVERIFY(dicas->wordWrap());

    auto* botoes = editor.findChild<QDialogButtonBox*>();
    QVERIFY(botoes);
    QCOMPARE(botoes->button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));
    QCOMPARE(botoes->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));

    // A grade fica com toda a altura que sobra.
    editor.show();
    // The layout gives the grid its final height only when the window is shown, so measuring
    // earlier would not be reliable.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QVERIFY(editor.grade()->height() > 400);
}

// Changes each control and checks the effect on the grid or on the pre-listen signal, whose
// arguments are note, velocity and channel.
void TstEditorPianoRoll::ligacoesComAGrade()
{
    auto editor = abrir(ClipeMidi::padrao());
    QVERIFY(editor);
    GradePianoRoll* grade = editor->grade();
    QSignalSpy preEscuta(editor.get(), &EditorPianoRoll::notaPreEscuta);
    caixas(editor.get())[0]->setValue(7);

    listas(editor.get())[0]->setCurrentIndex(0);
    QCOMPARE(grade->grade, 960);
    // Index 2 is 1/8, because index 0 is the entry that follows the grid; hence 480 ticks.
    listas(editor.get())[1]->setCurrentIndex(2);
    QCOMPARE(grade->duracaoNovasNotas, 480);

    // Tecla do teclado: pré-escuta com o canal da caixa, sem inserir.
    clicar(grade, QPointF(20, 26 + 1));
    // x 20 falls in the keyboard column, which is 64 px wide, and y 27 in the row of note 76, so
    // the click sounds the key and leaves the clip empty.
    QVERIFY(grade->notas().isEmpty());
    QCOMPARE(preEscuta.size(), 1);
    QCOMPARE(preEscuta.at(0), (QVariantList{76, 100, 7}));

    // Nota nova: no passo da grade (960), com a duração da caixa de nota e a velocidade da caixa.
    velocidade(editor.get())->setValue(64);
    // At 15 ticks per pixel, 70 px past the keyboard is tick 1050, which goes back to 960 on the
    // 960 grid. Rows are 18 px high, so one row further down is note 75.
    clicar(grade, QPointF(64 + 70, 26 + 18 + 1));
    QCOMPARE(grade->notas(), (QList<NotaPianoRoll>{{960, 480, 75, 64}}));
    QCOMPARE(preEscuta.last(), (QVariantList{75, 64, 7}));

    caixas(editor.get())[0]->setValue(16);
    clicar(grade, meioDa(grade, 0));
    // Clicking an existing note sounds it with its own velocity but with the channel the box holds
    // now, 16 instead of 7.
    QCOMPARE(preEscuta.last(), (QVariantList{75, 64, 16}));
}

// Reducing the number of bars must hide no data: notes past the new end stay in the grid and in
// the returned clip.
void TstEditorPianoRoll::menosCompassosMantemNotas()
{
    // 6 * 3840 is tick 23040, the start of the seventh 4/4 bar, well past the two bars set below.
    const QList<NotaPianoRoll> notas{{0, 960, 60, 100}, {6 * 3840, 960, 62, 90}};
    auto editor = abrir(clipeCom(notas));
    QVERIFY(editor);
    GradePianoRoll* grade = editor->grade();
    caixas(editor.get())[1]->setValue(2);
    QCOMPARE(grade->compassos, 2);
    QCOMPARE(grade->notas(), notas);
    QCOMPARE(editor->clipeJson().value("notas").toArray(), clipeCom(notas).value("notas").toArray());
    QCOMPARE(editor->clipeJson().value("compassos").toInt(), 2);

    // O novo fim (7680) limita a inserção.
    clicar(grade, pontoEm(grade, 7680, 64));
    // Two bars end at 2 * 3840 = 7680, and a click exactly on that tick inserts nothing.
    QCOMPARE(grade->notas().size(), 2);
    // 7440 is the last 1/16 step before the end, 7680 - 240, so a note still fits there.
    clicar(grade, pontoEm(grade, 7440, 64));
    QCOMPARE(grade->notas().size(), 3);
    // A rolagem ainda alcança o fim da nota do compasso 7.
    const int fimNotas = (6 * 3840 + 960) / 15;
    // The last note ends at tick 24000, or 1600 px, while two bars take only 512 px, so the note
    // sets the range. The 64 is the keyboard column, and the maximum is 0 when everything already
    // fits.
    QCOMPARE(grade->horizontalScrollBar()->maximum(), std::max(0, fimNotas - grade->viewport()->width() + 64));
}

// A clip may arrive with a note beyond its own bar count. The count stays at 8, yet the scroll
// range has to reach the note in bar 12.
void TstEditorPianoRoll::notaAlemDosCompassos()
{
    const NotaPianoRoll compasso12{11 * 3840, 960, 60, 100};
    auto editor = abrir(clipeCom({compasso12}, 8));
    QVERIFY(editor);
    QCOMPARE(caixas(editor.get())[1]->value(), 8);
    GradePianoRoll* grade = editor->grade();
    QScrollBar* barra = grade->horizontalScrollBar();
    QCOMPARE(barra->maximum(), (11 * 3840 + 960) / 15 - grade->viewport()->width() + 64);
    barra->setValue(barra->maximum());
    // With the bar at its maximum the whole note must be in view; toAlignedRect rounds outwards,
    // so a partly covered pixel counts as well.
    QVERIFY(grade->viewport()->rect().contains(grade->retanguloNota(compasso12).toAlignedRect()));
}

void TstEditorPianoRoll::clipeDevolvido_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<int>("resultado");
    QTest::newRow("Salvar") << "Salvar" << int(QDialog::Accepted);
    QTest::newRow("Cancelar") << "Cancelar" << int(QDialog::Rejected);
    QTest::newRow("Esc") << "Esc" << int(QDialog::Rejected);
}

// The clip carries the edited channel after every way of closing, cancelling included. Whoever
// opens the dialog has to look at result() to know whether to keep it.
void TstEditorPianoRoll::clipeDevolvido()
{
    QFETCH(QString, como);
    QFETCH(int, resultado);
    const QList<NotaPianoRoll> notas{{0, 960, 60, 100}, {1920, 240, 108, 1}};
    auto editor = abrir(clipeCom(notas, 8, 1));
    QVERIFY(editor);
    caixas(editor.get())[0]->setValue(5);

    if (como == "Esc") {
        QTest::keyClick(editor.get(), Qt::Key_Escape);
    } else {
        auto* botoes = editor->findChild<QDialogButtonBox*>();
        const auto papel = como == "Salvar" ? QDialogButtonBox::Save : QDialogButtonBox::Cancel;
        // The button is found by its standard role, so this step does not depend on the translated
        // label.
        QTest::mouseClick(botoes->button(papel), Qt::LeftButton);
    }
    QCOMPARE(editor->result(), resultado);
    QVERIFY(!editor->isVisible());
    const QJsonObject clipe = editor->clipeJson();
    // Comparing the whole object also proves that notes and bar count came through unchanged, with
    // the channel moving from 1 to 5.
    QCOMPARE(clipe, clipeCom(notas, 8, 5));
    QVERIFY(validarClipeMidi(clipe));
}

// Clicking a note loads its velocity into the box, while changing the box writes to the selected
// notes. The test keeps these two directions apart.
void TstEditorPianoRoll::velocidadeDaNotaClicada()
{
    auto editor = abrir(clipeCom({{0, 960, 60, 50}, {1920, 960, 62, 90}}));
    QVERIFY(editor);
    GradePianoRoll* grade = editor->grade();
    VelocidadeArrastavel* caixa = velocidade(editor.get());
    QTest::keyClick(grade, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grade->selecao(), (QSet<int>{0, 1}));

    clicar(grade, meioDa(grade, 0));
    QCOMPARE(caixa->value(), 50);
    QCOMPARE(grade->velocidadeAtual, 50);
    // The click on a note that is already selected must keep the multiple selection, or the group
    // change further down would reach one note only.
    QCOMPARE(grade->selecao(), (QSet<int>{0, 1}));
    QCOMPARE(grade->notas().at(0).velocidade, 50);
    // If loading 50 into the box were treated as an edit, this selected note would also become 50.
    QCOMPARE(grade->notas().at(1).velocidade, 90);

    // Girar a caixa depois vale para todas as selecionadas e para as novas.
    caixa->setValue(70);
    QCOMPARE(grade->notas().at(0).velocidade, 70);
    QCOMPARE(grade->notas().at(1).velocidade, 70);
    QCOMPARE(grade->velocidadeAtual, 70);
}

// Each row starts from velocity 100 and lists successive offsets from the press point, not from
// the previous move.
void TstEditorPianoRoll::arrasteDaVelocidade_data()
{
    QTest::addColumn<QList<double>>("passos"); // deslocamentos de y, para cima negativo
    QTest::addColumn<int>("valor");
    QTest::addColumn<bool>("textoSelecionado");
    // Three pixels are worth one step, so 30 px up adds 10.
    QTest::newRow("30 px para cima") << QList<double>{-10, -30} << 110 << false;
    // 400 px would take off about 133, so the value stops at the minimum.
    QTest::newRow("400 px para baixo para no 1") << QList<double>{100, 400} << 1 << false;
    QTest::newRow("400 px para cima para no 127") << QList<double>{-400} << 127 << false;
    // Three pixels are still a click: the value stays and the text is selected for typing. The
    // next row shows that 5 px already drag.
    QTest::newRow("clique de 3 px seleciona o texto") << QList<double>{-3} << 100 << true;
    // 5 / 3 is about 1.67, which rounds to 2 steps.
    QTest::newRow("arredonda ao mais próximo") << QList<double>{-5} << 102 << false;
    QTest::newRow("arredonda ao mais próximo para baixo") << QList<double>{5} << 98 << false;
    // Uma vez começado, o arraste segue mesmo de volta para perto do clique.
    QTest::newRow("volta para perto do clique") << QList<double>{-9, -2} << 101 << false;
}

void TstEditorPianoRoll::arrasteDaVelocidade()
{
    QFETCH(QList<double>, passos);
    QFETCH(int, valor);
    QFETCH(bool, textoSelecionado);
    auto editor = abrir(ClipeMidi::padrao());
    QVERIFY(editor);
    VelocidadeArrastavel* caixa = velocidade(editor.get());
    auto* campo = caixa->findChild<QLineEdit*>();
    QSignalSpy mudancas(caixa, &QSpinBox::valueChanged);

    const double y0 = 500;
    mouseNoCampo(campo, QEvent::MouseButtonPress, y0, Qt::LeftButton, Qt::LeftButton);
    // The press is sent straight to the inner field, yet the spin box must end up with the focus.
    QVERIFY(caixa->hasFocus());
    for (double dy : passos)
        mouseNoCampo(campo, QEvent::MouseMove, y0 + dy, Qt::NoButton, Qt::LeftButton);
    mouseNoCampo(campo, QEvent::MouseButtonRelease, y0 + passos.last(), Qt::LeftButton, Qt::NoButton);

    QCOMPARE(caixa->value(), valor);
    QCOMPARE(campo->selectedText(), textoSelecionado ? QStringLiteral("100") : QString());
    // The box must announce a change exactly in the rows where the value leaves 100; a plain click
    // stays silent.
    QCOMPARE(mudancas.isEmpty(), valor == 100);
}

// Covers the ways a drag can end without a release event reaching the field.
void TstEditorPianoRoll::arrasteSemBotaoESaidaDeFoco()
{
    auto editor = abrir(ClipeMidi::padrao());
    QVERIFY(editor);
    VelocidadeArrastavel* caixa = velocidade(editor.get());
    auto* campo = caixa->findChild<QLineEdit*>();

    // O botão foi solto fora: o próximo movimento já não arrasta.
    mouseNoCampo(campo, QEvent::MouseButtonPress, 500, Qt::LeftButton, Qt::LeftButton);
    mouseNoCampo(campo, QEvent::MouseMove, 480, Qt::NoButton, Qt::NoButton);
    // The left button is reported again, but no new press came, so 60 px above the press point
    // must change nothing.
    mouseNoCampo(campo, QEvent::MouseMove, 440, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(caixa->value(), 100);

    // O texto digitado vale antes do arraste.
    campo->setText(QStringLiteral("40"));
    mouseNoCampo(campo, QEvent::MouseButtonPress, 500, Qt::LeftButton, Qt::LeftButton);
    // The press must pick up the typed 40 first, or a drag would start from the old 100.
    QCOMPARE(caixa->value(), 40);
    // Perder o foco desfaz a marca do botão.
    QFocusEvent saida(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(campo, &saida);
    // If the drag were still active, 60 px up would add 20 and give 60.
    mouseNoCampo(campo, QEvent::MouseMove, 440, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(caixa->value(), 40);
}

void TstEditorPianoRoll::aviso()
{
    auto editor = abrir(ClipeMidi::padrao());
    QVERIFY(editor);
    QLabel* linha = nullptr;
    for (QLabel* l : editor->findChildren<QLabel*>()) {
        // The warning label has no text to search for while it is hidden, so its style sheet
        // identifies it.
        if (l->styleSheet() == QStringLiteral("color: #e6b566;"))
            linha = l;
    }
    QVERIFY(linha);
    QVERIFY(linha->isHidden());
    QVERIFY(linha->wordWrap());

    editor->mostrarAviso(QStringLiteral("Desative o Mute da track para ouvir a pré-escuta."));
    QVERIFY(linha->isVisible());
    QCOMPARE(linha->text(), QStringLiteral("Desative o Mute da track para ouvir a pré-escuta."));
    // An empty message both hides the line and clears its text.
    editor->mostrarAviso(QString());
    QVERIFY(linha->isHidden());
    QVERIFY(linha->text().isEmpty());
}

void TstEditorPianoRoll::posicaoDeReproducao()
{
    auto editor = abrir(ClipeMidi::padrao());
    QVERIFY(editor);
    GradePianoRoll* grade = editor->grade();
    // -1 is the value before any position has been given.
    QCOMPARE(grade->posicaoReproducao, -1.0);
    editor->definirPosicaoReproducao(1920);
    QCOMPARE(grade->posicaoReproducao, 1920.0);
    for (double invalido : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()}) {
        // NaN and the infinities are ignored, so the last valid position stays.
        editor->definirPosicaoReproducao(invalido);
        QCOMPARE(grade->posicaoReproducao, 1920.0);
    }
    // O cursor está onde a posição diz: x 128 + 64 no viewport.
    const QImage imagem = grade->viewport()->grab().toImage();
    // 1920 ticks at 15 per pixel are 128 px, plus the 64 px keyboard column.
    QCOMPARE(imagem.pixelColor(64 + 128, 300), QColor("#f6ab3c"));

    editor->definirPosicaoReproducao(-5);
    const QImage semCursor = grade->viewport()->grab().toImage();
    // After a negative position the same pixel must no longer have the cursor's colour.
    QVERIFY(semCursor.pixelColor(64 + 128, 300) != QColor("#f6ab3c"));
}

// Supplies main with an application object, which the widgets need. The .moc include that follows
// is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstEditorPianoRoll)
#include "tst_editor_piano_roll.moc"
