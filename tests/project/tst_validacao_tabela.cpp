// Verificação das tabelas: uma tabela de literais JSON com cada limite, as regras
// dos grupos e das células por tipo, e os set lists antigos que ainda passam.
#include "project/ValidacaoTabela.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Grid de tracks de uma coluna com a célula dada; `extra` entra no fim do objeto.
QByteArray trilha(const QByteArray& celula, const QByteArray& extra = {})
{
    // The cell is pasted in as raw JSON, so a text cell must bring its own quotes, and "a","b"
    // would become two cells. Any extra has to start with a comma: trilha("3") gives one row
    // holding [3] and nothing after the data.
    return R"({"linhas":1,"colunas":1,"cabecalhos":["T"],"dados":[[)" + celula + "]]" + extra + "}";
}

// O mesmo com o tipo da coluna.
QByteArray trilhaDoTipo(const QByteArray& tipo, const QByteArray& celula, const QByteArray& extra = {})
{
    // The type comes without quotes, since they are added here. Further keys follow the types and
    // need their own leading comma.
    return trilha(celula, R"(,"tipos":[")" + tipo + R"("])" + extra);
}

// Clipe de áudio com uma chave a mais ou trocada.
QByteArray clipe(const QByteArray& chaves)
{
    // The comma after the path is fixed, so the keys may not be empty or start with one. No volume
    // is supplied: a row that is meant to pass must include volumeDb itself.
    return R"({"arquivo":"/m/baixo.wav",)" + chaves + "}";
}

// Grid de n colunas sem linhas.
QByteArray colunas(int n, const QByteArray& extra = {})
{
    // One header per column keeps the count equal to "colunas", which the grid rules demand; n = 2
    // gives ["T","T"]. Without that, the rows about widths or types would be refused for their
    // headers.
    QByteArray cabecalhos;
    for (int i = 0; i < n; ++i)
        cabecalhos += (i ? ",\"T\"" : "\"T\"");
    return R"({"linhas":0,"colunas":)" + QByteArray::number(n) + R"(,"cabecalhos":[)" + cabecalhos
           + R"(],"dados":[])" + extra + "}";
}

// Set list de uma linha.
QByteArray setList(const QByteArray& linha, int colunas = 4, const QByteArray& extra = {})
{
    // The row is a complete JSON array, and the column count is given separately so that the two
    // can disagree on purpose. There are no headers, which a set list may omit but a grid may not.
    return R"({"linhas":1,"colunas":)" + QByteArray::number(colunas) + R"(,"dados":[)" + linha + "]" + extra + "}";
}

// Starts with a comma so that it can be passed as the extra of colunas(). The path is not escaped,
// so it must hold no quotes or backslashes; the rows use it with plain letters to reach the length
// limit.
QByteArray esperaComArquivo(const QByteArray& arquivo)
{
    return ",\"standbyVideo\":[{\"arquivo\":\"" + arquivo + "\",\"mute\":false}]";
}

QByteArray linhasVazias(int n)
{
    // Rows without cells suit a table of zero columns and keep the JSON small even at 100000 rows;
    // n = 3 gives [[],[],[]].
    QByteArray dados = "[";
    for (int i = 0; i < n; ++i)
        dados += (i ? ",[]" : "[]");
    return dados + "]";
}

QByteArray clipeMidiComNotas(int n)
{
    QByteArray notas;
    // Wrapping the literal in QByteArray is what makes the plus a concatenation, as two plain
    // character pointers cannot be added. The notes are identical and start together, so the rows
    // that pass also show that repeated notes are accepted.
    for (int i = 0; i < n; ++i)
        notas += (i ? "," : "") + QByteArray(R"({"inicio":0,"duracao":1,"nota":60,"velocidade":100})");
    return R"({"midi":{"canal":1,"compassos":8,"notas":[)" + notas + "]}}";
}

} // namespace

