#include "audio/NivelMedidor.h"
#include "audio/SaidaAudioTrack.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

QAudioFormat formatoMotor(int taxa = 48000, int canais = 2,
                          QAudioFormat::SampleFormat amostra = QAudioFormat::Float)
{
    QAudioFormat f;
    f.setSampleRate(taxa);
    f.setChannelCount(canais);
    f.setSampleFormat(amostra);
    return f;
}

// Bloco estéreo constante (DC), o sinal mais fácil de seguir quadro a quadro.
QAudioBuffer blocoDc(int quadros, float esquerdo, float direito,
                     const QAudioFormat& formato = formatoMotor())
{
    QAudioBuffer b(quadros, formato);
    float* d = b.data<float>();
    for (int i = 0; i < quadros; ++i) {
        d[2 * i] = esquerdo;
        d[2 * i + 1] = direito;
    }
    return b;
}

const float* amostras(const QAudioBuffer& b)
{
    return b.constData<float>();
}

} // namespace

class TesteSaidaAudioTrack : public QObject
{
    Q_OBJECT

private slots:
    void nivelParaMedidor_data();
    void nivelParaMedidor();
    void ganhoAntesDoPrimeiroBloco_data();
    void ganhoAntesDoPrimeiroBloco();
    void rampaAteZero_data();
    void rampaAteZero();
    void muteMantemMedidorDaTrack();
    void desmutarDepoisDoSilencioVolta();
    void formatoDiferenteDesativa_data();
    void formatoDiferenteDesativa();
    void blocoVazioNaoConta();
    void niveisLimitadosARetencao();
    void copiaEmitidaEIgualAoProcessadoNoLugar();
};

void TesteSaidaAudioTrack::nivelParaMedidor_data()
{
    QTest::addColumn<double>("pico");
    QTest::addColumn<int>("nivel");
    QTest::newRow("0 dBFS") << 1.0 << 100;
    QTest::newRow("-6 dBFS") << 0.5 << 90;
    QTest::newRow("-30 dBFS") << 0.0316 << 50;
    QTest::newRow("-20 dBFS") << 0.1 << 67;
    QTest::newRow("-60 dBFS") << 0.001 << 0;
    QTest::newRow("abaixo de -60") << 1e-9 << 0;
    QTest::newRow("acima de 0 dBFS") << 2.0 << 100;
    QTest::newRow("infinito") << std::numeric_limits<double>::infinity() << 100;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("negativo") << -0.5 << 0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TesteSaidaAudioTrack::nivelParaMedidor()
{
    QFETCH(double, pico);
    QFETCH(int, nivel);
    QCOMPARE(::nivelParaMedidor(pico), nivel);
}

void TesteSaidaAudioTrack::ganhoAntesDoPrimeiroBloco_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("volumeClipe");
    QTest::addColumn<bool>("mute");
    QTest::addColumn<int>("pan");
    QTest::addColumn<double>("esquerdo");
    QTest::addColumn<double>("direito");
    // Picos estimados de uma entrada 0,8 / -0,6, contados à mão: o mute não entra.
    QTest::addColumn<double>("estimadoEsquerdo");
    QTest::addColumn<double>("estimadoDireito");

    const double meio = std::sqrt(0.5);
    QTest::newRow("pan -100") << 0 << 0 << false << -100 << 1.0 << 0.0 << 0.8 << 0.0;
    QTest::newRow("pan -50") << 0 << 0 << false << -50 << 1.0 << meio << 0.8 << 0.424264;
    QTest::newRow("pan 0") << 0 << 0 << false << 0 << 1.0 << 1.0 << 0.8 << 0.6;
    QTest::newRow("pan +50") << 0 << 0 << false << 50 << meio << 1.0 << 0.565685 << 0.6;
    QTest::newRow("pan +100") << 0 << 0 << false << 100 << 0.0 << 1.0 << 0.0 << 0.6;
    QTest::newRow("pan além de +100") << 0 << 0 << false << 250 << 0.0 << 1.0 << 0.0 << 0.6;
    QTest::newRow("pan além de -100") << 0 << 0 << false << -150 << 1.0 << 0.0 << 0.8 << 0.0;
    const double menos6 = std::pow(10.0, -60 / 200.0);
    QTest::newRow("-6 dB") << -60 << 0 << false << 0 << menos6 << menos6 << 0.400950 << 0.300712;
    QTest::newRow("+6 dB com clipe -6 dB") << 60 << -60 << false << 0 << 1.0 << 1.0 << 0.8 << 0.6;
    QTest::newRow("-600 ainda soa") << -600 << 0 << false << 0 << 1e-3 << 1e-3 << 0.0008 << 0.0006;
    QTest::newRow("-601 desligado") << -601 << 0 << false << 0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("clipe desligado") << 0 << -601 << false << 0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("mute") << 0 << 0 << true << -50 << 0.0 << 0.0 << 0.8 << 0.424264;
}

