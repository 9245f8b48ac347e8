#pragma once
// Delegado das células do grid de tracks, criado com o grid como pai: pinta o
// clipe com a cor da coluna, o destaque da seleção ou do arraste, o vermelho
// pulsante de um arquivo ausente e, numa coluna de grupo, se algum membro tem
// clipe na música. Não usa a pintura de item do estilo. Thread da interface.

#include <QStyledItemDelegate>

class DelegadoCorTrack : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DelegadoCorTrack(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
