// Verificação de atualização contra um servidor HTTPS de verdade em 127.0.0.1, com
// certificado feito pelo teste: o pedido, as respostas que oferecem ou não, o limite
// do corpo, o redirecionamento não seguido, a página de outro esquema, host ou
// porta, a janela fechada antes da resposta e a caixa da oferta.

#include "ServidorHttpsTeste.h"
#include "app/VerificacaoAtualizacao.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

struct Oferta {
    QVersionNumber versao;
    QUrl pagina;
};

QSettings configuracoes()
{
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

// Uma verificação até o gerenciador sumir (a resposta tratada); devolve as ofertas.
QList<Oferta> verificar(QWidget& janela)
{
    QList<Oferta> ofertas;
    verificarAtualizacao(&janela, [&ofertas, &janela](QWidget* pai, const QVersionNumber& versao, const QUrl& pagina) {
        QCOMPARE(pai, &janela);
        ofertas.append({versao, pagina});
    });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(janela.findChildren<QNetworkAccessManager*>().isEmpty(), 10000); }();
    return ofertas;
}

// Corpo JSON de exatamente `tamanho` bytes (espaços no fim ainda são JSON válido).
QByteArray corpoComTamanho(const QByteArray& json, qsizetype tamanho)
{
    return json + QByteArray(tamanho - json.size(), ' ');
}

} // namespace

class TstVerificacaoAtualizacao : public QObject {
    Q_OBJECT

public slots:
    // Tratador das URLs https no lugar do navegador.
    void abrirUrl(const QUrl& url) { abertas.append(url); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void lerVersaoTexto_data();
    void lerVersaoTexto();
    void enderecoBase_data();
    void enderecoBase();
    void pedido();
    void enderecoRecusadoNaoPede();
    void resposta_data();
    void resposta();
    void redirecionamentoNaoSeguido();
    void certificadoNaoConfiavel();
    void janelaFechadaAntesDaResposta();
    void caixaDaOferta();

private:
    QString base() const { return QStringLiteral("https://127.0.0.1:%1/").arg(servidor.porta()); }

    ServidorHttpsTeste servidor;
    QList<QUrl> abertas;
};

void TstVerificacaoAtualizacao::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    QVERIFY(servidor.iniciar());
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "abrirUrl");
}

void TstVerificacaoAtualizacao::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TstVerificacaoAtualizacao::init()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.0"));
    configuracoes().clear();
    configuracoes().setValue(QStringLiteral("Atualizacao/enderecoBase"), base());
    servidor.pedidos.clear();
    servidor.reter = false;
    abertas.clear();
}

void TstVerificacaoAtualizacao::cleanup()
{
    for (QWidget* janela : QApplication::topLevelWidgets())
        delete janela;
}

void TstVerificacaoAtualizacao::lerVersaoTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("versao");
    QTest::newRow("simples") << "1.6.0" << "1.6.0";
    QTest::newRow("v minúsculo") << "v1.6.0" << "1.6.0";
    QTest::newRow("V com espaços") << "  V2.0.10 " << "2.0.10";
    QTest::newRow("dois números") << "1.6" << "";
    QTest::newRow("quatro números") << "1.6.0.1" << "";
    QTest::newRow("sufixo") << "1.6.0-beta" << "";
    QTest::newRow("dois v") << "vv1.6.0" << "";
    QTest::newRow("vazio") << "" << "";
    QTest::newRow("ponto no fim") << "1.6.0." << "";
}

void TstVerificacaoAtualizacao::lerVersaoTexto()
{
    QFETCH(QString, texto);
    QFETCH(QString, versao);
    const QVersionNumber lida = lerVersao(texto);
    QCOMPARE(lida.isNull(), versao.isEmpty());
    if (!versao.isEmpty())
        QCOMPARE(lida.toString(), versao);
}

