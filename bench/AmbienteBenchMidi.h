#pragma once
// Ambiente dos benchmarks do controle MIDI, preparado antes da QApplication: sem
// tela quando nada foi pedido, configurações na pasta temporária dada (as do
// usuário nunca são tocadas) e um back end MIDI sem aparelhos, para a varredura
// não tocar o sistema MIDI da máquina.
#include "../tests/midi/BackendMidiFalso.h"

#include <QTemporaryDir>

#include <memory>

inline bool prepararBenchMidi(const QTemporaryDir& pasta)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!pasta.isValid())
        return false;
    qputenv("XDG_CONFIG_HOME", pasta.path().toLocal8Bit());
    PlataformaMidi::definirBackend(std::make_shared<BackendMidiFalso>());
    return true;
}
