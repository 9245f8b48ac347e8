#pragma once
// Responde a um laço modal dos testes: a cada 10 ms olha a janela modal ativa e
// entrega a acao, até ela devolver true (era a janela esperada e já respondeu).
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

inline void quandoModal(const std::function<bool(QWidget*)>& acao)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, acao] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && acao(modal)) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
