// Controle pela entrada MIDI contra o back end falso: varredura e chaves das
// entradas, mensagens que chegam pela fila, despacho sobre widgets reais (fora da
// tela), leitura e migração das configurações e o JSON dos mapeamentos.
#include "midi/AmbienteMidiFalso.h"
#include "midi/controle/ControleMidi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

// QSettings cannot be copied; the object is built directly in the caller. Used as a temporary, it
// lives until the end of the statement and hands over its pending writes when destroyed.
QSettings configuracao()
{
    return AmbienteMidiFalso::configuracao();
}

// Builds the key expected for a device: two zero fields, the port name and its occurrence among
// ports of the same name. The chained arg calls would also replace markers inside the name, so
// names passed here must have no "%1" or "%2"; chaveComMarcadorNoNome uses literals for that
// reason.
QString chave(const QString& nome, int ocorrencia)
{
    return QStringLiteral("0:0:%1:%2").arg(nome).arg(ocorrencia);
}

QStringList ordenada(QStringList lista)
{
    lista.sort();
    return lista;
}

// A QSet iterates in no fixed order, so its contents are sorted before being compared with a list.
QStringList ordenada(const QSet<QString>& conjunto)
{
    return ordenada(QStringList(conjunto.begin(), conjunto.end()));
}

// Reads through a fresh QSettings object, so the result is what was stored and not what the
// controller holds in memory.
QStringList listaGravada(const char* nome)
{
    return ordenada(configuracao().value(QStringLiteral("MIDI/%1").arg(QLatin1String(nome))).toStringList());
}

// Must run before a ControleMidi is built, because the constructor reads these lists and opens
// inputs from them. A key present in both filters appears twice in habilitados, which does no harm
// since the filters decide once they exist.
void gravarFiltros(const QStringList& notas, const QStringList& cc)
{
    QSettings s = configuracao();
    s.setValue(QStringLiteral("MIDI/habilitados"), notas + cc);
    s.setValue(QStringLiteral("MIDI/entradasNotas"), notas);
    s.setValue(QStringLiteral("MIDI/entradasCC"), cc);
}

// Malformed text gives an empty array, which would load as "no mappings" and not as an error.
QJsonArray json(const char* texto)
{
    return QJsonDocument::fromJson(texto).array();
}

} // namespace

// Exercises the controller from both ends. Some tests push bytes through a fake device, its queue
// and the event loop, while others call processarMensagem directly to check filters, mappings and
// widgets without waiting. Settings are written before the controller is constructed, since the
// constructor loads them, migrates old mappings and does the first scan. Spies are attached after
// construction, so they count what the tested step emits.
class TstControleMidi : public QObject
{
    Q_OBJECT

    AmbienteMidiFalso ambiente;
    // A reference and not a copy, so it follows the environment if that pointer is replaced. It
    // must stay declared after ambiente, which has to be constructed first.
    std::shared_ptr<BackendMidiFalso>& backend = ambiente.backend;

private slots:
    // A failure here makes Qt Test skip the test functions instead of running them without the
    // prepared environment.
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void init() { ambiente.iniciarTeste(); }
    void cleanup() { ambiente.encerrarTeste(); }

    // Aparelhos presentes, chaves habilitadas, e talvez um aparelho recusando a
    // abertura ou desligado depois da varredura do construtor.
    void varredura_data()
    {
        QTest::addColumn<QStringList>("nomes");
        QTest::addColumn<QStringList>("habilitadas");
        // recusa and desligado are indexes into nomes, with -1 for "none". The values in abertas
        // follow the order of chaves, which describes the list after any unplugging.
        QTest::addColumn<int>("recusa");
        QTest::addColumn<int>("desligado");
        QTest::addColumn<QStringList>("chaves");
        QTest::addColumn<QList<bool>>("abertas");

        const QStringList gemeos{"Pedal", "Pedal", "Teclado"};
        QTest::newRow("gêmeos: ocorrências 0 e 1")
            << gemeos << QStringList{chave("Pedal", 1), chave("Teclado", 0)} << -1 << -1
            << QStringList{chave("Pedal", 0), chave("Pedal", 1), chave("Teclado", 0)} << QList<bool>{false, true, true};
        // O segundo vira ocorrência 0: outro dispositivo, que segue a nova chave.
        QTest::newRow("sem o primeiro gêmeo, o segundo renumera e fecha")
            << gemeos << QStringList{chave("Pedal", 1), chave("Teclado", 0)} << -1 << 0
            << QStringList{chave("Pedal", 0), chave("Teclado", 0)} << QList<bool>{false, true};
        // Trace: at construction the first twin holds key 0 and is opened. Once it is gone the
        // second twin takes key 0, so the rescan must close one device and open the other under an
        // unchanged key.
        QTest::newRow("sem o primeiro gêmeo, o segundo abre pela chave 0")
            << gemeos << QStringList{chave("Pedal", 0)} << -1 << 0
            << QStringList{chave("Pedal", 0), chave("Teclado", 0)}
            << QList<bool>{true, false};
        // A refused device keeps its place with a null input and an error text, and the next
        // device still opens.
        QTest::newRow("abertura recusada fica na lista com o erro")
            << QStringList{"Pedal", "Teclado"} << QStringList{chave("Pedal", 0), chave("Teclado", 0)} << 0 << -1
            << QStringList{chave("Pedal", 0), chave("Teclado", 0)} << QList<bool>{false, true};
        // An enabled key with no matching device creates no entry.
        QTest::newRow("nenhuma entrada") << QStringList{} << QStringList{chave("Pedal", 0)} << -1 << -1
                                         << QStringList{} << QList<bool>{};
    }
    void varredura()
    {
        QFETCH(QStringList, nomes);
        QFETCH(QStringList, habilitadas);
        QFETCH(int, recusa);
        QFETCH(int, desligado);
        QFETCH(QStringList, chaves);
        QFETCH(QList<bool>, abertas);

        std::vector<std::shared_ptr<EntradaFalsa>> aparelhos;
        for (const QString& nome : nomes)
            aparelhos.push_back(backend->adicionarEntrada(nome));
        // The refusal has to be set now, because the constructor below already tries to open the
        // enabled inputs.
        if (recusa >= 0)
            aparelhos[std::size_t(recusa)]->recusarAbertura = true;
        gravarFiltros(habilitadas, habilitadas);

        ControleMidi controle;
        // Attached after the constructor's own scan, so the count of 1 below belongs to the
        // rescan.
        QSignalSpy atualizada(&controle, &ControleMidi::atualizada);
        if (desligado >= 0) {
            const std::shared_ptr<EntradaFalsa> saiu = aparelhos[std::size_t(desligado)];
            backend->removerEntrada(saiu);
            // Keeps this vector aligned with the controller's list; the loop below compares the
            // two by index.
            aparelhos.erase(aparelhos.begin() + desligado);
            controle.varrerEntradas();
            QCOMPARE(atualizada.count(), 1);
            QCOMPARE(saiu->abertasAgora(), 0);
        }

        QCOMPARE(int(controle.entradas().size()), int(chaves.size()));
        for (int i = 0; i < chaves.size(); ++i) {
            const EntradaMidi& entrada = *controle.entradas()[std::size_t(i)];
            QCOMPARE(entrada.chave, chaves[i]);
            // The entry points back to the controller that holds it.
            QCOMPARE(entrada.dono, &controle);
            // Checked on both sides: the entry holds an input object, and the device itself counts
            // one open connection, so neither a leaked nor a doubled opening passes.
            QCOMPARE(entrada.entrada != nullptr, abertas[i]);
            QCOMPARE(aparelhos[std::size_t(i)]->abertasAgora(), abertas[i] ? 1 : 0);
            // Comparing i with recusa works because no row combines a refusal with an unplugged
            // device, which would shift the indexes.
            QCOMPARE(entrada.erro.isEmpty(), i != recusa);
        }
        if (recusa >= 0)
            QCOMPARE(controle.entradas()[std::size_t(recusa)]->erro, QStringLiteral("Dispositivo ocupado."));
        // Todo aparelho visto fica conhecido, também o que saiu.
        for (const QString& k : chaves)
            QVERIFY(controle.dispositivosConhecidos().contains(k));
        // Unplugging the first of the three devices leaves two keys, Pedal 0 and Teclado 0, but
        // Pedal 1 was seen at construction and stays known: 2 + 1 = 3.
        QCOMPARE(controle.dispositivosConhecidos().size(), int(QSet<QString>(chaves.begin(), chaves.end()).size())
                                                               + (desligado >= 0 ? 1 : 0));
    }

