// Servidor da partitura: funções das páginas, cache, carregamento, pedidos crus por
// sockets reais em 127.0.0.1, limites de conexão, versões, imagens e apontamentos.
// O servidor roda sempre na sua própria thread, como no programa.
#include "PdfTeste.h"
#include "ServidorTeste.h"

#include "sharing/CachePaginas.h"
#include "sharing/PaginaPartitura.h"
#include "sharing/ServidorPartitura.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Both keys are 64 lowercase hexadecimal characters. The refusal rows derive wrong keys from B:
// its first 63 characters, B plus a "0", and B in capitals, which differs from B because the key
// contains letters.
const QString chaveA = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QString chaveB = QStringLiteral("fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210");
// Non-finite values reach the size functions and the scroll and pointer calls, where ordinary
// range comparisons behave differently: every ordered comparison with NaN is false.
constexpr double naoNumero = std::numeric_limits<double>::quiet_NaN();
constexpr double infinito = std::numeric_limits<double>::infinity();

// A resource that cannot be opened gives an empty array rather than a failure here, so the problem
// shows up later, where the HTTP body is compared with it.
QByteArray recurso(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

// A body that is not JSON, or not an object, becomes an empty object. Looking up a value in it
// then gives a default such as 0 or an empty string, so comparisons with real values fail instead
// of crashing.
QJsonObject jsonDe(const QByteArray& corpo)
{
    return QJsonDocument::fromJson(corpo).object();
}

// The order is part of the contract: tests expect ratio 792/612 at index 0 and 0.5 at index 2, and
// image heights of 2071, 2263 and 800 pixels for pages 0, 1 and 2.
QList<PaginaPdfTeste> tresTamanhos()
{
    return {paginaPdf(612, 792), paginaPdf(595.276, 841.89), paginaPdf(2000, 1000)};
}

} // namespace

// Exercises the score server at two levels: direct calls passed through executar, and raw HTTP
// over loopback sockets. The table of raw requests shares one server, prepared in initTestCase and
// left with the same score loaded, because its rows embed that score's version. The other server
// tests build their own instance, since they load, stop, restart or count things and would disturb
// the table. In the data-driven tests the _data slot builds the rows and the slot of the same name
// runs once per row.
class TstServidorPartitura : public QObject
{
    Q_OBJECT

    QTemporaryDir pasta;
    QString pdfTres;                         // três páginas: carta, A4 e paisagem
    // Declared after the temporary folder, so it would be destroyed before that folder even
    // without cleanupTestCase, as members go in reverse order.
    std::unique_ptr<ServidorTeste> fixo;     // para a tabela de pedidos: chave trocada de A para B
    // Read once after the only load on the shared server. Another load there would change the
    // version and turn the 200 rows that quote it into 409.
    QString versaoFixa;

