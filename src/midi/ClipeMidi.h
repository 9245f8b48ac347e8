#pragma once
// Formato do clipe MIDI de uma célula: {"canal", "compassos", "notas": [{"inicio",
// "duracao", "nota", "velocidade"}]}, em ticks de 960 por semínima desde o início
// da música. Funções puras, usáveis de qualquer thread.
#include "audio/TemposMotor.h"

#include <QJsonObject>
#include <QString>

class QJsonValue;
class QVariant;

struct ClipeMidi
{
    static constexpr int canalMinimo = 1;
    static constexpr int canalMaximo = 16;
    static constexpr int compassosMinimo = 1;
    static constexpr int compassosMaximo = 256;
    static constexpr int notasMaximo = 10000;
    static constexpr int notaMinima = 0;
    static constexpr int notaMaxima = 127;
    static constexpr int velocidadeMinima = 1;
    static constexpr int velocidadeMaxima = 127;
    static constexpr int inicioMaximo = 100000000;
    static constexpr int duracaoMinima = 1;
    static constexpr int duracaoMaxima = 100000000;
    static constexpr int fimMaximo = 100000000;   // inicio + duracao
    static constexpr int ticksPorSeminima = TemposMotor::pulsosPorSeminima;
    static constexpr int canalPadrao = 1;
    static constexpr int compassosPadrao = 8;

    // {"canal": 1, "compassos": 8, "notas": []}
    static QJsonObject padrao();
};

// Número JSON finito, sem parte fracionária, dentro de [minimo, maximo]; texto,
// ausência e qualquer outro tipo falham.
bool inteiroJsonNoIntervalo(const QJsonValue& valor, int minimo, int maximo);

// Um elemento de "notas": objeto com nota, velocidade, inicio e duracao nos intervalos do formato.
bool validarNotaClipeMidi(const QJsonValue& nota);
bool validarClipeMidi(const QJsonObject& clipe);

// O valor guardado na célula como objeto (outra coisa vira objeto vazio), intacto
// se for válido; senão o clipe padrão.
QJsonObject normalizarClipeMidi(const QVariant& valorDaCelula);

// Texto da célula: "MIDI · %1 notas", vazio sem notas.
QString textoCelulaClipeMidi(const QJsonObject& clipe);
// Dica após a edição: "%1 · Canal MIDI %2 · %3 compassos".
QString dicaClipeMidiEditado(const QJsonObject& clipe);
// Dica ao restaurar um projeto: "Clipe MIDI · Canal %1".
QString dicaClipeMidiRestaurado(const QJsonObject& clipe);
