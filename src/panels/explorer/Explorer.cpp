/*
 * Shows the chosen base folder as a file tree and swaps it for a tree of results while the search
 * text is long enough. Changes to the folder list go through definirPastasBase, which rebuilds the
 * combo, then saves and shows the selection and restarts the search. Each text change raises
 * geracaoBusca and rearms a timer; iniciarBusca then runs executarBusca on a worker thread, whose
 * batches come back to the interface thread. Results from an older generation are dropped. One
 * worker exists at a time, and buscaTerminada starts a search that had to wait for it.
 */
#include "panels/explorer/Explorer.h"

#include "panels/explorer/ArvoreExplorer.h"
#include "panels/explorer/BuscaExplorer.h"
#include "panels/explorer/CaminhosExplorer.h"
#include "panels/explorer/ItemArquivo.h"
#include "panels/explorer/ModeloArquivos.h"
#include "panels/explorer/ModeloSistemaExplorer.h"
#include "panels/model/ComboElidido.h"
#include "platform/CaixaCaminhos.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString chavePastasBase = QStringLiteral("Browser/pastasBase");
const QString chavePastaSelecionada = QStringLiteral("Browser/pastaSelecionada");
constexpr int larguraInicialNome = 390;
constexpr int minimoCaracteresBusca = 3;

// QSettings can't be copied; returning the temporary directly builds it in the caller's variable.
QSettings abrirConfiguracao()
{
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

// The button starts without a parent. The caller must place it in a layout of the panel, which
// then gives it an owner.
QToolButton* criarBotao(const QString& nome, const QString& texto, const QString& dica, int largura)
{
    auto* botao = new QToolButton;
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setToolTip(dica);
    botao->setFixedSize(largura, 32);
    return botao;
}

// Mesma configuração das duas árvores: sem cabeçalho visível, texto inteiro com
// rolagem lateral por pixel, seções fixas e arraste só para fora.
void prepararArvore(ArvoreExplorer* arvore)
{
    arvore->setHeaderHidden(true);
    arvore->setTextElideMode(Qt::ElideNone);
    arvore->header()->setStretchLastSection(false);
    arvore->header()->setSectionResizeMode(QHeaderView::Fixed);
    arvore->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    arvore->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    arvore->setUniformRowHeights(true);
    arvore->setSelectionMode(QAbstractItemView::SingleSelection);
    arvore->setDragEnabled(true);
    arvore->setDragDropMode(QAbstractItemView::DragOnly);
    arvore->setColumnWidth(0, larguraInicialNome);
    arvore->hide();
}

// Profundidade de `pai` a partir de `raiz` (1 quando é a própria raiz); 0 quando o
// caminho para cima sai do modelo sem passar por ela.
int profundidade(QModelIndex pai, const QModelIndex& raiz)
{
    int nivel = 1;
    // Compared before the validity test because the results tree uses an invalid index as its
    // root; there a top-level parent gives 1 instead of 0.
    while (pai != raiz) {
        if (!pai.isValid())
            return 0;
        pai = pai.parent();
        ++nivel;
    }
    return nivel;
}

// Alarga a coluna do nome para caber o texto em negrito mais o recuo; nunca estreita.
void alargarColuna(QTreeView* arvore, const QModelIndex& pai, int primeira, int ultima, int nivel)
{
    QFont fonte = arvore->font();
    fonte.setWeight(QFont::Bold);
    const QFontMetrics medidas(fonte);
    int maior = 0;
    for (int linha = primeira; linha <= ultima; ++linha) {
        const QString texto = arvore->model()->index(linha, 0, pai).data(Qt::DisplayRole).toString();
        // A 200 pixel name at level 2 with an indentation of 20 needs 200 + 40 + 36 = 276 pixels,
        // so a column already at 390 stays as it is.
        maior = std::max(maior, medidas.horizontalAdvance(texto) + nivel * arvore->indentation() + 36);
    }
    if (maior > arvore->columnWidth(0))
        arvore->setColumnWidth(0, maior);
}

} // namespace

