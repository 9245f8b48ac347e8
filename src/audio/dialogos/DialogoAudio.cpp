/*
 * Lets the user choose the ASIO interface, rate, buffer and visible outputs, and saves them
 * through ConfiguracaoAudio. Choosing an interface refills the other controls from its device
 * entry and its stored parameters. The driver panel and the refresh run as a round trip:
 * consultarAsio locks the dialog and posts the work to the thread of the audio context,
 * consultarDispositivos runs there without touching widgets, and concluirConsulta comes back on
 * the interface thread to rebuild and unlock. m_consultaEmAndamento marks that interval and blocks
 * closing, applying and a second query.
 */
#include "audio/dialogos/DialogoAudio.h"

#include "audio/ConfiguracaoAudio.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString textoMarqueSaidas = QStringLiteral("Marque apenas as saídas que deseja mostrar nos seletores de canal.");

// Default notice, shown as a modal box; definirAviso can put another callback in its place.
void mostrarAvisoAsio(QWidget* pai, const QString& texto)
{
    QMessageBox::information(pai, QStringLiteral("ASIO"), texto, QMessageBox::Ok);
}

QListWidgetItem* itemSaida(QListWidget* lista, const QString& texto, int canal, bool marcado)
{
    // Passing the list to the constructor appends the item and gives the list its ownership. The
    // channel, counted from 0, is kept as item data so that reading the marks never depends on the
    // label text.
    auto* item = new QListWidgetItem(texto, lista);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setData(Qt::UserRole, canal);
    item->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    return item;
}

QSet<int> canaisMarcados(const QListWidget* lista)
{
    QSet<int> canais;
    for (int i = 0; i < lista->count(); ++i) {
        const QListWidgetItem* item = lista->item(i);
        if (item->checkState() == Qt::Checked)
            canais.insert(item->data(Qt::UserRole).toInt());
    }
    return canais;
}

// Seleciona o item cujo dado é o valor; sem item assim, a escolha atual fica.
void selecionarSeListado(QComboBox* combo, int valor)
{
    const int indice = combo->findData(valor);
    if (indice >= 0)
        combo->setCurrentIndex(indice);
}

} // namespace

