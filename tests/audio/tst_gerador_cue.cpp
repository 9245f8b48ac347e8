// Gerador de CUE: guias de teste minúsculas numa pasta temporária, com valores
// constantes conhecidos, para conferir quadro a quadro onde cada guia cai, a
// reamostragem, os saltos, os WAV quebrados; e as 62 guias reais dos recursos.
#include "audio/AnaliseCue.h"
#include "audio/BusMasterAudio.h"
#include "audio/FormatoMotor.h"
#include "audio/GeradorClique.h"
#include "audio/GeradorCueAudio.h"
#include "audio/GuiasCue.h"
#include "audio/SaidaBus.h"

#include <QAudioBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

QByteArray u16(quint16 v)
{
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray u32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const QByteArray& id, const QByteArray& corpo)
{
    QByteArray c = id + u32(quint32(corpo.size())) + corpo;
    if (corpo.size() % 2)
        c.append('\0');
    return c;
}

QByteArray fmt(quint16 formato, quint16 canais, quint32 taxa, quint16 bits)
{
    const quint16 bloco = quint16(canais * bits / 8);
    return chunk("fmt ", u16(formato) + u16(canais) + u32(taxa) + u32(taxa * bloco) + u16(bloco) + u16(bits));
}

QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + u32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// quadros quadros de 16 bits, cada canal com o seu valor constante.
QByteArray pcm(const QList<qint16>& valores, qint64 quadros)
{
    QByteArray quadro;
    for (qint16 v : valores)
        quadro += u16(quint16(v));
    return quadro.repeated(quadros);
}

QByteArray wav16(const QList<qint16>& valores, qint64 quadros, quint32 taxa = 44100)
{
    return riff(fmt(1, quint16(valores.size()), taxa, 16) + chunk("data", pcm(valores, quadros)));
}

bool gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size();
}

// Valores das guias de teste (amostras de 16 bits) e o que viram em float.
constexpr qint16 valorUm = 8192;      // 0,25
constexpr qint16 valorDois = -16384;  // -0,5
constexpr qint64 quadrosUm = 441;     // 10 ms a 44100 -> 480 a 48000
constexpr qint64 quadrosDois = 4410;  // 100 ms -> 4800

// Rende de 0 a total em blocos de tamanho bloco e devolve o estéreo intercalado.
QList<float> renderizar(GeradorCueAudio& g, qint64 total, int bloco, bool porBuffer)
{
    QList<float> saida;
    saida.reserve(total * 2);
    QList<float> temporario(qsizetype(bloco) * 2, 99.0f);
    for (qint64 feito = 0; feito < total; feito += bloco) {
        const int n = int(qMin<qint64>(bloco, total - feito));
        if (porBuffer) {
            const QAudioBuffer b = g.gerarBlocoCue(n);
            if (b.frameCount() != n || b.format() != formatoMotor(b.format().sampleRate()))
                return {};
            const float* d = b.constData<float>();
            saida.append(QList<float>(d, d + n * 2));
        } else {
            g.gerarBlocoCue(temporario.data(), n);
            saida.append(temporario.mid(0, n * 2));
        }
    }
    return saida;
}

// Primeiro quadro fora do esperado, ou -1: o esperado é valor em [de, ate) e 0 fora.
qint64 conferirTrecho(const QList<float>& s, qint64 de, qint64 ate, float esquerdo, float direito)
{
    for (qint64 f = de; f < ate; ++f) {
        if (s.at(f * 2) != esquerdo || s.at(f * 2 + 1) != direito)
            return f;
    }
    return -1;
}

} // namespace

class TesteGeradorCue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void guiasNosQuadrosCertos_data();
    void guiasNosQuadrosCertos();
    void quadrosPorTempo_data();
    void quadrosPorTempo();
    void compassoUnicoNaExecucao_data();
    void compassoUnicoNaExecucao();
    void reamostragem();
    void sobreposicaoSoma();
    void posicionarNoMeioDaGuia();
    void inicioDepoisDoComeco();
    void wavQuebrados_data();
    void wavQuebrados();
    void arquivoSemLeitura();
    void guiaAusenteAvisaUmaVez();
    void nomesSemAcentoNemCaixa();
    void cacheFraco();
    void geradorInvalido_data();
    void geradorInvalido();
    void soPausas();
    void andamentoMinusculo();
    void textosAleatorios();
    void guiasReais();

