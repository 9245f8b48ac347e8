// O contêiner cifrado do projeto e a leitura do texto puro: ida e volta, bytes
// alterados, tamanhos-limite, codificações do texto, o material da chave nas
// configurações (do usuário e do sistema) e um laço de bytes embaralhados.
#include "project/ProjetoCifrado.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The accented letters take two bytes each in UTF-8, so the size counts bytes and not characters:
// 70 bytes here, which become 108 once encrypted.
const QByteArray jsonExemplo = QByteArrayLiteral(
    "{\"formato\":\"Corvandale\",\"musicas\":{\"dados\":[[\"Canção\"]]},\"versao\":1}");

// Gravado fora deste programa (outra implementação do AES-GCM) com o material de
// fábrica e o nonce 00 01 ... 0b: o valor de fábrica nunca pode mudar.
const QByteArray arquivoDeFabrica = QByteArray::fromHex(
    "434f5256414e454e4301000102030405060708090a0b9a489bc1f29507cded84c59d4d495a3e0d9a93fb0f864c17e1b5"
    "3b441113a9d08f65d6bb6ce2133ad8ab48c57f99aaf852d2c2");
// The exact text arquivoDeFabrica must yield: 35 bytes, which with 38 bytes of header make the 73
// bytes of that file.
const QByteArray jsonDeFabrica = QByteArrayLiteral("{\"formato\":\"Corvandale\",\"versao\":1}");

const QString chaveMaterial = QStringLiteral("Projeto/materialChave");
const QString materialDeFabrica = QStringLiteral("35f01c8dccf57cf58a2938c1dce046aa77341b68815c72802e9d13e0da227b80");
// Well formed like the factory value, with 64 hexadecimal digits; the malformed rows of
// materialDaChave_data are cut or patched from it.
const QString outroMaterial = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

// Returned as a temporary that C++17 builds directly in the caller, since QSettings cannot be
// copied. A key missing in the user scope is looked up in the system scope unless fallbacks are
// turned off.
QSettings configuracaoUsuario()
{
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}
QSettings configuracaoSistema()
{
    return QSettings(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Corvandale"),
                     QStringLiteral("Corvandale"));
}

QByteArray cifrado(const QByteArray& json)
{
    QByteArray arquivo;
    // qFatal ends the whole run: QVERIFY leaves through a plain return, which does not fit a
    // function that returns a value.
    if (!cifrarProjeto(json, arquivo))
        qFatal("cifrarProjeto falhou");
    return arquivo;
}

QByteArray utf16(const QString& texto, bool bigEndian)
{
    QByteArray bytes;
    // Walks UTF-16 units, not characters, so U+1F3B8 gives the pair D83C DFB8, written 3C D8 B8 DF
    // in little endian. No byte order mark is added; the rows that need one prepend it.
    for (const QChar c : texto) {
        const char alto = char(c.unicode() >> 8), baixo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? alto : baixo).append(bigEndian ? baixo : alto);
    }
    return bytes;
}

bool ehJson(const QByteArray& bytes)
{
    QJsonParseError erro{};
    QJsonDocument::fromJson(bytes, &erro);
    return erro.error == QJsonParseError::NoError;
}

} // namespace

// Exercises cifrarProjeto and lerConteudoProjeto through bytes and settings alone. A container has
// 10 bytes of magic ending in the version, 12 of nonce (10 to 21), 16 of tag (22 to 37), then one
// cipher byte per byte of text. Reading branches on the magic: with it the contents must
// authenticate, without it they are decoded as text. Several tests change the key material between
// calls, so they depend on it being looked up again at each call rather than kept.
class TstProjetoCifrado : public QObject
{
    Q_OBJECT

    QTemporaryDir pastaSistema;

private slots:
    void initTestCase()
    {
        QVERIFY(pastaSistema.isValid());
        // Has to run before a system-scope QSettings exists, because setPath does not move objects
        // already created. Where the native format is a file, the system writes then land in the
        // temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, pastaSistema.path());
    }
    // Runs before each test and each data row, so a value written by one cannot decide the next.
    // Both scopes are cleared because a leftover system value would show through the user scope.
    void init()
    {
        configuracaoUsuario().remove(chaveMaterial);
        configuracaoSistema().remove(chaveMaterial);
    }

