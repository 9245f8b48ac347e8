#pragma once
// Item do modelo de resultados do explorer: um arquivo ou pasta, com o caminho e
// o estado da listagem preguiçosa nos papéis abaixo. Thread da interface.

#include <QStandardItem>

enum PapeisItemArquivo : int {
    PapelCaminho = Qt::UserRole,              // caminho com "/"
    PapelPasta = Qt::UserRole + 1,            // bool
    PapelEstadoCarga = Qt::UserRole + 2,      // EstadoCarga; ausente vale NaoCarregada
    PapelTipo = Qt::UserRole + 3,             // sufixo minúsculo; vazio para pastas
    PapelTamanho = Qt::UserRole + 4,          // bytes; -1 para pastas
    PapelConteudoParcial = Qt::UserRole + 5,  // pasta achada pela busca, sem a listagem própria
};

enum EstadoCarga : int {
    NaoCarregada = 0,
    Carregando = 1,
    Carregada = 2,
};

class ItemArquivo : public QStandardItem {
public:
    // Item pronto para o modelo: texto, ícone, caminho, tipo, tamanho, dica com o
    // caminho nativo e só as marcas de seleção e arraste. O estado de carga fica sem valor.
    ItemArquivo(const QIcon& icone, const QString& texto, const QString& caminho, bool pasta, const QString& tipo,
                qint64 tamanho);

    // Pelo papel de ordenação do modelo: tamanho (pastas, -1, antes) ou tipo pelo
    // colador; empates e o resto pelo texto no colador.
    bool operator<(const QStandardItem& other) const override;
};
