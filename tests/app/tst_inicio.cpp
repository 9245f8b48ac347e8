// Início e segunda cópia com processos de verdade: o teste faz a primeira cópia
// (travas, janela marcada) e roda o programa como segunda; e o programa contra ele
// mesmo. Cada cópia tem pastas de execução, temporária e de configurações próprias.

#include "DialogosGravados.h"

#include "app/InicioAplicativo.h"
#include "app/MainWindow.h"
#include "platform/janela/InstanciaUnica.h"
#include "platform/janela/MarcadorJanela.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Prazo da entrega (2000 ms) e a folga para o processo subir e sair.
constexpr int limiteSegundaCopiaMs = 2500;

struct Pastas {
    QTemporaryDir raiz;
    QString execucao, temporaria, configuracao, trabalho;
    Pastas()
    {
        for (const auto& [pasta, nome] : {std::pair{&execucao, "execucao"}, std::pair{&temporaria, "tmp"},
                                    std::pair{&configuracao, "config"}, std::pair{&trabalho, "trabalho"}}) {
            *pasta = raiz.filePath(QLatin1String(nome));
            QDir().mkpath(*pasta);
        }
        QFile::setPermissions(execucao, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString marcador() const { return execucao + QStringLiteral("/Corvandale.MainWindow.03712125"); }
    QString travaLocal() const { return execucao + QLatin1Char('/') + InstanciaUnica::nomeTrava(); }
    QString travaGlobal() const { return temporaria + QLatin1Char('/') + InstanciaUnica::nomeTrava(); }

    void preparar(QProcess& processo) const
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), execucao);
        ambiente.insert(QStringLiteral("TMPDIR"), temporaria);
        ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), configuracao);
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        processo.setProcessEnvironment(ambiente);
        processo.setWorkingDirectory(trabalho);
        processo.setProgram(QStringLiteral(CAMINHO_CORVANDALE));
    }
};

// Espera o processo acabar sem parar o laço de eventos (a primeira cópia pode ser
// este processo). Devolve o tempo em ms, ou -1 se não acabou no prazo.
qint64 esperarFim(QProcess& processo, int prazoMs)
{
    QElapsedTimer relogio;
    relogio.start();
    while (processo.state() != QProcess::NotRunning && relogio.elapsed() < prazoMs)
        QTest::qWait(5);
    return processo.state() == QProcess::NotRunning ? relogio.elapsed() : -1;
}

} // namespace

class TstInicio : public QObject {
    Q_OBJECT

private slots:
    void estiloDoAplicativo();
    void segundaSemJanelaAvisa();
    void segundaEntregaAPrimeira_data();
    void segundaEntregaAPrimeira();
    void programaContraPrograma();
};

void TstInicio::estiloDoAplicativo()
{
    QFile caixas(QStringLiteral(":/styles/checkboxes.qss"));
    QFile selecoes(QStringLiteral(":/styles/selects.qss"));
    QVERIFY(caixas.open(QIODevice::ReadOnly | QIODevice::Text));
    QVERIFY(selecoes.open(QIODevice::ReadOnly | QIODevice::Text));
    aplicarEstiloAplicativo();
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(caixas.readAll()) + QLatin1Char('\n') + QString::fromUtf8(selecoes.readAll()));
    for (const char* imagem : {":/styles/check.svg", ":/styles/seta-select.svg"})
        QVERIFY2(!QIcon(QLatin1String(imagem)).pixmap(16, 16).isNull(), imagem);
    qApp->setStyleSheet(QString());
}

void TstInicio::segundaSemJanelaAvisa()
{
    // A primeira ainda está na tela de carregamento: nenhuma janela marcada.
    Pastas pastas;
    int avisos = 0;
    QCOMPARE(executarSegundaInstancia({QStringLiteral("corvandale"), QStringLiteral("show.cvdl")}, pastas.marcador(),
                                      [&] { ++avisos; }),
             0);
    QCOMPARE(avisos, 1);
}