    void idaEVoltaComNonceNovo()
    {
        const QByteArray primeiro = cifrado(jsonExemplo);
        const QByteArray segundo = cifrado(jsonExemplo);
        QCOMPARE(primeiro.size(), jsonExemplo.size() + 38);
        QVERIFY(primeiro.startsWith(QByteArrayLiteral("CORVANENC\x01")));
        QVERIFY(primeiro != segundo);
        // Same text and same key, so the nonce is what makes the two files differ. Repeating a
        // nonce under one key breaks the guarantees of GCM, hence the check on bytes 10 to 21
        // themselves.
        QVERIFY(primeiro.mid(10, 12) != segundo.mid(10, 12));
        for (const QByteArray& arquivo : {primeiro, segundo}) {
            QByteArray json("antes");
            QVERIFY(lerConteudoProjeto(arquivo, json));
            QCOMPARE(json, jsonExemplo);
        }
    }

    void arquivoGravadoForaAbre()
    {
        QByteArray json;
        // Opening these fixed bytes pins the layout and the factory material together; a round
        // trip alone would still pass if writer and reader changed in the same way.
        QVERIFY(lerConteudoProjeto(arquivoDeFabrica, json));
        QCOMPARE(json, jsonDeFabrica);
    }

    // Depois da mágica, um bit trocado é recusado; na mágica, o arquivo vira texto
    // puro, que depois falha como JSON.
    void byteAlterado_data()
    {
        QTest::addColumn<int>("posicao");
        QTest::addColumn<bool>("vaiParaTexto");
        QTest::newRow("primeira letra") << 0 << true;
        QTest::newRow("versão 0x02") << 9 << true;
        QTest::newRow("início do nonce") << 10 << false;
        QTest::newRow("fim do nonce") << 21 << false;
        QTest::newRow("início da etiqueta") << 22 << false;
        QTest::newRow("fim da etiqueta") << 37 << false;
        QTest::newRow("início do cifrado") << 38 << false;
        QTest::newRow("último byte") << -1 << false;
    }
    void byteAlterado()
    {
        QFETCH(int, posicao);
        QFETCH(bool, vaiParaTexto);
        QByteArray arquivo = cifrado(jsonExemplo);
        const int i = posicao < 0 ? int(arquivo.size()) - 1 : posicao;
        // Flipping the lowest bit of the version would give 0x00, so position 9 is set to 0x02
        // instead, the value a next version would carry. The row with -1 resolves to index 107 of
        // the 108 bytes.
        arquivo[i] = posicao == 9 ? char(0x02) : char(arquivo[i] ^ 0x01);
        QByteArray json("antes");
        // A damaged magic makes the read succeed, with the whole file handed back as text; the
        // caller only notices when parsing JSON. From the nonce onwards the read itself fails and
        // the previous "antes" must be gone.
        QCOMPARE(lerConteudoProjeto(arquivo, json), vaiParaTexto);
        if (vaiParaTexto) {
            QCOMPARE(json, arquivo);
            QVERIFY(!ehJson(json));
        } else {
            QVERIFY(json.isEmpty());
        }
    }

    void tamanhosLimite()
    {
        QByteArray json("antes");
        const QByteArray magica = QByteArrayLiteral("CORVANENC\x01");
        // 10 + 28 = 38 bytes is a full header with no cipher byte, below the minimum. One more
        // zero reaches the minimum of 39, and the refusal then has to come from the tag check.
        QVERIFY(!lerConteudoProjeto(magica + QByteArray(28, '\0'), json));
        QVERIFY(json.isEmpty());
        QVERIFY(!lerConteudoProjeto(magica + QByteArray(29, '\0'), json));
        const QByteArray umByte = cifrado(QByteArrayLiteral("7"));
        QCOMPARE(umByte.size(), 39);
        QVERIFY(lerConteudoProjeto(umByte, json));
        QCOMPARE(json, QByteArrayLiteral("7"));
        // Cuts the single cipher byte from a genuine file, leaving the bare header. The magic
        // alone is also refused: once it is present, a short file is not reinterpreted as text.
        QVERIFY(!lerConteudoProjeto(umByte.left(38), json));
        QVERIFY(!lerConteudoProjeto(magica, json));
        QByteArray arquivo;
        // Empty text cannot be encrypted, in line with the 39-byte minimum on reading: otherwise
        // the program would write a file it then refuses to open.
        QVERIFY(!cifrarProjeto(QByteArray(), arquivo));
        QVERIFY(arquivo.isEmpty());
    }

