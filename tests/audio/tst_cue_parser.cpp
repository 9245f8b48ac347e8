// Leitura do texto de CUE: tokens, batidas por compasso, erros com posição, e
// que nenhum texto derruba o leitor.
#include "audio/AnaliseCue.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

// "inicio,duracao,posicao,comprimento,guia": a falha mostra o token inteiro.
QStringList descrever(const AnaliseCue& a)
{
    // A token without a guide ends in a bare comma: "0,4,0,1," starts at beat 0, lasts 4 beats,
    // and covers one character at offset 0.
    QStringList r;
    for (const ItemCue& i : a.itens)
        r << QStringLiteral("%1,%2,%3,%4,%5").arg(i.inicio).arg(i.duracao).arg(i.posicao).arg(i.comprimento).arg(i.guia);
    return r;
}

// These messages are compared in full, and the pattern in textosAleatoriosNuncaFalham repeats
// them, so a change of wording has to be made in both places.
const QString erroColchete = QStringLiteral("Use [n] com um numero inteiro de compassos entre 1 e 1000000.");
const QString erroNome = QStringLiteral("Nome de guia invalido entre chaves.");
const QString erroContagem = QStringLiteral("A contagem aceita somente os numeros de 1 a 6. Use [n] para compassos.");

} // namespace

// Both a fixed table of texts and random input go through interpretarCue; the remaining tests
// cover the beat count, size and concurrent use.
class TesteCueParser : public QObject
{
    Q_OBJECT

private slots:
    void casos_data();
    void casos();
    void temposPorCompasso_data();
    void temposPorCompasso();
    void textosAleatoriosNuncaFalham();
    void textosLongos();
    void variasThreads();
};

