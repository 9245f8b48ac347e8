/*
 * Judges stored paths by their text, joining QFileInfo's answer with a check for the Windows
 * shape.
 */
#include "platform/CaminhoArmazenado.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool formaWindows(const QString& caminho)
{
    if (caminho.size() >= 3 && caminho.at(1) == QLatin1Char(':')) {
        const QChar unidade = caminho.at(0);
        const QChar barra = caminho.at(2);
        const bool letra = (unidade >= QLatin1Char('A') && unidade <= QLatin1Char('Z'))
                           || (unidade >= QLatin1Char('a') && unidade <= QLatin1Char('z'));
        return letra && (barra == QLatin1Char('/') || barra == QLatin1Char('\\'));
    }
    // \\host\...: o nome do host não é vazio e termina numa barra invertida.
    if (caminho.startsWith(QLatin1String("\\\\"))) {
        // The search starts past the leading pair: \\srv\stems finds 5 and passes, \\\stems finds
        // 2 (empty host) and \\srv finds -1, so both fail.
        const qsizetype fimHost = caminho.indexOf(QLatin1Char('\\'), 2);
        return fimHost > 2;
    }
    return false;
}

} // namespace

bool caminhoArmazenadoAbsoluto(const QString& caminho)
{
    if (caminho.isEmpty())
        return false;
    return QFileInfo(caminho).isAbsolute() || formaWindows(caminho);
}

QString nomeArquivoArmazenado(const QString& caminho)
{
    if (!formaWindows(caminho))
        return QFileInfo(caminho).fileName();
    // Windows paths may mix separators, so the later one counts: in C:\a/b.wav they sit at 2 and
    // 4, and the name starts at 5.
    const qsizetype barra = std::max(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\')));
    return caminho.mid(barra + 1);
}
