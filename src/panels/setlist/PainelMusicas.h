#pragma once
// Painel do set list: a tabela "tabelaMusicas" (uma linha por música, com os
// papéis da música no item da coluna 0), o cabeçalho com busca e anterior/
// próxima, e o rodapé com os canais master e metrônomo, os botões das janelas
// de partitura e vídeo, a rolagem da partitura, o transpose e o compasso
// inicial da música atual. Só edita os itens por ação do usuário e conta o que
// fez por sinal; as linhas são sempre lógicas. Thread da interface.

#include <QColor>
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CabecalhoMusicas;
class ColunaMixerTrack;
class DelegadoCorMusica;
class KnobPitchAudio;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class QVariantAnimation;
class TabelaMusicas;

class PainelMusicas : public QWidget {
    Q_OBJECT

public:
    // Perguntas ao usuário, trocáveis nos testes para não travar num laço modal.
    struct Interacao {
        // Roda o menu na posição global; devolve a ação escolhida (já disparada) ou nulo.
        std::function<QAction*(QMenu& menu, const QPoint& global)> executarMenu;
        std::function<bool(QWidget* pai, const QString& nome)> confirmarExclusao;
        std::function<std::optional<double>(QWidget* pai, double proposto)> pedirBpmOriginal;
        // Cor inválida quando o usuário cancela.
        std::function<QColor(QWidget* pai, const QColor& inicial)> escolherCor;
    };

    explicit PainelMusicas(QWidget* parent = nullptr);
    ~PainelMusicas() override;

    TabelaMusicas* tabela() const { return m_tabela; }
    ColunaMixerTrack* canalMaster() const { return m_canalMaster; }
    ColunaMixerTrack* canalMetronomo() const { return m_canalMetronomo; }

    void definirInteracao(const Interacao& interacao);

    // Um pulso da linha tocando, 40 a 400 ms; nada sem música tocando.
    void iniciarPulsoMusica(int duracaoMs);
    void pararPulsoMusica();

    // "master" e "metronomo" nos dois canais; ausente ou não objeto vale {}.
    void lerSaidas(const QJsonObject& saidas);
    QJsonObject gravarSaidas() const;

    // Insere a linha lógica `linha` preenchida como música nova; não emite.
    void criarLinhaMusica(int linha);
    // Acrescenta uma música e a mostra logo depois de `linha` (no fim, fora do intervalo).
    void novaMusica(int linha);
    // Acrescenta uma cópia de `origem` e a mostra logo abaixo dela.
    void duplicarMusica(int origem);
    // Menu da tabela (ponto no viewport) e da área fora das linhas (ponto global).
    void mostrarMenuMusica(const QPoint& ponto);
    void mostrarMenuAreaVazia(const QPoint& global);
    // Primeiro BPM válido que o usuário digita vira o BPM original da música.
    void registrarBpmReferencia(QTableWidgetItem* item);

    // Controles do rodapé a partir da linha atual, sem emitir.
    void atualizarTranspose();
    void atualizarCompassoInicial();

signals:
    void exportarMusicaPressed(int linha);
    void importarMusicaPressed();
    void buscarMusicaPressed();
    void clickDobradoAlterado(int linha, bool ativo);
    void exibirVideoPressed();
    void exibirPartituraPressed();
    void rolarPartitura(int direcao);
    void pitchMusicaAlterado(int linha, int semitons);
    void musicaAnteriorPressed();
    void proximaMusicaPressed();
    void musicaAdicionada(int linha);
    void musicaExcluida(int linha);
    void musicaDuplicada(int origem, int destino);

private:
    void configurarTabela();
    void montarRodape();
    QWidget* montarControles();
    void aplicarFolhaEstilo();
    void alargarColunasEstreitas();

    QTableWidgetItem* itemLinha(int linha) const;
    QTableWidgetItem* itemLinhaAtual() const;
    bool emPlay() const;
    void selecionarLinha(int linha);
    void excluirMusica(int linha);
    void definirBpmOriginal(int linha);
    void escolherCorMusica(int linha);
    void adicionarMenuRolagem(QMenu& menu, int linha);
    void definirModoRolagem(int linha, int modo);
    void alterarTranspose(int semitons);
    void compassoInicialEditado(const QString& texto);
    void repintarLinhaTocando();

    TabelaMusicas* m_tabela = nullptr;
    QVariantAnimation* m_pulso = nullptr;
    QWidget* m_rodape = nullptr;
    ColunaMixerTrack* m_canalMaster = nullptr;
    ColunaMixerTrack* m_canalMetronomo = nullptr;
    CabecalhoMusicas* m_cabecalho = nullptr;
    DelegadoCorMusica* m_delegado = nullptr;
    KnobPitchAudio* m_knob = nullptr;
    QToolButton* m_transposeMenos = nullptr;
    QToolButton* m_transposeMais = nullptr;
    QLabel* m_rotuloTranspose = nullptr;
    QLineEdit* m_campoCompasso = nullptr;
    Interacao m_interacao;
};
