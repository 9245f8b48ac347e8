// Pré-escuta de notas contra o back end falso e a lista de saídas do processo:
// uma nota por vez, a porta mantida entre duas prévias, notas que o sequenciador
// também segura, saídas inválidas, troca da lista e falha de envio travada.
#include "midi/AmbienteMidiFalso.h"
#include "midi/PortaNotasMidi.h"
#include "midi/PreEscutaMidi.h"
#include "midi/SaidasMidi.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using Mensagem = std::vector<unsigned char>;

namespace {

// The tests compare these texts in full with the argument of the aviso signal, so a change of
// wording has to be made here as well.
const QString avisoSemSaida = QStringLiteral("Escolha uma saída MIDI habilitada no mixer da track.");
const QString avisoEnvio = QStringLiteral("Não foi possível enviar a nota. Verifique a conexão da saída MIDI.");

// Takes channels 1 to 16 and stores them as 0 to 15: on(3, 64, 90) gives {0x92, 64, 90}.
Mensagem on(int canal, int nota, int velocidade)
{
    return {static_cast<unsigned char>(0x90 | (canal - 1)), static_cast<unsigned char>(nota),
            static_cast<unsigned char>(velocidade)};
}
// The release velocity is 0, as the port sends it: off(3, 64) gives {0x82, 64, 0}.
Mensagem off(int canal, int nota)
{
    return {static_cast<unsigned char>(0x80 | (canal - 1)), static_cast<unsigned char>(nota), 0};
}

} // namespace

// Each test plays through its own PreEscutaMidi and reads the notes recorded by the fake device,
// while the output list is one instance for the whole process that init brings to a known state.
// The preview ends by a QTimer, so time passes for it only while the event loop runs, in
// QTRY_COMPARE or qWait. A plain QCOMPARE right after a call therefore proves that the effect was
// immediate.
class TstPreEscutaMidi : public QObject
{
    Q_OBJECT

    AmbienteMidiFalso ambiente;
    std::shared_ptr<DispositivoFalso> teclado;
    std::shared_ptr<DispositivoFalso> modulo;

    static SaidasMidi* saidas() { return SaidasMidi::instancia(); }
    // Builds the id of the first device with this name. The device need not exist, which is how
    // the tests name an absent output.
    static QString id(const char* nome) { return SaidasMidi::idSaida(QString::fromLatin1(nome), 1); }
    // Relies on the timer being a child object of the preview. With a second QTimer child this
    // could return the wrong one, and without any it returns null, which the callers do not check.
    static QTimer* timerDe(PreEscutaMidi& p) { return p.findChild<QTimer*>(); }

private slots:
    // Runs once before all tests; if it fails, Qt Test skips them.
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    // "Teclado" habilitado, "Modulo" presente mas desabilitado.
    void init()
    {
        ambiente.iniciarTeste();
        teclado = ambiente.backend->adicionar(QStringLiteral("Teclado"));
        modulo = ambiente.backend->adicionar(QStringLiteral("Modulo"));
        // The list learns of the two devices only through this scan.
        saidas()->atualizarDispositivos();
        saidas()->definirSaidaHabilitada(id("Teclado"), true);
        saidas()->definirSaidaHabilitada(id("Modulo"), false);
        // The list outlives each test, so this confirms that no flag from an earlier one is in the
        // way.
        QCOMPARE(saidas()->habilitadas().size(), 1);
    }
    void cleanup()
    {
        teclado.reset();
        modulo.reset();
        ambiente.encerrarTeste();
    }

    void notaTocaETerminaSozinha()
    {
        PreEscutaMidi previa;
        QSignalSpy avisos(&previa, &PreEscutaMidi::aviso);
        QVERIFY(previa.tocar(id("Teclado"), 3, 64, 90));
        // notas() leaves out the controller messages, so the CCs sent when the port closes do not
        // show up in these comparisons.
        QCOMPARE(teclado->notas(), std::vector<Mensagem>{on(3, 64, 90)});
        QVERIFY(timerDe(previa)->isActive());
        QCOMPARE(timerDe(previa)->interval(), 220);
        // Runs the event loop until the timer has fired.
        QTRY_COMPARE(teclado->notas(), (std::vector<Mensagem>{on(3, 64, 90), off(3, 64)}));
        // Sem nota, a porta foi solta e o aparelho fechado.
        QCOMPARE(teclado->abertasAgora(), 0);
        QVERIFY(avisos.isEmpty());
    }

