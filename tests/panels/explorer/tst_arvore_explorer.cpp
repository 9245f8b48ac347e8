// Árvores do explorer: o que as duas listagens mostram, a ordenação em pt_BR, a
// listagem preguiçosa das pastas dos resultados, o arraste e as setas dos ramos.

#include "FixturesExplorer.h"

#include "panels/explorer/ArvoreExplorer.h"
#include "panels/explorer/ItemArquivo.h"
#include "panels/explorer/ModeloArquivos.h"
#include "panels/explorer/ModeloSistemaExplorer.h"
#include "panels/explorer/ResultadoBusca.h"

#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

namespace {

QStringList nomesDosFilhos(const QAbstractItemModel& modelo, const QModelIndex& pai)
{
    QStringList nomes;
    for (int linha = 0; linha < modelo.rowCount(pai); ++linha)
        nomes << modelo.index(linha, 0, pai).data(Qt::DisplayRole).toString();
    return nomes;
}

// Item de pasta ainda não listado, como os que uma listagem cria para as subpastas.
QModelIndex pastaNaoCarregada(ModeloArquivos& modelo, const QString& caminho)
{
    ItemArquivo* item = modelo.obterItem(caminho, true, modelo.invisibleRootItem());
    item->setData(NaoCarregada, PapelEstadoCarga);
    return item->index();
}

// Pixels perto de `cor` na faixa dos ramos da linha (o recuo logo antes do item).
int pixelsNoRamo(const QTreeView& vista, const QImage& imagem, const QModelIndex& indice, const QColor& cor)
{
    const QRect linha = vista.visualRect(indice);
    int total = 0;
    for (int y = linha.top(); y <= linha.bottom(); ++y)
        for (int x = std::max(0, linha.left() - vista.indentation()); x < linha.left(); ++x) {
            const QColor p = imagem.pixelColor(x, y);
            if (std::abs(p.red() - cor.red()) + std::abs(p.green() - cor.green()) + std::abs(p.blue() - cor.blue()) < 60)
                ++total;
        }
    return total;
}

ResultadoBusca acerto(const QString& base, const QString& relativo, bool pasta, qint64 tamanho = -1)
{
    return {base + QLatin1Char('/') + relativo, base, pasta, pasta ? QString() : QFileInfo(relativo).suffix().toLower(),
            tamanho};
}

} // namespace

class TstArvoreExplorer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void filtroDaListagem_data();
    void filtroDaListagem();
    void ordenacao_data();
    void ordenacao();
    void listagemPreguicosa();
    void itensPorCaminho();
    void arrasteDosResultados();
    void setasDosRamos();
};

