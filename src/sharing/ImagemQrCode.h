#pragma once
// Imagem do QR Code do link do Remoto, para um rótulo de 300 x 300.
#include <QImage>
#include <QString>

// Módulos de m pixels, m = 300 / (n + 8) (1 quando daria menos de 2), com 4
// módulos de margem branca em cada lado; RGB32. Nula quando o texto não cabe.
QImage imagemQrCode(const QString& texto);