DialogoAudio::DialogoAudio(QWidget* pai, QObject* contextoAudio, ConfirmacaoInterrupcao confirmarInterrupcao,
                           AcessoAsio acesso)
    : QDialog(pai)
    , m_contextoAudio(contextoAudio)
    , m_confirmarInterrupcao(std::move(confirmarInterrupcao))
    , m_acesso(std::move(acesso))
    , m_aviso(mostrarAvisoAsio)
{
    const ConfiguracaoAudio* configuracao = ConfiguracaoAudio::instancia();
    setObjectName(QStringLiteral("configuracaoCorvandale"));
    setWindowTitle(QStringLiteral("Configuração de áudio"));
    resize(610, 470);
    // Mirrors m_consultaEmAndamento as a dynamic property, which can be read from outside through
    // QObject.
    setProperty("consultaAsioEmAndamento", false);

    auto* layout = new QVBoxLayout(this);

    auto* formulario = new QFormLayout;
    formulario->addRow(QStringLiteral("Tipo de driver:"), new QLabel(QStringLiteral("ASIO"), this));

    m_linhaInterface = new QWidget(this);
    m_linhaInterface->setObjectName(QStringLiteral("linhaInterfaceAudio"));
    auto* linha = new QHBoxLayout(m_linhaInterface);
    linha->setContentsMargins(0, 0, 0, 0);
    m_interface = new QComboBox(m_linhaInterface);
    m_interface->setObjectName(QStringLiteral("comboInterfaceAudio"));
    // Um nome de driver comprido não alarga o diálogo; a lista aberta o mostra inteiro.
    m_interface->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_interface->setMinimumContentsLength(16);
    m_painel = new QPushButton(QStringLiteral("Painel ASIO..."), m_linhaInterface);
    m_painel->setObjectName(QStringLiteral("btnPainelAsio"));
    m_atualizar = new QPushButton(QStringLiteral("Atualizar interfaces"), m_linhaInterface);
    m_atualizar->setObjectName(QStringLiteral("btnAtualizarInterfaces"));
    // Enter fica sempre com Aplicar, mesmo com o foco num destes botões.
    m_painel->setAutoDefault(false);
    m_atualizar->setAutoDefault(false);
    linha->addWidget(m_interface, 1);
    linha->addWidget(m_painel);
    linha->addWidget(m_atualizar);
    formulario->addRow(QStringLiteral("Interface de saída:"), m_linhaInterface);

    m_taxa = new QComboBox(this);
    m_taxa->setObjectName(QStringLiteral("comboTaxaAudio"));
    formulario->addRow(QStringLiteral("Taxa de amostragem:"), m_taxa);
    m_buffer = new QComboBox(this);
    m_buffer->setObjectName(QStringLiteral("comboBufferAudio"));
    formulario->addRow(QStringLiteral("Buffer:"), m_buffer);
    layout->addLayout(formulario);

    auto* informacao = new QLabel(
        QStringLiteral("Abrir e consultar esta tela não interrompe o áudio. As saídas mono/estéreo podem ser "
                       "aplicadas durante o Play. Desmarcar uma saída em uso silencia apenas o áudio enviado a "
                       "ela. O Painel ASIO e a atualização de interfaces podem exigir a interrupção do áudio."),
        this);
    informacao->setWordWrap(true);
    layout->addWidget(informacao);

    m_status = new QLabel(textoMarqueSaidas, this);
    m_status->setObjectName(QStringLiteral("statusAudio"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* colunas = new QHBoxLayout;
    auto* colunaMono = new QVBoxLayout;
    colunaMono->addWidget(new QLabel(QStringLiteral("Mono"), this));
    m_mono = new QListWidget(this);
    m_mono->setObjectName(QStringLiteral("listaMono"));
    colunaMono->addWidget(m_mono);
    auto* colunaEstereo = new QVBoxLayout;
    colunaEstereo->addWidget(new QLabel(QStringLiteral("Estéreo"), this));
    m_stereo = new QListWidget(this);
    m_stereo->setObjectName(QStringLiteral("listaEstereo"));
    colunaEstereo->addWidget(m_stereo);
    colunas->addLayout(colunaMono);
    colunas->addLayout(colunaEstereo);
    layout->addLayout(colunas, 1);

    m_botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_botoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aplicar"));
    m_botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    layout->addWidget(m_botoes);

    const QList<DispositivoAsio> dispositivos = configuracao->dispositivos();
    for (const DispositivoAsio& dispositivo : dispositivos)
        m_interface->addItem(dispositivo.nome);

    // Connected only after the names are in, so adding them does not refill the dialog.
    connect(m_interface, &QComboBox::currentIndexChanged, this, &DialogoAudio::preencherInterface);
    const int salvo = m_interface->findText(configuracao->parametros().driver);
    m_interface->setCurrentIndex(salvo >= 0 ? salvo : (m_interface->count() > 0 ? 0 : -1));
    // The explicit call is needed because Qt selects the first item by itself when it is added to
    // an empty combo; setting index 0 again then changes nothing and emits no signal. A second
    // fill does no harm, as preencherInterface clears everything first.
    preencherInterface();

    if (dispositivos.isEmpty())
        m_status->setText(
            QStringLiteral("Nenhum driver ASIO de saída foi encontrado. Instale o driver ASIO da sua interface."));

    // This comes after the connection to preencherInterface. Qt runs slots in connection order, so
    // when the interface changes the buttons are judged by the refilled rate and buffer lists.
    for (QComboBox* combo : {m_interface, m_taxa, m_buffer})
        connect(combo, &QComboBox::currentIndexChanged, this, &DialogoAudio::atualizarBotoes);
    atualizarBotoes();
    connect(m_painel, &QPushButton::clicked, this, [this] { consultarAsio(true); });
    connect(m_atualizar, &QPushButton::clicked, this, [this] { consultarAsio(false); });
    connect(m_botoes, &QDialogButtonBox::rejected, this, &DialogoAudio::reject);
    connect(m_botoes, &QDialogButtonBox::accepted, this, &DialogoAudio::aplicar);
}

DialogoAudio::~DialogoAudio() = default;

// An empty callback silences the notices, since each use tests m_aviso first.
void DialogoAudio::definirAviso(AvisoAsio aviso)
{
    m_aviso = std::move(aviso);
}

// In Qt, Esc and closing the window arrive here as well as the Cancel button, so this one test
// covers them all.
void DialogoAudio::reject()
{
    // Durante a consulta o diálogo espera o resultado da thread de reprodução.
    if (m_consultaEmAndamento)
        return;
    QDialog::reject();
}

// Rebuilds the lists for the selected interface. They are cleared before the index is checked, so
// with no selection they stay empty. The combo position doubles as the index into dispositivos(),
// which requires both to be in the same order.
void DialogoAudio::preencherInterface()
{
    m_mono->clear();
    m_stereo->clear();
    m_taxa->clear();
    m_buffer->clear();

    // The local list keeps the entry referenced below alive for the whole method.
    const QList<DispositivoAsio> dispositivos = ConfiguracaoAudio::instancia()->dispositivos();
    const int indice = m_interface->currentIndex();
    if (indice < 0 || indice >= dispositivos.size())
        return;
    const DispositivoAsio& dispositivo = dispositivos.at(indice);
    const ParametrosAudio p = ConfiguracaoAudio::instancia()->carregarParametros(dispositivo);

    if (!dispositivo.taxas.isEmpty() && !dispositivo.buffers.isEmpty())
        m_status->setText(textoMarqueSaidas);
    else
        m_status->setText(QStringLiteral(
            "O driver não informou taxa e buffer utilizáveis. Verifique a instalação da interface."));

    for (int taxa : dispositivo.taxas)
        m_taxa->addItem(QStringLiteral("%1 Hz").arg(taxa), taxa);
    for (int tamanho : dispositivo.buffers)
        m_buffer->addItem(QStringLiteral("%1 amostras").arg(tamanho), tamanho);
    // A stored rate the driver does not list makes findData return -1, which undoes Qt's automatic
    // choice of the first item. The combo is then left blank and Apply stays disabled until the
    // user picks a value.
    m_taxa->setCurrentIndex(m_taxa->findData(p.taxa));
    m_buffer->setCurrentIndex(m_buffer->findData(p.buffer));

    const QStringList& canais = dispositivo.canais;
    for (int c = 0; c < canais.size(); ++c) {
        itemSaida(m_mono, QStringLiteral("%1 — %2").arg(c + 1).arg(canais.at(c)), c, p.mono.contains(c));
        // Pairs start only on even channels and need a right side: five channels give 1/2 and 3/4,
        // and the fifth appears only as mono.
        if (c % 2 == 0 && c + 1 < canais.size())
            itemSaida(m_stereo,
                      QStringLiteral("%1/%2 — %3 / %4").arg(c + 1).arg(c + 2).arg(canais.at(c), canais.at(c + 1)),
                      c, p.stereo.contains(c));
    }
}

// The panel and refresh buttons need the audio context, because their work runs on its thread.
// Apply does not; it needs a selected interface, rate and buffer.
void DialogoAudio::atualizarBotoes()
{
    const bool livre = m_contextoAudio && !m_consultaEmAndamento;
    m_painel->setEnabled(livre && m_interface->currentIndex() >= 0);
    m_atualizar->setEnabled(livre);
    m_botoes->button(QDialogButtonBox::Ok)
        ->setEnabled(!m_consultaEmAndamento && m_interface->currentIndex() >= 0 && m_taxa->currentIndex() >= 0
                     && m_buffer->currentIndex() >= 0);
}

ParametrosAudio DialogoAudio::lerDialogo() const
{
    ParametrosAudio p;
    p.driver = m_interface->currentText();
    // A combo with no selection is read as 0.
    p.taxa = m_taxa->currentIndex() >= 0 ? m_taxa->currentData().toInt() : 0;
    p.buffer = m_buffer->currentIndex() >= 0 ? m_buffer->currentData().toInt() : 0;
    p.mono = canaisMarcados(m_mono);
    p.stereo = canaisMarcados(m_stereo);
    return p;
}

void DialogoAudio::travarEntradas(bool travar)
{
    // Disabling the interface row also disables the combo and the buttons inside it. Enabling it
    // again does not override a button disabled on its own, so atualizarBotoes still has to run
    // afterwards.
    for (QWidget* entrada : std::initializer_list<QWidget*>{m_linhaInterface, m_taxa, m_buffer, m_mono, m_stereo,
                                                           m_botoes})
        entrada->setEnabled(!travar);
}

void DialogoAudio::consultarAsio(bool abrirPainel)
{
    if (!m_contextoAudio || m_consultaEmAndamento || (abrirPainel && m_interface->currentIndex() < 0))
        return;
    // Asked before anything is locked, so a refusal leaves the dialog as it was. Without a
    // callback the query goes ahead unasked.
    if (m_confirmarInterrupcao
        && !m_confirmarInterrupcao(this, abrirPainel ? QStringLiteral("abrir o Painel ASIO")
                                                     : QStringLiteral("atualizar as interfaces")))
        return;

    // Widgets may be read only on this thread, so the choices are copied now. The same copy later
    // restores selections that were not applied yet.
    const ParametrosAudio instantaneo = lerDialogo();
    // winId can create the native window, so it too is called here and only the handle travels.
    void* janela = reinterpret_cast<void*>(winId());
    const QPointer<DialogoAudio> guarda(this);

    // Set before the work is posted, so no click or close can slip in between.
    m_consultaEmAndamento = true;
    setProperty("consultaAsioEmAndamento", true);
    travarEntradas(true);
    atualizarBotoes();
    if (!abrirPainel)
        m_status->setText(QStringLiteral("Consultando interfaces ASIO..."));

    // The lambda captures values and the guard, not this, so it holds nothing that dies with the
    // dialog.
    QMetaObject::invokeMethod(
        m_contextoAudio.data(),
        [acesso = m_acesso, instantaneo, janela, guarda, abrirPainel] {
            consultarDispositivos(acesso, instantaneo, janela, guarda, abrirPainel);
        },
        Qt::QueuedConnection);
}

void DialogoAudio::consultarDispositivos(const AcessoAsio& acesso, const ParametrosAudio& instantaneo, void* janela,
                                         const QPointer<DialogoAudio>& guarda, bool abrirPainel)
{
    QString erroPainel;
    // The panel comes before the listing, because concluirConsulta takes the default rate and
    // preferred buffer from that list after a panel visit.
    if (abrirPainel)
        acesso.abrirPainel(instantaneo.driver, janela, &erroPainel);
    QString erroLista;
    const QList<DispositivoAsio> dispositivos = acesso.listarDispositivos(&erroLista);
    // Only one message is reported, and a panel error takes precedence; the device list is
    // delivered either way.
    const QString erro = erroPainel.isEmpty() ? erroLista : erroPainel;

    // A guarda só é lida na thread da interface, onde o diálogo é destruído.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guarda, dispositivos, erro, instantaneo, abrirPainel] {
            // If the dialog is gone the guard is null and the result is dropped.
            if (guarda)
                guarda->concluirConsulta(dispositivos, erro, instantaneo, abrirPainel);
        },
        Qt::QueuedConnection);
}

