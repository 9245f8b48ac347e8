// Os comandos de projeto na janela principal de verdade, offscreen, com arquivos
// numa pasta temporária e as caixas trocadas por respostas prontas: abrir (sufixos,
// pacote de música, tocando, pergunta, falha), a tela de carregamento durante a
// abertura, salvar e salvar como, o menu de recentes, o título, a pergunta de
// alterações e um comando de arquivo por vez com o pedido entregue no meio.
#include "DialogosGravados.h"
#include "GravadorStatus.h"

#include "app/MainWindow.h"
#include "app/TelaCarregamento.h"
#include "midi/controle/ControleMidi.h"
#include "platform/janela/PedidoAberturaArquivo.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// QSettings cannot be copied, so returning it by value relies on C++17 building the temporary
// directly in the caller. Objects with the same organisation and application share their data
// within the process, so a value written through one temporary is visible through the next.
QSettings configuracoes()
{
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

// A missing key reads as an empty list, so the tests use an empty result to mean that no project
// was recorded.
QStringList recentes()
{
    return configuracoes().value(QStringLiteral("Projeto/recentes")).toStringList();
}

QString ultimaPasta()
{
    return configuracoes().value(QStringLiteral("Projeto/ultimaPastaDialogo")).toString();
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray conteudo(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

// WriteOnly truncates an existing file. The folder must already exist, and a short write counts as
// failure because the byte count is compared. The QFile destructor closes and flushes before the
// caller goes on.
bool escrever(const QString& caminho, const QByteArray& bytes)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly) && arquivo.write(bytes) == bytes.size();
}

// O que a tela de carregamento mostrou a cada vez que a barra se desenhou durante
// uma abertura, e o Esc apertado nela na primeira vez.
class VigiaTela : public QObject {
public:
    // One observed state of the bar. Value and text are kept together because both are needed to
    // tell a new step from a plain repaint.
    struct Quadro {
        int valor;
        QString texto;
    };
    // The filter goes on the application, not on a widget, because the loading screen does not
    // exist yet when the watcher is built. Both pointers are borrowed and must outlive the
    // watcher.
    explicit VigiaTela(MainWindow* janela_, ControleMidi* controle_)
        : janela(janela_)
        , controle(controle_)
    {
        qApp->installEventFilter(this);
    }
    ~VigiaTela() override { qApp->removeEventFilter(this); }

    QList<Quadro> quadros;
    // These four flags are filled in on the first recorded frame. If no bar is painted they stay
    // false, so the test fails instead of passing without having seen anything.
    bool sobreAJanela = false;
    bool modalNaJanela = false;
    bool configurando = false;
    bool ficouDepoisDoEsc = false;

    // Returns false on every path, so the watched events still reach their targets and the opening
    // runs as it would without the watcher.
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // Narrows by event type, then by widget type, then by the window that holds the bar. A
        // null at one step carries to the next, so a progress bar in some other window is ignored.
        auto* barra = evento->type() == QEvent::Paint ? qobject_cast<QProgressBar*>(objeto) : nullptr;
        auto* tela = barra ? qobject_cast<TelaCarregamento*>(barra->window()) : nullptr;
        if (!tela)
            return false;
        // The message label is recognised by its word wrap. If several labels wrapped, the last
        // one found would win.
        QString texto;
        for (const QLabel* rotulo : tela->findChildren<QLabel*>())
            if (rotulo->wordWrap())
                texto = rotulo->text();
        // Repaints with the same value and text are dropped: two paints at 0 with one text leave
        // one entry. Without this, the strictly rising check in telaDeCarregamentoNaAbertura would
        // fail on an ordinary repaint.
        if (!quadros.isEmpty() && quadros.last().valor == barra->value() && quadros.last().texto == texto)
            return false;
        // The frame is stored before Esc is sent. keyClick delivers its events synchronously and
        // so re-enters this filter; with the list still empty, a nested paint would count as the
        // first frame and send Esc again.
        quadros.append({barra->value(), texto});
        if (quadros.size() == 1) {
            sobreAJanela = tela->parentWidget() == janela;
            modalNaJanela = tela->windowModality() == Qt::WindowModal && tela->isVisible();
            // The property is read while the opening is still running. An absent property gives an
            // invalid QVariant, which toBool turns into false.
            configurando = controle && controle->property("configurando").toBool();
            QTest::keyClick(tela, Qt::Key_Escape);
            // Read right after the key was handled. A plain QDialog hides on Esc, so a screen
            // still visible here has refused to be dismissed halfway through the load.
            ficouDepoisDoEsc = tela->isVisible();
        }
        return false;
    }

private:
    MainWindow* janela;
    ControleMidi* controle;
};

} // namespace

// Qt Test runs init and cleanup around each test, and once per row for tests with a _data slot. A
// test first loads the canned answers into caixas, then calls a command on the window, then reads
// back the counters and warnings that caixas collected.
class TstComandosProjeto : public QObject {
    Q_OBJECT

    // Uma pasta nova por teste; canônica, a forma que a lista de recentes guarda.
    std::unique_ptr<QTemporaryDir> temporaria;
    // The base for the paths the tests build. It is compared as text with the stored settings, so
    // its exact form matters.
    QString raiz;
    std::unique_ptr<MainWindow> janela;
    DialogosGravados caixas;

