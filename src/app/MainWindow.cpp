// Construção da janela principal: a ordem dos passos é a ordem de dependência (a
// thread de reprodução antes de qualquer chamada a ela, os menus antes da barra de
// transporte, as tabelas antes do que as observa) e as ligações seguem essa mesma
// ordem, cada uma com o que faz. Quem acrescentar uma ligação a põe no passo do
// emissor, na posição em que ele é criado.
#include "app/MainWindow.h"

#include "app/GeometriaJanela.h"
#include "app/IndicadorRedimensionamento.h"
#include "audio/CacheAudio.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/ConfiguracaoAudio.h"
#include "audio/DispositivoAsio.h"
#include "midi/SaidasMidi.h"
#include "midi/controle/ControleMidi.h"
#include "panels/explorer/Explorer.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/IconeAplicativo.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/tracks/EdicaoClipe.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/transport/BarraTransporte.h"
#include "project/InicioTabelas.h"
#include "sharing/JanelaPartitura.h"
#include "sharing/JanelaVideo.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , informar([](QWidget* pai, const QString& titulo, const QString& texto) {
        QMessageBox::information(pai, titulo, texto, QMessageBox::Ok);
    })
{
    montarThreadAudio();
    cacheAudio = new CacheAudio(this);
    enumerarDispositivosAsio();
    montarMoldura();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralCorvandale"));
    setCentralWidget(central);
    auto* layoutCentral = new QVBoxLayout(central);
    layoutCentral->setContentsMargins(0, 0, 0, 0);
    layoutCentral->setSpacing(0);
    montarBarraSuperior();
    // Os menus criam no meio o controle MIDI e o compartilhamento, que a barra de
    // transporte e os painéis já encontram prontos.
    montarMenuConfiguracao();
    montarMenuAjuda();
    completarBarraSuperior(layoutCentral);
    montarBarraTransporte(layoutCentral);
    montarPaineis(layoutCentral);

    QTableWidget* musicas = tabelaMusicas();
    QTableWidget* tracks = tabelaTracks();
    // Os painéis sempre criam as duas; sem elas a janela abre sem Play nem "Arquivo".
    if (musicas && tracks) {
        ligarTabelas(musicas, tracks);
        selecionarInicioTabelas(musicas, tracks);
    }

    // A linha de base, antes da detecção de mudanças: montar a janela não marca o
    // projeto como alterado. Sem mapeamentos nela, os que o controle MIDI trouxe das
    // configurações antigas contam como mudança, para irem ao próximo arquivo salvo.
    estadoSalvo = estadoProjetoAtual();
    estadoSalvo.insert(QStringLiteral("midi"), QJsonArray());

    timerTitulo = new QTimer(this);
    timerTitulo->setSingleShot(true);
    timerTitulo->setInterval(150);
    connect(timerTitulo, &QTimer::timeout, this, &MainWindow::atualizarTitulo);
    ligarDeteccaoAlteracoes(musicas, tracks);

    atualizarTitulo();
    restaurarGeometria(this);

    // A verificação de arquivos ausentes entra aqui, por último: filha da janela,
    // com o grid, o explorer e o botão "btnArquivosAusentes".
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    pararReproducao(true);
    fecharAsio();
    delete janelaVideo;
    janelaVideo = nullptr;
    delete janelaPartitura;
    janelaPartitura = nullptr;
    delete cacheAudio;
    cacheAudio = nullptr;
    // Sem limite: a reprodução já parou, então o laço da thread responde.
    threadAudio->quit();
    threadAudio->wait();
    // A base apaga os filhos depois deste corpo, e eles ainda avisam a própria limpeza
    // (os modelos das tabelas reiniciam): nada disso pode chegar a esta janela desfeita.
    for (QObject* filho : findChildren<QObject*>())
        disconnect(filho, nullptr, this, nullptr);
}

void MainWindow::montarThreadAudio()
{
    threadAudio = new QThread(this);
    threadAudio->setObjectName(QStringLiteral("reproducaoAudio"));
    contextoAudio = new QObject;
    contextoAudio->moveToThread(threadAudio);
    // O contexto morre na própria thread, quando ela termina.
    connect(threadAudio, &QThread::finished, contextoAudio, &QObject::deleteLater);
    threadAudio->start(QThread::HighPriority);
}

void MainWindow::enumerarDispositivosAsio()
{
    // O PortAudio do ASIO só é usado na thread de reprodução.
    QList<DispositivoAsio> dispositivos;
    executarBloqueando(contextoAudio, [&dispositivos] { dispositivos = listarDispositivosAsio(nullptr); });
    ConfiguracaoAudio::instancia()->definirDispositivos(dispositivos, true);
}

