/*
 * Colours are blended channel by channel in RGB, and readable text colours are picked for a
 * background. There are two separate text rules, one based on HSL lightness and the other on the
 * contrast ratio between relative luminances. Colours stored in item roles are unpacked here too.
 */
#include "panels/model/CoresPainel.h"

#include <QBrush>
#include <QVariant>

#include <cmath>

namespace {

QColor opaca(const QColor& cor)
{
    QColor rgb = cor.toRgb();
    rgb.setAlpha(255);
    return rgb;
}

double canalLinear(double v)
{
    // This is the sRGB decoding curve, linear near black and a power curve above.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int misturarCanal(int a, int b, double t)
{
    const double c = a * (1.0 - t) + b * t;
    // The cast truncates towards zero, so half a unit is added first. Blending 101 towards 255 at
    // 20 % gives 80.8 + 51 = 131.8, which becomes 132.
    return static_cast<int>(c >= 0.0 ? c + 0.5 : c - 0.5);
}

} // namespace

QColor corBrancaPainel()
{
    return QColor(QStringLiteral("#ffffff"));
}

QColor misturarCor(const QColor& cor, const QColor& alvo, double percentual)
{
    const QColor a = opaca(cor);
    const QColor b = opaca(alvo);
    if (percentual <= 0.0)
        return a;
    if (percentual >= 100.0)
        return b;
    const double t = percentual / 100.0;
    return QColor(misturarCanal(a.red(), b.red(), t), misturarCanal(a.green(), b.green(), t),
                  misturarCanal(a.blue(), b.blue(), t));
}

QColor clarearCor20(const QColor& cor)
{
    return misturarCor(cor, corBrancaPainel(), 20.0);
}

QColor clarearCor40(const QColor& cor)
{
    return misturarCor(cor, corBrancaPainel(), 40.0);
}

QColor corTextoParaFundo(const QColor& fundo)
{
    return fundo.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

double luminanciaRelativa(const QColor& cor)
{
    const QColor rgb = cor.toRgb();
    // Pelos canais de 8 bits: redF() é float e perderia precisão no limiar.
    return 0.2126 * canalLinear(rgb.red() / 255.0) + 0.7152 * canalLinear(rgb.green() / 255.0)
        + 0.0722 * canalLinear(rgb.blue() / 255.0);
}

QColor corTextoCabecalhoTrack(const QColor& preenchimento)
{
    static const QColor claro(QStringLiteral("#eeeeee"));
    static const QColor escuro(QStringLiteral("#202329"));
    const double fundo = luminanciaRelativa(preenchimento) + 0.05;
    // Each ratio puts the lighter colour on top, assuming light text over a darker fill and dark
    // text over a lighter one. When that does not hold the ratio drops below 1 and that candidate
    // loses: on black, dark text scores under 1 and the light one wins.
    const double contrasteClaro = (luminanciaRelativa(claro) + 0.05) / fundo;
    const double contrasteEscuro = fundo / (luminanciaRelativa(escuro) + 0.05);
    return contrasteClaro > contrasteEscuro ? claro : escuro;
}

QColor corDoPapel(const QVariant& valor)
{
    if (valor.metaType() == QMetaType::fromType<QBrush>()) {
        const QBrush pincel = valor.value<QBrush>();
        // A brush without a style still carries a colour, black by default, so returning it would
        // look like a real choice.
        return pincel.style() == Qt::NoBrush ? QColor() : pincel.color();
    }
    if (valor.metaType() == QMetaType::fromType<QColor>())
        return valor.value<QColor>();
    return QColor();
}
