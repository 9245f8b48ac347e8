// A lista de projetos recentes sobre arquivos de verdade numa pasta temporária:
// o mesmo arquivo escrito de vários jeitos, o décimo primeiro que empurra o mais
// antigo, nomes que só diferem em maiúsculas, sufixos que não são de projeto, a
// remoção exata, o texto do menu e a pasta inicial dos diálogos.
#include "project/ProjetosRecentes.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QSettings configuracoes()
{
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

bool criar(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly) && arquivo.write("x") == 1;
}

} // namespace

class TstProjetosRecentes : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    // Pasta real (canônica) da temporária, para comparar com o que a lista guarda.
    QString raiz;

    QString em(const QString& relativo) const { return raiz + QLatin1Char('/') + relativo; }

private slots:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        QVERIFY(QDir(raiz).mkpath(QStringLiteral("shows/sub")));
        for (int i = 1; i <= 11; ++i)
            QVERIFY(criar(em(QStringLiteral("shows/p%1.cvdl").arg(i))));
        QVERIFY(criar(em(QStringLiteral("shows/Tour.cvdl"))));
        QVERIFY(criar(em(QStringLiteral("shows/tour.cvdl"))));
        QVERIFY(QFile::link(em(QStringLiteral("shows")), em(QStringLiteral("atalho"))));
    }
    void init() { configuracoes().clear(); }

    void mesmoArquivoPorOutrosCaminhos_data()
    {
        QTest::addColumn<QString>("escrito");
        QTest::newRow("com ..") << QStringLiteral("shows/sub/../p1.cvdl");
        QTest::newRow("com . e barras dobradas") << QStringLiteral("shows/.//p1.cvdl");
        QTest::newRow("por um link") << QStringLiteral("atalho/p1.cvdl");
    }
    void mesmoArquivoPorOutrosCaminhos()
    {
        QFETCH(QString, escrito);
        registrarProjetoRecente(em(QStringLiteral("shows/p1.cvdl")));
        registrarProjetoRecente(em(QStringLiteral("shows/p2.cvdl")));
        registrarProjetoRecente(em(escrito));
        QCOMPARE(lerProjetosRecentes(), (QStringList{em("shows/p1.cvdl"), em("shows/p2.cvdl")}));
    }

    void onzeProjetos()
    {
        for (int i = 1; i <= 11; ++i)
            registrarProjetoRecente(em(QStringLiteral("shows/p%1.cvdl").arg(i)));
        QStringList esperada;
        for (int i = 11; i >= 2; --i)
            esperada << em(QStringLiteral("shows/p%1.cvdl").arg(i));
        QCOMPARE(lerProjetosRecentes(), esperada);
        // Reaberto, um do meio sobe sem repetir nem perder outro.
        registrarProjetoRecente(em(QStringLiteral("shows/p5.cvdl")));
        esperada.removeAll(em(QStringLiteral("shows/p5.cvdl")));
        esperada.prepend(em(QStringLiteral("shows/p5.cvdl")));
        QCOMPARE(lerProjetosRecentes(), esperada);
    }

    void maiusculasSeparadas()
    {
        // Dois arquivos no Linux: os dois ficam.
        registrarProjetoRecente(em(QStringLiteral("shows/Tour.cvdl")));
        registrarProjetoRecente(em(QStringLiteral("shows/tour.cvdl")));
        QCOMPARE(lerProjetosRecentes(), (QStringList{em("shows/tour.cvdl"), em("shows/Tour.cvdl")}));
    }

    void sufixos_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("registrado");
        QTest::newRow("maiúsculas") << QStringLiteral("SHOW.CVDL") << true;
        QTest::newRow("pacote de música") << QStringLiteral("show.cvdlm") << false;
        QTest::newRow("cópia de segurança") << QStringLiteral("show.cvdl.bak") << false;
        QTest::newRow("sem sufixo") << QStringLiteral("cvdl") << false;
        QTest::newRow("ponto na pasta") << QStringLiteral("pasta.cvdl/show") << false;
    }
    void sufixos()
    {
        QFETCH(QString, nome);
        QFETCH(bool, registrado);
        registrarProjetoRecente(em(QStringLiteral("shows/p1.cvdl")));
        registrarProjetoRecente(em(nome));
        QCOMPARE(lerProjetosRecentes().size(), registrado ? 2 : 1);
        QCOMPARE(ehArquivoProjeto(nome), registrado);
    }

    void inexistenteEGuardadosNormalizados()
    {
        // O que não existe fica absoluto e limpo; uma entrada guardada de outro
        // jeito é normalizada e não se repete.
        configuracoes().setValue(QStringLiteral("Projeto/recentes"),
                                 QStringList{em("shows/sub/../p3.cvdl"), em("sumiu/../apagado.cvdl"), QString()});
        registrarProjetoRecente(em(QStringLiteral("shows/p3.cvdl")));
        QCOMPARE(lerProjetosRecentes(), (QStringList{em("shows/p3.cvdl"), em("apagado.cvdl")}));

        QVERIFY(QDir::setCurrent(raiz));
        QCOMPARE(normalizarCaminhoRecente(QStringLiteral("novo/./x/../show.cvdl")), em(QStringLiteral("novo/show.cvdl")));
    }

    void removerExato()
    {
        const QStringList guardados{em("a.cvdl"), em("A.cvdl"), em("a.cvdl"), em("b.cvdl")};
        configuracoes().setValue(QStringLiteral("Projeto/recentes"), guardados);
        removerProjetoRecente(em(QStringLiteral("a.cvdl")));
        QCOMPARE(lerProjetosRecentes(), (QStringList{em("A.cvdl"), em("b.cvdl")}));
        removerProjetoRecente(em(QStringLiteral("A.cvdl")));
        removerProjetoRecente(em(QStringLiteral("b.cvdl")));
        QVERIFY(lerProjetosRecentes().isEmpty());
    }

    void textoDoMenu()
    {
        QCOMPARE(textoMenuRecente(QStringLiteral("/shows/Rock & Roll/a&&b.cvdl")),
                 QStringLiteral("/shows/Rock && Roll/a&&&&b.cvdl"));
    }

    void pastaInicial()
    {
        const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(pastaInicialDialogo(QString()), documentos);

        // A última guardada vale quando existe.
        guardarPastaDialogo(em(QStringLiteral("shows/sub/../p1.cvdl")));
        QCOMPARE(configuracoes().value(QStringLiteral("Projeto/ultimaPastaDialogo")).toString(), em("shows"));
        QCOMPARE(pastaInicialDialogo(QString()), em(QStringLiteral("shows")));
        // A pasta do projeto atual vem antes, quando existe.
        QCOMPARE(pastaInicialDialogo(em(QStringLiteral("shows/sub/novo.cvdl"))), em(QStringLiteral("shows/sub")));
        QCOMPARE(pastaInicialDialogo(em(QStringLiteral("sumiu/novo.cvdl"))), em(QStringLiteral("shows")));

        configuracoes().setValue(QStringLiteral("Projeto/ultimaPastaDialogo"), em(QStringLiteral("sumiu")));
        QCOMPARE(pastaInicialDialogo(em(QStringLiteral("sumiu/novo.cvdl"))), documentos);
    }
};

QTEST_GUILESS_MAIN(TstProjetosRecentes)
#include "tst_projetos_recentes.moc"