    void chaveComMarcadorNoNome()
    {
        // Nomes de porta podem ter "%": a chave não pode trocá-los pelos outros campos.
        QCOMPARE(ControleMidi::chaveDispositivo(0, 0, QStringLiteral("Caixa %1 %4"), 2),
                 QStringLiteral("0:0:Caixa %1 %4:2"));
        // The first two fields are the two leading arguments as given, so ports with equal names
        // still get different keys when those numbers differ.
        QCOMPARE(ControleMidi::chaveDispositivo(1, 23, QStringLiteral("Pedal"), 0), QStringLiteral("1:23:Pedal:0"));
    }

    // Scans can be repeated freely: when the devices found are the same, nothing is reopened,
    // stored or announced. The settings part is proved by planting a value that any save would
    // overwrite.
    void varreduraIgualNaoReabreNemGravaNemAvisa()
    {
        auto pedal = backend->adicionarEntrada(QStringLiteral("Pedal"));
        backend->adicionarEntrada(QStringLiteral("Teclado"));
        // Notes alone are enabled for Pedal. One filter is enough to open an input, while Teclado,
        // in neither list, stays closed.
        gravarFiltros({chave("Pedal", 0)}, {});
        ControleMidi controle;
        QCOMPARE(pedal->aberturas.load(), 1);
        // Marca nas configurações: uma gravação a apagaria.
        configuracao().setValue(QStringLiteral("MIDI/entradasCC"), QStringList{QStringLiteral("marca")});
        QSignalSpy atualizada(&controle, &ControleMidi::atualizada);
        controle.varrerEntradas();
        controle.varrerEntradas();
        QCOMPARE(atualizada.count(), 0);
        QCOMPARE(pedal->aberturas.load(), 1);
        // The opening count alone could hide a close, so both counters are checked.
        QCOMPARE(pedal->fechamentos.load(), 0);
        QCOMPARE(listaGravada("entradasCC"), QStringList{QStringLiteral("marca")});
    }

    void semEntradasOConstrutorGravaUmaVez()
    {
        // With just the old habilitados list present, the constructor has to derive the two
        // filters and store them even though it finds no device.
        configuracao().setValue(QStringLiteral("MIDI/habilitados"), QStringList{chave("Pedal", 0)});
        ControleMidi controle;
        QVERIFY(controle.entradas().empty());
        QCOMPARE(listaGravada("entradasNotas"), QStringList{chave("Pedal", 0)});
        // Deleting the stored list makes a second save visible: the key would come back if the
        // unchanged, empty scan wrote settings again.
        configuracao().remove(QStringLiteral("MIDI/entradasNotas"));
        QSignalSpy atualizada(&controle, &ControleMidi::atualizada);
        controle.varrerEntradas();
        QCOMPARE(atualizada.count(), 0);
        QVERIFY(!configuracao().contains(QStringLiteral("MIDI/entradasNotas")));
    }

