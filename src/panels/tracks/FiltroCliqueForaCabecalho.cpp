#include "panels/tracks/FiltroCliqueForaCabecalho.h"

#include <QEvent>
#include <QMouseEvent>

FiltroCliqueForaCabecalho::FiltroCliqueForaCabecalho(QObject* parent)
    : QObject(parent)
{
}

bool FiltroCliqueForaCabecalho::eventFilter(QObject* observado, QEvent* evento)
{
    if (evento->type() != QEvent::MouseButtonPress || !aoClicar)
        return false;
    auto* clique = static_cast<QMouseEvent*>(evento);
    if (auto* widget = qobject_cast<QWidget*>(observado)) {
        // Um clique que o widget não aceita sobe pelos pais e passa de novo por
        // aqui; avisado no pai, pareceria um clique fora (na janela) e limparia a
        // seleção que um clique no mixer ou no explorer deve manter.
        const bool subindo = m_ultimoWidget && m_ultimoInstante == clique->timestamp()
            && m_ultimaPosicao == clique->globalPosition() && m_ultimoBotao == int(clique->button())
            && widget->isAncestorOf(m_ultimoWidget);
        if (subindo)
            return false;
        m_ultimoWidget = widget;
        m_ultimoInstante = clique->timestamp();
        m_ultimaPosicao = clique->globalPosition();
        m_ultimoBotao = int(clique->button());
    }
    aoClicar(observado, clique);
    return false;
}
