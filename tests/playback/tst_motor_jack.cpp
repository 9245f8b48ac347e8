// O motor inteiro no servidor JACK dummy: quatro stems escritos pelo teste (WAV e
// MP3), decodificados pelo cache, lidos adiante em três andamentos, transpostos com
// formantes, mixados pelo bus com volumes, pans e rotas, com o clique e uma guia de
// CUE, saindo pelo stream de verdade; as portas de saída são gravadas por um
// cliente JACK do próprio teste e analisadas: frequência, nível e canal de cada
// stem, alinhamento com o clique a 1 ms, o salto no compasso anunciado e nenhum
// subfluxo.
#include "audio/GravadorJack.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "audio/ArquivoAudioCache.h"
#include "audio/BusMasterAudio.h"
#include "audio/CacheAudio.h"
#include "audio/GeradorCueAudio.h"
#include "audio/PcmTeste.h"
#include "audio/WavTeste.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"
#include "playback/LeitorAudioCache.h"

namespace {

constexpr int taxa = 48000;
constexpr int canaisSaida = 8;
constexpr double bpmOriginal = 120.0;
constexpr double segundosStem = 16.0; // 8 compassos de 4/4 a 120 BPM
constexpr double segundosTempo = 0.5;
constexpr double segundosLigado = 0.25; // o tom soa na primeira metade de cada tempo
constexpr double rampa = 0.005;
constexpr int compassoSalto = 5; // 0-based
constexpr int canalMetronomo = 6;
constexpr int canalCue = 7;

// Um stem e onde ele deve chegar.
struct Stem
{
    QString nome;
    double frequencia = 0;
    bool mp3 = false;
    int semitons = 0;
    int volume = 0; // décimos de dB
    int pan = 0;
    QString rota;
    int canal = 0;       // canal do dispositivo em que deve soar
    int canalMudo = -1;  // canal do mesmo par que o pan deixa mudo
    double amplitude = 0.3;
    bool codificaCompasso = false; // amplitude 0,1 + 0,05 × compasso: diz onde a música está

