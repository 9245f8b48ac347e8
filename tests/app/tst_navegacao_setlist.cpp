// Passos pelo set list em tabelas de verdade (ordem visual depois de arrastar, grid
// na mesma linha e na mesma track, rolagem igual), a cadência de uma rajada pelo timer
// de 16 ms, e o diálogo de busca com a dobra de acentos e caixa.

#include "app/DialogoBuscaMusica.h"
#include "app/NavegacaoSetList.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Set list e grid lado a lado, com linhas baixas para que haja rolagem.
struct Tabelas {
    // Owns both tables as their Qt parent, so it has to be declared before them: members are
    // initialised in declaration order and the pointers below use its address.
    QWidget janela;
    QTableWidget* musicas = new QTableWidget(&janela);
    QTableWidget* tracks = new QTableWidget(&janela);

    // Gives both tables one row per name. Only the set list gets items, so the grid's cells stay
    // empty; passing 0 for `colunas` builds a grid that has rows but nowhere to place a current
    // cell.
    explicit Tabelas(const QStringList& nomes, int colunas = 3)
    {
        musicas->setObjectName(QStringLiteral("tabelaMusicas"));
        tracks->setObjectName(QStringLiteral("tabelaTracks"));
        musicas->setColumnCount(4);
        musicas->setRowCount(int(nomes.size()));
        tracks->setColumnCount(colunas);
        tracks->setRowCount(int(nomes.size()));
        for (int linha = 0; linha < nomes.size(); ++linha)
            musicas->setItem(linha, 0, new QTableWidgetItem(nomes.at(linha)));
        musicas->verticalHeader()->setSectionsMovable(true);
        // Both tables get the same row height, scroll unit and size, which is what makes their
        // scroll bar values directly comparable in the tests. At 30 px a row, a 200 px table shows
        // about six rows, so 20 names overflow it.
        for (QTableWidget* tabela : {musicas, tracks}) {
            tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
            tabela->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            tabela->verticalHeader()->setDefaultSectionSize(30);
        }
        musicas->setGeometry(0, 0, 300, 200);
        tracks->setGeometry(300, 0, 300, 200);
        janela.resize(600, 200);
        janela.show();
    }

    // Translates the logical current row into its position on screen, keeping -1 for "no current
    // row". After `moveSection(5, 1)`, for example, logical row 5 gives 1.
    int visualAtual() const
    {
        const int linha = musicas->currentRow();
        return linha < 0 ? -1 : musicas->verticalHeader()->visualIndex(linha);
    }
};

QStringList nomesNumerados(int quantos)
{
    QStringList nomes;
    for (int i = 0; i < quantos; ++i)
        nomes.append(QStringLiteral("Música %1").arg(i + 1));
    return nomes;
}

} // namespace

class TstNavegacaoSetList : public QObject {
    Q_OBJECT

private slots:
    void passo_data();
    void passo();
    void passoSegueOrdemVisualEGrid();
    void passoSemLinhas();
    void rajadaCadenciada_data();
    void rajadaCadenciada();
    void rajadaCancelada();
    void dobra_data();
    void dobra();
    void busca_data();
    void busca();
    void buscaNavega();
    void dialogo();
};

// Positions refer to the five rows that `passo` builds, 0 to 4. With no current row a positive
// delta enters at the first row and a negative one at the last.
void TstNavegacaoSetList::passo_data()
{
    QTest::addColumn<int>("atual"); // visual; −1: sem linha atual
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("esperada");
    QTest::newRow("sem atual, para a frente") << -1 << 1 << 0;
    QTest::newRow("sem atual, para trás") << -1 << -1 << 4;
    // Zero is grouped with the backward direction here, so it also enters at the last row.
    QTest::newRow("sem atual, zero") << -1 << 0 << 4;
    QTest::newRow("próxima") << 2 << 1 << 3;
    QTest::newRow("anterior") << 2 << -1 << 1;
    // The ends clamp instead of wrapping: 4 + 1 stays at 4, and 0 - 1 stays at 0.
    QTest::newRow("depois da última") << 4 << 1 << 4;
    QTest::newRow("antes da primeira") << 0 << -1 << 0;
}

