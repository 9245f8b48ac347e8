// O caminho do Play na janela principal de verdade, offscreen, com o servidor JACK dos
// testes ("system", 8 saídas) e as nossas portas gravadas por um cliente do teste: as
// verificações do Play na ordem, com os textos e prazos; três stems gerados (um com
// atraso de 500 ms, um transposto +2 com formantes) chegando cada um com o seu ganho,
// rota, atraso e altura; a barra mostrando o compasso e o tempo que o motor anuncia; o
// Stop em silêncio sem deixar execução, thread nem stream; passos rápidos virando um só
// salto no compasso anunciado; passos parado movendo só a posição mostrada, e o Play
// no compasso começando nela; a música sem nada para tocar; os avisos de CUE e de MIDI
// juntos numa mensagem; a música marcada para pular à próxima; o Play durante o Play
// recomeçando numa execução nova; a música só com partitura tocando sem áudio; as notas
// de uma track MIDI chegando pelo JACK MIDI a um cliente do teste junto com o áudio,
// pulando com o salto e soltas no Stop.
#include "AjudaJanela.h"
#include "GravadorStatus.h"
#include "audio/AnaliseSinal.h"
#include "audio/GravadorJack.h"
#include "midi/ClienteJackMidi.h"
#include "audio/WavTeste.h"

#include "app/MainWindow.h"
#include "audio/ArquivoAudioCache.h"
#include "audio/BusMasterAudio.h"
#include "audio/CacheAudio.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/ConfiguracaoAudio.h"
#include "audio/GeradorCueAudio.h"
#include "audio/FormatoMotor.h"
#include "audio/SaidaAsio.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/IndicadorNotasMidi.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/mixer/SliderPan.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/tracks/PainelTracks.h"
#include "midi/SaidasMidi.h"
#include "midi/SequenciadorMidi.h"
#include "panels/transport/BarraTransporte.h"
#include "playback/LeitorAudioCache.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int taxa = 48000;
constexpr int canais = 8;
constexpr double segundosStem = 16.0; // 8 compassos de 4/4 a 120

// As colunas do grid da música de teste.
constexpr int colunaA = 0;   // 440 Hz, -6 dB, mono 3 (canal 2); o nível diz o compasso
constexpr int colunaB = 1;   // 550 Hz, mono 4 (canal 3), atraso de 500 ms
constexpr int colunaC = 2;   // 880 Hz transposto +2 com formantes, par 5/6 com pan +100
constexpr int colunaCue = 3;
constexpr int colunaMidi = 4;
constexpr int colunaPartitura = 5;

// As linhas do set list.
constexpr int linhaStems = 0;    // os três stems, 120 em 4/4
constexpr int linhaOutra = 1;    // só o stem A, 90 em 3/4 (um compasso dura 2 s também)
constexpr int linhaVazia = 2;    // nada para tocar
constexpr int linhaAvisos = 3;   // CUE com erro e MIDI sem saída
constexpr int linhaPulo = 4;     // marcada para pular à próxima
constexpr int linhaDepoisPulo = 5;
constexpr int linhaPartitura = 6; // só uma partitura
constexpr int linhaMidi = 7;      // o stem A e um clipe MIDI com uma nota em cada tempo

// O clipe MIDI da linhaMidi: uma nota curta em cada tempo de 1 a 31 (contados de 0;
// o 0 é o início da execução), a altura diz o tempo.
constexpr int canalMidi = 3;
constexpr int notaBase = 40;
constexpr int ultimoTempoMidi = 31;

const QString dicaCompasso = QStringLiteral("Arraste para avançar ou voltar compassos durante a reprodução.");
const QString dicaTempo = QStringLiteral("Tempo reproduzido e progresso da musica");
const QString textoParada = QStringLiteral("Reprodução parada.");

ParametrosAudio parametrosJack(QSet<int> mono = {2, 3}, QSet<int> stereo = {0, 4})
{
    ParametrosAudio p;
    p.driver = QStringLiteral("system");
    p.taxa = taxa;
    p.buffer = 256;
    p.mono = std::move(mono);
    p.stereo = std::move(stereo);
    return p;
}

double amplitudeA(int compasso)
{
    return 0.05 + 0.02 * compasso;
}

double ganho(int decimosDb)
{
    return std::pow(10.0, decimosDb / 200.0);
}

QTableWidgetItem* cabecalho(const QString& nome, const QString& tipo, bool transpor, bool formantes = false)
{
    auto* item = new QTableWidgetItem(nome);
    item->setData(PapeisCabecalhoTrack::Tipo, tipo);
    item->setData(PapeisCabecalhoTrack::Transpor, transpor);
    item->setData(PapeisCabecalhoTrack::PreservarFormantes, formantes);
    return item;
}

// Frequência do pico mais forte a até 10% da esperada.
double frequenciaDominante(const float* x, int n, double esperada)
{
    return analise::frequenciaPico(x, n, taxa, esperada, 0.1);
}

using analise::inicioSom;
using analise::nivel;
using analise::pico;

