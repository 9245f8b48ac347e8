#pragma once
// Escolha do endereço IPv4 da máquina na rede local para o link do Remoto e o
// formato do link. A escolha é uma função pura sobre a lista de interfaces, para
// que os testes deem a sua; interfacesRedeSistema lê a da máquina.
#include "platform/TipoInterfaceRede.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

struct InterfaceRede
{
    QString nome;
    QString nomeLegivel;
    bool ligada = false;        // up
    bool rodando = false;       // running
    bool loopback = false;
    bool pontoAPonto = false;
    TipoInterfaceRede tipo = TipoInterfaceRede::Outra;
    QList<QHostAddress> enderecos;   // na ordem em que o sistema os lista
};

// Palavras que, no nome ou na descrição, excluem uma interface virtual, de VPN ou túnel.
const QStringList& palavrasInterfaceExcluida();

// As interfaces da máquina na ordem do sistema, com o tipo dado pelo sysfs em `raiz`.
QList<InterfaceRede> interfacesRedeSistema(const QString& raiz = QStringLiteral("/sys/class/net"));

// O primeiro endereço do tipo mais alto (Ethernet 2, Wi-Fi 1); nulo se nenhum serve.
QHostAddress escolherEnderecoRedeLocal(const QList<InterfaceRede>& interfaces);

QString linkPartitura(const QHostAddress& endereco, quint16 porta, const QString& chave);