void TstArvoreExplorer::initTestCase()
{
    // O colador é feito no primeiro uso, na localidade padrão.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void TstArvoreExplorer::filtroDaListagem_data()
{
    QTest::addColumn<bool>("resultados");
    QTest::newRow("árvore da pasta-base") << false;
    QTest::newRow("listagem dos resultados") << true;
}

void TstArvoreExplorer::filtroDaListagem()
{
    QFETCH(bool, resultados);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    for (const char* nome : {"a.wav", "b.WAV", "c.txt", "d.png", "e.webm", "Stems/x.wav", ".oculto.wav", ".Oculta/y.wav"})
        QVERIFY(criarArquivo(base.filePath(QString::fromLatin1(nome))));
    QVERIFY(QFile::link(base.filePath(QStringLiteral("a.wav")), base.filePath(QStringLiteral("link.wav"))));
    QVERIFY(QFile::link(base.filePath(QStringLiteral("Stems")), base.filePath(QStringLiteral("atalho"))));
    // Um FIFO com nome de mídia é entrada de sistema e não aparece.
    QCOMPARE(::mkfifo(QFile::encodeName(base.filePath(QStringLiteral("fifo.wav"))).constData(), 0600), 0);
    const QStringList esperados{"Stems", "a.wav", "b.WAV", "e.webm"};

    QStringList nomes;
    if (resultados) {
        ModeloArquivos modelo;
        const QModelIndex pasta = pastaNaoCarregada(modelo, base.path());
        QVERIFY(modelo.canFetchMore(pasta));
        modelo.fetchMore(pasta);
        QTRY_COMPARE(pasta.data(PapelEstadoCarga).toInt(), int(Carregada));
        nomes = nomesDosFilhos(modelo, pasta);
    } else {
        ModeloSistemaExplorer modelo;
        QSignalSpy carregada(&modelo, &QFileSystemModel::directoryLoaded);
        const QModelIndex pasta = modelo.setRootPath(base.path());
        QTRY_VERIFY(!carregada.isEmpty());
        nomes = nomesDosFilhos(modelo, pasta);
    }
    nomes.sort();
    QCOMPARE(nomes, esperados);
}

void TstArvoreExplorer::ordenacao_data()
{
    QTest::addColumn<int>("papel");
    QTest::addColumn<Qt::SortOrder>("ordem");
    QTest::addColumn<QStringList>("esperados");
    // Colador pt_BR sem caixa e com números pelo valor: Órgão entre bateria e Stems,
    // take 2 antes de Take 10.
    QTest::newRow("A–Z") << int(Qt::DisplayRole) << Qt::AscendingOrder
                         << QStringList{"Abertura.webm", "baixo.pdf", "bateria", "Órgão.mp3",
                                        "Stems", "take 2.wav", "Take 10.wav"};
    QTest::newRow("Z–A") << int(Qt::DisplayRole) << Qt::DescendingOrder
                         << QStringList{"Take 10.wav", "take 2.wav", "Stems", "Órgão.mp3",
                                        "bateria", "baixo.pdf", "Abertura.webm"};
    QTest::newRow("Tipo") << int(PapelTipo) << Qt::AscendingOrder
                          << QStringList{"bateria", "Stems", "Órgão.mp3", "baixo.pdf",
                                         "take 2.wav", "Take 10.wav", "Abertura.webm"};
    QTest::newRow("Tamanho") << int(PapelTamanho) << Qt::AscendingOrder
                             << QStringList{"bateria", "Stems", "Abertura.webm", "Take 10.wav",
                                            "baixo.pdf", "Órgão.mp3", "take 2.wav"};
}

void TstArvoreExplorer::ordenacao()
{
    QFETCH(int, papel);
    QFETCH(Qt::SortOrder, ordem);
    QFETCH(QStringList, esperados);
    QTemporaryDir base;
    const struct {
        const char* nome;
        qint64 bytes;
    } arquivos[] = {{"take 2.wav", 30}, {"Take 10.wav", 10}, {"Órgão.mp3", 20}, {"baixo.pdf", 20}, {"Abertura.webm", 5}};
    for (const auto& a : arquivos)
        QVERIFY(criarArquivo(base.filePath(QString::fromUtf8(a.nome)), a.bytes));
    QVERIFY(criarPasta(base.filePath(QStringLiteral("Stems"))));
    QVERIFY(criarPasta(base.filePath(QStringLiteral("bateria"))));

    ModeloArquivos modelo;
    const QModelIndex pasta = pastaNaoCarregada(modelo, base.path());
    modelo.fetchMore(pasta);
    QTRY_COMPARE(pasta.data(PapelEstadoCarga).toInt(), int(Carregada));
    const QModelIndex orgao = modelo.index(0, 0, pasta).siblingAtRow(nomesDosFilhos(modelo, pasta).indexOf("Órgão.mp3"));
    QCOMPARE(orgao.data(PapelTipo).toString(), QStringLiteral("mp3"));
    QCOMPARE(orgao.data(PapelTamanho).toLongLong(), 20);

    modelo.setSortRole(papel);
    modelo.sort(0, ordem);
    QCOMPARE(nomesDosFilhos(modelo, pasta), esperados);
}

void TstArvoreExplorer::listagemPreguicosa()
{
    QTemporaryDir base;
    for (const char* nome : {"Stems/kick.wav", "Stems/snare.wav", "Stems/Sub/ride.wav", "Stems/Some/x.wav"})
        QVERIFY(criarArquivo(base.filePath(QString::fromLatin1(nome))));
    QVERIFY(criarPasta(base.filePath(QStringLiteral("Stems/Vazia"))));
    QVERIFY(criarPasta(base.filePath(QStringLiteral("Outra"))));

    ModeloArquivos modelo;
    ArvoreExplorer vista;
    vista.setModel(&modelo);
    connect(&vista, &QTreeView::expanded, &modelo, &ModeloArquivos::pastaExpandida);
    vista.resize(400, 400);
    vista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&vista));

    // Como a busca põe os acertos: a pasta Stems e o kick.wav dentro dela, expandidos pelo programa.
    modelo.definirExpansaoProgramatica(true);
    const QPersistentModelIndex stems = modelo.adicionarResultado(acerto(base.path(), "Stems", true));
    modelo.adicionarResultado(acerto(base.path(), "Stems/kick.wav", false, 0));
    const QPersistentModelIndex outra = modelo.adicionarResultado(acerto(base.path(), "Outra", true));
    vista.expand(stems.parent());
    vista.expand(stems);
    vista.expand(outra);
    modelo.definirExpansaoProgramatica(false);
    QCOMPARE(modelo.rowCount(stems), 1);
    QVERIFY(stems.data(PapelConteudoParcial).toBool());
    // Uma pasta achada sem acertos embaixo não tem seta nem o que buscar.
    QVERIFY(!modelo.hasChildren(outra));
    QVERIFY(!modelo.canFetchMore(outra));

    // O usuário fecha e abre: a listagem inteira entra ao lado do acerto, sem repeti-lo,
    // uma volta do laço depois.
    vista.collapse(stems);
    vista.expand(stems);
    QCOMPARE(stems.data(PapelEstadoCarga).toInt(), int(Carregando));
    QCOMPARE(modelo.rowCount(stems), 1);
    QTRY_COMPARE(stems.data(PapelEstadoCarga).toInt(), int(Carregada));
    QCOMPARE(nomesDosFilhos(modelo, stems), (QStringList{"kick.wav", "snare.wav", "Some", "Sub", "Vazia"}));
    QVERIFY(!stems.data(PapelConteudoParcial).toBool());

    const QPersistentModelIndex sub = modelo.index(3, 0, stems);
    const QPersistentModelIndex vazia = modelo.index(4, 0, stems);
    QVERIFY(modelo.hasChildren(sub));
    QVERIFY(modelo.canFetchMore(sub));
    vista.expand(sub);
    QCOMPARE(modelo.rowCount(sub), 0);
    QTRY_COMPARE(modelo.rowCount(sub), 1);
    vista.collapse(sub);
    vista.expand(sub);
    QTest::qWait(50);
    QCOMPARE(nomesDosFilhos(modelo, sub), QStringList{"ride.wav"});
    QVERIFY(!modelo.canFetchMore(sub));

    // Uma pasta vazia acaba carregada e sem seta.
    vista.expand(vazia);
    QTRY_COMPARE(vazia.data(PapelEstadoCarga).toInt(), int(Carregada));
    QVERIFY(!modelo.hasChildren(vazia));

    // Resultados novos de uma pasta já lida recebem a listagem de novo.
    modelo.limpar();
    QCOMPARE(modelo.rowCount(), 0);
    const QPersistentModelIndex deNovo = modelo.adicionarResultado(acerto(base.path(), "Stems", true));
    vista.expand(deNovo.parent());
    vista.expand(deNovo);
    QTRY_COMPARE(deNovo.data(PapelEstadoCarga).toInt(), int(Carregada));
    QCOMPARE(nomesDosFilhos(modelo, deNovo), (QStringList{"kick.wav", "snare.wav", "Some", "Sub", "Vazia"}));
    // Uma pasta apagada antes da listagem acaba carregada e vazia, sem aviso.
    QVERIFY(QDir(base.filePath(QStringLiteral("Stems/Some"))).removeRecursively());
    const QPersistentModelIndex some = modelo.index(2, 0, deNovo);
    QCOMPARE(some.data().toString(), QStringLiteral("Some"));
    vista.expand(some);
    QTRY_COMPARE(some.data(PapelEstadoCarga).toInt(), int(Carregada));
    QCOMPARE(modelo.rowCount(some), 0);

}