private:
    QString caminho(const QString& nome) const { return QDir(pasta.path()).filePath(nome); }
    GeradorCueAudio gerador(const QString& texto, int taxa = 48000, const QString& compasso = QStringLiteral("4/4"),
                            double bpm = 120.0, qint64 inicio = 0) const
    {
        return GeradorCueAudio(texto, compasso, bpm, formatoMotor(taxa), inicio, pasta.path());
    }

    QTemporaryDir pasta;
};

void TesteGeradorCue::initTestCase()
{
    QVERIFY(pasta.isValid());
    QVERIFY(gravar(caminho("1.wav"), wav16({valorUm}, quadrosUm)));
    QVERIFY(gravar(caminho("2.wav"), wav16({valorDois}, quadrosDois)));
    QVERIFY(gravar(caminho("3.wav"), wav16({1000}, 30000)));
    QVERIFY(gravar(caminho("Refrao.wav"), wav16({1000, -2000}, 100)));
    QVERIFY(gravar(caminho("Rampa.wav"), riff(fmt(1, 1, 44100, 16) + chunk("data", u16(0) + u16(16384)))));
    QVERIFY(gravar(caminho("VERSO 2.WAV"), wav16({3000}, 10)));
    QVERIFY(gravar(caminho("nao-wav.txt"), wav16({3000}, 10)));
}

void TesteGeradorCue::guiasNosQuadrosCertos_data()
{
    QTest::addColumn<int>("bloco");
    QTest::addColumn<bool>("porBuffer");
    QTest::newRow("1 quadro") << 1 << false;
    QTest::newRow("777 quadros, QAudioBuffer") << 777 << true;
    QTest::newRow("480 quadros") << 480 << false;
    QTest::newRow("tudo de uma vez") << 30000 << true;
}

// 48 kHz, 120 BPM, 4/4: uma batida são 24000 quadros; "12" põe "1" em 0 e "2" em 24000.
void TesteGeradorCue::guiasNosQuadrosCertos()
{
    QFETCH(int, bloco);
    QFETCH(bool, porBuffer);
    GeradorCueAudio g = gerador(QStringLiteral("12"));
    QVERIFY(g.valido());
    QVERIFY(g.avisos().isEmpty());
    QCOMPARE(g.eventosCue().size(), 2);
    QCOMPARE(g.eventosCue().at(0).quadro, 0);
    QCOMPARE(g.eventosCue().at(1).quadro, 24000);
    QCOMPARE(g.eventosCue().at(0).quadros(), 480);
    QCOMPARE(g.eventosCue().at(1).quadros(), 4800);

    const QList<float> s = renderizar(g, 30000, bloco, porBuffer);
    QCOMPARE(s.size(), 60000);
    QCOMPARE(conferirTrecho(s, 0, 480, 0.25f, 0.25f), -1);
    QCOMPARE(conferirTrecho(s, 480, 24000, 0.0f, 0.0f), -1);
    QCOMPARE(conferirTrecho(s, 24000, 28800, -0.5f, -0.5f), -1);
    QCOMPARE(conferirTrecho(s, 28800, 30000, 0.0f, 0.0f), -1);
    QCOMPARE(g.posicaoCue(), 30000);
}

void TesteGeradorCue::quadrosPorTempo_data()
{
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<double>("bpm");
    QTest::addColumn<int>("taxa");
    QTest::addColumn<qint64>("batidaDois"); // quadro da batida 2 (a terceira)
    QTest::newRow("4/4 120 48k") << "4/4" << 120.0 << 48000 << qint64(48000);
    QTest::newRow("6/8 120 48k") << "6/8" << 120.0 << 48000 << qint64(24000);
    QTest::newRow("3/2 120 48k") << "3/2" << 120.0 << 48000 << qint64(96000);
    // Texto que o clique recusa: a grade é a do 4/4 que ele toca.
    QTest::newRow("sem barra: 4/4") << "4" << 120.0 << 48000 << qint64(48000);
    QTest::newRow("4/x: 4/4") << "4/x" << 120.0 << 48000 << qint64(48000);
    QTest::newRow("4/3: 4/4") << "4/3" << 120.0 << 48000 << qint64(48000);
    QTest::newRow("4/1: semibreve") << "4/1" << 120.0 << 48000 << qint64(192000);
    QTest::newRow("4/4 120 44,1k") << "4/4" << 120.0 << 44100 << qint64(44100);
    QTest::newRow("4/4 90 48k") << "4/4" << 90.0 << 48000 << qint64(64000);
    QTest::newRow("4/4 137 48k arredonda o produto") << "4/4" << 137.0 << 48000 << qint64(42044); // 2 x 21021,897...
    QTest::newRow("meio quadro arredonda para cima") << "4/8" << 120.0 << 1 << qint64(1); // 2 x 0,25
}

