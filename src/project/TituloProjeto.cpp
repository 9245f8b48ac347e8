#include "project/TituloProjeto.h"

#include <QFileInfo>

QString tituloJanelaProjeto(const QString& caminhoProjeto, bool alterado)
{
    const bool semArquivo = caminhoProjeto.isEmpty();
    const QString nome = semArquivo ? QStringLiteral("Projeto sem nome") : QFileInfo(caminhoProjeto).completeBaseName();
    const QString marca = semArquivo || alterado ? QStringLiteral(" *") : QString();
    // Numa passada só: um "%1" ou "%2" no nome do arquivo fica como está.
    return QStringLiteral("%1%2 - Corvandale").arg(nome, marca);
}
