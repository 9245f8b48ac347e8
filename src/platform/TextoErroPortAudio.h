#pragma once

#include <QString>

// Texto legível de um erro do PortAudio (na codificação local), com o do host quando
// é um erro dele. Qualquer thread, fora do callback do stream.
QString textoErroPortAudio(int codigo);
