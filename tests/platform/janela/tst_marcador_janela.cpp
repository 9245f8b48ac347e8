// Canal da marca da janela principal com sockets locais reais: contato e quadro
// entregues, leitura limitada, prazo por conexão e só o mesmo usuário.

#include "platform/janela/MarcadorJanela.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Exercises the channel over which another process contacts the main window and may hand it a file
// path. init() marks a socket path in a new temporary folder. The tests then connect through
// contatarJanelaPrincipal(), or through a bare socket when they need control over the bytes or the
// user. A frame is a header with tag and size followed by UTF-16 text, and the marker reports a
// connection with contatoRecebido and a frame with pedidoRecebido. The tests keep the event loop
// running while they wait for these signals.
Q_DECLARE_METATYPE(PedidoAberturaArquivo)

namespace {

// The terminator is one UTF-16 unit, so two zero bytes: a path of n units takes (n + 1) × 2 bytes.
QByteArray utf16ComZero(const QString& texto)
{
    return textoPedidoUtf16(texto) + QByteArray(2, '\0');
}

// Builds a header alone, so a test can announce a size that does not match what it sends. The tag
// fills bytes 0 to 7 and the size bytes 8 to 11, both little-endian; the buffer starts
// uninitialized, so both writes are needed.
QByteArray cabecalho(quint64 etiqueta, quint32 tamanho)
{
    QByteArray bytes(tamanhoCabecalhoPedido, Qt::Uninitialized);
    qToLittleEndian<quint64>(etiqueta, bytes.data());
    qToLittleEndian<quint32>(tamanho, bytes.data() + 8);
    return bytes;
}

} // namespace

class TstMarcadorJanela : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contatoEQuadro();
    void contatoSemQuadro();
    void semJanela();
    void quadroEmPedacosEUmPorConexao();
    void tamanhoAcimaDoLimiteNaoLeTexto();
    void conexaoParadaCaiNoPrazo();
    void socketSoDoUsuarioESobraRemovida();
    void outroUsuarioRecusado();

private:
    std::unique_ptr<QTemporaryDir> m_pasta;
    std::unique_ptr<MarcadorJanela> m_marcador;
    QString m_caminho;
};

void TstMarcadorJanela::init()
{
    qRegisterMetaType<PedidoAberturaArquivo>();
    m_pasta = std::make_unique<QTemporaryDir>();
    m_caminho = m_pasta->filePath(QStringLiteral("Corvandale.MainWindow.03712125"));
    m_marcador = std::make_unique<MarcadorJanela>();
    QString erro;
    QVERIFY2(m_marcador->marcar(m_caminho, &erro), qPrintable(erro));
}

void TstMarcadorJanela::cleanup()
{
    // The marker goes first, while the folder that holds its socket still exists.
    m_marcador.reset();
    m_pasta.reset();
}

void TstMarcadorJanela::contatoEQuadro()
{
    QSignalSpy contatos(m_marcador.get(), &MarcadorJanela::contatoRecebido);
    QSignalSpy pedidos(m_marcador.get(), &MarcadorJanela::pedidoRecebido);
    const QString caminho = QStringLiteral("/palco/turnê/show.CVDL");
    const QByteArray quadro = montarQuadroPedido(caminho);
    // The path has 22 UTF-16 units, "ê" being one of them, so the text takes 23 × 2 = 46 bytes
    // after the header.
    QCOMPARE(quadro.size(), tamanhoCabecalhoPedido + (caminho.size() + 1) * 2);

    QVERIFY(contatarJanelaPrincipal(m_caminho, quadro, 2000));
    QTRY_COMPARE(pedidos.size(), 1);
    QCOMPARE(contatos.size(), 1);
    const auto pedido = pedidos.at(0).at(0).value<PedidoAberturaArquivo>();
    QCOMPARE(pedido.etiqueta, etiquetaPedidoAbertura);
    QCOMPARE(pedido.tamanho, quint32((caminho.size() + 1) * 2));
    QCOMPARE(pedido.dados, utf16ComZero(caminho));
}

