// O painel do set list de verdade, numa janela offscreen: a música inicial, a
// tabela e seus cabeçalhos, o rodapé com os canais master e metrônomo e os
// botões (com os sinais que emitem e os nomes de aprendizado MIDI), a rolagem
// da partitura que se repete segurando, as saídas do projeto e o pulso.

#include "AmbienteSetList.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/setlist/CabecalhoMusicas.h"

#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QVariantAnimation>

// Drives a complete set list panel through its public calls, dynamic properties and simulated
// mouse input, then reads the result back from child widgets, signals and painted regions. A test
// method builds its own PalcoSetList, so panel state does not carry over between cases, and the
// `_data` methods supply the rows for the test of the same name. Tests that depend on geometry,
// visibility or painting show the window and wait for exposure first. The pulse tests communicate
// through two properties of the table: `musicaEmReproducao` says which row is playing and must be
// set before a pulse starts, and `pulsoMusica` carries the intensity, fading from 1.0 to 0.0.
Q_DECLARE_METATYPE(QSize)

namespace {

// Tries the object name first and falls back to an exact tooltip match, because some of the footer
// buttons are looked up by tooltip alone. Both searches cover all descendants. If two widgets
// shared a tooltip, the first one found would win. The result is null when nothing matches, and
// callers check for that after their cast.
QWidget* controlePorNomeOuDica(QWidget* raiz, const QString& chave)
{
    if (auto* porNome = raiz->findChild<QWidget*>(chave))
        return porNome;
    for (QWidget* filho : raiz->findChildren<QWidget*>())
        if (filho->toolTip() == chave)
            return filho;
    return nullptr;
}

// Searches by type alone, so it relies on the pulse being the first QVariantAnimation found under
// the panel. Adding another one, including a subclass such as QPropertyAnimation, could make the
// pulse tests observe the wrong object.
QVariantAnimation* animacaoPulso(PainelMusicas* painel)
{
    return painel->findChild<QVariantAnimation*>();
}

} // namespace

class TstPainelMusicas : public TesteSetList {
    Q_OBJECT

private slots:

    void musicaInicial();
    void rodapeComCanaisDeSaida();
    void botoes_data();
    void botoes();
    void rolagemRepeteSegurando();
    void saidasDoProjeto();
    void pulso_data();
    void pulso();
    void pulsoSemMusicaTocandoNaoComeca();
    void passoDoPulsoRepintaSoALinha();
};

void TstPainelMusicas::musicaInicial()
{
    PalcoSetList palco;
    PainelMusicas* painel = palco.painel;
    TabelaMusicas* tabela = palco.tabela();

    QCOMPARE(painel->objectName(), QStringLiteral("painelMusicas"));
    // 250 mais o que as colunas estreitas cresceram para caber o texto nesta fonte.
    const int alargamento = tabela->columnWidth(1) + tabela->columnWidth(2) + tabela->columnWidth(3) - (35 + 35 + 32);
    QVERIFY(alargamento >= 0);
    // For example, columns measuring 40, 38 and 36 add up to 114, which is 12 over the base of
    // 102, so the expected minimum width is 262.
    QCOMPARE(painel->minimumWidth(), 250 + alargamento);
    // Quem procura o painel acha a tabela pelo nome e sobe um nível.
    QCOMPARE(painel->findChild<QTableWidget*>(QStringLiteral("tabelaMusicas")), tabela);
    QCOMPARE(tabela->parentWidget(), painel);

    QCOMPARE(tabela->rowCount(), 1);
    QCOMPARE(tabela->columnCount(), 4);
    QCOMPARE(tabela->item(0, 0)->text(), QStringLiteral("Música 1"));
    QCOMPARE(tabela->item(0, 0)->data(PapeisLinhaMusica::MetronomoLigado), QVariant(true));
    QCOMPARE(tabela->item(0, 1)->text(), QStringLiteral("4/4"));
    for (int coluna = 1; coluna < 4; ++coluna)
        QCOMPARE(tabela->item(0, coluna)->textAlignment(), int(Qt::AlignCenter));
    QVERIFY(tabela->item(0, 2)->text().isEmpty() && tabela->item(0, 3)->text().isEmpty());
    QCOMPARE(tabela->currentRow(), 0);
    // selectedRows counts a row only when all its columns are selected, so this proves whole-row
    // selection, which currentRow alone would not show.
    QCOMPARE(tabela->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(tabela->selectionModel()->selectedRows().first().row(), 0);

    QStringList titulos;
    for (int coluna = 0; coluna < 4; ++coluna)
        titulos << tabela->horizontalHeaderItem(coluna)->text();
    QCOMPARE(titulos, (QStringList{"SET LIST", "COMP", "BPM", "TOM"}));
    QVERIFY(qobject_cast<CabecalhoMusicas*>(tabela->horizontalHeader()));
    QCOMPARE(tabela->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    // The width checks below need a finished layout, since the stretched first column gets its
    // final size from the visible viewport.
    palco.janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&palco.janela));
    // Nunca mais estreitas que 35, 35 e 32; o quanto crescem para o texto caber
    // é conferido na pintura.
    QVERIFY(tabela->columnWidth(1) >= 35);
    QVERIFY(tabela->columnWidth(2) >= 35);
    QVERIFY(tabela->columnWidth(3) >= 32);
    // A primeira coluna fica com o resto da largura.
    QCOMPARE(tabela->horizontalHeader()->length(), tabela->viewport()->width());

    QHeaderView* vertical = tabela->verticalHeader();
    // isHidden is true only when the header itself was hidden, whereas isVisible would also be
    // false just because a parent window was not shown.
    QVERIFY(vertical->isHidden());
    QVERIFY(vertical->sectionsMovable());
    QCOMPARE(tabela->rowHeight(0), 28);
}

