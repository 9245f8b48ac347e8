// Servidor da partitura com 32 clientes de loopback (cada um conecta, pede,
// lê até o servidor fechar e conecta de novo): pedidos de estado por segundo e
// latência da página já em cache; e o custo a frio de uma página A4 de partitura,
// renderização e PNG medidos à parte, direto e pela rota.
#include "sharing/PaginaPartitura.h"
#include "sharing/ServidorPartitura.h"

#include "sharing/PdfTeste.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QPdfDocument>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The total is shared out by carga: 32 clients over 4 threads give 8 sockets per thread.
constexpr int clientes = 32;
constexpr int threadsClientes = 4;
// This is the window of each load run. It is checked only when a connection ends, so requests
// already open at the deadline still finish and are counted.
constexpr int duracaoMs = 2000;
const QString chave = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Página A4 de partitura: título e letra em Helvetica, 10 sistemas de pauta com
// claves esboçadas, barras de compasso, cabeças de nota, hastes, colchetes e ligaduras.
PaginaPdfTeste paginaPartituraA4(int semente)
{
    PaginaPdfTeste p;
    p.largura = 595.276;
    p.altura = 841.89;
    p.recursos = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    QByteArray c = "BT /F1 20 Tf 190 800 Td (Partitura de ensaio) Tj ET\nBT /F1 9 Tf 40 780 Td (Moderato, 92 BPM) Tj ET\n";
    // Seeds 0 to 3 give four different pages that are identical on every run. The state must not
    // be zero, because the shifts and XORs in sorteio would then return zero forever.
    quint32 estado = 2463534242u + static_cast<quint32>(semente);
    // Advances the shared state by one xorshift step and reduces it to 0..n-1, so sorteio(13)
    // yields 0 to 12.
    const auto sorteio = [&estado](int n) {
        estado ^= estado << 13;
        estado ^= estado >> 17;
        estado ^= estado << 5;
        return static_cast<int>(estado % static_cast<quint32>(n));
    };
    // Fixed notation with two decimals: PDF content streams do not accept numbers with an
    // exponent.
    const auto num = [](double v) { return QByteArray::number(v, 'f', 2); };
    for (int sistema = 0; sistema < 10; ++sistema) {
        // PDF y grows upwards, so the systems go down the page from 740 to 740 - 9 * 72 = 92.
        const double base = 740.0 - sistema * 72.0;
        c += "0.6 w 0 0 0 RG\n";
        for (int linha = 0; linha < 5; ++linha)
            c += "40 " + num(base + linha * 7) + " m 555 " + num(base + linha * 7) + " l S\n";
        // Five barlines bound four bars, from x = 70 to 70 + 4 * 121.25 = 555, where the staff
        // lines end. The height of 28 is the four gaps of 7 between the lines.
        for (int barra = 0; barra <= 4; ++barra) {
            const double x = 70 + barra * 121.25;
            c += num(x) + ' ' + num(base) + " m " + num(x) + ' ' + num(base + 28) + " l S\n";
        }
        // Clave esboçada: uma curva fechada sobre a pauta.
        c += "1.2 w 52 " + num(base - 6) + " m 40 " + num(base + 10) + " 62 " + num(base + 30) + " 56 "
             + num(base + 40) + " c 48 " + num(base + 26) + " 64 " + num(base + 8) + " 54 " + num(base + 2) + " c S\n";
        double anteriorX = 0, anteriorY = 0;
        for (int nota = 0; nota < 32; ++nota) {
            // The integer division adds 4 points after every eight notes: note 7 sits at 182.2,
            // note 8 at 200.8, and the last one at 544.6, still inside the staff.
            const double x = 80 + nota * 14.6 + (nota / 8) * 4;
            // Steps of 3.5 are half the gap between lines, so heads land on lines or in spaces,
            // from base - 7 to base + 35.
            const double y = base - 7 + sorteio(13) * 3.5;
            // Cabeça elíptica por quatro Béziers, cheia.
            const double rx = 3.6, ry = 2.6, k = 0.5523;
            // k places the control points so that each cubic curve approximates a quarter of an
            // ellipse. The path starts at the right edge, goes over the top and returns to the
            // same point, so that f fills a closed shape.
            c += num(x + rx) + ' ' + num(y) + " m " + num(x + rx) + ' ' + num(y + k * ry) + ' ' + num(x + k * rx) + ' '
                 + num(y + ry) + ' ' + num(x) + ' ' + num(y + ry) + " c " + num(x - k * rx) + ' ' + num(y + ry) + ' '
                 + num(x - rx) + ' ' + num(y + k * ry) + ' ' + num(x - rx) + ' ' + num(y) + " c " + num(x - rx) + ' '
                 + num(y - k * ry) + ' ' + num(x - k * rx) + ' ' + num(y - ry) + ' ' + num(x) + ' ' + num(y - ry) + " c "
                 + num(x + k * rx) + ' ' + num(y - ry) + ' ' + num(x + rx) + ' ' + num(y - k * ry) + ' ' + num(x + rx)
                 + ' ' + num(y) + " c f\n";
            c += "0.8 w " + num(x + rx - 0.4) + ' ' + num(y) + " m " + num(x + rx - 0.4) + ' ' + num(y + 24) + " l S\n";
            // An odd note is joined to the one before it, whose position is still in anteriorX and
            // anteriorY because they are updated only at the end of the loop.
            if (nota % 2 == 1)   // colchete ligando o par de colcheias
                c += "3 w " + num(anteriorX + rx - 0.4) + ' ' + num(anteriorY + 23) + " m " + num(x + rx - 0.4) + ' '
                     + num(y + 23) + " l S\n";
            if (nota % 8 == 7)   // ligadura sobre o compasso
                c += "0.7 w " + num(x - 100) + ' ' + num(base + 40) + " m " + num(x - 66) + ' ' + num(base + 50) + ' '
                     + num(x - 34) + ' ' + num(base + 50) + ' ' + num(x) + ' ' + num(base + 40) + " c S\n";
            anteriorX = x;
            anteriorY = y;
        }
        c += "BT /F1 8 Tf 80 " + num(base - 18) + " Td (can - ta o co - ro na noi - te cla - ra, sol - ta a voz) Tj ET\n";
    }
    p.conteudo = c;
    return p;
}

