// Leitor de track contra o bus master real sobre uma saída em memória e a leitura
// antecipada real numa thread de produtores própria. A amostra esquerda de cada
// quadro do arquivo diz o índice dele, então atraso, salto e fim aparecem exatos
// na saída mixada (ganho 0 dB, pan central: a mixagem não muda os valores).
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/ArquivoAudioCache.h"
#include "audio/PcmTeste.h"
#include "audio/BusMasterAudio.h"
#include "audio/SaidaAudioTrack.h"
#include "audio/SaidaBusMemoria.h"
#include "audio/TemposMotor.h"
#include "playback/LeitorAudioCache.h"

namespace {

constexpr int canaisSaida = 8;
using pcmteste::bytesPorQuadro;

ParametrosAudio parametrosTeste(int taxa)
{
    ParametrosAudio p;
    p.driver = QStringLiteral("teste");
    p.taxa = taxa;
    p.buffer = 256;
    p.stereo = {0, 2, 4};
    return p;
}

// Bus com saída em memória: as tracks vão direto às saídas estéreo 0, 2 e 4.
struct Montagem
{
    std::shared_ptr<SaidaBusMemoria> saida;
    std::unique_ptr<BusMasterAudio> bus;
    std::vector<float> ouvido;
    int taxa;

    explicit Montagem(int taxaMotor = 48000)
        : saida(std::make_shared<SaidaBusMemoria>(canaisSaida, taxaMotor))
        , bus(std::make_unique<BusMasterAudio>(0, 0, parametrosTeste(taxaMotor), QStringLiteral("none"),
                                               QStringLiteral("none"), nullptr, std::static_pointer_cast<SaidaBus>(saida)))
        , taxa(taxaMotor)
    {
        // Os pedidos são conferidos pelo pendente de regime; a partida tem teste próprio.
        bus->definirPreparoTracks(0);
    }

    // Registra a coluna e faz o leitor dela, como a montagem da execução.
    LeitorAudioCache* novoLeitor(std::shared_ptr<ArquivoAudioCache> entrada, int coluna, const QString& rota,
                                 qint64 quadroInicial, QObject* contexto)
    {
        auto* leitor = new LeitorAudioCache(std::move(entrada), bus.get(), coluna, quadroInicial, contexto, bus.get());
        QObject::connect(bus.get(), &BusMasterAudio::espacoDisponivel, leitor, [leitor] { leitor->alimentarBus(); });
        auto* saidaTrack = new SaidaAudioTrack(0, leitor, bus->formato());
        bus->registrarTrack(coluna, rota, saidaTrack);
        return leitor;
    }

    // Mixa e consome até ter `quadros` quadros ouvidos (a thread dos produtores
    // trabalha ao mesmo tempo; espera sem prazo apertado).
    bool tocar(qint64 quadros, int prazoMs = 60000)
    {
        QElapsedTimer relogio;
        relogio.start();
        while (quadrosOuvidos() < quadros) {
            if (relogio.elapsed() > prazoMs)
                return false;
            bus->preencherSaida();
            const int antes = quadrosOuvidos();
            saida->consumir(saida->quadrosEnfileirados(), &ouvido);
            if (quadrosOuvidos() == antes)
                QThread::msleep(1);
        }
        return true;
    }

    bool tocarAteTerminar(const LeitorAudioCache& leitor, int prazoMs = 60000)
    {
        QElapsedTimer relogio;
        relogio.start();
        while (!leitor.terminado()) {
            if (relogio.elapsed() > prazoMs || !tocar(quadrosOuvidos() + 1))
                return false;
        }
        return true;
    }

    qint64 quadrosOuvidos() const { return static_cast<qint64>(ouvido.size() / canaisSaida); }
    float amostra(qint64 quadro, int canal) const
    {
        return ouvido.at(static_cast<std::size_t>(quadro) * canaisSaida + static_cast<std::size_t>(canal));
    }
    // Índice do quadro do arquivo no canal esquerdo dado; -1 no silêncio.
    qint64 indice(qint64 quadro, int canal) const
    {
        return pcmteste::indiceDaAmostra(amostra(quadro, canal));
    }
};

} // namespace

class TstLeitorAudioCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void atrasoNaLinhaDoTempo_data();
    void atrasoNaLinhaDoTempo();
    void atrasoLimitado();
    void pendenteEBlocosPorPedido_data();
    void pendenteEBlocosPorPedido();
    void partidaEnchePeloPreparo_data();
    void partidaEnchePeloPreparo();
    void duracaoDaMusicaPelaMaiorTrack();
    void erroParaSoASuaTrack();
    void saltoDeVoltaTocaDeNovo();
    void saltoPreparadoSegueOTom_data();
    void saltoPreparadoSegueOTom();
    void saltoAntecipado_data();
    void saltoAntecipado();
    void saltoComAtraso_data();
    void saltoComAtraso();
    void transposicaoEFormantes();
    void contaLeitoresNaEntrada();

private:
    std::shared_ptr<ArquivoAudioCache> entradaIndexada(qint64 quadros, int taxa = 48000, qint64 duracaoMs = 0);

    QTemporaryDir pasta;
    QThread threadProdutores;
    QObject* contexto = nullptr;
    int numeroArquivo = 0;
};

void TstLeitorAudioCache::initTestCase()
{
    QVERIFY(pasta.isValid());
    contexto = new QObject;
    contexto->moveToThread(&threadProdutores);
    connect(&threadProdutores, &QThread::finished, contexto, &QObject::deleteLater);
    threadProdutores.start();
}

void TstLeitorAudioCache::cleanupTestCase()
{
    threadProdutores.quit();
    threadProdutores.wait();
}

std::shared_ptr<ArquivoAudioCache> TstLeitorAudioCache::entradaIndexada(qint64 quadros, int taxa, qint64 duracaoMs)
{
    const QString caminho = pasta.filePath(QStringLiteral("cache-%1.pcm").arg(++numeroArquivo));
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return nullptr;
    const QByteArray pcm = pcmteste::pcmIndexado(0, quadros);
    arquivo.write(pcm);
    arquivo.close();
    auto entrada = std::make_shared<ArquivoAudioCache>();
    entrada->caminho = caminho;
    entrada->origem = caminho + QStringLiteral(".wav");
    entrada->formato = formatoMotor(taxa);
    entrada->bytesEscritos.store(pcm.size());
    entrada->duracaoMs.store(duracaoMs > 0 ? duracaoMs : quadros * 1000 / taxa);
    entrada->terminado.store(true);
    return entrada;
}

void TstLeitorAudioCache::atrasoNaLinhaDoTempo_data()
{
    QTest::addColumn<int>("atrasoMs");
    QTest::addColumn<qint64>("quadroInicial");
    QTest::addColumn<qint64>("silencio");
    QTest::addColumn<qint64>("primeiroDoArquivo");
    QTest::newRow("+500 ms do inicio") << 500 << qint64(0) << qint64(24000) << qint64(0);
    QTest::newRow("-500 ms do inicio") << -500 << qint64(0) << qint64(0) << qint64(24000);
    QTest::newRow("+500 ms do quadro 48000") << 500 << qint64(48000) << qint64(0) << qint64(24000);
    QTest::newRow("sem atraso do meio") << 0 << qint64(10001) << qint64(0) << qint64(10001);
    QTest::newRow("10 ms") << 10 << qint64(0) << qint64(480) << qint64(0);
}

void TstLeitorAudioCache::atrasoNaLinhaDoTempo()
{
    QFETCH(int, atrasoMs);
    QFETCH(qint64, quadroInicial);
    QFETCH(qint64, silencio);
    QFETCH(qint64, primeiroDoArquivo);
    constexpr qint64 total = 96000;
    Montagem montagem;
    LeitorAudioCache* leitor = montagem.novoLeitor(entradaIndexada(total), 0, QStringLiteral("stereo:2"), quadroInicial,
                                                   contexto);
    leitor->definirRazaoTempo(1.0);
    leitor->definirAtraso(atrasoMs);
    QCOMPARE(leitor->silencioRestante(), silencio);
    QCOMPARE(leitor->quadroAtual(), primeiroDoArquivo);
    leitor->iniciarLeitura();

    const qint64 esperados = silencio + (total - primeiroDoArquivo);
    QVERIFY(montagem.tocar(esperados));
    for (qint64 q = 0; q < silencio; ++q) {
        if (montagem.amostra(q, 2) != 0.0f || montagem.amostra(q, 3) != 0.0f)
            QFAIL(qPrintable(QStringLiteral("som no silêncio do atraso, quadro %1").arg(q)));
    }
    for (qint64 q = silencio; q < esperados; ++q) {
        const qint64 esperado = primeiroDoArquivo + (q - silencio);
        if (montagem.indice(q, 2) != esperado || montagem.amostra(q, 3) != -montagem.amostra(q, 2))
            QFAIL(qPrintable(QStringLiteral("quadro %1: índice %2, esperado %3").arg(q).arg(montagem.indice(q, 2)).arg(esperado)));
    }
    QVERIFY(montagem.tocarAteTerminar(*leitor));
    QVERIFY(montagem.bus->fimTrack(0));
}

