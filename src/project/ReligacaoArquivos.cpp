/*
 * Finds missing files by name and picks the likeliest match for each. indexarPastas gathers the
 * paths found under each wanted name, and escolherCandidato then compares one missing path with
 * the set stored under its key. The keys on both sides are case-folded file names.
 */
#include "project/ReligacaoArquivos.h"

#include "platform/CaminhoArmazenado.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>

namespace {

constexpr qint64 intervaloEventosMs = 30;

// Caminhos gravados no Windows chegam com "\": a comparação é por segmentos com "/".
QStringList segmentos(const QString& caminho)
{
    QString texto = caminho;
    texto.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Empty parts are kept, so "/a/b" has three segments, the first one empty.
    return texto.split(QLatin1Char('/'), Qt::KeepEmptyParts);
}

} // namespace

QString chaveNomeArquivo(const QString& caminho)
{
    return nomeArquivoArmazenado(caminho).toCaseFolded();
}

bool indexarPastas(const QStringList& pastas, const QSet<QString>& procurados, IndiceBuscaArquivos& indice,
                   const std::function<bool()>& continuar)
{
    // procurados must hold folded names, as chaveNomeArquivo gives them. The index is added to,
    // not cleared, and keeps its partial content when the search is stopped.
    QElapsedTimer relogio;
    relogio.start();
    for (const QString& pasta : pastas) {
        QDirIterator iterador(pasta, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
        while (iterador.hasNext()) {
            iterador.next();
            if (relogio.elapsed() >= intervaloEventosMs) {
                QCoreApplication::processEvents();
                if (continuar && !continuar())
                    return false;
                relogio.restart();
            }
            const QString chave = iterador.fileName().toCaseFolded();
            // Being a set, it takes a file reached through two overlapping search folders once;
            // listed twice, it would tie with itself.
            if (procurados.contains(chave))
                indice[chave].insert(QDir::cleanPath(iterador.filePath()));
        }
    }
    return true;
}

int segmentosFinaisComuns(const QString& ausente, const QString& candidato)
{
    const QStringList a = segmentos(ausente);
    const QStringList b = segmentos(candidato);
    int comuns = 0;
    // Walks back from the file name. "D:\Show\audio\a.wav" and "/media/audio/A.WAV" share the name
    // and "audio", then differ, giving 2.
    for (qsizetype i = a.size() - 1, j = b.size() - 1; i >= 0 && j >= 0; --i, --j) {
        if (a.at(i).compare(b.at(j), Qt::CaseInsensitive) != 0)
            break;
        ++comuns;
    }
    return comuns;
}

QString escolherCandidato(const QString& ausente, const QSet<QString>& candidatos)
{
    QString vencedor;
    // Starts below zero so that the first candidate is taken even with no segment in common.
    int maior = -1;
    bool empate = false;
    for (const QString& candidato : candidatos) {
        const int comuns = segmentosFinaisComuns(ausente, candidato);
        if (comuns > maior) {
            maior = comuns;
            vencedor = candidato;
            // A better match cancels an earlier tie: scores of 1, 1 and 3 give the third, while 3
            // and 3 give nothing.
            empate = false;
        } else if (comuns == maior) {
            empate = true;
        }
    }
    if (empate || vencedor.isEmpty())
        return {};
    // Entre vários, só o nome em comum não basta: a pasta também precisa bater.
    if (candidatos.size() > 1 && maior < 2)
        return {};
    // A single candidate is accepted even when only its name matches.
    return vencedor;
}
