#pragma once
// ASIO falso que o diálogo de áudio chama na thread de reprodução: a lista e os erros
// vêm do teste, e a listagem pode ficar presa até o teste soltar.

#include "audio/dialogos/DialogoAudio.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

struct AsioFalso {
    QMutex mutex;
    QList<DispositivoAsio> lista;
    QString erroLista;
    QString erroPainel;
    bool bloquear = false;
    QStringList chamadas;   // "listar" ou "painel:<driver>", em ordem
    QStringList threads;    // nome da thread de cada chamada
    void* janelaPainel = nullptr;
    QSemaphore liberacao;
    std::atomic<int> listagensTerminadas{0};

    void registrar(const QString& chamada)
    {
        QMutexLocker trava(&mutex);
        chamadas.append(chamada);
        threads.append(QThread::currentThread()->objectName());
    }

    QStringList chamadasFeitas()
    {
        QMutexLocker trava(&mutex);
        return chamadas;
    }
};

inline AcessoAsio acessoFalso(const std::shared_ptr<AsioFalso>& falso)
{
    AcessoAsio acesso;
    acesso.listarDispositivos = [falso](QString* erro) {
        falso->registrar(QStringLiteral("listar"));
        bool bloquear = false;
        {
            QMutexLocker trava(&falso->mutex);
            bloquear = falso->bloquear;
        }
        if (bloquear)
            falso->liberacao.acquire();
        QMutexLocker trava(&falso->mutex);
        if (erro)
            *erro = falso->erroLista;
        ++falso->listagensTerminadas;
        return falso->lista;
    };
    acesso.abrirPainel = [falso](const QString& driver, void* janela, QString* erro) {
        falso->registrar(QStringLiteral("painel:") + driver);
        QMutexLocker trava(&falso->mutex);
        falso->janelaPainel = janela;
        if (erro)
            *erro = falso->erroPainel;
        return falso->erroPainel.isEmpty();
    };
    return acesso;
}
