#pragma once
// Um segundo servidor JACK só do teste (back end dummy, 8 saídas, 48 kHz, período 256),
// para testes que param ou derrubam o servidor sob a saída de áudio (o mesmo arranjo
// de tst_saida_asio_servidor). O PortAudio lê
// JACK_DEFAULT_SERVER no Pa_Initialize: iniciar aponta o processo para ele, e deve vir
// antes do primeiro Pa_Initialize.

#include <jack/jack.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

class ServidorJackTeste {
public:
    ServidorJackTeste() = default;
    ServidorJackTeste(const ServidorJackTeste&) = delete;
    ServidorJackTeste& operator=(const ServidorJackTeste&) = delete;
    ~ServidorJackTeste() { encerrar(); }

    // Sobe o servidor com o nome do servidor da execução mais o sufixo (com-jack.sh
    // trava aquele nome: se este servidor morrer sem sair direito, a vaga dele no
    // registro do JACK volta na próxima execução) e espera ele responder.
    bool iniciar(const QByteArray& sufixo)
    {
        const QByteArray daExecucao = qgetenv("JACK_DEFAULT_SERVER");
        m_nome = daExecucao.isEmpty()
                     ? QByteArray("corvandale") + sufixo + '-' + QByteArray::number(QCoreApplication::applicationPid())
                     : daExecucao + sufixo;
        m_processo.setProgram(QStringLiteral("jackd"));
        m_processo.setArguments({"--no-realtime", "-n", QString::fromUtf8(m_nome), "-d", "dummy", "-r", "48000", "-P",
                                 "8", "-C", "0", "-p", "256"});
        // A saída do servidor aparece junto com a do teste (o CTest só a mostra numa falha).
        m_processo.setProcessChannelMode(QProcess::ForwardedChannels);
        // Se o teste morrer (tempo esgotado no CTest), o servidor vai junto.
        m_processo.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });

        // Os servidores JACK da máquina dividem um registro de poucas vagas; com outros
        // servidores de teste no ar a partida pode falhar por um tempo: tenta de novo.
        QElapsedTimer tentando;
        tentando.start();
        bool respondeu = false;
        while (!respondeu && tentando.elapsed() < 120000) {
            m_processo.start();
            if (!m_processo.waitForStarted(20000))
                return false;
            while (!respondeu && m_processo.state() == QProcess::Running && tentando.elapsed() < 120000) {
                respondeu = responde();
                if (!respondeu)
                    QThread::msleep(100);
            }
            if (!respondeu) {
                m_processo.waitForFinished(5000);
                QThread::msleep(1000);
            }
        }
        if (respondeu)
            qputenv("JACK_DEFAULT_SERVER", m_nome);
        return respondeu;
    }

    // Para de vez (continuando um servidor parado por SIGSTOP) e apaga de /dev/shm só
    // os restos que levam o nome único dele, que um cliente abandonado deixa.
    void encerrar()
    {
        if (m_processo.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_processo.processId()), SIGCONT);
            m_processo.terminate();
            if (!m_processo.waitForFinished(20000)) {
                m_processo.kill();
                m_processo.waitForFinished(20000);
            }
        }
        if (m_nome.isEmpty())
            return;
        QDir shm(QStringLiteral("/dev/shm"));
        const QStringList restos = shm.entryList(
            {QStringLiteral("jack*_") + QString::fromUtf8(m_nome) + QStringLiteral("_*")}, QDir::Files | QDir::System);
        for (const QString& resto : restos)
            shm.remove(resto);
    }

    bool responde() const
    {
        jack_status_t estado{};
        jack_client_t* sonda = jack_client_open("sonda-servidor-teste", JackOptions(JackNoStartServer | JackServerName),
                                                &estado, m_nome.constData());
        if (!sonda)
            return false;
        jack_client_close(sonda);
        return true;
    }

    QProcess& processo() { return m_processo; }
    const QByteArray& nome() const { return m_nome; }

private:
    QProcess m_processo;
    QByteArray m_nome;
};
