#pragma once
// Marca vermelha de apontamento sobre a partitura: um anel com ponto de 76 x 76 px
// que some depois da duração, esmaecendo nos últimos 350 ms. Filho do viewport da
// janela da partitura; thread da interface.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class MarcadorPartitura : public QWidget
{
public:
    static constexpr int lado = 76;
    static constexpr int duracaoMaximaMs = 4000;
    static constexpr int intervaloMs = 33;
    static constexpr int esmaecimentoMs = 350;

    explicit MarcadorPartitura(QWidget* pai);

    // Recomeça a contagem com a duração dada (já limitada por quem chama), mostra a
    // marca por cima dos irmãos e repinta a cada 33 ms.
    void iniciar(int duracaoMs);
    void encerrar();
    int duracaoMs() const { return duracao; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void passo();

    QTimer timer;
    QElapsedTimer relogio;
    int duracao = duracaoMaximaMs;
};
