#pragma once
// Bordas de redimensionamento de uma janela sem moldura: filtro instalado na
// QWindow (vê os eventos do mouse antes dos widgets). Sobre a faixa da borda mostra
// o cursor de redimensionar e, no clique esquerdo, pede ao sistema que redimensione;
// quando o sistema não sabe (servidor sem gerenciador de janelas, offscreen), o
// próprio filtro segue o mouse com setGeometry. Thread da interface.

#include "platform/janela/ZonaBorda.h"

#include <QObject>
#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWindow;

class FiltroBordaJanela : public QObject {
public:
    // Filho da janela e instalado nela; vai embora com ela.
    explicit FiltroBordaJanela(QWindow* janela);
    ~FiltroBordaJanela() override;

    bool eventFilter(QObject* objeto, QEvent* evento) override;

    // Se o redimensionamento em curso é o feito pelo próprio filtro.
    bool redimensionandoManual() const { return m_manual; }

private:
    bool tratarMovimento(QMouseEvent* evento);
    bool tratarClique(QMouseEvent* evento);
    ZonaBorda zonaDoEvento(const QMouseEvent* evento) const;
    void mostrarCursor(ZonaBorda zona);

    QWindow* m_janela;
    ZonaBorda m_zonaCursor = ZonaBorda::Cliente;
    bool m_manual = false;
    Qt::Edges m_bordas;
    QPoint m_cursorInicial;
    QRect m_geometriaInicial;
};

// Arraste da janela pelo sistema: só no Wayland, onde o programa não pode posicionar
// a própria janela. false quando o sistema não o faz e o arraste é do programa.
bool iniciarMovimentoPeloSistema(QWindow* janela);
