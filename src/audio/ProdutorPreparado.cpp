#include "audio/ProdutorPreparado.h"

#include "audio/ArquivoAudioCache.h"
#include "audio/Arredondamento.h"
#include "audio/FilaPreparada.h"
#include "audio/ProcessadorTempoPitch.h"
#include "audio/TemposMotor.h"

#include <QFile>
#include <QVariant>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr qint64 quadrosPorBloco = 2048;
constexpr int blocosPorTurno = 2;

// Produtores desta thread (todos os de um cache vivem na mesma) que descartam a
// latência de uma posição nova e ainda não enfileiraram o primeiro bloco dela.
thread_local int produtoresPreparando = 0;

} // namespace

ProdutorPreparado::ProdutorPreparado(std::shared_ptr<ArquivoAudioCache> entradaCache,
                                     std::shared_ptr<FilaPreparada> filaPreparada, qint64 quadro, int semitons,
                                     bool preservarFormantes, double razao, QObject* parent)
    : QObject(parent)
    , entrada(std::move(entradaCache))
    , fila(std::move(filaPreparada))
    , arquivo(new QFile(this))
    , timer(new QTimer(this))
    // Uma razão fora do domínio tornaria infinita a conta de quadros disponíveis.
    , razaoTempo(std::isfinite(razao) && razao > 0.0 ? razao : 1.0)
{
    Q_ASSERT(QThread::currentThread() == thread());
    setProperty("origemCache", entrada->origem);
    arquivo->setFileName(entrada->caminho);
    timer->setInterval(2);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this] { produzirBlocos(); });
    configurarLeitura(semitons, quadro, 0, preservarFormantes);
}

ProdutorPreparado::~ProdutorPreparado()
{
    definirPreparando(false);
}

void ProdutorPreparado::definirPreparando(bool sim)
{
    if (sim != preparando) {
        preparando = sim;
        produtoresPreparando += sim ? 1 : -1;
    }
}

qint64 ProdutorPreparado::quadrosSaida(qint64 quadrosFonte, double razao)
{
    return arredondarAfastandoDoZero(static_cast<double>(quadrosFonte) / razao);
}

ProdutorPreparado::InicioLeitura ProdutorPreparado::inicioComProcessador(qint64 quadro, double razao, int latencia)
{
    const qint64 alvo = arredondarAfastandoDoZero(static_cast<double>(quadro) * razao);
    const qint64 entradaPrevia = arredondarAfastandoDoZero(2.0 * latencia * razao);
    InicioLeitura inicio;
    inicio.quadroFonte = std::max<qint64>(0, alvo - entradaPrevia);
    inicio.quadrosDescartar =
        arredondarAfastandoDoZero(static_cast<double>(std::min(alvo, entradaPrevia)) / razao) + latencia;
    return inicio;
}

bool ProdutorPreparado::geracaoAtual()
{
    return fila->geracao == geracao;
}

void ProdutorPreparado::configurarLeitura(int semitons, qint64 quadro, quint64 novaGeracao, bool preservarFormantes)
{
    Q_ASSERT(QThread::currentThread() == thread());
    geracao = novaGeracao;
    quadro = std::max<qint64>(0, quadro);
    const qint64 b = entrada->formato.bytesPerFrame();
    posicaoSaida = posicaoLeitura = quadro * b;
    quadrosDescartar = 0;
    quadrosProcessados = 0;
    definirPreparando(false);
    if (b <= 0 || entrada->formato.sampleRate() <= 0) {
        falhar(QStringLiteral("Formato do cache de áudio inválido."));
        return;
    }

    if (semitons == 0 && std::abs(razaoTempo - 1.0) < 1e-9) {
        processador.reset();
    } else {
        // O processador trabalha só sobre float estéreo intercalado, o formato do motor.
        if (entrada->formato.sampleFormat() != QAudioFormat::Float || entrada->formato.channelCount() != 2) {
            processador.reset();
            falhar(QStringLiteral("Formato do cache de áudio incompatível com andamento ou transposição."));
            return;
        }
        if (!processador)
            processador = std::make_unique<ProcessadorTempoPitch>(entrada->formato.sampleRate());
        processador->configurar(semitons, preservarFormantes, razaoTempo);
        const InicioLeitura inicio = inicioComProcessador(quadro, razaoTempo, processador->latencia());
        posicaoLeitura = inicio.quadroFonte * b;
        quadrosDescartar = inicio.quadrosDescartar;
        definirPreparando(true);
    }
    timer->start();
}

void ProdutorPreparado::definirPreservarFormantes(bool preservar)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (processador)
        processador->definirPreservarFormantes(preservar);
}

void ProdutorPreparado::falhar(const QString& erro)
{
    {
        QMutexLocker trava(&fila->mutex);
        if (geracaoAtual()) {
            fila->erro = erro;
            fila->terminado = true;
        }
    }
    definirPreparando(false);
    timer->stop();
}

