/*
 * Runs a grid where columns are tracks and cells hold clips, with a mixer below that follows the
 * same columns. What a track is (type, group, parent, collapsed state, width) lives in roles of
 * its header item, so a header write is enough to queue normalizarGrupos, which puts names, ids,
 * member positions, visibility and colours back in order. Logical column numbers identify tracks
 * and new ones are appended, while the place on screen comes from moving header sections. Column
 * changes reach the mixer through sincronizarComTabela, either directly or in the deferred
 * ajustarColunas. Clicks, drags, wheel and keys arrive through event filters, shortcuts and
 * callbacks. The flags for pending and running work keep these paths from triggering one another.
 */
#include "panels/tracks/PainelTracks.h"

#include "panels/mixer/PainelMixers.h"
#include "panels/model/ArquivosMidia.h"
#include "panels/model/CoresPainel.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"
#include "panels/tracks/ClipeCopiado.h"
#include "panels/tracks/DelegadoCabecalhoTrack.h"
#include "panels/tracks/DelegadoCorTrack.h"
#include "panels/tracks/EdicaoClipe.h"
#include "panels/tracks/FiltroCliqueForaCabecalho.h"
#include "panels/tracks/GruposTracks.h"
#include "panels/tracks/TabelaTracks.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int colunasIniciais = 4;
constexpr int larguraColunaPadrao = 100;
// Used twice: as the header's minimum section size, and again in ajustarColunas, which raises
// visible columns that ended up narrower.
constexpr int larguraColunaMinima = 60;
constexpr int alturaLinha = 28;

// The filter just narrows what the dialog lists. escolherStandby tests the returned path again
// before storing it.
const QString filtroStandby = QStringLiteral(
    "Imagens e vídeos (*.png *.jpg *.jpeg *.bmp *.webp *.mp4 *.mkv *.mov *.avi *.webm *.m4v);;"
    "Imagens (*.png *.jpg *.jpeg *.bmp *.webp);;Vídeos (*.mp4 *.mkv *.mov *.avi *.webm *.m4v)");

void mostrarAvisoTracks(QWidget* pai, const QString& titulo, const QString& texto)
{
    QMessageBox::information(pai, titulo, texto, QMessageBox::Ok);
}

// No is the default button, so pressing Enter without choosing, or closing with Escape, gives
// false and the caller does nothing.
bool perguntarTracks(QWidget* pai, const QString& titulo, const QString& texto)
{
    return QMessageBox::question(pai, titulo, texto, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// Cancelling gives an invalid QColor, which alterarCorTracks tests before it paints anything.
QColor escolherCorTracks(QWidget* pai, const QColor& inicial, const QString& titulo)
{
    return QColorDialog::getColor(inicial, pai, titulo);
}

QString escolherArquivoTracks(QWidget* pai, const QString& titulo, const QString& inicio, const QString& filtro)
{
    return QFileDialog::getOpenFileName(pai, titulo, inicio, filtro);
}

QAction* abrirMenuTracks(QMenu* menu, const QPoint& global)
{
    return menu->exec(global);
}

// Fills just the empty entries, so a caller can replace one dialog and keep the others. Afterwards
// none of the four is empty, which is why the rest of the class calls them without testing.
DialogosTracks completarDialogos(DialogosTracks dialogos)
{
    if (!dialogos.perguntar)
        dialogos.perguntar = perguntarTracks;
    if (!dialogos.escolherCor)
        dialogos.escolherCor = escolherCorTracks;
    if (!dialogos.escolherArquivo)
        dialogos.escolherArquivo = escolherArquivoTracks;
    if (!dialogos.abrirMenu)
        dialogos.abrirMenu = abrirMenuTracks;
    return dialogos;
}

// Texto do tipo de uma coluna nova pela primeira marca ligada, nesta ordem.
QString tipoDaTrackNova(bool midi, bool partitura, bool cue, bool video)
{
    if (video)
        return textoTipoTrack(TipoTrack::Video);
    if (cue)
        return textoTipoTrack(TipoTrack::Cue);
    if (partitura)
        return textoTipoTrack(TipoTrack::Partitura);
    // With the four flags off the column is audio. That is how the Ctrl+T shortcut and
    // agruparTracksSelecionadas ask for a column.
    return textoTipoTrack(midi ? TipoTrack::Midi : TipoTrack::Audio);
}

// Fundo e texto de um item; cor inválida tira os dois.
void pintarItem(QTableWidgetItem* item, const QColor& fundo, const QColor& texto)
{
    // An empty QVariant removes the role instead of storing an invalid colour, so the item goes
    // back to the default look. On a header item these writes emit headerDataChanged and therefore
    // queue a normalization; on a cell they do not.
    item->setData(Qt::BackgroundRole, fundo.isValid() ? QVariant(QBrush(fundo)) : QVariant());
    item->setData(Qt::ForegroundRole, fundo.isValid() ? QVariant(QBrush(texto)) : QVariant());
}

// O que a cópia exige conforme a coluna: notas num MIDI, texto num CUE, arquivo nos outros.
bool clipeVazioNaColuna(const QTableWidgetItem* clipe, const QTableWidgetItem* cabecalho)
{
    // The column decides which content counts, not the clip: an item that has a file path but no
    // notes is empty under a MIDI header, and the same item is full under an audio one.
    if (ehTrackMidi(cabecalho))
        return PapeisClipe::lerDadosMidi(clipe).value(QLatin1String("notas")).toArray().isEmpty();
    if (ehTrackCue(cabecalho))
        return PapeisClipe::lerTextoCue(clipe).isEmpty();
    return PapeisClipe::lerCaminho(clipe).isEmpty();
}

} // namespace

PainelTracks::PainelTracks(QWidget* parent)
    : QWidget(parent)
    , m_aviso(mostrarAvisoTracks)
    , m_dialogos(completarDialogos({}))
{
    setObjectName(QStringLiteral("painelTracks"));
    // A plain QWidget subclass does not paint the background given by a style sheet unless this
    // attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);

    m_tabela = new TabelaTracks(this);
    m_tabela->setObjectName(QStringLiteral("tabelaTracks"));
    configurarTabela();

    // These connections come after configurarTabela, so the initial labels and roles do not queue
    // normalizations. Header writes are joined into one run by agendarNormalizacao; resets and
    // column removals each queue their own.
    const QAbstractItemModel* modelo = m_tabela->model();
    connect(modelo, &QAbstractItemModel::dataChanged, this, &PainelTracks::repintarGruposAlterados);
    connect(modelo, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientacao, int, int) { agendarNormalizacao(orientacao); });
    // Uma normalização por sinal, sem juntar: cada uma acha o grid já mudado.
    const auto normalizarDepois = [this] { QTimer::singleShot(0, this, &PainelTracks::normalizarGrupos); };
    connect(modelo, &QAbstractItemModel::modelReset, this, normalizarDepois);
    connect(modelo, &QAbstractItemModel::columnsRemoved, this, normalizarDepois);

    m_cabecalho->aoAlternarRecolhido = [this](int coluna) { alternarRecolhido(coluna); };

    // Só com o foco no grid: Ctrl+C num campo de texto continua do campo.
    auto* copiar = new QShortcut(QKeySequence::Copy, m_tabela);
    copiar->setContext(Qt::WidgetShortcut);
    connect(copiar, &QShortcut::activated, this, &PainelTracks::copiarClipe);
    auto* colar = new QShortcut(QKeySequence::Paste, m_tabela);
    colar->setContext(Qt::WidgetShortcut);
    connect(colar, &QShortcut::activated, this, &PainelTracks::colarClipe);

    m_tabela->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tabela, &QWidget::customContextMenuRequested, this, &PainelTracks::menuClipe);

    m_filtroCliqueFora = new FiltroCliqueForaCabecalho(this);
    m_filtroCliqueFora->aoClicar = [this](QObject* observado, QMouseEvent* evento) {
        limparSelecaoForaTabela(observado, evento);
    };
    // Installed on the application because the clicks that matter land on widgets outside the
    // grid, which a filter on the grid would not see. The destructor has to remove it.
    qApp->installEventFilter(m_filtroCliqueFora);

    const auto repintarGrid = [this] { m_tabela->viewport()->update(); };
    connect(m_cabecalho, &QHeaderView::sectionResized, this, repintarGrid);
    connect(m_cabecalho, &QHeaderView::sectionMoved, this, repintarGrid);

    // The first row gets a real item in each column, as preencherColunaVazia does for columns
    // added later, so cells start with an item instead of a null one.
    m_tabela->setRowCount(0);
    m_tabela->insertRow(0);
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
        m_tabela->setItem(0, coluna, novoItemCelula());

    // Contexto de janela: vale em qualquer lugar da janela principal.
    auto* novaTrack = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), this);
    connect(novaTrack, &QShortcut::activated, this, &PainelTracks::adicionarTrackAtalho);

    layout->addWidget(m_tabela, 1);

    // Without the resource the panel still works; it just keeps the style it inherits.
    QFile folha(QStringLiteral(":/styles/painelTracks.qss"));
    if (folha.open(QIODevice::ReadOnly | QIODevice::Text))
        setStyleSheet(QString::fromUtf8(folha.readAll()));

    // Created after the grid has its columns and first row, so the first synchronization sees them
    // complete. Column widths are set before this point, and the resize handler therefore tests
    // m_mixer.
    m_mixer = new PainelMixers(this);
    layout->addWidget(m_mixer, 0);
    m_mixer->sincronizarComTabela(m_tabela);
}

