// Seleção de células do grid presa a uma música (uma linha): Ctrl e Shift em
// outra linha, seleção por arraste sobre duas músicas, clique na área vazia,
// duplo clique engolido, seleção feita pelo programa, e os cliques fora do grid
// que a limpam (set list, resto da janela) ou não (explorer, mixer, menus).

#include "JanelaTracks.h"

#include "panels/explorer/Explorer.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/PainelMixers.h"

#include <QLabel>
#include <QSignalSpy>

#include <algorithm>

namespace {

} // namespace

class TstSelecaoCelulas : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;
    std::unique_ptr<JanelaTracks> j;

    void clicar(int linha, int coluna, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
    {
        QTest::mouseClick(j->grid->viewport(), Qt::LeftButton, modificadores, j->centroCelula(linha, coluna));
    }

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void cleanupTestCase() { ambiente.encerrar(); }
    void init();
    void cleanup() { j.reset(); }

    void cliques_data();
    void cliques();
    void arrasteSobreDuasMusicas();
    void areaVaziaLimpa();
    void duploCliqueEmOutraMusica();
    void selecaoPeloPrograma();
    void cliquesForaDoGrid();
};

void TstSelecaoCelulas::init()
{
    j = std::make_unique<JanelaTracks>();
    j->montarColunas({cabecalhoTrack("A", "audio"), cabecalhoTrack("B", "audio"), cabecalhoTrack("C", "audio"),
                      cabecalhoTrack("D", "audio")},
                     3);
    QVERIFY(j->mostrar());
}

void TstSelecaoCelulas::cliques_data()
{
    // Roteiro: "linha,coluna" com prefixo C (Ctrl) ou S (Shift).
    QTest::addColumn<QString>("roteiro");
    QTest::addColumn<QList<Celula>>("esperadas");
    QTest::newRow("clique") << "0,1" << QList<Celula>{{0, 1}};
    QTest::newRow("Ctrl na mesma música") << "0,1 C0,3" << QList<Celula>{{0, 1}, {0, 3}};
    QTest::newRow("Shift na mesma música") << "1,3 S1,0" << QList<Celula>{{1, 0}, {1, 1}, {1, 2}, {1, 3}};
    QTest::newRow("Ctrl em outra música não faz nada") << "0,1 C1,2" << QList<Celula>{{0, 1}};
    QTest::newRow("Shift em outra música não faz nada") << "0,1 C0,2 S2,0" << QList<Celula>{{0, 1}, {0, 2}};
    QTest::newRow("clique simples em outra música muda") << "0,1 C0,2 1,3" << QList<Celula>{{1, 3}};
    QTest::newRow("Ctrl sem seleção começa em qualquer música") << "0,1 C0,1 C2,2" << QList<Celula>{{2, 2}};
}

void TstSelecaoCelulas::cliques()
{
    QFETCH(QString, roteiro);
    QFETCH(QList<Celula>, esperadas);
    for (QString passo : roteiro.split(QLatin1Char(' '))) {
        Qt::KeyboardModifiers modificadores;
        if (passo.startsWith(QLatin1Char('C')))
            modificadores = Qt::ControlModifier;
        else if (passo.startsWith(QLatin1Char('S')))
            modificadores = Qt::ShiftModifier;
        if (modificadores != Qt::NoModifier)
            passo.remove(0, 1);
        const QStringList partes = passo.split(QLatin1Char(','));
        clicar(partes.at(0).toInt(), partes.at(1).toInt(), modificadores);
    }
    QCOMPARE(selecionadas(j->grid), esperadas);
}

void TstSelecaoCelulas::arrasteSobreDuasMusicas()
{
    // Células vazias não começam arraste de clipe: sem ele, o arraste seleciona.
    j->grid->setDragEnabled(false);
    QWidget* viewport = j->grid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, j->centroCelula(0, 0));
    QTest::mouseMove(viewport, j->centroCelula(0, 2));
    QTest::mouseMove(viewport, j->centroCelula(2, 3));
    QTest::mouseMove(viewport, j->centroCelula(1, 3));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, j->centroCelula(1, 3));
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{0, 0}, {0, 1}, {0, 2}}));

    // Começando na terceira música, fica nela, e de volta à linha a faixa cresce.
    QTest::mousePress(viewport, Qt::LeftButton, {}, j->centroCelula(2, 3));
    QTest::mouseMove(viewport, j->centroCelula(0, 0));
    QTest::mouseMove(viewport, j->centroCelula(2, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, j->centroCelula(2, 1));
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{2, 1}, {2, 2}, {2, 3}}));
}

