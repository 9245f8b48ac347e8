// A vigia do ASIO na janela principal quando a interface some: um servidor JACK só
// deste teste (o PortAudio lê JACK_DEFAULT_SERVER no Pa_Initialize) cai sob a saída
// aberta, com a janela tocando. Um único aviso com o seu texto, a janela sai do Play,
// o botão volta a "OFF", e ela segue respondendo e fecha sem travar. Fica num
// executável próprio: depois da queda o PortAudio deste processo não volta ao JACK.
#include "GravadorStatus.h"
#include "audio/GravadorJack.h"

#include "app/MainWindow.h"
#include "audio/ConfiguracaoAudio.h"
#include "panels/transport/BarraTransporte.h"

#include <jack/jack.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <signal.h>
#include <sys/prctl.h>

#include <memory>

namespace {

const QString textoParado =
    QStringLiteral("ASIO desconectado ou sem resposta. Reconecte a interface e clique em OFF para ativar novamente.");

bool servidorResponde(const QByteArray& nome)
{
    jack_status_t estado{};
    jack_client_t* sonda =
        jack_client_open("sonda-vigia", JackOptions(JackNoStartServer | JackServerName), &estado, nome.constData());
    if (!sonda)
        return false;
    jack_client_close(sonda);
    return true;
}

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

    QProcess m_servidor;
    QByteArray m_nome;
};

void TstVigiaAsio::initTestCase()
{
    // Derivado do servidor da execução (com-jack.sh trava o nome dele): um servidor
    // que morra sem sair direito devolve a vaga do registro do JACK na próxima vez.
    const QByteArray daExecucao = qgetenv("JACK_DEFAULT_SERVER");
    m_nome = daExecucao.isEmpty() ? QByteArray("corvandale-vigia-") + QByteArray::number(QCoreApplication::applicationPid())
                                  : daExecucao + QByteArray("-vigia");
    m_servidor.setProgram(QStringLiteral("jackd"));
    m_servidor.setArguments({"--no-realtime", "-n", QString::fromUtf8(m_nome), "-d", "dummy", "-r", "48000", "-P",
                             "8", "-C", "0", "-p", "256"});
    m_servidor.setProcessChannelMode(QProcess::ForwardedChannels);
    // Se o teste morrer, o servidor vai junto.
    m_servidor.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });

    QElapsedTimer tentando;
    tentando.start();
    bool respondeu = false;
    while (!respondeu && tentando.elapsed() < 120000) {
        m_servidor.start();
        QVERIFY(m_servidor.waitForStarted(20000));
        while (!respondeu && m_servidor.state() == QProcess::Running && tentando.elapsed() < 120000) {
            respondeu = servidorResponde(m_nome);
            if (!respondeu)
                QThread::msleep(100);
        }
        if (!respondeu) {
            m_servidor.waitForFinished(5000);
            QThread::msleep(1000);
        }
    }
    QVERIFY2(respondeu, "o servidor JACK do teste não respondeu");
    // Antes do primeiro Pa_Initialize deste processo.
    qputenv("JACK_DEFAULT_SERVER", m_nome);
    definirNomeClientePortAudio();

    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear();
    ParametrosAudio p;
    p.driver = QStringLiteral("system");
    p.taxa = 48000;
    p.buffer = 256;
    p.stereo = {0};
    ConfiguracaoAudio::instancia()->salvar(p);
}

void TstVigiaAsio::cleanupTestCase()
{
    if (m_servidor.state() != QProcess::NotRunning) {
        m_servidor.terminate();
        if (!m_servidor.waitForFinished(20000)) {
            m_servidor.kill();
            m_servidor.waitForFinished(20000);
        }
    }
    // O cliente abandonado com o servidor morto deixa arquivos em /dev/shm; só os que
    // levam o nome único deste servidor saem.
    QDir shm(QStringLiteral("/dev/shm"));
    const QStringList restos = shm.entryList({QStringLiteral("jack*_") + QString::fromUtf8(m_nome) + QStringLiteral("_*")},
                                             QDir::Files | QDir::System);
    for (const QString& resto : restos)
        shm.remove(resto);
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
    QVERIFY(clienteJackExiste(nomeClientePortAudio()));
    definirEmReproducao(*janela, true);
    status.limpar();

    m_servidor.terminate();
    QVERIFY(m_servidor.waitForFinished(20000));
    // A interface ocupada por mais de um turno da vigia: o aviso continua um só.
    QThread::msleep(2500);
    QTRY_VERIFY_WITH_TIMEOUT(status.contar(textoParado) > 0, 10000);
    QTest::qWait(2500);
    QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{textoParado, 15000}}));
    QVERIFY(!tocando(*janela));
    QVERIFY(!comSaida(*janela));
    QToolButton* botao = nullptr;
    for (QToolButton* candidato : janela->findChildren<QToolButton*>())
        if (candidato->toolTip().startsWith(QStringLiteral("Clique para ativar o ASIO")))
            botao = candidato;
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
