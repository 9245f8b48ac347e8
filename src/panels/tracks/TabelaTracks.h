#pragma once
// O grid de clipes "tabelaTracks": uma linha por música, uma coluna por track.
// A seleção de células fica sempre numa só linha (uma música); o arraste de um
// clipe leva a célula na propriedade "clipeArrastado". As linhas do grid seguem
// até as bordas do viewport quando as células não o enchem. Thread da interface.

#include <QTableWidget>

class TabelaTracks : public QTableWidget {
    Q_OBJECT

public:
    // O painel de tracks é o dono.
    explicit TabelaTracks(QWidget* parent = nullptr);
    ~TabelaTracks() override;

    // Com Ctrl, Shift ou seleção por arraste, um índice numa linha que não é a
    // da seleção atual (a seleção não cresce para outra música).
    bool selecaoEmOutraLinha(const QModelIndex& indice, Qt::KeyboardModifiers modificadores) const;
    bool selecaoEmOutraLinha(const QModelIndex& indice) const;
    // Sem seleção e sem item atual.
    void limparSelecaoCelulas();
    // A célula vira a atual, selecionada sozinha, já com a linha da seleção nela.
    void selecionarSozinha(int linha, int coluna);

    int linhaSelecao() const { return m_linhaSelecao; }

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    void selectionChanged(const QItemSelection& selecionados, const QItemSelection& desmarcados) override;
    void setSelection(const QRect& retangulo, QItemSelectionModel::SelectionFlags comando) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& indice,
                                                         const QEvent* evento = nullptr) const override;
    void startDrag(Qt::DropActions acoes) override;

private:
    bool linhaValida(int linha) const { return linha >= 0 && linha < rowCount(); }

    // Linha à qual a seleção de células se limita; muda a cada comando de seleção.
    mutable int m_linhaSelecao = -1;
    bool m_ajustandoSelecao = false;
};