PainelTracks::~PainelTracks()
{
    // O grid e o seu modelo morrem depois deste destrutor, e o modelo ainda avisa
    // a própria limpeza: nada disso pode chegar a um painel já desfeito.
    qApp->removeEventFilter(m_filtroCliqueFora);
    // A null signal and a null slot cut every connection from this sender to the panel, lambdas
    // included, since those were connected with the panel as context.
    disconnect(m_tabela->model(), nullptr, this, nullptr);
    disconnect(m_cabecalho, nullptr, this, nullptr);
    disconnect(m_tabela, nullptr, this, nullptr);
    // O mixer vive mais que o grid (nasceu depois): o que ele ouve do grid também sai.
    if (m_mixer) {
        disconnect(m_tabela->model(), nullptr, m_mixer, nullptr);
        disconnect(m_tabela, nullptr, m_mixer, nullptr);
    }
    // The callbacks are stored functions that capture the panel, not connections, so the
    // disconnect calls above do not reach them. They are emptied by hand because the header
    // outlives this destructor body.
    m_cabecalho->aoAlternarRecolhido = nullptr;
    m_cabecalho->aoMoverSecao = nullptr;
}

// The order matters here. Labels and roles belong to the model and survive the header swap, but
// connections to the header and its settings belong to the header object, so they can be made just
// after m_cabecalho is installed.
void PainelTracks::configurarTabela()
{
    m_tabela->setColumnCount(colunasIniciais);
    m_tabela->setFrameShape(QFrame::Box);
    m_tabela->setLineWidth(0);
    m_tabela->setMidLineWidth(0);
    m_tabela->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // setItemDelegate does not take ownership; having the table as parent is what frees the
    // delegate.
    m_tabela->setItemDelegate(new DelegadoCorTrack(m_tabela));

    QStringList rotulos;
    for (int i = 1; i <= colunasIniciais; ++i)
        rotulos << QStringLiteral("Track %1").arg(i);
    m_tabela->setHorizontalHeaderLabels(rotulos);
    // Tracks start with transposition on. adicionarTrack and the replacement column in
    // excluirTracks write the same value, and the menu shows its opposite as "Não Transpor".
    for (int coluna = 0; coluna < colunasIniciais; ++coluna)
        m_tabela->horizontalHeaderItem(coluna)->setData(PapeisCabecalhoTrack::Transpor, true);

    m_cabecalho = new DelegadoCabecalhoTrack(Qt::Horizontal, m_tabela);
    m_tabela->setHorizontalHeader(m_cabecalho);
    m_cabecalho->setSectionResizeMode(QHeaderView::Interactive);
    m_cabecalho->setMinimumSectionSize(larguraColunaMinima);
    m_cabecalho->setDefaultSectionSize(larguraColunaPadrao);
    m_cabecalho->setSectionsMovable(true);
    m_cabecalho->setSectionsClickable(true);
    m_cabecalho->setStretchLastSection(false);
    m_cabecalho->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_cabecalho->setToolTip(
        QStringLiteral("Arraste o cabeçalho para reorganizar ou a borda para ajustar a largura da track."));
    // Clicar num cabeçalho nunca seleciona as células da coluna.
    disconnect(m_cabecalho, &QHeaderView::sectionPressed, m_tabela, nullptr);
    // These connections are made by setHorizontalHeader itself, so cutting them before that call
    // would have no effect. Cell selection then changes through the grid, not through header
    // clicks, and the header can keep its own set of selected sections.
    disconnect(m_cabecalho, &QHeaderView::sectionEntered, m_tabela, nullptr);
    for (int coluna = 0; coluna < colunasIniciais; ++coluna)
        m_tabela->setColumnWidth(coluna, larguraColunaPadrao);

    QHeaderView* vertical = m_tabela->verticalHeader();
    vertical->hide();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultSectionSize(alturaLinha);

    m_tabela->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_tabela->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tabela->setAcceptDrops(true);
    m_tabela->viewport()->setAcceptDrops(true);
    m_tabela->setDragDropMode(QAbstractItemView::DragDrop);
    // Wheel and drag events are delivered to the viewport of a scroll area, so eventFilter has to
    // watch the viewport to get them ahead of the table's own handling.
    m_tabela->viewport()->installEventFilter(this);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->setDragEnabled(true);
    m_tabela->setShowGrid(true);
    // Sem barras: a rolagem lateral vem da roda e do mixer, a vertical da roda e do programa.
    m_tabela->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabela->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The adjustment is deferred because these signals arrive in the middle of the operation:
    // during columnsInserted, for example, adicionarTrack has not yet set the header item of the
    // new column.
    const QAbstractItemModel* modelo = m_tabela->model();
    connect(modelo, &QAbstractItemModel::columnsInserted, this, &PainelTracks::agendarAjusteColunas);
    connect(modelo, &QAbstractItemModel::columnsRemoved, this, &PainelTracks::agendarAjusteColunas);
    connect(modelo, &QAbstractItemModel::modelReset, this, &PainelTracks::agendarAjusteColunas);

    // The width is kept in the header item, so it goes with the track. Sizes below
    // larguraMinimaGuardada are not stored, which leaves the last larger width in the role, but
    // the mixer receives the new size in either case.
    connect(m_cabecalho, &QHeaderView::sectionResized, this, [this](int coluna, int, int nova) {
        if (nova >= PapeisCabecalhoTrack::larguraMinimaGuardada)
            if (QTableWidgetItem* item = m_tabela->horizontalHeaderItem(coluna))
                item->setData(PapeisCabecalhoTrack::Largura, nova);
        if (m_mixer)
            m_mixer->definirLarguraColuna(coluna, nova);
    });
    // Two different paths: this callback may change the parent group of the moved track, while
    // sectionMoved just repeats the new order in the mixer. The moves made by the code itself also
    // emit sectionMoved.
    m_cabecalho->aoMoverSecao = [this](int coluna, int novoVisual) { reagruparTrackMovida(coluna, novoVisual); };
    connect(m_cabecalho, &QHeaderView::sectionMoved, this, [this] {
        if (m_mixer)
            m_mixer->reordenarColunas();
    });
    connect(m_cabecalho, &QHeaderView::sectionDoubleClicked, this, &PainelTracks::editarNomeTrack);
    m_cabecalho->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_cabecalho, &QWidget::customContextMenuRequested, this, &PainelTracks::menuCabecalhoTrack);
}

// An empty function brings back the default message box, so m_aviso can be called without a test.
void PainelTracks::definirAviso(AvisoTracks aviso)
{
    m_aviso = aviso ? std::move(aviso) : AvisoTracks(mostrarAvisoTracks);
}

void PainelTracks::definirDialogos(DialogosTracks dialogos)
{
    m_dialogos = completarDialogos(std::move(dialogos));
}

// Reads a dynamic property of the top-level window. When the property is not set the QVariant is
// invalid and turns into false, so the panel behaves as stopped.
bool PainelTracks::emPlay() const
{
    return window()->property("emPlay").toBool();
}

