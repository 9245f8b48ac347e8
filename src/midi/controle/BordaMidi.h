#pragma once
// Moldura do modo de aprendizado MIDI: filha do controle, cobre o retângulo
// inteiro dele e pinta só a borda na cor do estado (armado, mapeado, livre).
// Não recebe mouse nem foco, para o controle embaixo seguir clicável.
// Thread da interface.
#include <QColor>
#include <QWidget>

class BordaMidi : public QWidget
{
    Q_OBJECT
public:
    BordaMidi(const QColor& cor, QWidget* controle);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QColor cor_;
};
