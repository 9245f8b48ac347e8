/*
 * Lays out one mixer channel per grid column and keeps the channels matched to the table in width,
 * order, visibility, groups, selection and horizontal scroll. `sincronizarComTabela` rebuilds the
 * channels and carries their state over; until it has run there is no table to act on. `m_colunas`
 * is indexed by logical column, while the layout follows the visual order. Channel signals are
 * relayed with the column number added, and mute, solo or group changes go through
 * `atualizarSilenciamento`, which recomputes the silence of the whole mixer. Clip and video
 * settings live in the table items, and the channel controls mirror them.
 */
#include "panels/mixer/PainelMixers.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/RegraSilenciamento.h"
#include "panels/model/EscalaVolume.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"

#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int alturaMinimaContainer = 188;
const QString nomeFader = QStringLiteral("faderVolume");
const QString nomePan = QStringLiteral("panTrack");
const QString nomeMute = QStringLiteral("btnMute");
const QString nomeSolo = QStringLiteral("btnSolo");

bool temArquivo(const QTableWidgetItem* clipe)
{
    return clipe && !PapeisClipe::lerCaminho(clipe).isEmpty();
}

// Takes a snapshot indexed like `canais`, so one mute and solo decision can look at the whole
// mixer, groups included. A channel without a header item, or a call without a table, leaves the
// header fields at their defaults and still reports its buttons.
QList<ColunaSilenciamento> estadosSilenciamento(const QList<ColunaMixerTrack*>& canais, const QTableWidget* tabela)
{
    QList<ColunaSilenciamento> estados;
    estados.reserve(canais.size());
    for (int c = 0; c < canais.size(); ++c) {
        ColunaSilenciamento estado;
        estado.mute = canais.at(c)->mute();
        estado.solo = canais.at(c)->solo();
        const QTableWidgetItem* item = tabela && c < tabela->columnCount() ? tabela->horizontalHeaderItem(c) : nullptr;
        if (item) {
            estado.temCabecalho = true;
            estado.ehGrupo = ehTrackGrupo(item);
            estado.idGrupo = PapeisCabecalhoTrack::lerIdGrupo(item);
            estado.grupoPai = PapeisCabecalhoTrack::lerGrupoPai(item);
        }
        estados.append(estado);
    }
    return estados;
}

} // namespace

PainelMixers::PainelMixers(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("painelMixers"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_rolagem = new QScrollArea(this);
    m_rolagem->setObjectName(QStringLiteral("scrollAreaMixer"));
    // The container keeps the size set by `atualizarTamanhoContainer`. If the scroll area resized
    // it, its width would stop matching the columns and the two scroll bars would cover different
    // distances.
    m_rolagem->setWidgetResizable(false);
    m_rolagem->setFrameShape(QFrame::NoFrame);
    m_rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_container = new QWidget;
    m_container->setObjectName(QStringLiteral("containerMixer"));
    m_container->setAttribute(Qt::WA_StyledBackground, true);
    m_layoutContainer = new QHBoxLayout(m_container);
    m_layoutContainer->setContentsMargins(0, 0, 0, 0);
    m_layoutContainer->setSpacing(0);
    m_layoutContainer->setAlignment(Qt::AlignLeft);
    m_rolagem->setWidget(m_container);
    m_rolagem->viewport()->installEventFilter(this);
    layout->addWidget(m_rolagem);

    setFixedHeight(204);
    QFile folha(QStringLiteral(":/styles/painelMixers.qss"));
    if (folha.open(QIODevice::ReadOnly | QIODevice::Text))
        setStyleSheet(QString::fromUtf8(folha.readAll()));
}

bool PainelMixers::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == m_rolagem->viewport() && evento->type() == QEvent::Resize)
        atualizarTamanhoContainer();
    return QWidget::eventFilter(objeto, evento);
}

ColunaMixerTrack* PainelMixers::coluna(int coluna) const
{
    // A column outside the list gives null. Callers rely on this when the grid has more columns
    // than the mixer has channels, as between two synchronisations.
    return coluna >= 0 && coluna < m_colunas.size() ? m_colunas.at(coluna) : nullptr;
}

