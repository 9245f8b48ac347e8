#pragma once
// Pedido de abertura de arquivo que uma segunda cópia entrega à primeira, como
// chega ao receptor: etiqueta, tamanho em bytes e os bytes do texto UTF-16. No fio
// é um quadro só: etiqueta (8 bytes) e tamanho (4 bytes), little-endian, e então
// os bytes do texto com a unidade zero final.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct PedidoAberturaArquivo {
    quint64 etiqueta = 0;
    quint32 tamanho = 0;
    // Nulo quando o texto não veio (tamanho acima do que o receptor lê).
    QByteArray dados;
};

inline constexpr quint64 etiquetaPedidoAbertura = 0x4356444C;
inline constexpr int tamanhoCabecalhoPedido = 12;
// O receptor não lê texto maior que isto; o pedido fica sem os dados.
inline constexpr quint32 maximoDadosPedido = 65536;

// Unidades UTF-16 do texto em little-endian, sem zero final.
QByteArray textoPedidoUtf16(const QString& texto);

// Quadro do caminho com a unidade zero final: tamanho = (unidades + 1) × 2.
QByteArray montarQuadroPedido(const QString& caminho);

// Lê etiqueta e tamanho de um cabeçalho de tamanhoCabecalhoPedido bytes.
PedidoAberturaArquivo lerCabecalhoPedido(const char* cabecalho);