void MainWindow::montarMoldura()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Corvandale"));
    setObjectName(QStringLiteral("janelaPrincipalCorvandale"));
    // A margem mostra o fundo da própria janela: é a borda fina.
    setContentsMargins(2, 2, 2, 2);
    setWindowIcon(iconeAplicativo());
    resize(1400, 850);
    statusBar()->clearMessage();
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addPermanentWidget(new IndicadorRedimensionamento(statusBar()), 0);
    QFile folha(QStringLiteral(":/styles/mainWindow.qss"));
    if (folha.open(QIODevice::ReadOnly | QIODevice::Text))
        setStyleSheet(QString::fromUtf8(folha.readAll()));
}

void MainWindow::montarBarraTransporte(QVBoxLayout* layoutCentral)
{
    barraTransporte = new BarraTransporte(centralWidget());
    barraTransporte->setMinimumWidth(0);
    barraTransporte->setMaximumWidth(16777215);
    barraTransporte->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    SaidasMidi* saidasMidi = SaidasMidi::instancia();
    // BPM da barra para o clock MIDI, e já o BPM mostrado no início.
    connect(barraTransporte, &BarraTransporte::bpmAlterado, saidasMidi, &SaidasMidi::definirAndamento);
    saidasMidi->definirAndamento(barraTransporte->bpm());
    // Avisos das saídas MIDI e do clock na barra de status.
    connect(saidasMidi, &SaidasMidi::aviso, this,
            [this](const QString& mensagem) { statusBar()->showMessage(mensagem, 10000); });
    // Botão ON/OFF do ASIO (e a reativação depois do diálogo de áudio).
    connect(barraTransporte, &BarraTransporte::ativacaoAsioSolicitada, this, &MainWindow::alternarAsio);
    // Mensagem MIDI chegando acende o ícone do botão MIDI.
    connect(controleMidi, &ControleMidi::mensagemRecebida, barraTransporte, &BarraTransporte::sinalizarMensagemMidi);
    // Play e Stop do controlador viram os da barra: chegam a tudo que um clique chega.
    connect(controleMidi, &ControleMidi::playSolicitado, barraTransporte, &BarraTransporte::playPressed);
    connect(controleMidi, &ControleMidi::stopSolicitado, barraTransporte, &BarraTransporte::stopPressed);
    // Botão MIDI da barra liga e desliga o aprendizado.
    connect(barraTransporte, &BarraTransporte::modoMidiAlterado, controleMidi, &ControleMidi::definirAprendizado);
    // Instruções do aprendizado ficam na barra de status até a próxima mensagem.
    connect(controleMidi, &ControleMidi::mensagemAprendizado, this,
            [this](const QString& mensagem) { statusBar()->showMessage(mensagem); });

    criarVigiaAsio();
    // Instalado depois do filtro do aprendizado MIDI, roda antes dele: as teclas do
    // transporte e a roda sobre os faders valem também no aprendizado.
    qApp->installEventFilter(this);
    layoutCentral->addWidget(barraTransporte);
}

void MainWindow::montarPaineis(QVBoxLayout* layoutCentral)
{
    auto* conteudo = new QWidget(centralWidget());
    auto* layoutConteudo = new QHBoxLayout(conteudo);
    layoutConteudo->setObjectName(QStringLiteral("layoutConteudo"));
    layoutConteudo->setContentsMargins(0, 0, 0, 0);
    layoutConteudo->setSpacing(0);

    auto* divisor = new QSplitter(Qt::Horizontal, conteudo);
    divisor->setObjectName(QStringLiteral("divisorPaineis"));
    divisor->setHandleWidth(5);
    divisor->setChildrenCollapsible(false);
    divisor->setOpaqueResize(true);
    divisor->setStyleSheet(QStringLiteral("QSplitter#divisorPaineis::handle { background: #252525; }"
                                          "QSplitter#divisorPaineis::handle:hover { background: #55d6a0; }"));
    explorer = new Explorer(divisor);
    painelTracks = new PainelTracks(divisor);
    painelTracks->setMinimumWidth(120);
    painelMusicas = new PainelMusicas(divisor);
    divisor->addWidget(explorer);
    divisor->addWidget(painelTracks);
    divisor->addWidget(painelMusicas);
    divisor->setStretchFactor(0, 0);
    divisor->setStretchFactor(1, 1);
    divisor->setStretchFactor(2, 0);
    divisor->setSizes({330, 690, 380});
    layoutConteudo->addWidget(divisor);

    PainelMixers* mixer = painelTracks->painelMixers();
    // Solo do metrônomo: a barra pede ao mixer, e o mixer responde à barra.
    connect(barraTransporte, &BarraTransporte::soloMetronomoSolicitado, mixer, &PainelMixers::definirSoloMetronomo);
    connect(mixer, &PainelMixers::soloMetronomoAlterado, barraTransporte, &BarraTransporte::definirSoloMetronomo);
    // Aqui entram, nesta ordem: o solo do metrônomo para a janela de vídeo e a busca de música.
    // Botões de vídeo e partitura do set list disparam as próprias ações do menu.
    connect(painelMusicas, &PainelMusicas::exibirVideoPressed, acaoExibirVideo, &QAction::trigger);
    connect(painelMusicas, &PainelMusicas::exibirPartituraPressed, acaoExibirPartitura, &QAction::trigger);
    // Aqui entra a ação "Exibir Partitura" abrindo a janela da partitura.
    // Botão do explorer mostra ou esconde o painel.
    connect(barraTransporte, &BarraTransporte::explorerToggleRequested, explorer, &QWidget::setVisible);
    // Aqui entra a rolagem da partitura pelos botões do set list.

    layoutCentral->addWidget(conteudo, 1);
}

