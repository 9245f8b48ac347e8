#pragma once
// O que os testes da execução montam antes de tudo: stems senoidais gerados e a
// thread de reprodução com o nome do programa ("reproducaoAudio"), com um contexto
// nela que morre com ela.
#include "audio/WavTeste.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <initializer_list>

// Um stem estéreo de 16 bits por frequência, em amplitude 0,2, com `quadros` quadros;
// vazio quando algum não pôde ser escrito.
inline QStringList escreverStemsSeno(const QTemporaryDir& pasta, int taxa, qint64 quadros,
                                     std::initializer_list<double> frequencias)
{
    QStringList caminhos;
    for (const double frequencia : frequencias) {
        const QString caminho = pasta.filePath(QStringLiteral("stem-%1.wav").arg(frequencia));
        if (!wav_teste::escreverWavEstereo16(caminho, taxa, quadros, [frequencia, taxa](qint64 q, int) {
                return 0.2 * std::sin(2.0 * M_PI * frequencia * double(q) / taxa);
            }))
            return {};
        caminhos.append(caminho);
    }
    return caminhos;
}

// Inicia `thread` como a de reprodução e devolve o contexto dela.
inline QObject* iniciarThreadReproducao(QThread& thread)
{
    thread.setObjectName(QStringLiteral("reproducaoAudio"));
    auto* contexto = new QObject;
    contexto->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, contexto, &QObject::deleteLater);
    thread.start(QThread::HighPriority);
    return contexto;
}