// Totals of one group, or of several added up by carga. Only 200 replies add a latency, so
// latenciasNs holds exactly respostas entries, in order of completion.
struct Resultado
{
    qint64 respostas = 0;
    qint64 recusadas = 0;   // fechadas sem resposta (33ª conexão)
    // Something arrived, but it does not start with a 200 status line.
    qint64 erros = 0;
    std::vector<qint64> latenciasNs;
};

// Clientes de uma thread: cada conexão pede, lê até o fechamento e recomeça.
class GrupoClientes : public QObject
{
public:
    // Runs in the creating thread, before moveToThread, so it opens no socket: sockets must be
    // born in the thread that will serve them.
    GrupoClientes(quint16 porta, QByteArray pedido, int quantos)
        : porta(porta), pedido(std::move(pedido)), quantos(quantos)
    {
        // Room set aside up front keeps reallocations out of the measured period.
        resultado.latenciasNs.reserve(200000);
    }

    // Must run in the group's own thread, because the sockets are created as its children. ativos
    // is set before the first connection, since each client that ends decrements it.
    void iniciar()
    {
        prazo.start();
        ativos = quantos;
        for (int i = 0; i < quantos; ++i)
            conectar();
    }

    Resultado resultado;

private:
    // One full connection. The clock, the buffer and the flag are shared by the handlers through
    // shared_ptr, as they must outlive this call; fim classifies the reply and starts the next
    // connection, which keeps the number of clients constant until the deadline.
    void conectar()
    {
        auto* socket = new QTcpSocket(this);
        socket->setProxy(QNetworkProxy::NoProxy);
        auto inicio = std::make_shared<QElapsedTimer>();
        auto resposta = std::make_shared<QByteArray>();
        // A socket can report both an error and a disconnection. Without this flag the connection
        // would be counted twice and would start two successors.
        auto terminou = std::make_shared<bool>(false);
        const auto fim = [this, socket, inicio, resposta, terminou] {
            if (*terminou)
                return;
            *terminou = true;
            *resposta += socket->readAll();
            if (resposta->startsWith("HTTP/1.1 200 ")) {
                ++resultado.respostas;
                resultado.latenciasNs.push_back(inicio->nsecsElapsed());
            } else if (resposta->isEmpty()) {
                ++resultado.recusadas;
            } else {
                ++resultado.erros;
            }
            // fim runs inside a signal of this very socket, so deletion has to wait for the event
            // loop.
            socket->deleteLater();
            // Past the deadline each client retires instead of reconnecting. The last one ends the
            // thread's event loop, which releases the wait in carga.
            if (prazo.elapsed() < duracaoMs)
                conectar();
            else if (--ativos == 0)
                thread()->quit();
        };
        connect(socket, &QTcpSocket::connected, socket, [this, socket] { socket->write(pedido); });
        connect(socket, &QTcpSocket::readyRead, socket, [socket, resposta] { *resposta += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, fim);
        // The server closing the connection is the normal end of a reply, and disconnected handles
        // it. Other errors, such as a refused connection, may never emit disconnected, so they
        // finish here.
        connect(socket, &QTcpSocket::errorOccurred, this, [socket, fim](QAbstractSocket::SocketError erro) {
            if (erro != QAbstractSocket::RemoteHostClosedError || socket->state() == QAbstractSocket::UnconnectedState)
                fim();
        });
        // Started before connecting, so the latency covers the TCP connection, the request and the
        // whole reply up to the close.
        inicio->start();
        socket->connectToHost(QHostAddress::LocalHost, porta);
    }

    quint16 porta;
    QByteArray pedido;
    int quantos;
    int ativos = 0;
    QElapsedTimer prazo;
};

// Runs one group per thread and adds up their results. With 32 clients it makes 4 groups of 8;
// with 3, the minimum of one per thread makes 3 groups of 1.
Resultado carga(quint16 porta, const QByteArray& pedido, int totalClientes)
{
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<GrupoClientes*> grupos;
    const int porThread = std::max(1, totalClientes / threadsClientes);
    for (int t = 0; t < totalClientes / porThread; ++t) {
        threads.push_back(std::make_unique<QThread>());
        auto* grupo = new GrupoClientes(porta, pedido, porThread);
        grupo->moveToThread(threads.back().get());
        grupos.push_back(grupo);
        // With grupo as context, the lambda runs in the thread grupo was moved to, as iniciar
        // requires.
        QObject::connect(threads.back().get(), &QThread::started, grupo, [grupo] { grupo->iniciar(); });
        threads.back()->start();
    }
    Resultado total;
    for (size_t t = 0; t < threads.size(); ++t) {
        // Only after the thread has ended are its results read and its group deleted, so no lock
        // is needed.
        threads[t]->wait();
        total.respostas += grupos[t]->resultado.respostas;
        total.recusadas += grupos[t]->resultado.recusadas;
        total.erros += grupos[t]->resultado.erros;
        total.latenciasNs.insert(total.latenciasNs.end(), grupos[t]->resultado.latenciasNs.begin(),
                                 grupos[t]->resultado.latenciasNs.end());
        delete grupos[t];
    }
    return total;
}

double percentilMs(std::vector<qint64> valores, double p)
{
    if (valores.empty())
        return 0.0;
    std::sort(valores.begin(), valores.end());
    const size_t i = std::min(valores.size() - 1, static_cast<size_t>(std::ceil(p * valores.size())) - 1);
    return valores[i] / 1e6;
}

void imprimirCarga(const char* nome, const Resultado& r)
{
    std::printf("%s: %.0f pedidos/s, latência p50 %.2f ms, p99 %.2f ms, máx %.2f ms (%lld respostas, %lld recusadas, "
                "%lld erros)\n",
                nome, r.respostas * 1000.0 / duracaoMs, percentilMs(r.latenciasNs, 0.50), percentilMs(r.latenciasNs, 0.99),
                percentilMs(r.latenciasNs, 1.0), static_cast<long long>(r.respostas),
                static_cast<long long>(r.recusadas), static_cast<long long>(r.erros));
}

// Runs f in the server's thread and waits for its result, which is why capturing locals by
// reference works. The server's event loop must be running, and a call from that same thread would
// deadlock.
template <typename F>
auto noServidor(ServidorPartitura* s, F f)
{
    using R = std::invoke_result_t<F, ServidorPartitura&>;
    R resultado{};
    QMetaObject::invokeMethod(s, [s, &f, &resultado] { resultado = f(*s); }, Qt::BlockingQueuedConnection);
    return resultado;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("partitura.pdf"));
    QList<PaginaPdfTeste> paginas;
    for (int i = 0; i < 4; ++i)
        paginas.append(paginaPartituraA4(i));
    if (!pasta.isValid() || !gravarArquivoTeste(pdf, pdfTeste(paginas))) {
        std::fprintf(stderr, "não foi possível gravar a partitura de teste\n");
        return 1;
    }