QTableWidget* MainWindow::tabelaMusicas() const
{
    return findChild<QTableWidget*>(QStringLiteral("tabelaMusicas"));
}

QTableWidget* MainWindow::tabelaTracks() const
{
    return findChild<QTableWidget*>(QStringLiteral("tabelaTracks"));
}

void MainWindow::ligarTabelas(QTableWidget* musicas, QTableWidget* tracks)
{
    for (QTableWidget* tabela : {musicas, tracks})
        tabela->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tracks->setMouseTracking(true);
    tracks->viewport()->setMouseTracking(true);

    // Aqui entram o standby do vídeo (cabeçalhos, colunas removidas, modelo refeito), o
    // clique duplo numa célula e o silenciamento da coluna de vídeo.

    timerCache = new QTimer(this);
    timerCache->setSingleShot(true);
    timerCache->setInterval(2000);
    // Aqui entra o disparo do timer do cache: manter só a seleção, já decodificando.
    // Outra música selecionada: o cache é refeito 2000 ms depois da última troca.
    connect(musicas, &QTableWidget::currentCellChanged, this,
            [this](int linha, int, int linhaAnterior, int) {
                if (linha != linhaAnterior)
                    timerCache->start();
            });
    // Clipe mudado na música selecionada também refaz o cache.
    connect(tracks, &QTableWidget::itemChanged, this, [this, musicas](QTableWidgetItem* item) {
        if (item && item->row() == musicas->currentRow())
            timerCache->start();
    });
    // Aqui entra a configuração de áudio aplicada chegando à execução.
    // O cache fica só com a primeira música cerca de 2000 ms depois do início.
    timerCache->start();
    // Aqui entram a exportação e a importação de uma música pelo set list.

    timerPassos = new QTimer(this);
    timerPassos->setTimerType(Qt::PreciseTimer);
    timerPassos->setInterval(16);
    // Aqui entram os passos do set list: o timer, o clique na tabela, o modelo refeito e
    // os pedidos de próxima e anterior do controle MIDI e dos botões do set list.

    // Linha arrastada no set list: a mesma linha se move no grid.
    connect(musicas->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int logica, int, int novaVisual) { moverLinhaGrid(logica, novaVisual); });

    timerSalto = new QTimer(this);
    timerSalto->setSingleShot(true);
    timerSalto->setInterval(100);
    // Aqui entram o salto pendente, os passos de compasso e de tempo da barra, o Play
    // no compasso, o Play e o Stop.

    // As duas tabelas rolam juntas na vertical.
    connect(musicas->verticalScrollBar(), &QScrollBar::valueChanged, tracks->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(tracks->verticalScrollBar(), &QScrollBar::valueChanged, musicas->verticalScrollBar(),
            &QScrollBar::setValue);
    // Música nova, duplicada ou excluída no set list: o grid segue.
    connect(painelMusicas, &PainelMusicas::musicaAdicionada, this, &MainWindow::inserirLinhaGrid);
    connect(painelMusicas, &PainelMusicas::musicaDuplicada, this, &MainWindow::duplicarLinhaGrid);
    connect(painelMusicas, &PainelMusicas::musicaExcluida, this, &MainWindow::removerLinhaGrid);
    // Passar o mouse sobre um clipe mostra o caminho do arquivo.
    connect(tracks, &QTableWidget::itemEntered, this, &MainWindow::mostrarCaminhoClipe);
    // Aqui entram o arquivo e a pasta ativados no explorer.

    montarMenuArquivo();
}

