/*
 * Serves one shared PDF score over HTTP, with its state, page images and pointing marks.
 * novaConexao accepts sockets, tratarPedido gathers bytes until a request is complete and routes
 * it, and responder writes one reply and closes. The owner supplies the score through
 * carregarPartituraCompartilhada, which needs a started server and issues a new version; image and
 * pointing requests carrying another version get 409. Network handling and the owner's calls share
 * members without locks, so they have to run on the object's own thread, as the asserts require.
 */
#include "sharing/ServidorPartitura.h"

#include "sharing/PaginaPartitura.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QPdfDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

// Names of the dynamic properties that hold each socket's progress: the bytes received so far and
// whether a reply was already written. They vanish with the socket, so there is no table to clean
// up.
const char* const propriedadePedido = "pedido";
const char* const propriedadeRespondido = "respondido";

QByteArray frase(int codigo)
{
    switch (codigo) {
    case 200: return QByteArrayLiteral("OK");
    case 400: return QByteArrayLiteral("Bad Request");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 409: return QByteArrayLiteral("Conflict");
    case 413: return QByteArrayLiteral("Content Too Large");
    default: return QByteArrayLiteral("Service Unavailable");
    }
}

QString novoUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QByteArray jsonCompacto(const QJsonObject& objeto)
{
    return QJsonDocument(objeto).toJson(QJsonDocument::Compact);
}

bool dentroDoIntervaloUnitario(double valor)
{
    return std::isfinite(valor) && valor >= 0.0 && valor <= 1.0;
}

// Só dígitos ASCII: sinal, espaços e dígitos de outras escritas não viram página.
bool lerNumeroPagina(const QString& texto, int& numero)
{
    if (texto.isEmpty())
        return false;
    for (const QChar c : texto)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    // toInt still reports overflow: 99999999999 passes the digit test but leaves ok false. Leading
    // zeros are accepted, so 007 reads as page 7.
    numero = texto.toInt(&ok);
    return ok;
}

const QByteArray tipoTexto = QByteArrayLiteral("text/plain");
const QByteArray tipoJson = QByteArrayLiteral("application/json; charset=utf-8");

} // namespace

ServidorPartitura::ServidorPartitura(QObject* pai)
    : QObject(pai)
    , relogio([] {
        // Monotonic, so a change of the system time neither prolongs nor cuts short a pointing
        // mark.
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    })
    , mensagem(QStringLiteral("Aguardando uma música com partitura."))
{
}

ServidorPartitura::~ServidorPartitura()
{
    // Runs while the members still exist, because aborting a socket calls the disconnected
    // handler, which touches conexoes.
    pararServidor();
}

void ServidorPartitura::definirCallbackApontamento(CallbackApontamento callback)
{
    callbackApontamento = std::move(callback);
}

void ServidorPartitura::definirRelogio(RelogioMs novoRelogio)
{
    // apontamentoAtual subtracts two readings, so both have to come from the same clock; readings
    // must not be negative, since a negative start means no mark.
    relogio = std::move(novoRelogio);
}

void ServidorPartitura::definirEnderecoEscuta(const QHostAddress& endereco)
{
    enderecoEscuta = endereco;
}

quint16 ServidorPartitura::portaEscuta() const
{
    return servidorTcp ? servidorTcp->serverPort() : 0;
}

int ServidorPartitura::quantidadePaginas() const
{
    return documento ? documento->pageCount() : 0;
}

bool ServidorPartitura::iniciarServidor(quint16 porta, const QString& chave, QString& erro)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Makes a second call a restart. It has to come before the key is stored, because stopping
    // clears chaveEmVigor.
    pararServidor();
    chaveEmVigor = chave;
    servidorTcp = new QTcpServer(this);
    servidorTcp->setProxy(QNetworkProxy::NoProxy);
    servidorTcp->setMaxPendingConnections(maximoConexoes);
    connect(servidorTcp, &QTcpServer::newConnection, this, &ServidorPartitura::novaConexao);
    if (!servidorTcp->listen(enderecoEscuta, porta)) {
        // The text is copied out before pararServidor deletes the server that holds it.
        erro = servidorTcp->errorString();
        pararServidor();
        return false;
    }
    // Created only once listening works, so a non-null documento tells the other methods that the
    // server is running. It starts without pages; the score has to be loaded after each start.
    documento = new QPdfDocument(this);
    return true;
}

