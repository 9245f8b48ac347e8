#include "midi/controle/BordaMidi.h"

#include <QPainter>

BordaMidi::BordaMidi(const QColor& cor, QWidget* controle)
    : QWidget(controle)
    , cor_(cor)
{
    setObjectName(QStringLiteral("bordaAprendizadoMidi"));
    // A folha do programa pinta fundo e borda em QWidget; a moldura fica vazia por dentro.
    setStyleSheet(QStringLiteral(
        "QWidget#bordaAprendizadoMidi { background: transparent; border: none; border-radius: 0px; }"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void BordaMidi::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    // Sem suavização: tiras de pixels inteiros, nítidas em controles pequenos.
    pintor.setRenderHint(QPainter::Antialiasing, false);
    const int largura = width();
    const int altura = height();
    constexpr int espessura = 2;
    pintor.fillRect(0, 0, largura, espessura, cor_);
    pintor.fillRect(0, altura - espessura, largura, espessura, cor_);
    pintor.fillRect(0, 0, espessura, altura, cor_);
    pintor.fillRect(largura - espessura, 0, espessura, altura, cor_);
}
