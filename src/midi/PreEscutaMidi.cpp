/*
 * Plays one note at a time through a shared port and ends it on a timer, on the next note, when
 * the output list changes or on destruction. tocar finds the id among the enabled outputs, obtains
 * the port, ends the old note and then sends Note On; parar releases with the port, channel and
 * note kept from that call. They are stored only once Note On succeeds, so a failed attempt leaves
 * nothing to release.
 */
#include "midi/PreEscutaMidi.h"

#include "midi/PortaNotasMidi.h"
#include "midi/SaidasMidi.h"

#include <QThread>
#include <QTimer>

PreEscutaMidi::PreEscutaMidi(QObject* parent)
    : QObject(parent)
{
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(220);
    connect(timer_, &QTimer::timeout, this, &PreEscutaMidi::parar);
    // Uma varredura pode ter renumerado ou tirado o aparelho da nota que soa.
    connect(SaidasMidi::instancia(), &SaidasMidi::alteradas, this, &PreEscutaMidi::parar);
}

PreEscutaMidi::~PreEscutaMidi()
{
    parar();
}

bool PreEscutaMidi::tocar(const QString& saidaId, int canal, int nota, int velocidade)
{
    Q_ASSERT(QThread::currentThread() == thread());
    std::shared_ptr<PortaNotasMidi> porta;
    bool encontrada = false;
    QString erro;
    for (const DispositivoSaidaMidi& saida : SaidasMidi::instancia()->habilitadas()) {
        if (saida.id == saidaId) {
            encontrada = true;
            porta = PortaNotasMidi::obter(saida.identidade(), &erro);
            break;
        }
    }
    // A porta nova já está segura: soltar a anterior não fecha e reabre um
    // aparelho que as duas notas compartilham.
    parar();

    if (!porta) {
        // erro is filled only if the id was found, so the text tells a device that would not open
        // from an id that is absent or disabled.
        emit aviso(encontrada ? QStringLiteral("Não foi possível abrir a saída MIDI: ") + erro
                              : QStringLiteral("Escolha uma saída MIDI habilitada no mixer da track."));
        return false;
    }
    if (!porta->notaLigada(canal, nota, velocidade)) {
        emit aviso(QStringLiteral("Não foi possível enviar a nota. Verifique a conexão da saída MIDI."));
        return false;
    }
    porta_ = std::move(porta);
    canal_ = canal;
    nota_ = nota;
    timer_->start();
    return true;
}

void PreEscutaMidi::parar()
{
    timer_->stop();
    if (porta_ && nota_ >= 0)
        porta_->notaDesligada(canal_, nota_);
    nota_ = -1;
    porta_.reset();
}
