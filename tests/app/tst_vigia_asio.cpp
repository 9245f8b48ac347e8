// A vigia do ASIO na janela principal quando a interface some: um servidor JACK só
// deste teste (o PortAudio lê JACK_DEFAULT_SERVER no Pa_Initialize) cai sob a saída
// aberta, com a janela tocando. Um único aviso com o seu texto, a janela sai do Play,
// o botão volta a "OFF", e ela segue respondendo e fecha sem travar. Fica num
// executável próprio, que aponta o processo inteiro para o servidor que ele derruba.
#include "AjudaJanela.h"
#include "GravadorStatus.h"
#include "audio/GravadorJack.h"
#include "audio/ServidorJackTeste.h"

#include "app/MainWindow.h"
#include "audio/ConfiguracaoAudio.h"
#include "panels/transport/BarraTransporte.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <memory>

namespace {

const QString textoParado =
    QStringLiteral("ASIO desconectado ou sem resposta. Reconecte a interface e clique em OFF para ativar novamente.");

} // namespace

class TstVigiaAsio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void interfaceQueSome();

private:
    static bool tocando(MainWindow& janela) { return janela.emPlay; }
    static bool comSaida(MainWindow& janela) { return janela.saidaAsio != nullptr; }
    static void definirEmReproducao(MainWindow& janela, bool t) { janela.definirEmReproducao(t); }

    ServidorJackTeste m_servidor;
};

void TstVigiaAsio::initTestCase()
{
    QVERIFY2(m_servidor.iniciar("-vigia"), "o servidor JACK do teste não respondeu");
    definirNomeClienteSaida();
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear();
    ConfiguracaoAudio::instancia()->salvar(parametros(QStringLiteral("system"), {0}));
}

void TstVigiaAsio::cleanupTestCase()
{
    m_servidor.encerrar();
}

void TstVigiaAsio::interfaceQueSome()
{
    auto janela = std::make_unique<MainWindow>();
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    GravadorStatus status(janela->statusBar());
    auto* barra = janela->findChild<BarraTransporte*>();
    emit barra->ativacaoAsioSolicitada(true);
    QVERIFY(comSaida(*janela));
    QVERIFY(clienteJackExiste(nomeClienteSaida()));
    definirEmReproducao(*janela, true);
    status.limpar();

    m_servidor.processo().terminate();
    QVERIFY(m_servidor.processo().waitForFinished(20000));
    // A interface ocupada por mais de um turno da vigia: o aviso continua um só.
    QThread::msleep(2500);
    QTRY_VERIFY_WITH_TIMEOUT(status.contar(textoParado) > 0, 10000);
    QTest::qWait(2500);
    QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{textoParado, 15000}}));
    QVERIFY(!tocando(*janela));
    QVERIFY(!comSaida(*janela));
    QToolButton* botao = botaoAsio(janela.get());
    QVERIFY(botao);
    QCOMPARE(botao->text(), QStringLiteral("OFF"));
    QVERIFY(!botao->isChecked());
    QVERIFY(botao->isEnabled());

    // A janela segue de pé: ligar de novo diz por que não abre, e ela fecha sem travar.
    status.limpar();
    QTest::mouseClick(botao, Qt::LeftButton);
    QCOMPARE(status.mensagens().size(), 1);
    QCOMPARE(status.mensagens().first().prazoMs, 6000);
    QVERIFY(status.mensagens().first().texto != QStringLiteral("ASIO ativo e pronto para reproduzir."));
    QVERIFY(!comSaida(*janela));
    QCOMPARE(botao->text(), QStringLiteral("OFF"));
    QVERIFY(janela->close());
    QElapsedTimer fechando;
    fechando.start();
    janela.reset();
    QVERIFY2(fechando.elapsed() < 30000, qPrintable(QString::number(fechando.elapsed())));
}

int main(int argc, char* argv[])
{
    QApplication aplicativo(argc, argv);
    TstVigiaAsio teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_vigia_asio.moc"
