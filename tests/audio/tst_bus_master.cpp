// Bus master sobre uma saída em memória: aritmética exata da mixagem, limites de
// bloco, falhas, posição audível e saltos.
#include "audio/FormatoMotor.h"
#include "audio/BusMasterAudio.h"
#include "audio/GeradorClique.h"
#include "audio/GeradorCueAudio.h"
#include "audio/NivelMedidor.h"
#include "audio/SaidaAudioTrack.h"
#include "audio/SaidaBusMemoria.h"
#include "audio/TemposMotor.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

// Conta as alocações do processo enquanto um trecho medido roda (glibc deixa o
// programa substituir malloc e companhia; o resto segue para o alocador dela).
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {
std::atomic<bool> contandoAlocacoes{false};
std::atomic<int> alocacoes{0};
}

extern "C" void* malloc(std::size_t n)
{
    if (contandoAlocacoes.load(std::memory_order_relaxed))
        alocacoes.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}

extern "C" void* calloc(std::size_t n, std::size_t t)
{
    if (contandoAlocacoes.load(std::memory_order_relaxed))
        alocacoes.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, t);
}

extern "C" void* realloc(void* p, std::size_t n)
{
    if (contandoAlocacoes.load(std::memory_order_relaxed))
        alocacoes.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

extern "C" void free(void* p)
{
    __libc_free(p);
}

namespace {

constexpr int canaisSaida = 8;

QAudioBuffer constante(int quadros, float esquerdo, float direito, int taxa = 48000)
{
    QAudioBuffer b(quadros, formatoMotor(taxa));
    float* d = b.data<float>();
    for (int i = 0; i < quadros; ++i) {
        d[2 * i] = esquerdo;
        d[2 * i + 1] = direito;
    }
    return b;
}

ParametrosAudio parametrosTeste(int taxa = 48000, int buffer = 1024)
{
    ParametrosAudio p;
    p.driver = QStringLiteral("teste");
    p.taxa = taxa;
    p.buffer = buffer;
    p.mono = {0};
    p.stereo = {2, 4};
    return p;
}

// Um bus com a saída em memória; rotas mono:0, stereo:2 e stereo:4.
struct Montagem
{
    std::shared_ptr<SaidaBusMemoria> saida;
    std::unique_ptr<BusMasterAudio> bus;
    std::vector<float> ouvido; // quadros retirados da saída, intercalados

    explicit Montagem(const QString& rotaMaster = QStringLiteral("stereo:4"), const QString& rotaMetronomo = QStringLiteral("none"),
                      int taxa = 48000, int buffer = 1024)
        : saida(std::make_shared<SaidaBusMemoria>(canaisSaida, std::max(taxa, 8 * buffer)))
        , bus(std::make_unique<BusMasterAudio>(0, 0, parametrosTeste(taxa, buffer), rotaMaster, rotaMetronomo, nullptr,
                                               std::static_pointer_cast<SaidaBus>(saida)))
    {
        // A mistura é conferida com filas curtas; o preparo da partida tem teste próprio.
        bus->definirPreparoTracks(0);
    }

    SaidaAudioTrack* novaSaida() { return new SaidaAudioTrack(0, bus.get(), bus->formato()); }

    // 120 BPM em 4/4 do começo, e uma track no par 3/4.
    void comecarComTrack()
    {
        bus->definirAndamento(120.0);
        bus->definirCompasso(QStringLiteral("4/4"));
        bus->definirPosicaoInicial(0, 0, 0.0);
        bus->registrarTrack(0, QStringLiteral("stereo:2"), novaSaida());
    }

    void consumirTudo() { saida->consumir(saida->quadrosEnfileirados(), &ouvido); }
    float amostra(int quadro, int canal) const { return ouvido.at(static_cast<std::size_t>(quadro) * canaisSaida + canal); }
    int quadrosOuvidos() const { return static_cast<int>(ouvido.size() / canaisSaida); }
};

} // namespace

class TesteBusMaster : public QObject
{
    Q_OBJECT

private slots:
    void somasExatasPorRota();
    void grupoZeradoACadaBloco();
    void rotasResolvidasQuandoDefinidas();
    void niveisPeloMaiorDosBlocosOuvidos();
    void metronomoEnchePeloAlvo_data();
    void metronomoEnchePeloAlvo();
    void filaMaisCurtaEFimDeTrack();
    void partidaEsperaOPreparoDeCadaTrack();
    void saturacaoAvisaUmaVez();
    void subfluxoAvisaUmaVez();
    void blocoInvalidoEncerra_data();
    void blocoInvalidoEncerra();
    void escritaRecusadaEncerra_data();
    void escritaRecusadaEncerra();
    void pararUmaVezSo();
    void atualizarSaidasTrocaRotas();
    void compassoSoQuandoOCliqueAceita_data();
    void compassoSoQuandoOCliqueAceita();
    void posicaoNoQuadroAudivel();
    void posicaoInicial_data();
    void posicaoInicial();
    void saltoCortaNoTempo();
    void saltoSubstituidoNaoEChamado();
    void trackCueSegueOGerador();
    void regimeNaoAloca();
};

void TesteBusMaster::somasExatasPorRota()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    // Grupo na coluna 5 roteado ao master; master no par 4/5.
    bus.registrarGrupo(QStringLiteral("g1"), 5, QStringLiteral("master"), m.novaSaida());
    bus.registrarTrack(0, QStringLiteral("mono:0"), m.novaSaida());
    bus.registrarTrack(1, QStringLiteral("stereo:2"), m.novaSaida());
    bus.registrarTrack(2, QStringLiteral("grupo:g1"), m.novaSaida());
    bus.registrarTrack(3, QStringLiteral("grupo:g1"), m.novaSaida());
    bus.registrarTrack(4, QStringLiteral("master"), nullptr); // saída que já não existe: vai crua
    bus.registrarTrack(6, QStringLiteral("stereo:6"), m.novaSaida()); // par não configurado: não se ouve

    const int n = 960;
    bus.receberAudioTrack(0, constante(n, 0.25f, 0.5f));
    bus.receberAudioTrack(1, constante(n, 0.125f, -0.25f));
    bus.receberAudioTrack(2, constante(n, 0.0625f, 0.125f));
    bus.receberAudioTrack(3, constante(n, 0.03125f, -0.5f));
    bus.receberAudioTrack(4, constante(n, 0.25f, 0.25f));
    bus.receberAudioTrack(6, constante(n, 0.5f, 0.5f));

    QSignalSpy espaco(&bus, &BusMasterAudio::espacoDisponivel);
    bus.preencherSaida();
    // Um bloco de 960 quadros e depois as filas vazias seguram a mixagem.
    QCOMPARE(m.saida->quadrosEscritos(), quint64(n));
    QCOMPARE(espaco.count(), 2);
    m.consumirTudo();

    const float esperado[canaisSaida] = {
        (0.25f + 0.5f) * 0.5f, 0.0f, 0.125f, -0.25f, 0.0625f + 0.03125f + 0.25f, 0.125f - 0.5f + 0.25f, 0.0f, 0.0f,
    };
    for (int q = 0; q < n; ++q)
        for (int c = 0; c < canaisSaida; ++c)
            QCOMPARE(m.amostra(q, c), esperado[c]);

    // Os níveis de cada track e do grupo saem quando o bloco é ouvido.
    QSignalSpy niveis(&bus, &BusMasterAudio::nivelTrackAlterado);
    m.saida->definirQuadroReproduzido(n);
    bus.publicarPosicao();
    QHash<int, QPair<int, int>> porColuna;
    for (const auto& a : niveis)
        porColuna.insert(a.at(0).toInt(), {a.at(1).toInt(), a.at(2).toInt()});
    QCOMPARE(porColuna.size(), 7);
    QCOMPARE(porColuna.value(0), qMakePair(nivelParaMedidor(0.25), nivelParaMedidor(0.5)));
    QCOMPARE(porColuna.value(4), qMakePair(nivelParaMedidor(0.25), nivelParaMedidor(0.25)));
    QCOMPARE(porColuna.value(6), qMakePair(nivelParaMedidor(0.5), nivelParaMedidor(0.5)));
    QCOMPARE(porColuna.value(5), qMakePair(nivelParaMedidor(0.0625 + 0.03125), nivelParaMedidor(0.375)));
}

