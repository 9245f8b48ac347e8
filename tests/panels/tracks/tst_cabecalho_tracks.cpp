// Cabeçalho do grid de tracks com ordem visual diferente da lógica: a tabela de
// cliques (simples, Shift, Ctrl, Ctrl+Shift, sem âncora, sobre um grupo
// recolhido), a área de recolher do grupo, bordas, clique direito e menu,
// arraste de seção, e a seleção publicada que cliques fora do cabeçalho limpam
// (menos no mixer e em menus).

#include "JanelaTracks.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/tracks/DelegadoCabecalhoTrack.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>

namespace {

// Lógicas: 0 Bateria, 1 Banda (grupo g1), 2 Voz (g1), 3 Click, 4 Coro (g1), 5 Guia (CUE).
// Visuais: Guia, Bateria, Banda, Voz, Coro, Click.
const QList<int> ordemVisual{5, 0, 1, 2, 4, 3};

QList<int> ordenada(QList<int> lista)
{
    std::sort(lista.begin(), lista.end());
    return lista;
}

QList<int> selecaoPublicada(const QHeaderView* cabecalho)
{
    QList<int> lista;
    for (const QVariant& v : cabecalho->property("tracksSelecionadas").toList())
        lista << v.toInt();
    return ordenada(lista);
}

} // namespace

class TstCabecalhoTracks : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;
    std::unique_ptr<JanelaTracks> j;
    DelegadoCabecalhoTrack* cabecalho = nullptr;

    QPoint pontoDaSecao(int logica, int dentro = -1) const
    {
        const int x = cabecalho->sectionViewportPosition(logica)
            + (dentro < 0 ? cabecalho->sectionSize(logica) / 2 : dentro);
        return QPoint(x, cabecalho->height() / 2);
    }
    void clicar(int logica, Qt::KeyboardModifiers modificadores = Qt::NoModifier,
                Qt::MouseButton botao = Qt::LeftButton)
    {
        QTest::mouseClick(cabecalho->viewport(), botao, modificadores, pontoDaSecao(logica));
    }

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void cleanupTestCase() { ambiente.encerrar(); }
    void init();
    void cleanup() { j.reset(); }

    void cliques_data();
    void cliques();
    void cliqueNoCabecalhoLimpaAsCelulas();
    void areaDeRecolherDoGrupo();
    void bordas();
    void cliqueDireitoEMenu();
    void arrasteDeSecao();
    void cliquesForaDoCabecalho();
    void insercaoERemocaoEsvaziam();
};

void TstCabecalhoTracks::init()
{
    j = std::make_unique<JanelaTracks>();
    j->montarColunas({cabecalhoTrack("Bateria", "audio"), cabecalhoTrack("Banda", "grupo", {}, "g1"),
                      cabecalhoTrack("Voz", "audio", {}, {}, "g1"), cabecalhoTrack("Click", "audio"),
                      cabecalhoTrack("Coro", "audio", {}, {}, "g1"), cabecalhoTrack("Guia", "cue")},
                     3);
    cabecalho = qobject_cast<DelegadoCabecalhoTrack*>(j->grid->horizontalHeader());
    QVERIFY(cabecalho);
    for (int visual = 0; visual < ordemVisual.size(); ++visual)
        cabecalho->moveSection(cabecalho->visualIndex(ordemVisual.at(visual)), visual);
    QVERIFY(j->mostrar());
}