void ProdutorPreparado::encerrar()
{
    // O fim da entrada é gravado depois do erro: visto o fim no meio de um turno, um
    // erro da decodificação já está lá e a track não pode acabar como se estivesse inteira.
    const QString erroFinal = entrada->textoErro();
    if (!erroFinal.isEmpty()) {
        falhar(erroFinal);
        return;
    }
    {
        QMutexLocker trava(&fila->mutex);
        if (geracaoAtual())
            fila->terminado = true;
    }
    definirPreparando(false);
    timer->stop();
}

void ProdutorPreparado::produzirBlocos()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const QString erroEntrada = entrada->textoErro();
    if (!erroEntrada.isEmpty()) {
        falhar(erroEntrada);
        return;
    }

    // Fim antes da contagem: com o fim visto, a contagem lida já é a final.
    bool fim = entrada->terminado.load(std::memory_order_acquire);
    qint64 escritos = entrada->bytesEscritos.load(std::memory_order_acquire);
    if (escritos <= 0) {
        if (fim)
            encerrar();
        return;
    }

    if (!arquivo->isOpen() && !arquivo->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        falhar(arquivo->errorString());
        return;
    }

    const qint64 b = entrada->formato.bytesPerFrame();
    // Meio segundo enfileirado basta para o alvo do anel mais a fila da track no bus.
    const qint64 limiteFila = entrada->formato.bytesForDuration(TemposMotor::filaPreparadaUs);
    if (!preparando && produtoresPreparando > 0) {
        // Outra leitura prepara uma posição nova (o destino de um salto, uma
        // transposição): com folga na fila, este turno fica para ela, que precisa
        // descartar a latência inteira antes de o bus chegar lá.
        QMutexLocker trava(&fila->mutex);
        if (fila->bytes >= entrada->formato.bytesForDuration(TemposMotor::filaCedeTurnoUs))
            return;
    }
    for (int i = 0; i < blocosPorTurno; ++i) {
        {
            QMutexLocker trava(&fila->mutex);
            if (!geracaoAtual() || fila->bytes >= limiteFila)
                return;
        }

        fim = entrada->terminado.load(std::memory_order_acquire);
        escritos = entrada->bytesEscritos.load(std::memory_order_acquire);
        const qint64 disponivel = b * quadrosSaida(escritos / b, razaoTempo) - posicaoSaida;
        if (disponivel <= 0) {
            if (fim)
                encerrar();
            return;
        }

        const bool descartando = processador && quadrosDescartar > 0;
        const qint64 n = std::min(descartando ? quadrosDescartar : disponivel / b, quadrosPorBloco);
        if (n <= 0)
            return;

        qint64 k = n;
        qint64 p = posicaoSaida;
        if (processador) {
            k = arredondarAfastandoDoZero(static_cast<double>(quadrosProcessados + n) * razaoTempo)
                - arredondarAfastandoDoZero(static_cast<double>(quadrosProcessados) * razaoTempo);
            p = posicaoLeitura;
        }
        // Decodificação em andamento: espera os bytes em vez de enfileirar zeros.
        if (!fim && p + k * b > escritos)
            return;

        // Além do fim de um fluxo terminado ficam zeros: é o que esvazia a cauda do processador.
        QByteArray bloco;
        char* destino = nullptr;
        if (processador) {
            entradaProcessador.resize(std::max<std::size_t>(entradaProcessador.size(), static_cast<std::size_t>(k * 2)));
            destino = reinterpret_cast<char*>(entradaProcessador.data());
            std::memset(destino, 0, static_cast<std::size_t>(k * b));
        } else {
            bloco = QByteArray(static_cast<qsizetype>(k * b), '\0');
            destino = bloco.data();
        }
        const qint64 aLer = std::min(k * b, escritos - p);
        if (aLer > 0) {
            if (!arquivo->seek(p)) {
                falhar(arquivo->errorString());
                return;
            }
            if (arquivo->read(destino, aLer) != aLer) {
                falhar(QStringLiteral("Falha ao ler o cache de audio."));
                return;
            }
        }

        if (processador) {
            float* saida = nullptr;
            if (descartando) {
                saidaDescartada.resize(std::max<std::size_t>(saidaDescartada.size(), static_cast<std::size_t>(n * 2)));
                saida = saidaDescartada.data();
            } else {
                bloco = QByteArray(static_cast<qsizetype>(n * b), Qt::Uninitialized);
                saida = reinterpret_cast<float*>(bloco.data());
            }
            processador->processar(entradaProcessador.data(), static_cast<int>(k), saida, static_cast<int>(n));
            posicaoLeitura += k * b;
            quadrosProcessados += n;
            if (descartando) {
                // Saída de antes do alvo mais a latência: conta como um dos blocos do turno.
                quadrosDescartar -= n;
                continue;
            }
        }

        {
            QMutexLocker trava(&fila->mutex);
            if (!geracaoAtual())
                return;
            fila->bytes += n * b;
            fila->blocos.push_back(std::move(bloco));
        }
        posicaoSaida += n * b;
        definirPreparando(false);
    }
}
