// As contas do Play e dos saltos em tabelas: duração do compasso, BPM e fator de
// andamento da execução, quadro inicial a partir do compasso inicial, compasso pedido
// limitado, pulso da linha tocando e o passo de compassos e tempos.
#include <QtTest>

#include <cmath>
#include <limits>

#include "playback/PosicaoMusica.h"

// Checks the timing arithmetic of PosicaoMusica.h through Qt Test tables. For each check, a slot
// ending in _data declares typed columns and fills rows, and the slot of the same name without the
// suffix is run once per row, fetches the columns and compares one result with the expected one.
// The class has no fields, so rows and tests do not depend on each other or on order. Failures are
// reported under the row's label.
class TstPosicaoMusica : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the table by name: the _data suffix must be added to the exact name of the
    // test slot, so rename both together.
    void duracaoDoCompasso_data();
    void duracaoDoCompasso();
    void bpmDaExecucao_data();
    void bpmDaExecucao();
    void fatorDeAndamento_data();
    void fatorDeAndamento();
    void quadroInicial_data();
    void quadroInicial();
    void compassoPedido_data();
    void compassoPedido();
    void pulsoDaLinha_data();
    void pulsoDaLinha();
    void passoDeTempos_data();
    void passoDeTempos();
};

void TstPosicaoMusica::duracaoDoCompasso_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<double>("segundos");
    // BPM counts quarter notes, so a bar lasts numerator * 4 / denominator * 60 / BPM: here 4 *
    // 0.5 s = 2 s, and 6/8 below is 3 quarters, or 1.5 s.
    QTest::newRow("4/4 a 120") << 120.0 << "4/4" << 2.0;
    QTest::newRow("6/8 a 120: semínimas") << 120.0 << "6/8" << 1.5;
    QTest::newRow("3/4 a 90") << 90.0 << "3/4" << 2.0;
    QTest::newRow("7/8 a 60") << 60.0 << "7/8" << 3.5;
    QTest::newRow("32/32") << 60.0 << "32/32" << 4.0;
    // From here an unusable signature falls back to four quarter notes, 2 s at 120. Taken
    // literally, 5/6 would give about 1.67 s, so the fallback is visible in the result.
    QTest::newRow("denominador não potência de dois") << 120.0 << "5/6" << 2.0;
    QTest::newRow("numerador acima de 32") << 120.0 << "33/4" << 2.0;
    QTest::newRow("sem denominador") << 120.0 << "3" << 2.0;
    QTest::newRow("partes vazias") << 120.0 << "/" << 2.0;
    QTest::newRow("letras") << 120.0 << "a/b" << 2.0;
    QTest::newRow("texto vazio") << 120.0 << "" << 2.0;
    // 1.5 s is the length of 3/4; the 4/4 fallback would give 2 s, so this row proves the extra
    // part is ignored rather than rejected.
    QTest::newRow("três partes: só as duas primeiras contam") << 120.0 << "3/4/9" << 1.5;
    QTest::newRow("BPM 0 vale 120") << 0.0 << "4/4" << 2.0;
    QTest::newRow("BPM negativo vale 120") << -60.0 << "4/4" << 2.0;
    QTest::newRow("BPM infinito vale 120") << std::numeric_limits<double>::infinity() << "4/4" << 2.0;
    QTest::newRow("BPM NaN vale 120") << std::numeric_limits<double>::quiet_NaN() << "2/2" << 2.0;
}

void TstPosicaoMusica::duracaoDoCompasso()
{
    QFETCH(double, bpm);
    QFETCH(QString, compasso);
    QFETCH(double, segundos);
    QCOMPARE(segundosPorCompasso(bpm, compasso), segundos);
}

void TstPosicaoMusica::bpmDaExecucao_data()
{
    QTest::addColumn<QString>("celula");
    QTest::addColumn<double>("barra");
    QTest::addColumn<double>("bpm");
    QTest::newRow("vírgula decimal") << "120,5" << 90.0 << 120.5;
    QTest::newRow("ponto decimal") << "98.25" << 90.0 << 98.25;
    // A filled but unusable cell gives 120, not the bar's 90; only an empty or blank cell takes
    // the bar's value.
    QTest::newRow("letras") << "rápido" << 90.0 << 120.0;
    QTest::newRow("zero") << "0" << 90.0 << 120.0;
    QTest::newRow("acima de 1000") << "1000,5" << 90.0 << 120.0;
    QTest::newRow("1000 exato") << "1000" << 90.0 << 1000.0;
    QTest::newRow("vazia: o da barra") << "" << 90.0 << 90.0;
    QTest::newRow("só espaços: o da barra") << "   " << 90.0 << 90.0;
    QTest::newRow("vazia com barra inválida") << "" << 0.0 << 120.0;
}

