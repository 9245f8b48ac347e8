// Saída ASIO: o núcleo determinístico (callback chamado à mão com tempos inventados) e
// o stream de verdade no dispositivo "system" do servidor JACK dummy, gravado por um
// cliente JACK do próprio teste.
#include "GravadorJack.h"

#include "audio/DispositivoAsio.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "platform/TextoErroPortAudio.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <cstring>
#include <vector>

namespace {

ParametrosAudio parametros(const QString& driver, int taxa, int buffer, QSet<int> mono = {0},
                           QSet<int> stereo = {})
{
    ParametrosAudio p;
    p.driver = driver;
    p.taxa = taxa;
    p.buffer = buffer;
    p.mono = mono;
    p.stereo = stereo;
    return p;
}

// Amostra conhecida do quadro k no canal c: nunca zero (um quadro todo em zero é
// silêncio do stream) e exata em float. O último canal carrega o próprio índice do
// quadro (exato até 2^24 quadros), para que a gravação saiba qual quadro ouviu.
constexpr int canalIndice = 7;
constexpr float escalaIndice = 16777216.0f;

float sinal(std::int64_t k, int c)
{
    if (c == canalIndice)
        return static_cast<float>(k + 1) / escalaIndice;
    const int n = static_cast<int>((k * 7 + c * 131) % 1999) + 1;
    return (k + c) % 2 ? n / 2048.0f : -n / 2048.0f;
}

std::int64_t indiceDoSinal(float amostra)
{
    return std::llround(double(amostra) * escalaIndice) - 1;
}

std::vector<float> blocoSinal(std::int64_t primeiro, int quadros, int canais)
{
    std::vector<float> bloco(static_cast<std::size_t>(quadros) * canais);
    for (int k = 0; k < quadros; ++k)
        for (int c = 0; c < canais; ++c)
            bloco[static_cast<std::size_t>(k) * canais + c] = sinal(primeiro + k, c);
    return bloco;
}

// Chama o callback como o driver faria, num bloco pintado de lixo (para ver o zero).
struct Driver {
    SaidaAsio& saida;
    int canais;
    std::vector<float> bloco;

    int chamar(unsigned long quadros, double dac, PaStreamCallbackFlags flags = 0)
    {
        bloco.assign(quadros * canais, 99.0f);
        PaStreamCallbackTimeInfo tempo{dac - 0.01, dac - 0.01, dac};
        return SaidaAsio::callbackStream(nullptr, bloco.data(), quadros, &tempo, flags, &saida);
    }
    bool silencio() const
    {
        for (float v : bloco)
            if (v != 0.0f)
                return false;
        return true;
    }
    // Confere os quadros [de, de + quantos) do bloco contra o sinal a partir de quadro.
    bool confere(int de, int quantos, std::int64_t quadro) const
    {
        for (int k = 0; k < quantos; ++k)
            for (int c = 0; c < canais; ++c)
                if (bloco[static_cast<std::size_t>(de + k) * canais + c] != sinal(quadro + k, c))
                    return false;
        return true;
    }
    bool silencioDesde(int de) const
    {
        for (std::size_t i = static_cast<std::size_t>(de) * canais; i < bloco.size(); ++i)
            if (bloco[i] != 0.0f)
                return false;
        return true;
    }
};

bool escreverSinal(SaidaAsio& saida, std::int64_t primeiro, int quadros)
{
    const std::vector<float> bloco = blocoSinal(primeiro, quadros, saida.canais());
    return saida.escrever(bloco.data(), quadros);
}

// Uma saída preparada sem dispositivo, a 48 kHz, com o relógio do stream na mão do teste.
struct Nucleo {
    SaidaAsio saida;
    double agora = 0.0;
    Driver driver;

    Nucleo(int buffer, int canais)
        : driver{saida, canais, {}}
    {
        saida.definirFonteTempo([this] { return agora; });
        saida.abrirSemDispositivo(parametros(QStringLiteral("x"), 48000, buffer), canais);
    }
};

} // namespace

