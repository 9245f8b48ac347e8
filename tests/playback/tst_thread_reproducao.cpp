// Uma execução como a janela principal a monta: o bus, as saídas e os leitores
// vivem numa QThread "reproducaoAudio" de verdade, sobre o stream real no servidor
// JACK dummy e o cache real; a thread do teste faz o papel da interface: reserva as
// entradas, posta os setters pelos sinais de painéis e recebe os sinais do bus
// enfileirados. Com as checagens de thread ligadas nos testes, qualquer chamada da
// thread errada derruba o teste.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <memory>

#include "audio/ArquivoAudioCache.h"
#include "audio/BusMasterAudio.h"
#include "audio/CacheAudio.h"
#include "audio/FormatoMotor.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"
#include "playback/LeitorAudioCache.h"
#include "playback/ThreadReproducaoTeste.h"

namespace {

constexpr int taxa = 48000;

ParametrosAudio parametrosJack()
{
    ParametrosAudio p;
    p.driver = QStringLiteral("system");
    p.taxa = taxa;
    p.buffer = 256;
    p.mono = {2};
    p.stereo = {0, 4};
    return p;
}

// Roda `funcao` na thread de `contexto` e espera.
template <typename Funcao>
void naThread(QObject* contexto, Funcao&& funcao)
{
    QMetaObject::invokeMethod(contexto, std::forward<Funcao>(funcao), Qt::BlockingQueuedConnection);
}

} // namespace

// Os sinais que os painéis da janela mandam à execução.
class PaineisFalsos : public QObject
{
    Q_OBJECT
signals:
    void bpmAlterado(double bpm);
    void compassoAlterado(QString compasso);
    void metronomoAlterado(int ativo);
    void rotaAlterada(int coluna, QString rota);
    void volumeAlterado(int decimosDb);
    void panAlterado(int pan);
    void pitchMusicaAlterado(int linha, int semitons);
    void preservacaoFormantesAlterada(int coluna, bool preservar);
};

class TstThreadReproducao : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void execucaoNaThreadDeReproducao();

private:
    QTemporaryDir pasta;
    QStringList caminhos;
    std::unique_ptr<CacheAudio> cache;
    QThread threadReproducao;
    QObject* contextoAudio = nullptr;
};

void TstThreadReproducao::initTestCase()
{
    QVERIFY(pasta.isValid());
    qputenv("LOCALAPPDATA", QFile::encodeName(pasta.filePath(QStringLiteral("localappdata"))));
    caminhos = escreverStemsSeno(pasta, taxa, 8 * taxa, {440.0, 660.0});
    QVERIFY(!caminhos.isEmpty());
    cache = std::make_unique<CacheAudio>();
    contextoAudio = iniciarThreadReproducao(threadReproducao);
}

void TstThreadReproducao::cleanupTestCase()
{
    cache.reset();
    threadReproducao.quit();
    threadReproducao.wait();
}

