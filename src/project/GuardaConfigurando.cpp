#include "project/GuardaConfigurando.h"

#include <QObject>

namespace {
const char* const propriedade = "configurando";
}

GuardaConfigurando::GuardaConfigurando(QObject* controle_)
    : controle(controle_)
{
    if (!controle)
        return;
    anterior = controle->property(propriedade);
    controle->setProperty(propriedade, true);
}

GuardaConfigurando::~GuardaConfigurando()
{
    // Um valor inválido apaga a propriedade: volta a não existir, como antes.
    if (controle)
        controle->setProperty(propriedade, anterior);
}
