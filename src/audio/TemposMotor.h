#pragma once

#include <QtGlobal>

#include <cmath>

// O orçamento de tempo do motor e a aritmética musical num lugar só: quanto áudio
// cada parte guarda adiante e as contas de andamento, batidas e pulsos que o clique,
// o bus, as guias de CUE, os leitores e o MIDI precisam fazer do mesmo jeito.
// Constantes e funções puras: servem a qualquer thread, o callback inclusive.
namespace TemposMotor {

// Maior bloco de uma passada da mixagem.
inline constexpr qint64 blocoMixagemUs = 20000;
// O turno de mixagem enche o anel da saída até aqui (ou dois buffers, se for mais).
inline constexpr qint64 alvoAnelUs = 160000;
// Uma track com isto na fila do bus não recebe mais nada do seu leitor.
inline constexpr qint64 pendenteTrackUs = 120000;
// Uma execução só começa a escrever no anel com o preparo na fila do bus de cada
// track viva; até lá o leitor empurra até ele. Com o arquivo já decodificado, o pico
// da partida (o descarte da latência de todos os processadores de uma vez, numa
// thread só) acaba antes do primeiro bloco e a produção corre então a várias vezes o
// tempo real: dois blocos de mixagem de folga bastam, e custam poucos milissegundos
// até o primeiro som. Com o arquivo ainda decodificando, o produtor anda no passo da
// decodificação de todas as tracks ao mesmo tempo: um quarto de segundo na fila
// carrega o primeiro segundo (120 ms ainda deixava o anel secar com 24 stems).
inline constexpr qint64 preparoTrackDecodificadaUs = 2 * blocoMixagemUs;
inline constexpr qint64 preparoTrackDecodificandoUs = 250000;
// A fila de uma track no bus nasce com a reserva (o maior preparo e um bloco de
// folga) e nunca passa do teto.
inline constexpr qint64 reservaFilaTrackUs = preparoTrackDecodificandoUs + 100000;
inline constexpr qint64 tetoFilaTrackUs = 3000000;
// A leitura antecipada de uma track para de produzir com isto na fila preparada.
inline constexpr qint64 filaPreparadaUs = 500000;
// Com isto na fila, uma leitura cede os turnos às que descartam a latência de uma
// posição nova (o anel e a fila da track no bus ainda estão na frente).
inline constexpr qint64 filaCedeTurnoUs = 250000;
// Um stream que prepara só toca com isto no anel (ou um buffer, se for mais).
inline constexpr qint64 preparoAsioUs = 40000;

// Quadros inteiros de uma duração na taxa dada (arredondados para baixo).
constexpr qint64 quadrosEm(qint64 taxa, qint64 microssegundos)
{
    return taxa * microssegundos / 1000000;
}

// Andamento em semínimas por minuto: finito, acima de 0 e até 1000.
inline constexpr double andamentoMaximo = 1000.0;
inline bool andamentoValido(double bpm)
{
    return std::isfinite(bpm) && bpm > 0.0 && bpm <= andamentoMaximo;
}

// Razão de andamento de uma track (quadros da fonte por quadro tocado).
inline constexpr double razaoTempoMinima = 0.25;
inline constexpr double razaoTempoMaxima = 4.0;
inline bool razaoTempoValida(double razao)
{
    return std::isfinite(razao) && razao >= razaoTempoMinima && razao <= razaoTempoMaxima;
}

// Posições musicais (bus, MIDI): pulsos por semínima.
inline constexpr int pulsosPorSeminima = 960;

// Uma batida é uma figura 1/unidade, 4/unidade semínimas: quadros que ela dura.
inline double quadrosPorTempo(double taxa, double bpm, int unidadeTempo)
{
    return taxa * 60.0 * 4.0 / (unidadeTempo * bpm);
}

// Quanto da batida anda a cada quadro (o inverso de quadrosPorTempo).
inline double fasePorQuadro(double taxa, double bpm, int unidadeTempo)
{
    return unidadeTempo * bpm / (taxa * 60.0 * 4.0);
}

// Pulsos que um quadro avança; o andamento conta semínimas qualquer que seja o compasso.
inline double pulsosPorQuadro(double taxa, double bpm)
{
    return bpm * pulsosPorSeminima / (taxa * 60.0);
}

// Posição em pulsos do compasso e do tempo (contados de 0; o tempo pode ter fração).
inline double pulsosDe(int temposPorCompasso, int unidadeTempo, quint64 compasso, double tempo)
{
    return (static_cast<double>(temposPorCompasso) * static_cast<double>(compasso) + tempo) * 4.0 / unidadeTempo
           * pulsosPorSeminima;
}

} // namespace TemposMotor
