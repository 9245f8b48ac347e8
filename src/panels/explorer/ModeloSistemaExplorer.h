#pragma once
// Modelo do sistema de arquivos do explorer: a árvore da pasta-base e, escondido,
// o leitor de listagens do modelo de resultados. Só lista pastas e as mídias do
// programa, com os ícones de tipo próprios. Thread da interface (a coleta das
// listagens é a thread interna do QFileSystemModel).

#include <QFileSystemModel>
#include <QIcon>
#include <QList>

class ModeloSistemaExplorer : public QFileSystemModel {
    Q_OBJECT

public:
    explicit ModeloSistemaExplorer(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Feitos uma vez aqui; cada entrada só escolhe entre os cinco.
    QList<QIcon> icones;
};
