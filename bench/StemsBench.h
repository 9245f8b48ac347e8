#pragma once
// Stems dos benchmarks do motor: um WAV (ruído rosa com um tom, como uma mixagem
// cheia) feito pelo sox e copiado para cada stem, para que cada cópia seja outra
// entrada do cache e outra decodificação.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

inline bool rodarProgramaBench(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo.start(programa, argumentos);
    return processo.waitForFinished(-1) && processo.exitStatus() == QProcess::NormalExit && processo.exitCode() == 0;
}

// O WAV de `segundos` s a `taxa` Hz, estéreo de 16 bits, em `pasta`; vazio se falhou.
inline QString gerarBaseStemBench(const QDir& pasta, int taxa, int segundos)
{
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    if (sox.isEmpty()) {
        std::fprintf(stderr, "o sox é necessário: bash scripts/dependencias.sh\n");
        return {};
    }
    const QString base = pasta.filePath(QStringLiteral("base.wav"));
    if (!rodarProgramaBench(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(taxa),
                                  QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("2"),
                                  base, QStringLiteral("synth"), QString::number(segundos), QStringLiteral("pinknoise"),
                                  QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
                                  QStringLiteral("0.3")}))
        return {};
    return base;
}

// `quantidade` cópias dele, "stem-N.wav" na mesma pasta.
inline bool gerarStemsBench(const QDir& pasta, int quantidade, int taxa, int segundos, QStringList& caminhos)
{
    const QString base = gerarBaseStemBench(pasta, taxa, segundos);
    if (base.isEmpty())
        return false;
    for (int i = 0; i < quantidade; ++i) {
        const QString copia = pasta.filePath(QStringLiteral("stem-%1.wav").arg(i));
        if (!QFile::copy(base, copia))
            return false;
        caminhos.append(copia);
    }
    return true;
}
