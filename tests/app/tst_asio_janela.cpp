// A chave do ASIO da janela principal contra o servidor JACK dos testes ("system", 8
// saídas): ligar e desligar com os textos e a saída aberta de verdade, as recusas
// durante o Play e durante a consulta do diálogo de áudio, a vigia achando a saída
// fechada por baixo, e o diálogo de áudio interrompendo e religando o ASIO.
#include "AjudaJanela.h"
#include "GravadorStatus.h"
#include "audio/GravadorJack.h"

#include "app/MainWindow.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/ConfiguracaoAudio.h"
#include "audio/SaidaAsio.h"
#include "panels/transport/BarraTransporte.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Drives the ASIO switch of a real MainWindow, through the toolbar's signal or its button, and
// compares the open output, the status bar texts, the button and the client seen by the JACK
// server. Before each test init restores a known configuration, so no test depends on what another
// saved. The output's ativo() and fechar() are run on the playback context with
// executarBloqueando, and the dialog tests pass a callback to comDialogoAudio that acts on the
// live dialog and mostly leaves its findings in flags to be asserted afterwards.
const QString textoLigado = QStringLiteral("ASIO ativo e pronto para reproduzir.");
const QString textoDesligado = QStringLiteral("ASIO desativado.");
const QString textoSemInterface = QStringLiteral("Configure a interface ASIO e suas saidas antes de ativar.");
const QString textoParado =
    QStringLiteral("ASIO desconectado ou sem resposta. Reconecte a interface e clique em OFF para ativar novamente.");
const QString textoInterrompido =
    QStringLiteral("Áudio interrompido. Ao aplicar, o ASIO será reativado e a música permanecerá parada.");

// A janela mostrada e com o ASIO ligado pela barra; nula se não expôs.
BarraTransporte* mostrarComAsio(MainWindow& janela)
{
    janela.show();
    if (!QTest::qWaitForWindowExposed(&janela))
        return nullptr;
    auto* barra = janela.findChild<BarraTransporte*>();
    // A non-null return only proves that the window was exposed. The signal reports nothing back,
    // so a caller that needs an open output has to check saida() itself.
    emit barra->ativacaoAsioSolicitada(true);
    return barra;
}

} // namespace

class TstAsioJanela : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void chave_data();
    void chave();
    void ligarDuasVezesEDesligar();
    void recusaDuranteOPlay();
    void recusaDuranteAConsulta();
    void vigiaAchaSaidaFechada();
    void dialogoSemInterrupcao();
    void dialogoInterrompeEReliga();
    void interrupcaoRecusada();

private:
    // Returns a shared_ptr by value, so a test can keep an output alive after the window drops it.
    // That also keeps the address from being reused, which makes comparing an old pointer with a
    // later one meaningful.
    static std::shared_ptr<SaidaAsio> saida(MainWindow& janela) { return janela.saidaAsio; }
    static bool tocando(MainWindow& janela) { return janela.emPlay; }
    // Changes the window's play state directly. The tests here build no bus themselves, so what
    // they exercise is how the switch and the dialog react to that state.
    static void definirEmReproducao(MainWindow& janela, bool t) { janela.definirEmReproducao(t); }
    static QObject* contexto(MainWindow& janela) { return janela.contextoAudio; }
};

void TstAsioJanela::initTestCase()
{
    // Runs once, before any window exists, because the tests later look up this same client name
    // in the JACK server.
    definirNomeClienteSaida();
}

void TstAsioJanela::init()
{
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear();
    // The configuration object is shared by the whole process, so this save replaces what the
    // previous test or data row left, such as the empty driver of the first row of chave.
    ConfiguracaoAudio::instancia()->salvar(parametros(QStringLiteral("system"), {0}));
}

void TstAsioJanela::chave_data()
{
    QTest::addColumn<ParametrosAudio>("configurados");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("ligado");

    // This row has no driver and the next has a driver but no outputs. Both must be refused with
    // the same text, while the third row names a driver and an output and so gets as far as the
    // attempt to open it.
    QTest::newRow("sem interface") << parametros(QString(), {0}) << textoSemInterface << false;
    QTest::newRow("sem saídas") << parametros(QStringLiteral("system"), {}) << textoSemInterface << false;
    // O motivo vem de quem abre a saída.
    QTest::newRow("interface ausente") << parametros(QStringLiteral("interface-que-nao-existe"), {0})
                                       << QStringLiteral("Selecione uma interface ASIO em Configuração > Áudio.")
                                       << false;
    QTest::newRow("par estéreo") << parametros(QStringLiteral("system"), {0}) << textoLigado << true;
    QTest::newRow("mono e estéreo") << parametros(QStringLiteral("system"), {2}, {7}) << textoLigado << true;
}

