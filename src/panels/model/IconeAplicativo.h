#pragma once
// Ícone das janelas do programa: o emblema do logotipo ":/styles/Corvandale_dark.png",
// o quadrado recortado a partir da esquerda. Thread da interface.

#include <QIcon>

// Ícone nulo quando o recurso não carrega.
QIcon iconeAplicativo();