void PainelMixers::sincronizarComTabela(QTableWidget* tabela)
{
    if (!tabela)
        return;
    // Read before anything is deleted, because the state lives in the channels themselves. It goes
    // back by column index: entry 2 is restored into the new channel 2. On the first run the list
    // is empty and the new channels keep their initial values.
    const QJsonArray estados = gravarConfiguracao();
    // Unlinks the bars of the old table, then of the new one. Resizing the container below can
    // change the range of the mixer bar and clamp its value, and a linked grid would scroll along
    // with it. The links come back at the end.
    desligarRolagemDoGrid();
    m_tabela = tabela;
    desligarRolagemDoGrid();
    conectarGrid(tabela);

    // `takeAt` hands the item over to the caller. Deleting it frees the layout entry but not the
    // channel, which `qDeleteAll` destroys next.
    while (QLayoutItem* item = m_layoutContainer->takeAt(0))
        delete item;
    qDeleteAll(m_colunas);
    m_colunas.clear();

    int larguraTotal = 0;
    for (int c = 0; c < tabela->columnCount(); ++c) {
        const TipoTrack tipo = tipoTrack(tabela->horizontalHeaderItem(c));
        auto* canal = new ColunaMixerTrack(c + 1, m_container, false);
        canal->setProperty("trackGrupo", tipo == TipoTrack::Grupo);
        canal->definirModoMidi(tipo == TipoTrack::Midi);
        canal->setProperty("trackVideo", tipo == TipoTrack::Video);
        canal->definirModoSemAudio(tipo == TipoTrack::Video || tipo == TipoTrack::Partitura || tipo == TipoTrack::Cue,
                                   tipo == TipoTrack::Cue);
        canal->setFixedWidth(tabela->columnWidth(c));
        larguraTotal += tabela->columnWidth(c);
        m_layoutContainer->addWidget(canal);
        // Explícito: sem isto o layout só o mostraria depois, e a soma das larguras o ignoraria.
        canal->show();
        m_colunas.append(canal);
        conectarColuna(canal, c);
    }

    restaurarConfiguracao(estados);
    atualizarGrupos();
    m_container->setFixedSize(larguraTotal, std::max(m_rolagem->viewport()->height(), alturaMinimaContainer));
    reordenarColunas();
    atualizarControlesClipe();
    atualizarControlesVideo();
    m_layoutContainer->invalidate();
    m_layoutContainer->activate();
    m_container->updateGeometry();
    m_container->update();

    // Both bars must count pixels for a value to mean the same place in each; scrolling per item
    // would make the grid bar count columns.
    tabela->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QScrollBar* barraGrid = tabela->horizontalScrollBar();
    QScrollBar* barraMixer = m_rolagem->horizontalScrollBar();
    // Linking both ways does not loop: `setValue` with the current value emits nothing, so the
    // echo ends after one trip.
    connect(barraGrid, &QAbstractSlider::valueChanged, barraMixer, &QAbstractSlider::setValue, Qt::UniqueConnection);
    connect(barraMixer, &QAbstractSlider::valueChanged, barraGrid, &QAbstractSlider::setValue, Qt::UniqueConnection);
    barraMixer->setValue(barraGrid->value());
}

void PainelMixers::desligarRolagemDoGrid()
{
    if (!m_tabela)
        return;
    QScrollBar* barraGrid = m_tabela->horizontalScrollBar();
    QScrollBar* barraMixer = m_rolagem->horizontalScrollBar();
    disconnect(barraGrid, &QAbstractSlider::valueChanged, barraMixer, &QAbstractSlider::setValue);
    disconnect(barraMixer, &QAbstractSlider::valueChanged, barraGrid, &QAbstractSlider::setValue);
}

