// Link do Remoto: a escolha do endereço na rede local sobre listas de interfaces
// (com o tipo dado por uma árvore falsa do sysfs onde importa), o formato do link e
// a imagem do QR Code, conferida pixel a pixel e lida de volta pelo zbarimg.
#include "QrTeste.h"
#include "platform/SysfsFalso.h"

#include "sharing/EnderecoRedeLocal.h"
#include "sharing/ImagemQrCode.h"

#include <qrcodegen.hpp>

#include <QTest>

#include <memory>

// QTest stores each table cell in a QVariant, so the list type is declared to the meta-type system
// at global scope, before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(QList<InterfaceRede>)

namespace {

// Exactly 64 characters long; the length of 105 expected from linkPartitura depends on that.
const QString chave = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Builds a record that is up and running, so a row differs from a usable interface only in what it
// passes in. Rows that need another state change the returned copy. An empty nomeLegivel falls
// back to the system name, which keeps both names equal unless a row sets them apart.
InterfaceRede interface(const QString& nome, TipoInterfaceRede tipo, const QStringList& enderecos,
                        const QString& nomeLegivel = {})
{
    InterfaceRede i;
    i.nome = nome;
    i.nomeLegivel = nomeLegivel.isEmpty() ? nome : nomeLegivel;
    i.ligada = true;
    i.rodando = true;
    i.tipo = tipo;
    for (const QString& endereco : enderecos)
        i.enderecos.append(QHostAddress(endereco));
    return i;
}

} // namespace

// The slots ending in _data fill the tables for the slots of the same name. The fake tree is
// shared by the whole run and is only read after initTestCase.
class TstLinkRemoto : public QObject
{
    Q_OBJECT

    std::unique_ptr<SysfsFalso> sysfs;

    // Como interfacesRedeSistema monta o registro: o tipo vem do sysfs.
    InterfaceRede doSysfs(const QString& nome, const QStringList& enderecos) const
    {
        // Because the type is computed here rather than given, rows built this way exercise the
        // classification and the choice together.
        return interface(nome, classificarInterfaceRede(nome, sysfs->raiz()), enderecos);
    }

private slots:
    void initTestCase()
    {
        // QTest runs initTestCase before the table functions, so doSysfs can already dereference
        // this pointer in escolhaEndereco_data.
        sysfs = std::make_unique<SysfsFalso>();
        sysfs->fisica(QStringLiteral("wlp2s0"));
        sysfs->marca(QStringLiteral("wlp2s0"), QStringLiteral("wireless"));
        sysfs->fisica(QStringLiteral("enp3s0"));
        // These three are created without the physical entry that wlp2s0 and enp3s0 get, and must
        // exist as the members of the bridges below.
        for (const QString& nome : {QStringLiteral("veth9"), QStringLiteral("veth3"), QStringLiteral("vnet0")})
            sysfs->interface(nome);
        sysfs->ponte(QStringLiteral("docker0"), {QStringLiteral("veth9")});
        sysfs->ponte(QStringLiteral("br-1a2b"), {QStringLiteral("veth3")});
        sysfs->ponte(QStringLiteral("virbr0"), {QStringLiteral("vnet0")});
        // The only bridge with a physical member. The other three hold virtual interfaces alone,
        // and this difference decides whether a bridge may beat the Wi-Fi.
        sysfs->ponte(QStringLiteral("br0"), {QStringLiteral("enp3s0")});
    }

