// Janela de vídeo sobre tocadores falsos que gravam as chamadas: a decisão do que
// mostrar, a regra de sincronia com o transporte, o fim do vídeo, as regras de
// retomada dos setters, os erros na barra de status e a superfície de pintura.
#include "JanelaVideoTeste.h"
#include "ReprodutorFalso.h"

#include "sharing/JanelaVideo.h"
#include "sharing/TelaVideo.h"

#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Estado = ReprodutorFalso::Estado;
// Does two jobs in the tables: a speed factor the window must refuse, and the mark for "jump
// expected" in regraDeSincronia. NaN never equals itself, so that mark is read with std::isnan and
// not with ==.
constexpr double naoNumero = std::numeric_limits<double>::quiet_NaN();

// Solid-colour image, so that a single sampled pixel is enough to tell which source is on screen.
QImage imagemCheia(QSize tamanho, QColor cor)
{
    QImage imagem(tamanho, QImage::Format_ARGB32);
    // A QImage built from a size has undefined pixels until it is filled.
    imagem.fill(cor);
    return imagem;
}

// Compares only the centre pixel, with a slack of 2 per channel, because formats such as JPEG do
// not give the exact colour back: red 200 passes from 198 to 202. Alpha is ignored.
bool mesmaCor(const QImage& imagem, QColor cor)
{
    // A null image has no pixel to read, so it counts as "not this colour" and the callers need no
    // check of their own.
    if (imagem.isNull())
        return false;
    const QRgb pixel = imagem.pixel(imagem.width() / 2, imagem.height() / 2);
    return std::abs(qRed(pixel) - cor.red()) <= 2 && std::abs(qGreen(pixel) - cor.green()) <= 2
        && std::abs(qBlue(pixel) - cor.blue()) <= 2;
}

// The two colours are 170, 20 and 160 apart in red, green and blue, far beyond the slack of
// mesmaCor, so one is never taken for the other.
const QColor corStandby(200, 40, 40);
const QColor corMusica(30, 60, 200);

} // namespace

// QObject has to be the first base for moc. The private base supplies the window and the two
// fakes, janela, standby and musica, which the tests drive by calling window methods or by firing
// the fakes' eventos by hand.
class TstJanelaVideo : public QObject, private JanelaComTocadores<ReprodutorFalso>
{
    Q_OBJECT

    QTemporaryDir pasta;
    // These paths are filled once in initTestCase and shared by the tests, which only read them; a
    // test that deleted or rewrote one of the files would disturb those that run after it.
    QString videoMusica;
    QString outroVideo;
    QString videoStandby;
    QString imagemStandby;
    // Carries an image suffix but text content, so it exists and still fails to decode.
    QString imagemQuebrada;


    // Returns the full path, or an empty string if the file could not be opened or was written
    // short. The file closes when the local QFile goes out of scope, so the path can be used as
    // soon as it is returned.
    QString escrever(const QString& nome, const QByteArray& dados)
    {
        const QString caminho = pasta.filePath(nome);
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(dados) != dados.size())
            return {};
        return caminho;
    }

    // What the screen surface holds now. A null image means that nothing is shown, and it is how
    // the tests recognise an erased screen.
    const QImage& quadro() const { return janela->tela()->imagem(); }

    // Play em `ms` com o primeiro passo de sincronia já dado.
    void tocarEm(qint64 ms)
    {
        // The order matters: positioning leaves the player paused on the target, and only the sync
        // step that follows starts it.
        janela->posicionarVideo(ms);
        janela->sincronizarVideo(ms);
    }

