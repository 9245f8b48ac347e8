#include "platform/TipoInterfaceRede.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Um vínculo do sysfs cujo alvo sumiu ainda marca a interface.
bool existe(const QString& caminho)
{
    const QFileInfo info(caminho);
    return info.exists() || info.isSymLink();
}

bool fisica(const QDir& pasta)
{
    return existe(pasta.filePath(QStringLiteral("device")));
}

} // namespace

TipoInterfaceRede classificarInterfaceRede(const QString& nome, const QString& raiz)
{
    const QDir raizClasse(raiz);
    const QDir pasta(raizClasse.filePath(nome));
    if (nome.isEmpty() || !pasta.exists())
        return TipoInterfaceRede::Outra;
    if (existe(pasta.filePath(QStringLiteral("wireless"))) || existe(pasta.filePath(QStringLiteral("phy80211"))))
        return TipoInterfaceRede::WiFi;
    if (fisica(pasta))
        return TipoInterfaceRede::Ethernet;
    if (existe(pasta.filePath(QStringLiteral("bridge")))) {
        // docker0, br-*, virbr0 só juntam veth e tap; br0 sobre a placa alcança a rede.
        const QDir portas(pasta.filePath(QStringLiteral("brif")));
        const QStringList nomes = portas.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& porta : nomes)
            if (fisica(QDir(raizClasse.filePath(porta))))
                return TipoInterfaceRede::Ethernet;
    }
    return TipoInterfaceRede::Outra;
}
