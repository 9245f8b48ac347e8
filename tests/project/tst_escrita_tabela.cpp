// Escrita das tabelas na forma JSON: variantes pelo nome, cabeçalhos e células do
// grid por tipo, set list na ordem da tela, e papéis fora dos limites escritos de
// modo que a verificação ainda aceite o resultado.
#include "FixturesTabela.h"

#include "midi/ClipeMidi.h"
#include "project/EscritaTabela.h"
#include "project/ValidacaoTabela.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace FixturesTabela;

using PreparoColuna = std::function<void(QTableWidget&)>;
// Registers the std::function alias with Qt's meta-type system, through which QTest::addColumn and
// QFETCH carry row values. Papeis needs no such line, since Qt covers QMap of known types itself.
Q_DECLARE_METATYPE(PreparoColuna)
using Papeis = QMap<int, QVariant>;

namespace {

// Literais com cores ficam em texto escapado: o moc se perde com uma aspa
// seguida de cerquilha dentro de texto bruto e deixa de ver a classe de teste.

// Valor JSON de um literal solto ("texto", 3, {...}).
QJsonValue valorJson(const QByteArray& literal)
{
    // The brackets give the document an array as root, which fromJson accepts where it may refuse
    // a bare string or number: the literal 3 is parsed as [3] and at(0) returns 3. A malformed
    // literal leaves the array empty and yields an undefined value.
    return QJsonDocument::fromJson("[" + literal + "]").array().at(0);
}

// The item has no owner until setItem gives it to a table. Roles are written after the text, so an
// entry for the display role would replace that text.
QTableWidgetItem* celula(const QString& texto, const Papeis& papeis)
{
    auto* item = new QTableWidgetItem(texto);
    for (auto it = papeis.cbegin(); it != papeis.cend(); ++it)
        item->setData(it.key(), it.value());
    return item;
}

} // namespace

