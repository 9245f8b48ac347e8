// O sequenciador de clipes contra o back end falso: o que sai para o aparelho em
// cada sequência de posições, silenciamentos, rotas e paradas; portas que não
// abrem ou que falham; notas inválidas; mudança da lista de saídas; a estimativa
// entre dois turnos de posição com um relógio de teste; e a reunião das tracks.
#include "midi/AmbienteMidiFalso.h"
#include "midi/PortaNotasMidi.h"
#include "midi/SaidasMidi.h"
#include "midi/SequenciadorMidi.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>
#include <limits>

namespace {

// One step of a script that executar() plays on the sequencer. tipo decides which fields count:
// Posicao reads pulsos and salto, Silenciar reads coluna and silenciada, Rota reads coluna and
// rota, Parar reads none. The builders below fill the struct by position, so a change in field
// order must be repeated in each of them.
struct Passo
{
    enum Tipo { Posicao, Silenciar, Rota, Parar } tipo = Posicao;
    double pulsos = 0.0;
    bool salto = false;
    int coluna = 0;
    bool silenciada = false;
    QString rota;
};

// pos() and salto() build the same kind of step and differ only in the flag passed on as the
// second argument of tocarAte(). A row can therefore state a jump explicitly or leave the
// sequencer to notice one from the position alone.
Passo pos(double p) { return {Passo::Posicao, p, false, 0, false, {}}; }
Passo salto(double p) { return {Passo::Posicao, p, true, 0, false, {}}; }
Passo silenciar(int coluna, bool s) { return {Passo::Silenciar, 0, false, coluna, s, {}}; }
Passo rota(int coluna, const QString& r) { return {Passo::Rota, 0, false, coluna, false, r}; }
Passo parar() { return {Passo::Parar, 0, false, 0, false, {}}; }

// Channels count from 1 here and from 0 on the wire, so on(60) is 90 3C 64 and on(60, 100, 2)
// starts with 91. canal has to stay within 1 to 16, or the subtraction spills into the status
// bits.
QByteArray on(int nota, int velocidade = 100, int canal = 1)
{
    const char bytes[] = {char(0x90 | (canal - 1)), char(nota), char(velocidade)};
    return QByteArray(bytes, 3);
}
QByteArray off(int nota, int canal = 1)
{
    const char bytes[] = {char(0x80 | (canal - 1)), char(nota), 0};
    // The length is given explicitly because the last byte is 0. Built as a C string, the array
    // would stop after two bytes and match no Note Off.
    return QByteArray(bytes, 3);
}

// Start and duration are in pulses, 960 to a beat. The note covers the start but not the end:
// nota(1000, 1000, 60) sounds from 1000 up to, but not including, 2000, as the exact-jump rows
// below check.
QJsonObject nota(int inicio, int duracao, int n, int velocidade = 100)
{
    return {{"inicio", inicio}, {"duracao", duracao}, {"nota", n}, {"velocidade", velocidade}};
}

const QString teclado = QStringLiteral("Teclado");
const QString sintetizador = QStringLiteral("Sintetizador");

// Dispositivos do back end de cada teste, nesta ordem: 0 Teclado, 1 Sintetizador.
IdentidadeSaidaMidi identidade(unsigned numero)
{
    return {numero, numero == 0 ? teclado : sintetizador, 1};
}

// The route is computed from the identity, so both name the same output. Tests that replace the
// identity by hand must replace rota too. The fixed ordinal 1 holds because the fake devices used
// through this helper have distinct names.
TrackMidiReproducao track(int coluna, const QJsonArray& notas, unsigned dispositivo = 0, bool silenciada = false,
                          int canal = 1)
{
    TrackMidiReproducao t;
    t.coluna = coluna;
    t.canal = canal;
    t.identidade = identidade(dispositivo);
    t.rota = SaidasMidi::idSaida(t.identidade.nome, 1);
    t.notas = notas;
    t.silenciada = silenciada;
    return t;
}

// Relógio parado: sem medida de velocidade, só os turnos de posição mandam notas.
SequenciadorMidi::Relogio relogioParado()
{
    return [] { return qint64(0); };
}

} // namespace

// QTest::addColumn and QFETCH carry the lists of these types inside QVariant, which needs them
// registered as metatypes. The macro specialises a Qt template, so it stands at global scope,
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Passo)
Q_DECLARE_METATYPE(TrackMidiReproducao)

class TstSequenciadorMidi : public QObject
{
    Q_OBJECT

    AmbienteMidiFalso ambiente;
    // The test keeps its own reference, so the messages can still be read after the back end has
    // removed the device. init() replaces both devices before each test, so no messages carry
    // over.
    std::shared_ptr<DispositivoFalso> dispositivo0;
    std::shared_ptr<DispositivoFalso> dispositivo1;

