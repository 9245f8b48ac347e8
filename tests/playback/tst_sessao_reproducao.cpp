// A montagem de uma execução como o Play a faz: bus, grupo, CUE, leitores e
// sequenciador criados e ligados na QThread "reproducaoAudio" de verdade, sobre o
// stream real no servidor JACK dummy e o cache real, com a barra de transporte, o set
// list e o painel de tracks (e o mixer) de verdade, offscreen. A janela é um registro
// dos relatos que chegam a ela. Relatos do motor nos painéis e na janela, só do bus
// atual; painéis mudando o motor; falhas da montagem; a ordem da desmontagem; o
// sequenciador com as notas no mixer e a lista de saídas MIDI que muda.
#include "panels/mixer/AmbienteMixer.h"

#include "audio/ArquivoAudioCache.h"
#include "audio/BusMasterAudio.h"
#include "audio/CacheAudio.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/FormatoMotor.h"
#include "audio/GeradorCueAudio.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"
#include "midi/SequenciadorMidi.h"
#include "midi/TrackMidiReproducao.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/IndicadorNotasMidi.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/mixer/SliderPan.h"
#include "panels/mixer/VUMeterWidget.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/setlist/TabelaMusicas.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/tracks/TabelaTracks.h"
#include "panels/transport/BarraTransporte.h"
#include "playback/JanelaReproducao.h"
#include "playback/LeitorAudioCache.h"
#include "playback/ParametrosBusMaster.h"
#include "playback/ParametrosTrackAudio.h"
#include "playback/SessaoReproducao.h"
#include "playback/ThreadReproducaoTeste.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

constexpr int taxa = 48000;
constexpr int colunaA = 0;     // áudio, segue a transposição
constexpr int colunaB = 1;     // áudio no grupo, não transpõe, atraso de 500 ms
constexpr int colunaGrupo = 2;
constexpr int colunaCue = 3;
constexpr int colunaMidi = 4;

ParametrosAudio parametrosJack()
{
    ParametrosAudio p;
    p.driver = QStringLiteral("system");
    p.taxa = taxa;
    p.buffer = 256;
    p.mono = {2, 3};
    p.stereo = {0, 4};
    return p;
}

QTableWidgetItem* cabecalho(const QString& nome, const QString& tipo, bool transpor = true, const QString& id = {},
                            const QString& pai = {})
{
    auto* item = new QTableWidgetItem(nome);
    item->setData(PapeisCabecalhoTrack::Tipo, tipo);
    item->setData(PapeisCabecalhoTrack::Transpor, transpor);
    if (!id.isEmpty())
        item->setData(PapeisCabecalhoTrack::IdGrupo, id);
    if (!pai.isEmpty())
        item->setData(PapeisCabecalhoTrack::GrupoPai, pai);
    return item;
}

double ganho(int decimosDb)
{
    return SaidaAudioTrack::ganhoDeVolume(decimosDb);
}

// A janela principal como a execução a vê: guarda o que chega.
class JanelaRegistro : public QObject, public JanelaReproducao
{
public:
    QObject* objetoJanela() override { return this; }
    BusMasterAudio* busAtual() const override { return bus; }
    bool emReproducao() const override { return tocando; }
    void compassoReproduzido(qulonglong compasso) override { compassos.append(compasso); }
    void duracaoReproduzida(qint64 ms) override { duracoes.append(ms); }
    void saltoReproduzido(qint64 ms, qulonglong, int) override { saltos.append(ms); }
    void tempoReproduzido(qint64 ms) override { tempos.append(ms); }
    void falhaReproducao(const QString& mensagem) override { falhas.append(mensagem); }
    void avisoReproducao(const QString& mensagem, int ms) override { avisos.append({mensagem, ms}); }

    BusMasterAudio* bus = nullptr;
    bool tocando = true;
    QList<qulonglong> compassos;
    QList<qint64> duracoes;
    QList<qint64> saltos;
    QList<qint64> tempos;
    QStringList falhas;
    QList<QPair<QString, int>> avisos;
};

