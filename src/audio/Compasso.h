#pragma once

#include <QStringView>

#include <optional>

// Fórmula de compasso do andamento da música ("4/4", "6/8"). A leitura é uma
// só para o clique, o bus master e as guias de CUE, para que nunca discordem
// sobre qual texto vale nem sobre a grade. Funções puras, sem alocação: servem a
// qualquer thread.
struct Compasso
{
    int temposPorCompasso = 4; // numerador, 1 a 32
    int unidadeTempo = 4;      // denominador, potência de dois de 1 a 32
};

// Exatamente duas partes separadas por "/", cada uma lida como inteiro decimal
// (0 quando ilegível); numerador de 1 a 32 e denominador de 1 a 32 potência de
// dois. Qualquer outra coisa dá vazio e o chamador mantém o compasso anterior.
std::optional<Compasso> lerCompasso(QStringView texto);

// O compasso com que uma execução toca o texto: o lido quando vale, senão 4/4, o
// do clique e do bus, que começam nele e mantêm o anterior diante de um texto
// inválido. As guias de CUE (posição e batidas por compasso) leem por aqui.
Compasso compassoDaExecucao(QStringView texto);
