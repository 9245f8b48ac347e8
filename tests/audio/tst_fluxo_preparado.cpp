// Leitura antecipada contra arquivos PCM reais: a amostra esquerda de cada quadro
// diz o índice dele, então um bloco fora de lugar, repetido ou de outra geração
// aparece na hora. O produtor roda numa thread própria, como a dos produtores do
// cache; a thread do teste faz o papel da thread de reprodução.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/ArquivoAudioCache.h"
#include "audio/Arredondamento.h"
#include "audio/PcmTeste.h"
#include "audio/CacheAudio.h"
#include "audio/FluxoPreparado.h"
#include "audio/ProdutorPreparado.h"

namespace {

using pcmteste::bytesPorQuadro;
using pcmteste::pcmIndexado;

qint64 indiceDoQuadro(const QByteArray& pcm, qint64 quadro)
{
    return pcmteste::indiceDaAmostra(reinterpret_cast<const float*>(pcm.constData())[2 * quadro]);
}

// Uma entrada do cache feita à mão sobre um arquivo do teste.
std::shared_ptr<ArquivoAudioCache> criarEntrada(const QString& caminho, const QByteArray& conteudo, bool terminado,
                                                 qint64 bytesContados = -1)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    arquivo.write(conteudo);
    arquivo.close();
    auto entrada = std::make_shared<ArquivoAudioCache>();
    entrada->caminho = caminho;
    entrada->origem = caminho + QStringLiteral(".wav");
    entrada->formato = formatoMotor(48000);
    entrada->bytesEscritos.store(bytesContados >= 0 ? bytesContados : conteudo.size());
    entrada->terminado.store(terminado);
    return entrada;
}

struct Coleta
{
    QByteArray pcm;
    std::vector<qint64> tamanhos; // quadros de cada bloco
    bool terminou = false;
};

// Tira blocos até a leitura terminar (ou até `quadrosMaximos`); espera a thread do
// produtor sem prazo apertado.
Coleta coletar(FluxoPreparado& fluxo, qint64 quadrosMaximos = -1, int prazoMs = 60000)
{
    Coleta coleta;
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < prazoMs) {
        if (quadrosMaximos >= 0 && coleta.pcm.size() / bytesPorQuadro >= quadrosMaximos)
            break;
        const QByteArray bloco = fluxo.retirarBloco();
        if (!bloco.isEmpty()) {
            coleta.pcm.append(bloco);
            coleta.tamanhos.push_back(bloco.size() / bytesPorQuadro);
            continue;
        }
        if (fluxo.terminouLeitura()) {
            coleta.terminou = true;
            break;
        }
        QThread::msleep(1);
    }
    return coleta;
}

} // namespace

class TstFluxoPreparado : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void arredondamento_data();
    void arredondamento();
    void inicioComProcessador_data();
    void inicioComProcessador();
    void razaoUmCopiaOArquivo_data();
    void razaoUmCopiaOArquivo();
    void reposicionarDescartaGeracaoAntiga();
    void reposicionarNoMeioDoTurno();
    void totalComProcessador_data();
    void totalComProcessador();
    void arquivoCrescendoNuncaDaZeros();
    void filaParaEmMeioSegundo();
    void posicaoNovaTemAVez();
    void fluxoVazioTerminaSemBlocos();
    void erroDepoisDeBlocosGuardaOsBlocos();
    void falhasDeLeitura_data();
    void falhasDeLeitura();
    void destrutorApagaOProdutor();
    void purgaDuranteReposicionamentos();

private:
    QTemporaryDir pasta;
    QThread threadProdutores;
    QObject* contexto = nullptr;
    int numeroArquivo = 0;

    QString novoCaminho() { return pasta.filePath(QStringLiteral("cache-%1.pcm").arg(++numeroArquivo)); }
};

void TstFluxoPreparado::initTestCase()
{
    QVERIFY(pasta.isValid());
    contexto = new QObject;
    contexto->moveToThread(&threadProdutores);
    connect(&threadProdutores, &QThread::finished, contexto, &QObject::deleteLater);
    threadProdutores.start();
}

