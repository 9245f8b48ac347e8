#pragma once
// Lê um QR Code de uma imagem com o zbarimg (pacote zbar-tools), como uma câmera leria.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// O texto do único código da imagem; vazio quando nada foi lido. `erro` diz por quê.
inline QString lerQrCode(const QImage& imagem, QString* erro = nullptr)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (programa.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("zbarimg não instalado (zbar-tools)");
        return {};
    }
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("qr.png"));
    if (!imagem.save(arquivo, "PNG")) {
        if (erro)
            *erro = QStringLiteral("não gravou a imagem");
        return {};
    }
    QProcess processo;
    processo.start(programa, {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                              QStringLiteral("-Sqrcode.enable"), arquivo});
    if (!processo.waitForFinished(20000) || processo.exitCode() != 0) {
        if (erro)
            *erro = QString::fromUtf8(processo.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(processo.readAllStandardOutput()).trimmed();
}
