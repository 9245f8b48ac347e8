#pragma once
// Delegado das células do grid de tracks, criado com o grid como pai. Thread da
// interface.

#include <QStyledItemDelegate>

class DelegadoCorTrack : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DelegadoCorTrack(QObject* parent = nullptr);
};
