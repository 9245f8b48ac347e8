// A janela principal montada de verdade, offscreen: a árvore de widgets com os nomes,
// o divisor e os painéis, a thread de reprodução, os timers, os menus com textos,
// atalhos e quando valem, o grid acompanhando as linhas do set list, as duas tabelas
// rolando juntas, o caminho do clipe, o botão do explorer, o timer do cache, o título
// agrupado e cada fonte de mudança que o agenda, as ligações do controle MIDI e o Sobre.
#include "DialogosGravados.h"
#include "GravadorStatus.h"

#include "app/MainWindow.h"
#include "audio/CacheAudio.h"
#include "audio/ChamadaBloqueante.h"
#include "midi/controle/ControleMidi.h"
#include "panels/explorer/Explorer.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/transport/BarraTransporte.h"
#include "sharing/CompartilhamentoPartitura.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <memory>

namespace {

// Searches the whole widget tree below the window and returns null if no QTableWidget has that
// object name; arvoreDeWidgets checks both names before use, the other tests build on that.
QTableWidget* tabela(QWidget* janela, const char* nome)
{
    return janela->findChild<QTableWidget*>(QLatin1String(nome));
}

// n músicas "M0".."Mn-1"; cada clipe do grid leva "/m/M<linha>_<coluna>.wav".
void prepararMusicas(MainWindow& janela, int n)
{
    // Songs are added through the panel instead of insertRow on the table, so the window's own
    // handling creates the matching grid row. The callers rely on that, because the loop below
    // writes to the same row number in both tables.
    auto* painel = janela.findChild<PainelMusicas*>();
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    QTableWidget* tracks = tabela(&janela, "tabelaTracks");
    // Only adds: a window that already had more than n songs would keep the extra ones, unnamed by
    // the loop below.
    while (musicas->rowCount() < n)
        painel->novaMusica(-1);
    for (int linha = 0; linha < n; ++linha) {
        musicas->item(linha, 0)->setText(QStringLiteral("M%1").arg(linha));
        for (int coluna = 0; coluna < tracks->columnCount(); ++coluna) {
            QTableWidgetItem* clipe = tracks->item(linha, coluna);
            // A grid cell may have no item yet. The table takes ownership in setItem, and the
            // alignment is set here because conferirEspelho compares it in each cell.
            if (!clipe) {
                clipe = new QTableWidgetItem;
                clipe->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                tracks->setItem(linha, coluna, clipe);
            }
            clipe->setText(QStringLiteral("M%1_%2.wav").arg(linha).arg(coluna));
            // The path lives in Qt::UserRole, apart from the visible text: row 2, column 1 shows
            // "M2_1.wav" and holds "/m/M2_1.wav". These writes count as project changes, so a test
            // that watches a timer has to stop it after calling this.
            clipe->setData(Qt::UserRole, QStringLiteral("/m/M%1_%2.wav").arg(linha).arg(coluna));
        }
    }
}

// Os clipes que a música deve ter no grid, pelo nome: uma cópia tem os da original,
// uma música nova nenhum.
QString clipeEsperado(const QString& nome, int coluna)
{
    // Anchored at the start and greedy: "M2" and a copy whose name begins with "M2" both give 2,
    // "M12" gives 12. For column 1 the first two expect "/m/M2_1.wav". Any other name yields an
    // empty string, which equals what a cell without a path returns.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^M(\\d+)")).match(nome);
    return m.hasMatch() ? QStringLiteral("/m/M%1_%2.wav").arg(m.captured(1)).arg(coluna) : QString();
}

// As duas tabelas com as mesmas linhas na mesma ordem visual, cada música com os seus clipes.
void conferirEspelho(QTableWidget* musicas, QTableWidget* tracks)
{
    // Compared first, since the loop indexes both tables by the same visual position. By default a
    // failed QCOMPARE returns from this helper only: the test is marked as failed, but the caller
    // carries on with its next line.
    QCOMPARE(tracks->rowCount(), musicas->rowCount());
    for (int visual = 0; visual < musicas->rowCount(); ++visual) {
        // Moving a header section changes only the visual order, and items stay at their logical
        // row. Dragging the last of four songs to the top gives logical rows 3, 0, 1, 2 from top
        // to bottom, and the grid header must read the same.
        const int linhaMusica = musicas->verticalHeader()->logicalIndex(visual);
        const int linhaGrid = tracks->verticalHeader()->logicalIndex(visual);
        QCOMPARE(linhaGrid, linhaMusica);
        const QString nome = musicas->item(linhaMusica, 0)->text();
        for (int coluna = 0; coluna < tracks->columnCount(); ++coluna) {
            const QTableWidgetItem* clipe = tracks->item(linhaGrid, coluna);
            // Even the cells of a new, empty song must hold an item; the song's name is printed
            // when one is missing. The lines below dereference it.
            QVERIFY2(clipe, qPrintable(nome));
            QCOMPARE(clipe->data(Qt::UserRole).toString(), clipeEsperado(nome, coluna));
            QCOMPARE(clipe->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
}

// Matches the full text, including any tab part, so "Exibir Partitura" alone would not find
// "Exibir Partitura\tP". Looks at the menu's own entries, not inside submenus, and returns null
// when nothing matches.
QAction* acaoDoMenu(QMenu* menu, const QString& texto)
{
    for (QAction* acao : menu->actions())
        if (acao->text() == texto)
            return acao;
    return nullptr;
}

// Separators become "---", so one list comparison covers the entries, their order and where the
// groups are split.
QStringList textosDoMenu(const QMenu* menu)
{
    QStringList textos;
    for (const QAction* acao : menu->actions())
        textos << (acao->isSeparator() ? QStringLiteral("---") : acao->text());
    return textos;
}

} // namespace

// QTest::qExec runs the private slots as tests: init before each test or data row, and each _data
// function supplies the rows for the test of the same name. Each test builds its own MainWindow,
// so they share no widgets. Whatever is not reachable through findChild goes through the private
// static helpers, which read the window's members.
class TstConstrucaoJanela : public QObject {
    Q_OBJECT

private slots:
    void init();
    void arvoreDeWidgets();
    void threadECache();
    void temporizadores();
    void estruturaDosMenus();
    void entradasDosMenus_data();
    void entradasDosMenus();
    void atalhoAbrirSoParado();
    void espelhoDasLinhas_data();
    void espelhoDasLinhas();
    void espelhoComContagensDiferentes();
    void insercaoGuardaRolagemHorizontal();
    void rolagemJunta();
    void caminhoDoClipe();
    void botaoDoExplorer();
    void timerDoCache();
    void tituloAgrupado();
    void fontesDeMudanca_data();
    void fontesDeMudanca();
    void soloDoMetronomo();
    void controleMidiNaBarra();
    void sobre();
    void audioTrazODialogoAberto();

private:
    static bool tocando(MainWindow& janela) { return janela.emPlay; }
    // Changes the play state directly on the window, so menu tests need no press on the transport
    // bar.
    static void definirEmReproducao(MainWindow& janela, bool t) { janela.definirEmReproducao(t); }
    static QThread* threadAudio(MainWindow& janela) { return janela.threadAudio; }
    static QObject* contextoAudio(MainWindow& janela) { return janela.contextoAudio; }
    static CacheAudio* cacheAudio(MainWindow& janela) { return janela.cacheAudio; }
    // The index picks title (0), cache (1), jump (2) or set list steps (3). The table in
    // temporizadores follows this order, so both must change together; at() throws for an index
    // outside 0 to 3.
    static QTimer* timer(MainWindow& janela, int qual)
    {
        return std::array{janela.timerTitulo, janela.timerCache, janela.timerSalto, janela.timerPassos}.at(qual);
    }
};

using Mudanca = std::function<void(MainWindow&, QTableWidget* musicas, QTableWidget* tracks)>;
// Lets QTest::addColumn and QFETCH carry a function in a data row. Each row is then a change to
// apply to a prepared window, and one test body serves them all.
Q_DECLARE_METATYPE(Mudanca)

void TstConstrucaoJanela::init()
{
    // Runs before each data row too, so that settings stored by the window of one test cannot
    // alter how the next one starts.
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear();
}

void TstConstrucaoJanela::arvoreDeWidgets()
{
    MainWindow janela;
    QWidget* central = janela.centralWidget();
    QCOMPARE(central->objectName(), QStringLiteral("centralCorvandale"));
    auto* layoutCentral = qobject_cast<QVBoxLayout*>(central->layout());
    QVERIFY(layoutCentral);
    // A default QMargins is zero on all four sides, so together with the zero spacing the three
    // rows touch each other and the window's edges.
    QCOMPARE(layoutCentral->contentsMargins(), QMargins());
    QCOMPARE(layoutCentral->spacing(), 0);
    QCOMPARE(layoutCentral->count(), 3);

    // Três linhas: barra superior, barra de transporte, conteúdo (que estica).
    QCOMPARE(layoutCentral->itemAt(0)->widget()->objectName(), QStringLiteral("barraSuperior"));
    auto* barra = qobject_cast<BarraTransporte*>(layoutCentral->itemAt(1)->widget());
    QVERIFY(barra);
    QCOMPARE(barra->objectName(), QStringLiteral("barraTransporte"));
    QCOMPARE(barra->minimumWidth(), 0);
    // 16777215 is QWIDGETSIZE_MAX, Qt's value for no maximum. With a minimum of 0 the bar has no
    // width limit of its own, and the policies below let it grow sideways but not in height.
    QCOMPARE(barra->maximumWidth(), 16777215);
    QCOMPARE(barra->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(barra->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(layoutCentral->stretch(2), 1);
    QWidget* conteudo = layoutCentral->itemAt(2)->widget();
    QCOMPARE(conteudo->layout()->objectName(), QStringLiteral("layoutConteudo"));
    QCOMPARE(conteudo->layout()->contentsMargins(), QMargins());
    QCOMPARE(conteudo->layout()->spacing(), 0);

    auto* divisor = qobject_cast<QSplitter*>(conteudo->layout()->itemAt(0)->widget());
    QVERIFY(divisor);
    QCOMPARE(divisor->objectName(), QStringLiteral("divisorPaineis"));
    QCOMPARE(divisor->orientation(), Qt::Horizontal);
    QCOMPARE(divisor->handleWidth(), 5);
    // Panes that cannot collapse stop at their minimum size, so with the 120 checked below,
    // dragging a handle never makes the tracks panel vanish.
    QVERIFY(!divisor->childrenCollapsible());
    QVERIFY(divisor->opaqueResize());
    // Compared as one string: the two literals are joined with nothing between them, so even a
    // changed space in the style sheet fails here.
    QCOMPARE(divisor->styleSheet(), QStringLiteral("QSplitter#divisorPaineis::handle { background: #252525; }"
                                                   "QSplitter#divisorPaineis::handle:hover { background: #55d6a0; }"));
    QCOMPARE(divisor->count(), 3);
    QVERIFY(qobject_cast<Explorer*>(divisor->widget(0)));
    auto* tracks = qobject_cast<PainelTracks*>(divisor->widget(1));
    QVERIFY(tracks);
    QCOMPARE(tracks->minimumWidth(), 120);
    QVERIFY(qobject_cast<PainelMusicas*>(divisor->widget(2)));
    // Only the middle pane has a stretch factor, so extra window width goes to the tracks while
    // the explorer and the set list keep theirs.
    for (const auto& [indice, esticar] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 0}})
        QCOMPARE(divisor->widget(indice)->sizePolicy().horizontalStretch(), esticar);

    // O mixer é o do painel de tracks, o único da janela.
    QCOMPARE(janela.findChildren<PainelMixers*>().size(), 1);
    // Same pointer, not just same type: tests that fetch the mixer with findChild get the one the
    // tracks panel uses.
    QCOMPARE(janela.findChild<PainelMixers*>(), tracks->painelMixers());

    // As tabelas achadas pelo nome, com rolagem por pixel; o grid segue o mouse.
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    QTableWidget* grid = tabela(&janela, "tabelaTracks");
    QVERIFY(musicas && grid);
    QVERIFY(divisor->widget(2)->isAncestorOf(musicas));
    QVERIFY(tracks->isAncestorOf(grid));
    // Per-pixel mode makes the scroll bar values pixels in both tables, which is what allows
    // rolagemJunta to expect the same number on either side.
    QCOMPARE(musicas->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QCOMPARE(grid->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    // Without tracking, Qt sends move events only while a button is held. caminhoDoClipe delivers
    // its event straight to the viewport, so it does not depend on this setting and this is the
    // place that checks it.
    QVERIFY(grid->hasMouseTracking());
    QVERIFY(grid->viewport()->hasMouseTracking());

    // Seleção inicial: a primeira música e a primeira célula.
    QCOMPARE(musicas->currentRow(), musicas->verticalHeader()->logicalIndex(0));
    QCOMPARE(musicas->currentColumn(), 0);
    QVERIFY(musicas->selectionModel()->isRowSelected(musicas->currentRow(), QModelIndex()));
    QCOMPARE(grid->currentRow(), grid->verticalHeader()->logicalIndex(0));
    QCOMPARE(grid->currentColumn(), grid->horizontalHeader()->logicalIndex(0));

    // Controle MIDI e compartilhamento são filhos diretos da janela.
    QCOMPARE(janela.findChildren<ControleMidi*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(janela.findChildren<CompartilhamentoPartitura*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void TstConstrucaoJanela::threadECache()
{
    // QPointer turns null when its object is destroyed, which lets the checks after the inner
    // block observe the window's cleanup without touching freed memory.
    QPointer<QThread> thread;
    QPointer<QObject> contexto;
    {
        MainWindow janela;
        thread = threadAudio(janela);
        contexto = contextoAudio(janela);
        QCOMPARE(thread->objectName(), QStringLiteral("reproducaoAudio"));
        // Checked before the priority, because QThread::priority() reports InheritPriority for a
        // thread that is not running.
        QVERIFY(thread->isRunning());
        QCOMPARE(thread->priority(), QThread::HighPriority);
        QCOMPARE(thread->parent(), &janela);
        QCOMPARE(contexto->thread(), thread.data());
        // An object with a parent cannot be moved to another thread, so the context has none. It
        // therefore is not deleted as a child of the window, and its destruction is checked
        // separately at the end.
        QVERIFY(!contexto->parent());
        QCOMPARE(cacheAudio(janela)->parent(), &janela);

        // A vigia do ASIO: um timer de 1000 ms rodando na thread de reprodução.
        QTRY_VERIFY([&] {
            bool achou = false;
            // The timer's children and state are read from a lambda handed over with the context.
            // The lambda writes achou by reference and the value is returned on the next line, so
            // the call must have finished the work before it returns.
            executarBloqueando(contexto.data(), [&] {
                for (const QTimer* t : contexto->findChildren<QTimer*>())
                    achou = achou || (t->interval() == 1000 && t->isActive() && !t->isSingleShot());
            });
            return achou;
        }());
    }
    // A janela espera a thread terminar; o contexto vai junto com ela.
    QVERIFY(thread.isNull());
    QVERIFY(contexto.isNull());
}

void TstConstrucaoJanela::temporizadores()
{
    MainWindow janela;
    // Rows follow the index order of timer(). Only the cache timer is expected to be pending right
    // after construction; the title timer must be idle, or building a window would count as an
    // edit.
    const struct {
        int intervalo;
        bool unico;
        bool ativo;
        Qt::TimerType tipo;
    } esperados[] = {
        {150, true, false, Qt::CoarseTimer},  // título
        {2000, true, true, Qt::CoarseTimer},  // cache: começa já uma vez
        {100, true, false, Qt::CoarseTimer},  // salto
        {16, false, false, Qt::PreciseTimer}, // passos do set list
    };
    for (int i = 0; i < 4; ++i) {
        QTimer* t = timer(janela, i);
        QVERIFY(t);
        QCOMPARE(t->parent(), &janela);
        QCOMPARE(t->interval(), esperados[i].intervalo);
        QCOMPARE(t->isSingleShot(), esperados[i].unico);
        QCOMPARE(t->isActive(), esperados[i].ativo);
        // A coarse timer may be off by about 5% of its interval, roughly 100 ms for the 2000 ms
        // one. The repeating 16 ms timer asks for millisecond precision instead.
        QCOMPARE(t->timerType(), esperados[i].tipo);
    }
}

void TstConstrucaoJanela::estruturaDosMenus()
{
    MainWindow janela;
    auto* barra = janela.findChild<QMenuBar*>(QStringLiteral("menuPersonalizado"));
    QStringList titulos;
    for (const QAction* acao : barra->actions())
        titulos << acao->text();
    // The order matters beyond its look: other tests pick a menu by its position, 0 to 2, in this
    // bar.
    QCOMPARE(titulos, (QStringList{"Arquivo", "Configuração", "Ajuda"}));

    QMenu* arquivo = barra->actions().at(0)->menu();
    QCOMPARE(arquivo->parent(), barra);
    QCOMPARE(textosDoMenu(arquivo),
             (QStringList{"Novo Projeto", "Abrir projeto...", "Projetos Recentes", "Importar música (.cvdlm)...", "---",
                          "Salvar", "Salvar como...", "---", "Buscar musica..."}));
    QVERIFY(acaoDoMenu(arquivo, QStringLiteral("Projetos Recentes"))->menu());
    // These four actions belong to the window, while the menu that lists them belongs to the menu
    // bar.
    for (const char* texto : {"Novo Projeto", "Abrir projeto...", "Salvar", "Salvar como..."})
        QCOMPARE(acaoDoMenu(arquivo, QLatin1String(texto))->parent(), &janela);
    QAction* salvar = acaoDoMenu(arquivo, QStringLiteral("Salvar"));
    // QIcon has no equality operator, so both icons are rendered at 16 pixels and the images are
    // compared.
    QCOMPARE(salvar->icon().pixmap(16).toImage(), janela.style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(16).toImage());

    QMenu* configuracao = barra->actions().at(1)->menu();
    // This menu has no object name, so tests reach it by position 1; the help menu does have one,
    // and sobre() finds it that way.
    QVERIFY(configuracao->objectName().isEmpty());
    QCOMPARE(textosDoMenu(configuracao),
             (QStringList{"Áudio...", "MIDI...", "Exibir Partitura\tP", "Remoto...", "Exibir Vídeo"}));
    QMenu* ajuda = barra->actions().at(2)->menu();
    QCOMPARE(ajuda->objectName(), QStringLiteral("menuAjuda"));
    QCOMPARE(textosDoMenu(ajuda), QStringList{"Sobre o Corvandale..."});
}

void TstConstrucaoJanela::entradasDosMenus_data()
{
    // "menu" is the position in the menu bar; "parado" and "tocando" are the expected enabled
    // states while stopped and while playing. An empty QKeySequence means that the action must
    // have no shortcut at all.
    QTest::addColumn<int>("menu");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QKeySequence>("atalho");
    QTest::addColumn<bool>("parado");
    QTest::addColumn<bool>("tocando");

    // This row and the next are the two with false in the last column: starting or opening a
    // project is blocked during playback, while the other entries stay enabled.
    QTest::newRow("novo") << 0 << "Novo Projeto" << QKeySequence() << true << false;
    // The standard key resolves to the platform's own sequence, so the expected value follows the
    // system where the test runs.
    QTest::newRow("abrir") << 0 << "Abrir projeto..." << QKeySequence(QKeySequence::Open) << true << false;
    QTest::newRow("recentes") << 0 << "Projetos Recentes" << QKeySequence() << true << true;
    QTest::newRow("importar") << 0 << "Importar música (.cvdlm)..." << QKeySequence(QStringLiteral("Ctrl+I")) << true
                              << true;
    QTest::newRow("salvar") << 0 << "Salvar" << QKeySequence(QKeySequence::Save) << true << true;
    QTest::newRow("salvar como") << 0 << "Salvar como..." << QKeySequence() << true << true;
    QTest::newRow("buscar") << 0 << "Buscar musica..." << QKeySequence(QKeySequence::Find) << true << true;
    QTest::newRow("áudio") << 1 << "Áudio..." << QKeySequence(QStringLiteral("Ctrl+,")) << true << true;
    QTest::newRow("midi") << 1 << "MIDI..." << QKeySequence() << true << true;
    // O P só aparece na coluna dos atalhos; a tecla não é atalho da ação.
    QTest::newRow("partitura") << 1 << "Exibir Partitura\tP" << QKeySequence() << true << true;
    QTest::newRow("remoto") << 1 << "Remoto..." << QKeySequence() << true << true;
    QTest::newRow("vídeo") << 1 << "Exibir Vídeo" << QKeySequence() << true << true;
    QTest::newRow("sobre") << 2 << "Sobre o Corvandale..." << QKeySequence() << true << true;
}

void TstConstrucaoJanela::entradasDosMenus()
{
    QFETCH(int, menu);
    QFETCH(QString, texto);
    QFETCH(QKeySequence, atalho);
    QFETCH(bool, parado);
    QFETCH(bool, tocando);

    MainWindow janela;
    auto* barra = janela.findChild<QMenuBar*>(QStringLiteral("menuPersonalizado"));
    QAction* acao = acaoDoMenu(barra->actions().at(menu)->menu(), texto);
    QVERIFY(acao);
    QCOMPARE(acao->shortcut(), atalho);
    QCOMPARE(acao->isEnabled(), parado);
    // Goes into playback and back, because an action that is disabled correctly but never enabled
    // again would pass a check of the first change alone.
    definirEmReproducao(janela, true);
    QCOMPARE(acao->isEnabled(), tocando);
    definirEmReproducao(janela, false);
    QCOMPARE(acao->isEnabled(), parado);
}

void TstConstrucaoJanela::atalhoAbrirSoParado()
{
    MainWindow janela;
    // O atalho abre o diálogo de abrir, aqui uma resposta pronta (cancelado).
    DialogosGravados caixas;
    // Must be in place before the first Ctrl+O, since the action gets its answer from these
    // functions; caixas counts how often the open dialog was asked for.
    janela.definirDialogosProjeto(caixas.dialogos());
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    janela.activateWindow();
    // Qt delivers a window shortcut only when that window is active, so a key sent before
    // activation could be lost and the counts below would be wrong.
    QTRY_COMPARE(QApplication::activeWindow(), &janela);
    auto* barra = janela.findChild<QMenuBar*>(QStringLiteral("menuPersonalizado"));
    QAction* abrir = acaoDoMenu(barra->actions().at(0)->menu(), QStringLiteral("Abrir projeto..."));
    QSignalSpy disparos(abrir, &QAction::triggered);

    QTest::keyClick(&janela, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(disparos.size(), 1);
    definirEmReproducao(janela, true);
    QTest::keyClick(&janela, Qt::Key_O, Qt::ControlModifier);
    // A disabled action ignores its shortcut, so the count stays at 1. Of the three key presses
    // two get through, and dialogosAbrir must agree with that at the end.
    QCOMPARE(disparos.size(), 1);
    definirEmReproducao(janela, false);
    QTest::keyClick(&janela, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(disparos.size(), 2);
    QCOMPARE(caixas.dialogosAbrir, 2);
}

void TstConstrucaoJanela::espelhoDasLinhas_data()
{
    // Each row starts from the four songs made by espelhoDasLinhas; "linhas" is the number of
    // songs expected afterwards, so 5 after an insertion or copy, 3 after a deletion and 4 after a
    // move.
    QTest::addColumn<Mudanca>("mudanca");
    QTest::addColumn<int>("linhas");

    QTest::newRow("nova no meio") << Mudanca([](MainWindow& j, QTableWidget*, QTableWidget*) {
        j.findChild<PainelMusicas*>()->novaMusica(1);
    }) << 5;
    QTest::newRow("nova no fim") << Mudanca([](MainWindow& j, QTableWidget*, QTableWidget*) {
        j.findChild<PainelMusicas*>()->novaMusica(-1);
    }) << 5;
    QTest::newRow("duplicada") << Mudanca([](MainWindow& j, QTableWidget*, QTableWidget* tracks) {
        // Given to the original before copying, so the copy can be checked for it. Rows 0 to 3
        // exist, which puts the copy at logical row 4.
        tracks->setRowHeight(2, 41);
        j.findChild<PainelMusicas*>()->duplicarMusica(2);
        // A cópia é a última linha lógica e vem com a altura da original.
        QCOMPARE(tracks->rowHeight(4), 41);
    }) << 5;
    QTest::newRow("excluída pelo menu") << Mudanca([](MainWindow& j, QTableWidget* musicas, QTableWidget*) {
        auto* painel = j.findChild<PainelMusicas*>();
        // Replaces the confirmation and the menu's execution, both of which would otherwise wait
        // for a user.
        PainelMusicas::Interacao respostas;
        respostas.confirmarExclusao = [](QWidget*, const QString&) { return true; };
        respostas.executarMenu = [](QMenu& menu, const QPoint&) -> QAction* {
            QAction* excluir = acaoDoMenu(&menu, QStringLiteral("Excluir música"));
            // Does what QMenu::exec does on a click: triggers the chosen action and also returns
            // it.
            excluir->trigger();
            return excluir;
        };
        painel->definirInteracao(respostas);
        // The position is the centre of song 1's first cell in viewport coordinates. It depends on
        // real row geometry, which is why the test shows the window before applying the change.
        painel->mostrarMenuMusica(musicas->visualItemRect(musicas->item(1, 0)).center());
    }) << 3;
    // Arrastar a linha 3 do set list para a posição 0 é mover a seção.
    QTest::newRow("movida") << Mudanca([](MainWindow&, QTableWidget* musicas, QTableWidget*) {
        // moveSection takes visual positions and leaves the items alone: the order 0, 1, 2, 3
        // becomes 3, 0, 1, 2.
        musicas->verticalHeader()->moveSection(3, 0);
    }) << 4;
    QTest::newRow("movidas duas vezes") << Mudanca([](MainWindow&, QTableWidget* musicas, QTableWidget*) {
        // From 0, 1, 2, 3 the first move gives 1, 2, 3, 0 and the second 1, 3, 2, 0. Here visual
        // and logical positions already differ when the second move starts, so mixing up the two
        // would show.
        musicas->verticalHeader()->moveSection(0, 3);
        musicas->verticalHeader()->moveSection(1, 2);
    }) << 4;
}

void TstConstrucaoJanela::espelhoDasLinhas()
{
    QFETCH(Mudanca, mudanca);
    QFETCH(int, linhas);

    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    QTableWidget* tracks = tabela(&janela, "tabelaTracks");
    prepararMusicas(janela, 4);
    // Checked once before the change, so that a failure at this point is about the preparation and
    // not about the change under test.
    conferirEspelho(musicas, tracks);

    mudanca(janela, musicas, tracks);
    // conferirEspelho only compares the tables with each other and would accept a change that did
    // nothing to either, so the count is checked on its own.
    QCOMPARE(musicas->rowCount(), linhas);
    conferirEspelho(musicas, tracks);
}

void TstConstrucaoJanela::espelhoComContagensDiferentes()
{
    MainWindow janela;
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    QTableWidget* tracks = tabela(&janela, "tabelaTracks");
    prepararMusicas(janela, 4);
    // Adds a row straight to the grid, leaving 5 rows there against 4 songs. The move below then
    // must not be mirrored: the set list reads 3, 0, 1, 2 while the grid keeps 0 to 4.
    tracks->insertRow(tracks->rowCount());
    musicas->verticalHeader()->moveSection(3, 0);
    for (int visual = 0; visual < tracks->rowCount(); ++visual)
        QCOMPARE(tracks->verticalHeader()->logicalIndex(visual), visual);

    // Fora do intervalo, nada muda no grid.
    auto* painel = janela.findChild<PainelMusicas*>();
    // Signals are emitted by hand to pass positions the panel would not produce itself. With 5
    // grid rows, -1 and 6 are no places to insert, and 5 is no existing row to delete or to
    // receive a copy.
    emit painel->musicaAdicionada(-1);
    emit painel->musicaAdicionada(tracks->rowCount() + 1);
    emit painel->musicaExcluida(tracks->rowCount());
    emit painel->musicaDuplicada(0, tracks->rowCount());
    QCOMPARE(tracks->rowCount(), 5);
}

void TstConstrucaoJanela::insercaoGuardaRolagemHorizontal()
{
    MainWindow janela;
    janela.resize(1000, 700);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QTableWidget* tracks = tabela(&janela, "tabelaTracks");
    // Set before prepararMusicas, which reads the column count and so fills all 24; that many
    // columns also make the grid wider than the 1000-pixel window.
    tracks->setColumnCount(24);
    prepararMusicas(janela, 3);
    QScrollBar* horizontal = tracks->horizontalScrollBar();
    // The range is updated as the layout settles, hence the retry. More than 300 leaves room for
    // the value 260, which setValue would otherwise clamp.
    QTRY_VERIFY(horizontal->maximum() > 300);
    // Done before the scroll position is set, because making a cell current can itself scroll the
    // table.
    tracks->setCurrentCell(1, 2);
    // Até o grid terminar de ajustar as colunas novas.
    QTRY_VERIFY([&] {
        // Sets the value again on each attempt, since a later layout pass may still move it; the
        // insertion starts only once 260 has been accepted.
        horizontal->setValue(260);
        return horizontal->value() == 260;
    }());

    janela.findChild<PainelMusicas*>()->novaMusica(-1);
    QCOMPARE(tracks->rowCount(), 4);
    // Selecting a cell in the new row would normally scroll its column into view. The horizontal
    // position must survive that, while the current cell goes to the new row 3 and keeps column 2.
    QCOMPARE(horizontal->value(), 260);
    QCOMPARE(tracks->currentRow(), 3);
    QCOMPARE(tracks->currentColumn(), 2);
    for (int coluna = 0; coluna < 24; ++coluna) {
        // Empty cells still get an item, as conferirEspelho also requires; a null one would fail
        // before its text is read.
        QVERIFY(tracks->item(3, coluna));
        QVERIFY(tracks->item(3, coluna)->text().isEmpty());
    }
}

void TstConstrucaoJanela::rolagemJunta()
{
    MainWindow janela;
    janela.resize(1400, 700);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    prepararMusicas(janela, 40);
    QScrollBar* daMusica = tabela(&janela, "tabelaMusicas")->verticalScrollBar();
    QScrollBar* doGrid = tabela(&janela, "tabelaTracks")->verticalScrollBar();
    // Both ranges must exceed the values used below, as a scroll bar clamps to its maximum and 137
    // could then arrive as something smaller.
    QTRY_VERIFY(daMusica->maximum() > 200 && doGrid->maximum() > 200);
    // The other bar is read with no event processing in between, so it has to follow within the
    // same call. The second step uses a different value from the other side, so 55 cannot be left
    // over from the first.
    daMusica->setValue(137);
    QCOMPARE(doGrid->value(), 137);
    doGrid->setValue(55);
    QCOMPARE(daMusica->value(), 55);
}

void TstConstrucaoJanela::caminhoDoClipe()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    prepararMusicas(janela, 2);
    QTableWidget* tracks = tabela(&janela, "tabelaTracks");
    // Removes only the path; the cell keeps its text "M1_1.wav". An empty status message for it
    // thus proves that the path is shown, not the text.
    tracks->item(1, 1)->setData(Qt::UserRole, QString());
    GravadorStatus status(janela.statusBar());

    const auto passarSobre = [tracks](int linha, int coluna) {
        const QPoint ponto = tracks->visualItemRect(tracks->item(linha, coluna)).center();
        // A move with no button pressed, placed at the centre of the cell in viewport coordinates.
        // sendEvent handles it before returning, so the message can be read right away.
        QMouseEvent movimento(QEvent::MouseMove, ponto, tracks->viewport()->mapToGlobal(ponto), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tracks->viewport(), &movimento);
    };
    passarSobre(0, 2);
    QCOMPARE(janela.statusBar()->currentMessage(), QStringLiteral("/m/M0_2.wav"));
    // Sem prazo: fica até a próxima mensagem.
    QCOMPARE(status.mensagens().last(), (MensagemStatus{QStringLiteral("/m/M0_2.wav"), 0}));
    // Coming from a cell with a path, the old message has to be cleared and not merely left in
    // place.
    passarSobre(1, 1);
    QVERIFY(janela.statusBar()->currentMessage().isEmpty());
}

void TstConstrucaoJanela::botaoDoExplorer()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto* botao = janela.findChild<QToolButton*>(QStringLiteral("btnExplorer"));
    auto* explorer = janela.findChild<Explorer*>();
    QVERIFY(botao->isChecked());
    QTest::mouseClick(botao, Qt::LeftButton);
    // isHidden() reflects an explicit hide, whereas the isVisible() check below also needs the
    // window itself to be on screen, which is why it was shown first.
    QVERIFY(explorer->isHidden());
    QTest::mouseClick(botao, Qt::LeftButton);
    QVERIFY(explorer->isVisible());
}

void TstConstrucaoJanela::timerDoCache()
{
    MainWindow janela;
    prepararMusicas(janela, 3);
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    QTableWidget* tracks = tabela(&janela, "tabelaTracks");
    QTimer* cache = timer(janela, 1);
    // Fixes the starting row, so that the next call changes only the column.
    musicas->setCurrentCell(0, 0);

    // The timer is already pending from construction, so it is stopped to make sure that only the
    // following step can start it. The same is done again before the clip checks.
    cache->stop();
    // Moving to another column of the same song leaves the timer alone; changing the song starts
    // it.
    musicas->setCurrentCell(0, 2);
    QVERIFY(!cache->isActive());
    musicas->setCurrentCell(1, 2);
    QVERIFY(cache->isActive());

    cache->stop();
    // Song 1 is current, so a new clip path in song 0 starts nothing, while the same path set in
    // song 1 does.
    tracks->item(0, 1)->setData(Qt::UserRole, QStringLiteral("/outra.wav"));
    QVERIFY(!cache->isActive());
    tracks->item(1, 1)->setData(Qt::UserRole, QStringLiteral("/outra.wav"));
    QVERIFY(cache->isActive());

    // Ir e voltar dentro dos 2000 ms recomeça a contagem a cada troca.
    QThread::msleep(300);
    // The sleep processes no events, so about 1700 ms of the 2000 should be left here. Leaving
    // song 1 and returning must put the count back near 2000; without a restart it could only have
    // gone down further.
    const int restante = cache->remainingTime();
    musicas->setCurrentCell(2, 0);
    musicas->setCurrentCell(1, 0);
    QVERIFY(cache->remainingTime() > restante);
}

void TstConstrucaoJanela::tituloAgrupado()
{
    MainWindow janela;
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    QTimer* titulo = timer(janela, 0);
    QVERIFY(!titulo->isActive());
    QSignalSpy disparos(titulo, &QTimer::timeout);
    // A title the window would not write itself, so the comparison below shows that the timer
    // really rebuilt it.
    janela.setWindowTitle(QStringLiteral("antigo"));

    for (int i = 0; i < 10; ++i)
        musicas->item(0, 0)->setText(QStringLiteral("Edição %1").arg(i));
    QVERIFY(titulo->isActive());
    // Sem laço de eventos no meio o timer não dispara: a mudança seguinte não o reinicia.
    const int antes = titulo->remainingTime();
    QThread::msleep(60);
    musicas->item(0, 0)->setText(QStringLiteral("Edição final"));
    // An untouched timer has lost about 60 ms by now, and the limit of 40 leaves about 20 ms of
    // slack. A restart would bring the remaining time back to about 150 ms and fail here.
    QVERIFY2(titulo->remainingTime() <= antes - 40, qPrintable(QString::number(titulo->remainingTime())));

    QTRY_COMPARE(disparos.size(), 1);
    QCOMPARE(janela.windowTitle(), QStringLiteral("Projeto sem nome * - Corvandale"));
    // Waits twice the 150 ms interval, so a second shot caused by one of the eleven edits would be
    // counted.
    QTest::qWait(300);
    QCOMPARE(disparos.size(), 1);
}

void TstConstrucaoJanela::fontesDeMudanca_data()
{
    // Each row makes one kind of change to a window with three songs. Several act on a single
    // table directly, past the panels, so the schedule must react to the table's own model and
    // header signals.
    QTest::addColumn<Mudanca>("mudanca");

    QTest::newRow("texto de música") << Mudanca([](MainWindow&, QTableWidget* m, QTableWidget*) {
        m->item(0, 2)->setText(QStringLiteral("128"));
    });
    QTest::newRow("clipe") << Mudanca([](MainWindow&, QTableWidget*, QTableWidget* t) {
        t->item(0, 0)->setData(Qt::UserRole, QStringLiteral("/a.wav"));
    });
    QTest::newRow("cabeçalho da track") << Mudanca([](MainWindow&, QTableWidget*, QTableWidget* t) {
        t->horizontalHeaderItem(0)->setText(QStringLiteral("Bateria"));
    });
    QTest::newRow("linha inserida") << Mudanca([](MainWindow&, QTableWidget* m, QTableWidget*) {
        m->insertRow(0);
    });
    QTest::newRow("linha removida") << Mudanca([](MainWindow&, QTableWidget*, QTableWidget* t) {
        t->removeRow(0);
    });
    QTest::newRow("coluna inserida") << Mudanca([](MainWindow&, QTableWidget*, QTableWidget* t) {
        t->insertColumn(1);
    });
    QTest::newRow("coluna removida") << Mudanca([](MainWindow&, QTableWidget*, QTableWidget* t) {
        t->removeColumn(1);
    });
    QTest::newRow("grid limpo") << Mudanca([](MainWindow&, QTableWidget*, QTableWidget* t) {
        // Confirms that clear() announces itself as a model reset, so this row covers that signal
        // and not a series of item changes.
        QSignalSpy reinicio(t->model(), &QAbstractItemModel::modelReset);
        t->clear();
        QCOMPARE(reinicio.size(), 1);
    });
    QTest::newRow("track arrastada") << Mudanca([](MainWindow&, QTableWidget*, QTableWidget* t) {
        // Moving a section leaves the model's data untouched, so only the header reports it. The
        // next rows cover the other headers of the two tables in the same way.
        t->horizontalHeader()->moveSection(0, 2);
    });
    QTest::newRow("linha do grid movida") << Mudanca([](MainWindow&, QTableWidget*, QTableWidget* t) {
        t->verticalHeader()->moveSection(0, 1);
    });
    QTest::newRow("música arrastada") << Mudanca([](MainWindow&, QTableWidget* m, QTableWidget*) {
        m->verticalHeader()->moveSection(0, 1);
    });
    QTest::newRow("coluna do set list movida") << Mudanca([](MainWindow&, QTableWidget* m, QTableWidget*) {
        m->horizontalHeader()->moveSection(1, 2);
    });
    QTest::newRow("mapeamentos MIDI") << Mudanca([](MainWindow& j, QTableWidget*, QTableWidget*) {
        // Emitting the signal by hand tests the connection to the title timer without having to
        // edit a mapping; the mixer rows below do the same.
        emit j.findChild<ControleMidi*>()->atualizada();
    });
    QTest::newRow("volume no mixer") << Mudanca([](MainWindow& j, QTableWidget*, QTableWidget*) {
        emit j.findChild<PainelMixers*>()->volumeTrackAlterado(0, -30);
    });
    QTest::newRow("pan no mixer") << Mudanca([](MainWindow& j, QTableWidget*, QTableWidget*) {
        emit j.findChild<PainelMixers*>()->panTrackAlterado(0, 20);
    });
    QTest::newRow("mute no mixer") << Mudanca([](MainWindow& j, QTableWidget*, QTableWidget*) {
        emit j.findChild<PainelMixers*>()->silenciamentoTrackAlterado(0, true);
    });
    QTest::newRow("rota no mixer") << Mudanca([](MainWindow& j, QTableWidget*, QTableWidget*) {
        emit j.findChild<PainelMixers*>()->rotaTrackAlterada(0, QStringLiteral("stereo:0"));
    });
}

void TstConstrucaoJanela::fontesDeMudanca()
{
    QFETCH(Mudanca, mudanca);
    MainWindow janela;
    // Montar a janela não conta como mudança.
    QTimer* titulo = timer(janela, 0);
    QVERIFY(!titulo->isActive());
    prepararMusicas(janela, 3);
    // The preparation has edited items and may have started the timer. Without this stop, the
    // check at the end would pass even for a change nobody listens to.
    titulo->stop();
    mudanca(janela, tabela(&janela, "tabelaMusicas"), tabela(&janela, "tabelaTracks"));
    // Read with no event loop in between, so the 150 ms shot cannot have fired and gone inactive
    // before the check.
    QVERIFY(titulo->isActive());
}

void TstConstrucaoJanela::soloDoMetronomo()
{
    MainWindow janela;
    auto* barra = janela.findChild<BarraTransporte*>();
    auto* mixer = janela.findChild<PainelMixers*>();
    QSignalSpy respostas(mixer, &PainelMixers::soloMetronomoAlterado);
    // Plays the bar's request: the mixer must answer once, and the metronome's solo must silence
    // column 0.
    emit barra->soloMetronomoSolicitado(true);
    QCOMPARE(respostas.size(), 1);
    QVERIFY(mixer->colunaSilenciada(0));
    // A resposta do mixer marca o "S" da barra, sem que ela peça de novo.
    QSignalSpy pedidos(barra, &BarraTransporte::soloMetronomoSolicitado);
    // Emits just the answer, leaving the mixer's own solo on. If the bar turned it into a new
    // request, request and answer could chase each other. The next emission switches the solo off
    // for real.
    emit mixer->soloMetronomoAlterado(false);
    QCOMPARE(pedidos.size(), 0);
    emit barra->soloMetronomoSolicitado(false);
    QVERIFY(!mixer->colunaSilenciada(0));
}

void TstConstrucaoJanela::controleMidiNaBarra()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto* barra = janela.findChild<BarraTransporte*>();
    auto* controle = janela.findChild<ControleMidi*>();
    GravadorStatus status(janela.statusBar());

    // Play e Stop do controlador saem como os da barra.
    QSignalSpy plays(barra, &BarraTransporte::playPressed);
    QSignalSpy stops(barra, &BarraTransporte::stopPressed);
    // The controller's signals must come out as the bar's own, so whatever listens to the bar's
    // Play and Stop also serves the controller.
    emit controle->playSolicitado();
    emit controle->stopSolicitado();
    QCOMPARE(plays.size(), 1);
    QCOMPARE(stops.size(), 1);

    // O botão MIDI liga o aprendizado, cuja instrução fica sem prazo na barra de status.
    auto* botaoMidi = janela.findChild<QToolButton*>(QStringLiteral("btnMidi"));
    QTest::mouseClick(botaoMidi, Qt::LeftButton);
    QVERIFY(!status.mensagens().isEmpty());
    QCOMPARE(status.mensagens().last().prazoMs, 0);
    QVERIFY(status.mensagens().last().texto.startsWith(QStringLiteral("MIDI: clique em Play")));
    // The same button toggles: the second click ends learning mode and replaces the instruction
    // with another message without a time limit.
    QTest::mouseClick(botaoMidi, Qt::LeftButton);
    QCOMPARE(status.mensagens().last(), (MensagemStatus{QStringLiteral("Modo de aprendizado MIDI desativado."), 0}));

    // Mensagem recebida acende o ícone do botão MIDI.
    const qint64 icone = botaoMidi->icon().cacheKey();
    emit controle->mensagemRecebida();
    QVERIFY(botaoMidi->icon().cacheKey() != icone);
    // The change to the lit icon is checked at once, but the return happens later, so this one
    // keeps processing events until it does.
    QTRY_COMPARE(botaoMidi->icon().cacheKey(), icone);
}

void TstConstrucaoJanela::sobre()
{
    // Set before the dialog is built, since the version label checked at the end shows this value.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.0"));
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QAction* sobre = janela.findChild<QMenu*>(QStringLiteral("menuAjuda"))->actions().first();

    // Esc e "Fechar" fecham; o diálogo não sobra depois do exec.
    for (const bool peloBotao : {false, true}) {
        QPointer<QDialog> visto;
        bool abriu = false;
        // Must be queued before the trigger: exec() blocks inside it, and the lambda runs in the
        // dialog's own event loop, where it is the active modal widget. If no dialog appeared,
        // abriu stays false and the test fails below.
        QTimer::singleShot(0, &janela, [&] {
            visto = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!visto)
                return;
            abriu = visto->objectName() == QLatin1String("janelaSobre");
            if (peloBotao)
                QTest::mouseClick(visto->findChild<QPushButton*>(), Qt::LeftButton);
            else
                QTest::keyClick(visto, Qt::Key_Escape);
        });
        sobre->trigger();
        QVERIFY(abriu);
        // Checked right after the trigger returns, with no event loop run in between: the dialog
        // must already be destroyed by then, not just hidden.
        QVERIFY(visto.isNull());
        QVERIFY(!janela.findChild<QDialog*>(QStringLiteral("janelaSobre")));
    }

    QPointer<QDialog> aberto;
    QString versao;
    QTimer::singleShot(0, &janela, [&] {
        aberto = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!aberto)
            return;
        // Copied while the dialog is open, because the label no longer exists once the trigger has
        // returned.
        versao = aberto->findChild<QLabel*>(QStringLiteral("versaoSobre"))->text();
        QCOMPARE(aberto->parent(), &janela);
        // Closes the dialog so that the blocked trigger below can return and the version can be
        // compared.
        aberto->reject();
    });
    sobre->trigger();
    QCOMPARE(versao, QStringLiteral("Versão 1.5.0"));
}

void TstConstrucaoJanela::audioTrazODialogoAberto()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto* barra = janela.findChild<QMenuBar*>(QStringLiteral("menuPersonalizado"));
    QMenu* configuracao = barra->actions().at(1)->menu();
    int dialogosDurante = 0;
    bool midiAberto = false;
    // Queued before "MIDI..." is triggered, as that call blocks until the dialog closes; the rest
    // of the scenario happens inside its event loop.
    QTimer::singleShot(0, &janela, [&] {
        QDialog* midi = janela.findChild<QDialog*>(QStringLiteral("configuracaoCorvandale"));
        if (!midi)
            return;
        midiAberto = true;
        // "Áudio..." com o diálogo MIDI aberto só o traz para a frente.
        acaoDoMenu(configuracao, QStringLiteral("Áudio..."))->trigger();
        // Counted while the first dialog is still open: a second one of the same name would make
        // it 2. Rejecting the dialog afterwards lets the outer trigger return.
        dialogosDurante = janela.findChildren<QDialog*>(QStringLiteral("configuracaoCorvandale")).size();
        QVERIFY(midi->isVisible());
        midi->reject();
    });
    acaoDoMenu(configuracao, QStringLiteral("MIDI..."))->trigger();
    QVERIFY(midiAberto);
    QCOMPARE(dialogosDurante, 1);
}

// The application object has to exist before any widget is created and outlive the test object,
// which the order of the locals ensures. qExec returns 0 when all tests pass, and that becomes the
// exit code.
int main(int argc, char* argv[])
{
    QApplication aplicativo(argc, argv);
    TstConstrucaoJanela teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_construcao_janela.moc"