    // Do aparelho à ação: bytes pela fila da entrada, aviso pelo descritor, e a
    // mensagem processada no laço de eventos.
    void mensagemDoAparelhoChegaPelaFila()
    {
        // Follows one device through the whole life of its input: normal delivery, a full queue,
        // closing with a message pending, and reopening.
        auto pedal = backend->adicionarEntrada(QStringLiteral("Pedal"));
        gravarFiltros({chave("Pedal", 0)}, {chave("Pedal", 0)});
        ControleMidi controle;
        // tipo holds the status byte without the channel: 250 is 0xFA, MIDI Start, and 176 is
        // 0xB0, control change.
        controle.carregarMapeamentos(json(R"([{"acao": "play", "tipo": 250, "canal": 0, "controle": 0},
                                              {"acao": "stop", "tipo": 176, "canal": 0, "controle": 20}])"));
        QSignalSpy recebida(&controle, &ControleMidi::mensagemRecebida);
        QSignalSpy play(&controle, &ControleMidi::playSolicitado);
        QSignalSpy stop(&controle, &ControleMidi::stopSolicitado);

        pedal->enviar({0xB0});   // malformada: nunca chega
        pedal->enviar({0xFA});
        QTRY_COMPARE(play.count(), 1);
        // The malformed message went in first, so a count of 1 once play has arrived shows that it
        // was dropped and not merely delayed.
        QCOMPARE(recebida.count(), 1);

        // Sem o laço de eventos rodar, o anel enche: o excesso é descartado e contado.
        for (int i = 0; i < int(FilaEntradaMidi::capacidade) + 10; ++i)
            pedal->enviar({0xB0, 20, 127});
        FilaEntradaMidi& fila = controle.entradas().front()->entrada->fila();
        // Exactly 10 lost out of capacidade + 10 means the ring can be filled to its full stated
        // capacity.
        QCOMPARE(fila.descartadas(), quint64(10));
        // Repeated presses with value 127 fire once per kept message; no release is needed between
        // them.
        QTRY_COMPARE(stop.count(), int(FilaEntradaMidi::capacidade));
        QCOMPARE(recebida.count(), 1 + int(FilaEntradaMidi::capacidade));

        // Fechar com mensagens na fila: o aparelho para e nada mais é processado.
        pedal->enviar({0xFA});
        // The Start sent just above is still queued. Closing must discard it, otherwise play would
        // reach 2 during the wait below.
        controle.fecharEntradas();
        QCOMPARE(pedal->abertasAgora(), 0);
        pedal->enviar({0xFA});
        // Something that must not happen cannot be polled for, so the event loop gets a fixed 50
        // ms in which a stray message would show up.
        QTest::qWait(50);
        QCOMPARE(play.count(), 1);
        // A varredura seguinte reabre o que está habilitado.
        controle.varrerEntradas();
        QCOMPARE(pedal->abertasAgora(), 1);
        pedal->enviar({0xFA});
        // From 1 to 2: the new message alone is counted, and the input works again after being
        // closed.
        QTRY_COMPARE(play.count(), 2);
    }

