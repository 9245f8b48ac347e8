// Diálogo de configuração de áudio com widgets de verdade (offscreen), uma thread
// "reproducaoAudio" de verdade e um ASIO falso nela: abertura no guardado, textos das
// listas, Aplicar, consulta travada, atualização, painel e interface que some.
#include "AsioFalso.h"
#include "ThreadReproducao.h"

#include "audio/ConfiguracaoAudio.h"
#include "audio/dialogos/DialogoAudio.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// The defaults describe an ordinary card, so a test spells out only what it cares about. The
// second field is the same 0 for each device built here, which leaves the name as what tells them
// apart.
DispositivoAsio dispositivo(const QString& nome, const QStringList& canais, const QList<int>& taxas = {48000, 96000},
                            const QList<int>& buffers = {128, 256, 512}, int preferido = 256, int taxaPadrao = 48000)
{
    return DispositivoAsio{nome, 0, canais, taxas, buffers, preferido, taxaPadrao};
}

// Names count from 1, as the user sees them ("Saída 1" for the first), while the stored channel
// sets and the item data count from 0.
QStringList nomesCanais(int quantos)
{
    QStringList nomes;
    for (int k = 0; k < quantos; ++k)
        nomes.append(QStringLiteral("Saída %1").arg(k + 1));
    return nomes;
}

// Os widgets do diálogo como o teste os acha.
struct Tela {
    QComboBox* interface;
    QComboBox* taxa;
    QComboBox* buffer;
    QListWidget* mono;
    QListWidget* stereo;
    QLabel* status;
    QPushButton* painel;
    QPushButton* atualizar;
    QPushButton* aplicar;
    QPushButton* cancelar;
    QWidget* linha;
    QDialogButtonBox* botoes;

    // Widgets are looked up by object name, so the names here must match the ones the dialog sets;
    // findChild gives null for a name it can't find. The struct owns nothing, and its pointers are
    // good only while the dialog lives.
    explicit Tela(QDialog& d)
        : interface(d.findChild<QComboBox*>(QStringLiteral("comboInterfaceAudio")))
        , taxa(d.findChild<QComboBox*>(QStringLiteral("comboTaxaAudio")))
        , buffer(d.findChild<QComboBox*>(QStringLiteral("comboBufferAudio")))
        , mono(d.findChild<QListWidget*>(QStringLiteral("listaMono")))
        , stereo(d.findChild<QListWidget*>(QStringLiteral("listaEstereo")))
        , status(d.findChild<QLabel*>(QStringLiteral("statusAudio")))
        , painel(d.findChild<QPushButton*>(QStringLiteral("btnPainelAsio")))
        , atualizar(d.findChild<QPushButton*>(QStringLiteral("btnAtualizarInterfaces")))
        , linha(d.findChild<QWidget*>(QStringLiteral("linhaInterfaceAudio")))
        , botoes(d.findChild<QDialogButtonBox*>())
    {
        // Apply and Cancel are reached through their standard roles in the button box and not by
        // name. They are set in the body because botoes must be found first.
        aplicar = botoes->button(QDialogButtonBox::Ok);
        cancelar = botoes->button(QDialogButtonBox::Cancel);
    }
};

QStringList textos(const QListWidget* lista)
{
    QStringList t;
    for (int i = 0; i < lista->count(); ++i)
        t.append(lista->item(i)->text());
    return t;
}

// Returns just the channel part of each checked row, cut at the dash: "3/4 — C / D" gives "3/4".
// Tests can then compare choices without repeating the channel names.
QStringList marcados(const QListWidget* lista)
{
    QStringList t;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            t.append(lista->item(i)->text().section(QStringLiteral(" — "), 0, 0));
    return t;
}

// Takes a row, not a channel. In the stereo list row 2 is the pair 5/6, whose stored channel is 4.
void marcar(QListWidget* lista, int linha, bool marcado)
{
    lista->item(linha)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

// Sends real mouse events, so the button reacts as it would to the user and a disabled one does
// nothing.
void clicar(QPushButton* botao)
{
    QTest::mouseClick(botao, Qt::LeftButton);
}

// Reads the state through the property system, as code that knows just a QDialog would. A property
// that doesn't exist reads as false.
bool emConsulta(const QDialog& d)
{
    return d.property("consultaAsioEmAndamento").toBool();
}

// Age sobre a janela modal assim que um laço modal a mostrar; acao devolve true quando
// era a esperada.
void quandoModal(const std::function<bool(QWidget*)>& acao)
{
    // A modal call blocks its caller, so this must be armed before the call that opens the window.
    // The timer keeps firing inside the nested event loop, every 10 ms, until acao accepts a
    // window. The action has to close that window itself, or the blocked call doesn't return, and
    // whatever it captures by reference must still be alive by then.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, acao] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && acao(modal))
            timer->deleteLater();
    });
    timer->start();
}

} // namespace

// Qt Test runs the private slots in order, with init and cleanup around every data row. Each row
// gets a new playback thread and a new fake driver, while the configuration is a single
// process-wide object that init has to reset. Most tests fill the configuration, open the dialog
// through abrir, act on its widgets through Tela, and then check the widgets, the calls recorded
// by the fake and the configuration. The m_ fields carry what the callbacks saw back to the test
// body.
class TesteDialogoAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void abreNoGuardado();
    void textosDasListas_data();
    void textosDasListas();
    void estadoInicialDosBotoes_data();
    void estadoInicialDosBotoes();
    void bufferPreferidoForaDaLista();
    void aplicar_data();
    void aplicar();
    void semSaidaMarcadaAvisa();
    void consultaTravaODialogo();
    void confirmacaoRecusadaNaoConsulta_data();
    void confirmacaoRecusadaNaoConsulta();
    void consultaPreservaOuAdota_data();
    void consultaPreservaOuAdota();
    void interfaceSomeNaConsulta_data();
    void interfaceSomeNaConsulta();
    void erroDaConsulta_data();
    void erroDaConsulta();
    void dialogoDestruidoDuranteConsulta();
    void abrirDialogoAudioModal_data();
    void abrirDialogoAudioModal();