void ServidorPartitura::pararServidor()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // abort() emite disconnected na hora e o tratador tira o socket do conjunto:
    // percorre-se uma cópia já separada do membro.
    const QSet<QTcpSocket*> abertas = std::exchange(conexoes, {});
    for (QTcpSocket* socket : abertas)
        socket->abort();
    // The sockets are children of the server and go with it; aborting them first lets their
    // handlers run while everything is still alive.
    delete servidorTcp;
    servidorTcp = nullptr;
    delete documento;
    documento = nullptr;
    cachePaginas.limpar();
    chaveEmVigor.clear();
    esquecerApontamento();
}

// Takes effect at the next key check, which includes connections already accepted whose request is
// still arriving.
void ServidorPartitura::definirChave(const QString& chave)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Parado não há chave em vigor; a próxima partida traz a sua.
    if (servidorTcp)
        chaveEmVigor = chave;
}

void ServidorPartitura::esquecerApontamento()
{
    apontamento = QJsonObject();
    // -1 marks that there is no pointing. contadorApontamentos is left alone, so ordem keeps
    // rising across scores and restarts.
    inicioApontamento = -1;
}

// ---- Conexões e pedidos -------------------------------------------------------

void ServidorPartitura::novaConexao()
{
    // One signal may cover several connections, so the queue is drained.
    while (servidorTcp && servidorTcp->hasPendingConnections()) {
        QTcpSocket* socket = servidorTcp->nextPendingConnection();
        if (!socket)
            continue;
        if (conexoes.size() >= maximoConexoes) {
            // Over the limit: the disconnected handler is not connected yet, so deletion is
            // requested here.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        conexoes.insert(socket);
        // One byte over the limit lets tratarPedido see that a request is too large and answer
        // 413, while Qt buffers no more than that.
        socket->setReadBufferSize(maximoPedido + 1);
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            conexoes.remove(socket);
            socket->deleteLater();
        });
        // Nunca parado: toda conexão termina até 10 s depois de aceita. Preciso porque
        // um timer grosso pode disparar 5 % antes ou depois.
        auto* prazo = new QTimer(socket);
        prazo->setSingleShot(true);
        prazo->setTimerType(Qt::PreciseTimer);
        // The timer belongs to the socket and is not restarted by incoming data, so a slow sender
        // gets no extra time.
        connect(prazo, &QTimer::timeout, socket, &QAbstractSocket::abort);
        prazo->start(vidaConexaoMs);
        connect(socket, &QIODevice::readyRead, this, [this, socket] { tratarPedido(socket); });
        // Bytes that came before readyRead was connected would otherwise wait for more data to
        // arrive.
        if (socket->bytesAvailable() > 0)
            tratarPedido(socket);
    }
}

