#pragma once
// Conversões do volume no objeto salvo de um canal: "volumeDb" em decibéis e a
// forma antiga "volume" em percentual de ganho (100 = 0 dB), ainda gravada para
// arquivos lidos por versões anteriores.

class QJsonObject;

namespace EstadoColunaMixer {

// Volume na EscalaVolume: "volumeDb" quando presente (0 dB se não for número);
// senão o percentual de "volume" (100 quando ausente ou não inteiro), que nunca
// restaura acima de 0 dB nem desligado, salvo de 0 % ou menos.
int lerVolume(const QJsonObject& estado);

// Percentual de ganho de um volume: 100 · 10^(v/200) em precisão simples,
// arredondado; 0 para desligado.
int volumePercentual(int volume);

} // namespace EstadoColunaMixer