// Uma saída que ainda não processou nada assume os alvos de uma vez: o
// primeiro bloco já sai com o ganho final em todos os quadros.
void TesteSaidaAudioTrack::ganhoAntesDoPrimeiroBloco()
{
    QFETCH(int, volume);
    QFETCH(int, volumeClipe);
    QFETCH(bool, mute);
    QFETCH(int, pan);
    QFETCH(double, esquerdo);
    QFETCH(double, direito);
    QFETCH(double, estimadoEsquerdo);
    QFETCH(double, estimadoDireito);

    SaidaAudioTrack saida(0, nullptr, formatoMotor());
    saida.definirVolume(volume);
    saida.definirVolumeClipe(volumeClipe);
    saida.definirMute(mute);
    saida.definirPan(pan);

    QVERIFY(std::fabs(saida.ganhoAlvoEsquerdo() - esquerdo) < 1e-12);
    QVERIFY(std::fabs(saida.ganhoAlvoDireito() - direito) < 1e-12);
    QCOMPARE(saida.ganhoAtualEsquerdo(), saida.ganhoAlvoEsquerdo());
    QCOMPARE(saida.ganhoAtualDireito(), saida.ganhoAlvoDireito());

    const float entradaE = 0.8f;
    const float entradaD = -0.6f;
    const QAudioBuffer saidaBloco = saida.processar(blocoDc(256, entradaE, entradaD));
    QVERIFY(saidaBloco.isValid());
    QCOMPARE(saidaBloco.frameCount(), 256);
    const float* s = amostras(saidaBloco);
    for (int i = 0; i < 256; ++i) {
        QCOMPARE(s[2 * i], entradaE * float(saida.ganhoAlvoEsquerdo()));
        QCOMPARE(s[2 * i + 1], entradaD * float(saida.ganhoAlvoDireito()));
    }
    QCOMPARE(saida.picoBlocoEsquerdo(), std::fabs(entradaE * float(saida.ganhoAlvoEsquerdo())));
    QCOMPARE(saida.picoBlocoDireito(), std::fabs(entradaD * float(saida.ganhoAlvoDireito())));

    // O pico estimado ignora o mute, mas não volume, clipe e pan.
    QVERIFY2(std::fabs(saida.picoEstimadoEsquerdo() - estimadoEsquerdo) < 1e-6,
             qPrintable(QString::number(saida.picoEstimadoEsquerdo(), 'g', 9)));
    QVERIFY2(std::fabs(saida.picoEstimadoDireito() - estimadoDireito) < 1e-6,
             qPrintable(QString::number(saida.picoEstimadoDireito(), 'g', 9)));
}

void TesteSaidaAudioTrack::rampaAteZero_data()
{
    QTest::addColumn<int>("taxa");
    QTest::newRow("48000 Hz") << 48000;
    QTest::newRow("44100 Hz") << 44100;
    QTest::newRow("96000 Hz") << 96000;
    QTest::newRow("50 Hz (constante de 1 quadro)") << 50;
}