// Um grupo ao master, com duas tracks, em três blocos seguidos: cada bloco soa e
// mede o mesmo (o acumulador do grupo recomeça de zero a cada bloco).
void TesteBusMaster::grupoZeradoACadaBloco()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.registrarGrupo(QStringLiteral("g"), 5, QStringLiteral("master"), m.novaSaida());
    bus.registrarTrack(0, QStringLiteral("grupo:g"), m.novaSaida());
    bus.registrarTrack(1, QStringLiteral("grupo:g"), m.novaSaida());
    QSignalSpy niveis(&bus, &BusMasterAudio::nivelTrackAlterado);
    QSignalSpy master(&bus, &BusMasterAudio::nivelMasterAlterado);
    for (int bloco = 0; bloco < 3; ++bloco) {
        bus.receberAudioTrack(0, constante(960, 0.125f, -0.25f));
        bus.receberAudioTrack(1, constante(960, 0.0625f, 0.5f));
        bus.preencherSaida();
        QCOMPARE(m.saida->quadrosEscritos(), quint64(960) * quint64(bloco + 1));
        m.saida->definirQuadroReproduzido(m.saida->quadrosEscritos());
        bus.publicarPosicao();
    }
    m.consumirTudo();
    QCOMPARE(m.quadrosOuvidos(), 3 * 960);
    for (int q = 0; q < 3 * 960; ++q) {
        QCOMPARE(m.amostra(q, 4), 0.1875f);
        QCOMPARE(m.amostra(q, 5), 0.25f);
    }
    // Um sinal de cada coluna por bloco ouvido; o do grupo igual nos três.
    QList<QPair<int, int>> grupo;
    for (const auto& a : niveis) {
        if (a.at(0).toInt() == 5)
            grupo.append({a.at(1).toInt(), a.at(2).toInt()});
    }
    const QPair<int, int> esperado(nivelParaMedidor(0.1875), nivelParaMedidor(0.25));
    QCOMPARE(grupo, (QList<QPair<int, int>>{esperado, esperado, esperado}));
    QCOMPARE(master.count(), 3);
    for (const auto& a : master)
        QCOMPARE(qMakePair(a.at(0).toInt(), a.at(1).toInt()), esperado);
}

