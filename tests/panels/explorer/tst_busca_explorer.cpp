// Busca do explorer: acertos pelo nome ou pela pasta que os guarda, pastas-base
// aninhadas percorridas uma vez, limite de 2000, textos do status, espera da
// digitação, troca do texto no meio da busca e lotes um de cada vez.

#include "FixturesExplorer.h"

#include "panels/explorer/BuscaExplorer.h"
#include "panels/explorer/Explorer.h"
#include "panels/explorer/ItemArquivo.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

// Upper limit for each wait, not a fixed delay: the QTRY macros, QThread::wait and the local event
// loop all return as soon as their condition holds, so a large value only costs time when a test
// fails.
constexpr int esperaBuscaMs = 20000;
const QString buscando = QStringLiteral("Buscando nas pastas-base...");

// Todos os itens do modelo, caminho → quantas vezes aparece.
void coletar(const QAbstractItemModel& modelo, const QModelIndex& pai, QMap<QString, int>& itens)
{
    // rowCount does not fetch folders that are not listed yet, so only items already in the model
    // are visited. A path present twice ends with the value 2 and fails a comparison against a map
    // of ones.
    for (int linha = 0; linha < modelo.rowCount(pai); ++linha) {
        const QModelIndex indice = modelo.index(linha, 0, pai);
        ++itens[indice.data(PapelCaminho).toString()];
        coletar(modelo, indice, itens);
    }
}

QMap<QString, int> itensDoModelo(const QAbstractItemModel& modelo)
{
    QMap<QString, int> itens;
    coletar(modelo, QModelIndex(), itens);
    return itens;
}

int arquivosNoModelo(const QAbstractItemModel& modelo, const QModelIndex& pai = QModelIndex())
{
    int total = 0;
    for (int linha = 0; linha < modelo.rowCount(pai); ++linha) {
        const QModelIndex indice = modelo.index(linha, 0, pai);
        // Folders contribute only what lies beneath them, so a folder that is itself a hit is not
        // counted. That is why this total can be lower than the number in the status label.
        total += indice.data(PapelPasta).toBool() ? arquivosNoModelo(modelo, indice) : 1;
    }
    return total;
}

// Depth-first search by exact stored path, the parent being tested before its children. Gives an
// invalid index when the path is absent, and data() on that reads as false, so a negative check on
// the result proves nothing unless the item is known to exist.
QModelIndex acharNoModelo(const QAbstractItemModel& modelo, const QString& caminho, const QModelIndex& pai = QModelIndex())
{
    for (int linha = 0; linha < modelo.rowCount(pai); ++linha) {
        const QModelIndex indice = modelo.index(linha, 0, pai);
        if (indice.data(PapelCaminho).toString() == caminho)
            return indice;
        const QModelIndex dentro = acharNoModelo(modelo, caminho, indice);
        if (dentro.isValid())
            return dentro;
    }
    return {};
}

int threadsRodando(const QObject& explorer)
{
    const QList<QThread*> threads = explorer.findChildren<QThread*>();
    // Finished threads that are still children of the explorer are left out, so the result is the
    // number of searches really running at this instant.
    return int(std::count_if(threads.cbegin(), threads.cend(), [](const QThread* t) { return t->isRunning(); }));
}

} // namespace

// Most tests drive the search through the Explorer widgets; the last two call executarBusca
// directly on a thread of their own, with a recording destination. The file tree is built once and
// only read afterwards, so tests do not depend on their order.
class TstBuscaExplorer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void acertosPorNomeEPastaMae();
    void esperaDigitacao();
    void statusFinal_data();
    void statusFinal();
    void textoMudaNoMeioDaBusca();
    void listaNovaRecomecaBusca();
    void destruirDuranteBusca();
    void lotesUmDeCadaVez();
    void interrupcaoNaEsperaDaPermissao();

private:
    // Removed with its contents when the test object is destroyed. The tests name folders relative
    // to it and caminho() makes them absolute.
    QTemporaryDir raiz;
    QString caminho(const QString& relativo) const { return raiz.filePath(relativo); }
    DestinoBusca destinoGravado(QObject* contexto);
    // Written by the callbacks of destinoGravado, which run on the test's thread while events
    // posted to the context object are delivered, so no lock is needed. init() empties all three
    // recordings.
    QList<int> lotes;
    int acertosRecebidos = 0;
    QList<QList<qint64>> status;
};

