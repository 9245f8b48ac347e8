// Troca de nome sem substituição: uma pasta livre muda de nome; uma pasta vazia,
// um arquivo ou um link já no destino ficam e a origem também; o caminho de
// vínculos (sistemas de arquivos sem o pedido sem substituição) move tudo ou nada;
// o modo comum segue a umask.
#include "platform/RenomearSemSubstituir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// A failed QVERIFY or QCOMPARE here marks the running test as failed but returns only from this
// helper; the caller goes on with its next line.
void escrever(const QString& caminho, const QByteArray& bytes)
{
    QFile arquivo(caminho);
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    QCOMPARE(arquivo.write(bytes), bytes.size());
}

// The marker returned when the file can't be opened keeps a missing file distinct from an empty
// one, and shows up readably in a failed QCOMPARE.
QByteArray ler(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray("<ausente>");
}

// Pasta de origem com dois arquivos, um deles oculto.
QString montarOrigem(const QTemporaryDir& raiz)
{
    const QString origem = raiz.filePath(QStringLiteral(".temporaria"));
    // mkdir also fails if the folder already exists; the empty string returned then is what
    // callers can test for.
    if (!QDir().mkdir(origem))
        return {};
    escrever(origem + QStringLiteral("/1_baixo.wav"), "baixo");
    escrever(origem + QStringLiteral("/.oculto"), "oculto");
    return origem;
}

// Masking with 07777 drops the file type and keeps the permission, setuid, setgid and sticky bits.
// A failed stat gives -1, which no expected mode can equal.
int modo(const QString& caminho)
{
    struct stat info {};
    return ::stat(QFile::encodeName(caminho).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

// Each data row runs its slot again with a fresh QTemporaryDir, so no row sees files left by
// another.
class TstRenomearSemSubstituir : public QObject {
    Q_OBJECT

private slots:
    void moveParaNomeLivre_data()
    {
        QTest::addColumn<bool>("porVinculos");
        QTest::newRow("renameat2") << false;
        QTest::newRow("vinculos") << true;
    }
    void moveParaNomeLivre()
    {
        QFETCH(bool, porVinculos);
        QTemporaryDir raiz;
        const QString origem = montarOrigem(raiz);
        QVERIFY(!origem.isEmpty());
        const QString destino = raiz.filePath(QStringLiteral("Música"));
        QString erro;
        QVERIFY2(porVinculos ? moverPorVinculos(origem, destino, &erro) : renomearSemSubstituir(origem, destino, &erro),
                 qPrintable(erro));
        QVERIFY(!QFileInfo::exists(origem));
        QCOMPARE(ler(destino + QStringLiteral("/1_baixo.wav")), QByteArray("baixo"));
        QCOMPARE(ler(destino + QStringLiteral("/.oculto")), QByteArray("oculto"));
    }

    // O que já está no destino fica, e a origem fica inteira.
    void destinoOcupadoFica_data()
    {
        QTest::addColumn<bool>("porVinculos");
        QTest::addColumn<QString>("ocupante");
        // Crosses both ways of moving with the three occupants, giving six rows.
        for (const bool vinculos : {false, true}) {
            const char* via = vinculos ? "vinculos" : "renameat2";
            QTest::addRow("%s pasta vazia", via) << vinculos << QStringLiteral("pasta");
            QTest::addRow("%s arquivo", via) << vinculos << QStringLiteral("arquivo");
            // The link's target is never created, so QFileInfo::exists, which follows links,
            // reports false for this name although it is taken.
            QTest::addRow("%s link quebrado", via) << vinculos << QStringLiteral("link");
        }
    }
    void destinoOcupadoFica()
    {
        QFETCH(bool, porVinculos);
        QFETCH(QString, ocupante);
        QTemporaryDir raiz;
        const QString origem = montarOrigem(raiz);
        const QString destino = raiz.filePath(QStringLiteral("Música"));
        if (ocupante == QLatin1String("pasta"))
            QVERIFY(QDir().mkdir(destino));
        else if (ocupante == QLatin1String("arquivo"))
            escrever(destino, "do usuário");
        else
            QVERIFY(QFile::link(raiz.filePath(QStringLiteral("nada")), destino));

        QString erro;
        QVERIFY(!(porVinculos ? moverPorVinculos(origem, destino, &erro) : renomearSemSubstituir(origem, destino, &erro)));
        QVERIFY(!erro.isEmpty());
        QCOMPARE(ler(origem + QStringLiteral("/1_baixo.wav")), QByteArray("baixo"));
        // QDir::Hidden matters here: without it, a ".oculto" moved into the folder would go
        // unnoticed.
        if (ocupante == QLatin1String("pasta"))
            QVERIFY(QDir(destino).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        else if (ocupante == QLatin1String("arquivo"))
            QCOMPARE(ler(destino), QByteArray("do usuário"));
        else
            QVERIFY(QFileInfo(destino).isSymLink());
    }

    // Um vínculo que não dá certo (aqui uma subpasta) desfaz os já feitos.
    void vinculosTudoOuNada()
    {
        QTemporaryDir raiz;
        const QString origem = montarOrigem(raiz);
        // Directories can't be hard-linked, which forces the failure. The "zz" name sorts after
        // both files, so a walk in name order would already have links to undo.
        QVERIFY(QDir(origem).mkdir(QStringLiteral("zz subpasta")));
        const QString destino = raiz.filePath(QStringLiteral("Música"));
        QString erro;
        QVERIFY(!moverPorVinculos(origem, destino, &erro));
        QVERIFY(!erro.isEmpty());
        // The destination folder itself must be gone too, not just emptied.
        QVERIFY(!QFileInfo::exists(destino));
        QCOMPARE(ler(origem + QStringLiteral("/1_baixo.wav")), QByteArray("baixo"));
        QCOMPARE(ler(origem + QStringLiteral("/.oculto")), QByteArray("oculto"));
    }

    void modoComumSegueUmask_data()
    {
        QTest::addColumn<int>("mascara");
        QTest::newRow("022") << 022;
        QTest::newRow("027") << 027;
        QTest::newRow("077") << 077;
    }
    void modoComumSegueUmask()
    {
        QFETCH(int, mascara);
        QTemporaryDir raiz;
        const QString pasta = raiz.filePath(QStringLiteral("Música"));
        QVERIFY(QDir().mkdir(pasta));
        // Starts from 0700, so masks 022 and 027 pass only if the mode is really widened; with 077
        // the expected mode is 0700 again, so that row catches excess permissions.
        QVERIFY(QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // The umask belongs to the whole process. The result is kept in ok and the old mask
        // restored before QVERIFY2, whose early return would otherwise leak this mask into later
        // rows.
        const mode_t anterior = ::umask(mode_t(mascara));
        QString erro;
        const bool ok = aplicarModoPastaComum(pasta, &erro);
        ::umask(anterior);
        QVERIFY2(ok, qPrintable(erro));
        // For 027, 0777 & ~027 gives 0750.
        QCOMPARE(modo(pasta), 0777 & ~mascara);
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstRenomearSemSubstituir)
#include "tst_renomear_sem_substituir.moc"