void TstLeitorAudioCache::atrasoLimitado()
{
    Montagem montagem;
    LeitorAudioCache* leitor = montagem.novoLeitor(entradaIndexada(100), 0, QStringLiteral("stereo:2"), 0, contexto);
    leitor->definirAtraso(700000);
    QCOMPARE(leitor->atrasoMs(), 600000);
    QCOMPARE(leitor->silencioRestante(), qint64(600) * 48000);
    leitor->definirAtraso(-700000);
    QCOMPARE(leitor->atrasoMs(), -600000);
    QCOMPARE(leitor->silencioRestante(), qint64(0));
    QCOMPARE(leitor->quadroAtual(), qint64(600) * 48000);

    // Quadros do atraso na taxa da entrada, metades para longe do zero: 44,1 × 15 = 661,5.
    Montagem outra(44100);
    LeitorAudioCache* l44 = outra.novoLeitor(entradaIndexada(100, 44100), 0, QStringLiteral("stereo:2"), 0, contexto);
    l44->definirAtraso(15);
    QCOMPARE(l44->atrasoQuadros(), qint64(662));
    QCOMPARE(l44->silencioRestante(), qint64(662));
    l44->definirAtraso(-15);
    QCOMPARE(l44->atrasoQuadros(), qint64(-662));
    QCOMPARE(l44->quadroAtual(), qint64(662));
}

void TstLeitorAudioCache::pendenteEBlocosPorPedido_data()
{
    QTest::addColumn<int>("taxa");
    QTest::addColumn<qint64>("primeiroPedido");
    QTest::addColumn<qint64>("cheio");
    // 120 ms a 48 kHz são 5760 quadros: o terceiro bloco de 2048 passa do limite.
    QTest::newRow("48 kHz") << 48000 << qint64(3 * 2048) << qint64(3 * 2048);
    // 120 ms a 192 kHz são 23040 quadros: o primeiro pedido para em 8 blocos e o
    // segundo completa até passar do limite (12 blocos).
    QTest::newRow("192 kHz") << 192000 << qint64(8 * 2048) << qint64(12 * 2048);
}

void TstLeitorAudioCache::pendenteEBlocosPorPedido()
{
    QFETCH(int, taxa);
    QFETCH(qint64, primeiroPedido);
    QFETCH(qint64, cheio);
    Montagem montagem(taxa);
    LeitorAudioCache* leitor = montagem.novoLeitor(entradaIndexada(100, taxa), 0, QStringLiteral("stereo:2"), 0, contexto);
    leitor->definirAtraso(1000); // silêncio do atraso: pronto na hora, sem esperar o produtor
    leitor->iniciarLeitura();
    QCOMPARE(montagem.bus->bytesNaFila(0), primeiroPedido * bytesPorQuadro);
    leitor->alimentarBus();
    QCOMPARE(montagem.bus->bytesNaFila(0), cheio * bytesPorQuadro);
    // Com 120 ms pendentes no bus, um novo pedido não entrega nada.
    leitor->alimentarBus();
    QCOMPARE(montagem.bus->bytesNaFila(0), cheio * bytesPorQuadro);
    QCOMPARE(leitor->silencioRestante(), qint64(taxa) - cheio);
}

// Na partida o leitor enche a fila do bus até o preparo da sua track, escolhido pelo
// arquivo: ainda decodificando, 250 ms (12000 quadros: o sexto bloco de 2048 passa
// dele); já decodificado, o preparo curto fica abaixo do pendente de regime (120 ms:
// o terceiro bloco passa dele). O bus só toca com o preparo na fila.
void TstLeitorAudioCache::partidaEnchePeloPreparo_data()
{
    QTest::addColumn<bool>("decodificado");
    QTest::addColumn<int>("blocosNaFila");
    QTest::newRow("arquivo ainda decodificando") << false << 6;
    QTest::newRow("arquivo já decodificado") << true << 3;
}