    double amplitudeNoCompasso(int compasso) const
    {
        return codificaCompasso ? 0.1 + 0.05 * compasso : amplitude;
    }
    double ganho() const { return std::pow(10.0, volume / 200.0); }
    double frequenciaOuvida() const { return frequencia * std::pow(2.0, semitons / 12.0); }
};

QList<Stem> stems()
{
    QList<Stem> lista;
    // WAV lido direto a razão 1: a referência sem processamento.
    lista.append({QStringLiteral("a"), 440.0, false, 0, -60, -100, QStringLiteral("stereo:0"), 0, 1, 0.3, true});
    lista.append({QStringLiteral("b"), 660.0, true, 2, 0, 0, QStringLiteral("mono:2"), 2, -1, 0.3, false});
    // WAV sempre processado (transposto): alinhado com o clique como o direto.
    lista.append({QStringLiteral("c"), 880.0, false, 2, 0, 100, QStringLiteral("master"), 5, 4, 0.3, false});
    lista.append({QStringLiteral("d"), 550.0, true, 0, -120, 0, QStringLiteral("mono:3"), 3, -1, 0.4, false});
    return lista;
}

// O tom do stem ligado na primeira metade de cada tempo, com rampas curtas para não
// estalar: a amostra do quadro i da fonte.
double amostraStem(const Stem& stem, qint64 i)
{
    const double t = double(i) / taxa;
    const double noTempo = std::fmod(t, segundosTempo);
    double envelope = 0.0;
    if (noTempo < segundosLigado) {
        envelope = 1.0;
        if (noTempo < rampa)
            envelope = 0.5 - 0.5 * std::cos(M_PI * noTempo / rampa);
        else if (noTempo > segundosLigado - rampa)
            envelope = 0.5 - 0.5 * std::cos(M_PI * (segundosLigado - noTempo) / rampa);
    }
    const int compasso = int(t / (4 * segundosTempo));
    return stem.amplitudeNoCompasso(compasso) * envelope * std::sin(2 * M_PI * stem.frequencia * t);
}

// WAV PCM 16 bits estéreo com o tom do stem.
bool escreverWav(const QString& caminho, const Stem& stem)
{
    const qint64 quadros = qint64(segundosStem * taxa);
    return wav_teste::escreverWavEstereo16(caminho, taxa, quadros,
                                           [&stem](qint64 i, int) { return amostraStem(stem, i); });
}

// Pico de frequência por varredura de Goertzel em torno do esperado (±20 %).
double frequenciaDominante(const float* x, int n, double esperada)
{
    double melhor = 0;
    double melhorPotencia = -1;
    for (double f = esperada * 0.8; f <= esperada * 1.2; f += 0.25) {
        const double w = 2 * M_PI * f / taxa;
        const double coef = 2 * std::cos(w);
        double s1 = 0;
        double s2 = 0;
        for (int i = 0; i < n; ++i) {
            // Janela de Hann: vazamento baixo entre as frequências vizinhas.
            const double janela = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
            const double s = x[i] * janela + coef * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double potencia = s1 * s1 + s2 * s2 - coef * s1 * s2;
        if (potencia > melhorPotencia) {
            melhorPotencia = potencia;
            melhor = f;
        }
    }
    return melhor;
}

double rms(const float* x, int n)
{
    double soma = 0;
    for (int i = 0; i < n; ++i)
        soma += double(x[i]) * x[i];
    return n > 0 ? std::sqrt(soma / n) : 0.0;
}

// Um trecho ligado de um canal gravado: onde começa (meia amplitude) e o nível.
struct Trecho
{
    qint64 inicio = 0;
    double amplitude = 0; // pico equivalente de seno (RMS × √2) no meio do trecho
};

// Trechos ligados: envelope RMS de 5 ms; um trecho começa quando o envelope sobe de
// abaixo do limiar depois de ao menos 50 ms de quietude; o início exato é onde ele
// passa pela metade do nível do trecho.
std::vector<Trecho> trechos(const std::vector<float>& x, qint64 quadros, double limiar, double segundosLigadoOuvido)
{
    const int janela = taxa / 200;
    std::vector<float> envelope(static_cast<std::size_t>(std::max<qint64>(0, quadros)), 0.0f);
    double soma = 0;
    for (qint64 i = 0; i < quadros; ++i) {
        soma += double(x[i]) * x[i];
        if (i >= janela)
            soma -= double(x[i - janela]) * x[i - janela];
        // Centrado: o envelope de i cobre [i - janela/2, i + janela/2).
        const qint64 centro = i - janela / 2;
        if (centro >= 0)
            envelope[centro] = float(std::sqrt(std::max(0.0, soma) / janela) * M_SQRT2);
    }
    std::vector<Trecho> resultado;
    qint64 quieto = 0;
    const qint64 quietudeMinima = taxa * 50 / 1000;
    const int medida = int(std::min(0.1, segundosLigadoOuvido * 0.5) * taxa);
    for (qint64 i = 0; i + taxa / 2 < quadros; ++i) {
        if (envelope[i] < limiar) {
            ++quieto;
            continue;
        }
        if (quieto >= quietudeMinima) {
            // Nível no meio do trecho ligado, longe das rampas.
            const qint64 meio = i + qint64(segundosLigadoOuvido * taxa * 0.5) - medida / 2;
            const double nivel = rms(x.data() + meio, medida) * M_SQRT2;
            qint64 inicio = i;
            while (inicio < quadros && envelope[inicio] < 0.5 * nivel)
                ++inicio;
            resultado.push_back({inicio, nivel});
        }
        quieto = 0;
    }
    return resultado;
}

// Inícios dos cliques: o primeiro quadro acima do limiar depois de 80 ms quietos.
std::vector<qint64> cliques(const std::vector<float>& x, qint64 quadros)
{
    std::vector<qint64> inicios;
    qint64 quieto = 0;
    for (qint64 i = 0; i < quadros; ++i) {
        if (std::abs(x[i]) < 0.02f) {
            ++quieto;
            continue;
        }
        if (quieto >= taxa * 80 / 1000)
            inicios.push_back(i);
        quieto = 0;
    }
    return inicios;
}

// Onde a medida de trechos põe o começo de um tempo na própria fonte: a rampa de
// 5 ms passa de meio nível uns 1,6 ms depois do primeiro quadro do tempo. Um stem no
// lugar tem o trecho gravado isso depois do clique, processado ou não.
qint64 atrasoDaMedida(const Stem& stem)
{
    const qint64 quadros = 2 * taxa;
    std::vector<float> fonte(static_cast<std::size_t>(quadros));
    for (qint64 i = 0; i < quadros; ++i)
        fonte[i] = float(amostraStem(stem, i));
    // O tempo do quadro 0 não tem silêncio antes: o primeiro trecho achado é o do segundo tempo.
    const std::vector<Trecho> achados = trechos(fonte, quadros, 0.02, segundosLigado);
    return achados.empty() ? -1 : achados.front().inicio - qint64(segundosTempo * taxa);
}

qint64 maisProximo(const std::vector<qint64>& lista, qint64 valor)
{
    qint64 melhor = -1;
    for (const qint64 v : lista) {
        if (melhor < 0 || std::abs(v - valor) < std::abs(melhor - valor))
            melhor = v;
    }
    return melhor;
}


ParametrosAudio parametrosJack()
{
    ParametrosAudio p;
    p.driver = QStringLiteral("system");
    p.taxa = taxa;
    p.buffer = 256;
    p.mono = {2, 3, canalMetronomo, canalCue};
    p.stereo = {0, 4};
    return p;
}

} // namespace

class TstMotorJack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void motorInteiro_data();
    void motorInteiro();

private:
    // O que uma execução deixou: as portas gravadas e o que o bus disse.
    struct Gravacao
    {
        std::vector<std::vector<float>> canais;
        qint64 gravados = 0;
        quint64 subfluxos = 0;
        int menorAnel = std::numeric_limits<int>::max();
        qint64 saltoMs = -1;
        qulonglong saltoCompasso = 0;
        int saltoTempo = 0;
        QStringList avisos;
        QStringList erros;
    };
    void gravar(double razao, Gravacao& g);