    void segundaPreviaEncerraAPrimeiraEReiniciaOTimer()
    {
        PreEscutaMidi previa;
        QVERIFY(previa.tocar(id("Teclado"), 1, 60, 100));
        // Shorter than the 220 ms of a preview, so the first note is still on. An old timer would
        // have about 120 ms left and a restarted one about 220, so the limit of 150 below tells
        // them apart with some 70 ms to spare for a slow machine.
        QTest::qWait(100);
        QVERIFY(previa.tocar(id("Teclado"), 1, 67, 80));
        // The first note ends before the second begins, so the two never sound together.
        QCOMPARE(teclado->notas(), (std::vector<Mensagem>{on(1, 60, 100), off(1, 60), on(1, 67, 80)}));
        // O timer da primeira teria menos de 120 ms.
        QVERIFY2(timerDe(previa)->remainingTime() > 150, qPrintable(QString::number(timerDe(previa)->remainingTime())));
        QTRY_COMPARE(teclado->contarTipo(0x80), 2);
        QCOMPARE(teclado->notas().back(), off(1, 67));
    }

    void mesmaNotaDuasVezesNaMesmaPorta()
    {
        PreEscutaMidi previa;
        QVERIFY(previa.tocar(id("Teclado"), 1, 60, 100));
        QVERIFY(previa.tocar(id("Teclado"), 1, 60, 110));
        // The Note Off has to come in between: with the first owner still counted, the second call
        // would only raise the count to 2 and send nothing.
        QCOMPARE(teclado->notas(), (std::vector<Mensagem>{on(1, 60, 100), off(1, 60), on(1, 60, 110)}));
        // A porta não foi fechada e reaberta entre as duas.
        QCOMPARE(teclado->aberturas.load(), 1);
        // The preview is the only owner here, so the port must stay held from one note to the
        // next; letting go for a moment would close the device.
        QCOMPARE(teclado->fechamentos.load(), 0);
        previa.parar();
        // parar ends the note at once, without waiting for the timer.
        QCOMPARE(teclado->notas().back(), off(1, 60));
        QCOMPARE(teclado->abertasAgora(), 0);
    }

    void notaQueOSequenciadorJaSegura()
    {
        QString erro;
        // Asking by the identity from the list leads to the same shared port that the preview will
        // use.
        auto sequenciador = PortaNotasMidi::obter(saidas()->habilitadas().at(0).identidade(), &erro);
        QVERIFY2(sequenciador, qPrintable(erro));
        QVERIFY(sequenciador->notaLigada(2, 48, 100));
        PreEscutaMidi previa;
        QVERIFY(previa.tocar(id("Teclado"), 2, 48, 70));
        // The preview is a second owner of the note, and its velocity of 70 is never sent.
        QCOMPARE(sequenciador->donos(2, 48), 2);
        QTRY_COMPARE(sequenciador->donos(2, 48), 1);
        // Nem Note On da prévia nem Note Off no fim: a nota do clipe segue soando.
        QCOMPARE(teclado->notas(), std::vector<Mensagem>{on(2, 48, 100)});
        QCOMPARE(teclado->aberturas.load(), 1);
    }