void TstPainelMusicas::rodapeComCanaisDeSaida()
{
    PalcoSetList palco;
    PainelMusicas* painel = palco.painel;
    palco.janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&palco.janela));

    auto* rodape = painel->findChild<QWidget*>(QStringLiteral("painelMusicasRodape"));
    QVERIFY(rodape);
    QCOMPARE(rodape->height(), 204);

    // The texts stay as UTF-8 literals and go through fromUtf8 when compared, which keeps the
    // accent in the metronome label intact.
    const struct {
        ColunaMixerTrack* canal;
        const char* nome;
        const char* id;
        const char* rotulo;
    } canais[] = {
        {painel->canalMaster(), "canalMaster", "master", "MASTER"},
        {painel->canalMetronomo(), "canalMetronomo", "metronomo", "METRÔNOMO"},
    };
    for (const auto& c : canais) {
        QVERIFY(c.canal);
        QCOMPARE(c.canal->objectName(), QString::fromUtf8(c.nome));
        QCOMPARE(c.canal->parentWidget(), rodape);
        QVERIFY(c.canal->ehSaida());
        QCOMPARE(c.canal->id(), QString::fromUtf8(c.id));
        // Stays null if no label in the channel has the expected text, and the check after the
        // loop turns that into a failure before the palette is read.
        QLabel* rotulo = nullptr;
        for (QLabel* l : c.canal->findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(c.rotulo))
                rotulo = l;
        QVERIFY(rotulo);
        // A folha do painel pinta os rótulos de branco; a do canal dá o fundo.
        QCOMPARE(rotulo->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FFFFFF")));
        // Samples the rendered channel one pixel in from the left edge at mid-height. Height and
        // coordinates both come from the image, so the point stays in the middle under display
        // scaling too.
        const QImage imagem = c.canal->grab().toImage();
        QCOMPARE(imagem.pixelColor(1, imagem.height() / 2), QColor(QStringLiteral("#252525")));
        // Os dois dividem a largura.
        QVERIFY(c.canal->width() > 60);
    }
    QCOMPARE(painel->canalMaster()->width(), painel->canalMetronomo()->width());
}

