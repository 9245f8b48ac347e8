/*
 * Turns a PortAudio code into text and, for paUnanticipatedHostError, appends the host's own
 * message after a colon when it is not empty.
 */
#include "platform/TextoErroPortAudio.h"

#include <portaudio.h>

QString textoErroPortAudio(int codigo)
{
    QString texto = QString::fromLocal8Bit(Pa_GetErrorText(codigo));
    if (codigo == paUnanticipatedHostError) {
        const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
        if (host && host->errorText && host->errorText[0] != '\0')
            texto += QStringLiteral(": ") + QString::fromLocal8Bit(host->errorText);
    }
    return texto;
}
