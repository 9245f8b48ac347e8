// Um show inteiro na janela principal de verdade, montada como o programa a monta
// (offscreen, configurações e pastas só do teste, o servidor JACK dos testes) e
// guiada só pelos widgets, atalhos e menus: projeto novo, pasta-base no explorer,
// stems de uma pasta enchendo uma música pelo nome, arquivos ativados em células,
// uma música duplicada com transpose, formantes, andamento e compasso inicial. As
// caixas que prenderiam num exec() são as trocáveis do próprio programa. As fotos
// da janela em 1366x768 e 1920x1080 ficam na pasta de artefatos para serem vistas.
#include "AjudaJanela.h"
#include "DialogosGravados.h"
#include "GravadorStatus.h"
#include "audio/AnaliseSinal.h"
#include "audio/GravadorJack.h"
#include "audio/WavTeste.h"

#include "app/InicioAplicativo.h"
#include "audio/ConfiguracaoAudio.h"
#include "app/MainWindow.h"
#include "panels/explorer/ArvoreExplorer.h"
#include "panels/explorer/Explorer.h"
#include "project/ImportacaoMusica.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/tracks/PainelTracks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int taxaStems = 44100;
constexpr double segundosStems = 30.0;

// Os oito stems: nome da track, frequência e extensão do arquivo.
struct Stem {
    const char* nome;
    double frequencia;
    bool mp3;
};
constexpr Stem stems[] = {{"Bateria", 110.0, false}, {"Baixo", 165.0, false},  {"Guitarra", 220.0, false},
                          {"Teclado", 330.0, false}, {"Voz", 440.0, false},    {"Coro", 550.0, true},
                          {"Percussao", 660.0, false}, {"Synth", 880.0, true}};
constexpr int quantidadeStems = int(std::size(stems));
constexpr int bpmStems = 120;

QString nomeArquivoStem(const Stem& stem)
{
    return QStringLiteral("%1 %2bpm.%3")
        .arg(QLatin1String(stem.nome))
        .arg(bpmStems)
        .arg(stem.mp3 ? QStringLiteral("mp3") : QStringLiteral("wav"));
}

QAction* acaoDoMenu(QMenu* menu, const QString& texto)
{
    for (QAction* acao : menu->actions())
        if (acao->text() == texto)
            return acao;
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
    int colunaDaTrack(const QString& nome) const;
    int linhaDaMusica(const QString& nome) const;

    std::unique_ptr<QTemporaryDir> artefatos;
    QString pastaMidia;
    QString pastaStems;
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
                                                [f = stem.frequencia](qint64 q, int) {
                                                    return 0.25 * std::sin(2.0 * M_PI * f * double(q) / taxaStems);
                                                }));
        if (stem.mp3) {
            QProcess lame;
            lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"),
                                                wav, destino});
            QVERIFY2(lame.waitForFinished(60000) && lame.exitCode() == 0, "lame não gerou o MP3");
        }
    }

    QSettings configuracao(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
    configuracao.clear();
    configuracao.sync();
    // A interface já configurada pelo usuário: as oito saídas do servidor dos testes,
    // seis mono e o par 7/8.
    ConfiguracaoAudio::instancia()->salvar(parametros(QStringLiteral("system"), {6}, {0, 1, 2, 3, 4, 5}));
    montarJanela();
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
    PainelMixers* mixer = janela->painelTracks->painelMixers();
    for (int visual = 0; visual < tracks->columnCount(); ++visual) {
        const int coluna = tracks->horizontalHeader()->logicalIndex(visual);
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(coluna);
        const ColunaMixerTrack* canal = mixer->coluna(coluna);
        linhas << QStringList{cabecalho->text(),
                              PapeisCabecalhoTrack::lerGrupoPai(cabecalho).isEmpty() ? QString() : QStringLiteral("membro"),
                              PapeisCabecalhoTrack::lerPreservarFormantes(cabecalho) ? QStringLiteral("formantes")
                                                                                      : QString(),
                              canal ? canal->rota() : QStringLiteral("sem canal"),
                              canal ? QString::number(canal->volume()) : QString(),
                              canal ? QString::number(canal->pan()) : QString(),
                              canal && canal->mute() ? QStringLiteral("M") : QString(),
                              canal && canal->solo() ? QStringLiteral("S") : QString()}
                      .join(QLatin1Char('|'));
    }
    linhas << janela->painelMusicas->canalMetronomo()->rota();
    return linhas;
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
    fotografar(QStringLiteral("1b-set-list"));
}

