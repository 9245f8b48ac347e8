// Travas da instância única contra donos reais em outro processo: um dono vivo
// segura por quanto tempo for, um dono morto solta, e a global só é tentada por
// quem criou a local.

#include "platform/janela/InstanciaUnica.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Resultado = InstanciaUnica::Resultado;
// Checks how InstanciaUnica reports its local and global locks, and how the two results decide
// whether this is the first copy. Dono starts the helper program, which takes both locks in
// another process and holds them until it is killed, and the tests then try the same paths from
// this process. Lock files live in a temporary folder per test. resultados() calls the two lock
// methods directly, globalSoDepoisDaLocal() goes through adquirir(), which ties them together, and
// primeiraPelaRegra() tests the decision alone, without files.
Q_DECLARE_METATYPE(InstanciaUnica::Resultado)

namespace {

// Processo que segura as duas travas até ser morto.
class Dono {
public:
    // Returns only after the helper's line arrives, and the helper writes it after trying both
    // locks, so the outcome is settled by then. If starting or reading fails, each with a limit of
    // 10 s, the answer stays empty and the caller's comparison with "Nova Nova" fails.
    Dono(const QString& local, const QString& global)
    {
        m_processo.start(QStringLiteral(CAMINHO_AJUDANTE_TRAVA), {local, global});
        if (m_processo.waitForStarted(10000) && m_processo.waitForReadyRead(10000))
            m_resposta = QString::fromLatin1(m_processo.readLine()).trimmed();
    }
    ~Dono() { matar(); }
    QString resposta() const { return m_resposta; }
    // Kills without letting the helper clean up, so its lock files stay on disk as after a crash.
    // The wait matters because the locks are free only once the process is gone. A second call,
    // such as the one from the destructor, does nothing.
    void matar()
    {
        if (m_processo.state() == QProcess::NotRunning)
            return;
        m_processo.kill();
        m_processo.waitForFinished(10000);
    }

private:
    QProcess m_processo;
    QString m_resposta;
};

} // namespace

class TstInstanciaUnica : public QObject {
    Q_OBJECT

private slots:
    void nomesFixos();
    void resultados_data();
    void resultados();
    void globalSoDepoisDaLocal();
    void primeiraPelaRegra_data();
    void primeiraPelaRegra();
};

void TstInstanciaUnica::nomesFixos()
{
    QCOMPARE(InstanciaUnica::nomeTrava(), QStringLiteral("Corvandale.Running.03712125-CEFA-458D-B0E4-C9A7C071537C"));
    QVERIFY(InstanciaUnica::caminhoTravaLocal().endsWith(QLatin1Char('/') + InstanciaUnica::nomeTrava()));
    QVERIFY(InstanciaUnica::caminhoTravaGlobal().endsWith(QLatin1Char('/') + InstanciaUnica::nomeTrava()));
    // Both paths end in the same name, so it is the folders that must differ.
    QVERIFY(InstanciaUnica::caminhoTravaLocal() != InstanciaUnica::caminhoTravaGlobal());
}

void TstInstanciaUnica::resultados_data()
{
    QTest::addColumn<QString>("dono");      // "", "vivo", "velho" (trava de 10 min), "morto"
    QTest::addColumn<int>("estragar");       // 0 nada, 1 local impossível, 2 global é link
    QTest::addColumn<Resultado>("local");
    QTest::addColumn<Resultado>("global");

    QTest::newRow("livre") << QString() << 0 << Resultado::Nova << Resultado::Nova;
    QTest::newRow("dono vivo") << QStringLiteral("vivo") << 0 << Resultado::Existia << Resultado::Existia;
    // The age of the lock file alone must not free it while its owner lives.
    QTest::newRow("dono vivo há mais de 30 s") << QStringLiteral("velho") << 0 << Resultado::Existia
                                               << Resultado::Existia;
    QTest::newRow("dono morto") << QStringLiteral("morto") << 0 << Resultado::Nova << Resultado::Nova;
    // The global still comes out as Nova because travarGlobal() is called directly; the rule that
    // the local comes first belongs to adquirir().
    QTest::newRow("local numa pasta impossível") << QString() << 1 << Resultado::Falhou << Resultado::Nova;
    QTest::newRow("global é um link") << QString() << 2 << Resultado::Nova << Resultado::Falhou;
}