void TstCabecalhoTracks::cliques_data()
{
    // Roteiro: cliques por índice visual, com prefixos S (Shift), C (Ctrl) e CS.
    QTest::addColumn<QString>("roteiro");
    QTest::addColumn<bool>("recolhido");
    QTest::addColumn<QList<int>>("selecionadas");
    QTest::addColumn<int>("ancora");
    QTest::newRow("clique") << "1" << false << QList<int>{0} << 0;
    QTest::newRow("Shift três à direita") << "1 S4" << false << QList<int>{0, 1, 2, 4} << 0;
    QTest::newRow("Shift para a esquerda") << "4 S1" << false << QList<int>{0, 1, 2, 4} << 4;
    QTest::newRow("Ctrl tira e move a âncora") << "1 S4 C2" << false << QList<int>{0, 2, 4} << 1;
    QTest::newRow("Shift depois do Ctrl parte da nova âncora") << "1 S4 C2 S5" << false << QList<int>{1, 2, 3, 4} << 1;
    QTest::newRow("Ctrl+Shift soma a faixa") << "0 C5 CS4" << false << QList<int>{3, 4, 5} << 3;
    QTest::newRow("Shift troca a faixa") << "0 C5 S4" << false << QList<int>{3, 4} << 3;
    QTest::newRow("Shift sem âncora") << "S3" << false << QList<int>{2} << 2;
    QTest::newRow("Ctrl duas vezes") << "1 C1" << false << QList<int>{} << 0;
    QTest::newRow("clique simples substitui") << "1 S4 0" << false << QList<int>{5} << 5;
    // Com o grupo recolhido, a faixa leva os membros ocultos que ficam entre as pontas.
    QTest::newRow("faixa sobre grupo recolhido") << "1 S5" << true << QList<int>{0, 1, 2, 3, 4} << 0;
}

void TstCabecalhoTracks::cliques()
{
    QFETCH(QString, roteiro);
    QFETCH(bool, recolhido);
    QFETCH(QList<int>, selecionadas);
    QFETCH(int, ancora);
    if (recolhido) {
        j->grid->setColumnHidden(2, true);
        j->grid->setColumnHidden(4, true);
    }
    for (QString passo : roteiro.split(QLatin1Char(' '))) {
        Qt::KeyboardModifiers modificadores;
        if (passo.startsWith(QLatin1String("CS"))) {
            modificadores = Qt::ControlModifier | Qt::ShiftModifier;
            passo.remove(0, 2);
        } else if (passo.startsWith(QLatin1Char('S'))) {
            modificadores = Qt::ShiftModifier;
            passo.remove(0, 1);
        } else if (passo.startsWith(QLatin1Char('C'))) {
            modificadores = Qt::ControlModifier;
            passo.remove(0, 1);
        }
        clicar(cabecalho->logicalIndex(passo.toInt()), modificadores);
    }
    QCOMPARE(ordenada(QList<int>(cabecalho->secoesSelecionadas().cbegin(), cabecalho->secoesSelecionadas().cend())),
             selecionadas);
    QCOMPARE(selecaoPublicada(cabecalho), selecionadas);
    QCOMPARE(cabecalho->ancoraSelecao(), ancora);
    // Nenhum clique de cabeçalho seleciona células nem move seções.
    QVERIFY(!j->grid->selectionModel()->hasSelection());
    for (int visual = 0; visual < ordemVisual.size(); ++visual)
        QCOMPARE(cabecalho->logicalIndex(visual), ordemVisual.at(visual));
}

void TstCabecalhoTracks::cliqueNoCabecalhoLimpaAsCelulas()
{
    j->grid->selecionarSozinha(1, 3);
    QVERIFY(j->grid->selectionModel()->hasSelection());
    clicar(3);
    QVERIFY(!j->grid->selectionModel()->hasSelection());
    QVERIFY(!j->grid->currentIndex().isValid());
    QCOMPARE(cabecalho->ultimaSecaoClicada(), 3);
}

