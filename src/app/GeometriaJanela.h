#pragma once
// Geometria da janela principal guardada nas configurações "JanelaPrincipal":
// devolvida no início sempre sobre uma tela que existe. Thread da interface.

#include <QList>
#include <QRect>

class MainWindow;

// Geometria, maximizada, divisórias e visibilidade do explorer, como o último
// fechamento aceito as gravou; o construtor da janela chama uma vez.
void restaurarGeometria(MainWindow* janela);

// Retângulo da janela posto na tela de maior interseção (em área; no empate, a
// primeira da lista; sem nenhuma, a principal): tamanho limitado à área livre,
// centrado quando a geometria não foi restaurada ou não tocava tela nenhuma, e
// empurrado para dentro. Sem telas, volta como veio.
QRect posicionarNaTela(const QRect& retangulo, const QList<QRect>& areasLivres, int indicePrincipal, bool restaurada);
