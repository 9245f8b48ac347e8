/*
 * Walks folders depth first on the calling thread and posts the matches to the destination's
 * thread as queued calls. A semaphore with a single permit keeps one batch outstanding: enviarLote
 * takes the permit, and it comes back when the posted call is destroyed, so a slow receiver holds
 * back the walk. One PercursoBusca serves all the folders, which makes the result count, the
 * pending batch and the timer carry over from one to the next. The remainder is sent before the
 * final status.
 */
#include "panels/explorer/BuscaExplorer.h"

#include "panels/explorer/CaminhosExplorer.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <memory>
#include <vector>

namespace {

bool interrompida()
{
    return QThread::currentThread()->isInterruptionRequested();
}

// Devolve a permissão quando o último dono do lote o solta: depois de entregue, ou
// quando a postagem é recusada ou descartada junto com o destino.
class DevolucaoPermissao {
public:
    explicit DevolucaoPermissao(std::shared_ptr<QSemaphore> permissao)
        : permissao(std::move(permissao))
    {
    }
    ~DevolucaoPermissao() { permissao->release(); }
    // A copy would release the same permit a second time and let two batches be outstanding.
    DevolucaoPermissao(const DevolucaoPermissao&) = delete;
    DevolucaoPermissao& operator=(const DevolucaoPermissao&) = delete;

private:
    // Shared because a posted call can outlive the PercursoBusca that created the semaphore.
    std::shared_ptr<QSemaphore> permissao;
};

class PercursoBusca {
public:
    PercursoBusca(const DestinoBusca& destino, const QString& termo, qint64 geracao)
        : destino(destino)
        , termo(termo)
        , geracao(geracao)
        , permissao(std::make_shared<QSemaphore>(1))
    {
        relogio.start();
    }

    // Falso quando a busca deve acabar sem status final.
    bool enviarLote()
    {
        if (pendentes.isEmpty())
            return true;
        // Waits in short slices so that an interruption is noticed even while the receiver is
        // busy.
        while (!permissao->tryAcquire(1, fatiaEsperaPermissaoMs)) {
            if (interrompida())
                return false;
        }
        // Created right after the permit is taken, so the early returns below give it back too.
        auto devolucao = std::make_shared<DevolucaoPermissao>(permissao);
        if (interrompida())
            return false;
        // Copied into the call, which may run after the worker's own `destino` is gone.
        const auto receber = destino.receberLote;
        const qint64 g = geracao;
        const bool postado = QMetaObject::invokeMethod(
            destino.contexto, [receber, g, lote = pendentes, devolucao] { receber(g, lote); },
            Qt::QueuedConnection);
        if (!postado)
            return false;
        pendentes.clear();
        return true;
    }

    // Percorre uma pasta; falso quando um lote não pôde ser entregue.
    bool percorrer(const QString& pasta)
    {
        // Uma pilha de listagens planas em vez de QDirIterator::Subdirectories, que
        // entraria em pastas ocultas mesmo sem listá-las.
        std::vector<std::unique_ptr<QDirIterator>> pilha;
        pilha.push_back(std::make_unique<QDirIterator>(pasta, filtroEntradasExplorer()));
        while (!pilha.empty() && !interrompida()) {
            QDirIterator& atual = *pilha.back();
            if (!atual.hasNext()) {
                pilha.pop_back();
                continue;
            }
            // Checked before each entry, so a few matches don't sit waiting while the walk crosses
            // many names that don't match.
            if (!pendentes.isEmpty() && relogio.elapsed() >= intervaloLoteMs) {
                if (!enviarLote())
                    return false;
                relogio.restart();
            }
            atual.next();
            const QFileInfo info = atual.fileInfo();
            const bool ehPasta = info.isDir();
            const QString nome = info.fileName();
            // A file also matches through its immediate folder: with "bat", Baterias/kick.wav
            // matches, but Baterias/graves/kick.wav does not.
            const bool casa = nome.contains(termo, Qt::CaseInsensitive)
                || (!ehPasta && QFileInfo(atual.path()).fileName().contains(termo, Qt::CaseInsensitive));
            // Folders are entered whether or not their own name matches, so this comes before the
            // discard below.
            if (ehPasta)
                pilha.push_back(std::make_unique<QDirIterator>(info.filePath(), filtroEntradasExplorer()));
            if (!casa || (!ehPasta && !ehArquivoMidiaExplorer(nome)))
                continue;
            pendentes.append({info.filePath(), pasta, ehPasta, ehPasta ? QString() : info.suffix().toLower(),
                              ehPasta ? -1 : info.size()});
            // Returns true with matches still pending; executarBusca sends them before the final
            // status.
            if (++contadorResultados >= limiteResultadosBusca)
                return true;
            if (pendentes.size() >= acertosPorLote) {
                if (!enviarLote())
                    return false;
                relogio.restart();
            }
        }
        return true;
    }

    const DestinoBusca& destino;
    const QString termo;
    const qint64 geracao;
    std::shared_ptr<QSemaphore> permissao;
    QElapsedTimer relogio;
    QList<ResultadoBusca> pendentes;
    int contadorResultados = 0;
    int pastasPesquisadas = 0;
};

} // namespace

void executarBusca(const DestinoBusca& destino, const QString& termo, const QStringList& pastas, qint64 geracao)
{
    PercursoBusca busca(destino, termo, geracao);
    for (const QString& pasta : pastas) {
        if (interrompida() || busca.contadorResultados >= limiteResultadosBusca)
            break;
        // An absent folder isn't counted, which lets the receiver tell "nothing available" from
        // "no results".
        if (!QFileInfo(pasta).isDir())
            continue;
        if (!busca.percorrer(pasta))
            return;
        ++busca.pastasPesquisadas;
    }
    if (!busca.enviarLote())
        return;
    const auto atualizar = destino.atualizarStatus;
    const int contador = busca.contadorResultados;
    const int pesquisadas = busca.pastasPesquisadas;
    // Posted to the same context after the last batch, so it is handled after it.
    QMetaObject::invokeMethod(
        destino.contexto, [atualizar, geracao, contador, pesquisadas] { atualizar(geracao, contador, pesquisadas); },
        Qt::QueuedConnection);
}
