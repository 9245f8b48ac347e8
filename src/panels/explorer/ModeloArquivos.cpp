/*
 * Builds a tree of search hits and turns its folders into full listings on demand. A hit creates
 * or reuses the folder chain below its base folder. When a folder needs its listing, it passes
 * through the load states to a request on the hidden file model, whose answer adds the missing
 * rows and sorts again. The path index prevents duplicates, and the waiting lists, keyed the same
 * way, tie each answer to the rows that asked. Both hold persistent indexes, because inserting and
 * sorting move rows.
 */
#include "panels/explorer/ModeloArquivos.h"

#include "panels/explorer/CaminhosExplorer.h"
#include "panels/explorer/ItemArquivo.h"
#include "panels/explorer/ModeloSistemaExplorer.h"
#include "panels/explorer/ResultadoBusca.h"
#include "panels/model/IconesTipo.h"

#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

ModeloArquivos::ModeloArquivos(QObject* parent)
    : QStandardItemModel(0, 1, parent)
    , modeloPastas(new ModeloSistemaExplorer(this))
    , icones(criarIconesArquivo())
{
    modeloPastas->sort(0, Qt::AscendingOrder);
    // Enfileirado: o preenchimento roda depois que o modelo de arquivos terminou de emitir.
    connect(modeloPastas, &QFileSystemModel::directoryLoaded, this, &ModeloArquivos::pastaCarregada,
            Qt::QueuedConnection);
}

ItemArquivo* ModeloArquivos::obterItem(const QString& caminho, bool pasta, QStandardItem* pai)
{
    const QString chave = chaveCaminho(caminho);
    // An unknown key gives an invalid index, and so does a row removed since; both lead to a new
    // item.
    const QPersistentModelIndex existente = itensPorCaminho.value(chave);
    if (existente.isValid())
        return static_cast<ItemArquivo*>(itemFromIndex(existente));

    auto* item = new ItemArquivo(iconeArquivo(icones, caminho, pasta), nomeExibicao(caminho), caminho, pasta,
                                 QString(), -1);
    // Marked as loaded although it will hold only hits, so the view does not ask for a listing;
    // pastaExpandida resets the state later.
    item->setData(Carregada, PapelEstadoCarga);
    pai->appendRow(item);
    itensPorCaminho.insert(chave, QPersistentModelIndex(item->index()));
    return item;
}

QModelIndex ModeloArquivos::adicionarResultado(const ResultadoBusca& r)
{
    QStandardItem* atual = obterItem(r.pastaBase, true, invisibleRootItem());
    QString caminho = r.pastaBase;
    // For base "/som" and hit "/som/rock/a.wav" the parts are "rock" and "a.wav", giving a folder
    // row with the file under it. A hit on the base itself gives "." and stays on the base row.
    const QStringList partes = QDir(r.pastaBase).relativeFilePath(r.caminho).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < partes.size(); ++i) {
        if (partes.at(i) == QLatin1String("."))
            continue;
        // A root such as "/" already ends in the separator and must not get a second one.
        if (!caminho.endsWith(QLatin1Char('/')))
            caminho += QLatin1Char('/');
        caminho += partes.at(i);
        const bool ultima = i == partes.size() - 1;
        atual = obterItem(caminho, ultima ? r.pasta : true, atual);
    }
    // Only a folder that is itself a hit becomes partial; folders created just to reach a hit keep
    // only their hits when expanded.
    if (r.pasta)
        atual->setData(true, PapelConteudoParcial);
    atual->setData(r.sufixo, PapelTipo);
    atual->setData(r.tamanho, PapelTamanho);
    return atual->index();
}

void ModeloArquivos::limpar()
{
    itensAguardando.clear();
    // A load still queued for a removed row finds its persistent index invalid and stops in
    // carregarPasta.
    itensPorCaminho.clear();
    removeRows(0, rowCount());
}

void ModeloArquivos::pastaExpandida(const QModelIndex& indice)
{
    if (m_expansaoProgramatica)
        return;
    QStandardItem* item = itemFromIndex(indice);
    if (!item || !item->data(PapelConteudoParcial).toBool())
        return;
    // Clearing the mark keeps a second expansion from loading again, and NaoCarregada is the state
    // canFetchMore requires.
    item->setData(false, PapelConteudoParcial);
    item->setData(NaoCarregada, PapelEstadoCarga);
    fetchMore(indice);
}

bool ModeloArquivos::hasChildren(const QModelIndex& parent) const
{
    if (const QStandardItem* item = itemFromIndex(parent)) {
        // An unread folder has no rows yet, but must look expandable, since expanding it is what
        // starts the reading.
        if (item->data(PapelPasta).toBool() && item->data(PapelEstadoCarga).toInt() != Carregada)
            return true;
    }
    return QStandardItemModel::hasChildren(parent);
}

