// Regras dos arquivos que chegam de fora: o pedido de uma segunda cópia, como o
// receptor o confere, e o argumento da linha de comando.

#include "app/PedidoAbertura.h"

#include <QDir>
#include <QTest>

// QTest columns and QFETCH carry values through QVariant, so the enum needs a metatype. The macro
// must stay at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(ResultadoPedidoAbertura)

namespace {

// Gives the text's bytes with no terminator. The rows append `zero` themselves, which lets them
// test none, one or two of them.
QByteArray utf16(const QString& texto)
{
    return textoPedidoUtf16(texto);
}

// One UTF-16 zero unit, built by count because a plain "\0" literal would be taken as an empty
// string.
const QByteArray zero(2, '\0');

} // namespace

class TstPedidoAbertura : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a `_data` slot with the test of the same name and runs that test once per row;
    // renaming one without the other breaks the link.
    void pedido_data();
    void pedido();
    void pedidoNulo();
    void quadroMontadoPassaNoReceptor();
    void linhaDeComando_data();
    void linhaDeComando();
};

void TstPedidoAbertura::pedido_data()
{
    QTest::addColumn<quint64>("etiqueta");
    QTest::addColumn<qint64>("tamanho"); // -1: o dos dados
    QTest::addColumn<QByteArray>("dados");
    QTest::addColumn<ResultadoPedidoAbertura>("resultado");
    QTest::addColumn<QString>("caminho");

    const quint64 tag = etiquetaPedidoAbertura;
    const auto abrir = ResultadoPedidoAbertura::Abrir;
    const auto ignorado = ResultadoPedidoAbertura::Ignorado;
    const auto naoTratado = ResultadoPedidoAbertura::NaoTratado;
    const QString windows = QStringLiteral("C:\\a\\b.CVDL");

    // The suffix is matched without regard to case, yet the path must come back with its capitals
    // intact.
    QTest::newRow("com o zero final") << tag << qint64(-1) << utf16(windows) + zero << abrir << windows;
    QTest::newRow("sem o zero final") << tag << qint64(-1) << utf16(windows) << abrir << windows;
    QTest::newRow("pacote em caixa mista") << tag << qint64(-1) << utf16(QStringLiteral("/s/show.Cvdlm")) + zero << abrir
                                           << QStringLiteral("/s/show.Cvdlm");
    QTest::newRow("relativo chega como veio") << tag << qint64(-1) << utf16(QStringLiteral("b.cvdl")) + zero << abrir
                                              << QStringLiteral("b.cvdl");
    // The whole text still ends in b.cvdl, so a suffix check alone would accept it; the zero
    // inside is what must get it ignored.
    QTest::newRow("zero no meio") << tag << qint64(-1) << utf16(QStringLiteral("C:\\a")) + zero + utf16(QStringLiteral("b.cvdl")) + zero
                                  << ignorado << QString();
    // Only one terminator is dropped, so the second counts as part of the text.
    QTest::newRow("dois zeros no fim") << tag << qint64(-1) << utf16(windows) + zero + zero << ignorado << QString();
    QTest::newRow("outro sufixo") << tag << qint64(-1) << utf16(QStringLiteral("/s/show.cvdl.bak")) + zero << ignorado
                                  << QString();
    // Two bytes make a well-formed size, so the empty path is Ignorado rather than NaoTratado.
    QTest::newRow("só o zero") << tag << qint64(-1) << zero << ignorado << QString();
    // The path has 11 units, 22 bytes. Declaring 23 with 24 present leaves oddness as the only
    // reason to refuse.
    QTest::newRow("tamanho ímpar") << tag << qint64(utf16(windows).size() + 1) << utf16(windows) + zero << naoTratado
                                   << QString();
    QTest::newRow("tamanho 0") << tag << qint64(0) << zero << naoTratado << QString();
    // Even and fully backed by data, so only the upper limit of 65536 can reject it.
    QTest::newRow("tamanho 65538") << tag << qint64(65538) << QByteArray(65538, 'a') << naoTratado << QString();
    QTest::newRow("etiqueta estranha") << quint64(0x12345678) << qint64(-1) << utf16(windows) + zero << naoTratado
                                       << QString();
    // The low 32 bits equal those of the real tag; a comparison narrowed to 32 bits would wrongly
    // accept this row.
    QTest::newRow("etiqueta com bits altos") << (quint64(1) << 32 | tag) << qint64(-1) << utf16(windows) + zero
                                             << naoTratado << QString();
    QTest::newRow("sem texto") << tag << qint64(24) << QByteArray() << naoTratado << QString();
    // 40 bytes are declared but 22 are present: the declared size must be checked against the data
    // before reading.
    QTest::newRow("texto menor que o tamanho") << tag << qint64(40) << utf16(windows) << naoTratado << QString();

    // No limite: 32767 unidades e o zero são 65536 bytes.
    const QString longo = QString(32762, QLatin1Char('a')) + QStringLiteral(".cvdl");
    QTest::newRow("65536 bytes") << tag << qint64(-1) << utf16(longo) + zero << abrir << longo;
}

