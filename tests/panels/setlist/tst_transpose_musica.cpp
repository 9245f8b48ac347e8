// Transpose e compasso inicial da música atual, no rodapé de um painel de
// verdade: o knob arrastado com o mouse (8 px por semitom, sobra descartada nas
// pontas), duplo clique, roda, teclado e os botões −/+, o rótulo, o que é
// gravado na linha e quando pitchMusicaAlterado sai; o campo do compasso
// inicial digitado e mostrado.

#include "AmbienteSetList.h"

#include "panels/setlist/KnobPitchAudio.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Borrowed pointers: the panel owns these widgets, so a Rodape must not outlive the PalcoSetList
// it came from. A control that findChild does not find is null.
struct Rodape {
    KnobPitchAudio* knob;
    QToolButton* menos;
    QToolButton* mais;
    QLabel* rotulo;
    QLineEdit* campo;
};

Rodape rodape(PainelMusicas* painel)
{
    Rodape r{painel->findChild<KnobPitchAudio*>(), painel->findChild<QToolButton*>("btnTransposeMenos"),
             painel->findChild<QToolButton*>("btnTransposeMais"), nullptr,
             painel->findChild<QLineEdit*>("compassoInicialMusica")};
    // The label is recognised only by its text, so the panel must already be showing a value such
    // as "0 st" when this runs. If several labels end that way, the last one wins. Later text
    // changes do no harm, since the pointer is kept.
    for (QLabel* rotulo : painel->findChildren<QLabel*>())
        if (rotulo->text().endsWith(QLatin1String(" st")))
            r.rotulo = rotulo;
    return r;
}

QTableWidgetItem* musica(PalcoSetList& palco, int linha)
{
    // Column 0 carries the roles for transpose and initial bar whichever column is current. The
    // result is null when that cell has no item.
    return palco.tabela()->item(linha, 0);
}

// Semitons anunciados pelo painel, na ordem.
QList<int> semitons(const QSignalSpy& anuncios)
{
    QList<int> lista;
    // The spy keeps the signal's arguments in order: 0 is the row, 1 the semitones.
    for (const QList<QVariant>& argumentos : anuncios)
        lista << argumentos.at(1).toInt();
    return lista;
}

} // namespace

class TstTransposeMusica : public TesteSetList {
    Q_OBJECT

private slots:

    // Qt Test pairs each test with the _data function of the same name and runs it once per row,
    // so both must be renamed together.
    void arrastarOKnob_data();
    void arrastarOKnob();
    void outrasAcoesDoUsuario_data();
    void outrasAcoesDoUsuario();
    void mostraALinhaAtualSemAnunciar();
    void semLinhaAtualTudoDesabilitado();
    void compassoMostrado_data();
    void compassoMostrado();
    void compassoDigitado_data();
    void compassoDigitado();
};

void TstTransposeMusica::arrastarOKnob_data()
{
    QTest::addColumn<int>("inicial");
    // The three lists run in parallel: entry i of valores and sobras is the state expected after
    // movimentos[i], so they need the same length.
    QTest::addColumn<QList<int>>("movimentos"); // px, positivo para baixo
    QTest::addColumn<QList<int>>("valores");    // depois de cada movimento
    // Pixels not yet turned into a step, positive for upward movement, so the sign is the opposite
    // of the one in movimentos.
    QTest::addColumn<QList<double>>("sobras");

    QTest::newRow("sobe 20 px: +2 e 4 px guardados") << 0 << QList<int>{-20} << QList<int>{2} << QList<double>{4};
    // The 4 px left over plus 40 make 44, but only four steps remain up to 6. Were the other 12 px
    // kept, moving back 8 would leave 4 and the value would stay at 6 instead of falling to 5.
    QTest::newRow("sobe mais 40 px: +6, sobra descartada, 8 px de volta dão +5")
        << 0 << QList<int>{-20, -40, 8} << QList<int>{2, 6, 5} << QList<double>{4, 0, 0};
    QTest::newRow("7 px não chegam a um passo") << 0 << QList<int>{7} << QList<int>{0} << QList<double>{-7};
    // Small moves must add up: -4 is no step, -8 is one step with nothing left, and the next pair
    // repeats this.
    QTest::newRow("desce de 4 em 4 px") << 0 << QList<int>{4, 4, 4, 4} << QList<int>{0, -1, -1, -2}
                                        << QList<double>{-4, 0, -4, 0};
    // Only one step is left from -5 to -6, so the other 12 px are dropped and 8 px upward are
    // enough to return to -5.
    QTest::newRow("desce além do fim e volta") << -5 << QList<int>{20, -8} << QList<int>{-6, -5}
                                               << QList<double>{0, 0};
    // The leftover is a signed sum, not a distance travelled: 7, 0, 7. Adding absolute movement
    // would reach 8 px and change the value.
    QTest::newRow("vai e volta sem completar passo") << 3 << QList<int>{-7, 7, -7} << QList<int>{3, 3, 3}
                                                     << QList<double>{7, 0, 7};
}

