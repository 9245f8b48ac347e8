/*
 * Reads and writes the data roles of a clip cell, applying defaults and limits on the way out. The
 * item overloads only fetch a role and leave the rule to the QVariant overload, so both forms
 * agree. Scrolling is spread over two roles, a mode and an on/off flag, which gravarModoRolagem
 * writes together and lerModoRolagem combines again.
 */
#include "panels/model/PapeisClipe.h"

#include "panels/model/EscalaVolume.h"
#include "panels/model/LeituraPapeis.h"

namespace PapeisClipe {

using namespace LeituraPapeis;

QString lerCaminho(const QTableWidgetItem* clipe) { return lerTexto(dado(clipe, Caminho)); }

bool lerDestacadoArraste(const QTableWidgetItem* clipe) { return lerBool(dado(clipe, DestacadoArraste), false); }

int lerVolumeClipe(const QVariant& valor) { return EscalaVolume::limitar(lerInt(valor, 0)); }
int lerVolumeClipe(const QTableWidgetItem* clipe) { return lerVolumeClipe(dado(clipe, VolumeClipe)); }

QString lerTextoCue(const QTableWidgetItem* clipe) { return lerTexto(dado(clipe, TextoCue)); }

int lerAtrasoMs(const QVariant& valor) { return lerIntLimitado(valor, 0, atrasoMinimo, atrasoMaximo); }
int lerAtrasoMs(const QTableWidgetItem* clipe) { return lerAtrasoMs(dado(clipe, AtrasoMs)); }

bool lerRolagemAutomatica(const QVariant& valor) { return lerBool(valor, false); }
bool lerRolagemAutomatica(const QTableWidgetItem* clipe) { return lerRolagemAutomatica(dado(clipe, RolagemAutomatica)); }

int lerModoRolagem(const QVariant& modo, const QVariant& rolagemAutomatica)
{
    int resultado;
    // A value that is present but not numeric converts to 0, which means manual; the flag is not
    // consulted then. A stored 9 is clamped to 7.
    if (modo.isValid() && !modo.isNull())
        resultado = std::clamp(modo.toInt(), modoManual, modoRolagemMaximo);
    else
        resultado = lerRolagemAutomatica(rolagemAutomatica) ? 3 : modoManual;
    // O modo 1 não existe no menu: conta como 1x.
    return resultado == 1 ? 3 : resultado;
}

int lerModoRolagem(const QTableWidgetItem* clipe)
{
    return lerModoRolagem(dado(clipe, ModoRolagem), dado(clipe, RolagemAutomatica));
}

void gravarModoRolagem(QTableWidgetItem* clipe, int modo)
{
    if (!clipe)
        return;
    // The mode is stored as given and limited only when read. Writing the flag as well keeps
    // lerRolagemAutomatica in step with it.
    clipe->setData(ModoRolagem, modo);
    clipe->setData(RolagemAutomatica, modo != modoManual);
}

double velocidadeModoRolagem(int modo)
{
    switch (modo) {
    case 0: return 0.0;
    case 2: return 0.5;
    case 4: return 1.5;
    case 5: return 2.0;
    case 6: return 3.0;
    case 7: return 4.0;
    // Mode 3 takes this branch, as do 1 and values outside the range.
    default: return 1.0;
    }
}

QJsonObject lerDadosMidi(const QTableWidgetItem* clipe)
{
    const QVariant valor = dado(clipe, DadosMidi);
    return valor.isValid() ? valor.toJsonObject() : QJsonObject();
}

QString lerArquivoAusente(const QTableWidgetItem* clipe) { return lerTexto(dado(clipe, ArquivoAusente)); }

bool arquivoEstaAusente(const QTableWidgetItem* clipe)
{
    const QString ausente = lerArquivoAusente(clipe);
    // The mark holds a path, so giving the clip another path makes the mark stop applying without
    // clearing it.
    return !ausente.isEmpty() && ausente == lerCaminho(clipe);
}

} // namespace PapeisClipe
