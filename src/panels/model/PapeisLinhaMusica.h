#pragma once
// Papéis de uma música, guardados no item da coluna 0 da sua linha em
// "tabelaMusicas", e seus leitores com a regra de padrão e limite de cada um.
// Thread da interface.

#include <QVariant>
#include <Qt>

class QTableWidgetItem;

namespace PapeisLinhaMusica {

enum Papel : int {
    PularProxima = Qt::UserRole + 30,
    MetronomoLigado = Qt::UserRole + 31,
    SemitonsTranspose = Qt::UserRole + 32,
    CompassoInicial = Qt::UserRole + 33,
    MetronomoDobrado = Qt::UserRole + 34,
    BpmOriginal = Qt::UserRole + 35,
};

constexpr int semitonsMinimo = -6;
constexpr int semitonsMaximo = 6;
constexpr int compassoInicialMaximo = 999999;

bool lerPularProxima(const QVariant& valor);
bool lerPularProxima(const QTableWidgetItem* item);
bool lerMetronomoLigado(const QVariant& valor);
bool lerMetronomoLigado(const QTableWidgetItem* item);
// -6..6.
int lerSemitonsTranspose(const QVariant& valor);
int lerSemitonsTranspose(const QTableWidgetItem* item);
// 1..999999; ausente, zero ou negativo dá 1.
int lerCompassoInicial(const QVariant& valor);
int lerCompassoInicial(const QTableWidgetItem* item);
// Grava ao menos 1.
void gravarCompassoInicial(QTableWidgetItem* item, int compasso);
bool lerMetronomoDobrado(const QVariant& valor);
bool lerMetronomoDobrado(const QTableWidgetItem* item);
// 0 quando não definido (ausente, não finito ou não positivo).
double lerBpmOriginal(const QVariant& valor);
double lerBpmOriginal(const QTableWidgetItem* item);

} // namespace PapeisLinhaMusica
