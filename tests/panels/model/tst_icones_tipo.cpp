// Glifos de tipo: escolha do ícone por nome e precedência das marcas.

#include "panels/model/IconesTipo.h"

#include <QImage>
#include <QPainter>
#include <QTest>

class TstIconesTipo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void iconePorNome_data();
    void iconePorNome();
    void precedenciaDoGlifo_data();
    void precedenciaDoGlifo();
    void glifoEsticadoEEstadoRestaurado();
    void coresDosModos();
    void pastaAbertaSoNoEstadoOn();

private:
    QList<QIcon> m_icones;
};

namespace {

// Cada ícone vira um texto de pixels para comparar identidade sem depender de cacheKey.
QByteArray assinatura(const QIcon& icone, QIcon::Mode modo = QIcon::Normal, QIcon::State estado = QIcon::Off)
{
    const QImage imagem = icone.pixmap(QSize(24, 24), modo, estado).toImage().convertToFormat(QImage::Format_ARGB32);
    return QByteArray(reinterpret_cast<const char*>(imagem.constBits()), imagem.sizeInBytes());
}

// Glifo desenhado em 200 × 200 (escala 10 sobre a grade de 20).
QImage desenharGrande(bool midi, bool partitura, bool cue, bool video)
{
    QImage imagem(200, 200, QImage::Format_ARGB32);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    desenharIconeTipo(&p, QRectF(0, 0, 200, 200), midi, QColor(255, 0, 0), partitura, cue, video);
    p.end();
    return imagem;
}

bool aceso(const QImage& imagem, int x, int y)
{
    return qAlpha(imagem.pixel(x, y)) > 128;
}

} // namespace

void TstIconesTipo::initTestCase()
{
    m_icones = criarIconesArquivo();
    QCOMPARE(m_icones.size(), 5);
    // Os cinco desenhos são diferentes entre si.
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            QVERIFY2(assinatura(m_icones[i]) != assinatura(m_icones[j]), qPrintable(QStringLiteral("%1 == %2").arg(i).arg(j)));
}

void TstIconesTipo::iconePorNome_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("pasta");
    QTest::addColumn<int>("indice");
    QTest::newRow("Take.MP3") << "Take.MP3" << false << int(IconeAudio);
    QTest::newRow("baixo.wav") << "baixo.wav" << false << int(IconeAudio);
    QTest::newRow("score.PDF") << "score.PDF" << false << int(IconePartitura);
    QTest::newRow("clip.webm") << "clip.webm" << false << int(IconeVideo);
    QTest::newRow("CLIP.MOV") << "CLIP.MOV" << false << int(IconeVideo);
    QTest::newRow("notes.txt") << "notes.txt" << false << int(IconeOutro);
    QTest::newRow("sem sufixo") << "LEIAME" << false << int(IconeOutro);
    QTest::newRow("pasta chamada x.wav") << "x.wav" << true << int(IconePasta);
    QTest::newRow("pasta") << "Ensaios" << true << int(IconePasta);
}

void TstIconesTipo::iconePorNome()
{
    QFETCH(QString, nome);
    QFETCH(bool, pasta);
    QFETCH(int, indice);
    QCOMPARE(assinatura(iconeArquivo(m_icones, nome, pasta)), assinatura(m_icones.at(indice)));
}

void TstIconesTipo::precedenciaDoGlifo_data()
{
    QTest::addColumn<bool>("midi");
    QTest::addColumn<bool>("partitura");
    QTest::addColumn<bool>("cue");
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("glifo");
    QTest::newRow("vídeo e MIDI") << true << false << false << true << "video";
    QTest::newRow("todas") << true << true << true << true << "video";
    QTest::newRow("CUE e partitura") << false << true << true << false << "cue";
    QTest::newRow("partitura e MIDI") << true << true << false << false << "partitura";
    QTest::newRow("MIDI") << true << false << false << false << "midi";
    QTest::newRow("nenhuma") << false << false << false << false << "audio";
}