bool ServidorPartitura::chaveConfere(const QString& oferecida) const
{
    // With no key in force nothing matches, not even an empty offered key.
    if (chaveEmVigor.isEmpty())
        return false;
    // Tempo constante no conteúdo: a resposta não conta quantos caracteres acertaram.
    const QByteArray a = oferecida.toUtf8();
    const QByteArray b = chaveEmVigor.toUtf8();
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

void ServidorPartitura::tratarPedido(QTcpSocket* socket)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (socket->property(propriedadeRespondido).toBool())
        return;
    QByteArray pedido = socket->property(propriedadePedido).toByteArray() + socket->readAll();
    if (pedido.size() > maximoPedido) {
        responder(socket, 413, tipoTexto, QByteArrayLiteral("Pedido muito grande."), false);
        return;
    }
    // Stored before parsing: both the missing header end below and the unfinished body in
    // tratarApontar return and count on finding it at the next call.
    socket->setProperty(propriedadePedido, pedido);
    const qsizetype fimCabecalho = pedido.indexOf("\r\n\r\n");
    if (fimCabecalho < 0)
        return;

    const QList<QByteArray> partes = pedido.left(pedido.indexOf("\r\n")).split(' ');
    const QByteArray metodo = partes.value(0);
    // The request line must split into exactly three pieces, such as GET, /partitura and HTTP/1.1;
    // an extra space makes four and gets 400. The protocol piece itself is not checked.
    if (partes.size() != 3 || (metodo != "GET" && metodo != "HEAD" && metodo != "POST")
        || !partes.at(1).startsWith('/')) {
        responder(socket, 400, tipoTexto, QByteArrayLiteral("Pedido invalido."), false);
        return;
    }
    const QUrl alvo(QString::fromUtf8(partes.at(1)), QUrl::TolerantMode);
    const QString caminho = alvo.path(QUrl::FullyDecoded);
    const QUrlQuery consulta(alvo);
    const bool post = metodo == "POST";
    const bool somenteCabecalho = metodo == "HEAD";

    // Answered before the key check, so the icon loads without a key.
    if (caminho == QLatin1String("/favicon.png") && !post) {
        responderRecurso(socket, QStringLiteral(":/partitura/favicon.png"), QByteArrayLiteral("image/png"), 404,
                         QByteArrayLiteral("Icone indisponivel."), somenteCabecalho);
        return;
    }
    const bool pagina = caminho == QLatin1String("/partitura") || caminho == QLatin1String("/partitura/");
    const bool estado = caminho == QLatin1String("/partitura/estado");
    const bool imagem = caminho == QLatin1String("/partitura/pagina");
    const bool apontar = caminho == QLatin1String("/partitura/apontar");
    if (!pagina && !estado && !imagem && !apontar) {
        responder(socket, 404, tipoTexto, QByteArrayLiteral("Recurso indisponivel."), somenteCabecalho);
        return;
    }
    if (!chaveConfere(consulta.queryItemValue(QStringLiteral("chave"), QUrl::FullyDecoded))) {
        responder(socket, 403, QByteArrayLiteral("text/plain; charset=utf-8"),
                  QByteArrayLiteral("Abra o link exibido no Corvandale."), somenteCabecalho);
        return;
    }
    // Two booleans compared as a rule: pointing demands POST and the other three routes refuse it.
    if (apontar != post) {
        responder(socket, 400, tipoTexto, QByteArrayLiteral("Metodo invalido."), somenteCabecalho);
        return;
    }
    if (apontar) {
        tratarApontar(socket, pedido, fimCabecalho);
        return;
    }
    if (pagina) {
        responderRecurso(socket, QStringLiteral(":/partitura/rede.html"), QByteArrayLiteral("text/html; charset=utf-8"),
                         503, QByteArrayLiteral("Pagina indisponivel."), somenteCabecalho);
        return;
    }
    if (estado) {
        // A client that names the current version already has the page ratios, so they are added
        // only when the version it sends differs.
        const bool comProporcoes = consulta.queryItemValue(QStringLiteral("versao"), QUrl::FullyDecoded) != versaoAtual;
        responder(socket, 200, tipoJson, jsonCompacto(estadoPartitura(comProporcoes)), somenteCabecalho);
        return;
    }
    tratarPagina(socket, consulta, somenteCabecalho);
}