void TstAsioJanela::chave()
{
    QFETCH(ParametrosAudio, configurados);
    QFETCH(QString, texto);
    QFETCH(bool, ligado);
    // Replaces what init saved, and does so before the window is built, so that the window starts
    // with the row's configuration already in force.
    ConfiguracaoAudio::instancia()->salvar(configurados);

    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // Recording starts after the window is shown and before the click, so the list compared below
    // holds what the click produced.
    GravadorStatus status(janela.statusBar());
    QToolButton* botao = botaoAsio(&janela);
    QVERIFY(botao);
    QCOMPARE(botao->text(), QStringLiteral("OFF"));

    // Um clique no botão de verdade.
    QTest::mouseClick(botao, Qt::LeftButton);
    // The whole list is compared, so an extra or repeated message fails as much as a wrong one.
    QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{texto, 6000}}));
    QCOMPARE(saida(janela) != nullptr, ligado);
    QCOMPARE(botao->isChecked(), ligado);
    QCOMPARE(botao->text(), ligado ? QStringLiteral("ON") : QStringLiteral("OFF"));
    // Checked for the refused rows too: a failed activation must not leave a client registered in
    // the server.
    QCOMPARE(clienteJackExiste(nomeClienteSaida()), ligado);
    if (ligado) {
        bool ativa = false;
        // The blocking form is needed because the lambda writes to a local variable that is read
        // on the very next line.
        executarBloqueando(contexto(janela), [&] { ativa = saida(janela)->ativo(); });
        QVERIFY(ativa);
    }
}

void TstAsioJanela::ligarDuasVezesEDesligar()
{
    // The window is never shown here. The signal is emitted straight from the toolbar, so no
    // exposed window is needed, unlike the mouse click in chave.
    MainWindow janela;
    GravadorStatus status(janela.statusBar());
    auto* barra = janela.findChild<BarraTransporte*>();
    emit barra->ativacaoAsioSolicitada(true);
    const std::shared_ptr<SaidaAsio> primeira = saida(janela);
    QVERIFY(primeira);

    // O segundo pedido não abre outra saída: só repete o texto.
    status.limpar();
    emit barra->ativacaoAsioSolicitada(true);
    // Pointer equality tells the same output apart from one that was closed and reopened with
    // equal settings.
    QCOMPARE(saida(janela), primeira);
    QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{textoLigado, 6000}}));

    status.limpar();
    emit barra->ativacaoAsioSolicitada(false);
    QVERIFY(!saida(janela));
    // The test still holds a reference, so the destructor has not run. Zero channels therefore
    // means that the output was explicitly closed and not just released by the window.
    QCOMPARE(primeira->canais(), 0);
    QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{textoDesligado, 6000}}));
    QVERIFY(!clienteJackExiste(nomeClienteSaida()));
    QCOMPARE(botaoAsio(&janela)->text(), QStringLiteral("OFF"));
}

void TstAsioJanela::recusaDuranteOPlay()
{
    MainWindow janela;
    GravadorStatus status(janela.statusBar());
    auto* barra = janela.findChild<BarraTransporte*>();
    QToolButton* botao = botaoAsio(&janela);
    emit barra->ativacaoAsioSolicitada(true);
    const std::shared_ptr<SaidaAsio> aberta = saida(janela);
    QVERIFY(aberta);
    status.limpar();

    // Tocando, a saída é do bus: desligar não desliga, e o botão volta ao real.
    definirEmReproducao(janela, true);
    // The button itself is changed here, instead of emitting the signal, so that it really leaves
    // ON first and the refusal has something to put back.
    botao->setChecked(false);
    QCOMPARE(saida(janela), aberta);
    QVERIFY(botao->isChecked());
    QCOMPARE(botao->text(), QStringLiteral("ON"));
    QVERIFY(status.mensagens().isEmpty());
    definirEmReproducao(janela, false);

    // Nem ligar.
    emit barra->ativacaoAsioSolicitada(false);
    // Drops the text of the successful switch-off just above, so that the empty list checked below
    // speaks only of the refused request.
    status.limpar();
    definirEmReproducao(janela, true);
    botao->setChecked(true);
    QVERIFY(!saida(janela));
    QVERIFY(!botao->isChecked());
    QCOMPARE(botao->text(), QStringLiteral("OFF"));
    QVERIFY(status.mensagens().isEmpty());
    definirEmReproducao(janela, false);
}

