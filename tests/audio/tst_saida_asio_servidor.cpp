// A saída ASIO quando o servidor de áudio para de responder, cai e volta. Usa um
// segundo servidor JACK só deste teste (o PortAudio e a libjack leem
// JACK_DEFAULT_SERVER), e só esse é parado, morto e iniciado de novo.
#include "GravadorJack.h"
#include "midi/ClienteJackMidi.h"

#include "audio/DispositivoAsio.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "platform/BackendMidiRtMidi.h"
#include "platform/ConexaoSaidaMidi.h"
#include "platform/TextoErroPortAudio.h"

#include <jack/jack.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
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

// Threads deste processo agora (cada cliente JACK tem as suas).
int threadsDoProcesso()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Um tom de 1 kHz, 0,25 de pico, nos dois canais do par 0; o resto em silêncio.
std::vector<float> blocoTom(std::int64_t primeiro, int quadros, int canais)
{
    std::vector<float> bloco(static_cast<std::size_t>(quadros) * canais, 0.0f);
    for (int k = 0; k < quadros; ++k) {
        const float v = 0.25f * float(std::sin(2.0 * M_PI * 1000.0 * double(primeiro + k) / 48000.0));
        bloco[static_cast<std::size_t>(k) * canais] = v;
        bloco[static_cast<std::size_t>(k) * canais + 1] = v;
    }
    return bloco;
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
    void saidaVoltaComOServidor();
    void midiPeloJackDepoisDaQueda();

private:
    bool iniciarServidor();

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

    QVERIFY2(iniciarServidor(), "o segundo servidor JACK não respondeu");
    // Antes do primeiro Pa_Initialize deste processo.
    qputenv("JACK_DEFAULT_SERVER", m_nome);
}