void TstArvoreExplorer::itensPorCaminho()
{
    ModeloArquivos modelo;
    QStandardItem* raiz = modelo.invisibleRootItem();
    ItemArquivo* audio = modelo.obterItem(QStringLiteral("/m/Audio"), true, raiz);
    QCOMPARE(modelo.obterItem(QStringLiteral("/m/Audio/"), true, raiz), audio);
    QCOMPARE(modelo.obterItem(QStringLiteral("/m//Audio/."), true, raiz), audio);
    // No Linux, outra caixa é outra pasta.
    ItemArquivo* minusculo = modelo.obterItem(QStringLiteral("/m/audio"), true, raiz);
    QVERIFY(minusculo != audio);
    QCOMPARE(modelo.rowCount(), 2);
    QCOMPARE(audio->text(), QStringLiteral("Audio"));
    QCOMPARE(audio->toolTip(), QDir::toNativeSeparators(QStringLiteral("/m/Audio")));
    QCOMPARE(audio->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    QCOMPARE(modelo.obterItem(QStringLiteral("/"), true, raiz)->text(), QStringLiteral("/"));

    // Acertos vizinhos dividem as pastas da cadeia, e um item que já existe é
    // reaproveitado onde estiver (aqui /m/Audio, já na raiz).
    const QModelIndex a = modelo.adicionarResultado(acerto(QStringLiteral("/m"), "Audio/Show/a.wav", false, 1));
    const QModelIndex b = modelo.adicionarResultado(acerto(QStringLiteral("/m"), "Audio/Show/b.wav", false, 2));
    QCOMPARE(a.parent(), b.parent());
    QCOMPARE(a.parent().parent(), audio->index());
    QCOMPARE(a.data(PapelTamanho).toLongLong(), 1);
    QCOMPARE(a.parent().data(PapelTamanho).toLongLong(), -1);
}

void TstArvoreExplorer::arrasteDosResultados()
{
    ModeloArquivos modelo;
    const QModelIndex kick = modelo.adicionarResultado(acerto(QStringLiteral("/m/Audio"), "Kick.wav", false, 3));
    QCOMPARE(modelo.mimeTypes(), QStringList{"text/uri-list"});
    QCOMPARE(modelo.supportedDragActions(), Qt::CopyAction);
    std::unique_ptr<QMimeData> dados(modelo.mimeData({kick}));
    QVERIFY(dados->hasFormat(QStringLiteral("text/uri-list")));
    QCOMPARE(dados->urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/m/Audio/Kick.wav"))});
    // Pastas também vão, na ordem dada.
    dados.reset(modelo.mimeData({kick, kick.parent()}));
    QCOMPARE(dados->urls(), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/m/Audio/Kick.wav")),
                                         QUrl::fromLocalFile(QStringLiteral("/m/Audio"))}));
}

