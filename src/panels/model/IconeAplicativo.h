#pragma once
// Ícone das janelas do programa. Thread da interface.

#include <QIcon>

QIcon iconeAplicativo();