QStringList ModeloArquivos::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* ModeloArquivos::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    for (const QModelIndex& indice : indexes) {
        if (indice.isValid() && indice.column() == 0)
            urls.append(QUrl::fromLocalFile(indice.data(PapelCaminho).toString()));
    }
    auto* dados = new QMimeData;
    dados->setUrls(urls);
    return dados;
}

Qt::DropActions ModeloArquivos::supportedDragActions() const
{
    return Qt::CopyAction;
}

bool ModeloArquivos::canFetchMore(const QModelIndex& parent) const
{
    const QStandardItem* item = itemFromIndex(parent);
    return item && item->data(PapelPasta).toBool() && item->data(PapelEstadoCarga).toInt() == NaoCarregada;
}

void ModeloArquivos::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Changed before the timer fires, so further requests fail canFetchMore and the folder is
    // queued once.
    itemFromIndex(parent)->setData(Carregando, PapelEstadoCarga);
    // Uma volta do laço depois: a expansão que pediu termina antes das linhas chegarem.
    const QPersistentModelIndex indice(parent);
    QTimer::singleShot(0, this, [this, indice] { carregarPasta(indice); });
}

void ModeloArquivos::sort(int column, Qt::SortOrder order)
{
    ordem = order;
    QStandardItemModel::sort(column, order);
}

void ModeloArquivos::carregarPasta(const QPersistentModelIndex& indice)
{
    if (!indice.isValid())
        return;
    const QString caminho = indice.data(PapelCaminho).toString();
    const QString chave = chaveCaminho(caminho);
    // Registered before the reader is asked, so preencherPasta finds the waiting row whichever
    // path below calls it.
    itensAguardando[chave].append(indice);
    // A folder deleted in the meantime still goes through the fill, which ends its Carregando
    // state.
    if (!QFileInfo(caminho).isDir()) {
        preencherPasta(chave);
        return;
    }
    const QModelIndex raiz = modeloPastas->setRootPath(caminho);
    // Uma pasta lida antes não é avisada de novo: o leitor já a tem na memória.
    if (pastasCarregadas.contains(chave) || !raiz.isValid()) {
        preencherPasta(chave);
        return;
    }
    if (modeloPastas->canFetchMore(raiz))
        modeloPastas->fetchMore(raiz);
}

void ModeloArquivos::pastaCarregada(const QString& caminho)
{
    const QString chave = chaveCaminho(caminho);
    pastasCarregadas.insert(chave);
    preencherPasta(chave);
}

void ModeloArquivos::preencherPasta(const QString& chave)
{
    const QList<QPersistentModelIndex> aguardando = itensAguardando.take(chave);
    for (const QPersistentModelIndex& indice : aguardando) {
        QStandardItem* item = indice.isValid() ? itemFromIndex(indice) : nullptr;
        if (!item)
            continue;
        // Os acertos já postos sob a pasta não entram de novo.
        QSet<QString> presentes;
        for (int filho = 0; filho < item->rowCount(); ++filho)
            presentes.insert(chaveCaminho(item->child(filho)->data(PapelCaminho).toString()));
        const QModelIndex pasta = modeloPastas->index(item->data(PapelCaminho).toString());
        const int linhas = pasta.isValid() ? modeloPastas->rowCount(pasta) : 0;
        for (int linha = 0; linha < linhas; ++linha) {
            const QModelIndex entrada = modeloPastas->index(linha, 0, pasta);
            const QString caminho = modeloPastas->filePath(entrada);
            const QString chaveEntrada = chaveCaminho(caminho);
            if (presentes.contains(chaveEntrada))
                continue;
            const bool ehPasta = modeloPastas->isDir(entrada);
            const QString nome = modeloPastas->fileName(entrada);
            // New folders get no load state, which reads as NaoCarregada, so each is listed when
            // it is expanded in turn.
            auto* novo = new ItemArquivo(iconeArquivo(icones, nome, ehPasta), nome, caminho, ehPasta,
                                         ehPasta ? QString() : QFileInfo(nome).suffix().toLower(),
                                         ehPasta ? -1 : modeloPastas->size(entrada));
            item->appendRow(novo);
            itensPorCaminho.insert(chaveEntrada, QPersistentModelIndex(novo->index()));
        }
        item->setData(Carregada, PapelEstadoCarga);
    }
    // The new rows were appended after the hits, so the last order is applied again to mix them.
    sort(0, ordem);
}
