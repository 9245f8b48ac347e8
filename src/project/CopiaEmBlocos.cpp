#include "project/CopiaEmBlocos.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QProgressDialog>

#include <algorithm>
#include <vector>

QString mensagemFalhaCopia()
{
    return QStringLiteral("Não foi possível copiar os arquivos. Verifique o arquivo de origem e o espaço em disco.");
}

bool copiarEmBlocos(QIODevice* origem, QIODevice* destino, qint64 bytes, QProgressDialog* progresso, QString* erro)
{
    if (bytes <= 0)
        return true;
    std::vector<char> bloco(size_t(std::min(bytes, CopiaEmBlocos::tamanhoBloco)));
    qint64 restantes = bytes;
    while (restantes > 0) {
        QCoreApplication::processEvents();
        if (progresso && progresso->wasCanceled())
            return false;
        const qint64 pedido = std::min(restantes, CopiaEmBlocos::tamanhoBloco);
        const qint64 lidos = origem ? origem->read(bloco.data(), pedido) : -1;
        if (lidos <= 0 || !destino || destino->write(bloco.data(), lidos) != lidos) {
            if (erro)
                *erro = mensagemFalhaCopia();
            return false;
        }
        restantes -= lidos;
    }
    return true;
}
