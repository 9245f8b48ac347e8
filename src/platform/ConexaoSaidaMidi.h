#pragma once
// Uma saída MIDI aberta por um back end (RtMidi ou o falso dos testes).
// Usada por quem a possui, sob a trava dessa pessoa; fechar é destruir.
#include <QString>

#include <cstddef>

class ConexaoSaidaMidi
{
public:
    virtual ~ConexaoSaidaMidi() = default;

    // Envia uma mensagem curta já montada. Não aloca no caminho de sucesso;
    // em falha devolve false e deixa o texto em erro() (a alocação fica só na falha).
    virtual bool enviar(const unsigned char* dados, std::size_t tamanho) = 0;

    // Texto em português da última falha (vazio se nenhuma).
    virtual QString erro() const = 0;
};