    // A frio, direto: cada página renderizada e codificada uma vez por rodada.
    {
        QPdfDocument documento;
        if (documento.load(pdf) != QPdfDocument::Error::None) {
            std::fprintf(stderr, "a partitura de teste não abriu\n");
            return 1;
        }
        // The size of the first page serves for all, since the generated pages share the same
        // dimensions.
        const QSize tamanho = tamanhoImagemPagina(documento.pagePointSize(0));
        std::vector<qint64> render, png;
        qsizetype bytes = 0;
        for (int rodada = 0; rodada < 5; ++rodada) {
            // Four pages in five rounds give 20 samples of each step.
            for (int i = 0; i < documento.pageCount(); ++i) {
                QElapsedTimer t;
                t.start();
                const QImage imagem = renderizarPagina(documento, i, tamanho);
                render.push_back(t.nsecsElapsed());
                t.restart();
                bytes = codificarPng(imagem).size();
                png.push_back(t.nsecsElapsed());
            }
        }
        std::printf("página A4 de partitura a frio (%dx%d, PNG de %lld KiB): renderização mediana %.1f ms (máx %.1f), "
                    "PNG mediana %.1f ms (máx %.1f), soma mediana %.1f ms (alvo <= 400)\n",
                    tamanho.width(), tamanho.height(), static_cast<long long>(bytes / 1024), percentilMs(render, 0.5),
                    percentilMs(render, 1.0), percentilMs(png, 0.5), percentilMs(png, 1.0),
                    percentilMs(render, 0.5) + percentilMs(png, 0.5));
    }