bool TesteQuedaServidor::iniciarServidor()
{
    // Os servidores JACK da máquina dividem um registro de poucas vagas; com outros
    // servidores de teste no ar a partida pode falhar por um tempo: tenta de novo.
    // A espera atende os eventos: a thread do teste faz de thread de reprodução.
    QElapsedTimer tentando;
    tentando.start();
    bool respondeu = false;
    while (!respondeu && tentando.elapsed() < 120000) {
        m_servidor.start();
        if (!m_servidor.waitForStarted(20000))
            return false;
        while (!respondeu && m_servidor.state() == QProcess::Running && tentando.elapsed() < 120000) {
            respondeu = servidorResponde(m_nome);
            if (!respondeu)
                QTest::qWait(100);
        }
        if (!respondeu) {
            m_servidor.waitForFinished(5000);
            QTest::qWait(1000);
        }
    }
    return respondeu;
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

void TesteQuedaServidor::saidaVoltaComOServidor()
{
    // O teste anterior deixou o servidor morto: ele sobe de novo, como o de um palco.
    if (m_servidor.state() == QProcess::NotRunning || !servidorResponde(m_nome))
        QVERIFY2(iniciarServidor(), "o segundo servidor JACK não voltou");
    const int threadsAntes = threadsDoProcesso();
    auto saida = std::make_shared<SaidaAsio>();
    QString erro;
    QVERIFY2(saida->abrir(parametrosSystem(), &erro), qPrintable(erro));

    // A thread do teste faz de thread de reprodução: a cada 10 ms um turno escreve o
    // tom enquanto cabe, lê o quadro audível e pergunta à vigia, como o bus e a janela.
    // Nenhuma dessas chamadas pode prender a thread, com o servidor vivo, morto ou de volta.
    std::int64_t escritos = 0;
    qint64 maiorChamada = 0;
    QTimer turno;
    turno.setInterval(10);
    connect(&turno, &QTimer::timeout, this, [&] {
        QElapsedTimer chamada;
        chamada.start();
        const int livre = saida->espacoLivre();
        if (livre >= 480) {
            const std::vector<float> bloco = blocoTom(escritos, 480, saida->canais());
            if (saida->escrever(bloco.data(), 480))
                escritos += 480;
        }
        saida->quadroReproduzido();
        saida->ativo();
        maiorChamada = std::max(maiorChamada, chamada.elapsed());
    });
    turno.start();
    QTRY_VERIFY_WITH_TIMEOUT(saida->quadroReproduzido() > 4800, 20000);

    m_servidor.terminate();
    QTRY_VERIFY_WITH_TIMEOUT(m_servidor.state() == QProcess::NotRunning, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!saida->ativo(), 20000);
    QVERIFY(iniciarServidor());
    // Um pouco de servidor de volta com a saída velha ainda aberta, como até o clique.
    QTest::qWait(300);
    turno.stop();
    QVERIFY2(maiorChamada <= 100, qPrintable(QStringLiteral("uma chamada prendeu a thread por %1 ms").arg(maiorChamada)));
    QVERIFY(!saida->ativo());

    // O botão do ASIO desligado e ligado de novo: fecha a saída e abre outra.
    QElapsedTimer troca;
    troca.start();
    saida->fechar();
    saida = std::make_shared<SaidaAsio>();
    const bool abriu = saida->abrir(parametrosSystem(), &erro);
    const qint64 duracaoTroca = troca.elapsed();
    QVERIFY2(abriu, qPrintable(erro));
    qInfo("desligar e ligar levou %lld ms", static_cast<long long>(duracaoTroca));
    QVERIFY(saida->ativo());

    // Um só cliente nosso no servidor novo, e nenhum do PortAudio pendurado.
    QVERIFY(clienteJackExiste(nomeClienteSaida()));
    QVERIFY(!clienteJackExiste(nomeClienteSaida() + QStringLiteral("-01")));
    QVERIFY(!clienteJackExiste(nomeClienteSaida() + QStringLiteral("-consulta")));

    // O som voltou: as portas gravadas trazem o tom escrito.
    {
        GravadorJack gravador(8, 10 * 48000);
        QVERIFY(gravador.valido());
        QVERIFY(gravador.ligar(nomeClienteSaida()));
        gravador.iniciar();
        escritos = 0;
        maiorChamada = 0;
        turno.start();
        QTRY_VERIFY_WITH_TIMEOUT(gravador.quadrosGravados() >= 2 * 48000, 20000);
        turno.stop();
        gravador.parar();
        float pico = 0;
        for (std::int64_t q = 0; q < gravador.quadrosGravados(); ++q)
            pico = std::max(pico, std::abs(gravador.amostra(0, q)));
        QVERIFY2(std::abs(pico - 0.25f) < 0.01f, qPrintable(QStringLiteral("pico gravado %1").arg(pico)));
        QVERIFY(maiorChamada <= 100);
    }
    saida->fechar();
    QVERIFY(!clienteJackExiste(nomeClienteSaida()));
    // As threads dos clientes JACK (a saída velha, a nova, o gravador) acabaram.
    QTRY_COMPARE_WITH_TIMEOUT(threadsDoProcesso(), threadsAntes, 5000);
}

// O MIDI pelo JACK guarda clientes do servidor que cai; a saída de áudio que volta
// abre um cliente novo, e a libjack então apaga os clientes do servidor morto por
// conta própria. Nada do MIDI velho pode mais tocar neles: enviar falha como para um
// aparelho desligado, fechar e listar não derrubam o processo, e uma conexão nova
// fala com o servidor que voltou.
void TesteQuedaServidor::midiPeloJackDepoisDaQueda()
{
    if (m_servidor.state() == QProcess::NotRunning || !servidorResponde(m_nome))
        QVERIFY2(iniciarServidor(), "o segundo servidor JACK não voltou");
    auto aparelho = std::make_unique<ClienteJackMidi>();
    QVERIFY(aparelho->abrir("aparelho-queda", true, false));
    const QString porta = QString::fromStdString(aparelho->portaEntrada());
    BackendMidiRtMidi backend(QStringLiteral("jack"));
    QString erro;
    const auto abrirNoAparelho = [&] {
        const int numero = int(backend.saidas().indexOf(porta));
        return numero < 0 ? nullptr : backend.abrirSaida(unsigned(numero), porta, 1, &erro);
    };
    std::unique_ptr<ConexaoSaidaMidi> velha = abrirNoAparelho();
    QVERIFY2(velha, qPrintable(erro));
    backend.entradas(); // o objeto que lista as entradas também fica no servidor velho
    const unsigned char nota[] = {0x90, 60, 100};
    QVERIFY(aparelho->esperarLigacao());
    QVERIFY(velha->enviar(nota, sizeof nota));
    QTRY_COMPARE_WITH_TIMEOUT(aparelho->quantidade(), 1, 10000);

    auto saida = std::make_shared<SaidaAsio>();
    QVERIFY2(saida->abrir(parametrosSystem(), &erro), qPrintable(erro));
    m_servidor.terminate();
    QTRY_VERIFY_WITH_TIMEOUT(m_servidor.state() == QProcess::NotRunning, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!saida->ativo(), 20000);
    aparelho.reset();
    QVERIFY(iniciarServidor());
    saida->fechar();
    QVERIFY2(saida->abrir(parametrosSystem(), &erro), qPrintable(erro));

    QVERIFY(!velha->enviar(nota, sizeof nota));
    QCOMPARE(velha->erro(), QStringLiteral("Dispositivo MIDI inválido ou ausente."));
    velha.reset();
    backend.entradas();
    aparelho = std::make_unique<ClienteJackMidi>();
    QVERIFY(aparelho->abrir("aparelho-queda", true, false));
    std::unique_ptr<ConexaoSaidaMidi> nova = abrirNoAparelho();
    QVERIFY2(nova, qPrintable(erro));
    QVERIFY(aparelho->esperarLigacao());
    QVERIFY(nova->enviar(nota, sizeof nota));
    QTRY_COMPARE_WITH_TIMEOUT(aparelho->quantidade(), 1, 10000);
    nova.reset();
    saida->fechar();
}

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    definirNomeClienteSaida();
    TesteQuedaServidor teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_saida_asio_servidor.moc"
