#include "audio/FluxoPreparado.h"

#include "audio/ArquivoAudioCache.h"
#include "audio/FilaPreparada.h"
#include "audio/ProdutorPreparado.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

struct FluxoPreparado::Dados
{
    std::shared_ptr<FilaPreparada> fila;
    // Nulo quando o produtor já se foi (por exemplo apagado por CacheAudio::limpar).
    QPointer<ProdutorPreparado> produtor;
    // A quem a remoção do produtor é enviada: continua válido mesmo que o produtor
    // seja apagado entre a verificação e a chamada.
    QPointer<QObject> contexto;
};

namespace {

// Roda `funcao` na thread de `contexto` e espera; direto quando já se está nela
// (uma chamada bloqueante para a própria thread travaria).
template<typename Funcao>
void executarBloqueando(QObject* contexto, Funcao&& funcao)
{
    if (QThread::currentThread() == contexto->thread())
        funcao();
    else
        QMetaObject::invokeMethod(contexto, std::forward<Funcao>(funcao), Qt::BlockingQueuedConnection);
}

} // namespace

FluxoPreparado::FluxoPreparado(QObject* contextoProdutor, std::shared_ptr<ArquivoAudioCache> entrada,
                               qint64 quadroInicial, int semitons, bool preservarFormantes, double razaoTempo)
    : d(std::make_unique<Dados>())
{
    d->fila = std::make_shared<FilaPreparada>();
    d->contexto = contextoProdutor;
    Q_ASSERT(contextoProdutor && entrada);
    if (!contextoProdutor || !entrada) {
        QMutexLocker trava(&d->fila->mutex);
        d->fila->erro = QStringLiteral("Leitura antecipada indisponível.");
        d->fila->terminado = true;
        return;
    }
    ProdutorPreparado* criado = nullptr;
    std::shared_ptr<FilaPreparada> fila = d->fila;
    executarBloqueando(contextoProdutor, [&] {
        criado = new ProdutorPreparado(entrada, fila, quadroInicial, semitons, preservarFormantes, razaoTempo,
                                       contextoProdutor);
    });
    d->produtor = criado;
}

FluxoPreparado::~FluxoPreparado()
{
    if (d->produtor && d->contexto) {
        QPointer<ProdutorPreparado> produtor = d->produtor;
        // Conferido de novo na thread dos produtores, a única que os apaga.
        executarBloqueando(d->contexto.data(), [produtor] { delete produtor.data(); });
    }
}

void FluxoPreparado::reposicionar(int semitons, qint64 quadro, bool preservarFormantes)
{
    quint64 geracao = 0;
    {
        QMutexLocker trava(&d->fila->mutex);
        geracao = ++d->fila->geracao;
        d->fila->blocos.clear();
        d->fila->bytes = 0;
        d->fila->terminado = false;
        d->fila->erro.clear();
    }
    if (ProdutorPreparado* produtor = d->produtor.data()) {
        QMetaObject::invokeMethod(
            produtor,
            [produtor, semitons, quadro, geracao, preservarFormantes] {
                produtor->configurarLeitura(semitons, quadro, geracao, preservarFormantes);
            },
            Qt::QueuedConnection);
    }
}

void FluxoPreparado::definirPreservarFormantes(bool preservar)
{
    if (ProdutorPreparado* produtor = d->produtor.data()) {
        QMetaObject::invokeMethod(
            produtor, [produtor, preservar] { produtor->definirPreservarFormantes(preservar); }, Qt::QueuedConnection);
    }
}

QString FluxoPreparado::textoErro() const
{
    QMutexLocker trava(&d->fila->mutex);
    return d->fila->erro;
}

qint64 FluxoPreparado::bytesNaFila() const
{
    QMutexLocker trava(&d->fila->mutex);
    return d->fila->bytes;
}

QByteArray FluxoPreparado::retirarBloco()
{
    QMutexLocker trava(&d->fila->mutex);
    if (d->fila->blocos.empty())
        return QByteArray();
    QByteArray bloco = std::move(d->fila->blocos.front());
    d->fila->blocos.pop_front();
    d->fila->bytes -= bloco.size();
    return bloco;
}

bool FluxoPreparado::terminouLeitura() const
{
    QMutexLocker trava(&d->fila->mutex);
    return d->fila->terminado && d->fila->blocos.empty();
}