Explorer::Explorer(QWidget* parent)
    : QWidget(parent)
    , escolhaPasta([](QWidget* pai, const QString& titulo, const QString& inicio) {
        // Default folder picker, kept in a replaceable function; adicionarPastaBase treats an
        // empty function or an empty answer as a cancelled choice.
        return QFileDialog::getExistingDirectory(pai, titulo, inicio, QFileDialog::ShowDirsOnly);
    })
{
    setObjectName(QStringLiteral("explorer"));
    // Sem isso a folha de estilo não pinta o fundo de um QWidget derivado.
    setAttribute(Qt::WA_StyledBackground, true);
    resize(330, height());
    setMinimumWidth(180);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);

    auto* linhaPastas = new QHBoxLayout;
    linhaPastas->setSpacing(3);
    comboPastas = new ComboElidido;
    comboPastas->setObjectName(QStringLiteral("explorerLocais"));
    comboPastas->setFixedHeight(32);
    comboPastas->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    comboPastas->setPlaceholderText(QStringLiteral("Adicione uma pasta-base"));
    linhaPastas->addWidget(comboPastas, 1);
    auto* botaoAdicionar = criarBotao(QStringLiteral("explorerAdicionarPasta"), QStringLiteral("+"),
                                      QStringLiteral("Adicionar pasta-base ao projeto"), 26);
    linhaPastas->addWidget(botaoAdicionar);
    botaoRemover = criarBotao(QStringLiteral("explorerRemoverPasta"), QStringLiteral("\u2212"),
                              QStringLiteral("Remover esta pasta-base da lista do projeto"), 26);
    botaoRemover->setEnabled(false);
    linhaPastas->addWidget(botaoRemover);
    layout->addLayout(linhaPastas);
    comboOrdenacao = new QComboBox;
    comboOrdenacao->setObjectName(QStringLiteral("explorerOrdenacao"));
    comboOrdenacao->setFixedHeight(32);
    comboOrdenacao->addItems({QStringLiteral("A\u2013Z"), QStringLiteral("Z\u2013A"), QStringLiteral("Tipo"),
                              QStringLiteral("Tamanho")});
    comboOrdenacao->setToolTip(QStringLiteral("Nome crescente, nome decrescente, tipo ou tamanho (menor primeiro)"));
    linhaPastas->addWidget(comboOrdenacao);

    auto* linhaBusca = new QHBoxLayout;
    linhaBusca->setSpacing(3);
    linhaBusca->setContentsMargins(0, 4, 0, 4);
    campoBusca = new QLineEdit;
    campoBusca->setObjectName(QStringLiteral("explorerBusca"));
    campoBusca->setFixedHeight(32);
    campoBusca->setPlaceholderText(QStringLiteral("Buscar nas pastas-base..."));
    campoBusca->setEnabled(false);
    linhaBusca->addWidget(campoBusca, 1);
    auto* botaoLimpar = criarBotao(QStringLiteral("explorerLimparBusca"), QStringLiteral("Limpar"),
                                   QStringLiteral("Limpar busca e voltar para a pasta-base"), 48);
    botaoLimpar->setEnabled(false);
    linhaBusca->addWidget(botaoLimpar);
    layout->addLayout(linhaBusca);

    rotuloStatus = new QLabel;
    rotuloStatus->setObjectName(QStringLiteral("explorerBuscaStatus"));
    rotuloStatus->setWordWrap(true);
    // Sozinho no painel (sem árvore), o texto fica no alto e não no meio.
    rotuloStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(rotuloStatus);
    temporizadorBusca = new QTimer(this);
    temporizadorBusca->setSingleShot(true);
    temporizadorBusca->setInterval(400);

    modeloArvore = new ModeloSistemaExplorer(this);
    arvore = new ArvoreExplorer;
    arvore->setObjectName(QStringLiteral("explorerArvore"));
    arvore->setModel(modeloArvore);
    prepararArvore(arvore);
    arvore->setSortingEnabled(true);
    arvore->sortByColumn(0, Qt::AscendingOrder);
    // Size, type and date are hidden but still exist in the model, and aplicarOrdenacao sorts by
    // the first two of them.
    for (int coluna = 1; coluna <= 3; ++coluna)
        arvore->setColumnHidden(coluna, true);
    // Rows reach the tree at different moments, so the width is measured on insertion, when a
    // folder finishes loading and when it is expanded. An empty folder gives the range 0 to -1,
    // which ajustarLarguraArvore ignores.
    connect(modeloArvore, &QAbstractItemModel::rowsInserted, this, &Explorer::ajustarLarguraArvore);
    connect(modeloArvore, &QFileSystemModel::directoryLoaded, this, [this](const QString& caminho) {
        const QModelIndex pasta = modeloArvore->index(caminho);
        ajustarLarguraArvore(pasta, 0, modeloArvore->rowCount(pasta) - 1);
    });
    connect(arvore, &QTreeView::expanded, this, [this](const QModelIndex& indice) {
        ajustarLarguraArvore(indice, 0, modeloArvore->rowCount(indice) - 1);
    });
    layout->addWidget(arvore, 1);

    modeloResultados = new ModeloArquivos(this);
    arvoreResultados = new ArvoreExplorer;
    arvoreResultados->setObjectName(QStringLiteral("explorerResultados"));
    arvoreResultados->setModel(modeloResultados);
    prepararArvore(arvoreResultados);
    arvoreResultados->setRootIsDecorated(true);
    arvoreResultados->setItemsExpandable(true);
    arvoreResultados->setExpandsOnDoubleClick(true);
    arvoreResultados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    arvoreResultados->setDefaultDropAction(Qt::CopyAction);
    connect(modeloResultados, &QAbstractItemModel::rowsInserted, this, &Explorer::ajustarLarguraResultados);
    // alargarColuna never narrows, so the width left by an earlier search's long names is undone
    // here, once the last top-level row is gone.
    connect(modeloResultados, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& pai) {
        if (!pai.isValid() && modeloResultados->rowCount() == 0)
            arvoreResultados->setColumnWidth(0, larguraInicialNome);
    });
    connect(arvoreResultados, &QTreeView::expanded, modeloResultados, &ModeloArquivos::pastaExpandida);
    layout->addWidget(arvoreResultados, 1);

    connect(comboOrdenacao, &QComboBox::currentIndexChanged, this, &Explorer::aplicarOrdenacao);
    // The combo already got its first index from addItems, before the connection, so the initial
    // order has to be applied by hand. Both trees and the results model must exist by now.
    aplicarOrdenacao();
    connect(comboPastas, &QComboBox::currentIndexChanged, this, &Explorer::aplicarPastaBase);
    connect(campoBusca, &QLineEdit::textChanged, this, &Explorer::textoBuscaAlterado);
    connect(campoBusca, &QLineEdit::textChanged, botaoLimpar,
            [botaoLimpar](const QString& texto) { botaoLimpar->setEnabled(!texto.isEmpty()); });
    connect(botaoLimpar, &QToolButton::clicked, campoBusca, &QLineEdit::clear);
    connect(temporizadorBusca, &QTimer::timeout, this, &Explorer::iniciarBusca);
    connect(arvore, &QTreeView::doubleClicked, this, &Explorer::ativarItem);
    connect(arvoreResultados, &QTreeView::doubleClicked, this, &Explorer::ativarItem);
    connect(botaoAdicionar, &QToolButton::clicked, this, &Explorer::adicionarPastaBase);
    connect(botaoRemover, &QToolButton::clicked, this, &Explorer::removerPastaBase);

    QFile folha(QStringLiteral(":/styles/explorer.qss"));
    if (folha.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(folha.readAll()));

    const QSettings configuracao = abrirConfiguracao();
    const QString selecionada = configuracao.value(chavePastaSelecionada).toString();
    const QStringList pastas = configuracao.value(chavePastasBase).toStringList();
    // Comes last because it touches the combo, the search field, both trees and the status label.
    // It also writes the two settings back, which is why they were read into locals first.
    definirPastasBase(pastas, selecionada);
}

