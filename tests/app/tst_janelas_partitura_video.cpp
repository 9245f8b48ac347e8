// As janelas da partitura e do vídeo sob a janela principal de verdade, offscreen, com o
// servidor JACK dos testes para o Play: PDFs do QPdfWriter e vídeos do gst-launch-1.0
// numa pasta temporária. A janela de vídeo vem de uma fábrica com tocadores falsos que
// gravam fonte e posições (e uma vez com os tocadores de verdade). O compartilhamento
// escuta em 127.0.0.1 e é lido por HTTP cru, como um celular leria.
#include "AjudaJanela.h"
#include "GravadorStatus.h"
#include "audio/GravadorJack.h"
#include "audio/WavTeste.h"
#include "sharing/CompartilhamentoTeste.h"
#include "sharing/MidiaTeste.h"
#include "sharing/PdfTeste.h"
#include "sharing/ReprodutorFalso.h"

#include "app/MainWindow.h"
#include "audio/BusMasterAudio.h"
#include "audio/ConfiguracaoAudio.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/transport/BarraTransporte.h"
#include "sharing/CompartilhamentoPartitura.h"
#include "sharing/JanelaPartitura.h"
#include "sharing/JanelaVideo.h"
#include "sharing/MarcadorPartitura.h"
#include "sharing/TelaVideo.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace {

constexpr int taxa = 48000;

// Colunas do grid, na ordem do modelo.
constexpr int colunaStem = 0;
constexpr int colunaPartitura1 = 1;
constexpr int colunaPartitura2 = 2;
constexpr int colunaVideo = 3;

// Linhas do set list.
constexpr int linhaCompleta = 0;     // stem, duas partituras e vídeo
constexpr int linhaOutroVideo = 1;   // stem, outra partitura e outro vídeo
constexpr int linhaSoStem = 2;       // só o stem

ParametrosAudio parametrosJack()
{
    ParametrosAudio p;
    p.driver = QStringLiteral("system");
    p.taxa = taxa;
    p.buffer = 256;
    p.mono = {2};
    return p;
}

QTableWidgetItem* cabecalho(const QString& nome, const QString& tipo)
{
    auto* item = new QTableWidgetItem(nome);
    item->setData(PapeisCabecalhoTrack::Tipo, tipo);
    return item;
}

// `paginas` folhas Carta, cada uma de uma cor.
bool escreverPdf(const QString& caminho, int paginas)
{
    QPdfWriter escritor(caminho);
    escritor.setResolution(72);
    escritor.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    QPainter pintor(&escritor);
    for (int i = 0; i < paginas; ++i) {
        if (i > 0 && !escritor.newPage())
            return false;
        pintor.fillRect(QRectF(0, 0, 612, 792), QColor::fromHsv(60 * i, 200, 220));
    }
    return pintor.end();
}

QScrollBar* barraDaPartitura(JanelaPartitura* janela)
{
    return janela->findChild<QPdfView*>()->verticalScrollBar();
}

QUrl urlDe(const QString& caminho)
{
    return QUrl::fromLocalFile(QFileInfo(caminho).absoluteFilePath());
}

} // namespace

class TstJanelasPartituraVideo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void janelasFeitasNoPrimeiroUso();
    void partituraNoPlayENaAcao_data();
    void partituraNoPlayENaAcao();
    void partituraQueNaoAbre_data();
    void partituraQueNaoAbre();
    void semPartituraAJanelaGuardaOQueMostrava();
    void rolagemPeloModoDaCelula_data();
    void rolagemPeloModoDaCelula();
    void videoPelaAcaoDuranteOPlay();
    void cliqueDuploPorTipo();
    void standbyEMutesDoVideo();
    void soloDoMetronomoEPlayComVideo();
    void saltoReposicionaOVideo_data();
    void saltoReposicionaOVideo();
    void compartilhamentoDePontaAPonta_data();
    void compartilhamentoDePontaAPonta();
    void videoComTocadoresDeVerdade();

private:
    void montarJanela(bool tocadoresFalsos);
    void montarMusicas();
    void clipe(int linha, int coluna, const QString& caminho);
    // Play da linha; falso, com a mensagem da barra de status no log, quando não tocou.
    bool tocar(int linha);
    void parar();
    QAbstractButton* botaoDoCanal(int coluna, const QString& nome) const;
    QToolButton* botaoDaJanela(const QString& nome) const;
    void cliqueDuplo(int linha, int coluna);

    QTemporaryDir pasta;
    QString stem;
    QString pdfA;   // 2 páginas
    QString pdfB;   // 3 páginas
    QString pdfQuebrado;
    QString videoA;
    QString videoB;
    QString standby;
    QString standbyQuebrado;
    QImage imagemStandby;

    std::unique_ptr<MainWindow> janela;
    BarraTransporte* barra = nullptr;
    QTableWidget* musicas = nullptr;
    QTableWidget* tracks = nullptr;
    PainelMixers* mixer = nullptr;
    ReprodutorFalso* musicaFalsa = nullptr;
    ReprodutorFalso* standbyFalso = nullptr;
};

