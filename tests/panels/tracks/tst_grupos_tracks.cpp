// Grupos de tracks no painel de verdade: a normalização (nomes repetidos, grupo
// sem id, órfãos, membro antes do grupo, cores e grupos recolhidos), a tabela de
// nomes únicos, a tabela de seções arrastadas, recolher com a célula atual num
// membro e o agrupamento das colunas selecionadas com os canais indo para o grupo.

#include "JanelaTracks.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/CoresPainel.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"
#include "panels/tracks/DelegadoCabecalhoTrack.h"
#include "panels/tracks/GruposTracks.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace {

QString pai(const QTableWidget* grid, int coluna)
{
    return PapeisCabecalhoTrack::lerGrupoPai(grid->horizontalHeaderItem(coluna));
}

QString id(const QTableWidget* grid, int coluna)
{
    return PapeisCabecalhoTrack::lerIdGrupo(grid->horizontalHeaderItem(coluna));
}

bool ehUuidSemChaves(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"));
    return forma.match(texto).hasMatch();
}

} // namespace

class TstGruposTracks : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void cleanupTestCase() { ambiente.encerrar(); }

    void nomeUnico_data();
    void nomeUnico();
    void normalizacao();
    void corDoGrupoNosMembros();
    void secaoArrastada_data();
    void secaoArrastada();
    void recolherComCelulaAtualNoMembro();
    void agruparSelecionadas();
    void agruparRecusado();
    void novoGrupoVazio();
};