void TstAsioJanela::recusaDuranteAConsulta()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    GravadorStatus status(janela.statusBar());
    auto* barra = janela.findChild<BarraTransporte*>();
    bool recusou = false;
    comDialogoAudio(&janela, [&](QDialog* dialogo) {
        // A thread de reprodução ocupada segura a consulta em andamento.
        QSemaphore liberar;
        QSemaphore ocupada;
        QMetaObject::invokeMethod(
            contexto(janela),
            [&] {
                ocupada.release();
                liberar.acquire();
            },
            Qt::QueuedConnection);
        // Waits until the lambda is running and holding the thread. This blocks the GUI thread, so
        // it relies on the context living in another one: on the same thread the queued lambda
        // could never start.
        ocupada.acquire();
        QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("btnAtualizarInterfaces")), Qt::LeftButton);
        const bool consultando = dialogo->property("consultaAsioEmAndamento").toBool();
        // Sem chamada para a thread ocupada: a janela não trava e nada muda.
        emit barra->ativacaoAsioSolicitada(true);
        // Evaluated while the playback thread is still held, and kept in a flag instead of
        // asserted. A failing QVERIFY would return from the callback before liberar.release() and
        // leave that thread blocked.
        recusou = consultando && !saida(janela) && !botaoAsio(&janela)->isChecked() && status.mensagens().isEmpty();
        liberar.release();
        // The query has to be over before the callback ends, since the request made after the
        // dialog is expected to be accepted.
        esperarConsulta(dialogo);
    });
    QVERIFY(recusou);

    // Terminada a consulta, o mesmo pedido liga.
    emit barra->ativacaoAsioSolicitada(true);
    QVERIFY(saida(janela));
}

void TstAsioJanela::vigiaAchaSaidaFechada()
{
    MainWindow janela;
    GravadorStatus status(janela.statusBar());
    auto* barra = janela.findChild<BarraTransporte*>();
    emit barra->ativacaoAsioSolicitada(true);
    QVERIFY(saida(janela));
    definirEmReproducao(janela, true);
    status.limpar();

    // Como uma falha do bus: a saída fechada por baixo, na thread de reprodução.
    executarBloqueando(contexto(janela), [&] { saida(janela)->fechar(); });
    // Keeps the event loop running while it polls, for at most 5 seconds, so the window's own
    // check gets the chance to run.
    QTRY_VERIFY_WITH_TIMEOUT(!saida(janela), 5000);
    QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{textoParado, 15000}}));
    QVERIFY(!tocando(janela));
    QCOMPARE(botaoAsio(&janela)->text(), QStringLiteral("OFF"));
    QVERIFY(!botaoAsio(&janela)->isChecked());
    QVERIFY(!clienteJackExiste(nomeClienteSaida()));

    // Avisada uma vez só, e o botão volta a ligar.
    QTest::qWait(2500);
    QCOMPARE(status.contar(textoParado), 1);
    emit barra->ativacaoAsioSolicitada(true);
    QVERIFY(saida(janela));
    QVERIFY(clienteJackExiste(nomeClienteSaida()));
}

void TstAsioJanela::dialogoSemInterrupcao()
{
    MainWindow janela;
    BarraTransporte* barra = mostrarComAsio(janela);
    QVERIFY(barra);
    const std::shared_ptr<SaidaAsio> aberta = saida(janela);
    QVERIFY(aberta);
    QStringList perguntas;
    // Answers yes, so a needless question would not stall the test but would be recorded in the
    // list that must stay empty.
    janela.definirPerguntarInterrupcao([&](QWidget*, const QString& acao) {
        perguntas << acao;
        return true;
    });
    // Created after the ASIO was switched on, so the count starts at zero and covers only requests
    // made from the dialog onwards.
    QSignalSpy pedidos(barra, &BarraTransporte::ativacaoAsioSolicitada);

    // Só as saídas mudam: nada pergunta, e aplicar não mexe na chave.
    bool aceito = false;
    comDialogoAudio(&janela, [&](QDialog* dialogo) {
        QListWidget* stereo = dialogo->findChild<QListWidget*>(QStringLiteral("listaEstereo"));
        // The 8 outputs make 4 stereo pairs. A failure here returns only from the callback, but
        // then aceito stays false and the check after the dialog fails as well.
        QVERIFY(stereo && stereo->count() == 4);
        // Item 1 is the pair that starts at output 2. Added to the pair 0 saved by init, it gives
        // the set {0, 2} expected at the end.
        stereo->item(1)->setCheckState(Qt::Checked);
        dialogo->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        aceito = dialogo->result() == QDialog::Accepted;
    });
    QVERIFY(aceito);
    QVERIFY(perguntas.isEmpty());
    QCOMPARE(pedidos.size(), 0);
    QCOMPARE(saida(janela), aberta);
    QCOMPARE(ConfiguracaoAudio::instancia()->parametros().stereo, (QSet<int>{0, 2}));
}