void TstCabecalhoTracks::areaDeRecolherDoGrupo()
{
    QSignalSpy duplos(cabecalho, &QHeaderView::sectionDoubleClicked);
    const QTableWidgetItem* grupo = j->grid->horizontalHeaderItem(1);
    clicar(0);
    const int direita = cabecalho->sectionSize(1);
    // Dentro dos 26 px da direita (e fora da borda de redimensionar): recolhe.
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, pontoDaSecao(1, direita - 20));
    QCOMPARE(grupo->data(PapeisCabecalhoTrack::Recolhido), QVariant(true));
    QCOMPARE(selecaoPublicada(cabecalho), QList<int>{0});
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, pontoDaSecao(1, direita - 26));
    QCOMPARE(grupo->data(PapeisCabecalhoTrack::Recolhido), QVariant(false));
    // Logo antes da área é um clique comum na seção.
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, pontoDaSecao(1, direita - 27));
    QCOMPARE(grupo->data(PapeisCabecalhoTrack::Recolhido), QVariant(false));
    QCOMPARE(selecaoPublicada(cabecalho), QList<int>{1});

    // Duplo clique no botão: nem renomeia nem redimensiona.
    QTest::mouseDClick(cabecalho->viewport(), Qt::LeftButton, {}, pontoDaSecao(1, direita - 15));
    QVERIFY(duplos.isEmpty());
    QCOMPARE(cabecalho->sectionSize(1), direita);
    // Numa coluna que não é grupo a mesma área é só a seção.
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, pontoDaSecao(3, direita - 15));
    QCOMPARE(selecaoPublicada(cabecalho), QList<int>{3});
}

void TstCabecalhoTracks::bordas()
{
    QSignalSpy duplos(cabecalho, &QHeaderView::sectionDoubleClicked);
    cabecalho->resizeSection(0, 150);
    const QPoint borda(cabecalho->sectionViewportPosition(0) + 150 - 2, cabecalho->height() / 2);
    QCOMPARE(cabecalho->secaoNaBorda(borda), 0);
    QCOMPARE(cabecalho->secaoNaBorda(borda + QPoint(5, 0)), 0);
    QCOMPARE(cabecalho->secaoNaBorda(pontoDaSecao(0)), -1);
    // Pressionar na borda só redimensiona: a seleção não muda.
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, borda);
    QVERIFY(cabecalho->secoesSelecionadas().isEmpty());
    QTest::mouseDClick(cabecalho->viewport(), Qt::LeftButton, {}, borda);
    QCOMPARE(cabecalho->sectionSize(0), 100);
    QVERIFY(duplos.isEmpty());
    // Duplo clique no meio da seção: o pedido de renomear.
    QTest::mouseDClick(cabecalho->viewport(), Qt::LeftButton, {}, pontoDaSecao(3));
    QCOMPARE(duplos.size(), 1);
    QCOMPARE(duplos.at(0).at(0).toInt(), 3);
}

void TstCabecalhoTracks::cliqueDireitoEMenu()
{
    clicar(0);
    clicar(3, Qt::ControlModifier);
    j->grid->selecionarSozinha(0, 1);
    // Clique direito numa selecionada mantém a seleção múltipla.
    clicar(3, {}, Qt::RightButton);
    QCOMPARE(cabecalho->ultimaSecaoClicada(), 3);
    QVERIFY(!j->grid->selectionModel()->hasSelection());
    QCOMPARE(cabecalho->colunasDoMenu(3), (QList<int>{0, 3}));
    // Numa não selecionada: vira a única.
    clicar(2, {}, Qt::RightButton);
    QCOMPARE(cabecalho->colunasDoMenu(2), QList<int>{2});
    QCOMPARE(selecaoPublicada(cabecalho), QList<int>{2});
    QCOMPARE(cabecalho->ancoraSelecao(), 2);
    // Pela ordem visual, da esquerda para a direita.
    clicar(3);
    clicar(5, Qt::ControlModifier);
    clicar(1, Qt::ControlModifier);
    QCOMPARE(cabecalho->colunasDoMenu(3), (QList<int>{5, 1, 3}));
}