// Threads do processo agora.
int tarefasDoProcesso()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TstReproducaoJanela : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void verificacoesDoPlay_data();
    void verificacoesDoPlay();
    void stemsChegamComGanhoRotaAtrasoEAltura();
    void stopNaoDeixaNada();
    void passosViramUmSalto();
    void passosParadoEPlayNoCompasso();
    void musicaSemNadaParaTocar();
    void avisosDeCueEMidiJuntos();
    void musicaQuePulaParaAProxima();
    void cacheSegueASelecao();
    void playDuranteOPlayRecomeca();
    void soPartituraTocaSemAudio();
    void notasMidiSeguemOAudio();

private:
    // A janela com o ASIO ligado, o set list e o grid da música de teste.
    void montarJanela();
    void ligarAsio();
    void montarMusicas();
    // Grava as nossas portas até `segundos` depois de começar; devolve um vetor por canal.
    std::vector<std::vector<float>> gravar(GravadorJack& gravador) const;
    QLabel* caixa(const QString& dica) const;
    template <typename F>
    void naThread(F&& f)
    {
        executarBloqueando(janela->contextoAudio, std::forward<F>(f));
    }

    QTemporaryDir pasta;
    QStringList stems;
    std::unique_ptr<MainWindow> janela;
    BarraTransporte* barra = nullptr;
    QTableWidget* musicas = nullptr;
    QTableWidget* tracks = nullptr;
    PainelMixers* mixer = nullptr;
};

void TstReproducaoJanela::initTestCase()
{
    definirNomeClienteSaida();
    QVERIFY(pasta.isValid());
    qputenv("LOCALAPPDATA", QFile::encodeName(pasta.filePath(QStringLiteral("localappdata"))));
    struct Stem
    {
        double frequencia;
        bool codificaCompasso;
    };
    for (const Stem stem : {Stem{440.0, true}, Stem{550.0, false}, Stem{880.0, false}}) {
        const QString caminho = pasta.filePath(QStringLiteral("stem-%1.wav").arg(stem.frequencia));
        QVERIFY(wav_teste::escreverWavEstereo16(caminho, taxa, qint64(segundosStem * taxa), [stem](qint64 q, int) {
            const double t = double(q) / taxa;
            const double amplitude = stem.codificaCompasso ? amplitudeA(int(t / 2.0)) : 0.3;
            return amplitude * std::sin(2.0 * M_PI * stem.frequencia * t);
        }));
        stems.append(caminho);
    }
}

