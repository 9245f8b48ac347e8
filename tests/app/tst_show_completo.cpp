// Um show inteiro na janela principal de verdade, montada como o programa a monta
// (offscreen, configurações e pastas só do teste, o servidor JACK dos testes) e
// guiada só pelos widgets, atalhos e menus: projeto novo, pasta-base no explorer,
// stems de uma pasta enchendo uma música pelo nome, arquivos ativados em células,
// uma música duplicada com transpose, formantes, andamento e compasso inicial. As
// caixas que prenderiam num exec() são as trocáveis do próprio programa. Tracks de
// CUE, MIDI, partitura e vídeo pelo menu do cabeçalho, com o texto e as notas nos
// editores e o PDF e o vídeo ativados no explorer. O Play gravado das nossas portas:
// cada stem na sua rota e ganho, a guia, as notas num cliente JACK MIDI, a partitura
// na janela e num celular por HTTP em 127.0.0.1, o vídeo, o passo de compasso; depois
// de reabrir e de importar, a mesma gravação, amostra por amostra. As fotos da janela
// em 1366x768 e 1920x1080 ficam na pasta de artefatos para serem vistas.
#include "AjudaJanela.h"
#include "DialogosGravados.h"
#include "GravadorStatus.h"
#include "audio/AnaliseSinal.h"
#include "audio/GravadorJack.h"
#include "audio/WavTeste.h"
#include "midi/ClienteJackMidi.h"
#include "sharing/CompartilhamentoTeste.h"
#include "sharing/MidiaTeste.h"
#include "sharing/PdfTeste.h"

#include "app/InicioAplicativo.h"
#include "audio/ConfiguracaoAudio.h"
#include "app/MainWindow.h"
#include "audio/dialogos/EditorCue.h"
#include "midi/ClipeMidi.h"
#include "midi/SaidasMidi.h"
#include "midi/controle/ControleMidi.h"
#include "midi/pianoroll/EditorPianoRoll.h"
#include "midi/pianoroll/GradePianoRoll.h"
#include "sharing/CompartilhamentoPartitura.h"
#include "sharing/DialogoRemoto.h"
#include "sharing/JanelaPartitura.h"
#include "sharing/JanelaVideo.h"
#include "sharing/MarcadorPartitura.h"
#include "sharing/ReprodutorVideoQt.h"
#include "panels/explorer/ArvoreExplorer.h"
#include "panels/explorer/Explorer.h"
#include "project/ImportacaoMusica.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/tracks/GruposTracks.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/transport/BarraTransporte.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QProcess>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int taxaStems = 44100;
constexpr double segundosStems = 30.0;

// Os oito stems: nome da track, frequência e extensão do arquivo. O nível da
// Guitarra sobe a cada compasso: a gravação diz em que compasso a música está.
struct Stem {
    const char* nome;
    double frequencia;
    bool mp3;
    bool compassoNoNivel = false;
};
constexpr Stem stems[] = {{"Bateria", 110.0, false}, {"Baixo", 165.0, false},  {"Guitarra", 220.0, false, true},
                          {"Teclado", 330.0, false}, {"Voz", 440.0, false},    {"Coro", 550.0, true},
                          {"Percussao", 660.0, false}, {"Synth", 880.0, true}};
constexpr int quantidadeStems = int(std::size(stems));
constexpr int bpmStems = 120;
constexpr double amplitudeStem = 0.25;
constexpr double segundosCompasso = 2.0; // 4/4 a 120
constexpr double degrauGuitarra = 0.015;

// Nível da Guitarra no compasso `compasso`, contado de 0.
double nivelGuitarra(int compasso)
{
    return 0.1 + degrauGuitarra * compasso;
}

// A guia "1" cai no primeiro tempo do segundo compasso.
const QString textoCue = QStringLiteral("[1]1234");
constexpr double segundosGuia = segundosCompasso;
// O clipe MIDI: uma nota em cada tempo dos dois primeiros compassos, a altura diz o tempo.
constexpr int temposMidi = 8;
constexpr int notaBaseMidi = 60;

constexpr int taxaJack = 48000;
constexpr int canaisJack = 8;
using Gravacao = std::vector<std::vector<float>>;

using analise::inicioSom;
using analise::nivel;
using analise::pico;

// Primeiro quadro diferente de zero em qualquer canal: o começo do som.
qint64 comecoDoSom(const Gravacao& g)
{
    qint64 menor = -1;
    for (const std::vector<float>& canal : g)
        if (const qint64 i = inicioSom(canal, 0.0f); i >= 0 && (menor < 0 || i < menor))
            menor = i;
    return menor;
}

double ganhoFader(int decimosDb)
{
    return std::pow(10.0, decimosDb / 200.0);
}

// O ataque do clique perto de `centro`: onde a segunda diferença é maior, o que separa
// o clique dos senos graves que dividem o par com ele.
qint64 quadroDoClique(const std::vector<float>& x, qint64 centro, qint64 raio)
{
    qint64 melhor = -1;
    float maior = 0;
    for (qint64 i = std::max<qint64>(centro - raio, 2); i < std::min<qint64>(centro + raio, qint64(x.size())); ++i) {
        const float d2 = std::abs(x[std::size_t(i)] - 2 * x[std::size_t(i - 1)] + x[std::size_t(i - 2)]);
        if (d2 > maior) {
            maior = d2;
            melhor = i;
        }
    }
    return melhor;
}

// Quadros de um compasso entre os cliques do mesmo tempo (o primeiro tempo soa
// diferente), do tempo 1 ao `tempos` - 1; o tempo 0 divide o ataque com o começo do som.
QList<qint64> compassosDoClique(const std::vector<float>& x, qint64 som, double quadrosPorTempo, int tempos)
{
    QList<qint64> ataques;
    for (int k = 1; k < tempos; ++k)
        ataques.append(quadroDoClique(x, som + qint64(std::llround(k * quadrosPorTempo)), taxaJack / 50));
    QList<qint64> compassos;
    for (qsizetype k = 4; k < ataques.size(); ++k)
        compassos.append(ataques.at(k) - ataques.at(k - 4));
    return compassos;
}

QString nomeArquivoStem(const Stem& stem)
{
    return QStringLiteral("%1 %2bpm.%3")
        .arg(QLatin1String(stem.nome))
        .arg(bpmStems)
        .arg(stem.mp3 ? QStringLiteral("mp3") : QStringLiteral("wav"));
}

// A ação de texto `texto` no menu; "Submenu > Ação" desce a um submenu.
QAction* acaoDoMenu(QMenu* menu, const QString& texto)
{
    const qsizetype seta = texto.indexOf(QStringLiteral(" > "));
    const QString primeiro = seta < 0 ? texto : texto.left(seta);
    for (QAction* acao : menu->actions())
        if (acao->text() == primeiro)
            return seta < 0 ? acao : (acao->menu() ? acaoDoMenu(acao->menu(), texto.mid(seta + 3)) : nullptr);
    return nullptr;
}

// A ação de um menu da barra, pelo título do menu e pelo texto da ação.
QAction* acaoDaBarra(QWidget* janela, const QString& tituloMenu, const QString& texto)
{
    const auto* barra = janela->findChild<QMenuBar*>(QStringLiteral("menuPersonalizado"));
    if (!barra)
        return nullptr;
    for (QAction* acao : barra->actions())
        if (acao->menu() && acao->text().remove(QLatin1Char('&')) == tituloMenu)
            return acaoDoMenu(acao->menu(), texto);
    return nullptr;
}

} // namespace

class TstShowCompleto : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void montarSetList();
    void mixarERotear();
    void tocarEParar();
    void salvarFecharEReabrir();
    void exportarEImportar();

