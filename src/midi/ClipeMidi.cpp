/*
 * Checks, normalises and describes MIDI clips held as JSON objects. Validation is layered:
 * validarClipeMidi checks the clip's own fields and hands each note to validarNotaClipeMidi, and
 * both rely on inteiroJsonNoIntervalo for numbers. normalizarClipeMidi turns a cell's value into a
 * clip that passes those checks, which the text functions can then describe.
 */
#include "midi/ClipeMidi.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QVariant>

#include <cmath>

// These values must themselves pass validarClipeMidi, because normalizarClipeMidi returns them
// without checking again.
QJsonObject ClipeMidi::padrao()
{
    return QJsonObject{{QStringLiteral("canal"), canalPadrao},
                       {QStringLiteral("compassos"), compassosPadrao},
                       {QStringLiteral("notas"), QJsonArray()}};
}

bool inteiroJsonNoIntervalo(const QJsonValue& valor, int minimo, int maximo)
{
    if (!valor.isDouble())
        return false;
    const double numero = valor.toDouble();
    // 8.0 passes and 8.5 fails. A value that passes fits in an int, since both limits are ints.
    return std::isfinite(numero) && numero >= minimo && numero <= maximo && std::floor(numero) == numero;
}

bool validarNotaClipeMidi(const QJsonValue& elemento)
{
    if (!elemento.isObject())
        return false;
    const QJsonObject nota = elemento.toObject();
    const QJsonValue inicio = nota.value(QLatin1String("inicio"));
    const QJsonValue duracao = nota.value(QLatin1String("duracao"));
    // Start and duration are checked one by one first, so the conversions below work on whole
    // numbers in range. The last test then limits the end: start 99999990 with duration 10 passes,
    // with duration 11 it fails.
    if (!inteiroJsonNoIntervalo(nota.value(QLatin1String("nota")), ClipeMidi::notaMinima, ClipeMidi::notaMaxima)
        || !inteiroJsonNoIntervalo(nota.value(QLatin1String("velocidade")), ClipeMidi::velocidadeMinima,
                                   ClipeMidi::velocidadeMaxima)
        || !inteiroJsonNoIntervalo(inicio, 0, ClipeMidi::inicioMaximo)
        || !inteiroJsonNoIntervalo(duracao, ClipeMidi::duracaoMinima, ClipeMidi::duracaoMaxima))
        return false;
    // Em 64 bits: a soma de dois valores válidos passa do limite de int.
    return qint64(inicio.toDouble()) <= qint64(ClipeMidi::fimMaximo) - qint64(duracao.toDouble());
}

bool validarClipeMidi(const QJsonObject& clipe)
{
    if (!inteiroJsonNoIntervalo(clipe.value(QLatin1String("canal")), ClipeMidi::canalMinimo, ClipeMidi::canalMaximo))
        return false;
    if (!inteiroJsonNoIntervalo(clipe.value(QLatin1String("compassos")), ClipeMidi::compassosMinimo,
                                ClipeMidi::compassosMaximo))
        return false;
    const QJsonValue notas = clipe.value(QLatin1String("notas"));
    if (!notas.isArray())
        return false;
    const QJsonArray lista = notas.toArray();
    // Checked before the loop, so an oversized list is refused without visiting its notes.
    if (lista.size() > ClipeMidi::notasMaximo)
        return false;
    // One invalid note rejects the whole clip; an empty list passes. Overlapping or repeated notes
    // are not compared.
    for (const QJsonValue& elemento : lista)
        if (!validarNotaClipeMidi(elemento))
            return false;
    return true;
}

QJsonObject normalizarClipeMidi(const QVariant& valorDaCelula)
{
    QJsonObject clipe;
    // The stored type must match exactly: JSON kept as a string is not parsed. It leaves clipe
    // empty, which fails validation for lack of "canal".
    if (valorDaCelula.metaType() == QMetaType::fromType<QJsonObject>())
        clipe = valorDaCelula.toJsonObject();
    else if (valorDaCelula.metaType() == QMetaType::fromType<QJsonValue>())
        clipe = valorDaCelula.toJsonValue().toObject();
    else if (valorDaCelula.metaType() == QMetaType::fromType<QVariantMap>())
        clipe = QJsonObject::fromVariantMap(valorDaCelula.toMap());
    // Nothing is repaired field by field: a clip with channel 17 is replaced whole, notes
    // included.
    return validarClipeMidi(clipe) ? clipe : ClipeMidi::padrao();
}

QString textoCelulaClipeMidi(const QJsonObject& clipe)
{
    // A missing or non-array "notas" counts as zero notes.
    const qsizetype n = clipe.value(QLatin1String("notas")).toArray().size();
    return n > 0 ? QStringLiteral("MIDI · %1 notas").arg(n) : QString();
}

QString dicaClipeMidiEditado(const QJsonObject& clipe)
{
    return QStringLiteral("%1 · Canal MIDI %2 · %3 compassos")
        .arg(textoCelulaClipeMidi(clipe))
        .arg(clipe.value(QLatin1String("canal")).toInt())
        .arg(clipe.value(QLatin1String("compassos")).toInt());
}

QString dicaClipeMidiRestaurado(const QJsonObject& clipe)
{
    // If "canal" is missing or not a number, the default channel 1 is shown.
    return QStringLiteral("Clipe MIDI · Canal %1").arg(clipe.value(QLatin1String("canal")).toInt(ClipeMidi::canalPadrao));
}
