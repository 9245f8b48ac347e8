/*
 * Reads the machine's network interfaces into plain records and picks from such a list the IPv4
 * address to put in the link. Interfaces that are down, virtual or of another kind are passed
 * over, then wired comes before Wi-Fi and the first address found wins within a kind. When nothing
 * suits, the result is null, which the caller has to test before it builds a link.
 */
#include "sharing/EnderecoRedeLocal.h"

#include <QNetworkInterface>

const QStringList& palavrasInterfaceExcluida()
{
    // Must stay in lower case, because the text searched has been case-folded. A word matches
    // anywhere, so tun also excludes tun0.
    static const QStringList palavras{
        QStringLiteral("vethernet"), QStringLiteral("virtual"),   QStringLiteral("hyper-v"),
        QStringLiteral("wsl"),       QStringLiteral("vmware"),    QStringLiteral("docker"),
        QStringLiteral("vpn"),       QStringLiteral("tap-"),      QStringLiteral("tun"),
        QStringLiteral("wireguard"), QStringLiteral("tailscale"), QStringLiteral("zerotier"),
        QStringLiteral("hamachi"),
    };
    return palavras;
}

QList<InterfaceRede> interfacesRedeSistema(const QString& raiz)
{
    QList<InterfaceRede> lista;
    const QList<QNetworkInterface> todas = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& sistema : todas) {
        InterfaceRede interface;
        interface.nome = sistema.name();
        interface.nomeLegivel = sistema.humanReadableName();
        const QNetworkInterface::InterfaceFlags marcas = sistema.flags();
        interface.ligada = marcas.testFlag(QNetworkInterface::IsUp);
        interface.rodando = marcas.testFlag(QNetworkInterface::IsRunning);
        interface.loopback = marcas.testFlag(QNetworkInterface::IsLoopBack);
        interface.pontoAPonto = marcas.testFlag(QNetworkInterface::IsPointToPoint);
        interface.tipo = classificarInterfaceRede(sistema.name(), raiz);
        const QList<QNetworkAddressEntry> entradas = sistema.addressEntries();
        for (const QNetworkAddressEntry& entrada : entradas)
            interface.enderecos.append(entrada.ip());
        lista.append(interface);
    }
    return lista;
}

QHostAddress escolherEnderecoRedeLocal(const QList<InterfaceRede>& interfaces)
{
    // Addresses of this range are self-assigned when no DHCP server answers, so other devices
    // usually cannot reach them.
    const QPair<QHostAddress, int> linkLocal = QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16"));
    QHostAddress escolhido;
    int postoEscolhido = 0;
    for (const InterfaceRede& interface : interfaces) {
        // Both flags are needed: with the cable unplugged an interface can be up without running.
        if (!interface.ligada || !interface.rodando || interface.loopback || interface.pontoAPonto
            || interface.tipo == TipoInterfaceRede::Outra)
            continue;
        // The two names are searched together because the telling word may be in only one of them.
        const QString texto = (interface.nome + QLatin1Char(' ') + interface.nomeLegivel).toCaseFolded();
        bool excluida = false;
        for (const QString& palavra : palavrasInterfaceExcluida())
            excluida = excluida || texto.contains(palavra);
        if (excluida)
            continue;
        // With Wi-Fi listed first and two Ethernet interfaces after it, the choice goes from Wi-Fi
        // (1) to the first Ethernet (2) and stays there.
        const int posto = interface.tipo == TipoInterfaceRede::Ethernet ? 2 : 1;
        for (const QHostAddress& endereco : interface.enderecos) {
            if (endereco.protocol() != QAbstractSocket::IPv4Protocol || endereco.isLoopback() || endereco.isNull()
                || endereco.isInSubnet(linkLocal))
                continue;
            // Um endereço posterior só substitui o escolhido com posto maior.
            if (posto > postoEscolhido) {
                escolhido = endereco;
                postoEscolhido = posto;
            }
        }
    }
    return escolhido;
}

QString linkPartitura(const QHostAddress& endereco, quint16 porta, const QString& chave)
{
    // Giving arg all the texts at once replaces the markers in one pass, so nothing inside an
    // argument is taken for a marker.
    return QStringLiteral("http://%1:%2/partitura?chave=%3")
        .arg(endereco.toString(), QString::number(porta), chave);
}