class TesteSaidaAsio : public QObject
{
    Q_OBJECT

private slots:
    // Núcleo determinístico.
    void dimensionamento_data();
    void dimensionamento();
    void vigiaDoReaRoute_data();
    void vigiaDoReaRoute();
    void semDadosSilencioSemSubfluxo();
    void limiarDePreparo();
    void blocoCurtoContaSubfluxoEVoltaAPreparar();
    void subfluxoDoDriverSoDepoisDeLer();
    void copiaQueDaAVoltaNoAnel();
    void escritaGrandeDemaisRecusada();
    void relogioQueVoltaNaoBaixaQuadroReproduzido();
    void tabelaCheiaDescartaRegistros();
    void latenciaDoUltimoCallback();
    void canais();
    void fechadoNaoFazNada();
    void tamanhosDeBuffer_data();
    void tamanhosDeBuffer();
    void textoDeErro();

    // O stream de verdade no servidor JACK.
    void listaDoServidor();
    void painelIndisponivel();
    void errosDeAbertura_data();
    void errosDeAbertura();
    void sinalGravadoAmostraPorAmostra();
    void reiniciarVoltaAoComeco();
};

void TesteSaidaAsio::dimensionamento_data()
{
    QTest::addColumn<int>("taxa");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<qint64>("capacidade");
    QTest::addColumn<qint64>("limiar");
    QTest::addColumn<int>("vigia");
    QTest::newRow("48000/1024") << 48000 << 1024 << qint64(48000) << qint64(1920) << 3000;
    QTest::newRow("44100/8192") << 44100 << 8192 << qint64(65536) << qint64(8192) << 3000;
    QTest::newRow("48000/64") << 48000 << 64 << qint64(48000) << qint64(1920) << 3000;
    QTest::newRow("48000/48000") << 48000 << 48000 << qint64(384000) << qint64(48000) << 4000;
}

void TesteSaidaAsio::dimensionamento()
{
    QFETCH(int, taxa);
    QFETCH(int, buffer);
    QFETCH(qint64, capacidade);
    QFETCH(qint64, limiar);
    QFETCH(int, vigia);
    SaidaAsio saida;
    saida.abrirSemDispositivo(parametros(QStringLiteral("x"), taxa, buffer), 2);
    QCOMPARE(saida.capacidade(), capacidade);
    QCOMPARE(saida.limiarPreparo(), limiar);
    QCOMPARE(saida.vigiaMs(), vigia);
    QCOMPARE(saida.espacoLivre(), int(capacidade));
    QCOMPARE(saida.quadrosEnfileirados(), 0);
}

void TesteSaidaAsio::vigiaDoReaRoute_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("vigia");
    QTest::newRow("ReaRoute ASIO") << "ReaRoute ASIO (x64)" << false;
    QTest::newRow("minúsculas") << "rearoute" << false;
    QTest::newRow("misturado") << "Placa REAroute" << false;
    QTest::newRow("outro") << "system" << true;
}

void TesteSaidaAsio::vigiaDoReaRoute()
{
    QFETCH(QString, driver);
    QFETCH(bool, vigia);
    SaidaAsio saida;
    QVERIFY(saida.vigiaAtiva());
    saida.abrirSemDispositivo(parametros(driver, 48000, 256), 2);
    QCOMPARE(saida.vigiaAtiva(), vigia);
}

void TesteSaidaAsio::semDadosSilencioSemSubfluxo()
{
    Nucleo nucleo(256, 8);
    SaidaAsio& saida = nucleo.saida;
    Driver& driver = nucleo.driver;
    double& agora = nucleo.agora;
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(driver.chamar(256, 1.0 + i * 0.005), int(paContinue));
        QVERIFY(driver.silencio());
    }
    QCOMPARE(saida.subfluxos(), quint64(0));
    agora = 100.0;
    QCOMPARE(saida.quadroReproduzido(), quint64(0));
}