void TstJanelasPartituraVideo::initTestCase()
{
    definirNomeClienteSaida();
    QVERIFY(pasta.isValid());
    qputenv("LOCALAPPDATA", QFile::encodeName(pasta.filePath(QStringLiteral("localappdata"))));
    stem = pasta.filePath(QStringLiteral("stem.wav"));
    QVERIFY(wav_teste::escreverWavEstereo16(stem, taxa, 8 * taxa, [](qint64 q, int) {
        return 0.05 * std::sin(2.0 * M_PI * 440.0 * double(q) / taxa);
    }));
    pdfA = pasta.filePath(QStringLiteral("a.pdf"));
    pdfB = pasta.filePath(QStringLiteral("b.pdf"));
    QVERIFY(escreverPdf(pdfA, 2));
    QVERIFY(escreverPdf(pdfB, 3));
    pdfQuebrado = pasta.filePath(QStringLiteral("quebrado.pdf"));
    QVERIFY(gravarArquivoTeste(pdfQuebrado, "isto não é um PDF"));
    videoA = pasta.filePath(QStringLiteral("a.webm"));
    videoB = pasta.filePath(QStringLiteral("b.webm"));
    QString erro;
    QVERIFY2(gerarVideoTeste(videoA, 2, erro), qPrintable(erro));
    QVERIFY2(gerarVideoTeste(videoB, 1, erro), qPrintable(erro));
    standby = pasta.filePath(QStringLiteral("standby.png"));
    imagemStandby = QImage(64, 36, QImage::Format_RGB32);
    imagemStandby.fill(QColor(200, 20, 20));
    QVERIFY(imagemStandby.save(standby));
    standbyQuebrado = pasta.filePath(QStringLiteral("quebrado.png"));
    QVERIFY(gravarArquivoTeste(standbyQuebrado, "nada de PNG aqui"));
}

void TstJanelasPartituraVideo::init()
{
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear();
    ConfiguracaoAudio::instancia()->salvar(parametrosJack());
    montarJanela(true);
}

void TstJanelasPartituraVideo::cleanup()
{
    janela.reset();
    musicaFalsa = standbyFalso = nullptr;
}

void TstJanelasPartituraVideo::montarJanela(bool tocadoresFalsos)
{
    janela = std::make_unique<MainWindow>();
    if (tocadoresFalsos)
        janela->definirFabricaJanelaVideo([this] {
            auto musica = std::make_unique<ReprodutorFalso>();
            auto reserva = std::make_unique<ReprodutorFalso>();
            musicaFalsa = musica.get();
            standbyFalso = reserva.get();
            return new JanelaVideo(std::move(musica), std::move(reserva));
        });
    janela->compartilhamento->definirEnderecoEscuta(QHostAddress::LocalHost);
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    barra = janela->barraTransporte;
    musicas = janela->tabelaMusicas();
    tracks = janela->tabelaTracks();
    mixer = janela->painelTracks->painelMixers();
    // A lista de interfaces lida na construção refaz a configuração com o buffer que o
    // driver informou; sob carga o cliente JACK dessa consulta pode falhar e deixar o
    // buffer em 0. A configuração do teste vale de novo, como se escolhida no diálogo.
    ConfiguracaoAudio::instancia()->salvar(parametrosJack());
    emit barra->ativacaoAsioSolicitada(true);
    QVERIFY2(janela->saidaAsio, qPrintable(janela->statusBar()->currentMessage()));
    montarMusicas();
}

void TstJanelasPartituraVideo::clipe(int linha, int coluna, const QString& caminho)
{
    auto* item = new QTableWidgetItem(QFileInfo(caminho).fileName());
    item->setData(PapeisClipe::Caminho, caminho);
    tracks->setItem(linha, coluna, item);
}

void TstJanelasPartituraVideo::montarMusicas()
{
    const QStringList nomes = {QStringLiteral("Primeira"), QStringLiteral("Segunda"), QStringLiteral("Terceira")};
    const QStringList tons = {QStringLiteral("Bb"), QStringLiteral("D"), QStringLiteral("E")};
    musicas->setRowCount(3);
    tracks->setRowCount(3);
    for (int linha = 0; linha < 3; ++linha) {
        auto* nome = new QTableWidgetItem(nomes.at(linha));
        nome->setData(PapeisLinhaMusica::MetronomoLigado, false);
        nome->setData(PapeisLinhaMusica::CompassoInicial, 1);
        musicas->setItem(linha, 0, nome);
        musicas->setItem(linha, 1, new QTableWidgetItem(QStringLiteral("4/4")));
        musicas->setItem(linha, 2, new QTableWidgetItem(QStringLiteral("120")));
        musicas->setItem(linha, 3, new QTableWidgetItem(tons.at(linha)));
    }
    tracks->setColumnCount(4);
    tracks->setHorizontalHeaderItem(colunaStem, cabecalho(QStringLiteral("Stem"), QStringLiteral("audio")));
    tracks->setHorizontalHeaderItem(colunaPartitura1, cabecalho(QStringLiteral("Partitura 1"), QStringLiteral("partitura")));
    tracks->setHorizontalHeaderItem(colunaPartitura2, cabecalho(QStringLiteral("Partitura 2"), QStringLiteral("partitura")));
    tracks->setHorizontalHeaderItem(colunaVideo, cabecalho(QStringLiteral("Vídeo"), QStringLiteral("video")));
    for (int linha = 0; linha < 3; ++linha)
        clipe(linha, colunaStem, stem);
    clipe(linhaCompleta, colunaPartitura1, pdfA);
    clipe(linhaCompleta, colunaPartitura2, pdfB);
    clipe(linhaCompleta, colunaVideo, videoA);
    clipe(linhaOutroVideo, colunaPartitura1, pdfB);
    clipe(linhaOutroVideo, colunaVideo, videoB);
    QCoreApplication::processEvents();
    mixer->sincronizarComTabela(tracks);
    QCOMPARE(mixer->quantidadeColunas(), 4);
    QVERIFY(mixer->coluna(colunaStem)->selecionarRota(QStringLiteral("mono:2")));
    musicas->setCurrentCell(linhaCompleta, 0);
}