// As rotas viram destinos quando são definidas: uma track registrada antes do seu
// grupo passa a ir a ele quando o grupo chega; grupo dentro de grupo não soa; a rota
// de um grupo muda pela coluna dele; saídas novas refazem os destinos já resolvidos.
void TesteBusMaster::rotasResolvidasQuandoDefinidas()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.registrarTrack(0, QStringLiteral("grupo:a"), m.novaSaida());
    bus.registrarTrack(1, QStringLiteral("grupo:b"), m.novaSaida());
    bus.registrarGrupo(QStringLiteral("a"), 5, QStringLiteral("stereo:2"), m.novaSaida());
    bus.registrarGrupo(QStringLiteral("b"), 6, QStringLiteral("grupo:a"), m.novaSaida());
    const auto bloco = [&] {
        bus.receberAudioTrack(0, constante(100, 0.25f, 0.5f));
        bus.receberAudioTrack(1, constante(100, 0.125f, 0.125f));
        bus.preencherSaida();
    };
    bloco();
    bus.definirRotaTrack(6, QStringLiteral("mono:0")); // a coluna do grupo b
    bloco();
    ParametrosAudio novos = parametrosTeste();
    novos.stereo = {6};
    bus.atualizarSaidas(novos);
    bloco();
    bus.definirRotaTrack(5, QStringLiteral("stereo:6"));
    bloco();
    m.consumirTudo();
    QCOMPARE(m.quadrosOuvidos(), 400);
    const float esperado[4][canaisSaida] = {
        {0.0f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f},   // b dentro de a: mudo
        {0.125f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f}, // b na saída mono
        {0.125f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},  // o par 3/4 de a deixou de existir
        {0.125f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.5f}, // a no par 7/8, que passou a existir
    };
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < canaisSaida; ++c)
            QCOMPARE(m.amostra(b * 100 + 50, c), esperado[b][c]);
}

// Dois blocos ouvidos de uma vez, o primeiro mais alto: os medidores mostram o
// maior, não o último.
void TesteBusMaster::niveisPeloMaiorDosBlocosOuvidos()
{
    Montagem m(QStringLiteral("stereo:4"), QStringLiteral("mono:0"));
    BusMasterAudio& bus = *m.bus;
    bus.definirPosicaoInicial(0, 0, 0.0);
    bus.definirMetronomoAtivo(1);
    bus.registrarTrack(0, QStringLiteral("master"), m.novaSaida());
    bus.receberAudioTrack(0, constante(960, 0.5f, -0.25f));
    bus.preencherSaida();
    bus.receberAudioTrack(0, constante(960, 0.125f, -0.0625f));
    bus.preencherSaida();
    QCOMPARE(m.saida->quadrosEscritos(), quint64(1920));

    QSignalSpy niveis(&bus, &BusMasterAudio::nivelTrackAlterado);
    QSignalSpy master(&bus, &BusMasterAudio::nivelMasterAlterado);
    QSignalSpy metronomo(&bus, &BusMasterAudio::nivelMetronomoAlterado);
    m.saida->definirQuadroReproduzido(1920);
    bus.publicarPosicao();
    QCOMPARE(niveis.count(), 1);
    QCOMPARE(niveis.at(0).at(1).toInt(), nivelParaMedidor(0.5));
    QCOMPARE(niveis.at(0).at(2).toInt(), nivelParaMedidor(0.25));
    QCOMPARE(master.count(), 1);
    QCOMPARE(master.at(0).at(0).toInt(), nivelParaMedidor(0.5));
    QCOMPARE(master.at(0).at(1).toInt(), nivelParaMedidor(0.25));
    // O clique do primeiro tempo soa no primeiro bloco; o segundo é silêncio.
    QCOMPARE(metronomo.count(), 1);
    QVERIFY(metronomo.at(0).at(0).toInt() > 0);
    QCOMPARE(metronomo.at(0).at(0).toInt(), metronomo.at(0).at(1).toInt());
}

void TesteBusMaster::metronomoEnchePeloAlvo_data()
{
    QTest::addColumn<int>("taxa");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<int>("blocos");
    QTest::addColumn<int>("quadrosBloco");
    QTest::newRow("48000/1024: 8 x 960 até 7680") << 48000 << 1024 << 8 << 960;
    QTest::newRow("44100/4096: 10 x 882 até 8192") << 44100 << 4096 << 10 << 882;
}

void TesteBusMaster::metronomoEnchePeloAlvo()
{
    QFETCH(int, taxa);
    QFETCH(int, buffer);
    QFETCH(int, blocos);
    QFETCH(int, quadrosBloco);
    Montagem m(QStringLiteral("stereo:4"), QStringLiteral("mono:0"), taxa, buffer);
    m.bus->definirMetronomoAtivo(1);
    QSignalSpy espaco(m.bus.get(), &BusMasterAudio::espacoDisponivel);
    m.bus->preencherSaida();
    QCOMPARE(espaco.count(), blocos);
    QCOMPARE(m.saida->quadrosEscritos(), quint64(blocos) * quint64(quadrosBloco));

    // Um turno seguinte com o anel cheio não escreve nada.
    m.bus->preencherSaida();
    QCOMPARE(espaco.count(), blocos);

    // O canal mono recebe a média dos dois lados do clique, amostra por amostra.
    GeradorClique referencia(formatoMotor(taxa));
    referencia.definirAtivo(true);
    m.consumirTudo();
    for (int b = 0; b < blocos; ++b) {
        const QAudioBuffer bloco = referencia.gerarBloco(quadrosBloco);
        const float* r = bloco.constData<float>();
        for (int i = 0; i < quadrosBloco; ++i) {
            const int q = b * quadrosBloco + i;
            QCOMPARE(m.amostra(q, 0), (r[2 * i] + r[2 * i + 1]) * 0.5f);
            for (int c = 1; c < canaisSaida; ++c)
                QCOMPARE(m.amostra(q, c), 0.0f);
        }
    }
    QVERIFY(m.amostra(100, 0) != 0.0f);
}

