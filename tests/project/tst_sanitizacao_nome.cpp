// Nomes de arquivo a partir de textos: a sanitização com as regras do Windows,
// estável quando reaplicada; os nomes dentro do pacote, cortados antes de
// sanitizados e sempre aceitos pela leitura da lista de arquivos; o nome proposto
// ao exportar, que só troca os nove caracteres proibidos.
#include "project/PacoteMusica.h"
#include "project/SanitizacaoNome.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Takes two UTF-16 units in a QString. The rows below place the pair across a cut to check that
// half of it is never left behind.
const QString carinha = QStringLiteral("\U0001F600"); // par substituto

// A lista de uma entrada com este nome, lida como a importação lê.
bool nomeAceitoNaLista(const QString& nome)
{
    // Only the name varies here, so a refusal can be put down to the name. The size is text, not a
    // number.
    const QJsonObject descricao{
        {"completa", true},
        {"tracks", QJsonObject{{"colunas", 1}}},
        {"arquivos", QJsonArray{QJsonObject{{"origem", "/m/x"}, {"nome", nome}, {"tamanho", "0"}}}}};
    QList<ArquivoPacote> lista;
    QSet<QString> origens;
    QString erro;
    return lerListaArquivosPacote(descricao, 0, lista, origens, &erro);
}

} // namespace