bool TstJanelasPartituraVideo::tocar(int linha)
{
    musicas->setCurrentCell(linha, 0);
    emit barra->playPressed();
    if (janela->emPlay && janela->busMaster)
        return true;
    qWarning() << "Play recusado:" << janela->statusBar()->currentMessage();
    return false;
}

void TstJanelasPartituraVideo::parar()
{
    emit barra->stopPressed();
    QVERIFY(!janela->emPlay);
}

QAbstractButton* TstJanelasPartituraVideo::botaoDoCanal(int coluna, const QString& nome) const
{
    ColunaMixerTrack* canal = mixer->coluna(coluna);
    return canal ? canal->findChild<QAbstractButton*>(nome) : nullptr;
}

QToolButton* TstJanelasPartituraVideo::botaoDaJanela(const QString& nome) const
{
    return janela->findChild<QToolButton*>(nome);
}

void TstJanelasPartituraVideo::cliqueDuplo(int linha, int coluna)
{
    tracks->scrollTo(tracks->model()->index(linha, coluna));
    const QPoint centro = tracks->visualRect(tracks->model()->index(linha, coluna)).center();
    // Como a mão faz: o mouseDClick do QTest manda só o evento do segundo clique.
    QTest::mouseClick(tracks->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseDClick(tracks->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseRelease(tracks->viewport(), Qt::LeftButton, {}, centro);
}

void TstJanelasPartituraVideo::janelasFeitasNoPrimeiroUso()
{
    QVERIFY(!janela->janelaPartitura);
    QVERIFY(!janela->janelaVideo);
    janela->setStyleSheet(QStringLiteral("QMainWindow { background: #101010; }"));

    janela->acaoExibirPartitura->trigger();
    QPointer<JanelaPartitura> partitura = janela->janelaPartitura;
    QVERIFY(partitura);
    QVERIFY(!partitura->parentWidget());
    QVERIFY(partitura->isVisible());
    QCOMPARE(partitura->styleSheet(), janela->styleSheet());
    QVERIFY(botaoDaJanela(QStringLiteral("btnExibirPartitura"))->isChecked());

    janela->acaoExibirVideo->trigger();
    QPointer<JanelaVideo> video = janela->janelaVideo;
    QVERIFY(video);
    QVERIFY(!video->parentWidget());
    QVERIFY(video->isVisible());
    QVERIFY(botaoDaJanela(QStringLiteral("btnExibirVideo"))->isChecked());

    // Visíveis, as ações fecham; de novo, as mesmas janelas voltam.
    janela->acaoExibirPartitura->trigger();
    janela->acaoExibirVideo->trigger();
    QVERIFY(!partitura->isVisible());
    QVERIFY(!video->isVisible());
    janela->acaoExibirPartitura->trigger();
    janela->acaoExibirVideo->trigger();
    QCOMPARE(janela->janelaPartitura, partitura.data());
    QCOMPARE(janela->janelaVideo, video.data());
    QVERIFY(partitura->isVisible());
    QVERIFY(video->isVisible());

    // Minimizada conta como fechada: a ação a traz de volta.
    partitura->showMinimized();
    QTRY_VERIFY(partitura->isMinimized());
    janela->acaoExibirPartitura->trigger();
    QVERIFY(partitura->isVisible());
    QTRY_VERIFY(!partitura->isMinimized());

    janela.reset();
    QVERIFY(!partitura);
    QVERIFY(!video);
}

void TstJanelasPartituraVideo::partituraNoPlayENaAcao_data()
{
    QTest::addColumn<QList<int>>("mutadas");
    QTest::addColumn<bool>("moverSegunda");      // a segunda partitura vai para antes da primeira
    QTest::addColumn<bool>("primeiraAusente");
    QTest::addColumn<QString>("noPlay");         // vazio: a janela nem é feita
    QTest::addColumn<QString>("naAcao");
    QTest::newRow("nada mutado") << QList<int>{} << false << false << "a" << "a";
    QTest::newRow("primeira mutada") << QList<int>{colunaPartitura1} << false << false << "b" << "a";
    QTest::newRow("as duas mutadas") << QList<int>{colunaPartitura1, colunaPartitura2} << false << false << ""
                                     << "a";
    QTest::newRow("cabeçalho movido") << QList<int>{} << true << false << "b" << "a";
    QTest::newRow("primeira ausente") << QList<int>{} << false << true << "b" << "b";
}

void TstJanelasPartituraVideo::partituraNoPlayENaAcao()
{
    QFETCH(QList<int>, mutadas);
    QFETCH(bool, moverSegunda);
    QFETCH(bool, primeiraAusente);
    QFETCH(QString, noPlay);
    QFETCH(QString, naAcao);
    const auto pdf = [this](const QString& ficha) { return ficha == QLatin1String("a") ? pdfA : pdfB; };
    for (int coluna : mutadas)
        botaoDoCanal(coluna, QStringLiteral("btnMute"))->click();
    for (int coluna : mutadas)
        QVERIFY(mixer->trackMutada(coluna));
    if (moverSegunda)
        tracks->horizontalHeader()->moveSection(tracks->horizontalHeader()->visualIndex(colunaPartitura2),
                                                tracks->horizontalHeader()->visualIndex(colunaPartitura1));
    const QString ausente = pasta.filePath(QStringLiteral("sumiu.pdf"));
    if (primeiraAusente)
        clipe(linhaCompleta, colunaPartitura1, ausente);
    GravadorStatus status(janela->statusBar());

    QVERIFY(tocar(linhaCompleta));
    const MensagemStatus falha{QStringLiteral("Nao foi possivel abrir a partitura PDF: sumiu.pdf"), 12000};
    QCOMPARE(status.contar(falha.texto), primeiraAusente ? 1 : 0);
    if (primeiraAusente)
        QVERIFY(status.mensagens().contains(falha));
    if (noPlay.isEmpty()) {
        QVERIFY(!janela->janelaPartitura);
        QVERIFY(!janela->celulaPartitura.isValid());
    } else {
        QVERIFY(janela->janelaPartitura);
        QVERIFY(janela->janelaPartitura->isVisible());
        QCOMPARE(janela->janelaPartitura->caminhoPartitura(), QFileInfo(pdf(noPlay)).absoluteFilePath());
        QCOMPARE(janela->celulaPartitura.row(), linhaCompleta);
        QCOMPARE(janela->celulaPartitura.column(), noPlay == QLatin1String("a") ? colunaPartitura1 : colunaPartitura2);
        QCOMPARE(janela->janelaPartitura->statusBar()->currentMessage(), QStringLiteral("Em Play."));
        // Aberta e visível: a ação fecha.
        janela->acaoExibirPartitura->trigger();
        QVERIFY(!janela->janelaPartitura->isVisible());
    }

    // A ação não respeita o Mute e segue a ordem do modelo.
    status.limpar();
    janela->acaoExibirPartitura->trigger();
    QVERIFY(janela->janelaPartitura->isVisible());
    QCOMPARE(janela->janelaPartitura->caminhoPartitura(), QFileInfo(pdf(naAcao)).absoluteFilePath());
    QCOMPARE(status.contar(falha.texto), primeiraAusente ? 1 : 0);
    QCOMPARE(janela->janelaPartitura->statusBar()->currentMessage(), QStringLiteral("Em Play."));
    QVERIFY(botaoDaJanela(QStringLiteral("btnExibirPartitura"))->isChecked());

    // O Stop avisa a janela, que continua com a partitura.
    parar();
    QCOMPARE(janela->janelaPartitura->statusBar()->currentMessage(), QStringLiteral("Reprodução parada."));
    QCOMPARE(janela->janelaPartitura->caminhoPartitura(), QFileInfo(pdf(naAcao)).absoluteFilePath());
}

void TstJanelasPartituraVideo::partituraQueNaoAbre_data()
{
    QTest::addColumn<int>("linha");
    QTest::addColumn<int>("coluna");
    QTest::addColumn<QString>("caminho");   // posto na célula; "-" deixa a célula como está
    QTest::addColumn<bool>("mutar");
    QTest::addColumn<QString>("mensagem");  // vazia: nenhuma
    QTest::addColumn<bool>("janelaFeita");
    QTest::newRow("arquivo ausente") << linhaCompleta << colunaPartitura1 << "sumiu.pdf" << false
                                     << "Nao foi possivel abrir a partitura PDF: sumiu.pdf" << true;
    QTest::newRow("arquivo que não é PDF") << linhaCompleta << colunaPartitura1 << "quebrado.pdf" << false
                                           << "Nao foi possivel abrir a partitura PDF: quebrado.pdf" << true;
    QTest::newRow("célula sem arquivo") << linhaSoStem << colunaPartitura1 << "-" << false << "" << false;
    QTest::newRow("caminho vazio") << linhaCompleta << colunaPartitura1 << "" << false << "" << false;
    QTest::newRow("canal mutado respeitado") << linhaCompleta << colunaPartitura1 << "-" << true << "" << false;
    QTest::newRow("coluna que não é partitura") << linhaCompleta << colunaVideo << "-" << false << "" << false;
    QTest::newRow("linha fora do grid") << 7 << colunaPartitura1 << "-" << false << "" << false;
    QTest::newRow("coluna negativa") << linhaCompleta << -1 << "-" << false << "" << false;
}

void TstJanelasPartituraVideo::partituraQueNaoAbre()
{
    QFETCH(int, linha);
    QFETCH(int, coluna);
    QFETCH(QString, caminho);
    QFETCH(bool, mutar);
    QFETCH(QString, mensagem);
    QFETCH(bool, janelaFeita);
    if (caminho != QLatin1String("-"))
        clipe(linha, coluna, caminho.isEmpty() ? QString() : pasta.filePath(caminho));
    if (mutar)
        botaoDoCanal(coluna, QStringLiteral("btnMute"))->click();
    GravadorStatus status(janela->statusBar());
    QVERIFY(!janela->abrirPartituraDaCelula(linha, coluna, true));
    if (mensagem.isEmpty())
        QVERIFY(status.mensagens().isEmpty());
    else
        QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{mensagem, 12000}}));
    QCOMPARE(bool(janela->janelaPartitura), janelaFeita);
    if (janela->janelaPartitura)
        QVERIFY(!janela->janelaPartitura->isVisible());
    QVERIFY(!janela->celulaPartitura.isValid());
}