void TesteGeradorCue::quadrosPorTempo()
{
    QFETCH(QString, compasso);
    QFETCH(double, bpm);
    QFETCH(int, taxa);
    QFETCH(qint64, batidaDois);
    const GeradorCueAudio g = gerador(QStringLiteral("1.1"), taxa, compasso, bpm);
    QVERIFY(g.valido());
    QCOMPARE(g.eventosCue().size(), 2);
    QCOMPARE(g.eventosCue().at(0).quadro, 0);
    QCOMPARE(g.eventosCue().at(1).quadro, batidaDois);
}

void TesteGeradorCue::compassoUnicoNaExecucao_data()
{
    QTest::addColumn<QString>("compasso");
    QTest::addColumn<int>("tempos");
    QTest::addColumn<int>("unidade");
    QTest::newRow("4/4") << "4/4" << 4 << 4;
    QTest::newRow("6/8") << "6/8" << 6 << 8;
    QTest::newRow("3/4") << "3/4" << 3 << 4;
    QTest::newRow("7/8") << "7/8" << 7 << 8;
    QTest::newRow("2/2") << "2/2" << 2 << 2;
    QTest::newRow("5/16") << "5/16" << 5 << 16;
    // Textos que o clique recusa: tudo toca 4/4.
    QTest::newRow("4/3") << "4/3" << 4 << 4;
    QTest::newRow("40/4") << "40/4" << 4 << 4;
    QTest::newRow("x/4") << "x/4" << 4 << 4;
    QTest::newRow("sem barra") << "3" << 4 << 4;
    QTest::newRow("vazio") << "" << 4 << 4;
    QTest::newRow("6/8/x") << "6/8/x" << 4 << 4;
}

// Os três que leem a fórmula numa execução: o clique (e com ele o bus), as batidas
// por compasso do texto de CUE e a posição das guias. Um compasso de pausa entre duas
// guias põe a segunda exatamente na batida do clique que começa o compasso seguinte.
void TesteGeradorCue::compassoUnicoNaExecucao()
{
    QFETCH(QString, compasso);
    QFETCH(int, tempos);
    QFETCH(int, unidade);
    const QAudioFormat formato = formatoMotor(48000);

    ParametrosAudio parametros;
    parametros.taxa = 48000;
    parametros.buffer = 256;
    BusMasterAudio bus(0, 0, parametros, QStringLiteral("none"), QStringLiteral("none"), nullptr,
                       std::shared_ptr<SaidaBus>());
    bus.definirCompasso(compasso);
    QCOMPARE(bus.temposPorCompasso(), tempos);
    QCOMPARE(bus.unidadeTempo(), unidade);

    QCOMPARE(interpretarCue(QStringLiteral("-"), compasso).totalTempos, qint64(tempos));

    GeradorClique clique(formato);
    clique.definirCompasso(compasso);
    QCOMPARE(clique.temposPorCompasso(), tempos);
    QCOMPARE(clique.unidadeTempo(), unidade);
    // A batida 1 + tempos do clique: o primeiro tempo depois do compasso de pausa.
    qint64 feito = 0;
    qint64 batidaDoClique = -1;
    int contadas = 0;
    while (batidaDoClique < 0 && feito < 48000 * 30) {
        clique.gerarBloco(4800);
        for (const BatidaBloco& b : clique.batidas()) {
            if (contadas++ == 1 + tempos)
                batidaDoClique = feito + b.deslocamento;
        }
        feito += 4800;
    }
    QVERIFY(batidaDoClique > 0);

    const GeradorCueAudio g = gerador(QStringLiteral("1-1"), 48000, compasso);
    QVERIFY(g.valido());
    QCOMPARE(g.eventosCue().size(), 2);
    // A fase do clique, somada em double quadro a quadro, pode cair um quadro adiante.
    QVERIFY2(std::abs(g.eventosCue().at(1).quadro - batidaDoClique) <= 1,
             qPrintable(QStringLiteral("guia em %1, batida do clique em %2").arg(g.eventosCue().at(1).quadro).arg(batidaDoClique)));
}