void TstPedidoAbertura::pedido()
{
    QFETCH(quint64, etiqueta);
    QFETCH(qint64, tamanho);
    QFETCH(QByteArray, dados);
    QFETCH(ResultadoPedidoAbertura, resultado);
    QFETCH(QString, caminho);

    PedidoAberturaArquivo pedido;
    pedido.etiqueta = etiqueta;
    // The -1 marker is replaced before the cast, since as quint32 it would become 4294967295.
    pedido.tamanho = static_cast<quint32>(tamanho < 0 ? dados.size() : tamanho);
    pedido.dados = dados;
    const InterpretacaoPedidoAbertura interpretacao = interpretarPedidoAbertura(&pedido);
    QCOMPARE(interpretacao.resultado, resultado);
    QCOMPARE(interpretacao.caminho, caminho);
}

void TstPedidoAbertura::pedidoNulo()
{
    QCOMPARE(interpretarPedidoAbertura(nullptr).resultado, ResultadoPedidoAbertura::NaoTratado);
}

// Ties sender to receiver: the frame is split into header and text, then interpreted like the
// hand-made requests above.
void TstPedidoAbertura::quadroMontadoPassaNoReceptor()
{
    const QString caminho = QStringLiteral("/palco/Turnê 2025/tour.CVDL");
    const QByteArray quadro = montarQuadroPedido(caminho);
    PedidoAberturaArquivo pedido = lerCabecalhoPedido(quadro.constData());
    // The size is in bytes and includes the terminator: 27 units plus one, times two, gives 56.
    // The ê is one UTF-16 unit but two UTF-8 bytes, so a UTF-8 count would fail here.
    QCOMPARE(pedido.tamanho, quint32((caminho.size() + 1) * 2));
    pedido.dados = quadro.mid(tamanhoCabecalhoPedido);
    const InterpretacaoPedidoAbertura interpretacao = interpretarPedidoAbertura(&pedido);
    QCOMPARE(interpretacao.resultado, ResultadoPedidoAbertura::Abrir);
    QCOMPARE(interpretacao.caminho, caminho);
}

void TstPedidoAbertura::linhaDeComando_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("esperado");

    const QString programa = QStringLiteral("/usr/bin/corvandale");
    // Relative arguments are expected as absolute paths under the current directory, unlike in a
    // request, where they stay as received.
    const QString aqui = QDir::currentPath();
    QTest::newRow("sem argumentos") << QStringList{programa} << QString();
    // Not even the program name is present, so the list's size has to be checked before argument 1
    // is read.
    QTest::newRow("vazio") << QStringList{} << QString();
    QTest::newRow("projeto em maiúsculas") << QStringList{programa, QStringLiteral("/shows/tour.CVDL")}
                                           << QStringLiteral("/shows/tour.CVDL");
    QTest::newRow("pacote relativo") << QStringList{programa, QStringLiteral("pastas/show.Cvdlm")}
                                     << aqui + QStringLiteral("/pastas/show.Cvdlm");
    QTest::newRow("backup") << QStringList{programa, QStringLiteral("show.cvdl.bak")} << QString();
    // a.cvdl would be valid by itself, but the search must not move on past a rejected first
    // argument.
    QTest::newRow("só o primeiro conta") << QStringList{programa, QStringLiteral("notas.txt"), QStringLiteral("a.cvdl")}
                                         << QString();
    QTest::newRow("o segundo é ignorado") << QStringList{programa, QStringLiteral("a.cvdl"), QStringLiteral("b.cvdl")}
                                          << aqui + QStringLiteral("/a.cvdl");
}

void TstPedidoAbertura::linhaDeComando()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, esperado);
    QCOMPARE(arquivoDaLinhaDeComando(argumentos), esperado);
}

// Runs on QCoreApplication, so these tests need no display or platform plugin.
QTEST_GUILESS_MAIN(TstPedidoAbertura)
#include "tst_pedido_abertura.moc"