void TstMarcadorJanela::contatoSemQuadro()
{
    QSignalSpy contatos(m_marcador.get(), &MarcadorJanela::contatoRecebido);
    QSignalSpy pedidos(m_marcador.get(), &MarcadorJanela::pedidoRecebido);
    QVERIFY(contatarJanelaPrincipal(m_caminho, QByteArray(), 2000));
    QTRY_COMPARE(contatos.size(), 1);
    // An absent signal cannot be awaited, so the loop runs for 100 ms to give a wrong one time to
    // show up.
    QTest::qWait(100);
    QCOMPARE(pedidos.size(), 0);
}

void TstMarcadorJanela::semJanela()
{
    m_marcador.reset();
    // Destroying the marker also removes its socket file.
    QVERIFY(!QFileInfo::exists(m_caminho));
    QVERIFY(!contatarJanelaPrincipal(m_caminho, montarQuadroPedido(QStringLiteral("/a.cvdl")), 2000));
    // Uma sobra de arquivo comum também não é janela.
    QFile sobra(m_caminho);
    QVERIFY(sobra.open(QIODevice::WriteOnly));
    sobra.close();
    QVERIFY(!contatarJanelaPrincipal(m_caminho, QByteArray(), 2000));
}

void TstMarcadorJanela::quadroEmPedacosEUmPorConexao()
{
    QSignalSpy pedidos(m_marcador.get(), &MarcadorJanela::pedidoRecebido);
    QLocalSocket socket;
    socket.connectToServer(m_caminho);
    QVERIFY(socket.waitForConnected(2000));
    const QByteArray quadro = montarQuadroPedido(QStringLiteral("/a/b.cvdlm"));
    // Cabeçalho partido, texto partido, e um segundo quadro colado ao fim do primeiro.
    for (const QByteArray& pedaco : {quadro.left(5), quadro.mid(5, 10), quadro.mid(15) + quadro}) {
        // The first piece ends inside the tag. The second reaches byte 15, three bytes past the
        // twelve that cabecalho() fills, so it cuts a UTF-16 unit in half.
        socket.write(pedaco);
        QVERIFY(socket.waitForBytesWritten(2000));
        // Runs the event loop so the marker handles this piece by itself; otherwise the pieces
        // could be read together.
        QTest::qWait(30);
    }
    QTRY_COMPARE(pedidos.size(), 1);
    // The marker closes the connection after the first frame. The count is checked again below,
    // when the glued second frame can no longer arrive.
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(pedidos.at(0).at(0).value<PedidoAberturaArquivo>().dados, utf16ComZero(QStringLiteral("/a/b.cvdlm")));
    QCOMPARE(pedidos.size(), 1);
}

void TstMarcadorJanela::tamanhoAcimaDoLimiteNaoLeTexto()
{
    QSignalSpy pedidos(m_marcador.get(), &MarcadorJanela::pedidoRecebido);
    QLocalSocket socket;
    socket.connectToServer(m_caminho);
    QVERIFY(socket.waitForConnected(2000));
    // Two bytes above the limit keep the size even, so only the limit can be the reason for not
    // reading.
    socket.write(cabecalho(etiquetaPedidoAbertura, maximoDadosPedido + 2));
    QVERIFY(socket.waitForBytesWritten(2000));
    // O pedido sai só com o cabeçalho, sem esperar os 64 KiB anunciados.
    QTRY_COMPARE(pedidos.size(), 1);
    const auto pedido = pedidos.at(0).at(0).value<PedidoAberturaArquivo>();
    QCOMPARE(pedido.tamanho, maximoDadosPedido + 2);
    // Null, not just empty, tells that the text was never read; the announced size is still passed
    // on.
    QVERIFY(pedido.dados.isNull());

    // No limite o texto é lido.
    QLocalSocket outro;
    outro.connectToServer(m_caminho);
    QVERIFY(outro.waitForConnected(2000));
    // The limit itself is accepted. The filling has no terminator and still arrives, so the
    // channel hands over the bytes without checking the text.
    outro.write(cabecalho(etiquetaPedidoAbertura, maximoDadosPedido) + QByteArray(int(maximoDadosPedido), 'a'));
    QTRY_COMPARE(pedidos.size(), 2);
    QCOMPARE(pedidos.at(1).at(0).value<PedidoAberturaArquivo>().dados.size(), int(maximoDadosPedido));
}