// DC na entrada e volume para -601 depois do primeiro bloco: o ganho desce
// pela exponencial de um polo, encaixa em 0 exato abaixo de 1e-5 e fica lá.
void TesteSaidaAudioTrack::rampaAteZero()
{
    QFETCH(int, taxa);
    const QAudioFormat formato = formatoMotor(taxa);
    const float dc = 0.5f;

    SaidaAudioTrack saida(0, nullptr, formato);
    const QAudioBuffer primeiro = saida.processar(blocoDc(480, dc, dc, formato));
    for (int i = 0; i < 480; ++i)
        QCOMPARE(amostras(primeiro)[2 * i], dc);

    saida.definirVolume(-601);
    QCOMPARE(saida.ganhoAlvoEsquerdo(), 0.0);
    QCOMPARE(saida.ganhoAtualEsquerdo(), 1.0);

    const int passo = std::max(1, taxa / 100);
    const double k = 1.0 / passo;
    // Quadros até o encaixe: o primeiro n com (1 - k)^n < 1e-5.
    int encaixe = 1;
    while (std::pow(1.0 - k, encaixe) >= 1e-5)
        ++encaixe;

    const int porBloco = 1000;
    const int blocos = encaixe / porBloco + 3;
    int n = 0;
    float umaConstante = -1.0f;
    float cincoConstantes = -1.0f;
    for (int b = 0; b < blocos; ++b) {
        const QAudioBuffer saidaBloco = saida.processar(blocoDc(porBloco, dc, dc, formato));
        const float* s = amostras(saidaBloco);
        for (int i = 0; i < porBloco; ++i) {
            ++n;
            if (n == passo)
                umaConstante = s[2 * i];
            if (n == 5 * passo)
                cincoConstantes = s[2 * i];
            if (n < encaixe) {
                const double esperado = dc * std::pow(1.0 - k, n);
                if (std::fabs(s[2 * i] - esperado) > 1e-6 * esperado)
                    QFAIL(qPrintable(QStringLiteral("quadro %1: %2, esperado %3")
                                         .arg(n).arg(s[2 * i]).arg(esperado)));
                QCOMPARE(s[2 * i + 1], s[2 * i]);
            } else if (s[2 * i] != 0.0f || s[2 * i + 1] != 0.0f) {
                QFAIL(qPrintable(QStringLiteral("quadro %1 não é zero: %2").arg(n).arg(s[2 * i])));
            }
        }
    }
    QCOMPARE(saida.ganhoAtualEsquerdo(), 0.0);
    QCOMPARE(saida.ganhoAtualDireito(), 0.0);
    QCOMPARE(saida.picoBlocoEsquerdo(), 0.0f);

    // Medido na saída: uma constante de tempo (taxa / 100 quadros, 10 ms) deixa
    // e^-1 = 0,3679 do nível (63 % da descida feita) e cinco deixam menos de 1 %.
    // Com uma constante de um quadro só (50 Hz) a descida é imediata.
    if (passo >= 100) {
        QVERIFY2(std::fabs(umaConstante / dc - 0.3679) < 1e-3, qPrintable(QString::number(umaConstante / dc)));
        QVERIFY2(cincoConstantes >= 0.0f && cincoConstantes / dc < 0.01, qPrintable(QString::number(cincoConstantes / dc)));
    } else {
        QCOMPARE(umaConstante, 0.0f);
    }
}

// Uma track silenciada com entrada cheia ainda mostra 100 no medidor (pelo pico
// estimado), enquanto a saída some depois da rampa.
void TesteSaidaAudioTrack::muteMantemMedidorDaTrack()
{
    SaidaAudioTrack saida(0, nullptr, formatoMotor());
    saida.processar(blocoDc(480, 1.0f, -1.0f));
    saida.definirMute(true);
    for (int b = 0; b < 4; ++b)
        saida.processar(blocoDc(4800, 1.0f, -1.0f));

    QCOMPARE(saida.picoEstimadoEsquerdo(), 1.0f);
    QCOMPARE(saida.picoEstimadoDireito(), 1.0f);
    QCOMPARE(::nivelParaMedidor(saida.picoEstimadoEsquerdo()), 100);
    QCOMPARE(saida.picoBlocoEsquerdo(), 0.0f);
    QCOMPARE(saida.picoBlocoDireito(), 0.0f);
}