// A 48 kHz os quadros novos caem entre os da origem e são interpolados; a
// 44,1 kHz a guia é copiada amostra por amostra, cada canal no seu lado.
void TesteGeradorCue::reamostragem()
{
    GeradorCueAudio g48 = gerador(QStringLiteral("{Rampa}"));
    QCOMPARE(g48.eventosCue().size(), 1);
    QCOMPARE(g48.eventosCue().at(0).quadros(), 2); // 2 x 48000 / 44100 = 2,18
    const QList<float> s = renderizar(g48, 3, 3, true);
    const float t = float(44100.0 / 48000.0);
    QCOMPARE(s.at(0), 0.0f);
    QCOMPARE(s.at(2), 0.5f * t + (1.0f - t) * 0.0f);
    QCOMPARE(s.at(3), s.at(2));
    QCOMPARE(s.at(4), 0.0f);

    GeradorCueAudio g441 = gerador(QStringLiteral("{Refrao}"), 44100);
    QCOMPARE(g441.eventosCue().at(0).quadros(), 100);
    const QList<float> r = renderizar(g441, 200, 64, false);
    QCOMPARE(conferirTrecho(r, 0, 100, 1000.0f / 32768.0f, -2000.0f / 32768.0f), -1);
    QCOMPARE(conferirTrecho(r, 100, 200, 0.0f, 0.0f), -1);
}

// Guias mais longas que a batida se somam, sem limitar.
void TesteGeradorCue::sobreposicaoSoma()
{
    GeradorCueAudio g = gerador(QStringLiteral("33"), 44100);
    const QList<float> s = renderizar(g, 60000, 1000, false);
    const float um = 1000.0f / 32768.0f;
    QCOMPARE(conferirTrecho(s, 0, 22050, um, um), -1);
    QCOMPARE(conferirTrecho(s, 22050, 30000, um + um, um + um), -1);
    QCOMPARE(conferirTrecho(s, 30000, 52050, um, um), -1);
    QCOMPARE(conferirTrecho(s, 52050, 60000, 0.0f, 0.0f), -1);
}

void TesteGeradorCue::posicionarNoMeioDaGuia()
{
    GeradorCueAudio g = gerador(QStringLiteral("12"));
    renderizar(g, 30000, 1000, false);

    // Para trás, no meio do "2": soa o resto dele.
    g.posicionarCue(24000 + 4700);
    QList<float> s = renderizar(g, 200, 200, true);
    QCOMPARE(conferirTrecho(s, 0, 100, -0.5f, -0.5f), -1);
    QCOMPARE(conferirTrecho(s, 100, 200, 0.0f, 0.0f), -1);
    QCOMPARE(g.posicaoCue(), 24000 + 4900);

    // De volta ao começo: o "1", já tocado, soa de novo a partir do quadro 200.
    g.posicionarCue(200);
    s = renderizar(g, 400, 400, false);
    QCOMPARE(conferirTrecho(s, 0, 280, 0.25f, 0.25f), -1);
    QCOMPARE(conferirTrecho(s, 280, 400, 0.0f, 0.0f), -1);

    // Para a frente, além de tudo: silêncio.
    g.posicionarCue(1000000);
    s = renderizar(g, 1000, 1000, false);
    QCOMPARE(conferirTrecho(s, 0, 1000, 0.0f, 0.0f), -1);
}

// Começando num compasso adiante: o que já passou não soa, o que ainda soa
// entra pelo meio; o texto continua contado do início da música.
void TesteGeradorCue::inicioDepoisDoComeco()
{
    GeradorCueAudio g = gerador(QStringLiteral("12"), 48000, QStringLiteral("4/4"), 120.0, 24000 + 4000);
    QCOMPARE(g.eventosCue().at(1).quadro, 24000);
    const QList<float> s = renderizar(g, 2000, 512, false);
    QCOMPARE(conferirTrecho(s, 0, 800, -0.5f, -0.5f), -1);
    QCOMPARE(conferirTrecho(s, 800, 2000, 0.0f, 0.0f), -1);
}