// O que uma montagem deixou para o teste conferir.
struct Execucao
{
    BusMasterAudio* bus = nullptr;
    QList<LeitorAudioCache*> leitores;
    SaidaAudioTrack* grupo = nullptr;
    SaidaAudioTrack* cue = nullptr;
    SequenciadorMidi* sequenciador = nullptr;
    QString erro;
};

} // namespace

class TstSessaoReproducao : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void relatosDoMotorChegamAosPaineis();
    void paineisChegamAoMotor();
    void volumesDoMasterEDoMetronomo();
    void montagemQueFalha_data();
    void montagemQueFalha();
    void sequenciadorLigado();

private:
    ParametrosBusMaster parametrosBus(Execucao& e);
    // Bus, grupo, CUE e as duas tracks de áudio, cada um numa chamada bloqueante.
    void montar(Execucao& e, bool comLeitores = true);
    void iniciar(const Execucao& e);
    void encerrar(Execucao& e);
    template <typename F>
    void naThread(F&& f)
    {
        executarBloqueando(contextoAudio, std::forward<F>(f));
    }
    QLabel* caixa(const QString& dica) const;
    // Os leitores filhos do contexto; o leitor não tem meta-objeto próprio, então é
    // achado pelo tipo de C++. Na thread de reprodução.
    QList<LeitorAudioCache*> leitoresDoContexto() const;

    AmbienteMixer ambiente;
    QTemporaryDir pasta;
    QStringList caminhos;
    std::unique_ptr<CacheAudio> cache;
    QThread threadReproducao;
    QObject* contextoAudio = nullptr;
    std::shared_ptr<SaidaAsio> asio;

    std::unique_ptr<QWidget> janela;
    BarraTransporte* barra = nullptr;
    PainelMusicas* musicas = nullptr;
    PainelTracks* tracks = nullptr;
    PainelMixers* mixer = nullptr;
    JanelaRegistro registro;
};

void TstSessaoReproducao::initTestCase()
{
    QVERIFY(ambiente.preparar());
    AmbienteMixer::configurarSaidas({2, 3}, {0, 4});
    QVERIFY(pasta.isValid());
    qputenv("LOCALAPPDATA", QFile::encodeName(pasta.filePath(QStringLiteral("localappdata"))));
    caminhos = escreverStemsSeno(pasta, taxa, 4 * taxa, {440.0, 660.0});
    QVERIFY(!caminhos.isEmpty());
    cache = std::make_unique<CacheAudio>();
    contextoAudio = iniciarThreadReproducao(threadReproducao);

    QString erro;
    naThread([&] {
        asio = std::make_shared<SaidaAsio>();
        if (!asio->abrir(parametrosJack(), &erro))
            asio.reset();
    });
    QVERIFY2(asio, qPrintable(QStringLiteral("saída não abriu: ") + erro));
}

void TstSessaoReproducao::cleanupTestCase()
{
    naThread([&] {
        if (asio)
            asio->fechar();
        asio.reset();
    });
    cache.reset();
    threadReproducao.quit();
    threadReproducao.wait();
    ambiente.encerrar();
}

