/*
 * Builds one mixer channel strip and keeps its route combo, visible controls and MIDI action names
 * in step with its mode. The MIDI, no-audio and cue flags, together with m_saida, define that
 * mode: setters change a flag, ajustarLayout derives sizes and visibility from the flags and the
 * width, and preencherSaidasAudio rebuilds the combo. The current item's data is the route itself,
 * so a rebuild that keeps the route must read it before clearing the list. Changes made on the
 * controls leave as signals, while rebuilds block the combo and, for audio, announce the route
 * once at the end.
 */
#include "panels/mixer/ColunaMixerTrack.h"

#include "audio/Arredondamento.h"
#include "audio/ConfiguracaoAudio.h"
#include "midi/SaidasMidi.h"
#include "panels/mixer/BotaoMuteSolo.h"
#include "panels/mixer/EstadoColunaMixer.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/IndicadorNotasMidi.h"
#include "panels/mixer/SliderPan.h"
#include "panels/mixer/TextoVolumeFader.h"
#include "panels/mixer/TextosCanal.h"
#include "panels/mixer/VUMeterWidget.h"
#include "panels/model/ComboElidido.h"
#include "panels/model/EscalaVolume.h"

#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFileInfo>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Keeps the device name beside the route id, so a device that is gone can still be shown by name.
constexpr int papelNomeSaidaMidi = Qt::UserRole + 1;
const QString rotaMaster = QStringLiteral("master");
const QString rotaNenhuma = QStringLiteral("none");
const QString rotaPartitura = QStringLiteral("pdf");
// Routes are plain strings in the combo's item data, and groups and MIDI outputs are told apart by
// prefix: a group with id "7" has the route "grupo:7". "midi:none" carries the MIDI prefix too, so
// it passes as a MIDI route in preencherSaidasMidi.
const QString prefixoGrupo = QStringLiteral("grupo:");
const QString prefixoMidi = QStringLiteral("midi:");
const QString semSaidaMidi = QStringLiteral("midi:none");

// Lida uma vez por processo: cada canal aplica a mesma folha.
const QString& folhaEstiloCanal()
{
    static const QString folha = [] {
        QFile arquivo(QStringLiteral(":/styles/mixerTrack.qss"));
        // If the resource cannot be opened, the sheet stays empty for the whole process and the
        // constructor sets no style.
        if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
            return QString();
        return QString::fromUtf8(arquivo.readAll());
    }();
    return folha;
}

// With `manter` on, the hidden widget still takes up its place in the layout, so its neighbours do
// not move when it comes and goes.
void manterTamanhoOculto(QWidget* widget, bool manter)
{
    QSizePolicy politica = widget->sizePolicy();
    politica.setRetainSizeWhenHidden(manter);
    widget->setSizePolicy(politica);
}

// Botões do canal: Mute, Solo e os dois de standby, todos alternáveis de 22 × 22.
template <typename Botao>
Botao* criarBotaoCanal(QWidget* pai, const QString& nome, const QString& texto, const QString& dica)
{
    auto* botao = new Botao(pai);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setCheckable(true);
    botao->setFixedSize(22, 22);
    botao->setToolTip(dica);
    return botao;
}

// Espaço, linha fina centrada e espaço entre os blocos dos controles de standby.
void adicionarSeparador(QVBoxLayout* layout, QWidget* pai)
{
    layout->addSpacing(4);
    auto* linha = new QFrame(pai);
    linha->setObjectName(QStringLiteral("separadorMuteVideo"));
    linha->setFixedHeight(1);
    linha->setMinimumWidth(0);
    linha->setMaximumWidth(60);
    layout->addWidget(linha, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
}

QLabel* criarRotuloCentrado(const QString& texto, QWidget* pai)
{
    auto* rotulo = new QLabel(texto, pai);
    rotulo->setAlignment(Qt::AlignCenter);
    return rotulo;
}

void desabilitarItem(QComboBox* combo, int indice)
{
    // A disabled entry can still be made current by code, but the user cannot choose it. With
    // another kind of model nothing happens.
    if (auto* modelo = qobject_cast<QStandardItemModel*>(combo->model()))
        if (QStandardItem* item = modelo->item(indice))
            item->setEnabled(false);
}

} // namespace