    // Cada linha parte dos widgets no estado inicial, manda uma mensagem e compara
    // só o que mudou. Os mapeamentos foram aprendidos de outro aparelho: o
    // dispositivo não entra na comparação.
    void despacho_data()
    {
        QTest::addColumn<QString>("origem");
        // The message is packed with the status in the low byte, then the first and second data
        // bytes. 0x013C90 is 0x90 (note on, channel 0), note 0x3C = 60, velocity 1.
        QTest::addColumn<int>("mensagem");
        QTest::addColumn<bool>("muteLigado");
        QTest::addColumn<bool>("configurando");
        QTest::addColumn<bool>("botaoPlay");
        // Holds the expected changes as "name=value" pairs, in the order in which despacho calls
        // contar. An empty text means the message was refused before mensagemRecebida.
        QTest::addColumn<QString>("mudou");

        const QString pedal = chave("Pedal", 0);
        // An empty origem stands for the Pedal device, so rows name a source just when they test
        // the filters.
        auto linha = [&](const char* nome, int mensagem, const char* mudou, bool muteLigado = false,
                         bool configurando = false, bool botaoPlay = false, const QString& origem = QString()) {
            QTest::newRow(nome) << (origem.isEmpty() ? pedal : origem) << mensagem << muteLigado << configurando
                                << botaoPlay << QString::fromUtf8(mudou);
        };
        // MIDI treats a note on with velocity 0 as a release, so it is received but does not press
        // play.
        linha("note on de velocidade 0 em play", 0x003C90, "recebidas=1");
        linha("note on de velocidade 1 em play", 0x013C90, "recebidas=1 play=1");
        linha("note off em play", 0x7F3C80, "recebidas=1");
        // When a widget carries the action, the button is clicked and the signal is not emitted;
        // otherwise play would be triggered twice.
        linha("play com botão clica o botão", 0x013C90, "recebidas=1 botaoPlay=1", false, false, true);
        // One message drives both mapped faders. Value 0 goes to the slider's own minimum, -601,
        // whatever the mapping's maximum is.
        linha("cc 0 leva os dois faders ao mínimo", 0x0007B0, "recebidas=1 volumeA=-601 volumeB=-601");
        // maximoDb caps the top in tenths of a dB: volumeA is mapped with 0 and stops at 0, while
        // volumeB has no value and gets the default 6 dB, or 60.
        linha("cc 127 para no teto de cada fader", 0x7F07B0, "recebidas=1 volumeA=0 volumeB=60");
        // The value is spread from the minimum to the ceiling and rounded. For A, -601 + 601 * 64
        // / 127 = -298.13, giving -298. For B, -601 + 661 * 64 / 127 = -267.90, giving -268.
        linha("cc 64 arredonda no meio do curso", 0x4007B0, "recebidas=1 volumeA=-298 volumeB=-268");
        linha("cc 127 no pan vai ao máximo", 0x7F0AB0, "recebidas=1 pan=100");
        // A range of 128 values has no exact centre: -100 + 200 * 64 / 127 = 0.79, which rounds to
        // 1 and not 0.
        linha("cc 64 no pan", 0x400AB0, "recebidas=1 pan=1");
        // The message does match the mapping of mixer/c/volume, note 50 on channel 0, yet a fader
        // moves by control change and not by notes.
        linha("nota num fader não o move", 0x7F3290, "recebidas=1");
        // Velocity 0x28 = 40 is a press too weak to switch mute on, while 0x64 = 100 in the next
        // row is enough.
        linha("mute com velocidade 40 fica desligado", 0x282499, "recebidas=1");
        linha("mute com velocidade 100 liga", 0x642499, "recebidas=1 mute=1");
        // Note off has status 0x80 while the mapping stores 144 (0x90). For a mute the pair must
        // still match, or a released key could not switch it off.
        linha("note off desliga o mute", 0x402489, "recebidas=1 mute=0", true);
        linha("note on de velocidade 0 desliga o mute", 0x002499, "recebidas=1 mute=0", true);
        // The message sets the state and does not toggle it, so repeating a strong press leaves
        // the mute on.
        linha("mute ligado segue ligado com 127", 0x7F2499, "recebidas=1", true);
        linha("program change só acende", 0x0005C0, "recebidas=1");
        linha("clock só acende", 0x0000F8, "recebidas=1");
        linha("proxima na pressão", 0x642890, "recebidas=1 proxima=1");
        linha("proxima sem pressão", 0x002890, "recebidas=1");
        // No widget carries stop in this test, so the request goes out as a signal.
        linha("stop do transporte sem widget vira sinal", 0x0000FC, "recebidas=1 stop=1");
        linha("continue não mapeado", 0x0000FB, "recebidas=1");
        linha("botão clicado na pressão", 0x7F14B0, "recebidas=1 tap=1");
        linha("botão não clicado com cc 0", 0x0014B0, "recebidas=1");
        linha("outro canal não casa", 0x7F07B1, "recebidas=1");
        // While configurando is set, the message is still announced but no action runs, so
        // pressing a control cannot move the mixer.
        linha("inerte sob configurando", 0x7F07B0, "recebidas=1", false, true);
        // The top byte is 0xFF = 255, outside the 7 bits of a MIDI data byte, so the message is
        // dropped before it is even announced.
        linha("dado acima de 127 é recusado", 0xFF07B0, "");
        linha("aparelho não habilitado", 0x7F07B0, "", false, false, false, chave("Outro", 0));
        // Notes and control changes have separate filters; being enabled for one does not let the
        // other kind through.
        linha("nota de aparelho só de CC", 0x013C90, "", false, false, false, chave("SoCC", 0));
        linha("cc de aparelho só de notas", 0x7F07B0, "", false, false, false, chave("SoNotas", 0));
        linha("nota de aparelho só de notas", 0x013C90, "recebidas=1 play=1", false, false, false,
              chave("SoNotas", 0));
    }
    void despacho()
    {
        QFETCH(QString, origem);
        QFETCH(int, mensagem);
        QFETCH(bool, muteLigado);
        QFETCH(bool, configurando);
        QFETCH(bool, botaoPlay);
        QFETCH(QString, mudou);

        const QString pedal = chave("Pedal", 0);
        // Pedal is in both filters, SoNotas and SoCC in one each, and the table's "Outro" in
        // neither.
        gravarFiltros({pedal, chave("SoNotas", 0)}, {pedal, chave("SoCC", 0)});

        // The controller is never handed these widgets; it finds them through their midiAcao
        // property. The window does not need to be shown for that.
        QWidget janela;
        auto fader = [&](const char* acao, int minimo, int maximo) {
            auto* slider = new QSlider(&janela);
            slider->setRange(minimo, maximo);
            // The start value 5 differs from the values that the table expects after a move, so a
            // change cannot be mistaken for no change.
            slider->setValue(5);
            slider->setProperty("midiAcao", QString::fromLatin1(acao));
            return slider;
        };
        QSlider* volumeA = fader("mixer/a/volume", -601, 60);
        QSlider* volumeB = fader("mixer/b/volume", -601, 60);
        QSlider* volumeC = fader("mixer/c/volume", -601, 60);
        QSlider* pan = fader("mixer/a/pan", -100, 100);
        auto* mute = new QToolButton(&janela);
        mute->setCheckable(true);
        mute->setChecked(muteLigado);
        mute->setProperty("midiAcao", QStringLiteral("mixer/a/mute"));
        auto* tap = new QPushButton(&janela);
        tap->setProperty("midiAcao", QStringLiteral("tap"));
        QSignalSpy taps(tap, &QPushButton::clicked);
        auto* play = new QPushButton(&janela);
        // The button always exists but carries the action in just one kind of row, which separates
        // the click path from the signal path.
        if (botaoPlay)
            play->setProperty("midiAcao", QStringLiteral("play"));
        QSignalSpy cliquesPlay(play, &QPushButton::clicked);

        ControleMidi controle;
        // The list leaves out maximoDb for mixer/b/volume to test the default, and gives some
        // entries a device different from the sender. Nothing maps 0xFB or program change.
        controle.carregarMapeamentos(json(R"([
            {"acao": "play", "tipo": 144, "canal": 0, "controle": 60, "dispositivo": "0:0:Longe:0"},
            {"acao": "stop", "tipo": 252, "canal": 0, "controle": 0},
            {"acao": "proxima", "tipo": 144, "canal": 0, "controle": 40},
            {"acao": "tap", "tipo": 176, "canal": 0, "controle": 20, "dispositivo": "0:0:Longe:0"},
            {"acao": "mixer/a/volume", "tipo": 176, "canal": 0, "controle": 7, "maximoDb": 0},
            {"acao": "mixer/b/volume", "tipo": 176, "canal": 0, "controle": 7},
            {"acao": "mixer/c/volume", "tipo": 144, "canal": 0, "controle": 50},
            {"acao": "mixer/a/pan", "tipo": 176, "canal": 0, "controle": 10},
            {"acao": "mixer/a/mute", "tipo": 144, "canal": 9, "controle": 36}])"));
        controle.setProperty("configurando", configurando);
        QSignalSpy recebidas(&controle, &ControleMidi::mensagemRecebida);
        QSignalSpy playSolicitado(&controle, &ControleMidi::playSolicitado);
        QSignalSpy stop(&controle, &ControleMidi::stopSolicitado);
        QSignalSpy proxima(&controle, &ControleMidi::proximaMusicaSolicitada);
        QSignalSpy anterior(&controle, &ControleMidi::musicaAnteriorSolicitada);

        // Called directly, without the queue, so the effects are complete on return and can be
        // read without running the event loop.
        controle.processarMensagem(origem, mensagem);

        QStringList mudancas;
        // Records a value only if it differs from its start, so an unexpected side effect on
        // another widget or signal also breaks the comparison.
        auto contar = [&](const char* nome, int valor, int inicial = 0) {
            if (valor != inicial)
                mudancas << QStringLiteral("%1=%2").arg(QLatin1String(nome)).arg(valor);
        };
        contar("recebidas", int(recebidas.count()));
        contar("play", int(playSolicitado.count()));
        contar("botaoPlay", int(cliquesPlay.count()));
        contar("stop", int(stop.count()));
        contar("proxima", int(proxima.count()));
        contar("anterior", int(anterior.count()));
        contar("tap", int(taps.count()));
        contar("volumeA", volumeA->value(), 5);
        contar("volumeB", volumeB->value(), 5);
        contar("volumeC", volumeC->value(), 5);
        contar("pan", pan->value(), 5);
        // Compared with the row's own start state: "mute=0" appears when a lit mute goes off, and
        // nothing when it stays as it was.
        contar("mute", mute->isChecked(), muteLigado);
        QCOMPARE(mudancas.join(QLatin1Char(' ')), mudou);
    }

