#pragma once
// O mixer sob o grid de tracks: um ColunaMixerTrack por coluna do grid, lado a
// lado na ordem visual das colunas, da largura delas e rolando junto com o
// grid. As colunas são sempre endereçadas pelo índice lógico do grid, e a
// lista de canais segue esse índice. Informa volume, pan, rota e
// silenciamento de cada coluna por sinal e responde às consultas da
// reprodução. Canais das colunas selecionadas no cabeçalho andam juntos; o
// canal de áudio mostra e ajusta o volume e o atraso dos clipes selecionados e
// o de vídeo grava os mutes do standby no cabeçalho. Thread da interface.

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class ColunaMixerTrack;
class FaderVolumeSlider;
class QHBoxLayout;
class QScrollArea;
class QSlider;
class QTableWidget;

// Valores de partida de um arraste vinculado, do aperto à soltura do slider.
struct MovimentoVinculado {
    int valorPressionado = 0;
    QMap<int, int> inicios; // coluna lógica -> valor do mesmo controle dela
};

// Volumes de partida dos clipes selecionados num arraste do fader por clipe.
struct AjusteClipes {
    int valorPressionado = 0;
    QMap<QPersistentModelIndex, int> inicios;
};

class PainelMixers : public QWidget {
    Q_OBJECT

public:
    // O painel de tracks é o dono.
    explicit PainelMixers(QWidget* parent = nullptr);

    // Refaz todos os canais a partir do grid, levando o estado do canal i antigo
    // para o canal i novo (índice lógico).
    void sincronizarComTabela(QTableWidget* tabela);
    void definirLarguraColuna(int coluna, int largura);
    // Canais na ordem visual do grid, com os nomes de aprendizado MIDI renovados.
    void reordenarColunas();
    // Grupos, visibilidade dos canais e silenciamento renovados.
    void atualizarGrupos();
    void rotearColunasParaGrupo(const QList<int>& colunas, const QString& idGrupo);
    // Controles por clipe de cada canal pelo clipe selecionado na coluna dele.
    void atualizarControlesClipe();
    // Botões de standby de cada canal pelo cabeçalho da coluna.
    void atualizarControlesVideo();

    // Um EstadoColunaMixer por canal, na ordem lógica das colunas.
    QJsonArray gravarConfiguracao() const;
    // Elemento i no canal i, com os sinais do canal bloqueados; depois uma única
    // passada emite volume, pan e rota de cada coluna e o silenciamento.
    void restaurarConfiguracao(const QJsonArray& configuracao);

    // Fora do intervalo: volume 0, pan 0, rota "master", silenciada e mutada.
    int volumeTrack(int coluna) const;
    int panTrack(int coluna) const;
    QString rotaTrack(int coluna) const;
    bool colunaSilenciada(int coluna) const;
    bool trackMutada(int coluna) const;

    void definirNiveisTrack(int coluna, int esquerdo, int direito);
    void pulsarNotaMidi(int coluna, int velocidade);
    void limparIndicadoresNotas();

    int quantidadeColunas() const { return int(m_colunas.size()); }
    // O canal da coluna lógica, ou nulo.
    ColunaMixerTrack* coluna(int coluna) const;

public slots:
    void definirSoloMetronomo(bool ativo);

signals:
    void volumeTrackAlterado(int coluna, int volume);
    void soloMetronomoAlterado(bool ativo);
    void panTrackAlterado(int coluna, int pan);
    void silenciamentoTrackAlterado(int coluna, bool silenciada);
    void rotaTrackAlterada(int coluna, QString rota);
    void volumeAudioAlterado(int linha, int coluna, int volume);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void conectarColuna(ColunaMixerTrack* canal, int coluna);
    void conectarGrid(QTableWidget* tabela);
    // Fader ("faderVolume") ou pan ("panTrack") da coluna vinculado aos das outras
    // colunas selecionadas.
    void vincularSlider(ColunaMixerTrack* canal, int coluna, const QString& nome);
    void iniciarMovimentoVinculado(MovimentoVinculado& movimento, const QSlider* slider, int coluna,
                                   const QString& nome) const;
    void moverVinculados(const MovimentoVinculado& movimento, const QSlider* slider, int coluna, const QString& nome,
                         int valor);
    void aplicarBotaoVinculado(int coluna, const QString& nome, bool marcado);
    QList<int> tracksSelecionadas() const;
    void iniciarAjusteClipes(AjusteClipes& ajuste, const FaderVolumeSlider* fader) const;
    void aplicarVolumeClipes(int coluna, const AjusteClipes& ajuste, const FaderVolumeSlider* fader, int volume);
    void aplicarAtrasoClipes(int coluna, int atrasoMs);
    bool colunaTemClipeSelecionado(int coluna) const;
    void gravarPapelVideo(int coluna, int papel, bool valor);
    void atualizarTamanhoContainer();
    // Passa por todas as colunas, mudadas ou não, e emite cada uma.
    void atualizarSilenciamento();
    void emitirEstadoColunas();
    void desligarRolagemDoGrid();

    QScrollArea* m_rolagem = nullptr;
    QWidget* m_container = nullptr;
    QHBoxLayout* m_layoutContainer = nullptr;
    QList<ColunaMixerTrack*> m_colunas;
    bool m_soloMetronomo = false;
    QPointer<QTableWidget> m_tabela;
    // Ligações ao grid e ao modelo dele, refeitas a cada sincronização.
    std::array<QMetaObject::Connection, 5> m_conexoesGrid;
};