// For an output, index 0 makes the master and any other value the metronome; for a track the index
// only appears in its MIDI name. The order of the steps matters: the combo exists before it is
// first filled, the standby and clip blocks exist before the button column takes them in, and
// ajustarLayout comes last because it touches nearly every widget.
ColunaMixerTrack::ColunaMixerTrack(int indice, QWidget* parent, bool saida)
    : QWidget(parent)
    , m_saida(saida)
{
    setObjectName(QStringLiteral("colunaMixerTrack"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    if (!m_saida)
        layout->setSizeConstraint(QLayout::SetNoConstraint);

    m_comboSaida = new ComboElidido(this);
    m_comboSaida->setObjectName(QStringLiteral("comboSaida"));
    // Ignoring the width hint keeps a long device name from widening the channel.
    m_comboSaida->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_comboSaida->setMinimumContentsLength(8);
    // The rebuilds block this signal and set the tooltip themselves, so this runs for choices made
    // by the user and for selecionarRota.
    connect(m_comboSaida, &QComboBox::currentIndexChanged, this, [this] {
        m_comboSaida->setToolTip(m_comboSaida->currentText());
        emit rotaAlterada(rota());
    });
    // In audio mode this rebuilds the list around the current route, so a route whose output has
    // vanished stays selected as an unavailable entry.
    connect(ConfiguracaoAudio::instancia(), &ConfiguracaoAudio::alterada, this,
            &ColunaMixerTrack::preencherSaidasAudio);
    preencherSaidasAudio();

    if (m_saida) {
        layout->addWidget(criarRotuloCentrado(indice == 0 ? QStringLiteral("MASTER") : QStringLiteral("METRÔNOMO"),
                                              this));
        layout->setSpacing(2);
    }
    layout->addWidget(m_comboSaida);

    const int larguraFader = m_saida ? 44 : 36;
    m_fader = new FaderVolumeSlider(this, 0.8);
    m_fader->setObjectName(QStringLiteral("faderVolume"));
    // Fader values are tenths of a decibel: 0 is 0 dB and -125 is -12.5 dB.
    m_fader->setRange(EscalaVolume::minimo, EscalaVolume::maximo);
    m_fader->setValue(0);
    m_fader->setSingleStep(1);
    m_fader->setPageStep(10);
    m_fader->setTickPosition(QSlider::TicksBothSides);
    m_fader->setTickInterval(60);
    m_fader->setMinimumHeight(0);
    m_fader->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_fader->setFixedWidth(larguraFader);

    m_textoVolume = new TextoVolumeFader(this, m_fader);
    m_textoVolume->setObjectName(QStringLiteral("textoVolumeFader"));
    m_textoVolume->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_textoVolume->setFixedHeight(m_textoVolume->fontMetrics().height());
    // O texto muda antes do sinal: quem recebe pode até refazer os canais.
    connect(m_fader, &QSlider::valueChanged, this, [this](int valor) {
        atualizarTextoVolume(m_textoVolume, m_fader, valor);
        emit volumeAlterado(valor);
    });
    // The value was set before the signal was connected, so the first text has to be written by
    // hand.
    atualizarTextoVolume(m_textoVolume, m_fader, m_fader->value());

    m_vuEsquerdo = new VUMeterWidget(this);
    m_vuEsquerdo->setObjectName(QStringLiteral("vuEsquerdo"));
    m_vuDireito = new VUMeterWidget(this);
    m_vuDireito->setObjectName(QStringLiteral("vuDireito"));
    auto* medidores = new QHBoxLayout;
    medidores->setContentsMargins(0, 0, 0, 0);
    medidores->setSpacing(2);
    medidores->addWidget(m_vuEsquerdo);
    medidores->addWidget(m_vuDireito);

    m_pan = new SliderPan(this);
    m_pan->setObjectName(QStringLiteral("panTrack"));
    m_pan->setCursor(Qt::SizeHorCursor);
    m_pan->setRange(-100, 100);
    m_pan->setValue(0);
    m_pan->setFixedSize(larguraFader, 17);
    m_pan->setToolTip(QStringLiteral("Pan: Centro"));
    connect(m_pan, &QSlider::valueChanged, this, [this](int valor) {
        atualizarTextoPan(m_pan, valor);
        emit panAlterado(valor);
    });

    m_mute = criarBotaoCanal<BotaoMuteSolo>(this, QStringLiteral("btnMute"), QStringLiteral("M"),
                                            QStringLiteral("Mute — Ctrl+clique limpa todos os mutes das tracks"));
    // The button only passes the request on; clearing the mutes is left to whoever receives the
    // signal.
    m_mute->limparTodos = [this] { emit limparMutesSolicitado(); };
    connect(m_mute, &QToolButton::toggled, this, &ColunaMixerTrack::muteAlterado);

    m_solo = criarBotaoCanal<BotaoMuteSolo>(this, QStringLiteral("btnSolo"), QStringLiteral("S"),
                                            QStringLiteral("Solo — Ctrl+clique limpa todos os solos das tracks"));
    m_solo->limparTodos = [this] { emit limparSolosSolicitado(); };
    connect(m_solo, &QToolButton::toggled, this, &ColunaMixerTrack::soloAlterado);

    montarControlesStandby();
    // Outputs get no clip block, note indicator or button column, which is why ajustarLayout and
    // definirClipeSelecionado return early for them.
    if (!m_saida)
        montarControlesClipe();

    m_grupoFader = new QWidget(this);
    m_grupoFader->setFixedWidth(60);
    m_gradeFader = new QGridLayout(m_grupoFader);
    m_gradeFader->setContentsMargins(0, 0, 0, 0);
    m_gradeFader->setSpacing(3);
    m_gradeFader->setHorizontalSpacing(6);
    // All spare height goes to the fader and meter row, while the pan row keeps its own height.
    m_gradeFader->setRowStretch(1, 1);
    m_gradeFader->addWidget(m_pan, 0, 0, Qt::AlignHCenter);
    m_gradeFader->addWidget(m_fader, 1, 0, Qt::AlignHCenter);
    m_gradeFader->addLayout(medidores, 1, 1);

    auto* linha = new QHBoxLayout;
    linha->setContentsMargins(0, 0, 0, 0);
    // Com o espaçamento de 2 px, grupo do fader e botões somam a largura do canal
    // menos 10 nas larguras em que o ajuste os dimensiona.
    linha->setSpacing(2);
    linha->addStretch();
    linha->addWidget(m_grupoFader);
    if (m_saida) {
        m_grupoFader->setObjectName(QStringLiteral("grupoFaderSaida"));
        m_gradeFader->setColumnMinimumWidth(0, 44);
        // The buttons exist but stay hidden in an output, so mute(), solo() and the saved state
        // work the same way for both kinds of channel.
        m_mute->hide();
        m_solo->hide();
        m_controlesStandby->hide();
    } else {
        m_grupoFader->setObjectName(QStringLiteral("grupoFaderTrack"));
        m_gradeFader->setColumnMinimumWidth(0, 0);
        // Reserves the pan's 17 px even while the pan is hidden, so the row below does not jump
        // up.
        m_gradeFader->setRowMinimumHeight(0, 17);

        m_indicadorNotas = new IndicadorNotasMidi(m_grupoFader);
        m_indicadorNotas->setObjectName(QStringLiteral("indicadorNotasMidi"));
        m_indicadorNotas->hide();
        m_indicadorNotas->setFixedWidth(60);
        m_indicadorNotas->setMinimumHeight(50);
        m_indicadorNotas->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        m_indicadorNotas->setAutoFillBackground(false);
        // Mouse events pass through to the widget below, since the indicator only displays.
        m_indicadorNotas->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        m_indicadorNotas->setToolTip(QStringLiteral("Notas MIDI enviadas: altura proporcional à velocidade (1–127)"));
        // Spans the cells of the fader and the meters. They can share the place because
        // ajustarLayout shows the indicator in MIDI mode, where it hides the other three.
        m_gradeFader->addWidget(m_indicadorNotas, 1, 0, 1, 2, Qt::AlignHCenter);

        m_colunaBotoes = new QWidget(this);
        m_colunaBotoes->setObjectName(QStringLiteral("colunaBotoesMixer"));
        auto* botoes = new QVBoxLayout(m_colunaBotoes);
        botoes->setContentsMargins(0, 0, 0, 0);
        botoes->setSpacing(3);
        botoes->addWidget(m_mute, 0, Qt::AlignHCenter);
        botoes->addWidget(m_controlesStandby, 0, Qt::AlignHCenter);
        botoes->addWidget(m_solo, 0, Qt::AlignHCenter);
        botoes->addWidget(m_controlesClipe, 0, Qt::AlignHCenter);
        botoes->addStretch();
        linha->addWidget(m_colunaBotoes);
    }
    linha->addStretch();
    layout->addLayout(linha, 1);
    layout->addWidget(m_textoVolume);

    if (const QString& folha = folhaEstiloCanal(); !folha.isEmpty())
        setStyleSheet(folha);
    setMinimumHeight(m_saida ? 0 : 188);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    // Empty arguments mean "keep the current device", so a change in the device list does not
    // change the track's route.
    connect(SaidasMidi::instancia(), &SaidasMidi::alteradas, this, [this] {
        if (m_midi)
            preencherSaidasMidi(QString(), QString());
    });

    // Outputs have fixed ids, so their MIDI action keys are the same in every session. A track
    // starts with a fresh UUID, which restaurarEstado replaces with the saved one.
    if (m_saida) {
        m_id = indice == 0 ? QStringLiteral("master") : QStringLiteral("metronomo");
        setProperty("midiNomeCanal", indice == 0 ? QStringLiteral("Master") : QStringLiteral("Metrônomo"));
    } else {
        m_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        setProperty("midiNomeCanal", QStringLiteral("Track %1").arg(indice));
    }
    atualizarAcoesMidi();
    ajustarLayout();
}

// Built hidden for every channel; definirEstadoVideo shows the block only for a video track in
// no-audio mode.
void ColunaMixerTrack::montarControlesStandby()
{
    m_controlesStandby = new QWidget(this);
    m_controlesStandby->setObjectName(QStringLiteral("controlesStandby"));
    auto* layout = new QVBoxLayout(m_controlesStandby);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    adicionarSeparador(layout, m_controlesStandby);
    QLabel* rotuloVideo = criarRotuloCentrado(QStringLiteral("Vídeo da Track"), m_controlesStandby);
    rotuloVideo->setWordWrap(true);
    layout->addWidget(rotuloVideo);
    m_muteVideoTrack =
        criarBotaoCanal<QToolButton>(m_controlesStandby, QStringLiteral("btnMuteVideoTrack"), QStringLiteral("M"),
                                     QStringLiteral("Mute do vídeo da música: exibe o standby durante Play"));
    connect(m_muteVideoTrack, &QToolButton::toggled, this, &ColunaMixerTrack::muteVideoTrackAlterado);
    layout->addWidget(m_muteVideoTrack, 0, Qt::AlignHCenter);
    adicionarSeparador(layout, m_controlesStandby);
    layout->addWidget(criarRotuloCentrado(QStringLiteral("Standby"), m_controlesStandby));
    m_muteStandby = criarBotaoCanal<QToolButton>(m_controlesStandby, QStringLiteral("btnMuteStandby"),
                                                 QStringLiteral("M"), QStringLiteral("Mute da imagem ou vídeo de standby"));
    connect(m_muteStandby, &QToolButton::toggled, this, &ColunaMixerTrack::muteStandbyAlterado);
    layout->addWidget(m_muteStandby, 0, Qt::AlignHCenter);
    m_controlesStandby->hide();
}

void ColunaMixerTrack::montarControlesClipe()
{
    m_controlesClipe = new QWidget(this);
    m_controlesClipe->setObjectName(QStringLiteral("controlesVolumeAudio"));
    manterTamanhoOculto(m_controlesClipe, true);
    auto* layout = new QVBoxLayout(m_controlesClipe);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);

    m_faderClipe = new FaderVolumeSlider(m_controlesClipe, 0.8);
    m_faderClipe->setObjectName(QStringLiteral("faderAudio"));
    m_faderClipe->setRange(EscalaVolume::minimo, EscalaVolume::maximo);
    m_faderClipe->setValue(0);
    m_faderClipe->setFixedSize(22, 48);
    connect(m_faderClipe, &QSlider::valueChanged, this, &ColunaMixerTrack::atualizarVolumeAudio);
    layout->addWidget(m_faderClipe, 0, Qt::AlignHCenter);

    m_rotuloClipe = new QLabel(m_controlesClipe);
    m_rotuloClipe->setAlignment(Qt::AlignCenter);
    m_rotuloClipe->setFixedWidth(48);
    layout->addWidget(m_rotuloClipe);

    m_campoAtraso = new QLineEdit(QStringLiteral("0"), m_controlesClipe);
    m_campoAtraso->setFixedSize(48, 18);
    m_campoAtraso->setAlignment(Qt::AlignCenter);
    // Limits the delay to ten minutes either way, 600000 ms.
    m_campoAtraso->setValidator(new QIntValidator(-600000, 600000, m_campoAtraso));
    m_campoAtraso->setToolTip(
        QStringLiteral("Ajuste em ms: positivo atrasa; negativo adianta. Aplicado no proximo Play."));
    m_campoAtraso->setStyleSheet(QStringLiteral(
        "QLineEdit { background: #353535; color: #dddddd; border: 1px solid #555555; border-radius: 0px; "
        "font-size: 9px; padding: 0px; }"));
    // Holds the delay last given to definirClipeSelecionado. Typing only emits a signal and leaves
    // this value alone, so eventFilter can put back the delay in force.
    m_campoAtraso->setProperty("atrasoSalvo", 0);
    // Só textos que o validador aceita por inteiro: vazio ou um "-" sozinho ainda
    // não são um atraso. O número sai pela mesma localidade que o validou: em
    // pt_BR "1.000" é mil, que a conversão em C leria como 0.
    connect(m_campoAtraso, &QLineEdit::textEdited, this, [this] {
        if (!m_campoAtraso->hasAcceptableInput())
            return;
        bool ok = false;
        const int atraso = m_campoAtraso->validator()->locale().toInt(m_campoAtraso->text(), &ok);
        if (ok)
            emit atrasoAudioAlterado(atraso);
    });
    // Return e a perda do foco terminam a edição, aceita ou não (com texto
    // inaceitável o campo não emite editingFinished).
    m_campoAtraso->installEventFilter(this);
    layout->addWidget(m_campoAtraso);
    m_controlesClipe->hide();
}

int ColunaMixerTrack::volume() const
{
    return m_fader->value();
}

int ColunaMixerTrack::pan() const
{
    return m_pan->value();
}

// Empty while the combo has no entries, as on the first fill in the constructor;
// preencherSaidasAudioEm turns that into the default route.
QString ColunaMixerTrack::rota() const
{
    return m_comboSaida->currentData().toString();
}

bool ColunaMixerTrack::mute() const
{
    return m_mute->isChecked();
}

bool ColunaMixerTrack::solo() const
{
    return m_solo->isChecked();
}

void ColunaMixerTrack::definirMute(bool mute)
{
    // A real change emits muteAlterado just as a click does; setting the state it already has
    // emits nothing.
    m_mute->setChecked(mute);
}

void ColunaMixerTrack::definirSolo(bool solo)
{
    m_solo->setChecked(solo);
}

bool ColunaMixerTrack::ehGrupo() const
{
    // A missing property reads as false, so a channel is a group only once it has been marked as
    // one.
    return property("trackGrupo").toBool();
}

void ColunaMixerTrack::definirNiveis(int esquerdo, int direito)
{
    m_vuEsquerdo->definirNivel(esquerdo);
    m_vuDireito->definirNivel(direito);
}

void ColunaMixerTrack::definirEstadoSilenciamento(bool silenciada, bool solo)
{
    for (VUMeterWidget* medidor : {m_vuEsquerdo, m_vuDireito}) {
        medidor->definirSilenciado(silenciada);
        medidor->definirSolo(solo);
    }
}

void ColunaMixerTrack::pulsarNotaMidi(int velocidade)
{
    // Outputs are built without the indicator, so a pulse sent to one is dropped.
    if (m_indicadorNotas)
        m_indicadorNotas->pulsarNota(velocidade);
}

void ColunaMixerTrack::limparIndicadorNotas()
{
    if (m_indicadorNotas)
        m_indicadorNotas->limpar();
}

void ColunaMixerTrack::definirModoMidi(bool midi)
{
    // Computed before m_midi changes. Only the step out of MIDI clears the indicator; repeating
    // the same mode leaves its notes alone.
    const bool saindoDoMidi = m_midi && !midi;
    // An output never enters MIDI mode, whatever the caller asks for. The flag is set before the
    // calls below because each of them reads it.
    m_midi = midi && !m_saida;
    if (saindoDoMidi)
        limparIndicadorNotas();
    // Quais controles aparecem sai só do modo e da largura, no ajuste.
    ajustarLayout();
    preencherSaidasAudio();
    atualizarAcoesMidi();
}

void ColunaMixerTrack::definirModoSemAudio(bool semAudio, bool cue)
{
    // Cue wins over no audio: called with both true, the channel keeps its audio routes and
    // m_semAudio is false. An output accepts neither mode.
    m_cue = cue && !m_saida;
    if (semAudio && !m_cue && !m_saida) {
        m_semAudio = true;
        preencherSaidasAudio();
    } else {
        m_semAudio = false;
        if (m_cue) {
            m_comboSaida->setEnabled(true);
            preencherSaidasAudio();
            atualizarAcoesMidi();
        }
    }
    ajustarLayout();
}

// Fills the combo for the current mode: a single disabled entry without audio, the MIDI devices in
// MIDI mode, and otherwise the audio outputs around the present route. No audio is tested first,
// so it prevails over MIDI. Only the audio path emits rotaAlterada.
void ColunaMixerTrack::preencherSaidasAudio()
{
    if (m_semAudio) {
        const QSignalBlocker bloqueio(m_comboSaida);
        m_comboSaida->clear();
        // Video and score tracks share one route value; only the label differs.
        m_comboSaida->addItem(property("trackVideo").toBool() ? QStringLiteral("Video")
                                                              : QStringLiteral("Partitura (PDF)"),
                              rotaPartitura);
        m_comboSaida->setEnabled(false);
        m_comboSaida->setToolTip(m_comboSaida->currentText());
        return;
    }
    if (m_midi) {
        preencherSaidasMidi(QString(), QString());
        return;
    }
    preencherSaidasAudioEm(rota());
}

// Rebuilds the audio list and selects `atual`, which is taken by value because clearing the combo
// destroys the route it came from. An empty route or "none" becomes the default: the master for a
// track, the first configured output for an output channel. With nothing configured the output
// channel stays on "none", and it moves to a real output at the first rebuild after one appears.
void ColunaMixerTrack::preencherSaidasAudioEm(QString atual)
{
    const QList<SaidaAudioConfigurada> saidas = ConfiguracaoAudio::instancia()->saidasConfiguradas();
    if (atual.isEmpty() || atual == rotaNenhuma) {
        if (m_saida)
            atual = saidas.isEmpty() ? rotaNenhuma : saidas.first().chave;
        else
            atual = rotaMaster;
    }
    {
        const QSignalBlocker bloqueio(m_comboSaida);
        m_comboSaida->setEnabled(true);
        m_comboSaida->clear();
        if (!m_saida)
            m_comboSaida->addItem(QStringLiteral("Master"), rotaMaster);
        // The channel's own group is the only group ever offered, and only after definirRotaGrupo
        // has set one.
        if (!m_rotaGrupo.isEmpty())
            m_comboSaida->addItem(m_nomeGrupo, m_rotaGrupo);
        for (const SaidaAudioConfigurada& saida : saidas)
            m_comboSaida->addItem(saida.rotulo, saida.chave);
        selecionarRotaAudio(atual);
    }
    // Sent once per rebuild, even when the route is unchanged, because the blocked combo reported
    // none of the steps.
    emit rotaAlterada(rota());
}

void ColunaMixerTrack::selecionarRotaAudio(const QString& rota)
{
    int indice = m_comboSaida->findData(rota);
    if (indice < 0) {
        // A rota fica, indisponível: nada se perde quando a saída volta.
        const QString texto = rota == rotaNenhuma
            ? QStringLiteral("Configure as saídas ASIO")
            : QStringLiteral("Saída indisponível (%1)").arg(rotuloSaidaAudio(rota));
        m_comboSaida->addItem(texto, rota);
        indice = m_comboSaida->count() - 1;
        // The user can leave this entry but not pick it again, and the next rebuild around another
        // route drops it.
        desabilitarItem(m_comboSaida, indice);
    }
    m_comboSaida->setCurrentIndex(indice);
    m_comboSaida->setToolTip(m_comboSaida->currentText());
}

// Fills the combo with MIDI devices and selects `rota`; an empty `rota` or `nome` stands for the
// current one, read here before the list is cleared. A route without the MIDI prefix, such as
// "master" when a track has just entered MIDI mode, becomes "midi:none". Unlike the audio fill,
// this emits no rotaAlterada.
void ColunaMixerTrack::preencherSaidasMidi(const QString& rota, const QString& nome)
{
    QString rotaMidi = rota.isEmpty() ? m_comboSaida->currentData().toString() : rota;
    if (!rotaMidi.startsWith(prefixoMidi))
        rotaMidi = semSaidaMidi;
    QString nomeMidi = nome.isEmpty() ? m_comboSaida->currentData(papelNomeSaidaMidi).toString() : nome;
    // With no name known, the id itself serves as the text for a missing device.
    if (nomeMidi.isEmpty())
        nomeMidi = rotaMidi;

    const SaidasMidi* saidas = SaidasMidi::instancia();
    const QSignalBlocker bloqueio(m_comboSaida);
    m_comboSaida->setEnabled(true);
    m_comboSaida->clear();
    m_comboSaida->addItem(QStringLiteral("Sem saída MIDI"), semSaidaMidi);
    for (const DispositivoSaidaMidi& saida : saidas->habilitadas()) {
        m_comboSaida->addItem(saida.nome, saida.id);
        m_comboSaida->setItemData(m_comboSaida->count() - 1, saida.nome, papelNomeSaidaMidi);
    }
    int indice = m_comboSaida->findData(rotaMidi);
    if (indice < 0) {
        // An id that is among the enabled ids but absent from habilitadas() is labelled
        // unavailable; any other missing id is labelled disabled.
        const QString texto = saidas->saidasHabilitadas().contains(rotaMidi) ? QStringLiteral("Indisponível: ")
                                                                              : QStringLiteral("Desabilitada: ");
        m_comboSaida->addItem(texto + nomeMidi, rotaMidi);
        indice = m_comboSaida->count() - 1;
        m_comboSaida->setItemData(indice, nomeMidi, papelNomeSaidaMidi);
        desabilitarItem(m_comboSaida, indice);
    }
    m_comboSaida->setCurrentIndex(indice);
    m_comboSaida->setToolTip(m_comboSaida->currentText());
}

void ColunaMixerTrack::definirRotaGrupo(const QString& idGrupo, const QString& nomeGrupo)
{
    const QString nova = idGrupo.isEmpty() ? QString() : prefixoGrupo + idGrupo;
    // Uma rota restaurada para um grupo que não é o do canal (o grupo foi
    // excluído) deixaria a track muda: também com o grupo igual ela é refeita.
    const bool rotaDeOutroGrupo = !m_midi && !m_semAudio && !ehGrupo() && rota().startsWith(prefixoGrupo)
        && rota() != nova;
    // Repeated calls with the same group stop here, without rebuilding the list or emitting
    // rotaAlterada.
    if (nova == m_rotaGrupo && nomeGrupo == m_nomeGrupo && !rotaDeOutroGrupo)
        return;
    m_rotaGrupo = nova;
    m_nomeGrupo = nomeGrupo;
    // The lists of these modes hold no group entry, so the group is only remembered until the
    // audio list is built again.
    if (m_midi || m_semAudio) {
        preencherSaidasAudio();
        return;
    }
    // Quem ia para o grupo segue o grupo (ou volta ao master ao sair dele); o resto
    // fica. O seletor é refeito já em volta da rota escolhida, para que a rota do
    // grupo antigo não sobre nele como saída indisponível.
    QString manter = rota();
    // With "grupo:A" selected, a new id "B" gives "grupo:B" and an empty id gives "master", while
    // a track on a direct output keeps it.
    if (!ehGrupo() && manter.startsWith(prefixoGrupo))
        manter = nova.isEmpty() ? rotaMaster : nova;
    preencherSaidasAudioEm(manter);
}

// Selects a route already in the list, and rotaAlterada follows only if the selection moves. An
// unknown route returns false and changes nothing, unlike selecionarRotaAudio, which adds an entry
// for it.
bool ColunaMixerTrack::selecionarRota(const QString& rota)
{
    const int indice = m_comboSaida->findData(rota);
    if (indice < 0)
        return false;
    m_comboSaida->setCurrentIndex(indice);
    return true;
}

// The master's fader, for example, gets the action "mixer/master/volume" and the name "Master —
// Volume". The key contains m_id, so the actions must be written again whenever the id changes.
void ColunaMixerTrack::definirAcaoMidi(QWidget* controle, const QString& chave, const QString& rotulo)
{
    controle->setProperty("midiAcao", QStringLiteral("mixer/%1/%2").arg(m_id, chave));
    controle->setProperty("midiParametro", rotulo);
    controle->setProperty("midiNome", property("midiNomeCanal").toString() + QStringLiteral(" — ") + rotulo);
}

void ColunaMixerTrack::atualizarAcoesMidi()
{
    // Nunca tira um nome: o construtor nomeia os quatro controles antes do modo.
    if (!m_midi) {
        definirAcaoMidi(m_fader, QStringLiteral("volume"), QStringLiteral("Volume"));
        definirAcaoMidi(m_pan, QStringLiteral("pan"), QStringLiteral("Pan"));
    }
    // Outputs keep these two buttons hidden, so the buttons get no action there.
    if (!m_saida) {
        definirAcaoMidi(m_mute, QStringLiteral("mute"), QStringLiteral("Mute"));
        definirAcaoMidi(m_solo, QStringLiteral("solo"), QStringLiteral("Solo"));
    }
}

// Works out every size and visibility from the width, the mode flags and m_temClipe, without
// relying on the previous call. The setters and resizeEvent can therefore call it in any order
// once the widgets exist.
void ColunaMixerTrack::ajustarLayout()
{
    if (m_saida)
        return;
    const int w = width();
    // The wide form exists for the clip controls, which only audio channels show. In the other
    // forms the button column is 22 px, the exact size of a button.
    const bool largo = w >= 82 && !m_midi && !m_semAudio && !m_cue;
    // At w = 100 the button column `a` is 38, the fader `c` 36 and the gap `b` 6. The fader group
    // is then 36 + 6 + 10 = 52, and 52 + 2 of spacing + 38 + 8 of margins fills the 100. At w =
    // 82, the narrowest wide channel, the values are 32, 28 and 2, and the sum is exactly 82
    // again.
    const int a = largo ? std::clamp(w - 62, 32, 48) : 22;
    const int c = std::clamp(w - 22 - a, 28, 36);
    const int b = std::clamp(w - 20 - c - a, 2, 6);
    // At w = 72 the smallest sizes just fit: a group of 28 + 2 + 10 = 40, 2 of spacing, 22 of
    // buttons and 8 of margins. Below that the fader, pan and volume text are hidden.
    const bool estreito = w < 72;
    const bool comAudio = !m_midi && !m_semAudio;

    // Without audio the fader group is hidden, so the buttons may use all the width inside the
    // margins, up to 60 px, which gives the standby labels room.
    m_colunaBotoes->setFixedWidth(m_semAudio ? std::clamp(w - 8, 22, 60) : a);
    m_fader->setFixedWidth(c);
    m_pan->setFixedWidth(c);
    m_rotuloClipe->setFixedWidth(a);
    m_campoAtraso->setFixedWidth(a);

    int larguraGrupo;
    // The 32 is 22 of buttons, 2 of spacing and 8 of margins, so the indicator takes what is left
    // and stops growing at w = 92.
    if (m_midi)
        larguraGrupo = std::clamp(w - 32, 0, 60);
    else
        larguraGrupo = estreito ? 10 : c + b + 10;
    m_grupoFader->setFixedWidth(larguraGrupo);
    m_indicadorNotas->setFixedWidth(larguraGrupo);
    m_gradeFader->setHorizontalSpacing(estreito ? 0 : b);
    m_grupoFader->setVisible(!m_semAudio);
    m_indicadorNotas->setVisible(m_midi);

    const bool controlesVolume = comAudio && !estreito;
    manterTamanhoOculto(m_pan, m_midi && !estreito);
    // Outside no-audio mode the hidden text still takes its line, so the controls above it end at
    // the same height in narrow and MIDI channels.
    manterTamanhoOculto(m_textoVolume, !m_semAudio);
    m_fader->setVisible(controlesVolume);
    m_pan->setVisible(controlesVolume);
    m_textoVolume->setVisible(controlesVolume);
    m_vuEsquerdo->setVisible(comAudio);
    m_vuDireito->setVisible(comAudio);

    // Mute applies in every mode, while solo is offered only where the channel carries audio.
    m_mute->setVisible(true);
    m_solo->setVisible(comAudio);
    // A wide channel keeps the room for the clip block even with no clip selected, so choosing one
    // does not shift the column; in other forms the hidden block leaves no gap.
    manterTamanhoOculto(m_controlesClipe, largo);
    m_controlesClipe->setVisible(m_temClipe && largo);
}

void ColunaMixerTrack::resizeEvent(QResizeEvent* evento)
{
    QWidget::resizeEvent(evento);
    ajustarLayout();
}

// Watches the delay field without consuming the event, which still reaches the field afterwards.
// Restoring the text with setText emits no textEdited, so it is not announced as a new delay.
bool ColunaMixerTrack::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == m_campoAtraso) {
        const bool fimPorTecla = evento->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Return
                || static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Enter);
        // O texto volta ao atraso guardado: o inaceitável some, o aceito aparece como ficou.
        if (fimPorTecla || evento->type() == QEvent::FocusOut)
            m_campoAtraso->setText(QString::number(m_campoAtraso->property("atrasoSalvo").toInt()));
    }
    return QWidget::eventFilter(objeto, evento);
}