void TesteBusMaster::filaMaisCurtaEFimDeTrack()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.registrarTrack(0, QStringLiteral("stereo:2"), m.novaSaida());
    bus.registrarTrack(1, QStringLiteral("stereo:2"), m.novaSaida());
    bus.receberAudioTrack(0, constante(300, 0.25f, 0.25f));
    bus.receberAudioTrack(1, constante(2000, 0.5f, 0.5f));

    bus.preencherSaida();
    QCOMPARE(m.saida->quadrosEscritos(), quint64(300));

    // Track terminada e vazia: não encurta o bloco e soma silêncio.
    bus.marcarFimTrack(0);
    QVERIFY(bus.mixagemAtiva());
    bus.preencherSaida();
    QCOMPARE(m.saida->quadrosEscritos(), quint64(2000));
    m.consumirTudo();
    QCOMPARE(m.amostra(0, 2), 0.75f);
    QCOMPARE(m.amostra(299, 3), 0.75f);
    QCOMPARE(m.amostra(300, 2), 0.5f);
    QCOMPARE(m.amostra(1999, 3), 0.5f);

    // Uma track viva sem nada na fila segura a mixagem inteira.
    bus.registrarTrack(2, QStringLiteral("master"), m.novaSaida());
    bus.receberAudioTrack(1, constante(500, 0.5f, 0.5f));
    bus.preencherSaida();
    QCOMPARE(m.saida->quadrosEscritos(), quint64(2000));
    bus.receberAudioTrack(2, constante(100, 0.0f, 0.0f));
    bus.preencherSaida();
    QCOMPARE(m.saida->quadrosEscritos(), quint64(2100));
}

// A partida só escreve no anel quando cada track viva tem o seu preparo na fila (o
// longo de início, o curto de um arquivo já decodificado); uma track que terminou ou
// é uma guia de CUE não segura ninguém. Até lá os leitores podem empurrar até o
// preparo (nunca menos que o pendente de regime); depois, só o pendente de sempre.
void TesteBusMaster::partidaEsperaOPreparoDeCadaTrack()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.definirPreparoTracks(TemposMotor::preparoTrackDecodificandoUs);
    const qsizetype longo = bus.formato().framesForDuration(TemposMotor::preparoTrackDecodificandoUs);
    const qsizetype curto = bus.formato().framesForDuration(TemposMotor::preparoTrackDecodificadaUs);
    for (int coluna : {0, 1, 2, 4})
        bus.registrarTrack(coluna, QStringLiteral("stereo:2"), m.novaSaida());
    bus.registrarTrack(3, QStringLiteral("mono:0"), m.novaSaida());
    auto guia = std::make_shared<GeradorCueAudio>(QStringLiteral("1234"), QStringLiteral("4/4"), 120.0, bus.formato(), 0);
    QVERIFY(guia->valido());
    bus.definirGeradorCue(3, guia);
    bus.definirPreparoTrack(2, TemposMotor::preparoTrackDecodificadaUs);
    QCOMPARE(bus.limitePendenteTrack(0), bus.formato().bytesForDuration(TemposMotor::preparoTrackDecodificandoUs));
    QCOMPARE(bus.limitePendenteTrack(2), bus.formato().bytesForDuration(TemposMotor::pendenteTrackUs));

    bus.receberAudioTrack(0, constante(int(longo), 0.25f, 0.25f));
    bus.receberAudioTrack(1, constante(int(longo - 1), 0.25f, 0.25f));
    bus.receberAudioTrack(2, constante(int(curto - 1), 0.25f, 0.25f));
    bus.receberAudioTrack(4, constante(100, 0.25f, 0.25f));
    bus.preencherSaida();
    QCOMPARE(m.saida->quadrosEscritos(), quint64(0));
    QVERIFY(bus.preparandoTracks());

    // A de preparo curto o completa e a curta acaba; falta um quadro a uma das longas.
    bus.receberAudioTrack(2, constante(1, 0.25f, 0.25f));
    bus.marcarFimTrack(4);
    bus.preencherSaida();
    QCOMPARE(m.saida->quadrosEscritos(), quint64(0));
    bus.receberAudioTrack(1, constante(1, 0.25f, 0.25f));
    bus.preencherSaida();
    QVERIFY(!bus.preparandoTracks());
    QVERIFY(m.saida->quadrosEscritos() > 0);
    QCOMPARE(bus.limitePendenteTrack(0), bus.formato().bytesForDuration(TemposMotor::pendenteTrackUs));
    // O que a curta tinha toca no começo, como sempre.
    m.consumirTudo();
    QCOMPARE(m.amostra(0, 2), 1.0f);
    QCOMPARE(m.amostra(100, 2), 0.75f);
}

void TesteBusMaster::saturacaoAvisaUmaVez()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.registrarTrack(0, QStringLiteral("stereo:2"), m.novaSaida());
    QSignalSpy avisos(&bus, &BusMasterAudio::aviso);
    for (int turno = 0; turno < 2; ++turno) {
        bus.receberAudioTrack(0, constante(960, 1.5f, -2.0f));
        bus.preencherSaida();
        m.consumirTudo();
    }
    QCOMPARE(m.quadrosOuvidos(), 1920);
    for (int q = 0; q < 1920; ++q) {
        QCOMPARE(m.amostra(q, 2), 1.0f);
        QCOMPARE(m.amostra(q, 3), -1.0f);
    }
    QCOMPARE(avisos.count(), 1);
    QCOMPARE(avisos.at(0).at(0).toString(),
             QStringLiteral("Saída saturando acima de 0 dBFS: reduza o Master ou as tracks enviadas diretamente à saída ASIO."));
}

void TesteBusMaster::subfluxoAvisaUmaVez()
{
    Montagem m;
    QSignalSpy avisos(m.bus.get(), &BusMasterAudio::aviso);
    m.bus->publicarPosicao();
    QCOMPARE(avisos.count(), 0);
    for (quint64 n : {1, 1, 5}) {
        m.saida->definirSubfluxos(n);
        m.bus->publicarPosicao();
    }
    QCOMPARE(avisos.count(), 1);
    QCOMPARE(avisos.at(0).at(0).toString(),
             QStringLiteral("ASIO: detectada falta de áudio no buffer ou atraso do driver durante a reprodução."));
}