void DialogoAudio::marcarSaidas(const QSet<int>& mono, const QSet<int>& stereo)
{
    // Unmarks as well as marks, so the result matches the sets exactly. A channel the interface no
    // longer offers has no item and is left out.
    for (auto [lista, canais] : {std::pair{m_mono, &mono}, std::pair{m_stereo, &stereo}}) {
        for (int i = 0; i < lista->count(); ++i) {
            QListWidgetItem* item = lista->item(i);
            item->setCheckState(canais->contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// Order matters here: store the devices, rebuild the combo, let preencherInterface load the stored
// parameters, and only then put the user's snapshot over them. Restoring earlier would be undone
// by the refill.
void DialogoAudio::concluirConsulta(const QList<DispositivoAsio>& dispositivos, const QString& erro,
                                    const ParametrosAudio& instantaneo, bool abrirPainel)
{
    Q_ASSERT(QThread::currentThread() == thread());
    ConfiguracaoAudio* configuracao = ConfiguracaoAudio::instancia();
    configuracao->definirDispositivos(dispositivos, false);
    // Read back from the configuration so that the combo has the same order preencherInterface
    // will index.
    const QList<DispositivoAsio> lista = configuracao->dispositivos();

    {
        // Without the blocker, clearing and adding items would refill the lists with half-built
        // contents; the single call after this scope does it once.
        const QSignalBlocker bloqueio(m_interface);
        m_interface->clear();
        for (const DispositivoAsio& dispositivo : lista)
            m_interface->addItem(dispositivo.nome);
        // A driver that has disappeared gives -1. Unlike the constructor, this does not fall back
        // to the first interface, so the user is not moved to another device unasked.
        m_interface->setCurrentIndex(m_interface->findText(instantaneo.driver));
    }
    preencherInterface();

    const int indice = m_interface->currentIndex();
    if (indice < 0) {
        m_status->setText(QStringLiteral("A interface não está disponível. Verifique a conexão do dispositivo."));
    } else {
        // Depois do painel valem a taxa e o buffer do driver; depois de atualizar, o que o
        // usuário tinha escolhido e ainda não aplicou.
        const DispositivoAsio& dispositivo = lista.at(indice);
        // If the snapshot held 96000 and the driver now lists only 44100 and 48000, the value
        // loaded by preencherInterface stays.
        selecionarSeListado(m_taxa, abrirPainel ? dispositivo.taxaPadrao : instantaneo.taxa);
        selecionarSeListado(m_buffer, abrirPainel ? dispositivo.bufferPreferido : instantaneo.buffer);
        marcarSaidas(instantaneo.mono, instantaneo.stereo);
    }

    // Cleared before atualizarBotoes, which reads it and would otherwise keep the buttons
    // disabled.
    m_consultaEmAndamento = false;
    setProperty("consultaAsioEmAndamento", false);
    travarEntradas(false);
    atualizarBotoes();

    // Shown last because the default box waits for the user, and by then the dialog behind it is
    // already consistent and unlocked.
    if (!erro.isEmpty() && m_aviso)
        m_aviso(this, erro);
}

void DialogoAudio::aplicar()
{
    // Repeats the conditions that enable the button, so the method also holds when reached another
    // way.
    if (m_consultaEmAndamento || m_interface->currentIndex() < 0 || m_taxa->currentIndex() < 0
        || m_buffer->currentIndex() < 0)
        return;
    const ParametrosAudio p = lerDialogo();
    // Empty sets would leave no output to choose, so the dialog stays open.
    if (p.mono.isEmpty() && p.stereo.isEmpty()) {
        if (m_aviso)
            m_aviso(this, QStringLiteral("Ative pelo menos uma saída mono ou estéreo."));
        return;
    }

    ConfiguracaoAudio* configuracao = ConfiguracaoAudio::instancia();
    const ParametrosAudio atual = configuracao->parametros();
    // Driver, rate and buffer decide whether confirmation is needed. With all three equal, only
    // changed output sets are saved, and an unchanged dialog closes without saving.
    if (p.driver == atual.driver && p.taxa == atual.taxa && p.buffer == atual.buffer) {
        // Só as saídas: vale durante o Play, sem interromper nada.
        if (p.mono != atual.mono || p.stereo != atual.stereo)
            configuracao->salvar(p);
        accept();
        return;
    }
    // A refusal returns without closing, keeping the choices on screen.
    if (m_confirmarInterrupcao
        && !m_confirmarInterrupcao(this, QStringLiteral("aplicar a nova configuração de áudio")))
        return;
    configuracao->salvar(p);
    accept();
}

bool abrirDialogoAudio(QWidget* pai, QObject* contextoAudio, const ConfirmacaoInterrupcao& confirmarInterrupcao,
                       const AcessoAsio& acesso)
{
    // No heap, guardado: se o pai for destruído durante o exec, o diálogo vai junto.
    const QPointer<DialogoAudio> dialogo = new DialogoAudio(pai, contextoAudio, confirmarInterrupcao, acesso);
    const bool aceito = dialogo->exec() == QDialog::Accepted;
    // If the parent already destroyed the dialog, the pointer is null and the delete does nothing.
    delete dialogo.data();
    return aceito;
}