// Tenths of a decibel become one decimal place: -65 reads "-6.5", unless it is below
// EscalaVolume::menorAudivel, where the "off" text replaces the number.
void ColunaMixerTrack::mostrarVolumeClipe(int volume)
{
    const QString rotulo =
        volume < EscalaVolume::menorAudivel ? EscalaVolume::textoDesligado() : QString::number(volume / 10.0, 'f', 1);
    m_rotuloClipe->setText(rotulo);
    m_faderClipe->setToolTip(QStringLiteral("Volume deste áudio: %1 dB").arg(rotulo));
}

// Runs when the clip fader moves. Loading a clip blocks the fader and calls mostrarVolumeClipe
// directly, so it updates the label without emitting volumeAudioAlterado.
void ColunaMixerTrack::atualizarVolumeAudio(int volume)
{
    mostrarVolumeClipe(volume);
    emit volumeAudioAlterado(volume);
}

void ColunaMixerTrack::definirClipeSelecionado(bool temClipe, int volume, const QString& texto, int atrasoMs)
{
    // Stored before the early returns, because ajustarLayout needs it when the channel later goes
    // back to audio mode.
    m_temClipe = temClipe;
    if (m_saida)
        return;
    if (m_midi || m_semAudio || m_cue) {
        m_controlesClipe->hide();
        return;
    }
    {
        const QSignalBlocker bloqueio(m_faderClipe);
        m_faderClipe->setValue(volume);
        // Updated even while the user is typing, so leaving the field shows the newest delay.
        m_campoAtraso->setProperty("atrasoSalvo", atrasoMs);
        // Quem digita no campo não perde o que está escrevendo.
        if (!m_campoAtraso->hasFocus()) {
            const QSignalBlocker bloqueioCampo(m_campoAtraso);
            m_campoAtraso->setText(QString::number(atrasoMs));
        }
        mostrarVolumeClipe(volume);
        m_controlesClipe->setToolTip(QStringLiteral("Volume individual: ") + texto);
    }
    m_controlesClipe->setVisible(temClipe);
    ajustarLayout();
}