void TstTransposeMusica::arrastarOKnob()
{
    QFETCH(int, inicial);
    QFETCH(QList<int>, movimentos);
    QFETCH(QList<int>, valores);
    QFETCH(QList<double>, sobras);

    PalcoSetList palco;
    palco.definirMusicas({"A", "B"});
    // Written before the row becomes current and before the spy exists, so the knob has to load it
    // on selection and it does not count as an announcement. Row 1 is used so that the reported
    // row differs from 0.
    musica(palco, 1)->setData(PapeisLinhaMusica::SemitonsTranspose, inicial);
    palco.tabela()->setCurrentCell(1, 0);
    QVERIFY(palco.mostrar());
    const Rodape r = rodape(palco.painel);
    QCOMPARE(r.knob->value(), inicial);
    QSignalSpy anuncios(palco.painel, &PainelMusicas::pitchMusicaAlterado);

    QPoint ponto(15, 14);
    QTest::mousePress(r.knob, Qt::LeftButton, {}, ponto);
    QVERIFY(r.knob->hasFocus());
    QVERIFY(r.knob->isSliderDown());
    QList<int> esperados;
    int anterior = inicial;
    for (int i = 0; i < movimentos.size(); ++i) {
        // Movements are relative to the previous point: for -20, -40, 8 the y coordinate goes 14,
        // -6, -46, -38.
        ponto.ry() += movimentos.at(i);
        QTest::mouseMove(r.knob, ponto);
        QCOMPARE(r.knob->value(), valores.at(i));
        QCOMPARE(r.knob->acumulado(), sobras.at(i));
        // One announcement is expected per move that changes the value. The moves 4, 4, 4, 4 from
        // 0 give only -1 and -2.
        if (valores.at(i) != anterior)
            esperados << valores.at(i);
        anterior = valores.at(i);
    }
    QTest::mouseRelease(r.knob, Qt::LeftButton, {}, ponto);
    QVERIFY(!r.knob->isSliderDown());
    // Soltar não mexe; mover sem botão também não.
    QTest::mouseMove(r.knob, ponto + QPoint(0, -40));
    // Those 40 px are worth five steps and no row ends at 6, so a drag still active would show
    // here.
    QCOMPARE(r.knob->value(), valores.last());

    QCOMPARE(semitons(anuncios), esperados);
    for (const QList<QVariant>& argumentos : anuncios)
        QCOMPARE(argumentos.at(0).toInt(), 1);
    QCOMPARE(musica(palco, 1)->data(PapeisLinhaMusica::SemitonsTranspose).toInt(), valores.last());
    const int t = valores.last();
    // Only positive values get an explicit sign; the minus comes with the number and zero has
    // none.
    QCOMPARE(r.rotulo->text(), QStringLiteral("%1%2 st").arg(t > 0 ? "+" : "").arg(t));
}

void TstTransposeMusica::outrasAcoesDoUsuario_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<int>("inicial");
    QTest::addColumn<int>("final");

    QTest::newRow("−") << "menos" << 0 << -1;
    QTest::newRow("+") << "mais" << 2 << 3;
    QTest::newRow("+ no fim não muda") << "mais" << 6 << 6;
    QTest::newRow("− no fim não muda") << "menos" << -6 << -6;
    QTest::newRow("duplo clique volta a 0") << "duplo" << 4 << 0;
    // Um entalhe da roda anda wheelScrollLines passos, como em todo slider.
    QTest::newRow("roda para cima") << "roda" << 0 << std::min(6, QApplication::wheelScrollLines());
    QTest::newRow("seta para baixo") << "tecla" << 0 << -1;
    QTest::newRow("botão direito não arrasta") << "direito" << 1 << 1;
}

