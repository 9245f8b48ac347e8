#pragma once
// Fader vertical de volume sobre a EscalaVolume com curso não linear (0 dB em
// `posicaoUnidade` do curso, -6 dB em 60 %). Nunca salta para o ponto do
// clique: o arraste anda a um quarto da velocidade do ponteiro (um vigésimo
// com Shift). Thread da interface.

#include <QSlider>

class FaderVolumeSlider : public QSlider {
    Q_OBJECT

public:
    // Posições do curso vão de 0 (embaixo) a `passosCurso` (em cima).
    static constexpr int passosCurso = 10000;

    explicit FaderVolumeSlider(QWidget* parent = nullptr, double posicaoUnidade = 0.8);

    double posicaoUnidade() const { return m_posicaoUnidade; }
    // Posição 0..10000 de um valor.
    int posicaoDoValor(int valor) const;
    // Valor da faixa para uma fração 0..1 do curso.
    int valorDaFracao(double fracao) const;
    // Expoente k da curva abaixo de 0 dB.
    double expoenteCurva() const;
    // Fração do curso do arraste em andamento (ou do último).
    double fracaoArraste() const { return m_fracaoArraste; }

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    double m_posicaoUnidade;
    double m_ultimoY = 0.0;
    double m_fracaoArraste = 0.0;
};