// No row is dragged here, so visual and logical numbers coincide and `atual` can go straight to
// `setCurrentCell`. With -1 the table is left untouched, which keeps it without a current row.
void TstNavegacaoSetList::passo()
{
    QFETCH(int, atual);
    QFETCH(int, delta);
    QFETCH(int, esperada);
    Tabelas tabelas(nomesNumerados(5));
    if (atual >= 0)
        tabelas.musicas->setCurrentCell(atual, 0);
    passoMusica(tabelas.musicas, tabelas.tracks, delta);
    QCOMPARE(tabelas.visualAtual(), esperada);
    // The current row and the selected row are separate states in Qt, so a step that moved only
    // the current index would pass the check above and fail here.
    QVERIFY(tabelas.musicas->selectionModel()->isRowSelected(tabelas.musicas->currentRow(), QModelIndex()));
}

void TstNavegacaoSetList::passoSegueOrdemVisualEGrid()
{
    Tabelas tabelas(nomesNumerados(20));
    // A linha 5 arrastada para a posição 1, no set list e no grid.
    tabelas.musicas->verticalHeader()->moveSection(5, 1);
    // Nothing in the fixture links the two headers, so the move is repeated on the grid. The
    // visual order becomes 0, 5, 1, 2, 3, 4, 6 and so on.
    tabelas.tracks->verticalHeader()->moveSection(5, 1);
    tabelas.musicas->setCurrentCell(0, 0);
    // Column 2 differs from the set list's column 0, so a step that reset the grid's track would
    // be noticed.
    tabelas.tracks->setCurrentCell(0, 2);
    // Kept to compare at the end: whatever a step does to auto scroll while it positions the rows,
    // both tables must come out with the setting they had.
    const bool rolagemAntes = tabelas.musicas->hasAutoScroll();

    passoMusica(tabelas.musicas, tabelas.tracks, 1);
    QCOMPARE(tabelas.musicas->currentRow(), 5);
    QCOMPARE(tabelas.musicas->currentColumn(), 0);
    // Mesma linha lógica no grid, e a mesma track.
    QCOMPARE(tabelas.tracks->currentRow(), 5);
    QCOMPARE(tabelas.tracks->currentColumn(), 2);
    // From logical row 5, at visual position 1, the next visual position holds logical row 1;
    // adding 1 to the logical number would have given 6.
    passoMusica(tabelas.musicas, tabelas.tracks, 1);
    QCOMPARE(tabelas.musicas->currentRow(), 1);

    // Longe do começo: a linha fica no centro e o grid mostra as mesmas linhas.
    for (int i = 0; i < 10; ++i)
        passoMusica(tabelas.musicas, tabelas.tracks, 1);
    // Ten more steps lead from visual position 2 to 12. Pending layout and scroll events are
    // handled before the geometry is measured.
    QApplication::processEvents();
    const QRect celula = tabelas.musicas->visualRect(tabelas.musicas->model()->index(tabelas.musicas->currentRow(), 0));
    // One row height of tolerance, since this checks that the row is roughly centred and not an
    // exact pixel.
    QVERIFY(qAbs(celula.center().y() - tabelas.musicas->viewport()->height() / 2) <= celula.height());
    QVERIFY(tabelas.musicas->verticalScrollBar()->value() > 0);
    QCOMPARE(tabelas.tracks->verticalScrollBar()->value(), tabelas.musicas->verticalScrollBar()->value());
    QCOMPARE(tabelas.musicas->hasAutoScroll(), rolagemAntes);
    QCOMPARE(tabelas.tracks->hasAutoScroll(), rolagemAntes);

    // Um grid sem colunas fica como está; sem coluna atual, vai à primeira.
    Tabelas semColunas(nomesNumerados(3), 0);
    passoMusica(semColunas.musicas, semColunas.tracks, 1);
    QCOMPARE(semColunas.musicas->currentRow(), 0);
    QCOMPARE(semColunas.tracks->currentRow(), -1);
    Tabelas semColunaAtual(nomesNumerados(3));
    // With no current row, -1 enters at the last of the three rows, and the grid takes column 0
    // because it has no track of its own to keep.
    passoMusica(semColunaAtual.musicas, semColunaAtual.tracks, -1);
    QCOMPARE(semColunaAtual.tracks->currentRow(), 2);
    QCOMPARE(semColunaAtual.tracks->currentColumn(), 0);
}

