#include "audio/FluxoPreparado.h"

#include "audio/ArquivoAudioCache.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/FilaPreparada.h"
#include "audio/ProdutorPreparado.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>

#include <deque>

struct FluxoPreparado::Dados
{
    std::shared_ptr<FilaPreparada> fila;
    // Vive tanto quanto o cache, que vive mais que todo leitor (e o fluxo dele).
    QObject* contexto = nullptr;
    // O produtor é apagado na thread dele, pela remoção daqui ou pela purga do cache:
    // este ponteiro guardado só é lido lá, nas funções postadas ao contexto.
    std::shared_ptr<QPointer<ProdutorPreparado>> produtor = std::make_shared<QPointer<ProdutorPreparado>>();
};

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
    std::shared_ptr<FilaPreparada> fila = d->fila;
    std::shared_ptr<QPointer<ProdutorPreparado>> produtor = d->produtor;
    executarBloqueando(contextoProdutor, [&] {
        *produtor = new ProdutorPreparado(entrada, fila, quadroInicial, semitons, preservarFormantes, razaoTempo,
                                          contextoProdutor);
    });
}

FluxoPreparado::~FluxoPreparado()
{
    // Sempre pela thread dos produtores: ali se confere se a purga já o apagou, e as
    // chamadas ainda enfileiradas para ele rodam antes desta.
    if (d->contexto) {
        std::shared_ptr<QPointer<ProdutorPreparado>> produtor = d->produtor;
        executarBloqueando(d->contexto, [produtor] { delete produtor->data(); });
    }
}

void FluxoPreparado::reposicionar(int semitons, qint64 quadro, bool preservarFormantes)
{
    quint64 geracao = 0;
    std::deque<QByteArray> velhos;
    {
        QMutexLocker trava(&d->fila->mutex);
        geracao = ++d->fila->geracao;
        velhos.swap(d->fila->blocos);
        d->fila->bytes = 0;
        d->fila->terminado = false;
        d->fila->erro.clear();
    }
    // Os blocos velhos são soltos aqui, fora da trava que o produtor também disputa.
    velhos.clear();
    if (!d->contexto)
        return;
    std::shared_ptr<QPointer<ProdutorPreparado>> produtor = d->produtor;
    QMetaObject::invokeMethod(
        d->contexto,
        [produtor, semitons, quadro, geracao, preservarFormantes] {
            if (ProdutorPreparado* p = produtor->data())
                p->configurarLeitura(semitons, quadro, geracao, preservarFormantes);
        },
        Qt::QueuedConnection);
}

void FluxoPreparado::definirPreservarFormantes(bool preservar)
{
    if (!d->contexto)
        return;
    std::shared_ptr<QPointer<ProdutorPreparado>> produtor = d->produtor;
    QMetaObject::invokeMethod(
        d->contexto,
        [produtor, preservar] {
            if (ProdutorPreparado* p = produtor->data())
                p->definirPreservarFormantes(preservar);
        },
        Qt::QueuedConnection);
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