void TstGruposTracks::nomeUnico_data()
{
    QTest::addColumn<QStringList>("grupos");
    QTest::addColumn<QString>("proposto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("livre") << QStringList{"Banda"} << "Metais" << "Metais";
    QTest::newRow("em uso") << QStringList{"Banda"} << "Banda" << "Banda 1";
    QTest::newRow("outra caixa e brancos") << QStringList{" banda "} << "BANDA" << "BANDA 1";
    QTest::newRow("contador sobe") << QStringList{"Grupo", "Grupo 1"} << "Grupo" << "Grupo 2";
    QTest::newRow("vazio vira Grupo") << QStringList{"Grupo"} << "   " << "Grupo 1";
    QTest::newRow("aparado") << QStringList{} << "  Cordas  " << "Cordas";
    // Só colunas de grupo contam: uma track comum com o nome não impede.
    QTest::newRow("track comum não conta") << QStringList{} << "Voz" << "Voz";
}

void TstGruposTracks::nomeUnico()
{
    QFETCH(QStringList, grupos);
    QFETCH(QString, proposto);
    QFETCH(QString, esperado);
    QTableWidget grid(1, int(grupos.size()) + 2);
    for (int c = 0; c < grupos.size(); ++c)
        grid.setHorizontalHeaderItem(c, cabecalhoTrack(grupos.at(c), "grupo", {}, QStringLiteral("g%1").arg(c)));
    grid.setHorizontalHeaderItem(int(grupos.size()), cabecalhoTrack("Voz", "audio"));
    const int nomeado = int(grupos.size()) + 1;
    grid.setHorizontalHeaderItem(nomeado, cabecalhoTrack(proposto, "grupo", {}, "meu"));
    // O próprio grupo (que já tem o nome proposto) não conta contra si mesmo.
    QCOMPARE(nomeGrupoUnico(&grid, proposto, nomeado), esperado);
}

void TstGruposTracks::normalizacao()
{
    JanelaTracks j;
    const QColor azul("#204080");
    // 0 Voz (g1, antes do grupo) | 1 Grupo (g1, azul) | 2 Baixo (pai inexistente) | 3 Sem id (grupo sem id)
    // | 4 Coro (g1) | 5 Pad (pai do grupo sem id) | 6 " grupo " (g2, com pai) | 7 Synth (g2)
    j.montarColunas({cabecalhoTrack("Voz", "audio", {}, {}, "g1"), cabecalhoTrack("Grupo", "grupo", azul, "g1"),
                     cabecalhoTrack("Baixo", "audio", {}, {}, "nada"), cabecalhoTrack("Sem id", "grupo"),
                     cabecalhoTrack("Coro", "audio", QColor("#00ff00"), {}, "g1"),
                     cabecalhoTrack("Pad", "audio", {}, {}, "velho"),
                     cabecalhoTrack(" grupo ", "grupo", QColor("#ffffff"), "g2", "g1"),
                     cabecalhoTrack("Synth", "midi", QColor("#123456"), {}, "g2")},
                    2);
    QTableWidget* grid = j.grid;
    // Clipe num membro, célula vazia com cores próprias noutro.
    grid->item(0, 0)->setData(PapeisClipe::Caminho, QStringLiteral("/m/voz.wav"));
    grid->item(0, 0)->setText(QStringLiteral("voz.wav"));
    grid->item(1, 4)->setBackground(QColor("#ff0000"));
    grid->item(1, 4)->setForeground(QColor("#00ff00"));
    grid->setColumnHidden(2, true);
    j.painel->normalizarGrupos();

    // Nomes: o primeiro "Grupo" ganha " 1" enquanto o outro ainda é "grupo".
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Grupo 1"));
    QCOMPARE(grid->horizontalHeaderItem(6)->text(), QStringLiteral("grupo"));
    QCOMPARE(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Sem id"));
    // Ids: o grupo sem id ganha um; grupos não têm pai.
    QVERIFY(ehUuidSemChaves(id(grid, 3)));
    QCOMPARE(id(grid, 1), QStringLiteral("g1"));
    QVERIFY(pai(grid, 6).isEmpty());
    // Órfãos viram colunas soltas, também o que apontava para o grupo ainda sem id.
    QVERIFY(pai(grid, 2).isEmpty());
    QVERIFY(pai(grid, 5).isEmpty());
    QCOMPARE(pai(grid, 0), QStringLiteral("g1"));
    QCOMPARE(pai(grid, 4), QStringLiteral("g1"));
    QCOMPARE(pai(grid, 7), QStringLiteral("g2"));
    // Membros logo depois do grupo, na ordem em que estavam; quem estava à esquerda passa para a direita.
    QCOMPARE(ordemVisualDasColunas(grid), (QList<int>{1, 0, 4, 2, 3, 5, 6, 7}));
    // Nada recolhido: toda coluna aparece, também a que estava oculta.
    for (int c = 0; c < grid->columnCount(); ++c)
        QVERIFY(!grid->isColumnHidden(c));

    // Cores: cabeçalho do membro com a do grupo; célula com conteúdo com ela e
    // texto legível; célula vazia com as suas; grupo sem cor tira a do membro.
    QCOMPARE(fundoDoItem(grid->horizontalHeaderItem(0)), azul);
    QCOMPARE(fundoDoItem(grid->horizontalHeaderItem(4)), azul);
    QCOMPARE(fundoDoItem(grid->item(0, 0)), azul);
    QCOMPARE(corDoPapel(grid->item(0, 0)->data(Qt::ForegroundRole)), QColor(Qt::white));
    QCOMPARE(fundoDoItem(grid->item(1, 4)), QColor("#ff0000"));
    QCOMPARE(corDoPapel(grid->item(1, 4)->data(Qt::ForegroundRole)), QColor("#00ff00"));
    QCOMPARE(fundoDoItem(grid->horizontalHeaderItem(7)), QColor("#ffffff"));

    // O mixer acompanha: canais dos grupos marcados e na mesma ordem visual.
    PainelMixers* mixer = j.painel->painelMixers();
    QVERIFY(mixer->coluna(1)->property("trackGrupo").toBool());
    QVERIFY(mixer->coluna(3)->property("trackGrupo").toBool());
    QVERIFY(mixer->coluna(0)->rotaGrupo() == QStringLiteral("grupo:g1"));
    QVERIFY(mixer->coluna(2)->rotaGrupo().isEmpty());

    // Uma segunda passada não muda mais nada.
    QSignalSpy cabecalhos(grid->model(), &QAbstractItemModel::headerDataChanged);
    QSignalSpy movidas(grid->horizontalHeader(), &QHeaderView::sectionMoved);
    j.painel->normalizarGrupos();
    QVERIFY(cabecalhos.isEmpty());
    QVERIFY(movidas.isEmpty());
}

void TstGruposTracks::corDoGrupoNosMembros()
{
    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("Banda", "grupo", {}, "g1"), cabecalhoTrack("Voz", "audio", {}, {}, "g1"),
                     cabecalhoTrack("Guia", "cue", {}, {}, "g1")},
                    2);
    j.grid->item(0, 1)->setData(PapeisClipe::Caminho, QStringLiteral("/m/voz.wav"));
    j.grid->item(0, 2)->setData(PapeisClipe::TextoCue, QStringLiteral("Verso"));
    for (const QColor& cor : {QColor("#f0e060"), QColor("#301020")}) {
        j.grid->horizontalHeaderItem(0)->setBackground(cor);
        QCoreApplication::processEvents();
        const QColor texto = cor.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
        for (int coluna : {1, 2}) {
            QCOMPARE(fundoDoItem(j.grid->horizontalHeaderItem(coluna)), cor);
            QCOMPARE(fundoDoItem(j.grid->item(0, coluna)), cor);
            QCOMPARE(corDoPapel(j.grid->item(0, coluna)->data(Qt::ForegroundRole)), texto);
            QVERIFY(!fundoDoItem(j.grid->item(1, coluna)).isValid());
        }
    }
}

