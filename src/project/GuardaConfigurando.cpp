#include "project/GuardaConfigurando.h"

#include <QObject>

namespace {
constexpr const char* propriedade = "configurando";
}

GuardaConfigurando::GuardaConfigurando(QObject* controle)
    : m_controle(controle)
{
    if (!m_controle)
        return;
    m_anterior = m_controle->property(propriedade);
    m_controle->setProperty(propriedade, true);
}

GuardaConfigurando::~GuardaConfigurando()
{
    // Um valor anterior inválido (propriedade ausente) a remove de novo.
    if (m_controle)
        m_controle->setProperty(propriedade, m_anterior);
}
