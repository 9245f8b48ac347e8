/*
 * Wraps one PortAudio output stream: abrir opens it and hands the handle to a new object, whose
 * methods pass it to the library until the destructor closes it.
 */
#include "platform/StreamSaidaPortAudio.h"

std::unique_ptr<StreamSaidaPortAudio> StreamSaidaPortAudio::abrir(const PaStreamParameters& parametros, double taxa,
                                                                  unsigned long quadrosPorBuffer,
                                                                  PaStreamCallback* callback, void* dados,
                                                                  PaError* erro)
{
    PaStream* stream = nullptr;
    // The null input parameters make the stream output only, and the flags turn off PortAudio's
    // clipping and dithering.
    const PaError codigo = Pa_OpenStream(&stream, nullptr, &parametros, taxa, quadrosPorBuffer,
                                         paClipOff | paDitherOff, callback, dados);
    if (erro)
        *erro = codigo;
    if (codigo != paNoError)
        return nullptr;
    // An object is built only around an opened stream, so the other methods use m_stream without
    // checking it.
    return std::unique_ptr<StreamSaidaPortAudio>(new StreamSaidaPortAudio(stream));
}

StreamSaidaPortAudio::~StreamSaidaPortAudio()
{
    // Aborting drops pending buffers instead of waiting for them to play.
    Pa_AbortStream(m_stream);
    Pa_CloseStream(m_stream);
}

PaError StreamSaidaPortAudio::iniciar()
{
    return Pa_StartStream(m_stream);
}

PaError StreamSaidaPortAudio::abortar()
{
    return Pa_AbortStream(m_stream);
}

int StreamSaidaPortAudio::ativo() const
{
    return Pa_IsStreamActive(m_stream);
}

double StreamSaidaPortAudio::tempo() const
{
    return Pa_GetStreamTime(m_stream);
}

double StreamSaidaPortAudio::taxa() const
{
    const PaStreamInfo* info = Pa_GetStreamInfo(m_stream);
    return info ? info->sampleRate : 0.0;
}