// The worker's calls use this panel, and a QThread must not be destroyed while running, so the
// destructor waits for it before the child objects go. Blocking here doesn't stall the worker: its
// wait for a permit also watches for the interruption, without needing this thread's event loop.
Explorer::~Explorer()
{
    temporizadorBusca->stop();
    if (threadBusca) {
        // A busca olha a interrupção a cada entrada e a cada 20 ms de espera.
        threadBusca->requestInterruption();
        threadBusca->wait();
    }
}

// Replaces the whole folder list, keeping the given order. Blank entries are skipped and repeated
// ones dropped after normalizing, so "/a/b/" and "/a/b" leave one entry. Folders missing from disk
// stay in the list, marked as absent. Callers pass a new list, since m_pastasBase is emptied
// before `pastas` is read.
void Explorer::definirPastasBase(const QStringList& pastas, const QString& selecionada)
{
    m_pastasBase.clear();
    for (const QString& pasta : pastas) {
        if (pasta.trimmed().isEmpty())
            continue;
        const QString normalizada = normalizarCaminho(pasta);
        if (!m_pastasBase.contains(normalizada, caixaCaminhos()))
            m_pastasBase.append(normalizada);
    }

    // Without the block, clear() and the first addItem() would call aplicarPastaBase through
    // currentIndexChanged and save a passing selection. The call after the rebuild does that work
    // once, with the final index.
    const bool bloqueado = comboPastas->blockSignals(true);
    comboPastas->clear();
    for (const QString& pasta : std::as_const(m_pastasBase)) {
        QString texto = nomeExibicao(pasta);
        if (!QFileInfo(pasta).isDir())
            texto += QStringLiteral(" (ausente)");
        comboPastas->addItem(texto, pasta);
        comboPastas->setItemData(comboPastas->count() - 1, QDir::toNativeSeparators(pasta), Qt::ToolTipRole);
    }
    // Falls back to the first folder when the requested one is empty or not in the list, and to -1
    // when there are no folders.
    int indice = m_pastasBase.isEmpty() ? -1 : 0;
    if (!selecionada.isEmpty() && !m_pastasBase.isEmpty()) {
        const QString procurada = normalizarCaminho(selecionada);
        for (qsizetype i = 0; i < m_pastasBase.size(); ++i) {
            if (procurada.compare(m_pastasBase.at(i), caixaCaminhos()) == 0) {
                indice = int(i);
                break;
            }
        }
    }
    comboPastas->setCurrentIndex(indice);
    comboPastas->blockSignals(bloqueado);

    campoBusca->setEnabled(!m_pastasBase.isEmpty());
    if (m_pastasBase.isEmpty())
        campoBusca->clear();

    aplicarPastaBase(comboPastas->currentIndex());
    // aplicarPastaBase leaves a running search alone, but its folders may have changed; this
    // discards the old results and searches again if the text is long enough.
    textoBuscaAlterado();
}

