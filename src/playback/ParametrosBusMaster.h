#pragma once
// O que o Play entrega à thread de reprodução para montar o bus master de uma execução.
// Lido na montagem, enquanto a thread da interface espera.

#include "audio/ParametrosAudio.h"

#include <QPersistentModelIndex>
#include <QString>

class BarraTransporte;
class ColunaMixerTrack;
class JanelaReproducao;
class PainelMixers;
class PainelMusicas;

struct ParametrosBusMaster
{
    JanelaReproducao* janela = nullptr;
    QString* erro = nullptr; // vazio na entrada; a montagem escreve o motivo da falha
    int volumeMaster = 0;    // décimos de dB
    int panMaster = 0;
    ParametrosAudio parametros;
    QString rotaMaster;
    QString rotaMetronomo;
    double bpm = 120.0;
    QString compasso;
    qint64 quadroInicial = 0;
    qulonglong compassoInicial = 0; // de 0
    double tempoInicial = 0.0;      // de 0
    PainelMusicas* painelMusicas = nullptr;
    bool metronomo = false;
    bool metronomoDobrado = false;
    QPersistentModelIndex linha;
    int volumeMetronomo = 0;
    int panMetronomo = 0;
    ColunaMixerTrack* faixaMaster = nullptr;
    ColunaMixerTrack* faixaMetronomo = nullptr;
    PainelMixers* painelMixers = nullptr; // nulo sem mixer
    // A barra de transporte da janela: contexto dos relatos de batida, tempo e salto e
    // origem de andamento, compasso e metrônomo durante a execução.
    BarraTransporte* barraTransporte = nullptr;
};
