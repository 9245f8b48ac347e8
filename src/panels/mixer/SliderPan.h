#pragma once
// Slider horizontal de pan (-100 a 100) que nunca salta para o clique: o
// arraste anda a um quarto da velocidade do ponteiro (um vigésimo com Shift) e
// o duplo clique centraliza. Thread da interface.

#include <QSlider>

class SliderPan : public QSlider {
    Q_OBJECT

public:
    explicit SliderPan(QWidget* parent = nullptr);

    // Valor fracionário do arraste em andamento (ou do último).
    double valorArraste() const { return m_valorArraste; }

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    double m_ultimoX = 0.0;
    double m_valorArraste = 0.0;
};
