// Editores de clipe abertos pela janela principal montada de verdade, offscreen: a
// pré-escuta pelo mixer da janela, o piano roll com a fórmula da música, o clipe
// gravado de volta (ou não, sem mudança ou com a track mexida durante a edição), o
// cursor só da música que toca numa execução no servidor JACK dos testes e o aviso
// de clipe salvo tocando, e o editor de CUE.
// Os exec() são conduzidos por timers de atraso zero.
#include "AjudaJanela.h"
#include "GravadorStatus.h"

#include "app/MainWindow.h"
#include "audio/BusMasterAudio.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/ConfiguracaoAudio.h"
#include "audio/GravadorJack.h"
#include "audio/SaidaAsio.h"
#include "audio/dialogos/EditorCue.h"
#include "midi/AmbienteMidiFalso.h"
#include "midi/ClipeMidi.h"
#include "midi/SaidasMidi.h"
#include "midi/pianoroll/EditorPianoRoll.h"
#include "midi/pianoroll/GradePianoRoll.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/transport/BarraTransporte.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QBrush corTrack(QColor(0x24, 0x75, 0xd8));
const QString avisoSalvo = QStringLiteral("Clipe MIDI salvo. As alterações serão reproduzidas no próximo Play.");

QJsonObject clipeDeDuasNotas()
{
    return QJsonObject{{"canal", 1},
                       {"compassos", 8},
                       {"notas", QJsonArray{QJsonObject{{"inicio", 0}, {"duracao", 480}, {"nota", 60}, {"velocidade", 100}},
                                            QJsonObject{{"inicio", 960}, {"duracao", 480}, {"nota", 64}, {"velocidade", 90}}}}};
}

void apagarTodasAsNotas(EditorPianoRoll* editor)
{
    GradePianoRoll* grade = editor->grade();
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(grade, Qt::Key_Delete);
    QVERIFY(grade->notas().isEmpty());
}

} // namespace

class TstEditoresJanela : public QObject {
    Q_OBJECT

    AmbienteMidiFalso ambiente;
    std::shared_ptr<DispositivoFalso> teclado;
    std::unique_ptr<MainWindow> janela;
    QTableWidget* musicas = nullptr;
    QTableWidget* tracks = nullptr;
    PainelMixers* mixer = nullptr;

    static constexpr int colunaAudio = 0;
    static constexpr int colunaMidi = 1;
    static constexpr int colunaCue = 2;

    QTableWidgetItem* celula(int linha, int coluna) const { return tracks->item(linha, coluna); }
    bool& emPlay() { return janela->emPlay; }
    QTimer* timerTitulo() { return janela->timerTitulo; }

