/*
 * Builds the engine's QAudioFormat, passing taxa through unchecked, even zero or negative.
 */
#include "audio/FormatoMotor.h"

QAudioFormat formatoMotor(int taxa)
{
    QAudioFormat formato;
    formato.setSampleFormat(QAudioFormat::Float);
    formato.setChannelCount(2);
    formato.setSampleRate(taxa);
    return formato;
}