// QtTest runs a slot once per row of the table built by its _data namesake, so column names and
// types must stay in step with QFETCH. Q_OBJECT in a .cpp is what requires the .moc include at the
// end.
class TstSanitizacaoNome : public QObject {
    Q_OBJECT

private slots:
    void sanitizar_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("proibidos e ponto final") << "Meu: Som?." << "Meu_ Som_";
        QTest::newRow("dois brancos") << "  " << "Musica";
        QTest::newRow("vazio") << "" << "Musica";
        QTest::newRow("reservado com sufixo") << "con.txt" << "_con.txt";
        QTest::newRow("reservado sozinho") << "AUX" << "_AUX";
        QTest::newRow("LPT9") << "lpt9" << "_lpt9";
        // The part before the first dot decides, whatever its case: NUL is reserved here, while
        // CONCERTO merely starts like CON and stays.
        QTest::newRow("reservado de dois sufixos") << "NUL.tar.gz" << "_NUL.tar.gz";
        QTest::newRow("começo de reservado") << "CONCERTO" << "CONCERTO";
        QTest::newRow("COM0 não é reservado") << "COM0" << "COM0";
        QTest::newRow("os nove") << "a<b>c:d/e\\f|g?h*i\"j" << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("controles") << QString("a\tb") + QChar(1) + QChar(0x1f) + "c" << "a_b__c";
        // Blanks and dots alternate at the end, so a single pass over each would leave dots
        // behind; stripping has to go on until neither remains.
        QTest::newRow("brancos e pontos no fim") << "  Som . . ." << "Som";
        QTest::newRow("branco não ASCII antes do ponto") << QString("Som") + QChar(0x00a0) + "." << "Som";
        QTest::newRow("só pontos") << "..." << "Musica";
        QTest::newRow("cem caracteres") << QString(120, 'a') << QString(100, 'a');
        // Cutting these 101 characters at 100 leaves 99 letters and a blank, so the end must be
        // trimmed after the cut too.
        QTest::newRow("corte num branco") << QString(99, 'a') + " b" << QString(99, 'a');
        // 99 letters plus a pair make 101 units, and a cut at 100 would split the pair, so it goes
        // whole. With 98 letters, in the next row, it fits exactly.
        QTest::newRow("par no corte") << QString(99, 'a') + carinha << QString(99, 'a');
        QTest::newRow("par inteiro") << QString(98, 'a') + carinha << QString(98, 'a') + carinha;
    }
    void sanitizar()
    {
        QFETCH(QString, nome);
        QFETCH(QString, esperado);
        const QString resultado = sanitizarNomeArquivo(nome);
        QCOMPARE(resultado, esperado);
        // A second pass must change nothing: "_con.txt", for one, may not gain another underscore.
        QCOMPARE(sanitizarNomeArquivo(resultado), resultado);
    }

    void nomeNoPacote_data()
    {
        QTest::addColumn<int>("posicao");
        QTest::addColumn<QString>("origem");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("exemplo") << 3 << "/m/Baixo Final.wav" << "3_Baixo Final.wav";
        QTest::newRow("só sufixo") << 1 << "/m/.wav" << "1_Musica.wav";
        QTest::newRow("sem sufixo") << 2 << "/m/leiame" << "2_leiame";
        QTest::newRow("ponto final") << 1 << "/m/x." << "1_x";
        QTest::newRow("último sufixo") << 4 << "/m/a.tar.gz" << "4_a.tar.gz";
        // The first underscore separates position and base, the second comes from sanitizing CON.
        // The base is sanitized before the number goes in front, as "1_CON" would no longer look
        // reserved.
        QTest::newRow("reservado") << 1 << "/m/CON.wav" << "1__CON.wav";
        QTest::newRow("proibidos") << 12 << "/m/Voz: take?.wav" << "12_Voz_ take_.wav";
        QTest::newRow("branco no 70º") << 1 << "/m/" + QString(69, 'a') + " bbb" << "1_" + QString(69, 'a');
        QTest::newRow("branco no 70º com sufixo")
            << 1 << "/m/" + QString(69, 'a') + " bbb.wav" << "1_" + QString(69, 'a') + ".wav";
        // The suffix has its own limit: of 17 characters the cut keeps 16, and the blank left at
        // the end is then trimmed.
        QTest::newRow("sufixo cortado num branco") << 1 << "/m/x." + QString(15, 'w') + " z" << "1_x." + QString(15, 'w');
        QTest::newRow("par no corte da base")
            << 1 << "/m/" + QString(69, 'a') + carinha + "b.wav" << "1_" + QString(69, 'a') + ".wav";
        QTest::newRow("par no corte do sufixo")
            << 1 << "/m/x." + QString(15, 'w') + carinha << "1_x." + QString(15, 'w');
        // A suffix of blanks is sanitized into Musica, whereas the empty one of "x." above
        // disappears together with its dot.
        QTest::newRow("sufixo de brancos") << 1 << "/m/x.  " << "1_x.Musica";
    }
    void nomeNoPacote()
    {
        QFETCH(int, posicao);
        QFETCH(QString, origem);
        QFETCH(QString, esperado);
        const QString nome = nomeArquivoNoPacote(posicao, origem);
        QCOMPARE(nome, esperado);
        QVERIFY2(nomeAceitoNaLista(nome), qPrintable(nome));
    }

    void pastaDaMusica_data()
    {
        QTest::addColumn<QString>("musica");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("comum") << "Garota: ao vivo" << "Garota_ ao vivo";
        QTest::newRow("ponto na frente") << ".Oculta" << "_.Oculta";
        QTest::newRow("vazia") << "" << "Musica";
    }
    void pastaDaMusica()
    {
        QFETCH(QString, musica);
        QFETCH(QString, esperado);
        QCOMPARE(nomePastaMusica(musica), esperado);
    }

    void nomeProposto_data()
    {
        QTest::addColumn<QString>("musica");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("reservado fica") << "AUX" << "AUX.cvdlm";
        // The final dot survives and the extension brings its own, hence two dots;
        // sanitizarNomeArquivo turns the same text into "Meu_ Som_".
        QTest::newRow("só os nove") << "Meu: Som?." << "Meu_ Som_..cvdlm";
        QTest::newRow("brancos ficam") << " a/b " << " a_b .cvdlm";
    }
    void nomeProposto()
    {
        QFETCH(QString, musica);
        QFETCH(QString, esperado);
        QCOMPARE(nomePropostoExportacao(musica), esperado);
    }
};

QTEST_GUILESS_MAIN(TstSanitizacaoNome)
#include "tst_sanitizacao_nome.moc"