void ServidorPartitura::tratarApontar(QTcpSocket* socket, const QByteArray& pedido, qsizetype fimCabecalho)
{
    int contagemTamanho = 0;
    qint64 tamanho = -1;
    bool tipoAceito = false;
    for (const QByteArray& linha : pedido.left(fimCabecalho).split('\n')) {
        const qsizetype doisPontos = linha.indexOf(':');
        if (doisPontos < 0)
            continue;
        const QByteArray nome = linha.left(doisPontos).trimmed().toLower();
        const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
        if (nome == "transfer-encoding") {
            // The body is measured by Content-Length alone, so a chunked one could not be
            // delimited.
            responder(socket, 400, tipoTexto, QByteArrayLiteral("Codificacao nao suportada."), false);
            return;
        }
        if (nome == "content-length") {
            // Counted so that a repeated header is refused below, even when both values agree.
            ++contagemTamanho;
            bool ok = false;
            tamanho = valor.toLongLong(&ok, 10);
            if (!ok)
                tamanho = -1;
        } else if (nome == "content-type") {
            const QByteArray minusculo = valor.toLower();
            const qsizetype pontoEVirgula = minusculo.indexOf(';');
            // Parameters are cut off: Application/JSON; charset=utf-8 is accepted as
            // application/json.
            tipoAceito = (pontoEVirgula < 0 ? minusculo : minusculo.left(pontoEVirgula)).trimmed() == "application/json";
        }
    }
    if (contagemTamanho != 1 || tamanho < 1 || tamanho > maximoCorpo || !tipoAceito) {
        responder(socket, 400, tipoTexto, QByteArrayLiteral("Corpo invalido."), false);
        return;
    }
    // Skips the 4 bytes of the blank line: with fimCabecalho 200 and tamanho 60 the body starts at
    // 204 and 264 bytes are needed.
    const qsizetype inicioCorpo = fimCabecalho + 4;
    if (pedido.size() < inicioCorpo + tamanho)
        return;   // o corpo ainda não chegou inteiro; o pedido fica guardado

    QJsonParseError erroJson;
    const QJsonDocument corpo = QJsonDocument::fromJson(pedido.mid(inicioCorpo, tamanho), &erroJson);
    if (erroJson.error != QJsonParseError::NoError || !corpo.isObject()) {
        responder(socket, 400, tipoTexto, QByteArrayLiteral("JSON invalido."), false);
        return;
    }
    const QJsonObject objeto = corpo.object();
    const QJsonValue versaoPedida = objeto.value(QLatin1String("versao"));
    // Comes before the page check: a page number from another score may be out of range here, and
    // the client should learn that the score changed.
    if (!versaoPedida.isString() || versaoPedida.toString() != versaoAtual) {
        responder(socket, 409, tipoTexto, QByteArrayLiteral("A partitura mudou."), false);
        return;
    }
    const QJsonValue valorPagina = objeto.value(QLatin1String("pagina"));
    const QJsonValue valorX = objeto.value(QLatin1String("x"));
    const QJsonValue valorY = objeto.value(QLatin1String("y"));
    // A página é conferida como double: 1.5 ou 1e300 nunca viram inteiro.
    const double p = valorPagina.toDouble();
    const double x = valorX.toDouble();
    const double y = valorY.toDouble();
    if (!valorPagina.isDouble() || !valorX.isDouble() || !valorY.isDouble() || !std::isfinite(p)
        || std::floor(p) != p || p < 0.0 || p >= quantidadePaginas() || !dentroDoIntervaloUnitario(x)
        || !dentroDoIntervaloUnitario(y) || !documento) {
        responder(socket, 400, tipoTexto, QByteArrayLiteral("Ponto invalido."), false);
        return;
    }
    registrarApontamento(static_cast<int>(p), x, y);
    responder(socket, 200, tipoJson, jsonCompacto(apontamentoAtual()), false);
}

void ServidorPartitura::tratarPagina(QTcpSocket* socket, const QUrlQuery& consulta, bool somenteCabecalho)
{
    int numero = -1;
    const bool numeroLido = lerNumeroPagina(consulta.queryItemValue(QStringLiteral("numero"), QUrl::FullyDecoded), numero);
    // The version goes first so that a stale client gets 409 and not a misleading 404 for a page
    // the new score lacks.
    if (consulta.queryItemValue(QStringLiteral("versao"), QUrl::FullyDecoded) != versaoAtual) {
        responder(socket, 409, tipoTexto, QByteArrayLiteral("A partitura mudou."), somenteCabecalho);
        return;
    }
    if (!numeroLido || !documento || numero < 0 || numero >= quantidadePaginas()) {
        responder(socket, 404, tipoTexto, QByteArrayLiteral("Pagina indisponivel."), somenteCabecalho);
        return;
    }
    // Keyed by page number alone, which works because loading a score empties the cache.
    if (const QByteArray* guardada = cachePaginas.buscar(numero)) {
        responder(socket, 200, QByteArrayLiteral("image/png"), *guardada, somenteCabecalho);
        return;
    }
    const QSize tamanho = tamanhoImagemPagina(documento->pagePointSize(numero));
    if (tamanho.isEmpty()) {
        responder(socket, 503, tipoTexto, QByteArrayLiteral("Pagina invalida."), somenteCabecalho);
        return;
    }
    ++renderizacoes;
    const QByteArray png = codificarPng(renderizarPagina(*documento, numero, tamanho));
    // Neither failures nor oversized images are cached, so the next request for the page renders
    // it again.
    if (png.isEmpty() || png.size() > maximoPng) {
        responder(socket, 503, tipoTexto, QByteArrayLiteral("Nao foi possivel preparar a pagina."), somenteCabecalho);
        return;
    }
    cachePaginas.guardar(numero, png);
    responder(socket, 200, QByteArrayLiteral("image/png"), png, somenteCabecalho);
}