void TstSessaoReproducao::init()
{
    // Painéis novos a cada caso: nenhuma ligação de uma execução anterior sobra.
    janela = std::make_unique<QWidget>();
    janela->setProperty("emPlay", true);
    auto* layout = new QVBoxLayout(janela.get());
    barra = new BarraTransporte(janela.get());
    musicas = new PainelMusicas(janela.get());
    tracks = new PainelTracks(janela.get());
    layout->addWidget(barra);
    layout->addWidget(musicas);
    layout->addWidget(tracks);
    mixer = tracks->painelMixers();

    TabelaTracks* grid = tracks->tabela();
    grid->setRowCount(1);
    grid->setColumnCount(5);
    grid->setHorizontalHeaderItem(colunaA, cabecalho(QStringLiteral("A"), QStringLiteral("audio")));
    grid->setHorizontalHeaderItem(colunaB, cabecalho(QStringLiteral("B"), QStringLiteral("audio"), false, {},
                                                     QStringLiteral("g1")));
    grid->setHorizontalHeaderItem(colunaGrupo, cabecalho(QStringLiteral("G"), QStringLiteral("grupo"), true,
                                                         QStringLiteral("g1")));
    grid->setHorizontalHeaderItem(colunaCue, cabecalho(QStringLiteral("Guia"), QStringLiteral("cue")));
    grid->setHorizontalHeaderItem(colunaMidi, cabecalho(QStringLiteral("Synth"), QStringLiteral("midi")));
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setItem(0, c, new QTableWidgetItem);
    QCoreApplication::processEvents();
    mixer->sincronizarComTabela(grid);
    QCOMPARE(mixer->quantidadeColunas(), 5);

    // A linha tocando, que o pulso do set list pede.
    musicas->tabela()->setProperty("musicaEmReproducao",
                                   QVariant::fromValue(QPersistentModelIndex(musicas->tabela()->model()->index(0, 0))));
    registro.bus = nullptr;
    registro.tocando = true;
    registro.compassos.clear();
    registro.duracoes.clear();
    registro.saltos.clear();
    registro.tempos.clear();
    registro.falhas.clear();
    registro.avisos.clear();
}

void TstSessaoReproducao::cleanup()
{
    // Um caso que falhou no meio não deixa a execução dele para o próximo.
    naThread([&] {
        BusMasterAudio* bus = contextoAudio->findChild<BusMasterAudio*>();
        SessaoReproducao::encerrarSessaoAudio(bus, leitoresDoContexto());
    });
    registro.bus = nullptr;
    janela.reset();
    cache->limpar();
}

QList<LeitorAudioCache*> TstSessaoReproducao::leitoresDoContexto() const
{
    QList<LeitorAudioCache*> leitores;
    for (QObject* filho : contextoAudio->children())
        if (auto* leitor = dynamic_cast<LeitorAudioCache*>(filho))
            leitores.append(leitor);
    return leitores;
}

QLabel* TstSessaoReproducao::caixa(const QString& dica) const
{
    for (QLabel* rotulo : barra->findChildren<QLabel*>()) {
        if (rotulo->toolTip() == dica)
            return rotulo;
    }
    return nullptr;
}

ParametrosBusMaster TstSessaoReproducao::parametrosBus(Execucao& e)
{
    ParametrosBusMaster p;
    p.janela = &registro;
    p.erro = &e.erro;
    p.parametros = parametrosJack();
    p.rotaMaster = QStringLiteral("stereo:0");
    p.rotaMetronomo = QStringLiteral("mono:3");
    p.bpm = 120.0;
    p.compasso = QStringLiteral("4/4");
    p.painelMusicas = musicas;
    p.metronomo = true;
    p.linha = QPersistentModelIndex(musicas->tabela()->model()->index(0, 0));
    p.faixaMaster = musicas->canalMaster();
    p.faixaMetronomo = musicas->canalMetronomo();
    p.painelMixers = mixer;
    p.barraTransporte = barra;
    return p;
}

void TstSessaoReproducao::montar(Execucao& e, bool comLeitores)
{
    const ParametrosBusMaster p = parametrosBus(e);
    naThread([&] { e.bus = SessaoReproducao::montarBusMaster(p, contextoAudio, asio); });
    QVERIFY2(e.bus, qPrintable(e.erro));
    registro.bus = e.bus;
    if (!comLeitores)
        return;

    naThread([&] {
        e.grupo = SessaoReproducao::montarBusGrupo(e.bus, mixer, colunaGrupo, QStringLiteral("g1"),
                                                   QStringLiteral("stereo:4"), 0, 0, false);
    });
    auto gerador = std::make_shared<GeradorCueAudio>(QStringLiteral("1234"), QStringLiteral("4/4"), 120.0,
                                                     formatoMotor(taxa), 0);
    QVERIFY2(gerador->valido(), qPrintable(gerador->textoErro()));
    naThread([&] {
        e.cue = SessaoReproducao::montarSaidaCue(e.bus, 0, 0, false, colunaCue, QStringLiteral("mono:2"), gerador,
                                                 mixer);
    });

    for (const int coluna : {colunaA, colunaB}) {
        LeitorAudioCache* leitor = nullptr;
        ParametrosTrackAudio t;
        t.janela = &registro;
        t.leitor = &leitor;
        t.arquivo = ReservaLeitor(cache->obterArquivo(caminhos.at(coluna), formatoMotor(taxa)));
        t.coluna = coluna;
        t.atrasoMs = coluna == colunaB ? 500 : 0;
        t.painelTracks = tracks;
        t.rota = coluna == colunaB ? QStringLiteral("grupo:g1") : QStringLiteral("master");
        t.painelMixers = mixer;
        t.painelMusicas = musicas;
        t.transpoe = coluna != colunaB;
        t.linha = p.linha;
        t.numeroLinha = 0;
        naThread([&] { SessaoReproducao::montarLeitorTrack(t, e.bus, contextoAudio, cache->contextoProdutor()); });
        QVERIFY(leitor);
        e.leitores.append(leitor);
    }
}