void PainelTracks::agendarAjusteColunas()
{
    // A importação de uma música enche o grid e refaz o mixer ela mesma.
    if (m_tabela->property("importandoMusica").toBool() || m_atualizacaoAgendada)
        return;
    // Joins the signals of one operation into one adjustment: excluding three columns emits
    // columnsRemoved three times, the first queues the timer and the other two return at the flag.
    m_atualizacaoAgendada = true;
    QTimer::singleShot(0, this, &PainelTracks::ajustarColunas);
}

void PainelTracks::ajustarColunas()
{
    // Cleared first, so a column change from here on can queue another adjustment instead of being
    // lost.
    m_atualizacaoAgendada = false;
    m_cabecalho->setSectionResizeMode(QHeaderView::Interactive);
    m_cabecalho->setMinimumSectionSize(larguraColunaMinima);
    // Definir o tamanho padrão leva toda seção visível a ele, mesmo com o valor
    // igual: só quando mudou, e com as larguras dadas pelo usuário devolvidas.
    if (m_cabecalho->defaultSectionSize() != larguraColunaPadrao) {
        // One entry per logical column, hidden ones included, so the index matches in the second
        // loop. A hidden column reads as width 0 and is skipped when the widths are given back.
        QList<int> larguras;
        for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
            larguras << m_tabela->columnWidth(coluna);
        m_cabecalho->setDefaultSectionSize(larguraColunaPadrao);
        for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
            if (!m_tabela->isColumnHidden(coluna))
                m_tabela->setColumnWidth(coluna, larguras.at(coluna));
    }
    m_cabecalho->setStretchLastSection(false);
    // A visible column at 45 goes up to 60 and one at 140 stays. Hidden columns must be left out:
    // they read as 0, would pass the test, and the width remembered for when they reappear would
    // be replaced by 60.
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
        if (!m_tabela->isColumnHidden(coluna) && m_tabela->columnWidth(coluna) < larguraColunaMinima)
            m_tabela->setColumnWidth(coluna, larguraColunaMinima);
    if (m_mixer)
        m_mixer->sincronizarComTabela(m_tabela);
}

// Many header writes in a row end in one run, after control returns to the event loop. Vertical
// header changes have nothing to do with groups and are ignored.
void PainelTracks::agendarNormalizacao(Qt::Orientation orientacao)
{
    // As escritas da própria normalização não agendam outra.
    if (orientacao != Qt::Horizontal || m_normalizandoGrupos || m_normalizacaoAgendada)
        return;
    m_normalizacaoAgendada = true;
    QTimer::singleShot(0, this, [this] {
        // Released before the run, so header changes made after it can queue a new one. The writes
        // of the run itself are held back by m_normalizandoGrupos.
        m_normalizacaoAgendada = false;
        normalizarGrupos();
    });
}

// Works in three passes whose order matters: first every group gets its id, then members move next
// to their group, and then each column takes visibility and colour from it. Resolving parents
// before the first pass ends would treat members of a group further right as orphans. The mixer is
// updated at the end, over the final order. Does nothing while another run is active or before the
// mixer exists.
void PainelTracks::normalizarGrupos()
{
    if (m_normalizandoGrupos || !m_mixer)
        return;
    m_normalizandoGrupos = true;
    // Cada grupo com nome único, id e na raiz; o mapa leva o id à coluna do grupo.
    QHash<QString, int> grupos;
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna) {
        QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(coluna);
        if (!ehTrackGrupo(cabecalho))
            continue;
        // Passing the group's own column keeps its name from clashing with itself. With two groups
        // called "Grupo" in columns 2 and 5, column 2 is seen first and becomes "Grupo 1"; column
        // 5 then finds "Grupo" free and keeps it.
        const QString nome = nomeGrupoUnico(m_tabela, cabecalho->text(), coluna);
        if (nome != cabecalho->text())
            cabecalho->setText(nome);
        QString id = PapeisCabecalhoTrack::lerIdGrupo(cabecalho);
        if (id.isEmpty()) {
            id = novoIdGrupo();
            cabecalho->setData(PapeisCabecalhoTrack::IdGrupo, id);
        }
        // Groups do not nest, so a parent left on a group header is erased.
        cabecalho->setData(PapeisCabecalhoTrack::GrupoPai, QStringLiteral(""));
        // insert replaces an earlier entry: if two groups carry the same id, the one with the
        // higher logical column owns it, and moverMembrosParaOGrupo skips the other.
        grupos.insert(id, coluna);
    }
    moverMembrosParaOGrupo(grupos);
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
        aplicarGrupoNaColuna(coluna, grupos);

    m_mixer->atualizarGrupos();
    m_mixer->reordenarColunas();
    m_cabecalho->viewport()->update();
    m_tabela->viewport()->update();
    m_normalizandoGrupos = false;
}

// Gathers the members of each group right after it on screen without changing their order among
// themselves. Just visual positions move; the logical columns, and so the map, stay valid
// throughout.
void PainelTracks::moverMembrosParaOGrupo(const QHash<QString, int>& grupos)
{
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna) {
        const QTableWidgetItem* grupo = m_tabela->horizontalHeaderItem(coluna);
        if (!ehTrackGrupo(grupo))
            continue;
        const QString id = PapeisCabecalhoTrack::lerIdGrupo(grupo);
        if (grupos.value(id, -1) != coluna)
            continue;
        // The members are listed from left to right before any section moves. Collecting while
        // moving would read positions that shift during the loop.
        QList<int> membros;
        for (int visual = 0; visual < m_cabecalho->count(); ++visual) {
            const int logica = m_cabecalho->logicalIndex(visual);
            const QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(logica);
            if (cabecalho && !ehTrackGrupo(cabecalho) && PapeisCabecalhoTrack::lerGrupoPai(cabecalho) == id)
                membros << logica;
        }
        // Cada membro logo depois do anterior (o primeiro, do grupo); quem estava à
        // esquerda da âncora a desloca uma posição ao sair.
        int anterior = coluna;
        for (int membro : std::as_const(membros)) {
            // Both positions are read again for each member, because the previous move may have
            // shifted them.
            const int ancora = m_cabecalho->visualIndex(anterior);
            const int de = m_cabecalho->visualIndex(membro);
            // With the anchor at 3 and the member at 1, the target is 3: the anchor falls to 2 and
            // the member lands right after it. With the member at 6, nothing shifts the anchor and
            // the target is 4. A member already at 4 gives equal positions and is not moved.
            const int para = de < ancora ? ancora : ancora + 1;
            if (de != para)
                m_cabecalho->moveSection(de, para);
            anterior = membro;
        }
    }
}

void PainelTracks::aplicarGrupoNaColuna(int coluna, const QHash<QString, int>& grupos)
{
    QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(coluna);
    if (!cabecalho)
        return;
    // A parent id that is not in the map belongs to a group that no longer exists. The column is
    // released to the root, so it cannot stay hidden by a group that cannot be opened.
    const QString pai = PapeisCabecalhoTrack::lerGrupoPai(cabecalho);
    const int colunaGrupo = pai.isEmpty() ? -1 : grupos.value(pai, -1);
    if (!pai.isEmpty() && colunaGrupo < 0)
        cabecalho->setData(PapeisCabecalhoTrack::GrupoPai, QStringLiteral(""));
    const QTableWidgetItem* grupo = colunaGrupo >= 0 ? m_tabela->horizontalHeaderItem(colunaGrupo) : nullptr;

    // A column without a group gives false here, so leaving a collapsed group, or losing it, makes
    // the track visible again.
    const bool oculta = grupo && PapeisCabecalhoTrack::lerRecolhido(grupo);
    if (m_tabela->isColumnHidden(coluna) != oculta)
        m_tabela->setColumnHidden(coluna, oculta);
    // Copy, paste and Delete act on the current cell. Without this they could still reach a clip
    // in a column that was just hidden.
    if (oculta && m_tabela->currentColumn() == coluna)
        m_tabela->limparSelecaoCelulas();
    if (!grupo)
        return;

    // The group's background replaces the member's own, even when the group has none, in which
    // case the member's header loses its colour. In the cells, just those with content are
    // painted.
    const QVariant fundo = grupo->data(Qt::BackgroundRole);
    cabecalho->setData(Qt::BackgroundRole, fundo);
    const QColor cor = corDoPapel(fundo);
    for (int linha = 0; linha < m_tabela->rowCount(); ++linha) {
        QTableWidgetItem* celula = m_tabela->item(linha, coluna);
        if (celulaTemConteudo(celula))
            pintarItem(celula, cor, corTextoParaFundo(cor));
    }
}