void PainelMixers::conectarGrid(QTableWidget* tabela)
{
    // Drops the links made by the previous call, so a repeated synchronisation with the same table
    // does not run the updates twice.
    for (const QMetaObject::Connection& conexao : m_conexoesGrid)
        disconnect(conexao);
    const QAbstractItemModel* modelo = tabela->model();
    m_conexoesGrid = {
        connect(modelo, &QAbstractItemModel::headerDataChanged, this,
                [this](Qt::Orientation orientacao, int, int) {
                    if (orientacao == Qt::Horizontal)
                        atualizarControlesVideo();
                }),
        connect(tabela, &QTableWidget::currentCellChanged, this, &PainelMixers::atualizarControlesClipe),
        connect(tabela, &QTableWidget::itemSelectionChanged, this, &PainelMixers::atualizarControlesClipe),
        connect(tabela, &QTableWidget::itemChanged, this,
                [this](QTableWidgetItem* item) {
                    if (item && item->isSelected())
                        atualizarControlesClipe();
                }),
        connect(modelo, &QAbstractItemModel::modelReset, this, &PainelMixers::atualizarControlesClipe),
    };
}

// The lambdas keep the column index by value. That holds because `sincronizarComTabela` creates
// new channels when it runs, and moving a column in the grid changes its visual place but not its
// logical index. The connections end with the channel.
void PainelMixers::conectarColuna(ColunaMixerTrack* canal, int coluna)
{
    connect(canal, &ColunaMixerTrack::muteStandbyAlterado, this,
            [this, coluna](bool mutado) { gravarPapelVideo(coluna, PapeisCabecalhoTrack::MuteStandby, mutado); });
    connect(canal, &ColunaMixerTrack::muteVideoTrackAlterado, this,
            [this, coluna](bool mutado) { gravarPapelVideo(coluna, PapeisCabecalhoTrack::MuteTrack, mutado); });
    vincularSlider(canal, coluna, nomeFader);
    vincularSlider(canal, coluna, nomePan);
    // `clicked` fires on a user's click but not on `setChecked`, so the buttons that
    // `aplicarBotaoVinculado` changes do not start another round.
    for (const QString& nome : {nomeMute, nomeSolo})
        if (auto* botao = canal->findChild<QToolButton*>(nome))
            connect(botao, &QAbstractButton::clicked, this,
                    [this, coluna, nome](bool marcado) { aplicarBotaoVinculado(coluna, nome, marcado); });
    if (auto* faderClipe = canal->findChild<FaderVolumeSlider*>(QStringLiteral("faderAudio"))) {
        // One record shared by the three lambdas: the press fills it, volume changes read it, the
        // release empties it. The shared pointer keeps it alive as long as the connections that
        // hold it.
        auto ajuste = std::make_shared<AjusteClipes>();
        connect(faderClipe, &QSlider::sliderPressed, this,
                [this, ajuste, faderClipe] { iniciarAjusteClipes(*ajuste, faderClipe); });
        connect(faderClipe, &QSlider::sliderReleased, this, [ajuste] { ajuste->inicios.clear(); });
        connect(canal, &ColunaMixerTrack::volumeAudioAlterado, this, [this, coluna, ajuste, faderClipe](int volume) {
            aplicarVolumeClipes(coluna, *ajuste, faderClipe, volume);
        });
    }
    connect(canal, &ColunaMixerTrack::atrasoAudioAlterado, this,
            [this, coluna](int atrasoMs) { aplicarAtrasoClipes(coluna, atrasoMs); });
    connect(canal, &ColunaMixerTrack::volumeAlterado, this,
            [this, coluna](int volume) { emit volumeTrackAlterado(coluna, volume); });
    connect(canal, &ColunaMixerTrack::panAlterado, this, [this, coluna](int pan) { emit panTrackAlterado(coluna, pan); });
    connect(canal, &ColunaMixerTrack::rotaAlterada, this,
            [this, coluna](const QString& rota) { emit rotaTrackAlterada(coluna, rota); });
    connect(canal, &ColunaMixerTrack::muteAlterado, this, &PainelMixers::atualizarSilenciamento);
    // Cada botão desligado passa pelo silenciamento como um clique.
    connect(canal, &ColunaMixerTrack::limparMutesSolicitado, this, [this] {
        for (ColunaMixerTrack* outro : std::as_const(m_colunas))
            outro->definirMute(false);
    });
    connect(canal, &ColunaMixerTrack::limparSolosSolicitado, this, [this] {
        for (ColunaMixerTrack* outro : std::as_const(m_colunas))
            outro->definirSolo(false);
    });
    connect(canal, &ColunaMixerTrack::soloAlterado, this, &PainelMixers::atualizarSilenciamento);
}