    void saidaInvalidaAvisaEEncerraANotaAnterior_data()
    {
        QTest::addColumn<QString>("saida");
        QTest::newRow("midi:none") << QStringLiteral("midi:none");
        // Present in the list, but init turned it off.
        QTest::newRow("desabilitada") << id("Modulo");
        // No device of this name is added in this class.
        QTest::newRow("ausente") << id("Sintetizador");
        QTest::newRow("vazia") << QString();
    }
    void saidaInvalidaAvisaEEncerraANotaAnterior()
    {
        QFETCH(QString, saida);
        PreEscutaMidi previa;
        QSignalSpy avisos(&previa, &PreEscutaMidi::aviso);
        // A note must be sounding first, so that the refused call has something to end.
        QVERIFY(previa.tocar(id("Teclado"), 1, 60, 100));
        QVERIFY(!previa.tocar(saida, 1, 62, 100));
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos.at(0).at(0).toString(), avisoSemSaida);
        QCOMPARE(teclado->notas(), (std::vector<Mensagem>{on(1, 60, 100), off(1, 60)}));
        QCOMPARE(teclado->abertasAgora(), 0);
        QVERIFY(!timerDe(previa)->isActive());
        // A disabled output is refused before any attempt to open it.
        QCOMPARE(modulo->aberturas.load(), 0);
    }

    void saidaQueNaoAbre()
    {
        // The reason given by the back end appears at the end of the warning, after the preview's
        // own text.
        teclado->recusarAbertura = true;
        PreEscutaMidi previa;
        QSignalSpy avisos(&previa, &PreEscutaMidi::aviso);
        QVERIFY(!previa.tocar(id("Teclado"), 1, 60, 100));
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos.at(0).at(0).toString(),
                 QStringLiteral("Não foi possível abrir a saída MIDI: Dispositivo ocupado."));
        QVERIFY(!timerDe(previa)->isActive());
    }

    void trocaDaListaDeSaidasEncerraANota()
    {
        PreEscutaMidi previa;
        QVERIFY(previa.tocar(id("Teclado"), 1, 60, 100));
        // Teclado keeps its place and stays enabled, yet the note ends: a change elsewhere in the
        // list is enough.
        ambiente.backend->adicionar(QStringLiteral("Outro"));
        saidas()->atualizarDispositivos();
        QCOMPARE(teclado->notas(), (std::vector<Mensagem>{on(1, 60, 100), off(1, 60)}));
        QCOMPARE(teclado->abertasAgora(), 0);
        QVERIFY(!timerDe(previa)->isActive());
    }

    void destruicaoEncerraANota()
    {
        auto* editor = new QObject;
        auto* previa = new PreEscutaMidi(editor);
        QVERIFY(previa->tocar(id("Teclado"), 1, 60, 100));
        // Deleting the parent destroys the preview too, so the Note Off and the closing must come
        // from its destructor, with the timer still pending.
        delete editor;
        QCOMPARE(teclado->notas(), (std::vector<Mensagem>{on(1, 60, 100), off(1, 60)}));
        QCOMPARE(teclado->abertasAgora(), 0);
    }

    // A porta fica em falha enquanto o sequenciador a segura; solta por todos,
    // a próxima prévia abre o aparelho de novo.
    void envioQueFalhaAvisaETrava()
    {
        // This second owner keeps the port alive between the two attempts; without it the failed
        // port would go away after the first.
        auto sequenciador = PortaNotasMidi::obter(saidas()->habilitadas().at(0).identidade(), nullptr);
        QVERIFY(sequenciador);
        PreEscutaMidi previa;
        QSignalSpy avisos(&previa, &PreEscutaMidi::aviso);
        teclado->falharProximos = 1;
        QVERIFY(!previa.tocar(id("Teclado"), 1, 60, 100));
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos.at(0).at(0).toString(), avisoEnvio);
        QVERIFY(!timerDe(previa)->isActive());
        QVERIFY(sequenciador->falhou());
        // The single forced failure is already used up, so this refusal comes from the state of
        // the port and not from the device.
        QVERIFY(!previa.tocar(id("Teclado"), 1, 60, 100));
        QCOMPARE(avisos.size(), 2);
        QCOMPARE(avisos.at(1).at(0).toString(), avisoEnvio);
        QCOMPARE(teclado->contarTipo(0x90), 0);

        sequenciador.reset();
        // The sequencer was the last owner, which shows that the preview kept no hold on the port
        // after failing.
        QCOMPARE(teclado->abertasAgora(), 0);
        QVERIFY(previa.tocar(id("Teclado"), 1, 60, 100));
        QCOMPARE(teclado->aberturas.load(), 2);
        QCOMPARE(teclado->contarTipo(0x90), 1);
    }
};

// Creates an application object without a GUI, which the timers and the event loop need.
QTEST_GUILESS_MAIN(TstPreEscutaMidi)
#include "tst_pre_escuta_midi.moc"
