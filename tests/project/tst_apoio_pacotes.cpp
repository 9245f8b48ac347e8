// Apoio dos pacotes de música: a cópia em blocos de 1 MiB (contagem exata a partir
// da posição atual, eventos tratados antes de cada bloco, cancelamento sem mensagem,
// leitura vazia e escrita curta com a mensagem) e a marca "configurando" com o
// valor anterior de volta.
#include "project/CopiaEmBlocos.h"
#include "project/GuardaConfigurando.h"

#include <QBuffer>
#include <QProgressDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

class Contador : public QObject {
public:
    int recebidos = 0;
    bool event(QEvent* evento) override
    {
        if (evento->type() != QEvent::User)
            return QObject::event(evento);
        ++recebidos;
        return true;
    }
};

// Fonte de bytes que anota cada pedido e posta um evento a cada leitura; pode
// cancelar o diálogo depois de `cancelarApos` leituras.
class FonteAnotada : public QIODevice {
public:
    explicit FonteAnotada(qint64 tamanho)
        : m_tamanho(tamanho)
    {
        // Sem o buffer do QIODevice: cada leitura pedida chega aqui como veio.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    QList<qint64> pedidos;
    QList<int> entreguesAntes;
    Contador contador;
    QProgressDialog* progresso = nullptr;
    int cancelarApos = -1;

protected:
    qint64 readData(char* dados, qint64 maximo) override
    {
        pedidos.append(maximo);
        entreguesAntes.append(contador.recebidos);
        QCoreApplication::postEvent(&contador, new QEvent(QEvent::User));
        if (progresso && int(pedidos.size()) == cancelarApos)
            progresso->cancel();
        const qint64 n = std::min(maximo, m_tamanho - m_lidos);
        for (qint64 i = 0; i < n; ++i)
            dados[i] = char((m_lidos + i) % 251);
        m_lidos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_tamanho;
    qint64 m_lidos = 0;
};

// Destino que aceita só `limite` bytes no total.
class DestinoCurto : public QIODevice {
public:
    explicit DestinoCurto(qint64 limite)
        : m_limite(limite)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 tamanho) override
    {
        const qint64 n = std::min(tamanho, m_limite);
        m_limite -= n;
        return n;
    }

private:
    qint64 m_limite;
};

constexpr qint64 mib = 1048576;

} // namespace

class TstApoioPacotes : public QObject {
    Q_OBJECT

private slots:
    void copiaExataEmBlocos()
    {
        QByteArray origemBytes(int(2 * mib + mib / 2 + 100), '\0');
        for (qsizetype i = 0; i < origemBytes.size(); ++i)
            origemBytes[i] = char(i * 7 % 253);
        QBuffer origem(&origemBytes);
        QVERIFY(origem.open(QIODevice::ReadOnly));
        QVERIFY(origem.seek(100));
        QByteArray copiados;
        QBuffer destino(&copiados);
        QVERIFY(destino.open(QIODevice::WriteOnly));
        QString erro = QStringLiteral("intacto");
        const qint64 bytes = 2 * mib + mib / 2;
        QVERIFY(copiarEmBlocos(&origem, &destino, bytes, nullptr, &erro));
        QCOMPARE(erro, QStringLiteral("intacto"));
        QCOMPARE(copiados, origemBytes.mid(100, bytes));
        QCOMPARE(origem.pos(), 100 + bytes);
        // Zero bytes: nada lido, sucesso.
        QVERIFY(copiarEmBlocos(&origem, &destino, 0, nullptr, &erro));
        QCOMPARE(copiados.size(), bytes);
    }

    // Entre arquivos de verdade (o caminho do núcleo quando o destino começa alinhado,
    // o comum depois): os bytes e as posições dos dois lados saem iguais.
    void copiaEntreArquivos()
    {
        QTemporaryDir pasta;
        const QByteArray bytes = [] {
            QByteArray b(int(2 * mib + 300), '\0');
            for (qsizetype i = 0; i < b.size(); ++i)
                b[i] = char(i * 13 % 251);
            return b;
        }();
        QFile origem(pasta.filePath("origem"));
        QVERIFY(origem.open(QIODevice::WriteOnly));
        origem.write(bytes);
        origem.close();
        QVERIFY(origem.open(QIODevice::ReadOnly));
        QCOMPARE(origem.read(100), bytes.left(100)); // a leitura com buffer já adiantou o arquivo
        QFile destino(pasta.filePath("destino"));
        QVERIFY(destino.open(QIODevice::WriteOnly));
        QString erro;
        QVERIFY(copiarEmBlocos(&origem, &destino, 2 * mib + 7, nullptr, &erro));
        QCOMPARE(origem.pos(), 2 * mib + 107);
        QCOMPARE(destino.pos(), 2 * mib + 7);
        QVERIFY(copiarEmBlocos(&origem, &destino, 150, nullptr, &erro));
        QCOMPARE(origem.read(10), bytes.mid(2 * mib + 257, 10));
        // Pedir além do fim da origem: o que havia é copiado, e a falha tem o texto.
        QVERIFY(!copiarEmBlocos(&origem, &destino, 100, nullptr, &erro));
        QCOMPARE(erro, QStringLiteral("Não foi possível copiar os arquivos. Verifique o arquivo de origem e o espaço em disco."));
        destino.close();
        QFile lido(pasta.filePath("destino"));
        QVERIFY(lido.open(QIODevice::ReadOnly));
        QCOMPARE(lido.readAll(), bytes.mid(100, 2 * mib + 157) + bytes.mid(2 * mib + 267));
    }