void TesteBusMaster::blocoInvalidoEncerra_data()
{
    QTest::addColumn<QAudioBuffer>("bloco");
    QTest::addColumn<QAudioBuffer>("antes");
    QTest::newRow("22050 Hz") << constante(256, 0.1f, 0.1f, 22050) << QAudioBuffer();
    QAudioFormat mono = formatoMotor(48000);
    mono.setChannelCount(1);
    QTest::newRow("mono") << QAudioBuffer(256, mono) << QAudioBuffer();
    QAudioFormat inteiro = formatoMotor(48000);
    inteiro.setSampleFormat(QAudioFormat::Int16);
    QTest::newRow("16 bits") << QAudioBuffer(256, inteiro) << QAudioBuffer();
    // 3 s cabem exatos; um quadro a mais passa do teto.
    QTest::newRow("além de 3 s") << constante(1, 0.1f, 0.1f) << constante(144000, 0.1f, 0.1f);
}

void TesteBusMaster::blocoInvalidoEncerra()
{
    QFETCH(QAudioBuffer, bloco);
    QFETCH(QAudioBuffer, antes);
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.registrarTrack(3, QStringLiteral("stereo:2"), m.novaSaida());
    bus.iniciarMixagem();
    bus.iniciarPosicao();
    QSignalSpy erros(&bus, &BusMasterAudio::erro);
    QSignalSpy parado(&bus, &BusMasterAudio::transporteMidiParado);
    if (antes.isValid()) {
        bus.receberAudioTrack(3, antes);
        QCOMPARE(erros.count(), 0);
        QCOMPARE(bus.bytesNaFila(3), qsizetype(1152000));
    }
    bus.receberAudioTrack(3, bloco);
    QCOMPARE(erros.count(), 1);
    QCOMPARE(erros.at(0).at(0).toString(), QStringLiteral("Formato ou tamanho de buffer inválido na track 4."));
    QCOMPARE(parado.count(), 1);
    QVERIFY(!m.saida->aberta());
    QVERIFY(bus.falhou());
    QVERIFY(!bus.mixagemAtiva());
    QVERIFY(!bus.posicaoAtiva());

    // Nada religa um bus que falhou: nem blocos, nem fim de track, nem o início dos leitores, nem saltos.
    bus.receberAudioTrack(3, constante(10, 0.1f, 0.1f));
    bus.marcarFimTrack(3);
    bus.iniciarMixagem();
    bool chamado = false;
    QVERIFY(!bus.agendarSalto(0, 0, 0.0, [&chamado] { chamado = true; }));
    QVERIFY(!bus.mixagemAtiva());
    QVERIFY(!chamado);
    QCOMPARE(erros.count(), 1);
    QCOMPARE(parado.count(), 1);

    // Um bloco para coluna não registrada é só ignorado.
    Montagem outra;
    QSignalSpy errosOutra(outra.bus.get(), &BusMasterAudio::erro);
    outra.bus->receberAudioTrack(9, constante(10, 0.1f, 0.1f, 22050));
    QCOMPARE(errosOutra.count(), 0);
}

void TesteBusMaster::escritaRecusadaEncerra_data()
{
    QTest::addColumn<bool>("fechada");
    QTest::newRow("escrita recusada") << false;
    QTest::newRow("saída fechada por baixo do bus") << true;
}

void TesteBusMaster::escritaRecusadaEncerra()
{
    QFETCH(bool, fechada);
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.registrarTrack(0, QStringLiteral("stereo:2"), m.novaSaida());
    bus.receberAudioTrack(0, constante(960, 0.1f, 0.1f));
    QSignalSpy erros(&bus, &BusMasterAudio::erro);
    QSignalSpy parado(&bus, &BusMasterAudio::transporteMidiParado);
    if (fechada)
        m.saida->fechar();
    else
        m.saida->definirRecusarEscrita(true);
    bus.preencherSaida();
    QCOMPARE(erros.count(), 1);
    QCOMPARE(erros.at(0).at(0).toString(), QStringLiteral("Não foi possível alimentar a saída ASIO."));
    QCOMPARE(parado.count(), 1);
    QVERIFY(!m.saida->aberta());
    QVERIFY(!bus.mixagemAtiva());
}

void TesteBusMaster::pararUmaVezSo()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.registrarTrack(0, QStringLiteral("stereo:2"), m.novaSaida());
    bus.receberAudioTrack(0, constante(960, 0.1f, 0.1f));
    bus.iniciarPosicao();
    bus.preencherSaida();
    QSignalSpy parado(&bus, &BusMasterAudio::transporteMidiParado);
    bus.parar();
    bus.parar();
    QCOMPARE(parado.count(), 1);
    // A saída recebida continua aberta, do zero, para a próxima música.
    QVERIFY(m.saida->aberta());
    QCOMPARE(m.saida->reinicios(), 1);
    QCOMPARE(m.saida->quadrosEscritos(), quint64(0));
    QVERIFY(!bus.temTrack(0));
    QVERIFY(!bus.posicaoAtiva());
    // Um bus parado não volta a escrever no stream que segue para a próxima música.
    bus.iniciarMixagem();
    bus.marcarFimTrack(0);
    QVERIFY(!bus.agendarSalto(0, 0, 0.0, {}));
    QVERIFY(!bus.mixagemAtiva());
}

void TesteBusMaster::atualizarSaidasTrocaRotas()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.registrarTrack(0, QStringLiteral("stereo:6"), m.novaSaida());

    ParametrosAudio outroBuffer = parametrosTeste(48000, 512);
    outroBuffer.stereo = {6};
    bus.atualizarSaidas(outroBuffer); // outro buffer: ignorado
    bus.receberAudioTrack(0, constante(100, 0.5f, 0.25f));
    bus.preencherSaida();

    ParametrosAudio novos = parametrosTeste();
    novos.stereo = {6};
    bus.atualizarSaidas(novos);
    bus.receberAudioTrack(0, constante(100, 0.5f, 0.25f));
    bus.preencherSaida();
    m.consumirTudo();
    QCOMPARE(m.quadrosOuvidos(), 200);
    QCOMPARE(m.amostra(99, 6), 0.0f);
    QCOMPARE(m.amostra(100, 6), 0.5f);
    QCOMPARE(m.amostra(100, 7), 0.25f);
}

