// Caminhos guardados em projetos: absolutos no Linux, na forma do Windows ou
// relativos, e o nome do arquivo de cada um.
#include "platform/CaminhoArmazenado.h"

#include <QTest>

// Runs a table of stored paths through caminhoArmazenadoAbsoluto and nomeArquivoArmazenado and
// compares both results with the row's expectation. The rows tie the two together: a backslash
// separates folders where the path has a drive or network form, and elsewhere it is an ordinary
// character of the name.
class TstCaminhoArmazenado : public QObject {
    Q_OBJECT

private slots:
    void caminhos_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<bool>("absoluto");
        QTest::addColumn<QString>("nome");
        QTest::newRow("nativo") << "/home/banda/stems/baixo.wav" << true << "baixo.wav";
        // The leading slash settles the form as native, so the backslash stays inside the name:
        // a\b.wav, not b.wav.
        QTest::newRow("nativo com barra invertida no nome") << "/home/banda/a\\b.wav" << true << "a\\b.wav";
        QTest::newRow("unidade com barra") << "C:/Musicas/baixo.wav" << true << "baixo.wav";
        QTest::newRow("unidade com barra invertida") << "d:\\Musicas\\Show\\baixo.wav" << true << "baixo.wav";
        QTest::newRow("unidade com barras misturadas") << "E:\\Musicas/Show\\baixo.wav" << true << "baixo.wav";
        QTest::newRow("rede") << "\\\\estudio\\stems\\baixo.wav" << true << "baixo.wav";
        QTest::newRow("relativo") << "stems/baixo.wav" << false << "baixo.wav";
        // Without a separator after the colon there is no root, and the prefix is not cut from the
        // name either.
        QTest::newRow("relativo à unidade") << "C:baixo.wav" << false << "C:baixo.wav";
        QTest::newRow("unidade que não é letra") << "1:/baixo.wav" << false << "baixo.wav";
        // Three backslashes leave the host empty, so this is no network path and the whole string
        // comes back as the name.
        QTest::newRow("rede sem host") << "\\\\\\stems\\baixo.wav" << false << "\\\\\\stems\\baixo.wav";
        QTest::newRow("rede sem barra depois do host") << "\\\\estudio" << false << "\\\\estudio";
        QTest::newRow("vazio") << "" << false << "";
    }
    void caminhos()
    {
        QFETCH(QString, caminho);
        QFETCH(bool, absoluto);
        QFETCH(QString, nome);
        QCOMPARE(caminhoArmazenadoAbsoluto(caminho), absoluto);
        QCOMPARE(nomeArquivoArmazenado(caminho), nome);
    }
};

QTEST_GUILESS_MAIN(TstCaminhoArmazenado)
#include "tst_caminho_armazenado.moc"
