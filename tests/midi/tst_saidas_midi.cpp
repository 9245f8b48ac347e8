// Lista de saídas MIDI contra o back end falso: ids e ocorrências, varreduras,
// flags habilitada/clock nas configurações e o clock seguindo a renumeração.
#include "midi/AmbienteMidiFalso.h"
#include "midi/SaidasMidi.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds the id without calling SaidasMidi, so the tests also pin its format: idDe("Dup", 1) gives
// "midi:RHVw:1". Base64 never contains "%", so the first text cannot disturb the second arg.
QString idDe(const char* nome, int ocorrencia)
{
    return QStringLiteral("midi:%1:%2").arg(QString::fromLatin1(QByteArray(nome).toBase64())).arg(ocorrencia);
}

// QSettings cannot be copied or moved, so the temporary has to be returned directly; storing it in
// a local variable first would not compile.
QSettings configuracao()
{
    return AmbienteMidiFalso::configuracao();
}

// Reads the stored array directly, so tests can compare what was saved with what SaidasMidi holds
// in memory. A missing array has size 0 and gives an empty map, and a repeated id keeps its last
// name.
QMap<QString, QString> conhecidasGravadas()
{
    QSettings s = configuracao();
    QMap<QString, QString> mapa;
    const int n = s.beginReadArray(QStringLiteral("MIDI/saidasConhecidas"));
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        mapa.insert(s.value("id").toString(), s.value("nome").toString());
    }
    s.endArray();
    return mapa;
}

} // namespace

// Tests build their own SaidasMidi instead of using the shared instance, because the constructor
// already reads the settings and scans the devices. Whatever it should find must therefore be
// prepared before that line, and later device changes count only after atualizarDispositivos. The
// tests then check three places against each other: the object, the stored settings and the
// emitted signals.
class TstSaidasMidi : public QObject
{
    Q_OBJECT

    AmbienteMidiFalso ambiente;
    // A reference to the environment's own pointer, not a copy, so it follows if that pointer is
    // replaced. It must be declared after ambiente, which has to be constructed first.
    std::shared_ptr<BackendMidiFalso>& backend = ambiente.backend;

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void init() { ambiente.iniciarTeste(); }
    void cleanup() { ambiente.encerrarTeste(); }

    void idsEOcorrencias()
    {
        // The position in the list becomes the device number, so the second "Dup" is number 5 but
        // occurrence 2.
        const QList<DispositivoSaidaMidi> lista = SaidasMidi::montarLista(
            {"Porta 0", "Porta 1", "Dup", "Porta 3", "Porta 4", "Dup", QStringLiteral("Órgão")});
        QCOMPARE(lista.size(), 7);
        QCOMPARE(lista[2].id, idDe("Dup", 1));
        QCOMPARE(lista[2].nome, QStringLiteral("Dup"));
        QCOMPARE(lista[2].dispositivo, 2);
        QCOMPARE(lista[5].id, idDe("Dup", 2));
        // The suffix belongs to the displayed name only. The identity below keeps the plain "Dup"
        // and tells the two apart by the occurrence.
        QCOMPARE(lista[5].nome, QStringLiteral("Dup (2)"));
        QCOMPARE(lista[5].dispositivo, 5);
        QCOMPARE(lista[5].identidade(), (IdentidadeSaidaMidi{5, QStringLiteral("Dup"), 2}));
        // Base64 dos bytes UTF-8, alfabeto padrão com "=".
        QCOMPARE(lista[6].id, QStringLiteral("midi:w5NyZ8Ojbw==:1"));
        QCOMPARE(lista[0].id, QStringLiteral("midi:UG9ydGEgMA==:1"));
    }

    void varreduraQueRemoveDuplicata()
    {
        backend->adicionar("Porta 0");
        auto dup1 = backend->adicionar("Dup");
        backend->adicionar("Porta 2");
        backend->adicionar("Dup");
        SaidasMidi saidas;
        QCOMPARE(saidas.presentes().size(), 4);
        // Enables the second of the two equal names, whose id will disappear when the first one is
        // removed.
        saidas.definirSaidaHabilitada(idDe("Dup", 2), true);
        QCOMPARE(saidas.habilitadas().size(), 1);
        QCOMPARE(saidas.habilitadas()[0].nome, QStringLiteral("Dup (2)"));

        QSignalSpy alteradas(&saidas, &SaidasMidi::alteradas);
        backend->remover(dup1);
        saidas.atualizarDispositivos();
        // One scan emits the signal once, although a device left and another changed its id.
        QCOMPARE(alteradas.size(), 1);
        QCOMPARE(saidas.presentes().size(), 3);
        // O Dup que restou virou a ocorrência 1, com o nome simples e outro id.
        const DispositivoSaidaMidi& restante = saidas.presentes()[2];
        QCOMPARE(restante.id, idDe("Dup", 1));
        QCOMPARE(restante.nome, QStringLiteral("Dup"));
        // The list is now "Porta 0", "Porta 2", "Dup", so the remaining device moved from number 3
        // to 2.
        QCOMPARE(restante.dispositivo, 2);
        // A rota para o id antigo não acha mais saída habilitada; o id fica lembrado.
        QVERIFY(saidas.habilitadas().isEmpty());
        // habilitadas() gives only outputs that are present, while saidasHabilitadas() keeps every
        // enabled id, present or not.
        QVERIFY(saidas.saidasHabilitadas().contains(idDe("Dup", 2)));
        const QMap<QString, QString> gravadas = conhecidasGravadas();
        QCOMPARE(gravadas, saidas.saidasConhecidas());
        QCOMPARE(gravadas.value(idDe("Dup", 2)), QStringLiteral("Dup (2)"));
        // The four are the two ports and both occurrences of "Dup". The renumbered device takes an
        // id that was already known, so nothing is added.
        QCOMPARE(gravadas.size(), 4);
    }

