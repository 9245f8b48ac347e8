#pragma once
// Cache das páginas da versão compartilhada: PNG por número de página, custo em
// KiB, no máximo 32 MiB, o menos usado sai primeiro. Só na thread "PartituraRede".
#include <QByteArray>
#include <QCache>
#include <QString>

class CachePaginas
{
public:
    static constexpr qsizetype custoMaximo = 32768;

    // KiB arredondados para baixo, pelo menos 1.
    static qsizetype custo(qsizetype bytes);

    // Um acerto torna a página a usada mais recentemente; nullptr quando ausente.
    const QByteArray* buscar(int pagina);
    void guardar(int pagina, const QByteArray& png);
    void limpar();
    qsizetype custoTotal() const;
    qsizetype quantidade() const;

private:
    QCache<QString, QByteArray> paginas{custoMaximo};
};