    void escolhaEndereco_data()
    {
        QTest::addColumn<QList<InterfaceRede>>("interfaces");
        QTest::addColumn<QString>("endereco");
        const auto ethernet = TipoInterfaceRede::Ethernet;
        const auto wifi = TipoInterfaceRede::WiFi;
        // The fallback in many rows: a usable Wi-Fi address that is returned only if every
        // Ethernet candidate beside it was rejected. A rejected candidate that slipped through
        // would change the result from 192.168.0.20.
        const InterfaceRede wifiBom = interface(QStringLiteral("wlp2s0"), wifi, {QStringLiteral("192.168.0.20")});

        QTest::newRow("Wi-Fi listada antes da Ethernet")
            << QList<InterfaceRede>{wifiBom, interface(QStringLiteral("enp3s0"), ethernet,
                                                       {QStringLiteral("10.0.0.5"), QStringLiteral("192.168.0.10")})}
            << QStringLiteral("10.0.0.5");
        // Between equal types the earlier one stays, so a later candidate must be strictly better
        // to replace it.
        QTest::newRow("segunda Ethernet não substitui a primeira")
            << QList<InterfaceRede>{interface(QStringLiteral("enp3s0"), ethernet, {QStringLiteral("192.168.0.10")}),
                                    interface(QStringLiteral("enp4s0"), ethernet, {QStringLiteral("192.168.1.10")})}
            << QStringLiteral("192.168.0.10");
        // The system name eth0 and the Ethernet type look ordinary here, so only the readable name
        // can exclude it.
        QTest::newRow("vEthernet (WSL)")
            << QList<InterfaceRede>{interface(QStringLiteral("eth0"), ethernet, {QStringLiteral("172.20.0.1")},
                                              QStringLiteral("vEthernet (WSL)")),
                                    wifiBom}
            << QStringLiteral("192.168.0.20");
        // Cada palavra, em maiúsculas, no nome legível de uma Ethernet que ganharia da Wi-Fi.
        for (const QString& palavra : palavrasInterfaceExcluida())
            QTest::addRow("palavra %s", qPrintable(palavra))
                << QList<InterfaceRede>{interface(QStringLiteral("eth7"), ethernet, {QStringLiteral("10.1.1.1")},
                                                  QStringLiteral("Adaptador ") + palavra.toUpper() + QStringLiteral(" 2")),
                                        wifiBom}
                << QStringLiteral("192.168.0.20");
        // The reverse case: the readable name says nothing, so the exclusion has to look at the
        // system name too.
        QTest::newRow("palavra no nome do sistema")
            << QList<InterfaceRede>{interface(QStringLiteral("tun0"), ethernet, {QStringLiteral("10.8.0.2")},
                                              QStringLiteral("Conexão")),
                                    wifiBom}
            << QStringLiteral("192.168.0.20");
        // Link-local addresses do not count, even when there is nothing else to offer; the result
        // is then null, written as an empty string in this table.
        QTest::newRow("só 169.254")
            << QList<InterfaceRede>{interface(QStringLiteral("enp3s0"), ethernet, {QStringLiteral("169.254.10.20")})}
            << QString();
        // A link-local address rules out itself, not its interface: the search goes on to
        // 192.168.1.2.
        QTest::newRow("169.254 e depois um endereço bom")
            << QList<InterfaceRede>{interface(QStringLiteral("enp3s0"), ethernet,
                                              {QStringLiteral("169.254.1.1"), QStringLiteral("192.168.1.2")})}
            << QStringLiteral("192.168.1.2");
        // The second address is outside the link-local range, so this row shows that IPv6 is
        // passed over as a family.
        QTest::newRow("só IPv6")
            << QList<InterfaceRede>{interface(QStringLiteral("enp3s0"), ethernet,
                                              {QStringLiteral("fe80::1"), QStringLiteral("2001:db8::1")})}
            << QString();
        InterfaceRede loopback = interface(QStringLiteral("lo"), ethernet, {QStringLiteral("127.0.0.1")});
        loopback.loopback = true;
        InterfaceRede enderecoLoopback = interface(QStringLiteral("eth1"), ethernet, {QStringLiteral("127.0.0.2")});
        InterfaceRede desligada = interface(QStringLiteral("eth2"), ethernet, {QStringLiteral("10.0.0.2")});
        desligada.ligada = false;
        InterfaceRede parada = interface(QStringLiteral("eth3"), ethernet, {QStringLiteral("10.0.0.3")});
        parada.rodando = false;
        InterfaceRede pontoAPonto = interface(QStringLiteral("ppp0"), ethernet, {QStringLiteral("10.0.0.4")});
        pontoAPonto.pontoAPonto = true;
        // All five unusable records are typed Ethernet and come before the Wi-Fi, so missing any
        // one of these checks would return its address instead.
        QTest::newRow("loopback, desligada, parada e ponto a ponto passam")
            << QList<InterfaceRede>{loopback, enderecoLoopback, desligada, parada, pontoAPonto, wifiBom}
            << QStringLiteral("192.168.0.20");
        QTest::newRow("contêineres e pontes virtuais não ganham da Wi-Fi")
            << QList<InterfaceRede>{doSysfs(QStringLiteral("docker0"), {QStringLiteral("172.17.0.1")}),
                                    doSysfs(QStringLiteral("br-1a2b"), {QStringLiteral("172.18.0.1")}),
                                    doSysfs(QStringLiteral("veth9"), {QStringLiteral("172.17.0.2")}),
                                    doSysfs(QStringLiteral("virbr0"), {QStringLiteral("192.168.122.1")}),
                                    doSysfs(QStringLiteral("wlp2s0"), {QStringLiteral("192.168.0.20")})}
            << QStringLiteral("192.168.0.20");
        // A bridge port normally carries no address of its own, so enp3s0 is empty and br0 holds
        // 192.168.1.5. The bridge has to rank above the Wi-Fi through its physical member, while
        // docker0, listed first, must not.
        QTest::newRow("br0 sobre enp3s0")
            << QList<InterfaceRede>{doSysfs(QStringLiteral("docker0"), {QStringLiteral("172.17.0.1")}),
                                    doSysfs(QStringLiteral("enp3s0"), {}),
                                    doSysfs(QStringLiteral("br0"), {QStringLiteral("192.168.1.5")}),
                                    doSysfs(QStringLiteral("wlp2s0"), {QStringLiteral("192.168.0.20")})}
            << QStringLiteral("192.168.1.5");
        // eth9 was never added to the tree. Its address is otherwise usable and has no rival, so
        // the empty result comes from the interface being unknown.
        QTest::newRow("interface que o sysfs não conhece")
            << QList<InterfaceRede>{doSysfs(QStringLiteral("eth9"), {QStringLiteral("10.0.0.9")})} << QString();
        QTest::newRow("nenhuma interface") << QList<InterfaceRede>{} << QString();
    }
    void escolhaEndereco()
    {
        QFETCH(QList<InterfaceRede>, interfaces);
        QFETCH(QString, endereco);
        const QHostAddress escolhido = escolherEnderecoRedeLocal(interfaces);
        // A null address is turned into an empty string to match the rows that expect no choice.
        QCOMPARE(escolhido.isNull() ? QString() : escolhido.toString(), endereco);
    }