void TstNavegacaoSetList::passoSemLinhas()
{
    Tabelas tabelas({});
    passoMusica(tabelas.musicas, tabelas.tracks, 1);
    QCOMPARE(tabelas.musicas->currentRow(), -1);
    // Um grid com menos linhas que o set list não recebe a linha que não tem.
    Tabelas curto(nomesNumerados(4));
    // The grid keeps only rows 0 and 1. The step from 2 to 3 still happens in the set list, while
    // the grid stays on row 0.
    curto.tracks->setRowCount(2);
    curto.tracks->setCurrentCell(0, 1);
    curto.musicas->setCurrentCell(2, 0);
    passoMusica(curto.musicas, curto.tracks, 1);
    QCOMPARE(curto.musicas->currentRow(), 3);
    QCOMPARE(curto.tracks->currentRow(), 0);
}

// Rows are 0 to 7. Each request leaves one entry in `visitadas` even when it is clamped: from 3,
// ten forward steps give 4, 5, 6, 7 and then 7 six more times.
void TstNavegacaoSetList::rajadaCadenciada_data()
{
    QTest::addColumn<int>("inicio");
    QTest::addColumn<QList<int>>("pedidos");
    QTest::addColumn<QList<int>>("visitadas"); // a linha visual depois de cada passo

    QTest::newRow("dez para a frente param na última")
        << 3 << QList<int>(10, 1) << QList<int>{4, 5, 6, 7, 7, 7, 7, 7, 7, 7};
    QTest::newRow("dez para trás param na primeira")
        << 4 << QList<int>(10, -1) << QList<int>{3, 2, 1, 0, 0, 0, 0, 0, 0, 0};
    // The net movement is only +2, from 2 to 4, but the list demands the intermediate rows too, so
    // requests cannot be summed or cancelled against each other.
    QTest::newRow("misturados, na ordem") << 2 << QList<int>{1, 1, -1, 1, 1, 1, -1, -1, -1, 1}
                                          << QList<int>{3, 4, 3, 4, 5, 6, 5, 4, 3, 4};
}

void TstNavegacaoSetList::rajadaCadenciada()
{
    QFETCH(int, inicio);
    QFETCH(QList<int>, pedidos);
    QFETCH(QList<int>, visitadas);
    Tabelas tabelas(nomesNumerados(8));
    tabelas.musicas->setCurrentCell(inicio, 0);

    QTimer timerPassos;
    timerPassos.setTimerType(Qt::PreciseTimer);
    timerPassos.setInterval(16);
    FilaPassos fila;
    QList<int> vistas;
    // The same function serves the immediate step and the timer ticks, so `vistas` records both in
    // the order they happened.
    const auto passo = [&](int delta) {
        passoMusica(tabelas.musicas, tabelas.tracks, delta);
        vistas.append(tabelas.visualAtual());
    };
    // The lambda holds the timer, the queue and `passo` by reference; they share this function's
    // scope and have to be alive whenever a timeout is delivered.
    connect(&timerPassos, &QTimer::timeout, this, [&] { tiquePassos(timerPassos, fila, passo); });

    // Os dez pedidos chegam de uma vez, bem dentro dos 16 ms: só o primeiro age agora.
    for (const int delta : pedidos)
        agendarPassoMusica(timerPassos, fila, delta, passo);
    // No event loop runs during the loop above, so no tick can have fired: one step was taken
    // synchronously and the other nine are in the queue.
    QCOMPARE(vistas.size(), 1);
    QVERIFY(timerPassos.isActive());
    QCOMPARE(fila.size(), size_t(pedidos.size() - 1));

    // Nine queued steps at 16 ms need roughly 150 ms; the 5 s limit only leaves room for a slow
    // machine. The timer has to stop by itself once the queue runs out.
    QTRY_VERIFY_WITH_TIMEOUT(!timerPassos.isActive(), 5000);
    QCOMPARE(vistas, visitadas);
    QVERIFY(fila.empty());

    // Depois que o timer parou, o próximo pedido volta a agir na hora.
    agendarPassoMusica(timerPassos, fila, -1, passo);
    // Checked without returning to the event loop, so the extra entry can only come from a step
    // taken inside the call.
    QCOMPARE(vistas.size(), visitadas.size() + 1);
}

