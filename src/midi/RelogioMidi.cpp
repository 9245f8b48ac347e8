/*
 * Runs the clock emitter on its own thread and, once that thread has started, reaches it only
 * through calls posted to its event loop, so tempo and outputs are applied there in the order they
 * were sent.
 */
#include "midi/RelogioMidi.h"

#include "midi/EmissorClock.h"
#include "audio/TemposMotor.h"

#include <QThread>


RelogioMidi::RelogioMidi(QObject* parent)
    : QObject(parent)
{
    thread_ = new QThread;
    emissor_ = new EmissorClock;
    // O aviso sai da thread do clock como chamada enfileirada: aviso() é sempre
    // emitido na thread da interface.
    emissor_->definirAviso([this](const QString& mensagem) {
        QMetaObject::invokeMethod(this, [this, mensagem] { emit aviso(mensagem); }, Qt::QueuedConnection);
    });
    // The callback is already installed at this point, before another thread can touch the
    // emitter.
    emissor_->moveToThread(thread_);
    connect(thread_, &QThread::finished, emissor_, &QObject::deleteLater);
    thread_->setObjectName(QStringLiteral("MidiClock"));
    thread_->start(QThread::HighPriority);
}

RelogioMidi::~RelogioMidi()
{
    EmissorClock* emissor = emissor_;
    // Blocking, so the outputs are released while the event loop still runs. Calling this
    // destructor from the clock thread itself would deadlock.
    QMetaObject::invokeMethod(emissor_, [emissor] { emissor->encerrar(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
}

void RelogioMidi::definirAndamento(double bpm)
{
    if (!TemposMotor::andamentoValido(bpm))
        return;
    // A local copy lets the queued lambda capture the emitter instead of this object.
    EmissorClock* emissor = emissor_;
    QMetaObject::invokeMethod(emissor_, [emissor, bpm] { emissor->definirAndamento(bpm); }, Qt::QueuedConnection);
}

void RelogioMidi::definirSaidas(const QList<IdentidadeSaidaMidi>& saidas)
{
    EmissorClock* emissor = emissor_;
    QMetaObject::invokeMethod(emissor_, [emissor, saidas] { emissor->aplicarSaidas(saidas); },
                              Qt::QueuedConnection);
}
