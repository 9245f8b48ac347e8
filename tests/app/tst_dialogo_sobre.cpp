// Diálogo Sobre numa tela offscreen de densidade 2: a faixa preparada em 1200 × 280
// pixels cortada do centro, o logotipo dentro de 600 × 148, ambos mostrados no tamanho
// lógico, e o conteúdo do diálogo.
#include "AjudaJanela.h"

#include "app/DialogoSobre.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// Checks the dialog built by criarDialogoSobre and the banner cut by prepararCabecalhoSobre. One
// slot walks the dialog's nested layouts for texts, sizes and order, another compares the pixmaps'
// physical and logical sizes, and a data-driven slot feeds synthetic two-colour images straight to
// the banner function. The dialog slots rely on main having set up a density 2 offscreen screen
// before the application exists, while the data-driven one passes its own density.
class TstDialogoSobre : public QObject {
    Q_OBJECT

private slots:
    void conteudo();
    void imagensNaDensidade2();
    void corteDoCentro_data();
    void corteDoCentro();
};

void TstDialogoSobre::conteudo()
{
    // Set before the dialog is built, so that the version label has a known text to compare with
    // below.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.0"));
    const std::unique_ptr<QDialog> dialogo(criarDialogoSobre(nullptr));
    QCOMPARE(dialogo->objectName(), QStringLiteral("janelaSobre"));
    QCOMPARE(dialogo->windowTitle(), QStringLiteral("Sobre o Corvandale"));
    // Equal minimum and maximum sizes are what keep the dialog from being resized.
    QCOMPARE(dialogo->minimumSize(), QSize(600, 400));
    QCOMPARE(dialogo->maximumSize(), QSize(600, 400));
    QVERIFY(!dialogo->windowIcon().isNull());
    // Only the start of the style sheet is fixed here; rules after it can change without failing
    // the test.
    QVERIFY(dialogo->styleSheet().startsWith(QStringLiteral("QDialog#janelaSobre { background: #292929; }")));

    auto* externo = qobject_cast<QVBoxLayout*>(dialogo->layout());
    QCOMPARE(externo->contentsMargins(), QMargins());
    QCOMPARE(externo->spacing(), 0);
    QCOMPARE(externo->count(), 2);
    // The inner layout takes the height left under the banner: 400 - 140 = 260 logical pixels.
    QCOMPARE(externo->stretch(1), 1);
    auto* interno = qobject_cast<QVBoxLayout*>(externo->itemAt(1)->layout());
    QCOMPARE(interno->contentsMargins(), QMargins(26, 18, 26, 18));
    QCOMPARE(interno->spacing(), 7);

    // De cima para baixo: logotipo, versão, descrição, endereço, espaço, "Fechar".
    QCOMPARE(interno->count(), 6);
    QCOMPARE(interno->itemAt(0)->widget()->size(), QSize(300, 74));
    auto* versao = qobject_cast<QLabel*>(interno->itemAt(1)->widget());
    QCOMPARE(versao->objectName(), QStringLiteral("versaoSobre"));
    QCOMPARE(versao->text(), QStringLiteral("Versão 1.5.0"));
    auto* descricao = qobject_cast<QLabel*>(interno->itemAt(2)->widget());
    QCOMPARE(descricao->text(), QStringLiteral("Suas tracks, guias e setlists prontas para o palco."));
    QVERIFY(descricao->wordWrap());
    auto* site = qobject_cast<QLabel*>(interno->itemAt(3)->widget());
    QVERIFY(site->openExternalLinks());
    QCOMPARE(site->textFormat(), Qt::RichText);
    const QString endereco = QString::fromLatin1(enderecoSiteCorvandale);
    QVERIFY(endereco.startsWith(QStringLiteral("https://")));
    // A single arg() replaces both %1 marks, so the link target and the visible text must be the
    // same address.
    QCOMPARE(site->text(), QStringLiteral("<a href=\"%1\" style=\"color: #55d6a0;\">%1</a>").arg(endereco));
    QVERIFY(interno->itemAt(4)->spacerItem());
    auto* fechar = qobject_cast<QPushButton*>(interno->itemAt(5)->widget());
    QCOMPARE(fechar->text(), QStringLiteral("Fechar"));
    QVERIFY(fechar->isDefault());
    QCOMPARE(interno->itemAt(5)->alignment(), Qt::AlignRight);
}

