#pragma once
// Rótulo do valor de um fader, pintado centrado sob o centro do fader mesmo
// quando o rótulo é mais largo que ele. Thread da interface.

#include <QLabel>
#include <QPointer>

class TextoVolumeFader : public QLabel {
    Q_OBJECT

public:
    TextoVolumeFader(QWidget* parent, QWidget* fader);

    QWidget* fader() const { return m_fader; }
    // Caixa onde o texto é pintado, em coordenadas do rótulo.
    QRect caixaTexto() const;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QPointer<QWidget> m_fader;
};