    void interfacesDaMaquina()
    {
        // Reads the real machine, so only facts that hold for lo on any Linux host are checked.
        const QList<InterfaceRede> interfaces = interfacesRedeSistema();
        bool achouLoopback = false;
        for (const InterfaceRede& i : interfaces) {
            if (i.nome != QLatin1String("lo"))
                continue;
            achouLoopback = true;
            QVERIFY(i.loopback);
            QCOMPARE(i.tipo, TipoInterfaceRede::Outra);
            QVERIFY(i.enderecos.contains(QHostAddress(QStringLiteral("127.0.0.1"))));
        }
        // The skip also leaves the slot, so the check on the chosen address runs only where lo was
        // found.
        if (!achouLoopback)
            QSKIP("máquina sem a interface lo");
        const QHostAddress escolhido = escolherEnderecoRedeLocal(interfaces);
        // A null address passes as well, which is right for a machine with no network besides
        // loopback.
        QVERIFY(!escolhido.isLoopback());
    }

    void formatoLink()
    {
        const QString link = linkPartitura(QHostAddress(QStringLiteral("192.168.0.10")), 8080, chave);
        QCOMPARE(link, QStringLiteral("http://192.168.0.10:8080/partitura?chave=") + chave);
        // The fixed part has 41 characters, up to and including "chave=", and the key adds 64.
        QCOMPARE(link.size(), 105);
        // The highest port number, to show that five digits are written in full.
        QCOMPARE(linkPartitura(QHostAddress(QStringLiteral("10.0.0.5")), 65535, chave),
                 QStringLiteral("http://10.0.0.5:65535/partitura?chave=") + chave);
    }

