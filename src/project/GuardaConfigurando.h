#pragma once
// Marca de escopo: "configurando" verdadeiro no controle MIDI enquanto a
// exportação ou a importação de uma música roda (a entrada MIDI não age e o
// aprendizado não arma controles), com o valor anterior de volta na saída, por
// qualquer caminho. Thread da interface.

#include <QPointer>
#include <QVariant>

class QObject;

class GuardaConfigurando {
public:
    // Nulo: não faz nada. Um controle destruído antes da saída é deixado em paz.
    explicit GuardaConfigurando(QObject* controle);
    ~GuardaConfigurando();

    GuardaConfigurando(const GuardaConfigurando&) = delete;
    GuardaConfigurando& operator=(const GuardaConfigurando&) = delete;

private:
    QPointer<QObject> m_controle;
    QVariant m_anterior;
};
