/*
 * Reads a song's settings from the data roles of its table item. Item overloads fetch the role and
 * defer to the QVariant overloads, where defaults and limits live, so a null item behaves like an
 * unset role. Limits are enforced on reading, whatever was stored.
 */
#include "panels/model/PapeisLinhaMusica.h"

#include "panels/model/LeituraPapeis.h"

#include <cmath>

namespace PapeisLinhaMusica {

using namespace LeituraPapeis;

bool lerPularProxima(const QVariant& valor) { return lerBool(valor, false); }
bool lerPularProxima(const QTableWidgetItem* item) { return lerPularProxima(dado(item, PularProxima)); }

bool lerMetronomoLigado(const QVariant& valor) { return lerBool(valor, false); }
bool lerMetronomoLigado(const QTableWidgetItem* item) { return lerMetronomoLigado(dado(item, MetronomoLigado)); }

int lerSemitonsTranspose(const QVariant& valor) { return lerIntLimitado(valor, 0, semitonsMinimo, semitonsMaximo); }
int lerSemitonsTranspose(const QTableWidgetItem* item) { return lerSemitonsTranspose(dado(item, SemitonsTranspose)); }

int lerCompassoInicial(const QVariant& valor) { return lerIntLimitado(valor, 1, 1, compassoInicialMaximo); }
int lerCompassoInicial(const QTableWidgetItem* item) { return lerCompassoInicial(dado(item, CompassoInicial)); }

void gravarCompassoInicial(QTableWidgetItem* item, int compasso)
{
    // Only the lower bound is applied on writing; a stored 2000000 comes back from
    // lerCompassoInicial as 999999.
    if (item)
        item->setData(CompassoInicial, std::max(1, compasso));
}

bool lerMetronomoDobrado(const QVariant& valor) { return lerBool(valor, false); }
bool lerMetronomoDobrado(const QTableWidgetItem* item) { return lerMetronomoDobrado(dado(item, MetronomoDobrado)); }

double lerBpmOriginal(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return 0.0;
    bool ok = false;
    const double bpm = valor.toDouble(&ok);
    // The comparison with zero already rejects NaN, but infinity would pass it, hence the isfinite
    // test.
    return ok && std::isfinite(bpm) && bpm > 0.0 ? bpm : 0.0;
}
double lerBpmOriginal(const QTableWidgetItem* item) { return lerBpmOriginal(dado(item, BpmOriginal)); }

} // namespace PapeisLinhaMusica