void TstTransposeMusica::outrasAcoesDoUsuario()
{
    QFETCH(QString, acao);
    QFETCH(int, inicial);
    QFETCH(int, final);

    // No row is selected in this test, so it relies on the stage starting with row 0 current.
    PalcoSetList palco;
    musica(palco, 0)->setData(PapeisLinhaMusica::SemitonsTranspose, inicial);
    QVERIFY(palco.mostrar());
    const Rodape r = rodape(palco.painel);
    QSignalSpy anuncios(palco.painel, &PainelMusicas::pitchMusicaAlterado);

    if (acao == QLatin1String("menos")) {
        QTest::mouseClick(r.menos, Qt::LeftButton);
    } else if (acao == QLatin1String("mais")) {
        QTest::mouseClick(r.mais, Qt::LeftButton);
    } else if (acao == QLatin1String("duplo")) {
        QTest::mouseDClick(r.knob, Qt::LeftButton);
    } else if (acao == QLatin1String("roda")) {
        const QPointF centro(15, 14);
        // An angle delta of 120 is one notch of an ordinary wheel, and positive means upward.
        QWheelEvent roda(centro, r.knob->mapToGlobal(centro), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(r.knob, &roda);
    } else if (acao == QLatin1String("tecla")) {
        r.knob->setFocus();
        QTest::keyClick(r.knob, Qt::Key_Down);
    } else {
        // Reached by "direito" and by any other unmatched action name. The move from y 14 to -10
        // is 24 px, which a left-button drag would turn into three steps.
        QTest::mousePress(r.knob, Qt::RightButton, {}, QPoint(15, 14));
        QTest::mouseMove(r.knob, QPoint(15, -10));
        QTest::mouseRelease(r.knob, Qt::RightButton, {}, QPoint(15, -10));
    }

    QCOMPARE(r.knob->value(), final);
    // An action without effect must emit nothing, not repeat the old value. One that changes the
    // value emits once, even when the wheel covers several steps.
    QCOMPARE(semitons(anuncios), final == inicial ? QList<int>{} : QList<int>{final});
    QCOMPARE(PapeisLinhaMusica::lerSemitonsTranspose(musica(palco, 0)), final);
}

void TstTransposeMusica::mostraALinhaAtualSemAnunciar()
{
    PalcoSetList palco;
    palco.definirMusicas({"A", "B", "C"});
    musica(palco, 0)->setData(PapeisLinhaMusica::SemitonsTranspose, 9);
    musica(palco, 1)->setData(PapeisLinhaMusica::SemitonsTranspose, -2);
    const Rodape r = rodape(palco.painel);
    QSignalSpy anuncios(palco.painel, &PainelMusicas::pitchMusicaAlterado);

    // Row 0 comes back at the end to show that visiting other rows did not alter its value. Its 9
    // lies beyond the knob's range and appears as 6.
    const struct {
        int linha;
        int knob;
        const char* rotulo;
    } casos[] = {{0, 6, "+6 st"}, {1, -2, "-2 st"}, {2, 0, "0 st"}, {0, 6, "+6 st"}};
    for (const auto& caso : casos) {
        palco.tabela()->setCurrentCell(caso.linha, 1);
        QCOMPARE(r.knob->value(), caso.knob);
        QCOMPARE(r.rotulo->text(), QString::fromLatin1(caso.rotulo));
        QVERIFY(r.knob->isEnabled());
    }
    // Mostrar não grava: o 9 continua lá até o usuário mexer.
    QCOMPARE(musica(palco, 0)->data(PapeisLinhaMusica::SemitonsTranspose), QVariant(9));

    // Outro código que grava na linha atual também aparece.
    musica(palco, 0)->setData(PapeisLinhaMusica::SemitonsTranspose, 3);
    QCOMPARE(r.rotulo->text(), QStringLiteral("+3 st"));
    QCOMPARE(r.knob->value(), 3);
    // Covers both the row changes and the direct write of 3: the signal is reserved for user
    // actions.
    QVERIFY(anuncios.isEmpty());
}

void TstTransposeMusica::semLinhaAtualTudoDesabilitado()
{
    PalcoSetList palco;
    palco.definirMusicas({"A", "B"});
    musica(palco, 0)->setData(PapeisLinhaMusica::SemitonsTranspose, 4);
    musica(palco, 0)->setData(PapeisLinhaMusica::CompassoInicial, 17);
    const Rodape r = rodape(palco.painel);
    // Proves the field held something other than the default, so the "1" checked later is a real
    // reset.
    QCOMPARE(r.campo->text(), QStringLiteral("17"));
    QSignalSpy anuncios(palco.painel, &PainelMusicas::pitchMusicaAlterado);

    // A failed check returns only from this lambda: the test is marked as failed but continues
    // with the next state.
    auto confereDesabilitado = [&] {
        for (QWidget* controle : {static_cast<QWidget*>(r.knob), static_cast<QWidget*>(r.menos),
                                  static_cast<QWidget*>(r.mais), static_cast<QWidget*>(r.campo)})
            QVERIFY(!controle->isEnabled());
        QCOMPARE(r.knob->value(), 0);
        QCOMPARE(r.rotulo->text(), QStringLiteral("0 st"));
        QCOMPARE(r.campo->text(), QStringLiteral("1"));
    };
    palco.tabela()->setCurrentItem(nullptr);
    confereDesabilitado();
    // Linha sem o item do nome.
    delete palco.tabela()->takeItem(1, 0);
    // The row is valid here, but the item that holds the roles is gone, so the controls must
    // behave as if there were no current row.
    palco.tabela()->setCurrentCell(1, 1);
    confereDesabilitado();
    // O modelo zerado.
    palco.tabela()->setCurrentCell(0, 1);
    // Without controls enabled again, the check after clear() could pass on the state left by the
    // previous case.
    QVERIFY(r.knob->isEnabled());
    // clear() deletes the items but keeps the row and column counts, so the row count alone cannot
    // tell the panel that there is no song.
    palco.tabela()->clear();
    confereDesabilitado();
    QVERIFY(anuncios.isEmpty());
}

void TstTransposeMusica::compassoMostrado_data()
{
    QTest::addColumn<QVariant>("guardado");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("ausente") << QVariant() << "1";
    QTest::newRow("zero") << QVariant(0) << "1";
    QTest::newRow("negativo") << QVariant(-5) << "1";
    QTest::newRow("normal") << QVariant(42) << "42";
    QTest::newRow("acima do máximo") << QVariant(2000000) << "999999";
}

void TstTransposeMusica::compassoMostrado()
{
    QFETCH(QVariant, guardado);
    QFETCH(QString, mostrado);
    PalcoSetList palco;
    palco.definirMusicas({"A", "B"});
    musica(palco, 1)->setData(PapeisLinhaMusica::CompassoInicial, guardado);
    const Rodape r = rodape(palco.painel);
    palco.tabela()->setCurrentCell(1, 2);
    QCOMPARE(r.campo->text(), mostrado);
    QVERIFY(r.campo->isEnabled());
    // Limits apply only to what is shown: 2000000 appears as 999999 and stays 2000000 in the row.
    QCOMPARE(musica(palco, 1)->data(PapeisLinhaMusica::CompassoInicial), guardado);
}

void TstTransposeMusica::compassoDigitado_data()
{
    QTest::addColumn<QVariant>("antes");
    QTest::addColumn<QString>("digitado"); // vazio: apaga o campo
    QTest::addColumn<QVariant>("depois");
    QTest::addColumn<QString>("noCampo"); // depois de Enter e de voltar à linha

    QTest::newRow("0 grava 1") << QVariant() << "0" << QVariant(1) << "1";
    QTest::newRow("0 sobre 1 grava 1") << QVariant(1) << "0" << QVariant(1) << "1";
    QTest::newRow("25") << QVariant() << "25" << QVariant(25) << "25";
    // An empty field stores nothing, so 7 survives and returns when the row is loaded again.
    QTest::newRow("apagado não grava") << QVariant(7) << "" << QVariant(7) << "7";
    // The first six digits, 100000, are accepted and the last zero is refused.
    QTest::newRow("sétimo dígito recusado") << QVariant() << "1000000" << QVariant(100000) << "100000";
    QTest::newRow("letra recusada") << QVariant() << "12a" << QVariant(12) << "12";
}

void TstTransposeMusica::compassoDigitado()
{
    QFETCH(QVariant, antes);
    QFETCH(QString, digitado);
    QFETCH(QVariant, depois);
    QFETCH(QString, noCampo);

    PalcoSetList palco;
    palco.definirMusicas({"A", "B"});
    if (antes.isValid())
        musica(palco, 0)->setData(PapeisLinhaMusica::CompassoInicial, antes);
    QVERIFY(palco.mostrar());
    const Rodape r = rodape(palco.painel);
    r.campo->setFocus();
    r.campo->selectAll();
    QTest::keyClick(r.campo, Qt::Key_Backspace);
    QTest::keyClicks(r.campo, digitado);
    // Checked before Enter: typing alone already stores the value.
    QCOMPARE(musica(palco, 0)->data(PapeisLinhaMusica::CompassoInicial), depois);
    QTest::keyClick(r.campo, Qt::Key_Return);
    // After Enter an erased field is not checked; its text is only compared once the row has been
    // reselected.
    if (!digitado.isEmpty())
        QCOMPARE(r.campo->text(), noCampo);
    // O valor guardado volta ao campo na atualização seguinte.
    palco.tabela()->setCurrentCell(1, 0);
    palco.tabela()->setCurrentCell(0, 0);
    QCOMPARE(r.campo->text(), noCampo);
    // Passing through row 1 must not carry the typed value over to it.
    QCOMPARE(musica(palco, 1)->data(PapeisLinhaMusica::CompassoInicial), QVariant());
}

// Creates the QApplication that widgets need. The .moc include follows because the Q_OBJECT class
// is defined in this .cpp.
QTEST_MAIN(TstTransposeMusica)
#include "tst_transpose_musica.moc"