void TesteSaidaAsio::limiarDePreparo()
{
    Nucleo nucleo(1024, 2);
    SaidaAsio& saida = nucleo.saida;
    Driver& driver = nucleo.driver;
    QVERIFY(escreverSinal(saida, 0, 1919));
    driver.chamar(1024, 1.0);
    QVERIFY(driver.silencio());
    QCOMPARE(saida.quadrosEnfileirados(), 1919);

    // O 1920º quadro faz o próximo callback tocar.
    QVERIFY(escreverSinal(saida, 1919, 1));
    driver.chamar(1024, 1.1);
    QVERIFY(driver.confere(0, 1024, 0));
    QCOMPARE(saida.quadrosEnfileirados(), 1920 - 1024);
    QCOMPARE(saida.subfluxos(), quint64(0));
}

void TesteSaidaAsio::blocoCurtoContaSubfluxoEVoltaAPreparar()
{
    Nucleo nucleo(1024, 2);
    SaidaAsio& saida = nucleo.saida;
    Driver& driver = nucleo.driver;
    double& agora = nucleo.agora;
    QVERIFY(escreverSinal(saida, 0, 2048));
    driver.chamar(1024, 1.0);
    driver.chamar(1024, 2.0);
    QVERIFY(driver.confere(0, 1024, 1024));
    QCOMPARE(saida.subfluxos(), quint64(0));

    // 300 na fila e o driver pede 1024: os 300, depois silêncio; um subfluxo.
    QVERIFY(escreverSinal(saida, 2048, 300));
    driver.chamar(1024, 3.0);
    QVERIFY(driver.confere(0, 300, 2048));
    QVERIFY(driver.silencioDesde(300));
    QCOMPARE(saida.subfluxos(), quint64(1));
    QCOMPARE(saida.quadrosEnfileirados(), 0);

    // O registro {2048, 300, 3.0}: o quadro audível anda dentro do bloco e para no fim dele.
    agora = 3.0 + 1.0 / 512.0; // 93,75 quadros depois
    QCOMPARE(saida.quadroReproduzido(), quint64(2048 + 93));
    agora = 10.0;
    QCOMPARE(saida.quadroReproduzido(), quint64(2048 + 300));

    // Voltou a preparar: abaixo do limiar fica em silêncio, sem contar de novo.
    QVERIFY(escreverSinal(saida, 2348, 1919));
    driver.chamar(1024, 4.0);
    QVERIFY(driver.silencio());
    QCOMPARE(saida.subfluxos(), quint64(1));
    QVERIFY(escreverSinal(saida, 2348 + 1919, 1));
    driver.chamar(1024, 5.0);
    QVERIFY(driver.confere(0, 1024, 2348));
}

void TesteSaidaAsio::subfluxoDoDriverSoDepoisDeLer()
{
    Nucleo nucleo(256, 1);
    SaidaAsio& saida = nucleo.saida;
    Driver& driver = nucleo.driver;
    driver.chamar(256, 1.0, paOutputUnderflow);
    QCOMPARE(saida.subfluxos(), quint64(0));
    QVERIFY(escreverSinal(saida, 0, 4096));
    driver.chamar(256, 1.1);
    driver.chamar(256, 1.2, paOutputUnderflow);
    QCOMPARE(saida.subfluxos(), quint64(1));
    QVERIFY(driver.confere(0, 256, 256));
}