void PainelTracks::alternarRecolhido(int coluna)
{
    QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(coluna);
    if (!ehTrackGrupo(cabecalho))
        return;
    // This write also queues a normalization through headerDataChanged. The direct call is what
    // makes the members hide or show at once, in the same click.
    cabecalho->setData(PapeisCabecalhoTrack::Recolhido, !PapeisCabecalhoTrack::lerRecolhido(cabecalho));
    normalizarGrupos();
}

// Decides the parent of a dragged track from its neighbours at the new position. A moved group
// keeps its state, and the normalization brings its members along behind it. During Play, or when
// the move comes from the normalization, no parent changes and just the mixer order is refreshed.
void PainelTracks::reagruparTrackMovida(int coluna, int novoVisual)
{
    if (!m_normalizandoGrupos && !emPlay()) {
        QTableWidgetItem* movida = m_tabela->horizontalHeaderItem(coluna);
        if (movida && !ehTrackGrupo(movida)) {
            const auto vizinha = [this](int visual) -> const QTableWidgetItem* {
                if (visual < 0 || visual >= m_cabecalho->count())
                    return nullptr;
                return m_tabela->horizontalHeaderItem(m_cabecalho->logicalIndex(visual));
            };
            // The neighbours are read with the track already in its new place. In the order G, a,
            // b, where a and b belong to G, a track dropped between a and b joins, and so does one
            // dropped right after G. One dropped after b joins just if the track on its right also
            // belongs to G. At either end of the header one neighbour is null.
            const QTableWidgetItem* esquerda = vizinha(novoVisual - 1);
            const QTableWidgetItem* direita = vizinha(novoVisual + 1);
            // Logo depois de um grupo ou entre dois membros dele: entra; senão sai.
            QString pai;
            if (ehTrackGrupo(esquerda))
                pai = PapeisCabecalhoTrack::lerIdGrupo(esquerda);
            else if (esquerda && direita
                     && PapeisCabecalhoTrack::lerGrupoPai(esquerda) == PapeisCabecalhoTrack::lerGrupoPai(direita))
                pai = PapeisCabecalhoTrack::lerGrupoPai(esquerda);
            // Written in both cases, so a track dragged out of its group loses the old parent.
            movida->setData(PapeisCabecalhoTrack::GrupoPai, pai.isNull() ? QStringLiteral("") : pai);
        }
        normalizarGrupos();
    }
    if (m_mixer)
        m_mixer->reordenarColunas();
}

void PainelTracks::agruparTracksSelecionadas(const QList<int>& colunas)
{
    if (emPlay())
        return;
    // A group cannot be a member of another, so one group among the columns cancels the whole
    // operation before anything is created.
    for (int coluna : colunas)
        if (ehTrackGrupo(m_tabela->horizontalHeaderItem(coluna)))
            return;
    // Os estados intermediários não são normalizados: a normalização vem no fim.
    const bool normalizandoAntes = m_normalizandoGrupos;
    m_normalizandoGrupos = true;
    // Read before the new column exists. With a selection the group takes the visual place of the
    // first listed column. With an empty list and 4 columns the target is 4, which is where the
    // new column is born, and the move below is skipped.
    const int alvo = colunas.isEmpty() ? m_cabecalho->count() : m_cabecalho->visualIndex(colunas.first());
    adicionarTrack(-1, false, false, false, false);
    // adicionarTrack appends the logical column and returns early just for a second score or
    // video, so after this call the last column is the new one. It starts as audio and becomes a
    // group through the Tipo role.
    const int coluna = m_tabela->columnCount() - 1;
    QTableWidgetItem* grupo = m_tabela->horizontalHeaderItem(coluna);
    const QString id = novoIdGrupo();
    grupo->setText(nomeGrupoUnico(m_tabela, QStringLiteral("Grupo"), coluna));
    grupo->setData(PapeisCabecalhoTrack::Tipo, textoTipoTrack(TipoTrack::Grupo));
    grupo->setData(PapeisCabecalhoTrack::IdGrupo, id);
    grupo->setData(Qt::BackgroundRole, QVariant());
    const int de = m_cabecalho->visualIndex(coluna);
    if (de != alvo && alvo >= 0 && alvo < m_cabecalho->count())
        m_cabecalho->moveSection(de, alvo);
    // The members' numbers are still right, because the new column was appended after them and the
    // move above changed just its visual place.
    for (int membro : colunas)
        if (QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(membro))
            cabecalho->setData(PapeisCabecalhoTrack::GrupoPai, id);
    // Depois do ajuste adiado da coluna inserida, já na fila: o mixer então tem o
    // canal do grupo, para onde os membros vão.
    QTimer::singleShot(0, this, [this, colunas, id] {
        normalizarGrupos();
        if (m_mixer)
            m_mixer->rotearColunasParaGrupo(colunas, id);
    });
    // Gives back the earlier value instead of plain false, so a caller that was already holding
    // the normalization does not lose its hold.
    m_normalizandoGrupos = normalizandoAntes;
}

// Changes to clips in member columns must refresh the group's cell in the same rows. An empty role
// list means that any role may have changed, so it passes the filter. This just asks for
// repainting and writes no data, so it cannot trigger itself.
void PainelTracks::repintarGruposAlterados(const QModelIndex& inicio, const QModelIndex& fim, const QList<int>& papeis)
{
    using namespace PapeisClipe;
    if (!papeis.isEmpty() && !papeis.contains(Caminho) && !papeis.contains(TextoCue) && !papeis.contains(DadosMidi))
        return;
    // A célula de um grupo mostra se algum membro tem clipe na linha.
    const QAbstractItemModel* modelo = m_tabela->model();
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna) {
        if (!ehTrackGrupo(m_tabela->horizontalHeaderItem(coluna)))
            continue;
        for (int linha = inicio.row(); linha <= fim.row(); ++linha)
            m_tabela->viewport()->update(m_tabela->visualRect(modelo->index(linha, coluna)));
    }
}

void PainelTracks::limparSelecaoForaTabela(QObject* observado, QMouseEvent*)
{
    // Objects that are not widgets are ignored, and so are clicks inside a menu: its actions work
    // on the selection, which must still be there when the choice is handled.
    const auto* widget = qobject_cast<QWidget*>(observado);
    if (!widget || qobject_cast<QMenu*>(widget->window()))
        return;
    // O explorer solta arquivos nas células selecionadas; o mixer age sobre elas.
    for (const QWidget* acima = widget; acima; acima = acima->parentWidget())
        if (acima == m_tabela || qobject_cast<const PainelMixers*>(acima) || acima->inherits("Explorer"))
            return;
    // Clicks in another window, such as a dialog opened from the grid, leave the selection as it
    // is.
    if (widget->window() == window())
        m_tabela->limparSelecaoCelulas();
}

// Serves two watched objects: the table's viewport and the line editor that renames a track.
// Returning true stops the event there; false lets the object handle it as usual.
bool PainelTracks::eventFilter(QObject* observado, QEvent* evento)
{
    // The rename editor is recognised by the property that editarNomeTrack gives it. The event is
    // not consumed, so the editor still processes its own loss of focus.
    if (evento->type() == QEvent::FocusOut && observado->property("colunaRenomeada").isValid())
        if (auto* editor = qobject_cast<QLineEdit*>(observado))
            concluirNomeTrack(editor);
    if (observado != m_tabela->viewport())
        return QWidget::eventFilter(observado, evento);
    switch (evento->type()) {
    case QEvent::Wheel:
        return tratarRoda(static_cast<QWheelEvent*>(evento));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // The enter and move events derive from QDropEvent, so one cast covers the three types,
        // and the handlers tell them apart by type().
        auto* arraste = static_cast<QDropEvent*>(evento);
        const QMimeData* dados = arraste->mimeData();
        // A clip drag is accepted just from this table, because its source cell is read from a
        // property of m_tabela and would mean nothing for a drag started elsewhere.
        if (dados && dados->hasFormat(tipoMimeClipeArrastado) && arraste->source() == m_tabela)
            return tratarArrasteClipe(arraste);
        if (dados && dados->hasUrls())
            return tratarArrasteArquivos(arraste);
        // Qualquer outro formato (uma linha do set list, itens de outro programa)
        // cairia na soltura padrão da tabela, que sobrescreve clipes e acrescenta
        // linhas: o grid deixaria de ter as mesmas linhas do set list.
        destacarCelulaAlvo(QModelIndex());
        arraste->ignore();
        return true;
    }
    case QEvent::DragLeave:
        destacarCelulaAlvo(QModelIndex());
        return true;
    default:
        return QWidget::eventFilter(observado, evento);
    }
}

