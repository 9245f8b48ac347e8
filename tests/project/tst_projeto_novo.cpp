// O projeto novo sobre os painéis de verdade (set list com os canais master e
// metrônomo, grid com o mixer, controle MIDI) cheios de um projeto anterior: o
// conteúdo exato das duas tabelas, os quatro canais com ids novos, os canais de
// saída e os mapeamentos de volta ao padrão, a seleção, e o retrato tirado logo
// depois igual ao de quando os painéis terminam os ajustes adiados.
#include "FixturesTabela.h"

#include "midi/controle/ControleMidi.h"
#include "panels/mixer/AmbienteMixer.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/mixer/VUMeterWidget.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/setlist/TabelaMusicas.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/tracks/TabelaTracks.h"
#include "project/GravacaoProjeto.h"
#include "project/ProjetoNovo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

namespace {

// Lowercase and anchored at both ends, so the form with braces that QUuid::toString gives by
// default does not match.
const QRegularExpression formatoUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

// Os painéis como a janela principal os tem.
struct Janela {
    // Each panel gets the window as parent, so the window owns and deletes them and the pointers
    // below must not be deleted. The stretch of 1 gives the spare width to the tracks panel.
    Janela()
    {
        controle = new ControleMidi(&janela);
        auto* layout = new QHBoxLayout(&janela);
        tracks = new PainelTracks(&janela);
        layout->addWidget(tracks, 1);
        musicas = new PainelMusicas(&janela);
        layout->addWidget(musicas);
        janela.resize(1200, 700);
    }
    QTableWidget* setList() const { return musicas->tabela(); }
    QTableWidget* grid() const { return tracks->tabela(); }
    PainelMixers* mixer() const { return tracks->painelMixers(); }
    // Reads the project from the widgets themselves at each call, so two calls can be compared to
    // find whether anything changed in between.
    QJsonObject estado() const { return montarEstadoProjeto(setList(), grid(), mixer()); }

    QWidget janela;
    ControleMidi* controle = nullptr;
    PainelTracks* tracks = nullptr;
    PainelMusicas* musicas = nullptr;
};

} // namespace

// Fills real panels with an old project, calls montarProjetoNovo over them and checks that nothing
// of the old one remains. The mixer environment is prepared once, before a panel exists, and
// closed after the last test. The channel test looks at the generated JSON alone; the panel test
// follows the same defaults into the widgets and back out through what the panels save. The order
// matters there: dirty the state, let it settle, reset, check, and only then let the event loop
// run.
class TstProjetoNovo : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;

