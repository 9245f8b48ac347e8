// Canais do mixer ligados à seleção do grid, no painel de tracks de verdade:
// fader e pan vinculados às colunas selecionadas no cabeçalho (com os limites e
// os tipos que não andam junto), Mute e Solo vinculados (o Solo escondido de
// MIDI, partitura e vídeo fica desligado), o fader e o atraso por clipe sobre os
// clipes selecionados e os botões de standby do canal de vídeo.

#include "JanelaTracks.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/mixer/SliderPan.h"
#include "panels/model/PapeisClipe.h"
#include "panels/tracks/DelegadoCabecalhoTrack.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// 0 Bateria | 1 Baixo | 2 Banda (grupo g1) | 3 Voz (g1) | 4 Synth (MIDI) | 5 Guia (CUE)
// | 6 Partitura | 7 Video; três músicas.
constexpr int colunaGrupo = 2;
constexpr int colunaMidi = 4;
constexpr int colunaCue = 5;
constexpr int colunaPartitura = 6;
constexpr int colunaVideo = 7;

template <typename T>
T* filho(ColunaMixerTrack* canal, const char* nome)
{
    T* widget = canal->findChild<T*>(QLatin1String(nome));
    Q_ASSERT(widget);
    return widget;
}

// Um arraste pelo caminho dos sinais do slider: apertar, mudar, soltar.
void arrastar(QSlider* slider, int valor)
{
    slider->setSliderDown(true);
    slider->setValue(valor);
    slider->setSliderDown(false);
}

} // namespace

class TstCanaisVinculados : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;
    std::unique_ptr<JanelaTracks> j;
    PainelMixers* mixer = nullptr;

    ColunaMixerTrack* canal(int coluna) const { return mixer->coluna(coluna); }
    FaderVolumeSlider* fader(int coluna) const { return filho<FaderVolumeSlider>(canal(coluna), "faderVolume"); }
    SliderPan* pan(int coluna) const { return filho<SliderPan>(canal(coluna), "panTrack"); }
    FaderVolumeSlider* faderClipe(int coluna) const { return filho<FaderVolumeSlider>(canal(coluna), "faderAudio"); }
    QLineEdit* campoAtraso(int coluna) const { return canal(coluna)->findChild<QLineEdit*>(); }
    QToolButton* botao(int coluna, const char* nome) const { return filho<QToolButton>(canal(coluna), nome); }

    void montar()
    {
        j = std::make_unique<JanelaTracks>();
        j->montarColunas({cabecalhoTrack("Bateria", "audio"), cabecalhoTrack("Baixo", "audio"),
                          cabecalhoTrack("Banda", "grupo", {}, "g1"), cabecalhoTrack("Voz", "audio", {}, {}, "g1"),
                          cabecalhoTrack("Synth", "midi"), cabecalhoTrack("Guia", "cue"),
                          cabecalhoTrack("Partitura", "partitura"), cabecalhoTrack("Video", "video")},
                         3);
        mixer = j->painel->painelMixers();
        QVERIFY(j->mostrar());
        j->janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&j->janela));
    }
    // Seleção de colunas por cliques no cabeçalho (a primeira simples, as outras com Ctrl).
    void selecionarColunas(const QList<int>& colunas)
    {
        QHeaderView* cabecalho = j->grid->horizontalHeader();
        for (int i = 0; i < colunas.size(); ++i) {
            const QPoint ponto(cabecalho->sectionViewportPosition(colunas.at(i)) + 20, cabecalho->height() / 2);
            QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              ponto);
        }
    }
    // Clipe de arquivo na célula, com volume e atraso.
    QTableWidgetItem* clipe(int linha, int coluna, int volume = 0, int atraso = 0)
    {
        QTableWidgetItem* item = j->grid->item(linha, coluna);
        const QString nome = QStringLiteral("c%1-%2.wav").arg(linha).arg(coluna);
        item->setText(nome);
        item->setData(PapeisClipe::Caminho, QStringLiteral("/m/") + nome);
        item->setData(PapeisClipe::VolumeClipe, volume);
        item->setData(PapeisClipe::AtrasoMs, atraso);
        return item;
    }
    // Células da linha selecionadas, com a atual na primeira.
    void selecionarCelulas(int linha, const QList<int>& colunas)
    {
        j->grid->selecionarSozinha(linha, colunas.first());
        for (int i = 1; i < colunas.size(); ++i)
            j->grid->selectionModel()->select(j->grid->model()->index(linha, colunas.at(i)),
                                              QItemSelectionModel::Select);
    }

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void cleanupTestCase() { ambiente.encerrar(); }
    void cleanup()
    {
        j.reset();
        QLocale::setDefault(QLocale::c());
    }

    void faderVinculado();
    void panVinculado();
    void semVinculoForaDaSelecaoOuSemAperto();
    void arrasteComOMouse();
    void muteVinculado();
    void soloVinculadoNaoLigaOsEscondidos();
    void volumeDosClipes_data();
    void volumeDosClipes();
    void volumeDosClipesSemArraste();
    void controlesDoClipeSelecionado();
    void atrasoDosClipes();
    void atrasoComSeparadorDeMilhar();
    void controlesDeVideo();
};