void TstPosicaoMusica::bpmDaExecucao()
{
    QFETCH(QString, celula);
    QFETCH(double, barra);
    QFETCH(double, bpm);
    // The :: is required: inside the class the slot of the same name hides the free function.
    QCOMPARE(::bpmDaExecucao(celula, barra), bpm);
}

void TstPosicaoMusica::fatorDeAndamento_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<double>("original");
    QTest::addColumn<bool>("aceito");
    QTest::addColumn<double>("fator");
    QTest::newRow("sem original") << 300.0 << 0.0 << true << 1.0;
    QTest::newRow("original negativo") << 300.0 << -10.0 << true << 1.0;
    QTest::newRow("original NaN") << 300.0 << std::numeric_limits<double>::quiet_NaN() << true << 1.0;
    // The factor is BPM / original, and both limits are inclusive: 480 / 120 = 4 passes, while 481
    // / 120, about 4.008, is refused.
    QTest::newRow("4 exato") << 480.0 << 120.0 << true << 4.0;
    QTest::newRow("0,25 exato") << 30.0 << 120.0 << true << 0.25;
    QTest::newRow("acima de 4") << 481.0 << 120.0 << false << 0.0;
    QTest::newRow("abaixo de 0,25") << 29.9 << 120.0 << false << 0.0;
    QTest::newRow("0,9") << 108.0 << 120.0 << true << 0.9;
}

void TstPosicaoMusica::fatorDeAndamento()
{
    QFETCH(double, bpm);
    QFETCH(double, original);
    QFETCH(bool, aceito);
    QFETCH(double, fator);
    const std::optional<double> resultado = fatorAndamentoDe(bpm, original);
    // QCOMPARE returns from the slot on a mismatch, so an empty optional is never dereferenced
    // below when a value was expected. In refused rows the 0.0 in the factor column is not
    // compared.
    QCOMPARE(resultado.has_value(), aceito);
    if (aceito)
        QCOMPARE(*resultado, fator);
}

void TstPosicaoMusica::quadroInicial_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<qulonglong>("indiceCompasso");
    QTest::addColumn<double>("tempo");
    QTest::addColumn<int>("taxa");
    QTest::addColumn<qint64>("quadro");
    // The bar index is zero-based: 2 bars * 2 s * 48000 = 192000. The explicit qulonglong and
    // qint64 are needed because Qt Test demands that each value have exactly its column's type.
    QTest::newRow("compasso 3 a 120 em 4/4") << 120.0 << "4/4" << qulonglong(2) << 0.0 << 48000 << qint64(192000);
    QTest::newRow("início") << 120.0 << "4/4" << qulonglong(0) << 0.0 << 48000 << qint64(0);
    QTest::newRow("tempo 2 do compasso 2") << 120.0 << "4/4" << qulonglong(1) << 2.0 << 48000 << qint64(144000);
    // The beat follows the denominator: one bar of 1.5 s plus 3 eighths of 0.25 s is 2.25 s, or
    // 108000 frames.
    QTest::newRow("6/8: tempo é colcheia") << 120.0 << "6/8" << qulonglong(1) << 3.0 << 48000 << qint64(108000);
    QTest::newRow("44100 arredondado")
        << 97.0 << "4/4" << qulonglong(1) << 0.0 << 44100 << qint64(109113); // 109113,4...
    // With n = 1 the whole 2 s bar is a single beat, so beat 0.5 adds 1 s: 3 s * 48000 = 144000.
    QTest::newRow("compasso ilegível: 4 semínimas, n = 1")
        << 120.0 << "x" << qulonglong(1) << 0.5 << 48000 << qint64(144000);
    QTest::newRow("último compasso a 1 BPM não passa de 64 bits")
        << 1.0 << "32/1" << qulonglong(999998) << 0.0 << 192000 << qint64(1474557050880000LL);
    // The product is far beyond qint64, and converting such a double directly is undefined
    // behaviour in C++, so the result must be capped first.
    QTest::newRow("BPM minúsculo satura") << 1e-300 << "4/4" << qulonglong(999998) << 0.0 << 48000
                                           << std::numeric_limits<qint64>::max();
}

void TstPosicaoMusica::quadroInicial()
{
    QFETCH(double, bpm);
    QFETCH(QString, compasso);
    QFETCH(qulonglong, indiceCompasso);
    QFETCH(double, tempo);
    QFETCH(int, taxa);
    QFETCH(qint64, quadro);
    QCOMPARE(quadroDeSegundos(segundosNaMusica(bpm, compasso, {indiceCompasso, tempo}), taxa), quadro);
}