void TstThreadReproducao::execucaoNaThreadDeReproducao()
{
    // Na thread da interface: as entradas do cache, já reservadas para os leitores.
    std::vector<ReservaLeitor> reservas;
    for (const QString& caminho : std::as_const(caminhos))
        reservas.emplace_back(cache->obterArquivo(caminho, formatoMotor(taxa)));
    // Uma purga entre a entrega e a construção dos leitores não leva nada.
    cache->manterSomente({});

    PaineisFalsos paineis;
    std::shared_ptr<SaidaAsio> asio;
    BusMasterAudio* bus = nullptr;
    QList<LeitorAudioCache*> leitores;
    QList<SaidaAudioTrack*> saidas;
    QString erroAbertura;
    QObject* contextoProdutor = cache->contextoProdutor();

    // A montagem, chamada bloqueante por objeto, como a janela faz.
    naThread(contextoAudio, [&] {
        asio = std::make_shared<SaidaAsio>();
        if (!asio->abrir(parametrosJack(), &erroAbertura))
            return;
        bus = new BusMasterAudio(0, 0, parametrosJack(), QStringLiteral("stereo:4"), QStringLiteral("mono:2"),
                                 contextoAudio, asio);
        bus->iniciarPosicao();
        bus->definirAndamento(120.0);
        bus->definirCompasso(QStringLiteral("4/4"));
        bus->definirPosicaoInicial(0, 0, 0.0);
        bus->definirMetronomoAtivo(1);
        connect(&paineis, &PaineisFalsos::bpmAlterado, bus, &BusMasterAudio::definirAndamento);
        connect(&paineis, &PaineisFalsos::compassoAlterado, bus, &BusMasterAudio::definirCompasso);
        connect(&paineis, &PaineisFalsos::metronomoAlterado, bus, &BusMasterAudio::definirMetronomoAtivo);
        connect(&paineis, &PaineisFalsos::rotaAlterada, bus, &BusMasterAudio::definirRotaTrack);
        for (int coluna = 0; coluna < int(reservas.size()); ++coluna) {
            auto* leitor = new LeitorAudioCache(std::move(reservas[std::size_t(coluna)]), bus, coluna, 0,
                                                contextoProdutor, contextoAudio);
            connect(bus, &BusMasterAudio::espacoDisponivel, leitor, [leitor] { leitor->alimentarBus(); });
            leitor->definirLinhaMusica(0, true);
            connect(&paineis, &PaineisFalsos::pitchMusicaAlterado, leitor,
                    [leitor](int linha, int semitons) { leitor->aplicarPitchMusica(linha, semitons); });
            connect(&paineis, &PaineisFalsos::preservacaoFormantesAlterada, leitor,
                    [leitor](int c, bool preservar) { leitor->aplicarPreservacaoFormantes(c, preservar); });
            auto* saida = new SaidaAudioTrack(-60, leitor, bus->formato());
            connect(&paineis, &PaineisFalsos::volumeAlterado, saida, &SaidaAudioTrack::definirVolume);
            connect(&paineis, &PaineisFalsos::panAlterado, saida, &SaidaAudioTrack::definirPan);
            bus->registrarTrack(coluna, coluna == 0 ? QStringLiteral("master") : QStringLiteral("stereo:0"), saida);
            leitores.append(leitor);
            saidas.append(saida);
        }
    });
    QVERIFY2(bus, qPrintable(QStringLiteral("saída não abriu: ") + erroAbertura));

    // Os sinais do bus chegam enfileirados à thread da interface.
    QList<int> batidas;
    qint64 tempoMs = -1;
    int saltos = 0;
    qint64 saltoMs = -1;
    QStringList erros;
    bool tudoNaInterface = true;
    const auto naInterface = [&] { tudoNaInterface = tudoNaInterface && QThread::currentThread() == thread(); };
    connect(bus, &BusMasterAudio::batidaReproduzida, this, [&](int tempo, qulonglong) {
        naInterface();
        batidas.append(tempo);
    });
    connect(bus, &BusMasterAudio::tempoReproduzido, this, [&](qlonglong ms) {
        naInterface();
        tempoMs = ms;
    });
    connect(bus, &BusMasterAudio::saltoReproduzido, this, [&](qlonglong ms, qulonglong, int) {
        naInterface();
        ++saltos;
        saltoMs = ms;
    });
    connect(bus, &BusMasterAudio::erro, this, [&](const QString& texto) { erros.append(texto); });

    // O início dos leitores, enfileirado.
    QMetaObject::invokeMethod(contextoAudio, [&] {
        for (LeitorAudioCache* leitor : std::as_const(leitores))
            leitor->iniciarLeitura();
        bus->iniciarMixagem();
    }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(tempoMs >= 500, 30000);

    // Os painéis mudam tudo durante a execução, pela thread da interface.
    emit paineis.bpmAlterado(150.0);
    emit paineis.compassoAlterado(QStringLiteral("3/4"));
    emit paineis.metronomoAlterado(0);
    emit paineis.rotaAlterada(1, QStringLiteral("mono:2"));
    emit paineis.volumeAlterado(-120);
    emit paineis.panAlterado(40);
    emit paineis.pitchMusicaAlterado(0, 2);
    emit paineis.preservacaoFormantesAlterada(1, true);
    const qint64 antes = tempoMs;
    QTRY_VERIFY_WITH_TIMEOUT(tempoMs >= antes + 500, 30000);
    struct Estado
    {
        double andamento = 0;
        int tempos = 0;
        QList<int> pans;
        QList<double> volumes;
        int semitons = 0;
        bool formantes0 = true;
        bool formantes1 = false;
    } estado;
    naThread(contextoAudio, [&] {
        estado.andamento = bus->andamento();
        estado.tempos = bus->temposPorCompasso();
        for (SaidaAudioTrack* saida : std::as_const(saidas)) {
            estado.pans.append(saida->pan());
            estado.volumes.append(saida->ganhoVolume());
        }
        estado.semitons = leitores.at(0)->semitons();
        estado.formantes0 = leitores.at(0)->preservarFormantes();
        estado.formantes1 = leitores.at(1)->preservarFormantes();
    });
    QCOMPARE(estado.andamento, 150.0);
    QCOMPARE(estado.tempos, 3);
    QCOMPARE(estado.pans, (QList<int>{40, 40}));
    const double menos6 = std::pow(10.0, -120 / 200.0);
    QCOMPARE(estado.volumes, (QList<double>{menos6, menos6}));
    QCOMPARE(estado.semitons, 2);
    QVERIFY(!estado.formantes0);
    QVERIFY(estado.formantes1);

    // A busca: o salto é agendado na thread de reprodução com a reposição dos leitores.
    bool agendado = false;
    QMetaObject::invokeMethod(contextoAudio, [&] {
        agendado = bus->agendarSalto(4 * taxa, 2, 0.0, reposicionarLeitores(leitores, 4 * taxa));
    }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(saltos == 1, 30000);
    QVERIFY(agendado);
    QCOMPARE(saltoMs, qint64(4000));
    QTRY_VERIFY_WITH_TIMEOUT(tempoMs >= 4300, 30000);

    // A desmontagem, na thread de reprodução: leitores primeiro, depois o bus.
    naThread(contextoAudio, [&] {
        for (SaidaAudioTrack* saida : std::as_const(saidas))
            saida->desativar();
        qDeleteAll(leitores);
        bus->parar();
        delete bus;
        asio->fechar();
    });
    cache->limpar();

    QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QStringLiteral(" | "))));
    QVERIFY(tudoNaInterface);
    QVERIFY(batidas.size() >= 4);
    QCOMPARE(batidas.first(), 1);
}

QTEST_GUILESS_MAIN(TstThreadReproducao)
#include "tst_thread_reproducao.moc"
