#pragma once
// Apoio comum dos testes do piano roll: clipes montados no teste, eventos de
// mouse com botões explícitos e o ponto do viewport de um tick e uma nota.

#include "midi/pianoroll/GradePianoRoll.h"

#include <QApplication>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(NotaPianoRoll)

// Mensagem legível quando QCOMPARE acha notas diferentes.
inline char* toString(const NotaPianoRoll& n)
{
    return QTest::toString(QByteArray("{") + QByteArray::number(n.inicio) + ", " + QByteArray::number(n.duracao)
                           + ", " + QByteArray::number(n.nota) + ", " + QByteArray::number(n.velocidade) + "}");
}

inline QJsonObject clipeCom(const QList<NotaPianoRoll>& notas, int compassos = 8, int canal = 1)
{
    QJsonArray lista;
    for (const NotaPianoRoll& n : notas) {
        lista.append(QJsonObject{
            {"inicio", n.inicio}, {"duracao", n.duracao}, {"nota", n.nota}, {"velocidade", n.velocidade}});
    }
    return QJsonObject{{"canal", canal}, {"compassos", compassos}, {"notas", lista}};
}

// Um evento de mouse no viewport da grade, com os botões que o teste diz.
inline void enviarMouse(GradePianoRoll* grade, QEvent::Type tipo, const QPointF& ponto, Qt::MouseButton botao,
                        Qt::MouseButtons botoes, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
{
    QWidget* viewport = grade->viewport();
    QMouseEvent evento(tipo, ponto, viewport->mapToGlobal(ponto), botao, botoes, modificadores);
    QApplication::sendEvent(viewport, &evento);
}

inline void pressionar(GradePianoRoll* grade, const QPointF& ponto, Qt::KeyboardModifiers modificadores = {})
{
    enviarMouse(grade, QEvent::MouseButtonPress, ponto, Qt::LeftButton, Qt::LeftButton, modificadores);
}

inline void arrastarPara(GradePianoRoll* grade, const QPointF& ponto)
{
    enviarMouse(grade, QEvent::MouseMove, ponto, Qt::NoButton, Qt::LeftButton);
}

inline void soltar(GradePianoRoll* grade, const QPointF& ponto)
{
    enviarMouse(grade, QEvent::MouseButtonRelease, ponto, Qt::LeftButton, Qt::NoButton);
}

inline void clicar(GradePianoRoll* grade, const QPointF& ponto, Qt::KeyboardModifiers modificadores = {})
{
    pressionar(grade, ponto, modificadores);
    soltar(grade, ponto);
}

// Centro, no viewport, da linha de `nota` no tick dado (já descontadas as rolagens).
inline QPointF pontoEm(const GradePianoRoll* grade, double tick, int nota)
{
    const NotaPianoRoll n{int(tick), 1, nota, 1};
    const QRectF r = grade->retanguloNota(n);
    return QPointF(r.left(), r.center().y());
}

// Meio de uma nota da grade, longe da alça de duração.
inline QPointF meioDa(const GradePianoRoll* grade, int indice)
{
    const QRectF r = grade->retanguloNota(grade->notas().at(indice));
    return QPointF(r.left() + std::min(4.0, r.width() / 4), r.center().y());
}

// Dentro da alça de duração: 2 px antes da borda direita.
inline QPointF bordaDa(const GradePianoRoll* grade, int indice)
{
    const QRectF r = grade->retanguloNota(grade->notas().at(indice));
    return QPointF(r.right() - 2, r.center().y());
}

// Rola na vertical para a linha da nota ficar à vista.
inline void mostrarNota(GradePianoRoll* grade, int nota)
{
    QScrollBar* barra = grade->verticalScrollBar();
    barra->setValue(std::clamp((GradePianoRoll::notaMaisAlta - nota) * GradePianoRoll::alturaLinha - 100, 0,
                               barra->maximum()));
}