void TesteBusMaster::compassoSoQuandoOCliqueAceita_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tempos");
    QTest::addColumn<int>("unidade");
    QTest::newRow("6/8") << "6/8" << 6 << 8;
    QTest::newRow("7/8") << "7/8" << 7 << 8;
    QTest::newRow("32/32") << "32/32" << 32 << 32;
    QTest::newRow("6/8/x") << "6/8/x" << 4 << 4;
    QTest::newRow("4/4/4") << "4/4/4" << 4 << 4;
    QTest::newRow("5/6") << "5/6" << 4 << 4;
    QTest::newRow("0/4") << "0/4" << 4 << 4;
    QTest::newRow("33/4") << "33/4" << 4 << 4;
    QTest::newRow("4") << "4" << 4 << 4;
}

void TesteBusMaster::compassoSoQuandoOCliqueAceita()
{
    QFETCH(QString, texto);
    QFETCH(int, tempos);
    QFETCH(int, unidade);
    Montagem m(QStringLiteral("stereo:4"), QStringLiteral("none"));
    m.bus->definirCompasso(texto);
    QCOMPARE(m.bus->temposPorCompasso(), tempos);
    QCOMPARE(m.bus->unidadeTempo(), unidade);

    // O relógio de tempos do clique e a aritmética de pulsos do bus seguem juntos:
    // partindo do compasso 1, a batida 1 do compasso seguinte cai no pulso do compasso 2
    // segundo a mesma fórmula de compasso que o clique usa.
    m.bus->definirPosicaoInicial(0, 1, 0.0);
    QSignalSpy batidas(m.bus.get(), &BusMasterAudio::batidaReproduzida);
    QSignalSpy posicoes(m.bus.get(), &BusMasterAudio::posicaoMidiReproduzida);
    const int batida = 48000 * 60 * 4 / (unidade * 120);
    const quint64 proximoCompasso = quint64(tempos) * quint64(batida);
    while (m.saida->quadrosEscritos() <= proximoCompasso) {
        m.bus->preencherSaida();
        m.consumirTudo();
    }
    // A fase acumulada em double pode pôr o limite um quadro adiante: ouve-se dois depois.
    m.saida->definirQuadroReproduzido(proximoCompasso + 2);
    m.bus->publicarPosicao();
    QVERIFY(!batidas.isEmpty());
    QCOMPARE(batidas.last().at(0).toInt(), 1);
    QCOMPARE(batidas.last().at(1).toULongLong(), qulonglong(3));
    QCOMPARE(posicoes.count(), 1);
    QCOMPARE(posicoes.last().at(0).toDouble(), 2.0 * tempos * 4.0 / unidade * 960.0 + 2 * 0.04);
}

void TesteBusMaster::posicaoNoQuadroAudivel()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    m.comecarComTrack();
    bus.receberAudioTrack(0, constante(960, 0.5f, 0.5f));
    bus.preencherSaida();
    bus.receberAudioTrack(0, constante(960, 0.25f, 0.25f));
    bus.preencherSaida();
    QCOMPARE(m.saida->quadrosEscritos(), quint64(1920));

    QSignalSpy posicoes(&bus, &BusMasterAudio::posicaoMidiReproduzida);
    QSignalSpy batidas(&bus, &BusMasterAudio::batidaReproduzida);
    QSignalSpy tempos(&bus, &BusMasterAudio::tempoReproduzido);
    QSignalSpy niveis(&bus, &BusMasterAudio::nivelTrackAlterado);
    QSignalSpy master(&bus, &BusMasterAudio::nivelMasterAlterado);

    // Quadro audível 0: a marca do quadro 0 sai sem sinal, e a batida espera.
    bus.publicarPosicao();
    QCOMPARE(posicoes.count(), 0);
    QCOMPARE(batidas.count(), 0);
    QCOMPARE(tempos.count(), 0);
    QCOMPARE(niveis.count(), 0);

    m.saida->definirQuadroReproduzido(1000);
    bus.publicarPosicao();
    QCOMPARE(posicoes.count(), 1);
    QCOMPARE(posicoes.at(0).at(0).toDouble(), 40.0);
    QCOMPARE(posicoes.at(0).at(1).toBool(), false);
    QCOMPARE(batidas.count(), 1);
    QCOMPARE(batidas.at(0).at(0).toInt(), 1);
    QCOMPARE(batidas.at(0).at(1).toULongLong(), qulonglong(1));
    QCOMPARE(tempos.count(), 1);
    QCOMPARE(tempos.at(0).at(0).toLongLong(), qlonglong(20));
    // Só o primeiro bloco foi ouvido inteiro.
    QCOMPARE(niveis.count(), 1);
    QCOMPARE(niveis.at(0).at(1).toInt(), nivelParaMedidor(0.5));
    QCOMPARE(master.count(), 1);

    // Mesmo quadro: nada de novo em tempo nem níveis; posição repetida.
    bus.publicarPosicao();
    QCOMPARE(tempos.count(), 1);
    QCOMPARE(niveis.count(), 1);
    QCOMPARE(master.count(), 1);

    m.saida->definirQuadroReproduzido(1920);
    bus.publicarPosicao();
    QCOMPARE(posicoes.last().at(0).toDouble(), 1920 * 0.04);
    QCOMPARE(niveis.count(), 2);
    QCOMPARE(niveis.last().at(1).toInt(), nivelParaMedidor(0.25));
    QCOMPARE(tempos.last().at(0).toLongLong(), qlonglong(40));
}