private slots:
    // Runs once, before the first test; the folder and its files last as long as the test object.
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        // Os falsos não leem o conteúdo: só a existência do arquivo conta.
        videoMusica = escrever(QStringLiteral("musica.webm"), "x");
        outroVideo = escrever(QStringLiteral("outra.mp4"), "x");
        videoStandby = escrever(QStringLiteral("espera.mp4"), "x");
        imagemQuebrada = escrever(QStringLiteral("quebrada.png"), "nao e png");
        imagemStandby = pasta.filePath(QStringLiteral("espera.png"));
        // The format comes from the .png suffix. PNG is lossless, so the standby colour comes back
        // exact.
        QVERIFY(imagemCheia(QSize(64, 36), corStandby).save(imagemStandby));
    }

    // Runs before each test and each data row, so mutes, speed, position and recorded calls never
    // leak from one to the next. Each starts stopped, hidden, without standby and with the music
    // video loaded.
    void init()
    {
        montar();
        QVERIFY(janela->definirVideoMusica(videoMusica));
    }

    // Qt Test calls this even when the test failed halfway, so teardown belongs here and not at
    // the end of a test.
    void cleanup()
    {
        desmontar();
    }

    void construcao()
    {
        QCOMPARE(janela->windowTitle(), QStringLiteral("Corvandale - Video (duplo clique: tela cheia)"));
        QCOMPARE(janela->size(), QSize(960, 540));
        QVERIFY(!janela->windowIcon().isNull());
        QCOMPARE(janela->centralWidget(), janela->tela());
        QCOMPARE(janela->tela()->minimumSize(), QSize(160, 90));
        QCOMPARE(janela->tela()->focusPolicy(), Qt::StrongFocus);
        // The standby loops for as long as it is shown; the music video must not, since its end is
        // an event the window reacts to (see fimDoVideo).
        QVERIFY(standby->repete);
        QVERIFY(!musica->repete);
        QCOMPARE(musica->fonte, QUrl::fromLocalFile(videoMusica));
        // isHidden and not !isVisible: the window has not been shown here, so isVisible would be
        // false even for a bar that was not hidden.
        QVERIFY(janela->statusBar()->isHidden());
    }

    // Each row is one combination of standby kind, play, solo, mutes and window visibility,
    // followed by the expected result. "exibido" says that the standby is the chosen source, not
    // that a picture can be seen: with a mute it can be true while the image is null.
    void decisaoDeExibicao_data()
    {
        QTest::addColumn<QString>("tipoStandby");   // nenhum, imagem, video
        QTest::addColumn<bool>("emPlay");
        QTest::addColumn<bool>("solo");
        QTest::addColumn<bool>("videoMutado");
        QTest::addColumn<bool>("trackMutada");
        QTest::addColumn<bool>("standbyMutado");
        QTest::addColumn<bool>("visivel");
        QTest::addColumn<bool>("exibido");
        QTest::addColumn<QString>("imagem");   // nula, standby
        QTest::addColumn<int>("estadoStandby");
        QTest::addColumn<int>("estadoMusica");
        const int tocando = int(Estado::Tocando);
        const int pausado = int(Estado::Pausado);
        const int parado = int(Estado::Parado);
        QTest::newRow("parado com imagem")
            << "imagem" << false << false << false << false << false << true << true << "standby" << pausado << pausado;
        QTest::newRow("parado com vídeo visível")
            << "video" << false << false << false << false << false << true << true << "nula" << tocando << pausado;
        // Parado, unlike Pausado in the other rows, means the standby video was loaded but never
        // told to play, because the window is not visible.
        QTest::newRow("parado com vídeo escondida")
            << "video" << false << false << false << false << false << false << true << "nula" << parado << pausado;
        QTest::newRow("parado sem standby")
            << "nenhum" << false << false << false << false << false << true << false << "nula" << pausado << pausado;
        QTest::newRow("play mostra a música")
            << "imagem" << true << false << false << false << false << true << false << "nula" << pausado << tocando;
        // Solo hands the screen to the standby even during play, and the covered music video is
        // paused instead of running unseen.
        QTest::newRow("play com solo do metrônomo")
            << "imagem" << true << true << false << false << false << true << true << "standby" << pausado << pausado;
        QTest::newRow("play com vídeo da música mutado")
            << "imagem" << true << false << true << false << false << true << true << "standby" << pausado << pausado;
        // With no standby to fall back on, muting the music video leaves the screen empty and
        // nothing counts as displayed.
        QTest::newRow("play sem standby com vídeo mutado")
            << "nenhum" << true << false << true << false << false << true << false << "nula" << pausado << pausado;
        // The muted column blanks everything. During play the music remains the chosen source, so
        // exibido is false; in the next row, stopped, the standby is chosen and exibido is true,
        // yet both images are null.
        QTest::newRow("play com a coluna mutada")
            << "imagem" << true << false << false << true << false << true << false << "nula" << pausado << pausado;
        QTest::newRow("parado com a coluna mutada")
            << "imagem" << false << false << false << true << false << true << true << "nula" << pausado << pausado;
        // Muting the standby erases its picture without giving up its turn: exibido stays true and
        // the music is not brought in.
        QTest::newRow("imagem de standby mutada")
            << "imagem" << false << false << false << false << true << true << true << "nula" << pausado << pausado;
        QTest::newRow("vídeo de standby mutado")
            << "video" << false << false << false << false << true << true << true << "nula" << pausado << pausado;
        QTest::newRow("play com solo e vídeo de standby")
            << "video" << true << true << false << false << false << true << true << "nula" << tocando << pausado;
    }

    // Applies the settings of the row first and starts play last, then checks the state the window
    // settles in.
    void decisaoDeExibicao()
    {
        QFETCH(QString, tipoStandby);
        QFETCH(bool, emPlay);
        QFETCH(bool, solo);
        QFETCH(bool, videoMutado);
        QFETCH(bool, trackMutada);
        QFETCH(bool, standbyMutado);
        QFETCH(bool, visivel);
        QFETCH(bool, exibido);
        QFETCH(QString, imagem);
        QFETCH(int, estadoStandby);
        QFETCH(int, estadoMusica);
        if (visivel) {
            // Done before the standby is set, since a standby video starts only in a visible
            // window. Showing is asynchronous, hence the wait.
            janela->show();
            QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        }
        // An empty path is a valid request meaning "no standby", so definirStandby returns true
        // for it as well.
        const QString arquivo = tipoStandby == "imagem" ? imagemStandby : tipoStandby == "video" ? videoStandby : QString();
        QVERIFY(janela->definirStandby(arquivo));
        janela->definirSoloMetronomo(solo, 0);
        janela->definirMuteVideoTrack(videoMutado, 0);
        janela->definirTrackMutada(trackMutada, 0);
        janela->definirMuteStandby(standbyMutado);
        if (emPlay)
            tocarEm(1000);

        QCOMPARE(janela->standbyExibido(), exibido);
        // Compares two booleans, so it checks both ways: the standby colour must be there when
        // expected and must be absent otherwise.
        QCOMPARE(imagem == "standby", mesmaCor(quadro(), corStandby));
        if (imagem == "nula")
            QVERIFY(quadro().isNull());
        QCOMPARE(int(standby->estado), estadoStandby);
        QCOMPARE(int(musica->estado), estadoMusica);
        // A still image never goes through the player: its source stays empty unless the standby
        // is a video.
        QCOMPARE(standby->fonte, tipoStandby == "video" ? QUrl::fromLocalFile(videoStandby) : QUrl());
    }

    // Both fakes emit frames at each stage, whoever is on screen; the window has to let through
    // only those of the source being shown.
    void quadrosConformeOQueAparece()
    {
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        QVERIFY(janela->definirStandby(videoStandby));
        const QImage imagemDoStandby = imagemCheia(QSize(32, 18), corStandby);
        const QImage imagemDaMusica = imagemCheia(QSize(32, 18), corMusica);

        // Parado: só os quadros do standby chegam à tela.
        musica->emitirQuadro(imagemDaMusica);
        // The music player may still deliver a frame while stopped; it must not cover the standby.
        QVERIFY(quadro().isNull());
        standby->emitirQuadro(imagemDoStandby);
        QVERIFY(mesmaCor(quadro(), corStandby));
        // An invalid frame is ignored and the last good picture stays, instead of the screen
        // flashing black.
        standby->eventos.quadro(QVideoFrame());
        QVERIFY(mesmaCor(quadro(), corStandby));

        // Em Play a música assume; a troca apaga o que o standby deixou.
        tocarEm(0);
        // Null and not the standby colour: without the erase, the old picture would remain until
        // the first music frame arrived.
        QVERIFY(quadro().isNull());
        standby->emitirQuadro(imagemDoStandby);
        QVERIFY(quadro().isNull());
        musica->emitirQuadro(imagemDaMusica);
        QVERIFY(mesmaCor(quadro(), corMusica));

        // Coluna mutada: nada chega.
        janela->definirTrackMutada(true, 500);
        QVERIFY(quadro().isNull());
        musica->emitirQuadro(imagemDaMusica);
        standby->emitirQuadro(imagemDoStandby);
        QVERIFY(quadro().isNull());
        janela->definirTrackMutada(false, 600);
        // Unmuting seeks to the time passed in, 600 at factor 1, because the music did not advance
        // while hidden. Its frames are accepted again at once, with no sync step in between.
        QCOMPARE(musica->posicoes.last(), 600);
        musica->emitirQuadro(imagemDaMusica);
        QVERIFY(mesmaCor(quadro(), corMusica));
    }

    // "fatores" is applied in order and the last valid one remains. Finite values from 0.25 to 4,
    // both ends included, are accepted; anything else leaves the previous factor, or the initial
    // 1, untouched.
    void alvoDoSalto_data()
    {
        QTest::addColumn<QList<double>>("fatores");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<double>("fator");
        QTest::addColumn<qint64>("alvo");
        // Transport time times factor gives the position in the media: 10000 * 1.5 = 15000.
        QTest::newRow("1,5 em 10000") << QList<double>{1.5} << qint64(10000) << 1.5 << qint64(15000);
        QTest::newRow("5 mantém o anterior") << QList<double>{1.5, 5.0} << qint64(10000) << 1.5 << qint64(15000);
        QTest::newRow("NaN mantém o anterior") << QList<double>{1.5, naoNumero} << qint64(10000) << 1.5 << qint64(15000);
        QTest::newRow("0,2 mantém o anterior") << QList<double>{0.5, 0.2} << qint64(10000) << 0.5 << qint64(5000);
        QTest::newRow("infinito mantém 1") << QList<double>{std::numeric_limits<double>::infinity()} << qint64(999)
                                           << 1.0 << qint64(999);
        QTest::newRow("0,25 aceito") << QList<double>{0.25} << qint64(1000) << 0.25 << qint64(250);
        QTest::newRow("4 aceito") << QList<double>{4.0} << qint64(1000) << 4.0 << qint64(4000);
        // 1001 * 0.5 = 500.5, which rounds to 501; truncation would give 500.
        QTest::newRow("meio para longe do zero") << QList<double>{0.5} << qint64(1001) << 0.5 << qint64(501);
    }

    void alvoDoSalto()
    {
        QFETCH(QList<double>, fatores);
        QFETCH(qint64, ms);
        QFETCH(double, fator);
        QFETCH(qint64, alvo);
        for (double f : fatores)
            janela->definirVelocidade(f);
        janela->posicionarVideo(ms);
        // Parado no alvo com a taxa do fator; o play vem no passo de sincronia.
        QCOMPARE(musica->estado, Estado::Pausado);
        QCOMPARE(musica->posicoes.last(), alvo);
        QCOMPARE(musica->taxa(), fator);
        // Starting play must keep both the target and the rate set by the seek.
        janela->sincronizarVideo(ms);
        QCOMPARE(musica->estado, Estado::Tocando);
        QCOMPARE(musica->posicoes.last(), alvo);
        QCOMPARE(musica->taxa(), fator);
    }

    // Drift is target minus real position, so positive means the video is behind. The rows fit a
    // rate of 1 + drift / 3000, held within 0.03: 60 gives 1.02, -30 gives 0.99, and 120 would
    // give 1.04 but stops at 1.03. Up to 180 either way the rate is adjusted; from 181 the player
    // jumps.
    void regraDeSincronia_data()
    {
        QTest::addColumn<double>("fator");
        QTest::addColumn<qint64>("deriva");
        QTest::addColumn<bool>("ajusteFino");
        QTest::addColumn<double>("ajuste");   // NaN: salto ao alvo
        QTest::newRow("60 atrás") << 1.0 << qint64(60) << true << 1.02;
        QTest::newRow("120 atrás") << 1.0 << qint64(120) << true << 1.03;
        QTest::newRow("90 adiantado") << 1.0 << qint64(-90) << true << 0.97;
        QTest::newRow("180 ainda ajusta") << 1.0 << qint64(180) << true << 1.03;
        QTest::newRow("181 salta") << 1.0 << qint64(181) << true << naoNumero;
        QTest::newRow("181 adiantado salta") << 1.0 << qint64(-181) << true << naoNumero;
        QTest::newRow("em dia") << 1.0 << qint64(0) << true << 1.0;
        // The correction multiplies the speed factor: 1.5 * 1.02 = 1.53.
        QTest::newRow("60 atrás com 1,5") << 1.5 << qint64(60) << true << 1.02;
        QTest::newRow("30 adiantado com 0,5") << 0.5 << qint64(-30) << true << 0.99;
        // Tocador que para a imagem a cada troca de taxa: a deriva pequena fica.
        QTest::newRow("sem ajuste fino, 120 fica") << 1.5 << qint64(120) << false << 1.0;
        // Without fine adjustment, small drifts are tolerated but the jump limit still holds, or
        // the video could drift away without bound.
        QTest::newRow("sem ajuste fino, 181 salta") << 1.5 << qint64(181) << false << naoNumero;
    }

    void regraDeSincronia()
    {
        QFETCH(double, fator);
        QFETCH(qint64, deriva);
        QFETCH(bool, ajusteFino);
        QFETCH(double, ajuste);
        // Set before play starts, so that the whole run sees the same kind of player.
        musica->ajusteFino = ajusteFino;
        janela->definirVelocidade(fator);
        tocarEm(10000);
        // Same rounding as the window, half away from zero. At 10016 the target is 15024 with
        // factor 1.5 and 5008 with 0.5.
        const auto alvoEm = [fator](qint64 ms) { return qint64(std::llround(ms * fator)); };
        // Counted after play has started, so the seeks and rate changes of the start itself stay
        // out of the checks below.
        const qsizetype saltos = musica->posicoes.size();
        const qsizetype taxas = musica->taxas.size();
        // O primeiro passo depois do recomeço já mede a deriva.
        musica->posicaoAtual = alvoEm(10016) - deriva;
        janela->sincronizarVideo(10016);
        if (std::isnan(ajuste)) {
            // Exactly one seek, to the target of this step, and back to the plain factor: after a
            // jump there is no drift left to make up for.
            QCOMPARE(musica->posicoes.size(), saltos + 1);
            QCOMPARE(musica->posicoes.last(), alvoEm(10016));
            QCOMPARE(musica->taxa(), fator);
        } else {
            QCOMPARE(musica->posicoes.size(), saltos);
            // QCOMPARE on doubles is approximate, so rounding in the product does not matter.
            QCOMPARE(musica->taxa(), fator * ajuste);
            // A player with fine adjustment gets one rate call even when in step (1.0); one
            // without it must get none, since the call itself would freeze its picture.
            QCOMPARE(musica->taxas.size(), taxas + (ajusteFino ? 1 : 0));
        }
        QCOMPARE(musica->estado, Estado::Tocando);
    }

    void derivaMedidaACada500ms()
    {
        tocarEm(0);
        janela->sincronizarVideo(16);   // primeira medida, com a marca em -1000
        const qsizetype medidas = musica->taxas.size();
        musica->posicaoAtual = 0;   // muito atrasado: cada medida saltaria
        // Steps run from 32 to 512. The last is 496 ms after the measurement at 16, just short of
        // the 500 needed, so none of them may measure despite the huge drift.
        for (qint64 ms = 32; ms < 516; ms += 16)
            janela->sincronizarVideo(ms);
        QCOMPARE(musica->taxas.size(), medidas);
        // 516 - 16 = 500 completes the interval. The drift is 516, above 180, so this measurement
        // jumps to 516.
        janela->sincronizarVideo(516);
        QCOMPARE(musica->taxas.size(), medidas + 1);
        QCOMPARE(musica->posicoes.last(), 516);
        // Um salto do transporte reinicia a marca: mede logo no passo seguinte.
        janela->posicionarVideo(600);
        // This step only restarts play. The next one, at 632, is just 116 ms after the measurement
        // at 516, so it can measure only because the seek reset the mark.
        janela->sincronizarVideo(616);
        const qsizetype depoisDoInicio = musica->taxas.size();
        musica->posicaoAtual = 632 - 60;
        janela->sincronizarVideo(632);
        QCOMPARE(musica->taxas.size(), depoisDoInicio + 1);
        QCOMPARE(musica->taxa(), 1.02);
        // Parado, a sincronia não faz nada.
        janela->pararVideo();
        // Taken after the stop, so that any rate change made by stopping is not blamed on the sync
        // step.
        const qsizetype parado = musica->taxas.size();
        janela->sincronizarVideo(5000);
        QCOMPARE(musica->taxas.size(), parado);
        QCOMPARE(musica->estado, Estado::Pausado);
        QCOMPARE(musica->taxa(), 1.0);
    }

    // The end can come from three sides: a seek past the duration, a sync step that reaches it, or
    // the player's own event. In each case the music pauses, and where frames are checked they are
    // dropped.
    void fimDoVideo()
    {
        musica->duracaoMidia = 20000;
        tocarEm(1000);
        musica->emitirQuadro(imagemCheia(QSize(8, 8), corMusica));
        QVERIFY(!quadro().isNull());

        // Um salto além do fim apaga em vez de posicionar.
        const qsizetype posicoes = musica->posicoes.size();
        // 25000 is past the 20000 duration, so no seek is recorded: there is no frame to go to.
        janela->posicionarVideo(25000);
        QCOMPARE(musica->posicoes.size(), posicoes);
        QCOMPARE(musica->estado, Estado::Pausado);
        QVERIFY(quadro().isNull());
        // Further transport steps must not wake the player, and a late frame must not bring the
        // picture back.
        janela->sincronizarVideo(25016);
        musica->emitirQuadro(imagemCheia(QSize(8, 8), corMusica));
        QCOMPARE(musica->estado, Estado::Pausado);
        QVERIFY(quadro().isNull());

        // De volta para dentro do vídeo: posiciona e toca de novo.
        tocarEm(2000);
        QCOMPARE(musica->posicoes.last(), 2000);
        QCOMPARE(musica->estado, Estado::Tocando);

        // O fim alcançado pela sincronia e o fim contado pelo tocador.
        janela->sincronizarVideo(20000);
        QCOMPARE(musica->estado, Estado::Pausado);
        tocarEm(3000);
        // The player's word wins over the duration: at 3000 of 20000 it still ends the video.
        musica->eventos.fimDaMidia();
        QCOMPARE(musica->estado, Estado::Pausado);
        musica->emitirQuadro(imagemCheia(QSize(8, 8), corMusica));
        QVERIFY(quadro().isNull());
        // 3500 lies inside the duration, yet the end stays in force; a sync step alone does not
        // clear it, whereas a new seek does, as with tocarEm(2000) above.
        janela->sincronizarVideo(3500);
        QCOMPARE(musica->estado, Estado::Pausado);
    }

    void soloDoMetronomoRetomaNoTempoAtual()
    {
        QVERIFY(janela->definirStandby(imagemStandby));
        tocarEm(1000);
        // The second argument is the current transport time. The window uses it to place the music
        // when a setter brings it back.
        janela->definirSoloMetronomo(true, 4000);
        QVERIFY(mesmaCor(quadro(), corStandby));
        QCOMPARE(musica->estado, Estado::Pausado);
        // Enquanto o standby cobre, a sincronia não mexe no vídeo da música.
        const qsizetype posicoes = musica->posicoes.size();
        janela->sincronizarVideo(5000);
        QCOMPARE(musica->posicoes.size(), posicoes);
        // Ending the solo seeks to 6000, not to the 1000 or 4000 where the music was left, and
        // waits paused for the next step.
        janela->definirSoloMetronomo(false, 6000);
        QVERIFY(quadro().isNull());
        QCOMPARE(musica->posicoes.last(), 6000);
        QCOMPARE(musica->estado, Estado::Pausado);
        janela->sincronizarVideo(6016);
        QCOMPARE(musica->estado, Estado::Tocando);
        // The starting step seeks again to its own time, so the wait between the setter and the
        // step does not become drift.
        QCOMPARE(musica->posicoes.last(), 6016);
    }

    void standbyTrocadoDuranteOPlay()
    {
        // Vídeo da música mutado: a nova imagem substitui o standby na hora.
        QVERIFY(janela->definirStandby(videoStandby));
        tocarEm(1000);
        // With the music muted during play, the standby is the one on screen, which is what makes
        // the swap below visible at once.
        janela->definirMuteVideoTrack(true, 1200);
        QVERIFY(janela->standbyExibido());
        QVERIFY(janela->definirStandby(imagemStandby));
        QVERIFY(mesmaCor(quadro(), corStandby));
        // Swapping to an image releases the video, otherwise the player would keep the old file
        // open.
        QCOMPARE(standby->fonte, QUrl());
        janela->definirMuteVideoTrack(false, 7000);
        QVERIFY(!janela->standbyExibido());
        QCOMPARE(musica->posicoes.last(), 7000);

        // Sem standby durante o solo, o vídeo da música assume no último tempo.
        janela->definirSoloMetronomo(true, 8000);
        // The step does not touch the hidden music but its time is remembered. definirStandby
        // takes no time argument, so when the standby is removed that 8500 is the only current
        // time available.
        janela->sincronizarVideo(8500);
        QVERIFY(janela->standbyExibido());
        QVERIFY(janela->definirStandby(QString()));
        QVERIFY(!janela->standbyExibido());
        QCOMPARE(musica->posicoes.last(), 8500);
        QCOMPARE(standby->estado, Estado::Pausado);
    }

    // One row per still-image suffix the standby has to accept.
    void formatosDeImagem_data()
    {
        QTest::addColumn<QString>("sufixo");
        QTest::newRow("png") << "png";
        QTest::newRow("jpg") << "jpg";
        QTest::newRow("jpeg") << "jpeg";
        QTest::newRow("bmp") << "bmp";
        QTest::newRow("webp") << "webp";
    }

    void formatosDeImagem()
    {
        QFETCH(QString, sufixo);
        const QString caminho = pasta.filePath(QStringLiteral("formato.") + sufixo);
        // Quality 100 keeps the lossy formats within the slack of mesmaCor. Saving fails if Qt has
        // no plugin for the format, so the path is printed to tell that apart from a window
        // failure.
        QVERIFY2(imagemCheia(QSize(40, 20), corStandby).save(caminho, nullptr, 100), qPrintable(caminho));
        QVERIFY(janela->definirStandby(caminho));
        QVERIFY(mesmaCor(quadro(), corStandby));
        // The image is stored at its own size; fitting it to the window is left to painting.
        QCOMPARE(quadro().size(), QSize(40, 20));
        QCOMPARE(standby->fonte, QUrl());
    }

    // A refusal returns false and changes nothing: a missing file, an undecodable image and a
    // folder each leave the previous choice in place.
    void arquivosRecusados()
    {
        QVERIFY(janela->definirStandby(imagemStandby));
        QVERIFY(!janela->definirStandby(pasta.filePath(QStringLiteral("sumiu.png"))));
        QVERIFY(!janela->definirStandby(imagemQuebrada));
        QVERIFY(!janela->definirStandby(pasta.path()));
        QVERIFY(mesmaCor(quadro(), corStandby));

        QVERIFY(!janela->definirVideoMusica(pasta.filePath(QStringLiteral("sumiu.mp4"))));
        QVERIFY(!janela->definirVideoMusica(pasta.path()));
        QCOMPARE(musica->fonte, QUrl::fromLocalFile(videoMusica));

        // O mesmo vídeo não reinicia nada; outro para o Play e troca a fonte.
        tocarEm(1000);
        // Returns true without touching the player, so choosing the same file again does not
        // interrupt play.
        QVERIFY(janela->definirVideoMusica(videoMusica));
        QCOMPARE(musica->estado, Estado::Tocando);
        QVERIFY(janela->definirVideoMusica(outroVideo));
        QCOMPARE(musica->fonte, QUrl::fromLocalFile(outroVideo));
        QCOMPARE(musica->estado, Estado::Pausado);
        // Changing the video ends play, and a stopped window shows the standby.
        QVERIFY(janela->standbyExibido());
    }

    // Covers when a message appears, who it is attributed to and which actions clear it.
    void errosNaBarraDeStatus()
    {
        janela->show();
        // Needed because isVisible on the status bar is true only while its window is shown too.
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        musica->eventos.erro(QStringLiteral("Formato não suportado"));
        QVERIFY(janela->statusBar()->isVisible());
        QCOMPARE(janela->statusBar()->currentMessage(), QStringLiteral("Formato não suportado"));
        // A new music video makes the old error meaningless, so the bar is emptied and hidden.
        QVERIFY(janela->definirVideoMusica(outroVideo));
        QVERIFY(janela->statusBar()->isHidden());

        QVERIFY(janela->definirStandby(videoStandby));
        // Puts a frame on screen first, so that the null image after the error proves an erase and
        // not a screen that was already empty.
        standby->emitirQuadro(imagemCheia(QSize(8, 8), corStandby));
        standby->eventos.erro(QStringLiteral("arquivo corrompido"));
        QVERIFY(quadro().isNull());
        QCOMPARE(janela->statusBar()->currentMessage(), QStringLiteral("Standby: arquivo corrompido"));
        // With the column muted nothing is shown, so the message about the standby goes as well.
        janela->definirTrackMutada(true, 0);
        QVERIFY(janela->statusBar()->isHidden());

        // Erro do standby que não aparece não diz nada.
        janela->definirTrackMutada(false, 0);
        tocarEm(0);
        standby->eventos.erro(QStringLiteral("outro"));
        QVERIFY(janela->statusBar()->isHidden());
    }

    // The load event may arrive before or after the first sync step; what it does depends on
    // whether play has already started.
    void midiaCarregada()
    {
        janela->posicionarVideo(3000);
        // Emptied so that the exact list {3000} shows that the event repeats the seek once the
        // media is ready.
        musica->posicoes.clear();
        // Carregada antes do primeiro passo: só posiciona.
        musica->eventos.midiaCarregada();
        QCOMPARE(musica->posicoes, QList<qint64>{3000});
        QCOMPARE(musica->estado, Estado::Pausado);
        janela->sincronizarVideo(3000);
        // After the step, the same event must leave the player running, not merely positioned.
        musica->eventos.midiaCarregada();
        QCOMPARE(musica->estado, Estado::Tocando);

        // Standby em vídeo toca ao carregar só com a janela visível.
        QVERIFY(janela->definirStandby(videoStandby));
        janela->pararVideo();
        // The state is forced by hand before each event, so that only the event can account for
        // the result.
        standby->estado = Estado::Parado;
        standby->eventos.midiaCarregada();
        QCOMPARE(standby->estado, Estado::Parado);
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        // Showing the window may already have started the standby; resetting it keeps that from
        // hiding an event that does nothing.
        standby->estado = Estado::Parado;
        standby->eventos.midiaCarregada();
        QCOMPARE(standby->estado, Estado::Tocando);
    }

    // Visibility drives the standby video: it stays Parado until first shown, is paused on hide
    // and resumes on show.
    void esconderEMostrar()
    {
        QVERIFY(janela->definirStandby(videoStandby));
        QCOMPARE(standby->estado, Estado::Parado);
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        QCOMPARE(standby->estado, Estado::Tocando);
        janela->hide();
        QCOMPARE(standby->estado, Estado::Pausado);
        janela->show();
        QCOMPARE(standby->estado, Estado::Tocando);

        // Fechar para o Play: o standby volta.
        tocarEm(1000);
        QCOMPARE(standby->estado, Estado::Pausado);
        // Closing counts as a stop: the music pauses and the standby becomes the chosen source
        // again, although nothing is visible.
        janela->close();
        QCOMPARE(musica->estado, Estado::Pausado);
        QVERIFY(janela->standbyExibido());
    }

    // The events are sent to the screen surface, not to the window, so this also checks that they
    // reach the code that toggles full screen.
    void telaCheia()
    {
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        TelaVideo* tela = janela->tela();
        QTest::mouseDClick(tela, Qt::LeftButton);
        QVERIFY(janela->isFullScreen());
        QTest::mouseDClick(tela, Qt::LeftButton);
        QVERIFY(!janela->isFullScreen());
        QTest::mouseDClick(tela, Qt::LeftButton);
        QVERIFY(janela->isFullScreen());
        // Esc only leaves full screen; unlike the double click it never enters it, as the second
        // key press below confirms.
        QTest::keyClick(tela, Qt::Key_Escape);
        QVERIFY(!janela->isFullScreen());
        // Fora da tela cheia o Esc segue adiante e nada muda.
        QTest::keyClick(tela, Qt::Key_Escape);
        QVERIFY(!janela->isFullScreen());
    }

    // Uses a surface of its own, without window or players, so only the painting is under test.
    void pinturaEncaixada()
    {
        TelaVideo tela;
        // A 200x100 image scales by 2 to 400x200 here and covers rows 100 to 299, leaving 100
        // black rows above and below.
        tela.resize(400, 400);
        QImage vazia = tela.grab().toImage();
        QCOMPARE(vazia.pixelColor(200, 200), QColor(Qt::black));
        // 2:1 numa tela quadrada: faixas pretas em cima e embaixo.
        tela.definirImagem(imagemCheia(QSize(200, 100), corMusica));
        const QImage pintada = tela.grab().toImage();
        QCOMPARE(pintada.pixelColor(200, 200), corMusica);
        // The points sit a pixel or two either side of the edges: 101 and 298 are inside the
        // picture, 98 and 301 in the bands. The sides, at columns 1 and 398, must be filled
        // completely.
        QCOMPARE(pintada.pixelColor(1, 101), corMusica);
        QCOMPARE(pintada.pixelColor(398, 298), corMusica);
        QCOMPARE(pintada.pixelColor(200, 98), QColor(Qt::black));
        QCOMPARE(pintada.pixelColor(200, 301), QColor(Qt::black));
        // Erasing must return the surface to plain black, with no trace of the last image.
        tela.apagar();
        QCOMPARE(tela.grab().toImage().pixelColor(200, 200), QColor(Qt::black));
    }
};

// Creates the QApplication that widgets need and runs the private slots. The .moc include that
// follows is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstJanelaVideo)
#include "tst_janela_video.moc"