// The selection is kept as a property on the horizontal header. If the property is missing the
// list is empty, which leaves linked moves and buttons without effect.
QList<int> PainelMixers::tracksSelecionadas() const
{
    QList<int> colunas;
    if (!m_tabela)
        return colunas;
    const QVariantList lista = m_tabela->horizontalHeader()->property("tracksSelecionadas").toList();
    for (const QVariant& valor : lista)
        colunas << valor.toInt();
    return colunas;
}

void PainelMixers::vincularSlider(ColunaMixerTrack* canal, int coluna, const QString& nome)
{
    auto* slider = canal->findChild<QSlider*>(nome);
    if (!slider)
        return;
    auto movimento = std::make_shared<MovimentoVinculado>();
    connect(slider, &QSlider::sliderPressed, this,
            [this, movimento, slider, coluna, nome] { iniciarMovimentoVinculado(*movimento, slider, coluna, nome); });
    connect(slider, &QSlider::valueChanged, this, [this, movimento, slider, coluna, nome](int valor) {
        moverVinculados(*movimento, slider, coluna, nome, valor);
    });
    connect(slider, &QSlider::sliderReleased, this, [movimento] { movimento->inicios.clear(); });
}

// Records where the linked tracks stood when the slider was pressed. If the pressed track is not
// in the selection the record stays empty, so the drag moves that one alone. `valorPressionado` is
// the zero point for the later offsets.
void PainelMixers::iniciarMovimentoVinculado(MovimentoVinculado& movimento, const QSlider* slider, int coluna,
                                             const QString& nome) const
{
    movimento.inicios.clear();
    movimento.valorPressionado = slider->value();
    const QList<int> selecionadas = tracksSelecionadas();
    if (!selecionadas.contains(coluna))
        return;
    // MIDI, partitura, vídeo e CUE nunca andam junto, mesmo selecionados.
    for (int outra : selecionadas) {
        const ColunaMixerTrack* canal = this->coluna(outra);
        const QTableWidgetItem* cabecalho =
            outra < m_tabela->columnCount() ? m_tabela->horizontalHeaderItem(outra) : nullptr;
        if (!canal || !(ehTrackAudio(cabecalho) || ehTrackGrupo(cabecalho)))
            continue;
        if (const auto* controle = canal->findChild<QSlider*>(nome))
            movimento.inicios.insert(outra, controle->value());
    }
}

void PainelMixers::moverVinculados(const MovimentoVinculado& movimento, const QSlider* slider, int coluna,
                                   const QString& nome, int valor)
{
    // Roda, teclado e duplo clique mudam o slider sem apertá-lo: não se propagam.
    if (!slider->isSliderDown())
        return;
    // The offset is taken from the press, not from the last step. With a maximum of 100, a track
    // that began at 95 stops at 100 for an offset of 10 and returns to 98 when the offset falls to
    // 3, so the distances between tracks survive hitting a limit.
    const int deslocamento = valor - movimento.valorPressionado;
    for (auto it = movimento.inicios.cbegin(); it != movimento.inicios.cend(); ++it) {
        if (it.key() == coluna)
            continue;
        ColunaMixerTrack* canal = this->coluna(it.key());
        auto* controle = canal ? canal->findChild<QSlider*>(nome) : nullptr;
        // This `setValue` triggers `moverVinculados` for the other slider too, but that slider is
        // not held down, so the chain stops there.
        if (controle)
            controle->setValue(std::clamp(it.value() + deslocamento, controle->minimum(), controle->maximum()));
    }
}

// Copies the new state instead of toggling: if the clicked track was on and another was off, the
// click leaves both off. A click outside the selection affects that track alone.
void PainelMixers::aplicarBotaoVinculado(int coluna, const QString& nome, bool marcado)
{
    const QList<int> selecionadas = tracksSelecionadas();
    if (!selecionadas.contains(coluna))
        return;
    for (int outra : selecionadas) {
        ColunaMixerTrack* canal = this->coluna(outra);
        if (outra == coluna || !canal)
            continue;
        // O Solo escondido de MIDI, partitura e vídeo ficaria ligado sem ninguém ver,
        // mudando a mixagem (e ela mudaria de novo ao abrir o projeto, que o desliga).
        if (nome == nomeSolo && (canal->modoMidi() || canal->modoSemAudio()))
            continue;
        if (auto* botao = canal->findChild<QToolButton*>(nome))
            botao->setChecked(marcado);
    }
}