void TesteSaidaAsio::copiaQueDaAVoltaNoAnel()
{
    Nucleo nucleo(1024, 3);
    SaidaAsio& saida = nucleo.saida;
    Driver& driver = nucleo.driver;
    QCOMPARE(saida.capacidade(), qint64(48000));

    // Leva a leitura e a escrita para perto do fim do anel.
    std::int64_t escritos = 0;
    while (escritos < 40000) {
        QVERIFY(escreverSinal(saida, escritos, 4000));
        escritos += 4000;
        driver.chamar(4000, 1.0);
        QVERIFY(driver.confere(0, 4000, escritos - 4000));
    }
    QCOMPARE(saida.quadrosEnfileirados(), 0);

    // 10000 quadros: 8000 até o fim do anel, 2000 a partir do início.
    QVERIFY(escreverSinal(saida, escritos, 10000));
    QCOMPARE(saida.espacoLivre(), 48000 - 10000);
    driver.chamar(9000, 2.0);
    QVERIFY(driver.confere(0, 9000, escritos));
    driver.chamar(1000, 3.0);
    QVERIFY(driver.confere(0, 1000, escritos + 9000));
    QCOMPARE(saida.quadrosEnfileirados(), 0);
    QCOMPARE(saida.subfluxos(), quint64(0));

    // E uma cópia que dá a volta dentro do callback: lê da posição 2000 até passar de
    // novo pelo fim do anel.
    escritos += 10000;
    QVERIFY(escreverSinal(saida, escritos, 46000));
    QVERIFY(escreverSinal(saida, escritos + 46000, 2000));
    QCOMPARE(saida.espacoLivre(), 0);
    driver.chamar(47000, 4.0);
    QVERIFY(driver.confere(0, 47000, escritos));
    driver.chamar(1000, 5.0);
    QVERIFY(driver.confere(0, 1000, escritos + 47000));
}

void TesteSaidaAsio::escritaGrandeDemaisRecusada()
{
    Nucleo nucleo(256, 2);
    SaidaAsio& saida = nucleo.saida;
    QVERIFY(!escreverSinal(saida, 0, 48001));
    QCOMPARE(saida.quadrosEscritos(), quint64(0));
    QCOMPARE(saida.espacoLivre(), 48000);
    QVERIFY(!saida.escrever(nullptr, 0));
    QVERIFY(!saida.escrever(nullptr, -5));

    QVERIFY(escreverSinal(saida, 0, 47000));
    QVERIFY(!escreverSinal(saida, 47000, 1001));
    QCOMPARE(saida.quadrosEscritos(), quint64(47000));
    QVERIFY(escreverSinal(saida, 47000, 1000));
    QVERIFY(!escreverSinal(saida, 48000, 1));

    // Nada do que foi recusado entrou no anel.
    nucleo.driver.chamar(48000, 1.0);
    QVERIFY(nucleo.driver.confere(0, 48000, 0));
}

void TesteSaidaAsio::relogioQueVoltaNaoBaixaQuadroReproduzido()
{
    Nucleo nucleo(1024, 1);
    SaidaAsio& saida = nucleo.saida;
    Driver& driver = nucleo.driver;
    double& agora = nucleo.agora;
    QVERIFY(escreverSinal(saida, 0, 4096));
    driver.chamar(1024, 1.0);
    driver.chamar(1024, 1.0 + 1024.0 / 48000.0);

    agora = 0.5; // antes do primeiro bloco chegar ao conversor
    QCOMPARE(saida.quadroReproduzido(), quint64(0));
    agora = 1.01;
    QCOMPARE(saida.quadroReproduzido(), quint64(480));
    agora = 1.005;
    QCOMPARE(saida.quadroReproduzido(), quint64(480));
    agora = 5.0;
    QCOMPARE(saida.quadroReproduzido(), quint64(2048));
    agora = 1.0;
    QCOMPARE(saida.quadroReproduzido(), quint64(2048));

    // Um registro que chega com o relógio de volta antes dele também não faz voltar.
    driver.chamar(1024, 0.2);
    agora = 0.1;
    QCOMPARE(saida.quadroReproduzido(), quint64(2048));
    agora = 6.0;
    QCOMPARE(saida.quadroReproduzido(), quint64(3072));
}

void TesteSaidaAsio::tabelaCheiaDescartaRegistros()
{
    Nucleo nucleo(64, 1);
    SaidaAsio& saida = nucleo.saida;
    Driver& driver = nucleo.driver;
    double& agora = nucleo.agora;
    QVERIFY(escreverSinal(saida, 0, 130 * 64));
    for (int i = 0; i < 130; ++i)
        driver.chamar(64, 1.0 + i * 0.01);
    QCOMPARE(saida.quadrosEnfileirados(), 0);

    // Só 128 registros couberam: o último bloco ouvido é o 128º.
    agora = 100.0;
    QCOMPARE(saida.quadroReproduzido(), quint64(128 * 64));
    // Com a tabela esvaziada, novos registros voltam a entrar.
    QVERIFY(escreverSinal(saida, 130 * 64, 2048));
    driver.chamar(64, 200.0);
    agora = 300.0;
    QCOMPARE(saida.quadroReproduzido(), quint64(131 * 64));
}