    void eventosAntesDeCadaBloco()
    {
        FonteAnotada fonte(3 * mib + 5);
        QByteArray copiados;
        QBuffer destino(&copiados);
        QVERIFY(destino.open(QIODevice::WriteOnly));
        QString erro;
        QVERIFY(copiarEmBlocos(&fonte, &destino, 3 * mib + 5, nullptr, &erro));
        QCOMPARE(fonte.pedidos, (QList<qint64>{mib, mib, mib, 5}));
        // O evento postado por uma leitura já foi tratado quando a seguinte começa.
        QCOMPARE(fonte.entreguesAntes, (QList<int>{0, 1, 2, 3}));
    }

    void cancelamentoSemMensagem_data()
    {
        QTest::addColumn<int>("cancelarApos");
        QTest::addColumn<qint64>("copiados");
        QTest::newRow("antes do primeiro bloco") << 0 << qint64(0);
        QTest::newRow("depois do primeiro bloco") << 1 << mib;
    }
    void cancelamentoSemMensagem()
    {
        QFETCH(int, cancelarApos);
        QFETCH(qint64, copiados);
        QProgressDialog progresso(QStringLiteral("Copiando..."), QStringLiteral("Cancelar"), 0, 1);
        if (cancelarApos == 0)
            progresso.cancel();
        FonteAnotada fonte(3 * mib);
        fonte.progresso = &progresso;
        fonte.cancelarApos = cancelarApos;
        QByteArray saida;
        QBuffer destino(&saida);
        QVERIFY(destino.open(QIODevice::WriteOnly));
        QString erro = QStringLiteral("intacto");
        QVERIFY(!copiarEmBlocos(&fonte, &destino, 3 * mib, &progresso, &erro));
        QCOMPARE(erro, QStringLiteral("intacto"));
        QCOMPARE(qint64(saida.size()), copiados);
    }

    void falhasComMensagem()
    {
        const QString mensagem =
            QStringLiteral("Não foi possível copiar os arquivos. Verifique o arquivo de origem e o espaço em disco.");
        // A origem acaba antes da contagem pedida.
        FonteAnotada curta(mib + 10);
        QByteArray saida;
        QBuffer destino(&saida);
        QVERIFY(destino.open(QIODevice::WriteOnly));
        QString erro;
        QVERIFY(!copiarEmBlocos(&curta, &destino, 2 * mib, nullptr, &erro));
        QCOMPARE(erro, mensagem);
        QCOMPARE(saida.size(), mib + 10);
        // O destino aceita menos do que foi lido.
        FonteAnotada fonte(2 * mib);
        DestinoCurto cheio(mib + 3);
        erro.clear();
        QVERIFY(!copiarEmBlocos(&fonte, &cheio, 2 * mib, nullptr, &erro));
        QCOMPARE(erro, mensagem);
    }

    void guardaDevolveValorAnterior_data()
    {
        QTest::addColumn<QVariant>("anterior");
        QTest::newRow("ausente") << QVariant();
        QTest::newRow("falso") << QVariant(false);
        QTest::newRow("verdadeiro") << QVariant(true);
    }
    void guardaDevolveValorAnterior()
    {
        QFETCH(QVariant, anterior);
        QObject controle;
        controle.setProperty("configurando", anterior);
        {
            const GuardaConfigurando guarda(&controle);
            QCOMPARE(controle.property("configurando"), QVariant(true));
        }
        QCOMPARE(controle.property("configurando"), anterior);
        QCOMPARE(controle.dynamicPropertyNames().contains("configurando"), anterior.isValid());
    }

    void guardaSemControle()
    {
        auto* controle = new QObject;
        const GuardaConfigurando vazia(nullptr);
        {
            const GuardaConfigurando guarda(controle);
            delete controle; // destruído durante o comando: a saída não o toca
        }
    }
};

QTEST_MAIN(TstApoioPacotes)
#include "tst_apoio_pacotes.moc"