void TstLeitorAudioCache::partidaEnchePeloPreparo()
{
    QFETCH(bool, decodificado);
    QFETCH(int, blocosNaFila);
    Montagem montagem;
    montagem.bus->definirPreparoTracks(TemposMotor::preparoTrackDecodificandoUs);
    auto entrada = entradaIndexada(100);
    entrada->terminado.store(decodificado);
    LeitorAudioCache* leitor = montagem.novoLeitor(entrada, 0, QStringLiteral("stereo:2"), 0, contexto);
    leitor->definirAtraso(2000);
    leitor->iniciarLeitura();
    QCOMPARE(montagem.bus->bytesNaFila(0), qint64(std::min(8, blocosNaFila) * 2048) * bytesPorQuadro);
    leitor->alimentarBus();
    QCOMPARE(montagem.bus->bytesNaFila(0), qint64(blocosNaFila * 2048) * bytesPorQuadro);
    leitor->alimentarBus();
    QCOMPARE(montagem.bus->bytesNaFila(0), qint64(blocosNaFila * 2048) * bytesPorQuadro);
    QVERIFY(montagem.bus->preparandoTracks());
    // Com o preparo cheio o bus toca, e o leitor volta ao pendente de regime: só
    // repõe a fila abaixo dele, um bloco de cada vez.
    montagem.bus->preencherSaida();
    QVERIFY(!montagem.bus->preparandoTracks());
    QVERIFY(montagem.saida->quadrosEscritos() > 0);
    const qint64 pendente = montagem.bus->formato().framesForDuration(TemposMotor::pendenteTrackUs);
    QVERIFY(montagem.bus->bytesNaFila(0) / bytesPorQuadro < pendente + 2048);
}

void TstLeitorAudioCache::duracaoDaMusicaPelaMaiorTrack()
{
    Montagem montagem;
    QSignalSpy duracao(montagem.bus.get(), &BusMasterAudio::duracaoMusicaAlterada);
    // 60000 ms no dobro do andamento com 1000 ms de atraso: 31000 ms na linha tocada.
    LeitorAudioCache* longa = montagem.novoLeitor(entradaIndexada(4800, 48000, 60000), 0, QStringLiteral("stereo:0"), 0,
                                                  contexto);
    longa->definirRazaoTempo(2.0);
    longa->definirAtraso(1000);
    LeitorAudioCache* curta = montagem.novoLeitor(entradaIndexada(4800, 48000, 10000), 1, QStringLiteral("stereo:2"), 0,
                                                  contexto);
    curta->iniciarLeitura();
    QCOMPARE(montagem.bus->duracaoTrackMs(1), qint64(10000));
    QCOMPARE(montagem.bus->duracaoMusicaMs(), qint64(10000));
    longa->iniciarLeitura();
    QCOMPARE(montagem.bus->duracaoTrackMs(0), qint64(31000));
    QCOMPARE(montagem.bus->duracaoMusicaMs(), qint64(31000));
    QCOMPARE(duracao.size(), 2);
    QCOMPARE(duracao.at(1).at(0).toLongLong(), qlonglong(31000));
    // A mesma duração de novo não anuncia nada.
    longa->alimentarBus();
    curta->alimentarBus();
    QCOMPARE(duracao.size(), 2);
}

