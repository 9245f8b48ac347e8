/*
 * Turns typed tempo and key text, stored colours and drop gaps into plain values, with no state
 * carried between calls. Unusable input yields a neutral result instead of an error: 0 for a
 * tempo, an invalid colour for a colour role. The tempo functions build on each other, from
 * parsing, to the range check, to the proposal that falls back to 120.
 */
#include "panels/setlist/RegrasMusicas.h"

#include <QBrush>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace RegrasMusicas {

namespace {

constexpr double bpmMaximo = 1000.0;
constexpr double bpmPadrao = 120.0;
const QColor corPulso(QStringLiteral("#e65a5a"));

} // namespace

double lerBpmTexto(const QString& texto)
{
    bool ok = false;
    const double bpm = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(bpm) ? bpm : 0.0;
}

double bpmReferenciaDoTexto(const QString& texto)
{
    const double bpm = lerBpmTexto(texto);
    return bpm > 0.0 && bpm <= bpmMaximo ? bpm : 0.0;
}

double bpmOriginalProposto(double bpmOriginal, const QString& textoBpm)
{
    if (bpmOriginal > 0.0)
        return bpmOriginal;
    const double bpm = bpmReferenciaDoTexto(textoBpm);
    return bpm > 0.0 ? bpm : bpmPadrao;
}

QString padraoTom()
{
    return QStringLiteral("(?:(?:[A-Ga-g]|[Dd][oó]|[Rr][eé]|[Mm]i|[Ff][aá]|[Ss]ol|[Ll][aá]|[Ss]i)[#b♯♭]?m?)?");
}

bool tomAceito(const QString& texto)
{
    // Anchoring makes the whole text match, and since the entire pattern is optional, an empty key
    // passes too.
    static const QRegularExpression padrao(QRegularExpression::anchoredPattern(padraoTom()));
    return padrao.match(texto).hasMatch();
}

QString normalizarTom(const QString& texto)
{
    QString tom = texto;
    tom.replace(QChar(0x266F), QLatin1Char('#')).replace(QChar(0x266D), QLatin1Char('b'));
    if (!tom.isEmpty())
        tom[0] = tom.at(0).toUpper();
    return tom;
}

QColor corDoPapel(const QVariant& valor)
{
    if (valor.metaType() == QMetaType::fromType<QBrush>()) {
        const QBrush pincel = valor.value<QBrush>();
        // A brush with no style still carries a colour, which would otherwise pass for a chosen
        // one.
        return pincel.style() == Qt::NoBrush ? QColor() : pincel.color();
    }
    return valor.metaType() == QMetaType::fromType<QColor>() ? valor.value<QColor>() : QColor();
}

QColor corTextoParaFundo(const QColor& fundo)
{
    return fundo.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

QColor corPulsada(const QColor& preenchimento, double pulso)
{
    const double p = std::clamp(pulso, 0.0, 1.0);
    const QColor base = preenchimento.toRgb();
    // Halfway through the pulse, a red channel of 0 moving towards 230 gives 115.
    auto canal = [p](double de, double para) { return de * (1.0 - p) + para * p; };
    return QColor::fromRgbF(float(canal(base.redF(), corPulso.redF())), float(canal(base.greenF(), corPulso.greenF())),
                            float(canal(base.blueF(), corPulso.blueF())), 1.0f);
}

// With four rows, the row at 1 dropped in gap 3 ends at 2; gaps 1 and 2 both give 1, so it stays
// put.
int posicaoSoltura(int de, int vaga, int linhas)
{
    // Tirar a linha da posição de origem puxa uma casa as vagas de baixo.
    const int para = de < vaga ? vaga - 1 : vaga;
    return std::clamp(para, 0, std::max(0, linhas - 1));
}

} // namespace RegrasMusicas