void TstGruposTracks::secaoArrastada_data()
{
    // 0 Click | 1 Banda (grupo g1) | 2 Voz (g1) | 3 Coro (g1) | 4 Baixo | 5 Synth
    QTest::addColumn<int>("coluna");
    QTest::addColumn<int>("destino");
    QTest::addColumn<bool>("tocando");
    QTest::addColumn<QString>("paiEsperado");
    QTest::addColumn<QList<int>>("ordem");
    QTest::newRow("logo depois do grupo entra") << 4 << 2 << false << "g1" << QList<int>{0, 1, 4, 2, 3, 5};
    QTest::newRow("entre dois membros entra") << 4 << 3 << false << "g1" << QList<int>{0, 1, 2, 4, 3, 5};
    QTest::newRow("membro entre soltas sai") << 2 << 4 << false << "" << QList<int>{0, 1, 3, 4, 2, 5};
    QTest::newRow("membro na ponta esquerda sai") << 3 << 0 << false << "" << QList<int>{3, 0, 1, 2, 4, 5};
    QTest::newRow("membro na ponta direita sai") << 2 << 5 << false << "" << QList<int>{0, 1, 3, 4, 5, 2};
    QTest::newRow("entre membro e solta fica solta") << 5 << 4 << false << "" << QList<int>{0, 1, 2, 3, 5, 4};
    QTest::newRow("membro antes do grupo sai") << 3 << 1 << false << "" << QList<int>{0, 3, 1, 2, 4, 5};
    // O grupo não muda de pai e puxa os membros de volta, na ordem de antes.
    QTest::newRow("grupo para o fim leva os membros") << 1 << 5 << false << "" << QList<int>{0, 4, 5, 1, 2, 3};
    QTest::newRow("grupo para o começo") << 1 << 0 << false << "" << QList<int>{1, 2, 3, 0, 4, 5};
    // Durante o Play a seção fica onde foi solta, sem regrupar.
    QTest::newRow("tocando não regrupa") << 4 << 2 << true << "" << QList<int>{0, 1, 4, 2, 3, 5};
}

void TstGruposTracks::secaoArrastada()
{
    QFETCH(int, coluna);
    QFETCH(int, destino);
    QFETCH(bool, tocando);
    QFETCH(QString, paiEsperado);
    QFETCH(QList<int>, ordem);

    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("Click", "audio"), cabecalhoTrack("Banda", "grupo", {}, "g1"),
                     cabecalhoTrack("Voz", "audio", {}, {}, "g1"), cabecalhoTrack("Coro", "audio", {}, {}, "g1"),
                     cabecalhoTrack("Baixo", "audio"), cabecalhoTrack("Synth", "midi")});
    j.janela.setProperty("emPlay", tocando);
    auto* cabecalho = qobject_cast<DelegadoCabecalhoTrack*>(j.grid->horizontalHeader());
    // O que a soltura de um arraste faz: a seção já no lugar, depois o aviso.
    cabecalho->moveSection(cabecalho->visualIndex(coluna), destino);
    cabecalho->aoMoverSecao(coluna, destino);
    QCoreApplication::processEvents();

    QCOMPARE(pai(j.grid, coluna), paiEsperado);
    QCOMPARE(ordemVisualDasColunas(j.grid), ordem);
    // Os canais seguem as colunas.
    PainelMixers* mixer = j.painel->painelMixers();
    for (int visual = 1; visual < ordem.size(); ++visual)
        QVERIFY(mixer->coluna(ordem.at(visual - 1))->x() < mixer->coluna(ordem.at(visual))->x());
}

void TstGruposTracks::recolherComCelulaAtualNoMembro()
{
    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("Banda", "grupo", {}, "g1"), cabecalhoTrack("Voz", "audio", {}, {}, "g1"),
                     cabecalhoTrack("Coro", "audio", {}, {}, "g1"), cabecalhoTrack("Click", "audio")},
                    2);
    QVERIFY(j.mostrar());
    j.grid->setColumnWidth(2, 140);
    PainelMixers* mixer = j.painel->painelMixers();
    const int larguraAntes = mixer->findChild<QWidget*>(QStringLiteral("containerMixer"))->width();
    j.grid->selecionarSozinha(1, 2);

    j.painel->cabecalho()->aoAlternarRecolhido(0);
    QVERIFY(j.grid->isColumnHidden(1) && j.grid->isColumnHidden(2));
    QVERIFY(!j.grid->isColumnHidden(0) && !j.grid->isColumnHidden(3));
    QVERIFY(!j.grid->currentIndex().isValid());
    QVERIFY(!j.grid->selectionModel()->hasSelection());
    QVERIFY(mixer->coluna(1)->isHidden() && mixer->coluna(2)->isHidden());
    QCOMPARE(mixer->findChild<QWidget*>(QStringLiteral("containerMixer"))->width(), larguraAntes - 240);

    // Aberto de novo, cada membro volta com a sua largura.
    j.painel->cabecalho()->aoAlternarRecolhido(0);
    QVERIFY(!j.grid->isColumnHidden(1) && !j.grid->isColumnHidden(2));
    QCOMPARE(j.grid->columnWidth(2), 140);
    QVERIFY(!mixer->coluna(2)->isHidden());
}