void TstSessaoReproducao::iniciar(const Execucao& e)
{
    const QList<LeitorAudioCache*> leitores = e.leitores;
    const QPointer<BusMasterAudio> bus(e.bus);
    QMetaObject::invokeMethod(contextoAudio, [leitores, bus] { SessaoReproducao::iniciarLeitores(leitores, bus); },
                              Qt::QueuedConnection);
}

void TstSessaoReproducao::encerrar(Execucao& e)
{
    naThread([&] { SessaoReproducao::encerrarSessaoAudio(e.bus, e.leitores); });
    e.leitores.clear();
    registro.bus = nullptr;
}

void TstSessaoReproducao::relatosDoMotorChegamAosPaineis()
{
    Execucao e;
    montar(e);
    if (QTest::currentTestFailed())
        return;
    iniciar(e);
    QTRY_VERIFY_WITH_TIMEOUT(!registro.tempos.isEmpty() && registro.tempos.last() >= 600, 30000);
    QVERIFY2(registro.falhas.isEmpty(), qPrintable(registro.falhas.join(QStringLiteral(" | "))));

    // Batidas: a barra, a janela e o pulso do set list.
    QVERIFY(!registro.compassos.isEmpty());
    QCOMPARE(registro.compassos.first(), qulonglong(1));
    QVERIFY(caixa(QStringLiteral("Arraste para avançar ou voltar compassos durante a reprodução."))
                ->text()
                .startsWith(QStringLiteral("1.")));
    QTRY_VERIFY(musicas->tabela()->property("pulsoMusica").toDouble() > 0.0);
    // A música dura o que dura a track mais longa: 4 s atrasados 500 ms.
    QTRY_VERIFY(!registro.duracoes.isEmpty());
    QCOMPARE(registro.duracoes.last(), qint64(4500));
    // Os medidores: track, master e metrônomo.
    const auto nivel = [](QWidget* canal) {
        double maior = 0;
        for (const VUMeterWidget* vu : canal->findChildren<VUMeterWidget*>())
            maior = std::max(maior, vu->nivelAlvo());
        return maior;
    };
    QTRY_VERIFY(nivel(mixer->coluna(colunaA)) > 0);
    QTRY_VERIFY(nivel(musicas->canalMaster()) > 0);
    QTRY_VERIFY(nivel(musicas->canalMetronomo()) > 0);

    // Um bus que não é mais o atual não muda a janela nem a barra.
    registro.bus = nullptr;
    QTest::qWait(50);
    const qsizetype tempos = registro.tempos.size();
    const qsizetype compassos = registro.compassos.size();
    QTest::qWait(600);
    QCOMPARE(registro.tempos.size(), tempos);
    QCOMPARE(registro.compassos.size(), compassos);
    registro.bus = e.bus;

    // Desmontagem: cada leitor cai antes de o bus parar; nenhuma reserva fica.
    QStringList ordem;
    QMutex trava;
    const auto anotar = [&](const QString& o) {
        QMutexLocker bloqueio(&trava);
        ordem.append(o);
    };
    naThread([&] {
        for (LeitorAudioCache* leitor : std::as_const(e.leitores))
            connect(leitor, &QObject::destroyed, [&] { anotar(QStringLiteral("leitor")); });
        connect(e.bus, &BusMasterAudio::transporteMidiParado, [&] { anotar(QStringLiteral("bus parado")); });
        connect(e.bus, &QObject::destroyed, [&] { anotar(QStringLiteral("bus")); });
        connect(e.grupo, &QObject::destroyed, [&] { anotar(QStringLiteral("grupo")); });
    });
    std::vector<std::shared_ptr<ArquivoAudioCache>> entradas;
    for (const QString& caminho : std::as_const(caminhos))
        entradas.push_back(cache->obterArquivo(caminho, formatoMotor(taxa)));
    QCOMPARE(entradas.at(0)->leitores.load(), 1);
    encerrar(e);
    QVERIFY(!e.bus);
    QCOMPARE(ordem, (QStringList{QStringLiteral("leitor"), QStringLiteral("leitor"), QStringLiteral("bus parado"),
                                 QStringLiteral("bus"), QStringLiteral("grupo")}));
    for (const auto& entrada : entradas)
        QCOMPARE(entrada->leitores.load(), 0);
    bool limpo = false;
    naThread([&] {
        limpo = contextoAudio->findChildren<BusMasterAudio*>().isEmpty() && leitoresDoContexto().isEmpty();
    });
    QVERIFY(limpo);
    // O stream continua aberto, vazio, para a próxima música.
    bool ativo = false;
    naThread([&] { ativo = asio->ativo() && asio->quadrosEnfileirados() == 0; });
    QVERIFY(ativo);
}