void TesteGeradorCue::wavQuebrados_data()
{
    QTest::addColumn<QByteArray>("dados");
    QTest::addColumn<QString>("aviso");
    const QString invalido = QStringLiteral("WAV invalido: Quebrada");
    const QString pcm16 = QStringLiteral("Guia CUE deve ser WAV PCM de 16 bits: Quebrada");
    const QString duracao = QStringLiteral("Duracao invalida da guia CUE: Quebrada");
    const QByteArray dadosOk = chunk("data", pcm({100}, 10));

    QTest::newRow("arquivo vazio") << QByteArray() << invalido;
    QTest::newRow("sem RIFF") << QByteArray("RIFX") + wav16({100}, 10).mid(4) << invalido;
    QTest::newRow("curto demais") << QByteArray("RIFF\0\0\0\0WAV", 11) << invalido;
    QTest::newRow("sem WAVE") << QByteArray("RIFF") + u32(4) + "AVI " << invalido;
    QTest::newRow("8 bits") << riff(fmt(1, 1, 44100, 8) + chunk("data", QByteArray(10, 'x'))) << pcm16;
    QTest::newRow("3 canais") << riff(fmt(1, 3, 44100, 16) + chunk("data", pcm({1, 2, 3}, 10))) << pcm16;
    QTest::newRow("float") << riff(fmt(3, 1, 44100, 32) + chunk("data", QByteArray(40, 0))) << pcm16;
    QTest::newRow("taxa 0") << riff(fmt(1, 1, 0, 16) + dadosOk) << pcm16;
    QTest::newRow("data vazio") << riff(fmt(1, 1, 44100, 16) + chunk("data", {})) << pcm16;
    QTest::newRow("sem data") << riff(fmt(1, 1, 44100, 16)) << pcm16;
    QTest::newRow("sem fmt") << riff(dadosOk) << pcm16;
    QTest::newRow("fmt curto ignorado")
        << riff(chunk("fmt ", u16(1) + u16(1) + u32(44100) + u32(88200) + u16(2)) + dadosOk) << pcm16;
    QTest::newRow("data maior que o arquivo")
        << riff(fmt(1, 1, 44100, 16)) + "data" + u32(1000) + pcm({100}, 10) << pcm16;
    QTest::newRow("nenhum quadro inteiro") << riff(fmt(1, 2, 44100, 16) + chunk("data", u16(5))) << duracao;
    QTest::newRow("mais de 30 s") << wav16({100}, 30 * 8000 + 1, 8000) << duracao;

    // Casos válidos, sem aviso.
    QTest::newRow("30 s exatos") << wav16({100}, 30 * 8000, 8000) << QString();
    QTest::newRow("chunk impar antes do fmt")
        << riff(chunk("LIST", "abc") + fmt(1, 1, 44100, 16) + dadosOk) << QString();
    QTest::newRow("fmt repetido vale o ultimo")
        << riff(fmt(1, 3, 44100, 8) + fmt(1, 1, 22050, 16) + dadosOk) << QString();
    QTest::newRow("sobra de bytes no fim") << wav16({100}, 10) + "xyz" << QString();
}

// Cada WAV quebrado vira um aviso com o seu texto; a guia fica muda e o resto toca.
void TesteGeradorCue::wavQuebrados()
{
    QFETCH(QByteArray, dados);
    QFETCH(QString, aviso);
    QVERIFY(gravar(caminho("Quebrada.wav"), dados));
    GeradorCueAudio g = gerador(QStringLiteral("{Quebrada}1"));
    QVERIFY(g.valido());
    QCOMPARE(g.avisos(), aviso.isEmpty() ? QStringList() : QStringList{aviso});
    QCOMPARE(g.eventosCue().size(), aviso.isEmpty() ? 2 : 1);
    QCOMPARE(g.eventosCue().last().quadro, 24000);
    QVERIFY(QFile::remove(caminho("Quebrada.wav")));
}

void TesteGeradorCue::arquivoSemLeitura()
{
    const QString arquivo = caminho("Trancada.wav");
    QVERIFY(gravar(arquivo, wav16({100}, 10)));
    QVERIFY(QFile::setPermissions(arquivo, QFileDevice::WriteOwner));
    QFile teste(arquivo);
    if (teste.open(QIODevice::ReadOnly))
        QSKIP("este usuário lê qualquer arquivo (root)");
    GeradorCueAudio g = gerador(QStringLiteral("{Trancada}"));
    QCOMPARE(g.avisos(), QStringList{teste.errorString()});
}

