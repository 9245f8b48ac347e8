#pragma once
// Regra de silenciamento do mixer: uma coluna fica muda com o solo do
// metrônomo, com o próprio Mute, ou quando algum canal tem Solo e nem ela, nem
// o seu grupo (sendo membro), nem um dos seus membros (sendo grupo) tem Solo.

#include <QList>
#include <QString>

// O que a regra precisa saber de uma coluna do grid.
struct ColunaSilenciamento {
    bool mute = false;
    bool solo = false;
    bool temCabecalho = false; // sem item de cabeçalho (ou sem grid) não há grupo a consultar
    bool ehGrupo = false;
    QString idGrupo;
    QString grupoPai;
};

// Se a coluna `coluna` da lista (índice lógico) fica silenciada; fora da lista, sim.
bool silenciadaPorMuteSolo(int coluna, const QList<ColunaSilenciamento>& colunas, bool soloMetronomo);