void TstPosicaoMusica::compassoPedido_data()
{
    QTest::addColumn<qulonglong>("pedido");
    QTest::addColumn<qulonglong>("indice");
    // Requests count from 1 and indices from 0. Subtracting 1 from an unsigned 0 would wrap to the
    // largest value and land on the last bar, 999998, instead of the first.
    QTest::newRow("0 não dá a volta") << qulonglong(0) << qulonglong(0);
    QTest::newRow("1") << qulonglong(1) << qulonglong(0);
    QTest::newRow("8") << qulonglong(8) << qulonglong(7);
    QTest::newRow("999999") << qulonglong(999999) << qulonglong(999998);
    QTest::newRow("1000000") << qulonglong(1000000) << qulonglong(999998);
    QTest::newRow("o maior sem sinal") << std::numeric_limits<qulonglong>::max() << qulonglong(999998);
}

void TstPosicaoMusica::compassoPedido()
{
    QFETCH(qulonglong, pedido);
    QFETCH(qulonglong, indice);
    QCOMPARE(indiceCompassoPedido(pedido), indice);
}

void TstPosicaoMusica::pulsoDaLinha_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<int>("ms");
    // The pulse is three quarters of a beat: 500 ms * 0.75 = 375.
    QTest::newRow("120 em 4/4") << 120.0 << "4/4" << 375;
    QTest::newRow("120 em 6/8: colcheia") << 120.0 << "6/8" << 188; // 187,5 para longe do zero
    QTest::newRow("BPM 0 conta como 1") << 0.0 << "4/4" << 45000;
    // A missing denominator counts as 1, so the beat is a whole note: 4000 ms at 60 BPM, times
    // 0.75, is 3000.
    QTest::newRow("sem unidade conta como 1") << 60.0 << "4" << 3000;
}

void TstPosicaoMusica::pulsoDaLinha()
{
    QFETCH(double, bpm);
    QFETCH(QString, compasso);
    QFETCH(int, ms);
    QCOMPARE(duracaoPulsoMs(bpm, compasso), ms);
}

void TstPosicaoMusica::passoDeTempos_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<int>("deslocamento");
    QTest::addColumn<bool>("tocando");
    QTest::addColumn<int>("passos");
    QTest::addColumn<bool>("emCompassos");
    QTest::addColumn<int>("n");
    QTest::addColumn<qulonglong>("compasso");
    QTest::addColumn<double>("tempo");
    // 3700 ms a 120 em 4/4 são 7,4 tempos; o salto vale na próxima batida (8).
    QTest::newRow("um tempo adiante tocando") << 7.4 << 1 << true << 1 << false << 4 << qulonglong(2) << 1.0;
    // The jump starts from beat 8 and adds one bar of 4, giving 12: bar 3, beat 0.
    QTest::newRow("um compasso adiante mantendo o tempo")
        << 7.4 << 1 << true << 1 << true << 4 << qulonglong(3) << 0.0;
    QTest::newRow("pendente conta do alvo") << 9.0 << 0 << true << 1 << false << 4 << qulonglong(2) << 2.0;
    QTest::newRow("tempo atrás no início fica em 0") << 0.0 << 0 << false << -1 << false << 4 << qulonglong(0) << 0.0;
    // The start is beat 1, and 1 - 4 = -3 is limited to 0 as a total, so the beat within the bar
    // is not kept here.
    QTest::newRow("compasso atrás no início tocando") << 0.2 << 1 << true << -1 << true << 4 << qulonglong(0) << 0.0;
    // When stopped, the offset of 1 is not applied and the base is not rounded: 5.5 + 1 = 6.5,
    // which is bar 1, beat 2.5.
    QTest::newRow("parado mantém a fração") << 5.5 << 1 << false << 1 << false << 4 << qulonglong(1) << 2.5;
    QTest::newRow("6/8 conta colcheias") << 5.0 << 0 << false << 2 << false << 6 << qulonglong(1) << 1.0;
    // The base must count as 8 despite floating-point error: 8 + 1 = 9 is bar 2, beat 1. Plain
    // truncation to 7 would end one beat early.
    QTest::newRow("quase inteiro não perde a batida") << 7.9999999999 << 1 << true << 0 << false << 4
                                                     << qulonglong(2) << 1.0;
}

void TstPosicaoMusica::passoDeTempos()
{
    QFETCH(double, base);
    QFETCH(int, deslocamento);
    QFETCH(bool, tocando);
    QFETCH(int, passos);
    QFETCH(bool, emCompassos);
    QFETCH(int, n);
    QFETCH(qulonglong, compasso);
    QFETCH(double, tempo);
    const PassoTempos passo = passoEmTempos(base, deslocamento, tocando, passos, emCompassos, n);
    QCOMPARE(passo.destino.compasso, compasso);
    QCOMPARE(passo.destino.tempo, tempo);
    // The total and the split destination must agree, for example 2 * 4 + 1 = 9.
    QCOMPARE(passo.tempos, double(compasso) * n + tempo);
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc include
// must stay after the class, since the generated code needs its definition.
QTEST_GUILESS_MAIN(TstPosicaoMusica)
#include "tst_posicao_musica.moc"