// Uma guia ausente citada três vezes dá um aviso só, com o nome escrito no texto;
// as batidas dela ficam mudas e as outras guias tocam.
void TesteGeradorCue::guiaAusenteAvisaUmaVez()
{
    GeradorCueAudio g = gerador(QStringLiteral("{Refrao 9}.{Refrao 9}.{ Refrao 9 }1"));
    QVERIFY(g.valido());
    QCOMPARE(g.avisos(), QStringList{"Guia CUE nao encontrada: Refrao 9.wav"});
    QCOMPARE(g.eventosCue().size(), 1);
    QCOMPARE(g.eventosCue().at(0).quadro, 5 * 24000);
    const QList<float> s = renderizar(g, 5 * 24000, 4096, false);
    QCOMPARE(conferirTrecho(s, 0, 5 * 24000, 0.0f, 0.0f), -1);

    const GeradorCueAudio acentuado = gerador(QString::fromUtf8("{Ponte ç}"));
    QCOMPARE(acentuado.avisos(), QStringList{QString::fromUtf8("Guia CUE nao encontrada: Ponte ç.wav")});
}

// {refrão}, {REFRAO} e {Refrao} carregam "Refrao"; a extensão também ignora caixa.
void TesteGeradorCue::nomesSemAcentoNemCaixa()
{
    GeradorCueAudio g = gerador(QString::fromUtf8("{refrão}{REFRAO}{Refrao}{RefrÃo}{verso 2}"));
    QVERIFY(g.valido());
    QCOMPARE(g.avisos(), QStringList());
    QCOMPARE(g.eventosCue().size(), 5);
    for (int i = 1; i < 4; ++i)
        QCOMPARE(g.eventosCue().at(i).amostras.get(), g.eventosCue().at(0).amostras.get());
    QCOMPARE(g.eventosCue().at(4).quadros(), std::llround(10 * 48000.0 / 44100.0));

    const GeradorCueAudio semExtensao = gerador(QStringLiteral("{nao-wav}"));
    QCOMPARE(semExtensao.avisos(), QStringList{"Guia CUE nao encontrada: nao-wav.wav"});
}

// O cache divide a guia convertida entre geradores enquanto algum a segura,
// nunca a mantém sozinho, e separa as taxas de saída.
void TesteGeradorCue::cacheFraco()
{
    QString erro;
    AmostrasGuiaCue a = carregarGuiaCue(QStringLiteral("2"), 48000, erro, pasta.path());
    QVERIFY(a);
    QVERIFY(erro.isEmpty());
    {
        const GeradorCueAudio g1 = gerador(QStringLiteral("2"));
        const GeradorCueAudio g2 = gerador(QStringLiteral("22"));
        QCOMPARE(g1.eventosCue().at(0).amostras.get(), a.get());
        QCOMPARE(g2.eventosCue().at(1).amostras.get(), a.get());
    }
    const AmostrasGuiaCue b = carregarGuiaCue(QStringLiteral("2"), 44100, erro, pasta.path());
    QCOMPARE(b->size(), quadrosDois * 2);
    QCOMPARE(a->size(), 4800 * 2);

    const std::weak_ptr<const QList<float>> fraco = a;
    a.reset();
    QVERIFY(fraco.expired());
    const AmostrasGuiaCue c = carregarGuiaCue(QStringLiteral("2"), 48000, erro, pasta.path());
    QVERIFY(c);
    QCOMPARE(c->size(), 4800 * 2);

    // A mesma guia de outra pasta não vem do cache da pasta de teste.
    const AmostrasGuiaCue real = carregarGuiaCue(QStringLiteral("2"), 48000, erro);
    QVERIFY2(real, qPrintable(erro));
    QVERIFY(real.get() != c.get());
}

