// Fila das entradas MIDI: a conferência dos bytes do aparelho, o anel cheio que
// descarta e conta, e o aviso pelo descritor entre duas threads sem se perder.
#include "platform/FilaEntradaMidi.h"

#include <QTest>

#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

// Feeds raw MIDI bytes to FilaEntradaMidi and checks what comes out as packed 32-bit messages.
// Bytes enter through receber, which applies the same acceptance as empacotar, wait in a ring of
// fixed capacity and leave in order through retirar. A pollable descriptor signals the change from
// empty to non-empty, and the consumer clears it with limparAviso before draining. The last case
// puts producer and consumer on separate threads to check that this order loses no wake-up. The
// declaration below lets the byte vectors travel in the test tables.
Q_DECLARE_METATYPE(std::vector<unsigned char>)

namespace {

// Polls without consuming the signal, so asking twice gives the same answer until limparAviso.
// With the default limit of 0 it returns at once; a timeout or a poll error counts as not
// readable.
bool legivel(int descritor, int limiteMs = 0)
{
    pollfd p{descritor, POLLIN, 0};
    return ::poll(&p, 1, limiteMs) > 0 && (p.revents & POLLIN);
}

void mandar(FilaEntradaMidi& fila, std::vector<unsigned char> bytes)
{
    fila.receber(bytes.data(), bytes.size());
}

} // namespace

class TstFilaEntradaMidi : public QObject
{
    Q_OBJECT

private slots:
    void empacotamento_data()
    {
        QTest::addColumn<std::vector<unsigned char>>("bytes");
        QTest::addColumn<bool>("aceita");
        QTest::addColumn<quint32>("empacotada");

        using B = std::vector<unsigned char>;
        // The status goes in the lowest byte and the data bytes above it: 0x90, 60 (0x3C) and 100
        // (0x64) give 0x643C90.
        QTest::newRow("note on") << B{0x90, 60, 100} << true << quint32(0x643C90);
        QTest::newRow("note off no canal 16") << B{0x8F, 60, 0} << true << quint32(0x003C8F);
        QTest::newRow("control change") << B{0xB0, 7, 127} << true << quint32(0x7F07B0);
        QTest::newRow("pitch bend") << B{0xE2, 0, 64} << true << quint32(0x4000E2);
        // Program change and channel pressure carry a single data byte, so the third byte of the
        // packed value stays zero.
        QTest::newRow("program change") << B{0xC0, 5} << true << quint32(0x05C0);
        QTest::newRow("channel pressure") << B{0xD3, 64} << true << quint32(0x40D3);
        QTest::newRow("start") << B{0xFA} << true << quint32(0xFA);
        QTest::newRow("stop") << B{0xFC} << true << quint32(0xFC);
        QTest::newRow("song position") << B{0xF2, 16, 32} << true << quint32(0x2010F2);
        // Tipos que a entrada ignora, mesmo quando o sistema os entrega.
        QTest::newRow("clock") << B{0xF8} << false << quint32(0);
        QTest::newRow("active sensing") << B{0xFE} << false << quint32(0);
        QTest::newRow("time code") << B{0xF1, 0x10} << false << quint32(0);
        QTest::newRow("sysex") << B{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7} << false << quint32(0);
        QTest::newRow("fim de sysex solto") << B{0xF7} << false << quint32(0);
        // Bytes malformados.
        QTest::newRow("vazia") << B{} << false << quint32(0);
        QTest::newRow("note on de 1 byte") << B{0x90} << false << quint32(0);
        QTest::newRow("dado solto") << B{0x40} << false << quint32(0);
        // A message must bring its own status byte; the queue does not reuse the one from an
        // earlier message.
        QTest::newRow("running status") << B{0x40, 127} << false << quint32(0);
        QTest::newRow("5 bytes") << B{0xB0, 7, 16, 32, 48} << false << quint32(0);
        QTest::newRow("control change de 2 bytes") << B{0xB0, 7} << false << quint32(0);
        QTest::newRow("program change de 3 bytes") << B{0xC0, 5, 6} << false << quint32(0);
        QTest::newRow("start com dado") << B{0xFA, 0} << false << quint32(0);
        // Data bytes go up to 0x7F. From 0x80 on, the high bit marks a status byte.
        QTest::newRow("segundo dado >= 0x80") << B{0xB0, 7, 0x80} << false << quint32(0);
        QTest::newRow("primeiro dado >= 0x80") << B{0x90, 0xC0, 64} << false << quint32(0);
        QTest::newRow("status no lugar do dado") << B{0x90, 60, 0x90} << false << quint32(0);
    }
    void empacotamento()
    {
        QFETCH(std::vector<unsigned char>, bytes);
        QFETCH(bool, aceita);
        QFETCH(quint32, empacotada);
        // A nonzero start value, so an accepted message that was never written would show up in
        // the comparison.
        quint32 mensagem = 0xDEADBEEF;
        QCOMPARE(FilaEntradaMidi::empacotar(bytes.data(), bytes.size(), mensagem), aceita);
        if (aceita)
            QCOMPARE(mensagem, empacotada);

        // O que a conferência recusa nunca entra na fila nem acorda o consumidor.
        FilaEntradaMidi fila;
        QVERIFY(fila.valida());
        fila.receber(bytes.data(), bytes.size());
        // The queue is new and empty, so one accepted message must raise the signal and a refused
        // one must not.
        QCOMPARE(legivel(fila.descritor()), aceita);
        quint32 retirada = 0;
        QCOMPARE(fila.retirar(retirada), aceita);
        if (aceita)
            QCOMPARE(retirada, empacotada);
    }