QString Explorer::pastaBaseSelecionada() const
{
    // addItem stored the normalized path under this role; the visible text may carry the absent
    // mark. With no selection the result is an empty string.
    return comboPastas->currentData(Qt::UserRole).toString();
}

void Explorer::aplicarPastaBase(int indice)
{
    const QString selecionada = pastaBaseSelecionada();
    {
        // The inner block destroys the QSettings, which writes out pending changes, before the
        // folder is shown.
        QSettings configuracao = abrirConfiguracao();
        configuracao.setValue(chavePastasBase, m_pastasBase);
        configuracao.setValue(chavePastaSelecionada, selecionada);
    }
    botaoRemover->setEnabled(indice >= 0);
    comboPastas->setToolTip(indice >= 0 ? QDir::toNativeSeparators(selecionada) : QString());
    mostrarPastaBase(selecionada);
}

// Points the file tree at `caminho` if it lies in a base folder and exists, then updates what is
// visible unless a search has the panel. An empty pastaAtual means there is no folder to show, and
// the status label takes the tree's place.
void Explorer::mostrarPastaBase(const QString& caminho)
{
    const bool ehBase = !caminho.isEmpty()
        && std::any_of(m_pastasBase.cbegin(), m_pastasBase.cend(),
                       [&caminho](const QString& base) { return dentroDaPasta(base, caminho); });
    pastaAtual.clear();
    if (ehBase && QFileInfo(caminho).isDir()) {
        // The model reads the folder in the background, so the row count below may still be zero;
        // the directoryLoaded connection measures the rows later.
        const QModelIndex raiz = modeloArvore->setRootPath(caminho);
        if (raiz.isValid()) {
            pastaAtual = caminho;
            arvore->setRootIndex(raiz);
            ajustarLarguraArvore(raiz, 0, modeloArvore->rowCount(raiz) - 1);
            arvore->clearSelection();
            arvore->setCurrentIndex(QModelIndex());
        }
    }
    // With three or more characters the search decides what is visible. The tree has been prepared
    // underneath and appears when the text is cleared. Spaces at the ends don't count: " ab " has
    // two characters and shows the folder.
    if (campoBusca->text().trimmed().size() >= minimoCaracteresBusca)
        return;
    arvoreResultados->hide();
    arvore->setVisible(!pastaAtual.isEmpty());
    rotuloStatus->setVisible(pastaAtual.isEmpty());
    if (pastaAtual.isEmpty()) {
        rotuloStatus->setText(m_pastasBase.isEmpty()
                                  ? QStringLiteral("Use + para adicionar as pastas dos seus arquivos.")
                                  : QStringLiteral("Pasta-base indisponível. Localize-a ao abrir o projeto ou "
                                                   "adicione outra pasta."));
    }
}

