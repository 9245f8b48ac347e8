#include "panels/tracks/PainelTracks.h"

#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"
#include "panels/tracks/ClipeCopiado.h"
#include "panels/tracks/DelegadoCabecalhoTrack.h"
#include "panels/tracks/DelegadoCorTrack.h"
#include "panels/tracks/EdicaoClipe.h"
#include "panels/tracks/FiltroCliqueForaCabecalho.h"
#include "panels/tracks/TabelaTracks.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int colunasIniciais = 4;
constexpr int larguraColunaPadrao = 100;
constexpr int larguraColunaMinima = 60;
constexpr int alturaLinha = 28;

void mostrarAvisoTracks(QWidget* pai, const QString& titulo, const QString& texto)
{
    QMessageBox::information(pai, titulo, texto, QMessageBox::Ok);
}

// O que a cópia exige conforme a coluna: notas num MIDI, texto num CUE, arquivo nos outros.
bool clipeVazioNaColuna(const QTableWidgetItem* clipe, const QTableWidgetItem* cabecalho)
{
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
{
    setObjectName(QStringLiteral("painelTracks"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);

    m_tabela = new TabelaTracks(this);
    m_tabela->setObjectName(QStringLiteral("tabelaTracks"));
    configurarTabela();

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
    qApp->installEventFilter(m_filtroCliqueFora);

    const auto repintarGrid = [this] { m_tabela->viewport()->update(); };
    connect(m_cabecalho, &QHeaderView::sectionResized, this, repintarGrid);
    connect(m_cabecalho, &QHeaderView::sectionMoved, this, repintarGrid);

    m_tabela->setRowCount(0);
    m_tabela->insertRow(0);
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
        m_tabela->setItem(0, coluna, novoItemCelula());

    layout->addWidget(m_tabela, 1);

    QFile folha(QStringLiteral(":/styles/painelTracks.qss"));
    if (folha.open(QIODevice::ReadOnly | QIODevice::Text))
        setStyleSheet(QString::fromUtf8(folha.readAll()));

    m_mixer = new PainelMixers(this);
    layout->addWidget(m_mixer, 0);
    m_mixer->sincronizarComTabela(m_tabela);
}

PainelTracks::~PainelTracks()
{
    // O grid e o seu modelo morrem depois deste destrutor, e o modelo ainda avisa
    // a própria limpeza: nada disso pode chegar a um painel já desfeito.
    qApp->removeEventFilter(m_filtroCliqueFora);
    disconnect(m_tabela->model(), nullptr, this, nullptr);
    disconnect(m_cabecalho, nullptr, this, nullptr);
    disconnect(m_tabela, nullptr, this, nullptr);
    // O mixer vive mais que o grid (nasceu depois): o que ele ouve do grid também sai.
    if (m_mixer) {
        disconnect(m_tabela->model(), nullptr, m_mixer, nullptr);
        disconnect(m_tabela, nullptr, m_mixer, nullptr);
    }
    m_cabecalho->aoAlternarRecolhido = nullptr;
    m_cabecalho->aoMoverSecao = nullptr;
}

void PainelTracks::configurarTabela()
{
    m_tabela->setColumnCount(colunasIniciais);
    m_tabela->setFrameShape(QFrame::Box);
    m_tabela->setLineWidth(0);
    m_tabela->setMidLineWidth(0);
    m_tabela->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tabela->setItemDelegate(new DelegadoCorTrack(m_tabela));

    QStringList rotulos;
    for (int i = 1; i <= colunasIniciais; ++i)
        rotulos << QStringLiteral("Track %1").arg(i);
    m_tabela->setHorizontalHeaderLabels(rotulos);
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
    m_tabela->viewport()->installEventFilter(this);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->setDragEnabled(true);
    m_tabela->setShowGrid(true);
    // Sem barras: a rolagem lateral vem da roda e do mixer, a vertical da roda e do programa.
    m_tabela->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabela->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const QAbstractItemModel* modelo = m_tabela->model();
    connect(modelo, &QAbstractItemModel::columnsInserted, this, &PainelTracks::agendarAjusteColunas);
    connect(modelo, &QAbstractItemModel::columnsRemoved, this, &PainelTracks::agendarAjusteColunas);
    connect(modelo, &QAbstractItemModel::modelReset, this, &PainelTracks::agendarAjusteColunas);

    connect(m_cabecalho, &QHeaderView::sectionResized, this, [this](int coluna, int, int nova) {
        if (nova >= PapeisCabecalhoTrack::larguraMinimaGuardada)
            if (QTableWidgetItem* item = m_tabela->horizontalHeaderItem(coluna))
                item->setData(PapeisCabecalhoTrack::Largura, nova);
        if (m_mixer)
            m_mixer->definirLarguraColuna(coluna, nova);
    });
    m_cabecalho->aoMoverSecao = [this](int coluna, int novoVisual) { reagruparTrackMovida(coluna, novoVisual); };
    connect(m_cabecalho, &QHeaderView::sectionMoved, this, [this] {
        if (m_mixer)
            m_mixer->reordenarColunas();
    });
    m_cabecalho->setContextMenuPolicy(Qt::CustomContextMenu);
}

void PainelTracks::definirAviso(AvisoTracks aviso)
{
    m_aviso = aviso ? std::move(aviso) : AvisoTracks(mostrarAvisoTracks);
}

void PainelTracks::agendarAjusteColunas()
{
    // A importação de uma música enche o grid e refaz o mixer ela mesma.
    if (m_tabela->property("importandoMusica").toBool() || m_atualizacaoAgendada)
        return;
    m_atualizacaoAgendada = true;
    QTimer::singleShot(0, this, &PainelTracks::ajustarColunas);
}

void PainelTracks::ajustarColunas()
{
    m_atualizacaoAgendada = false;
    m_cabecalho->setSectionResizeMode(QHeaderView::Interactive);
    m_cabecalho->setMinimumSectionSize(larguraColunaMinima);
    // Definir o tamanho padrão leva toda seção visível a ele, mesmo com o valor
    // igual: só quando mudou, e com as larguras dadas pelo usuário devolvidas.
    if (m_cabecalho->defaultSectionSize() != larguraColunaPadrao) {
        QList<int> larguras;
        for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
            larguras << m_tabela->columnWidth(coluna);
        m_cabecalho->setDefaultSectionSize(larguraColunaPadrao);
        for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
            if (!m_tabela->isColumnHidden(coluna))
                m_tabela->setColumnWidth(coluna, larguras.at(coluna));
    }
    m_cabecalho->setStretchLastSection(false);
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
        if (!m_tabela->isColumnHidden(coluna) && m_tabela->columnWidth(coluna) < larguraColunaMinima)
            m_tabela->setColumnWidth(coluna, larguraColunaMinima);
    if (m_mixer)
        m_mixer->sincronizarComTabela(m_tabela);
}

void PainelTracks::agendarNormalizacao(Qt::Orientation orientacao)
{
    // As escritas da própria normalização não agendam outra.
    if (orientacao != Qt::Horizontal || m_normalizandoGrupos || m_normalizacaoAgendada)
        return;
    m_normalizacaoAgendada = true;
    QTimer::singleShot(0, this, [this] {
        m_normalizacaoAgendada = false;
        normalizarGrupos();
    });
}

void PainelTracks::normalizarGrupos()
{
    if (m_normalizandoGrupos || !m_mixer)
        return;
    m_normalizandoGrupos = true;
    m_mixer->atualizarGrupos();
    m_mixer->reordenarColunas();
    m_cabecalho->viewport()->update();
    m_tabela->viewport()->update();
    m_normalizandoGrupos = false;
}

void PainelTracks::alternarRecolhido(int coluna)
{
    QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(coluna);
    if (!ehTrackGrupo(cabecalho))
        return;
    cabecalho->setData(PapeisCabecalhoTrack::Recolhido, !PapeisCabecalhoTrack::lerRecolhido(cabecalho));
    normalizarGrupos();
}

void PainelTracks::reagruparTrackMovida(int, int)
{
    const QVariant emPlay = window() ? window()->property("emPlay") : QVariant();
    if (!m_normalizandoGrupos && !emPlay.toBool())
        normalizarGrupos();
    if (m_mixer)
        m_mixer->reordenarColunas();
}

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
    const auto* widget = qobject_cast<QWidget*>(observado);
    if (!widget || qobject_cast<QMenu*>(widget->window()))
        return;
    // O explorer solta arquivos nas células selecionadas; o mixer age sobre elas.
    for (const QWidget* acima = widget; acima; acima = acima->parentWidget())
        if (acima == m_tabela || qobject_cast<const PainelMixers*>(acima) || acima->inherits("Explorer"))
            return;
    if (widget->window() == window())
        m_tabela->limparSelecaoCelulas();
}

bool PainelTracks::eventFilter(QObject* observado, QEvent* evento)
{
    if (observado != m_tabela->viewport())
        return QWidget::eventFilter(observado, evento);
    switch (evento->type()) {
    case QEvent::Wheel:
        return tratarRoda(static_cast<QWheelEvent*>(evento));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* arraste = static_cast<QDropEvent*>(evento);
        const QMimeData* dados = arraste->mimeData();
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
    QScrollBar* barra = m_tabela->horizontalScrollBar();
    // O toque lateral de um touchpad vem em pixels; a roda, em ângulo.
    const int lateral = !evento->pixelDelta().isNull() ? evento->pixelDelta().x() : evento->angleDelta().x();
    if (lateral != 0) {
        barra->setValue(barra->value() - lateral);
        return true;
    }
    if (evento->modifiers().testFlag(Qt::ShiftModifier)) {
        barra->setValue(barra->value() - evento->angleDelta().y());
        return true;
    }
    return false;
}

bool PainelTracks::tratarArrasteClipe(QDropEvent* evento)
{
    const auto origem = m_tabela->property("clipeArrastado").value<QPersistentModelIndex>();
    const QModelIndex destino = m_tabela->indexAt(evento->position().toPoint());
    const QTableWidgetItem* clipe = origem.isValid() ? m_tabela->item(origem.row(), origem.column()) : nullptr;
    const bool compativel = clipe && destino.isValid() && origem != destino
        && podeMoverClipe(m_tabela->horizontalHeaderItem(origem.column()), clipe,
                          m_tabela->horizontalHeaderItem(destino.column()));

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
    if (m_celulaDestacada == indice)
        return;
    if (m_celulaDestacada.isValid())
        if (QTableWidgetItem* item = m_tabela->item(m_celulaDestacada.row(), m_celulaDestacada.column()))
            item->setData(PapeisClipe::DestacadoArraste, false);
    if (indice.isValid()) {
        QTableWidgetItem* item = m_tabela->item(indice.row(), indice.column());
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
    if (!atual || !atual->isSelected())
        return;
    const QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(atual->column());
    if (clipeVazioNaColuna(atual, cabecalho))
        return;
    auto* dados = new QMimeData;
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
    const int linha = atual->row();
    const int coluna = atual->column();
    const QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(coluna);
    if (!podeColarClipe(clipe.item.get(), clipe.deCue, cabecalho)) {
        m_aviso(this, QStringLiteral("Colar clipe"), QStringLiteral("A track de destino não é compatível com este clipe."));
        return;
    }
    aplicarCoresChegada(clipe.item.get(), cabecalho);
    m_tabela->setItem(linha, coluna, clipe.item.release());
    m_tabela->selecionarSozinha(linha, coluna);
}

void PainelTracks::menuClipe(const QPoint& posicao)
{
    const QModelIndex indice = m_tabela->indexAt(posicao);
    if (!indice.isValid())
        return;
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
    const QModelIndex atual = m_tabela->currentIndex();
    if (atual.isValid() && limparClipe(m_tabela->item(atual.row(), atual.column())))
        m_tabela->viewport()->update();
    evento->accept();
}
