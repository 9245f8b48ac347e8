#pragma once
// Zonas de redimensionamento da janela sem moldura: uma faixa de 6 pixels em volta
// da janela normal; maximizada, a janela inteira é área cliente. Funções puras, em
// coordenadas de tela.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

enum class ZonaBorda { Cliente, TopoEsquerda, TopoDireita, BaseEsquerda, BaseDireita, Esquerda, Direita, Topo, Base };

inline constexpr int larguraBordaRedimensionamento = 6;

// Zona do cursor sobre a janela; vale a primeira: cantos (topo antes da base,
// esquerda antes da direita), depois esquerda, direita, topo, base. Numa janela
// menor que duas faixas, topo e base juntos dão topo.
ZonaBorda zonaBorda(const QRect& janela, const QPoint& cursor, bool maximizada);

Qt::Edges bordasDaZona(ZonaBorda zona);
Qt::CursorShape cursorDaZona(ZonaBorda zona);

// Geometria ao arrastar as bordas `bordas` por `deslocamento` a partir de `inicial`,
// com o tamanho entre `minimo` e `maximo`; o lado oposto ao arrastado não se move.
QRect redimensionarRetangulo(const QRect& inicial, Qt::Edges bordas, const QPoint& deslocamento, const QSize& minimo,
                             const QSize& maximo);