void TstSessaoReproducao::paineisChegamAoMotor()
{
    Execucao e;
    montar(e);
    if (QTest::currentTestFailed())
        return;
    iniciar(e);

    // Pelos controles: fader e mute da coluna A, pan do grupo, master e metrônomo.
    mixer->coluna(colunaA)->findChild<FaderVolumeSlider*>(QStringLiteral("faderVolume"))->setValue(-120);
    mixer->coluna(colunaA)->definirMute(true);
    mixer->coluna(colunaGrupo)->findChild<SliderPan*>(QStringLiteral("panTrack"))->setValue(-50);
    musicas->canalMaster()->findChild<FaderVolumeSlider*>(QStringLiteral("faderVolume"))->setValue(-100);
    musicas->canalMetronomo()->findChild<SliderPan*>(QStringLiteral("panTrack"))->setValue(30);
    // Pelos sinais dos painéis: transposição da linha tocando e de outra linha,
    // formantes de uma coluna, volume do clipe da linha tocando e de outra.
    emit musicas->pitchMusicaAlterado(0, 3);
    emit musicas->pitchMusicaAlterado(7, -5);
    emit tracks->preservacaoFormantesAlterada(colunaB, true);
    emit mixer->volumeAudioAlterado(0, colunaB, -60);
    emit mixer->volumeAudioAlterado(7, colunaA, -300);
    barra->definirBpm(90.0);
    barra->definirCompasso(QStringLiteral("7/8"));

    struct Estado
    {
        double volumeA = 0, clipeA = 0, clipeB = 0, volumeGrupo = 0, volumeCue = 0, master = 0;
        bool muteA = false, muteB = true, muteGrupo = true;
        int panGrupo = 0, panCue = 0, panMetronomo = 0;
        int semitonsA = 0, semitonsB = 0;
        bool formantesA = true, formantesB = false;
        double andamento = 0;
        int tempos = 0, unidade = 0;
    } s;
    // A chamada bloqueante chega depois das enfileiradas acima.
    naThread([&] {
        SaidaAudioTrack* a = e.leitores.at(0)->findChild<SaidaAudioTrack*>();
        SaidaAudioTrack* b = e.leitores.at(1)->findChild<SaidaAudioTrack*>();
        s.volumeA = a->ganhoVolume();
        s.clipeA = a->fatorClipe();
        s.clipeB = b->fatorClipe();
        s.muteA = a->mute();
        s.muteB = b->mute();
        s.volumeGrupo = e.grupo->ganhoVolume();
        s.panGrupo = e.grupo->pan();
        s.muteGrupo = e.grupo->mute();
        s.volumeCue = e.cue->ganhoVolume();
        s.panCue = e.cue->pan();
        s.master = e.bus->saidaMaster()->ganhoVolume();
        s.panMetronomo = e.bus->saidaMetronomo()->pan();
        s.semitonsA = e.leitores.at(0)->semitons();
        s.semitonsB = e.leitores.at(1)->semitons();
        s.formantesA = e.leitores.at(0)->preservarFormantes();
        s.formantesB = e.leitores.at(1)->preservarFormantes();
        s.andamento = e.bus->andamento();
        s.tempos = e.bus->temposPorCompasso();
        s.unidade = e.bus->unidadeTempo();
    });
    QCOMPARE(s.volumeA, ganho(-120));
    QVERIFY(s.muteA);
    QVERIFY(!s.muteB);
    QVERIFY(!s.muteGrupo);
    QCOMPARE(s.clipeA, 1.0);
    QCOMPARE(s.clipeB, ganho(-60));
    QCOMPARE(s.volumeGrupo, 1.0);
    QCOMPARE(s.panGrupo, -50);
    QCOMPARE(s.volumeCue, 1.0);
    QCOMPARE(s.panCue, 0);
    QCOMPARE(s.master, ganho(-100));
    QCOMPARE(s.panMetronomo, 30);
    QCOMPARE(s.semitonsA, 3);
    QCOMPARE(s.semitonsB, 0);
    QVERIFY(!s.formantesA);
    QVERIFY(s.formantesB);
    QCOMPARE(s.andamento, 90.0);
    QCOMPARE(s.tempos, 7);
    QCOMPARE(s.unidade, 8);
    encerrar(e);
}

