// O painel de tracks de verdade numa janela offscreen: forma inicial do grid e
// do mixer, ajuste de colunas adiado (e suspenso durante uma importação),
// larguras lembradas, normalização após mudança de cabeçalho, regras da roda com
// o mixer rolando junto e os atalhos de copiar e colar presos ao foco do grid.

#include "JanelaTracks.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisClipe.h"
#include "panels/tracks/ClipeCopiado.h"
#include "panels/tracks/DelegadoCabecalhoTrack.h"
#include "panels/tracks/DelegadoCorTrack.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The position goes in twice, as the centre of the target and as its global counterpart. sendEvent
// delivers the event before it returns, so the scroll bars can be read right after this call
// without processing events, and the event may live on the stack.
void enviarRoda(QWidget* alvo, QPoint pixels, QPoint angulo, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
{
    const QPointF posicao(alvo->width() / 2.0, alvo->height() / 2.0);
    QWheelEvent roda(posicao, alvo->mapToGlobal(posicao), pixels, angulo, Qt::NoButton, modificadores,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(alvo, &roda);
}

// Canais na ordem em que aparecem da esquerda para a direita.
QList<int> ordemDosCanais(PainelMixers* mixer)
{
    // Starts from the logical column numbers and sorts them by the x of their channels, so the
    // result is logical columns in visual order. After section 0 moves to the end of four, it
    // gives 1, 2, 3, 0.
    QList<int> colunas;
    for (int c = 0; c < mixer->quantidadeColunas(); ++c)
        colunas << c;
    std::sort(colunas.begin(), colunas.end(),
              [mixer](int a, int b) { return mixer->coluna(a)->x() < mixer->coluna(b)->x(); });
    return colunas;
}

} // namespace

// The tests share only the mixer environment; each one builds its own window. Most of them change
// the grid, check that nothing has happened yet, and then call processEvents to let the deferred
// adjustment or normalisation run.
class TstPainelTracks : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;

private slots:
    // Qt Test skips all the test functions when this one fails, so none of them runs without a
    // prepared environment.
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void cleanupTestCase() { ambiente.encerrar(); }

    void formaInicial();
    void insercoesNumEventoRefazemOMixerUmaVez();
    void importacaoNaoAgendaAjuste();
    void colunaEstreitaAlargadaMenosSeOculta();
    void ajusteMantemAsLargurasDoUsuario();
    void larguraLembradaSoDe60EmDiante();
    void mixerSegueOMovimentoDasSecoes();
    void mudancaDeCabecalhoNormalizaUmaVez();
    void roda();
    void atalhosSoComFocoNoGrid();
};