private:
    void montarJanela();
    // Um atalho de teclado como o usuário o digita, no widget com o foco.
    void atalho(Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::ControlModifier);
    // Renomeia a track pelo clique duplo no cabeçalho.
    void renomearTrack(int coluna, const QString& nome);
    // O índice visível de um caminho na árvore do explorer, esperando o modelo carregar.
    QModelIndex indiceExplorer(const QString& caminho);
    void duploCliqueExplorer(const QString& caminho);
    void clicarCelula(QTableWidget* tabela, int linha, int coluna);
    void editarCelula(QTableWidget* tabela, int linha, int coluna, const QString& texto);
    // Escolhe `texto` no próximo menu de contexto do set list.
    void escolherNoMenuMusicas(int linha, const QString& texto);
    void escolherNoMenuCabecalho(int coluna, const QString& texto);
    void fotografar(const QString& passo);
    // Escolhe no combo, pela lista aberta, a opção com o dado `chave`.
    void escolherNoCombo(QComboBox* combo, const QString& chave);
    // O estado do projeto como o usuário o vê: textos e marcas das tabelas e o mixer.
    QStringList retrato() const;
    // O canal da track como o mixer o mostra: rota, volume, pan, mute e solo.
    QString linhaCanal(int coluna) const;
    int colunaDaTrack(const QString& nome) const;
    int linhaDaMusica(const QString& nome) const;
    // Uma track nova do menu do cabeçalho da última, que fica à direita dela com o nome dado.
    void novaTrackPeloMenu(const QString& acao, const QString& nome);
    void duploCliqueCelula(int linha, int coluna);
    void voltarAJanela();
    // Play da música pelo botão, com as nossas portas gravadas por `segundos` (ou até
    // `durante` voltar), e Stop pelo botão; um vetor por canal.
    void tocar(const QString& musica, double segundos, Gravacao& gravacao,
               const std::function<void(GravadorJack&)>& durante = {});
    // O Remoto ligado pelo diálogo do menu; a porta e a chave do link.
    void ligarRemoto();
    // A gravação de agora igual à primeira, amostra por amostra, a partir do começo do
    // som de cada uma, por `segundos`.
    void compararGravacoes(const Gravacao& primeira, const Gravacao& agora, double segundos);

    std::unique_ptr<QTemporaryDir> artefatos;
    QString pastaMidia;
    QString pastaStems;
    QString pdf;
    QString video;
    // O cliente JACK MIDI que faz de teclado no palco, com a sua saída habilitada.
    ClienteJackMidi receptorMidi;
    QString idSaidaMidi;
    // O tocador do vídeo da música na janela de vídeo que a janela principal fizer.
    ReprodutorVideoQt* videoMusica = nullptr;
    quint16 portaRemoto = 0;
    QString chaveRemoto;
    // As primeiras gravações da música sem esticar e da que vai no pacote.
    Gravacao gravacaoAbertura;
    Gravacao gravacaoBalada;
    DialogosGravados caixas;
    std::unique_ptr<MainWindow> janela;
    QString caminhoProjeto;
    // O pacote que as caixas da exportação e da importação respondem.
    QString caminhoPacote;
    QStringList destinosImportacao;
    QTableWidget* musicas = nullptr;
    QTableWidget* tracks = nullptr;
    ArvoreExplorer* arvore = nullptr;
    QString escolhaMenuMusicas;
    QString escolhaMenuTracks;
};

void TstShowCompleto::initTestCase()
{
    // Com CORVANDALE_ARTEFATOS (uma pasta) a pasta do teste fica nela, com as fotos,
    // para ser vista depois; sem ele, na pasta temporária do ambiente, e some.
    const QString guardar = qEnvironmentVariable("CORVANDALE_ARTEFATOS");
    const QString base = !guardar.isEmpty() ? guardar : qEnvironmentVariable("CORVANDALE_TMP", QDir::tempPath());
    QVERIFY(QDir().mkpath(base));
    artefatos = std::make_unique<QTemporaryDir>(base + QStringLiteral("/show-completo.XXXXXX"));
    QVERIFY(artefatos->isValid());
    if (!guardar.isEmpty()) {
        artefatos->setAutoRemove(false);
        qInfo("Artefatos em %s", qPrintable(artefatos->path()));
    }
    pastaMidia = artefatos->filePath(QStringLiteral("midia"));
    pastaStems = pastaMidia + QStringLiteral("/stems");
    QVERIFY(QDir().mkpath(pastaStems));
    QVERIFY(QDir().mkpath(artefatos->filePath(QStringLiteral("fotos"))));
    QVERIFY(QDir().mkpath(artefatos->filePath(QStringLiteral("importada"))));

    // Oito stems de 30 s a 44,1 kHz; os MP3 saem do lame a partir de um WAV.
    for (const Stem& stem : stems) {
        const QString destino = pastaStems + QLatin1Char('/') + nomeArquivoStem(stem);
        const QString wav = stem.mp3 ? artefatos->filePath(QStringLiteral("%1.wav").arg(QLatin1String(stem.nome)))
                                     : destino;
        QVERIFY(wav_teste::escreverWavEstereo16(wav, taxaStems, qint64(segundosStems * taxaStems),
                                                [&stem](qint64 q, int) {
                                                    const double t = double(q) / taxaStems;
                                                    const double a = stem.compassoNoNivel
                                                        ? nivelGuitarra(int(t / segundosCompasso))
                                                        : amplitudeStem;
                                                    return a * std::sin(2.0 * M_PI * stem.frequencia * t);
                                                }));
        if (stem.mp3) {
            QProcess lame;
            lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"),
                                                wav, destino});
            QVERIFY2(lame.waitForFinished(60000) && lame.exitCode() == 0, "lame não gerou o MP3");
        }
    }

    // A partitura de duas páginas e o vídeo curto, ao lado dos stems.
    pdf = pastaMidia + QStringLiteral("/Abertura.pdf");
    QVERIFY(gravarArquivoTeste(pdf, pdfTeste({paginaPdf(612, 792), paginaPdf(612, 792)})));
    video = pastaMidia + QStringLiteral("/Abertura.webm");
    QString erro;
    QVERIFY2(gerarVideoTeste(video, 12, erro), qPrintable(erro));

    QSettings configuracao(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
    configuracao.clear();
    // MIDI pelo JACK dos testes e a porta do Remoto livre, como o usuário os deixou.
    configuracao.setValue(QStringLiteral("MIDI/sistema"), QStringLiteral("jack"));
    configuracao.setValue(QStringLiteral("ServidorWeb/porta"), portaLivre());
    configuracao.sync();
    QVERIFY(receptorMidi.abrir("tst_show_teclado", true, false));
    // A interface já configurada pelo usuário: as oito saídas do servidor dos testes,
    // seis mono e o par 7/8.
    ConfiguracaoAudio::instancia()->salvar(parametros(QStringLiteral("system"), {6}, {0, 1, 2, 3, 4, 5}));
    montarJanela();
    // A saída MIDI do teclado habilitada, como na configuração de MIDI.
    SaidasMidi* saidas = SaidasMidi::instancia();
    saidas->atualizarDispositivos();
    for (const DispositivoSaidaMidi& d : saidas->presentes())
        if (d.nomeSistema == QString::fromStdString(receptorMidi.portaEntrada()))
            idSaidaMidi = d.id;
    QVERIFY2(!idSaidaMidi.isEmpty(), receptorMidi.portaEntrada().c_str());
    saidas->definirSaidaHabilitada(idSaidaMidi, true);
}

void TstShowCompleto::cleanupTestCase()
{
    janela.reset();
}

void TstShowCompleto::montarJanela()
{
    // Como o programa monta a janela: o estilo antes, e a janela mostrada.
    aplicarEstiloAplicativo();
    janela = std::make_unique<MainWindow>();
    // O Remoto só em 127.0.0.1; a janela de vídeo com os tocadores de verdade, o da
    // música à vista do teste.
    janela->compartilhamento->definirEnderecoEscuta(QHostAddress::LocalHost);
    janela->definirFabricaJanelaVideo([this] {
        auto musica = std::make_unique<ReprodutorVideoQt>();
        videoMusica = musica.get();
        return new JanelaVideo(std::move(musica), std::make_unique<ReprodutorVideoQt>());
    });
    janela->definirDialogosProjeto(caixas.dialogos());
    DialogosPacotes pacotes = caixas.pacotes();
    pacotes.tipoExportacao = [](QWidget*) { return DialogosPacotes::TipoExportacao::Completa; };
    pacotes.caminhoExportacao = [this](QWidget*, const QString&) { return caminhoPacote; };
    pacotes.caminhoImportacao = [this](QWidget*, const QString&) { return caminhoPacote; };
    // Tracks que faltam criadas no fim; os arquivos numa pasta escolhida pelo teste.
    pacotes.perguntasImportacao.novasTracks = [](QWidget*, int) {
        return PerguntasImportacao::NovasTracks::Criar;
    };
    pacotes.perguntasImportacao.escolherDestino = [this](QWidget*, const QStringList& opcoes) {
        destinosImportacao = opcoes;
        const int outra = int(opcoes.indexOf(QStringLiteral("Escolher outra pasta...")));
        return outra >= 0 ? outra : 0;
    };
    pacotes.perguntasImportacao.escolherPasta = [this](QWidget*, const QString&) {
        return artefatos->filePath(QStringLiteral("importada"));
    };
    pacotes.perguntasImportacao.avisarPastaExistente = [](QWidget*, const QString&) {};
    janela->definirDialogosPacotes(pacotes);
    janela->dialogosPastaAudios.perguntar = [](QWidget*, const QString&, const QString&) { return true; };
    janela->dialogosPastaAudios.resumir = [](QWidget*, const ResumoPastaAudios&) {};

    PainelMusicas::Interacao interacao;
    interacao.executarMenu = [this](QMenu& menu, const QPoint&) -> QAction* {
        QAction* acao = acaoDoMenu(&menu, escolhaMenuMusicas);
        if (acao)
            acao->trigger();
        return acao;
    };
    // O BPM original proposto é o da célula: aceito como está.
    interacao.pedirBpmOriginal = [](QWidget*, double proposto) { return std::optional<double>(proposto); };
    janela->painelMusicas->definirInteracao(interacao);
    DialogosTracks dialogosTracks;
    dialogosTracks.abrirMenu = [this](QMenu* menu, const QPoint&) -> QAction* {
        QAction* acao = acaoDoMenu(menu, escolhaMenuTracks);
        if (acao)
            acao->trigger();
        return acao;
    };
    janela->painelTracks->definirDialogos(dialogosTracks);

    janela->resize(1366, 768);
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    janela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(janela.get()));
    musicas = janela->tabelaMusicas();
    tracks = janela->tabelaTracks();
    QVERIFY(musicas && tracks);
}

