#include "midi/EmissorClock.h"

#include "midi/PortaNotasMidi.h"
#include "audio/TemposMotor.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>

EmissorClock::EmissorClock(Relogio relogio, Dormir dormir)
    : relogio_(std::move(relogio))
    , dormir_(std::move(dormir))
{
    if (!dormir_ && !relogio_)
        dormir_ = [](qint64 ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); };
    relogioPadrao_.start();
    timer_ = new QTimer(this);
    timer_->setInterval(1);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &EmissorClock::tick);
}

EmissorClock::~EmissorClock() = default;

qint64 EmissorClock::agora() const
{
    return relogio_ ? relogio_() : relogioPadrao_.nsecsElapsed();
}

bool EmissorClock::ativo() const
{
    return timer_->isActive();
}

void EmissorClock::definirAndamento(double bpm)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!TemposMotor::andamentoValido(bpm))
        return;
    const double instante = double(agora());
    // A fração do intervalo que falta passa para o novo período: a fase da
    // batida segue, em vez de o próximo byte sair cedo ou tarde demais.
    const double fracao = std::clamp((proximo_ - instante) / periodo_, 0.0, 1.0);
    periodo_ = periodoParaBpm(bpm);
    proximo_ = instante + fracao * periodo_;
}

void EmissorClock::aplicarSaidas(const QList<IdentidadeSaidaMidi>& saidas)
{
    Q_ASSERT(QThread::currentThread() == thread());
    for (auto it = saidas_.begin(); it != saidas_.end();) {
        if (saidas.contains(it->first))
            ++it;
        else
            it = saidas_.erase(it);
    }
    for (const IdentidadeSaidaMidi& identidade : saidas) {
        if (saidas_.count(identidade))
            continue;
        QString erro;
        if (std::shared_ptr<PortaNotasMidi> porta = PortaNotasMidi::obter(identidade, &erro))
            saidas_.emplace(identidade, std::move(porta));
        else if (aviso_)
            aviso_(QStringLiteral("Não foi possível abrir a saída para MIDI Clock: ") + erro);
    }
    if (saidas_.empty()) {
        timer_->stop();
    } else if (!timer_->isActive()) {
        proximo_ = double(agora());
        timer_->start();
    }
}

void EmissorClock::encerrar()
{
    Q_ASSERT(QThread::currentThread() == thread());
    timer_->stop();
    saidas_.clear();
}

void EmissorClock::tick()
{
    double instante = double(agora());
    if (proximo_ > instante) {
        // Um byte devido antes do próximo disparo do timer sairia até 1 ms atrasado:
        // dorme até a hora exata (sem girar a CPU). O intervalo do timer é em ms.
        const double falta = proximo_ - instante;
        const double intervaloNs = double(timer_->interval()) * 1e6;
        if (!dormir_ || falta >= intervaloNs)
            return;
        dormir_(qint64(std::ceil(falta)));
        instante = std::max(double(agora()), proximo_);
    }
    // Avança na própria grade: um timer atrasado não gera rajada de bytes.
    proximo_ += (std::floor((instante - proximo_) / periodo_) + 1.0) * periodo_;
    for (auto it = saidas_.begin(); it != saidas_.end();) {
        if (it->second->enviarClock()) {
            ++it;
            continue;
        }
        if (aviso_)
            aviso_(QStringLiteral(
                "Falha no envio de MIDI Clock. Confira a conexão e desmarque/marque Clock para reconectar."));
        it = saidas_.erase(it);
    }
    if (saidas_.empty())
        timer_->stop();
}