    // Plain joining with no normalisation: a name such as "lista/sub/../p5.cvdl" reaches the
    // window with its ".." intact, which menuRecentes depends on.
    QString em(const QString& nome) const { return raiz + QLatin1Char('/') + nome; }
    QTableWidget* musicas() const { return janela->tabelaMusicas(); }
    // Needs an item in the first cell. Changing its text changes the project state at once, but
    // the window title may follow later, so the tests wait for it with QTRY_COMPARE.
    void renomearMusica(const QString& nome) { musicas()->item(0, 0)->setText(nome); }
    QString musica() const { return musicas()->item(0, 0)->text(); }

    // Salva como `caminho` com a primeira música chamada `nome`.
    bool gravarComo(const QString& caminho, const QString& nome)
    {
        // The song is renamed before saving, so the name ends up in the file and later shows which
        // project was loaded.
        renomearMusica(nome);
        caixas.salvar = caminho;
        caixas.substituir = true;
        const bool gravou = janela->salvarProjetoComo();
        // The overwrite answer goes back to No for the test that follows, but caixas.salvar keeps
        // this path. A test that needs a cancelled save dialog must set it again itself.
        caixas.substituir = false;
        return gravou;
    }

    // Um pedido de abertura como a segunda cópia entrega.
    static bool entregar(MainWindow& destino, const QString& caminho)
    {
        // Builds the whole frame and takes it apart again: the header is decoded from the first
        // tamanhoCabecalhoPedido bytes and the rest becomes the request data.
        const QByteArray quadro = montarQuadroPedido(caminho);
        PedidoAberturaArquivo pedido = lerCabecalhoPedido(quadro.constData());
        pedido.dados = quadro.mid(tamanhoCabecalhoPedido);
        // The request is a local that is gone on return, while pedidoNoMeioDeOutroComando shows
        // the opening happening later. The window therefore cannot depend on this pointer after
        // the call.
        return destino.receberPedidoAbertura(&pedido);
    }

private slots:
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which deletes the previous
        // test's folder.
        temporaria = std::make_unique<QTemporaryDir>();
        QVERIFY(temporaria->isValid());
        // canonicalFilePath returns an empty string for a path that does not exist, hence the
        // validity check first. It also resolves links, as on macOS, where /var is really
        // /private/var; otherwise comparisons with stored paths would fail.
        raiz = QFileInfo(temporaria->path()).canonicalFilePath();
        // Must come before the window is built, because MainWindow reads settings while starting,
        // as the MIDI mapping test shows.
        configuracoes().clear();
        // Resets answers, counters and recorded warnings. It happens while no window exists, since
        // cleanup destroyed the last one.
        caixas = DialogosGravados();
        janela = std::make_unique<MainWindow>();
        janela->definirDialogosProjeto(caixas.dialogos());
    }

    void cleanup()
    {
        // Nada de pergunta no fechamento: a janela sai como está.
        janela->estadoSalvo = janela->estadoProjetoAtual();
        // The window is destroyed here so that the next init can replace caixas and the folder
        // with no window still using them.
        janela.reset();
    }

    // A abertura a partir de um projeto salvo ("atual.cvdl") e depois mudado.
    void abrir_data()
    {
        // The abre column selects which half of the test is checked: the project was replaced, or
        // everything stayed as it was.
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("tocando");
        QTest::addColumn<QList<RespostaAlteracoes>>("respostas");
        QTest::addColumn<bool>("playNaPergunta");
        QTest::addColumn<bool>("abre");
        QTest::addColumn<int>("perguntas");
        // The title of the expected warning box. Empty means that no box may appear.
        QTest::addColumn<QString>("aviso");

        // Rows that expect no question also get this answer. If the window asked anyway, it would
        // be told to go ahead, and the song name as well as the counter would show it.
        const QList<RespostaAlteracoes> descartar{RespostaAlteracoes::Descartar};
        QTest::newRow("sufixo em maiúsculas abre") << "Show.CVDL" << false << descartar << false << true << 1 << "";
        QTest::newRow("pacote de música vai à importação, sem pergunta")
            << "Show.CVDLM" << false << descartar << false << false << 0 << "";
        QTest::newRow("tocando, nada") << "Show.CVDL" << true << descartar << false << false << 0 << "";
        QTest::newRow("pergunta cancelada")
            << "Show.CVDL" << false << QList<RespostaAlteracoes>{RespostaAlteracoes::Cancelar} << false << false << 1
            << "";
        // The question is answered with Discard, yet nothing opens: the playing state has to be
        // checked again after the question, not just before it.
        QTest::newRow("Play dado durante a pergunta")
            << "Show.CVDL" << false << descartar << true << false << 1 << "";
        QTest::newRow("outro sufixo, nada") << "Show.cvdl.bak" << false << descartar << false << false << 0 << "";
        QTest::newRow("caminho vazio, nada") << "" << false << descartar << false << false << 0 << "";
        // The question comes before the file is read, so it is counted even though the load then
        // fails. Having answered Discard must still leave the edited project in place.
        QTest::newRow("arquivo estragado") << "quebrado.cvdl" << false << descartar << false << false << 1
                                           << "Erro ao abrir";
        QTest::newRow("arquivo que não existe")
            << "sumiu.cvdl" << false << descartar << false << false << 1 << "Erro ao abrir";
    }
    void abrir()
    {
        QFETCH(QString, nome);
        QFETCH(bool, tocando);
        QFETCH(QList<RespostaAlteracoes>, respostas);
        QFETCH(bool, playNaPergunta);
        QFETCH(bool, abre);
        QFETCH(int, perguntas);
        QFETCH(QString, aviso);

        QVERIFY(gravarComo(em(QStringLiteral("Show.CVDL")), QStringLiteral("Aberta")));
        // These copies hold a valid project under other suffixes, so a refusal can only come from
        // the name and not from the contents.
        QVERIFY(QFile::copy(em(QStringLiteral("Show.CVDL")), em(QStringLiteral("Show.CVDLM"))));
        QVERIFY(QFile::copy(em(QStringLiteral("Show.CVDL")), em(QStringLiteral("Show.cvdl.bak"))));
        QVERIFY(escrever(em(QStringLiteral("quebrado.cvdl")), "nao e um projeto"));
        const QString atual = em(QStringLiteral("atual.cvdl"));
        // Saved after Show.CVDL so that this is the window's current file. The snapshot is copied
        // before the rename, which then leaves one unsaved change to ask about.
        QVERIFY(gravarComo(atual, QStringLiteral("Atual")));
        const QJsonObject salvo = janela->estadoSalvo;
        renomearMusica(QStringLiteral("Mudada"));
        // Removing the group also removes the keys below it. Both saves above filled in the recent
        // list and the last folder; with them gone, whatever is found later was put there by
        // abrirProjeto.
        configuracoes().remove(QStringLiteral("Projeto"));

        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        GravadorStatus status(janela->statusBar());
        // The signal is expected once in every row, including refused and empty paths, so it
        // reports the request and not its success.
        QSignalSpy aberturas(janela.get(), &MainWindow::aberturaSolicitada);
        janela->emPlay = tocando;
        caixas.respostas = respostas;
        if (playNaPergunta)
            caixas.durantePergunta = [this] { janela->emPlay = true; };
        // An empty name must reach the window as an empty path. Passing it through em would give
        // the folder followed by a slash, which is a different case.
        const QString caminho = nome.isEmpty() ? QString() : em(nome);
        janela->abrirProjeto(caminho);
        // Cleared before the checks, because a failing QCOMPARE returns at once and would leave
        // the window playing.
        janela->emPlay = false;

        QCOMPARE(caixas.perguntas, perguntas);
        QCOMPARE(aberturas.size(), 1);
        // Checked with no event loop in between, so the screen must already be destroyed when
        // abrirProjeto returns, not merely scheduled for deletion.
        QVERIFY(janela->findChildren<TelaCarregamento*>().isEmpty());
        // Tests for absence, not for false: the property has to be removed from the controller on
        // success, refusal and failure alike.
        QVERIFY(!janela->controleMidi->property("configurando").isValid());
        if (abre) {
            QCOMPARE(musica(), QStringLiteral("Aberta"));
            QCOMPARE(janela->caminhoProjeto, caminho);
            // The snapshot is taken after loading, so a freshly opened project has no pending
            // change.
            QCOMPARE(janela->estadoSalvo, janela->estadoProjetoAtual());
            QCOMPARE(janela->windowTitle(), QStringLiteral("Show - Corvandale"));
            QCOMPARE(recentes(), QStringList{caminho});
            QCOMPARE(ultimaPasta(), raiz);
            QCOMPARE(status.contar(QStringLiteral("Projeto aberto.")), 1);
            QVERIFY(caixas.avisos.isEmpty());
            return;
        }
        // Refused and failed openings share these checks: the edit, the current file and the old
        // snapshot all survive, and the settings stay blank.
        QCOMPARE(musica(), QStringLiteral("Mudada"));
        QCOMPARE(janela->caminhoProjeto, atual);
        QCOMPARE(janela->estadoSalvo, salvo);
        QVERIFY(recentes().isEmpty());
        QVERIFY(ultimaPasta().isEmpty());
        if (aviso.isEmpty()) {
            QVERIFY(caixas.avisos.isEmpty());
            return;
        }
        QCOMPARE(caixas.avisos.size(), 1);
        QCOMPARE(caixas.avisos.at(0).icone, QMessageBox::Critical);
        QCOMPARE(caixas.avisos.at(0).titulo, aviso);
        const QString prefixo = QStringLiteral("Nao foi possivel abrir o projeto.\n\n");
        QVERIFY2(caixas.avisos.at(0).texto.startsWith(prefixo), qPrintable(caixas.avisos.at(0).texto));
        // The text must go beyond the fixed prefix. This demands some reason for the failure
        // without tying the test to its wording.
        QVERIFY(caixas.avisos.at(0).texto.size() > prefixo.size());
    }

    void telaDeCarregamentoNaAbertura()
    {
        const QString arquivo = em(QStringLiteral("tela.cvdl"));
        QVERIFY(gravarComo(arquivo, QStringLiteral("Aberta")));
        renomearMusica(QStringLiteral("Mudada"));
        caixas.respostas = {RespostaAlteracoes::Descartar};
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));

        // Created after the save and the first exposure, so the recorded frames belong to this
        // opening. It is a local, so it goes away before cleanup destroys the window.
        VigiaTela vigia(janela.get(), janela->controleMidi);
        janela->abrirProjeto(arquivo);

        QCOMPARE(musica(), QStringLiteral("Aberta"));
        // The least that shows progress: the start at 0, one step in between and the end at 100.
        QVERIFY(vigia.quadros.size() >= 3);
        QCOMPARE(vigia.quadros.first().valor, 0);
        QCOMPARE(vigia.quadros.first().texto, QStringLiteral("Abrindo tela.cvdl"));
        QVERIFY(vigia.sobreAJanela);
        QVERIFY(vigia.modalNaJanela);
        QVERIFY(vigia.configurando);
        QVERIFY(vigia.ficouDepoisDoEsc);
        // Cada etapa do leitor aparece, em ordem, até a última.
        for (qsizetype i = 1; i < vigia.quadros.size(); ++i)
            QVERIFY(vigia.quadros.at(i).valor > vigia.quadros.at(i - 1).valor);
        QCOMPARE(vigia.quadros.last().valor, 100);
        QCOMPARE(vigia.quadros.last().texto, QStringLiteral("Projeto carregado."));
        QVERIFY(janela->findChildren<TelaCarregamento*>().isEmpty());
        QVERIFY(!janela->controleMidi->property("configurando").isValid());
    }

    void abrirPeloDialogo()
    {
        const QString arquivo = em(QStringLiteral("dialogo.cvdl"));
        QVERIFY(gravarComo(arquivo, QStringLiteral("Aberta")));
        // The project was just saved, so no question is asked. The new project has no path, which
        // makes it visible that a cancelled dialog loads nothing.
        QVERIFY(janela->novoProjeto());
        configuracoes().setValue(QStringLiteral("Projeto/ultimaPastaDialogo"), raiz);

        // Cancelado: nada.
        janela->acaoAbrirProjeto->trigger();
        QCOMPARE(caixas.dialogosAbrir, 1);
        QCOMPARE(caixas.pastasDialogo.last(), raiz);
        QVERIFY(janela->caminhoProjeto.isEmpty());

        // Until now the canned answer was empty, which stands for a cancelled dialog. The same
        // action now receives a file.
        caixas.abrir = arquivo;
        janela->acaoAbrirProjeto->trigger();
        QCOMPARE(caixas.dialogosAbrir, 2);
        QCOMPARE(janela->caminhoProjeto, arquivo);
        QCOMPARE(musica(), QStringLiteral("Aberta"));
    }

    void salvarComo_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<bool>("existia");
        QTest::addColumn<bool>("substituir");
        QTest::addColumn<bool>("resultado");

        QTest::newRow("sem sufixo ganha .cvdl") << "show" << "show.cvdl" << false << false << true;
        QTest::newRow("sufixo em maiúsculas fica") << "SHOW.CVDL" << "SHOW.CVDL" << false << false << true;
        QTest::newRow("existente com Não") << "velho.cvdl" << "velho.cvdl" << true << false << false;
        // What exists on disk is velho.cvdl, not velho. The expected confirmation shows that the
        // suffix is added before the check for an existing file.
        QTest::newRow("existente com Sim") << "velho" << "velho.cvdl" << true << true << true;
        QTest::newRow("cancelado") << "" << "" << false << false << false;
        // Fails while writing, not in the dialog: nothing exists at that path, so no confirmation
        // is asked and the error box is what the user sees.
        QTest::newRow("pasta que não existe") << "nao/existe/x.cvdl" << "nao/existe/x.cvdl" << false << false
                                              << false;
    }
    void salvarComo()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, gravado);
        QFETCH(bool, existia);
        QFETCH(bool, substituir);
        QFETCH(bool, resultado);

        // A folder of its own inside raiz, with the X's replaced by random characters. Being below
        // a canonical path, it can be compared directly with the stored settings.
        QTemporaryDir pasta(em(QStringLiteral("salvar-XXXXXX")));
        const QString base = pasta.path() + QLatin1Char('/');
        if (existia)
            QVERIFY(escrever(base + gravado, "antigo"));
        GravadorStatus status(janela->statusBar());
        renomearMusica(QStringLiteral("Gravada"));
        // Empty stands for a cancelled dialog and must stay empty. Adding the base would turn it
        // into the path of a folder.
        caixas.salvar = digitado.isEmpty() ? QString() : base + digitado;
        caixas.substituir = substituir;

        QCOMPARE(janela->salvarProjetoComo(), resultado);
        QCOMPARE(caixas.dialogosSalvar, 1);
        // Asked once whenever the target existed, whichever answer follows.
        QCOMPARE(caixas.confirmacoes, existia ? 1 : 0);
        if (resultado) {
            QCOMPARE(janela->caminhoProjeto, base + gravado);
            QVERIFY(conteudo(base + gravado) != "antigo");
            QCOMPARE(recentes(), QStringList{base + gravado});
            QCOMPARE(ultimaPasta(), pasta.path());
            QCOMPARE(janela->windowTitle(), QFileInfo(gravado).completeBaseName() + QStringLiteral(" - Corvandale"));
            QCOMPARE(status.contar(QStringLiteral("Projeto salvo.")), 1);
            // O arquivo gravado abre de novo com o que a janela tinha.
            renomearMusica(QStringLiteral("Outra"));
            // The rename to "Outra" is an unsaved change, so opening the file again asks once and
            // needs this answer.
            caixas.respostas = {RespostaAlteracoes::Descartar};
            janela->abrirProjeto(base + gravado);
            QCOMPARE(musica(), QStringLiteral("Gravada"));
            return;
        }
        QVERIFY(janela->caminhoProjeto.isEmpty());
        QVERIFY(recentes().isEmpty());
        QVERIFY(ultimaPasta().isEmpty());
        // The asterisk is there because no file holds this project, not just because of the
        // rename.
        QCOMPARE(janela->windowTitle(), QStringLiteral("Projeto sem nome * - Corvandale"));
        if (existia)
            QCOMPARE(conteudo(base + gravado), QByteArray("antigo"));
        // Tells a real write error from a user's choice. Cancelling or answering No also returns
        // false, but must not produce an error box.
        const bool falhou = gravado.startsWith(QLatin1String("nao/"));
        QCOMPARE(caixas.avisos.size(), falhou ? 1 : 0);
        if (falhou) {
            QCOMPARE(caixas.avisos.at(0).icone, QMessageBox::Critical);
            QCOMPARE(caixas.avisos.at(0).titulo, QStringLiteral("Erro ao salvar"));
            QCOMPARE(caixas.avisos.at(0).texto, QStringLiteral("Não foi possível salvar o projeto."));
        }
    }

    void salvarSimples()
    {
        // Sem arquivo, "Salvar" é "Salvar como...".
        caixas.salvar = em(QStringLiteral("simples"));
        // The dialog answered "simples" without a suffix, so the file on disk is simples.cvdl.
        janela->acaoSalvar->trigger();
        QCOMPARE(caixas.dialogosSalvar, 1);
        const QString arquivo = em(QStringLiteral("simples.cvdl"));
        QCOMPARE(janela->caminhoProjeto, arquivo);
        QCOMPARE(ultimaPasta(), raiz);

        // Com arquivo: grava nele, sem diálogo, e não mexe na pasta dos diálogos.
        const QString outraPasta = em(QStringLiteral("outra"));
        // A marker value that no save would produce. Finding it unchanged later shows that saving
        // to the current file leaves this key alone, while the emptied recent list must be filled
        // again.
        configuracoes().setValue(QStringLiteral("Projeto/ultimaPastaDialogo"), outraPasta);
        configuracoes().remove(QStringLiteral("Projeto/recentes"));
        const QByteArray antes = conteudo(arquivo);
        renomearMusica(QStringLiteral("Mudada"));
        // The title has to show the change before the save, so that losing the asterisk afterwards
        // proves something.
        QTRY_COMPARE(janela->windowTitle(), QStringLiteral("simples * - Corvandale"));
        // A mesma mensagem de novo não avisa a barra: começa limpa.
        janela->statusBar()->clearMessage();
        GravadorStatus status(janela->statusBar());
        janela->acaoSalvar->trigger();
        QCOMPARE(caixas.dialogosSalvar, 1);
        QVERIFY(conteudo(arquivo) != antes);
        QCOMPARE(ultimaPasta(), outraPasta);
        QCOMPARE(recentes(), QStringList{arquivo});
        QCOMPARE(janela->windowTitle(), QStringLiteral("simples - Corvandale"));
        QCOMPARE(status.mensagens().last(), (MensagemStatus{QStringLiteral("Projeto salvo."), 3000}));

        // Uma gravação que falha deixa caminho e retrato como estavam.
        QVERIFY(QFile::remove(arquivo));
        QVERIFY(QDir(raiz).mkdir(QStringLiteral("simples.cvdl")));
        const QJsonObject salvo = janela->estadoSalvo;
        renomearMusica(QStringLiteral("De novo"));
        janela->salvarProjeto();
        QCOMPARE(caixas.avisos.size(), 1);
        QCOMPARE(caixas.avisos.at(0).titulo, QStringLiteral("Erro ao salvar"));
        QCOMPARE(janela->caminhoProjeto, arquivo);
        QCOMPARE(janela->estadoSalvo, salvo);
        // rmdir succeeds only on an empty folder, so this also checks that the failed save left
        // nothing inside it.
        QVERIFY(QDir(raiz).rmdir(QStringLiteral("simples.cvdl")));
    }

    void menuRecentes()
    {
        // The subfolder must really exist for the ".." path used below to resolve.
        QDir(raiz).mkpath(QStringLiteral("lista/sub"));
        QVERIFY(QFile::link(em(QStringLiteral("lista")), em(QStringLiteral("atalho"))));
        // The menu is filled in response to aboutToShow, so the signal is emitted by hand and each
        // call gives an up-to-date list. Disabled entries get a marker, which lets one text
        // comparison cover their state too.
        const auto itens = [this] {
            emit janela->menuRecentes->aboutToShow();
            QStringList textos;
            for (const QAction* acao : janela->menuRecentes->actions())
                textos << acao->text() + (acao->isEnabled() ? QString() : QStringLiteral(" [off]"));
            return textos;
        };
        QCOMPARE(itens(), QStringList{QStringLiteral("Nenhum projeto recente [off]")});

        // Onze projetos: o primeiro sai.
        const QString lista = em(QStringLiteral("lista/"));
        for (int i = 1; i <= 11; ++i)
            QVERIFY(gravarComo(lista + QStringLiteral("p%1.cvdl").arg(i), QStringLiteral("P%1").arg(i)));
        // Newest first with a limit of ten: saving p1 to p11 leaves p11 at the top and p2 at the
        // bottom.
        QCOMPARE(recentes().size(), 10);
        QCOMPARE(recentes().first(), lista + QStringLiteral("p11.cvdl"));
        QCOMPARE(recentes().last(), lista + QStringLiteral("p2.cvdl"));

        // O mesmo arquivo por ".." e por um link fica uma entrada só, no topo.
        QVERIFY(gravarComo(em(QStringLiteral("lista/sub/../p5.cvdl")), QStringLiteral("P5")));
        janela->abrirProjeto(em(QStringLiteral("atalho/p5.cvdl")));
        // The project keeps the path it was opened with, through the link. The recent list holds
        // the resolved one, and that is how the duplicates are recognised.
        QCOMPARE(janela->caminhoProjeto, em(QStringLiteral("atalho/p5.cvdl")));
        QCOMPARE(recentes().size(), 10);
        QCOMPARE(recentes().count(lista + QStringLiteral("p5.cvdl")), 1);
        QCOMPARE(recentes().first(), lista + QStringLiteral("p5.cvdl"));

        // Nomes que só diferem em maiúsculas são arquivos diferentes aqui; "&" aparece.
        QVERIFY(gravarComo(lista + QStringLiteral("Tour.cvdl"), QStringLiteral("T")));
        QVERIFY(gravarComo(lista + QStringLiteral("tour.cvdl"), QStringLiteral("t")));
        QVERIFY(gravarComo(lista + QStringLiteral("voz & violão.cvdl"), QStringLiteral("v")));
        // With p5 on top the list ended in p4, p3, p2, and the three new saves push those out.
        // That leaves these four plus p11 to p6, ten in all. The doubled ampersand is how an
        // action shows a literal one; a single one would mark a shortcut letter.
        QStringList esperados{lista + QStringLiteral("voz && violão.cvdl"), lista + QStringLiteral("tour.cvdl"),
                              lista + QStringLiteral("Tour.cvdl"), lista + QStringLiteral("p5.cvdl")};
        for (int i = 11; i >= 6; --i)
            esperados << lista + QStringLiteral("p%1.cvdl").arg(i);
        QCOMPARE(itens(), esperados);

        // Tocando, nenhuma entrada vale.
        janela->emPlay = true;
        // The menu is rebuilt here while playing, so the disabled state is decided when it is
        // about to be shown.
        for (const QString& texto : itens())
            QVERIFY2(texto.endsWith(QLatin1String(" [off]")), qPrintable(texto));
        janela->emPlay = false;

        // Uma entrada cujo arquivo sumiu sai ao ser escolhida, com o caminho no aviso.
        const QString sumido = lista + QStringLiteral("tour.cvdl");
        QVERIFY(QFile::remove(sumido));
        // Rebuilds the menu now that playback has stopped, since triggering a disabled action does
        // nothing. The missing file is still at index 1, after the "voz" entry: existence is
        // checked on choosing, not when the menu is filled.
        itens();
        janela->menuRecentes->actions().at(1)->trigger();
        QCOMPARE(caixas.avisos.size(), 1);
        QCOMPARE(caixas.avisos.at(0).icone, QMessageBox::Information);
        QCOMPARE(caixas.avisos.at(0).titulo, QStringLiteral("Projeto indisponível"));
        QCOMPARE(caixas.avisos.at(0).texto,
                 QStringLiteral("O arquivo foi movido, excluído ou está inacessível e foi removido dos projetos "
                                "recentes.\n\n")
                     + QDir::toNativeSeparators(sumido));
        QCOMPARE(recentes().size(), 9);
        QVERIFY(!recentes().contains(sumido));
        // The removal must compare names with case, or this entry would have gone together with
        // tour.cvdl.
        QVERIFY(recentes().contains(lista + QStringLiteral("Tour.cvdl")));

        // Uma entrada que ainda existe abre.
        itens();
        // With tour.cvdl gone the entries moved up, so index 1 is now Tour.cvdl. The current
        // project has no unsaved change, so no question comes up.
        janela->menuRecentes->actions().at(1)->trigger();
        QCOMPARE(janela->caminhoProjeto, lista + QStringLiteral("Tour.cvdl"));
        QCOMPARE(musica(), QStringLiteral("T"));
    }

    void titulo_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("mudado");

        // A project without a file shows the asterisk with or without edits, so both expected
        // titles are the same.
        QTest::newRow("projeto novo") << "" << "Projeto sem nome * - Corvandale"
                                      << "Projeto sem nome * - Corvandale";
        // Just the last suffix is dropped, so the inner dot and what follows it stay in the title.
        QTest::newRow("depois de salvar como") << "show.ao vivo.cvdl" << "show.ao vivo - Corvandale"
                                               << "show.ao vivo * - Corvandale";
        // With chained QString::arg calls, the "%2" brought in by the name would be taken for a
        // placeholder and filled by the next call.
        QTest::newRow("nome com %2 numa passada só") << "set %2.cvdl" << "set %2 - Corvandale"
                                                     << "set %2 * - Corvandale";
    }
    void titulo()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, titulo);
        QFETCH(QString, mudado);

        if (arquivo.isEmpty()) {
            renomearMusica(QStringLiteral("Velha"));
            caixas.respostas = {RespostaAlteracoes::Descartar};
            QVERIFY(janela->novoProjeto());
        } else {
            // Saves under the current song name, so nothing in the project changes besides its
            // file.
            QVERIFY(gravarComo(em(arquivo), musica()));
        }
        QCOMPARE(janela->windowTitle(), titulo);
        const QString original = musica();
        renomearMusica(QStringLiteral("Mudança"));
        QTRY_COMPARE(janela->windowTitle(), mudado);
        // Restoring the old text must also restore the old title. Changes are found by comparing
        // with the saved state, so a flag that is merely raised on editing would fail here.
        renomearMusica(original);
        QTRY_COMPARE(janela->windowTitle(), titulo);
    }

    void perguntaAlteracoes_data()
    {
        QTest::addColumn<bool>("comArquivo");
        QTest::addColumn<bool>("mudar");
        QTest::addColumn<RespostaAlteracoes>("resposta");
        QTest::addColumn<QString>("nomeSalvar");
        // True means the calling command may go on and replace the project.
        QTest::addColumn<bool>("segue");
        QTest::addColumn<int>("perguntas");
        QTest::addColumn<int>("dialogosSalvar");

        // Having no file is not a change in itself. Cancel is queued here so that an unexpected
        // question would also turn the result to false.
        QTest::newRow("sem mudança não pergunta") << false << false << RespostaAlteracoes::Cancelar << "" << true
                                                  << 0 << 0;
        QTest::newRow("Descartar") << true << true << RespostaAlteracoes::Descartar << "" << true << 1 << 0;
        QTest::newRow("Cancelar") << true << true << RespostaAlteracoes::Cancelar << "" << false << 1 << 0;
        QTest::newRow("Salvar com arquivo") << true << true << RespostaAlteracoes::Salvar << "" << true << 1 << 0;
        // Choosing Save does not let the command go on by itself. With the save dialog cancelled
        // nothing was written, so the edits would be lost.
        QTest::newRow("Salvar sem arquivo, salvar como cancelado")
            << false << true << RespostaAlteracoes::Salvar << "" << false << 1 << 1;
        QTest::newRow("Salvar sem arquivo, salvar como gravado")
            << false << true << RespostaAlteracoes::Salvar << "pergunta-nova" << true << 1 << 1;
    }
    void perguntaAlteracoes()
    {
        QFETCH(bool, comArquivo);
        QFETCH(bool, mudar);
        QFETCH(RespostaAlteracoes, resposta);
        QFETCH(QString, nomeSalvar);
        QFETCH(bool, segue);
        QFETCH(int, perguntas);
        QFETCH(int, dialogosSalvar);

        const QString arquivo = em(QStringLiteral("pergunta.cvdl"));
        if (comArquivo) {
            QVERIFY(gravarComo(arquivo, QStringLiteral("Salva")));
            // gravarComo went through the save dialog once itself, and that must not count towards
            // the expected number.
            caixas.dialogosSalvar = 0;
        }
        if (mudar)
            renomearMusica(QStringLiteral("Mudada"));
        caixas.respostas = {resposta};
        // Replaces the path gravarComo may have left behind, which would otherwise answer the
        // dialog in the row that expects a cancel.
        caixas.salvar = nomeSalvar.isEmpty() ? QString() : em(nomeSalvar);

        QCOMPARE(janela->verificarAlteracoesNaoSalvas(), segue);
        QCOMPARE(caixas.perguntas, perguntas);
        QCOMPARE(caixas.dialogosSalvar, dialogosSalvar);
        if (resposta == RespostaAlteracoes::Salvar && segue) {
            const QString gravado = comArquivo ? arquivo : em(nomeSalvar + QStringLiteral(".cvdl"));
            QCOMPARE(janela->caminhoProjeto, gravado);
            QCOMPARE(janela->estadoSalvo, janela->estadoProjetoAtual());
        }
    }

    // Mapeamentos MIDI trazidos das configurações de uma versão anterior só ficam na
    // memória: contam como mudança, para irem ao próximo arquivo salvo.
    void mapeamentosDoInicioContamComoMudanca()
    {
        // The window from init started with empty settings. It has to be replaced by one that
        // finds the mapping when it is built.
        janela.reset();
        {
            QSettings s = configuracoes();
            s.beginGroup(QStringLiteral("MIDI"));
            s.beginWriteArray(QStringLiteral("mapeamentos"));
            s.setArrayIndex(0);
            s.setValue("acao", "play");
            s.setValue("nome", "Play");
            s.setValue("tipo", 144);
            s.setValue("canal", 0);
            s.setValue("controle", 60);
            // The array was opened without a size, so endArray stores one based on the index used:
            // index 0 gives size 1. The scope then ends, and the settings are written before the
            // new window reads them.
            s.endArray();
        }
        janela = std::make_unique<MainWindow>();
        janela->definirDialogosProjeto(caixas.dialogos());
        // Confirms that the mapping was really read; otherwise the question below could have
        // another cause.
        QCOMPARE(janela->controleMidi->mapeamentosJson().size(), 1);

        caixas.respostas = {RespostaAlteracoes::Cancelar};
        QVERIFY(!janela->verificarAlteracoesNaoSalvas());
        QCOMPARE(caixas.perguntas, 1);
        // Saving moves the mapping into a file and into the snapshot. The next check therefore
        // passes without a question and the counter stays at 1.
        QVERIFY(gravarComo(em(QStringLiteral("midi.cvdl")), musica()));
        QVERIFY(janela->verificarAlteracoesNaoSalvas());
        QCOMPARE(caixas.perguntas, 1);
        QCOMPARE(janela->estadoSalvo.value(QStringLiteral("midi")).toArray().size(), 1);
    }

    // Um editor de célula aberto grava ao perder o foco: a pergunta já o vê.
    void editorAbertoContaComoMudanca()
    {
        janela->show();
        janela->activateWindow();
        // Keyboard focus exists only in an active window. Without this wait, the focus widget
        // looked up below could be null.
        QVERIFY(QTest::qWaitForWindowActive(janela.get()));
        musicas()->setFocus();
        musicas()->setCurrentCell(0, 0);
        musicas()->editItem(musicas()->item(0, 0));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        // This changes the editor's text but not yet the table item. The item gets it when
        // verificarAlteracoesNaoSalvas makes the editor give up its focus.
        editor->setText(QStringLiteral("Digitada"));
        caixas.respostas = {RespostaAlteracoes::Descartar};

        QVERIFY(janela->verificarAlteracoesNaoSalvas());
        QCOMPARE(caixas.perguntas, 1);
        // Discard permits the caller to continue but reverts nothing here, so the typed name is
        // still in the table.
        QCOMPARE(musica(), QStringLiteral("Digitada"));
    }

    void fechamentoPergunta()
    {
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        renomearMusica(QStringLiteral("Mudada"));
        // One answer per attempt, used in order: Cancel makes close return false and keeps the
        // window visible, then Discard lets it close.
        caixas.respostas = {RespostaAlteracoes::Cancelar, RespostaAlteracoes::Descartar};
        QVERIFY(!janela->close());
        QVERIFY(janela->isVisible());
        QVERIFY(janela->close());
        QCOMPARE(caixas.perguntas, 2);
    }

    void comandosTocando()
    {
        const QString arquivo = em(QStringLiteral("tocando.cvdl"));
        QVERIFY(gravarComo(arquivo, QStringLiteral("Salva")));
        renomearMusica(QStringLiteral("Mudada"));
        janela->emPlay = true;
        // An answer is ready on purpose. If the dialog did open while playing, the file would load
        // and the song would read "Salva".
        caixas.abrir = arquivo;
        QVERIFY(!janela->novoProjeto());
        janela->abrirProjetoDialogo();
        janela->abrirProjeto(arquivo);
        janela->emPlay = false;
        QCOMPARE(caixas.perguntas, 0);
        QCOMPARE(caixas.dialogosAbrir, 0);
        QCOMPARE(musica(), QStringLiteral("Mudada"));
    }

    // Pedidos entregues (por uma segunda cópia) enquanto a pergunta do "Novo
    // Projeto" está aberta: nada abre nem começa até ele terminar; depois, o mais
    // novo abre uma vez.
    void pedidoNoMeioDeOutroComando()
    {
        const QString primeiro = em(QStringLiteral("meio-a.cvdl"));
        const QString segundo = em(QStringLiteral("meio-b.cvdl"));
        QVERIFY(gravarComo(primeiro, QStringLiteral("A")));
        QVERIFY(gravarComo(segundo, QStringLiteral("B")));
        // Starts from a project with no path, so that a later path can only come from a delivered
        // request.
        QVERIFY(janela->novoProjeto());
        renomearMusica(QStringLiteral("Mudada"));
        caixas.dialogosSalvar = 0;

        QSignalSpy aberturas(janela.get(), &MainWindow::aberturaSolicitada);
        // A failing check inside the lambda returns from the lambda alone. This flag tells the
        // test that the callback ran to its end.
        bool verificado = false;
        caixas.respostas = {RespostaAlteracoes::Cancelar, RespostaAlteracoes::Descartar};
        caixas.durantePergunta = [&] {
            // The callback runs for the second question too, the one asked by the delayed opening.
            // Without this guard it would deliver both requests again.
            if (caixas.perguntas != 1)
                return;
            // Delivery reports success although nothing opens yet: the window has accepted the
            // request and is holding it.
            QVERIFY(entregar(*janela, primeiro));
            QVERIFY(entregar(*janela, segundo));
            // Runs the event loop while the question is open, giving an opening that was wrongly
            // scheduled the chance to show itself.
            QTest::qWait(50);
            // Os outros comandos também esperam.
            QVERIFY(!janela->novoProjeto());
            janela->acaoSalvar->trigger();
            janela->acaoAbrirProjeto->trigger();
            QCOMPARE(caixas.dialogosSalvar + caixas.dialogosAbrir, 0);
            QCOMPARE(aberturas.size(), 0);
            QCOMPARE(musica(), QStringLiteral("Mudada"));
            verificado = true;
        };

        // The first answer is Cancel, so this command ends without a new project. That does not
        // drop the waiting request.
        QVERIFY(!janela->novoProjeto());
        QVERIFY(verificado);
        // Still zero straight after the return: the pending opening starts from the event loop,
        // not from within novoProjeto.
        QCOMPARE(aberturas.size(), 0);
        QTRY_COMPARE(aberturas.size(), 1);
        QCOMPARE(aberturas.at(0).at(0).toString(), segundo);
        // The second question comes from the opening itself, as "Mudada" is still unsaved. It
        // takes the Discard answer.
        QCOMPARE(caixas.perguntas, 2);
        QCOMPARE(janela->caminhoProjeto, segundo);
        QCOMPARE(musica(), QStringLiteral("B"));
        // Waits a little longer to show that the first request was replaced and not queued behind
        // the second.
        QTest::qWait(100);
        QCOMPARE(aberturas.size(), 1);
    }
};

// Creates the application object and runs the test class. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstComandosProjeto)
#include "tst_comandos_projeto.moc"