void TstShowCompleto::atalho(Qt::Key tecla, Qt::KeyboardModifiers modificadores)
{
    QWidget* alvo = QApplication::focusWidget();
    QTest::keyClick(alvo ? alvo : janela.get(), tecla, modificadores);
    QCoreApplication::processEvents();
}

void TstShowCompleto::renomearTrack(int coluna, const QString& nome)
{
    QHeaderView* cabecalho = tracks->horizontalHeader();
    tracks->scrollTo(tracks->model()->index(0, coluna));
    QCoreApplication::processEvents();
    const int x = cabecalho->sectionViewportPosition(coluna) + cabecalho->sectionSize(coluna) / 2;
    QTest::mouseDClick(cabecalho->viewport(), Qt::LeftButton, {}, QPoint(x, cabecalho->height() / 2));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : cabecalho->findChildren<QLineEdit*>())
        if (e->property("colunaRenomeada").toInt() == coluna && !e->property("concluido").toBool())
            editor = e;
    QVERIFY2(editor, qPrintable(QStringLiteral("sem editor do nome da track %1").arg(coluna)));
    QTest::keyClicks(editor, nome);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(tracks->horizontalHeaderItem(coluna)->text(), nome);
}

QModelIndex TstShowCompleto::indiceExplorer(const QString& caminho)
{
    auto* modelo = qobject_cast<QFileSystemModel*>(arvore->model());
    if (!modelo)
        return {};
    QModelIndex indice;
    // O modelo lê as pastas numa thread: o índice aparece quando a leitura chega.
    const bool achado = QTest::qWaitFor(
        [&] {
            indice = modelo->index(caminho);
            return indice.isValid() && arvore->visualRect(indice).isValid();
        },
        10000);
    return achado ? indice : QModelIndex();
}

void TstShowCompleto::duploCliqueExplorer(const QString& caminho)
{
    const QModelIndex indice = indiceExplorer(caminho);
    QVERIFY2(indice.isValid(), qPrintable(caminho));
    arvore->scrollTo(indice);
    QCoreApplication::processEvents();
    const QPoint ponto = arvore->visualRect(indice).center();
    QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(arvore->viewport(), Qt::LeftButton, {}, ponto);
    // O explorer avisa depois de um temporizador de zero.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void TstShowCompleto::clicarCelula(QTableWidget* tabela, int linha, int coluna)
{
    tabela->scrollTo(tabela->model()->index(linha, coluna));
    QCoreApplication::processEvents();
    const QRect area = tabela->visualRect(tabela->model()->index(linha, coluna));
    QVERIFY(area.isValid());
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, area.center());
    QCOMPARE(tabela->currentRow(), linha);
    QCOMPARE(tabela->currentColumn(), coluna);
}

void TstShowCompleto::editarCelula(QTableWidget* tabela, int linha, int coluna, const QString& texto)
{
    clicarCelula(tabela, linha, coluna);
    const QRect area = tabela->visualRect(tabela->model()->index(linha, coluna));
    QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, area.center());
    QCoreApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY2(editor, "a célula não abriu o editor");
    editor->selectAll();
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

void TstShowCompleto::escolherNoMenuMusicas(int linha, const QString& texto)
{
    escolhaMenuMusicas = texto;
    const QRect area = musicas->visualRect(musicas->model()->index(linha, 0));
    QContextMenuEvent evento(QContextMenuEvent::Mouse, area.center(), musicas->viewport()->mapToGlobal(area.center()));
    QApplication::sendEvent(musicas->viewport(), &evento);
    QCoreApplication::processEvents();
}

void TstShowCompleto::escolherNoMenuCabecalho(int coluna, const QString& texto)
{
    escolhaMenuTracks = texto;
    QHeaderView* cabecalho = tracks->horizontalHeader();
    tracks->scrollTo(tracks->model()->index(0, coluna));
    QCoreApplication::processEvents();
    const QPoint ponto(cabecalho->sectionViewportPosition(coluna) + cabecalho->sectionSize(coluna) / 2,
                       cabecalho->height() / 2);
    QContextMenuEvent evento(QContextMenuEvent::Mouse, ponto, cabecalho->viewport()->mapToGlobal(ponto));
    QApplication::sendEvent(cabecalho->viewport(), &evento);
    QCoreApplication::processEvents();
}

void TstShowCompleto::fotografar(const QString& passo)
{
    const QSize original = janela->size();
    for (const QSize tamanho : {QSize(1366, 768), QSize(1920, 1080)}) {
        janela->resize(tamanho);
        QCoreApplication::processEvents();
        QTest::qWait(50);
        const QString arquivo = artefatos->filePath(QStringLiteral("fotos/%1-%2x%3.png")
                                                        .arg(passo)
                                                        .arg(tamanho.width())
                                                        .arg(tamanho.height()));
        QVERIFY2(janela->grab().save(arquivo), qPrintable(arquivo));
    }
    janela->resize(original);
    QCoreApplication::processEvents();
}

int TstShowCompleto::colunaDaTrack(const QString& nome) const
{
    for (int coluna = 0; coluna < tracks->columnCount(); ++coluna)
        if (const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(coluna); cabecalho && cabecalho->text() == nome)
            return coluna;
    return -1;
}

int TstShowCompleto::linhaDaMusica(const QString& nome) const
{
    for (int linha = 0; linha < musicas->rowCount(); ++linha)
        if (const QTableWidgetItem* item = musicas->item(linha, 0); item && item->text() == nome)
            return linha;
    return -1;
}

void TstShowCompleto::escolherNoCombo(QComboBox* combo, const QString& chave)
{
    const int indice = combo->findData(chave);
    QVERIFY2(indice >= 0, qPrintable(chave));
    combo->showPopup();
    QAbstractItemView* lista = combo->view();
    QTRY_VERIFY(lista->isVisible());
    const QModelIndex item = lista->model()->index(indice, combo->modelColumn(), lista->rootIndex());
    lista->scrollTo(item);
    const QRect area = lista->visualRect(item);
    QVERIFY(area.isValid());
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, area.center());
    QTRY_VERIFY(!lista->isVisible());
    QCOMPARE(combo->currentData().toString(), chave);
}

QStringList TstShowCompleto::retrato() const
{
    QStringList linhas;
    // Linhas e colunas na ordem em que o usuário as vê: a ordem lógica é a do arquivo.
    for (int visual = 0; visual < musicas->rowCount(); ++visual) {
        const int linha = musicas->verticalHeader()->logicalIndex(visual);
        const int linhaGrid = tracks->verticalHeader()->logicalIndex(visual);
        QStringList celulas;
        for (int coluna = 0; coluna < musicas->columnCount(); ++coluna)
            celulas << (musicas->item(linha, coluna) ? musicas->item(linha, coluna)->text() : QString());
        const QTableWidgetItem* musica = musicas->item(linha, 0);
        celulas << QString::number(PapeisLinhaMusica::lerSemitonsTranspose(musica))
                << QString::number(PapeisLinhaMusica::lerCompassoInicial(musica))
                << QString::number(PapeisLinhaMusica::lerBpmOriginal(musica));
        for (int coluna = 0; coluna < tracks->columnCount(); ++coluna)
            celulas << PapeisClipe::lerCaminho(tracks->item(linhaGrid, tracks->horizontalHeader()->logicalIndex(coluna)));
        linhas << celulas.join(QLatin1Char('|'));
    }
    for (int visual = 0; visual < tracks->columnCount(); ++visual) {
        const int coluna = tracks->horizontalHeader()->logicalIndex(visual);
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(coluna);
        linhas << QStringList{cabecalho->text(),
                              PapeisCabecalhoTrack::lerGrupoPai(cabecalho).isEmpty() ? QString() : QStringLiteral("membro"),
                              PapeisCabecalhoTrack::lerPreservarFormantes(cabecalho) ? QStringLiteral("formantes")
                                                                                      : QString(),
                              PapeisClipe::lerTextoCue(tracks->item(0, coluna)),
                              QString::fromUtf8(QJsonDocument(tracks->item(0, coluna)->data(PapeisClipe::DadosMidi).toJsonObject())
                                                    .toJson(QJsonDocument::Compact)),
                              linhaCanal(coluna)}
                      .join(QLatin1Char('|'));
    }
    // As saídas do master e do metrônomo e os mapeamentos MIDI.
    for (const ColunaMixerTrack* canal : {janela->painelMusicas->canalMaster(), janela->painelMusicas->canalMetronomo()})
        linhas << QStringList{canal->rota(), QString::number(canal->volume()), QString::number(canal->pan())}.join(
            QLatin1Char('|'));
    linhas << QString::fromUtf8(QJsonDocument(janela->controleMidi->mapeamentosJson()).toJson(QJsonDocument::Compact));
    return linhas;
}