void TstIconesTipo::precedenciaDoGlifo()
{
    QFETCH(bool, midi);
    QFETCH(bool, partitura);
    QFETCH(bool, cue);
    QFETCH(bool, video);
    QFETCH(QString, glifo);
    const QImage imagem = desenharGrande(midi, partitura, cue, video);

    // Um ponto característico de cada glifo, em pixels (grade × 10), que
    // nenhum dos outros glifos cobre.
    struct Marca { const char* glifo; int x; int y; };
    const Marca marcas[] = {
        {"video", 130, 90},     // lado esquerdo do trapézio da câmera (13, 9)
        {"cue", 20, 90},        // borda esquerda do alto-falante (2, 9)
        {"partitura", 30, 30},  // borda esquerda da página (3, 3)
        {"midi", 52, 88},       // primeira tecla preta (5.2, 8.8)
        {"audio", 70, 130},     // haste da primeira nota (7, 13)
    };
    for (const Marca& marca : marcas)
        QVERIFY2(aceso(imagem, marca.x, marca.y) == (glifo == QLatin1String(marca.glifo)), marca.glifo);
}

void TstIconesTipo::glifoEsticadoEEstadoRestaurado()
{
    // Retângulo deslocado e não quadrado: escala 20 na horizontal e 10 na vertical.
    QImage imagem(440, 240, QImage::Format_ARGB32);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    const QPen pen(Qt::green, 3);
    p.setPen(pen);
    p.setBrush(Qt::blue);
    const QTransform transformacao = p.transform();
    desenharIconeTipo(&p, QRectF(20, 30, 400, 200), true, QColor(255, 0, 0), false, false, false);
    QCOMPARE(p.pen(), pen);
    QCOMPARE(p.brush(), QBrush(Qt::blue));
    QCOMPARE(p.transform(), transformacao);
    QVERIFY(!p.testRenderHint(QPainter::Antialiasing));
    p.end();
    // Primeira tecla preta (5.2, 8.8) da grade → (20 + 104, 30 + 88); a folga entre
    // as duas primeiras teclas (7.5, 8.8) → (20 + 150, 30 + 88) fica vazia.
    QCOMPARE(qRed(imagem.pixel(20 + 104, 30 + 88)), 255);
    QCOMPARE(qAlpha(imagem.pixel(20 + 150, 30 + 88)), 0);
    // Nada fora do retângulo.
    QCOMPARE(qAlpha(imagem.pixel(5, 5)), 0);
}

void TstIconesTipo::coresDosModos()
{
    // O ícone de áudio tem as cabeças das notas preenchidas: o centro da
    // primeira, em 48 px, é (4.5, 15) × 2.4.
    const QIcon audio = m_icones.at(IconeAudio);
    const struct { QIcon::Mode modo; QRgb cor; } casos[] = {
        {QIcon::Normal, qRgb(0xcb, 0xd2, 0xdb)},
        {QIcon::Active, qRgb(0xcb, 0xd2, 0xdb)},
        {QIcon::Selected, qRgb(0x20, 0x23, 0x29)},
        {QIcon::Disabled, qRgb(0x73, 0x7d, 0x88)},
    };
    for (const auto& caso : casos) {
        const QImage imagem = audio.pixmap(QSize(48, 48), caso.modo, QIcon::Off).toImage();
        QCOMPARE(imagem.size(), QSize(48, 48));
        const QRgb pixel = imagem.pixel(11, 36);
        QCOMPARE(qAlpha(pixel), 255);
        QCOMPARE(pixel & 0xffffff, caso.cor & 0xffffff);
    }
}

void TstIconesTipo::pastaAbertaSoNoEstadoOn()
{
    const QIcon pasta = m_icones.at(IconePasta);
    // A aba da pasta aberta passa por (12, 9) na grade; em 20 px é o pixel (12, 9).
    const QImage fechada = pasta.pixmap(QSize(20, 20), QIcon::Normal, QIcon::Off).toImage();
    const QImage aberta = pasta.pixmap(QSize(20, 20), QIcon::Normal, QIcon::On).toImage();
    QVERIFY(qAlpha(fechada.pixel(12, 9)) < 60);
    QVERIFY(qAlpha(aberta.pixel(12, 9)) > 150);
}

QTEST_MAIN(TstIconesTipo)
#include "tst_icones_tipo.moc"