void TesteSaidaAsio::canais()
{
    SaidaAsio saida;
    saida.abrirSemDispositivo(parametros(QStringLiteral("x"), 48000, 256), 8);
    QCOMPARE(saida.canais(), 8);
    QCOMPARE(saida.indiceCanal(0), 0);
    QCOMPARE(saida.indiceCanal(7), 7);
    QCOMPARE(saida.indiceCanal(8), -1);
    QCOMPARE(saida.indiceCanal(-1), -1);
}

void TesteSaidaAsio::latenciaDoUltimoCallback()
{
    Nucleo nucleo(256, 1);
    QCOMPARE(nucleo.saida.latenciaSaida(), 0.0);
    // O driver diz que o bloco chega ao conversor 10 ms depois do callback.
    nucleo.driver.chamar(256, 1.0);
    QCOMPARE(qRound(nucleo.saida.latenciaSaida() * 1e6), 10000);
    nucleo.saida.fechar();
    QCOMPARE(nucleo.saida.latenciaSaida(), 0.0);
}

void TesteSaidaAsio::fechadoNaoFazNada()
{
    SaidaAsio saida;
    QVERIFY(!saida.reiniciar());
    QVERIFY(!saida.ativo());
    QCOMPARE(saida.quadroReproduzido(), quint64(0));
    QVERIFY(!escreverSinal(saida, 0, 1));
    saida.fechar();
    saida.fechar();

    // Preparado sem dispositivo, não há stream: nada de reiniciar nem de ativo.
    saida.abrirSemDispositivo(parametros(QStringLiteral("x"), 48000, 256), 2);
    QVERIFY(!saida.reiniciar());
    QVERIFY(!saida.ativo());
    saida.fechar();
    QCOMPARE(saida.capacidade(), qint64(0));
    QCOMPARE(saida.canais(), 0);
    QVERIFY(!escreverSinal(saida, 0, 1));
}

void TesteSaidaAsio::tamanhosDeBuffer_data()
{
    QTest::addColumn<int>("minimo");
    QTest::addColumn<int>("maximo");
    QTest::addColumn<int>("preferido");
    QTest::addColumn<int>("granularidade");
    QTest::addColumn<QList<int>>("tamanhos");
    QTest::newRow("potências de dois") << 64 << 2048 << 256 << -1 << QList<int>{64, 128, 256, 512, 1024, 2048};
    QTest::newRow("granularidade 0") << 64 << 2048 << 512 << 0 << QList<int>{512};
    QTest::newRow("passo de 96") << 32 << 1024 << 224 << 96 << QList<int>{128, 224, 512};
    QTest::newRow("preferido fora das potências") << 48 << 4096 << 480 << -1
                                                  << QList<int>{64, 128, 256, 512, 1024, 2048, 4096};
    QTest::newRow("um só tamanho") << 256 << 256 << 256 << 0 << QList<int>{256};
    QTest::newRow("passo de 64, preferido fora da lista") << 64 << 300 << 192 << 64 << QList<int>{64, 128, 192, 256};
    QTest::newRow("passo que só o preferido acerta") << 100 << 300 << 150 << 50 << QList<int>{150};
}

void TesteSaidaAsio::tamanhosDeBuffer()
{
    QFETCH(int, minimo);
    QFETCH(int, maximo);
    QFETCH(int, preferido);
    QFETCH(int, granularidade);
    QFETCH(QList<int>, tamanhos);
    QCOMPARE(tamanhosBufferAsio(minimo, maximo, preferido, granularidade), tamanhos);
}

void TesteSaidaAsio::textoDeErro()
{
    QCOMPARE(textoErroPortAudio(paInvalidSampleRate), QStringLiteral("Invalid sample rate"));
    QCOMPARE(textoErroPortAudio(paInvalidDevice), QString::fromLocal8Bit(Pa_GetErrorText(paInvalidDevice)));
    QVERIFY(!textoErroPortAudio(paUnanticipatedHostError).isEmpty());
}

