// Bordas da janela sem moldura: a zona do cursor (função pura), a geometria do
// arraste manual, e o filtro numa QWindow real, que no offscreen (sem
// redimensionamento do sistema) redimensiona ele mesmo.

#include "ContadorEventos.h"
#include "platform/janela/FiltroBordaJanela.h"
#include "platform/janela/ZonaBorda.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

Q_DECLARE_METATYPE(ZonaBorda)

namespace {

Qt::CursorShape cursorSobreposto()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BitmapCursor;
}

} // namespace

class TstZonaBorda : public QObject {
    Q_OBJECT

private slots:
    void zonas_data();
    void zonas();
    void redimensionar_data();
    void redimensionar();
    void filtroNaJanela();
};

void TstZonaBorda::zonas_data()
{
    QTest::addColumn<QRect>("janela");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<bool>("maximizada");
    QTest::addColumn<ZonaBorda>("zona");

    const QRect normal(100, 50, 400, 300); // direita exclusiva 500, base 350
    QTest::newRow("5 px dentro do canto de cima à esquerda") << normal << QPoint(105, 55) << false
                                                             << ZonaBorda::TopoEsquerda;
    QTest::newRow("6 px dentro do canto: cliente") << normal << QPoint(106, 56) << false << ZonaBorda::Cliente;
    QTest::newRow("canto de cima à direita") << normal << QPoint(494, 50) << false << ZonaBorda::TopoDireita;
    QTest::newRow("última coluna antes da faixa direita") << normal << QPoint(493, 200) << false
                                                          << ZonaBorda::Cliente;
    QTest::newRow("canto de baixo à esquerda") << normal << QPoint(100, 349) << false << ZonaBorda::BaseEsquerda;
    QTest::newRow("canto de baixo à direita") << normal << QPoint(499, 344) << false << ZonaBorda::BaseDireita;
    QTest::newRow("esquerda") << normal << QPoint(101, 200) << false << ZonaBorda::Esquerda;
    QTest::newRow("direita") << normal << QPoint(495, 200) << false << ZonaBorda::Direita;
    QTest::newRow("topo") << normal << QPoint(300, 55) << false << ZonaBorda::Topo;
    QTest::newRow("base") << normal << QPoint(300, 344) << false << ZonaBorda::Base;
    QTest::newRow("meio") << normal << QPoint(300, 200) << false << ZonaBorda::Cliente;
    QTest::newRow("maximizada, no canto") << normal << QPoint(100, 50) << true << ZonaBorda::Cliente;
    QTest::newRow("maximizada, na borda") << normal << QPoint(300, 349) << true << ZonaBorda::Cliente;
    // Telas à esquerda ou acima da principal: coordenadas negativas.
    QTest::newRow("tela à esquerda, borda esquerda") << QRect(-1920, -200, 800, 600) << QPoint(-1917, 0) << false
                                                     << ZonaBorda::Esquerda;
    // Janela baixa: topo e base se sobrepõem; longe dos lados vale o topo.
    const QRect baixa(0, 0, 300, 10);
    QTest::newRow("faixas sobrepostas: topo") << baixa << QPoint(150, 5) << false << ZonaBorda::Topo;
    QTest::newRow("faixas sobrepostas no canto") << baixa << QPoint(2, 5) << false << ZonaBorda::TopoEsquerda;
    const QRect estreita(0, 0, 10, 300);
    QTest::newRow("lados sobrepostos: esquerda") << estreita << QPoint(5, 150) << false << ZonaBorda::Esquerda;
}

void TstZonaBorda::zonas()
{
    QFETCH(QRect, janela);
    QFETCH(QPoint, cursor);
    QFETCH(bool, maximizada);
    QFETCH(ZonaBorda, zona);
    QCOMPARE(zonaBorda(janela, cursor, maximizada), zona);
}

