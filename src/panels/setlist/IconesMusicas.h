#pragma once
// Ícones pintados do set list: setas do cabeçalho e da rolagem da partitura,
// partitura, vídeo e lupa da busca. Thread da interface.

#include <QIcon>

QIcon criarIconeSeta(bool paraCima);
QIcon criarIconeRolagem(bool paraCima);
QIcon criarIconePartitura();
QIcon criarIconeVideo();
QIcon criarIconeBusca();
