#pragma once
// A thread de reprodução "reproducaoAudio" como a janela principal a monta: um objeto
// de contexto simples movido para ela, apagado quando ela termina.

#include <QObject>
#include <QThread>

class ThreadReproducao
{
public:
    ThreadReproducao()
    {
        m_thread.setObjectName(QStringLiteral("reproducaoAudio"));
        m_contexto = new QObject;
        m_contexto->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_contexto, &QObject::deleteLater);
        m_thread.start();
    }
    ~ThreadReproducao()
    {
        m_thread.quit();
        m_thread.wait();
    }
    QObject* contexto() const { return m_contexto; }

private:
    QThread m_thread;
    QObject* m_contexto = nullptr;
};