// Expects a table; both callers test `m_tabela` first. Empty cells in the selection do not count,
// since a clip needs a file path.
bool PainelMixers::colunaTemClipeSelecionado(int coluna) const
{
    const QModelIndexList selecionados = m_tabela->selectionModel()->selectedIndexes();
    return std::any_of(selecionados.cbegin(), selecionados.cend(), [this, coluna](const QModelIndex& indice) {
        return indice.column() == coluna && temArquivo(m_tabela->item(indice.row(), indice.column()));
    });
}

// Notes the starting volume of the selected clips on audio tracks in all columns, not just the
// fader's. Persistent indexes keep pointing at the same cell if rows or columns shift during the
// drag.
void PainelMixers::iniciarAjusteClipes(AjusteClipes& ajuste, const FaderVolumeSlider* fader) const
{
    ajuste.inicios.clear();
    ajuste.valorPressionado = fader->value();
    if (!m_tabela)
        return;
    const QModelIndexList selecionados = m_tabela->selectionModel()->selectedIndexes();
    for (const QModelIndex& indice : selecionados) {
        const QTableWidgetItem* clipe = m_tabela->item(indice.row(), indice.column());
        if (ehTrackAudio(m_tabela->horizontalHeaderItem(indice.column())) && temArquivo(clipe))
            ajuste.inicios.insert(QPersistentModelIndex(indice), PapeisClipe::lerVolumeClipe(clipe));
    }
}

void PainelMixers::aplicarVolumeClipes(int coluna, const AjusteClipes& ajuste, const FaderVolumeSlider* fader,
                                       int volume)
{
    // The fader's column has to hold a selected clip for the change to start, but the change then
    // reaches the selected clips of the other audio tracks as well.
    if (!m_tabela || !colunaTemClipeSelecionado(coluna))
        return;
    const bool arrastando = fader->isSliderDown();
    {
        // Holds back the table's `itemChanged`, which would otherwise refresh the clip controls
        // after each write, in the middle of the loop. The panel's own `volumeAudioAlterado` still
        // goes out; repaint and refresh follow once at the end.
        const QSignalBlocker bloqueio(m_tabela.data());
        const QModelIndexList selecionados = m_tabela->selectionModel()->selectedIndexes();
        for (const QModelIndex& indice : selecionados) {
            QTableWidgetItem* clipe = m_tabela->item(indice.row(), indice.column());
            if (!ehTrackAudio(m_tabela->horizontalHeaderItem(indice.column())) || !temArquivo(clipe))
                continue;
            // No arraste cada clipe anda o mesmo tanto a partir do seu volume; o
            // resto (roda, teclado) leva todos ao mesmo valor.
            int novo = volume;
            const auto inicio = ajuste.inicios.constFind(QPersistentModelIndex(indice));
            // If the fader was pressed at 100 and is now at 90, a clip that began at 40 goes to
            // 30, then is limited to the scale. A clip missing from the record, such as one
            // selected after the press, takes the fader value itself.
            if (arrastando && inicio != ajuste.inicios.cend())
                novo = EscalaVolume::limitar(inicio.value() + volume - ajuste.valorPressionado);
            clipe->setData(PapeisClipe::VolumeClipe, novo);
            emit volumeAudioAlterado(indice.row(), indice.column(), novo);
        }
    }
    m_tabela->viewport()->update();
    atualizarControlesClipe();
}

