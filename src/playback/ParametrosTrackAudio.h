#pragma once
// O que o Play entrega à thread de reprodução para montar uma track de áudio. A entrada
// do cache vem reservada da thread da interface (ReservaLeitor) e passa ao leitor: só se
// move.

#include "audio/ReservaLeitor.h"

#include <QPersistentModelIndex>
#include <QString>

class JanelaReproducao;
class LeitorAudioCache;
class PainelMixers;
class PainelMusicas;
class PainelTracks;

struct ParametrosTrackAudio
{
    JanelaReproducao* janela = nullptr;
    LeitorAudioCache** leitor = nullptr; // onde a montagem guarda o leitor novo
    ReservaLeitor arquivo;
    int coluna = 0;
    qint64 quadroInicial = 0;
    double razaoTempo = 1.0;
    int atrasoMs = 0;
    int volumeTrack = 0; // décimos de dB; 0 sem mixer
    int volumeClipe = 0; // -601..60
    int semitons = 0;    // -6..6; 0 quando a coluna não transpõe
    bool preservarFormantes = false;
    PainelTracks* painelTracks = nullptr;
    int pan = 0;
    bool silenciada = false;
    QString rota = QStringLiteral("master");
    PainelMixers* painelMixers = nullptr;
    PainelMusicas* painelMusicas = nullptr;
    bool transpoe = true;
    QPersistentModelIndex linha;
    int numeroLinha = -1;
};