void TstSessaoReproducao::volumesDoMasterEDoMetronomo()
{
    // Volumes em décimos de dB ficam na escala inteira; só os pans são limitados.
    Execucao e;
    ParametrosBusMaster p = parametrosBus(e);
    p.volumeMaster = -300;
    p.panMaster = 150;
    p.volumeMetronomo = -450;
    p.panMetronomo = -130;
    double master = 0, metronomo = 0;
    int panMaster = 0, panMetronomo = 0;
    naThread([&] {
        e.bus = SessaoReproducao::montarBusMaster(p, contextoAudio, asio);
        if (!e.bus)
            return;
        master = e.bus->saidaMaster()->ganhoVolume();
        panMaster = e.bus->saidaMaster()->pan();
        metronomo = e.bus->saidaMetronomo()->ganhoVolume();
        panMetronomo = e.bus->saidaMetronomo()->pan();
    });
    QVERIFY2(e.bus, qPrintable(e.erro));
    registro.bus = e.bus;
    QCOMPARE(master, ganho(-300));
    QCOMPARE(panMaster, 100);
    QCOMPARE(metronomo, ganho(-450));
    QCOMPARE(panMetronomo, -100);
    encerrar(e);
}

void TstSessaoReproducao::montagemQueFalha_data()
{
    QTest::addColumn<bool>("saidaParada");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("saída entregue parada") << true << QStringLiteral("system")
                                           << QStringLiteral("A interface ASIO foi desconectada ou esta sem resposta.");
    // Sem saída entregue o bus abre a sua, e o motivo é o da abertura.
    QTest::newRow("interface ausente") << false << QStringLiteral("Interface que não existe") << QString();
}

void TstSessaoReproducao::montagemQueFalha()
{
    QFETCH(bool, saidaParada);
    QFETCH(QString, driver);
    QFETCH(QString, motivo);
    Execucao e;
    ParametrosBusMaster p = parametrosBus(e);
    p.parametros.driver = driver;
    naThread([&] {
        std::shared_ptr<SaidaAsio> saida = saidaParada ? std::make_shared<SaidaAsio>() : nullptr;
        e.bus = SessaoReproducao::montarBusMaster(p, contextoAudio, saida);
    });
    QVERIFY(!e.bus);
    QVERIFY(!e.erro.isEmpty());
    if (!motivo.isEmpty())
        QCOMPARE(e.erro, motivo);
    bool semBus = false;
    naThread([&] { semBus = contextoAudio->findChildren<BusMasterAudio*>().isEmpty(); });
    QVERIFY(semBus);
}