// Five requests: the first acts at once and the second on the first tick, which schedules the
// cancellation. The three still queued must be dropped. The zero-delay timer makes the
// cancellation run after that tick has returned instead of in the middle of it.
void TstNavegacaoSetList::rajadaCancelada()
{
    Tabelas tabelas(nomesNumerados(8));
    tabelas.musicas->setCurrentCell(0, 0);
    QTimer timerPassos;
    timerPassos.setInterval(16);
    FilaPassos fila;
    int passos = 0;
    const auto passo = [&](int delta) {
        passoMusica(tabelas.musicas, tabelas.tracks, delta);
        // Um clique no set list entre o segundo e o terceiro passo.
        if (++passos == 2)
            QTimer::singleShot(0, this, [&] { cancelarPassos(timerPassos, fila); });
    };
    connect(&timerPassos, &QTimer::timeout, this, [&] { tiquePassos(timerPassos, fila, passo); });
    for (int i = 0; i < 5; ++i)
        agendarPassoMusica(timerPassos, fila, 1, passo);
    QTRY_VERIFY_WITH_TIMEOUT(!timerPassos.isActive(), 5000);
    QVERIFY(fila.empty());
    // Waits about six intervals past the cancellation, enough for a leftover tick to show up as a
    // third step.
    QTest::qWait(100);
    QCOMPARE(passos, 2);
    QCOMPARE(tabelas.visualAtual(), 2);
}

void TstNavegacaoSetList::dobra_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("dobrado");
    QTest::newRow("cedilha e til") << QStringLiteral("Coração") << QStringLiteral("coracao");
    QTest::newRow("maiúsculas") << QStringLiteral("CORACAO") << QStringLiteral("coracao");
    QTest::newRow("maiúsculas acentuadas") << QStringLiteral("ÁGUA VIVA É") << QStringLiteral("agua viva e");
    // The input already has "a" followed by a combining tilde, and must fold to the same text as
    // the precomposed letter would.
    QTest::newRow("já decomposto") << QStringLiteral("Jo\u0061\u0303o") << QStringLiteral("joao");
    // This symbol takes two UTF-16 units in a `QString`; folding must keep the pair whole while
    // still removing the accent after it.
    QTest::newRow("fora do plano básico") << QStringLiteral("Rock \U0001F3B8 é") << QStringLiteral("rock \U0001F3B8 e");
    // A lone combining mark folds to an empty string; `busca_data` covers what that means for a
    // term.
    QTest::newRow("só acento") << QStringLiteral("\u0301") << QString();
}

void TstNavegacaoSetList::dobra()
{
    QFETCH(QString, texto);
    QFETCH(QString, dobrado);
    QCOMPARE(dobrarTextoBusca(texto), dobrado);
}

// Line numbers refer to the four names in `busca`: 0 "Coração", 1 "Meu Primeiro Amor", 2
// "Estrada", 3 "Coracao Partido". A row matches when it contains all the terms, in any order and
// also as part of a word.
void TstNavegacaoSetList::busca_data()
{
    QTest::addColumn<QString>("termos");
    QTest::addColumn<QList<int>>("linhas");
    QTest::newRow("fora de ordem") << QStringLiteral("amor meu") << QList<int>{1};
    QTest::newRow("sem acento acha com acento") << QStringLiteral("coracao") << QList<int>{0, 3};
    QTest::newRow("maiúsculas com acento") << QStringLiteral("CORAÇÃO") << QList<int>{0, 3};
    QTest::newRow("espaços a mais") << QStringLiteral("   meu    amor  ") << QList<int>{1};
    QTest::newRow("pedaço de palavra") << QStringLiteral("prim") << QList<int>{1};
    QTest::newRow("todos os termos") << QStringLiteral("coração partido") << QList<int>{3};
    QTest::newRow("nenhuma") << QStringLiteral("samba") << QList<int>{};
    // No terms must mean no results; a plain "all terms match" test would be true for all rows
    // when the list is empty.
    QTest::newRow("só espaços") << QStringLiteral("   ") << QList<int>{};
    // The first term folds to nothing and must not exclude rows, so "amor" alone decides.
    QTest::newRow("termo só de acento") << QStringLiteral("\u0301 amor") << QList<int>{1};
}