// A single table drives a single check. The flag "musicas" chooses the rules, true for a set list
// and false for a grid of tracks, and many rows sit in pairs on either side of a limit, such as
// 1000 and 1001 columns.
class TstValidacaoTabela : public QObject {
    Q_OBJECT

private slots:
    // Called once before the first row runs, so all the JSON texts, the very long ones included,
    // are built up front and held together.
    void estrutura_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("musicas");
        QTest::addColumn<bool>("valido");
        // Nine entries for four columns: the four texts, then skip, metronome, transposition, bar
        // and doubled, in that order. The later rows break one of these positions at a time.
        const QByteArray musica = R"(["A","4/4","120","C",false,true,0,1,false])";

        // Set list
        QTest::newRow("set list de 4 colunas") << setList(musica) << true << true;
        // With three columns the same five options start one place earlier, so a row may have 3 to
        // 8 entries. The six rows have one length each and also touch both ends of the ranges: -6
        // and 6 for transposition, 1 and 999999 for the bar.
        QTest::newRow("set list de 3 colunas, linhas de 3 a 8 entradas")
            << QByteArray(R"({"linhas":6,"colunas":3,"dados":[["A","4/4","120"],["A","4/4","120",true],
                 ["A","4/4","120",true,false],["A","4/4","120",true,false,-6],["A","4/4","120",true,false,6,1],
                 ["A","4/4","120",true,false,2,999999,true]]})")
            << true << true;
        // The entries match the declared count here; it is the count of five that a set list does
        // not allow.
        QTest::newRow("set list de 5 colunas") << setList(R"(["A","B","C","D","E"])", 5) << true << false;
        // Four columns plus five options allow nine entries at most, so a tenth is refused even
        // though it is a valid boolean.
        QTest::newRow("10 entradas para 4 colunas")
            << setList(R"(["A","4/4","120","C",false,true,0,1,false,true])") << true << false;
        QTest::newRow("3 entradas para 4 colunas") << setList(R"(["A","4/4","120"])") << true << false;
        // The same kind of object passes as an audio clip in a grid, but the leading cells of a
        // set list must be text.
        QTest::newRow("célula de set list que é objeto")
            << setList(R"([{"arquivo":"a","volumeDb":0},"4/4","120","C"])") << true << false;
        QTest::newRow("célula numérica") << setList(R"(["A","4/4",120,"C"])") << true << false;
        QTest::newRow("pular que não é booleano") << setList(R"(["A","4/4","120","C",1])") << true << false;
        QTest::newRow("metrônomo que não é booleano") << setList(R"(["A","4/4","120","C",true,"sim"])") << true << false;
        QTest::newRow("transposição -6") << setList(R"(["A","4/4","120","C",false,true,-6])") << true << true;
        QTest::newRow("transposição 7") << setList(R"(["A","4/4","120","C",false,true,7])") << true << false;
        // Within the range, yet refused because transposition must be a whole number.
        QTest::newRow("transposição 1.5") << setList(R"(["A","4/4","120","C",false,true,1.5])") << true << false;
        QTest::newRow("compasso 0") << setList(R"(["A","4/4","120","C",false,true,0,0])") << true << false;
        QTest::newRow("compasso 1000000") << setList(R"(["A","4/4","120","C",false,true,0,1000000])") << true << false;
        QTest::newRow("compasso em texto") << setList(R"(["A","4/4","120","C",false,true,0,"3"])") << true << false;
        QTest::newRow("dobrado que não é booleano")
            << setList(R"(["A","4/4","120","C",false,true,0,1,0])") << true << false;
        // One BPM per row, fractions allowed, with 1000 still inside the limit. The empty texts in
        // the rows show that the content of the text cells is not examined.
        QTest::newRow("BPM 1000 e 120.5")
            << QByteArray(R"({"linhas":2,"colunas":4,"dados":[["A","","",""],["B","","",""]],"bpmsOriginais":[1000,120.5]})")
            << true << true;
        QTest::newRow("BPM -1") << setList(musica, 4, R"(,"bpmsOriginais":[-1])") << true << false;
        QTest::newRow("BPM 1000.5") << setList(musica, 4, R"(,"bpmsOriginais":[1000.5])") << true << false;
        QTest::newRow("BPM em texto") << setList(musica, 4, R"(,"bpmsOriginais":["120"])") << true << false;
        QTest::newRow("BPMs a mais") << setList(musica, 4, R"(,"bpmsOriginais":[120,120])") << true << false;
        // Headers may be missing from a set list, but when present they must be text.
        QTest::newRow("cabeçalho não texto no set list") << setList(musica, 4, R"(,"cabecalhos":[1])") << true << false;
        // Wrong types and repeated indexes still pass, so a true result says nothing about these
        // three keys. Whoever reads them after this check cannot rely on their form.
        QTest::newRow("ordens e pularProxima não verificados")
            << setList(musica, 4, R"(,"ordemLinhas":"x","ordemColunas":[9,9],"pularProxima":3)") << true << true;

        // Tamanhos
        QTest::newRow("100000 linhas")
            << QByteArray(R"({"linhas":100000,"colunas":0,"cabecalhos":[],"dados":)" + linhasVazias(100000) + "}")
            << false << true;
        // One row over the limit. Count and data agree, so a mismatch between them cannot be the
        // cause of the refusal.
        QTest::newRow("100001 linhas")
            << QByteArray(R"({"linhas":100001,"colunas":0,"cabecalhos":[],"dados":)" + linhasVazias(100001) + "}")
            << false << false;
        QTest::newRow("linhas 2.5") << QByteArray(R"({"linhas":2.5,"colunas":0,"cabecalhos":[],"dados":[]})") << false
                                    << false;
        QTest::newRow("linhas em texto") << QByteArray(R"({"linhas":"0","colunas":0,"cabecalhos":[],"dados":[]})")
                                         << false << false;
        QTest::newRow("1000 colunas") << colunas(1000) << false << true;
        QTest::newRow("1001 colunas") << colunas(1001) << false << false;
        // A missing count must not be read as zero: with every list empty the sizes would then
        // match and the table would pass. The next row repeats this with an empty list of widths.
        QTest::newRow("sem colunas") << QByteArray(R"({"linhas":0,"cabecalhos":[],"dados":[]})") << false << false;
        QTest::newRow("sem colunas com larguras")
            << QByteArray(R"({"linhas":0,"cabecalhos":[],"dados":[],"larguras":[]})") << false << false;
        QTest::newRow("cabeçalhos a menos") << QByteArray(R"({"linhas":0,"colunas":2,"cabecalhos":["T"],"dados":[]})")
                                            << false << false;
        // Even with zero columns the header list has to exist in a grid, unlike in a set list.
        QTest::newRow("sem cabeçalhos no grid") << QByteArray(R"({"linhas":0,"colunas":0,"dados":[]})") << false
                                                << false;
        QTest::newRow("cabeçalho não texto") << QByteArray(R"({"linhas":0,"colunas":1,"cabecalhos":[3],"dados":[]})")
                                             << false << false;
        QTest::newRow("dados a menos") << QByteArray(R"({"linhas":2,"colunas":1,"cabecalhos":["T"],"dados":[["a"]]})")
                                       << false << false;
        QTest::newRow("linha que não é lista")
            << QByteArray(R"({"linhas":1,"colunas":1,"cabecalhos":["T"],"dados":["a"]})") << false << false;
        // Becomes a row of two cells under one declared column.
        QTest::newRow("célula a mais no grid") << trilha(R"("a","b")") << false << false;

        // Colunas do grid
        QTest::newRow("largura 60") << colunas(1, R"(,"larguras":[60])") << false << true;
        // Widths are whole numbers from 60 to 16777215, both ends included; the rows after this
        // one step just outside, at 59 and 16777216, and try a fraction.
        QTest::newRow("largura 16777215") << colunas(1, R"(,"larguras":[16777215])") << false << true;
        QTest::newRow("largura 59") << colunas(1, R"(,"larguras":[59])") << false << false;
        QTest::newRow("largura 60.5") << colunas(1, R"(,"larguras":[60.5])") << false << false;
        QTest::newRow("largura 16777216") << colunas(1, R"(,"larguras":[16777216])") << false << false;
        QTest::newRow("larguras a mais") << colunas(1, R"(,"larguras":[60,60])") << false << false;
        // Type names are compared with their case, so only the lowercase "audio" is known.
        QTest::newRow("tipo Audio") << colunas(1, R"(,"tipos":["Audio"])") << false << false;
        QTest::newRow("tipos a menos") << colunas(2, R"(,"tipos":["audio"])") << false << false;
        // The list of groups runs parallel to the columns, so all six need an entry. The five that
        // are not groups leave the id empty, and only the last, of type "grupo", has one.
        QTest::newRow("seis tipos")
            << colunas(6, R"(,"tipos":["audio","midi","partitura","cue","video","grupo"],"grupos":[
                 {"id":"","pai":"","recolhido":false},{"id":"","pai":"","recolhido":false},
                 {"id":"","pai":"","recolhido":false},{"id":"","pai":"","recolhido":false},
                 {"id":"","pai":"","recolhido":false},{"id":"g","pai":"","recolhido":true}])")
            << false << true;
        QTest::newRow("formantes") << colunas(2, R"(,"preservarFormantes":[true,false])") << false << true;
        QTest::newRow("formantes a menos") << colunas(2, R"(,"preservarFormantes":[true])") << false << false;
        QTest::newRow("formante não booleano") << colunas(1, R"(,"preservarFormantes":[1])") << false << false;
        // Leaving out "muteTrack" is accepted, but "mute" is required; when "muteTrack" does
        // appear it must be a real boolean, and 0 does not count as one.
        QTest::newRow("espera sem muteTrack")
            << colunas(1, R"(,"standbyVideo":[{"arquivo":"/m/e.png","mute":true}])") << false << true;
        QTest::newRow("espera sem mute") << colunas(1, R"(,"standbyVideo":[{"arquivo":""}])") << false << false;
        QTest::newRow("espera com muteTrack não booleano")
            << colunas(1, R"(,"standbyVideo":[{"arquivo":"","mute":false,"muteTrack":0}])") << false << false;
        QTest::newRow("espera com 32768 caracteres")
            << colunas(1, esperaComArquivo(QByteArray(32768, 'a')))
            << false << true;
        QTest::newRow("espera com 32769 caracteres")
            << colunas(1, esperaComArquivo(QByteArray(32769, 'a')))
            << false << false;
        // The raw string leaves the escape untouched for the JSON parser, which turns it into a
        // real NUL inside the path. The length is fine; the character itself is the reason for
        // refusal.
        QTest::newRow("espera com NUL")
            << colunas(1, R"(,"standbyVideo":[{"arquivo":"a\u0000b","mute":false}])") << false << false;
        QTest::newRow("espera que não é objeto") << colunas(1, R"(,"standbyVideo":[""])") << false << false;

        // Grupos
        const QByteArray semGrupo = R"({"id":"","pai":"","recolhido":false})";
        // A column of type "grupo" cannot stand without the list of groups, which is otherwise
        // optional.
        QTest::newRow("grupo sem grupos") << colunas(1, R"(,"tipos":["grupo"])") << false << false;
        QTest::newRow("grupos a menos") << colunas(2, R"(,"grupos":[)" + semGrupo + "]") << false << false;
        QTest::newRow("dois grupos com o mesmo id")
            << colunas(2, R"(,"tipos":["grupo","grupo"],"grupos":[{"id":"g","pai":"","recolhido":false},
                 {"id":"g","pai":"","recolhido":false}])")
            << false << false;
        QTest::newRow("grupo de id vazio") << colunas(1, R"(,"tipos":["grupo"],"grupos":[)" + semGrupo + "]") << false
                                           << false;
        // The second group names the first as its parent. Groups have one level only, so a group
        // column must leave its parent empty.
        QTest::newRow("grupo dentro de grupo")
            << colunas(2, R"(,"tipos":["grupo","grupo"],"grupos":[{"id":"a","pai":"","recolhido":false},
                 {"id":"b","pai":"a","recolhido":false}])")
            << false << false;
        // An id belongs to group columns alone; other columns may only point to one through "pai".
        QTest::newRow("áudio com id")
            << colunas(1, R"(,"tipos":["audio"],"grupos":[{"id":"g","pai":"","recolhido":false}])") << false
            << false;
        QTest::newRow("coluna além dos tipos com id")
            << colunas(2, R"(,"tipos":["grupo"],"grupos":[{"id":"g","pai":"","recolhido":false},
                 {"id":"h","pai":"","recolhido":false}])")
            << false << false;
        // The parent "x" matches no group id in the table.
        QTest::newRow("pai que não é grupo")
            << colunas(2, R"(,"tipos":["grupo","audio"],"grupos":[{"id":"g","pai":"","recolhido":false},
                 {"id":"","pai":"x","recolhido":false}])")
            << false << false;
        // The first column refers to "g" before the column that defines it, and this is valid.
        // Parents therefore have to be checked against the ids of the whole table; a single pass
        // from left to right would refuse it.
        QTest::newRow("membro antes do grupo")
            << colunas(3, R"(,"tipos":["audio","grupo","audio"],"grupos":[{"id":"","pai":"g","recolhido":false},
                 {"id":"g","pai":"","recolhido":true},{"id":"","pai":"g","recolhido":false}])")
            << false << true;
        QTest::newRow("grupo sem recolhido")
            << colunas(1, R"(,"tipos":["grupo"],"grupos":[{"id":"g","pai":""}])") << false << false;
        QTest::newRow("id numérico") << colunas(1, R"(,"grupos":[{"id":1,"pai":"","recolhido":false}])") << false
                                     << false;

        // Células do grid
        QTest::newRow("texto em qualquer coluna") << trilhaDoTipo("midi", R"("qualquer")") << false << true;
        QTest::newRow("sem volumeDb") << trilha(R"({"arquivo":"/m/baixo.wav"})") << false << false;
        // The lower limit of the volume is -60.1, not -60, and the upper one is 6; the two rows
        // after next go just past each.
        QTest::newRow("volumeDb -60.1") << trilha(clipe(R"("volumeDb":-60.1)")) << false << true;
        QTest::newRow("volumeDb 6") << trilha(clipe(R"("volumeDb":6)")) << false << true;
        QTest::newRow("volumeDb -60.2") << trilha(clipe(R"("volumeDb":-60.2)")) << false << false;
        QTest::newRow("volumeDb 6.01") << trilha(clipe(R"("volumeDb":6.01)")) << false << false;
        QTest::newRow("volumeDb em texto") << trilha(clipe(R"("volumeDb":"0")")) << false << false;
        QTest::newRow("sem arquivo") << trilha(R"({"volumeDb":0})") << false << false;
        QTest::newRow("arquivo numérico") << trilha(R"({"arquivo":3,"volumeDb":0})") << false << false;
        // The delay is a whole number that may be negative. This is its lowest accepted value, and
        // 600001 is already too much on the other side.
        QTest::newRow("atraso -600000") << trilha(clipe(R"("volumeDb":0,"atrasoMs":-600000)")) << false << true;
        QTest::newRow("atraso 600001") << trilha(clipe(R"("volumeDb":0,"atrasoMs":600001)")) << false << false;
        QTest::newRow("atraso 1.5") << trilha(clipe(R"("volumeDb":0,"atrasoMs":1.5)")) << false << false;
        // Mode 7 is the last one accepted, and it must be a number: "3" as text is refused below.
        QTest::newRow("modo 7") << trilhaDoTipo("partitura", clipe(R"("volumeDb":0,"modoRolagemPartitura":7)"))
                                << false << true;
        QTest::newRow("modo 8") << trilhaDoTipo("partitura", clipe(R"("volumeDb":0,"modoRolagemPartitura":8)"))
                                << false << false;
        QTest::newRow("modo em texto")
            << trilhaDoTipo("partitura", clipe(R"("volumeDb":0,"modoRolagemPartitura":"3")")) << false << false;
        QTest::newRow("rolagem não booleana") << trilha(clipe(R"("volumeDb":0,"rolagemAutomatica":1)")) << false
                                              << false;
        QTest::newRow("pitch aceito") << trilha(clipe(R"("volumeDb":0,"pitch":-6)")) << false << true;
        QTest::newRow("pitch 7") << trilha(clipe(R"("volumeDb":0,"pitch":7)")) << false << false;
        // A cue object needs its text and nothing else. The column type is what grants this: the
        // same object without types, two rows below, is treated as an audio clip and fails for
        // lack of a file and volume.
        QTest::newRow("CUE sem arquivo nem volume") << trilhaDoTipo("cue", R"({"cue":"1 Intro"})") << false << true;
        QTest::newRow("CUE numérico") << trilhaDoTipo("cue", R"({"cue":1})") << false << false;
        QTest::newRow("objeto CUE sem tipos é clipe de áudio") << trilha(R"({"cue":"1 Intro"})") << false << false;
        QTest::newRow("objeto sem tipos como áudio") << trilha(R"({"arquivo":"a","volumeDb":0})") << false << true;
        QTest::newRow("coluna além dos tipos como áudio")
            << QByteArray(R"({"linhas":1,"colunas":2,"cabecalhos":["A","B"],"tipos":["cue"],
                 "dados":[[{"cue":"x"},{"cue":"x"}]]})")
            << false << false;
        // A video column takes a clip with the same fields as an audio one.
        QTest::newRow("vídeo com objeto de áudio") << trilhaDoTipo("video", clipe(R"("volumeDb":0)")) << false << true;
        QTest::newRow("MIDI válido") << trilhaDoTipo("midi", clipeMidiComNotas(2)) << false << true;
        // The limit on notes is inclusive, so this row passes and one more note, in the next, does
        // not.
        QTest::newRow("MIDI com 10000 notas") << trilhaDoTipo("midi", clipeMidiComNotas(10000)) << false << true;
        QTest::newRow("MIDI com 10001 notas") << trilhaDoTipo("midi", clipeMidiComNotas(10001)) << false << false;
        // MIDI has sixteen channels, so 17 is out of range.
        QTest::newRow("MIDI inválido") << trilhaDoTipo("midi", R"({"midi":{"canal":17,"compassos":8,"notas":[]}})")
                                       << false << false;
        QTest::newRow("MIDI que não é objeto") << trilhaDoTipo("midi", R"({"midi":[]})") << false << false;
        QTest::newRow("célula numérica no grid") << trilha("3") << false << false;
    }
    void estrutura()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, musicas);
        QFETCH(bool, valido);
        QJsonParseError erro;
        const QJsonDocument documento = QJsonDocument::fromJson(json, &erro);
        // Needed before the real check: a typing slip in a literal would give an empty object,
        // which is refused as well, and a row expecting false would pass without testing its rule.
        // The parser's message is shown when this fails.
        QVERIFY2(documento.isObject(), qPrintable(erro.errorString()));
        // The result is only true or false and does not tell which rule refused the table. A new
        // row expecting false should therefore differ from an accepted one in a single point.
        QCOMPARE(validarEstruturaTabela(documento.object(), musicas), valido);
    }
};

// Creates only a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TstValidacaoTabela)
#include "tst_validacao_tabela.moc"
