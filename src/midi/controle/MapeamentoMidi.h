#pragma once
// Um mapeamento MIDI: a mensagem que aciona uma ação da interface. A ação (o
// "midiAcao" do controle) é a chave da tabela do ControleMidi.
#include <QString>

struct MapeamentoMidi
{
    QString dispositivo;   // chave da entrada de onde veio ao ser aprendido; não entra na comparação
    int tipo = 0;          // 144 nota, 176 Control Change, 250/251/252 Start/Continue/Stop
    int canal = 0;         // 0..15 (0 para Start, Continue e Stop)
    int numero = 0;        // nota ou controle 0..127 (0 para Start, Continue e Stop)
    int maximoDb = 60;     // teto do fader em décimos de dB, -600..60; só das ações ".../volume"
};

// O gatilho como o diálogo MIDI o mostra: "Nota 36 · canal 10", "CC 7 · canal 1",
// "Transporte MIDI fa".
QString descreverMapeamentoMidi(const MapeamentoMidi& mapeamento);
