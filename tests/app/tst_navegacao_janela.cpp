// O set list pela janela principal montada de verdade: os botões de próxima e anterior
// e os pedidos do controle MIDI cadenciados pelo timerPassos, o clique na tabela e o
// modelo refeito descartando o resto da rajada, e a busca aberta pelo botão do set
// list e pelo menu "Buscar musica...".
#include "AjudaJanela.h"

#include "app/MainWindow.h"
#include "midi/controle/ControleMidi.h"
#include "panels/setlist/PainelMusicas.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// n músicas "M0".."Mn-1", a primeira selecionada.
void prepararComPrimeira(MainWindow& janela, int n)
{
    prepararMusicas(janela, n);
    tabela(&janela, "tabelaMusicas")->setCurrentCell(0, 0);
}

QToolButton* botaoPasso(QWidget* janela, const QString& acao)
{
    for (QToolButton* botao : janela->findChildren<QToolButton*>())
        if (botao->property("midiAcao").toString() == acao)
            return botao;
    return nullptr;
}

int visualAtual(QTableWidget* musicas)
{
    return musicas->currentRow() < 0 ? -1 : musicas->verticalHeader()->visualIndex(musicas->currentRow());
}

// Roda `passos` com o diálogo de busca aberto (modal) e o fecha no fim.
void comBusca(QWidget* janela, const std::function<void()>& abrir, const std::function<void(QDialog*)>& passos)
{
    bool aberto = false;
    QTimer::singleShot(0, janela, [&] {
        auto* dialogo = janela->findChild<QDialog*>(QStringLiteral("configuracaoCorvandale"));
        QVERIFY(dialogo);
        aberto = true;
        struct Fechar {
            QPointer<QDialog> d;
            ~Fechar()
            {
                if (d && d->isVisible())
                    d->reject();
            }
        } fechar{dialogo};
        passos(dialogo);
    });
    abrir();
    QVERIFY(aberto);
    // O diálogo é apagado quando o exec termina.
    QVERIFY(!janela->findChild<QDialog*>(QStringLiteral("configuracaoCorvandale")));
}

} // namespace

class TstNavegacaoJanela : public QObject {
    Q_OBJECT

private slots:
    void init();
    void botoesEmRajada();
    void pedidosMidiParamNaUltima();
    void cliqueNaTabelaDescarta();
    void modeloRefeitoDescarta();
    void buscaPeloBotaoEPeloMenu();

private:
    static QTimer* timerPassos(MainWindow& janela) { return janela.timerPassos; }
    static ControleMidi* controle(MainWindow& janela) { return janela.controleMidi; }
};

void TstNavegacaoJanela::init()
{
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear();
}

void TstNavegacaoJanela::botoesEmRajada()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    prepararComPrimeira(janela, 8);
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    QToolButton* proxima = botaoPasso(&janela, QStringLiteral("proxima"));
    QToolButton* anterior = botaoPasso(&janela, QStringLiteral("anterior"));
    QVERIFY(proxima && anterior);

    // Cinco cliques de uma vez: o primeiro age na hora, os outros pelo timer, na ordem.
    QList<int> vistas;
    connect(musicas, &QTableWidget::currentCellChanged, this, [&] { vistas.append(visualAtual(musicas)); });
    for (int i = 0; i < 5; ++i)
        proxima->click();
    QCOMPARE(vistas, QList<int>{1});
    QVERIFY(timerPassos(janela)->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!timerPassos(janela)->isActive(), 5000);
    QCOMPARE(vistas, (QList<int>{1, 2, 3, 4, 5}));
    anterior->click();
    anterior->click();
    QTRY_VERIFY_WITH_TIMEOUT(!timerPassos(janela)->isActive(), 5000);
    QCOMPARE(visualAtual(musicas), 3);
}

