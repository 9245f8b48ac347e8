// Editor de CUE com widgets de verdade (offscreen) e as guias dos recursos do programa:
// textos de ajuda, grade de botões de inserção, inserção no cursor e o resumo ao vivo.
#include "audio/AnaliseCue.h"
#include "audio/dialogos/EditorCue.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

namespace {

// Exercises the CUE editor through its real widgets: construction, the button grid, insertion at
// the cursor, the live summary and the ways of closing. The helpers in this namespace reach the
// inner widgets by object name or by type, so renaming or nesting those widgets differently breaks
// them. Clicks and keystrokes change the editor's text, and the tests then compare texto(), the
// summary label and, for inserted tokens, the result of interpretarCue. Each test builds its own
// EditorCue, so no state passes between them.
QPlainTextEdit* editorDe(EditorCue& e)
{
    return e.findChild<QPlainTextEdit*>(QStringLiteral("editorCue"));
}

QLabel* resumoDe(EditorCue& e)
{
    return e.findChild<QLabel*>(QStringLiteral("resumoCue"));
}

QGridLayout* gradeDe(EditorCue& e)
{
    return e.findChild<QScrollArea*>()->widget()->findChild<QGridLayout*>();
}

// Searches only inside the scroll area, so the Save and Cancel buttons can never match. The text
// must be identical: "Refrao" does not find "Refrao 2". Returns null when no button matches, which
// callers have to check before clicking.
QPushButton* botao(EditorCue& e, const QString& texto)
{
    for (QPushButton* b : e.findChild<QScrollArea*>()->widget()->findChildren<QPushButton*>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

// An empty string means that the cell is vacant or holds something other than a button. The item
// is tested first because itemAtPosition returns null for a vacant cell.
QString textoNaGrade(QGridLayout* grade, int linha, int coluna)
{
    QLayoutItem* item = grade->itemAtPosition(linha, coluna);
    auto* b = item ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
    return b ? b->text() : QString();
}

} // namespace

class TesteEditorCue : public QObject
{
    Q_OBJECT

private slots:
    void construcao();
    void gradeDeBotoes();
    void todosOsBotoesInseremTextoValido();
    void insercoes_data();
    void insercoes();
    void selecaoSubstituidaEFocoNoEditor();
    void resumo_data();
    void resumo();
    void resumoAcompanhaADigitacao();
    void fechamento_data();
    void fechamento();
};

void TesteEditorCue::construcao()
{
    QWidget pai;
    EditorCue e(QStringLiteral("1234"), QStringLiteral("4/4"), &pai);
    QCOMPARE(e.parentWidget(), &pai);
    QCOMPARE(e.objectName(), QStringLiteral("configuracaoCorvandale"));
    QCOMPARE(e.windowTitle(), QStringLiteral("Editar CUE"));
    QCOMPARE(e.size(), QSize(820, 680));
    QCOMPARE(e.texto(), QStringLiteral("1234"));

    QStringList ajudas;
    // Every label except the summary is treated as help text, so adding any other label to the
    // dialog makes the list comparison below fail, as does changing their order.
    for (QLabel* l : e.findChildren<QLabel*>())
        if (l != resumoDe(e)) {
            QVERIFY(l->wordWrap());
            ajudas.append(l->text());
        }
    QCOMPARE(ajudas, QStringList({QStringLiteral(". = 1 tempo;  - = 1 compasso;  [10] = 10 compassos"),
                                  QStringLiteral("1 a 6 = contagem; R = Refrão; I = Intro. Cada voz ocupa um tempo. "
                                                 "Os botões inserem as guias e pausas na posição do cursor.")}));

    QPlainTextEdit* editor = editorDe(e);
    QCOMPARE(editor->placeholderText(), QStringLiteral("1234....I234[2]{Ponte 1}...[4]R"));
    QCOMPARE(editor->minimumHeight(), 140);
    // QFontInfo reports the font actually resolved on this machine, whereas QFont would only tell
    // what was requested.
    QVERIFY(QFontInfo(editor->font()).fixedPitch());
    QCOMPARE(e.findChild<QScrollArea*>()->minimumHeight(), 180);
    QVERIFY(e.findChild<QScrollArea*>()->widgetResizable());
    // Resumo já calculado na construção.
    QCOMPARE(resumoDe(e)->text(), QStringLiteral("Compasso 4/4 | 4 tempos | 1 compassos completos + 0 tempos"));
    QVERIFY(resumoDe(e)->wordWrap());

    auto* botoes = e.findChild<QDialogButtonBox*>();
    QCOMPARE(botoes->button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar CUE"));
    QCOMPARE(botoes->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
}

void TesteEditorCue::gradeDeBotoes()
{
    EditorCue e(QString(), QStringLiteral("4/4"));
    QGridLayout* grade = gradeDe(e);
    // The 64 buttons fill 16 rows of 4 columns. The 17th row holds no button and exists only
    // through its stretch.
    QCOMPARE(grade->count(), 64);
    QCOMPARE(grade->rowCount(), 17);
    QCOMPARE(grade->spacing(), 5);
    QCOMPARE(grade->contentsMargins(), QMargins(4, 4, 4, 4));
    const QStringList primeira = {textoNaGrade(grade, 0, 0), textoNaGrade(grade, 0, 1), textoNaGrade(grade, 0, 2),
                                  textoNaGrade(grade, 0, 3)};
    QCOMPARE(primeira, QStringList({QStringLiteral("1 tempo"), QStringLiteral("1 compasso"), QStringLiteral("1"),
                                    QStringLiteral("2")}));
    const QStringList segunda = {textoNaGrade(grade, 1, 0), textoNaGrade(grade, 1, 1), textoNaGrade(grade, 1, 2),
                                 textoNaGrade(grade, 1, 3)};
    QCOMPARE(segunda, QStringList({QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}));
    QCOMPARE(textoNaGrade(grade, 2, 0), QStringLiteral("A capela"));
    QCOMPARE(textoNaGrade(grade, 15, 3), QStringLiteral("Virada"));
    QVERIFY(textoNaGrade(grade, 16, 0).isEmpty());
    for (int c = 0; c < 4; ++c)
        QCOMPARE(grade->columnStretch(c), 1);
    for (int l = 0; l < 16; ++l)
        QCOMPARE(grade->rowStretch(l), 0);
    // Only this empty last row stretches, so it takes the spare height and the buttons stay packed
    // at the top when the dialog grows.
    QCOMPARE(grade->rowStretch(16), 1);

    for (QPushButton* b : e.findChild<QScrollArea*>()->widget()->findChildren<QPushButton*>()) {
        // An auto-default button in a dialog could be triggered by Enter; these must act only when
        // clicked.
        QVERIFY(!b->autoDefault());
        // Without a focus policy, clicking a button does not take the keyboard away from the text
        // being edited.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QCOMPARE(b->minimumHeight(), 28);
        QVERIFY(b->toolTip().startsWith(QStringLiteral("Inserir: ")));
    }
}

// Clicks every button once on an empty text, so all the tokens end up side by side in one CUE.
// This catches a token that is invalid by itself or that breaks when joined to its neighbours.
void TesteEditorCue::todosOsBotoesInseremTextoValido()
{
    EditorCue e(QString(), QStringLiteral("4/4"));
    const QList<QPushButton*> botoes = e.findChild<QScrollArea*>()->widget()->findChildren<QPushButton*>();
    for (QPushButton* b : botoes)
        QTest::mouseClick(b, Qt::LeftButton);
    // Uma pausa de tempo, uma de compasso (4) e um tempo por guia.
    const AnaliseCue analise = interpretarCue(e.texto(), QStringLiteral("4/4"));
    QVERIFY2(analise.erro.isEmpty(), qPrintable(analise.erro + QLatin1Char(' ') + e.texto()));
    // The 64 buttons are two pauses and 62 guides: 1 beat, plus 4 for a bar in 4/4, plus 62, or 67
    // in total.
    QCOMPARE(analise.totalTempos, 1 + 4 + 62);
    QCOMPARE(analise.itens.size(), 64);
}

// Each row pairs a button's label with the exact token it must insert. Most names go between
// braces, but the plain "Refrao" and "Intro" have one-letter forms.
void TesteEditorCue::insercoes_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("token");
    QTest::newRow("pausa de tempo") << QStringLiteral("1 tempo") << QStringLiteral(".");
    QTest::newRow("pausa de compasso") << QStringLiteral("1 compasso") << QStringLiteral("-");
    QTest::newRow("contagem 1") << QStringLiteral("1") << QStringLiteral("1");
    QTest::newRow("contagem 6") << QStringLiteral("6") << QStringLiteral("6");
    QTest::newRow("Refrao vira R") << QStringLiteral("Refrao") << QStringLiteral("R");
    QTest::newRow("Intro vira I") << QStringLiteral("Intro") << QStringLiteral("I");
    QTest::newRow("Refrao 2 entre chaves") << QStringLiteral("Refrao 2") << QStringLiteral("{Refrao 2}");
    QTest::newRow("Verso 1 entre chaves") << QStringLiteral("Verso 1") << QStringLiteral("{Verso 1}");
    // Outside braces a hyphen is a whole-bar pause; inside them it is part of the name, so this
    // guide must still count as one beat.
    QTest::newRow("nome com hífen") << QStringLiteral("Pre-refrao") << QStringLiteral("{Pre-refrao}");
}

void TesteEditorCue::insercoes()
{
    QFETCH(QString, botao);
    QFETCH(QString, token);
    EditorCue e(QStringLiteral("12"), QStringLiteral("4/4"));
    // The fetched variable hides the helper of the same name, so the global qualifier is needed to
    // call the function.
    QPushButton* b = ::botao(e, botao);
    QVERIFY(b);
    QCOMPARE(b->toolTip(), QStringLiteral("Inserir: ") + token);
    // Insertion happens at the cursor, so it is moved to the end first to make the expected text
    // "12" followed by the token.
    editorDe(e)->moveCursor(QTextCursor::End);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(e.texto(), QStringLiteral("12") + token);
    // O que foi inserido é válido e conta como um tempo (uma pausa de compasso, quatro).
    const AnaliseCue analise = interpretarCue(e.texto(), QStringLiteral("4/4"));
    QVERIFY2(analise.erro.isEmpty(), qPrintable(analise.erro));
    // "12" is already 2 beats: a bar pause in 4/4 gives 2 + 4 = 6, anything else in the table
    // gives 2 + 1 = 3.
    QCOMPARE(analise.totalTempos, token == QLatin1String("-") ? 6 : 3);
}

void TesteEditorCue::selecaoSubstituidaEFocoNoEditor()
{
    EditorCue e(QStringLiteral("1234"), QStringLiteral("4/4"));
    e.show();
    // hasFocus() is true only in the active window, so the focus check at the end would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&e));
    QPushButton* refrao = botao(e, QStringLiteral("Refrao"));
    QPlainTextEdit* editor = editorDe(e);
    refrao->setFocus(); // um clique não deve deixar o foco num botão
    QTextCursor cursor = editor->textCursor();
    // Anchor 1 and position 3 select "23" in "1234". The click replaces both characters with "R",
    // giving "1R4" with the cursor right after it, at 2. Three beats remain, which do not complete
    // a bar of 4.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);

    QTest::mouseClick(refrao, Qt::LeftButton);
    QCOMPARE(e.texto(), QStringLiteral("1R4"));
    QCOMPARE(editor->textCursor().position(), 2);
    QVERIFY(!editor->textCursor().hasSelection());
    QVERIFY(editor->hasFocus());
    QCOMPARE(resumoDe(e)->text(), QStringLiteral("Compasso 4/4 | 3 tempos | 0 compassos completos + 3 tempos"));
}

// Covers the two states of the summary: beat and bar totals in one colour for valid text, and the
// parser's message with a draft notice in another for invalid text.
void TesteEditorCue::resumo_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<QString>("resumo");
    QTest::addColumn<QString>("estilo");
    const QString cinza = QStringLiteral("color: #aaaaaa;");
    QTest::newRow("vazio em 4/4") << QString() << QStringLiteral("4/4")
                                  << QStringLiteral("Compasso 4/4 | 0 tempos | 0 compassos completos + 0 tempos")
                                  << cinza;
    QTest::newRow("contagem e pausas") << QStringLiteral("1234....") << QStringLiteral("4/4")
                                       << QStringLiteral("Compasso 4/4 | 8 tempos | 2 compassos completos + 0 tempos")
                                       << cinza;
    QTest::newRow("mais um compasso") << QStringLiteral("1234....-") << QStringLiteral("4/4")
                                      << QStringLiteral("Compasso 4/4 | 12 tempos | 3 compassos completos + 0 tempos")
                                      << cinza;
    // Bars are counted with the given time signature: 4 beats in 3/4 make 1 complete bar and leave
    // 1 beat.
    QTest::newRow("3/4 sobra um tempo") << QStringLiteral("1234") << QStringLiteral("3/4")
                                        << QStringLiteral("Compasso 3/4 | 4 tempos | 1 compassos completos + 1 tempos")
                                        << cinza;
    // An unreadable time signature is shown as received while the count falls back to 4 beats per
    // bar: [2] gives 2 * 4 = 8.
    QTest::newRow("fórmula mostrada como veio") << QStringLiteral("[2]") << QStringLiteral("x")
                                                << QStringLiteral("Compasso x | 8 tempos | 2 compassos completos + 0 tempos")
                                                << cinza;
    // 70 repetitions of 1,000,000 bars of 32 beats make 2,240,000,000, above the signed 32-bit
    // maximum of 2,147,483,647. A total kept in an int would overflow here.
    QTest::newRow("tempos além de 32 bits")
        << QStringLiteral("[1000000]").repeated(70) << QStringLiteral("32/4")
        << QStringLiteral("Compasso 32/4 | 2240000000 tempos | 70000000 compassos completos + 0 tempos") << cinza;
    // The message is taken from the parser itself, so rewording it there does not break this test;
    // only the suffix added by the editor is fixed here.
    const QString erroColchete = interpretarCue(QStringLiteral("12["), QStringLiteral("4/4")).erro;
    QTest::newRow("colchete aberto") << QStringLiteral("12[") << QStringLiteral("4/4")
                                     << erroColchete + QStringLiteral(" O texto pode ser salvo como rascunho.")
                                     << QStringLiteral("color: #ed9696;");
    const QString erroContagem = interpretarCue(QStringLiteral("7"), QStringLiteral("4/4")).erro;
    QTest::newRow("contagem fora de 1 a 6") << QStringLiteral("7") << QStringLiteral("4/4")
                                            << erroContagem + QStringLiteral(" O texto pode ser salvo como rascunho.")
                                            << QStringLiteral("color: #ed9696;");
}

void TesteEditorCue::resumo()
{
    QFETCH(QString, texto);
    QFETCH(QString, compasso);
    EditorCue e(texto, compasso);
    QTEST(resumoDe(e)->text(), "resumo");
    QTEST(resumoDe(e)->styleSheet(), "estilo");
}

void TesteEditorCue::resumoAcompanhaADigitacao()
{
    EditorCue e(QString(), QStringLiteral("4/4"));
    e.show();
    QVERIFY(QTest::qWaitForWindowActive(&e));
    QPlainTextEdit* editor = editorDe(e);
    editor->setFocus();
    // The summary is checked between two bursts of typing: the open bracket must show the error,
    // and closing it must restore both the totals and the colour.
    QTest::keyClicks(editor, QStringLiteral("12["));
    QVERIFY(resumoDe(e)->text().endsWith(QStringLiteral(" O texto pode ser salvo como rascunho.")));
    QCOMPARE(resumoDe(e)->styleSheet(), QStringLiteral("color: #ed9696;"));
    QTest::keyClicks(editor, QStringLiteral("2]"));
    // "12[2]" is 2 beats plus 2 bars of 4, so 10 beats, which divide into 2 complete bars and 2
    // beats over.
    QCOMPARE(resumoDe(e)->text(), QStringLiteral("Compasso 4/4 | 10 tempos | 2 compassos completos + 2 tempos"));
    QCOMPARE(resumoDe(e)->styleSheet(), QStringLiteral("color: #aaaaaa;"));
}

void TesteEditorCue::fechamento_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<int>("resultado");
    // Invalid text does not block saving: the dialog still returns Accepted, in line with the
    // draft notice in the summary.
    QTest::newRow("Salvar CUE com texto inválido") << QStringLiteral("salvar") << int(QDialog::Accepted);
    QTest::newRow("Cancelar") << QStringLiteral("cancelar") << int(QDialog::Rejected);
    QTest::newRow("Esc") << QStringLiteral("esc") << int(QDialog::Rejected);
    QTest::newRow("fechar a janela") << QStringLiteral("fechar") << int(QDialog::Rejected);
}

void TesteEditorCue::fechamento()
{
    QFETCH(QString, como);
    EditorCue e(QStringLiteral("1234[2"), QStringLiteral("4/4"));
    // exec() blocks in its own event loop, so the closing action has to be queued beforehand; it
    // runs as soon as that loop starts. Without it the test would wait forever.
    QTimer::singleShot(0, &e, [&] {
        auto* botoes = e.findChild<QDialogButtonBox*>();
        if (como == QLatin1String("salvar"))
            QTest::mouseClick(botoes->button(QDialogButtonBox::Save), Qt::LeftButton);
        else if (como == QLatin1String("cancelar"))
            QTest::mouseClick(botoes->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else if (como == QLatin1String("esc"))
            QTest::keyClick(&e, Qt::Key_Escape);
        else
            e.close();
    });
    QTEST(e.exec(), "resultado");
    // The dialog lives on the stack and is only hidden on closing, so its text can still be read.
    // It must be unchanged whichever way the dialog was closed, including after a cancel.
    QCOMPARE(e.texto(), QStringLiteral("1234[2"));
}

// Widgets need a QApplication, which this macro creates. The .moc include that follows is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TesteEditorCue)
#include "tst_editor_cue.moc"