void TstCanaisVinculados::faderVinculado()
{
    montar();
    const QList<int> inicios{-100, 60, -50, 0, -20, -30, 0, 0};
    for (int c = 0; c < inicios.size(); ++c)
        fader(c)->setValue(inicios.at(c));
    selecionarColunas({0, 1, colunaGrupo, colunaMidi, colunaCue});
    QSignalSpy volumes(mixer, &PainelMixers::volumeTrackAlterado);
    // +3.0 dB na Bateria.
    arrastar(fader(0), -70);
    QCOMPARE(fader(0)->value(), -70);
    // Já em +6.0 dB: fica.
    QCOMPARE(fader(1)->value(), 60);
    QCOMPARE(fader(colunaGrupo)->value(), -20);
    // MIDI e CUE nunca andam junto.
    QCOMPARE(fader(colunaMidi)->value(), -20);
    QCOMPARE(fader(colunaCue)->value(), -30);
    QCOMPARE(fader(3)->value(), 0);
    // O grupo avisou a sua mudança como qualquer fader.
    QVERIFY(volumes.contains(QVariantList{colunaGrupo, -20}));
    QVERIFY(volumes.contains(QVariantList{0, -70}));
}

void TstCanaisVinculados::panVinculado()
{
    montar();
    pan(0)->setValue(0);
    pan(1)->setValue(90);
    pan(3)->setValue(-40);
    selecionarColunas({0, 1, 3, colunaPartitura});
    arrastar(pan(0), 20);
    QCOMPARE(pan(1)->value(), 100);
    QCOMPARE(pan(3)->value(), -20);
    arrastar(pan(3), -100);
    QCOMPARE(pan(0)->value(), -60);
    QCOMPARE(pan(1)->value(), 20);
}

void TstCanaisVinculados::semVinculoForaDaSelecaoOuSemAperto()
{
    montar();
    selecionarColunas({0, 1});
    // Coluna de fora da seleção: ninguém anda junto.
    arrastar(fader(3), -40);
    QCOMPARE(fader(0)->value(), 0);
    QCOMPARE(fader(1)->value(), 0);
    // Roda, teclado e duplo clique mudam o valor sem apertar o slider.
    fader(0)->setValue(-90);
    QCOMPARE(fader(1)->value(), 0);
    // Depois da soltura, os valores de partida se foram.
    fader(0)->setSliderDown(true);
    fader(0)->setValue(-80);
    QCOMPARE(fader(1)->value(), 10);
    fader(0)->setSliderDown(false);
    fader(0)->setValue(-60);
    QCOMPARE(fader(1)->value(), 10);
}