bool PainelTracks::tratarRoda(QWheelEvent* evento)
{
    // The bar is hidden by policy but still holds the scroll position, and setValue keeps the
    // result within its range.
    QScrollBar* barra = m_tabela->horizontalScrollBar();
    // O toque lateral de um touchpad vem em pixels; a roda, em ângulo.
    const int lateral = !evento->pixelDelta().isNull() ? evento->pixelDelta().x() : evento->angleDelta().x();
    if (lateral != 0) {
        barra->setValue(barra->value() - lateral);
        return true;
    }
    // With Shift the vertical wheel scrolls sideways: one notch forward (120) takes the bar from
    // 300 to 180. Without Shift and without lateral movement the result is false, and the table
    // scrolls vertically by itself.
    if (evento->modifiers().testFlag(Qt::ShiftModifier)) {
        barra->setValue(barra->value() - evento->angleDelta().y());
        return true;
    }
    return false;
}

// Handles the enter, move and drop of a clip inside the grid. The source is a persistent index
// left in a table property, and it is invalid when there is none. Dropping on the source cell
// itself, outside the cells or on a track that podeMoverClipe refuses is ignored.
bool PainelTracks::tratarArrasteClipe(QDropEvent* evento)
{
    const auto origem = m_tabela->property("clipeArrastado").value<QPersistentModelIndex>();
    const QModelIndex destino = m_tabela->indexAt(evento->position().toPoint());
    const QTableWidgetItem* clipe = origem.isValid() ? m_tabela->item(origem.row(), origem.column()) : nullptr;
    const bool compativel = clipe && destino.isValid() && origem != destino
        && podeMoverClipe(m_tabela->horizontalHeaderItem(origem.column()), clipe,
                          m_tabela->horizontalHeaderItem(destino.column()));

    // Entering is accepted wherever the pointer is, because a refused enter stops Qt from sending
    // the moves that follow. The cell under the pointer is judged on each move.
    if (evento->type() == QEvent::DragEnter && origem.isValid()) {
        evento->setDropAction(Qt::MoveAction);
        evento->accept();
        return true;
    }
    if (!compativel) {
        destacarCelulaAlvo(QModelIndex());
        evento->ignore();
        return true;
    }
    if (evento->type() == QEvent::DragMove) {
        destacarCelulaAlvo(destino);
        evento->setDropAction(Qt::MoveAction);
        evento->accept();
        return true;
    }
    // Just a drop with a compatible target gets here. The highlight comes off before the clip
    // moves, so the mark is not still on the cell when the clip arrives.
    destacarCelulaAlvo(QModelIndex());
    moverClipe(m_tabela, origem, destino);
    m_tabela->selecionarSozinha(destino.row(), destino.column());
    m_tabela->viewport()->update();
    evento->setDropAction(Qt::MoveAction);
    evento->accept();
    return true;
}

bool PainelTracks::tratarArrasteArquivos(QDropEvent* evento)
{
    const QModelIndex indice = m_tabela->indexAt(evento->position().toPoint());
    const QTableWidgetItem* cabecalho = indice.isValid() ? m_tabela->horizontalHeaderItem(indice.column()) : nullptr;
    const QList<QUrl> urls = evento->mimeData()->urls();
    switch (evento->type()) {
    // Accepted without looking at the files or the column, for the same reason as in the clip
    // drag: refusing here would end the moves, and the pointer may still reach a compatible track.
    case QEvent::DragEnter:
        evento->acceptProposedAction();
        return true;
    case QEvent::DragMove:
        if (indice.isValid() && !primeiroArquivoCompativel(urls, cabecalho).isEmpty()) {
            destacarCelulaAlvo(indice);
            evento->acceptProposedAction();
        } else {
            destacarCelulaAlvo(QModelIndex());
            evento->ignore();
        }
        return true;
    default:
        break;
    }
    destacarCelulaAlvo(QModelIndex());
    if (!indice.isValid() || ehTrackMidi(cabecalho)) {
        evento->ignore();
        return true;
    }
    // When several files are dropped, one goes in: the first that suits the column. The others are
    // ignored.
    const QString caminho = primeiroArquivoCompativel(urls, cabecalho);
    if (!caminho.isEmpty()) {
        colocarArquivoNaCelula(m_tabela, indice.row(), indice.column(), caminho);
        m_tabela->setCurrentCell(indice.row(), indice.column());
    }
    evento->acceptProposedAction();
    return true;
}

void PainelTracks::destacarCelulaAlvo(const QModelIndex& indice)
{
    // Move events keep coming while the pointer stays in one cell; this avoids rewriting the item
    // and repainting for each of them.
    if (m_celulaDestacada == indice)
        return;
    if (m_celulaDestacada.isValid())
        if (QTableWidgetItem* item = m_tabela->item(m_celulaDestacada.row(), m_celulaDestacada.column()))
            item->setData(PapeisClipe::DestacadoArraste, false);
    if (indice.isValid()) {
        QTableWidgetItem* item = m_tabela->item(indice.row(), indice.column());
        // A cell without an item has nowhere to keep the mark, so it gets an empty one, which
        // stays after the highlight is gone.
        if (!item) {
            item = novoItemCelula();
            m_tabela->setItem(indice.row(), indice.column(), item);
        }
        item->setData(PapeisClipe::DestacadoArraste, true);
    }
    m_celulaDestacada = indice;
    m_tabela->viewport()->update();
}

void PainelTracks::copiarClipe()
{
    const QTableWidgetItem* atual = m_tabela->currentItem();
    // The current cell can remain set after its selection was cleared. Requiring both keeps copy
    // from acting on a cell that no longer looks chosen.
    if (!atual || !atual->isSelected())
        return;
    const QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(atual->column());
    if (clipeVazioNaColuna(atual, cabecalho))
        return;
    auto* dados = new QMimeData;
    // Whether the clip came from a CUE track goes with it, because colarClipe needs that to judge
    // the destination and the source column may have changed by then. The clipboard takes
    // ownership of the object.
    dados->setData(tipoMimeClipeCopiado, gravarClipeCopiado(*atual, ehTrackCue(cabecalho)));
    QGuiApplication::clipboard()->setMimeData(dados);
}

void PainelTracks::colarClipe()
{
    const QTableWidgetItem* atual = m_tabela->currentItem();
    if (!atual || !atual->isSelected())
        return;
    const QMimeData* dados = QGuiApplication::clipboard()->mimeData();
    if (!dados || !dados->hasFormat(tipoMimeClipeCopiado))
        return;
    ClipeCopiado clipe;
    if (!lerClipeCopiado(dados->data(tipoMimeClipeCopiado), &clipe))
        return;
    // Row and column are copied now because setItem deletes the item that occupied the cell, and
    // that item is atual itself.
    const int linha = atual->row();
    const int coluna = atual->column();
    const QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(coluna);
    if (!podeColarClipe(clipe.item.get(), clipe.deCue, cabecalho)) {
        m_aviso(this, QStringLiteral("Colar clipe"), QStringLiteral("A track de destino não é compatível com este clipe."));
        return;
    }
    // The colours are settled on the loose item, before it enters the grid. release() hands
    // ownership to the table, which then frees it.
    aplicarCoresChegada(clipe.item.get(), cabecalho);
    m_tabela->setItem(linha, coluna, clipe.item.release());
    m_tabela->selecionarSozinha(linha, coluna);
}