void Explorer::aplicarOrdenacao()
{
    struct Ordenacao {
        int colunaArvore;
        int papelResultados;
        Qt::SortOrder ordem;
    };
    // Rows follow the order of the items added to comboOrdenacao; adding or moving an item there
    // means changing this table and the upper limit of the clamp. The tree sorts by column, while
    // the results sort column 0 by a role.
    static constexpr Ordenacao tabela[] = {
        {0, Qt::DisplayRole, Qt::AscendingOrder},
        {0, Qt::DisplayRole, Qt::DescendingOrder},
        {2, PapelTipo, Qt::AscendingOrder},
        {1, PapelTamanho, Qt::AscendingOrder},
    };
    // An index of -1, when nothing is selected, becomes the first order.
    const int escolha = std::clamp(comboOrdenacao->currentIndex(), 0, 3);
    const Ordenacao& o = tabela[escolha];
    arvore->sortByColumn(o.colunaArvore, o.ordem);
    modeloResultados->setSortRole(o.papelResultados);
    modeloResultados->sort(0, o.ordem);
}

void Explorer::ajustarLarguraArvore(const QModelIndex& pai, int primeira, int ultima)
{
    const QModelIndex raiz = arvore->rootIndex();
    if (ultima < primeira || !raiz.isValid())
        return;
    // The model also holds rows outside the shown folder, such as those of its parent folders.
    // They give level 0 and must not widen the column.
    const int nivel = profundidade(pai, raiz);
    if (nivel > 0)
        alargarColuna(arvore, pai, primeira, ultima, nivel);
}

void Explorer::ajustarLarguraResultados(const QModelIndex& pai, int primeira, int ultima)
{
    if (ultima < primeira)
        return;
    // With an invalid root the climb always ends at it, so the level is at least 1.
    alargarColuna(arvoreResultados, pai, primeira, ultima, profundidade(pai, QModelIndex()));
}