// Gives the selected clips the same absolute delay, with no offset from a starting value. The
// table's signals stay on here, so a clip whose delay changes raises `itemChanged` for other
// listeners.
void PainelMixers::aplicarAtrasoClipes(int coluna, int atrasoMs)
{
    if (!m_tabela || coluna >= m_tabela->columnCount() || !ehTrackAudio(m_tabela->horizontalHeaderItem(coluna))
        || !colunaTemClipeSelecionado(coluna))
        return;
    const QModelIndexList selecionados = m_tabela->selectionModel()->selectedIndexes();
    for (const QModelIndex& indice : selecionados) {
        QTableWidgetItem* clipe = m_tabela->item(indice.row(), indice.column());
        if (ehTrackAudio(m_tabela->horizontalHeaderItem(indice.column())) && temArquivo(clipe))
            clipe->setData(PapeisClipe::AtrasoMs, atrasoMs);
    }
    atualizarControlesClipe();
}

// Picks one clip for each channel to show. With rows 2 and 5 of a column selected and row 5
// current, row 5 is shown; if the current cell is in another column, the first clip in the
// selection list is shown. Selected cells without a file are passed over.
void PainelMixers::atualizarControlesClipe()
{
    if (!m_tabela || !m_tabela->selectionModel())
        return;
    const QModelIndexList selecionados = m_tabela->selectionModel()->selectedIndexes();
    const QModelIndex atual = m_tabela->currentIndex();
    for (int k = 0; k < m_colunas.size(); ++k) {
        // A célula atual quando ela é um dos clipes selecionados da coluna; senão o primeiro.
        const QTableWidgetItem* escolhido = nullptr;
        for (const QModelIndex& indice : selecionados) {
            const QTableWidgetItem* clipe = indice.column() == k ? m_tabela->item(indice.row(), k) : nullptr;
            if (!temArquivo(clipe))
                continue;
            if (indice == atual) {
                escolhido = clipe;
                break;
            }
            if (!escolhido)
                escolhido = clipe;
        }
        m_colunas.at(k)->definirClipeSelecionado(escolhido != nullptr,
                                                 escolhido ? PapeisClipe::lerVolumeClipe(escolhido) : 0,
                                                 escolhido ? escolhido->text() : QString(),
                                                 escolhido ? PapeisClipe::lerAtrasoMs(escolhido) : 0);
    }
}

void PainelMixers::atualizarControlesVideo()
{
    if (!m_tabela)
        return;
    for (int k = 0; k < m_colunas.size() && k < m_tabela->columnCount(); ++k) {
        const QTableWidgetItem* cabecalho = m_tabela->horizontalHeaderItem(k);
        m_colunas.at(k)->definirEstadoVideo(PapeisCabecalhoTrack::lerArquivoStandby(cabecalho),
                                            PapeisCabecalhoTrack::lerMuteStandby(cabecalho),
                                            PapeisCabecalhoTrack::lerMuteTrack(cabecalho));
    }
}

void PainelMixers::gravarPapelVideo(int coluna, int papel, bool valor)
{
    // Volta pelo headerDataChanged do modelo, que refaz os botões.
    QTableWidgetItem* cabecalho =
        m_tabela && coluna < m_tabela->columnCount() ? m_tabela->horizontalHeaderItem(coluna) : nullptr;
    if (ehTrackVideo(cabecalho))
        cabecalho->setData(papel, valor);
}

void PainelMixers::atualizarTamanhoContainer()
{
    int largura = 0;
    // `isHidden` reports an explicit hide, while `isVisible` would also be false for channels of a
    // panel not yet on screen and give a width of zero. With widths 80, 120 (hidden) and 100, the
    // total is 180.
    for (const ColunaMixerTrack* canal : std::as_const(m_colunas))
        if (!canal->isHidden())
            largura += canal->width();
    m_container->setFixedSize(largura, std::max(m_rolagem->viewport()->height(), alturaMinimaContainer));
}

void PainelMixers::definirLarguraColuna(int coluna, int largura)
{
    ColunaMixerTrack* canal = this->coluna(coluna);
    if (!canal)
        return;
    canal->setFixedWidth(largura);
    atualizarTamanhoContainer();
}