void TstSessaoReproducao::sequenciadorLigado()
{
    ambiente.limparMidi();
    const auto dispositivo = ambiente.ligarMidi(QStringLiteral("Synth de teste"));
    const QString id = AmbienteMixer::idMidi(QStringLiteral("Synth de teste"));
    SaidasMidi::instancia()->definirSaidaHabilitada(id, true);

    // Uma nota de meio tempo em cada tempo de quatro compassos a 120.
    QJsonArray notas;
    for (int k = 0; k < 16; ++k)
        notas.append(QJsonObject{{QStringLiteral("inicio"), k * 960},
                                 {QStringLiteral("duracao"), 480},
                                 {QStringLiteral("nota"), 60 + k},
                                 {QStringLiteral("velocidade"), 100}});
    const QJsonObject clipe{{QStringLiteral("canal"), 2}, {QStringLiteral("compassos"), 4}, {QStringLiteral("notas"), notas}};
    const TracksMidiMusica midi = reunirTracksMidi({{colunaMidi, QVariant(clipe), id, false}},
                                                   SaidasMidi::instancia()->habilitadas());
    QCOMPARE(midi.tracks.size(), 1);

    Execucao e;
    montar(e, false);
    if (QTest::currentTestFailed())
        return;
    naThread([&] {
        e.sequenciador = SessaoReproducao::montarSequenciador(&registro, e.bus, mixer, midi.tracks, parametrosJack(),
                                                              SaidasMidi::instancia(), contextoAudio);
    });
    QVERIFY(e.sequenciador);
    iniciar(e);

    // Cada nota mandada acende o indicador do canal MIDI.
    IndicadorNotasMidi* indicador = mixer->coluna(colunaMidi)->findChild<IndicadorNotasMidi*>();
    QVERIFY(indicador);
    QTRY_VERIFY_WITH_TIMEOUT(dispositivo->contarTipo(0x90) >= 1, 15000);
    QTRY_VERIFY(indicador->nivelAlvo() > 0);

    // Fora do estado tocando as notas saem, mas o indicador não acende.
    registro.tocando = false;
    QTest::qWait(50);
    indicador->limpar();
    const int antes = dispositivo->contarTipo(0x90);
    QTRY_VERIFY_WITH_TIMEOUT(dispositivo->contarTipo(0x90) > antes, 5000);
    QTest::qWait(50);
    QCOMPARE(indicador->nivelAlvo(), 0.0);
    registro.tocando = true;

    // Mute no canal: o sequenciador cala a track (enfileirado para a thread dele).
    mixer->coluna(colunaMidi)->definirMute(true);
    QTest::qWait(100);
    const int calado = dispositivo->contarTipo(0x90);
    QTest::qWait(1200);
    QCOMPARE(dispositivo->contarTipo(0x90), calado);
    mixer->coluna(colunaMidi)->definirMute(false);

    // A saída some da lista: a lista nova chega ao sequenciador, que avisa a janela.
    ambiente.desligarMidi(dispositivo);
    // Procurado entre os avisos: sob carga o bus também avisa (falta de áudio na saída).
    const QPair<QString, int> avisoPortas{
        QStringLiteral("As portas MIDI mudaram. Pare e inicie novamente para reconectar a saída."), 12000};
    QTRY_VERIFY_WITH_TIMEOUT(registro.avisos.contains(avisoPortas), 5000);

    encerrar(e);
    // A ligação da lista caiu com o sequenciador: outra mudança não chega a nada.
    const qsizetype avisos = registro.avisos.count(avisoPortas);
    const auto outro = ambiente.ligarMidi(QStringLiteral("Outro synth"));
    QTest::qWait(100);
    QCOMPARE(registro.avisos.count(avisoPortas), avisos);
    ambiente.desligarMidi(outro);
}

QTEST_MAIN(TstSessaoReproducao)
#include "tst_sessao_reproducao.moc"
