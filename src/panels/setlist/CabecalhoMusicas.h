#pragma once
// Cabeçalho horizontal do set list: o título da primeira seção entre o botão
// de busca, à esquerda, e os botões de música anterior e próxima, à direita.
// Thread da interface.

#include <QHeaderView>

class QToolButton;

class CabecalhoMusicas : public QHeaderView {
    Q_OBJECT

public:
    explicit CabecalhoMusicas(QWidget* parent = nullptr);

    QToolButton* botaoAnterior() const { return m_botaoAnterior; }
    QToolButton* botaoProxima() const { return m_botaoProxima; }
    QToolButton* botaoBuscar() const { return m_botaoBuscar; }

    void posicionarBotoes();

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void paintSection(QPainter* painter, const QRect& rect, int secao) const override;

private:
    QToolButton* m_botaoAnterior = nullptr;
    QToolButton* m_botaoProxima = nullptr;
    QToolButton* m_botaoBuscar = nullptr;
};