void TstJanelasPartituraVideo::semPartituraAJanelaGuardaOQueMostrava()
{
    // Sem partitura na música, a ação mostra a janela vazia, ciente de que não tocamos.
    musicas->setCurrentCell(linhaSoStem, 0);
    janela->acaoExibirPartitura->trigger();
    QVERIFY(janela->janelaPartitura->isVisible());
    QVERIFY(janela->janelaPartitura->caminhoPartitura().isEmpty());
    QCOMPARE(janela->janelaPartitura->statusBar()->currentMessage(), QStringLiteral("Reprodução parada."));

    // Aberta uma partitura, o Play de uma música sem partitura não a troca.
    QVERIFY(janela->abrirPartituraDaCelula(linhaCompleta, colunaPartitura2, false));
    QVERIFY(tocar(linhaSoStem));
    QCOMPARE(janela->janelaPartitura->caminhoPartitura(), QFileInfo(pdfB).absoluteFilePath());
    QCOMPARE(janela->janelaPartitura->statusBar()->currentMessage(), QStringLiteral("Em Play."));
    // Rolagem só da música que toca: a partitura aberta é de outra linha.
    QTRY_VERIFY_WITH_TIMEOUT(janela->duracaoMusicaMs > 0, 10000);
    QScrollBar* rolagem = barraDaPartitura(janela->janelaPartitura);
    rolagem->setValue(0);
    clipe(linhaCompleta, colunaPartitura2, pdfB);
    tracks->item(linhaCompleta, colunaPartitura2)->setData(PapeisClipe::ModoRolagem, 3);
    janela->acompanharPartitura(janela->duracaoMusicaMs / 2);
    QCOMPARE(rolagem->value(), 0);

    // Tocando, a ação numa música sem partitura esvazia a janela e diz que tocamos.
    janela->acaoExibirPartitura->trigger();
    QVERIFY(!janela->janelaPartitura->isVisible());
    janela->acaoExibirPartitura->trigger();
    QVERIFY(janela->janelaPartitura->isVisible());
    QVERIFY(janela->janelaPartitura->caminhoPartitura().isEmpty());
    QCOMPARE(janela->janelaPartitura->statusBar()->currentMessage(), QStringLiteral("Em Play."));
    parar();
}