void PainelMixers::reordenarColunas()
{
    if (!m_tabela)
        return;
    // Empties the layout without deleting channels, then adds them back in the order the header
    // shows. `m_colunas` stays in logical order, so the indexes held by the lambdas remain right.
    while (QLayoutItem* item = m_layoutContainer->takeAt(0))
        delete item;
    QList<ColunaMixerTrack*> fora = m_colunas;
    const QHeaderView* cabecalho = m_tabela->horizontalHeader();
    for (int visual = 0; visual < cabecalho->count(); ++visual) {
        const int logica = cabecalho->logicalIndex(visual);
        ColunaMixerTrack* canal = coluna(logica);
        if (!canal)
            continue;
        m_layoutContainer->addWidget(canal);
        fora.removeOne(canal);
        const QTableWidgetItem* item = m_tabela->horizontalHeaderItem(logica);
        const QString nome = item ? item->text() : QStringLiteral("Track %1").arg(logica + 1);
        canal->setProperty("midiNomeCanal", nome);
        for (QWidget* controle : canal->findChildren<QWidget*>()) {
            const QString parametro = controle->property("midiParametro").toString();
            // A channel named Voz with a control whose parameter is Pan gets "Voz — Pan". Controls
            // without the property keep their name.
            if (!parametro.isEmpty())
                controle->setProperty("midiNome", nome + QStringLiteral(" — ") + parametro);
        }
    }
    // Canais de colunas que o grid já não tem (antes da próxima sincronização)
    // ficam no layout, para não serem pintados por cima dos outros.
    for (ColunaMixerTrack* canal : std::as_const(fora))
        m_layoutContainer->addWidget(canal);
    m_layoutContainer->invalidate();
    m_layoutContainer->activate();
    m_container->update();
    atualizarTamanhoContainer();
}

void PainelMixers::atualizarGrupos()
{
    if (!m_tabela)
        return;
    const int colunas = std::min(int(m_colunas.size()), m_tabela->columnCount());
    // Nome de cada grupo pelo id; com ids repetidos vale a última coluna.
    QHash<QString, QString> nomesGrupos;
    // Goes through the headers before touching the channels, because a member can sit to the left
    // of its group.
    for (int c = 0; c < m_tabela->columnCount(); ++c) {
        const QTableWidgetItem* item = m_tabela->horizontalHeaderItem(c);
        if (ehTrackGrupo(item))
            nomesGrupos.insert(PapeisCabecalhoTrack::lerIdGrupo(item), item->text());
    }
    for (int c = 0; c < colunas; ++c) {
        const QTableWidgetItem* item = m_tabela->horizontalHeaderItem(c);
        if (!item)
            continue;
        ColunaMixerTrack* canal = m_colunas.at(c);
        canal->setProperty("trackGrupo", ehTrackGrupo(item));
        const QString pai = PapeisCabecalhoTrack::lerGrupoPai(item);
        const QString nome = pai.isEmpty() ? QString() : nomesGrupos.value(pai);
        // A parent id that matches no group column is passed on as empty, so the channel does not
        // point to a group that is gone.
        canal->definirRotaGrupo(nome.isEmpty() ? QString() : pai, nome);
        // Membros de um grupo recolhido são colunas ocultas.
        canal->setVisible(!m_tabela->isColumnHidden(c));
    }
    atualizarTamanhoContainer();
    atualizarSilenciamento();
}

void PainelMixers::rotearColunasParaGrupo(const QList<int>& colunas, const QString& idGrupo)
{
    // The channels have to receive their parent group before the route is chosen. For id g1 the
    // route is "grupo:g1"; columns without a channel are skipped.
    atualizarGrupos();
    for (int c : colunas)
        if (ColunaMixerTrack* canal = coluna(c))
            canal->selecionarRota(QStringLiteral("grupo:") + idGrupo);
}

QJsonArray PainelMixers::gravarConfiguracao() const
{
    QJsonArray configuracao;
    for (const ColunaMixerTrack* canal : m_colunas)
        configuracao.append(canal->gravarEstado());
    return configuracao;
}