    void varreduraSemMudancaNaoGravaNemEmite()
    {
        backend->adicionar("Porta 0");
        SaidasMidi saidas;
        {
            QSettings s = configuracao();
            // The constructor has already saved the device. With the settings cleared, the key can
            // only come back if the scan below writes again; the block makes sure the clearing is
            // finished by then.
            s.clear();
        }
        QSignalSpy alteradas(&saidas, &SaidasMidi::alteradas);
        saidas.atualizarDispositivos();
        QCOMPARE(alteradas.size(), 0);
        // QSettings stores the length of an array under "size", so this key reveals any write of
        // the array, even an empty one.
        QVERIFY(!configuracao().contains(QStringLiteral("MIDI/saidasConhecidas/size")));
    }

    void semDispositivosNaPartidaNaoGrava()
    {
        SaidasMidi saidas;
        QVERIFY(saidas.presentes().isEmpty());
        // Starting with no devices leaves no key at all, not even an empty list.
        QVERIFY(configuracao().allKeys().isEmpty());
    }

    void habilitadaAusenteVoltaQuandoReaparece()
    {
        SaidasMidi saidas;
        QSignalSpy alteradas(&saidas, &SaidasMidi::alteradas);
        // An output can be enabled before it has ever been seen. The flag is saved at once and the
        // signal is emitted, though no present output changes.
        saidas.definirSaidaHabilitada(idDe("Synth", 1), true);
        QCOMPARE(alteradas.size(), 1);
        QVERIFY(saidas.habilitadas().isEmpty());
        QCOMPARE(configuracao().value("MIDI/saidasHabilitadas").toStringList(), QStringList{idDe("Synth", 1)});

        // O mesmo valor outra vez: nada muda, nada é emitido.
        saidas.definirSaidaHabilitada(idDe("Synth", 1), true);
        // Disabling what was not enabled is no change either.
        saidas.definirSaidaHabilitada(idDe("Outro", 1), false);
        QCOMPARE(alteradas.size(), 1);

        backend->adicionar("Synth");
        saidas.atualizarDispositivos();
        // The second signal comes from the scan that found the device; the flag saved earlier
        // applies without a new call.
        QCOMPARE(alteradas.size(), 2);
        QCOMPARE(saidas.habilitadas().size(), 1);
        QCOMPARE(saidas.habilitadas()[0].id, idDe("Synth", 1));

        saidas.definirSaidaHabilitada(idDe("Synth", 1), false);
        QVERIFY(saidas.habilitadas().isEmpty());
        // A lista vazia volta inválida do INI e é lida como vazia.
        QVERIFY(configuracao().value("MIDI/saidasHabilitadas").toStringList().isEmpty());
    }

    void esquecerSaidas()
    {
        backend->adicionar("Presente");
        {
            // Written before SaidasMidi exists, since it loads these values when constructed. The
            // block ends the QSettings object first.
            QSettings s = configuracao();
            s.beginGroup("MIDI");
            s.beginWriteArray("saidasConhecidas");
            s.setArrayIndex(0);
            s.setValue("id", idDe("Ausente", 1));
            s.setValue("nome", "Ausente");
            s.endArray();
            s.setValue("saidasHabilitadas", QStringList{idDe("Ausente", 1), idDe("Presente", 1)});
            s.setValue("clocksHabilitados", QStringList{idDe("Ausente", 1)});
        }
        SaidasMidi saidas;
        QSignalSpy alteradas(&saidas, &SaidasMidi::alteradas);
        // All or nothing: one id that is present refuses the whole call, so the absent one is kept
        // as well.
        QVERIFY(!saidas.esquecerSaidas({idDe("Ausente", 1), idDe("Presente", 1)}));
        QVERIFY(saidas.saidasConhecidas().contains(idDe("Ausente", 1)));
        QVERIFY(saidas.saidasHabilitadas().contains(idDe("Ausente", 1)));

        QVERIFY(saidas.esquecerSaidas({idDe("Ausente", 1)}));
        QVERIFY(!saidas.saidasConhecidas().contains(idDe("Ausente", 1)));
        QVERIFY(!saidas.saidasHabilitadas().contains(idDe("Ausente", 1)));
        // Forgetting an output removes its clock flag along with its name and enabled flag.
        QVERIFY(saidas.clocksHabilitados().isEmpty());
        // The forgotten output was not present, so the visible list stays the same and no signal
        // is emitted.
        QCOMPARE(alteradas.size(), 0);
        // This id was not in the prepared array; the scan in the constructor added it.
        QCOMPARE(conhecidasGravadas().keys(), QStringList{idDe("Presente", 1)});
        QCOMPARE(configuracao().value("MIDI/saidasHabilitadas").toStringList(), QStringList{idDe("Presente", 1)});
    }

