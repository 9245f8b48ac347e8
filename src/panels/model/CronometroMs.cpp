/*
 * Intervals are differences between two readings of a replaceable clock. A validity flag tells a
 * stopwatch that is not running from one started at time zero.
 */
#include "panels/model/CronometroMs.h"

#include <chrono>
#include <utility>

RelogioMs relogioSistemaMs()
{
    return [] {
        using namespace std::chrono;
        return static_cast<qint64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}

CronometroMs::CronometroMs(RelogioMs relogio)
    : m_relogio(std::move(relogio))
{
}

void CronometroMs::definirRelogio(RelogioMs relogio)
{
    m_relogio = std::move(relogio);
    // Readings from two different clocks cannot be subtracted, so the old start is dropped.
    m_valido = false;
}

void CronometroMs::iniciar()
{
    m_inicio = m_relogio();
    m_valido = true;
}

qint64 CronometroMs::reiniciar()
{
    // One reading ends this interval and starts the next, so consecutive laps lose no time between
    // them.
    const qint64 agora = m_relogio();
    const qint64 passado = m_valido ? agora - m_inicio : 0;
    m_inicio = agora;
    m_valido = true;
    return passado;
}

void CronometroMs::invalidar()
{
    m_valido = false;
}

qint64 CronometroMs::decorrido() const
{
    return m_valido ? m_relogio() - m_inicio : 0;
}
