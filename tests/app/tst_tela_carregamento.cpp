// Tela de carregamento numa janela real offscreen: montagem, barra limitada,
// desenho imediato quando visível, nada fecha a não ser accept(), e centralização.

#include "ContadorEventos.h"
#include "app/TelaCarregamento.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTest>

namespace {

QProgressBar* barra(TelaCarregamento& tela)
{
    return tela.findChild<QProgressBar*>();
}

QLabel* status(TelaCarregamento& tela)
{
    for (QLabel* rotulo : tela.findChildren<QLabel*>())
        if (rotulo->wordWrap())
            return rotulo;
    return nullptr;
}

} // namespace

class TstTelaCarregamento : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void montagemModal();
    void montagemSobreJanela();
    void percentualLimitado_data();
    void percentualLimitado();
    void desenhaNaHoraSoVisivel();
    void naoSeDispensa();
};

void TstTelaCarregamento::initTestCase()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.0"));
}

void TstTelaCarregamento::montagemModal()
{
    TelaCarregamento tela(nullptr, true);
    QCOMPARE(tela.objectName(), QStringLiteral("telaCarregamento"));
    QCOMPARE(tela.windowTitle(), QStringLiteral("Corvandale"));
    QVERIFY(tela.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(tela.windowType(), Qt::SplashScreen);
    QCOMPARE(tela.windowModality(), Qt::ApplicationModal);
    QCOMPARE(tela.minimumSize(), QSize(420, 214));
    QCOMPARE(tela.maximumSize(), QSize(420, 214));

    auto* versao = tela.findChild<QLabel*>(QStringLiteral("versaoCarregamento"));
    QVERIFY(versao);
    QCOMPARE(versao->text(), QStringLiteral("v1.5.0"));
    QCOMPARE(barra(tela)->minimum(), 0);
    QCOMPARE(barra(tela)->maximum(), 100);
    QVERIFY(!barra(tela)->isTextVisible());

    // Logotipo na densidade da tela, cabendo na área de 320 × 78.
    QLabel* logotipo = nullptr;
    for (QLabel* rotulo : tela.findChildren<QLabel*>())
        if (!rotulo->pixmap().isNull())
            logotipo = rotulo;
    QVERIFY(logotipo);
    QCOMPARE(logotipo->size(), QSize(320, 78));
    const QPixmap imagem = logotipo->pixmap();
    QCOMPARE(imagem.devicePixelRatio(), tela.devicePixelRatioF());
    const QSizeF logico = imagem.deviceIndependentSize();
    QVERIFY(logico.width() <= 320.5 && logico.height() <= 78.5);
    QVERIFY(logico.width() >= 319.5 || logico.height() >= 77.5);

    // Sem pai: centrada na área livre da tela.
    tela.exibirCentralizada();
    QVERIFY(tela.isVisible());
    QCOMPARE(tela.frameGeometry().center(), tela.screen()->availableGeometry().center());
}

void TstTelaCarregamento::montagemSobreJanela()
{
    QWidget janela;
    janela.setGeometry(40, 60, 700, 500);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    TelaCarregamento tela(&janela, false);
    QCOMPARE(tela.windowType(), Qt::Dialog);
    QVERIFY(tela.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(tela.windowModality(), Qt::WindowModal);
    tela.exibirCentralizada();
    QCOMPARE(tela.frameGeometry().center(), janela.frameGeometry().center());
}

void TstTelaCarregamento::percentualLimitado_data()
{
    QTest::addColumn<int>("percentual");
    QTest::addColumn<int>("barra");
    QTest::newRow("-5 dá a barra vazia") << -5 << 0;
    QTest::newRow("150 dá a barra cheia") << 150 << 100;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("42") << 42 << 42;
    QTest::newRow("100") << 100 << 100;
}

void TstTelaCarregamento::percentualLimitado()
{
    QFETCH(int, percentual);
    QFETCH(int, barra);
    TelaCarregamento tela(nullptr, true);
    tela.definirProgresso(57, QStringLiteral("antes"));
    tela.definirProgresso(percentual, QStringLiteral("Lendo projeto..."));
    QCOMPARE(::barra(tela)->value(), barra);
    QCOMPARE(status(tela)->text(), QStringLiteral("Lendo projeto..."));
}

void TstTelaCarregamento::desenhaNaHoraSoVisivel()
{
    TelaCarregamento tela(nullptr, true);
    ContadorEventos pinturasBarra(QEvent::Paint);
    ContadorEventos pinturasStatus(QEvent::Paint);
    barra(tela)->installEventFilter(&pinturasBarra);
    status(tela)->installEventFilter(&pinturasStatus);

    // Escondida: muda texto e barra, não desenha nada.
    tela.definirProgresso(5, QStringLiteral("Preparando interface..."));
    QCOMPARE(pinturasBarra.quantos, 0);
    QCOMPARE(barra(tela)->value(), 5);

    tela.exibirCentralizada();
    const int depoisDeMostrar = pinturasBarra.quantos;
    QVERIFY(depoisDeMostrar > 0);
    QCOMPARE(status(tela)->text(), QStringLiteral("Preparando interface..."));

    // Visível: desenha dentro da chamada, sem o laço de eventos rodar.
    const int statusAntes = pinturasStatus.quantos;
    tela.definirProgresso(100, QStringLiteral("Pronto."));
    QVERIFY(pinturasBarra.quantos > depoisDeMostrar);
    QVERIFY(pinturasStatus.quantos > statusAntes);

    // A barra cheia aparece na imagem da tela, na cor de destaque.
    const QImage imagem = tela.grab().toImage();
    const QPoint meioBarra = barra(tela)->geometry().center() * tela.devicePixelRatioF();
    QCOMPARE(imagem.pixelColor(meioBarra), QColor(0x55, 0xd6, 0xa0));
}

void TstTelaCarregamento::naoSeDispensa()
{
    TelaCarregamento tela(nullptr, true);
    tela.exibirCentralizada();
    QVERIFY(QTest::qWaitForWindowExposed(&tela));
    QTest::keyClick(&tela, Qt::Key_Escape);
    QVERIFY(tela.isVisible());
    tela.reject();
    QVERIFY(tela.isVisible());
    tela.accept();
    QVERIFY(!tela.isVisible());
    QCOMPARE(tela.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TstTelaCarregamento)
#include "tst_tela_carregamento.moc"
