#pragma once
// Um stream de saída aberto no host que faz o papel do ASIO: o do PortAudio (ALSA),
// ou o do JACK falando direto com a libjack, que sobrevive à queda do servidor (o
// host JACK do PortAudio não: abortar um stream dele com o servidor morto espera
// minutos, e o PortAudio fica preso àquele servidor até o processo acabar).
// Chama o callback do dono com blocos intercalados de float, como o PortAudio.
// Thread: tudo na de quem o abriu (a de reprodução), menos o callback.

#include <portaudio.h>

class StreamSaida
{
public:
    virtual ~StreamSaida() = default;  // fecha (rápido também com o servidor morto)

    virtual PaError iniciar() = 0;
    // Para o callback; na volta ele não está rodando nem vai rodar até iniciar().
    virtual PaError abortar() = 0;
    // Como Pa_IsStreamActive: 1 rodando, 0 parado ou perdido, negativo em erro.
    virtual int ativo() const = 0;
    // O servidor caiu: o stream não volta; fechar e abrir outro é o caminho.
    virtual bool perdido() const = 0;
    // Segundos no relógio do outputBufferDacTime que o callback recebe.
    virtual double tempo() const = 0;
    virtual double taxa() const = 0;
    // Precisa da inicialização do PortAudio enquanto existir.
    virtual bool usaPortAudio() const = 0;
};
