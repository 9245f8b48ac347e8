// AES-256-GCM sobre o OpenSSL: um vetor publicado com dados associados, a entrada
// passada em pedaços pequenos dando os mesmos bytes, e as recusas.
#include "platform/CifraAesGcm.h"

#include <QTest>

namespace {

// Vetor do documento original do GCM (caso 16: chave de 256 bits, IV de 96 bits,
// 60 bytes de texto e 20 de dados associados).
const QByteArray chave = QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
const QByteArray nonce = QByteArray::fromHex("cafebabefacedbaddecaf888");
const QByteArray associados = QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
const QByteArray claro = QByteArray::fromHex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                                             "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
// GCM encrypts as a stream, so the ciphertext has the same 60 bytes as the plaintext, with no
// padding. The tag travels separately.
const QByteArray cifrado = QByteArray::fromHex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                                               "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662");
const QByteArray etiqueta = QByteArray::fromHex("76fc6ece0f4e1768cddf8853bb2d551b");

} // namespace

// Checks CifraAesGcm in both directions against the constants above, then changes one argument at
// a time to see decifrar refuse it. The cases share nothing but those constants, so they can run
// in any order.
class TstCifraAesGcm : public QObject
{
    Q_OBJECT

private slots:
    // Pedaços de 1 e 7 bytes passam pelo laço que protege o int do EVP.
    void vetorPublicado_data()
    {
        QTest::addColumn<qsizetype>("bloco");
        QTest::newRow("inteiro") << CifraAesGcm::blocoPadrao;
        // 60 is not a multiple of 7: eight pieces cover 56 bytes and a last one carries 4, so the
        // short final piece is exercised too.
        QTest::newRow("pedaços de 7") << qsizetype(7);
        QTest::newRow("pedaços de 1") << qsizetype(1);
    }
    void vetorPublicado()
    {
        QFETCH(qsizetype, bloco);
        QByteArray tag, saida;
        QVERIFY(CifraAesGcm::cifrar(chave, nonce, associados, claro, tag, saida, bloco));
        // Comparing in hexadecimal makes a mismatch readable in the test log.
        QCOMPARE(saida.toHex(), cifrado.toHex());
        QCOMPARE(tag.toHex(), etiqueta.toHex());
        QByteArray volta;
        // Decrypts the published ciphertext and tag rather than the output of cifrar, so an error
        // shared by both directions cannot cancel itself out.
        QVERIFY(CifraAesGcm::decifrar(chave, nonce, associados, cifrado, etiqueta, volta, bloco));
        QCOMPARE(volta, claro);
    }

    // Qualquer alteração falha na etiqueta e não deixa texto parcial na saída.
    void alteracoesRecusadas_data()
    {
        QTest::addColumn<QByteArray>("chaveUsada");
        QTest::addColumn<QByteArray>("nonceUsado");
        QTest::addColumn<QByteArray>("associadosUsados");
        QTest::addColumn<QByteArray>("cifradoUsado");
        QTest::addColumn<QByteArray>("etiquetaUsada");
        // Flips the lowest bit of one byte. The array is taken by value, so the shared constants
        // stay intact for the other rows. The position must lie inside the array: 31 is the last
        // byte of the key, 19 of the associated data and 15 of the tag.
        auto trocar = [](QByteArray dados, int posicao) {
            dados[posicao] = char(dados[posicao] ^ 0x01);
            return dados;
        };
        QTest::newRow("chave") << trocar(chave, 31) << nonce << associados << cifrado << etiqueta;
        QTest::newRow("nonce") << chave << trocar(nonce, 0) << associados << cifrado << etiqueta;
        QTest::newRow("dados associados") << chave << nonce << trocar(associados, 19) << cifrado << etiqueta;
        QTest::newRow("sem dados associados") << chave << nonce << QByteArray() << cifrado << etiqueta;
        QTest::newRow("texto cifrado") << chave << nonce << associados << trocar(cifrado, 30) << etiqueta;
        QTest::newRow("cifrado truncado") << chave << nonce << associados << cifrado.chopped(1) << etiqueta;
        QTest::newRow("etiqueta") << chave << nonce << associados << cifrado << trocar(etiqueta, 15);
        // GCM itself admits 12-byte tags, and this prefix is a correct one, so the refusal has to
        // come from a length check.
        QTest::newRow("etiqueta curta") << chave << nonce << associados << cifrado << etiqueta.left(12);
        // 16 bytes would be a valid AES-128 key; this interface takes 32.
        QTest::newRow("chave curta") << chave.left(16) << nonce << associados << cifrado << etiqueta;
        QTest::newRow("nonce de 16") << chave << (nonce + QByteArray(4, '\0')) << associados << cifrado << etiqueta;
        QTest::newRow("entrada vazia") << chave << nonce << associados << QByteArray() << etiqueta;
    }
    void alteracoesRecusadas()
    {
        QFETCH(QByteArray, chaveUsada);
        QFETCH(QByteArray, nonceUsado);
        QFETCH(QByteArray, associadosUsados);
        QFETCH(QByteArray, cifradoUsado);
        QFETCH(QByteArray, etiquetaUsada);
        // Filled beforehand so that the final check proves decifrar empties the output on refusal
        // instead of leaving it untouched.
        QByteArray saida("resto de antes");
        QVERIFY(!CifraAesGcm::decifrar(chaveUsada, nonceUsado, associadosUsados, cifradoUsado, etiquetaUsada,
                                       saida));
        QVERIFY(saida.isEmpty());
    }

    void cifrarRecusaEntradaVazia()
    {
        // The output starts with content for the same reason as in the decryption refusals; the
        // tag must stay empty as well.
        QByteArray tag, saida("x");
        QVERIFY(!CifraAesGcm::cifrar(chave, nonce, associados, QByteArray(), tag, saida));
        QVERIFY(saida.isEmpty());
        QVERIFY(tag.isEmpty());
    }

    void bytesAleatoriosDiferem()
    {
        // The arrays get their length here, before the call. Starting from zeros lets the last
        // check notice a call that reports success without writing anything.
        QByteArray a(12, '\0'), b(12, '\0');
        QVERIFY(CifraAesGcm::bytesAleatorios(a));
        QVERIFY(CifraAesGcm::bytesAleatorios(b));
        // Two honest 12-byte draws coincide with a chance of 1 in 2^96, so a failure here points
        // to the generator.
        QVERIFY(a != b);
        QVERIFY(a != QByteArray(12, '\0'));
    }

    void resumoSha256()
    {
        unsigned char resumo[32];
        QVERIFY(CifraAesGcm::sha256(QByteArrayLiteral("abc"), resumo));
        // The digest is raw bytes without a terminator and may contain zeros, hence the explicit
        // length of 32.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(resumo), 32).toHex(),
                 QByteArrayLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }
};

QTEST_GUILESS_MAIN(TstCifraAesGcm)
#include "tst_cifra_aes_gcm.moc"