// Starts and durations are in beats, while positions and lengths count UTF-16 units of the text,
// brackets included. Token positions start at 0, but the positions inside error messages start at
// 1. On an error, itens and total still describe what was read before it.
void TesteCueParser::casos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<QStringList>("itens");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("erro");

    const QString c44 = QStringLiteral("4/4");
    QTest::newRow("vazio") << "" << c44 << QStringList() << qint64(0) << "";
    // Here "[2]" begins at beat 12 and lasts 2 × 4 = 8 beats, so "{Ponte 1}" begins at beat 20,
    // though at offset 15. "[4]" then runs from beat 24 to 40, and the final R brings the total to
    // 41.
    QTest::newRow("exemplo") << "1234....I234[2]{Ponte 1}...[4]R" << c44
                             << QStringList{"0,1,0,1,1",   "1,1,1,1,2",     "2,1,2,1,3",       "3,1,3,1,4",
                                            "4,1,4,1,",    "5,1,5,1,",      "6,1,6,1,",        "7,1,7,1,",
                                            "8,1,8,1,Intro", "9,1,9,1,2",   "10,1,10,1,3",     "11,1,11,1,4",
                                            "12,8,12,3,",  "20,1,15,9,Ponte 1", "21,1,24,1,",  "22,1,25,1,",
                                            "23,1,26,1,",  "24,16,27,3,",   "40,1,30,1,Refrao"}
                             << qint64(41) << "";

    // Compasso.
    QTest::newRow("6/8 traco") << "-" << "6/8" << QStringList{"0,6,0,1,"} << qint64(6) << "";
    // The bar length comes from the numerator: 2 bars of 6 beats make 12.
    QTest::newRow("6/8 colchete") << "[2]" << "6/8" << QStringList{"0,12,0,3,"} << qint64(12) << "";
    QTest::newRow("1/4 traco") << "-." << "1/4" << QStringList{"0,1,0,1,", "1,1,1,1,"} << qint64(2) << "";
    // Fora do que o clique aceita: o compasso é o 4/4 que ele toca.
    QTest::newRow("40/4 toca 4/4") << "-" << "40/4" << QStringList{"0,4,0,1,"} << qint64(4) << "";
    // A time signature that cannot be used is not reported as an error; the dash simply lasts 4
    // beats.
    QTest::newRow("x/4") << "-" << "x/4" << QStringList{"0,4,0,1,"} << qint64(4) << "";
    QTest::newRow("0/4") << "-" << "0/4" << QStringList{"0,4,0,1,"} << qint64(4) << "";
    QTest::newRow("compasso vazio") << "-" << "" << QStringList{"0,4,0,1,"} << qint64(4) << "";

    // Colchetes.
    QTest::newRow("[ 3 ]") << "[ 3 ]" << c44 << QStringList{"0,12,0,5,"} << qint64(12) << "";
    // Leading zeros are accepted and read in decimal: 7 bars of 4 beats make 28.
    QTest::newRow("[007]") << "[007]" << c44 << QStringList{"0,28,0,5,"} << qint64(28) << "";
    // The upper limit is inclusive; one bar more, two rows of errors below, is refused.
    QTest::newRow("[1000000]") << "[1000000]" << c44 << QStringList{"0,4000000,0,9,"} << qint64(4000000) << "";
    QTest::newRow("[3a]") << "[3a]" << c44 << QStringList() << qint64(0) << erroColchete;
    QTest::newRow("[0]") << "[0]" << c44 << QStringList() << qint64(0) << erroColchete;
    QTest::newRow("[]") << "[]" << c44 << QStringList() << qint64(0) << erroColchete;
    QTest::newRow("[1000001]") << "[1000001]" << c44 << QStringList() << qint64(0) << erroColchete;
    // Twenty digits do not fit in 64 bits, so the number has to be refused rather than wrap round
    // to some valid count.
    QTest::newRow("[99999999999999999999]") << "[99999999999999999999]" << c44 << QStringList() << qint64(0)
                                            << erroColchete;
    QTest::newRow("[-1]") << "[-1]" << c44 << QStringList() << qint64(0) << erroColchete;
    QTest::newRow("[+1]") << "[+1]" << c44 << QStringList() << qint64(0) << erroColchete;
    // Only the digits 0 to 9 count as a number here, not every character that Unicode classes as a
    // digit.
    QTest::newRow("digito arabe [٣]") << QString::fromUtf8("[٣]") << c44 << QStringList() << qint64(0)
                                      << erroColchete;
    // The position names the opening bracket, not the end of the text: '[' is at offset 1, hence
    // position 2.
    QTest::newRow("[ sem fim") << "1[3" << c44 << QStringList{"0,1,0,1,1"} << qint64(1)
                               << "Falta fechar ] na posicao 2.";
    // A '}' does not close a '[', so the text counts as unclosed.
    QTest::newRow("[ fecha na chave") << "[3}" << c44 << QStringList() << qint64(0)
                                      << "Falta fechar ] na posicao 1.";

    // Chaves.
    QTest::newRow("{ Refrao 1 }") << "{ Refrao 1 }" << c44 << QStringList{"0,1,0,12,Refrao 1"} << qint64(1) << "";
    // The length of 8 is six letters plus both braces; the accented letter is one UTF-16 unit,
    // though two bytes in UTF-8.
    QTest::newRow("{Refrão}") << QString::fromUtf8("{Refrão}") << c44
                              << QStringList{QString::fromUtf8("0,1,0,8,Refrão")} << qint64(1) << "";
    QTest::newRow("{Pre_refrao-2}") << "{Pre_refrao-2}" << c44 << QStringList{"0,1,0,14,Pre_refrao-2"} << qint64(1)
                                    << "";
    // 80 characters is the longest name allowed, and the braces do not count towards it; the next
    // row goes over by one.
    QTest::newRow("{80 caracteres}") << "{" + QString(80, u'a') + "}" << c44
                                     << QStringList{"0,1,0,82," + QString(80, u'a')} << qint64(1) << "";
    QTest::newRow("{81 caracteres}") << "{" + QString(81, u'a') + "}" << c44 << QStringList() << qint64(0) << erroNome;
    QTest::newRow("{}") << "{}" << c44 << QStringList() << qint64(0) << erroNome;
    QTest::newRow("{   }") << "{   }" << c44 << QStringList() << qint64(0) << erroNome;
    // Hyphen and underscore are allowed inside a name, as in "Pre_refrao-2", but not as its first
    // character.
    QTest::newRow("{-x}") << "{-x}" << c44 << QStringList() << qint64(0) << erroNome;
    QTest::newRow("{_x}") << "{_x}" << c44 << QStringList() << qint64(0) << erroNome;
    QTest::newRow("{a.b}") << "{a.b}" << c44 << QStringList() << qint64(0) << erroNome;
    QTest::newRow("{a[1]b}") << "{a[1]b}" << c44 << QStringList() << qint64(0) << erroNome;
    // A plain space is allowed between words, but a tab or a line break makes the name invalid.
    QTest::newRow("{tab dentro}") << "{Ponte\t1}" << c44 << QStringList() << qint64(0) << erroNome;
    QTest::newRow("{linha dentro}") << "{Ponte\n1}" << c44 << QStringList() << qint64(0) << erroNome;
    QTest::newRow("{surrogate solto}") << QStringLiteral("{a") + QChar(0xD800) + QStringLiteral("b}") << c44
                                       << QStringList() << qint64(0) << erroNome;
    // This letter takes two UTF-16 units, so the token is 2 + 1 + 2 = 5 long. The lone surrogate
    // in the row above is half of such a pair and is refused.
    QTest::newRow("{letra fora do BMP}") << QString::fromUtf8("{\U0001D400x}") << c44
                                         << QStringList{QString::fromUtf8("0,1,0,5,\U0001D400x")} << qint64(1) << "";
    QTest::newRow("{ sem fim") << "..{abc" << c44 << QStringList{"0,1,0,1,", "1,1,1,1,"} << qint64(2)
                               << "Falta fechar } na posicao 3.";

    // Fechamentos soltos.
    QTest::newRow("] solto") << "]" << c44 << QStringList() << qint64(0) << "Fechamento sem abertura na posicao 1.";
    QTest::newRow("} depois de itens") << "12}" << c44 << QStringList{"0,1,0,1,1", "1,1,1,1,2"} << qint64(2)
                                       << "Fechamento sem abertura na posicao 3.";

    // Letras.
    QTest::newRow("ri") << "ri" << c44 << QStringList{"0,1,0,1,Refrao", "1,1,1,1,Intro"} << qint64(2) << "";
    QTest::newRow("RIir") << "RIir" << c44
                          << QStringList{"0,1,0,1,Refrao", "1,1,1,1,Intro", "2,1,2,1,Intro", "3,1,3,1,Refrao"}
                          << qint64(4) << "";
    QTest::newRow("Rx") << "Rx" << c44 << QStringList() << qint64(0) << "";
    QTest::newRow("Verso") << "Verso" << c44 << QStringList() << qint64(0) << "";
    QTest::newRow("RIx ignora tudo") << "RIx" << c44 << QStringList() << qint64(0) << "";
    QTest::newRow("Refrão fora de chaves") << QString::fromUtf8("Refrão") << c44 << QStringList() << qint64(0) << "";
    // A digit ends the run, so R still counts and 2 is read as the next beat.
    QTest::newRow("R2 separa") << "R2" << c44 << QStringList{"0,1,0,1,Refrao", "1,1,1,1,2"} << qint64(2) << "";
    // Ignored letters take no beats but still move positions: the dot starts at beat 0 and offset
    // 5.
    QTest::newRow("Verso.R") << "Verso.R" << c44 << QStringList{"0,1,5,1,", "1,1,6,1,Refrao"} << qint64(2) << "";

    // Contagem.
    for (const char* d : {"0", "7", "8", "9"})
        QTest::newRow(qPrintable(QStringLiteral("digito %1").arg(QLatin1String(d)))) << d << c44 << QStringList()
                                                                                  << qint64(0) << erroContagem;
    QTest::newRow("digito arabe") << QString::fromUtf8("1٣") << c44 << QStringList{"0,1,0,1,1"} << qint64(1)
                                  << erroContagem;
    // Blanks and line breaks add no beats, they only shift the offsets; "\r\n" counts as two
    // characters, which puts the 4 at offset 9.
    QTest::newRow("espacos e linhas") << " 1 2\n3\r\n\t4 " << c44
                                      << QStringList{"0,1,1,1,1", "1,1,3,1,2", "2,1,5,1,3", "3,1,9,1,4"} << qint64(4)
                                      << "";
    QTest::newRow("pontuacao ignorada") << "1!,;2" << c44 << QStringList{"0,1,0,1,1", "1,1,4,1,2"} << qint64(2)
                                        << "";
    // The 1 takes one beat, the dash four and the dot one, making 6. Reading stops at the 7, so
    // the last dot is not counted.
    QTest::newRow("erro guarda os anteriores") << "1-.7." << c44
                                               << QStringList{"0,1,0,1,1", "1,4,1,1,", "5,1,2,1,"} << qint64(6)
                                               << erroContagem;
}