void TesteGeradorCue::geradorInvalido_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("taxa");
    QTest::addColumn<int>("canais");
    QTest::addColumn<int>("formato");
    QTest::addColumn<double>("bpm");
    QTest::addColumn<QString>("erro");
    const QString fb = QStringLiteral("Formato ou BPM invalido para CUE.");
    const int fl = int(QAudioFormat::Float);
    QTest::newRow("erro do texto") << "1{x" << 48000 << 2 << fl << 120.0 << "Falta fechar } na posicao 2.";
    QTest::newRow("taxa 0") << "1" << 0 << 2 << fl << 120.0 << fb;
    QTest::newRow("mono") << "1" << 48000 << 1 << fl << 120.0 << fb;
    QTest::newRow("int16") << "1" << 48000 << 2 << int(QAudioFormat::Int16) << 120.0 << fb;
    QTest::newRow("bpm 0") << "1" << 48000 << 2 << fl << 0.0 << fb;
    QTest::newRow("bpm negativo") << "1" << 48000 << 2 << fl << -120.0 << fb;
    QTest::newRow("bpm NaN") << "1" << 48000 << 2 << fl << std::numeric_limits<double>::quiet_NaN() << fb;
    QTest::newRow("bpm infinito") << "1" << 48000 << 2 << fl << std::numeric_limits<double>::infinity() << fb;
}

// Inválido: sem eventos; se ainda assim pedirem um bloco, sai silêncio sem escrita fora do buffer.
void TesteGeradorCue::geradorInvalido()
{
    QFETCH(QString, texto);
    QFETCH(int, taxa);
    QFETCH(int, canais);
    QFETCH(int, formato);
    QFETCH(double, bpm);
    QFETCH(QString, erro);
    QAudioFormat f;
    f.setSampleRate(taxa);
    f.setChannelCount(canais);
    f.setSampleFormat(QAudioFormat::SampleFormat(formato));
    GeradorCueAudio g(texto, QStringLiteral("4/4"), bpm, f, 0, pasta.path());
    QVERIFY(!g.valido());
    QCOMPARE(g.textoErro(), erro);
    QVERIFY(g.eventosCue().isEmpty());
    QVERIFY(g.avisos().isEmpty());
    const QAudioBuffer b = g.gerarBlocoCue(256);
    if (b.isValid()) {
        const QByteArray bytes(b.constData<char>(), b.byteCount());
        QCOMPARE(bytes, QByteArray(b.byteCount(), 0));
    }
}

void TesteGeradorCue::soPausas()
{
    GeradorCueAudio g = gerador(QStringLiteral(". - [2] Verso"));
    QVERIFY(g.valido());
    QVERIFY(g.eventosCue().isEmpty());
    const QList<float> s = renderizar(g, 10000, 1000, true);
    QCOMPARE(conferirTrecho(s, 0, 10000, 0.0f, 0.0f), -1);
}

// Um BPM finito e positivo, mas tão pequeno que as batidas passam do alcance de
// 64 bits: a guia do início toca, as que nunca seriam alcançadas ficam de fora.
void TesteGeradorCue::andamentoMinusculo()
{
    for (double bpm : {1e-300, 4.9e-324}) {
        GeradorCueAudio g = gerador(QStringLiteral("12"), 48000, QStringLiteral("4/4"), bpm);
        QVERIFY(g.valido());
        QCOMPARE(g.eventosCue().size(), 1);
        QCOMPARE(g.eventosCue().at(0).quadro, 0);
        const QList<float> s = renderizar(g, 1000, 1000, false);
        QCOMPARE(conferirTrecho(s, 0, 480, 0.25f, 0.25f), -1);
    }
}

// Texto do usuário qualquer, andamentos extremos inclusive: ou monta, ou dá o
// erro; nunca derruba nem escreve fora do bloco.
void TesteGeradorCue::textosAleatorios()
{
    const QString alfabeto = QStringLiteral("123456789.-[]{}RrIi 0{1}{2}{Refrao}{X}");
    const double andamentos[] = {120.0, 1e-300, 4.9e-324, 1e300, 0.001};
    QRandomGenerator aleatorio(42);
    QList<float> bloco(2 * 512);
    for (int rodada = 0; rodada < 1000; ++rodada) {
        QString texto;
        const int tamanho = int(aleatorio.bounded(40));
        for (int k = 0; k < tamanho; ++k)
            texto.append(alfabeto.at(aleatorio.bounded(alfabeto.size())));
        const double bpm = andamentos[aleatorio.bounded(5)];
        GeradorCueAudio g(texto, QStringLiteral("4/4"), bpm, formatoMotor(48000), 0, pasta.path());
        if (!g.valido())
            continue;
        for (int k = 1; k < g.eventosCue().size(); ++k)
            QVERIFY(g.eventosCue().at(k).quadro >= g.eventosCue().at(k - 1).quadro);
        g.gerarBlocoCue(bloco.data(), 512);
        g.posicionarCue(std::numeric_limits<qint64>::max() - 100);
        g.gerarBlocoCue(bloco.data(), 512);
        g.posicionarCue(-300);
        g.gerarBlocoCue(bloco.data(), 512);
        for (float v : std::as_const(bloco))
            QVERIFY(std::isfinite(v));
    }
}

