#pragma once

#include <QComboBox>

// Caixa de escolha que encurta com "…" o texto que não cabe (o item atual ou o
// texto de espera), em vez de cortá-lo no meio de uma letra.
class ComboElidido : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* evento) override;
};
