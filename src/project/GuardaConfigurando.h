#pragma once
// Marca "configurando" no controle MIDI da janela durante um comando que troca
// as tabelas (abrir projeto, importar e exportar música): com ela, uma mensagem
// MIDI não dá Play nem mexe em controles pela metade. O valor anterior volta ao
// fim do escopo, saia o comando por onde sair. Thread da interface.
#include <QPointer>
#include <QVariant>

class QObject;

class GuardaConfigurando {
public:
    // controle pode ser nulo (janela sem controle MIDI): a guarda não faz nada.
    explicit GuardaConfigurando(QObject* controle);
    ~GuardaConfigurando();
    GuardaConfigurando(const GuardaConfigurando&) = delete;
    GuardaConfigurando& operator=(const GuardaConfigurando&) = delete;

private:
    QPointer<QObject> controle;
    QVariant anterior;
};