void TstReproducaoJanela::init()
{
    QSettings configuracao(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
    configuracao.clear();
    // MIDI pelo JACK dos testes, escolhido antes que a primeira janela crie o back end.
    configuracao.setValue(QStringLiteral("MIDI/sistema"), QStringLiteral("jack"));
    configuracao.sync();
    ConfiguracaoAudio::instancia()->salvar(parametrosJack());
    montarJanela();
}

void TstReproducaoJanela::cleanup()
{
    janela.reset();
}

void TstReproducaoJanela::montarJanela()
{
    janela = std::make_unique<MainWindow>();
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    barra = janela->barraTransporte;
    musicas = janela->tabelaMusicas();
    tracks = janela->tabelaTracks();
    mixer = janela->painelTracks->painelMixers();
    ligarAsio();
    montarMusicas();
}

void TstReproducaoJanela::ligarAsio()
{
    emit barra->ativacaoAsioSolicitada(true);
    QVERIFY(janela->saidaAsio);
}

void TstReproducaoJanela::montarMusicas()
{
    const int linhas = 8;
    musicas->setRowCount(linhas);
    tracks->setRowCount(linhas);
    for (int linha = 0; linha < linhas; ++linha) {
        auto* nome = new QTableWidgetItem(QStringLiteral("Música %1").arg(linha + 1));
        nome->setData(PapeisLinhaMusica::MetronomoLigado, false);
        nome->setData(PapeisLinhaMusica::CompassoInicial, 1);
        musicas->setItem(linha, 0, nome);
        musicas->setItem(linha, 1, new QTableWidgetItem(linha == linhaOutra ? QStringLiteral("3/4") : QStringLiteral("4/4")));
        musicas->setItem(linha, 2, new QTableWidgetItem(linha == linhaOutra ? QStringLiteral("90") : QStringLiteral("120")));
        musicas->setItem(linha, 3, new QTableWidgetItem(QStringLiteral("C")));
    }
    musicas->item(linhaStems, 0)->setData(PapeisLinhaMusica::SemitonsTranspose, 2);
    musicas->item(linhaPulo, 0)->setData(PapeisLinhaMusica::PularProxima, true);

    tracks->setColumnCount(6);
    tracks->setHorizontalHeaderItem(colunaA, cabecalho(QStringLiteral("A"), QStringLiteral("audio"), false));
    tracks->setHorizontalHeaderItem(colunaB, cabecalho(QStringLiteral("B"), QStringLiteral("audio"), false));
    tracks->setHorizontalHeaderItem(colunaC, cabecalho(QStringLiteral("C"), QStringLiteral("audio"), true, true));
    tracks->setHorizontalHeaderItem(colunaCue, cabecalho(QStringLiteral("Guia"), QStringLiteral("cue"), true));
    tracks->setHorizontalHeaderItem(colunaMidi, cabecalho(QStringLiteral("Synth"), QStringLiteral("midi"), true));
    tracks->setHorizontalHeaderItem(colunaPartitura,
                                    cabecalho(QStringLiteral("Partitura"), QStringLiteral("partitura"), true));
    const auto clipe = [this](int linha, int coluna, const QString& caminho, int atraso = 0) {
        auto* item = new QTableWidgetItem(QFileInfo(caminho).fileName());
        item->setData(PapeisClipe::Caminho, caminho);
        item->setData(PapeisClipe::AtrasoMs, atraso);
        tracks->setItem(linha, coluna, item);
    };
    clipe(linhaStems, colunaA, stems.at(0));
    clipe(linhaStems, colunaB, stems.at(1), 500);
    clipe(linhaStems, colunaC, stems.at(2));
    clipe(linhaOutra, colunaA, stems.at(0));
    clipe(linhaPulo, colunaA, stems.at(0));
    clipe(linhaDepoisPulo, colunaA, stems.at(0));
    clipe(linhaPartitura, colunaPartitura, pasta.filePath(QStringLiteral("partitura.pdf")));
    clipe(linhaMidi, colunaA, stems.at(0));
    QJsonArray notasMidi;
    for (int tempo = 1; tempo <= ultimoTempoMidi; ++tempo)
        notasMidi.append(QJsonObject{{QStringLiteral("inicio"), tempo * 960},
                                     {QStringLiteral("duracao"), 240},
                                     {QStringLiteral("nota"), notaBase + tempo},
                                     {QStringLiteral("velocidade"), 90}});
    auto* clipeMidi = new QTableWidgetItem;
    clipeMidi->setData(PapeisClipe::DadosMidi, QJsonObject{{QStringLiteral("canal"), canalMidi},
                                                           {QStringLiteral("compassos"), 8},
                                                           {QStringLiteral("notas"), notasMidi}});
    tracks->setItem(linhaMidi, colunaMidi, clipeMidi);
    auto* cue = new QTableWidgetItem;
    cue->setData(PapeisClipe::TextoCue, QStringLiteral("[2"));
    tracks->setItem(linhaAvisos, colunaCue, cue);
    auto* midi = new QTableWidgetItem;
    midi->setData(PapeisClipe::DadosMidi,
                  QJsonObject{{QStringLiteral("canal"), 1},
                              {QStringLiteral("compassos"), 1},
                              {QStringLiteral("notas"), QJsonArray{QJsonObject{{QStringLiteral("inicio"), 0},
                                                                               {QStringLiteral("duracao"), 480},
                                                                               {QStringLiteral("nota"), 60},
                                                                               {QStringLiteral("velocidade"), 100}}}}});
    tracks->setItem(linhaAvisos, colunaMidi, midi);
    QCoreApplication::processEvents();
    mixer->sincronizarComTabela(tracks);
    QCOMPARE(mixer->quantidadeColunas(), 6);

    // O mixer: rota, volume e pan de cada stem, como o usuário os escolhe.
    QVERIFY(mixer->coluna(colunaA)->selecionarRota(QStringLiteral("mono:2")));
    QVERIFY(mixer->coluna(colunaB)->selecionarRota(QStringLiteral("mono:3")));
    QVERIFY(mixer->coluna(colunaC)->selecionarRota(QStringLiteral("stereo:4")));
    mixer->coluna(colunaA)->findChild<FaderVolumeSlider*>(QStringLiteral("faderVolume"))->setValue(-60);
    mixer->coluna(colunaC)->findChild<SliderPan*>(QStringLiteral("panTrack"))->setValue(100);
    QCOMPARE(mixer->rotaTrack(colunaMidi), QStringLiteral("midi:none"));
    musicas->setCurrentCell(linhaStems, 0);
}

QLabel* TstReproducaoJanela::caixa(const QString& dica) const
{
    for (QLabel* rotulo : barra->findChildren<QLabel*>())
        if (rotulo->toolTip() == dica)
            return rotulo;
    return nullptr;
}

std::vector<std::vector<float>> TstReproducaoJanela::gravar(GravadorJack& gravador) const
{
    gravador.parar();
    std::vector<std::vector<float>> canaisGravados(canais);
    for (int c = 0; c < canais; ++c) {
        canaisGravados[c].resize(std::size_t(gravador.quadrosGravados()));
        for (qint64 q = 0; q < gravador.quadrosGravados(); ++q)
            canaisGravados[c][std::size_t(q)] = gravador.amostra(c, q);
    }
    return canaisGravados;
}

void TstReproducaoJanela::verificacoesDoPlay_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("prazo");
    // O ASIO vem antes da seleção: os dois faltando dão só o do ASIO.
    QTest::newRow("ASIO desligado e sem música") << "asio" << "Ative o ASIO no botao ON/OFF antes de dar Play." << 6000;
    QTest::newRow("Play no compasso com ASIO desligado") << "asioCompasso" << "Ative o ASIO antes de dar Play." << 6000;
    QTest::newRow("sem música selecionada") << "semLinha" << "Selecione uma música antes de reproduzir." << 5000;
    QTest::newRow("sem saídas configuradas")
        << "semSaidas" << "Selecione a interface e ative as saídas em Configuração > Áudio." << 8000;
    QTest::newRow("andamento fora de 0,25x a 4x")
        << "andamento" << "O andamento deve ficar entre 0,25x e 4x o BPM original. Confira Setar BPM original." << 10000;
    QTest::newRow("saída parada por baixo")
        << "saidaParada" << "ASIO: A interface ASIO foi desconectada ou esta sem resposta." << 10000;
}

