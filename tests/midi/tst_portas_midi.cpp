// Portas MIDI compartilhadas contra o back end falso: contagem de donos, falha
// travada, reset no último dono, identidade do dispositivo e três threads.
#include "midi/BackendMidiFalso.h"
#include "midi/PortaNotasMidi.h"

#include <QTest>

#include <random>
#include <thread>

using Mensagem = std::vector<unsigned char>;

// Each test asks PortaNotasMidi for ports by device number or identity, drives them, then compares
// the bytes and counters that the fake device recorded. A port lives as long as some shared_ptr
// holds it, so the moment a local variable is released is part of what several tests check. Almost
// all comparisons cover the whole message list, so an extra message or a changed order fails them
// too.
class TstPortasMidi : public QObject
{
    Q_OBJECT

    std::shared_ptr<BackendMidiFalso> backend;
    // The test holds its own reference, so the recorded messages and counters stay readable after
    // the back end has removed the device.
    std::shared_ptr<DispositivoFalso> teclado;

    // Mensagens esperadas do reset de uma saída: Note Off das notas que ela ligou,
    // depois CC 64 e CC 123 com valor 0 nos 16 canais.
    static std::vector<Mensagem> reset(const std::vector<Mensagem>& notasLigadas)
    {
        std::vector<Mensagem> m;
        // The low nibble of the status byte is the channel, so {0x92, 50, 80} gives {0x82, 50, 0}.
        // There is one Note Off per entry, in the order given, so the caller lists each sounding
        // note once, however many owners it has.
        for (const Mensagem& n : notasLigadas)
            m.push_back({static_cast<unsigned char>(0x80 | (n[0] & 0x0F)), n[1], 0});
        // These 32 messages go out even when no note was on. The two controllers alternate channel
        // by channel, and callers compare the exact order: channel 3 gives {0xB2, 64, 0} and then
        // {0xB2, 123, 0}.
        for (unsigned char c = 0; c < 16; ++c) {
            m.push_back({static_cast<unsigned char>(0xB0 | c), 64, 0});
            m.push_back({static_cast<unsigned char>(0xB0 | c), 123, 0});
        }
        return m;
    }

private slots:
    void init()
    {
        // Qt Test runs this before each test function and each data row, so the device number 0
        // and its counters start fresh every time.
        backend = std::make_shared<BackendMidiFalso>();
        teclado = backend->adicionar(QStringLiteral("Teclado"));
        PlataformaMidi::definirBackend(backend);
    }
    // The local ports of a test are destroyed when its function returns, before this runs, so
    // their reset and closing still happen with the test's back end installed.
    void cleanup() { PlataformaMidi::definirBackend(nullptr); }

    void doisDonosCompartilhamUmaAbertura()
    {
        // Both owners have to be alive at the same time. If the first were released before the
        // second request, the device would be closed and opened again.
        auto a = PortaNotasMidi::obter(0u, nullptr);
        auto b = PortaNotasMidi::obter(0u, nullptr);
        QVERIFY(a);
        QCOMPARE(a.get(), b.get());
        QCOMPARE(teclado->aberturas.load(), 1);
    }