void TstPainelMusicas::botoes_data()
{
    QTest::addColumn<QString>("controle"); // nome do objeto ou dica
    QTest::addColumn<QString>("dica");
    // A default QSize is -1 by -1 and therefore invalid, which makes botoes() skip the size check
    // for that row.
    QTest::addColumn<QSize>("tamanho"); // inválido: o que o layout der
    QTest::addColumn<QString>("acaoMidi");
    QTest::addColumn<QString>("nomeMidi");
    QTest::addColumn<QString>("evento");

    QTest::newRow("partitura") << "btnExibirPartitura" << "Exibir partitura da musica selecionada" << QSize(36, 28)
                               << "alternarPartitura" << "Abrir/fechar partitura" << "exibirPartituraPressed()";
    QTest::newRow("video") << "btnExibirVideo" << "Exibir janela de vídeo" << QSize(36, 28) << "alternarVideo"
                           << "Abrir/fechar vídeo" << "exibirVideoPressed()";
    // The sign gives the direction: -1 scrolls up and 1 scrolls down. The key here is the tooltip,
    // so the lookup goes through the second search.
    QTest::newRow("rolar para cima") << "Partitura: rolar para cima" << "Partitura: rolar para cima" << QSize(26, 12)
                                     << "partituraSubir" << "Partitura: rolar para cima" << "rolarPartitura(-1)";
    QTest::newRow("rolar para baixo") << "Partitura: rolar para baixo" << "Partitura: rolar para baixo"
                                      << QSize(26, 12) << "partituraDescer" << "Partitura: rolar para baixo"
                                      << "rolarPartitura(1)";
    QTest::newRow("transpose menos") << "btnTransposeMenos" << "Transpose: menos um semitom" << QSize(20, 24)
                                     << "transposeMenos" << "Transpose: menos um semitom"
                                     << "pitchMusicaAlterado(0,-1)";
    QTest::newRow("transpose mais") << "btnTransposeMais" << "Transpose: mais um semitom" << QSize(20, 24)
                                    << "transposeMais" << "Transpose: mais um semitom" << "pitchMusicaAlterado(0,1)";
    QTest::newRow("anterior") << "Música anterior" << "Música anterior" << QSize() << "anterior"
                              << "Música anterior" << "musicaAnteriorPressed()";
    QTest::newRow("próxima") << "Próxima música" << "Próxima música" << QSize() << "proxima" << "Próxima música"
                             << "proximaMusicaPressed()";
    // The empty MIDI columns state that this button offers no learnable action. An unset property
    // also reads back as an empty string, so either form passes.
    QTest::newRow("buscar") << "Buscar musica (Ctrl+F)" << "Buscar musica (Ctrl+F)" << QSize() << "" << ""
                            << "buscarMusicaPressed()";
}

void TstPainelMusicas::botoes()
{
    QFETCH(QString, controle);
    QFETCH(QString, dica);
    QFETCH(QSize, tamanho);
    QFETCH(QString, acaoMidi);
    QFETCH(QString, nomeMidi);
    QFETCH(QString, evento);

    PalcoSetList palco;
    palco.janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&palco.janela));
    // The recorder has to exist before the click, otherwise the event under test would be missed.
    RegistroSetList registro(palco.painel);
    auto* botao = qobject_cast<QToolButton*>(controlePorNomeOuDica(palco.painel, controle));
    QVERIFY(botao);
    QVERIFY(botao->isVisible());
    QCOMPARE(botao->toolTip(), dica);
    if (tamanho.isValid())
        QCOMPARE(botao->size(), tamanho);
    QCOMPARE(botao->property("midiAcao").toString(), acaoMidi);
    QCOMPARE(botao->property("midiNome").toString(), nomeMidi);

    // Press and release follow each other at once, well inside the 350 ms repeat delay, so even
    // the auto-repeating scroll buttons yield a single event. Comparing with a one-element list
    // also rejects extra or duplicated signals.
    QTest::mouseClick(botao, Qt::LeftButton);
    QCOMPARE(registro.eventos, QStringList{evento});
}

void TstPainelMusicas::rolagemRepeteSegurando()
{
    PalcoSetList palco;
    palco.janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&palco.janela));
    auto* baixo = qobject_cast<QToolButton*>(controlePorNomeOuDica(palco.painel, "Partitura: rolar para baixo"));
    QVERIFY(baixo);
    QVERIFY(baixo->autoRepeat());
    QCOMPARE(baixo->autoRepeatDelay(), 350);
    QCOMPARE(baixo->autoRepeatInterval(), 70);

    QSignalSpy rolagens(palco.painel, &PainelMusicas::rolarPartitura);
    QTest::mousePress(baixo, Qt::LeftButton);
    // Antes do primeiro atraso, nada; segurando, repete sem soltar.
    QCOMPARE(rolagens.size(), 0);
    // With a 350 ms delay and a 70 ms interval, the third repeat is due after about 350 + 2 × 70 =
    // 490 ms. The 5 second limit only leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(rolagens.size() >= 3, 5000);
    QTest::mouseRelease(baixo, Qt::LeftButton);
    // Letting go of the button may add one more click after the repeats, so the direction is
    // checked on the whole list and the total is not fixed.
    for (const QList<QVariant>& argumentos : rolagens)
        QCOMPARE(argumentos.at(0).toInt(), 1);
}