void TstReproducaoJanela::verificacoesDoPlay()
{
    QFETCH(QString, caso);
    QFETCH(QString, texto);
    QFETCH(int, prazo);
    GravadorStatus status(janela->statusBar());
    if (caso == QLatin1String("asio") || caso == QLatin1String("asioCompasso")) {
        emit barra->ativacaoAsioSolicitada(false);
        QVERIFY(!janela->saidaAsio);
        musicas->setCurrentCell(-1, -1);
    } else if (caso == QLatin1String("semLinha")) {
        musicas->setCurrentCell(-1, -1);
    } else if (caso == QLatin1String("semSaidas")) {
        ConfiguracaoAudio::instancia()->salvar(parametrosJack({}, {}));
    } else if (caso == QLatin1String("andamento")) {
        musicas->item(linhaStems, 2)->setText(QStringLiteral("481"));
        musicas->item(linhaStems, 0)->setData(PapeisLinhaMusica::BpmOriginal, 120.0);
    } else if (caso == QLatin1String("saidaParada")) {
        // A saída para antes da vigia achar: o Play chega primeiro.
        naThread([this] { janela->saidaAsio->fechar(); });
    }
    status.limpar();
    if (caso == QLatin1String("asioCompasso"))
        emit barra->playNoCompassoPressed(3);
    else
        emit barra->playPressed();
    QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{texto, prazo}}));
    QVERIFY(!janela->emPlay);
    QVERIFY(!janela->busMaster);
    QVERIFY(janela->leitores.isEmpty());
}

void TstReproducaoJanela::stemsChegamComGanhoRotaAtrasoEAltura()
{
    GravadorJack gravador(canais, 6 * taxa);
    QVERIFY(gravador.valido());
    QVERIFY(gravador.ligar(nomeClienteSaida()));
    GravadorStatus status(janela->statusBar());
    gravador.iniciar();
    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    QVERIFY(janela->busMaster);
    QCOMPARE(janela->leitores.size(), 3);
    QCOMPARE(status.mensagens().last(), (MensagemStatus{QStringLiteral("Reproduzindo Música 1."), 3000}));

    // Cada batida que o motor anuncia é o que a barra mostra.
    QStringList divergencias;
    int batidas = 0;
    QLabel* caixaCompasso = caixa(dicaCompasso);
    connect(janela->busMaster, &BusMasterAudio::batidaReproduzida, this, [&](int tempo, qulonglong compasso) {
        ++batidas;
        const QString esperado = QStringLiteral("%1.%2").arg(compasso).arg(tempo);
        if (caixaCompasso->text() != esperado)
            divergencias.append(caixaCompasso->text() + QStringLiteral(" ≠ ") + esperado);
    });
    QTRY_VERIFY_WITH_TIMEOUT(gravador.quadrosGravados() >= 3 * taxa + taxa / 2, 20000);
    QVERIFY(batidas >= 4);
    QVERIFY2(divergencias.isEmpty(), qPrintable(divergencias.join(QStringLiteral(", "))));

    // Stop: silêncio, nenhuma execução, o stream do ASIO aberto e vazio.
    status.limpar();
    emit barra->stopPressed();
    QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{textoParada, 2000}}));
    QVERIFY(!janela->emPlay);
    QVERIFY(!janela->busMaster);
    QVERIFY(janela->leitores.isEmpty());
    // O reinício do stream no Stop desfaz as ligações das nossas portas: ligado de novo,
    // o gravador ouve o stream que segue aberto, e o silêncio abaixo é o dele.
    QVERIFY(gravador.ligar(nomeClienteSaida()));
    const qint64 fimPlay = gravador.quadrosGravados();
    QTRY_VERIFY_WITH_TIMEOUT(gravador.quadrosGravados() >= fimPlay + taxa / 2, 10000);
    const std::vector<std::vector<float>> x = gravar(gravador);

    // Depois do Stop (um período e a latência do grafo de folga): nada em canal nenhum.
    for (int c = 0; c < canais; ++c)
        QVERIFY2(pico(x[c], fimPlay + taxa / 10) < 1e-4f, qPrintable(QStringLiteral("canal %1 depois do Stop").arg(c)));
    // Canais sem stem (o esquerdo do par de C, pelo pan): nada.
    for (const int c : {0, 1, 4, 6, 7})
        QVERIFY2(pico(x[c]) < 1e-4f, qPrintable(QStringLiteral("canal %1: %2").arg(c).arg(pico(x[c]))));

    // A: na rota, no ganho do fader (-6 dB), no tom.
    const qint64 inicioA = inicioSom(x[2], 0.003f);
    QVERIFY(inicioA >= 0);
    const int medida = taxa / 10;
    const float* trechoA = x[2].data() + inicioA + taxa / 2;
    QVERIFY(std::abs(nivel(trechoA, medida) / (amplitudeA(0) * ganho(-60)) - 1) < 0.02);
    QVERIFY(std::abs(frequenciaDominante(trechoA, medida, 440.0) / 440.0 - 1) < 0.005);
    // B: o atraso de 500 ms em relação a A, em 0 dB, no tom.
    const qint64 inicioB = inicioSom(x[3], 0.01f);
    QVERIFY2(std::abs(inicioB - inicioA - taxa / 2) <= taxa / 1000,
             qPrintable(QStringLiteral("B começou %1 quadros depois de A").arg(inicioB - inicioA)));
    const float* trechoB = x[3].data() + inicioB + taxa / 2;
    QVERIFY(std::abs(nivel(trechoB, medida) / 0.3 - 1) < 0.02);
    QVERIFY(std::abs(frequenciaDominante(trechoB, medida, 550.0) / 550.0 - 1) < 0.005);
    // C: dois semitons acima, no lado direito do par; com formantes um tom puro perde nível.
    const qint64 inicioC = inicioSom(x[5], 0.01f);
    QVERIFY(inicioC >= 0);
    const float* trechoC = x[5].data() + inicioC + taxa / 2;
    const double transposto = 880.0 * std::pow(2.0, 2.0 / 12.0);
    QVERIFY(std::abs(frequenciaDominante(trechoC, medida, transposto) / transposto - 1) < 0.01);
    const double relativo = nivel(trechoC, medida) / 0.3;
    QVERIFY2(relativo > 0.4 && relativo < 1.25, qPrintable(QString::number(relativo)));

}