void TstLeitorAudioCache::erroParaSoASuaTrack()
{
    Montagem montagem;
    QSignalSpy avisos(montagem.bus.get(), &BusMasterAudio::aviso);
    QSignalSpy erros(montagem.bus.get(), &BusMasterAudio::erro);
    constexpr qint64 total = 48000;
    LeitorAudioCache* boa = montagem.novoLeitor(entradaIndexada(total), 0, QStringLiteral("stereo:2"), 0, contexto);
    auto quebrada = entradaIndexada(total);
    {
        QMutexLocker trava(&quebrada->mutex);
        quebrada->erro = QStringLiteral("Arquivo corrompido.");
    }
    LeitorAudioCache* ruim = montagem.novoLeitor(quebrada, 3, QStringLiteral("stereo:4"), 0, contexto);
    boa->iniciarLeitura();
    ruim->iniciarLeitura();

    QVERIFY(montagem.tocar(total));
    QVERIFY(ruim->terminado());
    QVERIFY(montagem.bus->fimTrack(3));
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos.at(0).at(0).toString(), QStringLiteral("Track 4: Arquivo corrompido."));
    QVERIFY(erros.isEmpty());
    // A outra track toca inteira, sem esperar pela que falhou.
    for (qint64 q = 0; q < total; ++q) {
        if (montagem.indice(q, 2) != q || montagem.amostra(q, 4) != 0.0f)
            QFAIL(qPrintable(QStringLiteral("quadro %1").arg(q)));
    }
    // Um salto relê as duas; a que falhou termina de novo sem repetir o aviso.
    QVERIFY(montagem.bus->agendarSalto(0, 0, 0.0, reposicionarLeitores({boa, ruim}, 0)));
    QVERIFY(montagem.tocar(montagem.quadrosOuvidos() + 48000 + total));
    QVERIFY(ruim->terminado());
    QCOMPARE(avisos.size(), 1);
}

void TstLeitorAudioCache::saltoDeVoltaTocaDeNovo()
{
    Montagem montagem;
    constexpr qint64 total = 5000;
    LeitorAudioCache* leitor = montagem.novoLeitor(entradaIndexada(total), 0, QStringLiteral("stereo:2"), 0, contexto);
    leitor->definirAtraso(100); // 4800 quadros
    leitor->iniciarLeitura();
    QVERIFY(montagem.tocarAteTerminar(*leitor));
    const qint64 antesDoSalto = montagem.quadrosOuvidos();

    // Volta ao começo da música pelo caminho real: o bus toca o salto no próximo tempo.
    QVERIFY(montagem.bus->agendarSalto(0, 0, 0.0, reposicionarLeitores({leitor}, 0)));
    QVERIFY(montagem.tocar(antesDoSalto + 48000 + 4800 + total));
    // O fim da primeira passada ainda pode estar na fila do bus ou no anel quando o
    // leitor termina (numa máquina lenta, mais): a volta começa no quadro 0 do arquivo.
    qint64 primeiro = -1;
    for (qint64 q = antesDoSalto; q < montagem.quadrosOuvidos(); ++q) {
        if (montagem.amostra(q, 2) != 0.0f && montagem.indice(q, 2) == 0) {
            primeiro = q;
            break;
        }
    }
    QVERIFY(primeiro >= antesDoSalto + 4800);
    for (qint64 q = primeiro; q < primeiro + total; ++q)
        QCOMPARE(montagem.indice(q, 2), q - primeiro);
    // E o silêncio do atraso veio inteiro antes dele.
    for (qint64 q = primeiro - 4800; q < primeiro; ++q)
        QCOMPARE(montagem.amostra(q, 2), 0.0f);
}

// A leitura do destino é preparada quando o salto é agendado; se o tom muda antes de
// o salto tocar, ela é jogada fora e o destino sai com o tom novo, nunca com o velho.
void TstLeitorAudioCache::saltoPreparadoSegueOTom_data()
{
    QTest::addColumn<bool>("mudarTom");
    QTest::newRow("tom igual: o destino preparado toca") << false;
    QTest::newRow("tom mudou antes do salto") << true;
}

void TstLeitorAudioCache::saltoPreparadoSegueOTom()
{
    QFETCH(bool, mudarTom);
    Montagem montagem;
    LeitorAudioCache* leitor = montagem.novoLeitor(entradaIndexada(96000), 0, QStringLiteral("stereo:2"), 0, contexto);
    leitor->iniciarLeitura();
    QVERIFY(montagem.tocar(4800));
    const qint64 antesDoSalto = montagem.quadrosOuvidos();
    QVERIFY(montagem.bus->agendarSalto(0, 0, 0.0, reposicionarLeitores({leitor}, 0)));
    if (mudarTom)
        leitor->definirSemitons(2);
    QVERIFY(montagem.tocar(antesDoSalto + 48000 + 9600));
    // O destino sem transposição é o arquivo quadro a quadro desde o índice 0.
    bool originalDepoisDoSalto = false;
    for (qint64 q = antesDoSalto; q + 1000 < montagem.quadrosOuvidos() && !originalDepoisDoSalto; ++q) {
        if (montagem.amostra(q, 2) == 0.0f || montagem.indice(q, 2) != 0)
            continue;
        originalDepoisDoSalto = true;
        for (qint64 k = 1; k < 1000 && originalDepoisDoSalto; ++k)
            originalDepoisDoSalto = montagem.indice(q + k, 2) == k;
    }
    QCOMPARE(originalDepoisDoSalto, !mudarTom);
}

