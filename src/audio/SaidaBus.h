#pragma once

#include <QtGlobal>

// O que o bus master precisa de uma saída: anel de quadros intercalados (um float
// por canal aberto), contadores e o quadro audível. Implementada pela saída ASIO
// (SaidaAsio) e em memória para testes e benchmarks (SaidaBusMemoria).
// As chamadas são por bloco, nunca por amostra. Thread de reprodução.
class SaidaBus
{
public:
    virtual ~SaidaBus() = default;

    virtual int quadrosEnfileirados() const = 0;
    virtual int espacoLivre() const = 0;
    // Índice no anel do próximo quadro a escrever.
    virtual quint64 quadrosEscritos() const = 0;
    virtual int canais() const = 0;
    // Posição do canal do dispositivo no quadro, ou -1 quando não está aberto.
    virtual int indiceCanal(int canal) const = 0;
    virtual bool escrever(const float* dados, int quadros) = 0;
    virtual quint64 quadroReproduzido() = 0;
    virtual quint64 subfluxos() const = 0;
    virtual void fechar() = 0;
    virtual bool reiniciar() = 0;
};
