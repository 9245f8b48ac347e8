#pragma once
// Cronômetro em milissegundos sobre um relógio monotônico trocável, para que
// as animações e o TAP sejam testados com um relógio manual, sem esperar.
// Usado na thread da interface.

#include <QtGlobal>

#include <functional>

// Fonte de tempo: milissegundos de um relógio monotônico.
using RelogioMs = std::function<qint64()>;

// Relógio monotônico do sistema.
RelogioMs relogioSistemaMs();

class CronometroMs {
public:
    explicit CronometroMs(RelogioMs relogio = relogioSistemaMs());

    void definirRelogio(RelogioMs relogio);
    void iniciar();
    // Reinicia e devolve o tempo decorrido até aqui (0 se não estava valendo).
    qint64 reiniciar();
    void invalidar();
    bool valido() const { return m_valido; }
    // Milissegundos desde o início; 0 quando inválido.
    qint64 decorrido() const;

private:
    RelogioMs m_relogio;
    qint64 m_inicio = 0;
    bool m_valido = false;
};
