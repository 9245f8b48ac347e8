#pragma once

#include "audio/EventoCue.h"

#include <QAudioBuffer>
#include <QAudioFormat>
#include <QList>
#include <QString>
#include <QStringList>

// Fonte de áudio de uma track de CUE numa execução: as guias do texto de CUE
// postas no quadro de cada batida e somadas quando se sobrepõem.
// Threads: montado na thread da interface (carrega as guias); depois passa, por
// shared_ptr, à thread de reprodução, a única que chama gerarBlocoCue e
// posicionarCue. Sem trava: nada é escrito por duas threads.
class GeradorCueAudio
{
public:
    GeradorCueAudio(const QString& texto, const QString& compasso, double bpm, const QAudioFormat& formato,
                    qint64 quadroInicial);
    // O mesmo, procurando as guias em outra pasta (testes).
    GeradorCueAudio(const QString& texto, const QString& compasso, double bpm, const QAudioFormat& formato,
                    qint64 quadroInicial, const QString& pastaGuias);

    bool valido() const { return erro.isEmpty(); }
    QString textoErro() const { return erro; }
    QStringList avisos() const { return avisosCarga; }

    // Bloco de quadros estéreo em float a partir da posição; avança a posição.
    QAudioBuffer gerarBlocoCue(int quadros);
    // O mesmo bloco escrito (não somado) em destino, 2 x quadros floats, sem
    // alocar: para a volta de mixagem, que já tem o buffer.
    void gerarBlocoCue(float* destino, int quadros);
    // Depois de um salto: o próximo bloco soa o que soa a partir de quadro,
    // inclusive o resto de uma guia que começou antes.
    void posicionarCue(qint64 quadro);

    const QList<EventoCue>& eventosCue() const { return eventos; }
    qint64 posicaoCue() const { return posicao; }

private:
    void montar(const QString& texto, const QString& compasso, double bpm, const QString& pastaGuias);

    QAudioFormat formato;
    QList<EventoCue> eventos;  // em ordem de texto, quadro crescente
    QList<EventoCue> ativos;   // soando no bloco; capacidade reservada na montagem
    qint64 proximoEvento = 0;  // primeiro evento de eventos ainda não visto
    qint64 posicao = 0;        // quadro da música do início do próximo bloco
    QString erro;
    QStringList avisosCarga;   // um por nome de guia que não carregou
};
