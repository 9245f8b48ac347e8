#pragma once
// Superfície da janela de vídeo: fundo preto e a imagem atual encaixada sem
// deformar; duplo clique alterna a tela cheia e Esc sai dela. Thread da interface.

#include <QImage>
#include <QWidget>

class TelaVideo : public QWidget
{
public:
    explicit TelaVideo(QWidget* pai = nullptr);

    void definirImagem(const QImage& imagem);
    // Imagem nula: só o preto.
    void apagar();
    const QImage& imagem() const { return atual; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    QImage atual;
};