private:
    // O diálogo com o ASIO falso e a confirmação que anota as ações e responde resposta.
    std::unique_ptr<DialogoAudio> abrir(QObject* contexto = nullptr);

    // Belongs to the test object, so the folder lasts for the whole run and is removed with it.
    QTemporaryDir m_configuracoes;
    // Optional so that each row can build a thread in init and have it stopped and joined in
    // cleanup.
    std::optional<ThreadReproducao> m_reproducao;
    // Shared because the callbacks made by acessoFalso hold their own references: a listing still
    // running on the playback thread keeps the fake alive after the dialog is gone.
    std::shared_ptr<AsioFalso> m_asio;
    QStringList m_perguntas;
    // The parent handed to the last confirmation, kept to check that the question belongs to the
    // dialog.
    QWidget* m_paiPergunta = nullptr;
    // The answer the confirmation callback gives. It is read when the question is asked, so a test
    // may change it after opening the dialog.
    bool m_resposta = true;
    QStringList m_avisos;
};

void TesteDialogoAudio::initTestCase()
{
    // Configurações numa pasta só do teste, antes do primeiro QSettings do processo.
    QVERIFY(m_configuracoes.isValid());
    // On Linux QSettings puts the user's files under this directory, so the clear() in init wipes
    // the test's own file and leaves the real settings of whoever runs the test alone.
    qputenv("XDG_CONFIG_HOME", m_configuracoes.path().toLocal8Bit());
}

void TesteDialogoAudio::init()
{
    // A instância é do processo: volta ao estado de primeira execução a cada teste.
    ConfiguracaoAudio* configuracao = ConfiguracaoAudio::instancia();
    // Default parameters and an empty device list undo what the previous row left in memory. The
    // stored settings are cleared last, so that anything these calls wrote goes too.
    configuracao->salvar(ParametrosAudio{});
    configuracao->definirDispositivos({}, false);
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear();

    m_reproducao.emplace();
    // A new fake per row also drops leftover semaphore permits and recorded calls from the row
    // before.
    m_asio = std::make_shared<AsioFalso>();
    m_perguntas.clear();
    m_paiPergunta = nullptr;
    m_resposta = true;
    m_avisos.clear();
}

void TesteDialogoAudio::cleanup()
{
    // A test that fails halfway may leave a listing blocked on the semaphore. The thread's
    // destructor waits without a time limit, so the permits must be given before the reset or the
    // whole run would hang. Permits nobody takes do no harm, since init replaces the fake.
    m_asio->liberacao.release(8);
    m_reproducao.reset();
}

// A null contexto is passed on as it is, to open a dialog that has no playback thread. The
// callbacks capture this, and the caller holds the dialog in a local variable, so it is destroyed
// before cleanup runs, even when a check fails and returns early.
std::unique_ptr<DialogoAudio> TesteDialogoAudio::abrir(QObject* contexto)
{
    auto confirmar = [this](QWidget* pai, const QString& acao) {
        m_paiPergunta = pai;
        m_perguntas.append(acao);
        return m_resposta;
    };
    auto d = std::make_unique<DialogoAudio>(nullptr, contexto, confirmar, acessoFalso(m_asio));
    d->definirAviso([this](QWidget* pai, const QString& texto) {
        // The text is kept only when the parent is the dialog, so a test that expects a notice
        // also checks who it belongs to.
        if (qobject_cast<DialogoAudio*>(pai))
            m_avisos.append(texto);
    });
    d->show();
    // Just a warning, because QVERIFY leaves the function with an empty return and can't be used
    // where a value is returned.
    if (!QTest::qWaitForWindowExposed(d.get()))
        qWarning("janela do diálogo não exposta");
    return d;
}

