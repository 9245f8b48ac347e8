#pragma once
// Barra de título própria da janela sem moldura: arrastá-la com o botão esquerdo move
// a janela (fora de maximizada) e o clique duplo alterna maximizada e normal. Os
// botões e o menu que ela carrega são montados pela janela. Thread da interface.

#include <QPoint>
#include <QWidget>

class BarraSuperior : public QWidget {
public:
    explicit BarraSuperior(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;

private:
    // Cursor em coordenadas globais menos o canto da moldura, tomado no clique.
    QPoint deslocamentoArrasto;
    bool arrastando = false;
};
