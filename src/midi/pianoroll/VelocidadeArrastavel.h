#pragma once
// Caixa de velocidade que se ajusta arrastando o texto na vertical (um ponto a
// cada 3 pixels, para cima aumenta); um clique sem arrastar seleciona o texto
// para digitar. Thread da interface.

#include <QSpinBox>

class VelocidadeArrastavel : public QSpinBox {
    Q_OBJECT

public:
    explicit VelocidadeArrastavel(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* objeto, QEvent* event) override;

private:
    double m_yPressao = 0.0; // y global do clique
    int m_valorPressao = 100;
    bool m_botaoPressionado = false;
    bool m_arrasteIniciado = false;
};
