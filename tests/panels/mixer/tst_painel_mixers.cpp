// O mixer contra um QTableWidget simples com os papéis de cabeçalho: um grupo
// com dois membros, CUE, MIDI e uma coluna sem item de cabeçalho. Regra de
// silenciamento, consultas, canais que seguem o grid (inserção, remoção,
// movimento, grupos, larguras, rolagem) e a configuração salva.

#include "AmbienteMixer.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/IndicadorNotasMidi.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/mixer/SliderPan.h"
#include "panels/mixer/VUMeterWidget.h"
#include "panels/model/PapeisCabecalhoTrack.h"

#include <QComboBox>
#include <QHeaderView>
#include <QJsonObject>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// These indices are logical columns and must match the order in which montarGrid creates the
// headers. Moving a section changes its visual position, not these numbers.
constexpr int totalColunas = 7;
constexpr int colunaGrupo = 1;
constexpr int colunaMidi = 5;
constexpr int colunaSemCabecalho = 6;

QTableWidgetItem* cabecalho(const QString& nome, const QString& tipo, const QString& id = {},
                            const QString& pai = {})
{
    // The item has no owner until setHorizontalHeaderItem hands it to the table, so each result
    // must be passed there.
    auto* item = new QTableWidgetItem(nome);
    item->setData(PapeisCabecalhoTrack::Tipo, tipo);
    // Empty values are not written, so a track outside any group has no group role set instead of
    // an empty string.
    if (!id.isEmpty())
        item->setData(PapeisCabecalhoTrack::IdGrupo, id);
    if (!pai.isEmpty())
        item->setData(PapeisCabecalhoTrack::GrupoPai, pai);
    return item;
}

// Bateria | Banda (grupo g1) | Voz (g1) | Coro (g1) | Guia (CUE) | Synth (MIDI) | sem cabeçalho
void montarGrid(QTableWidget& grid)
{
    grid.setRowCount(2);
    grid.setColumnCount(totalColunas);
    grid.horizontalHeader()->setSectionsMovable(true);
    grid.setHorizontalHeaderItem(0, cabecalho(QStringLiteral("Bateria"), QStringLiteral("audio")));
    grid.setHorizontalHeaderItem(1, cabecalho(QStringLiteral("Banda"), QStringLiteral("grupo"), QStringLiteral("g1")));
    grid.setHorizontalHeaderItem(2, cabecalho(QStringLiteral("Voz"), QStringLiteral("audio"), {}, QStringLiteral("g1")));
    grid.setHorizontalHeaderItem(3, cabecalho(QStringLiteral("Coro"), QStringLiteral("audio"), {}, QStringLiteral("g1")));
    grid.setHorizontalHeaderItem(4, cabecalho(QStringLiteral("Guia"), QStringLiteral("cue")));
    grid.setHorizontalHeaderItem(5, cabecalho(QStringLiteral("Synth"), QStringLiteral("midi")));
    // Equal widths make the container width easy to predict: seven visible columns of 100 add up
    // to 700.
    for (int c = 0; c < totalColunas; ++c)
        grid.setColumnWidth(c, 100);
}

// Estado distinto por coluna, para ver cada um seguir a sua coluna.
void marcarEstados(PainelMixers& painel)
{
    for (int k = 0; k < painel.quantidadeColunas(); ++k) {
        ColunaMixerTrack* canal = painel.coluna(k);
        // Volumes are integers in tenths of a dB. Column 0 gets −10, which is −1.0 dB, and column
        // 6 gets −70.
        canal->findChild<FaderVolumeSlider*>(QStringLiteral("faderVolume"))->setValue(-10 * (k + 1));
        // O pan de MIDI, partitura e vídeo fica oculto e não é restaurado.
        if (!canal->modoMidi() && !canal->modoSemAudio())
            canal->findChild<SliderPan*>(QStringLiteral("panTrack"))->setValue(5 * (k + 1));
        // Odd columns are muted, so neighbours differ in mute as well as in volume, and a state
        // shifted by one column is noticed.
        canal->definirMute(k % 2 == 1);
    }
}

// A snapshot of one channel. The default comparison checks all four fields, so comparing two lists
// detects both a lost state and one that ended up in another column.
struct Marca {
    QString id;
    int volume;
    int pan;
    bool mute;
    bool operator==(const Marca&) const = default;
};

Marca marca(const ColunaMixerTrack* canal)
{
    // The id is part of the snapshot, so a channel replaced by another with the same volume, pan
    // and mute still counts as different.
    return {canal->id(), canal->volume(), canal->pan(), canal->mute()};
}