void TstFluxoPreparado::cleanupTestCase()
{
    threadProdutores.quit();
    threadProdutores.wait();
}

void TstFluxoPreparado::arredondamento_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<qint64>("esperado");
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("meio positivo") << 2.5 << qint64(3);
    QTest::newRow("meio negativo") << -2.5 << qint64(-3);
    QTest::newRow("abaixo do meio") << 2.4999 << qint64(2);
    QTest::newRow("negativo abaixo do meio") << -2.4999 << qint64(-2);
    QTest::newRow("grande") << 8640000000.5 << qint64(8640000001);
}

void TstFluxoPreparado::arredondamento()
{
    QFETCH(double, x);
    QFETCH(qint64, esperado);
    QCOMPARE(arredondarAfastandoDoZero(x), esperado);
}

void TstFluxoPreparado::inicioComProcessador_data()
{
    QTest::addColumn<qint64>("quadro");
    QTest::addColumn<double>("razao");
    QTest::addColumn<int>("latencia");
    QTest::addColumn<qint64>("quadroFonte");
    QTest::addColumn<qint64>("descartar");
    // Longe do início: lê 2 latências (em quadros da fonte) antes do alvo.
    QTest::newRow("meio, razao 2") << qint64(48000) << 2.0 << 3000 << qint64(96000 - 12000) << qint64(6000 + 3000);
    QTest::newRow("meio, razao 0,8") << qint64(10000) << 0.8 << 1000 << qint64(8000 - 1600) << qint64(2000 + 1000);
    // Perto do início: lê desde o byte 0 e joga fora R(l / razao) + latência.
    QTest::newRow("perto do inicio") << qint64(100) << 1.25 << 2000 << qint64(0) << qint64(100 + 2000);
    QTest::newRow("quadro zero") << qint64(0) << 1.25 << 2000 << qint64(0) << qint64(2000);
    // l = R(3 × 0,9) = 3; m = R(2 × 5 × 0,9) = 9; descarta R(3 / 0,9) + 5 = 3 + 5.
    QTest::newRow("arredonda a fonte") << qint64(3) << 0.9 << 5 << qint64(0) << qint64(8);
    // Transposição sem mudar o andamento.
    QTest::newRow("razao 1") << qint64(24000) << 1.0 << 1500 << qint64(21000) << qint64(4500);
}

void TstFluxoPreparado::inicioComProcessador()
{
    QFETCH(qint64, quadro);
    QFETCH(double, razao);
    QFETCH(int, latencia);
    QFETCH(qint64, quadroFonte);
    QFETCH(qint64, descartar);
    const ProdutorPreparado::InicioLeitura inicio = ProdutorPreparado::inicioComProcessador(quadro, razao, latencia);
    QCOMPARE(inicio.quadroFonte, quadroFonte);
    QCOMPARE(inicio.quadrosDescartar, descartar);
}

void TstFluxoPreparado::razaoUmCopiaOArquivo_data()
{
    QTest::addColumn<qint64>("quadroInicial");
    QTest::newRow("do inicio") << qint64(0);
    QTest::newRow("do meio") << qint64(12345);
    QTest::newRow("ultimo quadro") << qint64(39999);
    QTest::newRow("depois do fim") << qint64(50000);
}

void TstFluxoPreparado::razaoUmCopiaOArquivo()
{
    QFETCH(qint64, quadroInicial);
    constexpr qint64 total = 40000;
    const QByteArray arquivo = pcmIndexado(0, total);
    auto entrada = criarEntrada(novoCaminho(), arquivo, true);
    QVERIFY(entrada);

    FluxoPreparado fluxo(contexto, entrada, quadroInicial, 0, false, 1.0);
    // Sem processador a troca de formantes não muda nada do que vem.
    fluxo.definirPreservarFormantes(true);
    const Coleta coleta = coletar(fluxo);
    QVERIFY(coleta.terminou);
    QVERIFY(fluxo.textoErro().isEmpty());
    const qint64 inicioBytes = std::min(quadroInicial, total) * bytesPorQuadro;
    QVERIFY(coleta.pcm == arquivo.mid(inicioBytes));
    // Blocos de 2048 quadros; só o último é mais curto.
    for (std::size_t i = 0; i < coleta.tamanhos.size(); ++i) {
        if (i + 1 < coleta.tamanhos.size())
            QCOMPARE(coleta.tamanhos[i], qint64(2048));
        else
            QVERIFY(coleta.tamanhos[i] >= 1 && coleta.tamanhos[i] <= 2048);
    }
    QVERIFY(fluxo.retirarBloco().isEmpty());
}