void ServidorPartitura::responderRecurso(QTcpSocket* socket, const QString& recurso, const QByteArray& tipo,
                                         int codigoFalha, const QByteArray& textoFalha, bool somenteCabecalho)
{
    QFile arquivo(recurso);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        responder(socket, codigoFalha, tipoTexto, textoFalha, somenteCabecalho);
        return;
    }
    responder(socket, 200, tipo, arquivo.readAll(), somenteCabecalho);
}

void ServidorPartitura::responder(QTcpSocket* socket, int codigo, const QByteArray& tipo, const QByteArray& corpo,
                                  bool somenteCabecalho)
{
    socket->setProperty(propriedadeRespondido, true);
    QByteArray cabecalho;
    cabecalho.reserve(512);
    cabecalho += "HTTP/1.1 " + QByteArray::number(codigo) + ' ' + frase(codigo) + "\r\n";
    cabecalho += "Content-Type: " + tipo + "\r\n";
    // O tamanho do corpo de um GET, também na resposta a HEAD.
    cabecalho += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n";
    cabecalho += "Connection: close\r\n"
                 "Cache-Control: no-store\r\n"
                 "X-Content-Type-Options: nosniff\r\n"
                 "Referrer-Policy: no-referrer\r\n"
                 "X-Frame-Options: DENY\r\n"
                 "Content-Security-Policy: default-src 'none'; script-src 'self' 'unsafe-inline'; "
                 "style-src 'self' 'unsafe-inline'; img-src 'self'; connect-src 'self'; base-uri 'none'; "
                 "frame-ancestors 'none'\r\n"
                 "\r\n";
    socket->write(cabecalho);
    if (!somenteCabecalho)
        socket->write(corpo);
    // Fechamento gracioso: o que está na fila sai antes; disconnected apaga o socket.
    socket->disconnectFromHost();
}

// ---- Partitura compartilhada --------------------------------------------------

void ServidorPartitura::carregarPartituraCompartilhada(const QString& caminho, const QString& musicaNova,
                                                       const QString& tomNovo, int paginaNova, double posicaoNova)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!documento)
        return;   // parado: o controlador entrega a música de novo na partida
    // The old score is dropped before the new one is checked, so a failure further down leaves a
    // state with no pages and an explanation in mensagem.
    documento->close();
    cachePaginas.limpar();
    proporcoes = QJsonArray();
    esquecerApontamento();
    // Renewed on every call that gets here, even for the same file or a song without a score, so
    // clients notice each change.
    versaoAtual = novoUuid();
    musica = musicaNova;
    tom = tomNovo;
    // Kept absolute because definirRolagem and publicarApontamento compare paths in that form.
    caminhoPartitura = caminho.isEmpty() ? QString() : QFileInfo(caminho).absoluteFilePath();
    posicao = posicaoNova;
    pagina = paginaNova;
    mensagem = musica.isEmpty() ? QStringLiteral("Aguardando uma música com partitura.")
                                : QStringLiteral("Esta música não possui partitura.");
    if (caminhoPartitura.isEmpty())
        return;
    const QFileInfo arquivo(caminhoPartitura);
    if (!arquivo.exists() || !arquivo.isFile() || !arquivo.isReadable()) {
        mensagem = QStringLiteral("A partitura desta música está indisponível.");
        return;
    }
    if (arquivo.size() > maximoArquivoPdf) {
        mensagem = QStringLiteral("A partitura excede o limite de 64 MB para compartilhamento.");
        return;
    }
    if (documento->load(caminhoPartitura) != QPdfDocument::Error::None || documento->pageCount() <= 0) {
        documento->close();
        mensagem = QStringLiteral("Não foi possível abrir a partitura desta música.");
        return;
    }
    const int paginas = documento->pageCount();
    // With 4 pages, a request for page 9 becomes 3 and -1 becomes 0.
    pagina = std::max(0, std::min(pagina, paginas - 1));
    // Entry i belongs to page i; a page without a usable size gets the fallback ratio, so the
    // indexes stay aligned.
    for (int i = 0; i < paginas; ++i)
        proporcoes.append(proporcaoPagina(documento->pagePointSize(i)));
    // An empty message means that the score is available.
    mensagem.clear();
}