void TstInicio::segundaEntregaAPrimeira_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("entregue"); // relativo à pasta de trabalho da segunda; vazio: nada

    QTest::newRow("projeto relativo, letras mantidas") << QStringList{QStringLiteral("shows/tour.CVDL")}
                                                       << QStringLiteral("shows/tour.CVDL");
    QTest::newRow("pacote absoluto") << QStringList{QStringLiteral("/musicas/show.Cvdlm")}
                                     << QStringLiteral("/musicas/show.Cvdlm");
    QTest::newRow("backup não vai") << QStringList{QStringLiteral("show.cvdl.bak")} << QString();
    QTest::newRow("sem argumento só traz para a frente") << QStringList{} << QString();
}

void TstInicio::segundaEntregaAPrimeira()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, entregue);

    // Este processo é a primeira cópia: travas e janela marcada, minimizada.
    Pastas pastas;
    InstanciaUnica instancia;
    QVERIFY(instancia.adquirir(pastas.travaLocal(), pastas.travaGlobal()));
    MainWindow janela;
    // O arquivo entregue não existe: o aviso de erro da abertura fica anotado.
    DialogosGravados caixas;
    janela.definirDialogosProjeto(caixas.dialogos());
    QVERIFY(marcarJanelaPrincipal(&janela, pastas.marcador()));
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    janela.showMinimized();
    QTRY_VERIFY(janela.isMinimized());
    QSignalSpy aberturas(&janela, &MainWindow::aberturaSolicitada);

    QProcess segunda;
    pastas.preparar(segunda);
    segunda.setArguments(argumentos);
    segunda.start();
    QVERIFY(segunda.waitForStarted(10000));
    const qint64 tempo = esperarFim(segunda, 15000);
    QVERIFY2(tempo >= 0, "a segunda cópia não saiu");
    QCOMPARE(segunda.exitStatus(), QProcess::NormalExit);
    QCOMPARE(segunda.exitCode(), 0);
    QVERIFY2(tempo <= limiteSegundaCopiaMs, qPrintable(QStringLiteral("saiu em %1 ms").arg(tempo)));

    // Trazida para a frente; o arquivo chega uma vez, absoluto como a segunda o viu.
    QTRY_VERIFY(!janela.isMinimized());
    if (entregue.isEmpty()) {
        QTest::qWait(200);
        QCOMPARE(aberturas.size(), 0);
        return;
    }
    const QString esperado = QDir::isAbsolutePath(entregue) ? entregue : pastas.trabalho + QLatin1Char('/') + entregue;
    QTRY_COMPARE(aberturas.size(), 1);
    QCOMPARE(aberturas.at(0).at(0).toString(), esperado);
    QTest::qWait(200);
    QCOMPARE(aberturas.size(), 1);
}

void TstInicio::programaContraPrograma()
{
    Pastas pastas;
    QProcess primeira;
    pastas.preparar(primeira);
    primeira.start();
    QVERIFY(primeira.waitForStarted(10000));
    // A marca aparece quando a janela principal está montada.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pastas.marcador()), 20000);
    QVERIFY(QFile::exists(pastas.travaLocal()));
    QVERIFY(QFile::exists(pastas.travaGlobal()));

    QProcess segunda;
    pastas.preparar(segunda);
    segunda.setArguments({QStringLiteral("tour.cvdl")});
    segunda.start();
    QVERIFY(segunda.waitForStarted(10000));
    const qint64 tempo = esperarFim(segunda, 15000);
    QVERIFY2(tempo >= 0, "a segunda cópia não saiu (ficou no aviso de programa já aberto?)");
    QCOMPARE(segunda.exitCode(), 0);
    QVERIFY2(tempo <= limiteSegundaCopiaMs, qPrintable(QStringLiteral("saiu em %1 ms").arg(tempo)));
    QCOMPARE(primeira.state(), QProcess::Running);

    // Morta a primeira, a trava fica no disco mas não prende mais ninguém.
    primeira.kill();
    QVERIFY(primeira.waitForFinished(10000));
    QVERIFY(QFile::exists(pastas.travaLocal()));
    InstanciaUnica depois;
    QVERIFY(depois.adquirir(pastas.travaLocal(), pastas.travaGlobal()));
}

QTEST_MAIN(TstInicio)
#include "tst_inicio.moc"