private slots:
    void initTestCase()
    {
        QVERIFY(ambiente.preparar());
        AmbienteMixer::configurarSaidas({0, 1}, {2});
    }
    void cleanupTestCase() { ambiente.encerrar(); }

    void canaisDoProjetoNovo()
    {
        const QJsonArray canais = configuracaoMixerProjetoNovo();
        QCOMPARE(canais.size(), 4);
        QSet<QString> ids;
        for (int j = 0; j < canais.size(); ++j) {
            QJsonObject canal = canais.at(j).toObject();
            // take removes the id, the one field that varies, so the rest can be compared as a
            // whole object: an extra, missing or changed field fails. Channel j = 0 must go to
            // "SAÍDA 1" and the last to "SAÍDA 4".
            const QString id = canal.take(QStringLiteral("midiId")).toString();
            QVERIFY2(formatoUuid.match(id).hasMatch(), qPrintable(id));
            ids.insert(id);
            const QJsonObject esperado{{"volume", 100}, {"volumeDb", 0.0}, {"pan", 0}, {"mute", false},
                                       {"solo", false}, {"saida", QStringLiteral("SAÍDA %1").arg(j + 1)}};
            QCOMPARE(canal, esperado);
        }
        // Ids novos a cada projeto novo.
        for (const QJsonValue& canal : configuracaoMixerProjetoNovo())
            ids.insert(canal.toObject().value(QStringLiteral("midiId")).toString());
        // Two calls of four channels each; the set drops duplicates, so a repeated id, within one
        // project or across both, would leave fewer than 8.
        QCOMPARE(ids.size(), 8);
    }

    void conteudoExato()
    {
        Janela janela;
        janela.janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela.janela));
        // Um projeto anterior: linhas, colunas fora de ordem, mixer, canais e mapeamentos.
        FixturesTabela::montarSetList(*janela.setList(), 3);
        FixturesTabela::montarGrid(*janela.grid(), 3, 1);
        // The mixer is matched to the grid before the groups are normalized. The check on column 2
        // afterwards is a precondition: if it were not hidden here, finding it visible later would
        // prove nothing.
        janela.mixer()->sincronizarComTabela(janela.grid());
        janela.tracks->normalizarGrupos();
        QVERIFY(janela.grid()->isColumnHidden(2));
        // moveSection changes only the visual order, which survives edits to the cells. Moving
        // visual 5 to 0 pushes the columns before it one place right, so a reset that rewrites
        // just the items would leave them displaced.
        janela.grid()->horizontalHeader()->moveSection(5, 0);
        janela.grid()->verticalHeader()->moveSection(2, 0);
        janela.setList()->verticalHeader()->moveSection(2, 0);
        // QJsonObject holds values, not references: the master object is a copy, and has to be put
        // back into saidas before lerSaidas can see the -12 dB and the mute.
        QJsonObject saidas = janela.musicas->gravarSaidas();
        QJsonObject master = saidas.value(QStringLiteral("master")).toObject();
        master[QStringLiteral("volumeDb")] = -12.0;
        master[QStringLiteral("mute")] = true;
        saidas[QStringLiteral("master")] = master;
        janela.musicas->lerSaidas(saidas);
        janela.musicas->canalMaster()->definirNiveis(80, 70);
        janela.controle->carregarMapeamentos(QJsonArray{QJsonObject{
            {"acao", "play"}, {"nome", "Play"}, {"tipo", 144}, {"canal", 0}, {"controle", 60}, {"maximoDb", 6}}});
        // Lets work queued by the setup above run first, so that it cannot land on the new project
        // and be mistaken for an effect of montarProjetoNovo.
        QTest::qWait(20);

        // A panel never touched by the old project, used as the reference for the output channels.
        // Comparing with it avoids copying the defaults into the test.
        PainelMusicas padrao;
        // Receives only the two tables and the mixer, yet the output channels, the meters and the
        // MIDI mappings must be reset too, as checked further down.
        montarProjetoNovo(janela.setList(), janela.grid(), janela.mixer());

        using namespace PapeisLinhaMusica;
        QTableWidget* setList = janela.setList();
        QCOMPARE(setList->rowCount(), 1);
        QCOMPARE(setList->verticalHeader()->visualIndex(0), 0);
        const QTableWidgetItem* nome = setList->item(0, 0);
        QCOMPARE(nome->text(), QStringLiteral("Música 1"));
        QCOMPARE(nome->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(nome->data(MetronomoLigado), QVariant(true));
        // The roles must be absent, not merely false or zero. The int casts bring values of
        // different enumerations to the one type the braced list needs.
        for (const int papel : {int(PularProxima), int(SemitonsTranspose), int(CompassoInicial), int(MetronomoDobrado),
                                int(BpmOriginal), int(Qt::BackgroundRole)})
            QVERIFY2(!nome->data(papel).isValid(), qPrintable(QString::number(papel)));
        // Indexed by column; entry 0 only keeps the positions aligned, since column 0 was checked
        // above with its own left alignment.
        const QStringList textos{"Música 1", "4/4", "", ""};
        for (int coluna = 1; coluna < 4; ++coluna) {
            QCOMPARE(setList->item(0, coluna)->text(), textos.at(coluna));
            QCOMPARE(setList->item(0, coluna)->textAlignment(), int(Qt::AlignCenter));
        }

        QTableWidget* grid = janela.grid();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->columnCount(), 4);
        for (int coluna = 0; coluna < 4; ++coluna) {
            // Logical and visual index must agree again, which undoes the moveSection made on the
            // old grid.
            QCOMPARE(grid->horizontalHeader()->visualIndex(coluna), coluna);
            // A coluna 2 era membro de um grupo recolhido.
            QVERIFY(!grid->isColumnHidden(coluna));
            const QTableWidgetItem* cabecalho = grid->horizontalHeaderItem(coluna);
            QCOMPARE(cabecalho->text(), QStringLiteral("Track %1").arg(coluna + 1));
            QVERIFY(!cabecalho->data(PapeisCabecalhoTrack::Tipo).isValid());
            QVERIFY(!cabecalho->data(PapeisCabecalhoTrack::GrupoPai).isValid());
            QCOMPARE(grid->columnWidth(coluna), 120);
            const QTableWidgetItem* clipe = grid->item(0, coluna);
            QVERIFY(clipe->text().isEmpty());
            QVERIFY(!clipe->data(PapeisClipe::Caminho).isValid());
            QCOMPARE(clipe->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
        }

        const QJsonArray canais = janela.mixer()->gravarConfiguracao();
        QCOMPARE(canais.size(), 4);
        for (const QJsonValue& valor : canais) {
            const QJsonObject canal = valor.toObject();
            QVERIFY(formatoUuid.match(canal.value(QStringLiteral("midiId")).toString()).hasMatch());
            QCOMPARE(canal.value(QStringLiteral("volumeDb")).toDouble(), 0.0);
            QCOMPARE(canal.value(QStringLiteral("pan")).toInt(), 0);
            QCOMPARE(canal.value(QStringLiteral("mute")).toBool(), false);
            QCOMPARE(canal.value(QStringLiteral("solo")).toBool(), false);
        }
        // Compares the whole object, so the -12 dB and the mute given to the master would show up
        // here, as would any other saved field that differs.
        QCOMPARE(janela.musicas->gravarSaidas(), padrao.gravarSaidas());
        // The levels 80 and 70 set earlier are display state, checked on the meters themselves.
        // The target level is compared, so the result does not depend on how far an animation has
        // gone.
        for (const VUMeterWidget* medidor : janela.musicas->canalMaster()->findChildren<VUMeterWidget*>())
            QCOMPARE(medidor->nivelAlvo(), 0.0);
        QVERIFY(janela.controle->mapeamentos().isEmpty());

        QCOMPARE(setList->currentRow(), 0);
        QCOMPARE(setList->currentColumn(), 0);
        // The current cell and the selection are separate in Qt: setting one does not guarantee
        // the other, so the full row is checked as well.
        QVERIFY(setList->selectionModel()->isRowSelected(0, QModelIndex()));
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(grid->currentColumn(), 0);

        // Os ajustes que os painéis deixam para o laço não mudam o projeto: um
        // projeto novo sem mudança não pergunta nada.
        const QJsonObject logoDepois = janela.estado();
        QTest::qWait(50);
        QCOMPARE(janela.estado(), logoDepois);
    }
};

// The panels are widgets and need a full QApplication, unlike a test without a graphical
// interface.
QTEST_MAIN(TstProjetoNovo)
#include "tst_projeto_novo.moc"