    void mesmaMensagemEmVariasAcoesNaOrdemDoId()
    {
        gravarFiltros({}, {chave("Pedal", 0)});
        QWidget janela;
        QStringList ordem;
        // Widgets and mappings are both created in an order different from the expected one, so
        // the result can come from neither creation nor loading order.
        for (const char* acao : {"mixer/b/volume", "mixer/a/volume", "mixer/a/pan"}) {
            auto* slider = new QSlider(&janela);
            slider->setRange(-100, 100);
            slider->setProperty("midiAcao", QString::fromLatin1(acao));
            // acao points to a string literal, which outlives the loop; capturing the pointer by
            // value is therefore enough.
            connect(slider, &QSlider::valueChanged, this, [&ordem, acao] { ordem << QString::fromLatin1(acao); });
        }
        ControleMidi controle;
        controle.carregarMapeamentos(json(R"([
            {"acao": "mixer/b/volume", "tipo": 176, "canal": 3, "controle": 1},
            {"acao": "mixer/a/volume", "tipo": 176, "canal": 3, "controle": 1},
            {"acao": "mixer/a/pan", "tipo": 176, "canal": 3, "controle": 1}])"));
        // Controller 1 on channel 3 with value 127 moves the three sliders away from 0, so
        // valueChanged fires for each of them.
        controle.processarMensagem(chave("Pedal", 0), 0x7F01B3);
        QCOMPARE(ordem, (QStringList{"mixer/a/pan", "mixer/a/volume", "mixer/b/volume"}));
    }

    // O widget de uma ação é guardado entre mensagens: um mixer refeito, uma ação
    // passada a outro widget ou um widget apagado não podem deixar o guardado agir.
    void widgetDaAcaoSegueAsMudancas()
    {
        gravarFiltros({}, {chave("Pedal", 0)});
        QWidget janela;
        auto criar = [&janela](const char* acao) {
            auto* slider = new QSlider(&janela);
            // With a range of 0 to 127 the slider takes the controller value unchanged: 0x10 gives
            // 16, 0x20 gives 32 and 0x30 gives 48.
            slider->setRange(0, 127);
            slider->setProperty("midiAcao", QString::fromLatin1(acao));
            return slider;
        };
        QSlider* primeiro = criar("mixer/a/pan");
        ControleMidi controle;
        controle.carregarMapeamentos(json(R"([{"acao": "mixer/a/pan", "tipo": 176, "canal": 0, "controle": 10}])"));
        // This first message makes the controller look up the widget, so the steps below start
        // with one already remembered.
        controle.processarMensagem(chave("Pedal", 0), 0x100AB0);
        QCOMPARE(primeiro->value(), 16);

        // A ação passa a outro widget.
        QSlider* segundo = criar("mixer/b/pan");
        primeiro->setProperty("midiAcao", QStringLiteral("mixer/b/pan"));
        // Both widgets stay alive and simply swap actions, so checking that the remembered pointer
        // is still valid would not be enough; its property has to be checked as well.
        segundo->setProperty("midiAcao", QStringLiteral("mixer/a/pan"));
        controle.processarMensagem(chave("Pedal", 0), 0x200AB0);
        QCOMPARE(primeiro->value(), 16);
        QCOMPARE(segundo->value(), 32);

        // O mixer refeito: o widget guardado some e um novo leva a ação.
        delete segundo;
        QSlider* terceiro = criar("mixer/a/pan");
        controle.processarMensagem(chave("Pedal", 0), 0x300AB0);
        // The new slider is found although the remembered one was destroyed, and the untouched
        // value 16 of the first shows the message did not fall back to it.
        QCOMPARE(terceiro->value(), 48);
        QCOMPARE(primeiro->value(), 16);

        // Sem widget nenhum com a ação, nada se move.
        terceiro->setProperty("midiAcao", QVariant());
        // Setting an invalid QVariant removed the dynamic property. The widget still exists, and
        // 64 would have moved it from 48.
        controle.processarMensagem(chave("Pedal", 0), 0x400AB0);
        QCOMPARE(terceiro->value(), 48);
    }