void TstCanaisVinculados::arrasteComOMouse()
{
    montar();
    selecionarColunas({0, 1});
    FaderVolumeSlider* arrastado = fader(0);
    const QPoint centro = arrastado->rect().center();
    QTest::mousePress(arrastado, Qt::LeftButton, {}, centro);
    QTest::mouseMove(arrastado, centro - QPoint(0, 40));
    QTest::mouseMove(arrastado, centro - QPoint(0, 60));
    QTest::mouseRelease(arrastado, Qt::LeftButton, {}, centro - QPoint(0, 60));
    QVERIFY(arrastado->value() > 0);
    QCOMPARE(fader(1)->value(), arrastado->value());
    // O clique no mixer não desfez a seleção das colunas.
    QCOMPARE(j->grid->horizontalHeader()->property("tracksSelecionadas").toList().size(), 2);
}

void TstCanaisVinculados::muteVinculado()
{
    montar();
    canal(colunaCue)->definirMute(true);
    selecionarColunas({0, 3, colunaMidi});
    QTest::mouseClick(botao(3, "btnMute"), Qt::LeftButton);
    for (int c : {0, 3, colunaMidi})
        QVERIFY(canal(c)->mute());
    QVERIFY(!canal(1)->mute());
    QVERIFY(mixer->colunaSilenciada(colunaMidi));
    QTest::mouseClick(botao(0, "btnMute"), Qt::LeftButton);
    for (int c : {0, 3, colunaMidi})
        QVERIFY(!canal(c)->mute());
    // Ctrl + clique limpa todos os Mutes do mixer, selecionados ou não.
    QTest::mouseClick(botao(3, "btnMute"), Qt::LeftButton);
    QTest::mouseClick(botao(0, "btnMute"), Qt::LeftButton, Qt::ControlModifier);
    for (int c = 0; c < mixer->quantidadeColunas(); ++c)
        QVERIFY(!canal(c)->mute());
    // Mudanças feitas pelo programa não se propagam.
    canal(0)->definirMute(true);
    QVERIFY(!canal(3)->mute());
}

void TstCanaisVinculados::soloVinculadoNaoLigaOsEscondidos()
{
    montar();
    selecionarColunas({0, colunaGrupo, colunaMidi, colunaCue, colunaPartitura, colunaVideo});
    QTest::mouseClick(botao(0, "btnSolo"), Qt::LeftButton);
    for (int c : {0, colunaGrupo, colunaCue})
        QVERIFY(canal(c)->solo());
    // Ligado escondido, o MIDI soaria sem ninguém ver, e o projeto reaberto (que
    // desliga esses Solos) soaria diferente.
    for (int c : {colunaMidi, colunaPartitura, colunaVideo})
        QVERIFY2(!canal(c)->solo(), qPrintable(QString::number(c)));
    QList<bool> silenciadas;
    for (int c = 0; c < mixer->quantidadeColunas(); ++c)
        silenciadas << mixer->colunaSilenciada(c);
    QVERIFY(silenciadas.at(colunaMidi));
    QVERIFY(silenciadas.at(1));
    QVERIFY(!silenciadas.at(3));
    mixer->restaurarConfiguracao(mixer->gravarConfiguracao());
    for (int c = 0; c < mixer->quantidadeColunas(); ++c)
        QCOMPARE(mixer->colunaSilenciada(c), silenciadas.at(c));

    // Desligar pelo mesmo caminho desliga os visíveis.
    QTest::mouseClick(botao(colunaCue, "btnSolo"), Qt::LeftButton);
    for (int c = 0; c < mixer->quantidadeColunas(); ++c)
        QVERIFY(!canal(c)->solo());
}

void TstCanaisVinculados::volumeDosClipes_data()
{
    // O primeiro clipe é o da célula atual, cujo volume o fader mostra ao ser apertado.
    QTest::addColumn<QList<int>>("inicios");
    QTest::addColumn<int>("deslocamento");
    QTest::addColumn<QList<int>>("finais");
    QTest::newRow("-3.0, 0.0 e +4.0 descem 6.0 dB") << QList<int>{-30, 0, 40} << -60 << QList<int>{-90, -60, -20};
    QTest::newRow("de -56.0, 6.0 dB abaixo desliga") << QList<int>{0, -560} << -60 << QList<int>{-60, -601};
    QTest::newRow("acima de +6.0 fica em +6.0") << QList<int>{0, 50} << 30 << QList<int>{30, 60};
    QTest::newRow("desligado sobe a partir de -60.1") << QList<int>{0, -601} << 11 << QList<int>{11, -590};
}

