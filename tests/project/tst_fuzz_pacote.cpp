// Pacotes estragados de propósito, com semente fixa: cortes em todo ponto da
// descrição e amostras nos dados, bits trocados, trechos sobrescritos e bytes ao
// acaso. Cada um é importado num projeto de verdade: ou entra (e o projeto é
// recarregado), ou é recusado com um dos textos da leitura, sem mudar as tabelas,
// o mixer nem a pasta-base (nenhuma pasta temporária fica).
#include "AmbientePacotes.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace AmbientePacotes;

// Builds two intact packages of one song, one carrying the media bytes and one with data only,
// then feeds damaged copies of them to importar, which runs a real import into a long-lived target
// project. The snapshot and folder listing taken at the end of the setup are the baseline. A
// refused import must leave both equal to it, and an accepted one is undone and compared again, so
// every case starts from the same state whatever came before it.
class TstFuzzPacote : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;
    QTemporaryDir pasta;
    QByteArray completo;
    QByteArray soDados;
    QJsonObject musicasDestino;
    QJsonObject tracksDestino;
    std::unique_ptr<ProjetoTeste> destino;
    QString base;
    QByteArray retratoInicial;
    QStringList listagemInicial;
    int aceitos = 0;
    int recusados = 0;

    // Closed list of the accepted refusal texts. An empty text, which is how a cancelled import
    // reports itself, or an error from a later step also fails the case, so a new reading error
    // needs its entry here.
    const QSet<QString> mensagens{
        "Este arquivo não é uma música Corvandale válida.",
        "Arquivo de música inválido ou incompleto.",
        "Os dados da música são inválidos ou usam uma versão incompatível.",
        "Não foi possível ler os dados da música.",
        "A lista de arquivos da música é inválida.",
        "O pacote está incompleto ou contém dados inesperados.",
        "A música contém tracks especiais duplicadas.",
        "O pacote não contém todos os arquivos referenciados.",
        "O pacote não contém o arquivo de standby referenciado.",
    };

    // As tabelas de volta no mesmo projeto; o mixer refeito guarda os estados dos
    // canais que ficaram.
    void recarregarDestino()
    {
        QVERIFY(destino->carregar(musicasDestino, tracksDestino));
        // The import shows the new song after the selected one, so fixing the selection fixes the
        // insertion point of the next case.
        destino->setList()->selectRow(0);
    }

    // Importa os bytes; devolve falso (com a falha do teste) quando algo escapou.
    bool importar(const QByteArray& bytes, const QString& caso)
    {
        const QString arquivo = pasta.filePath("fuzz.cvdlm");
        if (!escrever(arquivo, bytes))
            return false;
        RespostasTeste respostas;
        QString erro;
        const int linha = destino->importar(arquivo, &erro, respostas.perguntas());
        if (linha < 0) {
            ++recusados;
            if (!mensagens.contains(erro)) {
                qWarning("%s: texto inesperado: %s", qPrintable(caso), qPrintable(erro));
                return false;
            }
            // No reload follows a refusal: the next case relies on this comparison to know that it
            // still starts from the baseline.
            if (destino->retrato() != retratoInicial || listagem(base) != listagemInicial) {
                qWarning("%s: recusado (%s) mas algo mudou", qPrintable(caso), qPrintable(erro));
                return false;
            }
            return true;
        }
        ++aceitos;
        // The target holds two songs, so the new one must be row 2, and both tables must have
        // grown to three rows together.
        if (linha != 2 || destino->setList()->rowCount() != 3 || destino->grid()->rowCount() != 3) {
            qWarning("%s: aceito na linha %d", qPrintable(caso), linha);
            return false;
        }
        // Volta ao projeto e à pasta-base do começo.
        QDir pastaBase(base);
        for (const QString& nome : pastaBase.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (nome != "ja-estava.txt")
                QDir(pastaBase.filePath(nome)).removeRecursively();
        recarregarDestino();
        return destino->retrato() == retratoInicial && listagem(base) == listagemInicial;
    }

private slots:
    void initTestCase()
    {
        // As linhas de diagnóstico do mixer, milhares aqui, só atrasariam.
        qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
            // Info messages still pass, so the totals printed by cleanupTestCase are seen. The
            // lambda captures nothing because the handler must convert to a plain function
            // pointer.
            if (tipo != QtDebugMsg)
                fprintf(stderr, "%s\n", qPrintable(texto));
        });
        QVERIFY(ambiente.preparar());
        QVERIFY(pasta.isValid());
        const QString midia = pasta.filePath("midia");
        QVERIFY(escrever(midia + "/baixo.wav", bytesTeste(40, 1)));
        QVERIFY(escrever(midia + "/cifra.pdf", bytesTeste(7, 2)));
        QVERIFY(escrever(midia + "/espera.png", bytesTeste(3, 3)));
        ProjetoTeste origem;
        QVERIFY(origem.carregar(
            musicasJson({"Fuzz"}),
            tracksJson({{"Baixo"}, {"Banda", "grupo", "g1"}, {"Voz", "audio", {}, "g1"}, {"Cifra", "partitura"},
                        {"Vídeo", "video", {}, {}, midia + "/espera.png"}, {"Guia", "cue"}},
                       {{clipeAudio(midia + "/baixo.wav"), "", clipeAudio(midia + "/baixo.wav"),
                         QJsonObject{{"arquivo", midia + "/cifra.pdf"}, {"volumeDb", 0}}, "",
                         QJsonObject{{"cue", "1 Intro"}}}})));
        QString erro;
        QVERIFY2(origem.exportar(pasta.filePath("completo.cvdlm"), 0, true, &erro), qPrintable(erro));
        QVERIFY2(origem.exportar(pasta.filePath("dados.cvdlm"), 0, false, &erro), qPrintable(erro));
        completo = ler(pasta.filePath("completo.cvdlm"));
        soDados = ler(pasta.filePath("dados.cvdlm"));

        base = pasta.filePath("base");
        QVERIFY(escrever(base + "/ja-estava.txt", "x"));
        musicasDestino = musicasJson({"Um", "Dois"});
        tracksDestino = tracksJson({{"Baixo"}, {"Partes", "partitura"}}, {{"", ""}, {"", ""}});
        destino = std::make_unique<ProjetoTeste>();
        destino->explorer->definirPastasBase({base}, base);
        recarregarDestino();
        retratoInicial = destino->retrato();
        listagemInicial = listagem(base);
        // Sem estragos os dois entram.
        QVERIFY(importar(completo, "completo"));
        QVERIFY(importar(soDados, "dados"));
        // importar also returns true for a clean refusal, so only this count proves that both
        // intact packages really went in.
        QCOMPARE(aceitos, 2);
    }
    void cleanupTestCase()
    {
        // The project goes before the mixer environment it was created under is shut down.
        destino.reset();
        ambiente.encerrar();
        qInfo("aceitos %d, recusados %d", aceitos, recusados);
    }

    void cortes()
    {
        // The description length is a big-endian 32-bit number after the 8 magic bytes, which is
        // QDataStream's default order. Bytes 00 00 01 2C give 300, so the description ends at 12 +
        // 300 = 312.
        quint32 tamanhoDescricao = 0;
        QDataStream(completo.mid(8, 4)) >> tamanhoDescricao;
        const qsizetype fimDescricao = 12 + qsizetype(tamanhoDescricao);
        // Steps one byte at a time until 8 bytes into the data, then five at a time. The loop
        // stops before the full size, so the intact package is not among the cuts.
        for (qsizetype n = 0; n < completo.size(); n += n < fimDescricao + 8 ? 1 : 5)
            QVERIFY2(importar(completo.left(n), QString("corte %1").arg(n)), qPrintable(QString::number(n)));
    }

    void bitsTrocados()
    {
        QRandomGenerator aleatorio(20240611);
        for (const QByteArray* original : {&completo, &soDados}) {
            for (int i = 0; i < 500; ++i) {
                QByteArray bytes = *original;
                const qsizetype posicao = aleatorio.bounded(bytes.size());
                // XOR with a single set bit changes exactly that bit, so the byte differs from the
                // original in every case: 0x43 with bit 2 becomes 0x47.
                bytes[posicao] = char(bytes.at(posicao) ^ (1 << aleatorio.bounded(8)));
                QVERIFY2(importar(bytes, QString("bit em %1").arg(posicao)), qPrintable(QString::number(posicao)));
            }
        }
    }

    void trechosSobrescritos()
    {
        QRandomGenerator aleatorio(7);
        for (int i = 0; i < 400; ++i) {
            QByteArray bytes = i % 2 ? completo : soDados;
            const qsizetype posicao = aleatorio.bounded(bytes.size());
            // Draws 1 to 16 bytes and clips them at the end: in a 300-byte package, position 295
            // with a draw of 16 overwrites 5 bytes.
            const qsizetype tamanho = std::min<qsizetype>(1 + aleatorio.bounded(16), bytes.size() - posicao);
            for (qsizetype k = 0; k < tamanho; ++k)
                bytes[posicao + k] = char(aleatorio.bounded(256));
            QVERIFY2(importar(bytes, QString("trecho em %1").arg(posicao)), qPrintable(QString::number(posicao)));
        }
    }

    void bytesAoAcaso()
    {
        QRandomGenerator aleatorio(99);
        for (int i = 0; i < 300; ++i) {
            QByteArray bytes(aleatorio.bounded(400), Qt::Uninitialized);
            for (char& b : bytes)
                b = char(aleatorio.bounded(256));
            // Metade com a magia e um tamanho que cabe, para chegar ao JSON.
            if (i % 2 && bytes.size() >= 12) {
                bytes.replace(0, 8, "CVDLM001");
                // The bound is exclusive, so n goes from 0 to size - 12, what is left after the
                // header. With at most 399 bytes n is at most 387 (0x0183), which fits the two low
                // bytes; the two high ones stay zero.
                const quint32 n = quint32(aleatorio.bounded(int(bytes.size()) - 11));
                bytes[8] = 0;
                bytes[9] = 0;
                bytes[10] = char(n >> 8);
                bytes[11] = char(n & 0xff);
            }
            QVERIFY2(importar(bytes, QString("acaso %1").arg(i)), qPrintable(QString::number(i)));
        }
    }
};

QTEST_MAIN(TstFuzzPacote)
#include "tst_fuzz_pacote.moc"