    // Listas das configurações; um QVariant inválido marca a chave que não existe.
    void leituraDosConjuntos_data()
    {
        QTest::addColumn<QStringList>("habilitados");
        QTest::addColumn<QVariant>("notas");
        QTest::addColumn<QVariant>("cc");
        QTest::addColumn<QStringList>("notasLidas");
        QTest::addColumn<QStringList>("ccLidas");

        const QString a = chave("A", 0), b = chave("B", 0), x = chave("X", 0);
        // Old settings with neither filter: a device enabled there keeps sending both notes and
        // control changes.
        QTest::newRow("só habilitados: as duas listas são cópias")
            << QStringList{a, b} << QVariant() << QVariant() << QStringList{a, b} << QStringList{a, b};
        // One stored filter is enough to stop the fallback. The missing one is read as empty and
        // not copied from habilitados, and X, found in no filter, loses its place.
        QTest::newRow("um filtro presente, o outro vazio")
            << QStringList{a, x} << QVariant(QStringList{a}) << QVariant() << QStringList{a} << QStringList{};
        QTest::newRow("habilitados viram a união dos filtros")
            << QStringList{a, x} << QVariant(QStringList{a}) << QVariant(QStringList{b}) << QStringList{a}
            << QStringList{b};
        // An empty list that exists differs from a missing one: the user's choice of no devices is
        // kept, and A does not come back through habilitados.
        QTest::newRow("filtros gravados vazios") << QStringList{a} << QVariant(QStringList{})
                                                 << QVariant(QStringList{}) << QStringList{} << QStringList{};
    }
    void leituraDosConjuntos()
    {
        QFETCH(QStringList, habilitados);
        QFETCH(QVariant, notas);
        QFETCH(QVariant, cc);
        QFETCH(QStringList, notasLidas);
        QFETCH(QStringList, ccLidas);
        {
            // The block ends the writer's life before the controller is built, so its values are
            // in place when the constructor reads them.
            QSettings s = configuracao();
            s.setValue(QStringLiteral("MIDI/habilitados"), habilitados);
            // Leaving the key out is what the table means by an invalid QVariant; writing it would
            // make the key exist.
            if (notas.isValid())
                s.setValue(QStringLiteral("MIDI/entradasNotas"), notas);
            if (cc.isValid())
                s.setValue(QStringLiteral("MIDI/entradasCC"), cc);
        }
        ControleMidi controle;
        // The expected habilitados list comes from the filters and not from the list written
        // above, which the controller replaces.
        const QStringList uniao = ordenada(QSet<QString>(notasLidas.begin(), notasLidas.end())
                                           | QSet<QString>(ccLidas.begin(), ccLidas.end()));
        QCOMPARE(ordenada(controle.entradasNotas()), ordenada(notasLidas));
        QCOMPARE(ordenada(controle.entradasCC()), ordenada(ccLidas));
        QCOMPARE(ordenada(controle.habilitados()), uniao);
        // A primeira gravação escreve as três listas, habilitados como a união.
        QCOMPARE(listaGravada("entradasNotas"), ordenada(notasLidas));
        QCOMPARE(listaGravada("entradasCC"), ordenada(ccLidas));
        QCOMPARE(listaGravada("habilitados"), uniao);

        // Notas e CC aceitos exatamente dos aparelhos de cada filtro.
        QSignalSpy recebidas(&controle, &ControleMidi::mensagemRecebida);
        for (const QString& k : {chave("A", 0), chave("B", 0), chave("X", 0)}) {
            recebidas.clear();
            // 0x403C90 is a note and 0x4001B0 below a control change, each tried against its own
            // filter. No mapping is loaded, because mensagemRecebida does not depend on one.
            controle.processarMensagem(k, 0x403C90);
            QCOMPARE(recebidas.count(), notasLidas.contains(k) ? 1 : 0);
            recebidas.clear();
            controle.processarMensagem(k, 0x4001B0);
            QCOMPARE(recebidas.count(), ccLidas.contains(k) ? 1 : 0);
        }
    }

