#pragma once

#include "audio/SaidaBus.h"

#include <memory>

class SaidaAsio;

// A saída ASIO vista pelo bus master; mantém a posse compartilhada do stream.
// Thread de reprodução.
class SaidaBusAsio final : public SaidaBus
{
public:
    explicit SaidaBusAsio(std::shared_ptr<SaidaAsio> asio);

    int quadrosEnfileirados() const override;
    int espacoLivre() const override;
    quint64 quadrosEscritos() const override;
    int canais() const override;
    int indiceCanal(int canal) const override;
    bool escrever(const float* dados, int quadros) override;
    quint64 quadroReproduzido() override;
    quint64 subfluxos() const override;
    void fechar() override;
    bool reiniciar() override;

private:
    std::shared_ptr<SaidaAsio> asio_;
};
