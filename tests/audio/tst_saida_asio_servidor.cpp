// A saída ASIO quando o servidor de áudio para de responder ou cai. Usa um segundo
// servidor JACK só deste teste (o PortAudio lê JACK_DEFAULT_SERVER no Pa_Initialize),
// e só esse é parado e morto.
#include "GravadorJack.h"
#include "ServidorJackTeste.h"

#include "audio/DispositivoAsio.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "platform/TextoErroPortAudio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <signal.h>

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
    ServidorJackTeste m_servidor;
};

void TesteQuedaServidor::initTestCase()
{
    QVERIFY2(m_servidor.iniciar("-queda"), "o segundo servidor JACK não respondeu");
}

void TesteQuedaServidor::cleanupTestCase()
{
    m_servidor.encerrar();
}

void TesteQuedaServidor::vigiaComServidorParado()
{
    SaidaAsio saida;
    QString erro;
    QVERIFY2(saida.abrir(parametrosSystem(), &erro), qPrintable(erro));
    QVERIFY(saida.ativo());

    // Servidor parado: o PortAudio ainda dá o stream por ativo, mas os callbacks param
    // e a vigia percebe depois de vigiaMs.
    const pid_t pid = static_cast<pid_t>(m_servidor.processo().processId());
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

    m_servidor.processo().terminate();
    QVERIFY(m_servidor.processo().waitForFinished(20000));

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