    void qrCode_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("modulos");
        QTest::addColumn<int>("modulo");
        QTest::addColumn<bool>("lerDeVolta");
        // A QR Code has 17 + 4 × version modules per side, so 41 is version 6. With the margin
        // that makes 49 modules: 6 pixels each give 294, while 7 would give 343 and pass the limit
        // of 300.
        QTest::newRow("link de 105 caracteres")
            << QStringLiteral("http://192.168.0.10:8080/partitura?chave=") + chave << 41 << 6 << true;
        QTest::newRow("versão 1") << QStringLiteral("http://a") << 21 << 10 << true;
        // With 177 + 8 = 185 modules, 2 pixels each would already need 370. This row is not read
        // back, but the pixel comparison still covers it.
        QTest::newRow("versão 40: módulo de 1 pixel") << QString(2331, QLatin1Char('a')) << 177 << 1 << false;
    }
    void qrCode()
    {
        QFETCH(QString, texto);
        QFETCH(int, modulos);
        QFETCH(int, modulo);
        QFETCH(bool, lerDeVolta);
        const QImage imagem = imagemQrCode(texto);
        // Encodes the same text independently as the reference. The correction level must match
        // the one used for the image, since it affects both the size and the pattern.
        const qrcodegen::QrCode codigo =
            qrcodegen::QrCode::encodeText(texto.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        QCOMPARE(codigo.getSize(), modulos);
        QCOMPARE(imagem.format(), QImage::Format_RGB32);
        const int lado = modulo * (modulos + 8);
        QCOMPARE(imagem.size(), QSize(lado, lado));
        QVERIFY(lado <= 300);
        // Cada pixel: preto só dentro de um módulo escuro; a margem de 4 módulos, branca.
        const QRgb preto = qRgb(0, 0, 0);
        const QRgb branco = qRgb(255, 255, 255);
        for (int y = 0; y < lado; ++y) {
            for (int x = 0; x < lado; ++x) {
                // The division rounds down to a module index and the subtraction removes the
                // margin. With 6 pixels per module, x = 23 gives -1 (margin), x = 24 gives 0 and x
                // = 270 gives 41, the right margin.
                const int mx = x / modulo - 4;
                const int my = y / modulo - 4;
                const bool dentro = mx >= 0 && my >= 0 && mx < modulos && my < modulos;
                const bool escuro = dentro && codigo.getModule(mx, my);
                if (imagem.pixel(x, y) != (escuro ? preto : branco))
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) errado").arg(x).arg(y)));
            }
        }
        if (lerDeVolta) {
            QString erro;
            QCOMPARE(lerQrCode(imagem, &erro), texto);
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
        }
    }

    void textoQueNaoCabe()
    {
        // 2331 bytes is the most that version 40 holds at medium correction in byte mode, which
        // the lowercase letters force. One more must give a null image, not an exception from the
        // encoder.
        QVERIFY(!imagemQrCode(QString(2331, QLatin1Char('a'))).isNull());
        QVERIFY(imagemQrCode(QString(2332, QLatin1Char('a'))).isNull());
    }
};

// QImage needs no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(TstLinkRemoto)
#include "tst_link_remoto.moc"
