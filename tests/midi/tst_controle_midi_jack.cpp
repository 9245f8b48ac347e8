// A entrada MIDI de verdade: RtMidi no servidor JACK de teste. A saída do cliente
// do teste é varrida e habilitada como um controlador; eventos bons e malformados
// passam pelo ciclo do servidor, pela fila e pelo laço de eventos até um fader.
#include "midi/ClienteJackMidi.h"
#include "midi/controle/ControleMidi.h"
#include "platform/PlataformaMidi.h"

#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using Bytes = std::vector<unsigned char>;

// Drives one real path end to end: the test's JACK client sends bytes, ControleMidi receives them
// through its input and queue, and a slider bound by its midiAcao property moves. initTestCase
// must run first, because it writes the settings that make ControleMidi open the client's output
// as an input. Both tests share that client, so the second restores the per-cycle setting it
// changes.
class TstControleMidiJack : public QObject
{
    Q_OBJECT

    QTemporaryDir pasta;
    std::unique_ptr<ClienteJackMidi> controlador;
    QString chave;

    static QSettings configuracao() { return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")); }

    // Pan de 0 a 127: o valor do fader é o do Control Change 7 do canal 1.
    static QJsonArray mapeamentoDoPan()
    {
        // Type 176 is 0xB0 and channel 0 is its low nibble, so the bytes {0xB0, 7, v} sent below
        // match this mapping.
        return QJsonArray{QJsonObject{{"acao", "mixer/a/pan"}, {"tipo", 176}, {"canal", 0}, {"controle", 7}}};
    }
    static QSlider* criarPan(QWidget* pai)
    {
        auto* pan = new QSlider(pai);
        pan->setRange(0, 127);
        pan->setValue(0);
        pan->setProperty("midiAcao", QStringLiteral("mixer/a/pan"));
        return pan;
    }

    bool abrirEmControle(ControleMidi& controle)
    {
        // Exactly one open input is expected. A second device on the server would fail here, with
        // the count and the first error in the log.
        if (controle.entradas().size() != 1 || !controle.entradas().front()->entrada) {
            qWarning("entradas: %d, erro: %s", int(controle.entradas().size()),
                     controle.entradas().empty() ? "" : qPrintable(controle.entradas().front()->erro));
            return false;
        }
        // Events sent before the output is connected would have no receiver, so the tests send
        // nothing until this returns true.
        return controlador->esperarLigacaoSaida();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        // Must come before the first QSettings is built, so that the settings land in the
        // temporary folder and not in the user's own.
        qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
        configuracao().setValue(QStringLiteral("MIDI/sistema"), QStringLiteral("jack"));
        controlador = std::make_unique<ClienteJackMidi>();
        QVERIFY2(controlador->abrir("tst_controle_midi_jack", false, true),
                 "sem servidor JACK: rode sob scripts/com-jack.sh");
        const QString nome = QString::fromStdString(controlador->portaSaida());
        QVERIFY2(PlataformaMidi::entradas().contains(nome), qPrintable(PlataformaMidi::entradas().join(", ")));
        chave = ControleMidi::chaveDispositivo(0, 0, nome, 0);
        QSettings s = configuracao();
        s.setValue(QStringLiteral("MIDI/entradasNotas"), QStringList{chave});
        s.setValue(QStringLiteral("MIDI/entradasCC"), QStringList{chave});
    }
    void cleanupTestCase() { PlataformaMidi::definirBackend(nullptr); }

    void eventosMalformadosNaoChegam()
    {
        QWidget janela;
        QSlider* pan = criarPan(&janela);
        QList<int> valores;
        connect(pan, &QSlider::valueChanged, this, [&valores](int v) { valores << v; });

        ControleMidi controle;
        controle.carregarMapeamentos(mapeamentoDoPan());
        QVERIFY(abrirEmControle(controle));
        QSignalSpy recebidas(&controle, &ControleMidi::mensagemRecebida);
        QTRY_VERIFY(controlador->tamanhoMaximoEvento() > 0);

        // The longest event the client reports, framed by 0xF0 and 0xF7. The size is awaited above
        // because front() and back() need a non-empty buffer.
        Bytes sysex(controlador->tamanhoMaximoEvento(), 0x01);
        sysex.front() = 0xF0;
        sysex.back() = 0xF7;
        // Cada malformado vai colado num CC bom; o 5 bytes tem cara de CC de valor 100.
        const std::vector<Bytes> malformados{{0x90}, {0x40}, {0xB0, 7, 100, 7, 101}, sysex};
        // A first good CC proves the path works before any malformed event is blamed for a
        // failure.
        QVERIFY(controlador->enviar({0xB0, 7, 10}));
        QTRY_COMPARE_WITH_TIMEOUT(pan->value(), 10, 10000);
        for (std::size_t i = 0; i < malformados.size(); ++i) {
            // Gives 20, 30, 40 and 50. None is 100 or 101, so a value taken from the five-byte
            // event would stand out.
            const int valor = 20 + 10 * int(i);
            QVERIFY(controlador->enviar(malformados[i]));
            QVERIFY(controlador->enviar({0xB0, 7, static_cast<unsigned char>(valor)}));
            QTRY_COMPARE_WITH_TIMEOUT(pan->value(), valor, 10000);
        }
        // Every change is recorded, so a malformed event that moved the fader even briefly would
        // add an entry here.
        QCOMPARE(valores, (QList<int>{10, 20, 30, 40, 50}));
        // One opening CC plus four good ones; the malformed events are not even reported as
        // messages.
        QCOMPARE(recebidas.count(), 5);
        QCOMPARE(controle.entradas().front()->entrada->fila().descartadas(), quint64(0));
    }

    // Destruir o controle com as mensagens chegando: o RtMidiIn fecha o cliente
    // JACK antes de a fila sumir, e nada mais acontece depois.
    void destruirDuranteUmaEnxurrada()
    {
        QWidget janela;
        QSlider* pan = criarPan(&janela);
        int mudancas = 0;
        connect(pan, &QSlider::valueChanged, this, [&mudancas] { ++mudancas; });

        auto controle = std::make_unique<ControleMidi>();
        controle->carregarMapeamentos(mapeamentoDoPan());
        QVERIFY(abrirEmControle(*controle));
        controlador->definirPorCiclo(40);
        const int inicio = controlador->enviados();
        constexpr int total = 10000;
        // Values run from 1 to 126 and wrap, so neighbours always differ: i = 125 gives 126 and i
        // = 126 gives 1. Two equal values in a row would not emit valueChanged.
        for (int i = 0; i < total; ++i)
            QVERIFY(controlador->enviar({0xB0, 7, static_cast<unsigned char>(1 + i % 126)}));
        QTRY_VERIFY_WITH_TIMEOUT(mudancas > 200, 10000);
        // If everything had already been sent, the destruction below would not happen under load
        // and the test would prove nothing.
        QVERIFY2(controlador->enviados() - inicio < total, "a enxurrada acabou antes da destruição");

        controle.reset();
        // Read after the reset, so changes made while the object was being destroyed still count
        // as legitimate.
        const int depois = mudancas;
        QCOMPARE(controlador->ligacoesSaida(), 0);
        // The client goes on sending with nobody connected. The short wait that follows runs the
        // event loop, so a late delivery would have its chance to move the fader.
        QTRY_COMPARE_WITH_TIMEOUT(controlador->enviados() - inicio, total, 20000);
        QTest::qWait(100);
        QCOMPARE(mudancas, depois);
        qInfo("%d de %d CCs movem o fader antes da destruição", depois, total);
        controlador->definirPorCiclo(64);
    }
};

QTEST_MAIN(TstControleMidiJack)
#include "tst_controle_midi_jack.moc"