void TstReproducaoJanela::stopNaoDeixaNada()
{
    // Um Play e um Stop antes, com o cache já decodificado: o que o programa cria uma
    // vez (decodificação, clientes do sistema) fica de fora da conta.
    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    std::vector<std::shared_ptr<ArquivoAudioCache>> entradas;
    for (const QString& stem : std::as_const(stems))
        entradas.push_back(janela->cacheAudio->obterArquivo(stem, formatoMotor(taxa)));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(entradas.cbegin(), entradas.cend(),
                                         [](const auto& e) { return e->terminado.load(); }),
                             20000);
    entradas.clear();
    emit barra->stopPressed();
    QTest::qWait(500);
    const int tarefasAntes = tarefasDoProcesso();

    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    QTest::qWait(1000);
    emit barra->stopPressed();

    // Nem objeto da execução, nem produtor, nem thread a mais.
    bool limpo = false;
    naThread([&] {
        // O leitor não tem meta-objeto próprio: procurado pelo tipo de C++.
        const QObjectList filhos = janela->contextoAudio->children();
        limpo = std::none_of(filhos.cbegin(), filhos.cend(), [](QObject* filho) {
            return qobject_cast<BusMasterAudio*>(filho) || dynamic_cast<LeitorAudioCache*>(filho);
        });
    });
    QVERIFY(limpo);
    int produtores = -1;
    QObject* contextoProdutor = janela->cacheAudio->contextoProdutor();
    executarBloqueando(contextoProdutor, [&] { produtores = int(contextoProdutor->children().size()); });
    QCOMPARE(produtores, 0);
    QTest::qWait(200);
    QVERIFY2(tarefasDoProcesso() <= tarefasAntes,
             qPrintable(QStringLiteral("%1 threads, antes %2").arg(tarefasDoProcesso()).arg(tarefasAntes)));
    // Um só stream, o da janela: desligado o ASIO, o cliente some do servidor.
    emit barra->ativacaoAsioSolicitada(false);
    QTRY_VERIFY(!clienteJackExiste(nomeClienteSaida()));
}

void TstReproducaoJanela::passosViramUmSalto()
{
    GravadorJack gravador(canais, 30 * taxa);
    QVERIFY(gravador.ligar(nomeClienteSaida()));
    gravador.iniciar();
    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    QList<std::tuple<qlonglong, qulonglong, int>> saltos;
    connect(janela->busMaster, &BusMasterAudio::saltoReproduzido, this,
            [&](qlonglong ms, qulonglong compasso, int tempo) { saltos.append({ms, compasso, tempo}); });
    QTRY_VERIFY_WITH_TIMEOUT(janela->compassoAtual >= 2, 20000);

    // Dois compassos e um tempo adiante, 30 ms entre eles: um salto só.
    const qulonglong base = janela->compassoAtual - 1;
    emit barra->avancarCompasso();
    QTest::qWait(30);
    emit barra->avancarCompasso();
    QTest::qWait(30);
    emit barra->saltarTempo(1);
    QTRY_VERIFY_WITH_TIMEOUT(!saltos.isEmpty(), 10000);
    QTest::qWait(500);
    QCOMPARE(saltos.size(), 1);
    const auto [ms, compasso, tempo] = saltos.first();
    QCOMPARE(compasso, base + 3);
    QCOMPARE(tempo, 2);
    QCOMPARE(ms, qlonglong(std::llround((double(base + 2) + 0.25) * 2000.0)));
    QCOMPARE(janela->compassoAtual >= base + 3, true);
    QCOMPARE(janela->milissegundosAudiveis >= ms, true);

    // O som que se ouve é o do compasso anunciado: o nível de A codifica o compasso.
    const qint64 agora = gravador.quadrosGravados();
    const std::vector<std::vector<float>> x = gravar(gravador);
    const double ouvido = nivel(x[2].data() + agora - taxa / 10, taxa / 10);
    const double esperado = amplitudeA(int(base + 2)) * ganho(-60);
    QVERIFY2(std::abs(ouvido / esperado - 1) < 0.05,
             qPrintable(QStringLiteral("nível %1, esperado %2").arg(ouvido).arg(esperado)));
    emit barra->stopPressed();
}