void TstFluxoPreparado::reposicionarDescartaGeracaoAntiga()
{
    constexpr qint64 total = 480000; // 10 s
    const QByteArray arquivo = pcmIndexado(0, total);
    auto entrada = criarEntrada(novoCaminho(), arquivo, true);
    QVERIFY(entrada);

    FluxoPreparado fluxo(contexto, entrada, 0, 0, false, 1.0);
    Coleta primeira = coletar(fluxo, 5000);
    QVERIFY(!primeira.pcm.isEmpty());
    QCOMPARE(indiceDoQuadro(primeira.pcm, 0), qint64(0));

    // Reposicionamentos em rajada enquanto o produtor trabalha: depois de cada um,
    // o primeiro bloco retirado começa exatamente no quadro novo e o resto segue
    // sem buraco nem sobra da posição anterior.
    const qint64 alvos[] = {300000, 1000, 1001, 250000, 479990, 77777, 0, 123456};
    for (const qint64 alvo : alvos) {
        fluxo.reposicionar(0, alvo, false);
        const Coleta coleta = coletar(fluxo, 6000);
        QVERIFY2(!coleta.pcm.isEmpty(), qPrintable(QStringLiteral("alvo %1").arg(alvo)));
        const qint64 quadros = coleta.pcm.size() / bytesPorQuadro;
        for (qint64 q = 0; q < quadros; ++q)
            QCOMPARE(indiceDoQuadro(coleta.pcm, q), alvo + q);
    }
    // Reposicionar logo após o início de uma geração, sem retirar nada no meio.
    fluxo.reposicionar(0, 400000, false);
    fluxo.reposicionar(0, 470000, false);
    const Coleta fim = coletar(fluxo);
    QVERIFY(fim.terminou);
    QVERIFY(fim.pcm == arquivo.mid(470000 * bytesPorQuadro));
}

// Cada reposicionamento sai logo depois do primeiro bloco da posição anterior: o
// produtor está então no meio do turno, com o segundo bloco da posição velha em
// mãos. Esse bloco nunca pode chegar à fila nova.
void TstFluxoPreparado::reposicionarNoMeioDoTurno()
{
    constexpr qint64 total = 480000;
    auto entrada = criarEntrada(novoCaminho(), pcmIndexado(0, total), true);
    QVERIFY(entrada);

    FluxoPreparado fluxo(contexto, entrada, 0, 0, false, 1.0);
    quint32 sorteio = 12345;
    QElapsedTimer relogio;
    relogio.start();
    for (int i = 0; i < 3000; ++i) {
        sorteio = sorteio * 1664525u + 1013904223u;
        const qint64 alvo = qint64(sorteio % quint32(total / 2));
        fluxo.reposicionar(0, alvo, false);
        QByteArray bloco = fluxo.retirarBloco();
        while (bloco.isEmpty()) {
            if (relogio.elapsed() > 120000)
                QFAIL(qPrintable(QStringLiteral("reposicionamento %1 sem bloco").arg(i)));
            QThread::yieldCurrentThread();
            bloco = fluxo.retirarBloco();
        }
        if (indiceDoQuadro(bloco, 0) != alvo)
            QFAIL(qPrintable(QStringLiteral("reposicionamento %1 para %2: o primeiro bloco começa em %3")
                                 .arg(i).arg(alvo).arg(indiceDoQuadro(bloco, 0))));
    }
}