void TstShowCompleto::mixarERotear()
{
    PainelMixers* mixer = janela->painelTracks->painelMixers();
    QCOMPARE(mixer->quantidadeColunas(), quantidadeStems);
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

void TstShowCompleto::tocarEParar()
{
    constexpr int taxaJack = 48000;
    constexpr int canaisJack = 8;
    // O ASIO pelo botão ON/OFF da barra.
    QToolButton* asio = botaoAsio(janela.get());
    QVERIFY(asio);
    QTest::mouseClick(asio, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(janela->saidaAsio, 30000);

    const int abertura = linhaDaMusica(QStringLiteral("Abertura"));
    clicarCelula(musicas, abertura, 0);
    GravadorJack gravador(canaisJack, 8 * taxaJack);
    QVERIFY(gravador.valido());
    QVERIFY(gravador.ligar(nomeClienteSaida()));
    auto* play = janela->findChild<QToolButton*>(QStringLiteral("btnPlay"));
    auto* stop = janela->findChild<QToolButton*>(QStringLiteral("btnStop"));
    QVERIFY(play && stop);
    gravador.iniciar();
    QTest::mouseClick(play, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(janela->emPlay, 10000);
    QTest::qWait(4000);
    fotografar(QStringLiteral("3-tocando"));
    gravador.parar();
    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!janela->emPlay, 10000);

    const qint64 quadros = gravador.quadrosGravados();
    QVERIFY(quadros > 3 * taxaJack);
    const auto canal = [&](int c) {
        std::vector<float> x(static_cast<std::size_t>(quadros));
        for (qint64 q = 0; q < quadros; ++q)
            x[std::size_t(q)] = gravador.amostra(c, q);
        return x;
    };
    const auto pico = [](const std::vector<float>& x) {
        float maior = 0;
        for (const float v : x)
            maior = std::max(maior, std::abs(v));
        return maior;
    };
    // Com o solo na Voz só ela toca, na mono 3, com os seus 440 Hz e o fader em -2 dB;
    // os outros stems ficam calados e o click segue no seu par 7/8.
    const std::vector<float> voz = canal(2);
    const qint64 inicio = std::find_if(voz.cbegin(), voz.cend(), [](float v) { return std::abs(v) > 0.01f; }) - voz.cbegin();
    QVERIFY2(inicio < quadros - 2 * taxaJack, "a voz não chegou à mono 3");
    const float* trecho = voz.data() + inicio + taxaJack / 2;
    QVERIFY(std::abs(analise::frequenciaPico(trecho, taxaJack, taxaJack, 440.0, 0.05) - 440.0) < 5.0);
    const float picoVoz = pico(voz);
    QVERIFY2(picoVoz > 0.1f && picoVoz < 0.3f, qPrintable(QString::number(picoVoz)));
    for (const int calado : {0, 1, 3, 4, 5})
        QVERIFY2(pico(canal(calado)) < 1e-3f, qPrintable(QStringLiteral("som na saída %1").arg(calado + 1)));
    QVERIFY2(pico(canal(6)) > 0.05f && pico(canal(7)) > 0.05f, "sem click no par 7/8");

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
    caminhoPacote = artefatos->filePath(QStringLiteral("balada.cvdlm"));
    GravadorStatus status(janela->statusBar());
    escolherNoMenuMusicas(balada, QStringLiteral("Exportar música..."));
    QVERIFY2(caixas.avisosPacotes.isEmpty(),
             caixas.avisosPacotes.isEmpty() ? "" : qPrintable(caixas.avisosPacotes.constFirst().texto));
    QVERIFY(QFileInfo::exists(caminhoPacote));
    QCOMPARE(status.mensagens().constLast().texto, QStringLiteral("Música exportada: ") + caminhoPacote);

    // Num projeto novo, pelo menu "Arquivo": a música volta com os stems do pacote.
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
    fotografar(QStringLiteral("5-importada"));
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