// Items are compared first, so a failure shows the first differing token before a mere difference
// in totals.
void TesteCueParser::casos()
{
    QFETCH(QString, texto);
    QFETCH(QString, compasso);
    QFETCH(QStringList, itens);
    QFETCH(qint64, total);
    QFETCH(QString, erro);

    const AnaliseCue a = interpretarCue(texto, compasso);
    QCOMPARE(descrever(a), itens);
    QCOMPARE(a.totalTempos, total);
    QCOMPARE(a.erro, erro);
}

// Numerators from 1 to 32 over an accepted denominator are used as they are; the rest fall back to
// 4.
void TesteCueParser::temposPorCompasso_data()
{
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<int>("tempos");
    QTest::newRow("4/4") << "4/4" << 4;
    QTest::newRow("6/8") << "6/8" << 6;
    QTest::newRow("1/4") << "1/4" << 1;
    QTest::newRow("32/4") << "32/4" << 32;
    // Um texto que o clique recusa toca em 4/4: o compasso das guias é o mesmo.
    QTest::newRow("40/4") << "40/4" << 4;
    QTest::newRow("4/3") << "4/3" << 4;
    // The row above has 4 as its numerator, so it cannot tell a fallback from a plain reading; 7/3
    // giving 4 can.
    QTest::newRow("7/3") << "7/3" << 4;
    QTest::newRow("x/4") << "x/4" << 4;
    QTest::newRow("0/4") << "0/4" << 4;
    QTest::newRow("-3/4") << "-3/4" << 4;
    QTest::newRow("vazio") << "" << 4;
    QTest::newRow("sem barra") << "7" << 4;
    // This numerator exceeds 32 bits and must fall back like the others.
    QTest::newRow("enorme") << "99999999999/4" << 4;
}