void TstJanelasPartituraVideo::rolagemPeloModoDaCelula_data()
{
    QTest::addColumn<QVariant>("modo");
    QTest::addColumn<QVariant>("automatica");
    QTest::addColumn<double>("fator");
    QTest::newRow("manual") << QVariant(0) << QVariant(true) << 0.0;
    QTest::newRow("sem modo com rolagem automática") << QVariant() << QVariant(true) << 1.0;
    QTest::newRow("modo 1") << QVariant(1) << QVariant() << 1.0;
    QTest::newRow("modo 5") << QVariant(5) << QVariant() << 2.0;
    QTest::newRow("modo 9") << QVariant(9) << QVariant() << 4.0;
}

void TstJanelasPartituraVideo::rolagemPeloModoDaCelula()
{
    QFETCH(QVariant, modo);
    QFETCH(QVariant, automatica);
    QFETCH(double, fator);
    QTableWidgetItem* celula = tracks->item(linhaCompleta, colunaPartitura1);
    if (modo.isValid())
        celula->setData(PapeisClipe::ModoRolagem, modo);
    if (automatica.isValid())
        celula->setData(PapeisClipe::RolagemAutomatica, automatica);

    // Aberta antes, já com a folha montada; o Play a reabre sem perder a posição.
    QVERIFY(janela->abrirPartituraDaCelula(linhaCompleta, colunaPartitura1, false));
    JanelaPartitura* partitura = janela->janelaPartitura;
    QCoreApplication::processEvents();
    QScrollBar* rolagem = barraDaPartitura(partitura);
    const int faixa = rolagem->maximum() - rolagem->minimum();
    QVERIFY(faixa > 100);
    QCOMPARE(rolagem->value(), rolagem->minimum());

    // Antes de o bus contar a duração da música (nenhum evento rodou ainda) não há o que seguir.
    QVERIFY(tocar(linhaCompleta));
    QCOMPARE(janela->janelaPartitura, partitura);
    QCOMPARE(janela->duracaoMusicaMs, qint64(0));
    janela->acompanharPartitura(4000);
    QCOMPARE(rolagem->value(), rolagem->minimum());

    // A duração chega pelo bus; dali em diante a folha segue o tempo audível sozinha.
    QTRY_VERIFY_WITH_TIMEOUT(janela->duracaoMusicaMs > 0, 10000);
    QVERIFY(std::abs(janela->duracaoMusicaMs - 8000) <= 50);
    const auto esperado = [&](qint64 ms) {
        const double fracao = std::min(1.0, double(ms) / double(janela->duracaoMusicaMs) * fator);
        return rolagem->minimum() + qRound(fracao * faixa);
    };
    if (fator > 0)
        QTRY_VERIFY_WITH_TIMEOUT(rolagem->value() > rolagem->minimum() + 5, 10000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(janela->milissegundosAudiveis > 600, 10000);
    QVERIFY2(std::abs(rolagem->value() - esperado(janela->milissegundosAudiveis)) <= 2,
             qPrintable(QStringLiteral("%1 em %2 ms, esperado %3")
                            .arg(rolagem->value())
                            .arg(janela->milissegundosAudiveis)
                            .arg(esperado(janela->milissegundosAudiveis))));
    // Um quinto da música, pelo fator da célula.
    janela->acompanharPartitura(janela->duracaoMusicaMs / 5);
    QVERIFY2(std::abs(rolagem->value() - esperado(janela->duracaoMusicaMs / 5)) <= 2,
             qPrintable(QString::number(rolagem->value())));

    // Parado, nada rola.
    parar();
    const int parado = rolagem->value();
    janela->acompanharPartitura(janela->duracaoMusicaMs / 2);
    QCOMPARE(rolagem->value(), parado);
}

void TstJanelasPartituraVideo::videoPelaAcaoDuranteOPlay()
{
    GravadorStatus status(janela->statusBar());
    QVERIFY(tocar(linhaCompleta));
    QVERIFY(!janela->janelaVideo);
    QCOMPARE(janela->colunaVideo, -1);
    QTRY_VERIFY_WITH_TIMEOUT(janela->milissegundosAudiveis > 300, 10000);

    // A ação abre a janela e começa o vídeo da música no tempo audível de agora.
    const qint64 agora = janela->milissegundosAudiveis;
    janela->acaoExibirVideo->trigger();
    QVERIFY(janela->janelaVideo);
    QVERIFY(janela->janelaVideo->isVisible());
    QVERIFY(botaoDaJanela(QStringLiteral("btnExibirVideo"))->isChecked());
    QCOMPARE(janela->colunaVideo, colunaVideo);
    QCOMPARE(musicaFalsa->fonte, urlDe(videoA));
    QCOMPARE(musicaFalsa->posicoes, (QList<qint64>{agora}));
    QCOMPARE(musicaFalsa->estado, ReprodutorFalso::Estado::Pausado);
    // O passo seguinte do transporte dá o play.
    QTRY_COMPARE_WITH_TIMEOUT(musicaFalsa->estado, ReprodutorFalso::Estado::Tocando, 5000);

    // Um clique duplo noutra célula de vídeo durante o Play não muda nada.
    status.limpar();
    const qsizetype posicoes = musicaFalsa->posicoes.size();
    cliqueDuplo(linhaOutroVideo, colunaVideo);
    QCOMPARE(musicaFalsa->fonte, urlDe(videoA));
    QCOMPARE(janela->colunaVideo, colunaVideo);
    QVERIFY(status.mensagens().isEmpty());
    QVERIFY(musicaFalsa->posicoes.size() <= posicoes + 1);   // no máximo um passo de sincronia
    QVERIFY(janela->janelaVideo->isVisible());

    // O Stop zera a coluna e para o vídeo; a janela fica aberta.
    parar();
    QCOMPARE(janela->colunaVideo, -1);
    QCOMPARE(musicaFalsa->estado, ReprodutorFalso::Estado::Pausado);
    QVERIFY(janela->janelaVideo->isVisible());
}

void TstJanelasPartituraVideo::cliqueDuploPorTipo()
{
    GravadorStatus status(janela->statusBar());
    // Áudio não abre nada.
    cliqueDuplo(linhaCompleta, colunaStem);
    QVERIFY(!janela->janelaPartitura);
    QVERIFY(!janela->janelaVideo);

    // Partitura: a janela abre a célula e os celulares recebem a mesma partitura.
    QString erro;
    QVERIFY2(janela->compartilhamento->iniciar(0, erro), qPrintable(erro));
    cliqueDuplo(linhaOutroVideo, colunaPartitura1);
    QVERIFY(janela->janelaPartitura);
    QVERIFY(janela->janelaPartitura->isVisible());
    QCOMPARE(janela->janelaPartitura->caminhoPartitura(), QFileInfo(pdfB).absoluteFilePath());
    QCOMPARE(janela->celulaPartitura.row(), linhaOutroVideo);
    const QJsonObject estado = estadoJson(janela->compartilhamento->portaAtiva(), janela->compartilhamento->chavePartitura());
    QCOMPARE(estado.value(QLatin1String("musica")).toString(), QStringLiteral("Segunda"));
    QCOMPARE(estado.value(QLatin1String("tom")).toString(), QStringLiteral("D"));
    QCOMPARE(estado.value(QLatin1String("paginas")).toInt(), 3);

    // Vídeo parado: carrega e mostra.
    cliqueDuplo(linhaOutroVideo, colunaVideo);
    QVERIFY(janela->janelaVideo->isVisible());
    QCOMPARE(musicaFalsa->fonte, urlDe(videoB));
    QVERIFY(status.mensagens().isEmpty());

    // Vídeo que sumiu: a fonte fica e o caminho aparece.
    const QString sumiu = pasta.filePath(QStringLiteral("sumiu.webm"));
    clipe(linhaCompleta, colunaVideo, sumiu);
    cliqueDuplo(linhaCompleta, colunaVideo);
    QCOMPARE(musicaFalsa->fonte, urlDe(videoB));
    QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{QStringLiteral("Video indisponivel: ") + sumiu, 8000}}));

    // Fechada a janela, parado, a ação volta com o vídeo da música selecionada.
    janela->acaoExibirVideo->trigger();
    QVERIFY(!janela->janelaVideo->isVisible());
    musicas->setCurrentCell(linhaOutroVideo, 0);
    clipe(linhaOutroVideo, colunaVideo, videoA);
    janela->acaoExibirVideo->trigger();
    QVERIFY(janela->janelaVideo->isVisible());
    QCOMPARE(musicaFalsa->fonte, urlDe(videoA));
    QVERIFY(musicaFalsa->posicoes.isEmpty());
}