QString TstShowCompleto::linhaCanal(int coluna) const
{
    const ColunaMixerTrack* canal = janela->painelTracks->painelMixers()->coluna(coluna);
    if (!canal)
        return QStringLiteral("sem canal");
    // Um grupo pelo nome: a importação dá ao grupo um id novo.
    QString rota = canal->rota();
    if (rota.startsWith(QStringLiteral("grupo:"))) {
        const int grupo = colunaDoGrupo(tracks, rota.mid(6));
        rota = QStringLiteral("grupo ") + (grupo >= 0 ? tracks->horizontalHeaderItem(grupo)->text() : QStringLiteral("?"));
    }
    return QStringList{rota, QString::number(canal->volume()), QString::number(canal->pan()),
                       canal->mute() ? QStringLiteral("M") : QString(), canal->solo() ? QStringLiteral("S") : QString()}
        .join(QLatin1Char('|'));
}

void TstShowCompleto::montarSetList()
{
    // Projeto novo pelo menu: uma música e quatro tracks de áudio.
    QAction* novo = acaoDaBarra(janela.get(), QStringLiteral("Arquivo"), QStringLiteral("Novo Projeto"));
    QVERIFY(novo);
    novo->trigger();
    QCOMPARE(musicas->rowCount(), 1);
    QCOMPARE(tracks->columnCount(), 4);

    // A pasta de mídia vira pasta-base pelo "+" do explorer.
    auto* explorer = janela->findChild<Explorer*>();
    QVERIFY(explorer);
    QStringList titulosEscolha;
    explorer->definirEscolhaPasta([this, &titulosEscolha](QWidget*, const QString& titulo, const QString&) {
        titulosEscolha << titulo;
        return pastaMidia;
    });
    auto* mais = explorer->findChild<QToolButton*>(QStringLiteral("explorerAdicionarPasta"));
    QVERIFY(mais);
    QTest::mouseClick(mais, Qt::LeftButton);
    QCOMPARE(titulosEscolha, QStringList{QStringLiteral("Adicionar pasta-base")});
    QCOMPARE(explorer->pastaBaseSelecionada(), QDir(pastaMidia).absolutePath());
    for (ArvoreExplorer* a : explorer->findChildren<ArvoreExplorer*>())
        if (a->isVisible())
            arvore = a;
    QVERIFY(arvore);

    // Oito tracks com os nomes dos stems: quatro novas pelo Ctrl+T e cada nome pelo
    // clique duplo no cabeçalho.
    clicarCelula(tracks, 0, 3);
    for (int i = 0; i < 4; ++i)
        atalho(Qt::Key_T);
    QCOMPARE(tracks->columnCount(), quantidadeStems);
    for (int coluna = 0; coluna < quantidadeStems; ++coluna)
        renomearTrack(coluna, QLatin1String(stems[coluna].nome));

    // A pasta de stems, num clique duplo, enche a música selecionada pelos nomes.
    clicarCelula(musicas, 0, 0);
    GravadorStatus status(janela->statusBar());
    duploCliqueExplorer(pastaStems);
    QTRY_VERIFY_WITH_TIMEOUT(!status.mensagens().isEmpty(), 5000);
    QCOMPARE(status.mensagens().constFirst().texto, QStringLiteral("8 áudio(s) carregado(s); 0 não associado(s)."));
    for (int coluna = 0; coluna < quantidadeStems; ++coluna)
        QCOMPARE(PapeisClipe::lerCaminho(tracks->item(0, coluna)),
                 pastaStems + QLatin1Char('/') + nomeArquivoStem(stems[coluna]));
    QCOMPARE(musicas->item(0, 2)->text(), QString::number(bpmStems));
    editarCelula(musicas, 0, 0, QStringLiteral("Abertura"));
    QCOMPARE(musicas->item(0, 0)->text(), QStringLiteral("Abertura"));
    fotografar(QStringLiteral("1a-pasta-de-stems"));

    // CUE, MIDI, partitura e vídeo pelo menu do cabeçalho; o texto do CUE e as notas
    // nos editores do clique duplo; o PDF e o vídeo ativados no explorer na célula.
    novaTrackPeloMenu(QStringLiteral("Nova track CUE"), QStringLiteral("CUE"));
    novaTrackPeloMenu(QStringLiteral("Nova track MIDI"), QStringLiteral("MIDI %1").arg(quantidadeStems + 2));
    novaTrackPeloMenu(QStringLiteral("Nova track de Partitura (PDF)"), QStringLiteral("Partitura"));
    novaTrackPeloMenu(QStringLiteral("Nova track de Video"), QStringLiteral("Video"));
    const int cue = colunaDaTrack(QStringLiteral("CUE"));
    const int midi = colunaDaTrack(QStringLiteral("MIDI %1").arg(quantidadeStems + 2));
    clicarCelula(tracks, 0, cue);
    noModal<EditorCue>(janela.get(), [](EditorCue* editor) {
        auto* texto = editor->findChild<QPlainTextEdit*>(QStringLiteral("editorCue"));
        QVERIFY(texto);
        texto->setFocus();
        QTest::keyClicks(texto, textoCue);
        clicarBotao(editor, QDialogButtonBox::Save);
    });
    duploCliqueCelula(0, cue);
    QCOMPARE(PapeisClipe::lerTextoCue(tracks->item(0, cue)), textoCue);
    clicarCelula(tracks, 0, midi);
    noModal<EditorPianoRoll>(janela.get(), [](EditorPianoRoll* editor) {
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        GradePianoRoll* grade = editor->grade();
        for (int tempo = 0; tempo < temposMidi; ++tempo) {
            const QRectF lugar =
                grade->retanguloNota(NotaPianoRoll{tempo * ClipeMidi::ticksPorSeminima, 1, notaBaseMidi + tempo, 100});
            const QPoint ponto(qRound(lugar.left()) + 2, qRound(lugar.center().y()));
            QVERIFY(grade->viewport()->rect().contains(ponto));
            QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
        }
        QCOMPARE(grade->notas().size(), temposMidi);
        clicarBotao(editor, QDialogButtonBox::Save);
    });
    duploCliqueCelula(0, midi);
    const QJsonObject clipeMidi = tracks->item(0, midi)->data(PapeisClipe::DadosMidi).toJsonObject();
    QCOMPARE(clipeMidi.value(QLatin1String("notas")).toArray().size(), temposMidi);
    for (const QString& arquivo : {pdf, video}) {
        const int coluna = colunaDaTrack(arquivo == pdf ? QStringLiteral("Partitura") : QStringLiteral("Video"));
        clicarCelula(tracks, 0, coluna);
        duploCliqueExplorer(arquivo);
        QTRY_COMPARE_WITH_TIMEOUT(PapeisClipe::lerCaminho(tracks->item(0, coluna)), arquivo, 5000);
    }
    // A partitura rola sozinha com a música, pelo menu do set list.
    escolherNoMenuMusicas(0, QStringLiteral("Rolagem de Partitura > 1x"));
    QCOMPARE(PapeisClipe::lerModoRolagem(tracks->item(0, colunaDaTrack(QStringLiteral("Partitura")))), 3);
    fotografar(QStringLiteral("1b-midia"));

    // Segunda música pelo Ctrl+M; dois stems ativados no explorer, cada um na célula
    // escolhida do grid.
    clicarCelula(musicas, 0, 0);
    atalho(Qt::Key_M);
    QCOMPARE(musicas->rowCount(), 2);
    QCOMPARE(tracks->rowCount(), 2);
    const int segunda = musicas->currentRow();
    QCOMPARE(segunda, 1);
    editarCelula(musicas, segunda, 0, QStringLiteral("Balada"));
    editarCelula(musicas, segunda, 2, QString::number(bpmStems));
    for (const int coluna : {1, 4}) {
        clicarCelula(tracks, segunda, coluna);
        duploCliqueExplorer(pastaStems + QLatin1Char('/') + nomeArquivoStem(stems[coluna]));
        QTRY_COMPARE_WITH_TIMEOUT(PapeisClipe::lerCaminho(tracks->item(segunda, coluna)),
                                  pastaStems + QLatin1Char('/') + nomeArquivoStem(stems[coluna]), 5000);
    }
    for (int coluna = 0; coluna < quantidadeStems; ++coluna)
        if (coluna != 1 && coluna != 4)
            QVERIFY(PapeisClipe::lerCaminho(tracks->item(segunda, coluna)).isEmpty());

    // Terceira: a primeira duplicada pelo Ctrl+D, com +2 nos botões do transpose, o
    // BPM original marcado pelo menu e o andamento 0,9x, o compasso inicial 3 no
    // campo e a voz com formantes preservados.
    clicarCelula(musicas, 0, 0);
    atalho(Qt::Key_D);
    QCOMPARE(musicas->rowCount(), 3);
    const int terceira = musicas->currentRow();
    QVERIFY(terceira != 0 && terceira != linhaDaMusica(QStringLiteral("Balada")));
    for (int coluna = 0; coluna < quantidadeStems; ++coluna)
        QCOMPARE(PapeisClipe::lerCaminho(tracks->item(terceira, coluna)),
                 PapeisClipe::lerCaminho(tracks->item(0, coluna)));
    editarCelula(musicas, terceira, 0, QStringLiteral("Abertura lenta"));
    auto* mais2 = janela->painelMusicas->findChild<QToolButton*>(QStringLiteral("btnTransposeMais"));
    QVERIFY(mais2);
    QTest::mouseClick(mais2, Qt::LeftButton);
    QTest::mouseClick(mais2, Qt::LeftButton);
    QCOMPARE(PapeisLinhaMusica::lerSemitonsTranspose(musicas->item(terceira, 0)), 2);
    escolherNoMenuMusicas(terceira, QStringLiteral("Setar BPM original..."));
    QCOMPARE(PapeisLinhaMusica::lerBpmOriginal(musicas->item(terceira, 0)), double(bpmStems));
    editarCelula(musicas, terceira, 2, QStringLiteral("108"));
    QCOMPARE(musicas->item(terceira, 2)->text(), QStringLiteral("108"));
    clicarCelula(musicas, terceira, 0);
    auto* campoCompasso = janela->painelMusicas->findChild<QLineEdit*>(QStringLiteral("compassoInicialMusica"));
    QVERIFY(campoCompasso);
    QTest::mouseClick(campoCompasso, Qt::LeftButton);
    campoCompasso->selectAll();
    QTest::keyClicks(campoCompasso, QStringLiteral("3"));
    QTest::keyClick(campoCompasso, Qt::Key_Return);
    QCOMPARE(PapeisLinhaMusica::lerCompassoInicial(musicas->item(terceira, 0)), 3);
    const int voz = colunaDaTrack(QStringLiteral("Voz"));
    escolherNoMenuCabecalho(voz, QStringLiteral("Preservar formantes (Keep Formants)"));
    QVERIFY(PapeisCabecalhoTrack::lerPreservarFormantes(tracks->horizontalHeaderItem(voz)));
    // As outras músicas ficam como estavam.
    QCOMPARE(PapeisLinhaMusica::lerSemitonsTranspose(musicas->item(0, 0)), 0);
    QCOMPARE(PapeisLinhaMusica::lerCompassoInicial(musicas->item(0, 0)), 1);
    fotografar(QStringLiteral("1c-set-list"));
}

