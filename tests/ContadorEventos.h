#pragma once
// Filtro de eventos de teste que conta quantos eventos de um tipo chegaram ao
// objeto em que foi instalado, sem consumir nenhum.

#include <QEvent>
#include <QObject>

class ContadorEventos : public QObject {
public:
    explicit ContadorEventos(QEvent::Type tipo)
        : m_tipo(tipo)
    {
    }
    int quantos = 0;
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == m_tipo)
            ++quantos;
        return false;
    }

private:
    QEvent::Type m_tipo;
};
