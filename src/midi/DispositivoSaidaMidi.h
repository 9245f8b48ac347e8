#pragma once
// Uma saída MIDI presente na última varredura, como a lista de saídas a mostra.
#include "midi/IdentidadeSaidaMidi.h"

#include <QString>

struct DispositivoSaidaMidi
{
    QString id;          // "midi:" + Base64 do nome em UTF-8 + ":" + ocorrência
    QString nome;        // nome de exibição: o do sistema, com " (%1)" da 2ª ocorrência em diante
    int dispositivo = 0; // posição na lista do sistema
    QString nomeSistema; // nome como o sistema o dá
    int ocorrencia = 1;

    IdentidadeSaidaMidi identidade() const { return {unsigned(dispositivo), nomeSistema, ocorrencia}; }

    friend bool operator==(const DispositivoSaidaMidi& a, const DispositivoSaidaMidi& b)
    {
        return a.id == b.id && a.nome == b.nome && a.dispositivo == b.dispositivo;
    }
};

Q_DECLARE_TYPEINFO(DispositivoSaidaMidi, Q_RELOCATABLE_TYPE);