void TstShowCompleto::mixarERotear()
{
    PainelMixers* mixer = janela->painelTracks->painelMixers();
    QCOMPARE(mixer->quantidadeColunas(), quantidadeStems + 4);
    // Bateria e Baixo num grupo: os dois cabeçalhos escolhidos e o menu.
    QHeaderView* cabecalho = tracks->horizontalHeader();
    tracks->scrollTo(tracks->model()->index(0, 0));
    QCoreApplication::processEvents();
    const auto centro = [cabecalho](int coluna) {
        return QPoint(cabecalho->sectionViewportPosition(coluna) + cabecalho->sectionSize(coluna) / 2,
                      cabecalho->height() / 2);
    };
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, centro(0));
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, Qt::ControlModifier, centro(1));
    escolherNoMenuCabecalho(1, QStringLiteral("Agrupar tracks selecionadas"));
    const int bateria = colunaDaTrack(QStringLiteral("Bateria"));
    const int baixo = colunaDaTrack(QStringLiteral("Baixo"));
    QVERIFY(bateria >= 0 && baixo >= 0);
    const QString grupo = PapeisCabecalhoTrack::lerGrupoPai(tracks->horizontalHeaderItem(bateria));
    QVERIFY2(!grupo.isEmpty(), "a Bateria não entrou no grupo");
    QCOMPARE(PapeisCabecalhoTrack::lerGrupoPai(tracks->horizontalHeaderItem(baixo)), grupo);

    // Cada stem fora do grupo na sua saída mono 1..6 pela lista do combo; o grupo no par 7/8.
    int saida = 0;
    for (int i = 0; i < quantidadeStems; ++i) {
        const int coluna = colunaDaTrack(QLatin1String(stems[i].nome));
        if (coluna == bateria || coluna == baixo)
            continue;
        ColunaMixerTrack* canal = mixer->coluna(coluna);
        QVERIFY(canal);
        escolherNoCombo(canal->findChild<QComboBox*>(QStringLiteral("comboSaida")),
                        QStringLiteral("mono:%1").arg(saida++));
    }
    QCOMPARE(saida, 6);
    const int colunaGrupo = colunaDoGrupo(tracks, grupo);
    QVERIFY(colunaGrupo >= 0);
    escolherNoCombo(mixer->coluna(colunaGrupo)->findChild<QComboBox*>(QStringLiteral("comboSaida")),
                    QStringLiteral("stereo:6"));
    // A guia na saída do Synth, que fica mutado; as notas no teclado do teste.
    escolherNoCombo(mixer->coluna(colunaDaTrack(QStringLiteral("CUE")))->findChild<QComboBox*>(QStringLiteral("comboSaida")),
                    QStringLiteral("mono:5"));
    escolherNoCombo(mixer->coluna(colunaDaTrack(QStringLiteral("MIDI %1").arg(quantidadeStems + 2)))
                        ->findChild<QComboBox*>(QStringLiteral("comboSaida")),
                    idSaidaMidi);
    // O metrônomo no seu par.
    escolherNoCombo(janela->painelMusicas->canalMetronomo()->findChild<QComboBox*>(QStringLiteral("comboSaida")),
                    QStringLiteral("stereo:6"));

    // Volumes e pans pelo teclado nos próprios sliders; mute e solo nos botões.
    const int voz = colunaDaTrack(QStringLiteral("Voz"));
    const int coro = colunaDaTrack(QStringLiteral("Coro"));
    const int synth = colunaDaTrack(QStringLiteral("Synth"));
    auto* faderVoz = mixer->coluna(voz)->findChild<QSlider*>(QStringLiteral("faderVolume"));
    auto* panCoro = mixer->coluna(coro)->findChild<QSlider*>(QStringLiteral("panTrack"));
    QVERIFY(faderVoz && panCoro);
    faderVoz->setFocus();
    QTest::keyClick(faderVoz, Qt::Key_PageDown);
    QTest::keyClick(faderVoz, Qt::Key_PageDown);
    panCoro->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(panCoro, Qt::Key_PageUp);
    QCOMPARE(mixer->volumeTrack(voz), faderVoz->value());
    QVERIFY(faderVoz->value() < 0);
    QVERIFY(panCoro->value() != 0);
    QTest::mouseClick(mixer->coluna(synth)->findChild<QToolButton*>(QStringLiteral("btnMute")), Qt::LeftButton);
    QTest::mouseClick(mixer->coluna(voz)->findChild<QToolButton*>(QStringLiteral("btnSolo")), Qt::LeftButton);
    QVERIFY(mixer->coluna(synth)->mute());
    QVERIFY(mixer->coluna(voz)->solo());
    fotografar(QStringLiteral("2-mixer"));
}

void TstShowCompleto::novaTrackPeloMenu(const QString& acao, const QString& nome)
{
    const int antes = tracks->columnCount();
    escolherNoMenuCabecalho(tracks->horizontalHeader()->logicalIndex(antes - 1), acao);
    QCOMPARE(tracks->columnCount(), antes + 1);
    QCOMPARE(tracks->horizontalHeaderItem(antes)->text(), nome);
    QCOMPARE(tracks->horizontalHeader()->visualIndex(antes), antes);
}

void TstShowCompleto::duploCliqueCelula(int linha, int coluna)
{
    const QRect area = tracks->visualRect(tracks->model()->index(linha, coluna));
    QTest::mouseDClick(tracks->viewport(), Qt::LeftButton, {}, area.center());
    QCoreApplication::processEvents();
    voltarAJanela();
}

void TstShowCompleto::voltarAJanela()
{
    // Fechada uma caixa modal, o offscreen não devolve a ativação: o usuário clicaria na janela.
    janela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(janela.get()));
}

void TstShowCompleto::tocar(const QString& musica, double segundos, Gravacao& gravacao,
                            const std::function<void(GravadorJack&)>& durante)
{
    const int linha = linhaDaMusica(musica);
    QVERIFY(linha >= 0);
    clicarCelula(musicas, linha, 0);
    // Cada Stop reinicia o stream e desfaz as ligações: um gravador novo por Play.
    GravadorJack gravador(canaisJack, int((segundos + 4) * taxaJack));
    QVERIFY(gravador.valido());
    QVERIFY(gravador.ligar(nomeClienteSaida()));
    auto* play = janela->findChild<QToolButton*>(QStringLiteral("btnPlay"));
    auto* stop = janela->findChild<QToolButton*>(QStringLiteral("btnStop"));
    QVERIFY(play && stop);
    gravador.iniciar();
    QTest::mouseClick(play, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(janela->emPlay, 10000);
    if (durante)
        durante(gravador);
    QTRY_VERIFY_WITH_TIMEOUT(gravador.quadrosGravados() >= qint64(segundos * taxaJack), 30000);
    gravador.parar();
    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!janela->emPlay, 10000);
    gravacao.assign(canaisJack, {});
    for (int c = 0; c < canaisJack; ++c) {
        gravacao[std::size_t(c)].resize(std::size_t(gravador.quadrosGravados()));
        for (qint64 q = 0; q < gravador.quadrosGravados(); ++q)
            gravacao[std::size_t(c)][std::size_t(q)] = gravador.amostra(c, q);
    }
}