void ServidorPartitura::definirRolagem(const QString& caminho, int paginaNova, double posicaoNova)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // The path test discards a late notice about the previous score, whose page numbers mean
    // nothing here.
    if (!documento || caminhoPartitura.isEmpty() || QFileInfo(caminho).absoluteFilePath() != caminhoPartitura
        || paginaNova < 0 || paginaNova >= quantidadePaginas())
        return;
    pagina = paginaNova;
    // NaN is replaced first because std::clamp would let it through; 1.2 becomes 1.0.
    posicao = std::isnan(posicaoNova) ? 0.0 : std::clamp(posicaoNova, 0.0, 1.0);
}

void ServidorPartitura::publicarApontamento(const QString& caminho, int paginaApontada, double x, double y)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Same limits as the HTTP route, but a call outside them is dropped in silence since there is
    // no client to answer.
    if (!documento || caminhoPartitura.isEmpty() || QFileInfo(caminho).absoluteFilePath() != caminhoPartitura
        || paginaApontada < 0 || paginaApontada >= quantidadePaginas() || !dentroDoIntervaloUnitario(x)
        || !dentroDoIntervaloUnitario(y))
        return;
    registrarApontamento(paginaApontada, x, y);
}

void ServidorPartitura::registrarApontamento(int paginaApontada, double x, double y)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Gives ordem, a growing number by which marks can be put in order; the double below holds it
    // exactly up to 2^53.
    ++contadorApontamentos;
    apontamento = QJsonObject{
        {QLatin1String("id"), novoUuid()},
        {QLatin1String("ordem"), static_cast<double>(contadorApontamentos)},
        {QLatin1String("versao"), versaoAtual},
        {QLatin1String("pagina"), paginaApontada},
        {QLatin1String("x"), x},
        {QLatin1String("y"), y},
    };
    inicioApontamento = relogio();
    // Runs inside this call and on this thread, for marks from the network and from the owner
    // alike. The deadline lets a receiver that handles it later account for the delay.
    if (callbackApontamento)
        callbackApontamento(caminhoPartitura, paginaApontada, x, y, QDeadlineTimer(vidaApontamentoMs));
}

QJsonObject ServidorPartitura::apontamentoAtual() const
{
    if (inicioApontamento < 0)
        return {};
    // The result is time left, not a clock time, so client and server clocks need not agree. A
    // start at 10000 read at 11500 has used 1500 ms of vidaApontamentoMs.
    const qint64 restante = vidaApontamentoMs - (relogio() - inicioApontamento);
    if (restante <= 0)
        return {};
    QJsonObject vivo = apontamento;
    vivo.insert(QLatin1String("restanteMs"), restante);
    return vivo;
}

QJsonObject ServidorPartitura::estadoPartitura(bool comProporcoes) const
{
    // An expired or absent mark appears as an empty object, so the key is present in every reply.
    QJsonObject estado{
        {QLatin1String("apontamento"), apontamentoAtual()},
        {QLatin1String("mensagem"), mensagem},
        {QLatin1String("musica"), musica},
        {QLatin1String("paginas"), quantidadePaginas()},
        {QLatin1String("rolagem"), QJsonObject{{QLatin1String("pagina"), pagina}, {QLatin1String("posicao"), posicao}}},
        {QLatin1String("tom"), tom},
        {QLatin1String("versao"), versaoAtual},
    };
    if (comProporcoes)
        estado.insert(QLatin1String("proporcoes"), proporcoes);
    return estado;
}