// O passo do transporte prepara o destino já no clique; o salto agendado depois usa
// essa leitura se o quadro é o mesmo, e faz outra se o pedido mudou no caminho.
void TstLeitorAudioCache::saltoAntecipado_data()
{
    QTest::addColumn<QList<qint64>>("antecipados");
    QTest::addColumn<qint64>("agendado");
    QTest::newRow("mesmo destino") << QList<qint64>{24000} << qint64(24000);
    QTest::newRow("dois cliques") << QList<qint64>{24000, 48000} << qint64(48000);
    QTest::newRow("agendado em outro quadro") << QList<qint64>{24000} << qint64(60000);
}

void TstLeitorAudioCache::saltoAntecipado()
{
    QFETCH(QList<qint64>, antecipados);
    QFETCH(qint64, agendado);
    Montagem montagem;
    LeitorAudioCache* leitor = montagem.novoLeitor(entradaIndexada(96000), 0, QStringLiteral("stereo:2"), 0, contexto);
    leitor->iniciarLeitura();
    QVERIFY(montagem.tocar(4800));
    for (qint64 quadro : antecipados) {
        prepararSaltoLeitores({leitor}, quadro);
        QVERIFY(leitor->saltoPreparadoPara(quadro));
    }
    QCOMPARE(leitor->saltoPreparadoPara(antecipados.first()), antecipados.size() == 1);
    // Antes do salto a leitura atual segue onde estava.
    const qint64 antesDoSalto = montagem.quadrosOuvidos();
    QVERIFY(montagem.tocar(antesDoSalto + 2400));
    QCOMPARE(montagem.indice(antesDoSalto + 2000, 2), antesDoSalto + 2000);

    qint64 quadroSalto = -1;
    const std::function<void()> reposicionar = reposicionarLeitores({leitor}, agendado);
    QVERIFY(montagem.bus->agendarSalto(agendado, 0, 0.0, [&, reposicionar] {
        quadroSalto = qint64(montagem.saida->quadrosEscritos());
        reposicionar();
    }));
    QVERIFY(montagem.tocar(montagem.quadrosOuvidos() + 24000));
    QVERIFY(quadroSalto > antesDoSalto);
    QVERIFY(!leitor->saltoPreparadoPara(agendado));
    for (qint64 q = quadroSalto; q < quadroSalto + 9600; ++q)
        QCOMPARE(montagem.indice(q, 2), agendado + (q - quadroSalto));
}

void TstLeitorAudioCache::saltoComAtraso_data()
{
    QTest::addColumn<int>("atrasoMs");
    QTest::addColumn<qint64>("alvo");
    QTest::addColumn<qint64>("silencio");
    QTest::addColumn<qint64>("primeiroDoArquivo");
    // Salto a 1 s da música: com +100 ms o arquivo já anda 900 ms, com -100 ms, 1100 ms.
    QTest::newRow("+100 ms para 1 s") << 100 << qint64(48000) << qint64(0) << qint64(43200);
    QTest::newRow("-100 ms para 1 s") << -100 << qint64(48000) << qint64(0) << qint64(52800);
    // Para dentro do silêncio do atraso: resta só o que falta dele.
    QTest::newRow("+100 ms para 50 ms") << 100 << qint64(2400) << qint64(2400) << qint64(0);
}