void TstReproducaoJanela::passosParadoEPlayNoCompasso()
{
    // Parado, em outra música: os passos só mostram a posição, com o andamento dela.
    musicas->setCurrentCell(linhaOutra, 0);
    emit barra->avancarCompasso();
    emit barra->avancarCompasso();
    QVERIFY(!janela->emPlay);
    QVERIFY(!janela->busMaster);
    QCOMPARE(barra->bpm(), 90.0);
    QCOMPARE(barra->textoCompasso(), QStringLiteral("3/4"));
    QCOMPARE(caixa(dicaCompasso)->text(), QStringLiteral("3.1"));
    QCOMPARE(caixa(dicaTempo)->text().left(9), QStringLiteral("00:04.000"));

    // O Play comum começa no compasso inicial da música.
    QList<qulonglong> compassos;
    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    connect(janela->busMaster, &BusMasterAudio::batidaReproduzida, this,
            [&](int, qulonglong compasso) { compassos.append(compasso); });
    QTRY_VERIFY_WITH_TIMEOUT(!compassos.isEmpty(), 10000);
    QCOMPARE(compassos.first(), qulonglong(1));
    emit barra->stopPressed();

    // Parado de novo: os passos contam de onde ela parou; o Play no compasso começa lá.
    const qulonglong parado = janela->compassoAtual;
    emit barra->avancarCompasso();
    emit barra->avancarCompasso();
    QCOMPARE(caixa(dicaCompasso)->text(), QStringLiteral("%1.1").arg(parado + 2));
    compassos.clear();
    emit barra->playNoCompassoPressed(parado + 2);
    QVERIFY(janela->emPlay);
    QCOMPARE(janela->milissegundosAudiveis, qint64((parado + 1) * 2000));
    connect(janela->busMaster, &BusMasterAudio::batidaReproduzida, this,
            [&](int, qulonglong compasso) { compassos.append(compasso); });
    QTRY_VERIFY_WITH_TIMEOUT(!compassos.isEmpty(), 10000);
    QCOMPARE(compassos.first(), parado + 2);
    // Durante o Play o Play no compasso não faz nada.
    BusMasterAudio* bus = janela->busMaster;
    emit barra->playNoCompassoPressed(1);
    QCOMPARE(janela->busMaster, bus);
    emit barra->stopPressed();

    // Compasso 0 pedido: começa no 1, sem dar a volta.
    emit barra->playNoCompassoPressed(0);
    QVERIFY(janela->emPlay);
    QCOMPARE(janela->compassoDestino, qulonglong(0));
    QCOMPARE(janela->milissegundosAudiveis, qint64(0));
    emit barra->stopPressed();
}

void TstReproducaoJanela::musicaSemNadaParaTocar()
{
    musicas->setCurrentCell(linhaVazia, 0);
    GravadorStatus status(janela->statusBar());
    emit barra->playPressed();
    QCOMPARE(status.mensagens(),
             (QList<MensagemStatus>{{QStringLiteral("A música selecionada não possui arquivos de áudio válidos."), 5000}}));
    QVERIFY(!janela->emPlay);
    QVERIFY(!janela->busMaster);
    // O cache foi limpo junto: nenhum arquivo decodificado sobra na pasta.
    QCOMPARE(QDir(pastaCache()).entryList({QStringLiteral("Corvandale-audio-*.pcm")}, QDir::Files).size(), 0);
}

void TstReproducaoJanela::avisosDeCueEMidiJuntos()
{
    musicas->setCurrentCell(linhaAvisos, 0);
    const GeradorCueAudio recusado(QStringLiteral("[2"), QStringLiteral("4/4"), 120.0, formatoMotor(taxa), 0);
    QVERIFY(!recusado.textoErro().isEmpty());
    GravadorStatus status(janela->statusBar());
    emit barra->playPressed();
    // Com notas, a coluna MIDI sem saída ainda faz a música tocar.
    QVERIFY(janela->emPlay);
    const QString juntos = QStringLiteral("CUE: Track CUE %1: %2 | Track MIDI %3: escolha uma saída MIDI habilitada no mixer.")
                               .arg(colunaCue + 1)
                               .arg(recusado.textoErro())
                               .arg(colunaMidi + 1);
    QCOMPARE(status.mensagens().last(), (MensagemStatus{juntos, 15000}));
    QCOMPARE(status.contar(juntos), 1);
    emit barra->stopPressed();
}

