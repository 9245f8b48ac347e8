/*
 * Channel values become user-facing text, which is then pushed to the widgets showing it. Volume
 * wording is left to EscalaVolume, while pan wording is built here from the sign.
 */
#include "panels/mixer/TextosCanal.h"

#include "panels/model/EscalaVolume.h"

#include <QLabel>
#include <QStatusBar>

QString textoVolumeCanal(int valor)
{
    return EscalaVolume::texto(valor);
}

QString textoPanCanal(int valor)
{
    // The sign becomes the side word, so -30 reads "PAN: 30% esquerda".
    if (valor < 0)
        return QStringLiteral("PAN: %1% esquerda").arg(-valor);
    if (valor > 0)
        return QStringLiteral("PAN: %1% direita").arg(valor);
    return QStringLiteral("PAN: Centro");
}

void atualizarTextoVolume(QLabel* rotulo, QWidget* fader, int valor)
{
    const QString texto = textoVolumeCanal(valor);
    // Label and fader are tested separately, so either may be null.
    if (rotulo)
        rotulo->setText(texto);
    if (fader)
        fader->setToolTip(texto);
}

void atualizarTextoPan(QWidget* pan, int valor)
{
    if (!pan)
        return;
    const QString texto = textoPanCanal(valor);
    pan->setToolTip(texto);
    if (QWidget* janela = pan->window()) {
        if (auto* barra = janela->findChild<QStatusBar*>())
            barra->showMessage(texto, 2000);
    }
}