void PainelTracks::menuClipe(const QPoint& posicao)
{
    const QModelIndex indice = m_tabela->indexAt(posicao);
    if (!indice.isValid())
        return;
    // Right-clicking inside a selection keeps it and just moves the current cell there; NoUpdate
    // is what prevents the change. Clicking elsewhere selects that cell alone. In both cases copy
    // and paste then act on the clicked cell.
    const QTableWidgetItem* antes = m_tabela->item(indice.row(), indice.column());
    if (antes && antes->isSelected())
        m_tabela->setCurrentCell(indice.row(), indice.column(), QItemSelectionModel::NoUpdate);
    else
        m_tabela->selecionarSozinha(indice.row(), indice.column());

    const QTableWidgetItem* item = m_tabela->item(indice.row(), indice.column());
    const QMimeData* dados = QGuiApplication::clipboard()->mimeData();
    QMenu menu(this);
    QAction* copiar = menu.addAction(QStringLiteral("Copiar clipe\tCtrl+C"));
    copiar->setEnabled(celulaTemConteudo(item));
    QAction* colar = menu.addAction(QStringLiteral("Colar clipe\tCtrl+V"));
    // Looks just at the clipboard format. Whether the clip suits this track is decided in
    // colarClipe, which shows the notice.
    colar->setEnabled(dados && dados->hasFormat(tipoMimeClipeCopiado));
    const QAction* escolhida = menu.exec(m_tabela->viewport()->mapToGlobal(posicao));
    if (escolhida == copiar)
        copiarClipe();
    else if (escolhida == colar)
        colarClipe();
}

void PainelTracks::keyPressEvent(QKeyEvent* evento)
{
    // Só com o foco no grid: um Delete que sobe de um controle do mixer não
    // pode apagar o clipe atual.
    if (evento->key() != Qt::Key_Delete || !m_tabela->hasFocus()) {
        QWidget::keyPressEvent(evento);
        return;
    }
    // Clears the current cell alone, even when several are selected. The key counts as handled
    // whether or not there was something to clear.
    const QModelIndex atual = m_tabela->currentIndex();
    if (atual.isValid() && limparClipe(m_tabela->item(atual.row(), atual.column())))
        m_tabela->viewport()->update();
    evento->accept();
}

bool PainelTracks::existeColuna(TipoTrack tipo) const
{
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
        if (m_tabela->horizontalHeaderItem(coluna) && tipoTrack(m_tabela->horizontalHeaderItem(coluna)) == tipo)
            return true;
    return false;
}

void PainelTracks::preencherColunaVazia(int coluna)
{
    m_tabela->setColumnWidth(coluna, larguraColunaPadrao);
    for (int linha = 0; linha < m_tabela->rowCount(); ++linha)
        m_tabela->setItem(linha, coluna, novoItemCelula());
}

void PainelTracks::tornarAtual(int linha, int coluna)
{
    // With no rows the upper limit of the clamp would be -1, below the lower one, which std::clamp
    // does not allow. With 12 rows, -1 becomes 0 and 15 becomes 11.
    if (m_tabela->rowCount() == 0)
        return;
    const int valida = std::clamp(linha, 0, m_tabela->rowCount() - 1);
    m_tabela->setCurrentCell(valida, coluna);
    m_tabela->scrollTo(m_tabela->model()->index(valida, coluna));
}

// Creates a track to the right of the reference one, or at the end when the reference is out of
// range. The logical column is appended, so numbers held by callers remain valid, and then the
// section moves to its visual place. Next to a member, or to a group itself, the track joins that
// group and takes the colour of the reference.
void PainelTracks::adicionarTrack(int referencia, bool midi, bool partitura, bool cue, bool video)
{
    // Uma partitura e um vídeo por projeto, no máximo.
    if ((partitura && existeColuna(TipoTrack::Partitura)) || (video && existeColuna(TipoTrack::Video)))
        return;
    const bool referenciaValida = referencia >= 0 && referencia < m_tabela->columnCount();
    // With 4 columns and the reference at visual position 1, the target is 2 and the new section
    // goes from 4 to 2. Without a reference the target is 4, its place of birth, and nothing
    // moves.
    const int alvo = referenciaValida ? m_cabecalho->visualIndex(referencia) + 1 : m_tabela->columnCount();
    QTableWidgetItem* cabecalhoReferencia = referenciaValida ? m_tabela->horizontalHeaderItem(referencia) : nullptr;
    QString pai;
    QVariant cor;
    if (cabecalhoReferencia) {
        pai = ehTrackGrupo(cabecalhoReferencia) ? PapeisCabecalhoTrack::lerIdGrupo(cabecalhoReferencia)
                                                : PapeisCabecalhoTrack::lerGrupoPai(cabecalhoReferencia);
        cor = cabecalhoReferencia->data(Qt::BackgroundRole);
        // O grupo abre para o membro novo aparecer.
        if (ehTrackGrupo(cabecalhoReferencia) && !pai.isEmpty())
            cabecalhoReferencia->setData(PapeisCabecalhoTrack::Recolhido, false);
    }
    const auto* setList = window()->findChild<QTableWidget*>(QStringLiteral("tabelaMusicas"));
    // The row is read before the insertion. The set list of the same window has priority, so the
    // new track opens on the row of the song selected there; the grid's own row serves when there
    // is no such table.
    const int linhaReferencia = setList ? setList->currentRow() : m_tabela->currentRow();

    const int coluna = m_tabela->columnCount();
    m_tabela->insertColumn(coluna);
    const QString tipo = tipoDaTrackNova(midi, partitura, cue, video);
    QString nome = QStringLiteral("Track %1").arg(coluna + 1);
    if (video)
        nome = QStringLiteral("Video");
    else if (cue)
        nome = QStringLiteral("CUE");
    else if (partitura)
        nome = QStringLiteral("Partitura");
    else if (midi)
        nome = QStringLiteral("MIDI %1").arg(coluna + 1);
    auto* cabecalho = new QTableWidgetItem(nome);
    cabecalho->setData(PapeisCabecalhoTrack::Tipo, tipo);
    cabecalho->setData(PapeisCabecalhoTrack::GrupoPai, pai.isNull() ? QStringLiteral("") : pai);
    if (!pai.isEmpty())
        cabecalho->setData(Qt::BackgroundRole, cor);
    cabecalho->setData(PapeisCabecalhoTrack::Transpor, true);
    m_tabela->setHorizontalHeaderItem(coluna, cabecalho);
    preencherColunaVazia(coluna);

    // Done directly instead of waiting for the deferred adjustment, because rotearColunasParaGrupo
    // below needs the channel of the new column to exist already.
    if (m_mixer)
        m_mixer->sincronizarComTabela(m_tabela);
    const int de = m_cabecalho->visualIndex(coluna);
    if (de != alvo)
        m_cabecalho->moveSection(de, alvo);
    if (!pai.isEmpty()) {
        normalizarGrupos();
        if (m_mixer)
            m_mixer->rotearColunasParaGrupo({coluna}, pai);
    }
    tornarAtual(linhaReferencia, coluna);
    m_cabecalho->viewport()->update();
    m_tabela->viewport()->update();
}

// Picks the reference in this order: the last clicked header, if it is still selected; the
// selected one furthest to the right on screen; the column of the current cell. If none exists it
// stays at -1 and the track goes to the end.
void PainelTracks::adicionarTrackAtalho()
{
    const QSet<int>& selecionadas = m_cabecalho->secoesSelecionadas();
    int referencia = -1;
    if (selecionadas.contains(m_cabecalho->ultimaSecaoClicada())) {
        referencia = m_cabecalho->ultimaSecaoClicada();
    } else if (!selecionadas.isEmpty()) {
        // Compares places on screen, not column numbers. If the columns appear as 2, 0, 1 and the
        // selection is 0 and 2, the result is 0, which is in position 1.
        referencia = *std::max_element(selecionadas.cbegin(), selecionadas.cend(), [this](int a, int b) {
            return m_cabecalho->visualIndex(a) < m_cabecalho->visualIndex(b);
        });
    }
    if (referencia < 0)
        referencia = m_tabela->currentColumn();
    adicionarTrack(referencia, false, false, false, false);
}

