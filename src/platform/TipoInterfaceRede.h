#pragma once
// Classificação de uma interface de rede pelo que o kernel mostra em
// <raiz>/<nome> (por padrão /sys/class/net). O Qt dá tipo Ethernet a todo
// dispositivo com quadros Ethernet, inclusive pontes de contêiner, veth e
// máquinas virtuais; só o sysfs diz se há uma placa de verdade por trás.
// Thread: qualquer uma; só lê o sistema de arquivos.
#include <QString>

enum class TipoInterfaceRede {
    Outra,      // virtual, túnel, ponte sem porta física: nunca vai no link
    Ethernet,
    WiFi,
};

// Marcas: "wireless" ou "phy80211" = Wi-Fi; o vínculo "device" = placa física
// (Ethernet); "bridge" = Ethernet só quando uma porta listada em "brif" é física.
TipoInterfaceRede classificarInterfaceRede(const QString& nome,
                                           const QString& raiz = QStringLiteral("/sys/class/net"));