// Mute até o ganho chegar a zero exato, depois desmute: a saída não pode ficar muda
// só porque os ganhos atuais são zero; o alvo voltou a 1 e a rampa sobe até ele.
void TesteSaidaAudioTrack::desmutarDepoisDoSilencioVolta()
{
    SaidaAudioTrack saida(0, nullptr, formatoMotor());
    saida.processar(blocoDc(480, 0.5f, -0.5f));
    saida.definirMute(true);
    for (int b = 0; b < 4; ++b)
        saida.processar(blocoDc(4800, 0.5f, -0.5f));
    QCOMPARE(saida.ganhoAtualEsquerdo(), 0.0);
    QCOMPARE(saida.ganhoAtualDireito(), 0.0);
    QCOMPARE(saida.picoBlocoEsquerdo(), 0.0f);

    saida.definirMute(false);
    // Uma constante de tempo (480 quadros) já faz ~63 % da subida; cinco, mais de 99 %.
    const QAudioBuffer primeiro = saida.processar(blocoDc(480, 0.5f, -0.5f));
    QVERIFY2(amostras(primeiro)[2 * 479] > 0.3f, qPrintable(QString::number(amostras(primeiro)[2 * 479])));
    QVERIFY(amostras(primeiro)[2 * 479 + 1] < -0.3f);
    saida.processar(blocoDc(4 * 480, 0.5f, -0.5f));
    QVERIFY(saida.picoBlocoEsquerdo() > 0.495f);
    QVERIFY(saida.picoBlocoDireito() > 0.495f);
    for (int b = 0; b < 4; ++b)
        saida.processar(blocoDc(4800, 0.5f, -0.5f));
    QCOMPARE(saida.picoBlocoEsquerdo(), 0.5f);
    QCOMPARE(saida.picoBlocoDireito(), 0.5f);
}

void TesteSaidaAudioTrack::formatoDiferenteDesativa_data()
{
    QTest::addColumn<QAudioFormat>("formatoSaida");
    QTest::addColumn<QAudioFormat>("formatoBloco");
    QTest::newRow("outra taxa") << formatoMotor() << formatoMotor(44100);
    QTest::newRow("mono") << formatoMotor() << formatoMotor(48000, 1);
    QTest::newRow("seis canais") << formatoMotor() << formatoMotor(48000, 6);
    QTest::newRow("inteiro 16 bits") << formatoMotor() << formatoMotor(48000, 2, QAudioFormat::Int16);
    // A própria saída fora do formato do motor: nem um bloco igual a ela passa.
    QTest::newRow("saída mono") << formatoMotor(48000, 1) << formatoMotor(48000, 1);
}

void TesteSaidaAudioTrack::formatoDiferenteDesativa()
{
    QFETCH(QAudioFormat, formatoSaida);
    QFETCH(QAudioFormat, formatoBloco);

    SaidaAudioTrack saida(0, nullptr, formatoSaida);
    QSignalSpy erros(&saida, &SaidaAudioTrack::erro);
    QSignalSpy processados(&saida, &SaidaAudioTrack::audioProcessado);
    QSignalSpy niveis(&saida, &SaidaAudioTrack::niveisAlterados);

    QVERIFY(!saida.processar(QAudioBuffer(480, formatoBloco)).isValid());
    QCOMPARE(erros.count(), 1);
    QCOMPARE(erros.at(0).at(0).toString(),
             QStringLiteral("O decodificador não forneceu o formato estéreo solicitado."));
    QVERIFY(saida.desativada());

    // Desativada de vez: nem o formato certo processa, e o erro não se repete.
    QVERIFY(!saida.processar(blocoDc(480, 0.5f, 0.5f)).isValid());
    float bruto[2 * 16] = {};
    QVERIFY(!saida.processarNoLugar(bruto, 16));
    QCOMPARE(erros.count(), 1);
    QCOMPARE(processados.count(), 0);
    QCOMPARE(niveis.count(), 0);
}

// Blocos inválidos ou sem quadros não contam como processados: os ganhos da
// saída nova continuam saltando, sem rampa.
void TesteSaidaAudioTrack::blocoVazioNaoConta()
{
    SaidaAudioTrack saida(0, nullptr, formatoMotor());
    QSignalSpy erros(&saida, &SaidaAudioTrack::erro);
    QSignalSpy processados(&saida, &SaidaAudioTrack::audioProcessado);

    QVERIFY(!saida.processar(QAudioBuffer()).isValid());
    QVERIFY(!saida.processar(QAudioBuffer(0, formatoMotor())).isValid());
    QVERIFY(!saida.processarNoLugar(nullptr, 16));
    QCOMPARE(erros.count(), 0);
    QCOMPARE(processados.count(), 0);
    QVERIFY(!saida.processou());
    QVERIFY(!saida.desativada());

    saida.definirVolume(-601);
    QCOMPARE(saida.ganhoAtualEsquerdo(), 0.0);
}