// O salto põe a track no quadro da música menos o atraso: o silêncio do atraso só
// volta quando o alvo cai antes do começo do arquivo.
void TstLeitorAudioCache::saltoComAtraso()
{
    QFETCH(int, atrasoMs);
    QFETCH(qint64, alvo);
    QFETCH(qint64, silencio);
    QFETCH(qint64, primeiroDoArquivo);
    constexpr qint64 total = 96000;
    Montagem montagem;
    LeitorAudioCache* leitor = montagem.novoLeitor(entradaIndexada(total), 0, QStringLiteral("stereo:2"), 0, contexto);
    leitor->definirAtraso(atrasoMs);
    leitor->iniciarLeitura();
    QVERIFY(montagem.tocar(6000));

    // O quadro do anel em que o bus toca o salto: dali em diante, a posição nova.
    qint64 quadroSalto = -1;
    const std::function<void()> reposicionar = reposicionarLeitores({leitor}, alvo);
    QVERIFY(montagem.bus->agendarSalto(alvo, 0, 0.0, [&, reposicionar] {
        quadroSalto = qint64(montagem.saida->quadrosEscritos());
        reposicionar();
        QCOMPARE(leitor->silencioRestante(), silencio);
        QCOMPARE(leitor->quadroAtual(), primeiroDoArquivo);
    }));
    QVERIFY(montagem.tocar(montagem.quadrosOuvidos() + 48000));
    QVERIFY(quadroSalto >= 6000);
    for (qint64 q = quadroSalto; q < quadroSalto + silencio; ++q)
        QCOMPARE(montagem.amostra(q, 2), 0.0f);
    for (qint64 q = quadroSalto + silencio; q < quadroSalto + silencio + 4800; ++q)
        QCOMPARE(montagem.indice(q, 2), primeiroDoArquivo + (q - quadroSalto - silencio));
}

void TstLeitorAudioCache::transposicaoEFormantes()
{
    Montagem montagem;
    LeitorAudioCache* leitor = montagem.novoLeitor(entradaIndexada(96000), 2, QStringLiteral("stereo:2"), 0, contexto);
    leitor->definirLinhaMusica(5, true);
    leitor->definirSemitons(9);
    QCOMPARE(leitor->semitons(), 6);
    leitor->definirSemitons(0);
    leitor->iniciarLeitura();
    // A razão não muda depois que a leitura existe.
    leitor->definirRazaoTempo(2.0);
    QCOMPARE(leitor->razaoTempo(), 1.0);

    QVERIFY(montagem.tocar(10000));
    leitor->aplicarPitchMusica(4, 3); // outra música: nada muda
    QCOMPARE(leitor->semitons(), 0);
    leitor->aplicarPitchMusica(5, -8);
    QCOMPARE(leitor->semitons(), -6);
    leitor->aplicarPreservacaoFormantes(1, true); // outra coluna
    QVERIFY(!leitor->preservarFormantes());
    leitor->aplicarPreservacaoFormantes(2, true);
    QVERIFY(leitor->preservarFormantes());
    // Transposta, a track continua até o fim sem buraco nem erro.
    const qint64 quadroAntes = leitor->quadroAtual();
    QVERIFY(montagem.tocar(montagem.quadrosOuvidos() + 48000));
    QVERIFY(leitor->quadroAtual() > quadroAntes);

    // Coluna que não segue a transposição da música: volta a 0.
    leitor->definirLinhaMusica(5, false);
    leitor->aplicarPitchMusica(5, 4);
    QCOMPARE(leitor->semitons(), 0);
}

void TstLeitorAudioCache::contaLeitoresNaEntrada()
{
    auto entrada = entradaIndexada(1000);
    {
        Montagem montagem;
        LeitorAudioCache* a = montagem.novoLeitor(entrada, 0, QStringLiteral("stereo:0"), 0, contexto);
        montagem.novoLeitor(entrada, 1, QStringLiteral("stereo:2"), 0, contexto);
        QCOMPARE(entrada->leitores.load(), 2);
        a->iniciarLeitura();
        delete a;
        QCOMPARE(entrada->leitores.load(), 1);
    }
    QCOMPARE(entrada->leitores.load(), 0);
    // Leitores, produtores e fluxos soltaram a entrada.
    QCOMPARE(entrada.use_count(), 1L);

    // Reservada antes (na thread da interface): o leitor fica com a reserva e não
    // conta de novo; destruído, a solta.
    {
        Montagem montagem;
        ReservaLeitor reserva(entrada);
        QCOMPARE(entrada->leitores.load(), 1);
        auto* leitor = new LeitorAudioCache(std::move(reserva), montagem.bus.get(), 0, 0, contexto, nullptr);
        QCOMPARE(entrada->leitores.load(), 1);
        leitor->iniciarLeitura();
        delete leitor;
        QCOMPARE(entrada->leitores.load(), 0);
    }
    QCOMPARE(entrada.use_count(), 1L);
}

QTEST_GUILESS_MAIN(TstLeitorAudioCache)
#include "tst_leitor_audio_cache.moc"
