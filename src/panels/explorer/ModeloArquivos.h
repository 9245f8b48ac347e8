#pragma once
// Modelo da árvore de resultados do explorer: a busca põe os acertos sob a cadeia
// de pastas desde a pasta-base, e uma pasta ganha a listagem completa na primeira
// vez que o usuário a expande (lida por um QFileSystemModel escondido).
// Thread da interface.

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStandardItemModel>

class ItemArquivo;
class ModeloSistemaExplorer;
struct ResultadoBusca;

class ModeloArquivos : public QStandardItemModel {
    Q_OBJECT

public:
    explicit ModeloArquivos(QObject* parent = nullptr);

    // O item do caminho; criado (já carregado, só com os filhos que receber) como
    // última linha de `pai` quando ainda não existe em lugar nenhum.
    ItemArquivo* obterItem(const QString& caminho, bool pasta, QStandardItem* pai);

    // Põe um acerto sob a cadeia de pastas desde a sua pasta-base e devolve o índice dele.
    QModelIndex adicionarResultado(const ResultadoBusca& r);

    // Esquece os itens e tira todas as linhas; as pastas já lidas continuam lembradas.
    void limpar();

    // Ligado ao expanded da árvore: uma pasta achada pela busca, expandida pelo
    // usuário, recebe a listagem completa ao lado dos acertos que já tem.
    void pastaExpandida(const QModelIndex& indice);

    // Ligado enquanto o explorer expande linhas por conta própria.
    bool expansaoProgramatica() const { return m_expansaoProgramatica; }
    void definirExpansaoProgramatica(bool ligada) { m_expansaoProgramatica = ligada; }

    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    void fetchMore(const QModelIndex& parent) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void carregarPasta(const QPersistentModelIndex& indice);
    void pastaCarregada(const QString& caminho);
    void preencherPasta(const QString& chave);

    Qt::SortOrder ordem = Qt::AscendingOrder; // da última ordenação, repetida após cada listagem
    ModeloSistemaExplorer* modeloPastas = nullptr;
    QList<QIcon> icones;
    bool m_expansaoProgramatica = false;
    QSet<QString> pastasCarregadas;                           // chaves de pastas já lidas
    QHash<QString, QList<QPersistentModelIndex>> itensAguardando; // por chave da pasta
    QHash<QString, QPersistentModelIndex> itensPorCaminho;
};