void TstCanaisVinculados::volumeDosClipes()
{
    QFETCH(QList<int>, inicios);
    QFETCH(int, deslocamento);
    QFETCH(QList<int>, finais);
    montar();
    const QList<int> colunas{0, 1, 3};
    for (int i = 0; i < inicios.size(); ++i)
        clipe(1, colunas.at(i), inicios.at(i));
    // Uma partitura selecionada e uma célula de áudio sem arquivo ficam de fora.
    QTableWidgetItem* pdf = clipe(1, colunaPartitura, -100);
    QList<int> selecionadas = colunas.mid(0, inicios.size());
    selecionadas << colunaPartitura;
    if (inicios.size() < 3)
        selecionadas << 3;
    selecionarCelulas(1, selecionadas);
    FaderVolumeSlider* controle = faderClipe(0);
    QCOMPARE(controle->value(), inicios.first());
    QSignalSpy avisos(mixer, &PainelMixers::volumeAudioAlterado);

    controle->setSliderDown(true);
    // Em dois passos: cada clipe parte sempre do seu volume de antes do aperto.
    controle->setValue(inicios.first() + deslocamento / 2);
    controle->setValue(inicios.first() + deslocamento);
    controle->setSliderDown(false);

    for (int i = 0; i < finais.size(); ++i) {
        QCOMPARE(PapeisClipe::lerVolumeClipe(j->grid->item(1, colunas.at(i))), finais.at(i));
        QVERIFY(avisos.contains(QVariantList{1, colunas.at(i), finais.at(i)}));
    }
    QCOMPARE(PapeisClipe::lerVolumeClipe(pdf), -100);
    if (inicios.size() < 3)
        QVERIFY(!j->grid->item(1, 3)->data(PapeisClipe::VolumeClipe).isValid());
    QCOMPARE(avisos.size(), 2 * int(finais.size()));
}

void TstCanaisVinculados::volumeDosClipesSemArraste()
{
    montar();
    clipe(0, 0, -30);
    clipe(0, 1, 20);
    selecionarCelulas(0, {0, 1});
    // Roda ou teclado: todos vão ao mesmo valor.
    faderClipe(0)->setValue(-120);
    QCOMPARE(PapeisClipe::lerVolumeClipe(j->grid->item(0, 0)), -120);
    QCOMPARE(PapeisClipe::lerVolumeClipe(j->grid->item(0, 1)), -120);
    // Sem clipe selecionado na coluna do fader, nada muda.
    j->grid->selecionarSozinha(0, 1);
    faderClipe(0)->setValue(-200);
    QCOMPARE(PapeisClipe::lerVolumeClipe(j->grid->item(0, 1)), -120);
}

