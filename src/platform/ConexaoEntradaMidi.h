#pragma once
// Uma entrada MIDI aberta por um back end (RtMidi ou o falso dos testes). As
// mensagens do dispositivo chegam na fila, na thread do sistema; quem a possui lê
// a fila na thread da interface. Fechar é destruir: a implementação para o
// dispositivo no próprio destrutor, e a fila, membro desta base, só vai depois.
#include "platform/FilaEntradaMidi.h"

class ConexaoEntradaMidi
{
public:
    virtual ~ConexaoEntradaMidi() = default;

    FilaEntradaMidi& fila() { return fila_; }

protected:
    FilaEntradaMidi fila_;
};
