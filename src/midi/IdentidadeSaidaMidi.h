#pragma once
// Quem é uma saída MIDI numa varredura: o número (posição na lista do sistema)
// junto do nome e da ocorrência desse nome. Portas e saídas de clock são
// chaveadas por ela, não só pelo número: uma nova varredura pode renumerar os
// dispositivos, e o mesmo número passaria a apontar outro aparelho.
#include <QList>
#include <QString>

#include <tuple>

struct IdentidadeSaidaMidi
{
    unsigned dispositivo = 0;
    QString nome;          // nome do sistema, sem o " (%1)" da exibição
    int ocorrencia = 1;    // 1 para o primeiro com esse nome, 2 para o segundo...

    friend bool operator==(const IdentidadeSaidaMidi& a, const IdentidadeSaidaMidi& b)
    {
        return a.dispositivo == b.dispositivo && a.ocorrencia == b.ocorrencia && a.nome == b.nome;
    }
    friend bool operator!=(const IdentidadeSaidaMidi& a, const IdentidadeSaidaMidi& b) { return !(a == b); }
    // Ordem do número do dispositivo primeiro: é a ordem em que o clock envia.
    friend bool operator<(const IdentidadeSaidaMidi& a, const IdentidadeSaidaMidi& b)
    {
        return std::tie(a.dispositivo, a.nome, a.ocorrencia) < std::tie(b.dispositivo, b.nome, b.ocorrencia);
    }
};

Q_DECLARE_TYPEINFO(IdentidadeSaidaMidi, Q_RELOCATABLE_TYPE);