void TstReproducaoJanela::musicaQuePulaParaAProxima()
{
    musicas->setCurrentCell(linhaPulo, 0);
    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    QCOMPARE(musicas->currentRow(), linhaDepoisPulo);
    QCOMPARE(tracks->currentRow(), linhaDepoisPulo);
    QCOMPARE(janela->linhaEmReproducao.row(), linhaPulo);
    emit barra->stopPressed();
}

void TstReproducaoJanela::cacheSegueASelecao()
{
    // Cada entrada do cache é um arquivo PCM na pasta dele.
    const auto arquivosNoCache = [] {
        return int(QDir(pastaCache()).entryList({QStringLiteral("Corvandale-audio-*.pcm")}, QDir::Files).size());
    };
    musicas->setCurrentCell(linhaStems, 0);
    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    QCOMPARE(arquivosNoCache(), 3);
    // Tocando, a música tocando fica inteira no cache, seja qual for a selecionada.
    musicas->setCurrentCell(linhaOutra, 0);
    QTest::qWait(2300);
    QCOMPARE(arquivosNoCache(), 3);
    // Depois do Stop, só a selecionada (o stem A).
    emit barra->stopPressed();
    QCOMPARE(arquivosNoCache(), 1);
    // 2000 ms depois de a seleção mudar, a música selecionada começa a decodificar.
    QTest::qWait(2300);
    musicas->setCurrentCell(linhaStems, 0);
    QTest::qWait(1500);
    QCOMPARE(arquivosNoCache(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(arquivosNoCache(), 3, 2000);
}

void TstReproducaoJanela::playDuranteOPlayRecomeca()
{
    musicas->setCurrentCell(linhaOutra, 0);
    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    QTRY_VERIFY_WITH_TIMEOUT(janela->milissegundosAudiveis >= 2500, 10000);
    // Guardado e não comparado: o bus novo pode nascer no endereço do apagado.
    const QPointer<BusMasterAudio> primeiro(janela->busMaster);
    // O Play de novo recomeça a música selecionada do compasso inicial, numa execução nova.
    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    QVERIFY(!primeiro);
    QVERIFY(janela->busMaster);
    QCOMPARE(janela->leitores.size(), 1);
    QCOMPARE(janela->compassoAtual, qulonglong(1));
    QCOMPARE(janela->milissegundosAudiveis, qint64(0));
    QCOMPARE(caixa(dicaCompasso)->text(), QStringLiteral("1.1"));
    emit barra->stopPressed();
}

void TstReproducaoJanela::soPartituraTocaSemAudio()
{
    // Sem áudio e sem clique, só uma partitura: a janela toca e a posição anda.
    musicas->setCurrentCell(linhaPartitura, 0);
    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    QVERIFY(janela->leitores.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(janela->milissegundosAudiveis >= 500, 10000);
    emit barra->stopPressed();
}

void TstReproducaoJanela::notasMidiSeguemOAudio()
{
    // Um cliente JACK do teste com uma entrada MIDI, habilitada e escolhida no mixer.
    ClienteJackMidi receptor;
    QVERIFY(receptor.abrir("tst_reproducao_midi", true, false));
    SaidasMidi* saidas = SaidasMidi::instancia();
    saidas->atualizarDispositivos();
    QString id;
    for (const DispositivoSaidaMidi& d : saidas->presentes())
        if (d.nomeSistema == QString::fromStdString(receptor.portaEntrada()))
            id = d.id;
    QVERIFY2(!id.isEmpty(), qPrintable(QString::fromStdString(receptor.portaEntrada())));
    saidas->definirSaidaHabilitada(id, true);
    const auto desabilitar = qScopeGuard([saidas, id] { saidas->definirSaidaHabilitada(id, false); });
    QVERIFY(mixer->coluna(colunaMidi)->selecionarRota(id));
    QCOMPARE(mixer->rotaTrack(colunaMidi), id);
    IndicadorNotasMidi* indicador = mixer->coluna(colunaMidi)->findChild<IndicadorNotasMidi*>();
    QVERIFY(indicador);

    GravadorJack gravador(canais, 20 * taxa);
    QVERIFY(gravador.ligar(nomeClienteSaida()));
    gravador.iniciar();
    musicas->setCurrentCell(linhaMidi, 0);
    emit barra->playPressed();
    QVERIFY(janela->emPlay);
    QList<qulonglong> saltos;
    connect(janela->busMaster, &BusMasterAudio::saltoReproduzido, this,
            [&](qlonglong, qulonglong compasso, int) { saltos.append(compasso); });
    // Pelo JACK MIDI a nota sai adiantada pela latência da saída de áudio em uso.
    qint64 antecipacao = -1;
    naThread([&] {
        if (auto* sequenciador = janela->busMaster->findChild<SequenciadorMidi*>())
            antecipacao = sequenciador->antecipacao();
    });
    QVERIFY(antecipacao > 0);
    QCOMPARE(antecipacao, SequenciadorMidi::antecipacaoSaida(true, janela->saidaAsio->latenciaSaida(), 256, taxa));

    // As notas chegam e acendem o indicador do canal.
    const auto ligadas = [&receptor] {
        int n = 0;
        for (int i = 0; i < receptor.quantidade(); ++i)
            n += (receptor.evento(i).bytes[0] & 0xF0) == 0x90 && receptor.evento(i).bytes[2] > 0;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ligadas() >= 5, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(indicador->nivelAlvo() > 0, 2000);

    // Dois compassos adiante, em seguida: a música salta dois compassos, e as notas com ela.
    const qulonglong base = janela->compassoAtual - 1;
    emit barra->avancarCompasso();
    emit barra->avancarCompasso();
    QTRY_VERIFY_WITH_TIMEOUT(!saltos.isEmpty(), 10000);
    QCOMPARE(saltos.first(), base + 3);
    const int tempoSalto = int(base + 2) * 4;
    const int antesDeVer = ligadas();
    QTRY_VERIFY_WITH_TIMEOUT(ligadas() >= antesDeVer + 4, 10000);

    // Stop: as notas soando são soltas e nada mais sai.
    emit barra->stopPressed();
    QVERIFY(!janela->emPlay);
    QTest::qWait(300);
    const int noStop = receptor.quantidade();
    QTest::qWait(300);
    QCOMPARE(receptor.quantidade(), noStop);
    QCOMPARE(receptor.perdidos(), 0);
    const std::vector<std::vector<float>> x = gravar(gravador);

    // Cada evento no canal da track; a cada Note On, o seu Note Off (ou Note On com 0).
    QList<int> tempos;
    QList<qint64> quadros;
    QMap<int, int> soando;
    for (int i = 0; i < receptor.quantidade(); ++i) {
        const ClienteJackMidi::Evento& e = receptor.evento(i);
        const int tipo = e.bytes[0] & 0xF0;
        if (tipo != 0x90 && tipo != 0x80)
            continue;
        QCOMPARE(int(e.bytes[0] & 0x0F), canalMidi - 1);
        const int tempo = int(e.bytes[1]) - notaBase;
        if (tipo == 0x90 && e.bytes[2] > 0) {
            QCOMPARE(int(e.bytes[2]), 90);
            tempos.append(tempo);
            quadros.append(qint64(e.quadro));
            ++soando[tempo];
        } else {
            --soando[tempo];
        }
    }
    for (auto it = soando.cbegin(); it != soando.cend(); ++it)
        QVERIFY2(it.value() == 0, qPrintable(QStringLiteral("tempo %1 soando depois do Stop").arg(it.key())));

    // Antes do salto, os tempos em ordem desde o primeiro, nunca antes do som de A que
    // cai em cada um (o relógio de quadros do servidor é o mesmo); depois do salto, os tempos do compasso de destino em diante, sem
    // nenhum dos que ficaram para trás.
    int ligadasAntesSalto = 0;
    while (ligadasAntesSalto < tempos.size() && tempos.at(ligadasAntesSalto) == ligadasAntesSalto + 1)
        ++ligadasAntesSalto;
    const qint64 inicioA = inicioSom(x[2], 0.003f);
    QVERIFY(inicioA >= 0);
    const qint64 inicioServidor = gravador.quadroServidor(inicioA);
    QVERIFY(inicioServidor >= 0);
    const qint64 periodo = qint64(receptor.periodo());
    const qint64 porTempo = taxa / 2;
    QVERIFY(ligadasAntesSalto >= 5);
    QVERIFY(tempos.size() >= ligadasAntesSalto + 4);
    std::vector<qint64> atrasos;
    for (int k = 0; k < tempos.size(); ++k) {
        if (k < ligadasAntesSalto) {
            const qint64 atraso = quadros.at(k) - (inicioServidor + tempos.at(k) * porTempo);
            atrasos.push_back(atraso);
            // Nunca antes do som; depois, sob a carga da máquina, as notas podem atrasar.
            QVERIFY2(atraso >= -periodo,
                     qPrintable(QStringLiteral("tempo %1: %2 quadros antes do som").arg(tempos.at(k)).arg(-atraso)));
        } else {
            QVERIFY2(tempos.at(k) >= tempoSalto,
                     qPrintable(QStringLiteral("tempo %1 depois do salto para o %2").arg(tempos.at(k)).arg(tempoSalto)));
            if (k > ligadasAntesSalto)
                QCOMPARE(tempos.at(k), tempos.at(k - 1) + 1);
        }
    }
    std::sort(atrasos.begin(), atrasos.end());
    const qint64 mediana = atrasos.at(atrasos.size() / 2);
    qInfo("Note On − som de A antes do salto: de %lld a %lld quadros, mediana %lld; período %lld, latência de saída "
          "%.2f ms",
          atrasos.front(), atrasos.back(), mediana, periodo, janela->saidaAsio->latenciaSaida() * 1000.0);

}

QTEST_MAIN(TstReproducaoJanela)
#include "tst_reproducao_janela.moc"