    static QList<QByteArray> mensagens(const DispositivoFalso& d)
    {
        QList<QByteArray> m;
        for (const auto& bytes : d.copia())
            m.append(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        return m;
    }
    // Keeps three-byte Note On and Note Off messages of every channel and drops the rest, so a
    // reset sent by the port does not disturb the comparisons. The mask removes the channel: 0x91
    // and 0x90 both give 0x90. It also works where char is signed, because the byte is widened to
    // int first.
    static QList<QByteArray> notas(const DispositivoFalso& d)
    {
        QList<QByteArray> m;
        for (const QByteArray& b : mensagens(d))
            if (b.size() == 3 && ((b[0] & 0xF0) == 0x90 || (b[0] & 0xF0) == 0x80))
                m.append(b);
        return m;
    }

    // Dois turnos a 120 BPM (1,92 pulsos por ms), em 0 e 16 ms do relógio de teste: a
    // velocidade fica medida e a estimativa entre turnos começa.
    static void doisTurnosA120(SequenciadorMidi& s, std::atomic<qint64>& ns)
    {
        // The clock must be set before each call, since the speed comes from the distance between
        // positions over the time between turns: 30.72 pulses in 16 ms is 1.92 per ms. Storing 0
        // first also makes the helper independent of what the clock showed before.
        ns = 0;
        s.tocarAte(0.0, false);
        ns = 16'000'000;
        s.tocarAte(30.72, false);
    }

    // Plays the steps in order on the calling thread. With the stopped clock, notes leave only
    // inside these calls, so the caller can compare the result at once, without waiting.
    static void executar(SequenciadorMidi& s, const QList<Passo>& passos)
    {
        for (const Passo& p : passos) {
            switch (p.tipo) {
            case Passo::Posicao: s.tocarAte(p.pulsos, p.salto); break;
            case Passo::Silenciar: s.definirSilenciamento(p.coluna, p.silenciada); break;
            case Passo::Rota: s.aplicarRota(p.coluna, p.rota); break;
            case Passo::Parar: s.parar(); break;
            }
        }
    }

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void init()
    {
        ambiente.iniciarTeste();
        // The order of these two calls gives the devices their numbers, 0 and 1, which
        // identidade() takes for granted. Swapping them would make every identity name the wrong
        // device.
        dispositivo0 = ambiente.backend->adicionar(teclado);
        dispositivo1 = ambiente.backend->adicionar(sintetizador);
    }
    void cleanup() { ambiente.encerrarTeste(); }

    // Each row gives the tracks, the steps, the exact note bytes expected, the columns that signal
    // a sent note and the warnings. All rows use device 0, the one whose messages sequencias()
    // compares.
    void sequencias_data()
    {
        QTest::addColumn<QList<TrackMidiReproducao>>("tracks");
        QTest::addColumn<QList<Passo>>("passos");
        QTest::addColumn<QList<QByteArray>>("esperado");
        QTest::addColumn<QList<int>>("enviadas");   // colunas de notaEnviada
        QTest::addColumn<QStringList>("avisos");

        const QString rotaMudou =
            QStringLiteral("A saída da track MIDI mudou. Pare e inicie novamente para usar a nova saída.");
        const QString outra = QStringLiteral("midi:outra:1");

        // The note runs from 4800 to 6000. The first position, 5000, lies inside it and brings the
        // On although the start was never crossed; 5500 adds nothing, and 6100 passes the end and
        // brings the Off.
        QTest::newRow("primeira posição no meio da nota a persegue, sem repetir o On")
            << QList{track(0, {nota(4800, 1200, 60)})} << QList{pos(5000), pos(5500), pos(6100)}
            << QList{on(60), off(60)} << QList{0} << QStringList{};
        QTest::newRow("salto exatamente ao início liga")
            << QList{track(0, {nota(1000, 1000, 60)})} << QList{pos(0), salto(1000), pos(1500), pos(2000)}
            << QList{on(60), off(60)} << QList{0} << QStringList{};
        // The end, 2000, is outside the note. Landing there yields neither an On nor a stray Off
        // for a note that was not sounding.
        QTest::newRow("salto exatamente ao fim não liga")
            << QList{track(0, {nota(1000, 1000, 60)})} << QList{pos(0), salto(2000), pos(2500)}
            << QList<QByteArray>{} << QList<int>{} << QStringList{};
        // The position goes back without the jump flag. At 4000 the note from 3000 to 3900 is
        // already over; 3840 is inside it, so it is chased as after a jump. The row ends with the
        // note sounding, hence no Off.
        QTest::newRow("3840 depois de 4000 sem salto é salto")
            << QList{track(0, {nota(3000, 900, 60)})} << QList{pos(4000), pos(3840)} << QList{on(60)} << QList{0}
            << QStringList{};
        // Both events fall on 1920 and are handled in the turn at 2000. If the On came first, the
        // key would still be held by track 0: the second note would only add a hold, and its
        // attack with velocity 90 would be lost.
        QTest::newRow("Off antes do On no mesmo tick")
            << QList{track(0, {nota(960, 960, 60)}), track(1, {nota(1920, 960, 60, 90)})}
            << QList{pos(0), pos(1000), pos(2000), pos(3000)} << QList{on(60), off(60), on(60, 90), off(60)}
            << QList{0, 1} << QStringList{};
        // The notes cover 1000 to 2000 and 1500 to 3000 on one key. At 1600 the second adds a hold
        // without a new On, at 2100 the first lets go while one hold remains, and at 3100 the last
        // hold goes and the Off leaves. Only column 0 signals, as it made the key sound.
        QTest::newRow("duas tracks na mesma chave: um On, um Off no fim da última")
            << QList{track(0, {nota(1000, 1000, 64)}), track(1, {nota(1500, 1500, 64, 80)})}
            << QList{pos(0), pos(1200), pos(1600), pos(2100), pos(3100)} << QList{on(64), off(64)} << QList{0}
            << QStringList{};
        // The same timing within one track: holds are counted per note, not per track, so a track
        // overlapping itself does not cut its own longer note.
        QTest::newRow("notas sobrepostas da mesma altura numa track")
            << QList{track(0, {nota(1000, 1000, 64), nota(1500, 1500, 64, 80)})}
            << QList{pos(0), pos(1200), pos(1600), pos(2100), pos(3100)} << QList{on(64), off(64)} << QList{0}
            << QStringList{};
        // Unmuting at 1500 does not chase the note that runs until 3000, so 2000 and 3100 send
        // nothing for it. The track is heard again from its next start, 4000, reached in the turn
        // at 4100.
        QTest::newRow("silenciada no início; tirar o silêncio no meio da nota não a liga")
            << QList{track(0, {nota(1000, 2000, 60), nota(4000, 1000, 62)}, 0, true)}
            << QList{pos(0), pos(1500), silenciar(0, false), pos(2000), pos(3100), pos(4100), pos(5100)}
            << QList{on(62), off(62)} << QList{0} << QStringList{};
        QTest::newRow("silenciar solta na hora")
            << QList{track(0, {nota(1000, 2000, 60)})} << QList{pos(0), pos(1500), silenciar(0, true), pos(3100)}
            << QList{on(60), off(60)} << QList{0} << QStringList{};
        // Muting track 0 gives up only its own hold. Track 1 keeps the key until 4000, so the
        // single Off comes in the turn at 4100 and not at the mute.
        QTest::newRow("silenciar uma track com a chave dividida não corta a outra")
            << QList{track(0, {nota(1000, 2000, 64)}), track(1, {nota(1000, 3000, 64)})}
            << QList{pos(0), pos(1500), silenciar(0, true), pos(3500), pos(4100)} << QList{on(64), off(64)}
            << QList{0} << QStringList{};
        // The Off comes from parar() itself. After it even a jump to 3500, inside the second note,
        // sends nothing: a stopped sequencer is not restarted by new positions.
        QTest::newRow("nada depois de parar")
            << QList{track(0, {nota(1000, 1000, 60), nota(3000, 1000, 61)})}
            << QList{pos(1500), parar(), pos(1600), salto(3500), pos(500), silenciar(0, false)}
            << QList{on(60), off(60)} << QList{0} << QStringList{};
        // The first route change releases the note and warns once. Restoring the old route neither
        // warns nor brings the track back, so the jump to 3200, inside the second note, stays
        // silent.
        QTest::newRow("rota mudada cala; voltar à de antes não religa")
            << QList{track(0, {nota(1000, 1000, 60), nota(3000, 1000, 61)})}
            << QList{pos(0), pos(1500), rota(0, outra), rota(0, track(0, {}).rota), pos(3500), salto(3200)}
            << QList{on(60), off(60)} << QList{0} << QStringList{rotaMudou};
        QTest::newRow("rota de outra coluna ou a mesma rota não muda nada")
            << QList{track(0, {nota(1000, 1000, 60)})}
            << QList{pos(0), rota(1, outra), rota(0, track(0, {}).rota), pos(1500), pos(2500)}
            << QList{on(60), off(60)} << QList{0} << QStringList{};
        // Both tracks sit in column 0, so one route change releases both notes but gives one
        // warning. The second change warns again although nothing is left sounding.
        QTest::newRow("cada mudança de rota que afeta avisa")
            << QList{track(0, {nota(1000, 1000, 60)}), track(0, {nota(1000, 1000, 61)})}
            << QList{pos(1500), rota(0, outra), rota(0, QStringLiteral("midi:none"))}
            << QList{on(60), on(61), off(60), off(61)} << QList{0, 0} << QStringList{rotaMudou, rotaMudou};

        // Notas que a porta recusaria: velocidade 0 ou ausente, nota 128, duração 0,
        // canal fora de 1..16. Saem na montagem; a válida da mesma track toca.
        QJsonObject semVelocidade = nota(1000, 500, 62);
        // The key is removed, not set to 0, so a missing velocity is tested apart from a zero one,
        // which the first note of the row covers.
        semVelocidade.remove("velocidade");
        // Note 64 is the valid one, from 1000 to 1500: On at 1200, Off at 1600, On again by the
        // jump to 1100, Off at 2000. That makes two signals from column 0. The bare number 5
        // checks that an entry that is not an object is skipped too.
        QTest::newRow("notas e canais inválidos ficam de fora")
            << QList{track(0, {nota(1000, 500, 60, 0), semVelocidade, nota(1000, 500, 128), nota(1000, 0, 63),
                               nota(1000, 500, 64), QJsonValue(5)}),
                     track(1, {nota(1000, 500, 65)}, 0, false, 0), track(2, {nota(1000, 500, 66)}, 0, false, 17)}
            << QList{pos(0), pos(1200), pos(1600), salto(1100), pos(2000)}
            << QList{on(64), off(64), on(64), off(64)} << QList{0, 0} << QStringList{};
    }
    void sequencias()
    {
        QFETCH(QList<TrackMidiReproducao>, tracks);
        QFETCH(QList<Passo>, passos);
        QFETCH(QList<QByteArray>, esperado);
        QFETCH(QList<int>, enviadas);
        QFETCH(QStringList, avisos);

        SequenciadorMidi s(tracks, nullptr, relogioParado());
        QSignalSpy espiaNotas(&s, &SequenciadorMidi::notaEnviada);
        QSignalSpy espiaAvisos(&s, &SequenciadorMidi::aviso);
        executar(s, passos);
        // Compared while the sequencer is alive. Its destructor releases what still sounds, which
        // would add an Off to rows that end in the middle of a note.
        QCOMPARE(notas(*dispositivo0), esperado);
        QList<int> colunas;
        for (const QList<QVariant>& sinal : espiaNotas)
            colunas.append(sinal.at(0).toInt());
        QCOMPARE(colunas, enviadas);
        QStringList textos;
        for (const QList<QVariant>& sinal : espiaAvisos)
            textos.append(sinal.at(0).toString());
        QCOMPARE(textos, avisos);
        // A healthy port shows that the bad notes were dropped before reaching it, and that the
        // messages expected above were not cut short by a failure.
        QVERIFY(!PortaNotasMidi::obter(identidade(0), nullptr)->falhou());
    }

    void posicoesInvalidasNaoMudamNada()
    {
        SequenciadorMidi s({track(0, {nota(1000, 1000, 60)})}, nullptr, relogioParado());
        const double invalidas[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(), -1.0, -0.001};
        // Antes da primeira válida: a primeira válida ainda reposiciona (persegue).
        for (double p : invalidas)
            s.tocarAte(p, true);
        // -1 is the mark for no position yet. A rejected value has to leave it in place, because
        // the next valid position is chased only while it counts as the first.
        QCOMPARE(s.ultimaPosicao(), -1.0);
        s.tocarAte(1500, false);
        QCOMPARE(notas(*dispositivo0), QList{on(60)});
        for (double p : invalidas) {
            s.tocarAte(p, true);
            s.tocarAte(p, false);
        }
        QCOMPARE(s.ultimaPosicao(), 1500.0);
        // The events are the On at 1000, index 0, and the Off at 2000, index 1. At 1500 the cursor
        // points at the Off, the next one to handle; an invalid position that moved it would lose
        // or repeat an event.
        QCOMPARE(s.cursor(), std::size_t(1));
        QCOMPARE(s.notasSoando(0), 1);
        QCOMPARE(notas(*dispositivo0), QList{on(60)});
    }

    void ordemDosEventos()
    {
        // Três notas; a do meio termina onde a última começa.
        SequenciadorMidi s({track(0, {nota(500, 500, 60), nota(0, 1000, 61), nota(1000, 200, 62)})}, nullptr,
                           relogioParado());
        QList<std::tuple<int, int, bool>> eventos;
        for (const SequenciadorMidi::EventoMidi& e : s.eventos())
            eventos.append({e.tick, e.nota, e.ligar});
        // Each entry is the tick, the index of the note in the track's list and whether it is an
        // On. Events are sorted by tick, so note 1, which starts at 0, comes first. At 1000 the
        // two Offs precede the On, so a key can be struck again at once.
        const QList<std::tuple<int, int, bool>> esperado{{0, 1, true},     {500, 0, true},  {1000, 0, false},
                                                          {1000, 1, false}, {1000, 2, true}, {1200, 2, false}};
        QCOMPARE(eventos, esperado);
        QCOMPARE(s.ultimaPosicao(), -1.0);
        QCOMPARE(s.cursor(), std::size_t(0));
    }

    void retencoesDaExecucaoPorChave()
    {
        // Chave por dispositivo, canal e nota: a mesma nota em outro canal ou aparelho é outra chave.
        SequenciadorMidi s({track(0, {nota(0, 1000, 60)}), track(1, {nota(0, 1000, 60)}, 0, false, 2),
                            track(2, {nota(0, 1000, 60)}, 1), track(3, {nota(0, 1000, 60)})},
                           nullptr, relogioParado());
        QSignalSpy espia(&s, &SequenciadorMidi::notaEnviada);
        s.tocarAte(100, false);
        // Tracks 0 and 3 share device 0, channel 1 and note 60, so that key has two holds. Tracks
        // 1 and 2 differ in channel or device and hold their own keys.
        QCOMPARE(s.retencoes(SequenciadorMidi::chaveRetencao(0, 1, 60)), 2);
        QCOMPARE(s.retencoes(SequenciadorMidi::chaveRetencao(0, 2, 60)), 1);
        QCOMPARE(s.retencoes(SequenciadorMidi::chaveRetencao(1, 1, 60)), 1);
        // These values pin the layout: 128 keys per channel, with device 1 starting at 4096. The
        // highest key of device 0 is 15 * 128 + 127 = 2047, so the two devices cannot collide.
        QCOMPARE(SequenciadorMidi::chaveRetencao(1, 1, 60), std::uint64_t(4096 + 60));
        QCOMPARE(SequenciadorMidi::chaveRetencao(0, 16, 127), std::uint64_t(15 * 128 + 127));
        // Four notes start but only three keys go from silent to sounding; the second hold on the
        // shared key does not signal.
        QCOMPARE(espia.count(), 3);
        QCOMPARE(notas(*dispositivo0), (QList{on(60), on(60, 100, 2)}));
        QCOMPARE(notas(*dispositivo1), QList{on(60)});
    }

    void preEscutaEReproducaoNaMesmaNota()
    {
        // This reference is held for the whole test, so the port has another owner when the
        // sequencer is destroyed and the device must stay open, as the count of closings checks
        // below.
        auto preEscuta = PortaNotasMidi::obter(identidade(0), nullptr);
        QVERIFY(preEscuta->notaLigada(1, 60, 90));
        {
            SequenciadorMidi s({track(0, {nota(1000, 1000, 60)})}, nullptr, relogioParado());
            QSignalSpy espia(&s, &SequenciadorMidi::notaEnviada);
            s.tocarAte(0, false);
            s.tocarAte(1500, false);
            // A porta contou o segundo dono sem mandar nada; o mixer acende mesmo assim.
            QCOMPARE(espia.count(), 1);
            // The port counts owners across its users: one hold from the preview, one from the
            // sequencer. At 2500 the sequencer gives up its own and the first still holds, so no
            // Off is sent.
            QCOMPARE(preEscuta->donos(1, 60), 2);
            s.tocarAte(2500, false);
            QCOMPARE(notas(*dispositivo0), QList{on(60, 90)});
            s.tocarAte(1500, true);   // volta para dentro da nota
            QCOMPARE(preEscuta->donos(1, 60), 2);
        }
        // O sequenciador saiu soltando a sua; a da pré-escuta segue soando.
        QCOMPARE(notas(*dispositivo0), QList{on(60, 90)});
        QCOMPARE(dispositivo0->fechamentos.load(), 0);
        // The preview is now the last owner, and only this release sends the real Off.
        QVERIFY(preEscuta->notaDesligada(1, 60));
        QCOMPARE(notas(*dispositivo0), (QList{on(60, 90), off(60)}));
    }

    void destrutorSoltaAntesDeFecharAPorta()
    {
        {
            SequenciadorMidi s({track(0, {nota(0, 1000, 60)}), track(1, {nota(0, 1000, 61)}, 1)}, nullptr,
                               relogioParado());
            // Position 10 is inside both notes, so each device has one sounding when the block
            // ends and the destructor runs.
            s.tocarAte(10, false);
        }
        // Note Off pelo sequenciador, depois o reset e o fechamento do último dono.
        QCOMPARE(notas(*dispositivo0).mid(0, 2), (QList{on(60), off(60)}));
        QCOMPARE(notas(*dispositivo1).mid(0, 2), (QList{on(61), off(61)}));
        QCOMPARE(dispositivo0->fechamentos.load(), 1);
        QCOMPARE(dispositivo1->fechamentos.load(), 1);
    }

    void portasQueNaoAbrem()
    {
        // Must be set before the sequencer is built, because the ports are opened in its
        // constructor.
        dispositivo1->recusarAbertura = true;
        TrackMidiReproducao ausente = track(2, {nota(0, 1000, 62)});
        ausente.identidade = {7, QStringLiteral("Ausente"), 1};
        ausente.rota = SaidasMidi::idSaida(QStringLiteral("Ausente"), 1);
        SequenciadorMidi s({track(0, {nota(0, 1000, 60)}), track(1, {nota(0, 1000, 61)}, 1), ausente}, nullptr,
                           relogioParado());
        QSignalSpy espia(&s, &SequenciadorMidi::aviso);
        // Enfileirados: ninguém os ouviria durante a montagem.
        QCOMPARE(espia.count(), 0);
        // A track whose port does not open is left out, and the others still play. QTRY_COMPARE
        // then runs the event loop, which delivers the queued warnings in track order.
        QCOMPARE(s.quantidadeTracks(), 1);
        QTRY_COMPARE(espia.count(), 2);
        QCOMPARE(espia.at(0).at(0).toString(), QStringLiteral("Não foi possível abrir a saída MIDI: ")
                                                   + SaidasMidi::idSaida(sintetizador, 1)
                                                   + QStringLiteral(" — Dispositivo ocupado."));
        QCOMPARE(espia.at(1).at(0).toString(), QStringLiteral("Não foi possível abrir a saída MIDI: ")
                                                   + ausente.rota
                                                   + QStringLiteral(" — Dispositivo MIDI 7 não encontrado."));
        s.tocarAte(10, false);
        QCOMPARE(notas(*dispositivo0), QList{on(60)});
    }

    void listaRenumeradaNaoLevaOClipeAOutroAparelho()
    {
        // A Play achou o Sintetizador no número 1; o Teclado saiu e o número 1 agora é o Piano.
        auto piano = ambiente.backend->adicionar(QStringLiteral("Piano"));
        // Removing the first device shifts the rest: Sintetizador becomes 0 and Piano 1. The track
        // still carries number 1 with the name Sintetizador, so the name has to be checked before
        // opening, or the clip would play on the piano.
        ambiente.backend->remover(dispositivo0);
        SequenciadorMidi s({track(0, {nota(0, 1000, 60)}, 1)}, nullptr, relogioParado());
        QSignalSpy espia(&s, &SequenciadorMidi::aviso);
        s.tocarAte(10, false);
        QTRY_COMPARE(espia.count(), 1);
        QVERIFY(espia.at(0).at(0).toString().endsWith(QStringLiteral("— A saída MIDI \"Sintetizador\" não está mais disponível.")));
        QCOMPARE(piano->aberturas.load(), 0);
        QVERIFY(notas(*dispositivo1).isEmpty());
    }

    void aparelhoQueFalhaAvisaUmaVez()
    {
        SequenciadorMidi s({track(0, {nota(1000, 500, 60), nota(2000, 500, 61)}),
                            track(1, {nota(1000, 500, 70), nota(2000, 500, 71)}, 1)},
                           nullptr, relogioParado());
        QSignalSpy espia(&s, &SequenciadorMidi::aviso);
        QSignalSpy espiaNotas(&s, &SequenciadorMidi::notaEnviada);
        s.tocarAte(0, false);
        // Just one send fails, the On of note 60 in the turn at 1200. The device would accept the
        // later ones, so its empty note list shows that the track stays silent after the first
        // failure.
        dispositivo0->falharProximos = 1;
        s.tocarAte(1200, false);
        s.tocarAte(1600, false);
        s.tocarAte(2200, false);
        s.tocarAte(1200, true);
        s.parar();
        QCOMPARE(espia.count(), 1);
        QCOMPARE(espia.at(0).at(0).toString(),
                 QStringLiteral("A saída MIDI foi desconectada ou deixou de responder. Pare e inicie novamente "
                                "para reconectar."));
        // O aparelho que falhou foi resetado pela porta e não recebeu mais notas.
        QVERIFY(notas(*dispositivo0).isEmpty());
        // The other track plays on: On and Off of 70 by 1600, On of 71 at 2200, then the jump back
        // to 1200 releases 71 and chases 70, and parar() releases 70. Those three Ons are the
        // signals counted next; the failed On gives none.
        QCOMPARE(notas(*dispositivo1), (QList{on(70), off(70), on(71), off(71), on(70), off(70)}));
        QCOMPARE(espiaNotas.count(), 3);
        for (const QList<QVariant>& sinal : espiaNotas)
            QCOMPARE(sinal.at(0).toInt(), 1);
    }

    void listaDeSaidasMudaSoCalaQuemPerdeuASaida()
    {
        auto piano = ambiente.backend->adicionar(QStringLiteral("Piano"));
        TrackMidiReproducao noPiano = track(1, {nota(1000, 3000, 70)});
        noPiano.identidade = {2, QStringLiteral("Piano"), 1};
        noPiano.rota = SaidasMidi::idSaida(QStringLiteral("Piano"), 1);
        SequenciadorMidi s({track(0, {nota(1000, 3000, 60)}, 1), noPiano}, nullptr, relogioParado());
        QSignalSpy espia(&s, &SequenciadorMidi::aviso);
        // Hands over the platform's current list, as it would arrive after a change. Adding or
        // removing a fake device does not reach the sequencer in this test until this is called.
        const auto conferir = [&s] { s.conferirSaidas(SaidasMidi::montarLista(PlataformaMidi::saidas())); };
        s.tocarAte(1500, false);

        // Um aparelho a mais e uma renumeração (o Teclado, antes dos dois, sai): nenhuma
        // track perde a saída, e as portas seguem nos mesmos aparelhos.
        ambiente.backend->adicionar(QStringLiteral("Bateria"));
        conferir();
        ambiente.backend->remover(dispositivo0);
        conferir();
        QCOMPARE(espia.count(), 0);
        // Both notes run from 1000 to 4000, so the jump from 1500 to 1200 stays inside them. They
        // are released and struck again, which shows that both ports still reach their devices
        // after the renumbering.
        s.tocarAte(1200, true);
        QCOMPARE(notas(*dispositivo1), (QList{on(60), off(60), on(60)}));
        QCOMPARE(notas(*piano), (QList{on(70), off(70), on(70)}));

        // O Piano sai: só a track dele se cala, com um aviso.
        ambiente.backend->remover(piano);
        conferir();
        QCOMPARE(espia.count(), 1);
        QCOMPARE(espia.at(0).at(0).toString(),
                 QStringLiteral("As portas MIDI mudaram. Pare e inicie novamente para reconectar a saída."));
        QCOMPARE(notas(*piano), (QList{on(70), off(70), on(70), off(70)}));
        // Volta à lista: segue calado até a próxima Play, sem outro aviso.
        auto pianoDeNovo = ambiente.backend->adicionar(QStringLiteral("Piano"));
        conferir();
        s.tocarAte(1300, true);
        s.tocarAte(4500, false);
        QCOMPARE(espia.count(), 1);
        // The jump to 1300 restarts the note once more and 4500 passes its end, giving the third
        // pair. The old piano stays at four messages and the new one is never opened: a returning
        // name does not reconnect the track.
        QCOMPARE(notas(*dispositivo1), (QList{on(60), off(60), on(60), off(60), on(60), off(60)}));
        QCOMPARE(notas(*piano).size(), 4);
        QCOMPARE(pianoDeNovo->aberturas.load(), 0);
        // Parado, uma mudança da lista não avisa.
        s.parar();
        ambiente.backend->remover(dispositivo1);
        conferir();
        QCOMPARE(espia.count(), 1);
    }

    void estimativaEntreTurnos()
    {
        // A nota em 40 pulsos cai em 20,83 ms.
        std::atomic<qint64> ns{0};
        // The clock captures ns by reference, so ns is declared first and outlives the sequencer.
        // Only the test moves this time; the waits below use real time, to let the sequencer wake
        // up and read it.
        SequenciadorMidi s({track(0, {nota(40, 20, 60), nota(100, 20, 61)})}, nullptr, [&ns] { return ns.load(); });
        doisTurnosA120(s, ns);
        QVERIFY(notas(*dispositivo0).isEmpty());
        // Sem turno novo: no relógio de 20 ms ainda não é hora; em 21 ms, é.
        ns = 20'000'000;
        QTest::qWait(15);
        QVERIFY(notas(*dispositivo0).isEmpty());
        ns = 21'000'000;
        QTRY_COMPARE_WITH_TIMEOUT(notas(*dispositivo0), QList{on(60)}, 2000);
        // O Off em 60 pulsos (31,25 ms) também; a nota em 100 pulsos (52 ms) passa do
        // horizonte do último turno e espera o próximo.
        ns = 200'000'000;
        QTRY_COMPARE_WITH_TIMEOUT(notas(*dispositivo0), (QList{on(60), off(60)}), 2000);
        QTest::qWait(40);
        QCOMPARE(notas(*dispositivo0), (QList{on(60), off(60)}));
        // The real turn at 110 sends the note that started at 100. Its Off, at 120, is still
        // ahead, so the list ends with an On.
        s.tocarAte(110.0, false);
        QCOMPARE(notas(*dispositivo0), (QList{on(60), off(60), on(61)}));
    }

    void saltoAgendadoSuspendeAEstimativa()
    {
        std::atomic<qint64> ns{0};
        SequenciadorMidi s({track(0, {nota(40, 20, 60), nota(1000, 500, 61)})}, nullptr, [&ns] { return ns.load(); });
        doisTurnosA120(s, ns);
        s.saltoAgendado();
        // At 30 ms the estimate would be 57.6 pulses, past the note at 40. The silence therefore
        // comes from the scheduled jump and not from the clock being too early.
        ns = 30'000'000;
        QTest::qWait(20);
        QVERIFY(notas(*dispositivo0).isEmpty());
        // O salto ouvido reposiciona e a estimativa volta com a velocidade de antes.
        s.tocarAte(990.0, true);
        // Six ms after the jump to 990 the estimate is 990 + 6 * 1.92 = 1001.52, just past the
        // note at 1000. No second turn was needed to measure the speed again.
        ns = 36'000'000;
        QTRY_COMPARE_WITH_TIMEOUT(notas(*dispositivo0), QList{on(61)}, 2000);
    }

    // In the first row 512 frames plus half of 256 is 640 frames, or 13.33 ms at 48000, cut to
    // whole nanoseconds. A negative latency leaves only the half period, 240 / 48000 = 5 ms. An
    // invalid latency or rate makes the whole result 0, and a huge latency stops at the ceiling.
    void antecipacaoDoCaminhoMidi_data()
    {
        QTest::addColumn<bool>("jack");
        QTest::addColumn<double>("latencia");
        QTest::addColumn<int>("periodo");
        QTest::addColumn<int>("taxa");
        QTest::addColumn<qint64>("esperado");
        // Pelo JACK: a latência de saída do áudio mais meio período.
        QTest::newRow("JACK, 512 quadros de latência, período 256") << true << 512 / 48000.0 << 256 << 48000
                                                                     << qint64(13'333'333);
        QTest::newRow("ALSA: na hora") << false << 512 / 48000.0 << 256 << 48000 << qint64(0);
        QTest::newRow("latência inválida") << true << std::numeric_limits<double>::quiet_NaN() << 256 << 48000
                                           << qint64(0);
        QTest::newRow("taxa inválida") << true << 0.01 << 256 << 0 << qint64(0);
        QTest::newRow("latência negativa conta 0") << true << -1.0 << 480 << 48000 << qint64(5'000'000);
        QTest::newRow("absurda: teto de 200 ms") << true << 30.0 << 256 << 48000 << qint64(200'000'000);
    }
    void antecipacaoDoCaminhoMidi()
    {
        QFETCH(bool, jack);
        QFETCH(double, latencia);
        QFETCH(int, periodo);
        QFETCH(int, taxa);
        QFETCH(qint64, esperado);
        QCOMPARE(SequenciadorMidi::antecipacaoSaida(jack, latencia, periodo, taxa), esperado);
    }

    void notasSaemAntesPelaAntecipacao()
    {
        // 120 BPM e 10 ms de antecipação: a nota em 40 pulsos (ouvida em 20,83 ms) sai
        // já no turno de 16 ms; a de 60 (31,25 ms), em 21,25 ms pela estimativa.
        std::atomic<qint64> ns{0};
        SequenciadorMidi s({track(0, {nota(40, 60, 60), nota(60, 60, 61)})}, nullptr, [&ns] { return ns.load(); });
        s.definirAntecipacao(10'000'000);
        s.tocarAte(0.0, false);
        QVERIFY(notas(*dispositivo0).isEmpty());   // sem velocidade medida, nada adiante
        doisTurnosA120(s, ns);
        QCOMPARE(notas(*dispositivo0), QList{on(60)});
        // 10 ms of lead is 19.2 pulses. The turn at 16 ms reaches 30.72 + 19.2 = 49.92, past 40
        // but short of 60. At 21 ms the reach is 59.52, still short; at 21.3 ms it is 60.1, and
        // the second note goes.
        ns = 21'000'000;
        QTest::qWait(15);
        QCOMPARE(notas(*dispositivo0), QList{on(60)});
        ns = 21'300'000;
        QTRY_COMPARE_WITH_TIMEOUT(notas(*dispositivo0), (QList{on(60), on(61)}), 2000);
        // Com um salto para ser ouvido, nada sai adiantado, nem no turno: o Off de 100
        // pulsos espera a posição ouvida chegar lá.
        s.saltoAgendado();
        // The heard position is 92.16; with the lead it would reach 111.36 and send the Off at 100
        // early. While a jump is pending, an event sent ahead could belong to a stretch that will
        // not be heard.
        ns = 48'000'000;
        s.tocarAte(92.16, false);
        QCOMPARE(notas(*dispositivo0), (QList{on(60), on(61)}));
        ns = 52'000'000;
        s.tocarAte(100.5, false);
        QCOMPARE(notas(*dispositivo0), (QList{on(60), on(61), off(60)}));
    }

    void reunirTracks()
    {
        // Teclado appears twice, so the third entry has the same name with ordinal 2 and an id of
        // its own. Column 0 uses it to check that the right one of two equal names is chosen.
        const QList<DispositivoSaidaMidi> habilitadas = SaidasMidi::montarLista({teclado, sintetizador, teclado});
        const QJsonObject comNotas{{"canal", 10}, {"compassos", 4}, {"notas", QJsonArray{nota(0, 10, 36)}}};
        const QJsonObject semNotas{{"canal", 2}, {"compassos", 4}, {"notas", QJsonArray{}}};
        const QJsonObject invalido{{"canal", 20}, {"compassos", 4}, {"notas", QJsonArray{nota(0, 10, 36)}}};
        // Only columns 0 and 5 have a valid clip with notes and an enabled output. Column 1 has no
        // notes and column 3 has channel 20, so both are skipped without a warning. Columns 2 and
        // 4 have notes but no enabled output, and are reported counting from 1, as tracks 3 and 5.
        const TracksMidiMusica r = reunirTracksMidi(
            {
                {0, QVariant(comNotas), habilitadas.at(2).id, true},
                {1, QVariant(semNotas), habilitadas.at(0).id, false},
                {2, QVariant(comNotas), QStringLiteral("midi:none"), false},
                {3, QVariant(invalido), habilitadas.at(0).id, false},
                {4, QVariant(comNotas), SaidasMidi::idSaida(QStringLiteral("Desligado"), 1), false},
                {5, QVariant(comNotas), habilitadas.at(1).id, false},
            },
            habilitadas);
        QVERIFY(r.temMidi);
        QCOMPARE(r.tracks.size(), 2);
        QCOMPARE(r.tracks.at(0).coluna, 0);
        QCOMPARE(r.tracks.at(0).canal, 10);
        QCOMPARE(r.tracks.at(0).rota, habilitadas.at(2).id);
        QCOMPARE(r.tracks.at(0).identidade, (IdentidadeSaidaMidi{2, teclado, 2}));
        QCOMPARE(r.tracks.at(0).dispositivo(), 2u);
        QCOMPARE(r.tracks.at(0).notas, comNotas.value("notas").toArray());
        QVERIFY(r.tracks.at(0).silenciada);
        QCOMPARE(r.tracks.at(1).coluna, 5);
        QCOMPARE(r.tracks.at(1).identidade, (IdentidadeSaidaMidi{1, sintetizador, 1}));
        QCOMPARE(r.avisos, (QStringList{QStringLiteral("Track MIDI 3: escolha uma saída MIDI habilitada no mixer."),
                                        QStringLiteral("Track MIDI 5: escolha uma saída MIDI habilitada no mixer.")}));
        // Sem notas em nenhuma coluna: nada de MIDI, nem aviso.
        const TracksMidiMusica vazia = reunirTracksMidi({{1, QVariant(semNotas), QStringLiteral("midi:none"), false}},
                                                        habilitadas);
        // temMidi depends on there being notes to play, not on the clip existing. The route here
        // is midi:none, yet without notes there is nothing to warn about.
        QVERIFY(!vazia.temMidi);
        QVERIFY(vazia.avisos.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstSequenciadorMidi)
#include "tst_sequenciador_midi.moc"