// Fixes the state of a new panel before any column is set up by a test. Other tests here count on
// it: four columns of 100 px and a single row.
void TstPainelTracks::formaInicial()
{
    JanelaTracks j;
    QVERIFY(j.mostrar());
    QCOMPARE(j.painel->objectName(), QStringLiteral("painelTracks"));
    QCOMPARE(j.grid->objectName(), QStringLiteral("tabelaTracks"));
    // Looking the grid up by name from the window must give the very same object, so the name is
    // part of what callers can depend on.
    QCOMPARE(j.janela.findChild<QTableWidget*>(QStringLiteral("tabelaTracks")), j.grid);
    QCOMPARE(j.grid->columnCount(), 4);
    QCOMPARE(j.grid->rowCount(), 1);
    for (int c = 0; c < 4; ++c) {
        const QTableWidgetItem* cabecalho = j.grid->horizontalHeaderItem(c);
        QCOMPARE(cabecalho->text(), QStringLiteral("Track %1").arg(c + 1));
        QCOMPARE(cabecalho->data(PapeisCabecalhoTrack::Transpor), QVariant(true));
        // A fresh track has no type stored at all, which is an invalid QVariant and not an empty
        // string.
        QVERIFY(!cabecalho->data(PapeisCabecalhoTrack::Tipo).isValid());
        QCOMPARE(j.grid->columnWidth(c), 100);
        const QTableWidgetItem* celula = j.grid->item(0, c);
        QVERIFY(celula);
        QVERIFY(celula->text().isEmpty());
        QCOMPARE(celula->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    }
    QVERIFY(qobject_cast<DelegadoCabecalhoTrack*>(j.grid->horizontalHeader()));
    QVERIFY(qobject_cast<DelegadoCorTrack*>(j.grid->itemDelegate()));
    QHeaderView* cabecalho = j.grid->horizontalHeader();
    QCOMPARE(cabecalho->minimumSectionSize(), 60);
    QVERIFY(cabecalho->sectionsMovable());
    QVERIFY(!cabecalho->stretchLastSection());
    QVERIFY(j.grid->verticalHeader()->isHidden());
    QCOMPARE(j.grid->rowHeight(0), 28);
    QCOMPARE(j.grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(j.grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(j.painel->styleSheet().contains(QStringLiteral("QTableWidget#tabelaTracks")));

    PainelMixers* mixer = j.painel->painelMixers();
    QVERIFY(mixer);
    QCOMPARE(mixer->parentWidget(), j.painel);
    // The search covers the whole window, so a second mixer created outside the panel would also
    // be counted.
    QCOMPARE(j.janela.findChildren<PainelMixers*>().size(), 1);
    QCOMPARE(mixer->quantidadeColunas(), 4);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(mixer->coluna(c)->width(), 100);
    // O mixer fica embaixo do grid.
    QVERIFY(mixer->geometry().top() >= j.grid->geometry().bottom());
}

void TstPainelTracks::insercoesNumEventoRefazemOMixerUmaVez()
{
    JanelaTracks j;
    QVERIFY(j.mostrar());
    PainelMixers* mixer = j.painel->painelMixers();
    // Cada reconstrução emite o volume de todas as colunas uma vez.
    QSignalSpy volumes(mixer, &PainelMixers::volumeTrackAlterado);
    for (int i = 0; i < 3; ++i)
        j.grid->insertColumn(j.grid->columnCount());
    // The insertions have already changed the grid, but the mixer waits for the event loop and
    // still has its four channels.
    QCOMPARE(mixer->quantidadeColunas(), 4);
    QVERIFY(volumes.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(mixer->quantidadeColunas(), 7);
    // One rebuild over the final grid gives 7 signals. Three rebuilds of 7 columns would give 21.
    QCOMPARE(volumes.size(), 7);
    // A second round shows that the rebuild did not schedule another one by itself.
    QCoreApplication::processEvents();
    QCOMPARE(volumes.size(), 7);
}

void TstPainelTracks::importacaoNaoAgendaAjuste()
{
    JanelaTracks j;
    QVERIFY(j.mostrar());
    PainelMixers* mixer = j.painel->painelMixers();
    QSignalSpy volumes(mixer, &PainelMixers::volumeTrackAlterado);
    // The flag is a dynamic property of the grid and has to be set before the insertions, because
    // it is consulted while they are being handled.
    j.grid->setProperty("importandoMusica", true);
    j.grid->insertColumn(4);
    j.grid->insertColumn(5);
    QCoreApplication::processEvents();
    // The grid now has six columns and the mixer still four. Clearing the flag later does not
    // catch up by itself; it takes another change.
    QCOMPARE(mixer->quantidadeColunas(), 4);
    QVERIFY(volumes.isEmpty());

    // Fora da importação o ajuste volta a valer na próxima mudança.
    j.grid->setProperty("importandoMusica", false);
    j.grid->insertColumn(6);
    QCoreApplication::processEvents();
    // The one insertion made after the import also brings in the two that were held back: 4 + 2 +
    // 1 = 7.
    QCOMPARE(mixer->quantidadeColunas(), 7);
    QCOMPARE(volumes.size(), 7);
}

void TstPainelTracks::colunaEstreitaAlargadaMenosSeOculta()
{
    JanelaTracks j;
    QVERIFY(j.mostrar());
    // Como viria de quem baixou o mínimo do cabeçalho para encher o grid.
    QHeaderView* cabecalho = j.grid->horizontalHeader();
    cabecalho->setMinimumSectionSize(20);
    j.grid->setColumnWidth(1, 40);
    j.grid->setColumnHidden(2, true);
    QCOMPARE(j.grid->columnWidth(1), 40);
    j.grid->insertColumn(4);
    QCoreApplication::processEvents();
    // The adjustment restores the minimum of 60 and lifts the 40 px column to it, and the channel
    // below takes the same width.
    QCOMPARE(cabecalho->minimumSectionSize(), 60);
    QCOMPARE(j.grid->columnWidth(1), 60);
    QCOMPARE(j.painel->painelMixers()->coluna(1)->width(), 60);
    // A hidden section reports width 0, which is also below 60, so the widening has to tell a
    // hidden column from a narrow one or a collapsed group would open.
    QVERIFY(j.grid->isColumnHidden(2));
}

void TstPainelTracks::ajusteMantemAsLargurasDoUsuario()
{
    JanelaTracks j;
    QVERIFY(j.mostrar());
    QHeaderView* cabecalho = j.grid->horizontalHeader();
    j.grid->setColumnWidth(0, 150);
    j.grid->setColumnWidth(2, 70);
    j.grid->insertColumn(4);
    QCoreApplication::processEvents();
    QCOMPARE(j.grid->columnWidth(0), 150);
    QCOMPARE(j.grid->columnWidth(2), 70);
    // The remembered width must also still be 150. A pass through the default of 100 during the
    // adjustment would have been recorded here.
    QCOMPARE(j.grid->horizontalHeaderItem(0)->data(PapeisCabecalhoTrack::Largura), QVariant(150));

    // Também quando alguém mudou o tamanho padrão: ele volta a 100, as colunas não.
    cabecalho->setDefaultSectionSize(80);
    // Changing the default size resizes the visible sections too, so both user widths are set
    // again before the insertion that triggers the adjustment.
    j.grid->setColumnWidth(0, 150);
    j.grid->setColumnWidth(2, 70);
    j.grid->insertColumn(5);
    QCoreApplication::processEvents();
    QCOMPARE(cabecalho->defaultSectionSize(), 100);
    QCOMPARE(j.grid->columnWidth(0), 150);
    QCOMPARE(j.grid->columnWidth(2), 70);
    QCOMPARE(j.painel->painelMixers()->coluna(0)->width(), 150);
}

void TstPainelTracks::larguraLembradaSoDe60EmDiante()
{
    JanelaTracks j;
    QVERIFY(j.mostrar());
    // The header item and the channel are fetched once and stay valid, since no column is inserted
    // or removed in this test.
    const QTableWidgetItem* cabecalho = j.grid->horizontalHeaderItem(1);
    ColunaMixerTrack* canal = j.painel->painelMixers()->coluna(1);
    j.grid->horizontalHeader()->resizeSection(1, 150);
    QCOMPARE(cabecalho->data(PapeisCabecalhoTrack::Largura), QVariant(150));
    // There is no processEvents in between: the channel follows the resize within the same call.
    QCOMPARE(canal->width(), 150);
    j.grid->horizontalHeader()->resizeSection(1, 60);
    // The limit is inclusive: exactly 60 is still remembered, while the 0 of a hidden section
    // further down is not.
    QCOMPARE(cabecalho->data(PapeisCabecalhoTrack::Largura), QVariant(60));
    // Ocultar (membro de um grupo recolhido) leva a seção a 0: o canal acompanha,
    // a largura lembrada fica para o arquivo.
    j.grid->setColumnHidden(1, true);
    QCOMPARE(cabecalho->data(PapeisCabecalhoTrack::Largura), QVariant(60));
    QCOMPARE(canal->width(), 0);
}

void TstPainelTracks::mixerSegueOMovimentoDasSecoes()
{
    JanelaTracks j;
    QVERIFY(j.mostrar());
    PainelMixers* mixer = j.painel->painelMixers();
    // moveSection takes visual positions. Logical column 0 goes to the end and the others shift
    // left, while their logical numbers stay the same.
    j.grid->horizontalHeader()->moveSection(0, 3);
    QCoreApplication::processEvents();
    QCOMPARE(ordemDosCanais(mixer), (QList<int>{1, 2, 3, 0}));
}

void TstPainelTracks::mudancaDeCabecalhoNormalizaUmaVez()
{
    JanelaTracks j;
    QVERIFY(j.mostrar());
    // A normalização passa o silenciamento pelo mixer, que avisa o solo do metrônomo uma vez.
    QSignalSpy passadas(j.painel->painelMixers(), &PainelMixers::soloMetronomoAlterado);
    // Two changes in different headers, a text and a colour, fall within the same event and must
    // share one pass.
    j.grid->horizontalHeaderItem(0)->setText(QStringLiteral("Bateria"));
    j.grid->horizontalHeaderItem(2)->setBackground(QColor("#884422"));
    QVERIFY(passadas.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(passadas.size(), 1);
    QCoreApplication::processEvents();
    // The normalisation may write to the headers itself; the count staying at 1 shows that it does
    // not trigger itself again.
    QCOMPARE(passadas.size(), 1);
}

void TstPainelTracks::roda()
{
    JanelaTracks j;
    QVERIFY(j.mostrar());
    QList<QTableWidgetItem*> cabecalhos;
    for (int c = 0; c < 20; ++c)
        cabecalhos << cabecalhoTrack(QStringLiteral("T%1").arg(c), QStringLiteral("audio"));
    j.montarColunas(cabecalhos, 60);
    QScrollBar* horizontal = j.grid->horizontalScrollBar();
    QScrollBar* vertical = j.grid->verticalScrollBar();
    QScrollBar* doMixer = j.painel->painelMixers()->findChild<QScrollArea*>()->horizontalScrollBar();
    // The steps below add up to 270, so a shorter range would clamp the value and make the
    // expected numbers wrong.
    QVERIFY(horizontal->maximum() > 300);
    QVERIFY(vertical->maximum() > 0);
    QWidget* viewport = j.grid->viewport();

    // Deslize lateral do touchpad: em pixels.
    enviarRoda(viewport, QPoint(-30, 0), QPoint(-240, 0));
    // When both deltas are present the pixels win: -30 px moves the bar by 30, although the angle
    // alone would have asked for 240.
    QCOMPARE(horizontal->value(), 30);
    QCOMPARE(doMixer->value(), 30);
    // Roda lateral sem pixels: pelo ângulo.
    enviarRoda(viewport, QPoint(), QPoint(-120, 0));
    // One notch of 120 in angle moves 120 px: 30 + 120 = 150.
    QCOMPARE(horizontal->value(), 150);
    // Shift + roda vertical rola para o lado.
    enviarRoda(viewport, QPoint(), QPoint(0, -120), Qt::ShiftModifier);
    QCOMPARE(horizontal->value(), 270);
    QCOMPARE(vertical->value(), 0);
    // Roda vertical comum rola as músicas.
    enviarRoda(viewport, QPoint(), QPoint(0, -120));
    QCOMPARE(horizontal->value(), 270);
    // Just the direction is checked here, as the vertical step is not fixed by this test.
    QVERIFY(vertical->value() > 0);
    QCOMPARE(doMixer->value(), 270);
}

void TstPainelTracks::atalhosSoComFocoNoGrid()
{
    JanelaTracks j;
    auto* campo = new QLineEdit(&j.janela);
    j.janela.layout()->addWidget(campo);
    QVERIFY(j.mostrar());
    j.janela.activateWindow();
    // Keyboard focus and shortcuts depend on the window being active, so the key presses below
    // would prove nothing before this point.
    QVERIFY(QTest::qWaitForWindowActive(&j.janela));
    QTableWidgetItem* clipe = j.grid->item(0, 1);
    clipe->setText(QStringLiteral("Baixo.wav"));
    clipe->setData(PapeisClipe::Caminho, QStringLiteral("/m/Baixo.wav"));
    j.grid->selecionarSozinha(0, 1);
    QClipboard* area = QGuiApplication::clipboard();

    // The clipboard outlives a single test, so known plain text replaces whatever was there; a
    // clip left from before would break the next check.
    area->setText(QStringLiteral("antes"));
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(!area->mimeData()->hasFormat(tipoMimeClipeCopiado));

    j.grid->setFocus();
    QTest::keyClick(j.grid, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(area->mimeData()->hasFormat(tipoMimeClipeCopiado));

    // The copied clip is now on the clipboard and the empty cell beside it is the target of both
    // pastes.
    j.grid->selecionarSozinha(0, 2);
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_V, Qt::ControlModifier);
    // Ctrl+V reached the line edit, so the selected cell must remain empty even though a clip is
    // ready to paste.
    QVERIFY(j.grid->item(0, 2)->text().isEmpty());
    j.grid->setFocus();
    QTest::keyClick(j.grid, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(j.grid->item(0, 2)->data(PapeisClipe::Caminho).toString(), QStringLiteral("/m/Baixo.wav"));
}

QTEST_MAIN(TstPainelTracks)
#include "tst_painel_tracks.moc"
