/*
 * Grants one turn at a time through a move-only guard whose destructor ends it and queues the
 * opening that was put off meanwhile.
 */
#include "project/EstadoComandoArquivo.h"

#include <QObject>
#include <QTimer>

#include <utility>

EstadoComandoArquivo::EstadoComandoArquivo(QObject* contexto_, Abrir abrir_)
    : contexto(contexto_)
    , abrir(std::move(abrir_))
{
}

// Emptying the source leaves a single guard holding the turn, so terminar runs once.
EstadoComandoArquivo::Execucao::Execucao(Execucao&& outra) noexcept
    : estado(std::exchange(outra.estado, nullptr))
{
}

EstadoComandoArquivo::Execucao::~Execucao()
{
    if (estado)
        estado->terminar();
}

EstadoComandoArquivo::Execucao EstadoComandoArquivo::iniciar()
{
    if (andamento)
        return Execucao(nullptr);
    andamento = true;
    return Execucao(this);
}

bool EstadoComandoArquivo::adiarAbertura(const QString& caminho)
{
    if (!andamento)
        return false;
    adiada = caminho;
    return true;
}

void EstadoComandoArquivo::terminar()
{
    // Cleared before the opening is queued, so that the opening can take a turn itself.
    andamento = false;
    if (adiada.isEmpty() || !contexto || !abrir)
        return;
    // Pelo laço de eventos: o comando que termina ainda está voltando pela pilha.
    QTimer::singleShot(0, contexto, [abrir = abrir, caminho = std::exchange(adiada, QString())] { abrir(caminho); });
}
