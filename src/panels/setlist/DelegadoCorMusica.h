#pragma once
// Pintura e edição das células do set list: cor da música, destaque verde da
// linha atual, pulso vermelho e "▶" da música tocando, número da posição
// visual antes do nome; editor do tom com validação e troca de ♯/♭. Thread da
// interface.

#include <QStyledItemDelegate>

class DelegadoCorMusica : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DelegadoCorMusica(QObject* parent = nullptr);

    // Verdadeiro enquanto o texto de um editor é gravado no modelo: só essa
    // gravação é edição do usuário.
    bool gravandoEdicao() const { return m_gravandoEdicao; }

    void paint(QPainter* painter, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override;

private:
    mutable bool m_gravandoEdicao = false;
};