void TstAsioJanela::dialogoInterrompeEReliga()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    GravadorStatus status(janela.statusBar());
    auto* barra = janela.findChild<BarraTransporte*>();
    emit barra->ativacaoAsioSolicitada(true);
    const std::shared_ptr<SaidaAsio> antiga = saida(janela);
    QVERIFY(antiga);
    definirEmReproducao(janela, true);
    QStringList perguntas;
    janela.definirPerguntarInterrupcao([&](QWidget* pai, const QString& acao) {
        // Joins the action with the name of the parent widget, so one comparison checks both what
        // was asked and over which window.
        perguntas << acao + QLatin1Char('@') + pai->objectName();
        return true;
    });
    status.limpar();

    bool interrompeu = false;
    comDialogoAudio(&janela, [&](QDialog* dialogo) {
        QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("btnAtualizarInterfaces")), Qt::LeftButton);
        // Parou a música, desligou o ASIO e avisou, antes da consulta.
        interrompeu = !tocando(janela) && !saida(janela) && botaoAsio(&janela)->text() == QLatin1String("OFF")
                      && status.mensagens() == QList<MensagemStatus>{{textoInterrompido, 7000}};
        esperarConsulta(dialogo);
        // A segunda ação que pediria interrupção não pergunta: já está tudo parado.
        QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("btnAtualizarInterfaces")), Qt::LeftButton);
        esperarConsulta(dialogo);
        dialogo->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(interrompeu);
    // Perguntado sobre o próprio diálogo.
    QCOMPARE(perguntas, QStringList{QStringLiteral("atualizar as interfaces@configuracaoCorvandale")});
    QCOMPARE(antiga->canais(), 0);
    // Aplicado o diálogo, o ASIO volta uma vez, e a música continua parada.
    QVERIFY(saida(janela) && saida(janela) != antiga);
    QVERIFY(clienteJackExiste(nomeClienteSaida()));
    QCOMPARE(status.mensagens().last(), (MensagemStatus{textoLigado, 6000}));
    QVERIFY(!tocando(janela));
}

void TstAsioJanela::interrupcaoRecusada()
{
    MainWindow janela;
    BarraTransporte* barra = mostrarComAsio(janela);
    QVERIFY(barra);
    const std::shared_ptr<SaidaAsio> aberta = saida(janela);
    definirEmReproducao(janela, true);
    int perguntas = 0;
    janela.definirPerguntarInterrupcao([&](QWidget*, const QString&) {
        ++perguntas;
        return false;
    });
    QSignalSpy pedidos(barra, &BarraTransporte::ativacaoAsioSolicitada);

    bool semConsulta = false;
    comDialogoAudio(&janela, [&](QDialog* dialogo) {
        QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("btnAtualizarInterfaces")), Qt::LeftButton);
        // The answer comes from the callback during the click, so a refused interruption must
        // already show here as a query that never started.
        semConsulta = !dialogo->property("consultaAsioEmAndamento").toBool();
    });
    QVERIFY(semConsulta);
    QCOMPARE(perguntas, 1);
    QCOMPARE(saida(janela), aberta);
    QVERIFY(tocando(janela));
    QCOMPARE(pedidos.size(), 0);
    definirEmReproducao(janela, false);

    // Com o ASIO desligado e nada tocando, nada é perguntado nem religado.
    emit barra->ativacaoAsioSolicitada(false);
    // The spy also recorded the switch-off emitted just above by the test. Clearing it leaves only
    // what the dialog might request.
    pedidos.clear();
    comDialogoAudio(&janela, [&](QDialog* dialogo) {
        QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("btnAtualizarInterfaces")), Qt::LeftButton);
        esperarConsulta(dialogo);
        dialogo->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // Still the single question from the first half, because the counter is not reset.
    QCOMPARE(perguntas, 1);
    QCOMPARE(pedidos.size(), 0);
    QVERIFY(!saida(janela));
}

int main(int argc, char* argv[])
{
    // Widgets need a QApplication before the first one is created. The result of qExec becomes the
    // exit code, non-zero when a test fails.
    QApplication aplicativo(argc, argv);
    TstAsioJanela teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_asio_janela.moc"