void TesteSaidaAsio::listaDoServidor()
{
    QString erro;
    const QList<DispositivoAsio> lista = listarDispositivosAsio(&erro);
    const auto it = std::find_if(lista.cbegin(), lista.cend(),
                                 [](const DispositivoAsio& d) { return d.nome == QStringLiteral("system"); });
    QVERIFY2(it != lista.cend(), qPrintable(erro));
    QVERIFY(it->indice >= 0);
    QCOMPARE(it->canais.size(), 8);
    for (int k = 0; k < 8; ++k)
        QCOMPARE(it->canais.at(k), QStringLiteral("playback_%1").arg(k + 1));
    QCOMPARE(it->taxas, QList<int>{48000});
    QCOMPARE(it->taxaPadrao, 48000);
    QCOMPARE(it->buffers, QList<int>{256});
    QCOMPARE(it->bufferPreferido, 256);
}

void TesteSaidaAsio::painelIndisponivel()
{
    QString erro = QStringLiteral("antes");
    QVERIFY(!abrirPainelAsio(QStringLiteral("system"), nullptr, &erro));
    QVERIFY(erro.contains(QStringLiteral("não está disponível")));
    QVERIFY(!abrirPainelAsio(QStringLiteral("Sem Interface"), nullptr, &erro));
    QCOMPARE(erro, textoErroPortAudio(paInvalidDevice));
    QVERIFY(!clienteJackExiste(nomeClienteSaida()));
}

void TesteSaidaAsio::errosDeAbertura_data()
{
    const QString canais = QStringLiteral("Os canais da interface mudaram. Revise a configuração de áudio.");
    const QString invalidos = QStringLiteral("Ative ao menos uma saída e selecione taxa e buffer válidos.");
    QTest::addColumn<ParametrosAudio>("p");
    QTest::addColumn<QString>("texto");
    QTest::newRow("driver inexistente") << parametros(QStringLiteral("Interface Sumida"), 48000, 256)
                                        << QStringLiteral("Selecione uma interface ASIO em Configuração > Áudio.");
    QTest::newRow("nome com outra caixa") << parametros(QStringLiteral("System"), 48000, 256)
                                          << QStringLiteral("Selecione uma interface ASIO em Configuração > Áudio.");
    QTest::newRow("mono além dos canais") << parametros(QStringLiteral("system"), 48000, 256, {8}) << canais;
    QTest::newRow("par no último canal") << parametros(QStringLiteral("system"), 48000, 256, {}, {7}) << canais;
    QTest::newRow("canal negativo") << parametros(QStringLiteral("system"), 48000, 256, {-1}) << canais;
    QTest::newRow("sem saídas") << parametros(QStringLiteral("system"), 48000, 256, {}) << invalidos;
    QTest::newRow("buffer 0") << parametros(QStringLiteral("system"), 48000, 0) << invalidos;
    QTest::newRow("buffer negativo") << parametros(QStringLiteral("system"), 48000, -256) << invalidos;
    QTest::newRow("buffer absurdo") << parametros(QStringLiteral("system"), 48000, 100000000) << invalidos;
    QTest::newRow("taxa 0") << parametros(QStringLiteral("system"), 0, 256) << invalidos;
    QTest::newRow("taxa recusada") << parametros(QStringLiteral("system"), 44100, 256)
                                   << textoErroPortAudio(paInvalidSampleRate);
}

void TesteSaidaAsio::errosDeAbertura()
{
    QFETCH(ParametrosAudio, p);
    QFETCH(QString, texto);
    SaidaAsio saida;
    QString erro;
    QVERIFY(!saida.abrir(p, &erro));
    QCOMPARE(erro, texto);
    QVERIFY(!saida.ativo());
    QCOMPARE(saida.canais(), 0);
    QCOMPARE(saida.capacidade(), qint64(0));
    QVERIFY(!escreverSinal(saida, 0, 1));
    QVERIFY(!saida.reiniciar());
    // Nada ficou aberto: o cliente JACK da saída deste processo não existe mais.
    QVERIFY(!clienteJackExiste(nomeClienteSaida()));
    // Sem texto de erro, a falha é a mesma.
    QVERIFY(!saida.abrir(p));
}