    QThread threadServidor;
    // Created without a parent, because an object with one cannot be moved to another thread.
    auto* servidor = new ServidorPartitura;
    servidor->definirEnderecoEscuta(QHostAddress::LocalHost);
    servidor->moveToThread(&threadServidor);
    QObject::connect(&threadServidor, &QThread::finished, servidor, &QObject::deleteLater);
    threadServidor.setObjectName(QStringLiteral("PartituraRede"));
    threadServidor.start();
    QString erro;
    // Port 0 is requested here, so the real one is read back below before any client starts.
    if (!noServidor(servidor, [&](ServidorPartitura& s) { return s.iniciarServidor(0, chave, erro); })) {
        std::fprintf(stderr, "o servidor não iniciou: %s\n", qPrintable(erro));
        return 1;
    }
    const quint16 porta = noServidor(servidor, [](ServidorPartitura& s) { return s.portaEscuta(); });
    // Loading and reading the version in one call ties the version in the requests to this score.
    const QString versao = noServidor(servidor, [&](ServidorPartitura& s) {
        s.carregarPartituraCompartilhada(pdf, QStringLiteral("Ensaio"), QStringLiteral("D"), 0, 0.0);
        return s.versao();
    });
    const QByteArray pedidoPagina = "GET /partitura/pagina?chave=" + chave.toLatin1() + "&versao=" + versao.toLatin1()
                                    + "&numero=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

    // A frio pela rota: o primeiro pedido da página renderiza, codifica e guarda.
    {
        Resultado primeiro;
        QThread t;
        auto* grupo = new GrupoClientes(porta, pedidoPagina, 1);
        grupo->moveToThread(&t);
        QObject::connect(&t, &QThread::started, grupo, [grupo] { grupo->iniciar(); });
        // Um cliente só, até o prazo; o primeiro pedido é o frio.
        t.start();
        t.wait();
        primeiro = grupo->resultado;
        delete grupo;
        // A single client completes its requests in order, so the first latency is the cold one
        // and is left out of the percentiles. If it is the only one, they print as 0.
        if (!primeiro.latenciasNs.empty())
            std::printf("página A4 pela rota, primeiro pedido (a frio): %.1f ms; pedidos seguintes em cache, um "
                        "cliente: p50 %.2f ms, p99 %.2f ms\n",
                        primeiro.latenciasNs.front() / 1e6,
                        percentilMs({primeiro.latenciasNs.begin() + 1, primeiro.latenciasNs.end()}, 0.5),
                        percentilMs({primeiro.latenciasNs.begin() + 1, primeiro.latenciasNs.end()}, 0.99));
    }

    const QByteArray pedidoEstado = "GET /partitura/estado?chave=" + chave.toLatin1() + "&versao=" + versao.toLatin1()
                                    + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    imprimirCarga("estado, 32 clientes (alvo >= 2000 pedidos/s)", carga(porta, pedidoEstado, clientes));
    // The single-client run above already requested this same page.
    imprimirCarga("página em cache, 32 clientes (alvo p99 <= 10 ms)", carga(porta, pedidoPagina, clientes));
    std::printf("renderizações no servidor: %d\n",
                noServidor(servidor, [](ServidorPartitura& s) { return s.quantidadeRenderizacoes(); }));

    // The server stops in its own thread while the event loop still runs; after quit, this
    // blocking call would never return.
    QMetaObject::invokeMethod(servidor, [servidor] { servidor->pararServidor(); }, Qt::BlockingQueuedConnection);
    threadServidor.quit();
    threadServidor.wait();
    return 0;
}
