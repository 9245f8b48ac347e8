#pragma once
// Dono do clock MIDI na thread da interface: cria a thread "MidiClock" (alta
// prioridade) com o EmissorClock dentro, repassa andamento e saídas por chamadas
// enfileiradas e devolve os avisos do emissor como sinal nesta thread.
#include "midi/IdentidadeSaidaMidi.h"

#include <QList>
#include <QObject>

class EmissorClock;
class QThread;

class RelogioMidi : public QObject
{
    Q_OBJECT
public:
    explicit RelogioMidi(QObject* parent = nullptr);
    ~RelogioMidi() override;   // bloqueia até a thread do clock terminar

    // Aceito só se finito, > 0 e <= 1000; volta na hora.
    void definirAndamento(double bpm);
    void definirSaidas(const QList<IdentidadeSaidaMidi>& saidas);

signals:
    void aviso(QString mensagem);

private:
    QThread* thread_ = nullptr;
    EmissorClock* emissor_ = nullptr;   // vive na thread do clock; apagado quando ela termina
};