void MainWindow::ligarDeteccaoAlteracoes(QTableWidget* musicas, QTableWidget* tracks)
{
    // Qualquer mudança das tabelas, da ordem dos cabeçalhos, dos mapeamentos MIDI ou
    // do mixer agenda o título (e com ele a marca de não salvo).
    for (QTableWidget* tabela : {musicas, tracks}) {
        if (!tabela)
            continue;
        const QAbstractItemModel* modelo = tabela->model();
        connect(modelo, &QAbstractItemModel::dataChanged, this, &MainWindow::agendarAtualizacaoTitulo);
        connect(modelo, &QAbstractItemModel::headerDataChanged, this, &MainWindow::agendarAtualizacaoTitulo);
        connect(modelo, &QAbstractItemModel::rowsInserted, this, &MainWindow::agendarAtualizacaoTitulo);
        connect(modelo, &QAbstractItemModel::rowsRemoved, this, &MainWindow::agendarAtualizacaoTitulo);
        connect(modelo, &QAbstractItemModel::columnsInserted, this, &MainWindow::agendarAtualizacaoTitulo);
        connect(modelo, &QAbstractItemModel::columnsRemoved, this, &MainWindow::agendarAtualizacaoTitulo);
        connect(modelo, &QAbstractItemModel::modelReset, this, &MainWindow::agendarAtualizacaoTitulo);
    }
    for (QTableWidget* tabela : {musicas, tracks})
        if (tabela)
            for (const QHeaderView* cabecalho : {tabela->horizontalHeader(), tabela->verticalHeader()})
                connect(cabecalho, &QHeaderView::sectionMoved, this, &MainWindow::agendarAtualizacaoTitulo);
    if (const auto* controle = findChild<ControleMidi*>())
        connect(controle, &ControleMidi::atualizada, this, &MainWindow::agendarAtualizacaoTitulo);
    if (const auto* mixer = findChild<PainelMixers*>()) {
        connect(mixer, &PainelMixers::volumeTrackAlterado, this, &MainWindow::agendarAtualizacaoTitulo);
        connect(mixer, &PainelMixers::panTrackAlterado, this, &MainWindow::agendarAtualizacaoTitulo);
        connect(mixer, &PainelMixers::silenciamentoTrackAlterado, this, &MainWindow::agendarAtualizacaoTitulo);
        connect(mixer, &PainelMixers::rotaTrackAlterada, this, &MainWindow::agendarAtualizacaoTitulo);
    }
}

void MainWindow::agendarAtualizacaoTitulo()
{
    // Não reinicia um timer que já corre: a primeira mudança marca a hora.
    if (timerTitulo && !timerTitulo->isActive())
        timerTitulo->start();
}

void MainWindow::inserirLinhaGrid(int linha)
{
    QTableWidget* tracks = tabelaTracks();
    if (!tracks || linha < 0 || linha > tracks->rowCount())
        return;
    QScrollBar* horizontal = tracks->horizontalScrollBar();
    const int rolagem = horizontal->value();
    const int colunaAtual = tracks->currentColumn();
    tracks->insertRow(linha);
    for (int coluna = 0; coluna < tracks->columnCount(); ++coluna)
        tracks->setItem(linha, coluna, novoItemCelula());
    tracks->setCurrentCell(linha, std::max(0, colunaAtual));
    horizontal->setValue(rolagem);
}

void MainWindow::duplicarLinhaGrid(int origem, int destino)
{
    // O set list já anunciou a linha nova, então as duas existem no grid.
    QTableWidget* tracks = tabelaTracks();
    if (!tracks || origem < 0 || destino < 0 || origem >= tracks->rowCount() || destino >= tracks->rowCount())
        return;
    for (int coluna = 0; coluna < tracks->columnCount(); ++coluna)
        if (const QTableWidgetItem* clipe = tracks->item(origem, coluna))
            tracks->setItem(destino, coluna, clipe->clone());
    tracks->setRowHeight(destino, tracks->rowHeight(origem));
}

void MainWindow::removerLinhaGrid(int linha)
{
    QTableWidget* tracks = tabelaTracks();
    if (tracks && linha >= 0 && linha < tracks->rowCount())
        tracks->removeRow(linha);
}

void MainWindow::moverLinhaGrid(int logica, int novaVisual)
{
    // As linhas casam pelo índice lógico: o grid repete o que o set list fez.
    QTableWidget* musicas = tabelaMusicas();
    QTableWidget* tracks = tabelaTracks();
    if (!musicas || !tracks || musicas->rowCount() != tracks->rowCount())
        return;
    QHeaderView* vertical = tracks->verticalHeader();
    const int atual = vertical->visualIndex(logica);
    if (atual >= 0 && novaVisual >= 0 && novaVisual < vertical->count() && novaVisual != atual)
        vertical->moveSection(atual, novaVisual);
}

void MainWindow::mostrarCaminhoClipe(const QTableWidgetItem* item)
{
    const QString caminho = item ? item->data(Qt::UserRole).toString() : QString();
    if (caminho.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(caminho);
}