    // Sequência de ligar (+velocidade) e desligar (0) da nota 60 no canal 1, com
    // as respostas e as mensagens esperadas.
    void contagemDeDonos_data()
    {
        QTest::addColumn<QList<int>>("passos");
        QTest::addColumn<int>("notaOn");
        QTest::addColumn<int>("notaOff");
        QTest::addColumn<int>("donosNoFim");
        // The owner count goes 1, 2, 1, 0. Only the step from 0 to 1 sends a Note On and only the
        // step from 1 to 0 sends a Note Off.
        QTest::newRow("liga, liga, desliga, desliga") << QList<int>{100, 90, 0, 0} << 1 << 1 << 0;
        QTest::newRow("liga, desliga") << QList<int>{100, 0} << 1 << 1 << 0;
        // Releasing a note nobody holds is accepted and sends nothing.
        QTest::newRow("desliga sem dono") << QList<int>{0} << 0 << 0 << 0;
        // Three owners less two leaves one, so the note keeps sounding and no Note Off is
        // expected.
        QTest::newRow("liga três, desliga dois") << QList<int>{100, 100, 100, 0, 0} << 1 << 0 << 1;
        // The count stops at 0. If it went down to -2, the next owners would not bring it to 1 and
        // their Note On would be lost.
        QTest::newRow("desliga a mais") << QList<int>{100, 0, 0, 0} << 1 << 1 << 0;
    }
    void contagemDeDonos()
    {
        QFETCH(QList<int>, passos);
        QFETCH(int, notaOn);
        QFETCH(int, notaOff);
        QFETCH(int, donosNoFim);
        auto porta = PortaNotasMidi::obter(0u, nullptr);
        QVERIFY(porta);
        // Each step must return true, including those that send nothing: the result says that the
        // call was accepted, not that a message went out.
        for (int velocidade : passos)
            QVERIFY(velocidade > 0 ? porta->notaLigada(1, 60, velocidade) : porta->notaDesligada(1, 60));
        QCOMPARE(teclado->contar(0x90), notaOn);
        QCOMPARE(teclado->contar(0x80), notaOff);
        QCOMPARE(porta->donos(1, 60), donosNoFim);
        // The Note On carries the velocity of the first owner. In the first row 100 is sent and
        // the 90 of the second owner never reaches the device.
        const auto m = teclado->copia();
        if (notaOn)
            QCOMPARE(m.front(), (Mensagem{0x90, 60, static_cast<unsigned char>(passos.front())}));
        if (notaOff)
            QCOMPARE(m.back(), (Mensagem{0x80, 60, 0}));
    }

    void canaisENotasNosBytes()
    {
        auto porta = PortaNotasMidi::obter(0u, nullptr);
        // Channels are 1 to 16 in the calls but 0 to 15 in the status byte, so channel 16 becomes
        // 0x9F and 0x8F. This call uses the highest channel, note and velocity, and the next one
        // the lowest.
        QVERIFY(porta->notaLigada(16, 127, 127));
        QVERIFY(porta->notaLigada(1, 0, 1));
        QVERIFY(porta->notaDesligada(16, 127));
        // The clock is a single byte with no channel and does not touch the owner counts.
        QVERIFY(porta->enviarClock());
        QCOMPARE(teclado->copia(),
                 (std::vector<Mensagem>{{0x9F, 127, 127}, {0x90, 0, 1}, {0x8F, 127, 0}, {0xF8}}));
    }

    void foraDoIntervaloRecusado_data()
    {
        QTest::addColumn<bool>("ligar");
        QTest::addColumn<int>("canal");
        QTest::addColumn<int>("nota");
        QTest::addColumn<int>("velocidade");
        // In MIDI a Note On with velocity 0 means Note Off, so it cannot be accepted as a new
        // owner.
        QTest::newRow("velocidade 0") << true << 1 << 60 << 0;
        QTest::newRow("velocidade 128") << true << 1 << 60 << 128;
        // The channel and note rows lie just outside the accepted ranges, 1 to 16 and 0 to 127.
        QTest::newRow("canal 0") << true << 0 << 60 << 100;
        QTest::newRow("canal 17") << true << 17 << 60 << 100;
        QTest::newRow("nota -1") << true << 1 << -1 << 100;
        QTest::newRow("nota 128") << true << 1 << 128 << 100;
        // The velocity column is not used when releasing.
        QTest::newRow("desligar canal 0") << false << 0 << 60 << 0;
        QTest::newRow("desligar canal 17") << false << 17 << 60 << 0;
        QTest::newRow("desligar nota 128") << false << 1 << 128 << 0;
    }
    void foraDoIntervaloRecusado()
    {
        QFETCH(bool, ligar);
        QFETCH(int, canal);
        QFETCH(int, nota);
        QFETCH(int, velocidade);
        auto porta = PortaNotasMidi::obter(0u, nullptr);
        QVERIFY(!(ligar ? porta->notaLigada(canal, nota, velocidade) : porta->notaDesligada(canal, nota)));
        QVERIFY(teclado->copia().empty());
        // A bad argument is refused without marking the port as failed, so its other owners can go
        // on using it.
        QVERIFY(!porta->falhou());
    }

