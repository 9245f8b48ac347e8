#pragma once

#include "audio/SaidaBus.h"

#include <vector>

// Saída em memória com a mesma forma da saída ASIO: um anel de capacidade fixa que
// o bus enche e que quem a usa (teste, benchmark) esvazia no lugar do callback.
// O quadro audível e os subfluxos são postos por quem a usa. Uma só thread.
class SaidaBusMemoria final : public SaidaBus
{
public:
    SaidaBusMemoria(int canais, int capacidade);

    int quadrosEnfileirados() const override;
    int espacoLivre() const override;
    quint64 quadrosEscritos() const override { return escritos_; }
    int canais() const override { return aberta_ ? canais_ : 0; }
    int indiceCanal(int canal) const override;
    bool escrever(const float* dados, int quadros) override;
    quint64 quadroReproduzido() override { return aberta_ ? audivel_ : 0; }
    quint64 subfluxos() const override { return subfluxos_; }
    void fechar() override;
    bool reiniciar() override;

    // Retira até `quadros` quadros do anel, acrescentando-os a `destino`; devolve quantos.
    int consumir(int quadros, std::vector<float>* destino = nullptr);
    void definirQuadroReproduzido(quint64 quadro) { audivel_ = quadro; }
    void definirSubfluxos(quint64 n) { subfluxos_ = n; }
    // Faz escrever recusar como um stream fechado por baixo do bus.
    void definirRecusarEscrita(bool recusar) { recusar_ = recusar; }
    bool aberta() const { return aberta_; }
    quint64 quadrosLidos() const { return lidos_; }
    int reinicios() const { return reinicios_; }

private:
    int canais_;
    int capacidade_;
    std::vector<float> anel_;
    quint64 escritos_ = 0;
    quint64 lidos_ = 0;
    quint64 audivel_ = 0;
    quint64 subfluxos_ = 0;
    bool aberta_ = true;
    bool recusar_ = false;
    int reinicios_ = 0;
};