    // Rows pair raw file bytes with the acceptance and the UTF-8 expected. Byte strings holding
    // zeros carry an explicit length, or they would stop at the first zero. In the last row the
    // literal is split after BF because the C that follows is a hexadecimal digit and would be
    // absorbed by the escape; the mark is dropped there and the rest stays text, without a second
    // look for the container.
    void textoPuro_data()
    {
        QTest::addColumn<QByteArray>("arquivo");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QByteArray>("esperado");
        const QString texto = QStringLiteral("{\"nome\":\"Canção \U0001F3B8\"}");
        const QByteArray emUtf8 = texto.toUtf8();
        const QByteArray bomLe("\xFF\xFE", 2), bomBe("\xFE\xFF", 2);
        QTest::newRow("UTF-8 sem marca") << emUtf8 << true << emUtf8;
        QTest::newRow("UTF-8 com EF BB BF") << (QByteArray("\xEF\xBB\xBF") + emUtf8) << true << emUtf8;
        QTest::newRow("UTF-16 LE com FF FE") << (bomLe + utf16(texto, false)) << true << emUtf8;
        QTest::newRow("UTF-16 BE com FE FF") << (bomBe + utf16(texto, true)) << true << emUtf8;
        // Sem marca, os bytes do UTF-16 seguem como UTF-8 e falham no JSON.
        QTest::newRow("UTF-16 sem marca") << utf16(texto, false) << true << utf16(texto, false);
        // The extra byte leaves half a UTF-16 unit at the end, so the file is refused instead of
        // being cut to the last whole unit.
        QTest::newRow("UTF-16 de tamanho ímpar") << (bomLe + utf16(texto, false) + '}') << false << QByteArray();
        QTest::newRow("substituto alto sozinho no fim")
            << (bomLe + utf16(QStringLiteral("{}"), false) + QByteArray("\x3C\xD8", 2)) << false << QByteArray();
        // The units are 007B, DF00 and 007D: a low surrogate with no high one before it. Decoding
        // must refuse it rather than put a replacement character into the project.
        QTest::newRow("substituto baixo sozinho") << (bomBe + QByteArray("\x00{\xDF\x00\x00}", 6)) << false
                                                  << QByteArray();
        QTest::newRow("alto seguido de letra") << (bomBe + QByteArray("\xD8\x3C\x00}", 4)) << false << QByteArray();
        // A mark with nothing after it, like an empty file, is accepted and gives empty text, so a
        // true result does not promise that there is JSON to parse.
        QTest::newRow("só a marca") << bomLe << true << QByteArray();
        QTest::newRow("arquivo vazio") << QByteArray() << true << QByteArray();
        // O contêiner é testado antes da marca UTF-8.
        QTest::newRow("EF BB BF antes da mágica")
            << QByteArray("\xEF\xBB\xBF" "CORVANENC\x01rest") << true << QByteArray("CORVANENC\x01rest");
    }
    void textoPuro()
    {
        QFETCH(QByteArray, arquivo);
        QFETCH(bool, aceito);
        QFETCH(QByteArray, esperado);
        QByteArray json("antes");
        QCOMPARE(lerConteudoProjeto(arquivo, json), aceito);
        QCOMPARE(json, esperado);
    }