QList<Marca> marcas(const PainelMixers& painel)
{
    QList<Marca> lista;
    for (int k = 0; k < painel.quantidadeColunas(); ++k)
        lista.append(marca(painel.coluna(k)));
    return lista;
}

// Índices lógicos dos canais na ordem em que o container os mostra.
QList<int> ordemMostrada(const PainelMixers& painel)
{
    const QLayout* layout = painel.findChild<QWidget*>(QStringLiteral("containerMixer"))->layout();
    QList<int> ordem;
    // The outer loop follows the layout and the inner one finds the logical index, so the result
    // comes out in display order. A layout item that is not a channel matches nothing and is
    // skipped.
    for (int i = 0; i < layout->count(); ++i)
        for (int k = 0; k < painel.quantidadeColunas(); ++k)
            if (layout->itemAt(i)->widget() == painel.coluna(k))
                ordem.append(k);
    return ordem;
}

QList<int> ordemVisual(const QTableWidget& grid)
{
    QList<int> ordem;
    // Goes from visual position to logical index, the same direction as ordemMostrada, so the two
    // lists can be compared directly.
    for (int v = 0; v < grid.columnCount(); ++v)
        ordem.append(grid.horizontalHeader()->logicalIndex(v));
    return ordem;
}

int larguraContainer(const PainelMixers& painel)
{
    return painel.findChild<QWidget*>(QStringLiteral("containerMixer"))->width();
}

VUMeterWidget* medidor(const ColunaMixerTrack* canal, const char* nome)
{
    return canal->findChild<VUMeterWidget*>(QString::fromLatin1(nome));
}

} // namespace

// Checks the panel against a real grid. QTest runs init and cleanup around each test and each data
// row, so no channel state passes from one case to the next. The audio and MIDI environment lasts
// for the whole run.
class TstPainelMixers : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;
    // Owns the grid and the panel through the Qt parent relation. The two raw pointers below are
    // just shortcuts, valid from init until cleanup resets the window.
    std::unique_ptr<QWidget> janela;
    QTableWidget* grid = nullptr;
    PainelMixers* painel = nullptr;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void construcao();
    void silenciamento_data();
    void silenciamento();
    void soloDoMetronomoIdaEVolta();
    void ctrlCliqueLimpaTodos();
    void consultasForaDoIntervalo_data();
    void consultasForaDoIntervalo();
    void consultasESinaisPorColuna();
    void niveisENotas();

    void sincronizarAposInserir();
    void sincronizarAposMover();
    void sincronizarAposRemoverAUltima();
    void removerDoMeioComRemapeamento();
    void reordenarRenovaNomes();
    void gruposRecolhidosEscondemMembros();
    void rotearParaGrupoESairDele();
    void larguraDasColunas();
    void rolagemJuntoComOGrid();

    void restaurarParteDaConfiguracao();
    void configuracaoIdaEVolta();
};

void TstPainelMixers::initTestCase()
{
    // A failure here makes QTest skip the test functions, since none of them can run without the
    // environment.
    QVERIFY(ambiente.preparar());
}

void TstPainelMixers::init()
{
    // Restores the outputs before each case, because consultasESinaisPorColuna changes them and
    // they are configured through a static call, outside the window rebuilt here.
    AmbienteMixer::configurarSaidas({}, {0});
    ambiente.limparMidi();
    janela = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(janela.get());
    grid = new QTableWidget(janela.get());
    // The headers must exist before sincronizarComTabela, which takes each channel's kind and
    // group from them.
    montarGrid(*grid);
    layout->addWidget(grid);
    painel = new PainelMixers(janela.get());
    layout->addWidget(painel);
    painel->sincronizarComTabela(grid);
}

void TstPainelMixers::cleanup()
{
    // Destroying the window also deletes the grid and the panel, so their connections end before
    // the next init builds new ones.
    janela.reset();
}

void TstPainelMixers::cleanupTestCase()
{
    ambiente.encerrar();
}

