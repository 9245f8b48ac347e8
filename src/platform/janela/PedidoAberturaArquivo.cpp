/*
 * Builds and parses the frame that carries a path between copies, converting each field explicitly
 * so that the host byte order does not matter.
 */
#include "platform/janela/PedidoAberturaArquivo.h"

#include <QtEndian>

QByteArray textoPedidoUtf16(const QString& texto)
{
    QByteArray bytes(texto.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i)
        qToLittleEndian<quint16>(texto.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

QByteArray montarQuadroPedido(const QString& caminho)
{
    // For "/a" this is (2 + 1) × 2 = 6, making a frame of 12 + 6 = 18 bytes.
    const auto bytesTexto = static_cast<quint32>((caminho.size() + 1) * 2);
    QByteArray quadro(tamanhoCabecalhoPedido, Qt::Uninitialized);
    qToLittleEndian<quint64>(etiquetaPedidoAbertura, quadro.data());
    qToLittleEndian<quint32>(bytesTexto, quadro.data() + 8);
    quadro += textoPedidoUtf16(caminho);
    quadro.append(2, '\0');
    return quadro;
}

PedidoAberturaArquivo lerCabecalhoPedido(const char* cabecalho)
{
    // dados stays null here.
    PedidoAberturaArquivo pedido;
    pedido.etiqueta = qFromLittleEndian<quint64>(cabecalho);
    pedido.tamanho = qFromLittleEndian<quint32>(cabecalho + 8);
    return pedido;
}
