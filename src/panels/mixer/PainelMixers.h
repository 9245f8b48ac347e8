#pragma once
// O mixer sob o grid de tracks: um ColunaMixerTrack por coluna do grid, lado a
// lado na ordem visual das colunas, da largura delas e rolando junto com o
// grid. As colunas são sempre endereçadas pelo índice lógico do grid, e a
// lista de canais segue esse índice. Informa volume, pan, rota e
// silenciamento de cada coluna por sinal e responde às consultas da
// reprodução. Thread da interface.

#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class ColunaMixerTrack;
class QHBoxLayout;
class QScrollArea;
class QTableWidget;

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
};