void TstJanelasPartituraVideo::standbyEMutesDoVideo()
{
    GravadorStatus status(janela->statusBar());
    janela->acaoExibirVideo->trigger();
    JanelaVideo* video = janela->janelaVideo;
    QVERIFY(video->isVisible());
    QVERIFY(video->tela()->imagem().isNull());
    QTableWidgetItem* cabecalhoVideo = tracks->horizontalHeaderItem(colunaVideo);

    // O standby do cabeçalho chega à janela assim que muda.
    cabecalhoVideo->setData(PapeisCabecalhoTrack::ArquivoStandby, standby);
    QVERIFY(video->standbyExibido());
    QCOMPARE(video->tela()->imagem().pixel(5, 5), imagemStandby.pixel(5, 5));

    // O Mute do canal de vídeo apaga na hora, e desfeito volta.
    QAbstractButton* mute = botaoDoCanal(colunaVideo, QStringLiteral("btnMute"));
    mute->click();
    QVERIFY(mixer->trackMutada(colunaVideo));
    QVERIFY(video->tela()->imagem().isNull());
    mute->click();
    QCOMPARE(video->tela()->imagem().pixel(5, 5), imagemStandby.pixel(5, 5));

    // O Mute do standby, no cabeçalho.
    cabecalhoVideo->setData(PapeisCabecalhoTrack::MuteStandby, true);
    QVERIFY(video->tela()->imagem().isNull());
    cabecalhoVideo->setData(PapeisCabecalhoTrack::MuteStandby, false);
    QCOMPARE(video->tela()->imagem().pixel(5, 5), imagemStandby.pixel(5, 5));

    // Standby recusado: a janela fica sem standby e o caminho aparece.
    QVERIFY(status.mensagens().isEmpty());
    cabecalhoVideo->setData(PapeisCabecalhoTrack::ArquivoStandby, standbyQuebrado);
    QCOMPARE(status.mensagens().last(),
             (MensagemStatus{QStringLiteral("Arquivo de standby indisponível: ") + standbyQuebrado, 8000}));
    QVERIFY(!video->standbyExibido());
    QVERIFY(video->tela()->imagem().isNull());

    // Um standby em vídeo toca em laço no tocador do standby.
    cabecalhoVideo->setData(PapeisCabecalhoTrack::ArquivoStandby, videoB);
    QVERIFY(video->standbyExibido());
    QCOMPARE(standbyFalso->fonte, urlDe(videoB));
    QCOMPARE(standbyFalso->estado, ReprodutorFalso::Estado::Tocando);

    // A coluna de vídeo apagada leva o standby junto.
    tracks->removeColumn(colunaVideo);
    QVERIFY(!video->standbyExibido());
    QVERIFY(standbyFalso->fonte.isEmpty());
    QVERIFY(video->tela()->imagem().isNull());
}

