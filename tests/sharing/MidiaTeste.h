#pragma once
// Vídeo webm feito na hora pelo gst-launch-1.0 (videotestsrc, vp8enc, webmmux),
// para os testes e o benchmark da janela de vídeo com o tocador de verdade.
#include <QProcess>
#include <QString>
#include <QStringList>

// Falso e `erro` preenchido quando o gst-launch-1.0 falta ou falha.
inline bool gerarVideoTeste(const QString& caminho, int segundos, QString& erro, int largura = 320,
                            int altura = 240)
{
    const int quadros = segundos * 30;
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=%1").arg(quadros),
               QStringLiteral("!"),
               QStringLiteral("video/x-raw,width=%1,height=%2,framerate=30/1").arg(largura).arg(altura),
               QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("deadline=1"), QStringLiteral("!"),
               QStringLiteral("webmmux"), QStringLiteral("!"), QStringLiteral("filesink"),
               QStringLiteral("location=") + caminho});
    if (!gst.waitForStarted(10000)) {
        erro = QStringLiteral("gst-launch-1.0 não iniciou: ") + gst.errorString();
        return false;
    }
    if (!gst.waitForFinished(120000) || gst.exitStatus() != QProcess::NormalExit || gst.exitCode() != 0) {
        erro = QStringLiteral("gst-launch-1.0 falhou: ") + QString::fromLocal8Bit(gst.readAllStandardError());
        return false;
    }
    return true;
}
