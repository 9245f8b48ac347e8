/*
 * Runs a local server that receives frames from later copies, and holds the client call that sends
 * them. marcar opens the server, aceitarConexoes filters connections by user and gives each
 * accepted one a deadline, and lerConexao waits for the whole frame before emitting
 * pedidoRecebido. contatoRecebido goes out on acceptance, so a contact that sends no frame still
 * counts.
 */
#include "platform/janela/MarcadorJanela.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Só o mesmo usuário entrega pedidos: as credenciais do outro lado vêm do kernel.
bool mesmoUsuario(const QLocalSocket* socket)
{
    ucred credenciais{};
    socklen_t tamanho = sizeof(credenciais);
    const auto descritor = static_cast<int>(socket->socketDescriptor());
    // A failed lookup counts as another user, so the connection is refused.
    if (descritor < 0 || ::getsockopt(descritor, SOL_SOCKET, SO_PEERCRED, &credenciais, &tamanho) != 0)
        return false;
    return credenciais.uid == ::geteuid();
}

} // namespace

MarcadorJanela::MarcadorJanela(QObject* parent)
    : QObject(parent)
{
}

MarcadorJanela::~MarcadorJanela() = default;

QString MarcadorJanela::caminhoPadrao()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
           + QStringLiteral("/Corvandale.MainWindow.03712125");
}

bool MarcadorJanela::marcar(const QString& caminho, QString* erro)
{
    // A second call replaces the server, and the old listener closes before the new one takes the
    // path.
    delete m_servidor;
    m_servidor = new QLocalServer(this);
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
    // listen fails while a socket file still sits at the path, so a leftover must go first.
    QLocalServer::removeServer(caminho);
    if (!m_servidor->listen(caminho)) {
        // The text has to be copied out before the server that holds it is deleted.
        if (erro)
            *erro = m_servidor->errorString();
        delete m_servidor;
        m_servidor = nullptr;
        return false;
    }
    connect(m_servidor, &QLocalServer::newConnection, this, &MarcadorJanela::aceitarConexoes);
    return true;
}

QString MarcadorJanela::caminho() const
{
    return m_servidor ? m_servidor->fullServerName() : QString();
}

void MarcadorJanela::aceitarConexoes()
{
    while (QLocalSocket* socket = m_servidor->nextPendingConnection()) {
        if (!mesmoUsuario(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Uma conexão que não termina o quadro no prazo é derrubada.
        auto* prazo = new QTimer(socket);
        // The timer is a child of the socket and dies with it, so the timeout cannot reach a
        // deleted socket.
        prazo->setSingleShot(true);
        connect(prazo, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Leitura limitada: o resto fica no kernel e nunca é pedido.
        socket->setReadBufferSize(tamanhoCabecalhoPedido + maximoDadosPedido);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { lerConexao(socket); });
        prazo->start(prazoConexaoMs);
        // Emitted before any byte is read, so the contact precedes the request of the same
        // connection.
        emit contatoRecebido();
        // O quadro pode ter chegado junto com a conexão.
        if (socket->bytesAvailable() > 0)
            lerConexao(socket);
    }
}

void MarcadorJanela::lerConexao(QLocalSocket* socket)
{
    // Um quadro por conexão; o que vier depois dele não é lido.
    if (socket->property("quadroLido").toBool() || socket->bytesAvailable() < tamanhoCabecalhoPedido)
        return;
    char cabecalho[tamanhoCabecalhoPedido];
    // peek leaves the header buffered: if the body is still incomplete, the next readyRead parses
    // the frame again from its start.
    socket->peek(cabecalho, tamanhoCabecalhoPedido);
    PedidoAberturaArquivo pedido = lerCabecalhoPedido(cabecalho);
    // Above the limit the request goes out as soon as the header is in, with dados left null.
    const bool leDados = pedido.tamanho <= maximoDadosPedido;
    if (leDados && socket->bytesAvailable() < tamanhoCabecalhoPedido + static_cast<qint64>(pedido.tamanho))
        return;
    socket->read(tamanhoCabecalhoPedido);
    if (leDados) {
        pedido.dados = socket->read(pedido.tamanho);
        // Null is reserved for text that was not read, so a size of 0 must yield an empty,
        // non-null array.
        if (pedido.dados.isNull())
            pedido.dados = QByteArray("", 0);
    }
    socket->setProperty("quadroLido", true);
    socket->disconnectFromServer();
    emit pedidoRecebido(pedido);
}

bool contatarJanelaPrincipal(const QString& caminho, const QByteArray& quadro, int prazoMs)
{
    // Connecting, writing and closing share this deadline: if connecting takes 300 of 1000 ms, 700
    // remain for the rest.
    const QDeadlineTimer prazo(prazoMs);
    QLocalSocket socket;
    socket.connectToServer(caminho);
    if (!socket.waitForConnected(static_cast<int>(prazo.remainingTime())))
        return false;
    if (!quadro.isEmpty()) {
        socket.write(quadro);
        while (socket.bytesToWrite() > 0 && !prazo.hasExpired())
            if (!socket.waitForBytesWritten(static_cast<int>(prazo.remainingTime())))
                break;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState && !prazo.hasExpired())
        socket.waitForDisconnected(static_cast<int>(prazo.remainingTime()));
    // True means that a window answered, even when the deadline cut the write short.
    return true;
}