void TstGruposTracks::agruparSelecionadas()
{
    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("A", "audio"), cabecalhoTrack("B", "audio"), cabecalhoTrack("C", "audio"),
                     cabecalhoTrack("D", "audio"), cabecalhoTrack("E", "audio"), cabecalhoTrack("F", "midi")});
    QVERIFY(j.mostrar());
    // Colunas nas posições visuais 2 e 5, como o menu as dá (da esquerda para a direita).
    j.painel->agruparTracksSelecionadas({2, 5});
    QCOMPARE(j.grid->columnCount(), 7);
    const QTableWidgetItem* grupo = j.grid->horizontalHeaderItem(6);
    QVERIFY(ehTrackGrupo(grupo));
    QCOMPARE(grupo->text(), QStringLiteral("Grupo"));
    QVERIFY(ehUuidSemChaves(id(j.grid, 6)));
    QVERIFY(!fundoDoItem(grupo).isValid());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    QCOMPARE(ordemVisualDasColunas(j.grid), (QList<int>{0, 1, 6, 2, 5, 3, 4}));
    QCOMPARE(pai(j.grid, 2), id(j.grid, 6));
    QCOMPARE(pai(j.grid, 5), id(j.grid, 6));
    PainelMixers* mixer = j.painel->painelMixers();
    QVERIFY(mixer->coluna(6)->property("trackGrupo").toBool());
    QCOMPARE(mixer->rotaTrack(2), QStringLiteral("grupo:") + id(j.grid, 6));
    QCOMPARE(mixer->rotaTrack(3), QStringLiteral("master"));
    // O MIDI é membro mas segue para a sua saída MIDI.
    QVERIFY(!mixer->rotaTrack(5).startsWith(QLatin1String("grupo:")));

    // A rota para o barramento do grupo sobrevive à reconstrução dos canais e ao recolher.
    j.grid->insertColumn(j.grid->columnCount());
    QCoreApplication::processEvents();
    j.painel->cabecalho()->aoAlternarRecolhido(6);
    j.painel->cabecalho()->aoAlternarRecolhido(6);
    QCOMPARE(mixer->rotaTrack(2), QStringLiteral("grupo:") + id(j.grid, 6));
    j.grid->removeColumn(j.grid->columnCount() - 1);
    QCoreApplication::processEvents();

    // Um segundo grupo tem nome próprio.
    j.painel->agruparTracksSelecionadas({3});
    QCoreApplication::processEvents();
    QCOMPARE(j.grid->horizontalHeaderItem(7)->text(), QStringLiteral("Grupo 1"));
}

void TstGruposTracks::agruparRecusado()
{
    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("Banda", "grupo", {}, "g1"), cabecalhoTrack("Voz", "audio"),
                     cabecalhoTrack("Coro", "audio")});
    j.painel->agruparTracksSelecionadas({0, 1});
    QCOMPARE(j.grid->columnCount(), 3);
    j.janela.setProperty("emPlay", true);
    j.painel->agruparTracksSelecionadas({1, 2});
    QCOMPARE(j.grid->columnCount(), 3);
    QCoreApplication::processEvents();
    QVERIFY(pai(j.grid, 1).isEmpty());
}

void TstGruposTracks::novoGrupoVazio()
{
    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("Voz", "audio"), cabecalhoTrack("Coro", "audio")});
    j.painel->agruparTracksSelecionadas({});
    QCoreApplication::processEvents();
    QCOMPARE(j.grid->columnCount(), 3);
    QCOMPARE(ordemVisualDasColunas(j.grid), (QList<int>{0, 1, 2}));
    QVERIFY(ehTrackGrupo(j.grid->horizontalHeaderItem(2)));
    QVERIFY(pai(j.grid, 0).isEmpty() && pai(j.grid, 1).isEmpty());
}

QTEST_MAIN(TstGruposTracks)
#include "tst_grupos_tracks.moc"