void TesteSaidaAsio::sinalGravadoAmostraPorAmostra()
{
    constexpr int taxa = 48000;
    constexpr int total = 2 * taxa;
    GravadorJack gravador(8, 20 * taxa);
    QVERIFY(gravador.valido());

    SaidaAsio saida;
    QString erro;
    QVERIFY2(saida.abrir(parametros(QStringLiteral("system"), taxa, 256, {0}, {2}), &erro), qPrintable(erro));
    QVERIFY(saida.ativo());
    QCOMPARE(saida.canais(), 8);
    QCOMPARE(saida.indiceCanal(7), 7);
    QCOMPARE(saida.indiceCanal(8), -1);
    QVERIFY(gravador.ligar(nomeClienteSaida()));
    gravador.iniciar();

    // Sem nada escrito: silêncio, nada ouvido, nenhum subfluxo.
    QTRY_VERIFY_WITH_TIMEOUT(gravador.quadrosGravados() >= 4096, 20000);
    QCOMPARE(saida.quadroReproduzido(), quint64(0));
    QCOMPARE(saida.subfluxos(), quint64(0));

    // Escreve o sinal conhecido enquanto há espaço (o anel guarda 1 s).
    std::int64_t escritos = 0;
    std::uint64_t reproduzidoAntes = 0;
    std::uint64_t relogioAntes = 0;
    std::uint64_t reproduzidoDepois = 0;
    std::uint64_t relogioDepois = 0;
    while (escritos < total) {
        const int n = static_cast<int>(std::min<std::int64_t>(saida.espacoLivre(), total - escritos));
        if (n > 0) {
            QVERIFY(escreverSinal(saida, escritos, n));
            escritos += n;
        }
        // Mede o avanço do quadro audível contra o relógio de quadros do servidor.
        const std::uint64_t reproduzido = saida.quadroReproduzido();
        if (reproduzidoAntes == 0 && reproduzido > 0) {
            reproduzidoAntes = reproduzido;
            relogioAntes = gravador.tempoQuadros();
        } else if (reproduzidoAntes > 0 && reproduzido < static_cast<std::uint64_t>(escritos) - 4096) {
            reproduzidoDepois = reproduzido;
            relogioDepois = gravador.tempoQuadros();
        }
        QThread::msleep(5);
    }
    // Uma cauda de silêncio garante que o fim toque mesmo se o stream voltou a preparar.
    const std::uint64_t subfluxosAntes = saida.subfluxos();
    const std::vector<float> cauda(static_cast<std::size_t>(2 * saida.limiarPreparo()) * 8, 0.0f);
    QTRY_VERIFY_WITH_TIMEOUT(saida.espacoLivre() >= 2 * saida.limiarPreparo(), 20000);
    QVERIFY(saida.escrever(cauda.data(), static_cast<int>(2 * saida.limiarPreparo())));
    const std::uint64_t fim = static_cast<std::uint64_t>(total + 2 * saida.limiarPreparo());

    QTRY_VERIFY_WITH_TIMEOUT(saida.quadroReproduzido() >= fim, 30000);
    const std::int64_t gravadosNoFim = gravador.quadrosGravados();
    QTRY_VERIFY_WITH_TIMEOUT(gravador.quadrosGravados() >= gravadosNoFim + 4096, 20000);
    // Parar de escrever conta subfluxos, e o stream segue ativo em silêncio.
    QTRY_VERIFY_WITH_TIMEOUT(saida.subfluxos() > subfluxosAntes, 20000);
    QVERIFY(saida.ativo());
    gravador.parar();

    // O quadro audível anda na taxa do stream.
    QVERIFY(reproduzidoDepois > reproduzidoAntes);
    const double avanco = double(reproduzidoDepois - reproduzidoAntes);
    const double relogio = double(relogioDepois - relogioAntes);
    QVERIFY2(relogio > taxa / 2, qPrintable(QString::number(relogio)));
    QVERIFY2(std::abs(avanco - relogio) <= 0.15 * relogio + 1024,
             qPrintable(QStringLiteral("avanço %1, relógio %2").arg(avanco).arg(relogio)));

    // Cada quadro gravado que não é silêncio é um quadro escrito, em todos os canais,
    // amostra por amostra, e em ordem. Sem tempo real, o servidor de teste pode pular
    // ciclos de um cliente atrasado pela carga da máquina: isso tira quadros da
    // gravação (em períodos inteiros), nunca muda um quadro; tolera-se pouco disso.
    std::int64_t anterior = -1;
    std::int64_t conferidos = 0;
    std::int64_t perdidos = 0;
    const std::int64_t gravados = gravador.quadrosGravados();
    for (std::int64_t k = 0; k < gravados; ++k) {
        bool silencio = true;
        for (int c = 0; c < 8 && silencio; ++c)
            silencio = gravador.amostra(c, k) == 0.0f;
        if (silencio)
            continue;
        const std::int64_t indice = indiceDoSinal(gravador.amostra(canalIndice, k));
        QVERIFY2(indice > anterior && indice < total,
                 qPrintable(QStringLiteral("quadro gravado %1: índice %2 depois de %3").arg(k).arg(indice).arg(anterior)));
        for (int c = 0; c < 8; ++c)
            if (gravador.amostra(c, k) != sinal(indice, c))
                QFAIL(qPrintable(QStringLiteral("quadro gravado %1 (escrito %2), canal %3: %4 em vez de %5")
                                     .arg(k)
                                     .arg(indice)
                                     .arg(c)
                                     .arg(gravador.amostra(c, k))
                                     .arg(sinal(indice, c))));
        perdidos += indice - anterior - 1;
        anterior = indice;
        ++conferidos;
    }
    perdidos += total - 1 - anterior;
    if (perdidos > 0)
        qWarning("%lld quadros não chegaram à gravação (ciclos pulados pelo servidor)", static_cast<long long>(perdidos));
    QVERIFY2(conferidos >= total * 98 / 100,
             qPrintable(QStringLiteral("só %1 de %2 quadros gravados").arg(conferidos).arg(total)));

    saida.fechar();
    QVERIFY(!saida.ativo());
    QVERIFY(!clienteJackExiste(nomeClienteSaida()));
}