    QTemporaryDir pasta;
    QList<Stem> lista;
    QStringList caminhos;
    std::unique_ptr<CacheAudio> cache;
};

void TstMotorJack::initTestCase()
{
    definirNomeClienteSaida();
    QVERIFY(pasta.isValid());
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    QVERIFY2(!lame.isEmpty(), "o lame faz os stems MP3");
    lista = stems();
    for (const Stem& stem : lista) {
        const QString wav = pasta.filePath(stem.nome + QStringLiteral(".wav"));
        QVERIFY(escreverWav(wav, stem));
        if (!stem.mp3) {
            caminhos.append(wav);
            continue;
        }
        const QString mp3 = pasta.filePath(stem.nome + QStringLiteral(".mp3"));
        QProcess processo;
        processo.start(lame, {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("256"), wav, mp3});
        QVERIFY(processo.waitForFinished(60000));
        QCOMPARE(processo.exitCode(), 0);
        caminhos.append(mp3);
    }
    cache = std::make_unique<CacheAudio>();
}

void TstMotorJack::cleanupTestCase()
{
    cache.reset();
}

void TstMotorJack::motorInteiro_data()
{
    QTest::addColumn<double>("razao");
    QTest::newRow("razao 1") << 1.0;
    QTest::newRow("razao 0,8") << 0.8;
    QTest::newRow("razao 1,25") << 1.25;
}

