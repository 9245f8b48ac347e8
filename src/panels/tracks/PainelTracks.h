#pragma once
// Painel do meio da janela: o grid de clipes "tabelaTracks" (uma linha por
// música, uma coluna por track) com o mixer embaixo, um canal por coluna. O
// painel não tem modelo próprio: os itens do grid e os seus papéis são o modelo
// das tracks, lido e escrito diretamente por outros subsistemas. Mantém colunas,
// grupos e mixer em dia com qualquer mudança no grid, cria, duplica, renomeia,
// colore e exclui tracks pelo menu do cabeçalho, trata a roda, os arquivos
// soltos, o arraste, a cópia, a colagem e a limpeza de clipes. Thread da interface.

#include <QColor>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QWidget>

#include <functional>

class DelegadoCabecalhoTrack;
class FiltroCliqueForaCabecalho;
class PainelMixers;
class QAction;
class QDropEvent;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QWheelEvent;
class TabelaTracks;
enum class TipoTrack;

// Caixa de informação com OK; trocável para que testes não parem num laço modal.
using AvisoTracks = std::function<void(QWidget* pai, const QString& titulo, const QString& texto)>;

// Menus e diálogos modais do painel, trocáveis pelo mesmo motivo; um membro vazio
// usa o diálogo de verdade.
struct DialogosTracks {
    // Sim e Não, Não por padrão; true só com Sim.
    std::function<bool(QWidget* pai, const QString& titulo, const QString& texto)> perguntar;
    // Cor inválida quando cancelado.
    std::function<QColor(QWidget* pai, const QColor& inicial, const QString& titulo)> escolherCor;
    // Caminho vazio quando cancelado.
    std::function<QString(QWidget* pai, const QString& titulo, const QString& inicio, const QString& filtro)>
        escolherArquivo;
    // Abre o menu e devolve a ação escolhida (já disparada), ou nulo.
    std::function<QAction*(QMenu* menu, const QPoint& global)> abrirMenu;
};

class PainelTracks : public QWidget {
    Q_OBJECT

public:
    explicit PainelTracks(QWidget* parent = nullptr);
    ~PainelTracks() override;

    PainelMixers* painelMixers() const { return m_mixer; }
    TabelaTracks* tabela() const { return m_tabela; }
    DelegadoCabecalhoTrack* cabecalho() const { return m_cabecalho; }

    // Põe o mixer e a pintura em dia com os grupos guardados nos cabeçalhos; quem
    // enche o grid de uma vez (abrir projeto, importar música) chama ao terminar.
    // Protegida contra reentrada: as escritas dela não agendam outra.
    void normalizarGrupos();

    // Coluna nova no fim do modelo, levada para a direita da referência (ou para
    // o fim, com -1), no grupo da referência e com a cor dela; nenhum tipo marcado
    // é áudio. Uma segunda partitura ou um segundo vídeo são recusados.
    void adicionarTrack(int referencia, bool midi, bool partitura, bool cue, bool video);
    // Ctrl+T: áudio ao lado da seção clicada por último, da selecionada mais à
    // direita ou da coluna atual.
    void adicionarTrackAtalho();
    // Menu de contexto do cabeçalho; `posicao` nas coordenadas do cabeçalho.
    void menuCabecalhoTrack(const QPoint& posicao);
    // Editor do nome sobre a seção; vazio mantém o nome.
    void editarNomeTrack(int coluna);
    // Grupo novo antes da primeira coluna listada, com elas dentro; lista vazia
    // cria um grupo vazio no fim. Recusado durante o Play ou com um grupo na lista.
    void agruparTracksSelecionadas(const QList<int>& colunas);

    void copiarClipe();
    void colarClipe();
    // Menu de contexto de uma célula; `posicao` nas coordenadas do viewport.
    void menuClipe(const QPoint& posicao);
    // Move o destaque de alvo de arraste; índice inválido limpa.
    void destacarCelulaAlvo(const QModelIndex& indice);
    // Arraste, passagem ou soltura de um clipe deste grid (evento de arraste do
    // viewport cuja origem é o grid): move o clipe para uma célula compatível.
    // Sempre consome.
    bool tratarArrasteClipe(QDropEvent* evento);

    void definirAviso(AvisoTracks aviso);
    void definirDialogos(DialogosTracks dialogos);

signals:
    void preservacaoFormantesAlterada(int coluna, bool preservar);

protected:
    bool eventFilter(QObject* observado, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void configurarTabela();
    void agendarAjusteColunas();
    void ajustarColunas();
    void agendarNormalizacao(Qt::Orientation orientacao);
    void repintarGruposAlterados(const QModelIndex& inicio, const QModelIndex& fim, const QList<int>& papeis);
    void limparSelecaoForaTabela(QObject* observado, QMouseEvent* evento);
    bool tratarRoda(QWheelEvent* evento);
    bool tratarArrasteArquivos(QDropEvent* evento);
    void alternarRecolhido(int coluna);
    void reagruparTrackMovida(int coluna, int novoVisual);
    void moverMembrosParaOGrupo(const QHash<QString, int>& grupos);
    void aplicarGrupoNaColuna(int coluna, const QHash<QString, int>& grupos);
    bool emPlay() const;
    bool existeColuna(TipoTrack tipo) const;
    void duplicarTrack(int coluna);
    void excluirTracks(int coluna, const QList<int>& colunas);
    void alterarCorTracks(int coluna, const QList<int>& colunas);
    void escolherStandby(int coluna);
    void preencherColunaVazia(int coluna);
    void tornarAtual(int linha, int coluna);
    void concluirNomeTrack(QLineEdit* editor);

    TabelaTracks* m_tabela = nullptr;
    DelegadoCabecalhoTrack* m_cabecalho = nullptr;
    PainelMixers* m_mixer = nullptr;
    FiltroCliqueForaCabecalho* m_filtroCliqueFora = nullptr;
    bool m_atualizacaoAgendada = false;
    bool m_normalizandoGrupos = false;
    bool m_normalizacaoAgendada = false;
    // Índice persistente: uma linha removida durante o arraste não deixa o
    // destaque apontando para outra célula.
    QPersistentModelIndex m_celulaDestacada;
    AvisoTracks m_aviso;
    DialogosTracks m_dialogos;
};