    void dispositivosConhecidosLidosEGravadosEmOrdem()
    {
        {
            QSettings s = configuracao();
            s.beginWriteArray(QStringLiteral("MIDI/dispositivos"));
            // Four entries become two: Zeta and Alfa come out of order, the later name of the
            // repeated Alfa key wins, and the entry with an empty id is dropped.
            const QList<QPair<QString, QString>> itens{
                {chave("Zeta", 0), "Zeta"}, {chave("Alfa", 0), "Alfa velho"},
                {chave("Alfa", 0), "Alfa"}, {"", "vazio"}};
            for (int i = 0; i < itens.size(); ++i) {
                s.setArrayIndex(i);
                s.setValue(QStringLiteral("nome"), itens[i].second);
                s.setValue(QStringLiteral("id"), itens[i].first);
            }
            s.endArray();
        }
        // The connected device joins the stored ones during the constructor's scan, giving three
        // known devices.
        backend->adicionarEntrada(QStringLiteral("Meio"));
        ControleMidi controle;
        const QMap<QString, QString> esperado{
            {chave("Alfa", 0), "Alfa"}, {chave("Meio", 0), "Meio"}, {chave("Zeta", 0), "Zeta"}};
        QCOMPARE(controle.dispositivosConhecidos(), esperado);
        QSettings s = configuracao();
        QCOMPARE(s.beginReadArray(QStringLiteral("MIDI/dispositivos")), 3);
        int i = 0;
        // QMap iterates by ascending key, so comparing it index by index also checks the order in
        // which the array was written.
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it, ++i) {
            s.setArrayIndex(i);
            QCOMPARE(s.value(QStringLiteral("id")).toString(), it.key());
            QCOMPARE(s.value(QStringLiteral("nome")).toString(), it.value());
        }
        s.endArray();
    }

    // Two older layouts are covered: an array of mappings, and one group per transport action.
    // When the array exists it wins, and the groups are removed without being read.
    void mapeamentosAntigosMigramUmaVez_data()
    {
        QTest::addColumn<bool>("comLista");
        QTest::addColumn<QStringList>("acoes");
        // The stop expected here comes from the array. Its group has no device and would not have
        // been accepted, and play, anterior and proxima are absent because their groups are not
        // consulted.
        QTest::newRow("lista e grupos: só a lista") << true << QStringList{"mixer/x/volume", "stop"};
        QTest::newRow("só os grupos, na ordem") << false << QStringList{"anterior", "play", "proxima"};
    }
    void mapeamentosAntigosMigramUmaVez()
    {
        QFETCH(bool, comLista);
        QFETCH(QStringList, acoes);
        {
            QSettings s = configuracao();
            s.beginGroup(QStringLiteral("MIDI"));
            if (comLista) {
                s.beginWriteArray(QStringLiteral("mapeamentos"));
                s.setArrayIndex(0);
                s.setValue("acao", "mixer/x/volume");
                s.setValue("nome", "Volume X");
                s.setValue("dispositivo", chave("Caixa", 0));
                s.setValue("tipo", 176);
                s.setValue("canal", 2);
                s.setValue("controle", 7);
                s.setArrayIndex(1);
                s.setValue("acao", "stop");
                s.setValue("tipo", 252);   // sem canal nem controle: 0
                s.endArray();
            }
            for (const char* grupo : {"play", "stop", "anterior", "proxima"}) {
                s.beginGroup(QLatin1String(grupo));
                if (qstrcmp(grupo, "stop") != 0)   // um grupo sem dispositivo é ignorado
                    s.setValue("dispositivo", chave("Pedaleira", 0));
                s.setValue("tipo", 144);
                s.setValue("canal", 0);
                // Derives a number from the name's length, 60 + 4 = 64 for play, so the check
                // below can tell that the group's own value was read.
                s.setValue("controle", 60 + int(qstrlen(grupo)));
                s.endGroup();
            }
            s.endGroup();
        }
        ControleMidi controle;
        QCOMPARE(controle.mapeamentos().keys(), acoes);
        for (const MapeamentoMidi& m : controle.mapeamentos())
            QCOMPARE(m.maximoDb, 60);
        if (comLista) {
            const MapeamentoMidi volume = controle.mapeamentos().value("mixer/x/volume");
            QCOMPARE(volume.tipo, 176);
            QCOMPARE(volume.canal, 2);
            QCOMPARE(volume.numero, 7);
            QCOMPARE(volume.dispositivo, chave("Caixa", 0));
            QCOMPARE(controle.nomesAcoes().value("mixer/x/volume"), QStringLiteral("Volume X"));
            QCOMPARE(controle.mapeamentos().value("stop").canal, 0);
            // O aparelho do mapeamento antigo entra nos conhecidos com a chave por nome.
            QCOMPARE(controle.dispositivosConhecidos().value(chave("Caixa", 0)), chave("Caixa", 0));
        } else {
            QCOMPARE(controle.mapeamentos().value("play").numero, 64);
            // A group stores no display name, so the action id takes its place.
            QCOMPARE(controle.nomesAcoes().value("proxima"), QStringLiteral("proxima"));
        }
        QSettings s = configuracao();
        s.beginGroup(QStringLiteral("MIDI"));
        // Both forms are checked, since a name may exist as a group or as a plain key. The stop
        // group must go as well, although it was ignored; leftovers could be migrated again at the
        // next start.
        for (const char* antiga : {"mapeamentos", "play", "stop", "anterior", "proxima"})
            QVERIFY2(!s.childGroups().contains(QLatin1String(antiga)) && !s.contains(QLatin1String(antiga)), antiga);
        s.endGroup();
        // Os mapeamentos nunca vão para as configurações.
        QVERIFY(!s.allKeys().join(QLatin1Char(' ')).contains(QStringLiteral("controle")));
    }

    void carregarUmMapeamento_data()
    {
        QTest::addColumn<QByteArray>("objeto");
        QTest::addColumn<bool>("carregado");
        QTest::addColumn<int>("maximoDb");
        QTest::addColumn<QString>("nome");

        // The base object is left open so that extra can add fields; extra must therefore be empty
        // or start with a comma.
        auto com = [](const char* extra) {
            return QByteArray(R"({"acao": "mixer/a/volume", "nome": "Vol", "tipo": 176, "canal": 1, "controle": 7)")
                   + extra + "}";
        };
        auto teto = [&com](const char* nome, const char* extra, int esperado) {
            QTest::newRow(nome) << com(extra) << true << esperado << QStringLiteral("Vol");
        };
        // The ceiling is limited to the range -60 to 6 dB and kept in tenths, so 7.5 becomes 60
        // and, in the next row, -100 becomes -600.
        teto("maximoDb 7,5 vira 6 dB", R"(, "maximoDb": 7.5)", 60);
        teto("maximoDb -100 vira -60 dB", R"(, "maximoDb": -100)", -600);
        // Halves round away from zero on both sides: 2.25 is 22.5 tenths and gives 23, and -2.25
        // in the next row gives -23.
        teto("maximoDb 2,25 arredonda para 23", R"(, "maximoDb": 2.25)", 23);
        teto("maximoDb -2,25 arredonda para -23", R"(, "maximoDb": -2.25)", -23);
        teto("maximoDb -12,5", R"(, "maximoDb": -12.5)", -125);
        teto("sem maximoDb vale 6 dB", "", 60);
        teto("maximoDb em texto vale 6 dB", R"(, "maximoDb": "0")", 60);
        QTest::newRow("sem nome usa o id") << QByteArray(R"({"acao": "stop", "tipo": 252, "canal": 0, "controle": 0})")
                                           << true << 60 << QStringLiteral("stop");
        QTest::newRow("nome que não é texto usa o id")
            << QByteArray(R"({"acao": "stop", "nome": 3, "tipo": 252, "canal": 0, "controle": 0})") << true << 60
            << QStringLiteral("stop");
        // An empty name is a valid text and is kept; the fallback to the id is for a name that is
        // missing or not a text.
        QTest::newRow("nome vazio fica vazio")
            << QByteArray(R"({"acao": "stop", "nome": "", "tipo": 252, "canal": 0, "controle": 0})") << true << 60
            << QString();
        // The 0 and the empty name are fillers: the test returns before reading them when the
        // mapping is skipped.
        auto pulado = [](const char* nome, const char* objeto) {
            QTest::newRow(nome) << QByteArray(objeto) << false << 0 << QString();
        };
        // Channels are counted from 0 in mappings, so 15 is the highest one accepted, unlike the 1
        // to 16 of the MIDI clip format.
        pulado("canal 16", R"({"acao": "a", "tipo": 176, "canal": 16, "controle": 7})");
        pulado("canal -1", R"({"acao": "a", "tipo": 176, "canal": -1, "controle": 7})");
        pulado("controle 128", R"({"acao": "a", "tipo": 176, "canal": 0, "controle": 128})");
        // Note off (128) and program change (192) are real MIDI messages but cannot be mapped; a
        // release is handled through the note on mapping.
        pulado("tipo 128", R"({"acao": "a", "tipo": 128, "canal": 0, "controle": 7})");
        pulado("tipo 192", R"({"acao": "a", "tipo": 192, "canal": 0, "controle": 7})");
        pulado("tipo em texto", R"({"acao": "a", "tipo": "176", "canal": 0, "controle": 7})");
        pulado("canal com fração", R"({"acao": "a", "tipo": 176, "canal": 1.5, "controle": 7})");
        pulado("sem controle", R"({"acao": "a", "tipo": 176, "canal": 0})");
        pulado("ação vazia", R"({"acao": "", "tipo": 176, "canal": 0, "controle": 7})");
        pulado("ação que não é texto", R"({"acao": 5, "tipo": 176, "canal": 0, "controle": 7})");
    }
    void carregarUmMapeamento()
    {
        QFETCH(QByteArray, objeto);
        QFETCH(bool, carregado);
        QFETCH(int, maximoDb);
        QFETCH(QString, nome);
        ControleMidi controle;
        QSignalSpy atualizada(&controle, &ControleMidi::atualizada);
        controle.carregarMapeamentos(QJsonArray{QJsonDocument::fromJson(objeto).object()});
        // Loading announces itself once even when the sole mapping is skipped, because the
        // previous set has been replaced either way.
        QCOMPARE(atualizada.count(), 1);
        QCOMPARE(controle.mapeamentos().size(), carregado ? 1 : 0);
        if (!carregado)
            return;
        const QString acao = controle.mapeamentos().firstKey();
        QCOMPARE(controle.mapeamentos().first().maximoDb, maximoDb);
        QCOMPARE(controle.nomesAcoes().value(acao), nome);
    }

    void carregarSubstituiEGuardaOAparelho()
    {
        ControleMidi controle;
        controle.carregarMapeamentos(json(R"([{"acao": "velho", "tipo": 176, "canal": 0, "controle": 1}])"));
        // Values that are not objects are skipped without stopping the load. The second play
        // replaces the first as a whole, name included, and a device without nomeDispositivo
        // becomes known under its own key.
        controle.carregarMapeamentos(json(R"([
            "não é objeto", 7,
            {"acao": "play", "nome": "Primeiro", "tipo": 144, "canal": 0, "controle": 60},
            {"acao": "play", "nome": "Segundo", "tipo": 176, "canal": 4, "controle": 9,
             "dispositivo": "0:0:Caixa:1", "nomeDispositivo": "Caixa"},
            {"acao": "stop", "tipo": 252, "canal": 0, "controle": 0, "dispositivo": "0:0:Pedal:0"}])"));
        QCOMPARE(controle.mapeamentos().keys(), (QStringList{"play", "stop"}));
        const MapeamentoMidi play = controle.mapeamentos().value("play");
        QCOMPARE(play.tipo, 176);
        QCOMPARE(play.canal, 4);
        QCOMPARE(play.numero, 9);
        QCOMPARE(controle.nomesAcoes().value("play"), QStringLiteral("Segundo"));
        QVERIFY(!controle.nomesAcoes().contains("velho"));
        QCOMPARE(controle.dispositivosConhecidos().value("0:0:Caixa:1"), QStringLiteral("Caixa"));
        QCOMPARE(controle.dispositivosConhecidos().value("0:0:Pedal:0"), QStringLiteral("0:0:Pedal:0"));
        // Loading an empty array is the way to clear the mappings; the names go with them.
        controle.carregarMapeamentos({});
        QVERIFY(controle.mapeamentos().isEmpty());
        QVERIFY(controle.nomesAcoes().isEmpty());
    }

    void idaEVoltaDoJson()
    {
        ControleMidi controle;
        // The input is out of order and has gaps on purpose: Play has no name or ceiling, and
        // proxima names a device that must not be written back.
        const QJsonArray entrada = json(R"([
            {"acao": "proxima", "nome": "Próxima", "tipo": 144, "canal": 15, "controle": 127,
             "dispositivo": "0:0:Pedal:0", "nomeDispositivo": "Pedal"},
            {"acao": "Play", "tipo": 250, "canal": 0, "controle": 0},
            {"acao": "mixer/b/volume", "nome": "B — Volume", "tipo": 176, "canal": 2, "controle": 7, "maximoDb": -12.5},
            {"acao": "mixer/a/volume", "nome": "A — Volume", "tipo": 176, "canal": 2, "controle": 8, "maximoDb": 0}])");
        controle.carregarMapeamentos(entrada);
        const QJsonArray escrito = controle.mapeamentosJson();
        // Ordem crescente do id em unidades UTF-16: maiúsculas antes.
        const QJsonArray esperado = json(R"([
            {"acao": "Play", "nome": "Play", "tipo": 250, "canal": 0, "controle": 0, "maximoDb": 6},
            {"acao": "mixer/a/volume", "nome": "A — Volume", "tipo": 176, "canal": 2, "controle": 8, "maximoDb": 0},
            {"acao": "mixer/b/volume", "nome": "B — Volume", "tipo": 176, "canal": 2, "controle": 7, "maximoDb": -12.5},
            {"acao": "proxima", "nome": "Próxima", "tipo": 144, "canal": 15, "controle": 127, "maximoDb": 6}])");
        QCOMPARE(escrito, esperado);
        // QJsonObject returns its keys sorted, so this is an exact list of the fields written and
        // would catch a device field slipping in.
        for (const QJsonValue& v : escrito)
            QCOMPARE(v.toObject().keys(),
                     (QStringList{"acao", "canal", "controle", "maximoDb", "nome", "tipo"}));

        // De volta: o mesmo, menos o aparelho.
        controle.carregarMapeamentos(escrito);
        // Writing what was just read gives the same text again, so the defaults filled in and the
        // tenths of a dB (-12.5 to -125 and back) lose nothing.
        QCOMPARE(controle.mapeamentosJson(), esperado);
        QVERIFY(controle.mapeamentos().value("proxima").dispositivo.isEmpty());
    }
};

// Real sliders and buttons are created, so a full application object is needed here, not the
// GUI-less one.
QTEST_MAIN(TstControleMidi)
#include "tst_controle_midi.moc"
