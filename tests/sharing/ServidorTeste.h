/*
 * Runs a real ServidorPartitura on a separate thread and talks to it over loopback sockets.
 * ServidorTeste hands its calls to that thread through executar and blocks until they finish, so
 * results can be read without locks. The HTTP helpers need just a port: getHttp and postApontar
 * build request bytes, trocarHttp sends them and collects the answer, and interpretarResposta
 * splits it up. trocarHttp reads until the server closes, so a connection left open costs the
 * whole time limit.
 */
#pragma once
// O servidor da partitura na sua própria thread "PartituraRede", escutando em
// 127.0.0.1 numa porta escolhida pelo sistema, e um cliente HTTP cru de QTcpSocket.
#include "sharing/ServidorPartitura.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QList>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <type_traits>

class ServidorTeste
{
public:
    ServidorTeste()
    {
        servidor = new ServidorPartitura;
        servidor->definirEnderecoEscuta(QHostAddress::LocalHost);
        // The server has no parent, which moveToThread requires. Tying deleteLater to finished
        // destroys it on its own thread.
        servidor->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, servidor, &QObject::deleteLater);
        thread.setObjectName(QStringLiteral("PartituraRede"));
        thread.start();
    }
    ~ServidorTeste()
    {
        ServidorPartitura* s = servidor;
        // The server is stopped while its event loop still runs; after quit, a blocking call would
        // wait forever. thread.wait is needed because destroying a running QThread aborts the
        // program.
        QMetaObject::invokeMethod(s, [s] { s->pararServidor(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    // Roda `f` na thread do servidor e espera, como as chamadas bloqueantes do controlador.
    template <typename F>
    auto executar(F f)
    {
        using R = std::invoke_result_t<F, ServidorPartitura&>;
        ServidorPartitura* s = servidor;
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(s, [s, &f] { f(*s); }, Qt::BlockingQueuedConnection);
        } else {
            // R must be default constructible. Capturing locals by reference works because the
            // caller stays blocked; calling executar from the server's own thread would deadlock.
            R resultado{};
            QMetaObject::invokeMethod(s, [s, &f, &resultado] { resultado = f(*s); }, Qt::BlockingQueuedConnection);
            return resultado;
        }
    }

    bool iniciar(const QString& chave, quint16 portaPedida = 0)
    {
        QString erro;
        const bool ok = executar([&](ServidorPartitura& s) { return s.iniciarServidor(portaPedida, chave, erro); });
        // With portaPedida 0 the system picks the port, so the real one is read back. A failed
        // start leaves 0.
        porta = ok ? executar([](ServidorPartitura& s) { return s.portaEscuta(); }) : 0;
        return ok;
    }

    void carregar(const QString& caminho, const QString& musica, const QString& tom, int pagina = 0,
                  double posicao = 0.0)
    {
        executar([&](ServidorPartitura& s) { s.carregarPartituraCompartilhada(caminho, musica, tom, pagina, posicao); });
    }

    QString versao() { return executar([](ServidorPartitura& s) { return s.versao(); }); }
    int renderizacoes() { return executar([](ServidorPartitura& s) { return s.quantidadeRenderizacoes(); }); }
    int conexoes() { return executar([](ServidorPartitura& s) { return s.quantidadeConexoes(); }); }

    QThread thread;
    ServidorPartitura* servidor = nullptr;   // vive na thread; apagado quando ela termina
    quint16 porta = 0;
};

struct RespostaHttp
{
    bool respondeu = false;      // chegou algum byte
    bool fechou = false;         // o servidor fechou a conexão
    QByteArray bruta;
    int codigo = 0;
    QList<QByteArray> cabecalhos;   // linhas depois da de estado, sem CR LF
    QByteArray corpo;

    QByteArray cabecalho(const QByteArray& nome) const
    {
        // The colon is part of the comparison, so "Content" does not match "Content-Type". The
        // first match wins.
        for (const QByteArray& linha : cabecalhos)
            if (linha.toLower().startsWith(nome.toLower() + ':'))
                return linha.mid(nome.size() + 1).trimmed();
        return {};
    }
};

inline RespostaHttp interpretarResposta(const QByteArray& bruta)
{
    RespostaHttp r;
    r.bruta = bruta;
    r.respondeu = !bruta.isEmpty();
    const qsizetype fim = bruta.indexOf("\r\n\r\n");
    // Without the blank line the headers are incomplete: codigo stays 0 and the bytes are
    // available in bruta alone.
    if (fim < 0)
        return r;
    QList<QByteArray> linhas = bruta.left(fim).split('\n');
    for (QByteArray& linha : linhas)
        linha = linha.trimmed();
    // "HTTP/1.1 403 Forbidden" gives 403; value yields an empty text for a missing part, so a
    // malformed line gives 0.
    r.codigo = linhas.value(0).split(' ').value(1).toInt();
    r.cabecalhos = linhas.mid(1);
    r.corpo = bruta.mid(fim + 4);
    return r;
}

// Manda os pedaços com uma pausa entre eles e lê até o servidor fechar ou `limiteMs`.
inline RespostaHttp trocarHttp(quint16 porta, const QList<QByteArray>& pedacos, int limiteMs = 5000,
                               int pausaMs = 60)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress::LocalHost, porta);
    if (!socket.waitForConnected(3000))
        return {};
    for (qsizetype i = 0; i < pedacos.size(); ++i) {
        if (i > 0)
            QTest::qWait(pausaMs);
        socket.write(pedacos.at(i));
        socket.waitForBytesWritten(3000);
    }
    QByteArray bruta;
    QElapsedTimer relogio;
    relogio.start();
    bool fechou = false;
    while (relogio.elapsed() < limiteMs) {
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            fechou = true;
            break;
        }
        // Waits in slices of 1 to 100 ms: with 4950 of 5000 ms gone, it waits at most 50. The
        // lower bound keeps a negative value, which means no limit, out of the call.
        socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, std::min<qint64>(100, limiteMs - relogio.elapsed()))));
        bruta += socket.readAll();
    }
    // Picks up bytes still buffered when the loop ended.
    bruta += socket.readAll();
    RespostaHttp r = interpretarResposta(bruta);
    r.fechou = fechou;
    return r;
}

inline RespostaHttp getHttp(quint16 porta, const QByteArray& alvo, const QByteArray& metodo = "GET")
{
    return trocarHttp(porta, {metodo + ' ' + alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
}

// Content-Length is counted from corpo, and each line in cabecalhosExtras must bring its own CR
// LF.
inline QByteArray postApontar(const QString& chave, const QByteArray& corpo,
                              const QByteArray& cabecalhosExtras = "Content-Type: application/json\r\n")
{
    return "POST /partitura/apontar?chave=" + chave.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           + cabecalhosExtras + "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
}