void TstCanaisVinculados::controlesDoClipeSelecionado()
{
    montar();
    clipe(0, 0, -60, 15);
    clipe(0, 1, -601, -30);
    clipe(2, 0, 35, 0);
    clipe(0, colunaPartitura);
    QWidget* controles0 = canal(0)->findChild<QWidget*>(QStringLiteral("controlesVolumeAudio"));
    QWidget* controles1 = canal(1)->findChild<QWidget*>(QStringLiteral("controlesVolumeAudio"));
    QVERIFY(!controles0->isVisible());

    selecionarCelulas(0, {1, 0, colunaPartitura});
    QVERIFY(controles0->isVisible());
    QVERIFY(controles1->isVisible());
    QCOMPARE(faderClipe(0)->value(), -60);
    QCOMPARE(controles0->findChild<QLabel*>()->text(), QStringLiteral("-6.0"));
    QCOMPARE(controles1->findChild<QLabel*>()->text(), QStringLiteral("−∞"));
    QCOMPARE(campoAtraso(0)->text(), QStringLiteral("15"));
    QCOMPARE(campoAtraso(1)->text(), QStringLiteral("-30"));
    QCOMPARE(controles0->toolTip(), QStringLiteral("Volume individual: c0-0.wav"));
    QCOMPARE(faderClipe(0)->toolTip(), QStringLiteral("Volume deste áudio: -6.0 dB"));
    // Partitura nunca mostra controles por clipe.
    QVERIFY(!canal(colunaPartitura)->findChild<QWidget*>(QStringLiteral("controlesVolumeAudio"))->isVisible());

    // Outra música: acompanham a célula nova; sem clipe na coluna, somem.
    j->grid->selecionarSozinha(2, 0);
    QCOMPARE(controles0->findChild<QLabel*>()->text(), QStringLiteral("3.5"));
    QCOMPARE(campoAtraso(0)->text(), QStringLiteral("0"));
    QVERIFY(!controles1->isVisible());
    // Uma mudança no clipe selecionado aparece.
    j->grid->item(2, 0)->setData(PapeisClipe::VolumeClipe, 12);
    QCOMPARE(faderClipe(0)->value(), 12);
    j->grid->limparSelecaoCelulas();
    QVERIFY(!controles0->isVisible());
    // Estreito demais, não aparecem mesmo com clipe.
    j->grid->setColumnWidth(0, 70);
    QCoreApplication::processEvents();
    j->grid->selecionarSozinha(2, 0);
    QVERIFY(!controles0->isVisible());
}

void TstCanaisVinculados::atrasoDosClipes()
{
    montar();
    clipe(0, 0, 0, 40);
    clipe(0, 1, 0, 40);
    clipe(0, colunaPartitura);
    selecionarCelulas(0, {0, 1, colunaPartitura});
    QLineEdit* campo = campoAtraso(0);
    QCOMPARE(campo->text(), QStringLiteral("40"));
    QCOMPARE(campo->property("atrasoSalvo").toInt(), 40);
    QSignalSpy mudancas(j->grid->model(), &QAbstractItemModel::dataChanged);

    campo->setFocus();
    QTRY_VERIFY(campo->hasFocus());
    campo->selectAll();
    QList<int> vistos;
    for (const QChar tecla : QStringLiteral("-250")) {
        QTest::keyClicks(campo, QString(tecla));
        vistos << PapeisClipe::lerAtrasoMs(j->grid->item(0, 1));
        QCOMPARE(PapeisClipe::lerAtrasoMs(j->grid->item(0, 0)), vistos.last());
    }
    // O "-" sozinho ainda não é um atraso: fica o de antes.
    QCOMPARE(vistos, (QList<int>{40, -2, -25, -250}));
    QCOMPARE(PapeisClipe::lerAtrasoMs(j->grid->item(0, colunaPartitura)), 0);
    QVERIFY(!mudancas.isEmpty());

    // Apagar o texto e sair do campo devolve o guardado.
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Backspace);
    QVERIFY(campo->text().isEmpty());
    j->outroBotao->setFocus();
    QTRY_VERIFY(!campo->hasFocus());
    QCOMPARE(campo->text(), QStringLiteral("-250"));
    QCOMPARE(PapeisClipe::lerAtrasoMs(j->grid->item(0, 0)), -250);
    // Return com um "-" sozinho também volta.
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, QStringLiteral("-"));
    QTest::keyClick(campo, Qt::Key_Return);
    QCOMPARE(campo->text(), QStringLiteral("-250"));

    // Sem clipe de áudio selecionado na coluna, digitar não muda nada.
    j->grid->selecionarSozinha(0, 1);
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, QStringLiteral("7"));
    QCOMPARE(PapeisClipe::lerAtrasoMs(j->grid->item(0, 1)), -250);
}

