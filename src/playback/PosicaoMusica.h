#pragma once
// As contas de andamento e de posição do Play e dos saltos: duração de um compasso,
// BPM e fator de andamento da execução, quadro de um ponto da música e o passo de
// compassos e tempos. Funções puras, sobre os textos que a barra de transporte e o
// set list guardam; servem a qualquer thread.

#include <QString>
#include <QtGlobal>

#include <optional>

// Um ponto da música em compasso e tempo contados de 0; o tempo pode ter fração.
struct PosicaoCompasso
{
    qulonglong compasso = 0;
    double tempo = 0.0;
};

// Segundos de um compasso; o BPM conta semínimas (um 6/8 a 120 dura 1,5 s). Um BPM
// não finito ou não positivo vale 120; um compasso ilegível, 4 semínimas.
double segundosPorCompasso(double bpm, const QString& compasso);

// Tempos do compasso: o inteiro antes da primeira "/", ao menos 1.
int temposDoCompasso(const QString& compasso);

// Unidade do compasso: o inteiro depois da primeira "/", ao menos 1.
int unidadeDoCompasso(const QString& compasso);

// BPM da execução: o texto da coluna "BPM" da música, com vírgula decimal, quando não
// está vazio (ilegível vale 0); senão o BPM da barra. Fora de (0, 1000] vale 120.
double bpmDaExecucao(const QString& textoBpm, double bpmBarra);

// Fator de andamento BPM / BPM original (1 sem original válido); vazio fora de 0,25..4.
std::optional<double> fatorAndamentoDe(double bpm, double bpmOriginal);

// Índice (de 0) do compasso 1-based pedido, limitado como o compasso inicial da
// música (1..999999): um compasso 0 não dá a volta no sem sinal.
qulonglong indiceCompassoPedido(qulonglong compasso);

// Segundos do ponto na linha do tempo tocada: (tempo / n + compasso) × compasso em s.
double segundosNaMusica(double bpm, const QString& compasso, PosicaoCompasso posicao);

// Quadro (arredondado com as metades para longe do zero) de um tempo na taxa dada,
// saturado na faixa de 64 bits.
qint64 quadroDeSegundos(double segundos, int taxa);

// Milissegundos inteiros com as metades para longe do zero, saturados.
qint64 milissegundosDeSegundos(double segundos);

// Duração do pulso da linha tocando: 75 % de uma batida, round(240000 / (bpm × unidade)
// × 0,75) ms, com bpm e unidade ao menos 1.
int duracaoPulsoMs(double bpm, const QString& compasso);

// Passo de compassos ou tempos a partir de `base` (em tempos). Tocando, o salto vale
// na próxima batida: a base é truncada e ganha `deslocamento`. O resultado fica em 0
// ou adiante; `tempos` é a posição em tempos do destino.
struct PassoTempos
{
    double tempos = 0.0;
    PosicaoCompasso destino;
};
PassoTempos passoEmTempos(double base, int deslocamento, bool tocando, int passos, bool emCompassos, int n);