void TstMarcadorJanela::conexaoParadaCaiNoPrazo()
{
    QSignalSpy pedidos(m_marcador.get(), &MarcadorJanela::pedidoRecebido);
    QLocalSocket socket;
    socket.connectToServer(m_caminho);
    QVERIFY(socket.waitForConnected(2000));
    // Three bytes do not complete the header, so only the deadline can end this connection.
    socket.write(QByteArray("\x4C\x44\x56", 3));
    QVERIFY(socket.waitForBytesWritten(2000));
    // The extra 3000 ms is slack for slow machines; the macro returns as soon as the state
    // matches.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, MarcadorJanela::prazoConexaoMs + 3000);
    QCOMPARE(pedidos.size(), 0);
}

void TstMarcadorJanela::socketSoDoUsuarioESobraRemovida()
{
    struct stat info {};
    // lstat() does not follow links, so the type and mode checked are those of the entry at the
    // path itself.
    QCOMPARE(::lstat(QFile::encodeName(m_caminho).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & (S_IRWXG | S_IRWXO), mode_t(0));
    QCOMPARE(m_marcador->caminho(), m_caminho);

    // A sobra de um dono que morreu não impede marcar de novo.
    m_marcador.reset();
    // A regular file stands for the leftover; marcar() has to replace it and end up with a socket
    // that answers.
    QFile sobra(m_caminho);
    QVERIFY(sobra.open(QIODevice::WriteOnly));
    sobra.close();
    MarcadorJanela novo;
    QVERIFY(novo.marcar(m_caminho));
    QVERIFY(contatarJanelaPrincipal(m_caminho, QByteArray(), 2000));
}

void TstMarcadorJanela::outroUsuarioRecusado()
{
    // Only root can take on another user's identity in the child.
    if (::geteuid() != 0)
        QSKIP("trocar de usuário num processo filho pede root");
    // Abre o socket para todos: o que barra é a conferência das credenciais.
    QVERIFY(::chmod(QFile::encodeName(m_caminho).constData(), 0777) == 0);
    // QTemporaryDir creates the folder for its owner only, so without this the child could not
    // reach the socket and connect() would fail first.
    QVERIFY(::chmod(QFile::encodeName(m_pasta->path()).constData(), 0755) == 0);
    QSignalSpy contatos(m_marcador.get(), &MarcadorJanela::contatoRecebido);
    QSignalSpy pedidos(m_marcador.get(), &MarcadorJanela::pedidoRecebido);

    // The frame and the address are prepared before fork(), because the child must not allocate
    // memory.
    const QByteArray quadro = montarQuadroPedido(QStringLiteral("/a.cvdl"));
    const QByteArray caminho = QFile::encodeName(m_caminho);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    // Strictly smaller leaves room for the final zero, which the {} initialization already put
    // there.
    QVERIFY(size_t(caminho.size()) < sizeof(endereco.sun_path));
    memcpy(endereco.sun_path, caminho.constData(), size_t(caminho.size()));

    const pid_t filho = ::fork();
    // The group changes before the user: once root is given up, setgid() would no longer be
    // allowed.
    if (filho == 0) {
        // Só chamadas seguras depois do fork.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Each failing step has its own exit code, 3 for identity, 4 for connection and 5 for
        // writing, so the comparison with 0 below shows where the child stopped.
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof(endereco)) != 0)
            ::_exit(4);
        if (::write(fd, quadro.constData(), size_t(quadro.size())) != quadro.size())
            ::_exit(5);
        ::close(fd);
        ::_exit(0);
    }
    QVERIFY(filho > 0);
    int estado = 0;
    QCOMPARE(::waitpid(filho, &estado, 0), filho);
    QVERIFY(WIFEXITED(estado));
    // Zero means that the other user did connect and write the whole frame, so the silence that
    // follows comes from the marker and not from a failed connection.
    QCOMPARE(WEXITSTATUS(estado), 0);
    // Lets the marker process the connection before the counts are read; without it they would be
    // zero in any case.
    QTest::qWait(300);
    QCOMPARE(contatos.size(), 0);
    QCOMPARE(pedidos.size(), 0);

    // O mesmo usuário, pelo mesmo socket, passa.
    QVERIFY(contatarJanelaPrincipal(m_caminho, quadro, 2000));
    // Shows that the socket still works and that the same frame is accepted, so the refusal
    // depended on the user.
    QTRY_COMPARE(pedidos.size(), 1);
}

QTEST_GUILESS_MAIN(TstMarcadorJanela)
#include "tst_marcador_janela.moc"