    void anelCheioDescartaEConta()
    {
        FilaEntradaMidi fila;
        // Nothing is removed during the loop, so the last 6 messages find the ring full.
        for (int i = 0; i < int(FilaEntradaMidi::capacidade) + 6; ++i)
            mandar(fila, {0xB0, 1, static_cast<unsigned char>(i & 0x7F)});
        QCOMPARE(fila.descartadas(), quint64(6));
        quint32 mensagem = 0;
        for (int i = 0; i < int(FilaEntradaMidi::capacidade); ++i) {
            QVERIFY(fila.retirar(mensagem));
            // The second data byte sits in bits 16 to 23 with nothing above it, so the shift
            // isolates it. Matching from 0 upward proves that the oldest messages survive and the
            // newest are dropped.
            QCOMPARE(mensagem >> 16, quint32(i & 0x7F));
        }
        QVERIFY(!fila.retirar(mensagem));
        // Com espaço de novo, a fila volta a aceitar.
        mandar(fila, {0xFA});
        QVERIFY(fila.retirar(mensagem));
        QCOMPARE(mensagem, quint32(0xFA));
        // The counter is cumulative: draining the ring does not reset it.
        QCOMPARE(fila.descartadas(), quint64(6));
    }

    void avisoSoQuandoDeixaDeEstarVazia()
    {
        FilaEntradaMidi fila;
        QVERIFY(!legivel(fila.descritor()));
        mandar(fila, {0xFA});
        QVERIFY(legivel(fila.descritor()));
        // Clears the signal while the message is still queued; the two states are independent,
        // which the next step relies on.
        fila.limparAviso();
        QVERIFY(!legivel(fila.descritor()));
        // A fila ainda não foi esvaziada: a segunda mensagem não avisa de novo.
        mandar(fila, {0xFC});
        QVERIFY(!legivel(fila.descritor()));
        quint32 mensagem = 0;
        QVERIFY(fila.retirar(mensagem));
        QVERIFY(fila.retirar(mensagem));
        // This failed removal confirms the queue is empty, the condition for the next message to
        // signal again.
        QVERIFY(!fila.retirar(mensagem));
        mandar(fila, {0xFB});
        QVERIFY(legivel(fila.descritor()));
    }

    // Produtor e consumidor em threads próprias, o consumidor só acordando pelo
    // descritor: um aviso perdido deixaria mensagens na fila sem ninguém acordar.
    void nenhumAvisoSePerdeEntreThreads()
    {
        FilaEntradaMidi fila;
        constexpr int total = 200000;
        std::atomic<bool> parar{false};
        std::thread produtor([&] {
            for (int i = 0; i < total && !parar.load(); ++i) {
                const unsigned char bytes[3] = {0xB0, static_cast<unsigned char>(i & 0x7F),
                                                static_cast<unsigned char>((i >> 7) & 0x7F)};
                // Anel cheio: descartada e contada; repete a mesma depois de ceder a vez.
                for (;;) {
                    // This thread is the sole producer, so a counter that did not move across
                    // receber means this very message was stored.
                    const quint64 antes = fila.descartadas();
                    fila.receber(bytes, 3);
                    // Testing parar here as well lets the producer leave when the ring is full and
                    // the consumer has already given up; otherwise the join would hang.
                    if (fila.descartadas() == antes || parar.load())
                        break;
                    std::this_thread::yield();
                }
            }
        });
        int recebidas = 0;
        bool emOrdem = true;
        bool acordou = true;
        while (recebidas < total) {
            if (!legivel(fila.descritor(), 5000)) {
                // Leaves the loop instead of failing on the spot: returning from the test with the
                // thread still joinable would end the process.
                acordou = false;
                break;
            }
            // The signal must be cleared before draining. Cleared afterwards, it could erase the
            // notice of a message that arrived after the last failed retirar, and the consumer
            // would sleep with work queued.
            fila.limparAviso();
            quint32 mensagem = 0;
            while (fila.retirar(mensagem)) {
                // Rebuilds 14 bits from two 7-bit data bytes. For i = 300 the producer sends 44
                // and 2, and 44 | 2 << 7 is 300 again.
                const int indice = int((mensagem >> 8) & 0x7F) | int((mensagem >> 16) & 0x7F) << 7;
                // The index wraps at 16384, so the count is masked the same way: message 16384
                // carries 0. A lost, repeated or swapped message breaks the sequence.
                emOrdem = emOrdem && indice == (recebidas & 0x3FFF);
                ++recebidas;
            }
        }
        parar.store(true);
        // The join comes before the checks, which return on failure, and makes the final counter
        // value stable.
        produtor.join();
        QVERIFY2(acordou, qPrintable(QStringLiteral("consumidor sem aviso com %1 recebidas").arg(recebidas)));
        QCOMPARE(recebidas, total);
        QVERIFY(emOrdem);
        qInfo("%d mensagens, %llu descartadas por anel cheio e repetidas", total,
              static_cast<unsigned long long>(fila.descartadas()));
    }
};

QTEST_GUILESS_MAIN(TstFilaEntradaMidi)
#include "tst_fila_entrada_midi.moc"