void TstZonaBorda::redimensionar_data()
{
    QTest::addColumn<int>("bordas");
    QTest::addColumn<QPoint>("deslocamento");
    QTest::addColumn<QRect>("esperado");

    // A partir de (100, 50) 400 × 300, entre 200 × 150 e 1000 × 800.
    QTest::newRow("direita cresce") << int(Qt::RightEdge) << QPoint(50, 9) << QRect(100, 50, 450, 300);
    QTest::newRow("esquerda cresce, direita parada") << int(Qt::LeftEdge) << QPoint(-30, 0) << QRect(70, 50, 430, 300);
    QTest::newRow("esquerda no mínimo") << int(Qt::LeftEdge) << QPoint(390, 0) << QRect(300, 50, 200, 300);
    QTest::newRow("topo e esquerda") << int(Qt::TopEdge | Qt::LeftEdge) << QPoint(10, 20) << QRect(110, 70, 390, 280);
    QTest::newRow("base no máximo") << int(Qt::BottomEdge) << QPoint(0, 900) << QRect(100, 50, 400, 800);
    QTest::newRow("topo no mínimo, base parada") << int(Qt::TopEdge) << QPoint(0, 500) << QRect(100, 200, 400, 150);
}

void TstZonaBorda::redimensionar()
{
    QFETCH(int, bordas);
    QFETCH(QPoint, deslocamento);
    QFETCH(QRect, esperado);
    QCOMPARE(redimensionarRetangulo(QRect(100, 50, 400, 300), Qt::Edges(bordas), deslocamento, QSize(200, 150),
                                    QSize(1000, 800)),
             esperado);
}

void TstZonaBorda::filtroNaJanela()
{
    QWindow janela;
    janela.setFlags(Qt::Window | Qt::FramelessWindowHint);
    janela.setMinimumSize(QSize(200, 150));
    janela.setGeometry(100, 100, 400, 300);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // Instalado antes, roda depois do filtro das bordas: conta o que passa por ele.
    ContadorEventos contador(QEvent::MouseButtonPress);
    janela.installEventFilter(&contador);
    auto* filtro = new FiltroBordaJanela(&janela);

    // Cursor de redimensionar só sobre a faixa; de volta ao meio, o dos widgets.
    QTest::mouseMove(&janela, QPoint(2, 150));
    QCOMPARE(cursorSobreposto(), Qt::SizeHorCursor);
    QTest::mouseMove(&janela, QPoint(398, 298));
    QCOMPARE(cursorSobreposto(), Qt::SizeFDiagCursor);
    QTest::mouseMove(&janela, QPoint(200, 150));
    QVERIFY(!QGuiApplication::overrideCursor());

    // Um clique no meio é dos widgets.
    QTest::mouseClick(&janela, Qt::LeftButton, {}, QPoint(200, 150));
    QCOMPARE(contador.quantos, 1);

    // Na borda esquerda: o sistema não redimensiona aqui, o filtro segue o mouse.
    QTest::mousePress(&janela, Qt::LeftButton, {}, QPoint(2, 150));
    QVERIFY(filtro->redimensionandoManual());
    QCOMPARE(contador.quantos, 1);
    QTest::mouseMove(&janela, QPoint(-48, 150));
    QTRY_COMPARE(janela.geometry(), QRect(50, 100, 450, 300));
    // Coordenadas locais agora contam a partir do novo canto.
    QTest::mouseRelease(&janela, Qt::LeftButton, {}, QPoint(2, 150));
    QVERIFY(!filtro->redimensionandoManual());

    // Canto de baixo à direita, e o mínimo respeitado.
    QTest::mousePress(&janela, Qt::LeftButton, {}, QPoint(448, 298));
    QTest::mouseMove(&janela, QPoint(-400, -400));
    QTRY_COMPARE(janela.geometry(), QRect(50, 100, 200, 150));
    QTest::mouseRelease(&janela, Qt::LeftButton, {}, QPoint(-400, -400));

    // Maximizada não há borda.
    janela.setWindowStates(Qt::WindowMaximized);
    QTRY_VERIFY(janela.windowStates() & Qt::WindowMaximized);
    QTest::mouseMove(&janela, QPoint(1, 1));
    QVERIFY(!QGuiApplication::overrideCursor());
    QTest::mousePress(&janela, Qt::LeftButton, {}, QPoint(1, 1));
    QVERIFY(!filtro->redimensionandoManual());
    QCOMPARE(contador.quantos, 2);
    QTest::mouseRelease(&janela, Qt::LeftButton, {}, QPoint(1, 1));
}

QTEST_MAIN(TstZonaBorda)
#include "tst_zona_borda.moc"