void PainelTracks::menuCabecalhoTrack(const QPoint& posicao)
{
    const int k = m_cabecalho->logicalIndexAt(posicao);
    if (k < 0 || k >= m_tabela->columnCount())
        return;
    const QList<int> colunas = m_cabecalho->colunasDoMenu(k);
    const QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(k);
    const bool tocando = emPlay();
    const bool algumGrupo = std::any_of(colunas.cbegin(), colunas.cend(),
                                        [this](int c) { return ehTrackGrupo(m_tabela->horizontalHeaderItem(c)); });
    // True for a group or for a member whose group still exists. It just changes the text of the
    // colour action, since alterarCorTracks then paints the whole group.
    const bool contextoGrupo =
        ehTrackGrupo(cabecalho) || colunaDoGrupo(m_tabela, PapeisCabecalhoTrack::lerGrupoPai(cabecalho)) >= 0;

    QMenu menu(this);
    menu.setToolTipsVisible(true);
    QAction* novaAudio = menu.addAction(QStringLiteral("Nova track de audio\tCtrl+T"));
    QAction* novaMidi = menu.addAction(QStringLiteral("Nova track MIDI"));
    QAction* novaPartitura = menu.addAction(QStringLiteral("Nova track de Partitura (PDF)"));
    novaPartitura->setEnabled(!existeColuna(TipoTrack::Partitura));
    QAction* novaVideo = menu.addAction(QStringLiteral("Nova track de Video"));
    novaVideo->setEnabled(!existeColuna(TipoTrack::Video));
    QAction* novaCue = menu.addAction(QStringLiteral("Nova track CUE"));
    QAction* duplicar = menu.addAction(QStringLiteral("Duplicar track"));
    duplicar->setEnabled(!ehTrackPartitura(cabecalho) && !ehTrackVideo(cabecalho) && !ehTrackGrupo(cabecalho));
    QAction* agrupar = menu.addAction(QStringLiteral("Agrupar tracks selecionadas"));
    agrupar->setEnabled(!tocando && !algumGrupo);
    QAction* novoGrupo = menu.addAction(QStringLiteral("Novo grupo"));
    novoGrupo->setEnabled(!tocando);
    QAction* retirar = menu.addAction(QStringLiteral("Retirar do grupo"));
    retirar->setEnabled(!tocando && !PapeisCabecalhoTrack::lerGrupoPai(cabecalho).isEmpty());
    QAction* naoTranspor = menu.addAction(QStringLiteral("Não Transpor"));
    naoTranspor->setCheckable(true);
    naoTranspor->setVisible(ehTrackAudio(cabecalho));
    naoTranspor->setChecked(!PapeisCabecalhoTrack::lerTranspor(cabecalho));
    QAction* formantes = menu.addAction(QStringLiteral("Preservar formantes (Keep Formants)"));
    formantes->setCheckable(true);
    formantes->setVisible(ehTrackAudio(cabecalho));
    formantes->setChecked(PapeisCabecalhoTrack::lerPreservarFormantes(cabecalho));
    formantes->setToolTip(QStringLiteral(
        "Tenta manter o timbre original ao transpor, especialmente em vozes. Pode ser alterada durante o Play."));
    // They stay null outside a video track. The comparisons further down cannot match them by
    // mistake, because a null choice returns before reaching them.
    QAction* selecionarStandby = nullptr;
    QAction* removerStandby = nullptr;
    if (ehTrackVideo(cabecalho)) {
        QMenu* standby = menu.addMenu(QStringLiteral("Standby"));
        selecionarStandby = standby->addAction(QStringLiteral("Selecionar imagem ou vídeo..."));
        removerStandby = standby->addAction(QStringLiteral("Remover standby"));
        removerStandby->setEnabled(!PapeisCabecalhoTrack::lerArquivoStandby(cabecalho).isEmpty());
    }
    QString textoCor = QStringLiteral("Alterar cor");
    if (contextoGrupo)
        textoCor = QStringLiteral("Alterar cor do grupo");
    else if (colunas.size() > 1)
        textoCor = QStringLiteral("Alterar cor de %1 tracks").arg(colunas.size());
    QAction* cor = menu.addAction(textoCor);
    menu.addSeparator();
    QAction* excluir = menu.addAction(colunas.size() > 1 ? QStringLiteral("Excluir %1 tracks").arg(colunas.size())
                                                         : QStringLiteral("Excluir track"));
    excluir->setEnabled(!tocando);

    const QAction* escolhida = m_dialogos.abrirMenu(&menu, m_cabecalho->mapToGlobal(posicao));
    if (!escolhida)
        return;
    if (escolhida == novaAudio) {
        adicionarTrack(k, false, false, false, false);
    } else if (escolhida == novaMidi) {
        adicionarTrack(k, true, false, false, false);
    } else if (escolhida == novaPartitura) {
        adicionarTrack(k, false, true, false, false);
    } else if (escolhida == novaVideo) {
        adicionarTrack(k, false, false, false, true);
    } else if (escolhida == novaCue) {
        adicionarTrack(k, false, false, true, false);
    } else if (escolhida == duplicar) {
        duplicarTrack(k);
    } else if (escolhida == agrupar) {
        agruparTracksSelecionadas(colunas);
    } else if (escolhida == novoGrupo) {
        agruparTracksSelecionadas({});
    } else if (escolhida == retirar) {
        for (int coluna : colunas)
            if (QTableWidgetItem* membro = m_tabela->horizontalHeaderItem(coluna))
                membro->setData(PapeisCabecalhoTrack::GrupoPai, QStringLiteral(""));
        normalizarGrupos();
    } else if (escolhida == naoTranspor) {
        // The action has already toggled when the menu returns, so isChecked is the new state and
        // the role keeps its opposite. It applies to the clicked column alone, while the formants
        // option goes through every audio column in the list.
        if (QTableWidgetItem* item = m_tabela->horizontalHeaderItem(k))
            item->setData(PapeisCabecalhoTrack::Transpor, !naoTranspor->isChecked());
    } else if (escolhida == formantes) {
        const bool preservar = formantes->isChecked();
        for (int coluna : colunas) {
            QTableWidgetItem* item = m_tabela->horizontalHeaderItem(coluna);
            if (!item || !ehTrackAudio(item))
                continue;
            item->setData(PapeisCabecalhoTrack::PreservarFormantes, preservar);
            // The signal goes out once per audio column, after its role is written, so a listener
            // that reads the header finds the new value.
            emit preservacaoFormantesAlterada(coluna, preservar);
        }
    } else if (escolhida == selecionarStandby) {
        escolherStandby(k);
    } else if (escolhida == removerStandby) {
        if (QTableWidgetItem* item = m_tabela->horizontalHeaderItem(k))
            item->setData(PapeisCabecalhoTrack::ArquivoStandby, QVariant());
    } else if (escolhida == cor) {
        alterarCorTracks(k, colunas);
    } else if (escolhida == excluir) {
        excluirTracks(k, colunas);
    }
}

void PainelTracks::escolherStandby(int coluna)
{
    QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(coluna);
    if (!cabecalho)
        return;
    const QString escolhido =
        m_dialogos.escolherArquivo(this, QStringLiteral("Selecionar imagem ou vídeo de standby"),
                                   PapeisCabecalhoTrack::lerArquivoStandby(cabecalho), filtroStandby);
    // An empty path means the dialog was cancelled and keeps the current standby. The type is
    // tested because a file dialog lets the user type a name that the filter does not list.
    if (escolhido.isEmpty() || !(ehArquivoVideo(escolhido) || ehImagemStandby(escolhido)))
        return;
    cabecalho->setData(PapeisCabecalhoTrack::ArquivoStandby, QFileInfo(escolhido).absoluteFilePath());
}

