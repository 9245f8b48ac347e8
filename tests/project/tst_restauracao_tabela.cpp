// Restauração das tabelas a partir da forma JSON: ordens guardadas, set list
// antigo de 3 colunas, valores da música, papéis e conteúdo das células por tipo,
// cores, sinais bloqueados durante a carga e a ida e volta escrita → verificação →
// restauração → escrita sobre tabelas com cada papel e cabeçalhos movidos.
#include "FixturesTabela.h"

#include "project/EscritaTabela.h"
#include "project/RestauracaoTabela.h"
#include "project/ValidacaoTabela.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

using namespace FixturesTabela;

namespace {

// Grid de uma coluna do tipo dado com a célula dada; `extra` entra no fim do objeto.
QJsonObject gridDeUmaColuna(const QByteArray& tipo, const QByteArray& celula, const QByteArray& extra = {})
{
    // The cell is pasted in as raw JSON, so plain text must bring its own quotes: "x" in quotes
    // for a text, {"cue":"1 Intro"} for an object. One row and one column keep the cell at (0, 0).
    return objetoJson("{\"linhas\":1,\"colunas\":1,\"cabecalhos\":[\"T\"],\"tipos\":[\"" + tipo
                      + "\"],\"dados\":[[" + celula + "]]" + extra + "}");
}

// Position i of the result holds the logical section seen at visual place i, the same form as
// ordemColunas and ordemLinhas. Three columns after moveSection(0, 2) give 1, 2, 0.
QList<int> ordemVisual(const QHeaderView* cabecalho)
{
    QList<int> ordem;
    for (int i = 0; i < cabecalho->count(); ++i)
        ordem.append(cabecalho->logicalIndex(i));
    return ordem;
}

// True when each section sits at its own index, which includes a header with no sections.
bool ordemLogica(const QHeaderView* cabecalho)
{
    for (int i = 0; i < cabecalho->count(); ++i)
        if (cabecalho->logicalIndex(i) != i)
            return false;
    return true;
}

// The alignment expected of grid cells and of the first set list column. Comparisons cast it to
// int because textAlignment() returns an int.
const Qt::Alignment esquerda = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

// Most tests follow one path: novaTabela creates a table with a given name, restaurarTabelas loads
// a JSON object into it, and the items, roles and headers are read back. The name matters, since
// the set list and the track grid have different rules for the same JSON keys.
class TstRestauracaoTabela : public QObject {
    Q_OBJECT

private slots:
    // Uma coluna movida antes da carga mostra que uma ordem inválida volta à lógica.
    void ordemDasColunas_data()
    {
        // A JSON fragment with its leading comma, pasted just before the closing brace. Empty
        // means that the key is absent.
        QTest::addColumn<QByteArray>("ordem");
        QTest::addColumn<QList<int>>("esperado");
        const QList<int> logica{0, 1, 2};
        QTest::newRow("sem ordem") << QByteArray() << logica;
        // This order is its own inverse, so it would pass even if visual and logical were swapped;
        // the next row tells them apart.
        QTest::newRow("1, 0, 2") << QByteArray(R"(,"ordemColunas":[1,0,2])") << QList<int>{1, 0, 2};
        // Column 2 comes first, then 0, then 1. Read the other way round, the same list would show
        // 1, 2, 0.
        QTest::newRow("2, 0, 1") << QByteArray(R"(,"ordemColunas":[2,0,1])") << QList<int>{2, 0, 1};
        // Column 0 appears twice and column 1 is missing, so the list is not a permutation. An
        // order is taken whole or dropped whole; the valid part is not applied.
        QTest::newRow("repetida") << QByteArray(R"(,"ordemColunas":[0,0,2])") << logica;
        QTest::newRow("tamanho errado") << QByteArray(R"(,"ordemColunas":[0,1])") << logica;
        QTest::newRow("fora do intervalo") << QByteArray(R"(,"ordemColunas":[0,1,5])") << logica;
        QTest::newRow("negativa") << QByteArray(R"(,"ordemColunas":[-1,0,1])") << logica;
        QTest::newRow("fracionária") << QByteArray(R"(,"ordemColunas":[0,1.5,2])") << logica;
        QTest::newRow("em texto") << QByteArray(R"(,"ordemColunas":[0,"1",2])") << logica;
        QTest::newRow("não é lista") << QByteArray(R"(,"ordemColunas":{"0":1})") << logica;
    }
    void ordemDasColunas()
    {
        QFETCH(QByteArray, ordem);
        QFETCH(QList<int>, esperado);
        const auto grid = novaTabela(TabelaProjeto::nomeTracks, 1, 3);
        // The header now shows 1, 2, 0, which differs from each expected order, so a load that
        // left it alone would fail in every row.
        grid->horizontalHeader()->moveSection(0, 2);
        // Created after the move above, so it counts just what the load emits.
        QSignalSpy movidas(grid->horizontalHeader(), &QHeaderView::sectionMoved);
        QVERIFY(restaurarTabelas(grid.get(), objetoJson(R"({"linhas":0,"colunas":3,"cabecalhos":["A","B","C"],
            "dados":[])" + ordem + "}")));
        QCOMPARE(ordemVisual(grid->horizontalHeader()), esperado);
        QCOMPARE(movidas.count(), 0);
    }

    void ordemDasLinhas()
    {
        const auto tabela = novaTabela(TabelaProjeto::nomeMusicas);
        // The rows have to be placed without telling listeners, as with the columns: a
        // sectionMoved during the load would look like a move made by the user.
        QSignalSpy movidas(tabela->verticalHeader(), &QHeaderView::sectionMoved);
        QVERIFY(restaurarTabelas(tabela.get(), objetoJson(R"({"linhas":3,"colunas":4,
            "dados":[["A","","",""],["B","","",""],["C","","",""]],"ordemLinhas":[2,0,1]})")));
        QCOMPARE(ordemVisual(tabela->verticalHeader()), (QList<int>{2, 0, 1}));
        // The order changes where a row is shown, not its index: C is first on screen and still
        // answers as logical row 2.
        QCOMPARE(tabela->item(2, 0)->text(), QStringLiteral("C"));
        QCOMPARE(movidas.count(), 0);

        // Uma ordem dada direto a um cabeçalho de sinais já bloqueados o deixa bloqueado.
        tabela->verticalHeader()->blockSignals(true);
        // An empty list does not cover the three rows, so 2, 0, 1 goes back to 0, 1, 2. The
        // signals were blocked beforehand and must stay so, which means that the earlier state is
        // put back instead of simply unblocking.
        restaurarOrdemCabecalho(tabela->verticalHeader(), QJsonArray());
        QVERIFY(ordemLogica(tabela->verticalHeader()));
        QVERIFY(tabela->verticalHeader()->signalsBlocked());
        // A null header is accepted and ignored.
        restaurarOrdemCabecalho(nullptr, QJsonArray{0});
    }

    void setListDeTresColunas()
    {
        using namespace PapeisLinhaMusica;
        const auto tabela = novaTabela(TabelaProjeto::nomeMusicas);
        // After its texts a row may carry skip, metronome, semitones, first bar and double
        // metronome, in that order. With 3 columns these begin at index 3, and with 4 columns at
        // index 4. The second row ends after its texts, which is valid too.
        QVERIFY(restaurarTabelas(tabela.get(), objetoJson(R"({"linhas":2,"colunas":3,"cabecalhos":["x","y","z"],
            "dados":[["Abertura","4/4","120",true,true,-3,9,true],["Final","3/4","90"]]})")));
        QCOMPARE(tabela->columnCount(), 4);
        QCOMPARE(tabela->rowCount(), 2);
        // The set list has fixed titles, so x, y and z from the JSON are dropped.
        const QStringList titulos{"SET LIST", "COMP", "BPM", "TOM"};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(tabela->horizontalHeaderItem(c)->text(), titulos.at(c));
        QCOMPARE(tabela->columnWidth(3), 32);
        // The added fourth column gets a title and a width but no items: the old form has no text
        // for it.
        QVERIFY(!tabela->item(0, 3));
        QVERIFY(!tabela->item(1, 3));
        QCOMPARE(tabela->horizontalHeaderItem(0)->textAlignment(), int(esquerda));

        const QTableWidgetItem* abertura = tabela->item(0, 0);
        QCOMPARE(abertura->text(), QStringLiteral("Abertura"));
        QCOMPARE(abertura->data(PularProxima), QVariant(true));
        QCOMPARE(abertura->data(MetronomoLigado), QVariant(true));
        QCOMPARE(abertura->data(SemitonsTranspose), QVariant(-3));
        QCOMPARE(abertura->data(CompassoInicial), QVariant(9));
        QCOMPARE(abertura->data(MetronomoDobrado), QVariant(true));
        // There is no bpmsOriginais in this JSON, so the original BPM is read from the text "120"
        // and stored as a number.
        QCOMPARE(abertura->data(BpmOriginal), QVariant(120.0));
        QCOMPARE(abertura->textAlignment(), int(esquerda));
        QCOMPARE(tabela->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(tabela->item(0, 2)->text(), QStringLiteral("120"));
        // Without saved values the first bar is 1, not 0.
        QCOMPARE(tabela->item(1, 0)->data(CompassoInicial), QVariant(1));
    }

    void valoresDaMusica_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariantList>("esperado"); // pular, metrônomo, semitons, compasso, dobrado, BPM
        // What a song gets when the JSON says nothing. The position of each value matches the
        // column comment above, and 0.0 means that no usable BPM was found.
        const QVariantList padrao{false, false, 0, 1, false, 0.0};
        QTest::newRow("todos os valores")
            << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","4/4","128","C",true,true,6,4,true]]})")
            << QVariantList{true, true, 6, 4, true, 128.0};
        // The older form keeps the skip flag in a list at table level, with one entry for each
        // row. It is used when the row itself has no value.
        QTest::newRow("sem valores, pularProxima antigo")
            << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","","",""]],"pularProxima":[true]})")
            << QVariantList{true, false, 0, 1, false, 0.0};
        // The false in the row is a value, not an absence, so the true in the older list does not
        // replace it.
        QTest::newRow("valor da linha vence o pularProxima")
            << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","","","",false]],"pularProxima":[true]})")
            << padrao;
        // A list with no entry for the row counts as false and does not make the load fail.
        QTest::newRow("pularProxima mais curto")
            << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","","",""]],"pularProxima":[]})") << padrao;
        QTest::newRow("sem valores") << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","","",""]]})") << padrao;
        // The decimal comma is accepted: "120,5" becomes 120.5.
        QTest::newRow("BPM 120,5 no texto")
            << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","4/4","120,5",""]]})")
            << QVariantList{false, false, 0, 1, false, 120.5};
        QTest::newRow("BPM que não é número")
            << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","4/4","rápido",""]]})") << padrao;
        // A number that parses can still be refused: 1200 and -90 end as 0.0, just like a word.
        QTest::newRow("BPM 1200 no texto")
            << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","4/4","1200",""]]})") << padrao;
        QTest::newRow("BPM negativo no texto")
            << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","4/4","-90",""]]})") << padrao;
        // The list keeps 90.25 while the cell shows 120, so the displayed BPM and the original one
        // may differ and the text can't be used to rebuild the latter.
        QTest::newRow("bpmsOriginais vence o texto")
            << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","4/4","120",""]],"bpmsOriginais":[90.25]})")
            << QVariantList{false, false, 0, 1, false, 90.25};
        // With 3 columns, the fourth entry of the row is already the skip flag and not a fourth
        // text. This row checks that shift together with the decimal comma.
        QTest::newRow("set list de 3 colunas com BPM no texto")
            << QByteArray(R"({"linhas":1,"colunas":3,"dados":[["A","4/4","99,9",true]]})")
            << QVariantList{true, false, 0, 1, false, 99.9};
    }
    void valoresDaMusica()
    {
        using namespace PapeisLinhaMusica;
        QFETCH(QByteArray, json);
        QFETCH(QVariantList, esperado);
        const auto tabela = novaTabela(TabelaProjeto::nomeMusicas);
        QVERIFY(restaurarTabelas(tabela.get(), objetoJson(json)));
        const QTableWidgetItem* item = tabela->item(0, 0);
        // Same order as the first five places of esperado; changing one list means changing the
        // other.
        const QList<int> papeis{PularProxima, MetronomoLigado, SemitonsTranspose, CompassoInicial, MetronomoDobrado};
        for (int k = 0; k < papeis.size(); ++k)
            QCOMPARE(item->data(papeis.at(k)), esperado.at(k));
        // Compared as a double because an unset role also converts to 0.0, so the rows that expect
        // 0.0 accept either form.
        QCOMPARE(item->data(BpmOriginal).toDouble(), esperado.at(5).toDouble());
    }

    void papeisDoClipe_data()
    {
        QTest::addColumn<QByteArray>("tipo");
        QTest::addColumn<QByteArray>("celula");
        // In tenths of a dB, rounded to the nearest, with halves going away from zero: -60.06 dB
        // is -600.6 and becomes -601, 5.95 is 59.5 and becomes 60, -0.05 is -0.5 and becomes -1,
        // 0.04 is 0.4 and becomes 0.
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("atraso");
        QTest::addColumn<bool>("rolagem");
        // An empty QVariant means that the role was not set, which is different from mode 0 in the
        // video row below.
        QTest::addColumn<QVariant>("modo");
        // The volume goes in without quotes, so it reaches the loader as a JSON number.
        const auto audio = [](const QByteArray& volume) {
            return R"({"arquivo":"/m/a.wav","volumeDb":)" + volume + "}";
        };
        QTest::newRow("-60.06 dB") << QByteArray("audio") << audio("-60.06") << -601 << 0 << false << QVariant();
        QTest::newRow("5.95 dB") << QByteArray("audio") << audio("5.95") << 60 << 0 << false << QVariant();
        QTest::newRow("-0.05 dB") << QByteArray("audio") << audio("-0.05") << -1 << 0 << false << QVariant();
        QTest::newRow("0.04 dB") << QByteArray("audio") << audio("0.04") << 0 << 0 << false << QVariant();
        QTest::newRow("-60.1 dB") << QByteArray("audio") << audio("-60.1") << -601 << 0 << false << QVariant();
        QTest::newRow("-12.3 dB") << QByteArray("audio") << audio("-12.3") << -123 << 0 << false << QVariant();
        QTest::newRow("atraso") << QByteArray("audio") << QByteArray(R"({"arquivo":"a","volumeDb":0,"atrasoMs":-250})")
                                << 0 << -250 << false << QVariant();
        // An object without volumeDb still gets its volume, delay and scrolling roles written,
        // with 0, 0 and false.
        QTest::newRow("objeto CUE sem volume") << QByteArray("cue") << QByteArray(R"({"cue":"1 Intro"})") << 0 << 0
                                               << false << QVariant();
        // A plain text has no place for settings, so it ends with the same defaults as an object
        // that omits them.
        QTest::newRow("texto simples") << QByteArray("audio") << QByteArray(R"("/m/a.wav")") << 0 << 0 << false
                                       << QVariant();
        QTest::newRow("partitura com modo")
            << QByteArray("partitura")
            << QByteArray(R"({"arquivo":"/m/c.pdf","volumeDb":0,"rolagemAutomatica":true,"modoRolagemPartitura":5})")
            << 0 << 0 << true << QVariant(5);
        // The mode is kept even though the column is not a score, and its 0 must survive as a
        // value instead of being taken for absent.
        QTest::newRow("modo em coluna de vídeo")
            << QByteArray("video") << QByteArray(R"({"arquivo":"/m/v.mp4","volumeDb":-3,"modoRolagemPartitura":0})")
            << -30 << 0 << false << QVariant(0);
    }
    void papeisDoClipe()
    {
        using namespace PapeisClipe;
        QFETCH(QByteArray, tipo);
        QFETCH(QByteArray, celula);
        QFETCH(int, volume);
        QFETCH(int, atraso);
        QFETCH(bool, rolagem);
        QFETCH(QVariant, modo);
        const auto grid = novaTabela(TabelaProjeto::nomeTracks);
        QVERIFY(restaurarTabelas(grid.get(), gridDeUmaColuna(tipo, celula)));
        const QTableWidgetItem* item = grid->item(0, 0);
        // These three compare with a filled QVariant, so a role left unset fails even where the
        // expected value is 0 or false.
        QCOMPARE(item->data(VolumeClipe), QVariant(volume));
        QCOMPARE(item->data(AtrasoMs), QVariant(atraso));
        QCOMPARE(item->data(RolagemAutomatica), QVariant(rolagem));
        QCOMPARE(item->data(ModoRolagem), modo);
    }

    void conteudoDaCelula_data()
    {
        QTest::addColumn<QByteArray>("tipo");
        QTest::addColumn<QByteArray>("celula");
        QTest::addColumn<QString>("texto");
        // Empty when the cell has no absolute path; the role is then absent, not an empty text.
        QTest::addColumn<QVariant>("caminho");
        QTest::addColumn<QString>("dica");
        // The name goes straight between JSON quotes, so a backslash in it must already be escaped
        // for JSON.
        const auto audio = [](const QByteArray& arquivo) {
            return "{\"arquivo\":\"" + arquivo + "\",\"volumeDb\":0}";
        };
        QTest::newRow("absoluto no Linux") << QByteArray("audio") << audio("/home/banda/baixo.wav") << "baixo.wav"
                                           << QVariant("/home/banda/baixo.wav") << QString();
        // Qt on Linux takes a path with a drive letter for a relative one, so the loader has to
        // recognise it by itself. A project made on Windows keeps its full path this way.
        QTest::newRow("unidade do Windows") << QByteArray("audio") << audio("C:/Musicas/baixo.wav") << "baixo.wav"
                                            << QVariant("C:/Musicas/baixo.wav") << QString();
        // Each pair of backslashes in the raw string is one backslash after the JSON is read. The
        // file name is what follows the last of them, and the stored path keeps them without
        // turning them into slashes.
        QTest::newRow("barras invertidas do Windows")
            << QByteArray("audio") << audio(R"(C:\\Musicas\\Show\\baixo.wav)") << "baixo.wav"
            << QVariant(R"(C:\Musicas\Show\baixo.wav)") << QString();
        // The four opening backslashes are two after the JSON is read, the start of a network
        // path.
        QTest::newRow("rede do Windows") << QByteArray("audio") << audio(R"(\\\\estudio\\stems\\baixo.wav)")
                                         << "baixo.wav" << QVariant(R"(\\estudio\stems\baixo.wav)") << QString();
        // Since it is not absolute, the text is shown in full, with its folder, and no path role
        // is set.
        QTest::newRow("relativo fica só texto")
            << QByteArray("audio") << audio("stems/baixo.wav") << "stems/baixo.wav" << QVariant() << QString();
        QTest::newRow("texto simples absoluto") << QByteArray("partitura") << QByteArray(R"("/m/cifra.pdf")")
                                                << "cifra.pdf" << QVariant("/m/cifra.pdf") << QString();
        QTest::newRow("vídeo absoluto") << QByteArray("video") << QByteArray(R"("/m/clipe.mp4")") << "clipe.mp4"
                                        << QVariant("/m/clipe.mp4") << QString();
        // A clip without notes shows no text, so the tooltip is what tells it from an empty cell.
        QTest::newRow("MIDI sem notas") << QByteArray("midi")
                                        << QByteArray(R"({"midi":{"canal":5,"compassos":8,"notas":[]}})") << ""
                                        << QVariant() << "Clipe MIDI · Canal 5";
        // The text counts the notes, three here, and the tooltip gives the channel. They come out
        // of start order (0, 9, 5), which is accepted.
        QTest::newRow("MIDI com notas")
            << QByteArray("midi")
            << QByteArray(R"({"midi":{"canal":2,"compassos":8,"notas":[{"inicio":0,"duracao":1,"nota":60,
                 "velocidade":1},{"inicio":9,"duracao":1,"nota":61,"velocidade":1},{"inicio":5,"duracao":1,
                 "nota":62,"velocidade":1}]}})")
            << "MIDI · 3 notas" << QVariant() << "Clipe MIDI · Canal 2";
        QTest::newRow("texto vazio") << QByteArray("audio") << QByteArray(R"("")") << "" << QVariant() << QString();
    }
    void conteudoDaCelula()
    {
        QFETCH(QByteArray, tipo);
        QFETCH(QByteArray, celula);
        QFETCH(QString, texto);
        QFETCH(QVariant, caminho);
        QFETCH(QString, dica);
        const auto grid = novaTabela(TabelaProjeto::nomeTracks);
        QVERIFY(restaurarTabelas(grid.get(), gridDeUmaColuna(tipo, celula)));
        const QTableWidgetItem* item = grid->item(0, 0);
        QCOMPARE(item->text(), texto);
        QCOMPARE(item->data(PapeisClipe::Caminho), caminho);
        QCOMPARE(item->toolTip(), dica);
        QCOMPARE(item->textAlignment(), int(esquerda));
    }

    void clipeMidiGuardadoComoVeio()
    {
        const auto grid = novaTabela(TabelaProjeto::nomeTracks);
        // The clip has a key, nome, that the other clips here don't use. It has to come back, so
        // the object is stored as it came and not rebuilt from known fields.
        QVERIFY(restaurarTabelas(grid.get(), objetoJson(R"({"linhas":2,"colunas":1,"cabecalhos":["Synth"],
            "tipos":["midi"],"dados":[[{"midi":{"canal":3,"compassos":2,"notas":[],"nome":"extra"}}],["solto"]]})")));
        const QVariant clipe = grid->item(0, 0)->data(PapeisClipe::DadosMidi);
        // The type is checked by itself because toJsonObject() can convert, and would hide a clip
        // stored in another form.
        QCOMPARE(clipe.metaType(), QMetaType::fromType<QJsonObject>());
        QCOMPARE(clipe.toJsonObject(), objetoJson(R"({"canal":3,"compassos":2,"notas":[],"nome":"extra"})"));
        // Texto simples numa coluna MIDI: sem papel de clipe.
        QVERIFY(!grid->item(1, 0)->data(PapeisClipe::DadosMidi).isValid());
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("solto"));
    }

    void textoDeCue()
    {
        // Has a blank line, runs of spaces, a tab and a space at the end, so that the shown text
        // and the kept text differ.
        const QString guardado = QStringLiteral("1 Intro\n\n5    Verso  \t9 Refrao ");
        const auto grid = novaTabela(TabelaProjeto::nomeTracks);
        QJsonObject json = gridDeUmaColuna("cue", R"({"cue":""})");
        // Replaces the cell with one built from Qt values, which spares escaping the line breaks
        // and the tab by hand.
        json["dados"] = QJsonArray{QJsonArray{QJsonObject{{"cue", guardado}}}};
        QVERIFY(restaurarTabelas(grid.get(), json));
        const QTableWidgetItem* item = grid->item(0, 0);
        // Each run of white space becomes one space and the ends are trimmed, so that the cues fit
        // on one line. The tooltip and the role below keep the text untouched, since the line
        // breaks can't be recovered from this form.
        QCOMPARE(item->text(), QStringLiteral("1 Intro 5 Verso 9 Refrao"));
        QCOMPARE(item->toolTip(), guardado);
        QCOMPARE(item->data(PapeisClipe::TextoCue), QVariant(guardado));
        QVERIFY(!item->data(PapeisClipe::Caminho).isValid());
    }

    void cabecalhosDoGrid()
    {
        using namespace PapeisCabecalhoTrack;
        const auto grid = novaTabela(TabelaProjeto::nomeTracks);
        // The lists per column have different lengths on purpose: transpor has one entry,
        // standbyVideo has two and the others have four. Baixo names a parent, g, that is declared
        // by the column to its right, so a group may be referred to before it appears.
        QVERIFY(restaurarTabelas(grid.get(), objetoJson(R"({"linhas":0,"colunas":4,
            "cabecalhos":["Vídeo","Baixo","Banda","Synth"],"tipos":["video","audio","grupo","midi"],
            "larguras":[40,200,60,5000],"transpor":[false],
            "preservarFormantes":[true,true,true,true],
            "grupos":[{"id":"","pai":"","recolhido":false},{"id":"","pai":"g","recolhido":false},
                      {"id":"g","pai":"","recolhido":true},{"id":"","pai":"","recolhido":false}],
            "standbyVideo":[{"arquivo":"/m/espera.png","mute":true,"muteTrack":true},
                            {"arquivo":"/m/outra.png","mute":true,"muteTrack":true}],
            "dados":[]})")));
        const QTableWidgetItem* video = grid->horizontalHeaderItem(0);
        const QTableWidgetItem* baixo = grid->horizontalHeaderItem(1);
        const QTableWidgetItem* banda = grid->horizontalHeaderItem(2);
        const QTableWidgetItem* synth = grid->horizontalHeaderItem(3);
        QCOMPARE(video->text(), QStringLiteral("Vídeo"));
        QCOMPARE(video->data(Tipo), QVariant("video"));
        QCOMPARE(video->data(ArquivoStandby), QVariant("/m/espera.png"));
        QCOMPARE(video->data(MuteStandby), QVariant(true));
        QCOMPARE(video->data(MuteTrack), QVariant(true));
        // A espera guardada numa coluna de áudio é ignorada.
        QCOMPARE(baixo->data(ArquivoStandby), QVariant(QString()));
        // The ignored roles are still written, with an empty name and false, so readers find a
        // value on an audio header too.
        QCOMPARE(baixo->data(MuteStandby), QVariant(false));
        QCOMPARE(baixo->data(MuteTrack), QVariant(false));
        // Formantes só no áudio; transpor falta da segunda coluna em diante e vale true.
        QCOMPARE(video->data(PreservarFormantes), QVariant(false));
        QCOMPARE(baixo->data(PreservarFormantes), QVariant(true));
        QCOMPARE(synth->data(PreservarFormantes), QVariant(false));
        QCOMPARE(video->data(Transpor), QVariant(false));
        QCOMPARE(baixo->data(Transpor), QVariant(true));
        QCOMPARE(baixo->data(GrupoPai), QVariant("g"));
        QCOMPARE(banda->data(IdGrupo), QVariant("g"));
        QCOMPARE(banda->data(Recolhido), QVariant(true));
        // 40 is raised to 60, the other widths pass as they are, and 5000 is not cut. The limited
        // value goes both to the role and to the real column, so the two agree.
        const QList<int> larguras{60, 200, 60, 5000};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(grid->horizontalHeaderItem(c)->data(Largura), QVariant(larguras.at(c)));
            QCOMPARE(grid->columnWidth(c), larguras.at(c));
        }

        // Sem os vetores por coluna: os padrões.
        QVERIFY(restaurarTabelas(grid.get(), objetoJson(R"({"linhas":0,"colunas":1,"cabecalhos":["T"],"dados":[]})")));
        // The same grid goes from four columns to one. Column 0 was a video with transpor false
        // and width 60, so these checks also show that nothing of the earlier load remains in the
        // header.
        const QTableWidgetItem* simples = grid->horizontalHeaderItem(0);
        QCOMPARE(simples->data(Tipo), QVariant("audio"));
        QCOMPARE(simples->data(Largura), QVariant(100));
        QCOMPARE(grid->columnWidth(0), 100);
        QCOMPARE(simples->data(Transpor), QVariant(true));
        QCOMPARE(simples->data(IdGrupo), QVariant(QString()));
        QCOMPARE(simples->data(Recolhido), QVariant(false));
    }

    // Luminosidade 99 dá texto branco, 100 preto; a cor vale para todas as células da linha.
    void coresDoSetList()
    {
        // With no saturation, the lightness is the grey level itself: 99 gives #ff636363 and 100
        // gives #ff646464. These are neighbouring greys on the two sides of the limit.
        const QString escura = QColor::fromHsl(0, 0, 99).name(QColor::HexArgb);
        const QString clara = QColor::fromHsl(0, 0, 100).name(QColor::HexArgb);
        // Confirms that the trip through text did not shift the lightness; otherwise the limit
        // would be tested with the wrong colours.
        QCOMPARE(QColor::fromString(escura).lightness(), 99);
        QCOMPARE(QColor::fromString(clara).lightness(), 100);
        const auto tabela = novaTabela(TabelaProjeto::nomeMusicas);
        QJsonObject json = objetoJson(R"({"linhas":4,"colunas":4,"dados":[["A","","",""],["B","","",""],
            ["C","","",""],["D","","",""]]})");
        // Three entries for four rows: the third is not a colour and the fourth row has none. Both
        // cases leave the row without a background and do not stop the load.
        json["cores"] = QJsonArray{escura, clara, "nada"};
        QVERIFY(restaurarTabelas(tabela.get(), json));
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(tabela->item(0, c)->background().color(), QColor::fromString(escura));
            QCOMPARE(tabela->item(0, c)->foreground().color(), QColor(Qt::white));
            QCOMPARE(tabela->item(1, c)->background().color(), QColor::fromString(clara));
            QCOMPARE(tabela->item(1, c)->foreground().color(), QColor(Qt::black));
            QVERIFY(!tabela->item(2, c)->data(Qt::BackgroundRole).isValid());
            QVERIFY(!tabela->item(3, c)->data(Qt::BackgroundRole).isValid());
        }
    }

    // Só os cabeçalhos e as células com conteúdo ganham a cor da coluna; uma
    // lista mais curta colore só as primeiras colunas.
    void coresDoGrid()
    {
        const auto grid = novaTabela(TabelaProjeto::nomeTracks);
        // The second row has one cell of each kind: empty, a single space, a relative path and a
        // short text. The first row has a path in each column.
        QJsonObject json = objetoJson(R"({"linhas":2,"colunas":4,"cabecalhos":["A","B","C","D"],
            "dados":[["/m/a.wav","/m/b.wav","/m/c.wav","/m/d.wav"],[""," ","stems/c.wav","x"]]})");
        // The second entry is unreadable and column D has no entry. A bad colour skips its own
        // column, and the third entry still lands on column C.
        json["cores"] = QJsonArray{"#ff202020", "nada", "#ffe0e0e0"};
        QVERIFY(restaurarTabelas(grid.get(), json));
        const QColor escura = QColor::fromString("#ff202020");
        const QColor clara = QColor::fromString("#ffe0e0e0");
        QCOMPARE(grid->horizontalHeaderItem(0)->background().color(), escura);
        QCOMPARE(grid->horizontalHeaderItem(0)->foreground().color(), QColor(Qt::white));
        QCOMPARE(grid->item(0, 0)->background().color(), escura);
        // The column has a colour, but an empty cell does not receive it.
        QVERIFY(!grid->item(1, 0)->data(Qt::BackgroundRole).isValid());
        QVERIFY(!grid->horizontalHeaderItem(1)->data(Qt::BackgroundRole).isValid());
        QVERIFY(!grid->item(0, 1)->data(Qt::BackgroundRole).isValid());
        QCOMPARE(grid->horizontalHeaderItem(2)->foreground().color(), QColor(Qt::black));
        // A relative path sets no path role and still counts as content: the text is enough to
        // colour the cell.
        QCOMPARE(grid->item(1, 2)->background().color(), clara);
        QVERIFY(!grid->item(1, 1)->data(Qt::BackgroundRole).isValid());
        QVERIFY(!grid->horizontalHeaderItem(3)->data(Qt::BackgroundRole).isValid());
        QVERIFY(!grid->item(0, 3)->data(Qt::BackgroundRole).isValid());
    }

    // Sinais da tabela, da seleção e dos cabeçalhos calados durante a carga; os do
    // modelo de itens não. Cada estado anterior volta como estava.
    void sinaisBloqueadosDuranteACarga_data()
    {
        QTest::addColumn<bool>("bloqueadaAntes");
        // Together with the previous column this gives the state before the load. The second row
        // starts with the opposite of both normal values, so a load that ended with fixed values
        // would fail there.
        QTest::addColumn<bool>("atualizacoesAntes");
        QTest::newRow("estado normal") << false << true;
        QTest::newRow("já bloqueada e sem pintura") << true << false;
    }
    void sinaisBloqueadosDuranteACarga()
    {
        QFETCH(bool, bloqueadaAntes);
        QFETCH(bool, atualizacoesAntes);
        const auto grid = novaTabela(TabelaProjeto::nomeTracks);
        montarGrid(*grid, 3, 1);
        grid->show();
        // A current cell and moved headers give the load something to clear. On an empty table the
        // silent changes checked below would not happen at all.
        grid->setCurrentCell(1, 1);
        grid->horizontalHeader()->moveSection(0, 3);
        grid->verticalHeader()->moveSection(0, 2);
        grid->blockSignals(bloqueadaAntes);
        grid->setUpdatesEnabled(atualizacoesAntes);

        // Connected after the setup, so the selection and the moves made above are not counted.
        QSignalSpy itensAlterados(grid.get(), &QTableWidget::itemChanged);
        QSignalSpy celulaAtual(grid.get(), &QTableWidget::currentCellChanged);
        QSignalSpy selecaoTabela(grid.get(), &QTableWidget::itemSelectionChanged);
        QSignalSpy atual(grid->selectionModel(), &QItemSelectionModel::currentChanged);
        QSignalSpy selecao(grid->selectionModel(), &QItemSelectionModel::selectionChanged);
        QSignalSpy colunasMovidas(grid->horizontalHeader(), &QHeaderView::sectionMoved);
        QSignalSpy redimensionadas(grid->horizontalHeader(), &QHeaderView::sectionResized);
        QSignalSpy linhasMovidas(grid->verticalHeader(), &QHeaderView::sectionMoved);
        // The model has to keep talking: the view and its headers learn of new rows through these
        // signals, and with them blocked the section counts would no longer match the table.
        QSignalSpy linhasInseridas(grid->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy dadosAlterados(grid->model(), &QAbstractItemModel::dataChanged);

        // Five rows against three, so the load is forced to insert rows and rowsInserted can't be
        // zero by accident.
        const auto origem = novaTabela(TabelaProjeto::nomeTracks);
        montarGrid(*origem, 5, 1);
        QVERIFY(restaurarTabelas(grid.get(), tabelaParaJson(origem.get())));

        QCOMPARE(itensAlterados.count(), 0);
        QCOMPARE(celulaAtual.count(), 0);
        QCOMPARE(selecaoTabela.count(), 0);
        QCOMPARE(atual.count(), 0);
        QCOMPARE(selecao.count(), 0);
        QCOMPARE(colunasMovidas.count(), 0);
        QCOMPARE(redimensionadas.count(), 0);
        QCOMPARE(linhasMovidas.count(), 0);
        QVERIFY(linhasInseridas.count() > 0);
        QVERIFY(dadosAlterados.count() > 0);

        // The table returns to the state it had, blocked or not. The selection model and the
        // headers were not blocked before, so they must be free again in both rows.
        QCOMPARE(grid->signalsBlocked(), bloqueadaAntes);
        QVERIFY(!grid->selectionModel()->signalsBlocked());
        QVERIFY(!grid->horizontalHeader()->signalsBlocked());
        QVERIFY(!grid->verticalHeader()->signalsBlocked());
        QCOMPARE(grid->updatesEnabled(), atualizacoesAntes);
        // Cell (1, 1) was current before the load. It is dropped in silence, so code that follows
        // the selection hears nothing about it.
        QVERIFY(!grid->currentItem());
        QVERIFY(grid->selectedItems().isEmpty());
        // Both headers had been moved and the JSON carries no order, so they end in the logical
        // one.
        QVERIFY(ordemLogica(grid->horizontalHeader()));
        QVERIFY(ordemLogica(grid->verticalHeader()));
        QCOMPARE(grid->rowCount(), 5);
    }

    // Um objeto recusado, ou tabela nula, devolve falso sem tocar em nada.
    void objetoRecusado_data()
    {
        // Selects the rules: the same JSON may be valid for one table and not for the other.
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("set list de 5 colunas")
            << "tabelaMusicas" << QByteArray(R"({"linhas":0,"colunas":5,"dados":[]})");
        // linhas promises 2 and dados has 1. The counts must agree, and the rows present are not
        // loaded on their own.
        QTest::newRow("dados a menos")
            << "tabelaMusicas" << QByteArray(R"({"linhas":2,"colunas":4,"dados":[["A","","",""]]})");
        // The fifth entry is the skip flag of a 4-column row. A number 1 is not taken as true.
        QTest::newRow("linha inválida")
            << "tabelaMusicas" << QByteArray(R"({"linhas":1,"colunas":4,"dados":[["A","","","",1]]})");
        // dados has exactly one row, so the counts would agree if "1" were converted. What is
        // refused is the type.
        QTest::newRow("linhas em texto") << "tabelaTracks"
                                         << QByteArray(R"({"linhas":"1","colunas":0,"cabecalhos":[],"dados":[[]]})");
        QTest::newRow("cabeçalho não texto")
            << "tabelaTracks" << QByteArray(R"({"linhas":0,"colunas":1,"cabecalhos":[1],"dados":[]})");
        QTest::newRow("cabeçalhos a menos")
            << "tabelaTracks" << QByteArray(R"({"linhas":0,"colunas":2,"cabecalhos":["A"],"dados":[]})");
        // A group column needs its entry in grupos, and here the list is absent.
        QTest::newRow("grupos inválidos")
            << "tabelaTracks" << QByteArray(R"({"linhas":0,"colunas":1,"cabecalhos":["A"],"tipos":["grupo"],
                 "dados":[]})");
        // As with the skip flag, 1 is not accepted where true or false is expected.
        QTest::newRow("formantes inválidos")
            << "tabelaTracks" << QByteArray(R"({"linhas":0,"colunas":1,"cabecalhos":["A"],"preservarFormantes":[1],
                 "dados":[]})");
        QTest::newRow("colunas 1001") << "tabelaTracks"
                                      << QByteArray(R"({"linhas":0,"colunas":1001,"cabecalhos":[],"dados":[]})");
    }
    void objetoRecusado()
    {
        QFETCH(QString, nome);
        QFETCH(QByteArray, json);
        // QLatin1StringView does not own its bytes, and the temporary from toLatin1() dies at the
        // end of this statement, so the view serves just for the call.
        const auto tabela = novaTabela(QLatin1StringView(nome.toLatin1()));
        if (nome == TabelaProjeto::nomeMusicas)
            montarSetList(*tabela, 3);
        else
            montarGrid(*tabela, 3, 1);
        // The written form is the measure of "nothing touched": it covers texts, roles and headers
        // at once. The table is filled first, so that a load that cleared it before refusing would
        // be noticed.
        const QJsonObject antes = tabelaParaJson(tabela.get());
        QVERIFY(!restaurarTabelas(tabela.get(), objetoJson(json)));
        QCOMPARE(tabelaParaJson(tabela.get()), antes);
        // A refusal must not leave the table silent or without painting.
        QVERIFY(!tabela->signalsBlocked());
        QVERIFY(tabela->updatesEnabled());
        // The JSON is a valid empty set list, so the null table is the sole reason for the
        // refusal.
        QVERIFY(!restaurarTabelas(nullptr, objetoJson(R"({"linhas":0,"colunas":4,"dados":[]})")));
    }

    // Escrita, verificação, restauração e nova escrita dão o mesmo JSON; os
    // cabeçalhos movidos terminam na ordem lógica, já que nenhuma ordem é gravada.
    // As colunas do set list têm títulos fixos e não se movem: só as linhas dele.
    void idaEVolta()
    {
        const auto grid = novaTabela(TabelaProjeto::nomeTracks);
        montarGrid(*grid, 12, 2);
        grid->horizontalHeader()->moveSection(3, 10);
        // The grid has to have at least 16 columns for this move, so a smaller montarGrid would
        // need other numbers here.
        grid->horizontalHeader()->moveSection(15, 0);
        grid->verticalHeader()->moveSection(11, 2);
        const auto musicas = novaTabela(TabelaProjeto::nomeMusicas);
        montarSetList(*musicas, 12);
        musicas->verticalHeader()->moveSection(0, 7);

        // Both tables go through the same steps; what changes is the flag that tells the
        // validation which rules to apply.
        for (QTableWidget* tabela : {grid.get(), musicas.get()}) {
            const bool ehMusicas = tabela == musicas.get();
            // Written with the headers still moved. The content goes by logical index, so the
            // moves leave no trace in the JSON.
            const QJsonObject escrito = tabelaParaJson(tabela);
            QVERIFY(validarEstruturaTabela(escrito, ehMusicas));
            // Loads over the very table that produced the JSON, where the moved headers and old
            // contents are still in place and have to be replaced.
            QVERIFY(restaurarTabelas(tabela, escrito));
            QVERIFY(ordemLogica(tabela->horizontalHeader()));
            QVERIFY(ordemLogica(tabela->verticalHeader()));
            QCOMPARE(tabelaParaJson(tabela), escrito);

            // Também numa tabela nova de mesmo nome.
            const auto nova = novaTabela(QLatin1StringView(tabela->objectName().toLatin1()));
            // A new table has nothing left over, so an equal result here means that the JSON by
            // itself carries what the writer reads. In the table above, a role that was never
            // restored could pass unnoticed.
            QVERIFY(restaurarTabelas(nova.get(), escrito));
            QCOMPARE(tabelaParaJson(nova.get()), escrito);
        }
    }
};

// Tables and headers are widgets, and one test shows its grid, so this needs a QApplication.
QTEST_MAIN(TstRestauracaoTabela)
#include "tst_restauracao_tabela.moc"
