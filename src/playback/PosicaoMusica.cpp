/*
 * Turns tempo and time signature text into durations, frames, milliseconds and bar positions, with
 * no state kept between calls. The length of a bar is the base: a bar and beat become seconds
 * through it, and seconds then become frames or milliseconds with saturation. Unusable tempo or
 * signature text is replaced by a fallback instead of being reported; only the tempo factor can
 * come back empty. The step calculation works apart from this, purely in beats.
 */
#include "playback/PosicaoMusica.h"

#include "audio/Arredondamento.h"
#include "audio/TemposMotor.h"
#include "panels/model/PapeisLinhaMusica.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double bpmPadrao = 120.0;

// Inteiro mais próximo, metades para longe do zero, sem passar da faixa de 64 bits
// (um BPM minúsculo num compasso alto daria um quadro fora dela).
qint64 arredondarSaturado(double x)
{
    // Just under 2^63 (about 9.223e18), so whatever passes the two comparisons below still fits in
    // qint64 when converted.
    constexpr double limite = 9.2e18;
    // NaN compares false with 0, so it saturates to the maximum, like positive infinity.
    if (!std::isfinite(x))
        return x < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    if (x >= limite)
        return std::numeric_limits<qint64>::max();
    if (x <= -limite)
        return std::numeric_limits<qint64>::min();
    return arredondarAfastandoDoZero(x);
}

} // namespace

double segundosPorCompasso(double bpm, const QString& compasso)
{
    if (!std::isfinite(bpm) || bpm <= 0.0)
        bpm = bpmPadrao;
    const QStringList partes = compasso.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    const int numerador = partes.value(0).toInt();
    const int denominador = partes.size() > 1 ? partes.at(1).toInt() : 0;
    // A power of two has a single bit set: 8 & 7 is 0, while 6 & 5 is 4 and is rejected.
    const bool potenciaDeDois = denominador > 0 && (denominador & (denominador - 1)) == 0;
    double seminimas = 4.0;
    // 7/8 gives 7 * 4 / 8 = 3.5 quarter notes, or 1.75 s at 120 BPM. 5/6 keeps the default of 4.
    if (numerador >= 1 && numerador <= 32 && denominador >= 1 && denominador <= 32 && potenciaDeDois)
        seminimas = numerador * 4.0 / denominador;
    return 60.0 / bpm * seminimas;
}

int temposDoCompasso(const QString& compasso)
{
    // Text that is not a number converts to 0 and is raised to 1, which keeps the division in
    // segundosNaMusica valid.
    return std::max(1, compasso.section(QLatin1Char('/'), 0, 0).toInt());
}

int unidadeDoCompasso(const QString& compasso)
{
    return std::max(1, compasso.section(QLatin1Char('/'), 1, 1).toInt());
}

double bpmDaExecucao(const QString& textoBpm, double bpmBarra)
{
    double bpm = bpmBarra;
    if (!textoBpm.trimmed().isEmpty()) {
        QString texto = textoBpm;
        bool ok = false;
        // The replacement acts on the local copy: "128,5" becomes 128.5. Unreadable text ends as 0
        // and so takes the default below, not the BPM of the bar.
        bpm = texto.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            bpm = 0.0;
    }
    return TemposMotor::andamentoValido(bpm) ? bpm : bpmPadrao;
}

std::optional<double> fatorAndamentoDe(double bpm, double bpmOriginal)
{
    const double fator = std::isfinite(bpmOriginal) && bpmOriginal > 0.0 ? bpm / bpmOriginal : 1.0;
    if (!TemposMotor::razaoTempoValida(fator))
        return std::nullopt;
    return fator;
}

qulonglong indiceCompassoPedido(qulonglong compasso)
{
    return std::clamp<qulonglong>(compasso, 1, PapeisLinhaMusica::compassoInicialMaximo) - 1;
}

double segundosNaMusica(double bpm, const QString& compasso, PosicaoCompasso posicao)
{
    const double n = temposDoCompasso(compasso);
    // At 120 BPM in 4/4, bar 2 and beat 2 give 2.0 * (2 / 4 + 2) = 5 s.
    return segundosPorCompasso(bpm, compasso) * (posicao.tempo / n + static_cast<double>(posicao.compasso));
}

qint64 quadroDeSegundos(double segundos, int taxa)
{
    return arredondarSaturado(segundos * taxa);
}

qint64 milissegundosDeSegundos(double segundos)
{
    return arredondarSaturado(segundos * 1000.0);
}

int duracaoPulsoMs(double bpm, const QString& compasso)
{
    const double b = std::isfinite(bpm) ? std::max(1.0, bpm) : 1.0;
    const double d = unidadeDoCompasso(compasso);
    // 120 BPM in 4/4 gives 240000 / 480 = 500 ms per beat, so 375 ms. With both minimums of 1 the
    // result is 180000, well within int.
    return static_cast<int>(arredondarAfastandoDoZero(240000.0 / (b * d) * 0.75));
}

PassoTempos passoEmTempos(double base, int deslocamento, bool tocando, int passos, bool emCompassos, int n)
{
    n = std::max(1, n);
    // The small tolerance keeps a base such as 7.9999999999 from being truncated to 7 when it
    // stands for beat 8.
    if (tocando)
        base = std::floor(base + 1e-9) + deslocamento;
    PassoTempos passo;
    // Playing from 5.3 with offset 1 and one bar of 4 forward: 5 + 1 + 4 = 10 beats, which is bar
    // 2, beat 2. Stepping back past the start stops at 0.
    passo.tempos = std::max(0.0, static_cast<double>(passos) * (emCompassos ? n : 1) + base);
    const double compasso = std::floor(passo.tempos / n);
    passo.destino.compasso = static_cast<qulonglong>(compasso);
    passo.destino.tempo = passo.tempos - compasso * n;
    return passo;
}