void ColunaMixerTrack::definirEstadoVideo(const QString& arquivoStandby, bool muteStandby, bool muteTrack)
{
    // Without the blockers, loading the state would be reported as if the user had clicked the two
    // buttons.
    const QSignalBlocker bloqueioStandby(m_muteStandby);
    const QSignalBlocker bloqueioVideo(m_muteVideoTrack);
    const bool video = property("trackVideo").toBool();
    m_muteVideoTrack->setChecked(muteTrack);
    // Reads m_semAudio, and ajustarLayout does not touch this block, so the audio mode has to be
    // set before this call.
    m_controlesStandby->setVisible(video && m_semAudio);
    if (video)
        m_mute->setToolTip(QStringLiteral("Mute geral do telão: deixa tudo preto, incluindo o standby"));
    // The button needs an existing standby file to be usable, but its checked state is set either
    // way and so is not lost while the file is missing.
    m_muteStandby->setEnabled(!arquivoStandby.isEmpty() && QFileInfo(arquivoStandby).isFile());
    m_muteStandby->setChecked(muteStandby);
    m_controlesStandby->setToolTip(arquivoStandby.isEmpty()
                                       ? QStringLiteral("Escolha a imagem ou vídeo de standby no menu da track")
                                       : arquivoStandby);
}

