/*
 * Forwards each bus call unchanged to an ASIO stream held by shared pointer, adding no state or
 * checks of its own. The pointer must not be null, since the calls dereference it directly.
 */
#include "audio/SaidaBusAsio.h"

#include "audio/SaidaAsio.h"

SaidaBusAsio::SaidaBusAsio(std::shared_ptr<SaidaAsio> asio)
    : asio_(std::move(asio))
{
}

int SaidaBusAsio::quadrosEnfileirados() const { return asio_->quadrosEnfileirados(); }
int SaidaBusAsio::espacoLivre() const { return asio_->espacoLivre(); }
quint64 SaidaBusAsio::quadrosEscritos() const { return asio_->quadrosEscritos(); }
int SaidaBusAsio::canais() const { return asio_->canais(); }
int SaidaBusAsio::indiceCanal(int canal) const { return asio_->indiceCanal(canal); }
bool SaidaBusAsio::escrever(const float* dados, int quadros) { return asio_->escrever(dados, quadros); }
quint64 SaidaBusAsio::quadroReproduzido() { return asio_->quadroReproduzido(); }
quint64 SaidaBusAsio::subfluxos() const { return asio_->subfluxos(); }
// Closes the stream itself, so other holders of the pointer see it closed too.
void SaidaBusAsio::fechar() { asio_->fechar(); }
bool SaidaBusAsio::reiniciar() { return asio_->reiniciar(); }