void TstPainelMusicas::saidasDoProjeto()
{
    AmbienteMixer::configurarSaidas({}, {0, 2});
    PalcoSetList palco;
    PainelMusicas* painel = palco.painel;

    // Canais nunca tocados também vão para o projeto.
    const QJsonObject inicial = painel->gravarSaidas();
    // QJsonObject returns its keys sorted, so this comparison does not depend on the order in
    // which the panel writes them.
    QCOMPARE(inicial.keys(), (QStringList{"master", "metronomo"}));
    QCOMPARE(inicial.value("master").toObject().value("midiId").toString(), QStringLiteral("master"));
    QCOMPARE(inicial.value("metronomo").toObject().value("midiId").toString(), QStringLiteral("metronomo"));

    // Sem "metronomo", ou com um valor que não é objeto, o metrônomo recebe um
    // objeto vazio e o master é aplicado assim mesmo, avisando o que mudou.
    const QJsonObject metronomoMexido{{"volumeDb", -12.0}, {"pan", -40}};
    // Decibels in the project become tenths of a decibel in the channel: -6.0 is read back as -60,
    // and -12.0 as -120.
    const QJsonObject master{{"volumeDb", -6.0}, {"pan", 25}, {"mute", true}};
    for (const QJsonValue& metronomo : {QJsonValue(QJsonValue::Undefined), QJsonValue(5), QJsonValue("x")}) {
        // Puts the channels back into a known state on each round: master at its defaults,
        // metronome at -12 dB and pan -40. Without this, the second and third rounds would start
        // with the values they are meant to produce, and neither the reset nor the change signals
        // would be proven.
        painel->lerSaidas(QJsonObject{{"master", QJsonObject()}, {"metronomo", metronomoMexido}});
        QCOMPARE(painel->canalMetronomo()->volume(), -120);
        // The spies are created after the preparatory load, so they count only what the second
        // lerSaidas emits.
        QSignalSpy volumeMaster(painel->canalMaster(), &ColunaMixerTrack::volumeAlterado);
        QSignalSpy panMaster(painel->canalMaster(), &ColunaMixerTrack::panAlterado);

        QJsonObject saidas{{"master", master}};
        // For the undefined case the key is left out altogether, while 5 and "x" are stored as
        // values of the wrong type.
        if (!metronomo.isUndefined())
            saidas.insert("metronomo", metronomo);
        painel->lerSaidas(saidas);
        QCOMPARE(painel->canalMaster()->volume(), -60);
        QCOMPARE(painel->canalMaster()->pan(), 25);
        QVERIFY(painel->canalMaster()->mute());
        QCOMPARE(painel->canalMetronomo()->volume(), 0);
        QCOMPARE(painel->canalMetronomo()->pan(), 0);
        // Exactly one signal is expected per changed value; a load that passed through the
        // defaults first and announced them would give two.
        QCOMPARE(volumeMaster.size(), 1);
        QCOMPARE(volumeMaster.first().at(0).toInt(), -60);
        QCOMPARE(panMaster.size(), 1);
        QCOMPARE(panMaster.first().at(0).toInt(), 25);
    }

    // O que foi gravado volta igual noutro painel.
    const QJsonObject gravado = painel->gravarSaidas();
    // A fresh panel starts without the loaded values, so a field that was written but not read
    // back would show up as a difference. The saved state comes from the last round: master at -6
    // dB, pan 25 and muted, metronome at its defaults.
    PalcoSetList outro;
    outro.painel->lerSaidas(gravado);
    QCOMPARE(outro.painel->gravarSaidas(), gravado);
}

void TstPainelMusicas::pulso_data()
{
    QTest::addColumn<int>("pedido");
    QTest::addColumn<int>("duracao");
    // Requested durations are held between 40 and 400 ms, so 10 becomes 40 and 1000 becomes 400. A
    // quarter note at 120 BPM lasts 60000 / 120 = 500 ms; the 375 requested here is three quarters
    // of that and passes unchanged because it lies within the range.
    QTest::newRow("curto demais") << 10 << 40;
    QTest::newRow("120 BPM em semínimas") << 375 << 375;
    QTest::newRow("longo demais") << 1000 << 400;
}