void TstFluxoPreparado::totalComProcessador_data()
{
    QTest::addColumn<double>("razao");
    QTest::addColumn<int>("semitons");
    QTest::addColumn<qint64>("quadroInicial");
    QTest::newRow("razao 2") << 2.0 << 0 << qint64(0);
    QTest::newRow("razao 0,8 e +2") << 0.8 << 2 << qint64(0);
    QTest::newRow("razao 1,25 do meio") << 1.25 << 0 << qint64(20000);
    QTest::newRow("so transposicao") << 1.0 << -3 << qint64(0);
    QTest::newRow("razao 4") << 4.0 << 6 << qint64(1000);
    QTest::newRow("razao 0,25") << 0.25 << 0 << qint64(0);
}

void TstFluxoPreparado::totalComProcessador()
{
    QFETCH(double, razao);
    QFETCH(int, semitons);
    QFETCH(qint64, quadroInicial);
    constexpr qint64 total = 48001; // ímpar: R(E / razao) arredonda
    auto entrada = criarEntrada(novoCaminho(), pcmIndexado(0, total), true);
    QVERIFY(entrada);

    FluxoPreparado fluxo(contexto, entrada, quadroInicial, semitons, true, razao);
    const Coleta coleta = coletar(fluxo);
    QVERIFY(coleta.terminou);
    QVERIFY(fluxo.textoErro().isEmpty());
    const qint64 esperado = ProdutorPreparado::quadrosSaida(total, razao) - quadroInicial;
    QCOMPARE(coleta.pcm.size() / bytesPorQuadro, esperado);
    QCOMPARE(coleta.pcm.size() % bytesPorQuadro, 0);
    for (const qint64 tamanho : coleta.tamanhos)
        QVERIFY(tamanho >= 1 && tamanho <= 2048);
}

