/*
 * Puts paths into one comparable form and decides which entries the explorer accepts. chaveCaminho
 * builds on normalizarCaminho, and the folder test works on path text alone, without asking
 * whether the paths exist.
 */
#include "panels/explorer/CaminhosExplorer.h"

#include "panels/model/ArquivosMidia.h"
#include "platform/CaixaCaminhos.h"

#include <QFileInfo>

QString normalizarCaminho(const QString& caminho)
{
    // For example, "/a//b/../c/" becomes "/a/c".
    const QString barras = QDir::fromNativeSeparators(caminho);
    return QDir::cleanPath(QFileInfo(barras).absoluteFilePath());
}

QString chaveCaminho(const QString& caminho)
{
    const QString normalizado = normalizarCaminho(caminho);
    return caixaCaminhos() == Qt::CaseSensitive ? normalizado : normalizado.toCaseFolded();
}

bool dentroDaPasta(const QString& base, const QString& caminho)
{
    // With base /a/b, /a/b/c gives "c" and /a/b gives ".", both inside; /a/bc gives "../bc",
    // outside. A plain prefix test would accept /a/bc. The relative check rejects paths on another
    // drive, for which QDir returns an absolute path, and a folder named "..x" still counts as
    // inside.
    const QString relativo = QDir(base).relativeFilePath(caminho);
    return QDir::isRelativePath(relativo) && relativo != QLatin1String("..")
        && !relativo.startsWith(QLatin1String("../"));
}

QString nomeExibicao(const QString& caminho)
{
    const QString nome = QFileInfo(caminho).fileName();
    return nome.isEmpty() ? QDir::toNativeSeparators(caminho) : nome;
}

bool ehArquivoMidiaExplorer(const QString& nome)
{
    const QString sufixo = QFileInfo(nome).suffix().toLower();
    return sufixo == QLatin1String("wav") || sufixo == QLatin1String("mp3") || sufixo == QLatin1String("pdf")
        || ehArquivoVideo(nome);
}

QDir::Filters filtroEntradasExplorer()
{
    // Sem QDir::Hidden nem QDir::System: ocultos, FIFOs, sockets e dispositivos ficam de fora.
    return QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks;
}

QStringList padroesNomeExplorer()
{
    // Sem QDir::CaseSensitive no filtro, os padrões valem em qualquer caixa.
    return {QStringLiteral("*.wav"), QStringLiteral("*.mp3"), QStringLiteral("*.pdf"), QStringLiteral("*.mp4"),
            QStringLiteral("*.mkv"), QStringLiteral("*.mov"), QStringLiteral("*.avi"), QStringLiteral("*.webm"),
            QStringLiteral("*.m4v")};
}
