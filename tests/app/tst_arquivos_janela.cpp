// A janela principal montada com os arquivos dos clipes: a verificação de ausentes
// criada por último com o botão da barra, o arquivo e a pasta de stems ativados no
// explorer chegando ao grid e ao set list, e a verificação da música tocando no Play.
#include "GravadorStatus.h"

#include "app/MainWindow.h"
#include "audio/WavTeste.h"
#include "panels/explorer/Explorer.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/transport/BarraTransporte.h"
#include "project/ArquivosProjeto.h"

#include <QDir>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TstArquivosJanela : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before each test function, so no window starts with settings saved by a
    // previous one.
    void init() { QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear(); }
    void criadaPorUltimo();
    void arquivoDoExplorerNaCelula();
    void pastaDoExplorerNaMusica();
    void playVerificaAMusicaTocando();

private:
    static ArquivosProjeto* vigia(MainWindow& janela) { return janela.arquivosProjeto; }
    // Both conditions are needed: a check that is scheduled but has not started is not running
    // yet, and its marks are still to come.
    static bool ocioso(MainWindow& janela)
    {
        return !janela.arquivosProjeto->emExecucao() && !janela.arquivosProjeto->verificacaoAgendada();
    }
    static QTableWidget* musicas(MainWindow& janela) { return janela.tabelaMusicas(); }
    static QTableWidget* tracks(MainWindow& janela) { return janela.tabelaTracks(); }
    static QToolButton* botao(MainWindow& janela)
    {
        return janela.findChild<QToolButton*>(QStringLiteral("btnArquivosAusentes"));
    }
    // `linhas` músicas (o grid acompanha) e as colunas dadas como "nome|tipo".
    static void montar(MainWindow& janela, int linhas, const QStringList& colunas)
    {
        while (musicas(janela)->rowCount() < linhas)
            janela.painelMusicas->novaMusica(-1);
        QTableWidget* grid = tracks(janela);
        grid->setColumnCount(int(colunas.size()));
        for (int c = 0; c < colunas.size(); ++c) {
            // "Synth|midi" gives a track named "Synth" of type "midi"; "Baixo" has no second part,
            // so value() falls back to "audio".
            const QStringList partes = colunas.at(c).split(QLatin1Char('|'));
            auto* cabecalho = new QTableWidgetItem(partes.at(0));
            cabecalho->setData(PapeisCabecalhoTrack::Tipo, partes.value(1, QStringLiteral("audio")));
            grid->setHorizontalHeaderItem(c, cabecalho);
        }
    }
};

void TstArquivosJanela::criadaPorUltimo()
{
    MainWindow janela;
    ArquivosProjeto* arquivos = vigia(janela);
    QVERIFY(arquivos);
    QCOMPARE(arquivos->parent(), &janela);
    // QObject keeps children in the order they were added, so being last shows that the checker
    // joined the window after all its other children.
    QCOMPARE(janela.children().constLast(), arquivos);
    QVERIFY(botao(janela));
    // isHidden rather than isVisible: this window is never shown, so isVisible would be false
    // whatever the button's own state.
    QVERIFY(botao(janela)->isHidden());
    // O grid inteiro já fica agendado na construção.
    QVERIFY(arquivos->verificacaoAgendada());
    // An empty grid has no file to miss, so the button must still be hidden after the first check
    // ends.
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(janela), 5000);
    QVERIFY(botao(janela)->isHidden());
}

void TstArquivosJanela::arquivoDoExplorerNaCelula()
{
    MainWindow janela;
    montar(janela, 1, {"Baixo", "Synth|midi"});
    QTableWidget* grid = tracks(janela);
    GravadorStatus status(janela.statusBar());

    // The current cell decides where the file goes. The MIDI column is tried first and must refuse
    // the wav; the audio column then accepts the same path.
    grid->setCurrentCell(0, 1);
    emit janela.explorer->audioFileActivated(QStringLiteral("/sumiu/baixo.wav"));
    grid->setCurrentCell(0, 0);
    emit janela.explorer->audioFileActivated(QStringLiteral("/sumiu/baixo.wav"));
    // Comparing the whole list fixes the order and the duration of both messages, and also fails
    // if an extra one appears.
    QCOMPARE(status.mensagens(),
             (QList<MensagemStatus>{{QStringLiteral("Arquivo incompatível com o tipo da track selecionada."), 4000},
                                    {QStringLiteral("Áudio adicionado à Baixo"), 3000}}));
    QCOMPARE(PapeisClipe::lerCaminho(grid->item(0, 0)), QStringLiteral("/sumiu/baixo.wav"));
    QVERIFY(PapeisClipe::lerCaminho(grid->item(0, 1)).isEmpty());

    // O caminho novo é uma mudança do grid: a verificação marca o que não existe.
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(janela) && PapeisClipe::arquivoEstaAusente(grid->item(0, 0)), 5000);
    QVERIFY(!botao(janela)->isHidden());
}

