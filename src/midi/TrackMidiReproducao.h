#pragma once
// O que a Play entrega ao sequenciador por track MIDI, e a reunião dessas tracks a
// partir das colunas MIDI da música. Valores simples, usáveis em qualquer thread.
#include "midi/DispositivoSaidaMidi.h"
#include "midi/IdentidadeSaidaMidi.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct TrackMidiReproducao
{
    int coluna = 0;       // coluna da grade, contada de 0
    int canal = 1;        // 1..16, o "canal" do clipe
    QString rota;         // id da saída escolhida no mixer da coluna
    // A saída achada pela Play para esse id: a porta é aberta por ela, e não só pelo
    // número, para que uma lista renumerada desde a busca não leve o clipe a outro aparelho.
    IdentidadeSaidaMidi identidade;
    QJsonArray notas;     // "notas" do clipe já normalizado
    bool silenciada = false;

    unsigned dispositivo() const { return identidade.dispositivo; }
};

Q_DECLARE_TYPEINFO(TrackMidiReproducao, Q_RELOCATABLE_TYPE);

// Uma coluna MIDI da música como a Play a lê da grade e do mixer.
struct ColunaMidiMusica
{
    int coluna = 0;
    QVariant clipe;       // valor da célula (papel do clipe MIDI), normalizado aqui
    QString rota;         // rota do mixer da coluna ("midi:none" sem mixer)
    bool silenciada = false;
};

struct TracksMidiMusica
{
    QList<TrackMidiReproducao> tracks;
    QStringList avisos;   // um por coluna com notas e sem saída habilitada
    bool temMidi = false; // alguma coluna tem notas, mesmo sem saída
};

// Uma track por coluna com notas cuja rota é o id de uma saída habilitada e presente;
// as outras colunas com notas dão o aviso "Track MIDI %1: ...".
TracksMidiMusica reunirTracksMidi(const QList<ColunaMidiMusica>& colunas,
                                  const QList<DispositivoSaidaMidi>& habilitadas);