void TstCabecalhoTracks::arrasteDeSecao()
{
    QList<QPair<int, int>> movidas;
    const auto original = cabecalho->aoMoverSecao;
    cabecalho->aoMoverSecao = [&](int secao, int visual) {
        movidas.append({secao, visual});
        original(secao, visual);
    };
    QWidget* viewport = cabecalho->viewport();
    // Shift e Ctrl não arrastam.
    for (Qt::KeyboardModifier modificador : {Qt::ShiftModifier, Qt::ControlModifier}) {
        QTest::mousePress(viewport, Qt::LeftButton, modificador, pontoDaSecao(3));
        QTest::mouseMove(viewport, pontoDaSecao(5));
        QTest::mouseRelease(viewport, Qt::LeftButton, modificador, pontoDaSecao(5));
    }
    QCOMPARE(cabecalho->visualIndex(3), 5);
    QVERIFY(movidas.isEmpty());

    // Bateria (visual 1) arrastada para o lugar da Guia (visual 0).
    QTest::mousePress(viewport, Qt::LeftButton, {}, pontoDaSecao(0));
    QTest::mouseMove(viewport, pontoDaSecao(0) - QPoint(30, 0));
    QTest::mouseMove(viewport, pontoDaSecao(5, 10));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pontoDaSecao(5, 10));
    QCOMPARE(cabecalho->visualIndex(0), 0);
    QCOMPARE(movidas, (QList<QPair<int, int>>{{0, 0}}));
    // Um clique sem mover não chama.
    clicar(2);
    QCOMPARE(movidas.size(), 1);
}

void TstCabecalhoTracks::cliquesForaDoCabecalho()
{
    clicar(0);
    clicar(3, Qt::ControlModifier);
    const QList<int> duas{0, 3};

    // Nos controles do mixer a seleção fica: eles agem sobre ela.
    auto* fader = j->painel->painelMixers()->coluna(0)->findChild<FaderVolumeSlider*>(QStringLiteral("faderVolume"));
    QTest::mouseClick(fader, Qt::LeftButton, {}, fader->rect().center());
    QCOMPARE(selecaoPublicada(cabecalho), duas);
    // Também no fundo do canal, que não aceita o clique: ele sobe pelos pais até a janela.
    ColunaMixerTrack* canal = j->painel->painelMixers()->coluna(2);
    QTest::mouseClick(canal, Qt::LeftButton, {}, QPoint(2, canal->height() - 2));
    QCOMPARE(selecaoPublicada(cabecalho), duas);

    // Num menu também (o menu do cabeçalho se abre sobre ela).
    QMenu menu;
    menu.addAction(QStringLiteral("Entrada"));
    menu.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QTest::mousePress(&menu, Qt::RightButton, {}, QPoint(3, 3));
    menu.close();
    QCOMPARE(selecaoPublicada(cabecalho), duas);

    // Numa área vazia do cabeçalho, numa célula, no set list ou noutro botão: limpa.
    const QPoint vazio(cabecalho->length() + 20, cabecalho->height() / 2);
    QVERIFY(vazio.x() < cabecalho->viewport()->width());
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, vazio);
    QVERIFY(cabecalho->secoesSelecionadas().isEmpty());
    QCOMPARE(cabecalho->ancoraSelecao(), -1);
    for (QWidget* fora : {j->grid->viewport(), j->setList->viewport(), static_cast<QWidget*>(j->outroBotao)}) {
        clicar(0);
        clicar(3, Qt::ControlModifier);
        QCOMPARE(selecaoPublicada(cabecalho), duas);
        QTest::mouseClick(fora, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY2(cabecalho->secoesSelecionadas().isEmpty(), qPrintable(fora->objectName()));
        QVERIFY(selecaoPublicada(cabecalho).isEmpty());
    }
}

void TstCabecalhoTracks::insercaoERemocaoEsvaziam()
{
    clicar(0);
    clicar(3, Qt::ControlModifier);
    j->grid->insertColumn(6);
    QVERIFY(cabecalho->secoesSelecionadas().isEmpty());
    QCOMPARE(cabecalho->ancoraSelecao(), -1);
    clicar(0);
    QVERIFY(!cabecalho->secoesSelecionadas().isEmpty());
    j->grid->removeColumn(6);
    QVERIFY(selecaoPublicada(cabecalho).isEmpty());
    // Mover seções não mexe na seleção, que guarda índices lógicos.
    clicar(0);
    cabecalho->moveSection(0, 4);
    QCOMPARE(selecaoPublicada(cabecalho), QList<int>{0});
}

QTEST_MAIN(TstCabecalhoTracks)
#include "tst_cabecalho_tracks.moc"
