#pragma once
// Vista de árvore do explorer (pasta-base e resultados): só troca o desenho dos
// ramos por uma seta fina, sem linhas. Thread da interface.

#include <QTreeView>

class ArvoreExplorer : public QTreeView {
    Q_OBJECT

public:
    using QTreeView::QTreeView;

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
};