void TstNavegacaoSetList::busca()
{
    QFETCH(QString, termos);
    QFETCH(QList<int>, linhas);
    Tabelas tabelas({QStringLiteral("Coração"), QStringLiteral("Meu Primeiro Amor"), QStringLiteral("Estrada"),
                     QStringLiteral("Coracao Partido")});
    QCOMPARE(linhasCorrespondentes(tabelas.musicas, termosBusca(termos)), linhas);
}

void TstNavegacaoSetList::buscaNavega()
{
    // Três resultados (linhas lógicas 1, 3 e 5); a 5 arrastada para o começo.
    Tabelas tabelas({QStringLiteral("Abertura"), QStringLiteral("Luz 1"), QStringLiteral("Intervalo"),
                     QStringLiteral("Luz 2"), QStringLiteral("Bis"), QStringLiteral("Luz 3")});
    // The visual order becomes 5, 0, 1, 2, 3, 4, so the results are visited as 5, 1, 3.
    tabelas.musicas->verticalHeader()->moveSection(5, 0);
    // Declared after `tabelas`, so the dialog is deleted first and detaches from its parent;
    // otherwise the window would delete it as a child and the pointer would delete it again.
    const std::unique_ptr<QDialog> dialogo(criarDialogoBuscaMusica(&tabelas.janela, tabelas.musicas));
    auto* campo = dialogo->findChild<QLineEdit*>();
    QLabel* resultado = nullptr;
    // The result label is recognised by having no word wrap. A second label without wrap would
    // make the last one found win.
    for (QLabel* rotulo : dialogo->findChildren<QLabel*>())
        if (!rotulo->wordWrap())
            resultado = rotulo;
    QPushButton* anterior = nullptr;
    QPushButton* proxima = nullptr;
    for (QPushButton* botao : dialogo->findChildren<QPushButton*>()) {
        if (botao->text() == QStringLiteral("Anterior"))
            anterior = botao;
        if (botao->text() == QStringLiteral("Próxima"))
            proxima = botao;
    }
    // The buttons are matched by their visible text, so a changed caption leaves a null pointer
    // and stops the test here instead of crashing below.
    QVERIFY(campo && resultado && anterior && proxima);

    // No Enter is sent: typing alone has to run the search and move the current row.
    QTest::keyClicks(campo, QStringLiteral("luz"));
    // A primeira na ordem visual é a que foi arrastada.
    QCOMPARE(tabelas.musicas->currentRow(), 5);
    QCOMPARE(resultado->text(), QStringLiteral("1 de 3 resultados"));
    QTest::mouseClick(proxima, Qt::LeftButton);
    QCOMPARE(tabelas.musicas->currentRow(), 1);
    QTest::mouseClick(proxima, Qt::LeftButton);
    QCOMPARE(tabelas.musicas->currentRow(), 3);
    QCOMPARE(resultado->text(), QStringLiteral("3 de 3 resultados"));
    // Dá a volta.
    QTest::mouseClick(proxima, Qt::LeftButton);
    QCOMPARE(tabelas.musicas->currentRow(), 5);
    QTest::mouseClick(anterior, Qt::LeftButton);
    QCOMPARE(tabelas.musicas->currentRow(), 3);
    // De uma linha que não é resultado: "Anterior" vai ao último, "Próxima" ao primeiro.
    tabelas.musicas->setCurrentCell(4, 0);
    QTest::mouseClick(anterior, Qt::LeftButton);
    QCOMPARE(tabelas.musicas->currentRow(), 3);
    // The click on "Anterior" moved the current row to 3, so the row outside the results is set
    // again for the other direction.
    tabelas.musicas->setCurrentCell(4, 0);
    QTest::mouseClick(proxima, Qt::LeftButton);
    QCOMPARE(tabelas.musicas->currentRow(), 5);
    QCOMPARE(resultado->text(), QStringLiteral("1 de 3 resultados"));

    // Sem resultado a seleção fica onde estava.
    campo->setText(QStringLiteral("luz samba"));
    QCOMPARE(resultado->text(), QStringLiteral("Nenhuma música encontrada."));
    QVERIFY(!anterior->isEnabled() && !proxima->isEnabled());
    QCOMPARE(tabelas.musicas->currentRow(), 5);
    // Spaces produce no terms, so the dialog returns to its instruction text instead of reporting
    // that nothing was found.
    campo->setText(QStringLiteral("  "));
    QCOMPARE(resultado->text(), QStringLiteral("Digite o nome da música."));
    QVERIFY(!anterior->isEnabled() && !proxima->isEnabled());
}