void TstCanaisVinculados::atrasoComSeparadorDeMilhar()
{
    // O validador da localidade do programa aceita "1.000" como mil.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    montar();
    clipe(0, 0);
    clipe(0, 1);
    selecionarCelulas(0, {0, 1});
    QLineEdit* campo = campoAtraso(0);
    campo->setFocus();
    QTRY_VERIFY(campo->hasFocus());
    campo->selectAll();
    QSignalSpy atrasos(canal(0), &ColunaMixerTrack::atrasoAudioAlterado);
    QTest::keyClicks(campo, QStringLiteral("1.000"));
    QVERIFY(!atrasos.isEmpty());
    QCOMPARE(atrasos.last().at(0).toInt(), 1000);
    // Nenhum passo aceito virou zero, como a conversão em C faria.
    for (const QVariantList& sinal : std::as_const(atrasos))
        QVERIFY(sinal.at(0).toInt() == 1 || sinal.at(0).toInt() == 1000);
    QCOMPARE(PapeisClipe::lerAtrasoMs(j->grid->item(0, 0)), 1000);
    QCOMPARE(PapeisClipe::lerAtrasoMs(j->grid->item(0, 1)), 1000);
    QTest::keyClick(campo, Qt::Key_Return);
    QCOMPARE(campo->text(), QStringLiteral("1000"));
}

void TstCanaisVinculados::controlesDeVideo()
{
    montar();
    ColunaMixerTrack* video = canal(colunaVideo);
    QWidget* controles = video->findChild<QWidget*>(QStringLiteral("controlesStandby"));
    QToolButton* muteStandby = botao(colunaVideo, "btnMuteStandby");
    QToolButton* muteVideo = botao(colunaVideo, "btnMuteVideoTrack");
    QTableWidgetItem* cabecalho = j->grid->horizontalHeaderItem(colunaVideo);
    QVERIFY(controles->isVisible());
    QVERIFY(!muteStandby->isEnabled());
    QCOMPARE(controles->toolTip(), QStringLiteral("Escolha a imagem ou vídeo de standby no menu da track"));
    QCOMPARE(botao(colunaVideo, "btnMute")->toolTip(),
             QStringLiteral("Mute geral do telão: deixa tudo preto, incluindo o standby"));
    // Só o canal de vídeo tem os controles de standby.
    QVERIFY(!canal(colunaPartitura)->findChild<QWidget*>(QStringLiteral("controlesStandby"))->isVisible());
    QVERIFY(!canal(0)->findChild<QWidget*>(QStringLiteral("controlesStandby"))->isVisible());

    // Um standby que não existe não habilita o botão.
    cabecalho->setData(PapeisCabecalhoTrack::ArquivoStandby, QStringLiteral("/nao/existe.png"));
    QVERIFY(!muteStandby->isEnabled());
    QCOMPARE(controles->toolTip(), QStringLiteral("/nao/existe.png"));
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("logo.png"));
    QFile logo(arquivo);
    QVERIFY(logo.open(QIODevice::WriteOnly));
    logo.close();
    cabecalho->setData(PapeisCabecalhoTrack::ArquivoStandby, arquivo);
    QVERIFY(muteStandby->isEnabled());
    QCOMPARE(controles->toolTip(), arquivo);

    // Os cliques gravam no cabeçalho; o cabeçalho mudado por outro volta aos botões sem sinal.
    QTest::mouseClick(muteStandby, Qt::LeftButton);
    QTest::mouseClick(muteVideo, Qt::LeftButton);
    QCOMPARE(cabecalho->data(PapeisCabecalhoTrack::MuteStandby), QVariant(true));
    QCOMPARE(cabecalho->data(PapeisCabecalhoTrack::MuteTrack), QVariant(true));
    QSignalSpy sinais(video, &ColunaMixerTrack::muteVideoTrackAlterado);
    cabecalho->setData(PapeisCabecalhoTrack::MuteTrack, false);
    QVERIFY(!muteVideo->isChecked());
    QVERIFY(sinais.isEmpty());
    QVERIFY(muteStandby->isChecked());
    // O Mute do canal continua sendo o Mute da coluna.
    QTest::mouseClick(botao(colunaVideo, "btnMute"), Qt::LeftButton);
    QVERIFY(mixer->trackMutada(colunaVideo));
    QVERIFY(!cabecalho->data(PapeisCabecalhoTrack::MuteTrack).toBool());
}

QTEST_MAIN(TstCanaisVinculados)
#include "tst_canais_vinculados.moc"