void TesteDialogoAudio::abreNoGuardado()
{
    ConfiguracaoAudio* configuracao = ConfiguracaoAudio::instancia();
    // The sets count from 0: mono {1, 5} must show as "2" and "6", and stereo {2}, the first
    // channel of its pair, as "3/4". The stored driver is second in the device list, and its rate
    // and buffer differ from the defaults, so simply picking the first entry or the preferred
    // values would fail here.
    configuracao->salvar(ParametrosAudio{QStringLiteral("Seis"), 96000, 128, {1, 5}, {2}});
    configuracao->definirDispositivos({dispositivo(QStringLiteral("Cinco"), nomesCanais(5), {44100, 48000}),
                                       dispositivo(QStringLiteral("Seis"), nomesCanais(6)),
                                       dispositivo(QStringLiteral("Um"), nomesCanais(1), {44100}),
                                       dispositivo(QStringLiteral("Interface com um nome de driver bem mais comprido "
                                                                  "que a linha do diálogo (64 canais)"),
                                                   nomesCanais(64))},
                                      false);
    auto d = abrir(m_reproducao->contexto());
    Tela tela(*d);

    QCOMPARE(d->objectName(), QStringLiteral("configuracaoCorvandale"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Configuração de áudio"));
    // Nem um nome comprido nem 64 canais alargam o diálogo.
    QCOMPARE(d->size(), QSize(610, 470));
    // Besides the size it got, the dialog's layout must not ask for more width than that.
    QVERIFY(d->minimumSizeHint().width() <= 610);
    QVERIFY(!emConsulta(*d));
    QCOMPARE(tela.interface->currentText(), QStringLiteral("Seis"));
    QCOMPARE(tela.taxa->currentText(), QStringLiteral("96000 Hz"));
    QCOMPARE(tela.buffer->currentText(), QStringLiteral("128 amostras"));
    QCOMPARE(marcados(tela.mono), QStringList({QStringLiteral("2"), QStringLiteral("6")}));
    QCOMPARE(marcados(tela.stereo), QStringList({QStringLiteral("3/4")}));
    QCOMPARE(tela.status->text(), QStringLiteral("Marque apenas as saídas que deseja mostrar nos seletores de canal."));
    QVERIFY(tela.aplicar->isEnabled());

    // Nunca salva: par 1/2, taxa 48000 (a guardada por omissão está na lista), buffer
    // preferido (1024 não está).
    marcar(tela.mono, 0, true);
    // "Cinco" lists 44100 before 48000, so getting 48000 shows that the rate was looked up and not
    // taken from the first row.
    tela.interface->setCurrentIndex(0);
    QCOMPARE(marcados(tela.mono), QStringList());
    QCOMPARE(marcados(tela.stereo), QStringList({QStringLiteral("1/2")}));
    QCOMPARE(tela.taxa->currentText(), QStringLiteral("48000 Hz"));
    QCOMPARE(tela.buffer->currentText(), QStringLiteral("256 amostras"));

    // Um canal só: mono 1; taxa fora da lista vira a menor listada.
    tela.interface->setCurrentIndex(2);
    // "Um" has one channel, which makes no pair: the stereo list is empty and the default choice
    // falls back to mono.
    QCOMPARE(marcados(tela.mono), QStringList({QStringLiteral("1")}));
    QCOMPARE(tela.stereo->count(), 0);
    QCOMPARE(tela.taxa->currentText(), QStringLiteral("44100 Hz"));

    // De volta à guardada, sem o que se mexeu nas outras.
    tela.interface->setCurrentIndex(1);
    // Output 1, checked before leaving this interface, is gone: switching away drops unsaved
    // choices and coming back reads the stored ones again.
    QCOMPARE(marcados(tela.mono), QStringList({QStringLiteral("2"), QStringLiteral("6")}));
    QCOMPARE(tela.taxa->currentText(), QStringLiteral("96000 Hz"));
    QVERIFY(m_perguntas.isEmpty());
    // Opening the dialog and moving between interfaces work from the known device list, with no
    // question asked and no call to the driver.
    QVERIFY(m_asio->chamadasFeitas().isEmpty());
}

void TesteDialogoAudio::textosDasListas_data()
{
    QTest::addColumn<int>("canais");
    QTest::addColumn<QStringList>("mono");
    QTest::addColumn<QStringList>("stereo");
    QTest::newRow("6 canais") << 6
                              << QStringList{QStringLiteral("1 — A"), QStringLiteral("2 — B"), QStringLiteral("3 — C"),
                                             QStringLiteral("4 — D"), QStringLiteral("5 — E"), QStringLiteral("6 — F")}
                              << QStringList{QStringLiteral("1/2 — A / B"), QStringLiteral("3/4 — C / D"),
                                             QStringLiteral("5/6 — E / F")};
    // An odd count leaves the last channel without a partner: 5 shows up in mono, but there is no
    // pair for it.
    QTest::newRow("5 canais") << 5
                              << QStringList{QStringLiteral("1 — A"), QStringLiteral("2 — B"), QStringLiteral("3 — C"),
                                             QStringLiteral("4 — D"), QStringLiteral("5 — E")}
                              << QStringList{QStringLiteral("1/2 — A / B"), QStringLiteral("3/4 — C / D")};
}

void TesteDialogoAudio::textosDasListas()
{
    QFETCH(int, canais);
    QFETCH(QStringList, mono);
    QFETCH(QStringList, stereo);
    // The first canais letters of the six, so the 5-channel row loses F.
    const QStringList nomes = QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                          QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")}
                                  .mid(0, canais);
    ConfiguracaoAudio::instancia()->definirDispositivos({dispositivo(QStringLiteral("Placa"), nomes)}, false);
    auto d = abrir(m_reproducao->contexto());
    Tela tela(*d);
    QCOMPARE(textos(tela.mono), mono);
    QCOMPARE(textos(tela.stereo), stereo);
    // O dado de cada item é o canal a partir de 0; no estéreo, o primeiro do par.
    for (int i = 0; i < tela.mono->count(); ++i)
        QCOMPARE(tela.mono->item(i)->data(Qt::UserRole).toInt(), i);
    // Row 1 holds 2 and row 2 holds 4, the values that go into the stored stereo set.
    for (int i = 0; i < tela.stereo->count(); ++i)
        QCOMPARE(tela.stereo->item(i)->data(Qt::UserRole).toInt(), 2 * i);
    // Integer division drops the unpaired channel: 5 channels give 2 pairs, 6 give 3.
    QCOMPARE(textos(tela.stereo).size(), canais / 2);
    // The combos show the unit in the text but keep the plain number as item data, so nothing has
    // to parse "96000 Hz" back.
    QCOMPARE(tela.taxa->itemText(0), QStringLiteral("48000 Hz"));
    QCOMPARE(tela.taxa->itemData(1).toInt(), 96000);
    QCOMPARE(tela.buffer->itemText(2), QStringLiteral("512 amostras"));
    QCOMPARE(tela.buffer->itemData(0).toInt(), 128);
}

void TesteDialogoAudio::estadoInicialDosBotoes_data()
{
    QTest::addColumn<QList<DispositivoAsio>>("dispositivos");
    QTest::addColumn<bool>("comContexto");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("painel");
    QTest::addColumn<bool>("atualizar");
    QTest::addColumn<bool>("aplicar");

    const QString marque = QStringLiteral("Marque apenas as saídas que deseja mostrar nos seletores de canal.");
    const QString nenhum =
        QStringLiteral("Nenhum driver ASIO de saída foi encontrado. Instale o driver ASIO da sua interface.");
    const QString semTaxa =
        QStringLiteral("O driver não informou taxa e buffer utilizáveis. Verifique a instalação da interface.");
    const QList<DispositivoAsio> placa = {dispositivo(QStringLiteral("Placa"), nomesCanais(2))};
    QTest::newRow("com interface") << placa << true << marque << true << true << true;
    // Without a context there is no thread on which to call the driver, so the panel and refresh
    // buttons are off. Apply stays on, since the known list is enough for it.
    QTest::newRow("sem contexto: sem consulta nem painel") << placa << false << marque << false << false << true;
    // Refresh stays available with an empty list, so an interface connected later can still be
    // found.
    QTest::newRow("nenhum dispositivo") << QList<DispositivoAsio>{} << true << nenhum << false << true << false;
    QTest::newRow("nenhum dispositivo, sem contexto")
        << QList<DispositivoAsio>{} << false << nenhum << false << false << false;
    // The empty braces replace the default rates with none. The interface can be selected, but
    // with no rate to choose Apply must stay off, while the panel remains reachable.
    QTest::newRow("sem taxas") << QList<DispositivoAsio>{dispositivo(QStringLiteral("Placa"), nomesCanais(2), {})}
                               << true << semTaxa << true << true << false;
    // The same outcome when the rate exists and the buffer list is the empty one.
    QTest::newRow("sem buffers")
        << QList<DispositivoAsio>{dispositivo(QStringLiteral("Placa"), nomesCanais(2), {48000}, {}, 0)} << true
        << semTaxa << true << true << false;
}

void TesteDialogoAudio::estadoInicialDosBotoes()
{
    QFETCH(QList<DispositivoAsio>, dispositivos);
    QFETCH(bool, comContexto);
    ConfiguracaoAudio::instancia()->definirDispositivos(dispositivos, false);
    auto d = abrir(comContexto ? m_reproducao->contexto() : nullptr);
    Tela tela(*d);
    // QTEST compares with the column of that name in the current row, which is why these columns
    // have no QFETCH.
    QTEST(tela.status->text(), "status");
    QTEST(tela.painel->isEnabled(), "painel");
    QTEST(tela.atualizar->isEnabled(), "atualizar");
    QTEST(tela.aplicar->isEnabled(), "aplicar");
    // Cancel is not a column because it must be enabled in every row.
    QVERIFY(tela.cancelar->isEnabled());
}

void TesteDialogoAudio::bufferPreferidoForaDaLista()
{
    ConfiguracaoAudio::instancia()->definirDispositivos(
        {dispositivo(QStringLiteral("Placa"), nomesCanais(2), {48000}, {64, 128}, 100)}, false);
    auto d = abrir(m_reproducao->contexto());
    Tela tela(*d);
    // The preferred 100 is not in {64, 128}. The dialog doesn't pick a neighbour: the combo stays
    // without a selection, and Apply waits until the user chooses one.
    QCOMPARE(tela.buffer->currentIndex(), -1);
    QVERIFY(!tela.aplicar->isEnabled());
    tela.buffer->setCurrentIndex(1);
    QVERIFY(tela.aplicar->isEnabled());
}

// Mudanças que o usuário faz antes de Aplicar.
enum class Mudanca { Nada, SoSaidas, Taxa, Buffer, Driver };
// Registers the enum as a meta type, so that addColumn and QFETCH can carry it in a data row.
Q_DECLARE_METATYPE(Mudanca)

void TesteDialogoAudio::aplicar_data()
{
    // resposta is what the confirmation answers, aceito whether the dialog closes as accepted, and
    // alteradas how many change signals the configuration emits.
    QTest::addColumn<Mudanca>("mudanca");
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<bool>("aceito");
    QTest::addColumn<int>("alteradas");
    QTest::addColumn<QStringList>("perguntas");

    const QStringList nova = {QStringLiteral("aplicar a nova configuração de áudio")};
    // The answer is no in this row and the next, although no question is expected: if the dialog
    // did ask, it would be refused and the row would fail.
    QTest::newRow("nada mudou") << Mudanca::Nada << false << true << 0 << QStringList();
    QTest::newRow("só as saídas, sem perguntar") << Mudanca::SoSaidas << false << true << 1 << QStringList();
    QTest::newRow("outra taxa, recusada") << Mudanca::Taxa << false << false << 0 << nova;
    QTest::newRow("outra taxa, aceita") << Mudanca::Taxa << true << true << 1 << nova;
    QTest::newRow("outro buffer, recusado") << Mudanca::Buffer << false << false << 0 << nova;
    QTest::newRow("outro driver, aceito") << Mudanca::Driver << true << true << 1 << nova;
}

void TesteDialogoAudio::aplicar()
{
    QFETCH(Mudanca, mudanca);
    QFETCH(bool, resposta);
    QFETCH(bool, aceito);
    QFETCH(int, alteradas);

    ConfiguracaoAudio* configuracao = ConfiguracaoAudio::instancia();
    // Matches the dialog's first selection: 48000 is rate row 0, 256 is buffer row 1, and {0} is
    // the pair 1/2.
    const ParametrosAudio guardado{QStringLiteral("Seis"), 48000, 256, {}, {0}};
    configuracao->salvar(guardado);
    configuracao->definirDispositivos(
        {dispositivo(QStringLiteral("Seis"), nomesCanais(6)), dispositivo(QStringLiteral("Dois"), nomesCanais(2))},
        false);
    auto d = abrir(m_reproducao->contexto());
    Tela tela(*d);
    m_resposta = resposta;

    ParametrosAudio esperado = guardado;
    switch (mudanca) {
    case Mudanca::Nada:
        // Marcar e desmarcar de volta não é mudança.
        marcar(tela.mono, 3, true);
        // The sets end up equal to the stored ones, so the dialog closes as accepted without a
        // change signal.
        marcar(tela.mono, 3, false);
        break;
    case Mudanca::SoSaidas:
        marcar(tela.mono, 3, true);
        // The pair 1/2 is swapped for 5/6, so row 2 becomes channel 4 in the expected set, and
        // mono row 3 stays 3.
        marcar(tela.stereo, 0, false);
        marcar(tela.stereo, 2, true);
        esperado.mono = {3};
        esperado.stereo = {4};
        break;
    case Mudanca::Taxa:
        tela.taxa->setCurrentIndex(1);
        esperado.taxa = 96000;
        break;
    case Mudanca::Buffer:
        tela.buffer->setCurrentIndex(0);
        esperado.buffer = 128;
        break;
    case Mudanca::Driver:
        tela.interface->setCurrentIndex(1);
        // "Dois" has nothing stored, so the expected values are the defaults for a new interface:
        // 48000, the preferred 256 and the pair 1/2.
        esperado = ParametrosAudio{QStringLiteral("Dois"), 48000, 256, {}, {0}};
        break;
    }

    // Created after the setup, so the signals from salvar and definirDispositivos are not counted.
    QSignalSpy alterada(configuracao, &ConfiguracaoAudio::alterada);
    clicar(tela.aplicar);
    QTEST(m_perguntas, "perguntas");
    QCOMPARE(alterada.size(), alteradas);
    // A refusal must leave the dialog open. The result alone can't show that, because 0 is both
    // its starting value and the value of Rejected.
    QCOMPARE(d->isVisible(), !aceito);
    QCOMPARE(d->result(), aceito ? int(QDialog::Accepted) : 0);
    QCOMPARE(configuracao->parametros(), aceito ? esperado : guardado);
    if (!aceito) {
        // Recusado: as escolhas seguem na tela.
        QCOMPARE(tela.interface->currentText(), QStringLiteral("Seis"));
        QVERIFY(tela.aplicar->isEnabled());
    } else if (alteradas > 0) {
        // A separate QSettings object reads the values back, so the check reaches the stored
        // settings and not just the object in memory. Within one process it sees them even before
        // they are written to disk.
        const QSettings lido(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
        QCOMPARE(lido.value(QStringLiteral("ASIO/driver")).toString(), esperado.driver);
        // The rate is kept under a group of its own for each driver, so interfaces don't overwrite
        // each other's choices.
        QCOMPARE(lido.value(grupoDriverAsio(esperado.driver) + QStringLiteral("taxa")).toInt(), esperado.taxa);
    }
}

void TesteDialogoAudio::semSaidaMarcadaAvisa()
{
    ConfiguracaoAudio* configuracao = ConfiguracaoAudio::instancia();
    configuracao->definirDispositivos({dispositivo(QStringLiteral("Placa"), nomesCanais(4))}, false);
    // A caixa de verdade, a que o usuário vê.
    DialogoAudio d(nullptr, m_reproducao->contexto(), {}, acessoFalso(m_asio));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    Tela tela(d);
    // Nothing is stored for this interface, so the pair 1/2 is the one default choice, and
    // unchecking it leaves both lists empty.
    marcar(tela.stereo, 0, false);

    QString titulo, texto;
    QMessageBox::StandardButtons botoes;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    QWidget* paiCaixa = nullptr;
    // Armed before the click, because the message box blocks inside clicar. The box's properties
    // are copied out now, since the box may be gone by the time the checks run.
    quandoModal([&](QWidget* modal) {
        auto* caixa = qobject_cast<QMessageBox*>(modal);
        if (!caixa)
            return false;
        titulo = caixa->windowTitle();
        texto = caixa->text();
        botoes = caixa->standardButtons();
        icone = caixa->icon();
        paiCaixa = caixa->parentWidget();
        // Closing the box ends its event loop and lets the click on Apply return.
        caixa->button(QMessageBox::Ok)->click();
        return true;
    });
    QSignalSpy alterada(configuracao, &ConfiguracaoAudio::alterada);
    clicar(tela.aplicar);
    QCOMPARE(titulo, QStringLiteral("ASIO"));
    QCOMPARE(texto, QStringLiteral("Ative pelo menos uma saída mono ou estéreo."));
    QCOMPARE(botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(icone, QMessageBox::Information);
    QCOMPARE(paiCaixa, &d);
    // The notice doesn't close the dialog or save anything, so the user can go back and check an
    // output.
    QVERIFY(d.isVisible());
    QCOMPARE(alterada.size(), 0);
}

void TesteDialogoAudio::consultaTravaODialogo()
{
    ConfiguracaoAudio::instancia()->definirDispositivos({dispositivo(QStringLiteral("Placa"), nomesCanais(4))},
                                                        false);
    // Set before the dialog opens, while no other thread is using the fake, and so without taking
    // its mutex.
    m_asio->bloquear = true;
    m_asio->lista = {dispositivo(QStringLiteral("Placa"), nomesCanais(4)),
                     dispositivo(QStringLiteral("Nova"), nomesCanais(2))};
    auto d = abrir(m_reproducao->contexto());
    Tela tela(*d);

    clicar(tela.atualizar);
    QCOMPARE(m_perguntas, QStringList({QStringLiteral("atualizar as interfaces")}));
    QCOMPARE(m_paiPergunta, d.get());
    // Checked right after the click with no event loop in between: the dialog must lock itself
    // before it hands work to the other thread.
    QVERIFY(emConsulta(*d));
    QVERIFY(d->consultaEmAndamento());
    QCOMPARE(tela.status->text(), QStringLiteral("Consultando interfaces ASIO..."));
    // The call happens on the playback thread, so the test has to poll for it.
    QTRY_COMPARE(m_asio->chamadasFeitas(), QStringList({QStringLiteral("listar")}));
    // The fake adds the call and its thread name under one lock, so once the call is seen the name
    // is there too.
    QCOMPARE(m_asio->threads, QStringList({QStringLiteral("reproducaoAudio")}));

    // A thread de reprodução está presa na listagem; o diálogo segue respondendo, travado.
    for (QWidget* w : std::initializer_list<QWidget*>{tela.linha, tela.interface, tela.painel, tela.atualizar,
                                                      tela.taxa, tela.buffer, tela.mono, tela.stereo, tela.aplicar,
                                                      tela.cancelar})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // Three ways out are tried while the query runs: the Esc key, closing the window and calling
    // reject directly. All must be ignored, or the dialog would disappear while its query is still
    // pending.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    QVERIFY(!d->close());
    d->reject();
    // Gives the event loop time to carry out a close that was merely delayed.
    QTest::qWait(50);
    QVERIFY(d->isVisible());
    QCOMPARE(d->result(), 0);
    QCOMPARE(m_asio->chamadasFeitas().size(), 1);
    // The configuration keeps the old list until the answer arrives.
    QCOMPARE(ConfiguracaoAudio::instancia()->dispositivos().size(), 1);

    // One permit frees the one listing that is waiting.
    m_asio->liberacao.release();
    QTRY_VERIFY(!emConsulta(*d));
    QVERIFY(!d->consultaEmAndamento());
    // The answer replaces the list in the configuration and in the combo. "Placa" is still there,
    // so it stays selected.
    QCOMPARE(ConfiguracaoAudio::instancia()->dispositivos(), m_asio->lista);
    QCOMPARE(tela.interface->count(), 2);
    QCOMPARE(tela.interface->currentText(), QStringLiteral("Placa"));
    for (QWidget* w : std::initializer_list<QWidget*>{tela.linha, tela.interface, tela.painel, tela.atualizar,
                                                      tela.taxa, tela.buffer, tela.mono, tela.stereo, tela.aplicar,
                                                      tela.cancelar})
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(tela.status->text(), QStringLiteral("Marque apenas as saídas que deseja mostrar nos seletores de canal."));
    QVERIFY(m_avisos.isEmpty());

    // Livre de novo, Esc fecha.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    // Visibility is the real check here, since the result was already 0 before the dialog closed.
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
}

void TesteDialogoAudio::confirmacaoRecusadaNaoConsulta_data()
{
    QTest::addColumn<bool>("painel");
    QTest::addColumn<QString>("acao");
    QTest::newRow("atualizar") << false << QStringLiteral("atualizar as interfaces");
    QTest::newRow("painel") << true << QStringLiteral("abrir o Painel ASIO");
}

void TesteDialogoAudio::confirmacaoRecusadaNaoConsulta()
{
    QFETCH(bool, painel);
    QFETCH(QString, acao);
    ConfiguracaoAudio::instancia()->definirDispositivos({dispositivo(QStringLiteral("Placa"), nomesCanais(2))},
                                                        false);
    auto d = abrir(m_reproducao->contexto());
    Tela tela(*d);
    // Set after opening and before the click, which is when the callback reads it.
    m_resposta = false;
    clicar(painel ? tela.painel : tela.atualizar);
    QCOMPARE(m_perguntas, QStringList({acao}));
    QVERIFY(!emConsulta(*d));
    QVERIFY(tela.atualizar->isEnabled());
    // An unwanted call would reach the other thread a little later, so the test waits before
    // checking that none was recorded.
    QTest::qWait(50);
    QVERIFY(m_asio->chamadasFeitas().isEmpty());
}

void TesteDialogoAudio::consultaPreservaOuAdota_data()
{
    QTest::addColumn<bool>("painel");
    QTest::addColumn<QString>("taxa");
    QTest::addColumn<QString>("buffer");
    // Escolhas não aplicadas: 96000, 128, mono 2, par 3/4. O driver passa a dizer 44100 e 512.
    QTest::newRow("atualizar mantém as escolhas") << false << QStringLiteral("96000 Hz")
                                                  << QStringLiteral("128 amostras");
    QTest::newRow("painel adota taxa e buffer do driver") << true << QStringLiteral("44100 Hz")
                                                          << QStringLiteral("512 amostras");
}

void TesteDialogoAudio::consultaPreservaOuAdota()
{
    QFETCH(bool, painel);
    ConfiguracaoAudio* configuracao = ConfiguracaoAudio::instancia();
    // The stored driver is a different one from the interface edited below, so the choices there
    // exist only on screen.
    configuracao->salvar(ParametrosAudio{QStringLiteral("Guardada"), 48000, 256, {}, {0}});
    configuracao->definirDispositivos({dispositivo(QStringLiteral("Guardada"), nomesCanais(2)),
                                       dispositivo(QStringLiteral("Placa"), nomesCanais(4), {44100, 48000, 96000})},
                                      false);
    // Depois da consulta a placa tem outros nomes de canal e outra taxa e buffer padrão.
    m_asio->lista = {dispositivo(QStringLiteral("Guardada"), nomesCanais(2)),
                     dispositivo(QStringLiteral("Placa"), {"W", "X", "Y", "Z"}, {44100, 48000, 96000},
                                 {128, 256, 512}, 512, 44100)};
    auto d = abrir(m_reproducao->contexto());
    Tela tela(*d);
    tela.interface->setCurrentIndex(1);
    // Row 2 is 96000 and row 0 is 128, both different from the 44100 and 512 the driver reports
    // after the query.
    tela.taxa->setCurrentIndex(2);
    tela.buffer->setCurrentIndex(0);
    marcar(tela.mono, 1, true);
    marcar(tela.stereo, 0, false);
    marcar(tela.stereo, 1, true);

    QSignalSpy alterada(configuracao, &ConfiguracaoAudio::alterada);
    const QString statusAntes = tela.status->text();
    clicar(painel ? tela.painel : tela.atualizar);
    // While the panel is open the status keeps its text; the "Consultando" message is for
    // refreshing.
    if (painel)
        QCOMPARE(tela.status->text(), statusAntes);
    QTRY_VERIFY(!emConsulta(*d));

    // Closing the panel is followed by a new listing, since the user may have changed the driver's
    // settings in it.
    const QStringList esperadas = painel ? QStringList{QStringLiteral("painel:Placa"), QStringLiteral("listar")}
                                         : QStringList{QStringLiteral("listar")};
    QCOMPARE(m_asio->chamadasFeitas(), esperadas);
    // The driver receives the dialog's native window handle, to use as the owner of its panel.
    if (painel)
        QCOMPARE(m_asio->janelaPainel, reinterpret_cast<void*>(d->winId()));
    QCOMPARE(tela.interface->currentText(), QStringLiteral("Placa"));
    // After the panel, 44100 and 512 win over the choices on screen; a plain refresh keeps 96000
    // and 128. The marked outputs survive in both cases.
    QTEST(tela.taxa->currentText(), "taxa");
    QTEST(tela.buffer->currentText(), "buffer");
    QCOMPARE(marcados(tela.mono), QStringList({QStringLiteral("2")}));
    QCOMPARE(marcados(tela.stereo), QStringList({QStringLiteral("3/4")}));
    // The new channel name proves that the lists were rebuilt and the marks put back, not simply
    // left untouched.
    QCOMPARE(tela.mono->item(0)->text(), QStringLiteral("1 — W"));
    // Consultar nada guarda.
    QCOMPARE(alterada.size(), 0);
    QCOMPARE(configuracao->parametros().driver, QStringLiteral("Guardada"));
    QVERIFY(m_avisos.isEmpty());
}

void TesteDialogoAudio::interfaceSomeNaConsulta_data()
{
    QTest::addColumn<bool>("aGuardada");
    QTest::newRow("outra que não a guardada") << false;
    QTest::newRow("a guardada fica com o que se sabia") << true;
}

void TesteDialogoAudio::interfaceSomeNaConsulta()
{
    QFETCH(bool, aGuardada);
    ConfiguracaoAudio* configuracao = ConfiguracaoAudio::instancia();
    // With 3 channels known, mono {2} is output "3". Rate and buffer differ from the defaults, so
    // the checks below can tell stored values from fallback ones.
    configuracao->salvar(ParametrosAudio{QStringLiteral("Guardada"), 96000, 512, {2}, {}});
    configuracao->definirDispositivos({dispositivo(QStringLiteral("Guardada"), nomesCanais(3)),
                                       dispositivo(QStringLiteral("Outra"), nomesCanais(2))},
                                      false);
    // Neither of the known interfaces is in the new listing.
    m_asio->lista = {dispositivo(QStringLiteral("Terceira"), nomesCanais(2))};
    m_asio->erroLista = QString();
    auto d = abrir(m_reproducao->contexto());
    Tela tela(*d);
    if (!aGuardada)
        tela.interface->setCurrentIndex(1);

    clicar(tela.atualizar);
    QTRY_VERIFY(!emConsulta(*d));
    if (!aGuardada) {
        QCOMPARE(tela.interface->count(), 2); // a nova e a guardada ausente
        // The selected interface is gone and was not the stored one. The dialog leaves the combo
        // empty instead of moving to another interface on its own.
        QCOMPARE(tela.interface->currentIndex(), -1);
        QCOMPARE(tela.status->text(),
                 QStringLiteral("A interface não está disponível. Verifique a conexão do dispositivo."));
        QCOMPARE(tela.taxa->count(), 0);
        QCOMPARE(tela.buffer->count(), 0);
        QCOMPARE(tela.mono->count(), 0);
        QCOMPARE(tela.stereo->count(), 0);
        // With no interface chosen there is nothing to apply and no panel to open, but refresh
        // stays on for another try.
        QVERIFY(!tela.aplicar->isEnabled());
        QVERIFY(!tela.painel->isEnabled());
        QVERIFY(tela.atualizar->isEnabled());
        // Picking a listed interface brings the dialog back to a usable state.
        tela.interface->setCurrentIndex(0);
        QCOMPARE(tela.interface->currentText(), QStringLiteral("Terceira"));
        QVERIFY(tela.aplicar->isEnabled());
    } else {
        QCOMPARE(tela.interface->count(), 2);
        QCOMPARE(tela.interface->currentText(), QStringLiteral("Guardada"));
        // The stored interface is kept at the end of the list, after "Terceira", and index -1
        // marks it as absent from the last listing.
        QCOMPARE(configuracao->dispositivos().last().indice, -1);
        QCOMPARE(tela.mono->count(), 3);
        // Its 3 channels and the stored choices are still shown, although the driver reported none
        // of this in the last listing, and Apply remains possible.
        QCOMPARE(marcados(tela.mono), QStringList({QStringLiteral("3")}));
        QCOMPARE(tela.taxa->currentText(), QStringLiteral("96000 Hz"));
        QCOMPARE(tela.buffer->currentText(), QStringLiteral("512 amostras"));
        QVERIFY(tela.aplicar->isEnabled());
    }
}

void TesteDialogoAudio::erroDaConsulta_data()
{
    QTest::addColumn<bool>("painel");
    QTest::addColumn<QString>("erroPainel");
    QTest::addColumn<QString>("erroLista");
    QTest::addColumn<QStringList>("avisos");
    // Both steps fail, and the user gets a single notice, the one for the step that failed first.
    QTest::newRow("painel falhou: vale o erro do painel")
        << true << QStringLiteral("painel quebrou") << QStringLiteral("lista quebrou")
        << QStringList{QStringLiteral("painel quebrou")};
    QTest::newRow("painel abriu, lista falhou") << true << QString() << QStringLiteral("lista quebrou")
                                                << QStringList{QStringLiteral("lista quebrou")};
    // Refreshing doesn't open the panel, so the panel error set here must not turn up in a notice.
    QTest::newRow("atualizar com lista falha") << false << QStringLiteral("não chamado")
                                               << QStringLiteral("lista quebrou")
                                               << QStringList{QStringLiteral("lista quebrou")};
    QTest::newRow("sem erro, sem caixa") << true << QString() << QString() << QStringList();
}

void TesteDialogoAudio::erroDaConsulta()
{
    QFETCH(bool, painel);
    QFETCH(QString, erroPainel);
    QFETCH(QString, erroLista);
    ConfiguracaoAudio::instancia()->definirDispositivos({dispositivo(QStringLiteral("Placa"), nomesCanais(2))},
                                                        false);
    // Both errors are set in every row; the fake reports each one only when the matching call is
    // made.
    m_asio->erroPainel = erroPainel;
    m_asio->erroLista = erroLista;
    // Mesmo com erro, o que foi lido aparece.
    m_asio->lista = {dispositivo(QStringLiteral("Placa"), nomesCanais(2)),
                     dispositivo(QStringLiteral("Lida"), nomesCanais(2))};
    auto d = abrir(m_reproducao->contexto());
    Tela tela(*d);
    clicar(painel ? tela.painel : tela.atualizar);
    QTRY_VERIFY(!emConsulta(*d));
    QTEST(m_avisos, "avisos");
    // The dialog opened with one interface, so 2 shows that the listing ran and was used even when
    // the panel had failed before it.
    QCOMPARE(tela.interface->count(), 2);
    QVERIFY(tela.linha->isEnabled());
    QVERIFY(tela.aplicar->isEnabled());
}

void TesteDialogoAudio::dialogoDestruidoDuranteConsulta()
{
    const QList<DispositivoAsio> antes = {dispositivo(QStringLiteral("Placa"), nomesCanais(2))};
    ConfiguracaoAudio::instancia()->definirDispositivos(antes, false);
    m_asio->bloquear = true;
    m_asio->erroLista = QStringLiteral("não deve aparecer");
    m_asio->lista = {dispositivo(QStringLiteral("Nova"), nomesCanais(2))};
    auto d = abrir(m_reproducao->contexto());
    clicar(Tela(*d).atualizar);
    // The listing must already be blocked on the playback thread before the dialog goes, otherwise
    // the test would not cover a query in progress.
    QTRY_COMPARE(m_asio->chamadasFeitas().size(), 1);
    // Destroying the dialog must not wait for the query: the permit comes on the next line, so a
    // wait here would not end.
    d.reset();
    m_asio->liberacao.release();
    // The counter is atomic, so it can be read without the fake's mutex. It goes up before the
    // listing returns, which means the result is delivered after this point.
    QTRY_COMPARE(m_asio->listagensTerminadas.load(), 1);
    // O resultado postado de volta roda e é descartado.
    QTest::qWait(50);
    // The late result touches neither the configuration nor the screen, and its error text is not
    // shown.
    QCOMPARE(ConfiguracaoAudio::instancia()->dispositivos(), antes);
    QVERIFY(m_avisos.isEmpty());
}

void TesteDialogoAudio::abrirDialogoAudioModal_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("Aplicar") << QStringLiteral("aplicar") << true;
    // Enter must act as the Apply button and Esc as Cancel, whichever way the dialog is closed.
    QTest::newRow("Enter") << QStringLiteral("enter") << true;
    QTest::newRow("Cancelar") << QStringLiteral("cancelar") << false;
    QTest::newRow("Esc") << QStringLiteral("esc") << false;
}

void TesteDialogoAudio::abrirDialogoAudioModal()
{
    QFETCH(QString, como);
    ConfiguracaoAudio* configuracao = ConfiguracaoAudio::instancia();
    configuracao->salvar(ParametrosAudio{QStringLiteral("Placa"), 48000, 256, {}, {0}});
    configuracao->definirDispositivos({dispositivo(QStringLiteral("Placa"), nomesCanais(4))}, false);

    QWidget janela;
    janela.show();
    QString nome;
    QWidget* pai = nullptr;
    // abrirDialogoAudio blocks until the dialog closes, so the actions are armed first and run
    // inside its event loop. Name and parent are copied there, because the dialog no longer exists
    // when the call returns.
    quandoModal([&](QWidget* modal) {
        auto* d = qobject_cast<DialogoAudio*>(modal);
        if (!d)
            return false;
        nome = d->objectName();
        pai = d->parentWidget();
        Tela tela(*d);
        // Gives Apply something to save, one more mono output. As only the outputs change, no
        // confirmation is involved and the empty callback is enough.
        marcar(tela.mono, 1, true);
        if (como == QLatin1String("aplicar"))
            clicar(tela.aplicar);
        else if (como == QLatin1String("enter"))
            QTest::keyClick(d, Qt::Key_Return);
        else if (como == QLatin1String("cancelar"))
            clicar(tela.cancelar);
        else
            QTest::keyClick(d, Qt::Key_Escape);
        return true;
    });
    QSignalSpy alterada(configuracao, &ConfiguracaoAudio::alterada);
    const bool aceito = abrirDialogoAudio(&janela, m_reproducao->contexto(), {}, acessoFalso(m_asio));
    QTEST(aceito, "aceito");
    QCOMPARE(nome, QStringLiteral("configuracaoCorvandale"));
    QCOMPARE(pai, &janela);
    // Accepting saves once; cancelling leaves the stored mono set empty, without a signal.
    QCOMPARE(alterada.size(), aceito ? 1 : 0);
    QCOMPARE(configuracao->parametros().mono, aceito ? QSet<int>{1} : QSet<int>{});
    // The dialog was a child of the window, so finding none shows that it was destroyed and not
    // just hidden.
    QVERIFY(!janela.findChild<DialogoAudio*>());
}

// Creates the application object and runs the slots. The class is declared in a .cpp, so its moc
// output has to be included below.
QTEST_MAIN(TesteDialogoAudio)
#include "tst_dialogo_audio.moc"
