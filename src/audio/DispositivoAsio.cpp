/*
 * Lists the output-capable ASIO devices that PortAudio sees and opens a driver's control panel.
 * Listing and panel opening each pair a successful Pa_Initialize with one Pa_Terminate, and all
 * device queries happen between the two. The panel path receives a driver name and resolves it to
 * an index within that session, using the same ASIO and output-channel filter as the listing.
 * Buffer sizes come from a pure calculation on the limits the driver reports.
 */
#include "audio/DispositivoAsio.h"

#include "platform/HostAudio.h"
#include "platform/TextoErroPortAudio.h"

#include <portaudio.h>

#include <algorithm>
#include <cmath>

int indiceDispositivoAsio(const QString& driver)
{
    // A negative count is an error code; the loop is then skipped and the result is -1.
    const PaDeviceIndex total = Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < total; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info && HostAudio::dispositivoEhAsio(i) && info->maxOutputChannels > 0
            && QString::fromUtf8(info->name) == driver)
            return i;
    }
    return -1;
}

// Granularity -1 admits powers of two, a positive one admits whole steps up from the minimum, and
// anything else leaves just the preferred size. With limits 64 to 1024, preferred 480 and
// granularity 32, 480 passes because 416 is 13 steps; with -1 it is dropped.
QList<int> tamanhosBufferAsio(long minimo, long maximo, long preferido, long granularidade)
{
    QList<int> tamanhos;
    const long candidatos[] = {64, 128, 256, 512, 1024, 2048, 4096, 8192, preferido};
    for (long u : candidatos) {
        if (u < minimo || u > maximo || tamanhos.contains(static_cast<int>(u)))
            continue;
        bool aceito = false;
        if (granularidade == -1)
            aceito = u > 0 && (u & (u - 1)) == 0;
        else if (granularidade > 0)
            aceito = (u - minimo) % granularidade == 0;
        else
            aceito = u == preferido;
        if (aceito)
            tamanhos.append(static_cast<int>(u));
    }
    // The preferred size is tested last, so 480 would otherwise follow 1024.
    std::sort(tamanhos.begin(), tamanhos.end());
    return tamanhos;
}

QList<DispositivoAsio> listarDispositivosAsio(QString* erro)
{
    const PaError inicio = Pa_Initialize();
    // A failed initialization must not be matched by Pa_Terminate, hence the early return.
    if (inicio != paNoError) {
        if (erro)
            *erro = textoErroPortAudio(inicio);
        return {};
    }

    QList<DispositivoAsio> lista;
    const PaDeviceIndex total = Pa_GetDeviceCount();
    if (total < 0 && erro)
        *erro = textoErroPortAudio(total);

    for (PaDeviceIndex i = 0; i < total; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info || !HostAudio::dispositivoEhAsio(i) || info->maxOutputChannels <= 0)
            continue;
        DispositivoAsio d;
        d.nome = QString::fromUtf8(info->name);
        d.indice = i;

        const QStringList nomes = HostAudio::nomesCanaisSaida(i);
        for (int k = 0; k < info->maxOutputChannels; ++k) {
            // The driver may give fewer names than channels; a gap at k = 2 becomes "Out 3".
            const QString nome = k < nomes.size() ? nomes.at(k) : QString();
            d.canais.append(nome.isEmpty() ? QStringLiteral("Out %1").arg(k + 1) : nome);
        }

        d.taxaPadrao = static_cast<int>(std::lround(info->defaultSampleRate));
        PaStreamParameters saida{};
        saida.device = i;
        // Rates are probed with every output channel open, in 32-bit float.
        saida.channelCount = info->maxOutputChannels;
        saida.sampleFormat = paFloat32;
        saida.suggestedLatency = info->defaultHighOutputLatency;
        saida.hostApiSpecificStreamInfo = nullptr;
        auto aceita = [&saida](int taxa) { return Pa_IsFormatSupported(nullptr, &saida, taxa) == paFormatIsSupported; };
        for (int taxa : {44100, 48000, 88200, 96000, 176400, 192000})
            if (aceita(taxa))
                d.taxas.append(taxa);
        // Admits a default rate outside the table, such as 32000, without duplicating a listed
        // one.
        if (d.taxaPadrao > 0 && !d.taxas.contains(d.taxaPadrao) && aceita(d.taxaPadrao))
            d.taxas.append(d.taxaPadrao);
        std::sort(d.taxas.begin(), d.taxas.end());

        HostAudio::TamanhosBuffer tamanhos;
        // On failure the device is still listed, with no buffer sizes and a preferred size of 0.
        if (HostAudio::tamanhosBufferDisponiveis(i, &tamanhos) == paNoError) {
            d.bufferPreferido = static_cast<int>(tamanhos.preferido);
            d.buffers = tamanhosBufferAsio(tamanhos.minimo, tamanhos.maximo, tamanhos.preferido,
                                           tamanhos.granularidade);
        }
        lista.append(d);
    }

    Pa_Terminate();
    return lista;
}

bool abrirPainelAsio(const QString& driver, void* janela, QString* erro)
{
    const PaError inicio = Pa_Initialize();
    if (inicio != paNoError) {
        if (erro)
            *erro = textoErroPortAudio(inicio);
        return false;
    }
    QString motivo;
    bool ok = false;
    const int dispositivo = indiceDispositivoAsio(driver);
    if (dispositivo < 0)
        motivo = textoErroPortAudio(paInvalidDevice);
    else
        ok = HostAudio::abrirPainelControle(dispositivo, janela, &motivo);
    Pa_Terminate();
    if (erro)
        *erro = ok ? QString() : motivo;
    return ok;
}