    // O que uma execução anterior gravou: no INI, uma lista de um item vira texto
    // simples; a vazia, valor inválido. Um id repetido no array fica com o último nome.
    void leituraDoQueOutraExecucaoGravou()
    {
        {
            QSettings s = configuracao();
            s.beginGroup("MIDI");
            s.setValue("saidasHabilitadas", QStringList{idDe("Synth", 1)});
            s.setValue("clocksHabilitados", QStringList());
            s.beginWriteArray("saidasConhecidas");
            s.setArrayIndex(0);
            s.setValue("id", idDe("Synth", 1));
            s.setValue("nome", "Nome antigo");
            // The second entry has the same id. No device is added in this test, so the final name
            // can only come from the settings and not from a scan.
            s.setArrayIndex(1);
            s.setValue("id", idDe("Synth", 1));
            s.setValue("nome", "Synth");
            s.endArray();
        }
        // Confirms that the empty list really left a key, so the test covers reading an empty
        // value and not a missing one.
        QVERIFY(configuracao().contains("MIDI/clocksHabilitados"));
        SaidasMidi saidas;
        QCOMPARE(saidas.saidasHabilitadas(), QSet<QString>{idDe("Synth", 1)});
        QVERIFY(saidas.clocksHabilitados().isEmpty());
        QCOMPARE(saidas.saidasConhecidas().size(), 1);
        QCOMPARE(saidas.saidasConhecidas().value(idDe("Synth", 1)), QStringLiteral("Synth"));
    }

    void clockSegueOAparelhoAposRenumeracao()
    {
        auto a = backend->adicionar("A");
        auto b = backend->adicionar("B");
        auto c = backend->adicionar("C");
        SaidasMidi saidas;
        QSignalSpy clockAlterado(&saidas, &SaidasMidi::clockAlterado);
        saidas.definirAndamento(1000.0);
        saidas.definirClockHabilitado(idDe("B", 1), true);
        saidas.definirClockHabilitado(idDe("C", 1), true);
        saidas.definirClockHabilitado(idDe("C", 1), true);
        // Three calls but two signals: the repeated one for C changes nothing.
        QCOMPARE(clockAlterado.size(), 2);
        QCOMPARE(configuracao().value("MIDI/clocksHabilitados").toStringList(),
                 (QStringList{idDe("B", 1), idDe("C", 1)}));
        // The clock runs on its own once enabled, so the test waits for it. The 10 seconds are a
        // limit, not a delay.
        QTRY_VERIFY_WITH_TIMEOUT(b->contar(0xF8) > 0 && c->contar(0xF8) > 0, 10000);
        // A has no clock enabled, so it is never opened.
        QCOMPARE(a->aberturas.load(), 0);

        // A sai: B e C passam a 0 e 1. Cada um segue com uma única saída de clock.
        backend->remover(a);
        saidas.atualizarDispositivos();
        // The second opening of each device is the one made under its new number: B went from 1 to
        // 0 and C from 2 to 1.
        QTRY_VERIFY_WITH_TIMEOUT(b->aberturas == 2 && c->aberturas == 2, 10000);
        // The old and new openings may overlap for a moment, so this waits for the count to
        // settle. Two left open would send the device every clock twice.
        QTRY_COMPARE_WITH_TIMEOUT(b->abertasAgora(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c->abertasAgora(), 1, 10000);
        // Counting from here ignores the ticks from before, so the next check proves that C is
        // still being served.
        const int antesC = c->contar(0xF8);
        QTRY_VERIFY_WITH_TIMEOUT(c->contar(0xF8) > antesC + 5, 10000);
        QCOMPARE(b->abertasAgora(), 1);

        // Clock num aparelho ausente: nada até ele voltar; a varredura o liga.
        saidas.definirClockHabilitado(idDe("D", 1), true);
        auto d = backend->adicionar("D");
        // Gives a clock started too early the time to show itself. Without a scan the new device
        // must remain closed.
        QTest::qWait(50);
        QCOMPARE(d->aberturas.load(), 0);
        saidas.atualizarDispositivos();
        QTRY_VERIFY_WITH_TIMEOUT(d->contar(0xF8) > 0, 10000);
    }
};

QTEST_GUILESS_MAIN(TstSaidasMidi)
#include "tst_saidas_midi.moc"