void TstFluxoPreparado::arquivoCrescendoNuncaDaZeros()
{
    // A decodificação escreve em passos; o produtor precisa esperar cada passo em
    // vez de enfileirar zeros no lugar dos bytes que ainda não existem.
    constexpr qint64 passo = 3001;
    constexpr int passos = 16;
    const QByteArray arquivo = pcmIndexado(0, passo * passos);
    const QString caminho = novoCaminho();
    auto entrada = criarEntrada(caminho, QByteArray(), false, 0);
    QVERIFY(entrada);
    QFile escrita(caminho);
    QVERIFY(escrita.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

    FluxoPreparado direto(contexto, entrada, 0, 0, false, 1.0);
    FluxoPreparado esticado(contexto, entrada, 0, 2, true, 1.25);
    Coleta coletaDireta;
    Coleta coletaEsticada;
    for (int i = 0; i < passos; ++i) {
        const QByteArray pedaco = arquivo.mid(i * passo * bytesPorQuadro, passo * bytesPorQuadro);
        QCOMPARE(escrita.write(pedaco), qint64(pedaco.size()));
        entrada->bytesEscritos.fetch_add(pedaco.size(), std::memory_order_release);
        QThread::msleep(15);
        for (QByteArray bloco = direto.retirarBloco(); !bloco.isEmpty(); bloco = direto.retirarBloco())
            coletaDireta.pcm.append(bloco);
        for (QByteArray bloco = esticado.retirarBloco(); !bloco.isEmpty(); bloco = esticado.retirarBloco())
            coletaEsticada.pcm.append(bloco);
        // Nada além do que já foi escrito (na linha do tempo de cada uma).
        QVERIFY(coletaDireta.pcm.size() <= entrada->bytesEscritos.load());
        QVERIFY(!direto.terminouLeitura());
        QVERIFY(!esticado.terminouLeitura());
    }
    escrita.close();
    entrada->terminado.store(true, std::memory_order_release);

    const Coleta restoDireto = coletar(direto);
    const Coleta restoEsticado = coletar(esticado);
    QVERIFY(restoDireto.terminou);
    QVERIFY(restoEsticado.terminou);
    coletaDireta.pcm.append(restoDireto.pcm);
    coletaEsticada.pcm.append(restoEsticado.pcm);

    QVERIFY(coletaDireta.pcm == arquivo);
    const qint64 quadrosEsticados = coletaEsticada.pcm.size() / bytesPorQuadro;
    QCOMPARE(quadrosEsticados, ProdutorPreparado::quadrosSaida(passo * passos, 1.25));
    // Zeros só podem vir da cauda esvaziada depois do fim da fonte (a latência).
    const float* amostras = reinterpret_cast<const float*>(coletaEsticada.pcm.constData());
    qint64 ultimoNaoZero = -1;
    qint64 maiorSequenciaZeros = 0;
    qint64 sequencia = 0;
    for (qint64 q = 0; q < quadrosEsticados; ++q) {
        if (amostras[2 * q] == 0.0f && amostras[2 * q + 1] == 0.0f) {
            maiorSequenciaZeros = std::max(maiorSequenciaZeros, ++sequencia);
        } else {
            ultimoNaoZero = q;
            sequencia = 0;
        }
    }
    QVERIFY2(maiorSequenciaZeros < 64 || ultimoNaoZero < quadrosEsticados - 1,
             qPrintable(QStringLiteral("sequência de %1 quadros zerados").arg(maiorSequenciaZeros)));
}

void TstFluxoPreparado::filaParaEmMeioSegundo()
{
    constexpr qint64 total = 480000;
    const QByteArray arquivo = pcmIndexado(0, total);
    auto entrada = criarEntrada(novoCaminho(), arquivo, true);
    QVERIFY(entrada);
    FluxoPreparado fluxo(contexto, entrada, 0, 0, false, 1.0);
    // Sem ninguém retirar, o produtor para perto de 500 ms (24000 quadros), passando
    // no máximo um bloco. A espera longa só dá folga a uma máquina lenta: parado, o
    // produtor não passa do limite por mais que se espere.
    // O tamanho é lido de uma vez: esvaziar a fila aos poucos para medi-la deixaria o
    // produtor repor blocos no meio da contagem.
    QThread::msleep(1500);
    const qint64 quadros = fluxo.bytesNaFila() / bytesPorQuadro;
    QVERIFY2(quadros >= 24000 && quadros < 24000 + 2048, qPrintable(QString::number(quadros)));
    // E continua depois, do quadro seguinte.
    const Coleta tudo = coletar(fluxo);
    QVERIFY(tudo.terminou);
    QVERIFY(tudo.pcm == arquivo);
}

// Leituras que descartam a latência de uma posição nova (o destino de um salto) têm a
// vez na thread: uma leitura com folga na fila não produz até todas terem o primeiro
// bloco; uma com pouco na fila não para por elas.
void TstFluxoPreparado::posicaoNovaTemAVez()
{
    constexpr qint64 total = 480000;
    auto entradaAtual = criarEntrada(novoCaminho(), pcmIndexado(0, total), true);
    auto entradaSalto = criarEntrada(novoCaminho(), pcmIndexado(0, total), true);
    QVERIFY(entradaAtual && entradaSalto);
    FluxoPreparado atual(contexto, entradaAtual, 0, 0, false, 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(atual.bytesNaFila() / bytesPorQuadro >= 24000, 10000);

    // Doze destinos transpostos e mais lentos no meio do arquivo: descartam a
    // latência inteira e as duas de entrada antes do alvo.
    const auto prepararDestinos = [&] {
        std::vector<std::unique_ptr<FluxoPreparado>> destinos;
        for (int i = 0; i < 12; ++i)
            destinos.push_back(std::make_unique<FluxoPreparado>(contexto, entradaSalto, 96000, 2, true, 0.9));
        return destinos;
    };
    const auto todosProntos = [](const std::vector<std::unique_ptr<FluxoPreparado>>& destinos) {
        for (const auto& d : destinos) {
            if (d->bytesNaFila() == 0)
                return false;
        }
        return true;
    };

    {
        // Com 500 ms na fila, tirado um bloco: a leitura quer repor, mas cede.
        const std::vector<std::unique_ptr<FluxoPreparado>> destinos = prepararDestinos();
        QVERIFY(!atual.retirarBloco().isEmpty());
        const qint64 antes = atual.bytesNaFila();
        QElapsedTimer relogio;
        relogio.start();
        while (!todosProntos(destinos) && relogio.elapsed() < 30000) {
            QCOMPARE(atual.bytesNaFila(), antes);
            QThread::usleep(200);
        }
        QVERIFY(todosProntos(destinos));
        QTRY_VERIFY_WITH_TIMEOUT(atual.bytesNaFila() > antes, 10000);
    }

    // Com menos que a folga a leitura segue produzindo no meio dos preparos.
    QTRY_VERIFY_WITH_TIMEOUT(atual.bytesNaFila() / bytesPorQuadro >= 24000, 10000);
    const std::vector<std::unique_ptr<FluxoPreparado>> destinos = prepararDestinos();
    while (atual.bytesNaFila() / bytesPorQuadro > 4800)
        QVERIFY(!atual.retirarBloco().isEmpty());
    const qint64 pouco = atual.bytesNaFila();
    bool cresceuNoPreparo = false;
    QElapsedTimer relogio;
    relogio.start();
    while (!todosProntos(destinos) && relogio.elapsed() < 30000) {
        if (atual.bytesNaFila() > pouco) {
            cresceuNoPreparo = true;
            break;
        }
        QThread::usleep(200);
    }
    QVERIFY(cresceuNoPreparo);
}

void TstFluxoPreparado::fluxoVazioTerminaSemBlocos()
{
    auto entrada = criarEntrada(novoCaminho(), QByteArray(), true);
    QVERIFY(entrada);
    FluxoPreparado fluxo(contexto, entrada, 0, 2, false, 0.8);
    const Coleta coleta = coletar(fluxo);
    QVERIFY(coleta.terminou);
    QVERIFY(coleta.pcm.isEmpty());
    QVERIFY(fluxo.textoErro().isEmpty());
}

void TstFluxoPreparado::erroDepoisDeBlocosGuardaOsBlocos()
{
    constexpr qint64 escritos = 10000;
    auto entrada = criarEntrada(novoCaminho(), pcmIndexado(0, escritos), false);
    QVERIFY(entrada);
    FluxoPreparado fluxo(contexto, entrada, 0, 0, false, 1.0);
    // Espera o produtor enfileirar tudo o que já está decodificado.
    QElapsedTimer relogio;
    relogio.start();
    while (fluxo.bytesNaFila() < escritos * bytesPorQuadro && relogio.elapsed() < 30000)
        QThread::msleep(1);
    QCOMPARE(fluxo.bytesNaFila(), escritos * bytesPorQuadro);
    {
        QMutexLocker trava(&entrada->mutex);
        entrada->erro = QStringLiteral("Decodificação falhou.");
    }
    entrada->terminado.store(true, std::memory_order_release);

    relogio.restart();
    while (fluxo.textoErro().isEmpty() && relogio.elapsed() < 30000)
        QThread::msleep(1);
    QCOMPARE(fluxo.textoErro(), QStringLiteral("Decodificação falhou."));
    // O erro não apaga o que já estava na fila; a leitura só termina quando ela esvazia.
    QVERIFY(!fluxo.terminouLeitura());
    QByteArray resto;
    for (QByteArray bloco = fluxo.retirarBloco(); !bloco.isEmpty(); bloco = fluxo.retirarBloco())
        resto.append(bloco);
    QCOMPARE(resto, pcmIndexado(0, escritos));
    QVERIFY(fluxo.terminouLeitura());

    // Um reposicionamento começa uma geração limpa: o erro volta, vindo da entrada.
    fluxo.reposicionar(0, 0, false);
    QVERIFY(fluxo.textoErro().isEmpty());
    relogio.restart();
    while (fluxo.textoErro().isEmpty() && relogio.elapsed() < 30000)
        QThread::msleep(1);
    QCOMPARE(fluxo.textoErro(), QStringLiteral("Decodificação falhou."));
}

void TstFluxoPreparado::falhasDeLeitura_data()
{
    QTest::addColumn<bool>("semArquivo");
    QTest::addColumn<bool>("leituraCurta");
    QTest::newRow("arquivo ausente") << true << false;
    QTest::newRow("leitura curta") << false << true;
}

void TstFluxoPreparado::falhasDeLeitura()
{
    QFETCH(bool, semArquivo);
    QFETCH(bool, leituraCurta);
    const QString caminho = novoCaminho();
    // A contagem diz mais bytes do que o arquivo tem.
    auto entrada = criarEntrada(caminho, pcmIndexado(0, 1000), true, 4000 * bytesPorQuadro);
    QVERIFY(entrada);
    if (semArquivo)
        QVERIFY(QFile::remove(caminho));

    FluxoPreparado fluxo(contexto, entrada, 0, 0, false, 1.0);
    const Coleta coleta = coletar(fluxo);
    QVERIFY(coleta.terminou);
    QVERIFY(!fluxo.textoErro().isEmpty());
    if (leituraCurta)
        QCOMPARE(fluxo.textoErro(), QStringLiteral("Falha ao ler o cache de audio."));
    else
        QVERIFY(coleta.pcm.isEmpty());
}

void TstFluxoPreparado::destrutorApagaOProdutor()
{
    auto entrada = criarEntrada(novoCaminho(), pcmIndexado(0, 100000), true);
    QVERIFY(entrada);
    const auto filhos = [this] {
        qsizetype n = 0;
        QMetaObject::invokeMethod(contexto, [&] { n = contexto->children().size(); }, Qt::BlockingQueuedConnection);
        return n;
    };
    {
        FluxoPreparado fluxo(contexto, entrada, 0, 1, false, 1.5);
        QCOMPARE(filhos(), qsizetype(1));
        bool origemCerta = false;
        QMetaObject::invokeMethod(
            contexto,
            [&] { origemCerta = contexto->children().value(0)->property("origemCache").toString() == entrada->origem; },
            Qt::BlockingQueuedConnection);
        QVERIFY(origemCerta);
        QThread::msleep(20);
    }
    QCOMPARE(filhos(), qsizetype(0));
    // O produtor soltou a entrada: só o teste a segura.
    QCOMPARE(entrada.use_count(), 1L);

    // Produtor apagado antes pela purga do cache: o fluxo segue sem ele e sai em paz.
    {
        FluxoPreparado fluxo(contexto, entrada, 0, 0, false, 1.0);
        QMetaObject::invokeMethod(contexto, [this] { cancelarPorOrigem(contexto, nullptr); },
                                  Qt::BlockingQueuedConnection);
        QCOMPARE(filhos(), qsizetype(0));
        fluxo.reposicionar(0, 5000, false);
        fluxo.definirPreservarFormantes(true);
        QThread::msleep(10);
        QVERIFY(!fluxo.terminouLeitura());
        QVERIFY(fluxo.retirarBloco().isEmpty());
    }
    QCOMPARE(entrada.use_count(), 1L);
}

// A purga do cache apaga produtores na thread deles enquanto o leitor, na sua,
// reposiciona e troca formantes sem parar: nada pode chegar a um produtor já apagado.
void TstFluxoPreparado::purgaDuranteReposicionamentos()
{
    auto entrada = criarEntrada(novoCaminho(), pcmIndexado(0, 48000), true);
    QVERIFY(entrada);
    for (int rodada = 0; rodada < 300; ++rodada) {
        FluxoPreparado fluxo(contexto, entrada, 0, rodada % 2 ? 1 : 0, false, 1.0);
        QMetaObject::invokeMethod(contexto, [this] { cancelarPorOrigem(contexto, nullptr); }, Qt::QueuedConnection);
        for (int i = 0; i < 200; ++i) {
            fluxo.reposicionar(rodada % 2 ? 1 : 0, i * 100, i % 2 == 0);
            fluxo.definirPreservarFormantes(i % 3 == 0);
        }
    }
    QCOMPARE(entrada.use_count(), 1L);
}

QTEST_GUILESS_MAIN(TstFluxoPreparado)
#include "tst_fluxo_preparado.moc"
