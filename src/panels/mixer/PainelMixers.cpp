#include "panels/mixer/PainelMixers.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/RegraSilenciamento.h"
#include "panels/model/PapeisCabecalhoTrack.h"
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
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int alturaMinimaContainer = 188;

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
    return coluna >= 0 && coluna < m_colunas.size() ? m_colunas.at(coluna) : nullptr;
}

void PainelMixers::sincronizarComTabela(QTableWidget* tabela)
{
    if (!tabela)
        return;
    const QJsonArray estados = gravarConfiguracao();
    desligarRolagemDoGrid();
    m_tabela = tabela;
    desligarRolagemDoGrid();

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
    m_layoutContainer->invalidate();
    m_layoutContainer->activate();
    m_container->updateGeometry();
    m_container->update();

    tabela->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QScrollBar* barraGrid = tabela->horizontalScrollBar();
    QScrollBar* barraMixer = m_rolagem->horizontalScrollBar();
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

void PainelMixers::conectarColuna(ColunaMixerTrack* canal, int coluna)
{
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

void PainelMixers::atualizarTamanhoContainer()
{
    int largura = 0;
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
        canal->definirRotaGrupo(nome.isEmpty() ? QString() : pai, nome);
        // Membros de um grupo recolhido são colunas ocultas.
        canal->setVisible(!m_tabela->isColumnHidden(c));
    }
    atualizarTamanhoContainer();
    atualizarSilenciamento();
}

void PainelMixers::rotearColunasParaGrupo(const QList<int>& colunas, const QString& idGrupo)
{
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
    const int n = std::min(int(configuracao.size()), int(m_colunas.size()));
    for (int i = 0; i < n; ++i) {
        if (!configuracao.at(i).isObject())
            continue;
        ColunaMixerTrack* canal = m_colunas.at(i);
        const QSignalBlocker bloqueio(canal);
        canal->restaurarEstado(configuracao.at(i).toObject());
    }
    emitirEstadoColunas();
}

void PainelMixers::emitirEstadoColunas()
{
    for (int k = 0; k < m_colunas.size(); ++k) {
        const ColunaMixerTrack* canal = m_colunas.at(k);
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
    const QList<ColunaSilenciamento> estados = estadosSilenciamento(m_colunas, m_tabela);
    // Quem recebe um sinal pode refazer os canais: a lista é conferida a cada volta.
    for (int k = 0; k < estados.size() && k < m_colunas.size(); ++k) {
        const bool silenciada = silenciadaPorMuteSolo(k, estados, m_soloMetronomo);
        ColunaMixerTrack* canal = m_colunas.at(k);
        if (silenciada)
            canal->limparIndicadorNotas();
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
    if (!canal || !canal->modoMidi() || canal->mute())
        return;
    canal->pulsarNotaMidi(velocidade);
}

void PainelMixers::limparIndicadoresNotas()
{
    for (ColunaMixerTrack* canal : std::as_const(m_colunas))
        canal->limparIndicadorNotas();
}