void TstBuscaExplorer::initTestCase()
{
    QVERIFY(raiz.isValid());
    // For "bat", kick.wav, snare.MP3 and notas.pdf match only through their folder Bateria, while
    // capa.png and bateria.txt stay out because of their type. Sub/ride.wav shows that a matching
    // grandparent is not enough. New files here change the totals of 7 and 8 expected below.
    const char* arquivos[] = {
        "Musicas/Bateria/kick.wav", "Musicas/Bateria/snare.MP3", "Musicas/Bateria/notas.pdf",
        "Musicas/Bateria/capa.png", "Musicas/Bateria/bateria.txt", "Musicas/Bateria/Sub/ride.wav",
        "Musicas/Bateria/Sub/bat_fill.wav", "Musicas/Outros/kick_bat.mp3", "Musicas/Outros/leia.txt",
        "Musicas/Show/bat_show.wav", "Musicas/.oculta/bat_oculto.wav", "Musicas/.batcave/x.wav",
        "Extra/Batuque.webm", "Extra/Kick.wav"};
    for (const char* a : arquivos)
        QVERIFY(criarArquivo(caminho(QString::fromLatin1(a))));
    // Four digits with leading zeros, as in bat_0007.wav. The folder name lacks "bat", so each
    // file is one hit and the folder itself adds none: 2500 candidates here and exactly 2000 in
    // Exatos.
    for (int i = 0; i < 2500; ++i)
        QVERIFY(criarArquivo(caminho(QStringLiteral("Muitos/bat_%1.wav").arg(i, 4, 10, QLatin1Char('0')))));
    for (int i = 0; i < 2000; ++i)
        QVERIFY(criarArquivo(caminho(QStringLiteral("Exatos/bat_%1.wav").arg(i, 4, 10, QLatin1Char('0')))));
}

void TstBuscaExplorer::init()
{
    // Qt Test runs init() before each test function and each data row, so settings left under this
    // group by one explorer cannot reach the next.
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).remove(QStringLiteral("Browser"));
    lotes.clear();
    acertosRecebidos = 0;
    status.clear();
}