void TesteSaidaAsio::reiniciarVoltaAoComeco()
{
    SaidaAsio saida;
    QString erro;
    QVERIFY2(saida.abrir(parametros(QStringLiteral("system"), 48000, 256, {}, {0}), &erro), qPrintable(erro));
    QVERIFY(escreverSinal(saida, 0, 4800));
    QTRY_VERIFY_WITH_TIMEOUT(saida.quadroReproduzido() > 0, 20000);

    QVERIFY(saida.reiniciar());
    QVERIFY(saida.ativo());
    QCOMPARE(saida.quadrosEscritos(), quint64(0));
    QCOMPARE(saida.quadrosEnfileirados(), 0);
    QCOMPARE(saida.subfluxos(), quint64(0));
    QCOMPARE(saida.quadroReproduzido(), quint64(0));
    QCOMPARE(saida.capacidade(), qint64(48000));
    QCOMPARE(saida.canais(), 8);

    // Até algo novo ser ouvido, continua em 0; depois anda de novo.
    QTest::qWait(100);
    QCOMPARE(saida.quadroReproduzido(), quint64(0));
    QVERIFY(escreverSinal(saida, 0, 4800));
    QTRY_VERIFY_WITH_TIMEOUT(saida.quadroReproduzido() > 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(saida.quadroReproduzido() >= 4800, 20000);
    QCOMPARE(saida.quadroReproduzido(), quint64(4800));
}

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    definirNomeClienteSaida();
    qRegisterMetaType<ParametrosAudio>();
    TesteSaidaAsio teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_saida_asio.moc"
