/*
 * Encodes a text as a QR code and paints it with whole-pixel modules, so that the edges stay sharp
 * in the label.
 */
#include "sharing/ImagemQrCode.h"

#include <qrcodegen.hpp>

#include <QPainter>

namespace {
constexpr int ladoRotulo = 300;
constexpr int margemModulos = 4;
} // namespace

QImage imagemQrCode(const QString& texto)
{
    const QByteArray utf8 = texto.toUtf8();
    try {
        const qrcodegen::QrCode codigo = qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        const int n = codigo.getSize();
        const int total = n + 2 * margemModulos;
        // With n = 37 the total is 45, so a module takes 300 / 45 = 6 pixels and the image is 270
        // wide.
        int modulo = ladoRotulo / total;
        if (modulo < 2)
            modulo = 1;
        const int lado = modulo * total;
        QImage imagem(lado, lado, QImage::Format_RGB32);
        // This fill also makes the margin, since only dark modules are painted.
        imagem.fill(Qt::white);
        QPainter pintor(&imagem);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (codigo.getModule(x, y))
                    pintor.fillRect(modulo * (x + margemModulos), modulo * (y + margemModulos), modulo, modulo,
                                    Qt::black);
        return imagem;
    } catch (const qrcodegen::data_too_long&) {
        return {};
    }
}