// The beat count is reachable in two ways, and both must agree; an empty text reports it as well.
void TesteCueParser::temposPorCompasso()
{
    QFETCH(QString, compasso);
    QFETCH(int, tempos);
    QCOMPARE(interpretarCue(QString(), compasso).temposPorCompasso, tempos);
    QCOMPARE(temposPorCompassoCue(compasso), tempos);
}

// Qualquer texto é do usuário: ou vira tokens ou dá um dos erros, e os tokens
// sempre batem com o texto e entre si.
void TesteCueParser::textosAleatoriosNuncaFalham()
{
    // The pattern is anchored at both ends, so a message with anything extra before or after a
    // known error fails.
    static const QRegularExpression errosConhecidos(QStringLiteral(
        "^(Falta fechar [\\]}] na posicao \\d+\\.|Fechamento sem abertura na posicao \\d+\\.|"
        "Use \\[n\\] com um numero inteiro de compassos entre 1 e 1000000\\.|"
        "Nome de guia invalido entre chaves\\.|"
        "A contagem aceita somente os numeros de 1 a 6\\. Use \\[n\\] para compassos\\.)$"));
    const QString alfabeto = QString::fromUtf8("1234567890.-[]{}RrIiVxã é\n\t_ ");
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator aleatorio(20261221);
    for (int rodada = 0; rodada < 20000; ++rodada) {
        const int tamanho = int(aleatorio.bounded(64));
        QString texto;
        for (int k = 0; k < tamanho; ++k) {
            // De vez em quando uma unidade UTF-16 qualquer, surrogates soltos inclusive.
            if (aleatorio.bounded(8) == 0)
                texto.append(QChar(char16_t(aleatorio.bounded(0x10000))));
            else
                texto.append(alfabeto.at(aleatorio.bounded(alfabeto.size())));
        }
        // The numerator ranges from -2 to 39, going past both ends of the accepted 1 to 32.
        const AnaliseCue a = interpretarCue(texto, QStringLiteral("%1/4").arg(aleatorio.bounded(-2, 40)));
        QVERIFY(a.temposPorCompasso >= 1 && a.temposPorCompasso <= 32);
        qint64 soma = 0;
        // Tokens must follow one another without gaps or overlaps in time: each starts at the sum
        // of the durations before it. The offset check keeps each one inside the text.
        for (const ItemCue& i : a.itens) {
            QCOMPARE(i.inicio, soma);
            QVERIFY(i.duracao >= 1);
            QVERIFY(i.posicao >= 0 && i.comprimento >= 1 && i.posicao + i.comprimento <= texto.size());
            soma += i.duracao;
        }
        // This holds for texts that end in an error too, since the total covers the tokens kept.
        QCOMPARE(a.totalTempos, soma);
        if (!a.erro.isEmpty())
            QVERIFY2(errosConhecidos.match(a.erro).hasMatch(), qPrintable(texto + " -> " + a.erro));
    }
}

