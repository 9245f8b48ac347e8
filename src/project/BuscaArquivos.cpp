#include "project/BuscaArquivos.h"

#include "panels/explorer/CaminhosExplorer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <memory>
#include <vector>

namespace {

// Contador solitário: nada é publicado por ele, só a ordem de parar.
bool superado(const std::atomic<quint64>& geracao, quint64 geracaoPasse)
{
    return geracao.load(std::memory_order_relaxed) != geracaoPasse;
}

// Componentes não vazios com "/" no lugar de "\" (referências gravadas no Windows).
QStringList componentes(const QString& caminho)
{
    return QString(caminho).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString nomeDobrado(const QString& caminho)
{
    const QStringList partes = componentes(caminho);
    return partes.isEmpty() ? QString() : partes.constLast().toCaseFolded();
}

// Componentes finais iguais, do nome do arquivo para trás, até a primeira diferença.
int finaisIguais(const QStringList& a, const QStringList& b, Qt::CaseSensitivity caixa)
{
    int iguais = 0;
    for (qsizetype i = a.size() - 1, j = b.size() - 1; i >= 0 && j >= 0; --i, --j) {
        if (a.at(i).compare(b.at(j), caixa) != 0)
            break;
        ++iguais;
    }
    return iguais;
}

using Candidatos = QHash<QString, QStringList>;

// Varre uma pasta-base atrás dos nomes procurados; falso quando o passe foi superado.
bool varrer(const QString& pasta, const QSet<QString>& procurados, const std::atomic<quint64>& geracao,
            quint64 geracaoPasse, Candidatos& candidatos, QSet<QString>& vistos)
{
    // Uma pilha de listagens planas: com Subdirectories o QDirIterator entraria em
    // pastas ocultas mesmo sem listá-las. O filtro do explorer já deixa de fora
    // links, ".", "..", ocultos e arquivos de sistema.
    std::vector<std::unique_ptr<QDirIterator>> pilha;
    pilha.push_back(std::make_unique<QDirIterator>(pasta, filtroEntradasExplorer()));
    while (!pilha.empty()) {
        QDirIterator& atual = *pilha.back();
        if (!atual.hasNext()) {
            pilha.pop_back();
            continue;
        }
        if (superado(geracao, geracaoPasse))
            return false;
        const QString caminho = atual.next();
        const QFileInfo info = atual.fileInfo();
        if (info.isDir()) {
            pilha.push_back(std::make_unique<QDirIterator>(caminho, filtroEntradasExplorer()));
            continue;
        }
        const QString nome = info.fileName().toCaseFolded();
        if (!procurados.contains(nome))
            continue;
        // Pastas-base aninhadas passam duas vezes pelo mesmo arquivo: ele não é
        // uma segunda cópia, que empataria com ele mesmo.
        const QString limpo = QDir::cleanPath(caminho);
        if (vistos.contains(limpo))
            continue;
        vistos.insert(limpo);
        candidatos[nome].append(limpo);
    }
    return true;
}

// O candidato de um caminho ausente, ou vazio quando não há um só que sirva.
QString escolherCandidato(const QString& caminho, const QStringList& candidatos)
{
    const QStringList partes = componentes(caminho);
    QStringList dobradas;
    dobradas.reserve(partes.size());
    for (const QString& parte : partes)
        dobradas.append(parte.toCaseFolded());

    int melhor = -1;
    QStringList empatados;
    for (const QString& candidato : candidatos) {
        QStringList partesCandidato = componentes(candidato);
        QStringList dobradasCandidato;
        dobradasCandidato.reserve(partesCandidato.size());
        for (const QString& parte : std::as_const(partesCandidato))
            dobradasCandidato.append(parte.toCaseFolded());
        const int iguais = finaisIguais(dobradas, dobradasCandidato, Qt::CaseSensitive);
        if (iguais > melhor) {
            melhor = iguais;
            empatados = {candidato};
        } else if (iguais == melhor) {
            empatados.append(candidato);
        }
    }
    if (empatados.isEmpty())
        return {};

    QString escolhido = empatados.constFirst();
    if (empatados.size() > 1) {
        // A busca ignora a caixa (referências do Windows); no empate vale o único
        // candidato que também confere na caixa exata.
        QStringList exatos;
        for (const QString& candidato : std::as_const(empatados))
            if (finaisIguais(partes, componentes(candidato), Qt::CaseSensitive) == melhor)
                exatos.append(candidato);
        if (exatos.size() != 1)
            return {};
        escolhido = exatos.constFirst();
    }
    // Só o nome confere: serve apenas quando é a única cópia.
    if (candidatos.size() != 1 && melhor < 2)
        return {};
    return escolhido;
}

} // namespace

void buscarArquivos(const QStringList& caminhos, const QStringList& pastasBase, const std::atomic<quint64>& geracao,
                    quint64 geracaoPasse, bool pesquisar, ResultadoArquivos& resultado)
{
    QSet<QString> procurados;
    for (const QString& caminho : caminhos) {
        if (superado(geracao, geracaoPasse))
            return;
        // Só caminhos absolutos existem: "C:/Musicas/x.wav" de um projeto do Windows
        // não pode valer pela pasta corrente do processo.
        const QFileInfo info(caminho);
        const bool existe = info.isAbsolute() && info.isFile();
        resultado.existe.insert(caminho, existe);
        if (!existe) {
            const QString nome = nomeDobrado(caminho);
            if (!nome.isEmpty())
                procurados.insert(nome);
        }
    }
    if (!pesquisar || procurados.isEmpty())
        return;

    Candidatos candidatos;
    QSet<QString> vistos;
    for (const QString& pasta : pastasBase) {
        if (superado(geracao, geracaoPasse))
            return;
        if (!varrer(pasta, procurados, geracao, geracaoPasse, candidatos, vistos))
            return;
    }

    for (const QString& caminho : caminhos) {
        if (superado(geracao, geracaoPasse))
            return;
        if (resultado.existe.value(caminho))
            continue;
        const auto lista = candidatos.constFind(nomeDobrado(caminho));
        if (lista == candidatos.cend())
            continue;
        const QString escolhido = escolherCandidato(caminho, *lista);
        if (!escolhido.isEmpty())
            resultado.encontrado.insert(caminho, escolhido);
    }
}