void TstBuscaExplorer::acertosPorNomeEPastaMae()
{
    Explorer explorer;
    explorer.resize(330, 700);
    explorer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    // Show está dentro de Musicas e vem antes dela; Falta não existe.
    explorer.definirPastasBase({caminho("Musicas/Show"), caminho("Musicas"), caminho("Extra"), caminho("Falta")},
                               QString());
    const Paineis p = paineis(explorer);
    // The outer spaces are typed on purpose: no fixture name contains them, so reaching 8 hits
    // shows that the term is trimmed before matching.
    QTest::keyClicks(p.busca, QStringLiteral("  bat  "));
    QTRY_COMPARE_WITH_TIMEOUT(p.status->text(), QStringLiteral("8 resultado(s)"), esperaBuscaMs);
    QVERIFY(p.status->isVisible());
    QVERIFY(p.resultados->isVisible());
    QVERIFY(!p.arvore->isVisible());

    // Oito acertos (Show percorrida uma vez só, dentro de Musicas) e as pastas que levam a eles.
    QMap<QString, int> esperados;
    for (const char* c : {"Musicas", "Musicas/Bateria", "Musicas/Bateria/kick.wav", "Musicas/Bateria/snare.MP3",
                          "Musicas/Bateria/notas.pdf", "Musicas/Bateria/Sub", "Musicas/Bateria/Sub/bat_fill.wav",
                          "Musicas/Outros", "Musicas/Outros/kick_bat.mp3", "Musicas/Show", "Musicas/Show/bat_show.wav",
                          "Extra", "Extra/Batuque.webm"})
        esperados.insert(caminho(QString::fromLatin1(c)), 1);
    // 13 items: the 8 hits (folder Bateria and 7 files) plus Musicas, Sub, Outros, Show and Extra,
    // present only as ancestors. Comparing the whole map also catches extra items and duplicates.
    QCOMPARE(itensDoModelo(*p.modelo), esperados);
    // Ordenados no fim: Extra antes de Musicas.
    QCOMPARE(p.modelo->rowCount(), 2);
    QCOMPARE(p.modelo->index(0, 0).data().toString(), QStringLiteral("Extra"));

    // A pasta achada fica marcada como parcial e aberta; a subpasta sem "bat" só está na cadeia.
    const QModelIndex bateria = acharNoModelo(*p.modelo, caminho("Musicas/Bateria"));
    const QModelIndex sub = acharNoModelo(*p.modelo, caminho("Musicas/Bateria/Sub"));
    QVERIFY(bateria.data(PapelConteudoParcial).toBool());
    // The comparison of the whole map above already proved that Sub exists, so this is a real
    // false and not the answer of an invalid index.
    QVERIFY(!sub.data(PapelConteudoParcial).toBool());
    QVERIFY(p.resultados->isExpanded(bateria));
    QVERIFY(p.resultados->isExpanded(sub));
    QVERIFY(p.resultados->isExpanded(bateria.parent()));
    QCOMPARE(acharNoModelo(*p.modelo, caminho("Extra/Batuque.webm")).data(PapelTipo).toString(), QStringLiteral("webm"));

    // Clique duplo nos resultados: o caminho que o item guarda.
    QSignalSpy arquivos(&explorer, &Explorer::audioFileActivated);
    QSignalSpy pastas(&explorer, &Explorer::audioFolderActivated);
    const QModelIndex batuque = acharNoModelo(*p.modelo, caminho("Extra/Batuque.webm"));
    // cliqueDuplo clicks at the centre of the item's visualRect, which must lie inside the
    // viewport for the click to hit the item.
    p.resultados->scrollTo(batuque);
    cliqueDuplo(p.resultados, batuque);
    // Still zero right after the clicks: activation is signalled from a later turn of the event
    // loop, so a direct count of 1 here would fail and the next line has to wait.
    QCOMPARE(arquivos.count(), 0);
    QTRY_COMPARE(arquivos.count(), 1);
    QCOMPARE(arquivos.first().first().toString(), caminho("Extra/Batuque.webm"));
    const QModelIndex outros = acharNoModelo(*p.modelo, caminho("Musicas/Outros"));
    p.resultados->scrollTo(outros);
    cliqueDuplo(p.resultados, outros);
    QTRY_COMPARE(pastas.count(), 1);
    QCOMPARE(pastas.first().first().toString(), caminho("Musicas/Outros"));

    // Outra pasta-base no combo não mexe nos resultados; a árvore de trás troca.
    const int linhas = p.modelo->rowCount();
    // Index 2 is Extra, counting from zero in the list given above. The tree is hidden now, so its
    // new root is only checked after the search is cleared.
    p.combo->setCurrentIndex(2);
    QVERIFY(p.resultados->isVisible());
    QVERIFY(!p.arvore->isVisible());
    QCOMPARE(p.modelo->rowCount(), linhas);
    QCOMPARE(p.status->text(), QStringLiteral("8 resultado(s)"));

    // "Limpar" volta para a árvore da pasta escolhida, e a coluna dos resultados volta a 390.
    QTest::mouseClick(explorer.findChild<QToolButton*>(QStringLiteral("explorerLimparBusca")), Qt::LeftButton);
    QCOMPARE(p.busca->text(), QString());
    QVERIFY(p.arvore->isVisible());
    QVERIFY(!p.resultados->isVisible());
    QVERIFY(!p.status->isVisible());
    QCOMPARE(p.modelo->rowCount(), 0);
    QCOMPARE(p.resultados->columnWidth(0), 390);
    auto* modeloArvore = qobject_cast<QFileSystemModel*>(p.arvore->model());
    QCOMPARE(modeloArvore->filePath(p.arvore->rootIndex()), caminho("Extra"));
}