void TstShowCompleto::ligarRemoto()
{
    QAction* remoto = janela->acaoRemoto;
    QVERIFY(remoto);
    QString link;
    noModal<DialogoRemoto>(janela.get(), [&link](DialogoRemoto* dialogo) {
        auto* ativar = dialogo->findChild<QCheckBox*>();
        QVERIFY(ativar);
        if (!ativar->isChecked())
            QTest::mouseClick(ativar, Qt::LeftButton, {}, QPoint(8, ativar->height() / 2));
        QVERIFY(ativar->isChecked());
        // O campo do link, não o da caixa da porta.
        for (QLineEdit* campo : dialogo->findChildren<QLineEdit*>())
            if (!qobject_cast<QAbstractSpinBox*>(campo->parent()))
                link = campo->text();
        dialogo->accept();
    });
    remoto->trigger();
    voltarAJanela();
    QVERIFY(janela->compartilhamento->rodando());
    // Sem rede local (a máquina de CI) o diálogo não tem link: a chave é a que ele daria.
    portaRemoto = janela->compartilhamento->portaAtiva();
    chaveRemoto = janela->compartilhamento->chavePartitura();
    qInfo("link do Remoto: %s", qPrintable(link));
    if (!link.isEmpty())
        QVERIFY2(link.contains(QString::number(portaRemoto)) && link.contains(chaveRemoto), qPrintable(link));
}

void TstShowCompleto::compararGravacoes(const Gravacao& primeira, const Gravacao& agora, double segundos)
{
    const qint64 a = comecoDoSom(primeira);
    const qint64 b = comecoDoSom(agora);
    QVERIFY(a >= 0 && b >= 0);
    const qint64 quadros = qint64(segundos * taxaJack);
    QVERIFY(a + quadros <= qint64(primeira.front().size()) && b + quadros <= qint64(agora.front().size()));
    for (int c = 0; c < canaisJack; ++c) {
        const std::vector<float>& x = primeira[std::size_t(c)];
        const std::vector<float>& y = agora[std::size_t(c)];
        const auto diferente = std::mismatch(x.cbegin() + a, x.cbegin() + a + quadros, y.cbegin() + b);
        QVERIFY2(diferente.first == x.cbegin() + a + quadros,
                 qPrintable(QStringLiteral("saída %1 diferente no quadro %2 do som: %3 e %4")
                                .arg(c + 1)
                                .arg(diferente.first - x.cbegin() - a)
                                .arg(*diferente.first)
                                .arg(*diferente.second)));
    }
}