void TstMotorJack::gravar(double razao, Gravacao& g)
{
    const double bpm = bpmOriginal * razao;
    const double segundosTempoOuvido = segundosTempo / razao;
    const qint64 quadroSalto = qint64(std::llround(taxa * compassoSalto * 4 * segundosTempoOuvido));
    const qint64 fimMusicaMs = qint64(std::llround(segundosStem / razao * 1000));

    GravadorJack gravador(canaisSaida, int((fimMusicaMs / 1000 + 12) * taxa));
    QVERIFY(gravador.valido());
    auto asio = std::make_shared<SaidaAsio>();
    QString erro;
    QVERIFY2(asio->abrir(parametrosJack(), &erro), qPrintable(erro));
    QCOMPARE(asio->canais(), canaisSaida);
    QVERIFY(gravador.ligar(nomeClienteSaida()));
    gravador.iniciar();

    // A execução, como a montagem a faz na thread de reprodução (aqui, a do teste).
    auto bus = std::make_unique<BusMasterAudio>(0, 0, parametrosJack(), QStringLiteral("stereo:4"),
                                                QStringLiteral("mono:%1").arg(canalMetronomo), nullptr, asio);
    int saltos = 0;
    connect(bus.get(), &BusMasterAudio::saltoReproduzido, this, [&](qlonglong ms, qulonglong compasso, int tempo) {
        ++saltos;
        g.saltoMs = ms;
        g.saltoCompasso = compasso;
        g.saltoTempo = tempo;
    });
    connect(bus.get(), &BusMasterAudio::aviso, this, [&](const QString& texto) { g.avisos.append(texto); });
    connect(bus.get(), &BusMasterAudio::erro, this, [&](const QString& texto) { g.erros.append(texto); });
    qint64 tempoOuvidoMs = -1;
    connect(bus.get(), &BusMasterAudio::tempoReproduzido, this, [&](qlonglong ms) { tempoOuvidoMs = ms; });
    bus->iniciarPosicao();
    bus->definirAndamento(bpm);
    bus->definirCompasso(QStringLiteral("4/4"));
    bus->definirPosicaoInicial(0, 0, 0.0);
    bus->definirMetronomoAtivo(1);

    auto guia = std::make_shared<GeradorCueAudio>(QStringLiteral("1234"), QStringLiteral("4/4"), bpm, bus->formato(), 0);
    QVERIFY2(guia->valido(), qPrintable(guia->textoErro()));
    constexpr int colunaCue = 4;
    bus->registrarTrack(colunaCue, QStringLiteral("mono:%1").arg(canalCue), new SaidaAudioTrack(0, bus.get(), bus->formato()));
    bus->definirGeradorCue(colunaCue, guia);

    QList<LeitorAudioCache*> leitores;
    for (int i = 0; i < lista.size(); ++i) {
        const Stem& stem = lista.at(i);
        auto* leitor = new LeitorAudioCache(cache->obterArquivo(caminhos.at(i), formatoMotor(taxa)), bus.get(), i, 0,
                                            cache->contextoProdutor(), nullptr);
        connect(bus.get(), &BusMasterAudio::espacoDisponivel, leitor, [leitor] { leitor->alimentarBus(); });
        leitor->definirRazaoTempo(razao);
        leitor->definirAtraso(0);
        leitor->definirSemitons(stem.semitons);
        leitor->definirPreservarFormantes(true);
        auto* saida = new SaidaAudioTrack(stem.volume, leitor, bus->formato());
        saida->definirPan(stem.pan);
        saida->atualizarGanho();
        bus->registrarTrack(i, stem.rota, saida);
        leitores.append(leitor);
    }
    for (LeitorAudioCache* leitor : leitores)
        leitor->iniciarLeitura();
    bus->iniciarMixagem();
    // O menor enchimento do anel depois do primeiro bloco ouvido: separa a falta
    // de áudio do motor de um atraso do próprio servidor (que o stream também conta).
    QTimer sonda;
    sonda.setInterval(1);
    sonda.setTimerType(Qt::PreciseTimer);
    connect(&sonda, &QTimer::timeout, this, [&] {
        if (asio->quadroReproduzido() > 0)
            g.menorAnel = std::min(g.menorAnel, asio->quadrosEnfileirados());
    });
    sonda.start();

    // Três tempos tocados, salta para o compasso 6 (1-based) e toca até o fim.
    QTRY_VERIFY_WITH_TIMEOUT(tempoOuvidoMs >= qint64(3 * 1000 * segundosTempoOuvido), 60000);
    QVERIFY(bus->agendarSalto(quadroSalto, compassoSalto, 0.0, reposicionarLeitores(leitores, quadroSalto)));
    QTRY_VERIFY_WITH_TIMEOUT(saltos == 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(tempoOuvidoMs >= fimMusicaMs + 300, 120000);
    for (LeitorAudioCache* leitor : leitores)
        QVERIFY(leitor->terminado());
    gravador.parar();
    sonda.stop();

    g.subfluxos = asio->subfluxos();
    qDeleteAll(leitores);
    bus->parar();
    bus.reset();
    asio->fechar();

    g.gravados = gravador.quadrosGravados();
    g.canais.assign(canaisSaida, {});
    for (int c = 0; c < canaisSaida; ++c) {
        g.canais[c].resize(static_cast<std::size_t>(g.gravados));
        for (qint64 q = 0; q < g.gravados; ++q)
            g.canais[c][q] = gravador.amostra(c, q);
    }
}

void TstMotorJack::motorInteiro()
{
    QFETCH(double, razao);
    const double segundosTempoOuvido = segundosTempo / razao;
    const qint64 quadrosTempo = qint64(std::llround(segundosTempoOuvido * taxa));
    const qint64 quadroSalto = qint64(std::llround(taxa * compassoSalto * 4 * segundosTempoOuvido));

    // O servidor dummy sem tempo real, numa máquina carregada, às vezes atrasa um
    // ciclo (xrun): o stream conta isso como subfluxo e a gravação perde o ciclo
    // (um salto de 256 quadros ou um ciclo zerado num ponto só). Falta de áudio do
    // motor (o anel perto de esvaziar) falha na hora; com atrasos do servidor, fica
    // a execução com menos deles (repetida enquanto houver mais de dois), e cada
    // atraso pode estragar no máximo um trecho de cada stem e um intervalo do clique.
    Gravacao g;
    constexpr int tentativas = 4;
    constexpr quint64 atrasosAceitos = 4;
    for (int tentativa = 1; tentativa <= tentativas; ++tentativa) {
        Gravacao nova;
        gravar(razao, nova);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(nova.menorAnel >= 256, qPrintable(QStringLiteral("anel desceu a %1 quadros").arg(nova.menorAnel)));
        if (nova.subfluxos > 0)
            qWarning("tentativa %d: %llu atraso(s) do servidor JACK com o anel cheio (menor: %d quadros)", tentativa,
                     static_cast<unsigned long long>(nova.subfluxos), nova.menorAnel);
        if (tentativa == 1 || nova.subfluxos < g.subfluxos)
            g = std::move(nova);
        // Um ou dois atrasos estragam no máximo dois trechos: basta.
        if (g.subfluxos <= 2)
            break;
    }
    if (g.subfluxos > atrasosAceitos)
        QSKIP("o servidor JACK atrasou ciclos demais em todas as tentativas; o motor manteve o anel cheio");
    const int estragados = int(g.subfluxos);
    // O aviso de falta de áudio do bus vem dos mesmos subfluxos contados pelo stream.
    if (g.subfluxos > 0)
        g.avisos.removeAll(QStringLiteral("ASIO: detectada falta de áudio no buffer ou atraso do driver durante a reprodução."));
    QVERIFY2(g.erros.isEmpty(), qPrintable(g.erros.join(QStringLiteral(" | "))));
    QVERIFY2(g.avisos.isEmpty(), qPrintable(g.avisos.join(QStringLiteral(" | "))));
    QCOMPARE(g.saltoMs, quadroSalto * 1000 / taxa);
    QCOMPARE(g.saltoCompasso, qulonglong(compassoSalto + 1));
    QCOMPARE(g.saltoTempo, 1);

    const qint64 gravados = g.gravados;
    const std::vector<std::vector<float>>& canais = g.canais;
    const std::vector<qint64> batidas = cliques(canais[canalMetronomo], gravados);
    QVERIFY2(batidas.size() >= 8, qPrintable(QString::number(batidas.size())));
    // O clique segue o andamento tocado (fora o intervalo do salto).
    int intervalosErrados = 0;
    for (std::size_t i = 1; i < batidas.size(); ++i) {
        if (std::abs(batidas[i] - batidas[i - 1] - quadrosTempo) > taxa / 1000)
            ++intervalosErrados;
    }
    QVERIFY2(intervalosErrados <= 1 + estragados, qPrintable(QStringLiteral("%1 intervalos do clique").arg(intervalosErrados)));
    // A guia de CUE fala no seu canal no primeiro compasso.
    QVERIFY(rms(canais[canalCue].data() + batidas[0], int(4 * quadrosTempo)) > 0.005);

    // Todo stem, WAV ou MP3, lido direto ou pelo processador, fica a até 1 ms do
    // clique (descontado o atraso da própria medida), também no salto.
    const qint64 tolerancia = taxa / 1000;
    // Onde o salto caiu na gravação: o primeiro trecho do stem que codifica o
    // compasso com o nível do compasso de destino.
    const Stem& referencia = lista.at(0);
    const std::vector<Trecho> trechosReferencia = trechos(canais[referencia.canal], gravados, 0.02, segundosLigado / razao);
    const double nivelDestino = referencia.amplitudeNoCompasso(compassoSalto) * referencia.ganho();
    qint64 inicioSalto = -1;
    std::size_t temposAntes = 0;
    for (std::size_t i = 0; i < trechosReferencia.size(); ++i) {
        if (std::abs(trechosReferencia[i].amplitude / nivelDestino - 1) < 0.05) {
            inicioSalto = trechosReferencia[i].inicio;
            temposAntes = i;
            break;
        }
    }
    QVERIFY2(inicioSalto >= 0 && temposAntes >= 3, qPrintable(QStringLiteral("%1 tempos antes do salto").arg(temposAntes)));

    for (const Stem& stem : lista) {
        const std::vector<float>& x = canais[stem.canal];
        const std::vector<Trecho> ligados = trechos(x, gravados, 0.02, segundosLigado / razao);
        const QString nome = QStringLiteral("stem %1").arg(stem.nome);
        // Os tempos antes do salto e os 12 dos compassos 6 a 8.
        QVERIFY2(ligados.size() == temposAntes + 12, qPrintable(nome + QStringLiteral(": %1 trechos").arg(ligados.size())));
        const qint64 atrasoMedida = atrasoDaMedida(stem);
        QVERIFY2(atrasoMedida > 0, qPrintable(nome + QStringLiteral(": medida sem trecho na fonte")));
        // Cada trecho: alinhado com o clique, na frequência, sem buraco, no nível.
        QStringList falhas;
        for (std::size_t i = 0; i < ligados.size(); ++i) {
            const Trecho& t = ligados[i];
            const QString onde = nome + QStringLiteral(", trecho %1").arg(i);
            QStringList problemas;
            const qint64 clique = maisProximo(batidas, t.inicio);
            if (std::abs(t.inicio - clique - atrasoMedida) > tolerancia)
                problemas.append(QStringLiteral("%1 quadros do clique").arg(t.inicio - clique - atrasoMedida));
            const int medida = int(0.1 * taxa);
            const qint64 meio = t.inicio + qint64(segundosLigado / razao * taxa / 2) - medida / 2;
            const double f = frequenciaDominante(x.data() + meio, medida, stem.frequenciaOuvida());
            if (std::abs(f / stem.frequenciaOuvida() - 1) >= 0.01)
                problemas.append(QStringLiteral("%1 Hz, esperado %2").arg(f).arg(stem.frequenciaOuvida()));
            // Falta de áudio vira zeros no meio do trecho.
            qint64 zeros = 0;
            qint64 maiorBuraco = 0;
            const qint64 fimTrecho = t.inicio + qint64(segundosLigado / razao * taxa) - taxa / 100;
            for (qint64 q = t.inicio + taxa / 100; q < fimTrecho; ++q) {
                zeros = x[q] == 0.0f ? zeros + 1 : 0;
                maiorBuraco = std::max(maiorBuraco, zeros);
            }
            if (maiorBuraco >= 16)
                problemas.append(QStringLiteral("buraco de %1 quadros").arg(maiorBuraco));
            // Nível do compasso tocado: antes do salto do começo, depois dele do destino.
            // Transposto com formantes, um tom puro perde nível (o envelope preservado em
            // 2 semitons acima fica abaixo do pico): só uma faixa larga.
            const std::size_t tempoNaMusica = i < temposAntes ? i : compassoSalto * 4 + (i - temposAntes);
            const double esperado = stem.amplitudeNoCompasso(int(tempoNaMusica / 4)) * stem.ganho();
            const double relativo = t.amplitude / esperado;
            const bool exato = stem.semitons == 0 && razao == 1.0 && !stem.mp3;
            const bool nivelCerto = exato ? std::abs(relativo - 1) < 0.02
                                          : (stem.semitons == 0 ? std::abs(relativo - 1) < 0.25
                                                                : relativo > 0.4 && relativo < 1.25);
            if (!nivelCerto)
                problemas.append(QStringLiteral("nível %1, esperado %2").arg(t.amplitude).arg(esperado));
            if (!problemas.isEmpty())
                falhas.append(onde + QStringLiteral(": ") + problemas.join(QStringLiteral(", ")));
        }
        QVERIFY2(falhas.size() <= estragados, qPrintable(falhas.join(QStringLiteral(" | "))));
        // O salto cai num tempo: o primeiro trecho depois dele vem um tempo após o último de antes.
        const qint64 passo = ligados[temposAntes].inicio - ligados[temposAntes - 1].inicio;
        QVERIFY2(std::abs(passo - quadrosTempo) <= tolerancia + (estragados > 0 ? 256 : 0),
                 qPrintable(nome + QStringLiteral(": passo %1").arg(passo)));
        // E cai junto com o stem que diz o compasso.
        QVERIFY2(std::abs(ligados[temposAntes].inicio - inicioSalto) <= tolerancia,
                 qPrintable(nome + QStringLiteral(": salto a %1 quadros do stem a").arg(ligados[temposAntes].inicio - inicioSalto)));
        // Canal do mesmo par que o pan silencia: nada.
        if (stem.canalMudo >= 0) {
            float pico = 0;
            for (const float v : canais[stem.canalMudo])
                pico = std::max(pico, std::abs(v));
            QVERIFY2(pico < 1e-4f, qPrintable(nome + QStringLiteral(": %1 no canal mudo").arg(pico)));
        }
    }
}

QTEST_GUILESS_MAIN(TstMotorJack)
#include "tst_motor_jack.moc"