void TstInstanciaUnica::resultados()
{
    QFETCH(QString, dono);
    QFETCH(int, estragar);
    QFETCH(Resultado, local);
    QFETCH(Resultado, global);

    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    QString caminhoLocal = pasta.filePath(QStringLiteral("local"));
    const QString caminhoGlobal = pasta.filePath(QStringLiteral("global"));

    std::unique_ptr<Dono> outro;
    if (!dono.isEmpty()) {
        outro = std::make_unique<Dono>(caminhoLocal, caminhoGlobal);
        // Without this the rows with an owner could pass or fail for the wrong reason.
        QCOMPARE(outro->resposta(), QStringLiteral("Nova Nova"));
        if (dono == QLatin1String("velho")) {
            QFile arquivo(caminhoLocal);
            // ReadWrite keeps the content of the lock file, which WriteOnly would truncate.
            // setFileTime() needs the file open.
            QVERIFY(arquivo.open(QIODevice::ReadWrite));
            QVERIFY(arquivo.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
        } else if (dono == QLatin1String("morto")) {
            outro->matar();
            QVERIFY(QFile::exists(caminhoLocal)); // o morto não apagou a dele
        }
    }
    if (estragar == 1) {
        QFile arquivo(pasta.filePath(QStringLiteral("arquivo")));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        // A path below a regular file cannot be created by any user, root included, so the row
        // does not depend on permissions.
        caminhoLocal = arquivo.fileName() + QStringLiteral("/local");
    } else if (estragar == 2) {
        // The link's target does not exist. An open that followed the link and created the file
        // would leave "alvo" behind, which the last check looks for.
        QVERIFY(QFile::link(pasta.filePath(QStringLiteral("alvo")), caminhoGlobal));
    }

    InstanciaUnica instancia;
    QCOMPARE(instancia.travarLocal(caminhoLocal), local);
    QCOMPARE(instancia.travarGlobal(caminhoGlobal), global);
    if (estragar == 2)
        QVERIFY(!QFile::exists(pasta.filePath(QStringLiteral("alvo")))); // o link não foi seguido
}

void TstInstanciaUnica::globalSoDepoisDaLocal()
{
    QTemporaryDir pasta;
    const QString local = pasta.filePath(QStringLiteral("local"));
    const QString global = pasta.filePath(QStringLiteral("global"));
    const QString outraGlobal = pasta.filePath(QStringLiteral("outra-global"));
    Dono outro(local, global);
    QCOMPARE(outro.resposta(), QStringLiteral("Nova Nova"));

    // Quem não criou a local nem toca a global.
    InstanciaUnica segunda;
    QVERIFY(!segunda.adquirir(local, outraGlobal));
    QVERIFY(!QFile::exists(outraGlobal));

    // Local livre mas global de outro: segunda cópia; morto o outro, primeira.
    InstanciaUnica terceira;
    // The owner is still alive here, so the free local lock is obtained and the refusal comes from
    // the global one.
    QVERIFY(!terceira.adquirir(pasta.filePath(QStringLiteral("local-livre")), global));
    outro.matar();
    InstanciaUnica quarta;
    // Works only if the earlier failed attempts kept neither of these locks, since segunda and
    // terceira are still alive.
    QVERIFY(quarta.adquirir(local, global));
    QFile arquivoGlobal(global);
    QCOMPARE(arquivoGlobal.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther), QFileDevice::Permissions());
}

void TstInstanciaUnica::primeiraPelaRegra_data()
{
    QTest::addColumn<Resultado>("local");
    QTest::addColumn<Resultado>("global");
    QTest::addColumn<bool>("primeira");
    QTest::newRow("as duas novas") << Resultado::Nova << Resultado::Nova << true;
    // The two failures weigh differently: a global that cannot be created still lets the copy be
    // first, a local that cannot be created does not.
    QTest::newRow("global não pôde ser criada") << Resultado::Nova << Resultado::Falhou << true;
    QTest::newRow("global existia") << Resultado::Nova << Resultado::Existia << false;
    // adquirir() does not try the global in this case, so only the direct call to the rule covers
    // the pair.
    QTest::newRow("local existia") << Resultado::Existia << Resultado::Nova << false;
    QTest::newRow("local não pôde ser criada") << Resultado::Falhou << Resultado::Nova << false;
}

void TstInstanciaUnica::primeiraPelaRegra()
{
    QFETCH(Resultado, local);
    QFETCH(Resultado, global);
    QFETCH(bool, primeira);
    QCOMPARE(InstanciaUnica::ehPrimeira(local, global), primeira);
}

QTEST_GUILESS_MAIN(TstInstanciaUnica)
#include "tst_instancia_unica.moc"