    // The key comes first in the query, so the extra text must begin with "&", as in "&numero=0".
    // It is pasted as given, which lets rows send percent-encoded or malformed values.
    QByteArray alvo(const QByteArray& caminho, const QByteArray& resto = {}) const
    {
        return caminho + "?chave=" + chaveB.toLatin1() + resto;
    }
    // Each header passed in must bring its own "\r\n", because the one added here is the blank
    // line that ends the headers. No Content-Length is computed, so rows can omit, repeat or
    // falsify it.
    QByteArray post(const QByteArray& cabecalhos, const QByteArray& corpo) const
    {
        return "POST " + alvo("/partitura/apontar") + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cabecalhos + "\r\n" + corpo;
    }
    // The length is the size of the byte array, so it counts bytes and not characters, and it
    // stays right for deliberately broken JSON bodies.
    QByteArray postJson(const QByteArray& corpo, const QByteArray& tipo = "application/json") const
    {
        return post("Content-Type: " + tipo + "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\n", corpo);
    }
    // The page and coordinates are raw JSON text, not numbers. That is how rows send 1.5, a quoted
    // "1" or 1e300 without this helper normalising them first. It needs versaoFixa, so it works
    // only after initTestCase.
    QByteArray ponto(const QByteArray& pagina, const QByteArray& x = "0.5", const QByteArray& y = "0.5") const
    {
        return "{\"versao\":\"" + versaoFixa.toLatin1() + "\",\"pagina\":" + pagina + ",\"x\":" + x + ",\"y\":" + y + '}';
    }
    // The target goes in unchanged: the caller supplies the key and any percent encoding, which is
    // what allows requests without a key or with a wrong one.
    static QByteArray get(const QByteArray& alvoPedido)
    {
        return "GET " + alvoPedido + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }

private slots:
    // A failed check here stops the whole class from running its tests, which suits them because
    // they share the PDF written below.
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        pdfTres = pasta.filePath(QStringLiteral("tres.pdf"));
        QVERIFY(gravarArquivoTeste(pdfTres, pdfTeste(tresTamanhos())));
        fixo = std::make_unique<ServidorTeste>();
        QVERIFY(fixo->iniciar(chaveA));
        // The key is swapped while the server is already running, before any request is made. The
        // table can then check that A is refused and B accepted without a restart.
        fixo->executar([](ServidorPartitura& s) { s.definirChave(chaveB); });
        // The load has to follow the start: semDocumentoCargasIgnoradas shows that a load on a
        // server not yet started is dropped, which would leave the version empty.
        fixo->carregar(pdfTres, QStringLiteral("Fixa"), QStringLiteral("C"));
        versaoFixa = fixo->versao();
        // 36 characters is the length of a UUID in text form without braces.
        QCOMPARE(versaoFixa.size(), 36);
    }
    void cleanupTestCase() { fixo.reset(); }

    // ---- Funções puras e cache ----------------------------------------------------

    void tamanhoEProporcao_data()
    {
        QTest::addColumn<QSizeF>("pontos");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("proporcao");
        // The width is fitted to 1600 and the height follows the ratio: 1600 × 792 / 612 =
        // 2070.59, rounded to 2071. A4 gives 2262.86, rounded to 2263.
        QTest::newRow("carta") << QSizeF(612, 792) << QSize(1600, 2071) << 792.0 / 612.0;
        QTest::newRow("A4") << QSizeF(595.276, 841.89) << QSize(1600, 2263) << 841.89 / 595.276;
        QTest::newRow("paisagem") << QSizeF(2000, 1000) << QSize(1600, 800) << 0.5;
        // At a width of 1600 this page would be 160000 pixels high. The height is held at 2400
        // instead, and the width shrinks with it to 2400 / 100 = 24.
        QTest::newRow("alta encosta embaixo") << QSizeF(100, 10000) << QSize(24, 2400) << 100.0;
        // The exact height would be 1600 / 100000 = 0.016 pixel, which rounds to 0. The short side
        // is raised to 1 so the image still exists, while the ratio keeps its true value of
        // 0.00001.
        QTest::newRow("faixa: lado curto 1") << QSizeF(100000, 1) << QSize(1600, 1) << 1e-5;
        // Zero, negative and non-finite sides produce a default QSize, which is invalid, together
        // with the default ratio. The layout therefore still gets a usable proportion when no
        // image can be made.
        QTest::newRow("largura 0") << QSizeF(0, 792) << QSize() << proporcaoPadraoPagina;
        QTest::newRow("altura 0") << QSizeF(612, 0) << QSize() << proporcaoPadraoPagina;
        QTest::newRow("largura negativa") << QSizeF(-612, 792) << QSize() << proporcaoPadraoPagina;
        QTest::newRow("altura negativa") << QSizeF(612, -792) << QSize() << proporcaoPadraoPagina;
        QTest::newRow("largura NaN") << QSizeF(naoNumero, 792) << QSize() << proporcaoPadraoPagina;
        QTest::newRow("altura infinita") << QSizeF(612, infinito) << QSize() << proporcaoPadraoPagina;
        // The two functions part ways here. The width is positive and finite, so a size of 1 by
        // 2400 results, but 792 / 1e-320 overflows a double to infinity and the ratio falls back
        // to the default.
        QTest::newRow("largura ínfima") << QSizeF(1e-320, 792) << QSize(1, 2400) << proporcaoPadraoPagina;
    }
    void tamanhoEProporcao()
    {
        QFETCH(QSizeF, pontos);
        QFETCH(QSize, pixels);
        QFETCH(double, proporcao);
        QCOMPARE(tamanhoImagemPagina(pontos), pixels);
        // QCOMPARE on doubles uses a relative tolerance, so the quotient need not match bit for
        // bit, whereas the pixel size above must match exactly.
        QCOMPARE(proporcaoPagina(pontos), proporcao);
    }

    void cacheCustoEMenosUsado()
    {
        // Cost is counted in whole KiB, rounded down, with a minimum of 1. So 2047 bytes cost 1
        // and 2048 cost 2, and an empty entry still weighs something in the total.
        QCOMPARE(CachePaginas::custo(0), 1);
        QCOMPARE(CachePaginas::custo(1023), 1);
        QCOMPARE(CachePaginas::custo(2047), 1);
        QCOMPARE(CachePaginas::custo(2048), 2);
        QCOMPARE(CachePaginas::custo(8 * 1024 * 1024), 8192);

        // Quatro páginas de 8 MiB enchem os 32 MiB; a quinta tira a menos usada, e a
        // página 0, lida por último, fica.
        CachePaginas cache;
        const QByteArray oitoMiB(8 * 1024 * 1024, 'p');
        for (int i = 0; i < 4; ++i)
            cache.guardar(i, oitoMiB);
        QCOMPARE(cache.custoTotal(), 32768);
        // A lookup counts as a use. Without this line page 0 would be the oldest entry and would
        // be the one evicted by the next insertion, instead of page 1.
        QVERIFY(cache.buscar(0));
        // One KiB is enough to cross the limit, since 32768 + 1 exceeds 32768. One whole page
        // goes, leaving three pages of 8192 plus 1, that is 24577.
        cache.guardar(4, QByteArray(1024, 'q'));
        QVERIFY(cache.buscar(0));
        QVERIFY(!cache.buscar(1));
        QVERIFY(cache.buscar(2) && cache.buscar(3) && cache.buscar(4));
        QCOMPARE(cache.custoTotal(), 3 * 8192 + 1);
        cache.limpar();
        QCOMPARE(cache.quantidade(), 0);
    }

    // ---- Carregamento da partitura ------------------------------------------------

    void carregamento_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("musica");
        QTest::addColumn<int>("paginaPedida");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("paginas");
        QTest::addColumn<int>("paginaGuardada");

        const QString naoPdf = pasta.filePath(QStringLiteral("texto.pdf"));
        const QString vazio = pasta.filePath(QStringLiteral("vazio.pdf"));
        const QString limite = pasta.filePath(QStringLiteral("limite.pdf"));
        const QString grande = pasta.filePath(QStringLiteral("grande.pdf"));
        const QString semPaginas = pasta.filePath(QStringLiteral("sem-paginas.pdf"));
        gravarArquivoTeste(naoPdf, "isto não é um PDF");
        gravarArquivoTeste(vazio, {});
        gravarArquivoTeste(semPaginas, pdfTeste({}));
        // Esparsos: o tamanho conta, não o conteúdo.
        const auto esparso = [](const QString& caminho, qint64 tamanho) {
            QFile arquivo(caminho);
            return arquivo.open(QIODevice::WriteOnly) && arquivo.resize(tamanho);
        };
        // This pair pins both sides of the limit. A file of exactly the maximum size passes the
        // size check and fails later because it holds no PDF; one byte more is refused for its
        // size, with a different message.
        QVERIFY(esparso(limite, ServidorPartitura::maximoArquivoPdf));
        QVERIFY(esparso(grande, ServidorPartitura::maximoArquivoPdf + 1));

        // The message tells apart the stages at which a load can stop: no song, a song without a
        // path, a path that is not a file, a file over the limit, and a file that yields no pages.
        const QString aguardando = QStringLiteral("Aguardando uma música com partitura.");
        const QString semPartitura = QStringLiteral("Esta música não possui partitura.");
        const QString indisponivel = QStringLiteral("A partitura desta música está indisponível.");
        const QString excede = QStringLiteral("A partitura excede o limite de 64 MB para compartilhamento.");
        const QString naoAbriu = QStringLiteral("Não foi possível abrir a partitura desta música.");
        QTest::newRow("sem música") << QString() << QString() << 0 << aguardando << 0 << 0;
        QTest::newRow("música sem partitura") << QString() << "Hino" << 0 << semPartitura << 0 << 0;
        QTest::newRow("arquivo ausente") << pasta.filePath("nao-existe.pdf") << "Hino" << 0 << indisponivel << 0 << 0;
        // A folder exists on disk, so a plain existence check would let it through. It must give
        // the same message as a missing file.
        QTest::newRow("pasta") << pasta.path() << "Hino" << 0 << indisponivel << 0 << 0;
        QTest::newRow("64 MiB + 1 byte") << grande << "Hino" << 0 << excede << 0 << 0;
        QTest::newRow("64 MiB passa do limite de tamanho") << limite << "Hino" << 0 << naoAbriu << 0 << 0;
        QTest::newRow("não é PDF") << naoPdf << "Hino" << 0 << naoAbriu << 0 << 0;
        QTest::newRow("arquivo vazio") << vazio << "Hino" << 0 << naoAbriu << 0 << 0;
        QTest::newRow("PDF sem páginas") << semPaginas << "Hino" << 0 << naoAbriu << 0 << 0;
        // The requested page is brought into range rather than refused: with three pages, 7
        // becomes 2 and -1 becomes 0.
        QTest::newRow("página além do fim") << pdfTres << "Hino" << 7 << QString() << 3 << 2;
        QTest::newRow("página negativa") << pdfTres << "Hino" << -1 << QString() << 3 << 0;
        // The song title may be empty as long as there is a path: the score loads and the message
        // stays empty.
        QTest::newRow("página do meio") << pdfTres << "" << 1 << QString() << 3 << 1;
    }
    void carregamento()
    {
        QFETCH(QString, caminho);
        QFETCH(QString, musica);
        QFETCH(int, paginaPedida);
        QFETCH(QString, mensagem);
        QFETCH(int, paginas);
        QFETCH(int, paginaGuardada);

        ServidorTeste s;
        QVERIFY(s.iniciar(chaveA));
        // Taken between the start and the load, so the check below proves that the load itself
        // changed the version. This holds for failed loads too, which lets clients notice the new
        // message.
        const QString antes = s.versao();
        s.carregar(caminho, musica, QStringLiteral("D"), paginaPedida, 0.25);
        const QJsonObject estado = s.executar([](ServidorPartitura& sv) { return sv.estadoPartitura(true); });
        QVERIFY(estado.value("versao").toString() != antes);
        QCOMPARE(estado.value("versao").toString().size(), 36);
        QCOMPARE(estado.value("mensagem").toString(), mensagem);
        QCOMPARE(estado.value("paginas").toInt(), paginas);
        QCOMPARE(estado.value("musica").toString(), musica);
        QCOMPARE(estado.value("tom").toString(), QStringLiteral("D"));
        QCOMPARE(estado.value("proporcoes").toArray().size(), paginas);
        // The scroll position and the ratios are checked only for scores that opened. On failure
        // the checks above already require an empty list of ratios.
        if (paginas > 0) {
            QCOMPARE(estado.value("rolagem").toObject().value("pagina").toInt(), paginaGuardada);
            QCOMPARE(estado.value("rolagem").toObject().value("posicao").toDouble(), 0.25);
            const QJsonArray p = estado.value("proporcoes").toArray();
            QCOMPARE(p.at(0).toDouble(), 792.0 / 612.0);
            QCOMPARE(p.at(2).toDouble(), 0.5);
        }
    }

    // Covers both sides of the running period: a load before the start and a load after the stop
    // must leave the state exactly as it was.
    void semDocumentoCargasIgnoradas()
    {
        ServidorTeste s;
        s.carregar(pdfTres, QStringLiteral("Antes"), QStringLiteral("E"));
        QJsonObject estado = s.executar([](ServidorPartitura& sv) { return sv.estadoPartitura(true); });
        QCOMPARE(estado.value("versao").toString(), QString());
        QCOMPARE(estado.value("musica").toString(), QString());
        QCOMPARE(estado.value("mensagem").toString(), QStringLiteral("Aguardando uma música com partitura."));

        QVERIFY(s.iniciar(chaveA));
        // This is the only load of the three that takes effect, so its title, key and page 2 are
        // the values expected to survive the stop.
        s.carregar(pdfTres, QStringLiteral("Durante"), QStringLiteral("F"), 2, 0.5);
        const QString versao = s.versao();
        // Stopping has to come before the next load. "Depois" and "G" would otherwise replace
        // "Durante" and "F", and the version would change.
        s.executar([](ServidorPartitura& sv) { sv.pararServidor(); });
        s.carregar(pdfTres, QStringLiteral("Depois"), QStringLiteral("G"));
        // Parado: versão, textos, rolagem e proporções ficam; páginas e apontamento não.
        estado = s.executar([](ServidorPartitura& sv) { return sv.estadoPartitura(true); });
        QCOMPARE(estado.value("versao").toString(), versao);
        QCOMPARE(estado.value("musica").toString(), QStringLiteral("Durante"));
        QCOMPARE(estado.value("tom").toString(), QStringLiteral("F"));
        QCOMPARE(estado.value("rolagem").toObject().value("pagina").toInt(), 2);
        QCOMPARE(estado.value("proporcoes").toArray().size(), 3);
        // The page count drops to 0 while the three ratios remain, so the length of the list of
        // ratios says nothing about whether pages can be served.
        QCOMPARE(estado.value("paginas").toInt(), 0);
        // Port 0 means that nothing is listening. The cast is there because QCOMPARE wants both
        // sides to have the same type.
        QCOMPARE(s.executar([](ServidorPartitura& sv) { return sv.portaEscuta(); }), quint16(0));
    }

    // ---- HTTP ----------------------------------------------------------------------

    void pedidosCrus_data()
    {
        QTest::addColumn<QByteArrayList>("pedacos");
        QTest::addColumn<int>("codigo");          // 0: sem resposta, conexão aberta
        QTest::addColumn<QByteArray>("tipo");
        QTest::addColumn<QByteArray>("corpo");    // "<json>", "<icone>", "<html>", "<png>": conferidos à parte

        const QByteArray texto = "text/plain";
        const QByteArray json = "application/json; charset=utf-8";
        const QByteArray estado = get(alvo("/partitura/estado"));
        const QByteArray versao = versaoFixa.toLatin1();

        QTest::newRow("estado") << QByteArrayList{estado} << 200 << json << QByteArray("<json>");
        // The cuts fall inside the path and between the final "\r" and "\n". The server must join
        // what it reads and look for the blank line in the whole, not in the latest piece.
        QTest::newRow("estado em pedaços")
            << QByteArrayList{"GET /partitura/es", "tado?chave=" + chaveB.toLatin1() + " HTTP/1.1\r\nHost: x\r\n", "\r", "\n"}
            << 200 << json << QByteArray("<json>");
        // %65 is the letter e, so the path has to be decoded before it is matched.
        QTest::newRow("caminho codificado") << QByteArrayList{get(alvo("/partitura/%65stado"))} << 200 << json
                                            << QByteArray("<json>");
        // An empty expected body also skips the Content-Length check in pedidosCrus, since for
        // HEAD that header gives the size the GET body would have. cabecalhosEHead checks that
        // value.
        QTest::newRow("HEAD estado") << QByteArrayList{"HEAD " + alvo("/partitura/estado") + " HTTP/1.1\r\n\r\n"} << 200
                                     << json << QByteArray();
        QTest::newRow("página") << QByteArrayList{get(alvo("/partitura"))} << 200
                                << QByteArray("text/html; charset=utf-8") << QByteArray("<html>");
        QTest::newRow("página com barra") << QByteArrayList{get(alvo("/partitura/"))} << 200
                                          << QByteArray("text/html; charset=utf-8") << QByteArray("<html>");
        QTest::newRow("ícone sem chave") << QByteArrayList{get("/favicon.png")} << 200 << QByteArray("image/png")
                                         << QByteArray("<icone>");
        // The icon is open without a key for GET, but another method on it gives 404 and not the
        // 403 of a missing key.
        QTest::newRow("POST ao ícone") << QByteArrayList{"POST /favicon.png HTTP/1.1\r\n\r\n"} << 404 << texto
                                       << QByteArray("Recurso indisponivel.");

        // Request line errors: the line must split into exactly three parts at single spaces, with
        // a known method in capitals and a target starting with "/". A doubled space breaks this
        // by adding an empty part.
        QTest::newRow("dois espaços") << QByteArrayList{"GET  " + alvo("/partitura/estado") + " HTTP/1.1\r\n\r\n"} << 400
                                      << texto << QByteArray("Pedido invalido.");
        QTest::newRow("get minúsculo") << QByteArrayList{"get " + alvo("/partitura/estado") + " HTTP/1.1\r\n\r\n"} << 400
                                       << texto << QByteArray("Pedido invalido.");
        QTest::newRow("duas partes") << QByteArrayList{"GET " + alvo("/partitura/estado") + "\r\n\r\n"} << 400 << texto
                                     << QByteArray("Pedido invalido.");
        QTest::newRow("alvo sem barra") << QByteArrayList{"GET partitura HTTP/1.1\r\n\r\n"} << 400 << texto
                                        << QByteArray("Pedido invalido.");
        QTest::newRow("outro método") << QByteArrayList{"PUT " + alvo("/partitura/estado") + " HTTP/1.1\r\n\r\n"} << 400
                                      << texto << QByteArray("Pedido invalido.");
        QTest::newRow("caminho desconhecido") << QByteArrayList{get(alvo("/partitura/outra"))} << 404 << texto
                                              << QByteArray("Recurso indisponivel.");
        // Paths are compared with case, so "/Partitura" is unknown even with a valid key.
        QTest::newRow("caixa do caminho") << QByteArrayList{get(alvo("/Partitura/estado"))} << 404 << texto
                                          << QByteArray("Recurso indisponivel.");

        const QByteArray proibido = "Abra o link exibido no Corvandale.";
        // The refusal for a bad key declares a charset, unlike the other plain text errors. The
        // content type is compared in full, so the two constants cannot be merged.
        const QByteArray tipoProibido = "text/plain; charset=utf-8";
        QTest::newRow("estado sem chave") << QByteArrayList{get("/partitura/estado")} << 403 << tipoProibido << proibido;
        // Key A was valid when the shared server started and was replaced in initTestCase, so this
        // proves that a link given out earlier stops working after a swap.
        QTest::newRow("chave antiga depois da troca")
            << QByteArrayList{get("/partitura/estado?chave=" + chaveA.toLatin1())} << 403 << tipoProibido << proibido;
        QTest::newRow("chave antiga na página")
            << QByteArrayList{get("/partitura?chave=" + chaveA.toLatin1())} << 403 << tipoProibido << proibido;
        // The comparison respects case, although hexadecimal digits in either case stand for the
        // same number.
        QTest::newRow("chave em maiúsculas")
            << QByteArrayList{get("/partitura/estado?chave=" + chaveB.toUpper().toLatin1())} << 403 << tipoProibido
            << proibido;
        QTest::newRow("chave curta")
            << QByteArrayList{get("/partitura/estado?chave=" + chaveB.left(63).toLatin1())} << 403 << tipoProibido
            << proibido;
        QTest::newRow("chave com sobra")
            << QByteArrayList{get("/partitura/estado?chave=" + chaveB.toLatin1() + "0")} << 403 << tipoProibido
            << proibido;

        // A known path with the wrong method gives 400 and its own text, distinct from the 404 of
        // an unknown path and from the 400 of a malformed request line.
        QTest::newRow("GET em apontar") << QByteArrayList{get(alvo("/partitura/apontar"))} << 400 << texto
                                        << QByteArray("Metodo invalido.");
        QTest::newRow("POST em estado")
            << QByteArrayList{"POST " + alvo("/partitura/estado") + " HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"} << 400
            << texto << QByteArray("Metodo invalido.");

        // Tamanho do pedido: 8192 bytes sem linha em branco esperam; o byte seguinte é demais.
        const QByteArray inicio = "GET " + alvo("/partitura/estado") + " HTTP/1.1\r\nX-Enchimento: ";
        QTest::newRow("8192 sem linha em branco esperam")
            << QByteArrayList{inicio + QByteArray(8192 - inicio.size(), 'a')} << 0 << QByteArray() << QByteArray();
        QTest::newRow("8193 são demais") << QByteArrayList{inicio + QByteArray(8193 - inicio.size(), 'a')} << 413 << texto
                                         << QByteArray("Pedido muito grande.");
        // The limit applies to the accumulated bytes: 5000 + 3192 = 8192 is still accepted as a
        // waiting request, and the single extra byte brings the 413.
        QTest::newRow("8192 em pedaços, depois mais 1")
            << QByteArrayList{inicio + QByteArray(5000 - inicio.size(), 'a'), QByteArray(3192, 'a'), "a"} << 413 << texto
            << QByteArray("Pedido muito grande.");
        // The filler leaves room for the four bytes of "\r\n\r\n", so the request ends at exactly
        // 8192 and is answered normally.
        QTest::newRow("8192 completos são atendidos")
            << QByteArrayList{inicio + QByteArray(8192 - 4 - inicio.size(), 'a') + "\r\n\r\n"} << 200 << json
            << QByteArray("<json>");

        // POST do apontamento.
        const QByteArray corpoValido = ponto("1");
        QTest::newRow("POST válido") << QByteArrayList{postJson(corpoValido)} << 200 << json << QByteArray("<json>");
        // The cut falls inside the body. The first piece carries all the headers and 56 of the 76
        // body bytes, so the server must wait for the announced length instead of parsing what it
        // has.
        QTest::newRow("POST com corpo em pedaços")
            << QByteArrayList{postJson(corpoValido).chopped(20), postJson(corpoValido).right(20)} << 200 << json
            << QByteArray("<json>");
        QTest::newRow("content-length 0")
            << QByteArrayList{post("Content-Type: application/json\r\nContent-Length: 0\r\n", {})} << 400 << texto
            << QByteArray("Corpo invalido.");
        // All 1025 announced bytes are sent, so the refusal comes from the size and not from a
        // body that is still incomplete.
        QTest::newRow("content-length 1025")
            << QByteArrayList{post("Content-Type: application/json\r\nContent-Length: 1025\r\n", QByteArray(1025, ' '))}
            << 400 << texto << QByteArray("Corpo invalido.");
        // Two lengths are refused even though they agree: repetition alone makes the request
        // invalid.
        QTest::newRow("content-length duas vezes")
            << QByteArrayList{post("Content-Type: application/json\r\nContent-Length: " + QByteArray::number(corpoValido.size())
                                       + "\r\nContent-Length: " + QByteArray::number(corpoValido.size()) + "\r\n",
                                   corpoValido)}
            << 400 << texto << QByteArray("Corpo invalido.");
        // The whole value must be a number. Reading the leading digit of "1x" as a length of 1
        // would let the request go on to the JSON stage and give another error text.
        QTest::newRow("content-length ilegível")
            << QByteArrayList{post("Content-Type: application/json\r\nContent-Length: 1x\r\n", corpoValido)} << 400
            << texto << QByteArray("Corpo invalido.");
        QTest::newRow("sem content-length")
            << QByteArrayList{post("Content-Type: application/json\r\n", corpoValido)} << 400 << texto
            << QByteArray("Corpo invalido.");
        QTest::newRow("text/plain") << QByteArrayList{postJson(corpoValido, "text/plain")} << 400 << texto
                                    << QByteArray("Corpo invalido.");
        QTest::newRow("sem content-type")
            << QByteArrayList{post("Content-Length: " + QByteArray::number(corpoValido.size()) + "\r\n", corpoValido)}
            << 400 << texto << QByteArray("Corpo invalido.");
        // The media type is compared without regard to case, and parameters after the semicolon do
        // not count.
        QTest::newRow("JSON em caixa mista com charset")
            << QByteArrayList{postJson(corpoValido, "Application/JSON; charset=utf-8")} << 200 << json
            << QByteArray("<json>");
        // Header names ignore case and surrounding spaces, and the last Content-Type wins. The
        // next row reverses the order and expects a refusal.
        QTest::newRow("último content-type decide: JSON")
            << QByteArrayList{post("Content-Type: text/plain\r\nCONTENT-TYPE :  application/json \r\nContent-Length: "
                                       + QByteArray::number(corpoValido.size()) + "\r\n",
                                   corpoValido)}
            << 200 << json << QByteArray("<json>");
        QTest::newRow("último content-type decide: texto")
            << QByteArrayList{post("Content-Type: application/json\r\nContent-Type: text/plain\r\nContent-Length: "
                                       + QByteArray::number(corpoValido.size()) + "\r\n",
                                   corpoValido)}
            << 400 << texto << QByteArray("Corpo invalido.");
        // The Content-Length is valid here, so the refusal and its distinct text come from the
        // Transfer-Encoding header alone.
        QTest::newRow("transfer-encoding")
            << QByteArrayList{post("Content-Type: application/json\r\nTransfer-Encoding: chunked\r\nContent-Length: "
                                       + QByteArray::number(corpoValido.size()) + "\r\n",
                                   corpoValido)}
            << 400 << texto << QByteArray("Codificacao nao suportada.");
        // Content-Length decides where the body ends. The bytes after it must not reach the JSON
        // parser, which would reject them.
        QTest::newRow("bytes além do tamanho ignorados")
            << QByteArrayList{postJson(corpoValido) + "lixo depois do corpo"} << 200 << json << QByteArray("<json>");
        QTest::newRow("JSON quebrado") << QByteArrayList{postJson("{\"versao\":")} << 400 << texto
                                       << QByteArray("JSON invalido.");
        QTest::newRow("JSON que não é objeto") << QByteArrayList{postJson("[1,2]")} << 400 << texto
                                               << QByteArray("JSON invalido.");
        // A well-formed identifier that is not the current one gives 409, not 400, so a client can
        // tell an outdated score from a malformed pointer.
        QTest::newRow("versão antiga")
            << QByteArrayList{postJson("{\"versao\":\"00000000-0000-0000-0000-000000000000\",\"pagina\":0,\"x\":0,\"y\":0}")}
            << 409 << texto << QByteArray("A partitura mudou.");
        // A version of the wrong type is treated as a mismatch rather than as invalid JSON.
        QTest::newRow("versão que não é texto") << QByteArrayList{postJson("{\"versao\":1,\"pagina\":0,\"x\":0,\"y\":0}")}
                                                << 409 << texto << QByteArray("A partitura mudou.");
        const QByteArray pontoInvalido = "Ponto invalido.";
        // The page must be a JSON number with a whole value inside the score. With three pages the
        // valid indexes are 0 to 2, so 3 is already out.
        QTest::newRow("pagina 1.5") << QByteArrayList{postJson(ponto("1.5"))} << 400 << texto << pontoInvalido;
        QTest::newRow("pagina \"1\"") << QByteArrayList{postJson(ponto("\"1\""))} << 400 << texto << pontoInvalido;
        QTest::newRow("pagina = quantidade") << QByteArrayList{postJson(ponto("3"))} << 400 << texto << pontoInvalido;
        QTest::newRow("pagina -1") << QByteArrayList{postJson(ponto("-1"))} << 400 << texto << pontoInvalido;
        QTest::newRow("pagina 1e300") << QByteArrayList{postJson(ponto("1e300"))} << 400 << texto << pontoInvalido;
        // This is 2 to the power 32. A conversion that kept the low 32 bits would turn it into
        // page 0, which exists, so the range has to be checked on the full value.
        QTest::newRow("pagina 4294967296") << QByteArrayList{postJson(ponto("4294967296"))} << 400 << texto
                                           << pontoInvalido;
        // Both ends of the 0 to 1 range are valid: x is 1.0 and y is 0, on the last page. The next
        // row goes over by 0.0001 and is refused.
        QTest::newRow("x 1.0") << QByteArrayList{postJson(ponto("2", "1.0", "0"))} << 200 << json << QByteArray("<json>");
        QTest::newRow("x 1.0001") << QByteArrayList{postJson(ponto("2", "1.0001"))} << 400 << texto << pontoInvalido;
        QTest::newRow("y negativo") << QByteArrayList{postJson(ponto("2", "0.5", "-0.1"))} << 400 << texto
                                    << pontoInvalido;
        // A missing coordinate is an error. It must not be read as 0, which would be a valid
        // position at the edge.
        QTest::newRow("y ausente")
            << QByteArrayList{postJson("{\"versao\":\"" + versao + "\",\"pagina\":0,\"x\":0}")} << 400 << texto
            << pontoInvalido;

        // Imagens de página.
        const QByteArray pagina = "/partitura/pagina";
        QTest::newRow("página 0") << QByteArrayList{get(alvo(pagina, "&versao=" + versao + "&numero=0"))} << 200
                                  << QByteArray("image/png") << QByteArray("<png>");
        // The version is examined for image requests as well, since page numbers mean something
        // only within one loaded score. Number 0 is valid here, so the version is the sole reason
        // for the 409.
        QTest::newRow("página versão antiga")
            << QByteArrayList{get(alvo(pagina, "&versao=x&numero=0"))} << 409 << texto << QByteArray("A partitura mudou.");
        QTest::newRow("página sem versão") << QByteArrayList{get(alvo(pagina, "&numero=0"))} << 409 << texto
                                           << QByteArray("A partitura mudou.");
        const QByteArray semPagina = "Pagina indisponivel.";
        QTest::newRow("número = quantidade") << QByteArrayList{get(alvo(pagina, "&versao=" + versao + "&numero=3"))}
                                             << 404 << texto << semPagina;
        // %2B decodes to "+". Page numbers accept plain digits only, so "+1", " 1" and "-0" give
        // 404 even though a lenient conversion could read them as existing pages.
        QTest::newRow("número com sinal") << QByteArrayList{get(alvo(pagina, "&versao=" + versao + "&numero=%2B1"))}
                                          << 404 << texto << semPagina;
        QTest::newRow("número com espaço") << QByteArrayList{get(alvo(pagina, "&versao=" + versao + "&numero=%201"))}
                                           << 404 << texto << semPagina;
        QTest::newRow("número -0") << QByteArrayList{get(alvo(pagina, "&versao=" + versao + "&numero=-0"))} << 404
                                   << texto << semPagina;
        QTest::newRow("número não numérico") << QByteArrayList{get(alvo(pagina, "&versao=" + versao + "&numero=um"))}
                                             << 404 << texto << semPagina;
        // The value does not fit in 32 bits. It must end as an unavailable page, not wrap round to
        // some other number.
        QTest::newRow("número enorme")
            << QByteArrayList{get(alvo(pagina, "&versao=" + versao + "&numero=99999999999"))} << 404 << texto << semPagina;
        QTest::newRow("número ausente") << QByteArrayList{get(alvo(pagina, "&versao=" + versao))} << 404 << texto
                                        << semPagina;
    }
    // Rows run against the same server, and the POST rows leave pointers behind. The rows that
    // receive JSON therefore check only that the body is an object, not its values.
    void pedidosCrus()
    {
        QFETCH(QByteArrayList, pedacos);
        QFETCH(int, codigo);
        QFETCH(QByteArray, tipo);
        QFETCH(QByteArray, corpo);

        // Silence can be proved only by waiting, so rows with code 0 wait 700 ms. That is far
        // below the ten-second connection deadline, so the connection must still be open
        // afterwards.
        const RespostaHttp r = trocarHttp(fixo->porta, pedacos, codigo == 0 ? 700 : 5000);
        if (codigo == 0) {
            QVERIFY2(!r.respondeu, r.bruta.left(200).constData());
            QVERIFY(!r.fechou);
            return;
        }
        // Replies end with the server closing the connection, and the Connection header checked
        // below must announce it.
        QVERIFY2(r.fechou, "o servidor fecha a conexão depois de responder");
        QCOMPARE(r.codigo, codigo);
        QCOMPARE(r.cabecalho("Content-Type"), tipo);
        QCOMPARE(r.cabecalho("Connection"), QByteArray("close"));
        if (corpo == "<json>") {
            QVERIFY2(QJsonDocument::fromJson(r.corpo).isObject(), r.corpo.constData());
        } else if (corpo == "<icone>") {
            QCOMPARE(r.corpo, recurso(QStringLiteral(":/partitura/favicon.png")));
        } else if (corpo == "<html>") {
            QCOMPARE(r.corpo, recurso(QStringLiteral(":/partitura/rede.html")));
        } else if (corpo == "<png>") {
            // Decoding proves that the body is a real PNG, and the size is the one expected for
            // page 0 at 612 by 792 points.
            QCOMPARE(QImage::fromData(r.corpo, "png").size(), QSize(1600, 2071));
        } else {
            QCOMPARE(r.corpo, corpo);
        }
        // For rows without an expected body this check is left out: a HEAD reply carries a length
        // without carrying the bytes.
        if (!corpo.isEmpty())
            QCOMPARE(r.cabecalho("Content-Length"), QByteArray::number(r.corpo.size()));
    }

    // Fixes the reply byte by byte, including the order of the headers. Adding, removing or
    // reordering a header in the server means updating the expected text here.
    void cabecalhosEHead()
    {
        ServidorTeste s;
        QVERIFY(s.iniciar(chaveA));
        const QByteArray alvoEstado = "/partitura/estado?chave=" + chaveA.toLatin1();
        const RespostaHttp r = getHttp(s.porta, alvoEstado);
        QCOMPARE(r.codigo, 200);
        // Servidor iniciado sem música: chaves em ordem alfabética, compacto.
        QCOMPARE(r.corpo, QByteArray("{\"apontamento\":{},\"mensagem\":\"Aguardando uma música com partitura.\","
                                     "\"musica\":\"\",\"paginas\":0,\"rolagem\":{\"pagina\":0,\"posicao\":0},"
                                     "\"tom\":\"\",\"versao\":\"\"}"));
        const QByteArray esperado = "HTTP/1.1 200 OK\r\n"
                                    "Content-Type: application/json; charset=utf-8\r\n"
                                    "Content-Length: "
                                    + QByteArray::number(r.corpo.size())
                                    + "\r\n"
                                      "Connection: close\r\n"
                                      "Cache-Control: no-store\r\n"
                                      "X-Content-Type-Options: nosniff\r\n"
                                      "Referrer-Policy: no-referrer\r\n"
                                      "X-Frame-Options: DENY\r\n"
                                      "Content-Security-Policy: default-src 'none'; script-src 'self' 'unsafe-inline'; "
                                      "style-src 'self' 'unsafe-inline'; img-src 'self'; connect-src 'self'; "
                                      "base-uri 'none'; frame-ancestors 'none'\r\n"
                                      "\r\n";
        QCOMPARE(r.bruta, esperado + r.corpo);

        const RespostaHttp cabeca = getHttp(s.porta, alvoEstado, "HEAD");
        // The HEAD reply equals the GET headers to the last byte, Content-Length of the GET body
        // included, with nothing after the blank line.
        QCOMPARE(cabeca.bruta, esperado);

        // Um erro também: texto simples, com o tamanho do corpo de um GET.
        const RespostaHttp erro = getHttp(s.porta, "/partitura/estado", "HEAD");
        QCOMPARE(erro.codigo, 403);
        QCOMPARE(erro.cabecalho("Content-Length"), QByteArray::number(QByteArray("Abra o link exibido no Corvandale.").size()));
        QVERIFY(erro.corpo.isEmpty());
    }

    // Fills the server to its limit, tries one connection more, then stops it with the others
    // still open and starts it again on the same object.
    void limiteDeConexoesEParadaComTodasAbertas()
    {
        ServidorTeste s;
        QVERIFY(s.iniciar(chaveA));
        std::vector<std::unique_ptr<QTcpSocket>> abertas;
        for (int i = 0; i < ServidorPartitura::maximoConexoes; ++i) {
            abertas.push_back(std::make_unique<QTcpSocket>());
            // Without this, a proxy set for the application could stand between the test and the
            // loopback address.
            abertas.back()->setProxy(QNetworkProxy::NoProxy);
            abertas.back()->connectToHost(QHostAddress::LocalHost, s.porta);
            QVERIFY(abertas.back()->waitForConnected(3000));
        }
        // The system completes a TCP connection before the server accepts it, so connected clients
        // do not mean counted ones. The count is polled until it arrives.
        QTRY_COMPARE(s.conexoes(), ServidorPartitura::maximoConexoes);

        QTcpSocket excedente;
        excedente.setProxy(QNetworkProxy::NoProxy);
        excedente.connectToHost(QHostAddress::LocalHost, s.porta);
        QVERIFY(excedente.waitForConnected(3000));
        // A request that would be answered with 200 even without a key. The empty read below then
        // shows that the connection was dropped for the limit and not for its content.
        excedente.write(get("/favicon.png"));
        QTRY_COMPARE(excedente.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(excedente.readAll(), QByteArray());
        QCOMPARE(s.conexoes(), ServidorPartitura::maximoConexoes);

        // Parar com as 32 abertas: cada abort tira o socket do conjunto durante a parada.
        s.executar([](ServidorPartitura& sv) { sv.pararServidor(); });
        // Compared at once, without polling: the connections must already be gone when
        // pararServidor returns.
        QCOMPARE(s.conexoes(), 0);
        for (auto& socket : abertas) {
            QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
            QCOMPARE(socket->readAll(), QByteArray());
        }
        // Starting again shows that the stop left no counted connections behind, since a leftover
        // total at the limit would shut out this request.
        QVERIFY(s.iniciar(chaveA));
        QCOMPARE(getHttp(s.porta, "/favicon.png").codigo, 200);
    }

    // Measures the deadline in real time, so the test takes about ten seconds.
    void conexaoFechadaDezSegundosDepoisDeAceita()
    {
        ServidorTeste s;
        QVERIFY(s.iniciar(chaveA));
        // Uma calada e uma que manda um pedaço de cabeçalho a cada meio segundo: o
        // prazo nunca é renovado.
        QTcpSocket calada, aosPoucos;
        for (QTcpSocket* socket : {&calada, &aosPoucos}) {
            socket->setProxy(QNetworkProxy::NoProxy);
            socket->connectToHost(QHostAddress::LocalHost, s.porta);
        }
        QVERIFY(calada.waitForConnected(3000) && aosPoucos.waitForConnected(3000));
        // The clock starts after both connections are made, slightly later than the server may
        // have accepted them. The lower bound of 9900 ms leaves room for that difference.
        QElapsedTimer relogio;
        relogio.start();
        qint64 fimCalada = -1, fimAosPoucos = -1;
        connect(&calada, &QAbstractSocket::disconnected, this, [&] { fimCalada = relogio.elapsed(); });
        connect(&aosPoucos, &QAbstractSocket::disconnected, this, [&] { fimAosPoucos = relogio.elapsed(); });
        // The request line and key are valid, but the blank line never follows. About twenty extra
        // headers of 14 bytes stay far below 8192, so the size limit cannot be what closes the
        // connection.
        aosPoucos.write("GET /partitura/estado?chave=" + chaveA.toLatin1() + " HTTP/1.1\r\n");
        // The 13-second cap ends the loop if a connection is not closed. Its time then stays at -1
        // and fails the check below.
        while ((fimCalada < 0 || fimAosPoucos < 0) && relogio.elapsed() < 13000) {
            // qWait runs the event loop, which both sockets need in order to send data and report
            // the disconnection.
            QTest::qWait(500);
            if (aosPoucos.state() == QAbstractSocket::ConnectedState)
                aosPoucos.write("X-Devagar: a\r\n");
        }
        QVERIFY2(fimCalada >= 9900 && fimCalada <= 11000, QByteArray::number(fimCalada).constData());
        QVERIFY2(fimAosPoucos >= 9900 && fimAosPoucos <= 11000, QByteArray::number(fimAosPoucos).constData());
        // The deadline closes the connection without a reply, so neither client receives an error
        // text.
        QCOMPARE(calada.readAll(), QByteArray());
        QCOMPARE(aosPoucos.readAll(), QByteArray());
        QTRY_COMPARE(s.conexoes(), 0);
    }

    // ---- Versões e imagens -------------------------------------------------------

    void versoesECacheDasImagens()
    {
        ServidorTeste s;
        QVERIFY(s.iniciar(chaveA));
        s.carregar(pdfTres, QStringLiteral("Hino"), QStringLiteral("D"));
        QString versao = s.versao();
        const QByteArray chave = chaveA.toLatin1();
        // The version is a parameter so that the same helper can ask with an outdated one.
        const auto pagina = [&](int numero, const QString& v) {
            return getHttp(s.porta, "/partitura/pagina?chave=" + chave + "&versao=" + v.toLatin1() + "&numero="
                                        + QByteArray::number(numero));
        };

        const QList<QSize> tamanhos{{1600, 2071}, {1600, 2263}, {1600, 800}};
        QList<QByteArray> pngs;
        for (int i = 0; i < 3; ++i) {
            const RespostaHttp r = pagina(i, versao);
            QCOMPARE(r.codigo, 200);
            QCOMPARE(r.cabecalho("Content-Type"), QByteArray("image/png"));
            const QImage imagem = QImage::fromData(r.corpo, "png");
            QCOMPARE(imagem.size(), tamanhos.at(i));
            // Transparente onde a página não pinta; o retângulo do meio, preto opaco.
            QVERIFY(imagem.hasAlphaChannel());
            QCOMPARE(qAlpha(imagem.pixel(0, 0)), 0);
            QCOMPARE(imagem.pixel(imagem.width() / 2, imagem.height() / 2), qRgba(0, 0, 0, 255));
            pngs.append(r.corpo);
        }
        // One rendering for each of the three pages. Asking for page 1 again below returns the
        // same bytes and leaves the count at 3, so that copy came from the cache.
        QCOMPARE(s.renderizacoes(), 3);
        QCOMPARE(pagina(1, versao).corpo, pngs.at(1));
        QCOMPARE(s.renderizacoes(), 3);
        // HEAD reports the length of the cached PNG. It does not render either: the count reaches
        // only 4 after the one new page drawn further down.
        const RespostaHttp cabeca = getHttp(s.porta, "/partitura/pagina?chave=" + chave + "&versao=" + versao.toLatin1()
                                                         + "&numero=2", "HEAD");
        QCOMPARE(cabeca.cabecalho("Content-Length"), QByteArray::number(pngs.at(2).size()));
        QVERIFY(cabeca.corpo.isEmpty());

        // Estado: proporções só para quem não tem a versão atual.
        const auto estado = [&](const QString& v) {
            return jsonDe(getHttp(s.porta, "/partitura/estado?chave=" + chave + "&versao=" + v.toLatin1()).corpo);
        };
        // A client that sends the current version gets no ratios. An empty or unknown version gets
        // all three, which it needs to lay out the pages.
        QVERIFY(!estado(versao).contains("proporcoes"));
        QCOMPARE(estado(QString()).value("proporcoes").toArray().size(), 3);
        QCOMPARE(estado(QStringLiteral("antiga")).value("proporcoes").toArray().size(), 3);

        // Um apontamento, depois a mesma música de novo: versão nova, apontamento
        // esquecido, e a página e o POST da versão velha recusados.
        s.executar([](ServidorPartitura& sv) { sv.registrarApontamento(0, 0.5, 0.5); });
        QVERIFY(!estado(versao).value("apontamento").toObject().isEmpty());
        // File, title and key are the same as before. The new version proves that a load does not
        // look for changes before renewing it.
        s.carregar(pdfTres, QStringLiteral("Hino"), QStringLiteral("D"));
        const QString velha = versao;
        versao = s.versao();
        QVERIFY(versao != velha);
        QVERIFY(estado(versao).value("apontamento").toObject().isEmpty());
        QCOMPARE(pagina(0, velha).codigo, 409);
        const RespostaHttp recusado = trocarHttp(
            s.porta, {postApontar(chaveA, "{\"versao\":\"" + velha.toLatin1() + "\",\"pagina\":0,\"x\":0.5,\"y\":0.5}")});
        QCOMPARE(recusado.codigo, 409);
        QCOMPARE(recusado.corpo, QByteArray("A partitura mudou."));
        // The image is identical but had to be drawn again, taking the count from 3 to 4, because
        // the load emptied the cache.
        QCOMPARE(pagina(0, versao).corpo, pngs.at(0));
        QCOMPARE(s.renderizacoes(), 4);

        // Parar e iniciar: cache frio, e a música entregue de novo ganha outra versão.
        s.executar([](ServidorPartitura& sv) { sv.pararServidor(); });
        QVERIFY(s.iniciar(chaveA));
        s.carregar(pdfTres, QStringLiteral("Hino"), QStringLiteral("D"));
        QVERIFY(s.versao() != versao);
        // The version from before the stop is refused without a rendering. Only the next request
        // draws page 0, which brings the count to 5.
        QCOMPARE(pagina(0, versao).codigo, 409);
        QCOMPARE(pagina(0, s.versao()).codigo, 200);
        QCOMPARE(s.renderizacoes(), 5);
    }

    // An image too large to send gives a 503, and the failure is not remembered: each request
    // tries again.
    void pngGrandeDemaisNaoEGuardado()
    {
        // Ruído RGB do tamanho exato da imagem: o PNG passa de 8 MiB.
        PaginaPdfTeste ruido = paginaPdf(612, 792);
        ruido.larguraImagem = 1600;
        ruido.alturaImagem = 2071;
        // Random pixels hardly compress. The raw data is 1600 × 2071 × 3 = 9940800 bytes, above
        // the 8388608 bytes of 8 MiB, and matching the output size keeps scaling from smoothing
        // the noise.
        ruido.imagemRgb.resize(qsizetype(1600) * 2071 * 3);
        // A fixed seed gives the same noise, and so the same PNG size, on each run.
        QRandomGenerator gerador(30);
        // The buffer is filled in 32-bit words. Its 9940800 bytes divide exactly by 4, so no byte
        // at the end is left without noise.
        gerador.fillRange(reinterpret_cast<quint32*>(ruido.imagemRgb.data()), ruido.imagemRgb.size() / 4);
        const QString caminho = pasta.filePath(QStringLiteral("ruido.pdf"));
        QVERIFY(gravarArquivoTeste(caminho, pdfTeste({ruido, paginaPdf(612, 792)})));

        ServidorTeste s;
        QVERIFY(s.iniciar(chaveA));
        s.carregar(caminho, QStringLiteral("Ruído"), QString());
        const QByteArray alvoPagina = "/partitura/pagina?chave=" + chaveA.toLatin1() + "&versao=" + s.versao().toLatin1()
                                      + "&numero=";
        for (int vez = 1; vez <= 2; ++vez) {
            const RespostaHttp r = getHttp(s.porta, alvoPagina + '0');
            QCOMPARE(r.codigo, 503);
            QCOMPARE(r.cabecalho("Content-Type"), QByteArray("text/plain"));
            QCOMPARE(r.corpo, QByteArray("Nao foi possivel preparar a pagina."));
            // The count rises with each attempt, from 1 to 2, which shows that nothing was stored
            // for page 0.
            QCOMPARE(s.renderizacoes(), vez);
        }
        // The failure belongs to one page: the blank neighbour in the same score is still served.
        QCOMPARE(getHttp(s.porta, alvoPagina + '1').codigo, 200);
    }

    // ---- Rolagem e apontamentos ----------------------------------------------------

    void apontamentoVivoPorQuatroSegundos()
    {
        ServidorTeste s;
        // The replacement clock is atomic because the test changes it while the server reads it
        // from its own thread. Shared ownership keeps it alive as long as the server holds the
        // lambda, even after this function's own pointer is gone.
        auto agora = std::make_shared<std::atomic<qint64>>(1000);
        struct Aviso { QString caminho; int pagina; double x, y; qint64 restante; };
        auto avisos = std::make_shared<QList<Aviso>>();
        s.executar([agora, avisos](ServidorPartitura& sv) {
            sv.definirRelogio([agora] { return agora->load(); });
            // The callback runs on the server's side, so the remaining time is read there and
            // stored as a number. Reading it later in the test would include the delay between the
            // two.
            sv.definirCallbackApontamento([avisos](const QString& c, int p, double x, double y, QDeadlineTimer prazo) {
                avisos->append({c, p, x, y, prazo.remainingTime()});
            });
        });
        QVERIFY(s.iniciar(chaveA));
        s.carregar(pdfTres, QStringLiteral("Hino"), QString());
        const QString versao = s.versao();
        const auto atual = [&s] { return s.executar([](ServidorPartitura& sv) { return sv.apontamentoAtual(); }); };

        QVERIFY(atual().isEmpty());
        s.executar([](ServidorPartitura& sv) { sv.registrarApontamento(1, 0.25, 0.75); });
        QCOMPARE(avisos->size(), 1);
        // The notice carries the absolute path of the loaded file, which lets its receiver compare
        // it with its own document.
        QCOMPARE(avisos->at(0).caminho, QFileInfo(pdfTres).absoluteFilePath());
        QCOMPARE(avisos->at(0).pagina, 1);
        QCOMPARE(avisos->at(0).x, 0.25);
        QCOMPARE(avisos->at(0).y, 0.75);
        // The deadline given to the callback runs on real time, not on the replacement clock, so a
        // range is checked instead of exactly 4000.
        QVERIFY2(avisos->at(0).restante > 3000 && avisos->at(0).restante <= 4000,
                 QByteArray::number(avisos->at(0).restante).constData());

        // The record is measured on the replacement clock: created at 1000, it lasts until 5000.
        // At 4990 there are 10 ms left, and at 5000 exactly it is already gone.
        QJsonObject registro = atual();
        QCOMPARE(registro.value("restanteMs").toInt(), 4000);
        QCOMPARE(registro.value("ordem").toInt(), 1);
        QCOMPARE(registro.value("versao").toString(), versao);
        QCOMPARE(registro.value("pagina").toInt(), 1);
        QCOMPARE(registro.value("x").toDouble(), 0.25);
        QCOMPARE(registro.value("y").toDouble(), 0.75);
        QCOMPARE(registro.value("id").toString().size(), 36);
        QVERIFY(!registro.value("id").toString().startsWith('{'));
        agora->store(1000 + 3990);
        QCOMPARE(atual().value("restanteMs").toInt(), 10);
        agora->store(1000 + 4000);
        QVERIFY(atual().isEmpty());

        // O POST responde o registro novo, com ordem seguinte e identificador próprio.
        const RespostaHttp r = trocarHttp(
            s.porta, {postApontar(chaveA, "{\"versao\":\"" + versao.toLatin1() + "\",\"pagina\":2,\"x\":1,\"y\":0}")});
        QCOMPARE(r.codigo, 200);
        const QJsonObject resposta = jsonDe(r.corpo);
        // The clock stands still at 5000 during the POST and this read. Even the remaining time
        // therefore agrees, and the objects can be compared whole.
        QCOMPARE(resposta, atual());
        QCOMPARE(resposta.value("ordem").toInt(), 2);
        QCOMPARE(resposta.value("restanteMs").toInt(), 4000);
        // The identifier distinguishes two pointers even if they mark the same place.
        QVERIFY(resposta.value("id") != registro.value("id"));
        QCOMPARE(avisos->size(), 2);
        QCOMPARE(avisos->at(1).pagina, 2);

        // A new pointer replaces the current one without waiting for it to expire, since the clock
        // has not moved since the POST.
        s.executar([](ServidorPartitura& sv) { sv.registrarApontamento(0, 0.1, 0.1); });
        QCOMPARE(atual().value("ordem").toInt(), 3);
        QCOMPARE(atual().value("pagina").toInt(), 0);
        s.carregar(pdfTres, QStringLiteral("Hino"), QString());
        QVERIFY(atual().isEmpty());
        // A contagem continua depois da carga e da parada.
        s.executar([](ServidorPartitura& sv) { sv.pararServidor(); });
        QVERIFY(s.iniciar(chaveA));
        s.executar([](ServidorPartitura& sv) { sv.registrarApontamento(0, 0.1, 0.1); });
        // The count continues at 4 instead of restarting at 1, so a client that remembers the last
        // order it saw does not mistake a new pointer for an old one.
        QCOMPARE(atual().value("ordem").toInt(), 4);
    }

    // One value serves as both scroll position and x coordinate, which shows in the same row how
    // differently the two calls treat it.
    void rolagemEApontamentoDaJanela_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<double>("valor");   // posição da rolagem e x do apontamento
        QTest::addColumn<bool>("rolagemAceita");
        QTest::addColumn<double>("posicaoGuardada");
        QTest::addColumn<bool>("apontamentoAceito");

        // The "/./" makes the text differ while naming the same file, so paths have to be
        // normalised before they are compared.
        const QString outraGrafia = QFileInfo(pdfTres).absolutePath() + QStringLiteral("/./tres.pdf");
        QTest::newRow("mesmo arquivo") << pdfTres << 2 << 0.5 << true << 0.5 << true;
        QTest::newRow("mesmo arquivo, outra grafia") << outraGrafia << 1 << 0.75 << true << 0.75 << true;
        QTest::newRow("outro arquivo") << pasta.filePath("outro.pdf") << 1 << 0.5 << false << 0.0 << false;
        QTest::newRow("caminho vazio") << QString() << 1 << 0.5 << false << 0.0 << false;
        // Here a page outside the score is refused, while carregar brings it into range: 7 becomes
        // 2 on loading, but 3 changes nothing now.
        QTest::newRow("página além do fim") << pdfTres << 3 << 0.5 << false << 0.0 << false;
        QTest::newRow("página negativa") << pdfTres << -1 << 0.5 << false << 0.0 << false;
        // A rolagem prende a posição em 0 a 1; o apontamento fora disso é descartado.
        QTest::newRow("valor acima de 1") << pdfTres << 1 << 1.7 << true << 1.0 << false;
        QTest::newRow("valor negativo") << pdfTres << 1 << -0.2 << true << 0.0 << false;
        // NaN cannot be clamped by ordinary comparisons, so its result of 0 is fixed here.
        // Infinity is clamped like any large value and ends at 1.
        QTest::newRow("valor NaN") << pdfTres << 1 << naoNumero << true << 0.0 << false;
        QTest::newRow("valor infinito") << pdfTres << 1 << infinito << true << 1.0 << false;
    }
    void rolagemEApontamentoDaJanela()
    {
        QFETCH(QString, caminho);
        QFETCH(int, pagina);
        QFETCH(double, valor);
        QFETCH(bool, rolagemAceita);
        QFETCH(double, posicaoGuardada);
        QFETCH(bool, apontamentoAceito);

        ServidorTeste s;
        QVERIFY(s.iniciar(chaveA));
        s.carregar(pdfTres, QStringLiteral("Hino"), QString());
        // The scroll is set and read back inside one executar call, so both steps form a single
        // piece of work on the server.
        const QJsonObject rolagem = s.executar([&](ServidorPartitura& sv) {
            sv.definirRolagem(caminho, pagina, valor);
            return sv.estadoPartitura(false).value("rolagem").toObject();
        });
        // A refused scroll leaves the state from the load: page 0 at position 0.
        QCOMPARE(rolagem.value("pagina").toInt(), rolagemAceita ? pagina : 0);
        QCOMPARE(rolagem.value("posicao").toDouble(), posicaoGuardada);

        const QJsonObject registro = s.executar([&](ServidorPartitura& sv) {
            // The y coordinate is fixed at a valid 0.5, so a rejection can come only from the
            // path, the page or x.
            sv.publicarApontamento(caminho, pagina, valor, 0.5);
            return sv.apontamentoAtual();
        });
        QCOMPARE(!registro.isEmpty(), apontamentoAceito);
        if (apontamentoAceito) {
            QCOMPARE(registro.value("pagina").toInt(), pagina);
            // An accepted pointer keeps x exactly as given. Clamping is reserved for the scroll,
            // because a moved pointer would mark the wrong place.
            QCOMPARE(registro.value("x").toDouble(), valor);
        }
    }
};

// Runs with a core application and no window system, which is enough for sockets and QImage. The
// moc output is included below because the class with Q_OBJECT is defined in a source file and not
// in a header.
QTEST_GUILESS_MAIN(TstServidorPartitura)
#include "tst_servidor_partitura.moc"
