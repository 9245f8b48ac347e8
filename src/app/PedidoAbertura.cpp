/*
 * Decides whether a path or a raw message from outside names a file to open. Both routes end in
 * the same suffix test, so the command line and the message accept the same names. The message is
 * decoded in stages, and its result moves from untreated to ignored to open as each stage passes.
 */
#include "app/PedidoAbertura.h"

#include <QFileInfo>
#include <QtEndian>

bool ehArquivoDeAbertura(const QString& caminho)
{
    const QString sufixo = QFileInfo(caminho).suffix().toLower();
    return sufixo == QLatin1String("cvdl") || sufixo == QLatin1String("cvdlm");
}

QString arquivoDaLinhaDeComando(const QStringList& argumentos)
{
    if (argumentos.size() < 2)
        return {};
    const QString absoluto = QFileInfo(argumentos.at(1)).absoluteFilePath();
    return ehArquivoDeAbertura(absoluto) ? absoluto : QString();
}

InterpretacaoPedidoAbertura interpretarPedidoAbertura(const PedidoAberturaArquivo* pedido)
{
    InterpretacaoPedidoAbertura interpretacao;
    if (!pedido || pedido->etiqueta != etiquetaPedidoAbertura || pedido->dados.isNull() || pedido->tamanho < 2
        || pedido->tamanho > maximoDadosPedido || pedido->tamanho % 2 != 0)
        return interpretacao;
    // Nunca lê além do que chegou.
    if (static_cast<quint64>(pedido->dados.size()) < pedido->tamanho)
        return interpretacao;

    // A size of 10 bytes gives 5 UTF-16 units, assembled as little endian whatever the byte order
    // of the machine.
    const int unidades = static_cast<int>(pedido->tamanho / 2);
    QString texto(unidades, Qt::Uninitialized);
    const char* bytes = pedido->dados.constData();
    for (int i = 0; i < unidades; ++i)
        texto[i] = QChar(qFromLittleEndian<quint16>(bytes + 2 * i));
    // Only one final zero is cut: a name followed by two zeros still holds one and ends as
    // ignored.
    if (texto.endsWith(QChar(0)))
        texto.chop(1);

    interpretacao.resultado = ResultadoPedidoAbertura::Ignorado;
    if (texto.contains(QChar(0)) || !ehArquivoDeAbertura(texto))
        return interpretacao;
    interpretacao.resultado = ResultadoPedidoAbertura::Abrir;
    interpretacao.caminho = texto;
    return interpretacao;
}