// A _data slot streams rows whose types and order must match its addColumn calls; the slot of the
// same name builds a small table, converts it and compares. Where validarEstruturaTabela follows,
// its second argument is true for the set list and false for the track grid.
class TstEscritaTabela : public QObject {
    Q_OBJECT

private slots:
    // The tables differ just in name, and the name decides which keys appear. The set list has
    // bpmsOriginais but no cabecalhos, the track grid has one array per header property, and
    // another name gives the common keys plus cabecalhos.
    void tabelasVazias_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("esperado");
        QTest::newRow("set list") << "tabelaMusicas"
                                  << QByteArray(R"({"linhas":0,"colunas":0,"cores":[],"dados":[],"bpmsOriginais":[]})");
        QTest::newRow("tracks") << "tabelaTracks"
                                << QByteArray(R"({"linhas":0,"colunas":0,"cores":[],"dados":[],"cabecalhos":[],
                                   "tipos":[],"larguras":[],"transpor":[],"preservarFormantes":[],"grupos":[],
                                   "standbyVideo":[]})");
        QTest::newRow("outro nome") << "tabelaQualquer"
                                    << QByteArray(R"({"linhas":0,"colunas":0,"cores":[],"dados":[],"cabecalhos":[]})");
    }
    void tabelasVazias()
    {
        QFETCH(QString, nome);
        QFETCH(QByteArray, esperado);
        // toLatin1() returns a temporary that dies at the end of this statement, so the view over
        // it is valid during the call but not afterwards.
        const auto tabela = novaTabela(QLatin1StringView(nome.toLatin1()));
        QCOMPARE(tabelaParaJson(tabela.get()), objetoJson(esperado));
        QCOMPARE(tabelaParaJson(nullptr), QJsonObject());
    }

    // Uma coluna preparada pela linha; confere só as chaves que o esperado traz.
    void cabecalhoDeTrack_data()
    {
        QTest::addColumn<PreparoColuna>("preparo");
        QTest::addColumn<QByteArray>("esperado");
        using namespace PapeisCabecalhoTrack;
        // Sets the type first and the given roles after it, so a role can override what
        // cabecalhoTrack stored. Captures are copies because the closure runs in cabecalhoDeTrack,
        // after the locals of this slot are gone. The item is created inside, so each call has a
        // new one for its table to own.
        const auto comTipo = [](const QString& tipo, Papeis papeis = {}) {
            return PreparoColuna([=](QTableWidget& t) {
                auto* item = cabecalhoTrack(QStringLiteral("T"), tipo);
                for (auto it = papeis.cbegin(); it != papeis.cend(); ++it)
                    item->setData(it.key(), it.value());
                t.setHorizontalHeaderItem(0, item);
            });
        };
        // The type is normalised before the fields that depend on it are worked out: "Audio" here
        // and "xyz" in the next row both count as audio, so their formant flag stays true.
        QTest::newRow("Audio com maiúscula é áudio")
            << comTipo("Audio", {{PreservarFormantes, true}})
            << QByteArray(R"({"tipos":"audio","preservarFormantes":true,"transpor":true})");
        QTest::newRow("tipo desconhecido é áudio")
            << comTipo("xyz", {{PreservarFormantes, true}})
            << QByteArray(R"({"tipos":"audio","preservarFormantes":true})");
        // For midi the formant flag is forced to false although the role says true, while Transpor
        // still follows its role.
        QTest::newRow("midi sem formantes") << comTipo("midi", {{PreservarFormantes, true}, {Transpor, false}})
                                            << QByteArray(R"({"tipos":"midi","preservarFormantes":false,
                                               "transpor":false})");
        QTest::newRow("vídeo com espera")
            << comTipo("video", {{ArquivoStandby, "/m/espera.png"}, {MuteStandby, true}, {MuteTrack, true}})
            << QByteArray(R"({"tipos":"video","standbyVideo":{"arquivo":"/m/espera.png","mute":true,
               "muteTrack":true}})");
        // Same three roles as the row above under another type: the column keeps its standbyVideo
        // entry, but filled with empty defaults.
        QTest::newRow("espera ignorada fora do vídeo")
            << comTipo("audio", {{ArquivoStandby, "/m/espera.png"}, {MuteStandby, true}, {MuteTrack, true}})
            << QByteArray(R"({"standbyVideo":{"arquivo":"","mute":false,"muteTrack":false}})");
        QTest::newRow("grupo") << comTipo("grupo", {{IdGrupo, "g1"}, {Recolhido, true}})
                               << QByteArray(R"({"tipos":"grupo","grupos":{"id":"g1","pai":"","recolhido":true}})");
        // Without a header item there are no roles to read, so this row pins down the defaults.
        // The width is the exception: it comes from the column itself, 123.
        QTest::newRow("sem item de cabeçalho")
            << PreparoColuna([](QTableWidget& t) { t.setColumnWidth(0, 123); })
            << QByteArray(R"({"tipos":"audio","larguras":123,"transpor":true,"preservarFormantes":false,
               "grupos":{"id":"","pai":"","recolhido":false},"standbyVideo":{"arquivo":"","mute":false,
               "muteTrack":false},"cores":"","cabecalhos":""})");
        // Qt reports a width of 0 for a hidden column, so the 300 set before hiding cannot be read
        // back and 100 is used. The next row shows a stored Largura taking precedence over that
        // fallback.
        QTest::newRow("oculta sem largura guardada") << PreparoColuna([](QTableWidget& t) {
            t.setHorizontalHeaderItem(0, cabecalhoTrack("T", "audio"));
            t.setColumnWidth(0, 300);
            t.setColumnHidden(0, true);
        }) << QByteArray(R"({"larguras":100})");
        QTest::newRow("oculta com largura guardada") << PreparoColuna([](QTableWidget& t) {
            auto* item = cabecalhoTrack("T", "audio");
            item->setData(Largura, 150);
            t.setHorizontalHeaderItem(0, item);
            t.setColumnHidden(0, true);
        }) << QByteArray(R"({"larguras":150})");
        // Stored widths are clamped to 60..16777215, not rejected: 40 rises to the lower bound,
        // and 20000000 in the next row drops to the upper one.
        QTest::newRow("largura 40 vira 60") << comTipo("audio", {{Largura, 40}}) << QByteArray(R"({"larguras":60})");
        QTest::newRow("largura enorme limitada")
            << comTipo("audio", {{Largura, 20000000}}) << QByteArray(R"({"larguras":16777215})");
        // Colours are written with alpha first, so the opaque 20 40 80 gains ff in front.
        QTest::newRow("cor de pincel") << PreparoColuna([](QTableWidget& t) {
            auto* item = cabecalhoTrack("Baixo", "audio");
            item->setBackground(QColor(0x20, 0x40, 0x80));
            t.setHorizontalHeaderItem(0, item);
        }) << QByteArray("{\"cores\":\"#ff204080\",\"cabecalhos\":\"Baixo\"}");
        // The role holds a bare QColor here, not the QBrush that setBackground stores, and both
        // forms must be understood. Alpha 4 comes first, then 1, 2, 3.
        QTest::newRow("cor com alfa") << comTipo("audio", {{Qt::BackgroundRole, QColor(1, 2, 3, 4)}})
                                      << QByteArray("{\"cores\":\"#04010203\"}");
        QTest::newRow("cor em texto") << comTipo("audio", {{Qt::BackgroundRole, QStringLiteral("#123456")}})
                                      << QByteArray("{\"cores\":\"#ff123456\"}");
        // A default QBrush has no style yet still reports black, so reading its colour alone would
        // write #ff000000 for a header that has no background.
        QTest::newRow("pincel vazio") << comTipo("audio", {{Qt::BackgroundRole, QBrush()}})
                                      << QByteArray(R"({"cores":""})");
        QTest::newRow("fundo que não é cor") << comTipo("audio", {{Qt::BackgroundRole, QStringLiteral("nada")}})
                                             << QByteArray(R"({"cores":""})");
    }
    void cabecalhoDeTrack()
    {
        QFETCH(PreparoColuna, preparo);
        QFETCH(QByteArray, esperado);
        const auto grid = novaTabela(TabelaProjeto::nomeTracks, 1, 1);
        preparo(*grid);
        const QJsonObject json = tabelaParaJson(grid.get());
        const QJsonObject esperadoObj = objetoJson(esperado);
        // Each expected key names an array with one entry per column, and this table has a single
        // column, hence entry 0. A key absent from the output gives an undefined value and fails.
        for (auto it = esperadoObj.constBegin(); it != esperadoObj.constEnd(); ++it)
            QCOMPARE(json.value(it.key()).toArray().at(0), it.value());
        QVERIFY(validarEstruturaTabela(json, false));
    }

    void celulaDeTrack_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<PreparoColuna>("preparo");
        QTest::addColumn<QByteArray>("esperado");
        using namespace PapeisClipe;
        const auto com = [](const QString& texto, Papeis papeis) {
            return PreparoColuna([=](QTableWidget& t) { t.setItem(0, 0, celula(texto, papeis)); });
        };
        // Leaves the cell without an item, which is a different input from com with empty text:
        // for midi the former gives an empty string, the latter a default clip.
        const PreparoColuna semCelula = [](QTableWidget&) {};
        const QString wav = QStringLiteral("/m/baixo.wav");

        // VolumeClipe counts tenths of a decibel: -700 means -70.0 dB and is raised to the floor
        // of -60.1. In the next row 75 means 7.5 and is cut to 6.
        QTest::newRow("áudio -700 décimos") << "audio" << com("baixo.wav", {{Caminho, wav}, {VolumeClipe, -700}})
                                            << QByteArray(R"({"arquivo":"/m/baixo.wav","volumeDb":-60.1,"atrasoMs":0})");
        QTest::newRow("áudio 75 décimos, atraso além do limite")
            << "audio" << com("baixo.wav", {{Caminho, wav}, {VolumeClipe, 75}, {AtrasoMs, 700000}})
            << QByteArray(R"({"arquivo":"/m/baixo.wav","volumeDb":6,"atrasoMs":600000})");
        // -123 tenths must come out as -12.3, so the division has to keep the fraction. The delay
        // limit is symmetric: -900000 becomes -600000.
        QTest::newRow("áudio negativo, atraso aquém do limite")
            << "audio" << com("baixo.wav", {{Caminho, wav}, {VolumeClipe, -123}, {AtrasoMs, -900000}})
            << QByteArray(R"({"arquivo":"/m/baixo.wav","volumeDb":-12.3,"atrasoMs":-600000})");
        QTest::newRow("áudio sem papéis") << "audio" << com("x", {{Caminho, wav}})
                                          << QByteArray(R"({"arquivo":"/m/baixo.wav","volumeDb":0,"atrasoMs":0})");
        // With no Caminho role the displayed text serves as the file; in the row above, the path
        // wins over the text "x".
        QTest::newRow("áudio só com texto") << "audio" << com("stems/baixo.wav", {{VolumeClipe, -30}})
                                            << QByteArray(R"({"arquivo":"stems/baixo.wav","volumeDb":-3,"atrasoMs":0})");
        QTest::newRow("Audio com maiúscula") << "Audio" << com("", {{Caminho, wav}})
                                             << QByteArray(R"({"arquivo":"/m/baixo.wav","volumeDb":0,"atrasoMs":0})");
        // With neither path nor text the cell becomes an empty string, and its volume is dropped
        // instead of being written in an object with no file.
        QTest::newRow("áudio vazio") << "audio" << com("", {{VolumeClipe, -30}}) << QByteArray(R"("")");
        QTest::newRow("áudio sem célula") << "audio" << semCelula << QByteArray(R"("")");

        const QString pdf = QStringLiteral("/m/cifra.pdf");
        // Mode 1 is written as 3. The volume role of 50 has no effect, because a partitura cell
        // gets volumeDb 0.
        QTest::newRow("partitura modo 1")
            << "partitura" << com("", {{Caminho, pdf}, {ModoRolagem, 1}, {VolumeClipe, 50}})
            << QByteArray(R"({"arquivo":"/m/cifra.pdf","volumeDb":0,"rolagemAutomatica":true,
               "modoRolagemPartitura":3})");
        // When no mode is stored, the RolagemAutomatica flag chooses one: false gives 0 here, true
        // gives 3 in the next row.
        QTest::newRow("partitura sem modo, rolagem desligada")
            << "partitura" << com("", {{Caminho, pdf}, {RolagemAutomatica, false}})
            << QByteArray(R"({"arquivo":"/m/cifra.pdf","volumeDb":0,"rolagemAutomatica":false,
               "modoRolagemPartitura":0})");
        QTest::newRow("partitura sem modo, rolagem ligada")
            << "partitura" << com("", {{Caminho, pdf}, {RolagemAutomatica, true}})
            << QByteArray(R"({"arquivo":"/m/cifra.pdf","volumeDb":0,"rolagemAutomatica":true,
               "modoRolagemPartitura":3})");
        // Mode 9 is cut to 7, the highest one written; a mode other than 0 also makes
        // rolagemAutomatica true with no flag stored.
        QTest::newRow("partitura modo 9") << "partitura" << com("", {{Caminho, pdf}, {ModoRolagem, 9}})
                                          << QByteArray(R"({"arquivo":"/m/cifra.pdf","volumeDb":0,
                                             "rolagemAutomatica":true,"modoRolagemPartitura":7})");
        // A stored mode beats the flag: mode 0 turns rolagemAutomatica off although the role says
        // true, so the two written fields agree.
        QTest::newRow("partitura modo manual com rolagem ligada")
            << "partitura" << com("", {{Caminho, pdf}, {ModoRolagem, 0}, {RolagemAutomatica, true}})
            << QByteArray(R"({"arquivo":"/m/cifra.pdf","volumeDb":0,"rolagemAutomatica":false,
               "modoRolagemPartitura":0})");
        QTest::newRow("partitura vazia") << "partitura" << com("", {{ModoRolagem, 4}}) << QByteArray(R"("")");

        QTest::newRow("CUE sem texto, com texto exibido") << "cue" << com("Intro", {}) << QByteArray(R"({"cue":"Intro"})");
        QTest::newRow("CUE vazio") << "cue" << com("", {}) << QByteArray(R"("")");
        // TextoCue holds both lines while the cell shows just the first, so it is preferred to the
        // displayed text. The line break in the raw literal is a JSON escape, which valorJson
        // decodes to the same character as the C++ escape above it.
        QTest::newRow("CUE usa o texto de CUE, não o caminho")
            << "cue" << com("1 Intro", {{TextoCue, "1 Intro\n5 Verso"}, {Caminho, wav}})
            << QByteArray(R"({"cue":"1 Intro\n5 Verso"})");

        QTest::newRow("MIDI sem clipe") << "midi" << com("", {})
                                        << QByteArray(R"({"midi":{"canal":1,"compassos":8,"notas":[]}})");
        // MIDI channels go from 1 to 16, so 17 in one field is enough to spoil the clip. It is
        // then replaced whole by the default clip, not repaired field by field.
        QJsonObject invalido = clipeMidi(1);
        invalido["canal"] = 17;
        QTest::newRow("MIDI com clipe inválido") << "midi" << com("", {{DadosMidi, invalido}})
                                                 << QByteArray(R"({"midi":{"canal":1,"compassos":8,"notas":[]}})");
        // The unknown key shows that a valid clip is passed through as it is, not rebuilt from
        // known fields. The expected text is generated from the same object.
        QJsonObject comExtra = clipeMidi(2, 10);
        comExtra["extra"] = "mantido";
        QTest::newRow("MIDI válido intacto")
            << "midi" << com("", {{DadosMidi, comExtra}})
            << QJsonDocument(QJsonObject{{"midi", comExtra}}).toJson(QJsonDocument::Compact);
        QTest::newRow("MIDI sem célula") << "midi" << semCelula << QByteArray(R"("")");

        QTest::newRow("vídeo é texto") << "video" << com("clipe.mp4", {{Caminho, "/m/clipe.mp4"}, {VolumeClipe, -20}})
                                       << QByteArray(R"("/m/clipe.mp4")");
        QTest::newRow("grupo é texto") << "grupo" << com("Banda", {}) << QByteArray(R"("Banda")");
    }
    void celulaDeTrack()
    {
        QFETCH(QString, tipo);
        QFETCH(PreparoColuna, preparo);
        QFETCH(QByteArray, esperado);
        const auto grid = novaTabela(TabelaProjeto::nomeTracks, 1, 1);
        auto* cabecalho = cabecalhoTrack(QStringLiteral("T"), tipo);
        if (tipo == QLatin1String("grupo"))
            cabecalho->setData(PapeisCabecalhoTrack::IdGrupo, QStringLiteral("g1"));
        grid->setHorizontalHeaderItem(0, cabecalho);
        preparo(*grid);
        const QJsonObject json = tabelaParaJson(grid.get());
        QCOMPARE(json.value("dados").toArray().at(0).toArray().at(0), valorJson(esperado));
        QVERIFY(validarEstruturaTabela(json, false));
    }

    // Linhas arrastadas e colunas movidas: tudo sai na ordem da tela, e os
    // valores da música continuam vindo da célula da coluna 0 de cada linha.
    void setListNaOrdemDaTela()
    {
        using namespace PapeisLinhaMusica;
        const auto tabela = novaTabela(TabelaProjeto::nomeMusicas);
        montarSetList(*tabela, 3);
        tabela->item(2, 0)->setBackground(QColor(0x10, 0x20, 0x30));
        tabela->item(0, 0)->setBackground(QBrush());
        // moveSection changes the position on screen, not the item indices: rows now read 2, 0, 1
        // and columns 1, 0, 2, 3. item(1, 0) below therefore still finds Música 2.
        tabela->verticalHeader()->moveSection(2, 0);
        tabela->horizontalHeader()->moveSection(1, 0);

        const QJsonObject json = tabelaParaJson(tabela.get());
        // Each row has four cells in screen order, then five song values: two flags,
        // transposition, first bar and doubled metronome. Música 3 is now the second cell, yet -4,
        // 3 and false are still read from it.
        QCOMPARE(json.value("dados"), valorJson(R"([["3/4","Música 3","62","C",false,true,-4,3,false],
                                                    ["3/4","Música 1","60","C",true,true,-6,1,true],
                                                    ["4/4","Música 2","61","Am",false,false,-5,2,false]])"));
        // The fixture chose this colour, so it is read from the table; the other two were set
        // above, one as an empty brush that gives "".
        const QString corMusica2 = tabela->item(1, 0)->background().color().name(QColor::HexArgb);
        QCOMPARE(json.value("cores"), QJsonValue(QJsonArray{"#ff102030", "", corMusica2}));
        QCOMPARE(json.value("bpmsOriginais"), valorJson("[62.5,60.5,61.5]"));
        QCOMPARE(json.value("linhas"), 3);
        // Counts table columns, not the nine entries in a row of dados.
        QCOMPARE(json.value("colunas"), 4);
        QVERIFY(!json.contains("cabecalhos"));
        QVERIFY(validarEstruturaTabela(json, true));
    }

    void valoresDaMusica_data()
    {
        QTest::addColumn<Papeis>("papeis");
        QTest::addColumn<bool>("semPrimeiraCelula");
        QTest::addColumn<QByteArray>("valores");
        QTest::addColumn<double>("bpm");
        using namespace PapeisLinhaMusica;
        // Out-of-range values go to the nearest limit; the next row covers the opposite ends, -9
        // to -6 and 5000000 to 999999.
        QTest::newRow("compasso 0 vira 1, transposição 9 vira 6")
            << Papeis{{CompassoInicial, 0}, {SemitonsTranspose, 9}} << false
            << QByteArray("[false,false,6,1,false]") << 0.0;
        QTest::newRow("transposição -9, compasso acima do máximo")
            << Papeis{{CompassoInicial, 5000000}, {SemitonsTranspose, -9}, {MetronomoDobrado, true}}
            << false << QByteArray("[false,false,-6,999999,true]") << 0.0;
        QTest::newRow("BPM 1000") << Papeis{{BpmOriginal, 1000.0}} << false
                                  << QByteArray("[false,false,0,1,false]") << 1000.0;
        // An excessive BPM is discarded, not clamped: 1000 passes unchanged in the row above, but
        // 1200 becomes 0 and not 1000.
        QTest::newRow("BPM 1200 vira 0") << Papeis{{BpmOriginal, 1200.0}} << false
                                         << QByteArray("[false,false,0,1,false]") << 0.0;
        QTest::newRow("BPM negativo vira 0") << Papeis{{BpmOriginal, -5.0}} << false
                                             << QByteArray("[false,false,0,1,false]") << 0.0;
        // JSON has no infinity, so the value must be replaced before it is written.
        QTest::newRow("BPM não finito vira 0")
            << Papeis{{BpmOriginal, std::numeric_limits<double>::infinity()}} << false
            << QByteArray("[false,false,0,1,false]") << 0.0;
        QTest::newRow("sem a primeira célula") << Papeis{} << true
                                               << QByteArray("[false,false,0,1,false]") << 0.0;
    }
    void valoresDaMusica()
    {
        QFETCH(Papeis, papeis);
        QFETCH(bool, semPrimeiraCelula);
        QFETCH(QByteArray, valores);
        QFETCH(double, bpm);
        const auto tabela = novaTabela(TabelaProjeto::nomeMusicas, 1, 4);
        if (!semPrimeiraCelula)
            tabela->setItem(0, 0, celula(QStringLiteral("Música"), papeis));
        const QJsonObject json = tabelaParaJson(tabela.get());
        const QJsonArray linha = json.value("dados").toArray().at(0).toArray();
        QJsonArray depoisDasCelulas;
        // Entries 0 to 3 are the texts of the four columns, so the song values start at 4. Running
        // to the end of the row, not to a fixed count, makes a surplus entry fail the comparison.
        for (qsizetype i = 4; i < linha.size(); ++i)
            depoisDasCelulas.append(linha.at(i));
        QCOMPARE(depoisDasCelulas, valorJson(valores).toArray());
        QCOMPARE(json.value("bpmsOriginais").toArray().at(0).toDouble(), bpm);
        QVERIFY(validarEstruturaTabela(json, true));
    }

    void colunasNaOrdemDaTela()
    {
        const auto grid = novaTabela(TabelaProjeto::nomeTracks, 1, 3);
        grid->setHorizontalHeaderItem(0, cabecalhoTrack("Baixo", "audio"));
        grid->setHorizontalHeaderItem(1, cabecalhoTrack("Guia", "cue"));
        grid->setHorizontalHeaderItem(2, cabecalhoTrack("Vídeo", "video"));
        grid->setItem(0, 0, celula("b", {{PapeisClipe::Caminho, "/m/b.wav"}}));
        grid->setItem(0, 1, celula("1 Intro", {}));
        grid->setItem(0, 2, celula("v", {{PapeisClipe::Caminho, "/m/v.mp4"}}));
        // The screen order becomes columns 2, 0, 1. Headers, types and cells must all follow it,
        // or the audio clip would end up under the type "video".
        grid->horizontalHeader()->moveSection(2, 0);

        const QJsonObject json = tabelaParaJson(grid.get());
        QCOMPARE(json.value("cabecalhos"), valorJson(R"(["Vídeo","Baixo","Guia"])"));
        QCOMPARE(json.value("tipos"), valorJson(R"(["video","audio","cue"])"));
        QCOMPARE(json.value("dados"),
                 valorJson(R"([["/m/v.mp4",{"arquivo":"/m/b.wav","volumeDb":0,"atrasoMs":0},{"cue":"1 Intro"}]])"));
        QVERIFY(!json.contains("ordemColunas"));
        QVERIFY(!json.contains("ordemLinhas"));
    }

    // Outro nome: só as chaves comuns, os cabeçalhos e o texto exibido das células.
    void outraTabela()
    {
        // The header type "midi" and the cell's Caminho must have no influence under this name:
        // the cell is written as "baixo.wav" and no tipos key appears. Column 1 has no items and
        // gives empty strings.
        const auto tabela = novaTabela(QLatin1StringView("tabelaTemporaria"), 1, 2);
        auto* cabecalho = cabecalhoTrack("Baixo", "midi");
        cabecalho->setBackground(QColor(0xff, 0, 0));
        tabela->setHorizontalHeaderItem(0, cabecalho);
        tabela->setItem(0, 0, celula("baixo.wav", {{PapeisClipe::Caminho, "/m/baixo.wav"}}));
        QCOMPARE(tabelaParaJson(tabela.get()),
                 objetoJson("{\"linhas\":1,\"colunas\":2,\"cabecalhos\":[\"Baixo\",\"\"],"
                            "\"cores\":[\"#ffff0000\",\"\"],\"dados\":[[\"baixo.wav\",\"\"]]}"));
    }

    // O grid completo e o set list das fixtures passam na verificação.
    void fixturesPassamNaVerificacao()
    {
        const auto grid = novaTabela(TabelaProjeto::nomeTracks);
        montarGrid(*grid, 12, 2);
        QVERIFY(validarEstruturaTabela(tabelaParaJson(grid.get()), false));
        const auto musicas = novaTabela(TabelaProjeto::nomeMusicas);
        montarSetList(*musicas, 12);
        QVERIFY(validarEstruturaTabela(tabelaParaJson(musicas.get()), true));
    }

    void tipoDoCabecalho_data()
    {
        // Only a missing or empty type is replaced here. "Audio" comes back unchanged, whereas
        // tabelaParaJson writes it as "audio", so a caller comparing types must allow for case.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("comItem");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("sem item") << QString() << false << "audio";
        QTest::newRow("vazio") << QString() << true << "audio";
        QTest::newRow("conhecido") << "partitura" << true << "partitura";
        QTest::newRow("desconhecido fica como está") << "Audio" << true << "Audio";
    }
    void tipoDoCabecalho()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, comItem);
        QFETCH(QString, esperado);
        // No table takes this item, so the unique_ptr has to delete it; null stands for a column
        // without a header item.
        std::unique_ptr<QTableWidgetItem> item(comItem ? cabecalhoTrack("T", tipo) : nullptr);
        QCOMPARE(tipoTrackCabecalho(item.get()), esperado);
    }
};

// QTEST_MAIN creates the application object that QTableWidget requires. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstEscritaTabela)
#include "tst_escrita_tabela.moc"