void PainelMixers::restaurarConfiguracao(const QJsonArray& configuracao)
{
    qDebug() << "RestaurarConfiguracao chamada:" << configuracao.size() << "colunas atuais:" << m_colunas.size();
    // Tolerates a length mismatch: with 5 entries and 3 channels the first 3 are used; with 2
    // entries the third channel keeps what it has.
    const int n = std::min(int(configuracao.size()), int(m_colunas.size()));
    for (int i = 0; i < n; ++i) {
        if (!configuracao.at(i).isObject())
            continue;
        ColunaMixerTrack* canal = m_colunas.at(i);
        // Without the block, a restored control could emit its change and recompute silence with
        // other channels still unrestored. `emitirEstadoColunas` sends the complete state
        // afterwards, even for channels that were skipped.
        const QSignalBlocker bloqueio(canal);
        canal->restaurarEstado(configuracao.at(i).toObject());
    }
    emitirEstadoColunas();
}

void PainelMixers::emitirEstadoColunas()
{
    for (int k = 0; k < m_colunas.size(); ++k) {
        const ColunaMixerTrack* canal = m_colunas.at(k);
        // The three values are read before the first `emit`, because a receiver may rebuild the
        // channels and leave `canal` dangling. The loop condition is tested again on each turn for
        // the same reason.
        const int volume = canal->volume();
        const int pan = canal->pan();
        const QString rota = canal->rota();
        emit volumeTrackAlterado(k, volume);
        emit panTrackAlterado(k, pan);
        emit rotaTrackAlterada(k, rota);
    }
    atualizarSilenciamento();
}

bool PainelMixers::colunaSilenciada(int coluna) const
{
    return silenciadaPorMuteSolo(coluna, estadosSilenciamento(m_colunas, m_tabela), m_soloMetronomo);
}

void PainelMixers::atualizarSilenciamento()
{
    // One snapshot serves the whole pass, so the channels are judged by the same mutes and solos
    // even if a receiver changes a button midway.
    const QList<ColunaSilenciamento> estados = estadosSilenciamento(m_colunas, m_tabela);
    // Quem recebe um sinal pode refazer os canais: a lista é conferida a cada volta.
    for (int k = 0; k < estados.size() && k < m_colunas.size(); ++k) {
        const bool silenciada = silenciadaPorMuteSolo(k, estados, m_soloMetronomo);
        ColunaMixerTrack* canal = m_colunas.at(k);
        if (silenciada)
            canal->limparIndicadorNotas();
        // While the metronome is soloed, a channel's own solo is reported as inactive. The signal
        // comes last in the turn because `canal` may no longer exist after it.
        canal->definirEstadoSilenciamento(silenciada, !m_soloMetronomo && estados.at(k).solo);
        emit silenciamentoTrackAlterado(k, silenciada);
    }
    emit soloMetronomoAlterado(m_soloMetronomo);
}

void PainelMixers::definirSoloMetronomo(bool ativo)
{
    m_soloMetronomo = ativo;
    atualizarSilenciamento();
}

int PainelMixers::volumeTrack(int coluna) const
{
    const ColunaMixerTrack* canal = this->coluna(coluna);
    return canal ? canal->volume() : 0;
}

int PainelMixers::panTrack(int coluna) const
{
    const ColunaMixerTrack* canal = this->coluna(coluna);
    return canal ? canal->pan() : 0;
}

QString PainelMixers::rotaTrack(int coluna) const
{
    const ColunaMixerTrack* canal = this->coluna(coluna);
    return canal ? canal->rota() : QStringLiteral("master");
}

// A column without a channel counts as muted, while volume and pan fall back to 0 and the route to
// master.
bool PainelMixers::trackMutada(int coluna) const
{
    const ColunaMixerTrack* canal = this->coluna(coluna);
    return canal ? canal->mute() : true;
}

void PainelMixers::definirNiveisTrack(int coluna, int esquerdo, int direito)
{
    if (ColunaMixerTrack* canal = this->coluna(coluna))
        canal->definirNiveis(esquerdo, direito);
}

void PainelMixers::pulsarNotaMidi(int coluna, int velocidade)
{
    ColunaMixerTrack* canal = this->coluna(coluna);
    // Notes for a muted channel are dropped, so its indicator stays dark after
    // `atualizarSilenciamento` has cleared it.
    if (!canal || !canal->modoMidi() || canal->mute())
        return;
    canal->pulsarNotaMidi(velocidade);
}

void PainelMixers::limparIndicadoresNotas()
{
    for (ColunaMixerTrack* canal : std::as_const(m_colunas))
        canal->limparIndicadorNotas();
}
