// Classificação das interfaces de rede numa árvore falsa do sysfs e no sysfs real,
// e o arquivo de configurações com segredos feito só do dono.
#include "platform/ArquivoPrivado.h"
#include "platform/TipoInterfaceRede.h"

#include "platform/ModoArquivo.h"
#include "platform/SysfsFalso.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Covers two independent functions. classificarInterfaceRede receives interface names against a
// fake sysfs tree, rebuilt for each row, and once against the machine's own. tornarArquivoPrivado
// receives paths in a temporary folder that may be absent, already present with wide permissions,
// or blocked by a plain file. The declaration below lets the enum travel in the test table.
Q_DECLARE_METATYPE(TipoInterfaceRede)

class TstRedeConfiguracao : public QObject
{
    Q_OBJECT

private slots:
    void classificacao_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<TipoInterfaceRede>("tipo");
        QTest::newRow("placa cabeada") << QStringLiteral("enp3s0") << TipoInterfaceRede::Ethernet;
        QTest::newRow("Wi-Fi com wireless") << QStringLiteral("wlp2s0") << TipoInterfaceRede::WiFi;
        QTest::newRow("Wi-Fi com phy80211") << QStringLiteral("wlan0") << TipoInterfaceRede::WiFi;
        // A device entry that leads nowhere still counts as hardware, so the entry's presence
        // matters and not its target.
        QTest::newRow("vínculo device quebrado") << QStringLiteral("eth1") << TipoInterfaceRede::Ethernet;
        // A bridge takes its type from its ports: one physical card among them is enough for
        // Ethernet.
        QTest::newRow("ponte sobre a placa") << QStringLiteral("br0") << TipoInterfaceRede::Ethernet;
        QTest::newRow("ponte do docker") << QStringLiteral("docker0") << TipoInterfaceRede::Outra;
        QTest::newRow("ponte de contêiner") << QStringLiteral("br-1a2b") << TipoInterfaceRede::Outra;
        QTest::newRow("ponte sem portas") << QStringLiteral("virbr0") << TipoInterfaceRede::Outra;
        QTest::newRow("veth") << QStringLiteral("veth9") << TipoInterfaceRede::Outra;
        QTest::newRow("tun") << QStringLiteral("tun0") << TipoInterfaceRede::Outra;
        QTest::newRow("tap") << QStringLiteral("tap0") << TipoInterfaceRede::Outra;
        QTest::newRow("wireguard") << QStringLiteral("wg0") << TipoInterfaceRede::Outra;
        QTest::newRow("zerotier") << QStringLiteral("zt7nnig26") << TipoInterfaceRede::Outra;
        // An unknown name falls into Outra, even when it looks like a cabled card.
        QTest::newRow("nome que não existe") << QStringLiteral("eth9") << TipoInterfaceRede::Outra;
        QTest::newRow("nome vazio") << QString() << TipoInterfaceRede::Outra;
    }
    void classificacao()
    {
        QFETCH(QString, nome);
        QFETCH(TipoInterfaceRede, tipo);
        SysfsFalso sysfs;
        sysfs.fisica(QStringLiteral("enp3s0"));
        sysfs.fisica(QStringLiteral("wlp2s0"));
        sysfs.marca(QStringLiteral("wlp2s0"), QStringLiteral("wireless"));
        sysfs.fisica(QStringLiteral("wlan0"));
        sysfs.marca(QStringLiteral("wlan0"), QStringLiteral("phy80211"));
        sysfs.interface(QStringLiteral("eth1"));
        // The target "sumiu" is never created, which leaves a dangling link. A check that follows
        // links, as QFileInfo::exists does, would report it as absent.
        QFile::link(sysfs.raiz() + QStringLiteral("/sumiu"), sysfs.raiz() + QStringLiteral("/eth1/device"));
        for (const QString& virtual_ : {QStringLiteral("veth9"), QStringLiteral("veth3"), QStringLiteral("tun0"),
                                        QStringLiteral("tap0"), QStringLiteral("wg0"), QStringLiteral("zt7nnig26")})
            sysfs.interface(virtual_);
        // The virtual tap0 is listed next to the physical enp3s0, so one virtual port must not
        // decide the type for the whole bridge.
        sysfs.ponte(QStringLiteral("br0"), {QStringLiteral("tap0"), QStringLiteral("enp3s0")});
        sysfs.ponte(QStringLiteral("docker0"), {QStringLiteral("veth9")});
        // The port "ausente" has no interface in the tree, so the classification must cope with a
        // bridge port it cannot find.
        sysfs.ponte(QStringLiteral("br-1a2b"), {QStringLiteral("veth3"), QStringLiteral("ausente")});
        sysfs.ponte(QStringLiteral("virbr0"), {});
        QCOMPARE(classificarInterfaceRede(nome, sysfs.raiz()), tipo);
    }

    void sysfsDaMaquina()
    {
        if (!QFileInfo::exists(QStringLiteral("/sys/class/net/lo")))
            QSKIP("sem /sys/class/net nesta máquina");
        // With no root given, the function reads the real sysfs. Loopback has no hardware behind
        // it, so the expected answer does not depend on the machine's cards.
        QCOMPARE(classificarInterfaceRede(QStringLiteral("lo")), TipoInterfaceRede::Outra);
    }

    void arquivoPrivado_data()
    {
        QTest::addColumn<QString>("relativo");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<bool>("sucesso");
        QTest::newRow("arquivo novo") << QStringLiteral("Corvandale/Corvandale.conf") << false << true;
        QTest::newRow("pasta nova em dois níveis") << QStringLiteral("a/b/Corvandale.conf") << false << true;
        QTest::newRow("arquivo 0644 existente") << QStringLiteral("Corvandale/Corvandale.conf") << true << true;
        // Here a parent folder is needed where a plain file already stands, so the path cannot be
        // created.
        QTest::newRow("arquivo comum no lugar da pasta") << QStringLiteral("bloqueio/Corvandale.conf") << false << false;
    }
    void arquivoPrivado()
    {
        QFETCH(QString, relativo);
        QFETCH(bool, existe);
        QFETCH(bool, sucesso);
        QTemporaryDir pasta;
        QVERIFY(pasta.isValid());
        const QString caminho = pasta.filePath(relativo);
        const QByteArray conteudo = "[General]\nx=1\n";
        if (existe) {
            QVERIFY(QDir().mkpath(QFileInfo(caminho).absolutePath()));
            QFile arquivo(caminho);
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
            arquivo.write(conteudo);
            arquivo.close();
            // Sets 0644 explicitly because the mode of a newly created file depends on the process
            // umask. Without it the file could already be private and the row would prove nothing.
            QVERIFY(QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        // Created in each row, though it stands in the way just in the one whose path begins with
        // "bloqueio".
        QFile bloqueio(pasta.filePath(QStringLiteral("bloqueio")));
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        bloqueio.close();

        QCOMPARE(tornarArquivoPrivado(caminho), sucesso);
        if (!sucesso) {
            // On failure the obstacle must remain a plain file: it may not be replaced by a folder
            // to make room.
            QVERIFY(QFileInfo(pasta.filePath(QStringLiteral("bloqueio"))).isFile());
            return;
        }
        QVERIFY(QFileInfo(caminho).isFile());
        QVERIFY(soDoDono(caminho));
        QFile arquivo(caminho);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        // Tightening the permissions must keep existing content byte for byte, while a file
        // created by the call starts out empty.
        QCOMPARE(arquivo.readAll(), existe ? conteudo : QByteArray());
    }
};

QTEST_GUILESS_MAIN(TstRedeConfiguracao)
#include "tst_rede_configuracao.moc"
