// Janela de vídeo com os tocadores de verdade (Qt Multimedia sobre GStreamer) e
// mídia feita na hora: quadros chegam à superfície, a foto de standby aparece na
// orientação dos metadados, um salto além do fim apaga, e esconder a janela pausa o
// vídeo de standby que mostrar retoma.
#include "JanelaVideoTeste.h"
#include "MidiaTeste.h"

#include "sharing/JanelaVideo.h"
#include "sharing/ReprodutorVideoQt.h"
#include "sharing/TelaVideo.h"

#include <QElapsedTimer>
#include <QImageWriter>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// O transporte de mentira: um passo de sincronia a cada 16 ms, com o tempo do relógio.
class Transporte
{
public:
    explicit Transporte(JanelaVideo& janela)
    {
        QObject::connect(&timer, &QTimer::timeout, &timer, [&janela, this] {
            janela.sincronizarVideo(inicioMs + relogio.elapsed());
        });
    }
    void iniciar(JanelaVideo& janela, qint64 ms)
    {
        inicioMs = ms;
        janela.posicionarVideo(ms);
        relogio.start();
        timer.start(16);
    }
    void parar() { timer.stop(); }

private:
    QTimer timer;
    QElapsedTimer relogio;
    qint64 inicioMs = 0;
};

bool vermelho(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
}

bool azul(QRgb p)
{
    return qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 90;
}

} // namespace

class TstVideoMidia : public QObject, private JanelaComTocadores<ReprodutorVideoQt>
{
    Q_OBJECT

    QTemporaryDir pasta;
    QString video;
    QString foto;


private slots:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        video = pasta.filePath(QStringLiteral("dois-segundos.webm"));
        QString erro;
        QVERIFY2(gerarVideoTeste(video, 2, erro), qPrintable(erro));

        // 64 x 32, metade esquerda vermelha; os metadados mandam girar 90 graus.
        QImage imagem(64, 32, QImage::Format_RGB32);
        imagem.fill(Qt::blue);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                imagem.setPixel(x, y, qRgb(255, 0, 0));
        foto = pasta.filePath(QStringLiteral("foto.jpg"));
        QImageWriter escritor(foto, "jpeg");
        escritor.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY2(escritor.write(imagem), qPrintable(escritor.errorString()));
    }

    void init()
    {
        montar();
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    }

    void cleanup()
    {
        desmontar();
    }

    void quadrosChegamESaltoAlemDoFimApaga()
    {
        QVERIFY(janela->definirVideoMusica(video));
        Transporte transporte(*janela);
        transporte.iniciar(*janela, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!janela->tela()->imagem().isNull(), 10000);
        QCOMPARE(janela->tela()->imagem().size(), QSize(320, 240));
        QCOMPARE(musica->jogador().playbackState(), QMediaPlayer::PlayingState);
        QTRY_VERIFY(musica->duracao() > 1500);

        transporte.parar();
        janela->posicionarVideo(5000);
        QVERIFY(janela->tela()->imagem().isNull());
        QTRY_COMPARE(musica->jogador().playbackState(), QMediaPlayer::PausedState);
        // Os quadros que ainda estavam a caminho não pintam nada.
        QTest::qWait(300);
        QVERIFY(janela->tela()->imagem().isNull());

        // De volta para dentro do vídeo, as imagens voltam.
        transporte.iniciar(*janela, 500);
        QTRY_VERIFY_WITH_TIMEOUT(!janela->tela()->imagem().isNull(), 10000);
    }

    void fotoDeStandbyGirada()
    {
        QVERIFY(janela->definirStandby(foto));
        const QImage& imagem = janela->tela()->imagem();
        QCOMPARE(imagem.size(), QSize(32, 64));
        QVERIFY(vermelho(imagem.pixel(16, 8)));
        QVERIFY(azul(imagem.pixel(16, 56)));
        QCOMPARE(standby->jogador().source(), QUrl());
    }

    void esconderPausaOStandbyEMostrarRetoma()
    {
        QVERIFY(janela->definirStandby(video));
        QTRY_COMPARE_WITH_TIMEOUT(standby->jogador().playbackState(), QMediaPlayer::PlayingState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!janela->tela()->imagem().isNull(), 10000);
        janela->hide();
        QCOMPARE(standby->jogador().playbackState(), QMediaPlayer::PausedState);
        const qint64 pausado = standby->posicao();
        QTest::qWait(300);
        QVERIFY(qAbs(standby->posicao() - pausado) < 50);
        janela->show();
        QCOMPARE(standby->jogador().playbackState(), QMediaPlayer::PlayingState);
        QTRY_VERIFY(standby->posicao() > pausado + 100);
        // O standby fica em laço: passa do fim e continua tocando.
        QTest::qWait(2500);
        QCOMPARE(standby->jogador().playbackState(), QMediaPlayer::PlayingState);
    }
};

QTEST_MAIN(TstVideoMidia)
#include "tst_video_midia.moc"
