#pragma once
// Ambiente dos testes de lógica MIDI: configurações numa pasta temporária, zeradas
// a cada teste, e um back end falso novo instalado no lugar do sistema.
#include "midi/BackendMidiFalso.h"

#include <QSettings>
#include <QTemporaryDir>

struct AmbienteMidiFalso
{
    QTemporaryDir pasta;
    std::shared_ptr<BackendMidiFalso> backend;

    static QSettings configuracao() { return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")); }

    // No initTestCase, antes de qualquer QSettings: o caminho é lido uma vez por processo.
    bool preparar()
    {
        if (!pasta.isValid())
            return false;
        qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
        return true;
    }
    void iniciarTeste()
    {
        QSettings s = configuracao();
        s.clear();
        s.sync();
        backend = std::make_shared<BackendMidiFalso>();
        PlataformaMidi::definirBackend(backend);
    }
    void encerrarTeste() { PlataformaMidi::definirBackend(nullptr); }
};
