// Formato do clipe MIDI: validação pelos limites, normalização e textos da célula.
#include "midi/ClipeMidi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QVariant>

#include <limits>

namespace {

// A parse error in the literal yields a null document and so an empty object, not a failure;
// validacao checks for that before it trusts a result.
QJsonObject clipe(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Notes lie end to end, 10 ticks apiece, so the clip ends at tick quantidade * 10. That end must
// stay within the 100000000 limit tested below, or the count test would fail for the wrong reason.
QJsonObject comNotas(int quantidade)
{
    QJsonArray notas;
    for (int i = 0; i < quantidade; ++i)
        notas.append(QJsonObject{{"inicio", i * 10}, {"duracao", 10}, {"nota", 60}, {"velocidade", 100}});
    return QJsonObject{{"canal", 1}, {"compassos", 8}, {"notas", notas}};
}

} // namespace

class TstClipeMidi : public QObject
{
    Q_OBJECT
private slots:
    void validacao_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valido");
        const QByteArray nota = R"({"inicio": 0, "duracao": 960, "nota": 60, "velocidade": 100})";
        // Wraps a note in an otherwise valid clip, so a refusal can come from the note alone.
        auto com = [](const QByteArray& n) { return R"({"canal": 1, "compassos": 8, "notas": [)" + n + "]}"; };
        QTest::newRow("padrão") << QByteArray(R"({"canal": 1, "compassos": 8, "notas": []})") << true;
        QTest::newRow("limites altos") << QByteArray(R"({"canal": 16, "compassos": 256, "notas": []})") << true;
        QTest::newRow("canal 0") << QByteArray(R"({"canal": 0, "compassos": 8, "notas": []})") << false;
        QTest::newRow("canal 17") << QByteArray(R"({"canal": 17, "compassos": 8, "notas": []})") << false;
        QTest::newRow("compassos 0") << QByteArray(R"({"canal": 1, "compassos": 0, "notas": []})") << false;
        QTest::newRow("compassos 257") << QByteArray(R"({"canal": 1, "compassos": 257, "notas": []})") << false;
        // JSON does not separate integers from reals: 1.0 counts as the whole number 1, while 1.5
        // and the text "1" in the next rows are refused.
        QTest::newRow("canal 1.0") << QByteArray(R"({"canal": 1.0, "compassos": 8, "notas": []})") << true;
        QTest::newRow("canal 1.5") << QByteArray(R"({"canal": 1.5, "compassos": 8, "notas": []})") << false;
        QTest::newRow("canal texto") << QByteArray(R"({"canal": "1", "compassos": 8, "notas": []})") << false;
        QTest::newRow("sem canal") << QByteArray(R"({"compassos": 8, "notas": []})") << false;
        QTest::newRow("notas não é lista") << QByteArray(R"({"canal": 1, "compassos": 8, "notas": {}})") << false;
        QTest::newRow("chaves extras") << QByteArray(R"({"canal": 1, "compassos": 8, "notas": [], "x": 1})") << true;
        QTest::newRow("uma nota") << com(nota) << true;
        QTest::newRow("nota não é objeto") << com("60") << false;
        QTest::newRow("velocidade 0") << com(R"({"inicio": 0, "duracao": 1, "nota": 60, "velocidade": 0})") << false;
        QTest::newRow("velocidade 127") << com(R"({"inicio": 0, "duracao": 1, "nota": 60, "velocidade": 127})") << true;
        QTest::newRow("nota 128") << com(R"({"inicio": 0, "duracao": 1, "nota": 128, "velocidade": 1})") << false;
        QTest::newRow("nota -1") << com(R"({"inicio": 0, "duracao": 1, "nota": -1, "velocidade": 1})") << false;
        QTest::newRow("duração 0") << com(R"({"inicio": 0, "duracao": 0, "nota": 60, "velocidade": 1})") << false;
        QTest::newRow("início negativo") << com(R"({"inicio": -1, "duracao": 1, "nota": 60, "velocidade": 1})") << false;
        // The limit applies to the end of the note and is inclusive: 99999000 + 1000 = 100000000
        // passes, and the next row, one tick later, ends at 100000001 and fails.
        QTest::newRow("termina no limite")
            << com(R"({"inicio": 99999000, "duracao": 1000, "nota": 60, "velocidade": 1})") << true;
        QTest::newRow("termina um tick depois")
            << com(R"({"inicio": 99999001, "duracao": 1000, "nota": 60, "velocidade": 1})") << false;
        // The sum is 200000000, twice the end limit, so a large start cannot be paired with a
        // large duration.
        QTest::newRow("início e duração no máximo")
            << com(R"({"inicio": 100000000, "duracao": 100000000, "nota": 60, "velocidade": 1})") << false;
        QTest::newRow("nota sem velocidade") << com(R"({"inicio": 0, "duracao": 1, "nota": 60})") << false;
        // The bar count does not bound the notes: a start at tick 5000000 is accepted in a clip of
        // 8 bars.
        QTest::newRow("depois do último compasso")
            << com(R"({"inicio": 5000000, "duracao": 960, "nota": 60, "velocidade": 1})") << true;
    }
    void validacao()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valido);
        const QJsonObject objeto = clipe(json);
        // An empty object would be refused too, so a typing error in a literal would let a "false"
        // row pass without testing its limit.
        QVERIFY(!objeto.isEmpty());
        QCOMPARE(validarClipeMidi(objeto), valido);
    }

    void quantidadeDeNotas()
    {
        // The maximum itself is accepted; one note more refuses the clip instead of cutting the
        // list.
        QVERIFY(validarClipeMidi(comNotas(ClipeMidi::notasMaximo)));
        QVERIFY(!validarClipeMidi(comNotas(ClipeMidi::notasMaximo + 1)));
    }

    void inteiroNaoFinito()
    {
        QVERIFY(!inteiroJsonNoIntervalo(QJsonValue(std::numeric_limits<double>::infinity()), 0, 10));
        // NaN compares false with both bounds, so a check written as "below minimum or above
        // maximum" would let it through.
        QVERIFY(!inteiroJsonNoIntervalo(QJsonValue(std::numeric_limits<double>::quiet_NaN()), 0, 10));
        // A null value converts to 0, which lies inside 0 to 10; it must be refused by its type,
        // not by its number.
        QVERIFY(!inteiroJsonNoIntervalo(QJsonValue(), 0, 10));
        QVERIFY(inteiroJsonNoIntervalo(QJsonValue(10.0), 0, 10));
    }

    void normalizacao()
    {
        const QJsonObject padrao{{"canal", 1}, {"compassos", 8}, {"notas", QJsonArray()}};
        QCOMPARE(ClipeMidi::padrao(), padrao);

        // Válido, com chaves extras: volta intacto.
        QJsonObject valido = comNotas(2);
        // The unknown key must survive, which shows that a valid clip is returned as it came and
        // not rebuilt from the known fields.
        valido.insert("autor", "x");
        QCOMPARE(normalizarClipeMidi(QVariant::fromValue(valido)), valido);

        // Uma nota com velocidade 0 invalida o clipe inteiro.
        QJsonObject invalido = comNotas(3);
        // Qt's JSON containers return copies, so the changed note has to be put back into the
        // array and the array back into the clip.
        QJsonArray notas = invalido.value("notas").toArray();
        QJsonObject segunda = notas.at(1).toObject();
        segunda.insert("velocidade", 0);
        notas.replace(1, segunda);
        invalido.insert("notas", notas);
        QCOMPARE(normalizarClipeMidi(QVariant::fromValue(invalido)), padrao);

        QCOMPARE(normalizarClipeMidi(QVariant()), padrao);
        // The text is well-formed JSON but lacks compassos and notas, so the default is the right
        // answer whether or not the text gets parsed.
        QCOMPARE(normalizarClipeMidi(QVariant(QStringLiteral("{\"canal\": 1}"))), padrao);
        QCOMPARE(normalizarClipeMidi(QVariant(42)), padrao);
    }

    void textosDaCelula()
    {
        // A clip with no notes shows nothing in the cell. The edited tip below puts channel and
        // bars after this text, which is why the default clip's tip starts with the separator.
        QCOMPARE(textoCelulaClipeMidi(ClipeMidi::padrao()), QString());
        QJsonObject c = comNotas(3);
        c.insert("canal", 10);
        c.insert("compassos", 16);
        QCOMPARE(textoCelulaClipeMidi(c), QStringLiteral("MIDI · 3 notas"));
        QCOMPARE(dicaClipeMidiEditado(c), QStringLiteral("MIDI · 3 notas · Canal MIDI 10 · 16 compassos"));
        QCOMPARE(dicaClipeMidiEditado(ClipeMidi::padrao()), QStringLiteral(" · Canal MIDI 1 · 8 compassos"));
        QCOMPARE(dicaClipeMidiRestaurado(c), QStringLiteral("Clipe MIDI · Canal 10"));
        // With no canal key the tip falls back to channel 1.
        QCOMPARE(dicaClipeMidiRestaurado(QJsonObject()), QStringLiteral("Clipe MIDI · Canal 1"));
    }
};

// No widgets are created here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TstClipeMidi)
#include "tst_clipe_midi.moc"