void TstSelecaoCelulas::areaVaziaLimpa()
{
    clicar(1, 2);
    QVERIFY(j->grid->currentIndex().isValid());
    const QRect ultima = j->grid->visualRect(j->grid->model()->index(2, 3));
    for (const QPoint& vazio : {QPoint(ultima.right() + 30, ultima.center().y()), QPoint(10, ultima.bottom() + 30)}) {
        clicar(1, 2);
        QTest::mouseClick(j->grid->viewport(), Qt::LeftButton, {}, vazio);
        QVERIFY(selecionadas(j->grid).isEmpty());
        QVERIFY(!j->grid->currentIndex().isValid());
    }
}

void TstSelecaoCelulas::duploCliqueEmOutraMusica()
{
    QSignalSpy duplos(j->grid, &QTableWidget::cellDoubleClicked);
    clicar(0, 1);
    // Um duplo clique chega como pressionar, soltar e o duplo clique.
    const auto duploClique = [this](int linha, int coluna, Qt::KeyboardModifiers modificadores) {
        clicar(linha, coluna, modificadores);
        QTest::mouseDClick(j->grid->viewport(), Qt::LeftButton, modificadores, j->centroCelula(linha, coluna));
    };
    duploClique(2, 1, Qt::ControlModifier);
    QVERIFY(duplos.isEmpty());
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{0, 1}}));
    duploClique(2, 1, Qt::NoModifier);
    QCOMPARE(duplos.size(), 1);
    QCOMPARE(duplos.at(0).at(0).toInt(), 2);
}

void TstSelecaoCelulas::selecaoPeloPrograma()
{
    clicar(0, 1);
    clicar(0, 2, Qt::ControlModifier);
    // Como a janela faz ao trocar de música: a célula atual vai para outra linha.
    j->grid->setCurrentCell(2, 0);
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{2, 0}}));
    j->grid->selecionarSozinha(1, 3);
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{1, 3}}));
    QCOMPARE(j->grid->currentRow(), 1);
    // Uma seleção em várias linhas feita direto no modelo fica só na linha atual.
    QItemSelection varias(j->grid->model()->index(0, 0), j->grid->model()->index(2, 1));
    j->grid->selectionModel()->select(varias, QItemSelectionModel::Select);
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{1, 0}, {1, 1}, {1, 3}}));
}

void TstSelecaoCelulas::cliquesForaDoGrid()
{
    auto* explorer = new Explorer(&j->janela);
    j->janela.layout()->addWidget(explorer);
    QVERIFY(QTest::qWaitForWindowExposed(explorer));
    // Um rótulo do explorer não aceita o clique, que sobe pelos pais até a janela.
    auto* status = explorer->findChild<QLabel*>(QStringLiteral("explorerBuscaStatus"));
    QVERIFY(status);
    status->show();
    status->setText(QStringLiteral("Nenhuma pasta"));
    QVERIFY(QTest::qWaitForWindowExposed(status));

    clicar(1, 1);
    // O explorer solta arquivos na célula selecionada e o mixer age sobre ela.
    QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{1, 1}}));
    auto* fader = j->painel->painelMixers()->coluna(1)->findChild<FaderVolumeSlider*>(QStringLiteral("faderVolume"));
    QTest::mouseClick(fader, Qt::LeftButton, {}, fader->rect().center());
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{1, 1}}));
    ColunaMixerTrack* canal = j->painel->painelMixers()->coluna(2);
    QTest::mouseClick(canal, Qt::LeftButton, {}, QPoint(2, canal->height() - 2));
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{1, 1}}));
    QVERIFY(j->grid->currentIndex().isValid());

    for (QWidget* fora : {j->setList->viewport(), static_cast<QWidget*>(j->outroBotao)}) {
        clicar(1, 1);
        QTest::mouseClick(fora, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(selecionadas(j->grid).isEmpty());
        QVERIFY(!j->grid->currentIndex().isValid());
    }
    // Outra janela não mexe na seleção do grid.
    clicar(1, 1);
    QWidget outra;
    outra.resize(100, 100);
    outra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outra));
    QTest::mouseClick(&outra, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{1, 1}}));
}

QTEST_MAIN(TstSelecaoCelulas)
#include "tst_selecao_celulas.moc"
