#pragma once
// Papéis de uma célula de clipe de "tabelaTracks" (linha = música, coluna =
// track) e seus leitores com a regra de padrão e limite de cada um. Um item
// ausente é um clipe vazio. Thread da interface.

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <Qt>

class QTableWidgetItem;

namespace PapeisClipe {

enum Papel : int {
    Caminho = Qt::UserRole,
    DestacadoArraste = Qt::UserRole + 1,
    VolumeClipe = Qt::UserRole + 40,
    TextoCue = Qt::UserRole + 44,
    AtrasoMs = Qt::UserRole + 45,
    RolagemAutomatica = Qt::UserRole + 50,
    ModoRolagem = Qt::UserRole + 51,
    DadosMidi = Qt::UserRole + 52,
    ArquivoAusente = Qt::UserRole + 60,
};

constexpr int atrasoMinimo = -600000;
constexpr int atrasoMaximo = 600000;
constexpr int modoManual = 0;
constexpr int modoRolagemMaximo = 7;

QString lerCaminho(const QTableWidgetItem* clipe);
bool lerDestacadoArraste(const QTableWidgetItem* clipe);
// Limitado à EscalaVolume; ausente é 0 dB.
int lerVolumeClipe(const QVariant& valor);
int lerVolumeClipe(const QTableWidgetItem* clipe);
QString lerTextoCue(const QTableWidgetItem* clipe);
// -600000..600000 ms.
int lerAtrasoMs(const QVariant& valor);
int lerAtrasoMs(const QTableWidgetItem* clipe);
bool lerRolagemAutomatica(const QVariant& valor);
bool lerRolagemAutomatica(const QTableWidgetItem* clipe);
// Modo de rolagem 0, 2..7: valor válido limitado a 0..7; ausente dá 3 com a
// rolagem automática ligada, senão 0; 1 é lido como 3.
int lerModoRolagem(const QVariant& modo, const QVariant& rolagemAutomatica);
int lerModoRolagem(const QTableWidgetItem* clipe);
// Grava o modo e, junto, a rolagem automática (ligada exatamente fora do 0).
void gravarModoRolagem(QTableWidgetItem* clipe, int modo);
// Fator de velocidade de um modo já lido: 0 no manual.
double velocidadeModoRolagem(int modo);
// O objeto guardado, sem normalizar; vazio quando ausente.
QJsonObject lerDadosMidi(const QTableWidgetItem* clipe);
QString lerArquivoAusente(const QTableWidgetItem* clipe);
// A célula conta como ausente enquanto a marca é igual ao caminho e não vazia.
bool arquivoEstaAusente(const QTableWidgetItem* clipe);

} // namespace PapeisClipe