// Only the route key of the current mode is written. "saida" holds the text shown in the combo;
// restaurarEstado takes the route from "rotaAsio" or "saidaMidi" instead.
QJsonObject ColunaMixerTrack::gravarEstado() const
{
    QJsonObject estado;
    estado.insert(QStringLiteral("midiId"), m_id);
    estado.insert(QStringLiteral("saida"), m_comboSaida->currentText());
    if (m_midi) {
        estado.insert(QStringLiteral("saidaMidi"), rota());
        estado.insert(QStringLiteral("nomeSaidaMidi"), m_comboSaida->currentData(papelNomeSaidaMidi).toString());
    } else {
        estado.insert(QStringLiteral("rotaAsio"), rota());
    }
    // Tenths become decibels, so a fader at -125 is saved as -12.5.
    estado.insert(QStringLiteral("volumeDb"), volume() / 10.0);
    estado.insert(QStringLiteral("volume"), EstadoColunaMixer::volumePercentual(volume()));
    estado.insert(QStringLiteral("pan"), pan());
    estado.insert(QStringLiteral("mute"), mute());
    estado.insert(QStringLiteral("solo"), solo());
    return estado;
}

// The mode flags and the "trackGrupo" property must already be set, since they decide which keys
// are read. Volume and mute are restored in every mode, pan only for audio channels, and solo is
// switched off in the MIDI and no-audio modes. Missing keys give mute and solo off and pan at the
// centre.
void ColunaMixerTrack::restaurarEstado(const QJsonObject& estado)
{
    // Os mapeamentos MIDI apontam para o id: o canal restaurado responde aos mesmos.
    const QString idSalvo = estado.value(QLatin1String("midiId")).toString();
    // Outputs keep their fixed ids whatever the saved state says, and a state without an id leaves
    // the track its new one.
    if (!m_saida && !idSalvo.isEmpty() && idSalvo != m_id) {
        m_id = idSalvo;
        atualizarAcoesMidi();
    }
    qDebug() << "ANTES:" << volume() << mute();

    m_fader->setValue(EstadoColunaMixer::lerVolume(estado));
    m_mute->setChecked(estado.value(QLatin1String("mute")).toBool(false));

    if (m_semAudio) {
        m_solo->setChecked(false);
        preencherSaidasAudio();
        return;
    }
    if (m_midi) {
        // A saved device that is not listed now is still shown, disabled, under its saved name.
        preencherSaidasMidi(estado.value(QLatin1String("saidaMidi")).toString(semSaidaMidi),
                            estado.value(QLatin1String("nomeSaidaMidi")).toString());
        m_solo->setChecked(false);
        return;
    }

    QString rotaSalva = estado.value(QLatin1String("rotaAsio")).toString();
    // A state saved in MIDI mode, for example, has no "rotaAsio", so the channel takes the same
    // defaults as in preencherSaidasAudioEm.
    if (rotaSalva.isEmpty()) {
        if (m_saida) {
            const QList<SaidaAudioConfigurada> saidas = ConfiguracaoAudio::instancia()->saidasConfiguradas();
            rotaSalva = saidas.isEmpty() ? rotaNenhuma : saidas.first().chave;
        } else {
            rotaSalva = rotaMaster;
        }
    }
    // Grupos não alimentam grupos; o CUE nunca fica sem saída de áudio.
    if (ehGrupo() && rotaSalva.startsWith(prefixoGrupo))
        rotaSalva = rotaMaster;
    if (m_cue
        && (rotaSalva == QLatin1String("cue") || rotaSalva == rotaPartitura || rotaSalva == rotaNenhuma))
        rotaSalva = rotaMaster;
    // A saved group route that is not in the list yet enters as unavailable, until
    // definirRotaGrupo rebuilds the list around the channel's actual group.
    preencherSaidasAudioEm(rotaSalva);

    const double panSalvo = estado.value(QLatin1String("pan")).toDouble(0.0);
    // Limited while still a double, so a huge saved number cannot overflow the conversion to int:
    // 150 becomes 100.
    m_pan->setValue(static_cast<int>(arredondarAfastandoDoZero(std::clamp(panSalvo, -100.0, 100.0))));
    m_solo->setChecked(estado.value(QLatin1String("solo")).toBool(false));
    qDebug() << "DEPOIS:" << volume() << mute() << "Saída:" << m_comboSaida->currentText();
}
