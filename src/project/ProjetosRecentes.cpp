/*
 * Keeps the recent project list and the last dialog folder in the application settings. The list
 * is rebuilt as a whole on each change: it is read, passed through incluirProjetoRecente, which
 * touches no settings, and written back.
 */
#include "project/ProjetosRecentes.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString chaveRecentes = QStringLiteral("Projeto/recentes");
const QString chaveUltimaPasta = QStringLiteral("Projeto/ultimaPastaDialogo");

// Every access opens its own object under the same names, so reads and writes reach the same
// store.
QSettings configuracoes()
{
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

bool pastaExiste(const QString& caminho)
{
    return !caminho.isEmpty() && QFileInfo(caminho).isDir();
}

} // namespace

bool ehArquivoProjeto(const QString& caminho)
{
    // Only the last suffix counts: "show.backup.CVDL" is accepted, "show.cvdl.bak" is not.
    return QFileInfo(caminho).suffix().compare(QLatin1String("cvdl"), Qt::CaseInsensitive) == 0;
}

QString normalizarCaminhoRecente(const QString& caminho)
{
    const QFileInfo info(caminho);
    // canonicalFilePath returns empty text for a file that doesn't exist, hence the fallback to
    // the absolute path.
    const QString canonico = info.canonicalFilePath();
    return QDir::cleanPath(canonico.isEmpty() ? info.absoluteFilePath() : canonico);
}

QStringList incluirProjetoRecente(const QStringList& guardados, const QString& caminho)
{
    if (caminho.isEmpty() || !ehArquivoProjeto(caminho))
        return guardados;
    // The new project goes in first, so reopening a listed one moves it to the top. With ten other
    // entries saved, the last of them drops out.
    QStringList lista{normalizarCaminhoRecente(caminho)};
    for (const QString& guardado : guardados) {
        if (lista.size() >= ProjetosRecentes::maximo)
            break;
        if (guardado.isEmpty())
            continue;
        // Normalized again on each pass, so two saved forms that now lead to the same file merge
        // into one.
        const QString normalizado = normalizarCaminhoRecente(guardado);
        if (!lista.contains(normalizado))
            lista.append(normalizado);
    }
    return lista;
}

QStringList lerProjetosRecentes()
{
    return configuracoes().value(chaveRecentes).toStringList();
}

void registrarProjetoRecente(const QString& caminho)
{
    // Checked here as well, so that a rejected path causes no write to the settings.
    if (caminho.isEmpty() || !ehArquivoProjeto(caminho))
        return;
    configuracoes().setValue(chaveRecentes, incluirProjetoRecente(lerProjetosRecentes(), caminho));
}

void removerProjetoRecente(const QString& caminho)
{
    QStringList lista = lerProjetosRecentes();
    // Compares the text exactly, without normalizing, so the caller must pass the entry as it was
    // stored.
    lista.removeAll(caminho);
    configuracoes().setValue(chaveRecentes, lista);
}

QString textoMenuRecente(const QString& caminho)
{
    QString texto = QDir::toNativeSeparators(caminho);
    // Qt menus take a single "&" as a shortcut mark; "Rock & Roll.cvdl" becomes "Rock &&
    // Roll.cvdl".
    texto.replace(QLatin1Char('&'), QLatin1String("&&"));
    return texto;
}

QString pastaInicialDialogo(const QString& caminhoProjeto)
{
    if (!caminhoProjeto.isEmpty()) {
        const QString pasta = QFileInfo(caminhoProjeto).absolutePath();
        // Only the folder has to exist; the project file itself may be gone.
        if (pastaExiste(pasta))
            return pasta;
    }
    const QString ultima = configuracoes().value(chaveUltimaPasta).toString();
    if (pastaExiste(ultima))
        return ultima;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void guardarPastaDialogo(const QString& caminhoArquivo)
{
    configuracoes().setValue(chaveUltimaPasta, QFileInfo(caminhoArquivo).absolutePath());
}