void TstBuscaExplorer::esperaDigitacao()
{
    Explorer explorer;
    explorer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    explorer.definirPastasBase({caminho("Musicas")}, QString());
    const Paineis p = paineis(explorer);
    QTimer* espera = nullptr;
    // The typing delay has no object name, so it is recognised by its 400 ms interval among the
    // explorer's direct children. Changing that interval, or giving another direct child timer the
    // same one, breaks this lookup.
    for (QTimer* t : explorer.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        if (t->interval() == 400)
            espera = t;
    QVERIFY(espera);
    QVERIFY(espera->isSingleShot());

    // Duas letras: nada muda.
    QTest::keyClicks(p.busca, QStringLiteral("ba"));
    QVERIFY(p.arvore->isVisible());
    QVERIFY(!p.resultados->isVisible());
    QVERIFY(!espera->isActive());

    // A terceira mostra os resultados vazios e arma a espera; a busca ainda não começou.
    QTest::keyClick(p.busca, 't');
    QVERIFY(!p.arvore->isVisible());
    QVERIFY(p.resultados->isVisible());
    QVERIFY(!p.status->isVisible());
    QVERIFY(espera->isActive());
    // No event loop has run since the key press, so the timer cannot have fired: the view switches
    // at once, while the thread starts only after the delay.
    QCOMPARE(threadsRodando(explorer), 0);
    QCOMPARE(p.modelo->rowCount(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(p.status->text(), QStringLiteral("7 resultado(s)"), esperaBuscaMs);
    // One less than the status, which also counts the folder Bateria as a hit: 1 folder + 6 files
    // = 7.
    QCOMPARE(arquivosNoModelo(*p.modelo), 6);

    // Voltar a duas letras mostra de novo a pasta-base.
    QTest::keyClick(p.busca, Qt::Key_Backspace);
    QVERIFY(p.arvore->isVisible());
    QVERIFY(!p.resultados->isVisible());
    QVERIFY(!espera->isActive());
    QCOMPARE(p.modelo->rowCount(), 0);
}

void TstBuscaExplorer::statusFinal_data()
{
    QTest::addColumn<QStringList>("pastas");
    QTest::addColumn<QString>("termo");
    QTest::addColumn<QString>("texto");
    // Counts files only, through arquivosNoModelo, so it can differ from the number in the text
    // when a folder matches.
    QTest::addColumn<int>("arquivos");
    QTest::newRow("nenhuma pasta existe") << QStringList{"Falta", "Falta2"} << "bat"
                                          << "Nenhuma pasta-base está disponível." << 0;
    QTest::newRow("nada encontrado") << QStringList{"Musicas"} << "zzz" << "Nenhum resultado." << 0;
    QTest::newRow("2500 passam do limite") << QStringList{"Muitos"} << "bat"
                                           << "Limite de 2000 resultados. Refine a busca." << 2000;
    // The limit text appears on reaching 2000 hits, not only on passing it, so a complete result
    // of exactly 2000 reads the same as a truncated one.
    QTest::newRow("exatamente 2000") << QStringList{"Exatos"} << "bat" << "Limite de 2000 resultados. Refine a busca."
                                     << 2000;
    QTest::newRow("termo em outra caixa") << QStringList{"Extra"} << "BATU" << "1 resultado(s)" << 1;
    // Pastas ocultas não são achadas nem percorridas.
    QTest::newRow("pasta oculta com o termo") << QStringList{"Musicas"} << "batcave" << "Nenhum resultado." << 0;
}

void TstBuscaExplorer::statusFinal()
{
    QFETCH(QStringList, pastas);
    QFETCH(QString, termo);
    QFETCH(QString, texto);
    QFETCH(int, arquivos);
    Explorer explorer;
    QStringList lista;
    for (const QString& pasta : pastas)
        lista << caminho(pasta);
    explorer.definirPastasBase(lista, QString());
    const Paineis p = paineis(explorer);
    // The explorer is never shown here, so these rows also check that searching does not depend on
    // visible widgets. The text arrives in one change, and the usual typing delay still applies
    // before the search.
    p.busca->setText(termo);
    QTRY_COMPARE_WITH_TIMEOUT(p.status->text(), texto, esperaBuscaMs);
    QCOMPARE(arquivosNoModelo(*p.modelo), arquivos);
}

void TstBuscaExplorer::textoMudaNoMeioDaBusca()
{
    Explorer explorer;
    explorer.definirPastasBase({caminho("Muitos"), caminho("Extra")}, QString());
    const Paineis p = paineis(explorer);

    // No primeiro lote da busca por "bat", o usuário troca o texto (na volta seguinte do laço).
    bool trocou = false;
    // Starts at -1 so that the later comparison with 0 can pass only if the swap really ran and
    // read the row count.
    int linhasDepoisDaTroca = -1;
    QStringList inseridosDepois;
    int maisDeUmaThread = 0;
    connect(p.modelo, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex& pai, int primeira, int ultima) {
        if (threadsRodando(explorer) > 1)
            ++maisDeUmaThread;
        if (trocou) {
            // From here on, inserted paths are recorded. The new term "kick" matches nothing in
            // Muitos, so a path with "bat_" could come only from a batch of the old search.
            for (int linha = primeira; linha <= ultima; ++linha)
                inseridosDepois << p.modelo->index(linha, 0, pai).data(PapelCaminho).toString();
            return;
        }
        // Queued because changing the text empties the model, which must not happen inside its own
        // rowsInserted signal. One batch can emit that signal several times and queue several
        // calls; the flag lets only the first act.
        QMetaObject::invokeMethod(
            this,
            [&] {
                if (trocou)
                    return;
                trocou = true;
                // Proves that the swap lands while the first search is still alive, otherwise the
                // test would only cover a finished one.
                QVERIFY(threadsRodando(explorer) == 1);
                p.busca->setText(QStringLiteral("kick"));
                linhasDepoisDaTroca = p.modelo->rowCount();
            },
            Qt::QueuedConnection);
    });
    p.busca->setText(QStringLiteral("bat"));
    QTRY_VERIFY_WITH_TIMEOUT(trocou, esperaBuscaMs);
    // Os resultados antigos somem na hora.
    QCOMPARE(linhasDepoisDaTroca, 0);
    QTRY_COMPARE_WITH_TIMEOUT(p.status->text(), QStringLiteral("1 resultado(s)"), esperaBuscaMs);

    // Nenhum lote atrasado da busca velha entrou.
    for (const QString& c : inseridosDepois)
        QVERIFY2(!c.contains(QLatin1String("bat_")), qPrintable(c));
    const QMap<QString, int> itens = itensDoModelo(*p.modelo);
    // QMap keeps its keys sorted, so the order is fixed. Extra is there as the parent of the
    // single hit, Kick.wav, which matches despite its capital letter.
    QCOMPARE(itens.keys(), (QStringList{caminho("Extra"), caminho("Extra/Kick.wav")}));
    // Sampled at each insertion: the old thread must have stopped before the new search delivers
    // rows.
    QCOMPARE(maisDeUmaThread, 0);
}

void TstBuscaExplorer::listaNovaRecomecaBusca()
{
    Explorer explorer;
    explorer.definirPastasBase({caminho("Musicas")}, QString());
    const Paineis p = paineis(explorer);
    p.busca->setText(QStringLiteral("bat"));
    QTRY_COMPARE_WITH_TIMEOUT(p.status->text(), QStringLiteral("7 resultado(s)"), esperaBuscaMs);

    // A new folder list restarts the search with the text still in the field. The model empties
    // within the call itself, and the total then goes from 7 to 8 because of Batuque.webm.
    explorer.definirPastasBase(explorer.pastasBase() + QStringList{caminho("Extra")}, explorer.pastaBaseSelecionada());
    QCOMPARE(p.modelo->rowCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(p.status->text(), QStringLiteral("8 resultado(s)"), esperaBuscaMs);

    explorer.definirPastasBase({caminho("Extra")}, QString());
    QTRY_COMPARE_WITH_TIMEOUT(p.status->text(), QStringLiteral("1 resultado(s)"), esperaBuscaMs);
    QCOMPARE(p.busca->text(), QStringLiteral("bat"));
}

void TstBuscaExplorer::destruirDuranteBusca()
{
    // On the heap because its destruction is the step under test and must happen at a chosen
    // point, in the middle of the search.
    auto* explorer = new Explorer;
    explorer->definirPastasBase({caminho("Muitos")}, QString());
    const Paineis p = paineis(*explorer);
    // Para no primeiro lote, sem deixar o laço entregar os seguintes.
    QEventLoop laco;
    connect(p.modelo, &QAbstractItemModel::rowsInserted, &laco, &QEventLoop::quit);
    // Fallback so that the loop ends even if no row ever arrives; the row count check after it
    // then fails instead of the test hanging.
    QTimer::singleShot(esperaBuscaMs, &laco, &QEventLoop::quit);
    p.busca->setText(QStringLiteral("bat"));
    laco.exec();
    QVERIFY(p.modelo->rowCount() > 0);
    // Com a interface parada aqui, a thread está à espera da permissão do próximo lote.
    QPointer<QThread> thread = explorer->findChild<QThread*>();
    QVERIFY(thread);
    QVERIFY(thread->isRunning());
    QCOMPARE(p.status->text(), buscando);
    delete explorer;
    // The pointer clears itself when the thread object is destroyed. Qt aborts the program if a
    // QThread is destroyed while running, so getting here means the destructor stopped the search
    // first.
    QVERIFY(thread.isNull());
    // Nada da busca chega depois.
    QTest::qWait(50);
}

// Builds a destination that records deliveries instead of filling a model. The context must
// outlive the search thread, so callers declare it before the thread and it is destroyed after it.
DestinoBusca TstBuscaExplorer::destinoGravado(QObject* contexto)
{
    DestinoBusca destino;
    destino.contexto = contexto;
    destino.receberLote = [this](qint64 geracao, const QList<ResultadoBusca>& lote) {
        // 7 is the generation both callers pass to executarBusca; it must come back unchanged with
        // each batch. A failed comparison leaves only this callback, so the batch is then not
        // recorded.
        QCOMPARE(geracao, qint64(7));
        lotes << int(lote.size());
        acertosRecebidos += int(lote.size());
    };
    destino.atualizarStatus = [this](qint64 geracao, int contador, int pastas) {
        status << QList<qint64>{geracao, contador, pastas};
    };
    return destino;
}

void TstBuscaExplorer::lotesUmDeCadaVez()
{
    QObject contexto;
    std::unique_ptr<QThread> thread(QThread::create(executarBusca, destinoGravado(&contexto), QStringLiteral("bat"),
                                                    QStringList{caminho("Muitos"), caminho("Falta")}, qint64(7)));
    thread->start();
    // Cada entrega leva só o que já estava na fila: nunca mais de um lote por vez.
    QElapsedTimer relogio;
    relogio.start();
    // The final status marks the end of the search. This function runs no event loop, so
    // deliveries happen only in the explicit call below, and the short sleep gives the thread time
    // to queue a second batch if it did not wait.
    while (status.isEmpty()) {
        QVERIFY(relogio.elapsed() < esperaBuscaMs);
        QThread::msleep(2);
        const qsizetype antes = lotes.size();
        QCoreApplication::sendPostedEvents(&contexto, QEvent::MetaCall);
        QVERIFY(lotes.size() - antes <= 1);
    }
    QVERIFY(thread->wait(esperaBuscaMs));
    QCOMPARE(acertosRecebidos, 2000);
    // With at most 24 hits per batch, 2000 hits need at least 84 deliveries (83 × 24 = 1992), so
    // the one-at-a-time rule is exercised many times.
    QVERIFY(std::all_of(lotes.cbegin(), lotes.cend(), [](int n) { return n > 0 && n <= 24; }));
    // A pasta ausente não conta como pesquisada.
    QCOMPARE(status, (QList<QList<qint64>>{{7, 2000, 1}}));
}

void TstBuscaExplorer::interrupcaoNaEsperaDaPermissao()
{
    QObject contexto;
    std::unique_ptr<QThread> thread(QThread::create(executarBusca, destinoGravado(&contexto), QStringLiteral("bat"),
                                                    QStringList{caminho("Muitos")}, qint64(7)));
    thread->start();
    // Sem entregas, o primeiro lote fica na fila e a thread espera a permissão.
    QThread::msleep(200);
    // Muitos has far more hits than one batch holds, so without deliveries the search cannot
    // finish and must still be waiting.
    QVERIFY(thread->isRunning());
    thread->requestInterruption();
    // The wait for permission has to notice the interruption by itself, since nobody grants the
    // permission in this test; otherwise this times out and returns false.
    QVERIFY(thread->wait(esperaBuscaMs));
    QCoreApplication::sendPostedEvents(&contexto, QEvent::MetaCall);
    // The batch queued before the interruption may still be delivered, but no further one, and an
    // interrupted search reports no final status.
    QVERIFY(lotes.size() <= 1);
    QVERIFY(status.isEmpty());
}

// Creates the QApplication that the widgets need and runs the private slots. The moc file is
// included afterwards because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstBuscaExplorer)
#include "tst_busca_explorer.moc"