void TstVerificacaoAtualizacao::enderecoBase_data()
{
    QTest::addColumn<QString>("configurado");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("raiz") << "https://atualiza.exemplo/" << true;
    QTest::newRow("sem barra") << "https://atualiza.exemplo" << true;
    QTest::newRow("com porta") << "https://atualiza.exemplo:8443/" << true;
    QTest::newRow("esquema maiúsculo") << "HTTPS://atualiza.exemplo/" << true;
    QTest::newRow("http") << "http://atualiza.exemplo/" << false;
    QTest::newRow("usuário") << "https://eu@atualiza.exemplo/" << false;
    QTest::newRow("usuário e senha") << "https://eu:segredo@atualiza.exemplo/" << false;
    QTest::newRow("consulta") << "https://atualiza.exemplo/?x=1" << false;
    QTest::newRow("consulta vazia") << "https://atualiza.exemplo/?" << false;
    QTest::newRow("fragmento") << "https://atualiza.exemplo/#x" << false;
    QTest::newRow("caminho") << "https://atualiza.exemplo/api/" << false;
    QTest::newRow("sem host") << "https:///" << false;
    QTest::newRow("relativo") << "atualiza.exemplo" << false;
    QTest::newRow("vazio") << "" << false;
}

void TstVerificacaoAtualizacao::enderecoBase()
{
    QFETCH(QString, configurado);
    QFETCH(bool, aceito);
    QCOMPARE(!enderecoBaseAtualizacao(configurado).isEmpty(), aceito);
}