void PainelTracks::alterarCorTracks(int coluna, const QList<int>& colunas)
{
    const QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(coluna);
    // Negative when the clicked track has no group, or when its parent id leads to none. It then
    // decides between painting one group and painting the listed columns.
    const int grupo =
        ehTrackGrupo(cabecalho) ? coluna : colunaDoGrupo(m_tabela, PapeisCabecalhoTrack::lerGrupoPai(cabecalho));
    QTableWidgetItem* alvo = m_tabela->horizontalHeaderItem(grupo >= 0 ? grupo : coluna);
    const QColor atual = alvo ? corDoPapel(alvo->data(Qt::BackgroundRole)) : QColor();
    const QString titulo = grupo >= 0 ? QStringLiteral("Cor do grupo") : QStringLiteral("Cor da Track");
    // The grey is just the starting colour of the dialog when the track has none; cancelling does
    // not apply it.
    const QColor cor = m_dialogos.escolherCor(this, atual.isValid() ? atual : QColor(QStringLiteral("#353535")), titulo);
    if (!cor.isValid())
        return;
    const QColor texto = corTextoParaFundo(cor);
    if (grupo >= 0) {
        // Os membros recebem a cor na normalização.
        pintarItem(alvo, cor, texto);
        normalizarGrupos();
        return;
    }
    for (int c : colunas) {
        QTableWidgetItem* item = m_tabela->horizontalHeaderItem(c);
        if (!item)
            continue;
        // Writing to the header also queues a normalization. A listed column that belongs to a
        // group therefore takes the group's colour again afterwards.
        pintarItem(item, cor, texto);
        for (int linha = 0; linha < m_tabela->rowCount(); ++linha) {
            QTableWidgetItem* celula = m_tabela->item(linha, c);
            if (!celula)
                continue;
            // A cell with a path or visible text receives the colour; one with neither has its
            // colours removed, so the column does not become a solid strip.
            const bool comConteudo =
                !PapeisClipe::lerCaminho(celula).trimmed().isEmpty() || !celula->text().trimmed().isEmpty();
            pintarItem(celula, comConteudo ? cor : QColor(), texto);
        }
    }
    m_cabecalho->viewport()->update();
    m_tabela->viewport()->update();
}

void PainelTracks::excluirTracks(int coluna, const QList<int>& colunas)
{
    if (emPlay())
        return;
    const QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(coluna);
    const QString nome = cabecalho ? cabecalho->text() : QStringLiteral("Track %1").arg(coluna + 1);
    const QString pergunta = colunas.size() < 2
        ? QStringLiteral("Deseja excluir \"%1\"?").arg(nome)
        : QStringLiteral("Deseja excluir as %1 tracks selecionadas e seus clipes?").arg(colunas.size());
    // O Play pode ter começado enquanto a pergunta estava aberta.
    if (!m_dialogos.perguntar(this, QStringLiteral("Excluir track"), pergunta) || emPlay())
        return;

    // O estado de cada canal sai junto com a sua coluna; os outros ficam com o seu.
    QJsonArray estados = m_mixer ? m_mixer->gravarConfiguracao() : QJsonArray();
    QList<int> ordem = colunas;
    // From the highest to the lowest, because each removal shifts the columns after it. With
    // states A, B, C, D and columns 1 and 3, D leaves first and then B, leaving A, C. In ascending
    // order, column 3 would no longer exist at its turn.
    std::sort(ordem.begin(), ordem.end(), std::greater<int>());
    for (int c : std::as_const(ordem)) {
        // The question runs its own event loop, so the columns may have changed since the list was
        // made.
        if (c < 0 || c >= m_tabela->columnCount())
            continue;
        m_tabela->removeColumn(c);
        if (c < estados.size())
            estados.removeAt(c);
    }
    // The grid is not left without columns: adding, renaming and the header menu start from an
    // existing one.
    if (m_tabela->columnCount() == 0) {
        m_tabela->insertColumn(0);
        auto* primeira = new QTableWidgetItem(QStringLiteral("Track 1"));
        primeira->setData(PapeisCabecalhoTrack::Transpor, true);
        m_tabela->setHorizontalHeaderItem(0, primeira);
        preencherColunaVazia(0);
    }
    m_cabecalho->viewport()->update();
    m_tabela->viewport()->update();
    if (!m_mixer)
        return;
    // The mixer first gets exactly the channels of the remaining columns and then their saved
    // states, matched by position. The other way round, the states would fall on the old set of
    // channels.
    m_mixer->sincronizarComTabela(m_tabela);
    // Happens when every saved state was removed along with its column. The replacement track gets
    // a fresh identity instead of that of an excluded channel.
    if (estados.isEmpty())
        estados.append(QJsonObject{{QStringLiteral("midiId"), QUuid::createUuid().toString(QUuid::WithoutBraces)}});
    m_mixer->restaurarConfiguracao(estados);
}

// The clone carries every role of the header and cells, parent group included, so the copy stays
// in the same group. Tracks of score and video are refused because a project holds one of each.
void PainelTracks::duplicarTrack(int coluna)
{
    const QTableWidgetItem* origem = m_tabela->horizontalHeaderItem(coluna);
    if (ehTrackPartitura(origem) || ehTrackVideo(origem))
        return;
    const int nova = m_tabela->columnCount();
    // Taken before the insertion: it is the visual place right after the original, where the
    // appended section will be moved.
    const int alvo = m_cabecalho->visualIndex(coluna) + 1;
    // A cópia leva os ajustes do canal com outra identidade (o id sai do objeto).
    QJsonArray estados;
    if (m_mixer) {
        // The copied state goes to the end of the list, the same position as the new logical
        // column. Duplicating column 0 of three gives A, B, C and the copy of A, which falls on
        // column 3 once the mixer has synchronized.
        estados = m_mixer->gravarConfiguracao();
        QJsonObject copia = coluna < estados.size() ? estados.at(coluna).toObject() : QJsonObject();
        copia.remove(QStringLiteral("midiId"));
        estados.append(copia);
    }

    m_tabela->insertColumn(nova);
    QTableWidgetItem* cabecalho =
        origem ? origem->clone() : new QTableWidgetItem(QStringLiteral("Track %1").arg(coluna + 1));
    // The name changes while the item is still outside the table, so this write does not emit a
    // header signal.
    cabecalho->setText(cabecalho->text() + QStringLiteral(" (cópia)"));
    m_tabela->setHorizontalHeaderItem(nova, cabecalho);
    m_tabela->setColumnWidth(nova, m_tabela->columnWidth(coluna));
    for (int linha = 0; linha < m_tabela->rowCount(); ++linha) {
        const QTableWidgetItem* celula = m_tabela->item(linha, coluna);
        m_tabela->setItem(linha, nova, celula ? celula->clone() : novoItemCelula());
    }
    const int de = m_cabecalho->visualIndex(nova);
    if (de != alvo)
        m_cabecalho->moveSection(de, alvo);
    if (m_mixer) {
        m_mixer->sincronizarComTabela(m_tabela);
        m_mixer->restaurarConfiguracao(estados);
    }
    tornarAtual(std::max(m_tabela->currentRow(), 0), nova);
}

void PainelTracks::editarNomeTrack(int coluna)
{
    if (coluna < 0 || coluna >= m_tabela->columnCount() || !m_tabela->horizontalHeaderItem(coluna))
        return;
    auto* editor = new QLineEdit(m_tabela->horizontalHeaderItem(coluna)->text(), m_cabecalho);
    // Serves two ends: it tells concluirNomeTrack which column to rename and lets eventFilter
    // recognise the editor.
    editor->setProperty("colunaRenomeada", coluna);
    editor->selectAll();
    editor->setGeometry(m_cabecalho->sectionViewportPosition(coluna), 0, m_cabecalho->sectionSize(coluna),
                        m_cabecalho->height());
    // A perda do foco sem mudança no texto não emite editingFinished: o filtro a vê.
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::editingFinished, this, [this, editor] { concluirNomeTrack(editor); });
    editor->show();
    editor->setFocus();
}

void PainelTracks::concluirNomeTrack(QLineEdit* editor)
{
    // Return e a perda do foco que vem depois dele: só a primeira conta.
    if (editor->property("concluido").toBool())
        return;
    // Marked before anything else, since Return and the loss of focus can both call this for the
    // same editor. The deletion is deferred because the call comes from inside a signal or event
    // of the editor itself, which is still in use when this returns.
    editor->setProperty("concluido", true);
    editor->deleteLater();
    const int coluna = editor->property("colunaRenomeada").toInt();
    const QString nome = editor->text().trimmed();
    // The column may have been removed while the editor was open. In that case, or with a blank
    // name, the old name stays.
    QTableWidgetItem* cabecalho = coluna < m_tabela->columnCount() ? m_tabela->horizontalHeaderItem(coluna) : nullptr;
    if (nome.isEmpty() || !cabecalho)
        return;
    // Renaming a group to a name that another group already uses gives it a number, as in "Vozes
    // 1". Ordinary tracks may repeat names.
    cabecalho->setText(ehTrackGrupo(cabecalho) ? nomeGrupoUnico(m_tabela, nome, coluna) : nome);
}
