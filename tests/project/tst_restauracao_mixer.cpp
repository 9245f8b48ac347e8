// Mixer de um projeto aberto: canais refeitos pelo grid restaurado, estados salvos
// aplicados, as linhas de diagnóstico na ordem e o retrato um segundo depois, que
// não acontece sem a lista "mixer" nem com o painel já destruído.
#include "FixturesTabela.h"

#include "panels/mixer/AmbienteMixer.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "project/RestauracaoMixer.h"
#include "project/RestauracaoTabela.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTest>

using namespace FixturesTabela;

namespace {

// Debug texts in the order they arrive. init() empties the list before each test, and
// estadosAplicadosComDiagnostico empties it once more to drop what its first restore printed.
QStringList mensagens;
QtMessageHandler tratadorAnterior = nullptr;

// Keeps debug texts for the checks and hands other kinds to the previous handler, so warnings and
// failures are still reported by whoever was listening before.
void capturar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensagem)
{
    if (tipo == QtDebugMsg)
        mensagens.append(mensagem);
    else
        tratadorAnterior(tipo, contexto, mensagem);
}

// Compares prefixes, because a line such as the snapshot carries data after its label.
bool capturou(const QString& inicio)
{
    for (const QString& m : std::as_const(mensagens))
        if (m.startsWith(inicio))
            return true;
    return false;
}

const char* const retrato = "MIXER 1 SEGUNDO DEPOIS:";

} // namespace

class TstRestauracaoMixer : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;
    // Restored once in initTestCase and used by each test as the source of channels; the panel is
    // the part each test builds anew.
    std::unique_ptr<QTableWidget> grid;

private slots:
    void initTestCase()
    {
        QVERIFY(ambiente.preparar());
        AmbienteMixer::configurarSaidas({}, {0});
        ambiente.limparMidi();
        grid = novaTabela(TabelaProjeto::nomeTracks);
        // One row with an audio, a midi and a cue column. The tests expect three channels from it,
        // so the cue column counts as well.
        QVERIFY(restaurarTabelas(grid.get(), objetoJson(R"({"linhas":1,"colunas":3,
            "cabecalhos":["Baixo","Synth","Guia"],"tipos":["audio","midi","cue"],
            "dados":[["/m/baixo.wav",{"midi":{"canal":1,"compassos":8,"notas":[]}},{"cue":"1 Intro"}]]})")));
    }
    void cleanupTestCase() { ambiente.encerrar(); }
    void init()
    {
        mensagens.clear();
        tratadorAnterior = qInstallMessageHandler(capturar);
    }
    // QtTest runs this after a failed check too, so the capture never outlives its test.
    void cleanup() { qInstallMessageHandler(tratadorAnterior); }

    void estadosAplicadosComDiagnostico()
    {
        PainelMixers painel;
        // Uma configuração salva de 2 canais para 3 colunas: o terceiro fica como estava.
        restaurarMixerDoProjeto(&painel, grid.get(), QJsonValue::Undefined);
        // The first restore had no states, so this is the three-channel default. Editing two of
        // its keys keeps the rest in the form the panel itself writes.
        QJsonArray salvo = painel.gravarConfiguracao();
        QCOMPARE(salvo.size(), 3);
        QJsonObject primeiro = salvo.at(0).toObject();
        primeiro["volumeDb"] = -12.0;
        primeiro["mute"] = true;
        salvo = QJsonArray{primeiro, salvo.at(1)};
        mensagens.clear();

        QElapsedTimer relogio;
        // Started before the restore, so the time measured can't be shorter than the wait for the
        // snapshot.
        relogio.start();
        restaurarMixerDoProjeto(&painel, grid.get(), salvo);
        QCOMPARE(painel.quantidadeColunas(), 3);
        // volumeTrack counts tenths of a dB: -12.0 dB reads as -120.
        QCOMPARE(painel.volumeTrack(0), -120);
        QVERIFY(painel.trackMutada(0));

        // The last line reports 2 saved states against 3 channels: the channels already exist when
        // the states are applied.
        const QStringList nossas{"Mixer encontrado no arquivo: true", "Configuracoes salvas: 2",
                                 "Colunas do mixer: 3", "RestaurarConfiguracao chamada: 2 colunas atuais: 3"};
        // Other debug lines may come first; from this point the four must follow one another
        // without a gap.
        const qsizetype inicio = mensagens.indexOf(nossas.first());
        QVERIFY2(inicio >= 0, qPrintable(mensagens.join('\n')));
        QCOMPARE(mensagens.mid(inicio, nossas.size()), nossas);
        QVERIFY(!capturou(retrato));

        // O retrato mostra o mixer de um segundo depois, não o da restauração.
        painel.coluna(2)->definirMute(true);
        QTRY_VERIFY_WITH_TIMEOUT(capturou(retrato), 5000);
        QVERIFY(relogio.elapsed() >= 1000);
        QString esperado;
        // Streams the same label and array through QDebug to get the same formatting. The
        // temporary ends with the statement, and the trailing space it may leave is trimmed.
        QDebug(&esperado) << retrato << painel.gravarConfiguracao();
        QCOMPARE(mensagens.last(), esperado.trimmed());
        QVERIFY(mensagens.last().contains("\"mute\":true"));
    }

    void semListaNadaEImpresso_data()
    {
        QTest::addColumn<QJsonValue>("mixer");
        // Undefined is what a QJsonObject returns for a missing key; the next two rows are present
        // but are not lists.
        QTest::newRow("ausente") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("objeto") << QJsonValue(QJsonObject{{"volumeDb", -12}});
        QTest::newRow("texto") << QJsonValue("mixer");
    }
    void semListaNadaEImpresso()
    {
        QFETCH(QJsonValue, mixer);
        PainelMixers painel;
        restaurarMixerDoProjeto(&painel, grid.get(), mixer);
        // Os canais seguem o grid mesmo sem estados salvos.
        QCOMPARE(painel.quantidadeColunas(), 3);
        // The -12 in the object row must not reach a channel.
        QCOMPARE(painel.volumeTrack(0), 0);
        // 200 ms more than the snapshot's delay, with the event loop running so that a pending
        // timer would fire.
        QTest::qWait(1200);
        QVERIFY(!capturou("Mixer encontrado no arquivo:"));
        QVERIFY(!capturou("Configuracoes salvas:"));
        QVERIFY(!capturou("Colunas do mixer:"));
        QVERIFY(!capturou(retrato));
    }

    void painelDestruidoAntesDoRetrato()
    {
        auto painel = std::make_unique<PainelMixers>();
        // An empty list is still a list: the diagnosis is printed, and the destroyed panel is what
        // holds the snapshot back.
        restaurarMixerDoProjeto(painel.get(), grid.get(), QJsonArray{});
        QVERIFY(capturou("Mixer encontrado no arquivo: true"));
        painel.reset();
        QTest::qWait(1200);
        QVERIFY(!capturou(retrato));
        // A null panel has to be tolerated; there is nothing to compare, the call just has to
        // return.
        restaurarMixerDoProjeto(nullptr, grid.get(), QJsonArray{});
    }
};

// The panel and the table are widgets, so a QApplication is needed.
QTEST_MAIN(TstRestauracaoMixer)
#include "tst_restauracao_mixer.moc"
