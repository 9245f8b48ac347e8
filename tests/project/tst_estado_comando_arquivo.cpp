// Um comando de arquivo por vez: a vez recusada enquanto outra existe, a vez
// movida, o caminho entregue no meio guardado (só o mais novo) e aberto uma vez
// pelo laço de eventos quando o comando termina, e nada aberto quando o contexto
// some ou a abertura é descartada; a guarda de "configurando" que devolve o valor
// de antes.
#include "project/EstadoComandoArquivo.h"
#include "project/GuardaConfigurando.h"

#include <QObject>
#include <QTest>

#include <memory>
#include <optional>

class TstEstadoComandoArquivo : public QObject {
    Q_OBJECT

private slots:
    void umComandoPorVez()
    {
        QObject contexto;
        EstadoComandoArquivo estado(&contexto, [](const QString&) {});
        QVERIFY(!estado.emAndamento());
        {
            const auto primeiro = estado.iniciar();
            QVERIFY(primeiro);
            QVERIFY(estado.emAndamento());
            const auto segundo = estado.iniciar();
            QVERIFY(!segundo);
            QVERIFY(estado.emAndamento());
        }
        QVERIFY(!estado.emAndamento());

        // A vez movida termina só uma vez, com a última dona.
        std::optional<EstadoComandoArquivo::Execucao> guardada;
        {
            auto vez = estado.iniciar();
            guardada.emplace(std::move(vez));
            QVERIFY(!vez);
        }
        QVERIFY(estado.emAndamento());
        guardada.reset();
        QVERIFY(!estado.emAndamento());
        QVERIFY(estado.iniciar());
    }

    void caminhoEntregueNoMeio()
    {
        QObject contexto;
        QStringList abertos;
        EstadoComandoArquivo estado(&contexto, [&](const QString& caminho) {
            // A abertura adiada encontra a vez livre.
            QVERIFY(!estado.emAndamento());
            abertos << caminho;
        });
        QVERIFY(!estado.adiarAbertura(QStringLiteral("/livre.cvdl")));
        QVERIFY(estado.aberturaAdiada().isEmpty());
        {
            const auto vez = estado.iniciar();
            QVERIFY(estado.adiarAbertura(QStringLiteral("/primeiro.cvdl")));
            QVERIFY(estado.adiarAbertura(QStringLiteral("/segundo.cvdlm")));
            QCOMPARE(estado.aberturaAdiada(), QStringLiteral("/segundo.cvdlm"));
        }
        // Não dentro do fim do comando, e sim pelo laço de eventos.
        QVERIFY(abertos.isEmpty());
        QVERIFY(estado.aberturaAdiada().isEmpty());
        QTRY_COMPARE(abertos, QStringList{QStringLiteral("/segundo.cvdlm")});
        QTest::qWait(20);
        QCOMPARE(abertos.size(), 1);
    }

    void nadaAbertoSemContextoOuDescartado()
    {
        int aberturas = 0;
        auto contexto = std::make_unique<QObject>();
        EstadoComandoArquivo estado(contexto.get(), [&](const QString&) { ++aberturas; });
        {
            const auto vez = estado.iniciar();
            estado.adiarAbertura(QStringLiteral("/a.cvdl"));
            estado.descartarAbertura();
        }
        {
            const auto vez = estado.iniciar();
            estado.adiarAbertura(QStringLiteral("/b.cvdl"));
        }
        contexto.reset();
        QTest::qWait(20);
        QCOMPARE(aberturas, 0);
    }

    void guardaConfigurando_data()
    {
        QTest::addColumn<QVariant>("anterior");
        QTest::newRow("sem a propriedade") << QVariant();
        QTest::newRow("falsa") << QVariant(false);
        // Uma guarda dentro de outra (ou do diálogo MIDI) não desliga a de fora.
        QTest::newRow("já marcada") << QVariant(true);
    }
    void guardaConfigurando()
    {
        QFETCH(QVariant, anterior);
        QObject controle;
        controle.setProperty("configurando", anterior);
        {
            GuardaConfigurando guarda(&controle);
            QCOMPARE(controle.property("configurando"), QVariant(true));
        }
        QCOMPARE(controle.property("configurando"), anterior);
        QCOMPARE(controle.dynamicPropertyNames().contains("configurando"), anterior.isValid());

        // Sem controle, ou com ele apagado no meio, nada quebra.
        GuardaConfigurando semControle(nullptr);
        auto apagado = std::make_unique<QObject>();
        GuardaConfigurando guarda(apagado.get());
        apagado.reset();
    }
};

QTEST_GUILESS_MAIN(TstEstadoComandoArquivo)
#include "tst_estado_comando_arquivo.moc"