    // Uma execução de verdade no servidor JACK dos testes: a saída ASIO ligada pela
    // barra e um bus sobre ela, montado e iniciado na thread de reprodução como o Play
    // o faria; a janela o desmonta ao ser destruída.
    BusMasterAudio* iniciarExecucao()
    {
        BusMasterAudio* bus = nullptr;
        executarBloqueando(janela->contextoAudio, [this, &bus] {
            ParametrosAudio parametros;
            parametros.taxa = 48000;
            parametros.stereo = {0};
            bus = new BusMasterAudio(0, 0, parametros, QStringLiteral("stereo:0"), QStringLiteral("none"), nullptr,
                                     janela->saidaAsio);
            bus->iniciarPosicao();
            bus->definirAndamento(120.0);
            bus->definirCompasso(QStringLiteral("4/4"));
            bus->definirPosicaoInicial(0, 0, 0.0);
            bus->iniciarMixagem();
        });
        // Contadas na thread da interface, como o editor as recebe.
        connect(bus, &BusMasterAudio::posicaoMidiReproduzida, this, [this] { ++posicoesRecebidas; });
        return bus;
    }
    int posicoesRecebidas = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(ambiente.preparar());
        definirNomeClienteSaida();
    }

    // Duas músicas ("Música 1" em 3/4, "Música 2") e três tracks: áudio, MIDI e CUE,
    // as duas últimas com cor. O clipe MIDI (0, 1) tem duas notas e a CUE (0, 2) um
    // texto; a saída "Teclado" está habilitada e é a rota da track MIDI.
    void init()
    {
        ambiente.iniciarTeste();
        teclado = ambiente.backend->adicionar(QStringLiteral("Teclado"));
        SaidasMidi::instancia()->atualizarDispositivos();
        const QString teclado = SaidasMidi::idSaida(QStringLiteral("Teclado"), 1);
        SaidasMidi::instancia()->definirSaidaHabilitada(teclado, true);

        janela = std::make_unique<MainWindow>();
        musicas = janela->findChild<QTableWidget*>(QStringLiteral("tabelaMusicas"));
        tracks = janela->findChild<QTableWidget*>(QStringLiteral("tabelaTracks"));
        mixer = janela->findChild<PainelMixers*>();
        QVERIFY(musicas && tracks && mixer);
        auto* painel = janela->findChild<PainelMusicas*>();
        // A janela já abre com "Música 1"; o grid tem as mesmas linhas.
        painel->novaMusica(-1);
        QCOMPARE(tracks->rowCount(), 2);
        musicas->item(0, 1)->setText(QStringLiteral("3/4"));
        const QStringList tipos{"audio", "midi", "cue"};
        tracks->setColumnCount(0);
        for (int c = 0; c < tipos.size(); ++c) {
            tracks->insertColumn(c);
            auto* cabecalho = new QTableWidgetItem(QStringLiteral("Track %1").arg(c + 1));
            cabecalho->setData(PapeisCabecalhoTrack::Tipo, tipos.at(c));
            if (c != colunaAudio)
                cabecalho->setData(Qt::BackgroundRole, corTrack);
            tracks->setHorizontalHeaderItem(c, cabecalho);
        }
        auto* midi = new QTableWidgetItem(QStringLiteral("MIDI · 2 notas"));
        midi->setData(PapeisClipe::DadosMidi, clipeDeDuasNotas());
        midi->setData(Qt::BackgroundRole, corTrack);
        tracks->setItem(0, colunaMidi, midi);
        auto* cue = new QTableWidgetItem(QStringLiteral("Verso 4 Refrao"));
        cue->setData(PapeisClipe::TextoCue, QStringLiteral("Verso 4 Refrao"));
        cue->setData(Qt::BackgroundRole, corTrack);
        tracks->setItem(0, colunaCue, cue);
        QTRY_COMPARE(mixer->quantidadeColunas(), 3);
        QVERIFY(mixer->coluna(colunaMidi)->selecionarRota(teclado));
        QTRY_VERIFY(!timerTitulo()->isActive());
    }
    void cleanup()
    {
        janela.reset();
        teclado.reset();
        ambiente.encerrarTeste();
    }

    // A pré-escuta do editor aberto pela janela toca pelo mixer da janela: a nota
    // sai na rota da track com o canal do editor e acaba quando o editor fecha.
    void preEscutaPeloMixerDaJanela()
    {
        using Mensagem = std::vector<unsigned char>;
        noModal<EditorPianoRoll>(janela.get(), [this](EditorPianoRoll* editor) {
            emit editor->notaPreEscuta(64, 90, 5);
            QCOMPARE(teclado->notas(), (std::vector<Mensagem>{{0x94, 64, 90}}));
            editor->reject();
        });
        janela->abrirPianoRoll(0, colunaMidi);
        QCOMPARE(teclado->notas(), (std::vector<Mensagem>{{0x94, 64, 90}, {0x84, 64, 0}}));
    }

    // Fórmula da coluna "COMP" da linha, 4/4 sem item; sem o nome, o título do
    // próprio editor; um clipe inválido abre como o padrão e fica como estava.
    void pianoRollComAFormulaDaMusica()
    {
        int ticks = 0;
        noModal<EditorPianoRoll>(janela.get(), [&ticks](EditorPianoRoll* editor) {
            ticks = editor->grade()->ticksPorCompasso();
            QCOMPARE(editor->windowTitle(), QStringLiteral("Piano Roll MIDI - Música 1"));
        });
        janela->abrirPianoRoll(0, colunaMidi);
        QCOMPARE(ticks, 3 * 960);

        delete musicas->takeItem(1, 1);
        delete musicas->takeItem(1, 0);
        const QJsonObject invalido{{"canal", 99}, {"compassos", 8}, {"notas", QJsonArray()}};
        auto* item = new QTableWidgetItem;
        item->setData(PapeisClipe::DadosMidi, invalido);
        tracks->setItem(1, colunaMidi, item);
        noModal<EditorPianoRoll>(janela.get(), [&ticks](EditorPianoRoll* editor) {
            ticks = editor->grade()->ticksPorCompasso();
            QCOMPARE(editor->windowTitle(), QStringLiteral("Piano Roll MIDI"));
            QCOMPARE(editor->clipeJson(), ClipeMidi::padrao());
        });
        janela->abrirPianoRoll(1, colunaMidi);
        QCOMPARE(ticks, 4 * 960);
        QCOMPARE(celula(1, colunaMidi)->data(PapeisClipe::DadosMidi).toJsonObject(), invalido);
    }

    void todasAsNotasApagadas()
    {
        celula(0, colunaMidi)->setData(PapeisClipe::Caminho, QStringLiteral("/m/antigo.mid"));
        GravadorStatus status(janela->statusBar());
        noModal<EditorPianoRoll>(janela.get(), [](EditorPianoRoll* editor) {
            apagarTodasAsNotas(editor);
            clicarBotao(editor, QDialogButtonBox::Save);
        });
        janela->abrirPianoRoll(0, colunaMidi);
        const QTableWidgetItem* item = celula(0, colunaMidi);
        QCOMPARE(item->text(), QString());
        QVERIFY(!item->data(Qt::BackgroundRole).isValid());
        QCOMPARE(item->toolTip(), QStringLiteral(" · Canal MIDI 1 · 8 compassos"));
        QVERIFY(!item->data(PapeisClipe::Caminho).isValid());
        QVERIFY(item->data(PapeisClipe::DadosMidi).toJsonObject().value("notas").toArray().isEmpty());
        // Parado, nada na barra de status.
        QCOMPARE(status.contar(avisoSalvo), 0);
        // A mudança chega à detecção de alterações.
        QVERIFY(timerTitulo()->isActive());
    }

    void clipeSemMudancaNaoGrava()
    {
        QSignalSpy mudancas(tracks->model(), &QAbstractItemModel::dataChanged);
        const QString titulo = janela->windowTitle();
        noModal<EditorPianoRoll>(janela.get(),
                                 [](EditorPianoRoll* editor) { clicarBotao(editor, QDialogButtonBox::Save); });
        janela->abrirPianoRoll(0, colunaMidi);
        QCOMPARE(mudancas.size(), 0);
        QVERIFY(!timerTitulo()->isActive());
        QCOMPARE(janela->windowTitle(), titulo);
        QCOMPARE(celula(0, colunaMidi)->text(), QStringLiteral("MIDI · 2 notas"));
    }

    // A track mexida com o editor aberto: o índice da célula segue a coluna, e o
    // resultado é descartado quando ela some ou deixa de ser MIDI.
    void trackMexidaDuranteAEdicao_data()
    {
        QTest::addColumn<QString>("mudanca");
        QTest::addColumn<int>("colunaGravada");
        QTest::newRow("excluída") << "excluir" << -1;
        QTest::newRow("virou áudio") << "tipo" << -1;
        QTest::newRow("coluna inserida antes") << "inserir" << colunaMidi + 1;
    }
    void trackMexidaDuranteAEdicao()
    {
        QFETCH(QString, mudanca);
        QFETCH(int, colunaGravada);
        noModal<EditorPianoRoll>(janela.get(), [this, mudanca](EditorPianoRoll* editor) {
            if (mudanca == QLatin1String("excluir"))
                tracks->removeColumn(colunaMidi);
            else if (mudanca == QLatin1String("tipo"))
                tracks->horizontalHeaderItem(colunaMidi)->setData(PapeisCabecalhoTrack::Tipo, QStringLiteral("audio"));
            else
                tracks->insertColumn(0);
            apagarTodasAsNotas(editor);
            clicarBotao(editor, QDialogButtonBox::Save);
        });
        janela->abrirPianoRoll(0, colunaMidi);
        for (int c = 0; c < tracks->columnCount(); ++c) {
            const QTableWidgetItem* item = celula(0, c);
            const QJsonObject clipe = item ? item->data(PapeisClipe::DadosMidi).toJsonObject() : QJsonObject();
            if (c == colunaGravada)
                QVERIFY(clipe.value("notas").toArray().isEmpty() && clipe.contains("notas"));
            else if (!clipe.isEmpty())
                QCOMPARE(clipe, clipeDeDuasNotas());
        }
        if (mudanca == QLatin1String("tipo"))
            QCOMPARE(celula(0, colunaMidi)->text(), QStringLiteral("MIDI · 2 notas"));
    }

    // O cursor segue a posição da execução só quando a música editada é a que toca,
    // e só de uma execução que já existia ao abrir; salvar tocando avisa na barra.
    void cursorEAvisoTocando_data()
    {
        QTest::addColumn<int>("linhaTocando");
        QTest::addColumn<bool>("execucaoAntes");
        QTest::addColumn<bool>("cursorSegue");
        QTest::newRow("a música editada toca") << 0 << true << true;
        QTest::newRow("outra música toca") << 1 << true << false;
        QTest::newRow("execução iniciada com o editor aberto") << 0 << false << false;
    }
    void cursorEAvisoTocando()
    {
        QFETCH(int, linhaTocando);
        QFETCH(bool, execucaoAntes);
        QFETCH(bool, cursorSegue);
        ConfiguracaoAudio::instancia()->salvar(parametros(QStringLiteral("system"), {0}));
        emit janela->findChild<BarraTransporte*>()->ativacaoAsioSolicitada(true);
        QVERIFY2(janela->saidaAsio, "a saída ASIO não abriu no servidor JACK dos testes");

        janela->linhaEmReproducao = QPersistentModelIndex(musicas->model()->index(linhaTocando, 0));
        emPlay() = true;
        posicoesRecebidas = 0;
        if (execucaoAntes)
            janela->busMaster = iniciarExecucao();
        GravadorStatus status(janela->statusBar());
        double visto = -1.0;
        noModal<EditorPianoRoll>(janela.get(), [this, &visto, cursorSegue](EditorPianoRoll* editor) {
            if (!janela->busMaster)
                janela->busMaster = iniciarExecucao();
            GradePianoRoll* grade = editor->grade();
            if (cursorSegue) {
                QTRY_VERIFY_WITH_TIMEOUT(grade->posicaoReproducao > 0.0, 10000);
                // E anda com o áudio.
                const double primeira = grade->posicaoReproducao;
                QTRY_VERIFY_WITH_TIMEOUT(grade->posicaoReproducao > primeira, 10000);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(posicoesRecebidas >= 10, 10000);
            }
            visto = grade->posicaoReproducao;
            apagarTodasAsNotas(editor);
            clicarBotao(editor, QDialogButtonBox::Save);
        });
        janela->abrirPianoRoll(0, colunaMidi);
        QVERIFY(posicoesRecebidas > 0);
        QCOMPARE(visto > 0.0, cursorSegue);
        if (!cursorSegue)
            QCOMPARE(visto, -1.0);
        QCOMPARE(status.mensagens().value(0), (MensagemStatus{avisoSalvo, 8000}));
        QVERIFY(celula(0, colunaMidi)->data(PapeisClipe::DadosMidi).toJsonObject().value("notas").toArray().isEmpty());
        janela->pararReproducao(false);
        emPlay() = false;
    }

    // Comparação exata: brancos no fim também são mudança; a célula mostra o texto
    // simplificado e a dica o texto inteiro.
    void cueComBrancosNoFim()
    {
        noModal<EditorCue>(janela.get(), [](EditorCue* editor) {
            QCOMPARE(editor->windowTitle(), QStringLiteral("CUE - Música 1"));
            QCOMPARE(editor->texto(), QStringLiteral("Verso 4 Refrao"));
            editor->findChild<QPlainTextEdit*>(QStringLiteral("editorCue"))
                ->setPlainText(QStringLiteral("Verso 4 Refrao  "));
            clicarBotao(editor, QDialogButtonBox::Save);
        });
        janela->abrirEditorCue(0, colunaCue);
        const QTableWidgetItem* item = celula(0, colunaCue);
        QCOMPARE(PapeisClipe::lerTextoCue(item), QStringLiteral("Verso 4 Refrao  "));
        QCOMPARE(item->text(), QStringLiteral("Verso 4 Refrao"));
        QCOMPARE(item->toolTip(), QStringLiteral("Verso 4 Refrao  "));
        QCOMPARE(item->data(Qt::BackgroundRole).value<QBrush>(), corTrack);
        QVERIFY(timerTitulo()->isActive());
    }

    // Célula sem item, numa música sem "COMP": item novo com o texto, em 4/4.
    void cueEmCelulaVazia()
    {
        delete musicas->takeItem(1, 1);
        noModal<EditorCue>(janela.get(), [](EditorCue* editor) {
            QCOMPARE(editor->texto(), QString());
            editor->findChild<QPlainTextEdit*>(QStringLiteral("editorCue"))
                ->setPlainText(QStringLiteral("Intro 2\nVerso 4"));
            clicarBotao(editor, QDialogButtonBox::Save);
        });
        janela->abrirEditorCue(1, colunaCue);
        QVERIFY(celula(1, colunaCue));
        QCOMPARE(celula(1, colunaCue)->text(), QStringLiteral("Intro 2 Verso 4"));
        QCOMPARE(celula(1, colunaCue)->data(Qt::BackgroundRole).value<QBrush>(), corTrack);
    }

    // Fora do grid ou na coluna de outro tipo, nada abre; um diálogo aberto por
    // engano é fechado pelo timer, para a falha não parar o teste num exec().
    // O clique duplo no grid, como a mão faz (o mouseDClick do QTest manda só o
    // segundo clique): a célula MIDI abre o piano roll, a CUE o editor de CUE, a de
    // áudio nada.
    void cliqueDuploAbreOEditorDoTipo()
    {
        janela->resize(1200, 800);
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        QStringList abertos;
        QTimer fechar;
        fechar.setInterval(0);
        connect(&fechar, &QTimer::timeout, this, [this, &abertos] {
            if (auto* dialogo = janela->findChild<QDialog*>(); dialogo && dialogo->isVisible()) {
                abertos << QString::fromLatin1(dialogo->metaObject()->className());
                dialogo->reject();
            }
        });
        fechar.start();
        for (const int coluna : {int(colunaMidi), int(colunaCue), int(colunaAudio)}) {
            const QModelIndex indice = tracks->model()->index(0, coluna);
            tracks->scrollTo(indice);
            const QPoint centro = tracks->visualRect(indice).center();
            QTest::mouseClick(tracks->viewport(), Qt::LeftButton, {}, centro);
            QTest::mouseDClick(tracks->viewport(), Qt::LeftButton, {}, centro);
            QTest::mouseRelease(tracks->viewport(), Qt::LeftButton, {}, centro);
            QTest::qWait(50);
        }
        QCOMPARE(abertos, (QStringList{QStringLiteral("EditorPianoRoll"), QStringLiteral("EditorCue")}));
    }

    void celulaForaOuDeOutroTipo()
    {
        int abertos = 0;
        QTimer fechar;
        fechar.setInterval(0);
        connect(&fechar, &QTimer::timeout, this, [this, &abertos] {
            if (auto* dialogo = janela->findChild<QDialog*>(); dialogo && dialogo->isVisible()) {
                ++abertos;
                dialogo->reject();
            }
        });
        fechar.start();
        const int linhas = tracks->rowCount();
        const int colunas = tracks->columnCount();
        for (auto [linha, coluna] : {std::pair{-1, int(colunaMidi)}, std::pair{linhas, int(colunaMidi)},
                                     std::pair{0, colunas}, std::pair{0, int(colunaCue)}, std::pair{0, int(colunaAudio)}})
            janela->abrirPianoRoll(linha, coluna);
        for (auto [linha, coluna] : {std::pair{0, -1}, std::pair{linhas, int(colunaCue)}, std::pair{0, colunas},
                                     std::pair{0, int(colunaMidi)}})
            janela->abrirEditorCue(linha, coluna);
        QCOMPARE(abertos, 0);
    }
};

QTEST_MAIN(TstEditoresJanela)
#include "tst_editores_janela.moc"