// Textos enormes terminam (a leitura é linear) e contam tudo.
void TesteCueParser::textosLongos()
{
    // One repetition gives seven tokens: 1, dot, dash, [2], {Verso}, R and I, worth 17 beats. The
    // space after RI matters: joined to "Verso" it would form one run of letters and be ignored.
    const QString trecho = QStringLiteral("1.-[2]{Verso}RI Verso ");
    const int repeticoes = 100000;
    const AnaliseCue a = interpretarCue(trecho.repeated(repeticoes), QStringLiteral("4/4"));
    QVERIFY(a.erro.isEmpty());
    QCOMPARE(a.itens.size(), qsizetype(7) * repeticoes);
    QCOMPARE(a.totalTempos, qint64(1 + 1 + 4 + 8 + 1 + 2) * repeticoes);

    // No bracket ever closes, so a reader that searched to the end again for each '[' would take
    // quadratic time. It stops at the first one instead.
    const QString semFim = QStringLiteral("1") + QString(1000000, u'[');
    QCOMPARE(interpretarCue(semFim, QStringLiteral("4/4")).erro, QStringLiteral("Falta fechar ] na posicao 2."));
    const QString chaveLonga = QStringLiteral("{") + QString(1000000, u'a') + QStringLiteral("}");
    QCOMPARE(interpretarCue(chaveLonga, QStringLiteral("4/4")).erro, erroNome);
    // The total is 3,200,000,000,000 beats, far beyond 32 bits.
    const QString muitosCompassos = QStringLiteral("[1000000]").repeated(100000);
    QCOMPARE(interpretarCue(muitosCompassos, QStringLiteral("32/4")).totalTempos, qint64(1000000) * 32 * 100000);
}

// A expressão regular é compartilhada: leituras em paralelo dão o mesmo resultado.
void TesteCueParser::variasThreads()
{
    // The first three tokens take 10 + 7 + 4 = 21 characters, so mid(21) leaves only the 2000
    // valid guides, while the full text stops at {-x} after two items.
    const QString texto = QStringLiteral("{Refrao 1}{Ponte}{-x}").repeated(1) + QStringLiteral("{Verso}").repeated(2000);
    std::vector<std::thread> threads;
    // Each thread increments only its own element, so no lock is needed. The counts are compared
    // after the threads end, because QCOMPARE returns from the function it is in, which would be
    // just the lambda.
    std::vector<int> corretos(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 50; ++k) {
                const AnaliseCue a = interpretarCue(texto.mid(21), QStringLiteral("4/4"));
                const AnaliseCue b = interpretarCue(texto, QStringLiteral("4/4"));
                if (a.erro.isEmpty() && a.itens.size() == 2000 && b.erro == erroNome && b.itens.size() == 2)
                    ++corretos[t];
            }
        });
    }
    // Joining comes before the counts are read, and also before the vector is destroyed: a
    // std::thread that is still joinable ends the program in its destructor.
    for (auto& t : threads)
        t.join();
    for (int c : corretos)
        QCOMPARE(c, 50);
}

// Creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TesteCueParser)
#include "tst_cue_parser.moc"
