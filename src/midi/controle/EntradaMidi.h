#pragma once
// Uma entrada MIDI achada pela última varredura do ControleMidi, aberta ou não.
// O diálogo de configuração lê dela a presença e o erro de abertura.
#include "platform/ConexaoEntradaMidi.h"

#include <QString>

#include <memory>

class ControleMidi;
class QSocketNotifier;

struct EntradaMidi
{
    ControleMidi* dono = nullptr;
    QString chave;                                 // ChaveDispositivoMidi
    std::unique_ptr<ConexaoEntradaMidi> entrada;   // nula enquanto fechada
    QString erro;                                  // texto da falha ao abrir; vazio sem falha
    QSocketNotifier* aviso = nullptr;              // acorda a interface quando a fila recebe; filho do dono
};
