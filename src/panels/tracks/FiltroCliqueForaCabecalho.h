#pragma once
// Filtro instalado na aplicação que avisa cada clique de mouse, antes do seu
// destino, sem nunca consumir o evento. O cabeçalho e o painel de tracks o usam
// para limpar as suas seleções quando o clique cai fora deles. Thread da interface.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMouseEvent;

class FiltroCliqueForaCabecalho : public QObject {
    Q_OBJECT

public:
    explicit FiltroCliqueForaCabecalho(QObject* parent = nullptr);

    // Objeto observado e o evento de cada botão pressionado; num widget, uma vez
    // por clique, no widget que o recebe primeiro.
    std::function<void(QObject* observado, QMouseEvent* evento)> aoClicar;

protected:
    bool eventFilter(QObject* observado, QEvent* evento) override;

private:
    // O último clique avisado num widget, para reconhecê-lo subindo pelos pais.
    QPointer<QWidget> m_ultimoWidget;
    quint64 m_ultimoInstante = 0;
    QPointF m_ultimaPosicao;
    int m_ultimoBotao = 0;
};