// As 62 guias dos recursos chegam ao executável que liga a biblioteca de áudio,
// todas em 16 bits, estéreo, 44100 Hz, curtas, com voz e começando logo.
void TesteGeradorCue::guiasReais()
{
    const QStringList nomes = {
        "1", "2", "3", "4", "5", "6", "A capela", "Ataque", "Baixo", "Bateria", "Canal", "Clique", "Coro",
        "Cresce", "Crescendo", "Desce o tom", "Entra bateria", "Fermata", "Final", "Grande Pausa", "Guitarra",
        "Instrumental", "Interludio", "Intro", "Mnistracao", "PAD", "Pausa", "Ponte", "Ponte 1", "Ponte 2",
        "Ponte 3", "Ponte 4", "Pos-refrao", "Pre-refrao", "Pre-refrao 1", "Pre-refrao 2", "Pre-refrao 3",
        "Pre-refrao 4", "Rampa", "Rap", "Refrao", "Refrao 1", "Refrao 2", "Refrao 3", "Refrao 4", "Repete",
        "Saida", "Segura", "Solo", "Suave", "Sube o tom", "Teclas", "Toda Banda", "Ultima vez", "Verso",
        "Verso 1", "Verso 2", "Verso 3", "Verso 4", "Verso 5", "Verso 6", "Virada"};
    QCOMPARE(nomes.size(), 62);
    QStringList arquivos = QDir(pastaGuiasCue()).entryList({QStringLiteral("*.wav")}, QDir::Files);
    QStringList esperados;
    for (const QString& n : nomes)
        esperados << n + QStringLiteral(".wav");
    arquivos.sort();
    esperados.sort();
    QCOMPARE(arquivos, esperados);

    for (const QString& nome : nomes) {
        QFile f(pastaGuiasCue() + u'/' + nome + QStringLiteral(".wav"));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(nome));
        WavGuiaCue wav;
        QVERIFY2(lerWavGuiaCue(f.readAll(), wav), qPrintable(nome));
        QCOMPARE(wav.formato, 1);
        QCOMPARE(wav.bits, 16);
        QCOMPARE(wav.canais, 2);
        QCOMPARE(wav.taxa, 44100u);
        const qint64 quadros = wav.amostras.size() / 4;
        QVERIFY2(quadros >= 1 && quadros <= 30 * 44100, qPrintable(nome));
        QVERIFY2(quadros <= 44100 * 3 / 2, qPrintable(nome));

        int pico = 0;
        int picoInicio = 0;
        for (qint64 k = 0; k < quadros * 2; ++k) {
            const int v = std::abs(int(qFromLittleEndian<qint16>(wav.amostras.constData() + k * 2)));
            pico = qMax(pico, v);
            if (k < 2 * 44100 / 50) // 20 ms
                picoInicio = qMax(picoInicio, v);
        }
        QVERIFY2(pico > 32768 / 4, qPrintable(nome));
        QVERIFY2(picoInicio > 32768 / 200, qPrintable(nome));

        QString erro;
        const AmostrasGuiaCue amostras = carregarGuiaCue(nome, 48000, erro);
        QVERIFY2(amostras && erro.isEmpty(), qPrintable(nome + ": " + erro));
        QCOMPARE(amostras->size(), 2 * std::llround(double(quadros) * 48000.0 / 44100.0));
    }

    const GeradorCueAudio g(QString::fromUtf8("1234{Refrão}{Pós-refrão}{Interlúdio}{Mnistracao}{Sube o tom}RI"),
                            QStringLiteral("4/4"), 120.0, formatoMotor(48000), 0);
    QVERIFY(g.valido());
    QCOMPARE(g.avisos(), QStringList());
    QCOMPARE(g.eventosCue().size(), 11);
}

QTEST_GUILESS_MAIN(TesteGeradorCue)
#include "tst_gerador_cue.moc"