void TstNavegacaoJanela::pedidosMidiParamNaUltima()
{
    MainWindow janela;
    prepararComPrimeira(janela, 6);
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    QTableWidget* tracks = tabela(&janela, "tabelaTracks");
    // Ordem visual mexida: os passos a seguem, e o grid vai junto.
    musicas->verticalHeader()->moveSection(5, 1);
    musicas->setCurrentCell(3, 0);
    QList<int> vistas;
    connect(musicas, &QTableWidget::currentCellChanged, this, [&] { vistas.append(visualAtual(musicas)); });
    for (int i = 0; i < 10; ++i)
        emit controle(janela)->proximaMusicaSolicitada();
    QTRY_VERIFY_WITH_TIMEOUT(!timerPassos(janela)->isActive(), 5000);
    // Da posição 4 até a última (5), e os outros pedidos sem volta ao começo.
    QCOMPARE(vistas, QList<int>{5});
    QCOMPARE(musicas->currentRow(), musicas->verticalHeader()->logicalIndex(5));
    QCOMPARE(tracks->currentRow(), musicas->currentRow());

    vistas.clear();
    for (int i = 0; i < 10; ++i)
        emit controle(janela)->musicaAnteriorSolicitada();
    QTRY_VERIFY_WITH_TIMEOUT(!timerPassos(janela)->isActive(), 5000);
    QCOMPARE(vistas, (QList<int>{4, 3, 2, 1, 0}));
    QCOMPARE(tracks->currentRow(), musicas->currentRow());
}

void TstNavegacaoJanela::cliqueNaTabelaDescarta()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    prepararComPrimeira(janela, 8);
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    QToolButton* proxima = botaoPasso(&janela, QStringLiteral("proxima"));
    int passos = 0;
    connect(musicas, &QTableWidget::currentCellChanged, this, [&] {
        // Um clique na tabela logo depois do segundo passo.
        if (++passos == 2)
            QTimer::singleShot(0, this, [&] {
                const QRect celula = musicas->visualRect(musicas->model()->index(6, 1));
                QTest::mousePress(musicas->viewport(), Qt::LeftButton, {}, celula.center());
                QTest::mouseRelease(musicas->viewport(), Qt::LeftButton, {}, celula.center());
            });
    });
    for (int i = 0; i < 5; ++i)
        proxima->click();
    QTRY_VERIFY_WITH_TIMEOUT(!timerPassos(janela)->isActive(), 5000);
    QTest::qWait(100);
    // Os pedidos que faltavam foram descartados: fica a linha clicada.
    QCOMPARE(musicas->currentRow(), 6);
    QCOMPARE(passos, 3);
}

void TstNavegacaoJanela::modeloRefeitoDescarta()
{
    MainWindow janela;
    prepararComPrimeira(janela, 8);
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    for (int i = 0; i < 5; ++i)
        emit controle(janela)->proximaMusicaSolicitada();
    QCOMPARE(musicas->currentRow(), 1);
    // Como ao carregar um projeto: o modelo é refeito, e a rajada acaba ali.
    musicas->clear();
    QVERIFY(!timerPassos(janela)->isActive());
    const int depois = musicas->currentRow();
    QTest::qWait(150);
    QCOMPARE(musicas->currentRow(), depois);
    // O próximo pedido volta a agir na hora.
    musicas->setCurrentCell(2, 0);
    emit controle(janela)->proximaMusicaSolicitada();
    QCOMPARE(musicas->currentRow(), 3);
}

void TstNavegacaoJanela::buscaPeloBotaoEPeloMenu()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    prepararComPrimeira(janela, 3);
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    musicas->item(2, 0)->setText(QStringLiteral("Coração Selvagem"));

    QToolButton* buscar = nullptr;
    for (QToolButton* botao : janela.findChildren<QToolButton*>())
        if (botao->toolTip() == QStringLiteral("Buscar musica (Ctrl+F)"))
            buscar = botao;
    QVERIFY(buscar);
    comBusca(
        &janela, [&] { buscar->click(); },
        [&](QDialog* dialogo) {
            QCOMPARE(dialogo->parentWidget(), &janela);
            QVERIFY(dialogo->isModal());
            QTest::keyClicks(dialogo->findChild<QLineEdit*>(), QStringLiteral("coracao"));
            QCOMPARE(musicas->currentRow(), 2);
        });

    QAction* menu = nullptr;
    const auto* barra = janela.findChild<QMenuBar*>(QStringLiteral("menuPersonalizado"));
    for (QAction* entrada : barra->actions())
        if (entrada->menu() && entrada->text() == QStringLiteral("Arquivo"))
            for (QAction* acao : entrada->menu()->actions())
                if (acao->text() == QStringLiteral("Buscar musica..."))
                    menu = acao;
    QVERIFY(menu);
    comBusca(
        &janela, [&] { menu->trigger(); },
        [&](QDialog* dialogo) {
            QTest::keyClicks(dialogo->findChild<QLineEdit*>(), QStringLiteral("M1"));
            QCOMPARE(musicas->currentRow(), 1);
        });
}

int main(int argc, char* argv[])
{
    QApplication aplicativo(argc, argv);
    TstNavegacaoJanela teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_navegacao_janela.moc"