    // A null QString means the key is not written in that scope. A malformed value must block both
    // reading and writing; falling back to the factory material would hide the bad setting.
    void materialDaChave_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("sistema");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<bool>("abreArquivoDeFabrica");
        QTest::newRow("padrão") << QString() << QString() << true << true;
        QTest::newRow("padrão em maiúsculas") << materialDeFabrica.toUpper() << QString() << true << true;
        QTest::newRow("outro valor válido") << outroMaterial << QString() << true << false;
        QTest::newRow("outro valor no arquivo do sistema") << QString() << outroMaterial << true << false;
        QTest::newRow("usuário acima do sistema") << materialDeFabrica << outroMaterial << true << true;
        QTest::newRow("63 dígitos") << outroMaterial.left(63) << QString() << false << false;
        QTest::newRow("65 dígitos") << (outroMaterial + u'0') << QString() << false << false;
        QTest::newRow("dígito não hexadecimal") << (outroMaterial.left(63) + u'g') << QString() << false << false;
        // Replaces the digit at index 31 and keeps 64 characters, so the length check cannot be
        // what refuses it. QByteArray::fromHex skips such characters, so the digits need a check
        // of their own.
        QTest::newRow("espaço no meio") << (outroMaterial.left(31) + u' ' + outroMaterial.mid(32)) << QString()
                                        << false << false;
        QTest::newRow("vazio") << QStringLiteral("") << QString() << false << false;
    }
    void materialDaChave()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, sistema);
        QFETCH(bool, valido);
        QFETCH(bool, abreArquivoDeFabrica);
        if (!usuario.isNull())
            configuracaoUsuario().setValue(chaveMaterial, usuario);
        if (!sistema.isNull())
            configuracaoSistema().setValue(chaveMaterial, sistema);

        QByteArray json;
        QCOMPARE(lerConteudoProjeto(arquivoDeFabrica, json), abreArquivoDeFabrica);
        QByteArray arquivo;
        QCOMPARE(cifrarProjeto(jsonExemplo, arquivo), valido);
        QCOMPARE(arquivo.isEmpty(), !valido);
        if (valido) {
            QVERIFY(lerConteudoProjeto(arquivo, json));
            QCOMPARE(json, jsonExemplo);
        }
        // Só lido: nada vai para as configurações do usuário.
        QSettings soUsuario = configuracaoUsuario();
        // Without this, contains would also find the system value, and the row that sets only the
        // system scope would look as if the user scope had been written.
        soUsuario.setFallbacksEnabled(false);
        QCOMPARE(soUsuario.contains(chaveMaterial), !usuario.isNull());
    }

    // Arquivo gravado com outro material não abre com o de fábrica, nem o contrário.
    void outraChaveRecusada()
    {
        // Encrypted while init has left both scopes without the key, so with the factory material;
        // the setting changes only afterwards.
        const QByteArray deFabrica = cifrado(jsonExemplo);
        configuracaoUsuario().setValue(chaveMaterial, outroMaterial);
        QByteArray json("antes");
        QVERIFY(!lerConteudoProjeto(deFabrica, json));
        QVERIFY(json.isEmpty());
    }

    // Cada truncamento e cada bit trocado depois da mágica são recusados sem deixar
    // texto; bytes ao acaso nunca derrubam a leitura.
    void bytesEmbaralhados()
    {
        QRandomGenerator aleatorio(20240527);
        const QByteArray arquivo = cifrado(jsonExemplo);
        QByteArray json;
        // Starts at 10 because a shorter cut breaks the magic and would be read as text. The
        // lengths run from 10 to 107, each one short of the full file.
        for (qsizetype n = 10; n < arquivo.size(); ++n) {
            QVERIFY2(!lerConteudoProjeto(arquivo.left(n), json), qPrintable(QString::number(n)));
            QVERIFY(json.isEmpty());
        }
        for (int i = 0; i < 2000; ++i) {
            QByteArray alterado = arquivo;
            // bounded(98) gives 0 to 97, so the position stays within 10 to 107, past the magic.
            // XOR with a single bit always changes the byte, so no round tests an intact file.
            const int posicao = 10 + int(aleatorio.bounded(int(arquivo.size()) - 10));
            alterado[posicao] = char(alterado[posicao] ^ (1 << aleatorio.bounded(8)));
            QVERIFY(!lerConteudoProjeto(alterado, json));
            QVERIFY(json.isEmpty());
        }
        for (int i = 0; i < 2000; ++i) {
            QByteArray lixo(1 + aleatorio.bounded(200), '\0');
            for (char& c : lixo)
                c = char(aleatorio.bounded(256));
            // Random bytes would hardly ever begin with a magic or a mark, so two rounds in three
            // force one to reach those branches. Short junk grows: 3 bytes become the 10 of the
            // magic.
            if (i % 3 == 0)
                lixo.replace(0, qMin<qsizetype>(10, lixo.size()), QByteArrayLiteral("CORVANENC\x01"));
            else if (i % 3 == 1)
                lixo.replace(0, qMin<qsizetype>(2, lixo.size()), QByteArray("\xFF\xFE", 2));
            // Junk may pass as plain text, so acceptance is not an error. json keeps the text of
            // earlier rounds, which makes the emptiness check after a refusal meaningful.
            if (!lerConteudoProjeto(lixo, json))
                QVERIFY(json.isEmpty());
        }
    }
};

// QSettings and the encryption need no window system, so the test runs on QCoreApplication.
QTEST_GUILESS_MAIN(TstProjetoCifrado)
#include "tst_projeto_cifrado.moc"
