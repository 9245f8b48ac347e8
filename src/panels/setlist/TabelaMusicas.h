#pragma once
// A tabela do set list: repinta a linha inteira quando a linha atual muda e
// reordena músicas por arraste, com a linha de soltura desenhada por ela. O
// arraste move só seções do cabeçalho vertical: as linhas lógicas, que o grid
// de tracks e o resto do programa endereçam, ficam onde estão. Thread da
// interface.

#include <QTableWidget>

// Formato do arraste de uma linha: o número da linha lógica em dígitos decimais.
inline constexpr char tipoMimeMusica[] = "application/x-corvandale-musica";

class TabelaMusicas : public QTableWidget {
    Q_OBJECT

public:
    explicit TabelaMusicas(QWidget* parent = nullptr);

    // y da linha de soltura no viewport; -1 sem linha.
    int linhaSoltura() const { return m_linhaSoltura; }

protected:
    void paintEvent(QPaintEvent* evento) override;
    void dragEnterEvent(QDragEnterEvent* evento) override;
    void dragMoveEvent(QDragMoveEvent* evento) override;
    void dragLeaveEvent(QDragLeaveEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;
    void currentChanged(const QModelIndex& atual, const QModelIndex& anterior) override;
    void startDrag(Qt::DropActions acoes) override;

private:
    // Só uma linha desta mesma tabela entra.
    bool aceitaArraste(const QDropEvent* evento) const;
    void limparLinhaSoltura();

    int m_linhaSoltura = -1;
};

// Linha lógica da música tocando, pela propriedade "musicaEmReproducao" da
// tabela; -1 quando nada toca ou o índice é de outro modelo.
int linhaEmReproducao(const QTableWidget* tabela);
