#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

// Roda `funcao` na thread de `contexto` e espera que termine; direto quando quem
// chama já está nela (uma chamada bloqueante para a própria thread travaria).
// Quem chama garante que `contexto` existe até a volta.
template <typename Funcao>
void executarBloqueando(QObject* contexto, Funcao&& funcao)
{
    if (QThread::currentThread() == contexto->thread())
        std::forward<Funcao>(funcao)();
    else
        QMetaObject::invokeMethod(contexto, std::forward<Funcao>(funcao), Qt::BlockingQueuedConnection);
}