void TstArquivosJanela::pastaDoExplorerNaMusica()
{
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    // The file name carries what the test checks later: "Baixo" has to match the track and "92bpm"
    // has to reach the song. The samples are plain silence.
    QVERIFY(wav_teste::escreverWavEstereo16(pasta.filePath(QStringLiteral("Baixo 92bpm.wav")), 48000, 16,
                                            [](qint64, int) { return 0.0; }));
    MainWindow janela;
    montar(janela, 2, {"Baixo"});
    QStringList perguntas;
    QList<ResumoPastaAudios> resumos;
    // Answers yes without opening a modal box. The suffix is added only when the parent is the
    // main window, so comparing the text below also checks which widget was passed as parent.
    janela.dialogosPastaAudios.perguntar = [&perguntas](QWidget* pai, const QString& titulo, const QString&) {
        perguntas << titulo + (pai && pai->objectName() == QLatin1String("janelaPrincipalCorvandale")
                                   ? QStringLiteral(" na janela")
                                   : QString());
        return true;
    };
    janela.dialogosPastaAudios.resumir = [&resumos](QWidget*, const ResumoPastaAudios& resumo) { resumos << resumo; };
    // Row 1 is the target: the clip and the tempo are expected in the second song, not the first.
    musicas(janela)->setCurrentCell(1, 0);
    GravadorStatus status(janela.statusBar());

    emit janela.explorer->audioFolderActivated(pasta.path());
    QCOMPARE(perguntas, QStringList{QStringLiteral("Carregar áudios da pasta na janela")});
    QCOMPARE(status.mensagens(),
             (QList<MensagemStatus>{{QStringLiteral("1 áudio(s) carregado(s); 0 não associado(s)."), 8000}}));
    // With the only file matched to a track, the summary dialog must not be called; the status bar
    // message is enough.
    QVERIFY(resumos.isEmpty());
    QCOMPARE(PapeisClipe::lerCaminho(tracks(janela)->item(1, 0)), pasta.filePath(QStringLiteral("Baixo 92bpm.wav")));
    // The tempo read from "Baixo 92bpm.wav" ends up in column 2 of the song's row.
    QCOMPARE(musicas(janela)->item(1, 2)->text(), QStringLiteral("92"));
}

void TstArquivosJanela::playVerificaAMusicaTocando()
{
    MainWindow janela;
    montar(janela, 2, {"Baixo"});
    QTableWidget* grid = tracks(janela);
    // Writing the path role is a grid change, which leads to the check awaited next. Neither path
    // is expected to exist, so both rows should end up marked.
    for (int linha = 0; linha < 2; ++linha)
        grid->item(linha, 0)->setData(PapeisClipe::Caminho, QStringLiteral("/sumiu/%1.wav").arg(linha));
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(janela), 5000);
    const auto marcas = [grid] {
        return QList<bool>{PapeisClipe::arquivoEstaAusente(grid->item(0, 0)),
                           PapeisClipe::arquivoEstaAusente(grid->item(1, 0))};
    };
    // An invalid QVariant clears the role. The marks are removed by hand so that any mark seen
    // later must come from a new check.
    const auto limparMarcas = [grid] {
        for (int linha = 0; linha < 2; ++linha)
            grid->item(linha, 0)->setData(PapeisClipe::ArquivoAusente, QVariant());
    };
    QCOMPARE(marcas(), (QList<bool>{true, true}));
    limparMarcas();
    // Clearing the marks must not schedule a check by itself; otherwise the ones expected after
    // Play would prove nothing.
    QVERIFY(!vigia(janela)->verificacaoAgendada());

    // Play parado: nada a verificar.
    emit janela.barraTransporte->playPressed();
    // Lets already posted events run first, so a check requested through the event loop would be
    // noticed here.
    QCoreApplication::processEvents();
    QVERIFY(!vigia(janela)->verificacaoAgendada());

    // Tocando a música 2: só a linha dela.
    janela.emPlay = true;
    // The playback state is set directly, with no audio running: model row 1 is the second song.
    janela.linhaEmReproducao = musicas(janela)->model()->index(1, 0);
    emit janela.barraTransporte->playPressed();
    // Waits for the check to be scheduled before waiting for idle. Without this step ocioso could
    // be true at once, before the check had even been requested, and the marks would be compared
    // too early.
    QTRY_VERIFY_WITH_TIMEOUT(vigia(janela)->verificacaoAgendada(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(janela), 5000);
    // Row 0 points to a missing file too, yet stays unmarked: that shows the check covered only
    // the playing row.
    QCOMPARE(marcas(), (QList<bool>{false, true}));

    // Play no compasso tocando a música 1.
    limparMarcas();
    // Now the first song plays and the expected marks are reversed, so the row must come from
    // linhaEmReproducao and not from a fixed or remembered one.
    janela.linhaEmReproducao = musicas(janela)->model()->index(0, 0);
    emit janela.barraTransporte->playNoCompassoPressed(3);
    QTRY_VERIFY_WITH_TIMEOUT(vigia(janela)->verificacaoAgendada(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(janela), 5000);
    QCOMPARE(marcas(), (QList<bool>{true, false}));

    // Puts the window back in the stopped state before its destructor runs.
    janela.emPlay = false;
    janela.linhaEmReproducao = QPersistentModelIndex();
}

// Supplies main with a QApplication, which the widgets need. The .moc include follows because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstArquivosJanela)
#include "tst_arquivos_janela.moc"