// Handles double clicks from both trees, so the index's model decides how the path is read. A
// folder and an accepted file lead to different signals; a file of another type does nothing.
void Explorer::ativarItem(const QModelIndex& indice)
{
    if (!indice.isValid())
        return;
    QString caminho;
    if (indice.model() == modeloResultados)
        caminho = indice.data(PapelCaminho).toString();
    else if (indice.model() == modeloArvore)
        caminho = modeloArvore->filePath(indice);
    else
        return;
    if (QFileInfo(caminho).isDir())
        emitirDepois(&Explorer::audioFolderActivated, caminho);
    else if (ehArquivoMidiaExplorer(caminho))
        emitirDepois(&Explorer::audioFileActivated, caminho);
}

void Explorer::emitirDepois(void (Explorer::*sinal)(QString), const QString& caminho)
{
    // Quem recebe pode mexer em tabelas e modelos; fora do tratamento do clique duplo
    // não há vista no meio de um evento dela.
    QTimer::singleShot(0, this, [this, sinal, caminho] { emit(this->*sinal)(caminho); });
}

void Explorer::adicionarPastaBase()
{
    const QString escolhida =
        escolhaPasta ? escolhaPasta(this, QStringLiteral("Adicionar pasta-base"), pastaBaseSelecionada()) : QString();
    if (escolhida.isEmpty())
        return;
    // A folder already in the list isn't repeated, just selected, because definirPastasBase
    // removes duplicates and looks for the second argument.
    definirPastasBase(m_pastasBase + QStringList{escolhida}, escolhida);
}

void Explorer::removerPastaBase()
{
    // The combo is filled from m_pastasBase in the same order, so its index is valid for the list.
    const int indice = comboPastas->currentIndex();
    if (indice < 0 || indice >= m_pastasBase.size())
        return;
    QStringList copia = m_pastasBase;
    copia.removeAt(indice);
    // The empty selection makes the first remaining folder the current one.
    definirPastasBase(copia, QString());
}

void Explorer::textoBuscaAlterado()
{
    // Batches from the previous search may already be queued for this thread. Raising the
    // generation makes receberLote reject them, so they can't refill the model emptied below.
    ++geracaoBusca;
    // Just a request: threadBusca stays set until buscaTerminada runs, and the interface doesn't
    // wait for the worker.
    if (threadBusca)
        threadBusca->requestInterruption();
    temporizadorBusca->stop();
    modeloResultados->limpar();
    if (campoBusca->text().trimmed().size() >= minimoCaracteresBusca && !m_pastasBase.isEmpty()) {
        arvore->hide();
        arvoreResultados->show();
        rotuloStatus->hide();
        // Stopped and started on each change, so the search begins 400 ms after the last
        // keystroke.
        temporizadorBusca->start();
        return;
    }
    mostrarPastaBase(pastaBaseSelecionada());
}

