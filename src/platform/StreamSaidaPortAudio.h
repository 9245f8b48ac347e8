#pragma once

#include "platform/StreamSaida.h"

#include <memory>

// O stream do PortAudio (ALSA): uma casca fina sobre Pa_OpenStream e companhia.
class StreamSaidaPortAudio final : public StreamSaida
{
public:
    // Abre (sem iniciar); nulo e o erro em `erro` quando o PortAudio recusa.
    static std::unique_ptr<StreamSaidaPortAudio> abrir(const PaStreamParameters& parametros, double taxa,
                                                       unsigned long quadrosPorBuffer, PaStreamCallback* callback,
                                                       void* dados, PaError* erro);
    ~StreamSaidaPortAudio() override;

    PaError iniciar() override;
    PaError abortar() override;
    int ativo() const override;
    bool perdido() const override { return false; }
    double tempo() const override;
    double taxa() const override;
    bool usaPortAudio() const override { return true; }

private:
    explicit StreamSaidaPortAudio(PaStream* stream) : m_stream(stream) {}
    PaStream* m_stream = nullptr;
};
