#pragma once
// Alça de redimensionamento no canto de baixo à direita da barra de status, com
// três diagonais desenhadas por nós. Thread da interface.

#include <QSizeGrip>

class IndicadorRedimensionamento : public QSizeGrip {
public:
    explicit IndicadorRedimensionamento(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* evento) override;
};
