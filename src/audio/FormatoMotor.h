#pragma once

#include <QAudioFormat>

// Formato de todo bloco que passa entre as partes do motor: float de 32 bits
// intercalado, estéreo, na taxa da configuração de áudio em uso.
QAudioFormat formatoMotor(int taxa);
