#pragma once
// Painel do meio da janela: o grid de clipes "tabelaTracks" (uma linha por
// música, uma coluna por track) com o mixer embaixo, um canal por coluna. O
// painel não tem modelo próprio: os itens do grid e os seus papéis são o modelo
// das tracks, lido e escrito diretamente por outros subsistemas. Mantém colunas,
// grupos e mixer em dia com qualquer mudança no grid, trata a roda, os arquivos
// soltos, o arraste, a cópia, a colagem e a limpeza de clipes. Thread da interface.

#include <QPersistentModelIndex>
#include <QWidget>

#include <functional>

class DelegadoCabecalhoTrack;
class FiltroCliqueForaCabecalho;
class PainelMixers;
class QDropEvent;
class QMouseEvent;
class QWheelEvent;
class TabelaTracks;

// Caixa de informação com OK; trocável para que testes não parem num laço modal.
using AvisoTracks = std::function<void(QWidget* pai, const QString& titulo, const QString& texto)>;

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
};
