#pragma once

#include <QtGlobal>

#include <vector>

// Fila de PCM de uma track no bus, no formato do motor (float estéreo intercalado),
// mais antigo primeiro. Um anel reservado no registro da track; só cresce (até o teto
// que o bus impõe) quando um leitor empurra mais do que o de costume, nunca no regime
// normal. Thread de reprodução, dono o bus.
class FilaPcm
{
public:
    void reservar(qsizetype quadros);
    qsizetype quadros() const { return quadros_; }
    qsizetype bytes() const { return quadros_ * 8; }
    void acrescentar(const float* amostras, qsizetype quadros);
    // Copia os primeiros `quadros` quadros (no máximo os que há) para destino.
    void copiarInicio(float* destino, qsizetype quadros) const;
    void descartar(qsizetype quadros);
    void limpar();

private:
    std::vector<float> anel_;
    qsizetype capacidade_ = 0; // em quadros
    qsizetype inicio_ = 0;
    qsizetype quadros_ = 0;
};