void TesteSaidaAudioTrack::niveisLimitadosARetencao()
{
    qint64 agoraNs = 1'000'000'000;
    SaidaAudioTrack saida(0, nullptr, formatoMotor());
    saida.definirRelogio([&agoraNs] { return agoraNs; });
    QSignalSpy niveis(&saida, &SaidaAudioTrack::niveisAlterados);

    struct Passo
    {
        qint64 emMs;
        qint64 extraNs;
        float pico;
        int sinaisDepois;
    };
    // Direita sempre com a metade do pico da esquerda.
    const Passo passos[] = {
        {0, 0, 0.1f, 1},   // o relógio não corria: sai já
        {5, 0, 0.5f, 1},   // dentro dos 15 ms: retido
        {10, 0, 0.25f, 1},
        {15, 0, 0.01f, 1}, // 15 ms exatos ainda não bastam
        {15, 1, 0.05f, 2}, // passou de 15 ms: leva o maior retido (0,5)
        {20, 0, 0.05f, 2},
        {40, 0, 0.05f, 3}, // retenção zerada no sinal anterior
    };
    for (const Passo& p : passos) {
        agoraNs = 1'000'000'000 + p.emMs * 1'000'000 + p.extraNs;
        saida.processar(blocoDc(240, p.pico, -p.pico / 2));
        QCOMPARE(niveis.count(), p.sinaisDepois);
    }
    QCOMPARE(niveis.at(0).at(0).toInt(), ::nivelParaMedidor(0.1f));
    QCOMPARE(niveis.at(0).at(1).toInt(), ::nivelParaMedidor(0.05f));
    QCOMPARE(niveis.at(1).at(0).toInt(), ::nivelParaMedidor(0.5f));
    QCOMPARE(niveis.at(1).at(1).toInt(), ::nivelParaMedidor(0.25f));
    QCOMPARE(niveis.at(2).at(0).toInt(), ::nivelParaMedidor(0.05f));
    QCOMPARE(niveis.at(2).at(1).toInt(), ::nivelParaMedidor(0.025f));
}

// processar devolve e emite uma cópia nova, sem tocar na entrada; o caminho no
// lugar dá as mesmas amostras, rampa incluída.
void TesteSaidaAudioTrack::copiaEmitidaEIgualAoProcessadoNoLugar()
{
    SaidaAudioTrack comCopia(0, nullptr, formatoMotor());
    SaidaAudioTrack noLugar(0, nullptr, formatoMotor());
    QSignalSpy processados(&comCopia, &SaidaAudioTrack::audioProcessado);
    QSignalSpy processadosNoLugar(&noLugar, &SaidaAudioTrack::audioProcessado);

    for (int b = 0; b < 3; ++b) {
        if (b == 1) {
            comCopia.definirPan(-40);
            noLugar.definirPan(-40);
            comCopia.definirVolume(-35);
            noLugar.definirVolume(-35);
        }
        QAudioBuffer entrada = blocoDc(300, 0.5f, -0.25f);
        QAudioBuffer bruto = blocoDc(300, 0.5f, -0.25f);
        const QAudioBuffer saida = comCopia.processar(entrada);
        QVERIFY(noLugar.processarNoLugar(bruto.data<float>(), bruto.frameCount()));

        QCOMPARE(processados.count(), b + 1);
        const QAudioBuffer emitido = processados.at(b).at(0).value<QAudioBuffer>();
        QCOMPARE(emitido.constData<float>(), saida.constData<float>());
        QCOMPARE(saida.format(), formatoMotor());
        QCOMPARE(amostras(entrada)[0], 0.5f);
        QVERIFY(std::equal(amostras(saida), amostras(saida) + 600, amostras(bruto)));
    }
    QCOMPARE(processadosNoLugar.count(), 0);
}

QTEST_GUILESS_MAIN(TesteSaidaAudioTrack)
#include "tst_saida_audio_track.moc"
