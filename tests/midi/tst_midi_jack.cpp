// A coisa real: RtMidi sobre o servidor JACK de teste (back end dummy). O teste
// tem seu próprio cliente JACK com uma entrada MIDI e confere a lista, os bytes
// das notas e o clock de 120 BPM.
#include "midi/ClienteJackMidi.h"
#include "midi/PortaNotasMidi.h"
#include "midi/RelogioMidi.h"
#include "midi/SaidasMidi.h"
#include "platform/PlataformaMidi.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using Mensagem = std::vector<unsigned char>;

class TstMidiJack : public QObject
{
    Q_OBJECT

    QTemporaryDir pasta;
    std::unique_ptr<ClienteJackMidi> teste;
    std::unique_ptr<ClienteJackMidi> nossoImitado;   // como uma entrada aberta pelo próprio programa

    static QSettings configuracao() { return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")); }

    IdentidadeSaidaMidi identidadeDoTeste()
    {
        const QString nome = QString::fromStdString(teste->portaEntrada());
        for (const DispositivoSaidaMidi& d : SaidasMidi::montarLista(PlataformaMidi::saidas()))
            if (d.nomeSistema == nome)
                return d.identidade();
        return {};
    }

    std::vector<Mensagem> recebidas(int desde = 0)
    {
        std::vector<Mensagem> m;
        for (int i = desde; i < teste->quantidade(); ++i)
            m.emplace_back(teste->evento(i).bytes, teste->evento(i).bytes + teste->evento(i).tamanho);
        return m;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
        teste = std::make_unique<ClienteJackMidi>();
        QVERIFY2(teste->abrir("tst_midi_jack", true, true), "sem servidor JACK: rode sob scripts/com-jack.sh");
        nossoImitado = std::make_unique<ClienteJackMidi>();
        QVERIFY(nossoImitado->abrir(PlataformaMidi::nomeCliente().toUtf8().constData(), true, false));
        configuracao().setValue(QStringLiteral("MIDI/sistema"), QStringLiteral("jack"));
    }
    void cleanupTestCase()
    {
        PlataformaMidi::definirBackend(nullptr);
    }

    void escolhaDoSistema()
    {
        configuracao().setValue(QStringLiteral("MIDI/sistema"), QStringLiteral("alsa"));
        QCOMPARE(PlataformaMidi::sistemaEscolhido(), QStringLiteral("alsa"));
        configuracao().remove(QStringLiteral("MIDI/sistema"));
        QCOMPARE(PlataformaMidi::sistemaEscolhido(), QFileInfo::exists(QStringLiteral("/dev/snd/seq"))
                                                         ? QStringLiteral("alsa")
                                                         : QStringLiteral("jack"));
        configuracao().setValue(QStringLiteral("MIDI/sistema"), QStringLiteral("jack"));
        QCOMPARE(PlataformaMidi::sistemaEscolhido(), QStringLiteral("jack"));
    }

    void listaMostraOTesteENenhumaNossa()
    {
        // Uma saída nossa aberta, para que exista uma porta de saída do programa.
        auto porta = PortaNotasMidi::obter(identidadeDoTeste(), nullptr);
        QVERIFY(porta);
        const QStringList saidas = PlataformaMidi::saidas();
        const QStringList entradas = PlataformaMidi::entradas();
        qInfo("saídas: %s; entradas: %s", qPrintable(saidas.join(", ")), qPrintable(entradas.join(", ")));
        QVERIFY2(saidas.contains(QString::fromStdString(teste->portaEntrada())), qPrintable(saidas.join(", ")));
        QVERIFY2(entradas.contains(QString::fromStdString(teste->portaSaida())), qPrintable(entradas.join(", ")));
        for (const QString& nome : saidas + entradas)
            QVERIFY2(!nome.startsWith(PlataformaMidi::nomeCliente()), qPrintable(nome));
        // A própria imitação tem uma entrada MIDI: ela seria uma saída se não fosse filtrada.
        QVERIFY(!nossoImitado->portaEntrada().empty());
    }

    void notasChegamByteAByte()
    {
        QString erro;
        auto porta = PortaNotasMidi::obter(identidadeDoTeste(), &erro);
        QVERIFY2(porta, qPrintable(erro));
        QVERIFY(teste->esperarLigacao());
        const int inicio = teste->quantidade();
        QVERIFY(porta->notaLigada(1, 60, 100));
        QVERIFY(porta->notaLigada(10, 36, 127));
        QVERIFY(porta->notaLigada(1, 60, 90));   // segundo dono: nada sai
        QVERIFY(porta->notaDesligada(1, 60));    // ainda há dono: nada sai
        QVERIFY(porta->notaDesligada(1, 60));
        QVERIFY(porta->notaDesligada(10, 36));
        QVERIFY(porta->enviarClock());
        const std::vector<Mensagem> esperado{{0x90, 60, 100}, {0x99, 36, 127}, {0x80, 60, 0}, {0x89, 36, 0}, {0xF8}};
        QTRY_VERIFY_WITH_TIMEOUT(teste->quantidade() - inicio >= int(esperado.size()), 10000);
        QCOMPARE(recebidas(inicio), esperado);

        // Soltar o último dono reseta: sustain e all-notes-off nos 16 canais.
        QVERIFY(porta->notaLigada(5, 72, 64));
        const int antesDoReset = teste->quantidade();
        porta.reset();
        QTRY_VERIFY_WITH_TIMEOUT(teste->quantidade() - antesDoReset >= 1 + 32, 10000);
        std::vector<Mensagem> reset{{0x84, 72, 0}};
        for (unsigned char c = 0; c < 16; ++c) {
            reset.push_back({static_cast<unsigned char>(0xB0 | c), 64, 0});
            reset.push_back({static_cast<unsigned char>(0xB0 | c), 123, 0});
        }
        const std::vector<Mensagem> chegou = recebidas(antesDoReset);
        QCOMPARE(std::vector<Mensagem>(chegou.end() - 33, chegou.end()), reset);
    }

    // Nem o JACK nem o ALSA acusam o envio a uma porta que sumiu: a varredura
    // marca a conexão, e a porta se comporta como com um aparelho desligado.
    void destinoQueSomeFalhaAPorta()
    {
        auto temporario = std::make_unique<ClienteJackMidi>();
        QVERIFY(temporario->abrir("tst_midi_jack_temporario", true, false));
        const QString nome = QString::fromStdString(temporario->portaEntrada());
        IdentidadeSaidaMidi identidade;
        for (const DispositivoSaidaMidi& d : SaidasMidi::montarLista(PlataformaMidi::saidas()))
            if (d.nomeSistema == nome)
                identidade = d.identidade();
        QString erro;
        auto porta = PortaNotasMidi::obter(identidade, &erro);
        QVERIFY2(porta, qPrintable(erro));
        QVERIFY(temporario->esperarLigacao());
        QVERIFY(porta->notaLigada(1, 60, 100));
        QTRY_COMPARE_WITH_TIMEOUT(temporario->quantidade(), 1, 10000);

        temporario.reset();
        QVERIFY(porta->enviarClock());   // ainda ninguém varreu a lista
        QTRY_VERIFY_WITH_TIMEOUT(!PlataformaMidi::saidas().contains(nome), 10000);
        QVERIFY(!porta->enviarClock());
        QVERIFY(!porta->falhou());       // o clock falho não trava a porta
        QVERIFY(!porta->notaDesligada(1, 60));
        QVERIFY(porta->falhou());
        QCOMPARE(porta->donos(1, 60), 0);
    }

    void clockDe120BpmPor3Segundos()
    {
        const IdentidadeSaidaMidi identidade = identidadeDoTeste();
        QVERIFY(!identidade.nome.isEmpty());
        RelogioMidi relogio;
        relogio.definirAndamento(120.0);
        const int antes = teste->quantidade();
        relogio.definirSaidas({identidade});
        QTRY_VERIFY_WITH_TIMEOUT(teste->quantidade() > antes, 10000);
        QTest::qWait(3300);
        relogio.definirSaidas({});

        // Conta pelos quadros JACK de chegada, numa janela de exatamente 3 s.
        const ClienteJackMidi::Evento& primeiro = teste->evento(antes);
        QCOMPARE(primeiro.bytes[0], (unsigned char)0xF8);
        const jack_nframes_t janela = 3 * teste->taxa();
        int clocks = 0;
        int outros = 0;
        for (int i = antes; i < teste->quantidade(); ++i) {
            const auto& e = teste->evento(i);
            if (e.quadro - primeiro.quadro >= janela)
                continue;
            (e.tamanho == 1 && e.bytes[0] == 0xF8) ? ++clocks : ++outros;
        }
        qInfo("clock a 120 BPM: %d bytes em 3 s (período JACK %u quadros)", clocks, teste->periodo());
        QVERIFY2(clocks >= 142 && clocks <= 146, qPrintable(QString::number(clocks)));
        QCOMPARE(outros, 0);   // nenhum Start, Stop ou Continue
    }
};

QTEST_GUILESS_MAIN(TstMidiJack)
#include "tst_midi_jack.moc"