void TstPainelMixers::construcao()
{
    QCOMPARE(painel->objectName(), QStringLiteral("painelMixers"));
    QCOMPARE(painel->height(), 204);
    QCOMPARE(painel->quantidadeColunas(), totalColunas);
    QVERIFY(painel->coluna(colunaMidi)->modoMidi());
    QVERIFY(painel->coluna(4)->ehCue());
    QVERIFY(painel->coluna(colunaGrupo)->property("trackGrupo").toBool());
    QVERIFY(!painel->coluna(colunaSemCabecalho)->modoMidi());
    // montarGrid leaves the default per-item mode, so this value comes from the synchronisation.
    // The mixer scrolls in pixels, and the shared bar position needs the same unit on both sides.
    QCOMPARE(grid->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QCOMPARE(larguraContainer(*painel), 700);
    QCOMPARE(ordemMostrada(*painel), ordemVisual(*grid));
}

void TstPainelMixers::silenciamento_data()
{
    QTest::addColumn<QList<int>>("mutes");
    QTest::addColumn<QList<int>>("solos");
    QTest::addColumn<bool>("metronomo");
    QTest::addColumn<QList<int>>("silenciadas");

    const QList<int> nada;
    const QList<int> todas{0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("nada") << nada << nada << false << nada;
    QTest::newRow("mute só na sua coluna") << QList<int>{2} << nada << false << QList<int>{2};
    QTest::newRow("solo de áudio cala grupo, CUE e MIDI") << nada << QList<int>{0} << false
                                                          << QList<int>{1, 2, 3, 4, 5, 6};
    // A soloed group keeps itself and its members 2 and 3 audible. The reverse case below keeps
    // the group, which the member's sound passes through, but not the sibling.
    QTest::newRow("solo do grupo mantém os membros") << nada << QList<int>{1} << false << QList<int>{0, 4, 5, 6};
    QTest::newRow("solo de um membro mantém o grupo, não o irmão") << nada << QList<int>{2} << false
                                                                   << QList<int>{0, 3, 4, 5, 6};
    QTest::newRow("dois solos") << nada << QList<int>{0, 2} << false << QList<int>{3, 4, 5, 6};
    // Column 0 is silenced by its own mute, while its solo still silences the others, so no column
    // is left audible.
    QTest::newRow("mute vence o próprio solo") << QList<int>{0} << QList<int>{0} << false << todas;
    // The group's mute counts for column 1 alone: the soloed member, column 2, is not listed as
    // silenced.
    QTest::newRow("membro em solo com o grupo mutado") << QList<int>{1} << QList<int>{2} << false
                                                       << QList<int>{0, 1, 3, 4, 5, 6};
    QTest::newRow("grupo em solo com um membro mutado") << QList<int>{3} << QList<int>{1} << false
                                                        << QList<int>{0, 3, 4, 5, 6};
    // O Solo oculto de um canal MIDI conta com o seu estado.
    QTest::newRow("solo do MIDI") << nada << QList<int>{colunaMidi} << false << QList<int>{0, 1, 2, 3, 4, 6};
    QTest::newRow("solo na coluna sem cabeçalho") << nada << QList<int>{colunaSemCabecalho} << false
                                                  << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("solo do metrônomo cala tudo") << nada << nada << true << todas;
    QTest::newRow("solo do metrônomo vence os solos") << nada << QList<int>{0, 1} << true << todas;
}

void TstPainelMixers::silenciamento()
{
    QFETCH(QList<int>, mutes);
    QFETCH(QList<int>, solos);
    QFETCH(bool, metronomo);
    QFETCH(QList<int>, silenciadas);

    // Mutes and solos are set before the signals are connected, so the pass recorded below comes
    // solely from definirSoloMetronomo.
    for (int c : mutes)
        painel->coluna(c)->definirMute(true);
    for (int c : solos)
        painel->coluna(c)->definirSolo(true);

    // Uma passada: cada coluna em ordem, o estado do metrônomo por último.
    QStringList passada;
    connect(painel, &PainelMixers::silenciamentoTrackAlterado, this,
            [&](int coluna, bool silenciada) { passada.append(QStringLiteral("%1:%2").arg(coluna).arg(silenciada)); });
    connect(painel, &PainelMixers::soloMetronomoAlterado, this,
            [&](bool ativo) { passada.append(QStringLiteral("metronomo:%1").arg(ativo)); });
    // The call runs a full pass even when it receives false and the metronome was already off.
    // Most rows depend on this to have something to record.
    painel->definirSoloMetronomo(metronomo);

    QStringList esperada;
    for (int k = 0; k < totalColunas; ++k) {
        const bool silenciada = silenciadas.contains(k);
        QVERIFY2(painel->colunaSilenciada(k) == silenciada, qPrintable(QStringLiteral("coluna %1").arg(k)));
        // arg() writes a bool as 1 or 0, so a silenced column 2 gives "2:1". Comparing the
        // complete lists checks order, count and values together.
        esperada.append(QStringLiteral("%1:%2").arg(k).arg(silenciada));
        // Medidores cinza quando silenciada, azuis no solo (menos com o solo do metrônomo).
        const VUMeterWidget* vu = medidor(painel->coluna(k), "vuEsquerdo");
        QCOMPARE(vu->silenciado(), silenciada);
        // A muted column with solo on reports both states to its meter. The meter then paints
        // grey, as the colour test for mute over solo shows.
        QCOMPARE(vu->solo(), !metronomo && solos.contains(k));
    }
    esperada.append(QStringLiteral("metronomo:%1").arg(metronomo));
    QCOMPARE(passada, esperada);
}

void TstPainelMixers::soloDoMetronomoIdaEVolta()
{
    painel->coluna(2)->definirSolo(true);
    QSignalSpy metronomo(painel, &PainelMixers::soloMetronomoAlterado);
    painel->definirSoloMetronomo(true);
    QCOMPARE(metronomo.size(), 1);
    QCOMPARE(metronomo.takeFirst().at(0).toBool(), true);
    for (int k = 0; k < totalColunas; ++k)
        QVERIFY(painel->colunaSilenciada(k));

    // O solo do metrônomo sobrevive à reconstrução dos canais.
    painel->sincronizarComTabela(grid);
    // The group contains soloed track 2 and would be audible by the solo rule, so its silence
    // shows that the metronome solo is still active.
    QVERIFY(painel->colunaSilenciada(colunaGrupo));
    // The earlier signal was taken out of the spy, so this value can only come from the
    // synchronisation, which announces the metronome state again.
    QCOMPARE(metronomo.last().at(0).toBool(), true);

    painel->definirSoloMetronomo(false);
    QCOMPARE(metronomo.last().at(0).toBool(), false);
    // The metronome solo covers the track solos without clearing them. Once it is off, track 2 and
    // its group are heard again and sibling 3 stays silent.
    QVERIFY(painel->coluna(2)->solo());
    QVERIFY(!painel->colunaSilenciada(2));
    QVERIFY(!painel->colunaSilenciada(colunaGrupo));
    QVERIFY(painel->colunaSilenciada(3));
}

void TstPainelMixers::ctrlCliqueLimpaTodos()
{
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    // Includes the MIDI channel, whose Solo button is hidden, so the clearing must reach states
    // that cannot be seen.
    for (int c : {0, 3, colunaMidi})
        painel->coluna(c)->definirSolo(true);
    for (int c : {1, 4})
        painel->coluna(c)->definirMute(true);

    // The clicks land on columns 2 and 6, which had neither solo nor mute. What they clear is
    // therefore the state of other channels, not just their own.
    auto* solo = painel->coluna(2)->findChild<QToolButton*>(QStringLiteral("btnSolo"));
    QTest::mouseClick(solo, Qt::LeftButton, Qt::ControlModifier);
    auto* mute = painel->coluna(6)->findChild<QToolButton*>(QStringLiteral("btnMute"));
    QTest::mouseClick(mute, Qt::LeftButton, Qt::ControlModifier);
    for (int k = 0; k < totalColunas; ++k) {
        QVERIFY(!painel->coluna(k)->solo());
        QVERIFY(!painel->coluna(k)->mute());
        QVERIFY(!painel->colunaSilenciada(k));
    }
}

void TstPainelMixers::consultasForaDoIntervalo_data()
{
    QTest::addColumn<int>("coluna");
    QTest::newRow("-1") << -1;
    // Valid indices go from 0 to 6, so 7 is the first one past the end and catches a comparison
    // that is off by one.
    QTest::newRow("logo depois da última") << totalColunas;
    QTest::newRow("99") << 99;
}

void TstPainelMixers::consultasForaDoIntervalo()
{
    QFETCH(int, coluna);
    QCOMPARE(painel->volumeTrack(coluna), 0);
    QCOMPARE(painel->panTrack(coluna), 0);
    QCOMPARE(painel->rotaTrack(coluna), QStringLiteral("master"));
    // A column that does not exist answers as silenced and muted, while its volume, pan and route
    // are the neutral values.
    QVERIFY(painel->colunaSilenciada(coluna));
    QVERIFY(painel->trackMutada(coluna));
    // E os comandos são ignorados.
    painel->definirNiveisTrack(coluna, 50, 50);
    painel->pulsarNotaMidi(coluna, 100);
    painel->definirLarguraColuna(coluna, 300);
    // If the width of 300 had reached a real column, the container would measure 900 instead of
    // 700.
    QCOMPARE(larguraContainer(*painel), 700);
}

void TstPainelMixers::consultasESinaisPorColuna()
{
    QSignalSpy volumes(painel, &PainelMixers::volumeTrackAlterado);
    QSignalSpy pans(painel, &PainelMixers::panTrackAlterado);
    QSignalSpy rotas(painel, &PainelMixers::rotaTrackAlterada);

    ColunaMixerTrack* canal = painel->coluna(3);
    canal->findChild<FaderVolumeSlider*>(QStringLiteral("faderVolume"))->setValue(-45);
    canal->findChild<SliderPan*>(QStringLiteral("panTrack"))->setValue(-30);
    // The entry is found by its data, not by its position or text, so the test does not depend on
    // the order of the outputs in the list.
    canal->findChild<QComboBox*>(QStringLiteral("comboSaida"))->setCurrentIndex(
        canal->findChild<QComboBox*>(QStringLiteral("comboSaida"))->findData(QStringLiteral("stereo:0")));
    // Signals carry the logical column first and the value second. Here −45 means −4.5 dB.
    QCOMPARE(volumes.takeFirst(), (QVariantList{3, -45}));
    QCOMPARE(pans.takeFirst(), (QVariantList{3, -30}));
    QCOMPARE(rotas.takeFirst(), (QVariantList{3, QStringLiteral("stereo:0")}));
    QCOMPARE(painel->volumeTrack(3), -45);
    QCOMPARE(painel->panTrack(3), -30);
    QCOMPARE(painel->rotaTrack(3), QStringLiteral("stereo:0"));
    QVERIFY(!painel->trackMutada(3));
    canal->definirMute(true);
    QVERIFY(painel->trackMutada(3));

    // Coluna MIDI: a rota é o id da saída; partitura e vídeo dariam "pdf".
    QCOMPARE(painel->rotaTrack(colunaMidi), QStringLiteral("midi:none"));
    // Saídas de áudio mudadas: os canais de áudio anunciam a rota de novo.
    rotas.clear();
    // Output 0 is still in the new list, so track 3 keeps its route and announces it again. The
    // MIDI route does not depend on audio outputs and is not repeated.
    AmbienteMixer::configurarSaidas({}, {0, 2});
    QVERIFY(rotas.contains(QVariantList{3, QStringLiteral("stereo:0")}));
    QVERIFY(!rotas.contains(QVariantList{colunaMidi, QStringLiteral("midi:none")}));
}

void TstPainelMixers::niveisENotas()
{
    painel->definirNiveisTrack(0, 80, 150);
    // No manual clock is needed: a peak appears immediately, so the values are read before any
    // decay. The right channel was given 150 and is limited to 100.
    QCOMPARE(medidor(painel->coluna(0), "vuEsquerdo")->nivelExibido(), 80.0);
    QCOMPARE(medidor(painel->coluna(0), "vuDireito")->nivelExibido(), 100.0);

    const auto* indicador =
        painel->coluna(colunaMidi)->findChild<IndicadorNotasMidi*>(QStringLiteral("indicadorNotasMidi"));
    painel->pulsarNotaMidi(colunaMidi, 100);
    QVERIFY(indicador->animando());
    QCOMPARE(indicador->nivelAlvo(), 100.0);
    painel->limparIndicadoresNotas();
    QVERIFY(!indicador->animando());

    // Numa track MIDI mutada a nota não aparece; o Mute também apaga o que havia.
    painel->pulsarNotaMidi(colunaMidi, 90);
    // Muting turns the lit note off at once, without waiting for the animation to finish, and
    // later notes are discarded while the mute lasts.
    painel->coluna(colunaMidi)->definirMute(true);
    QVERIFY(!indicador->animando());
    painel->pulsarNotaMidi(colunaMidi, 90);
    QVERIFY(!indicador->animando());
    QCOMPARE(indicador->nivelAlvo(), 0.0);

    // Coluna que não é MIDI: nada.
    const auto* indicadorAudio = painel->coluna(0)->findChild<IndicadorNotasMidi*>(QStringLiteral("indicadorNotasMidi"));
    // Audio channels also contain the indicator widget, so the test can confirm that it exists and
    // stays idle.
    painel->pulsarNotaMidi(0, 90);
    QVERIFY(!indicadorAudio->animando());
}

void TstPainelMixers::sincronizarAposInserir()
{
    marcarEstados(*painel);
    const QList<Marca> antes = marcas(*painel);

    // Coluna nova no fim da ordem lógica, mostrada em segundo lugar.
    grid->insertColumn(totalColunas);
    grid->setHorizontalHeaderItem(totalColunas, cabecalho(QStringLiteral("Nova"), QStringLiteral("midi")));
    grid->setColumnWidth(totalColunas, 80);
    // Changes the visual position alone. The new column keeps logical index 7, so the seven
    // existing channels are still found under their old indices.
    grid->horizontalHeader()->moveSection(totalColunas, 1);
    painel->sincronizarComTabela(grid);

    QCOMPARE(painel->quantidadeColunas(), totalColunas + 1);
    QCOMPARE(marcas(*painel).mid(0, totalColunas), antes);
    const ColunaMixerTrack* nova = painel->coluna(totalColunas);
    QVERIFY(nova->modoMidi());
    // The new channel starts at 0 dB and without mute instead of copying a neighbour, whose volume
    // would be negative after marcarEstados.
    QCOMPARE(nova->volume(), 0);
    QVERIFY(!nova->mute());
    QVERIFY(!antes.contains(marca(nova)));
    QCOMPARE(ordemMostrada(*painel), (QList<int>{0, 7, 1, 2, 3, 4, 5, 6}));
    QCOMPARE(larguraContainer(*painel), 780);
}

void TstPainelMixers::sincronizarAposMover()
{
    marcarEstados(*painel);
    const QList<Marca> antes = marcas(*painel);
    // Column 0 goes to visual position 5 and columns 1 to 5 move one place to the left, giving 1,
    // 2, 3, 4, 5, 0, 6.
    grid->horizontalHeader()->moveSection(0, 5);
    painel->reordenarColunas();
    QCOMPARE(ordemMostrada(*painel), ordemVisual(*grid));

    painel->sincronizarComTabela(grid);
    // States are tied to the logical index, which a move does not change, so the snapshots must be
    // equal even though the display order is different.
    QCOMPARE(marcas(*painel), antes);
    QCOMPARE(ordemMostrada(*painel), (QList<int>{1, 2, 3, 4, 5, 0, 6}));
}

void TstPainelMixers::sincronizarAposRemoverAUltima()
{
    marcarEstados(*painel);
    const QList<Marca> antes = marcas(*painel);
    // Removing the last column renumbers no other, so the synchronisation alone is enough to keep
    // the remaining states. Removing from the middle, tested next, also needs the configuration.
    grid->removeColumn(colunaSemCabecalho);
    painel->sincronizarComTabela(grid);
    QCOMPARE(painel->quantidadeColunas(), totalColunas - 1);
    QCOMPARE(marcas(*painel), antes.mid(0, totalColunas - 1));
    QCOMPARE(larguraContainer(*painel), 600);
}

void TstPainelMixers::removerDoMeioComRemapeamento()
{
    marcarEstados(*painel);
    const QList<Marca> antes = marcas(*painel);
    // Quem apaga uma coluna do meio leva o estado das outras junto, pela configuração.
    QJsonArray configuracao = painel->gravarConfiguracao();
    // The position in the array is the logical column. Removing element 2 aligns the rest with the
    // grid after its own column 2 is gone: the former column 3 becomes 2 in both.
    configuracao.removeAt(2);
    grid->removeColumn(2);
    // The order matters: the configuration is saved while the old channels exist, the channels are
    // adjusted to the new grid, and the states are then restored into them.
    painel->sincronizarComTabela(grid);
    painel->restaurarConfiguracao(configuracao);

    QList<Marca> esperadas = antes;
    esperadas.removeAt(2);
    QCOMPARE(marcas(*painel), esperadas);
    // Os modos seguem as colunas: a MIDI agora é a coluna 4.
    QVERIFY(painel->coluna(colunaMidi - 1)->modoMidi());
    QVERIFY(!painel->coluna(colunaMidi)->modoMidi());
}

void TstPainelMixers::reordenarRenovaNomes()
{
    grid->horizontalHeaderItem(0)->setText(QStringLiteral("Percussão"));
    // Changing the header text does not require a new synchronisation: reordering reads the names
    // again and passes them to the channel and its controls.
    painel->reordenarColunas();
    const ColunaMixerTrack* canal = painel->coluna(0);
    QCOMPARE(canal->property("midiNomeCanal").toString(), QStringLiteral("Percussão"));
    QCOMPARE(canal->findChild<QWidget*>(QStringLiteral("faderVolume"))->property("midiNome").toString(),
             QStringLiteral("Percussão — Volume"));
    QCOMPARE(canal->findChild<QWidget*>(QStringLiteral("btnSolo"))->property("midiNome").toString(),
             QStringLiteral("Percussão — Solo"));
    // Sem item de cabeçalho, o número da coluna.
    QCOMPARE(painel->coluna(colunaSemCabecalho)
                 ->findChild<QWidget*>(QStringLiteral("panTrack"))
                 ->property("midiNome")
                 .toString(),
             QStringLiteral("Track 7 — Pan"));
}

void TstPainelMixers::gruposRecolhidosEscondemMembros()
{
    // isVisible is true only when the parents are shown too, so the window must be on screen for
    // the check after the group is expanded.
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    // Um grupo recolhido oculta as colunas dos membros.
    grid->setColumnHidden(2, true);
    grid->setColumnHidden(3, true);
    painel->atualizarGrupos();
    QVERIFY(painel->coluna(2)->isHidden());
    QVERIFY(painel->coluna(3)->isHidden());
    // Hidden members take no space: 700 − 2 · 100 = 500.
    QCOMPARE(larguraContainer(*painel), 500);

    grid->setColumnHidden(2, false);
    grid->setColumnHidden(3, false);
    painel->atualizarGrupos();
    QVERIFY(painel->coluna(2)->isVisible());
    QCOMPARE(larguraContainer(*painel), 700);
}

void TstPainelMixers::rotearParaGrupoESairDele()
{
    QSignalSpy rotas(painel, &PainelMixers::rotaTrackAlterada);
    // The route is the group id with the prefix "grupo:". Both members change in one call, and
    // each announces its own route.
    painel->rotearColunasParaGrupo({2, 3}, QStringLiteral("g1"));
    QCOMPARE(painel->rotaTrack(2), QStringLiteral("grupo:g1"));
    QCOMPARE(painel->rotaTrack(3), QStringLiteral("grupo:g1"));
    QVERIFY(rotas.contains(QVariantList{2, QStringLiteral("grupo:g1")}));
    QVERIFY(rotas.contains(QVariantList{3, QStringLiteral("grupo:g1")}));
    // O próprio grupo não tem a sua entrada.
    QCOMPARE(painel->coluna(colunaGrupo)->findChild<QComboBox*>(QStringLiteral("comboSaida"))->findData("grupo:g1"), -1);

    // O nome do grupo mudou: a entrada dos membros acompanha.
    grid->horizontalHeaderItem(colunaGrupo)->setText(QStringLiteral("Metais"));
    painel->atualizarGrupos();
    // Only the text of the entry changes. Its data remains "grupo:g1", so a rename does not lose
    // the selected route.
    QCOMPARE(painel->coluna(2)->findChild<QComboBox*>(QStringLiteral("comboSaida"))->currentText(),
             QStringLiteral("Metais"));

    // Membros que saem do grupo: quem ia ao grupo volta ao master, quem ia a uma saída fica.
    painel->coluna(3)->selecionarRota(QStringLiteral("stereo:0"));
    // An empty parent means the track belongs to no group. The panel picks the change up when
    // atualizarGrupos reads the headers.
    grid->horizontalHeaderItem(2)->setData(PapeisCabecalhoTrack::GrupoPai, QString());
    grid->horizontalHeaderItem(3)->setData(PapeisCabecalhoTrack::GrupoPai, QString());
    painel->atualizarGrupos();
    QCOMPARE(painel->rotaTrack(2), QStringLiteral("master"));
    QCOMPARE(painel->rotaTrack(3), QStringLiteral("stereo:0"));
    // findData returns −1 when nothing matches, so the group's entry has left the list along with
    // the selection.
    QCOMPARE(painel->coluna(2)->findChild<QComboBox*>(QStringLiteral("comboSaida"))->findData("grupo:g1"), -1);
}

void TstPainelMixers::larguraDasColunas()
{
    painel->definirLarguraColuna(1, 150);
    QCOMPARE(painel->coluna(1)->width(), 150);
    QCOMPARE(larguraContainer(*painel), 750);
    // Abaixo de 60 e 0 (coluna oculta) também valem.
    painel->definirLarguraColuna(2, 40);
    painel->definirLarguraColuna(3, 0);
    QCOMPARE(painel->coluna(3)->width(), 0);
    // The sum is 100 + 150 + 40 + 0 + 3 · 100 = 590. The widths are used as given, with no minimum
    // applied.
    QCOMPARE(larguraContainer(*painel), 590);
}

void TstPainelMixers::rolagemJuntoComOGrid()
{
    // A window 320 pixels wide is narrower than the 700 pixels of columns, so both the grid and
    // the mixer have something to scroll.
    janela->resize(320, 500);
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    // Uma segunda sincronização não duplica nem perde a ligação.
    painel->sincronizarComTabela(grid);
    QScrollBar* barraGrid = grid->horizontalScrollBar();
    QScrollBar* barraMixer = painel->findChild<QScrollArea*>(QStringLiteral("scrollAreaMixer"))->horizontalScrollBar();
    // The bar ranges are set when the layout is processed, so the test waits for them. With a
    // maximum below 150, setValue would be clamped and the comparison would fail.
    QTRY_VERIFY(barraGrid->maximum() >= 150 && barraMixer->maximum() >= 150);

    barraGrid->setValue(150);
    QCOMPARE(barraMixer->value(), 150);
    // The link works in both directions, and the exact value on each side shows that the two
    // updates settle instead of pushing each other further.
    barraMixer->setValue(40);
    QCOMPARE(barraGrid->value(), 40);

    // Um mixer novo ligado a um grid já rolado começa onde o grid está.
    barraGrid->setValue(120);
    auto* outro = new PainelMixers(janela.get());
    janela->layout()->addWidget(outro);
    // Waits for the second panel to get its real size before linking it, because the range of its
    // bar depends on its width.
    QTRY_VERIFY(outro->isVisible() && outro->width() > 200);
    outro->sincronizarComTabela(grid);
    QCOMPARE(outro->findChild<QScrollArea*>(QStringLiteral("scrollAreaMixer"))->horizontalScrollBar()->value(), 120);
}

void TstPainelMixers::restaurarParteDaConfiguracao()
{
    marcarEstados(*painel);
    const QList<Marca> antes = marcas(*painel);
    QSignalSpy volumes(painel, &PainelMixers::volumeTrackAlterado);
    QSignalSpy silenciamentos(painel, &PainelMixers::silenciamentoTrackAlterado);

    // Element i belongs to logical column i. The first uses volumeDb in dB, so −1.5 becomes −15
    // tenths, and the third uses the volume key, which has another scale.
    const QJsonArray configuracao{QJsonObject{{"volumeDb", -1.5}, {"mute", false}, {"pan", -100}},
                                  7, // não é objeto: o canal fica como está
                                  QJsonObject{{"volume", 50}, {"mute", true}}};
    painel->restaurarConfiguracao(configuracao);

    QCOMPARE(painel->volumeTrack(0), -15);
    QCOMPARE(painel->panTrack(0), -100);
    QVERIFY(!painel->trackMutada(0));
    QCOMPARE(marca(painel->coluna(1)), antes.at(1));
    // A volume of 50 is read as a percentage of amplitude: 20 · log10(0.5) ≈ −6.02 dB, or −60
    // tenths.
    QCOMPARE(painel->volumeTrack(2), -60);
    QVERIFY(painel->trackMutada(2));
    // The array has three elements, so channels 3 to 6 have no entry and keep what they had.
    QCOMPARE(marcas(*painel).mid(3), antes.mid(3));
    // Nada um a um durante a restauração: só a passada final, uma vez por coluna.
    QCOMPARE(volumes.size(), totalColunas);
    // The final pass announces the columns in order with their resulting volumes, including those
    // the configuration did not change.
    for (int k = 0; k < totalColunas; ++k)
        QCOMPARE(volumes.at(k), (QVariantList{k, painel->volumeTrack(k)}));
    QCOMPARE(silenciamentos.size(), totalColunas);

    // Elementos além dos canais são ignorados.
    QJsonArray maior;
    // Ten elements for seven channels: the first seven are applied and the extra three create no
    // channels.
    for (int k = 0; k < totalColunas + 3; ++k)
        maior.append(QJsonObject{{"volumeDb", -2.0}});
    painel->restaurarConfiguracao(maior);
    for (int k = 0; k < totalColunas; ++k)
        QCOMPARE(painel->volumeTrack(k), -20);
}

void TstPainelMixers::configuracaoIdaEVolta()
{
    marcarEstados(*painel);
    painel->rotearColunasParaGrupo({2, 3}, QStringLiteral("g1"));
    painel->coluna(0)->selecionarRota(QStringLiteral("stereo:0"));
    painel->coluna(4)->definirSolo(true);
    const QJsonArray configuracao = painel->gravarConfiguracao();
    QCOMPARE(configuracao.size(), totalColunas);
    // The route stores the group id and saida stores the name shown, so the saved file has both
    // the stable key and the readable text.
    QCOMPARE(configuracao.at(2).toObject().value("rotaAsio").toString(), QStringLiteral("grupo:g1"));
    QCOMPARE(configuracao.at(2).toObject().value("saida").toString(), QStringLiteral("Banda"));
    QVERIFY(configuracao.at(colunaMidi).toObject().contains("saidaMidi"));

    // Um mixer novo sobre o mesmo grid, como ao abrir o projeto.
    PainelMixers outro;
    // The channels must exist before the restoration, which fills those already present. The spy
    // is created afterwards so that it does not count signals from this synchronisation.
    outro.sincronizarComTabela(grid);
    QSignalSpy rotas(&outro, &PainelMixers::rotaTrackAlterada);
    outro.restaurarConfiguracao(configuracao);
    // Saving again and comparing the complete arrays covers every saved field at once, including
    // those without an individual check here.
    QCOMPARE(outro.gravarConfiguracao(), configuracao);
    QCOMPARE(rotas.size(), totalColunas);
    QCOMPARE(outro.rotaTrack(2), QStringLiteral("grupo:g1"));
    // The solo of the CUE track came back with the configuration and the silencing was
    // recalculated, so column 0 is silent and column 4 is heard.
    QVERIFY(outro.colunaSilenciada(0));
    QVERIFY(!outro.colunaSilenciada(4));
}

QTEST_MAIN(TstPainelMixers)
#include "tst_painel_mixers.moc"