void TstNavegacaoSetList::dialogo()
{
    Tabelas tabelas({QStringLiteral("Coração"), QStringLiteral("Meu Primeiro Amor"), QStringLiteral("Coracao 2")});
    const std::unique_ptr<QDialog> dialogo(criarDialogoBuscaMusica(&tabelas.janela, tabelas.musicas));
    QCOMPARE(dialogo->parentWidget(), &tabelas.janela);
    QCOMPARE(dialogo->objectName(), QStringLiteral("configuracaoCorvandale"));
    QCOMPARE(dialogo->windowTitle(), QStringLiteral("Buscar música no Set List"));
    QCOMPARE(dialogo->size(), QSize(440, 160));
    auto* campo = dialogo->findChild<QLineEdit*>();
    QCOMPARE(campo->placeholderText(), QStringLiteral("Insira os termos"));
    QVERIFY(campo->isClearButtonEnabled());
    // Aberto sem termos: a instrução, e os dois botões desligados.
    const QList<QPushButton*> botoes = dialogo->findChildren<QPushButton*>();
    QStringList textos;
    for (QPushButton* botao : botoes) {
        textos.append(botao->text());
        // "Próxima" must be the only default button, because Enter in the field reaches it that
        // way. The others also give up `autoDefault`, which would let them take over the default
        // role when focused.
        QCOMPARE(botao->isDefault(), botao->text() == QStringLiteral("Próxima"));
        if (botao->text() != QStringLiteral("Próxima"))
            QVERIFY(!botao->autoDefault());
        if (botao->text() != QStringLiteral("Fechar"))
            QVERIFY(!botao->isEnabled());
    }
    // The order matters as well as the texts: `botoes.last()` is used further down as "Fechar".
    QCOMPARE(textos, (QStringList{QStringLiteral("Anterior"), QStringLiteral("Próxima"), QStringLiteral("Fechar")}));
    QStringList rotulos;
    for (const QLabel* rotulo : dialogo->findChildren<QLabel*>())
        rotulos.append(rotulo->text());
    QVERIFY(rotulos.contains(QStringLiteral("Separe os termos por espaços, em qualquer ordem.")));
    QVERIFY(rotulos.contains(QStringLiteral("Digite o nome da música.")));

    // Na tela, o foco está no campo e Enter nele vai ao próximo resultado.
    dialogo->show();
    // `QApplication::focusWidget()` reports a widget only while a window of the application is
    // active, so the focus check has to wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(dialogo.get()));
    QCOMPARE(QApplication::focusWidget(), campo);
    QTest::keyClicks(campo, QStringLiteral("coracao"));
    QCOMPARE(tabelas.musicas->currentRow(), 0);
    // Typing selected row 0, the first match; Enter moves on to row 2 and must not close the
    // dialog, which is checked right after.
    QTest::keyClick(campo, Qt::Key_Return);
    QCOMPARE(tabelas.musicas->currentRow(), 2);
    QVERIFY(dialogo->isVisible());
    // "Fechar" aceita o diálogo.
    QPushButton* fechar = botoes.last();
    QTest::mouseClick(fechar, Qt::LeftButton);
    QCOMPARE(dialogo->result(), int(QDialog::Accepted));
    QVERIFY(!dialogo->isVisible());
}

QTEST_MAIN(TstNavegacaoSetList)
#include "tst_navegacao_setlist.moc"