void Explorer::iniciarBusca()
{
    const QString termo = campoBusca->text().trimmed();
    // If the previous worker is still ending, nothing starts here; buscaTerminada calls this
    // method again. The text and folders are checked anew because that call doesn't depend on
    // their state.
    if (termo.size() < minimoCaracteresBusca || m_pastasBase.isEmpty() || threadBusca)
        return;
    rotuloStatus->setText(QStringLiteral("Buscando nas pastas-base..."));
    rotuloStatus->show();

    const qint64 geracao = geracaoBusca;
    // Uma pasta-base dentro de outra é percorrida uma vez só, como parte da de fora.
    QStringList ordenadas = m_pastasBase;
    // A folder's path is shorter than those inside it, so sorting by length puts outer folders
    // first. /a/b/c, /a and /d become /a, /d and /a/b/c, and the last is dropped because /a covers
    // it. Equal lengths keep the list's order.
    std::stable_sort(ordenadas.begin(), ordenadas.end(),
                     [](const QString& a, const QString& b) { return a.size() < b.size(); });
    QStringList pastas;
    for (const QString& pasta : std::as_const(ordenadas)) {
        const bool coberta = std::any_of(pastas.cbegin(), pastas.cend(),
                                         [&pasta](const QString& fora) { return dentroDaPasta(fora, pasta); });
        if (!coberta)
            pastas.append(pasta);
    }

    DestinoBusca destino;
    // Makes both functions run on the interface thread, where they can touch models and widgets;
    // calls still queued when the panel is destroyed are discarded.
    destino.contexto = this;
    destino.receberLote = [this](qint64 g, const QList<ResultadoBusca>& lote) { receberLote(g, lote); };
    destino.atualizarStatus = [this](qint64 g, int contador, int pesquisadas) {
        atualizarStatusBusca(g, contador, pesquisadas);
    };
    // QThread::create keeps its own copies of the arguments, so the references executarBusca takes
    // don't point to this method's locals.
    QThread* thread = QThread::create(executarBusca, destino, termo, pastas, geracao);
    thread->setParent(this);
    // The generation is captured to let buscaTerminada tell whether the text or folders changed
    // while this worker ran.
    connect(thread, &QThread::finished, this, [this, geracao] { buscaTerminada(geracao); });
    threadBusca = thread;
    thread->start(QThread::InheritPriority);
}

void Explorer::receberLote(qint64 geracao, const QList<ResultadoBusca>& lote)
{
    // Returning early still frees the worker's permit, since that happens when the posted call is
    // destroyed.
    if (geracao != geracaoBusca)
        return;
    // The expand calls below emit expanded, which reaches the model's pastaExpandida. The flag is
    // up during them and then goes back to its earlier value, not simply to false.
    const bool antes = modeloResultados->expansaoProgramatica();
    modeloResultados->definirExpansaoProgramatica(true);
    for (const ResultadoBusca& r : lote) {
        const QModelIndex indice = modeloResultados->adicionarResultado(r);
        // Opens every folder above the result; expanding just the nearest one would leave it
        // hidden under a closed ancestor.
        for (QModelIndex acima = indice.parent(); acima.isValid(); acima = acima.parent())
            arvoreResultados->expand(acima);
        if (r.pasta)
            arvoreResultados->expand(indice);
    }
    modeloResultados->definirExpansaoProgramatica(antes);
}

// Runs after the last batch, so the results get their chosen order here over the complete set. The
// order of the tests matters: with no folder searched the count is also zero, and the message must
// speak of the folders. The 2000 in the text is written by hand and has to follow
// limiteResultadosBusca.
void Explorer::atualizarStatusBusca(qint64 geracao, int contadorResultados, int pastasPesquisadas)
{
    if (geracao != geracaoBusca)
        return;
    aplicarOrdenacao();
    if (pastasPesquisadas == 0)
        rotuloStatus->setText(QStringLiteral("Nenhuma pasta-base está disponível."));
    else if (contadorResultados >= limiteResultadosBusca)
        rotuloStatus->setText(QStringLiteral("Limite de 2000 resultados. Refine a busca."));
    else if (contadorResultados == 0)
        rotuloStatus->setText(QStringLiteral("Nenhum resultado."));
    else
        rotuloStatus->setText(QStringLiteral("%1 resultado(s)").arg(contadorResultados));
}

// Frees the place for the next worker. A different generation means the search changed meanwhile;
// if the timer has already fired, its iniciarBusca returned because of this thread, so it is
// called again here. If the timer is still active, its timeout will start the search, and starting
// now would cut the typing delay short.
void Explorer::buscaTerminada(qint64 geracao)
{
    if (threadBusca) {
        threadBusca->deleteLater();
        threadBusca = nullptr;
    }
    if (geracaoBusca != geracao && !temporizadorBusca->isActive())
        iniciarBusca();
}
