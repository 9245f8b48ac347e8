#pragma once
// Um canal do mixer: seletor de rota, fader de volume com o texto do valor, dois
// medidores de pico, pan, Mute e Solo e, conforme o tipo da track, o indicador
// de notas MIDI, os controles de standby do vídeo ou os controles por clipe do
// áudio. No modo saída é o canal do master ou do metrônomo do rodapé do set
// list. Não tem áudio: informa as mudanças do usuário por sinal e responde
// volume, pan e rota a quem monta a reprodução. Thread da interface.

#include <QJsonObject>
#include <QString>
#include <QWidget>

class BotaoMuteSolo;
class FaderVolumeSlider;
class IndicadorNotasMidi;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class SliderPan;
class TextoVolumeFader;
class VUMeterWidget;

class ColunaMixerTrack : public QWidget {
    Q_OBJECT

public:
    // `indice`: coluna a partir de 1 num canal de track; num canal de saída, 0 é
    // o master e qualquer outro valor o metrônomo.
    explicit ColunaMixerTrack(int indice, QWidget* parent = nullptr, bool saida = false);

    // Décimos de dB, -601 a 60.
    int volume() const;
    // -100 a 100.
    int pan() const;
    // Rota do item atual: rota de áudio, id da saída MIDI ou "pdf".
    QString rota() const;
    void definirNiveis(int esquerdo, int direito);

    void definirModoMidi(bool midi);
    // Partitura e vídeo (semAudio) sem CUE; o CUE guarda o canal de áudio inteiro.
    void definirModoSemAudio(bool semAudio, bool cue);
    // Entrada do grupo pai no seletor; id vazio tira o canal do grupo.
    void definirRotaGrupo(const QString& idGrupo, const QString& nomeGrupo);
    // Torna atual o item com essa rota, quando o seletor o tem (emite rotaAlterada).
    bool selecionarRota(const QString& rota);
    // Refaz o seletor de rota (áudio, MIDI ou a entrada única de partitura/vídeo).
    void preencherSaidasAudio();
    // Refaz o seletor de saída MIDI; argumentos vazios mantêm a saída atual.
    void preencherSaidasMidi(const QString& rota, const QString& nome);
    // Nomes de aprendizado MIDI ("midiAcao", "midiNome", "midiParametro") dos controles.
    void atualizarAcoesMidi();
    // Mostra e dimensiona os controles conforme a largura (canais de track).
    void ajustarLayout();
    // Clipe selecionado na coluna: volume, nome e atraso nos controles por clipe,
    // que só aparecem com clipe num canal de áudio largo o bastante.
    void definirClipeSelecionado(bool temClipe, int volume, const QString& texto, int atrasoMs);
    // Botões e dicas de standby de um canal de vídeo, pelo cabeçalho da coluna.
    void definirEstadoVideo(const QString& arquivoStandby, bool muteStandby, bool muteTrack);

    QJsonObject gravarEstado() const;
    // Aplica um objeto salvo; os sinais do canal saem conforme os controles
    // mudam, a menos que quem chama os bloqueie.
    void restaurarEstado(const QJsonObject& estado);

    QString id() const { return m_id; }
    bool ehSaida() const { return m_saida; }
    bool modoMidi() const { return m_midi; }
    bool modoSemAudio() const { return m_semAudio; }
    bool ehCue() const { return m_cue; }
    QString rotaGrupo() const { return m_rotaGrupo; }
    bool mute() const;
    bool solo() const;
    // Como um clique do usuário: o botão alterna e o canal emite o sinal.
    void definirMute(bool mute);
    void definirSolo(bool solo);

    // Medidores em cinza (silenciada) ou azul (solo), como o mixer decide.
    void definirEstadoSilenciamento(bool silenciada, bool solo);
    // Indicador de notas (só canais MIDI de track o mostram).
    void pulsarNotaMidi(int velocidade);
    void limparIndicadorNotas();

signals:
    void volumeAlterado(int volume);
    void panAlterado(int pan);
    void muteAlterado(bool mute);
    void soloAlterado(bool solo);
    void limparMutesSolicitado();
    void limparSolosSolicitado();
    void rotaAlterada(QString rota);
    void volumeAudioAlterado(int volume);
    void atrasoAudioAlterado(int milissegundos);
    void muteStandbyAlterado(bool mutado);
    void muteVideoTrackAlterado(bool mutado);

protected:
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void montarControlesStandby();
    void montarControlesClipe();
    // Mudança do fader por clipe: rótulo e dica, depois volumeAudioAlterado.
    void atualizarVolumeAudio(int volume);
    void mostrarVolumeClipe(int volume);
    void definirAcaoMidi(QWidget* controle, const QString& chave, const QString& rotulo);
    // Refaz o seletor de áudio em volta desta rota.
    void preencherSaidasAudioEm(QString atual);
    // Seleciona a rota no seletor ou a acrescenta como "Saída indisponível (%1)".
    void selecionarRotaAudio(const QString& rota);
    bool ehGrupo() const;

    bool m_temClipe = false;
    QComboBox* m_comboSaida = nullptr;
    FaderVolumeSlider* m_fader = nullptr;
    SliderPan* m_pan = nullptr;
    BotaoMuteSolo* m_mute = nullptr;
    BotaoMuteSolo* m_solo = nullptr;
    QWidget* m_controlesStandby = nullptr;
    QToolButton* m_muteStandby = nullptr;
    QToolButton* m_muteVideoTrack = nullptr;
    QWidget* m_controlesClipe = nullptr;     // nulo num canal de saída
    FaderVolumeSlider* m_faderClipe = nullptr;
    QLabel* m_rotuloClipe = nullptr;
    QLineEdit* m_campoAtraso = nullptr;
    VUMeterWidget* m_vuEsquerdo = nullptr;
    VUMeterWidget* m_vuDireito = nullptr;
    IndicadorNotasMidi* m_indicadorNotas = nullptr; // nulo num canal de saída
    TextoVolumeFader* m_textoVolume = nullptr;
    QWidget* m_grupoFader = nullptr;
    QGridLayout* m_gradeFader = nullptr;
    QWidget* m_colunaBotoes = nullptr;       // nulo num canal de saída
    bool m_saida = false;
    bool m_midi = false;
    bool m_semAudio = false;
    bool m_cue = false;
    QString m_id;
    QString m_rotaGrupo;
    QString m_nomeGrupo;
};
