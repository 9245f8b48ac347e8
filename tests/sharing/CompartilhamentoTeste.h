#pragma once
// O controlador do compartilhamento nos testes: escutando só em 127.0.0.1, com as
// caixas de aviso registradas em vez de abertas, e ajudantes de porta e HTTP.
#include "ServidorTeste.h"

#include "sharing/CompartilhamentoPartitura.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include <memory>

struct AvisoRegistrado
{
    QPointer<QWidget> pai;
    bool semPai = false;
    QString titulo;
    QString texto;
};

// Feito antes de qualquer evento, para valer já na partida automática.
inline std::unique_ptr<CompartilhamentoPartitura> novoCompartilhamento(QList<AvisoRegistrado>& avisos)
{
    auto c = std::make_unique<CompartilhamentoPartitura>();
    c->definirEnderecoEscuta(QHostAddress::LocalHost);
    c->definirFuncaoAviso([&avisos](QWidget* pai, const QString& titulo, const QString& texto) {
        avisos.append({pai, pai == nullptr, titulo, texto});
    });
    return c;
}

// Uma porta que estava livre em 127.0.0.1 agora há pouco.
inline quint16 portaLivre()
{
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost, 0);
    return servidor.serverPort();
}

inline bool ninguemEscuta(quint16 porta)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress::LocalHost, porta);
    return !socket.waitForConnected(1000);
}

inline RespostaHttp pedirEstado(quint16 porta, const QString& chave)
{
    return getHttp(porta, "/partitura/estado?chave=" + chave.toLatin1());
}

inline QJsonObject estadoJson(quint16 porta, const QString& chave)
{
    return QJsonDocument::fromJson(pedirEstado(porta, chave).corpo).object();
}