void TstArvoreExplorer::setasDosRamos()
{
    QTemporaryDir base;
    QVERIFY(criarArquivo(base.filePath(QStringLiteral("Sub/x.wav"))));
    ModeloArquivos modelo;
    ArvoreExplorer vista;
    vista.setModel(&modelo);
    vista.setStyleSheet(QStringLiteral("QTreeView { background: #282828; color: #282828; }"));
    vista.setHeaderHidden(true);
    vista.resize(300, 200);
    vista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&vista));
    const QModelIndex kick = modelo.adicionarResultado(acerto(base.path(), "kick.wav", false, 1));
    const QModelIndex pastaBase = kick.parent();
    // Uma subpasta ainda não listada tem seta antes de ser aberta.
    ItemArquivo* sub = new ItemArquivo(QIcon(), QStringLiteral("Sub"), base.filePath(QStringLiteral("Sub")), true,
                                       QString(), -1);
    modelo.itemFromIndex(pastaBase)->appendRow(sub);
    vista.expand(pastaBase);
    vista.selectionModel()->select(pastaBase, QItemSelectionModel::Select);
    QTest::qWait(20);
    const QImage imagem = vista.viewport()->grab().toImage();

    const auto pixels = [&](const QModelIndex& indice, QColor cor) { return pixelsNoRamo(vista, imagem, indice, cor); };
    const QColor seta(QStringLiteral("#cbd2db"));
    const QColor setaSelecionada(QStringLiteral("#202329"));
    const QColor verde(QStringLiteral("#55D6A0"));
    // A linha selecionada pinta o fundo dos ramos de verde e a seta escura.
    QVERIFY(pixels(pastaBase, verde) > 100);
    QVERIFY(pixels(pastaBase, setaSelecionada) > 0);
    QVERIFY(pixels(sub->index(), seta) > 0);
    // Um arquivo não tem seta nem linhas.
    QCOMPARE(pixels(kick, seta), 0);

    // Na árvore da pasta-base também: o modelo de arquivos diz que ainda pode buscar
    // mais de um arquivo não visitado, e mesmo assim ele fica sem seta.
    ModeloSistemaExplorer sistema;
    ArvoreExplorer arvoreSistema;
    arvoreSistema.setModel(&sistema);
    arvoreSistema.setStyleSheet(vista.styleSheet());
    arvoreSistema.setHeaderHidden(true);
    arvoreSistema.resize(300, 200);
    QVERIFY(criarArquivo(base.filePath(QStringLiteral("a.wav"))));
    QSignalSpy carregada(&sistema, &QFileSystemModel::directoryLoaded);
    arvoreSistema.setRootIndex(sistema.setRootPath(base.path()));
    QTRY_VERIFY(!carregada.isEmpty());
    arvoreSistema.show();
    QVERIFY(QTest::qWaitForWindowExposed(&arvoreSistema));
    QTest::qWait(20);
    const QImage imagemSistema = arvoreSistema.viewport()->grab().toImage();
    const QModelIndex arquivo = sistema.index(base.filePath(QStringLiteral("a.wav")));
    const QModelIndex pasta = sistema.index(base.filePath(QStringLiteral("Sub")));
    QVERIFY(sistema.canFetchMore(arquivo));
    QCOMPARE(pixelsNoRamo(arvoreSistema, imagemSistema, arquivo, seta), 0);
    QVERIFY(pixelsNoRamo(arvoreSistema, imagemSistema, pasta, seta) > 0);
}

QTEST_MAIN(TstArvoreExplorer)
#include "tst_arvore_explorer.moc"