void TesteBusMaster::posicaoInicial_data()
{
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<qint64>("quadroMusica");
    QTest::addColumn<int>("barra");
    QTest::addColumn<double>("tempo");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<double>("pulsos");
    // Ouvido no quadro 4800 a 120 BPM: 0,04 pulso por quadro.
    QTest::newRow("quadro 96000") << "4/4" << qint64(96000) << 0 << 0.0 << qint64(2100) << 192.0;
    QTest::newRow("6/8 compasso 2") << "6/8" << qint64(0) << 2 << 0.0 << qint64(100) << 5760.0 + 192.0;
    QTest::newRow("4/4 compasso 1 tempo 2") << "4/4" << qint64(0) << 1 << 2.0 << qint64(100) << 5760.0 + 192.0;
}

void TesteBusMaster::posicaoInicial()
{
    QFETCH(QString, compasso);
    QFETCH(qint64, quadroMusica);
    QFETCH(int, barra);
    QFETCH(double, tempo);
    QFETCH(qint64, ms);
    QFETCH(double, pulsos);
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.definirAndamento(120.0);
    bus.definirCompasso(compasso);
    bus.definirPosicaoInicial(quadroMusica, quint64(barra), tempo);
    bus.preencherSaida();
    QSignalSpy posicoes(&bus, &BusMasterAudio::posicaoMidiReproduzida);
    QSignalSpy tempos(&bus, &BusMasterAudio::tempoReproduzido);
    m.saida->definirQuadroReproduzido(4800);
    bus.publicarPosicao();
    QCOMPARE(tempos.count(), 1);
    QCOMPARE(tempos.at(0).at(0).toLongLong(), ms);
    QCOMPARE(posicoes.count(), 1);
    QCOMPARE(posicoes.at(0).at(0).toDouble(), pulsos);
    QCOMPARE(posicoes.at(0).at(1).toBool(), true); // o início conta como salto
}

void TesteBusMaster::saltoCortaNoTempo()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    m.comecarComTrack();

    // Escreve exatamente 18000 quadros: um quarto de tempo antes da batida 2 (24000).
    float valor = 0.25f;
    for (int i = 0; i < 18; ++i) {
        bus.receberAudioTrack(0, constante(1000, valor, valor));
        bus.preencherSaida();
        m.consumirTudo();
    }
    QCOMPARE(m.saida->quadrosEscritos(), quint64(18000));

    int chamadas = 0;
    QObject::connect(&bus, &BusMasterAudio::espacoDisponivel, &bus, [&] {
        if (bus.bytesNaFila(0) < 8 * 960)
            bus.receberAudioTrack(0, constante(960, valor, valor));
    });
    QVERIFY(bus.agendarSalto(192000, 3, 0.0, [&] {
        ++chamadas;
        valor = 0.5f; // os leitores recomeçam do alvo
    }));
    QVERIFY(bus.mixagemAtiva());
    for (int i = 0; i < 4; ++i) {
        bus.preencherSaida();
        m.consumirTudo();
    }
    QCOMPARE(chamadas, 1);
    QVERIFY(m.quadrosOuvidos() > 25000);
    // O corte cai exatamente no quadro do salto.
    QCOMPARE(m.amostra(23999, 2), 0.25f);
    QCOMPARE(m.amostra(24000, 2), 0.5f);
    QCOMPARE(m.amostra(24000 + 960, 3), 0.5f);

    QSignalSpy saltos(&bus, &BusMasterAudio::saltoReproduzido);
    QSignalSpy posicoes(&bus, &BusMasterAudio::posicaoMidiReproduzida);
    QSignalSpy tempos(&bus, &BusMasterAudio::tempoReproduzido);
    QSignalSpy batidas(&bus, &BusMasterAudio::batidaReproduzida);
    m.saida->definirQuadroReproduzido(1000);
    bus.publicarPosicao();
    m.saida->definirQuadroReproduzido(23999);
    bus.publicarPosicao();
    QCOMPARE(saltos.count(), 0);
    QCOMPARE(posicoes.last().at(1).toBool(), false);
    QCOMPARE(tempos.last().at(0).toLongLong(), qlonglong(23999 * 1000 / 48000));

    m.saida->definirQuadroReproduzido(24000);
    bus.publicarPosicao();
    QCOMPARE(saltos.count(), 1);
    QCOMPARE(saltos.at(0).at(0).toLongLong(), qlonglong(4000));
    QCOMPARE(saltos.at(0).at(1).toULongLong(), qulonglong(4));
    QCOMPARE(saltos.at(0).at(2).toInt(), 1);
    QCOMPARE(posicoes.last().at(0).toDouble(), 12.0 * 960.0);
    QCOMPARE(posicoes.last().at(1).toBool(), true);
    QCOMPARE(tempos.last().at(0).toLongLong(), qlonglong(4000));
    // A batida no quadro do salto é a primeira do compasso alvo.
    QCOMPARE(batidas.last().at(0).toInt(), 1);
    QCOMPARE(batidas.last().at(1).toULongLong(), qulonglong(4));

    m.saida->definirQuadroReproduzido(24480);
    bus.publicarPosicao();
    QCOMPARE(saltos.count(), 1);
    QCOMPARE(posicoes.last().at(1).toBool(), false);
    QCOMPARE(posicoes.last().at(0).toDouble(), 12.0 * 960.0 + 480 * 0.04);
    QCOMPARE(tempos.last().at(0).toLongLong(), qlonglong(4010));
}