void TstShowCompleto::tocarEParar()
{
    // O ASIO pelo botão ON/OFF da barra; o Remoto pelo seu diálogo.
    QToolButton* asio = botaoAsio(janela.get());
    QVERIFY(asio);
    QTest::mouseClick(asio, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(janela->saidaAsio, 30000);
    ligarRemoto();
    if (QTest::currentTestFailed())
        return;

    // Com o solo na Voz só ela toca, na mono 3, com os seus 440 Hz e o fader em -2 dB;
    // os outros stems e a guia ficam calados e o click segue no seu par 7/8.
    Gravacao solo;
    tocar(QStringLiteral("Abertura"), 4, solo);
    if (QTest::currentTestFailed())
        return;
    fotografar(QStringLiteral("3a-solo"));
    const qint64 inicio = inicioSom(solo[2], 0.01f);
    QVERIFY2(inicio >= 0 && inicio < qint64(solo[2].size()) - 2 * taxaJack, "a voz não chegou à mono 3");
    const float* trecho = solo[2].data() + inicio + taxaJack / 2;
    QVERIFY(std::abs(analise::frequenciaPico(trecho, taxaJack, taxaJack, 440.0, 0.05) - 440.0) < 5.0);
    const float picoVoz = pico(solo[2]);
    QVERIFY2(picoVoz > 0.1f && picoVoz < 0.3f, qPrintable(QString::number(picoVoz)));
    for (const int calado : {0, 1, 3, 4, 5})
        QVERIFY2(pico(solo[calado]) < 1e-3f, qPrintable(QStringLiteral("som na saída %1").arg(calado + 1)));
    QVERIFY2(pico(solo[6]) > 0.05f && pico(solo[7]) > 0.05f, "sem click no par 7/8");

    // Sem o solo, tudo: a partitura na janela e no celular, o vídeo, as notas, a guia e
    // um passo de compasso pelo botão da barra depois das notas.
    PainelMixers* mixer = janela->painelTracks->painelMixers();
    const int voz = colunaDaTrack(QStringLiteral("Voz"));
    QTest::mouseClick(mixer->coluna(voz)->findChild<QToolButton*>(QStringLiteral("btnSolo")), Qt::LeftButton);
    QVERIFY(!mixer->coluna(voz)->solo());
    janela->acaoExibirVideo->trigger();
    QVERIFY(janela->janelaVideo && janela->janelaVideo->isVisible());
    QToolButton* passoFrente = nullptr;
    for (QToolButton* b : janela->barraTransporte->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("Avancar um compasso (inicio)"))
            passoFrente = b;
    QVERIFY(passoFrente);
    const int eventosAntes = receptorMidi.quantidade();
    std::vector<qint64> derivas;
    QJsonObject estado;
    int rolagemInicial = -1;
    int rolagemDepois = -1;
    qulonglong compassoDoPasso = 0;
    qint64 quadroDoPasso = -1;
    qint64 somServidor = -1;
    tocar(QStringLiteral("Abertura"), 11, gravacaoAbertura, [&](GravadorJack& gravador) {
        QTRY_VERIFY_WITH_TIMEOUT(janela->janelaPartitura && janela->janelaPartitura->isVisible(), 10000);
        JanelaPartitura* partitura = janela->janelaPartitura;
        QCOMPARE(partitura->caminhoPartitura(), pdf);
        QScrollBar* rolagem = partitura->findChild<QPdfView*>()->verticalScrollBar();
        rolagemInicial = rolagem->value();
        // O celular vê a partitura da música que toca; o toque dele chega à janela.
        QTRY_VERIFY_WITH_TIMEOUT(
            (estado = estadoJson(portaRemoto, chaveRemoto)).value(QLatin1String("musica")).toString()
                == QStringLiteral("Abertura"),
            5000);
        QCOMPARE(estado.value(QLatin1String("paginas")).toInt(), 2);
        const QByteArray versao = estado.value(QLatin1String("versao")).toString().toLatin1();
        const QByteArray corpo = "{\"versao\":\"" + versao + "\",\"pagina\":0,\"x\":0.5,\"y\":0.25}";
        QCOMPARE(trocarHttp(portaRemoto, {postApontar(chaveRemoto, corpo)}).codigo, 200);
        // A folha rola com a música: o ponto tocado é medido na folha de agora.
        const auto centro = [partitura] {
            const QRectF folha = partitura->retanguloPagina(0);
            return QPoint(qRound(folha.left() + folha.width() * 0.5), qRound(folha.top() + folha.height() * 0.25));
        };
        QTRY_VERIFY_WITH_TIMEOUT(partitura->marcador()->isVisible()
                                     && (partitura->marcador()->geometry().topLeft() + QPoint(38, 38) - centro())
                                             .manhattanLength()
                                         <= 2,
                                 5000);
        QVERIFY(partitura->marcador()->isVisible());
        // O vídeo anda com o tempo audível até o passo.
        while (janela->compassoAtual < 3) {
            QTest::qWait(250);
            if (janela->milissegundosAudiveis > 1000 && videoMusica)
                derivas.push_back(videoMusica->posicao() - janela->milissegundosAudiveis);
        }
        fotografar(QStringLiteral("3b-tocando"));
        QVERIFY(partitura->grab().save(artefatos->filePath(QStringLiteral("fotos/3b-partitura.png"))));
        QVERIFY(janela->janelaVideo->grab().save(artefatos->filePath(QStringLiteral("fotos/3b-video.png"))));
        rolagemDepois = rolagem->value();
        // Em 1x a folha desce na fração da música que já soou.
        QVERIFY(janela->duracaoMusicaMs > 0);
        const double fracao = double(janela->milissegundosAudiveis) / double(janela->duracaoMusicaMs);
        const int esperada = rolagem->minimum() + qRound(fracao * (rolagem->maximum() - rolagem->minimum()));
        QVERIFY2(std::abs(rolagemDepois - esperada) <= 2,
                 qPrintable(QStringLiteral("partitura em %1, esperada %2").arg(rolagemDepois).arg(esperada)));
        compassoDoPasso = janela->compassoAtual;
        quadroDoPasso = gravador.quadrosGravados();
        QTest::mouseClick(passoFrente, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(janela->compassoAtual >= compassoDoPasso + 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(gravador.quadrosGravados() >= 11 * taxaJack, 30000);
        for (qint64 q = 0; q < gravador.quadrosGravados() && somServidor < 0; ++q)
            for (int c = 0; c < canaisJack; ++c)
                if (gravador.amostra(c, q) != 0.0f) {
                    somServidor = gravador.quadroServidor(q);
                    break;
                }
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(rolagemDepois > rolagemInicial,
             qPrintable(QStringLiteral("a partitura não andou: %1 e %2").arg(rolagemInicial).arg(rolagemDepois)));
    QVERIFY(somServidor >= 0);
    const Gravacao& x = gravacaoAbertura;
    const qint64 som = inicioSom(x[2], 0.01f);
    QVERIFY(som >= 0);

    // Cada stem na sua mono com o ganho do fader; o Synth mutado deixa a mono 6 à guia.
    struct Rota {
        int canal;
        const char* track;
        double frequencia;
        double amplitude;
    };
    const double ganhoVoz = ganhoFader(mixer->volumeTrack(voz));
    for (const Rota& r : {Rota{0, "Guitarra", 220.0, nivelGuitarra(0)}, Rota{1, "Teclado", 330.0, amplitudeStem},
                          Rota{2, "Voz", 440.0, amplitudeStem * ganhoVoz}, Rota{4, "Percussao", 660.0, amplitudeStem}}) {
        const float* t = x[std::size_t(r.canal)].data() + som + taxaJack / 2;
        const int n = taxaJack / 10;
        QVERIFY2(std::abs(analise::frequenciaPico(t, n, taxaJack, r.frequencia, 0.1) / r.frequencia - 1) < 0.005,
                 r.track);
        const double medido = nivel(t, n);
        QVERIFY2(std::abs(medido / r.amplitude - 1) < 0.02,
                 qPrintable(QStringLiteral("%1: %2, esperado %3").arg(QLatin1String(r.track)).arg(medido).arg(r.amplitude)));
    }
    // O Coro com pan à direita numa mono: a média dos lados, o esquerdo em sqrt(1 - p/100);
    // o MP3 perde uns 3% de nível.
    {
        const float* t = x[3].data() + som + taxaJack / 2;
        QVERIFY(std::abs(analise::frequenciaPico(t, taxaJack / 10, taxaJack, 550.0, 0.1) / 550.0 - 1) < 0.005);
        const int pan = mixer->coluna(colunaDaTrack(QStringLiteral("Coro")))->pan();
        const double esperado = amplitudeStem * (std::sqrt(1.0 - pan / 100.0) + 1.0) / 2.0;
        const double medido = nivel(t, taxaJack / 10);
        QVERIFY2(medido < esperado && medido > 0.95 * esperado,
                 qPrintable(QStringLiteral("Coro com pan %1: %2, esperado %3").arg(pan).arg(medido).arg(esperado)));
    }
    // A guia começa no segundo compasso, só na mono 6.
    const qint64 guia = inicioSom(x[5], 0.003f);
    QVERIFY2(guia >= 0, "a guia não chegou à mono 6");
    const qint64 esperadaGuia = som + qint64(segundosGuia * taxaJack);
    // O começo da gravação da guia é quase silêncio: o limiar o acha uns quadros depois.
    QVERIFY2(guia >= esperadaGuia && guia - esperadaGuia < taxaJack / 200,
             qPrintable(QStringLiteral("guia %1 quadros depois do compasso 2").arg(guia - esperadaGuia)));
    // O grupo e o click no par 7/8: os dois senos graves, em 0 dB e no centro, entre os cliques.
    for (const int c : {6, 7}) {
        const float* t = x[std::size_t(c)].data() + som + taxaJack * 6 / 10;
        for (const double f : {110.0, 165.0}) {
            const double a = analise::ajustarSenoide(t, taxaJack / 10, taxaJack, f).amplitude;
            QVERIFY2(std::abs(a / amplitudeStem - 1) < 0.02, qPrintable(QStringLiteral("saída %1, %2 Hz: %3").arg(c + 1).arg(f).arg(a)));
        }
    }
    for (const qint64 compasso : compassosDoClique(x[6], som, taxaJack / 2.0, 8))
        QVERIFY2(std::abs(compasso - qint64(segundosCompasso * taxaJack)) <= 1,
                 qPrintable(QStringLiteral("um compasso de cliques em %1 quadros").arg(compasso)));

    // As notas no teclado do teste, uma em cada tempo, nunca antes do som que cai nele
    // (o relógio de quadros do servidor é o mesmo); sob carga podem atrasar um pouco.
    const qint64 periodo = qint64(receptorMidi.periodo());
    QList<int> tempos;
    std::vector<qint64> atrasos;
    for (int i = eventosAntes; i < receptorMidi.quantidade(); ++i) {
        const ClienteJackMidi::Evento& e = receptorMidi.evento(i);
        if ((e.bytes[0] & 0xF0) != 0x90 || e.bytes[2] == 0)
            continue;
        QCOMPARE(int(e.bytes[0] & 0x0F), 0);
        const int tempo = int(e.bytes[1]) - notaBaseMidi;
        tempos.append(tempo);
        const qint64 atraso = qint64(e.quadro) - (somServidor + tempo * taxaJack / 2);
        atrasos.push_back(atraso);
        QVERIFY2(atraso >= -periodo,
                 qPrintable(QStringLiteral("tempo %1: %2 quadros antes do som").arg(tempo).arg(-atraso)));
    }
    QList<int> esperados;
    for (int tempo = 0; tempo < temposMidi; ++tempo)
        esperados.append(tempo);
    QCOMPARE(tempos, esperados);
    std::sort(atrasos.begin(), atrasos.end());
    qInfo("Note On − som: de %lld a %lld quadros, período %lld", atrasos.front(), atrasos.back(), periodo);
    QVERIFY2(atrasos.at(atrasos.size() / 2) <= 8 * periodo, qPrintable(QString::number(atrasos.at(atrasos.size() / 2))));

    // O vídeo segue dentro da sua deriva.
    QVERIFY2(!derivas.empty(), "o vídeo não foi medido");
    std::sort(derivas.begin(), derivas.end());
    const qint64 mediana = derivas.at(derivas.size() / 2);
    qInfo("vídeo − tempo audível: de %lld a %lld ms, mediana %lld", derivas.front(), derivas.back(), mediana);
    QVERIFY2(std::abs(mediana) <= JanelaVideo::derivaMaximaMs, qPrintable(QString::number(mediana)));

    // O passo de compasso: no quadro em que a Guitarra salta um compasso, ela cai no
    // começo do compasso seguinte e fica nele um compasso inteiro.
    const int bloco = taxaJack / 20; // 11 ciclos de 220 Hz
    const int blocosPorCompasso = int(segundosCompasso * taxaJack) / bloco;
    std::vector<double> niveis;
    for (qint64 q = som; q + bloco <= qint64(x[0].size()); q += bloco)
        niveis.push_back(nivel(x[0].data() + q, bloco));
    int salto = -1;
    for (int k = 0; k < int(niveis.size()) && salto < 0; ++k)
        if (std::abs(niveis[std::size_t(k)] - nivelGuitarra(k / blocosPorCompasso)) > degrauGuitarra / 2)
            salto = k;
    QVERIFY2(salto > 0, "a Guitarra não saltou");
    QVERIFY2(som + qint64(salto) * bloco >= quadroDoPasso - taxaJack / 10,
             qPrintable(QStringLiteral("salto no bloco %1 antes do clique").arg(salto)));
    const int compassoAntes = (salto - 1) / blocosPorCompasso;
    const double destino = nivelGuitarra(compassoAntes + 1);
    const double depoisDoSalto = niveis.at(std::size_t(salto + 1));
    QVERIFY2(std::abs(depoisDoSalto - destino) < degrauGuitarra / 3,
             qPrintable(QStringLiteral("depois do salto %1, esperado %2").arg(depoisDoSalto).arg(destino)));
    int proximo = salto + 2;
    while (proximo < int(niveis.size()) && niveis[std::size_t(proximo)] < destino + degrauGuitarra / 2)
        ++proximo;
    QVERIFY2(proximo < int(niveis.size()), "a gravação acabou antes do compasso seguinte ao salto");
    QVERIFY2(std::abs(proximo - salto - blocosPorCompasso) <= 1,
             qPrintable(QStringLiteral("o compasso do salto durou %1 blocos").arg(proximo - salto)));

    // A terceira música: +2 com formantes na Voz, 0,9x (o click a 108) e o compasso 3.
    Gravacao lenta;
    tocar(QStringLiteral("Abertura lenta"), 5, lenta);
    if (QTest::currentTestFailed())
        return;
    const qint64 somLenta = inicioSom(lenta[2], 0.01f);
    QVERIFY(somLenta >= 0);
    const double subida = std::pow(2.0, 2.0 / 12.0);
    {
        const float* t = lenta[2].data() + somLenta + taxaJack / 2;
        QVERIFY(std::abs(analise::frequenciaPico(t, taxaJack / 10, taxaJack, 440.0 * subida, 0.1) / (440.0 * subida) - 1)
                < 0.01);
        const float* g = lenta[0].data() + somLenta + taxaJack / 2;
        QVERIFY(std::abs(analise::frequenciaPico(g, taxaJack / 10, taxaJack, 220.0 * subida, 0.1) / (220.0 * subida) - 1)
                < 0.01);
        const double medido = nivel(g, taxaJack / 10);
        qInfo("Guitarra no compasso 3 a 0,9x: %.4f, esperado %.4f", medido, nivelGuitarra(2));
        QVERIFY2(std::abs(medido - nivelGuitarra(2)) < degrauGuitarra / 2, qPrintable(QString::number(medido)));
    }
    const double tempoLento = 60.0 / 108.0 * taxaJack;
    for (const qint64 compasso : compassosDoClique(lenta[6], somLenta, tempoLento, 8))
        // Cada clique cai no quadro inteiro mais perto do seu tempo: ±1 em cada ponta.
        QVERIFY2(std::abs(double(compasso) - 4 * tempoLento) <= 3.0,
                 qPrintable(QStringLiteral("um compasso de cliques a 0,9x em %1 quadros").arg(compasso)));

    // A segunda, a que vai no pacote.
    tocar(QStringLiteral("Balada"), 4, gravacaoBalada);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(comecoDoSom(gravacaoBalada) >= 0);

    // Parado, nada sai.
    GravadorJack silencio(canaisJack, taxaJack);
    QVERIFY(silencio.ligar(nomeClienteSaida()));
    silencio.iniciar();
    QTRY_VERIFY_WITH_TIMEOUT(silencio.quadrosGravados() >= taxaJack / 2, 5000);
    silencio.parar();
    for (int c = 0; c < canaisJack; ++c)
        for (qint64 q = 0; q < silencio.quadrosGravados(); ++q)
            QVERIFY2(silencio.amostra(c, q) == 0.0f, qPrintable(QStringLiteral("som depois do Stop na saída %1").arg(c + 1)));
}

void TstShowCompleto::salvarFecharEReabrir()
{
    caminhoProjeto = artefatos->filePath(QStringLiteral("show.cvdl"));
    caixas.salvar = caminhoProjeto;
    QAction* salvarComo = acaoDaBarra(janela.get(), QStringLiteral("Arquivo"), QStringLiteral("Salvar como..."));
    QVERIFY(salvarComo);
    salvarComo->trigger();
    QCOMPARE(caixas.dialogosSalvar, 1);
    QVERIFY2(caixas.avisos.isEmpty(), caixas.avisos.isEmpty() ? "" : qPrintable(caixas.avisos.constFirst().texto));
    QVERIFY(QFileInfo::exists(caminhoProjeto));
    QVERIFY(janela->windowTitle().startsWith(QStringLiteral("show")));

    // Uma mudança depois de salvar: o × da janela pergunta, e Salvar grava antes de fechar.
    PainelMixers* mixer = janela->painelTracks->painelMixers();
    const int teclado = colunaDaTrack(QStringLiteral("Teclado"));
    QTest::mouseClick(mixer->coluna(teclado)->findChild<QToolButton*>(QStringLiteral("btnMute")), Qt::LeftButton);
    QTRY_VERIFY(janela->windowTitle().contains(QLatin1Char('*')));
    const QStringList antes = retrato();
    caixas.respostas = {RespostaAlteracoes::Salvar};
    auto* fechar = janela->findChild<QToolButton*>(QStringLiteral("btnFechar"));
    QVERIFY(fechar);
    QTest::mouseClick(fechar, Qt::LeftButton);
    QCOMPARE(caixas.perguntas, 1);
    QTRY_VERIFY(!janela->isVisible());
    janela.reset();

    // De novo, com o caminho do projeto como o programa o recebe na linha de comando.
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).sync();
    montarJanela();
    QTimer::singleShot(0, janela.get(), [this] { janela->abrirProjeto(caminhoProjeto); });
    QTRY_VERIFY_WITH_TIMEOUT(musicas->rowCount() == 3, 10000);
    QCoreApplication::processEvents();
    QVERIFY(caixas.avisos.isEmpty());
    QCOMPARE(retrato(), antes);
    QVERIFY(!janela->windowTitle().contains(QLatin1Char('*')));
    fotografar(QStringLiteral("4-reaberto"));

    // Com o Teclado de volta, toca como tocou: a mesma gravação, amostra por amostra.
    if (!janela->saidaAsio) {
        QTest::mouseClick(botaoAsio(janela.get()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(janela->saidaAsio, 30000);
    }
    // O arquivo guarda as colunas na ordem em que se veem: o índice da coluna mudou.
    ColunaMixerTrack* canalTeclado = janela->painelTracks->painelMixers()->coluna(colunaDaTrack(QStringLiteral("Teclado")));
    QVERIFY(canalTeclado && canalTeclado->mute());
    QTest::mouseClick(canalTeclado->findChild<QToolButton*>(QStringLiteral("btnMute")), Qt::LeftButton);
    QVERIFY(!canalTeclado->mute());
    Gravacao agora;
    tocar(QStringLiteral("Abertura"), 5, agora);
    if (QTest::currentTestFailed())
        return;
    compararGravacoes(gravacaoAbertura, agora, 3.5);
}

void TstShowCompleto::exportarEImportar()
{
    // A segunda música, completa, pelo menu do set list.
    const int balada = linhaDaMusica(QStringLiteral("Balada"));
    QVERIFY(balada >= 0);
    QMap<QString, QByteArray> clipes; // track → conteúdo do arquivo do clipe
    for (int coluna = 0; coluna < tracks->columnCount(); ++coluna)
        if (const QString arquivo = PapeisClipe::lerCaminho(tracks->item(balada, coluna)); !arquivo.isEmpty()) {
            QFile leitura(arquivo);
            QVERIFY(leitura.open(QIODevice::ReadOnly));
            clipes.insert(tracks->horizontalHeaderItem(coluna)->text(), leitura.readAll());
        }
    QCOMPARE(clipes.keys(), (QStringList{QStringLiteral("Baixo"), QStringLiteral("Voz")}));
    QMap<QString, QString> canais; // track → canal do mixer
    for (const QString& nome : clipes.keys())
        canais.insert(nome, linhaCanal(colunaDaTrack(nome)));
    caminhoPacote = artefatos->filePath(QStringLiteral("balada.cvdlm"));
    GravadorStatus status(janela->statusBar());
    escolherNoMenuMusicas(balada, QStringLiteral("Exportar música..."));
    QVERIFY2(caixas.avisosPacotes.isEmpty(),
             caixas.avisosPacotes.isEmpty() ? "" : qPrintable(caixas.avisosPacotes.constFirst().texto));
    QVERIFY(QFileInfo::exists(caminhoPacote));
    QCOMPARE(status.mensagens().constLast().texto, QStringLiteral("Música exportada: ") + caminhoPacote);

    // Num projeto novo, pelo menu "Arquivo", sem guardar o que mudou depois de reabrir:
    // a música volta com os stems do pacote.
    caixas.respostas = {RespostaAlteracoes::Descartar};
    acaoDaBarra(janela.get(), QStringLiteral("Arquivo"), QStringLiteral("Novo Projeto"))->trigger();
    QCOMPARE(musicas->rowCount(), 1);
    QAction* importar =
        acaoDaBarra(janela.get(), QStringLiteral("Arquivo"), QStringLiteral("Importar música (.cvdlm)..."));
    QVERIFY(importar);
    importar->trigger();
    QVERIFY(!destinosImportacao.isEmpty());
    QVERIFY2(caixas.avisosPacotes.isEmpty(),
             caixas.avisosPacotes.isEmpty() ? "" : qPrintable(caixas.avisosPacotes.constFirst().texto));
    const int importada = linhaDaMusica(QStringLiteral("Balada"));
    QVERIFY(importada >= 0);
    QCOMPARE(musicas->item(importada, 2)->text(), QString::number(bpmStems));
    QMap<QString, QByteArray> importados;
    for (int coluna = 0; coluna < tracks->columnCount(); ++coluna)
        if (const QString arquivo = PapeisClipe::lerCaminho(tracks->item(importada, coluna)); !arquivo.isEmpty()) {
            QVERIFY2(arquivo.startsWith(artefatos->filePath(QStringLiteral("importada"))), qPrintable(arquivo));
            QFile leitura(arquivo);
            QVERIFY2(leitura.open(QIODevice::ReadOnly), qPrintable(arquivo));
            importados.insert(tracks->horizontalHeaderItem(coluna)->text(), leitura.readAll());
        }
    QCOMPARE(importados.keys(), clipes.keys());
    QVERIFY(importados == clipes);
    for (auto it = canais.cbegin(); it != canais.cend(); ++it)
        QCOMPARE(linhaCanal(colunaDaTrack(it.key())), it.value());
    fotografar(QStringLiteral("5-importada"));

    // O metrônomo do projeto novo volta ao seu par pelo combo; a música toca como tocou.
    escolherNoCombo(janela->painelMusicas->canalMetronomo()->findChild<QComboBox*>(QStringLiteral("comboSaida")),
                    QStringLiteral("stereo:6"));
    Gravacao agora;
    tocar(QStringLiteral("Balada"), 4, agora);
    if (QTest::currentTestFailed())
        return;
    compararGravacoes(gravacaoBalada, agora, 3.0);
}

int main(int argc, char* argv[])
{
    // Uma tela de 1920x1080 (as fotos da janela vão até esse tamanho) e o nome do
    // cliente de áudio que o servidor dos testes conhece.
    QTemporaryDir pasta;
    if (!pasta.isValid() || !usarTelasOffscreen(pasta.path(), {{QStringLiteral("palco"), QRect(0, 0, 1920, 1080)}}))
        return 1;
    definirNomeClienteSaida();
    QApplication aplicativo(argc, argv);
    // O fim da primeira janela não encerra o teste: a segunda vem logo depois.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TstShowCompleto teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_show_completo.moc"
