// A saída ASIO quando o servidor de áudio para de responder ou cai. Usa um segundo
// servidor JACK só deste teste (o PortAudio lê JACK_DEFAULT_SERVER no Pa_Initialize),
// e só esse é parado e morto.
#include "GravadorJack.h"

#include "audio/DispositivoAsio.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "platform/TextoErroPortAudio.h"

#include <jack/jack.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

#include <vector>

namespace {

ParametrosAudio parametrosSystem()
{
    ParametrosAudio p;
    p.driver = QStringLiteral("system");
    p.taxa = 48000;
    p.buffer = 256;
    p.stereo = {0};
    return p;
}

bool servidorResponde(const QByteArray& nome)
{
    jack_status_t estado{};
    jack_client_t* sonda =
        jack_client_open("sonda-queda", JackOptions(JackNoStartServer | JackServerName), &estado, nome.constData());
    if (!sonda)
        return false;
    jack_client_close(sonda);
    return true;
}

} // namespace

class TesteQuedaServidor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void vigiaComServidorParado();
    void servidorQueCai();

private:
    QProcess m_servidor;
    QByteArray m_nome;
};

void TesteQuedaServidor::initTestCase()
{
    // Derivado do servidor desta execução (com-jack.sh trava o nome dele): se este
    // servidor morrer sem sair direito, a vaga dele no registro do JACK volta na
    // próxima execução com o mesmo nome.
    const QByteArray daExecucao = qgetenv("JACK_DEFAULT_SERVER");
    m_nome = daExecucao.isEmpty() ? QByteArray("corvandale-queda-") + QByteArray::number(QCoreApplication::applicationPid())
                                  : daExecucao + QByteArray("-queda");
    m_servidor.setProgram(QStringLiteral("jackd"));
    m_servidor.setArguments({"--no-realtime", "-n", QString::fromUtf8(m_nome), "-d", "dummy", "-r", "48000", "-P",
                             "8", "-C", "0", "-p", "256"});
    // A saída do servidor aparece junto com a do teste (o CTest só a mostra numa falha).
    m_servidor.setProcessChannelMode(QProcess::ForwardedChannels);
    // Se o teste morrer (tempo esgotado no CTest), o servidor vai junto.
    m_servidor.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });

    // Os servidores JACK da máquina dividem um registro de poucas vagas; com outros
    // servidores de teste no ar a partida pode falhar por um tempo: tenta de novo.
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
    QVERIFY2(respondeu, "o segundo servidor JACK não respondeu");
    // Antes do primeiro Pa_Initialize deste processo.
    qputenv("JACK_DEFAULT_SERVER", m_nome);
}

void TesteQuedaServidor::cleanupTestCase()
{
    if (m_servidor.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_servidor.processId()), SIGCONT);
        m_servidor.terminate();
        if (!m_servidor.waitForFinished(20000)) {
            m_servidor.kill();
            m_servidor.waitForFinished(20000);
        }
    }
    // O cliente abandonado com o servidor morto deixa os seus arquivos em /dev/shm; só os
    // que levam o nome único deste servidor são apagados.
    QDir shm(QStringLiteral("/dev/shm"));
    const QStringList restos = shm.entryList({QStringLiteral("jack*_") + QString::fromUtf8(m_nome) + QStringLiteral("_*")},
                                             QDir::Files | QDir::System);
    for (const QString& resto : restos)
        shm.remove(resto);
}

void TesteQuedaServidor::vigiaComServidorParado()
{
    SaidaAsio saida;
    QString erro;
    QVERIFY2(saida.abrir(parametrosSystem(), &erro), qPrintable(erro));
    QVERIFY(saida.ativo());

    // Servidor parado: o PortAudio ainda dá o stream por ativo, mas os callbacks param
    // e a vigia percebe depois de vigiaMs.
    const pid_t pid = static_cast<pid_t>(m_servidor.processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    QElapsedTimer parado;
    parado.start();
    QTRY_VERIFY_WITH_TIMEOUT(!saida.ativo(), 30000);
    QVERIFY(parado.elapsed() >= saida.vigiaMs() - 100);
    QCOMPARE(::kill(pid, SIGCONT), 0);
    QTRY_VERIFY_WITH_TIMEOUT(saida.ativo(), 30000);
    saida.fechar();
    QVERIFY(!saida.ativo());
}

void TesteQuedaServidor::servidorQueCai()
{
    SaidaAsio saida;
    QString erro;
    QVERIFY2(saida.abrir(parametrosSystem(), &erro), qPrintable(erro));
    const std::vector<float> bloco(4800 * static_cast<std::size_t>(saida.canais()), 0.1f);
    QVERIFY(saida.escrever(bloco.data(), 4800));
    QTRY_VERIFY_WITH_TIMEOUT(saida.quadroReproduzido() > 0, 20000);

    m_servidor.terminate();
    QVERIFY(m_servidor.waitForFinished(20000));

    // O host avisa a queda: ativo cai na hora, sem esperar a vigia.
    QTRY_VERIFY_WITH_TIMEOUT(!saida.ativo(), 20000);
    QVERIFY(!saida.reiniciar());
    // Fechar não pode travar a thread de reprodução esperando o servidor morto.
    QElapsedTimer fechando;
    fechando.start();
    saida.fechar();
    QVERIFY2(fechando.elapsed() < 30000, qPrintable(QString::number(fechando.elapsed())));
    QVERIFY(!saida.ativo());
    QCOMPARE(saida.capacidade(), qint64(0));
    QVERIFY(!saida.escrever(bloco.data(), 1));

    // O dispositivo sumiu: abrir falha com o texto de sempre, e nada fica aberto.
    QVERIFY(!saida.abrir(parametrosSystem(), &erro));
    QCOMPARE(erro, QStringLiteral("Selecione uma interface ASIO em Configuração > Áudio."));
    QVERIFY(!saida.ativo());
    QCOMPARE(saida.canais(), 0);

    const QList<DispositivoAsio> lista = listarDispositivosAsio(&erro);
    for (const DispositivoAsio& d : lista)
        QVERIFY(d.nome != QStringLiteral("system"));
    QVERIFY(!abrirPainelAsio(QStringLiteral("system"), nullptr, &erro));
    QCOMPARE(erro, textoErroPortAudio(paInvalidDevice));
}

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    definirNomeClientePortAudio();
    TesteQuedaServidor teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_saida_asio_servidor.moc"