void TesteBusMaster::saltoSubstituidoNaoEChamado()
{
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.definirPosicaoInicial(0, 0, 0.0);
    auto marcaPrimeiro = std::make_shared<int>(0);
    std::weak_ptr<int> vigiaPrimeiro = marcaPrimeiro;
    int primeiro = 0;
    int segundo = 0;
    QVERIFY(bus.agendarSalto(48000, 1, 0.0, [marcaPrimeiro, &primeiro] { ++primeiro; }));
    marcaPrimeiro.reset();
    QVERIFY(!vigiaPrimeiro.expired());
    QVERIFY(bus.agendarSalto(96000, 2, 0.0, [&segundo] { ++segundo; }));
    QVERIFY(vigiaPrimeiro.expired()); // destruído sem ser chamado
    bus.preencherSaida();
    QCOMPARE(primeiro, 0);
    QCOMPARE(segundo, 1);

    // Um salto pendente na destruição do bus também morre sem ser chamado.
    auto marcaPendente = std::make_shared<int>(0);
    std::weak_ptr<int> vigiaPendente = marcaPendente;
    bool chamado = false;
    bus.registrarTrack(0, QStringLiteral("master"), m.novaSaida()); // track viva e vazia: nada anda
    QVERIFY(bus.agendarSalto(0, 5, 0.0, [marcaPendente, &chamado] { chamado = true; }));
    marcaPendente.reset();
    m.bus.reset();
    QVERIFY(vigiaPendente.expired());
    QVERIFY(!chamado);
}

void TesteBusMaster::trackCueSegueOGerador()
{
    // Guias de verdade, dos recursos: "1" no quadro 0 e "2" no 24000.
    Montagem m;
    BusMasterAudio& bus = *m.bus;
    bus.definirPosicaoInicial(0, 0, 0.0);
    bus.registrarTrack(0, QStringLiteral("stereo:2"), m.novaSaida());
    auto gerador = std::make_shared<GeradorCueAudio>(QStringLiteral("12"), QStringLiteral("4/4"), 120.0, bus.formato(), 0);
    QVERIFY(gerador->valido());
    QVERIFY2(gerador->avisos().isEmpty(), qPrintable(gerador->avisos().join(QStringLiteral(" | "))));
    bus.definirGeradorCue(0, gerador);

    // O CUE não segura o bloco: enche até o alvo como o metrônomo sozinho.
    bus.preencherSaida();
    QCOMPARE(m.saida->quadrosEscritos(), quint64(7680));
    QVERIFY(bus.agendarSalto(30000, 1, 0.0, {}));
    while (m.saida->quadrosEscritos() < 24000 + 7680) {
        m.consumirTudo();
        bus.preencherSaida();
    }
    m.consumirTudo();
    QCOMPARE(gerador->posicaoCue(), qint64(30000) + qint64(m.saida->quadrosEscritos()) - 24000);

    // Antes do salto, a música do começo; depois, a partir do quadro 30000 da música.
    GeradorCueAudio referencia(QStringLiteral("12"), QStringLiteral("4/4"), 120.0, bus.formato(), 0);
    const QAudioBuffer antes = referencia.gerarBlocoCue(24000);
    referencia.posicionarCue(30000);
    const QAudioBuffer depois = referencia.gerarBlocoCue(7680);
    bool somAntes = false;
    bool somDepois = false;
    for (int q = 0; q < 24000 + 7680; ++q) {
        const float* r = q < 24000 ? antes.constData<float>() + 2 * q : depois.constData<float>() + 2 * (q - 24000);
        QCOMPARE(m.amostra(q, 2), r[0]);
        QCOMPARE(m.amostra(q, 3), r[1]);
        (q < 24000 ? somAntes : somDepois) |= r[0] != 0.0f;
    }
    QVERIFY(somAntes && somDepois);
}

void TesteBusMaster::regimeNaoAloca()
{
    Montagem m(QStringLiteral("stereo:4"), QStringLiteral("mono:0"));
    BusMasterAudio& bus = *m.bus;
    bus.definirPosicaoInicial(0, 0, 0.0);
    bus.definirMetronomoAtivo(1);
    bus.registrarGrupo(QStringLiteral("g"), 8, QStringLiteral("master"), m.novaSaida());
    const QString rotas[] = {QStringLiteral("master"), QStringLiteral("stereo:2"), QStringLiteral("grupo:g"), QStringLiteral("mono:0")};
    for (int c = 0; c < 8; ++c)
        bus.registrarTrack(c, rotas[c % 4], c == 7 ? nullptr : m.novaSaida());
    const QAudioBuffer pedaco = constante(480, 0.5f, -0.5f); // força saturação também
    QObject::connect(&bus, &BusMasterAudio::espacoDisponivel, &bus, [&] {
        for (int c = 0; c < 8; ++c)
            while (bus.bytesNaFila(c) < 8 * 5760)
                bus.receberAudioTrack(c, pedaco);
    });
    bus.iniciarMixagem();
    auto turno = [&](int i) {
        m.saida->consumir(480);
        bus.preencherSaida();
        m.saida->definirQuadroReproduzido(m.saida->quadrosLidos());
        bus.publicarPosicao();
        if (i % 50 == 0)
            QVERIFY(bus.agendarSalto(0, 0, 0.0, {}));
    };
    for (int i = 0; i < 200; ++i)
        turno(i);
    alocacoes = 0;
    contandoAlocacoes = true;
    for (int i = 1; i < 1000; ++i)
        turno(i);
    contandoAlocacoes = false;
    QCOMPARE(alocacoes.load(), 0);
    QVERIFY(m.saida->quadrosEscritos() > 48000 * 9);
    QCOMPARE(bus.registrosDescartados(), quint64(0));
}

QTEST_GUILESS_MAIN(TesteBusMaster)
#include "tst_bus_master.moc"