void TstVerificacaoAtualizacao::pedido()
{
    servidor.resposta = ServidorHttpsTeste::montar(200, R"({"available":false})");
    for (const QString& plataforma : {QString(), QStringLiteral("linux&x=1")}) {
        servidor.pedidos.clear();
        if (!plataforma.isEmpty())
            configuracoes().setValue(QStringLiteral("Atualizacao/plataforma"), plataforma);
        QWidget janela;
        verificar(janela);
        QCOMPARE(servidor.pedidos.size(), 1);
        const QList<QByteArray> linhas = servidor.pedidos.first().split('\n');
        const QList<QByteArray> partes = linhas.first().trimmed().split(' ');
        QCOMPARE(partes.value(0), QByteArray("GET"));
        const QUrl alvo(QString::fromLatin1(partes.value(1)));
        QCOMPARE(alvo.path(), QStringLiteral("/api/v1/app/latest-version"));
        const QUrlQuery consulta(alvo);
        // Um item só, mesmo com "&" e "=" na configuração.
        QCOMPARE(consulta.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(consulta.queryItemValue(QStringLiteral("platform"), QUrl::FullyDecoded),
                 plataforma.isEmpty() ? QStringLiteral("windows") : plataforma);
        bool aceitaJson = false;
        for (const QByteArray& linha : linhas)
            aceitaJson = aceitaJson || linha.trimmed().toLower() == "accept: application/json";
        QVERIFY(aceitaJson);
    }
}

void TstVerificacaoAtualizacao::enderecoRecusadoNaoPede()
{
    // O mesmo servidor, por http: nem o gerenciador é criado.
    configuracoes().setValue(QStringLiteral("Atualizacao/enderecoBase"),
                             QStringLiteral("http://127.0.0.1:%1/").arg(servidor.porta()));
    QWidget janela;
    verificarAtualizacao(&janela, [](QWidget*, const QVersionNumber&, const QUrl&) { QFAIL("oferta"); });
    QVERIFY(janela.findChildren<QNetworkAccessManager*>().isEmpty());
    QTest::qWait(200);
    QVERIFY(servidor.pedidos.isEmpty());
}

void TstVerificacaoAtualizacao::resposta_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QString>("versaoLocal");
    QTest::addColumn<QString>("oferecida"); // vazia: nada oferecido
    QTest::addColumn<int>("tamanho");       // o corpo completado com espaços até ele (0: como está)

    // %P é a porta do servidor, %Q outra porta.
    const QByteArray pagina = "https://127.0.0.1:%P/baixar";
    const auto corpo = [](const QByteArray& disponivel, const QByteArray& versao, const QByteArray& url) {
        return "{\"available\":" + disponivel + ",\"version\":\"" + versao + "\",\"download_url\":\"" + url + "\"}";
    };
    QTest::newRow("igual") << 200 << corpo("true", "1.5.0", pagina) << "1.5.0" << "" << 0;
    QTest::newRow("mais nova") << 200 << corpo("true", "1.5.1", pagina) << "1.5.0" << "1.5.1" << 0;
    QTest::newRow("mais velha") << 200 << corpo("true", "1.4.9", pagina) << "1.5.0" << "" << 0;
    QTest::newRow("numérica, não texto") << 200 << corpo("true", "v1.10.0", pagina) << "1.9.9" << "1.10.0" << 0;
    QTest::newRow("available false") << 200 << corpo("false", "1.6.0", pagina) << "1.5.0" << "" << 0;
    QTest::newRow("available texto") << 200 << corpo("\"true\"", "1.6.0", pagina) << "1.5.0" << "" << 0;
    QTest::newRow("sem available") << 200 << QByteArray(R"({"version":"1.6.0","download_url":"https://127.0.0.1:%P/"})")
                                   << "1.5.0" << "" << 0;
    QTest::newRow("versão inválida") << 200 << corpo("true", "1.6", pagina) << "1.5.0" << "" << 0;
    QTest::newRow("versão local inválida") << 200 << corpo("true", "1.6.0", pagina) << "1.5" << "" << 0;
    QTest::newRow("página http") << 200 << corpo("true", "1.6.0", "http://127.0.0.1:%P/baixar") << "1.5.0" << "" << 0;
    QTest::newRow("página noutra porta") << 200 << corpo("true", "1.6.0", "https://127.0.0.1:%Q/baixar") << "1.5.0"
                                         << "" << 0;
    QTest::newRow("página sem porta") << 200 << corpo("true", "1.6.0", "https://127.0.0.1/baixar") << "1.5.0" << "" << 0;
    QTest::newRow("página noutro host") << 200 << corpo("true", "1.6.0", "https://localhost:%P/baixar") << "1.5.0"
                                        << "" << 0;
    QTest::newRow("página com usuário") << 200 << corpo("true", "1.6.0", "https://eu@127.0.0.1:%P/baixar")
                                        << "1.5.0" << "" << 0;
    QTest::newRow("página javascript") << 200 << corpo("true", "1.6.0", "javascript:alert(1)") << "1.5.0" << "" << 0;
    QTest::newRow("não JSON") << 200 << QByteArray("versão 1.6.0") << "1.5.0" << "" << 0;
    QTest::newRow("JSON lista") << 200 << QByteArray("[true]") << "1.5.0" << "" << 0;
    QTest::newRow("status 404") << 404 << corpo("true", "1.6.0", pagina) << "1.5.0" << "" << 0;
    QTest::newRow("status 204") << 204 << QByteArray() << "1.5.0" << "" << 0;
    QTest::newRow("corpo no limite") << 200 << corpo("true", "1.6.0", pagina) << "1.5.0" << "1.6.0" << 131072;
    QTest::newRow("um byte além") << 200 << corpo("true", "1.6.0", pagina) << "1.5.0" << "" << 131073;
    QTest::newRow("corpo de 4 MiB") << 200 << corpo("true", "1.6.0", pagina) << "1.5.0" << "" << (4 << 20);
}

void TstVerificacaoAtualizacao::resposta()
{
    QFETCH(int, status);
    QFETCH(QByteArray, corpo);
    QFETCH(QString, versaoLocal);
    QFETCH(QString, oferecida);
    QFETCH(int, tamanho);
    const quint16 porta = servidor.porta();
    corpo.replace("%P", QByteArray::number(porta)).replace("%Q", QByteArray::number(porta == 65535 ? 1 : porta + 1));
    if (tamanho > 0)
        corpo = corpoComTamanho(corpo, tamanho);
    servidor.resposta = ServidorHttpsTeste::montar(status, corpo);
    QCoreApplication::setApplicationVersion(versaoLocal);

    QWidget janela;
    const QList<Oferta> ofertas = verificar(janela);
    QCOMPARE(servidor.pedidos.size(), 1);
    QCOMPARE(ofertas.size(), oferecida.isEmpty() ? 0 : 1);
    if (!oferecida.isEmpty()) {
        QCOMPARE(ofertas.first().versao.toString(), oferecida);
        QCOMPARE(ofertas.first().pagina, QUrl(QStringLiteral("https://127.0.0.1:%1/baixar").arg(servidor.porta())));
    }
}

void TstVerificacaoAtualizacao::redirecionamentoNaoSeguido()
{
    // O destino do redirecionamento responderia com uma oferta: ele não é pedido.
    servidor.resposta = ServidorHttpsTeste::montar(
        301,
        QStringLiteral(R"({"available":true,"version":"1.6.0","download_url":"%1baixar"})").arg(base()).toUtf8(),
        "Location: " + base().toUtf8() + "api/v1/app/latest-version?platform=windows&de=novo\r\n");
    QWidget janela;
    QVERIFY(verificar(janela).isEmpty());
    QTest::qWait(200);
    QCOMPARE(servidor.pedidos.size(), 1);
}

void TstVerificacaoAtualizacao::certificadoNaoConfiavel()
{
    // Sem o certificado do teste entre as autoridades, a conexão TLS falha em silêncio.
    const QSslConfiguration comCertificado = QSslConfiguration::defaultConfiguration();
    QSslConfiguration semCertificado = comCertificado;
    semCertificado.setCaCertificates(QSslConfiguration::systemCaCertificates());
    QSslConfiguration::setDefaultConfiguration(semCertificado);
    servidor.resposta = ServidorHttpsTeste::montar(
        200, QStringLiteral(R"({"available":true,"version":"1.6.0","download_url":"%1"})").arg(base()).toUtf8());
    QWidget janela;
    const QList<Oferta> ofertas = verificar(janela);
    QSslConfiguration::setDefaultConfiguration(comCertificado);
    QVERIFY(ofertas.isEmpty());
}

void TstVerificacaoAtualizacao::janelaFechadaAntesDaResposta()
{
    servidor.reter = true;
    servidor.resposta = ServidorHttpsTeste::montar(
        200, QStringLiteral(R"({"available":true,"version":"1.6.0","download_url":"%1"})").arg(base()).toUtf8());
    bool oferecida = false;
    {
        QWidget janela;
        verificarAtualizacao(&janela, [&oferecida](QWidget*, const QVersionNumber&, const QUrl&) { oferecida = true; });
        QTRY_COMPARE_WITH_TIMEOUT(servidor.pedidos.size(), 1, 10000);
    }
    QTest::qWait(300);
    QVERIFY(!oferecida);
}

void TstVerificacaoAtualizacao::caixaDaOferta()
{
    const QUrl pagina(QStringLiteral("https://atualiza.exemplo/baixar/1.6.0"));
    for (const QString& escolha : {QStringLiteral("Mais tarde"), QStringLiteral("Abrir página de download")}) {
        abertas.clear();
        QWidget janela;
        janela.show();
        oferecerAtualizacao(&janela, QVersionNumber(1, 6, 0), pagina);
        auto* caixa = janela.findChild<QMessageBox*>();
        QVERIFY(caixa);
        QVERIFY(caixa->isVisible());
        // Não modal: o programa segue enquanto a caixa está aberta.
        QVERIFY(!caixa->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(caixa->windowTitle(), QStringLiteral("Atualização disponível"));
        QCOMPARE(caixa->text(), QStringLiteral("O Corvandale 1.6.0 está disponível.\nSua versão: 1.5.0."));
        QCOMPARE(caixa->textFormat(), Qt::PlainText);
        QCOMPARE(caixa->icon(), QMessageBox::Information);
        QCOMPARE(caixa->standardButtons(), QMessageBox::NoButton);
        const QList<QAbstractButton*> botoes = caixa->buttons();
        QCOMPARE(botoes.size(), 2);
        QAbstractButton* clicado = nullptr;
        for (QAbstractButton* botao : botoes) {
            const QMessageBox::ButtonRole papel = caixa->buttonRole(botao);
            QVERIFY(botao->text() == QStringLiteral("Abrir página de download") ? papel == QMessageBox::AcceptRole
                                                                                : papel == QMessageBox::RejectRole);
            if (botao->text() == escolha)
                clicado = botao;
        }
        QVERIFY(clicado);
        const QPointer<QMessageBox> guarda(caixa);
        QTest::mouseClick(clicado, Qt::LeftButton);
        QTRY_VERIFY(guarda.isNull());
        QCOMPARE(abertas, escolha == QStringLiteral("Mais tarde") ? QList<QUrl>() : QList<QUrl>{pagina});
    }
}

QTEST_MAIN(TstVerificacaoAtualizacao)
#include "tst_verificacao_atualizacao.moc"
