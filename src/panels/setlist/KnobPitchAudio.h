#pragma once
// Knob do transpose da música: arrastar 8 px para cima sobe um semitom, 8 px
// para baixo desce; o que passa do fim é descartado, para que voltar aja na
// hora; duplo clique volta a 0. Roda e teclado são os do QAbstractSlider.
// Thread da interface.

#include <QAbstractSlider>

class KnobPitchAudio : public QAbstractSlider {
    Q_OBJECT

public:
    explicit KnobPitchAudio(QWidget* parent = nullptr);

    // Deslocamento vertical ainda não convertido em passos (testes).
    double acumulado() const { return m_acumulado; }

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    bool m_arrastando = false;
    double m_ultimoY = 0.0;
    double m_acumulado = 0.0;
};