void TstPainelMusicas::pulso()
{
    QFETCH(int, pedido);
    QFETCH(int, duracao);
    PalcoSetList palco;
    palco.definirMusicas({"A", "B"});
    TabelaMusicas* tabela = palco.tabela();
    // A pulse starts only if this property holds a valid index of the table's own model, so it
    // must be set before the call. Being persistent, the index follows its row when other rows are
    // inserted or removed.
    tabela->setProperty("musicaEmReproducao", QPersistentModelIndex(tabela->model()->index(1, 0)));

    palco.painel->iniciarPulsoMusica(pedido);
    QVariantAnimation* animacao = animacaoPulso(palco.painel);
    QVERIFY(animacao);
    QCOMPARE(animacao->state(), QAbstractAnimation::Running);
    QCOMPARE(animacao->duration(), duracao);
    QCOMPARE(animacao->easingCurve().type(), QEasingCurve::OutCubic);
    QCOMPARE(tabela->property("pulsoMusica").toDouble(), 1.0);

    // A meio caminho o vermelho já caiu mais que a metade (saída cúbica).
    animacao->setCurrentTime(duracao / 2);
    // Halfway through, OutCubic has covered 1 - 0.5³ = 0.875 of the path, leaving about 0.125 of
    // the intensity. A linear fade would still be near 0.5, and the loose bounds absorb rounding
    // of the odd duration.
    const double meio = tabela->property("pulsoMusica").toDouble();
    QVERIFY2(meio > 0.0 && meio < 0.5, qPrintable(QString::number(meio)));
    QTRY_COMPARE_WITH_TIMEOUT(animacao->state(), QAbstractAnimation::Stopped, 2000);
    QCOMPARE(tabela->property("pulsoMusica").toDouble(), 0.0);

    // Uma batida nova recomeça do vermelho cheio, mesmo no meio do pulso.
    palco.painel->iniciarPulsoMusica(pedido);
    animacao->setCurrentTime(duracao / 2);
    palco.painel->iniciarPulsoMusica(pedido);
    QCOMPARE(tabela->property("pulsoMusica").toDouble(), 1.0);
    // No events are processed between the restart and this check, so the clock must still read
    // zero. It also shows that the same animation object is reused for the next beat.
    QCOMPARE(animacao->currentTime(), 0);

    palco.painel->pararPulsoMusica();
    QCOMPARE(animacao->state(), QAbstractAnimation::Stopped);
    // Stopping a Qt animation leaves its last value in place, so the zero has to be written
    // explicitly; otherwise the row would stay tinted.
    QCOMPARE(tabela->property("pulsoMusica").toDouble(), 0.0);
}

void TstPainelMusicas::pulsoSemMusicaTocandoNaoComeca()
{
    PalcoSetList palco;
    TabelaMusicas* tabela = palco.tabela();
    QVariantAnimation* animacao = animacaoPulso(palco.painel);
    // Sem valor, com índice inválido e com índice de outro modelo.
    QTableWidget outra(1, 1);
    for (const QVariant& tocando : {QVariant(), QVariant::fromValue(QPersistentModelIndex()),
                                    QVariant::fromValue(QPersistentModelIndex(outra.model()->index(0, 0)))}) {
        tabela->setProperty("musicaEmReproducao", tocando);
        // 0.25 is a marker that differs from both the starting 1.0 and the resting 0.0, so any
        // write by a refused pulse would be noticed.
        tabela->setProperty("pulsoMusica", 0.25);
        palco.painel->iniciarPulsoMusica(300);
        QCOMPARE(animacao->state(), QAbstractAnimation::Stopped);
        QCOMPARE(tabela->property("pulsoMusica").toDouble(), 0.25);
    }
}

void TstPainelMusicas::passoDoPulsoRepintaSoALinha()
{
    PalcoSetList palco;
    palco.definirMusicas({"A", "B", "C", "D"});
    palco.janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&palco.janela));
    TabelaMusicas* tabela = palco.tabela();
    tabela->setProperty("musicaEmReproducao", QPersistentModelIndex(tabela->model()->index(2, 0)));
    palco.painel->iniciarPulsoMusica(400);
    QVariantAnimation* animacao = animacaoPulso(palco.painel);
    // Pausing keeps the timer from advancing the value, so the only step during the measurement is
    // the one made by hand below.
    animacao->pause();
    // Delivers repaints still pending from showing the window and starting the pulse, before the
    // filter begins to record.
    QCoreApplication::processEvents();

    // Cada passo da animação pede só a faixa da linha tocando.
    QList<QRegion> pintadas;
    FiltroPintura filtro(&pintadas);
    // The filter goes on the viewport because that is the widget on which an item view paints its
    // rows.
    tabela->viewport()->installEventFilter(&filtro);
    animacao->setCurrentTime(200);
    // A requested update only schedules painting; the paint event reaches the filter once the
    // event queue is processed.
    QCoreApplication::processEvents();
    // The expected strip spans the full viewport width, not just one cell. With rows 28 pixels
    // high and no scrolling, row 2 starts at y = 56 and ends before 84.
    const QRect faixa(0, tabela->rowViewportPosition(2), tabela->viewport()->width(), tabela->rowHeight(2));
    // One paint event with exactly this region means that neither the other rows nor the whole
    // table were invalidated by the step.
    QCOMPARE(pintadas.size(), 1);
    QCOMPARE(pintadas.first(), QRegion(faixa));
}

// Supplies main() with the application object that widgets require. The .moc include after it is
// needed because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TstPainelMusicas)
#include "tst_painel_musicas.moc"