    void envioFalhoTravaAPorta()
    {
        auto porta = PortaNotasMidi::obter(0u, nullptr);
        QVERIFY(porta->notaLigada(2, 60, 100));
        QVERIFY(porta->notaLigada(2, 64, 100));   // o segundo dono de 64 não envia nada
        QVERIFY(porta->notaLigada(2, 64, 100));
        // Set only now, so that the failure hits the Note On of 67. It covers a single send, which
        // lets the reset messages that follow reach the device.
        teclado->falharProximos = 1;
        QVERIFY(!porta->notaLigada(2, 67, 100));
        QVERIFY(porta->falhou());
        // The failure drops the counts of all notes, not just the one being sent: 64 goes from two
        // owners to 0.
        QCOMPARE(porta->donos(2, 60), 0);
        QCOMPARE(porta->donos(2, 64), 0);
        QCOMPARE(porta->donos(2, 67), 0);
        // O aparelho foi silenciado: Note Off do que esta saída ligou e os CCs.
        std::vector<Mensagem> esperado{{0x91, 60, 100}, {0x91, 64, 100}};
        // Note 64 had two owners but one Note On, so it gets one Note Off. The class name is
        // needed because the local variable hides the static function.
        const auto reset = TstPortasMidi::reset(esperado);
        esperado.insert(esperado.end(), reset.begin(), reset.end());
        QCOMPARE(teclado->copia(), esperado);

        // Dali em diante, nada chega ao aparelho.
        teclado->limpar();
        QVERIFY(!porta->notaLigada(1, 60, 100));
        // On a healthy port a release without an owner returns true; here false comes from the
        // failed state.
        QVERIFY(!porta->notaDesligada(2, 60));
        QVERIFY(!porta->enviarClock());
        QVERIFY(teclado->copia().empty());
        // Quem pede a mesma saída enquanto há dono recebe a porta em falha.
        auto outra = PortaNotasMidi::obter(0u, nullptr);
        QCOMPARE(outra.get(), porta.get());
        QCOMPARE(teclado->aberturas.load(), 1);
    }

    void clockFalhoNaoTravaAPorta()
    {
        auto porta = PortaNotasMidi::obter(0u, nullptr);
        teclado->falharClock = true;
        QVERIFY(!porta->enviarClock());
        QVERIFY(!porta->falhou());
        QVERIFY(porta->notaLigada(1, 60, 100));
        // The failed clock leaves no trace and no reset follows it, unlike a failed note.
        QCOMPARE(teclado->copia(), (std::vector<Mensagem>{{0x90, 60, 100}}));
    }

    void ultimoDonoResetaEFecha()
    {
        auto a = PortaNotasMidi::obter(0u, nullptr);
        auto b = PortaNotasMidi::obter(0u, nullptr);
        QVERIFY(a->notaLigada(3, 50, 80));
        // The note was turned on through this pointer, but the count belongs to the shared port,
        // so the note stays on while b still holds it.
        a.reset();
        QCOMPARE(teclado->fechamentos.load(), 0);
        b.reset();
        QCOMPARE(teclado->fechamentos.load(), 1);
        std::vector<Mensagem> esperado{{0x92, 50, 80}};
        const auto r = reset(esperado);
        esperado.insert(esperado.end(), r.begin(), r.end());
        QCOMPARE(teclado->copia(), esperado);

        teclado->limpar();
        auto nova = PortaNotasMidi::obter(0u, nullptr);
        // Clearing the messages keeps the counters, so this is the second opening since init.
        QCOMPARE(teclado->aberturas.load(), 2);
        QVERIFY(!nova->falhou());
        // If the old count survived, the next call would only add an owner and send no Note On.
        QCOMPARE(nova->donos(3, 50), 0);
        QVERIFY(nova->notaLigada(3, 50, 80));
        QCOMPARE(teclado->contar(0x92), 1);
    }

