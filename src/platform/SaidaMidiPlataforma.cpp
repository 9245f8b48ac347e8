/*
 * Forwards short MIDI messages to the owned connection and keeps one bit per channel and note in
 * step with what was sent. enviar updates the bits, resetar turns them into Note Offs before
 * silencing the channels, and fechar drops connection and bits together, after which sends return
 * false.
 */
#include "platform/SaidaMidiPlataforma.h"

#include "platform/ConexaoSaidaMidi.h"

SaidaMidiPlataforma::SaidaMidiPlataforma(std::unique_ptr<ConexaoSaidaMidi> conexao)
    : conexao_(std::move(conexao))
{
}

SaidaMidiPlataforma::~SaidaMidiPlataforma() = default;

bool SaidaMidiPlataforma::enviar(const unsigned char* dados, std::size_t tamanho)
{
    if (!conexao_ || !dados || tamanho == 0)
        return false;
    // The bits change only after a successful send, so a Note Off that fails leaves its note
    // marked for resetar.
    if (!conexao_->enviar(dados, tamanho))
        return false;
    if (tamanho >= 3) {
        const unsigned tipo = dados[0] & 0xF0u;
        // Status 0x91 with note 60 gives 1 * 128 + 60 = 188; the masks keep the index below 2048.
        const std::size_t indice = std::size_t(dados[0] & 0x0Fu) * 128 + (dados[1] & 0x7Fu);
        // A Note On with velocity 0 counts as a Note Off.
        if (tipo == 0x90u && dados[2] != 0)
            ligadas_.set(indice);
        else if (tipo == 0x80u || tipo == 0x90u)
            ligadas_.reset(indice);
    }
    return true;
}

bool SaidaMidiPlataforma::resetar()
{
    if (!conexao_)
        return false;
    bool tudoEnviado = true;
    for (std::size_t i = 0; i < ligadas_.size(); ++i) {
        if (!ligadas_.test(i))
            continue;
        const unsigned char notaOff[3] = {static_cast<unsigned char>(0x80u | (i / 128)),
                                          static_cast<unsigned char>(i % 128), 0};
        // The send stands left of && so that it still runs after an earlier failure.
        tudoEnviado = conexao_->enviar(notaOff, 3) && tudoEnviado;
    }
    // Mesmo que um Note Off falhe, as notas saem da lista: o dispositivo recebe
    // o all-notes-off logo abaixo e não há como repetir o envio com proveito.
    ligadas_.reset();
    for (unsigned canal = 0; canal < 16; ++canal) {
        const unsigned char sustain[3] = {static_cast<unsigned char>(0xB0u | canal), 64, 0};
        const unsigned char todasOff[3] = {static_cast<unsigned char>(0xB0u | canal), 123, 0};
        tudoEnviado = conexao_->enviar(sustain, 3) && tudoEnviado;
        tudoEnviado = conexao_->enviar(todasOff, 3) && tudoEnviado;
    }
    return tudoEnviado;
}

void SaidaMidiPlataforma::fechar()
{
    conexao_.reset();
    ligadas_.reset();
}

QString SaidaMidiPlataforma::erro() const
{
    return conexao_ ? conexao_->erro() : QString();
}