void TstJanelasPartituraVideo::soloDoMetronomoEPlayComVideo()
{
    tracks->horizontalHeaderItem(colunaVideo)->setData(PapeisCabecalhoTrack::ArquivoStandby, standby);
    janela->acaoExibirVideo->trigger();
    JanelaVideo* video = janela->janelaVideo;
    QVERIFY(video->standbyExibido());

    // Com a janela aberta, o Play começa o vídeo da música no início da execução.
    QVERIFY(tocar(linhaCompleta));
    QCOMPARE(janela->colunaVideo, colunaVideo);
    QCOMPARE(musicaFalsa->fonte, urlDe(videoA));
    QCOMPARE(musicaFalsa->posicoes, (QList<qint64>{0}));
    QVERIFY(!video->standbyExibido());

    // O solo do metrônomo troca pelo standby, e desfeito o vídeo volta no tempo audível.
    QTRY_VERIFY_WITH_TIMEOUT(janela->milissegundosAudiveis > 200, 10000);
    emit barra->soloMetronomoSolicitado(true);
    QVERIFY(janela->soloMetronomo);
    QVERIFY(video->standbyExibido());
    QCOMPARE(video->tela()->imagem().pixel(5, 5), imagemStandby.pixel(5, 5));
    emit barra->soloMetronomoSolicitado(false);
    QVERIFY(!janela->soloMetronomo);
    QVERIFY(!video->standbyExibido());
    QCOMPARE(musicaFalsa->posicoes.last(), janela->milissegundosAudiveis);

    // O Mute do vídeo da música, no cabeçalho, também mostra o standby durante o Play.
    tracks->horizontalHeaderItem(colunaVideo)->setData(PapeisCabecalhoTrack::MuteTrack, true);
    QVERIFY(video->standbyExibido());
    parar();
    QCOMPARE(janela->colunaVideo, -1);

    // Um Play seguinte com o vídeo da música mutado deixa o standby, mesmo na coluna.
    QVERIFY(tocar(linhaOutroVideo));
    QCOMPARE(janela->colunaVideo, colunaVideo);
    QCOMPARE(musicaFalsa->fonte, urlDe(videoB));
    QVERIFY(video->standbyExibido());
    parar();
}

void TstJanelasPartituraVideo::saltoReposicionaOVideo_data()
{
    QTest::addColumn<int>("linha");
    QTest::addColumn<int>("coluna");
    QTest::newRow("música com vídeo") << linhaCompleta << colunaVideo;
    QTest::newRow("música sem vídeo") << linhaSoStem << -1;
}

void TstJanelasPartituraVideo::saltoReposicionaOVideo()
{
    QFETCH(int, linha);
    QFETCH(int, coluna);
    janela->acaoExibirVideo->trigger();
    QVERIFY(tocar(linha));
    QCOMPARE(janela->colunaVideo, coluna);
    QTRY_VERIFY_WITH_TIMEOUT(janela->milissegundosAudiveis > 100, 10000);

    // A ligação do teste vem depois da da janela: vê o que o salto acabou de fazer.
    qint64 saltoMs = -1;
    QList<qint64> posicoesNoSalto;
    connect(janela->busMaster, &BusMasterAudio::saltoReproduzido, this, [&](qlonglong ms, qulonglong, int) {
        saltoMs = ms;
        posicoesNoSalto = musicaFalsa->posicoes;
    });
    const QList<qint64> antes = musicaFalsa->posicoes;
    emit barra->avancarCompasso();
    QTRY_VERIFY_WITH_TIMEOUT(saltoMs >= 0, 10000);
    QCOMPARE(saltoMs, qint64(2000));
    if (coluna >= 0) {
        QVERIFY(posicoesNoSalto.size() > antes.size());
        QCOMPARE(posicoesNoSalto.last(), saltoMs);
    } else {
        QVERIFY(posicoesNoSalto.isEmpty());
        QCOMPARE(musicaFalsa->estado, ReprodutorFalso::Estado::Pausado);
    }
    parar();
}

