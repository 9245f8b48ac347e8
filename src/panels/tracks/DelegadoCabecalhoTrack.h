#pragma once
// Cabeçalho horizontal do grid de tracks, com a sua própria seleção de colunas
// (índices lógicos, independente da seleção de células): clique, Shift e Ctrl
// pela ordem visual, borda de redimensionar, botão de recolher dos grupos e
// arraste de seção. Publica a seleção na propriedade "tracksSelecionadas".
// Pinta as próprias seções: número e nome, ícone do tipo, seleção e, nos
// grupos, a barra colorida, o selo "G" e o botão de recolher. Thread da interface.

#include <QHeaderView>
#include <QList>
#include <QSet>

#include <functional>

class FiltroCliqueForaCabecalho;
class QMouseEvent;
class QPainter;
class QTableWidget;

class DelegadoCabecalhoTrack : public QHeaderView {
    Q_OBJECT

public:
    // Largura, a partir da borda direita, da área do botão de recolher de um grupo.
    static constexpr int larguraAreaRecolher = 26;
    // Distância à borda direita que ainda conta como borda de redimensionar.
    static constexpr int toleranciaBorda = 5;

    DelegadoCabecalhoTrack(Qt::Orientation orientacao, QWidget* parent = nullptr);
    ~DelegadoCabecalhoTrack() override;

    // Clique no botão de recolher de um grupo (coluna lógica).
    std::function<void(int secao)> aoAlternarRecolhido;
    // Seção arrastada pelo usuário para outro índice visual.
    std::function<void(int secao, int novoVisual)> aoMoverSecao;

    // Colunas sobre as quais o menu da seção age, da esquerda para a direita:
    // a seleção, ou só a seção quando ela não está selecionada.
    QList<int> colunasDoMenu(int secao);
    // Grava "tracksSelecionadas" e repinta.
    void publicarSelecaoColunas();
    // Seção cuja borda direita está sob o ponto (coordenadas do cabeçalho), ou -1.
    int secaoNaBorda(const QPoint& ponto) const;

    const QSet<int>& secoesSelecionadas() const { return m_secoesSelecionadas; }
    int ancoraSelecao() const { return m_ancoraSelecao; }
    int ultimaSecaoClicada() const { return m_ultimaSecaoClicada; }

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QTableWidget* tabela() const;
    bool ehGrupo(int secao) const;
    // A próxima seção visível na ordem visual é membro do grupo de id `idGrupo`.
    bool proximaVisivelNoGrupo(const QTableWidget* grid, int secao, const QString& idGrupo) const;
    bool naAreaRecolher(int secao, int x) const;
    void esvaziarSelecao();
    void limparSelecaoCelulas();
    void limparSelecaoForaCabecalho(QObject* observado, QMouseEvent* evento);

    int m_secaoArrastada = -1;
    int m_visualInicialArraste = -1;
    FiltroCliqueForaCabecalho* m_filtroCliqueFora = nullptr;
    QSet<int> m_secoesSelecionadas;
    int m_ancoraSelecao = -1;
    int m_ultimaSecaoClicada = -1;
};