    void falhaNaAberturaTentaDeNovo()
    {
        QString erro;
        QVERIFY(!PortaNotasMidi::obter(5u, &erro));
        QCOMPARE(erro, QStringLiteral("Dispositivo MIDI 5 não encontrado."));
        teclado->recusarAbertura = true;
        erro.clear();
        QVERIFY(!PortaNotasMidi::obter(0u, &erro));
        QCOMPARE(erro, QStringLiteral("Dispositivo ocupado."));
        teclado->recusarAbertura = false;
        QVERIFY(PortaNotasMidi::obter(0u, &erro));
        // Refused openings are not counted, and a refusal is not remembered: the third request
        // succeeds.
        QCOMPARE(teclado->aberturas.load(), 1);
    }

    // Uma varredura nova renumera: o número 0 passa a ser outro aparelho. A porta
    // pedida pelo número não pode ser a antiga, ainda viva, do aparelho que saiu.
    void numeroRenumeradoAbreOAparelhoCerto()
    {
        auto sintetizador = backend->adicionar(QStringLiteral("Sintetizador"));
        auto antiga = PortaNotasMidi::obter(0u, nullptr);   // Teclado
        backend->remover(teclado);
        auto nova = PortaNotasMidi::obter(0u, nullptr);     // agora é o Sintetizador
        QVERIFY(nova);
        // The old port is still held and was also number 0, so a lookup by number alone would
        // return it.
        QVERIFY(nova.get() != antiga.get());
        QCOMPARE(nova->identidade().nome, QStringLiteral("Sintetizador"));
        QVERIFY(nova->notaLigada(1, 60, 100));
        QCOMPARE(sintetizador->contar(0x90), 1);
        QCOMPARE(teclado->contar(0x90), 0);

        // A identidade antiga já não confere com a lista: a abertura é recusada.
        antiga.reset();
        QString erro;
        // Number 0 exists but now carries another name, so the number alone is not enough for a
        // match.
        QVERIFY(!PortaNotasMidi::obter(IdentidadeSaidaMidi{0, QStringLiteral("Teclado"), 1}, &erro));
        QCOMPARE(erro, QStringLiteral("A saída MIDI \"Teclado\" não está mais disponível."));
    }

    void tresThreadsNumaPorta()
    {
        auto porta = PortaNotasMidi::obter(0u, nullptr);
        auto trabalho = [&porta](unsigned semente, bool clock) {
            // Each thread has its own generator, since std::mt19937 must not be shared without a
            // lock. The fixed seed repeats the notes, not the interleaving of the threads.
            std::mt19937 gerador(semente);
            std::uniform_int_distribution<int> nota(58, 62);   // poucas notas: muitos donos em comum
            for (int i = 0; i < 4000; ++i) {
                const int n = nota(gerador);
                const int canal = 1 + (i % 2);
                // A failed QVERIFY returns from the lambda only, so that thread stops early and
                // the joins below still complete.
                QVERIFY(porta->notaLigada(canal, n, 100));
                if (clock)
                    QVERIFY(porta->enviarClock());
                QVERIFY(porta->notaDesligada(canal, n));
            }
        };
        std::thread reproducao(trabalho, 1u, false);
        std::thread relogio(trabalho, 2u, true);
        std::thread interface(trabalho, 3u, false);
        // The lambda holds the port by reference, so all threads must end before the port goes
        // away, and the counts are final only after that.
        reproducao.join();
        relogio.join();
        interface.join();
        for (int canal = 1; canal <= 16; ++canal)
            for (int nota = 0; nota < 128; ++nota)
                QCOMPARE(porta->donos(canal, nota), 0);
        QVERIFY(teclado->contarTipo(0x90) > 0);
        // How many Note Ons go out depends on how the threads overlap, so only the balance is
        // fixed: each rise from 0 owners is matched by one return to 0.
        QCOMPARE(teclado->contarTipo(0x90), teclado->contarTipo(0x80));
        // Only one thread sends the clock, once in each of its 4000 rounds.
        QCOMPARE(teclado->contar(0xF8), 4000);
        QVERIFY(!porta->falhou());
    }
};

QTEST_GUILESS_MAIN(TstPortasMidi)
#include "tst_portas_midi.moc"