void TstJanelasPartituraVideo::compartilhamentoDePontaAPonta_data()
{
    QTest::addColumn<bool>("moverSegunda");
    QTest::addColumn<bool>("mutarSegunda");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<int>("paginas");
    QTest::newRow("ordem do modelo") << false << false << "a" << 2;
    QTest::newRow("cabeçalho movido") << true << false << "b" << 3;
    QTest::newRow("movida e mutada") << true << true << "a" << 2;
}

void TstJanelasPartituraVideo::compartilhamentoDePontaAPonta()
{
    QFETCH(bool, moverSegunda);
    QFETCH(bool, mutarSegunda);
    QFETCH(QString, esperado);
    QFETCH(int, paginas);
    const QString pdf = esperado == QLatin1String("a") ? pdfA : pdfB;
    QString erro;
    CompartilhamentoPartitura* compartilhamento = janela->compartilhamento;
    QVERIFY2(compartilhamento->iniciar(0, erro), qPrintable(erro));
    const quint16 porta = compartilhamento->portaAtiva();
    const QString chave = compartilhamento->chavePartitura();
    if (moverSegunda)
        tracks->horizontalHeader()->moveSection(tracks->horizontalHeader()->visualIndex(colunaPartitura2), 0);
    if (mutarSegunda)
        botaoDoCanal(colunaPartitura2, QStringLiteral("btnMute"))->click();

    QVERIFY(tocar(linhaCompleta));
    QJsonObject estado = estadoJson(porta, chave);
    QCOMPARE(estado.value(QLatin1String("musica")).toString(), QStringLiteral("Primeira"));
    QCOMPARE(estado.value(QLatin1String("tom")).toString(), QStringLiteral("Bb"));
    QCOMPARE(estado.value(QLatin1String("paginas")).toInt(), paginas);
    // A janela mostra a mesma partitura que os celulares.
    JanelaPartitura* partitura = janela->janelaPartitura;
    QCOMPARE(partitura->caminhoPartitura(), QFileInfo(pdf).absoluteFilePath());

    // Um toque na folha da área de trabalho chega aos celulares.
    QCoreApplication::processEvents();
    QWidget* viewport = partitura->findChild<QPdfView*>()->viewport();
    const QRectF folha = partitura->retanguloPagina(0);
    const QPoint toque(qRound(folha.left() + folha.width() * 0.25), qRound(folha.top() + 100));
    QVERIFY(viewport->rect().contains(toque));
    QTest::mousePress(viewport, Qt::LeftButton, {}, toque);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, toque);
    QJsonObject apontamento;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(apontamento = estadoJson(porta, chave).value(QLatin1String("apontamento")).toObject()).isEmpty(), 5000);
    QCOMPARE(apontamento.value(QLatin1String("pagina")).toInt(), 0);
    QVERIFY(std::abs(apontamento.value(QLatin1String("x")).toDouble() - 0.25) < 0.01);

    // Um POST cru de um celular mostra a marca na janela da área de trabalho.
    const QByteArray versao = estadoJson(porta, chave).value(QLatin1String("versao")).toString().toLatin1();
    const QByteArray corpo = "{\"versao\":\"" + versao + "\",\"pagina\":1,\"x\":0.5,\"y\":0.125}";
    QCOMPARE(trocarHttp(porta, {postApontar(chave, corpo)}).codigo, 200);
    const QRectF segunda = partitura->retanguloPagina(1);
    const QPoint centro(qRound(segunda.left() + segunda.width() * 0.5), qRound(segunda.top() + segunda.height() * 0.125));
    QTRY_COMPARE_WITH_TIMEOUT(partitura->marcador()->geometry().topLeft() + QPoint(38, 38), centro, 5000);
    QVERIFY(partitura->marcador()->isVisible());
    parar();
}

void TstJanelasPartituraVideo::videoComTocadoresDeVerdade()
{
    // A janela feita pelo programa, com os tocadores do Qt Multimedia.
    janela.reset();
    montarJanela(false);
    if (QTest::currentTestFailed())
        return;
    GravadorStatus status(janela->statusBar());
    janela->acaoExibirVideo->trigger();
    QVERIFY(janela->janelaVideo->isVisible());
    QVERIFY(janela->janelaVideo->tela()->imagem().isNull());
    QVERIFY(tocar(linhaCompleta));
    QCOMPARE(janela->colunaVideo, colunaVideo);
    // Os quadros do vídeo gerado chegam à tela.
    QTRY_VERIFY_WITH_TIMEOUT(!janela->janelaVideo->tela()->imagem().isNull(), 15000);
    parar();
    QVERIFY(janela->janelaVideo->tela()->imagem().isNull());
    QCOMPARE(status.contar(QStringLiteral("Video indisponivel: ") + videoA), 0);
}

QTEST_MAIN(TstJanelasPartituraVideo)
#include "tst_janelas_partitura_video.moc"
