#include "platform/janela/PedidoAberturaArquivo.h"

#include <QtEndian>

QByteArray montarQuadroPedido(const QString& caminho)
{
    const auto bytesTexto = static_cast<quint32>((caminho.size() + 1) * 2);
    QByteArray quadro(tamanhoCabecalhoPedido, Qt::Uninitialized);
    qToLittleEndian<quint64>(etiquetaPedidoAbertura, quadro.data());
    qToLittleEndian<quint32>(bytesTexto, quadro.data() + 8);
    quadro.reserve(tamanhoCabecalhoPedido + static_cast<int>(bytesTexto));
    for (const QChar c : caminho) {
        char unidade[2];
        qToLittleEndian<quint16>(c.unicode(), unidade);
        quadro.append(unidade, 2);
    }
    quadro.append(2, '\0');
    return quadro;
}

PedidoAberturaArquivo lerCabecalhoPedido(const char* cabecalho)
{
    PedidoAberturaArquivo pedido;
    pedido.etiqueta = qFromLittleEndian<quint64>(cabecalho);
    pedido.tamanho = qFromLittleEndian<quint32>(cabecalho + 8);
    return pedido;
}