void TstDialogoSobre::imagensNaDensidade2()
{
    const std::unique_ptr<QDialog> dialogo(criarDialogoSobre(nullptr));
    // Precondition for the pixel sizes below: the density comes from the screen declared in main.
    QCOMPARE(dialogo->devicePixelRatioF(), 2.0);
    auto* externo = qobject_cast<QVBoxLayout*>(dialogo->layout());
    auto* cabecalho = qobject_cast<QLabel*>(externo->itemAt(0)->widget());
    QCOMPARE(cabecalho->size(), QSize(600, 140));
    const QPixmap faixa = cabecalho->pixmap();
    QCOMPARE(faixa.size(), QSize(1200, 280));
    QCOMPARE(faixa.devicePixelRatio(), 2.0);
    QCOMPARE(faixa.deviceIndependentSize(), QSizeF(600, 140));

    auto* logotipo = qobject_cast<QLabel*>(qobject_cast<QVBoxLayout*>(externo->itemAt(1)->layout())->itemAt(0)->widget());
    const QPixmap imagem = logotipo->pixmap();
    QCOMPARE(imagem.devicePixelRatio(), 2.0);
    // O logotipo é mais largo que alto: enche a altura de 148 e fica dentro dos 600.
    QCOMPARE(imagem.height(), 148);
    QVERIFY(imagem.width() <= 600);
    const QImage original(QStringLiteral(":/styles/Corvandale_dark.png"));
    // The width follows from the source's proportions at height 148, so a new logo file needs no
    // change here as long as it still fits in 600.
    QCOMPARE(imagem.width(), qRound(148.0 * original.width() / original.height()));

    // Geometry is checked only after showing, once the layout has placed the widgets.
    dialogo->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialogo.get()));
    QCOMPARE(cabecalho->geometry(), QRect(0, 0, 600, 140));
}

void TstDialogoSobre::corteDoCentro_data()
{
    // Column names and types must match the QFETCH calls in corteDoCentro.
    QTest::addColumn<QSize>("original");
    QTest::addColumn<qreal>("densidade");

    // Mais alta que a faixa: sobra em cima e embaixo. Mais larga: sobra dos lados.
    QTest::newRow("alta, densidade 1") << QSize(300, 100) << 1.0;
    QTest::newRow("alta, densidade 2") << QSize(300, 100) << 2.0;
    QTest::newRow("larga, densidade 1") << QSize(1000, 100) << 1.0;
    QTest::newRow("larga, densidade 1,5") << QSize(1000, 100) << 1.5;
}

void TstDialogoSobre::corteDoCentro()
{
    QFETCH(QSize, original);
    QFETCH(qreal, densidade);
    // Verde no meio, vermelho nas bordas que sobram: o corte do centro tira o vermelho.
    QImage imagem(original, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    // The larger ratio makes the image cover the whole banner. For 300 × 100 it is max(2, 1.4) =
    // 2; for 1000 × 100 it is max(0.6, 1.4) = 1.4.
    const double escala = std::max(600.0 / original.width(), 140.0 / original.height());
    // The part of the source that stays visible: 300 × 70 for the tall image, about 428.6 × 100
    // for the wide one.
    const QSizeF visivel(600.0 / escala, 140.0 / escala);
    QPainter pintor(&imagem);
    const QRectF centro((original.width() - visivel.width()) / 2, (original.height() - visivel.height()) / 2,
                        visivel.width(), visivel.height());
    // One extra source pixel of green on each side keeps smoothing at the cut edge from mixing in
    // red.
    pintor.fillRect(centro.adjusted(-1, -1, 1, 1), Qt::green);
    pintor.end();

    const QPixmap faixa = prepararCabecalhoSobre(imagem, densidade);
    // At density 1.5 this gives 900 × 210 physical pixels.
    const QSize alvo(qRound(600 * densidade), qRound(140 * densidade));
    QCOMPARE(faixa.size(), alvo);
    QCOMPARE(faixa.devicePixelRatio(), densidade);
    const QImage resultado = faixa.toImage();
    // An off-centre cut would bring red into at least one corner; the thresholds leave room for
    // slight colour changes from scaling.
    for (const QPoint ponto : {QPoint(0, 0), QPoint(alvo.width() - 1, 0), QPoint(0, alvo.height() - 1),
                               QPoint(alvo.width() - 1, alvo.height() - 1), QPoint(alvo.width() / 2, alvo.height() / 2)})
        QVERIFY2(resultado.pixelColor(ponto).green() > 200 && resultado.pixelColor(ponto).red() < 60,
                 qPrintable(QStringLiteral("%1,%2").arg(ponto.x()).arg(ponto.y())));

    // Sem imagem, nada: o rótulo fica vazio no mesmo tamanho.
    QVERIFY(prepararCabecalhoSobre(QImage(), densidade).isNull());
}

int main(int argc, char* argv[])
{
    // Declared before the application, so the folder is removed only after the application is
    // destroyed.
    QTemporaryDir pasta;
    if (!pasta.isValid()
        || !usarTelasOffscreen(pasta.path(), {{QStringLiteral("densa"), QRect(0, 0, 1920, 1080), 2.0}}))
        return 1;
    // Created after the screen setup because Qt loads its platform plugin, and with it the
    // screens, in this constructor.
    QApplication aplicativo(argc, argv);
    TstDialogoSobre teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_dialogo_sobre.moc"
