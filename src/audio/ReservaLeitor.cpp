#include "audio/ReservaLeitor.h"

#include "audio/ArquivoAudioCache.h"

#include <utility>

// A contagem muda na thread da interface e na de reprodução e é lida pelo cache na da
// interface: acquire/release, para que quem a veja em 0 veja o leitor já encerrado.
ReservaLeitor::ReservaLeitor(std::shared_ptr<ArquivoAudioCache> entrada)
    : entrada_(std::move(entrada))
{
    if (entrada_)
        entrada_->leitores.fetch_add(1, std::memory_order_acq_rel);
}

ReservaLeitor::ReservaLeitor(ReservaLeitor&& outra) noexcept
    : entrada_(std::move(outra.entrada_))
{
}

ReservaLeitor& ReservaLeitor::operator=(ReservaLeitor&& outra) noexcept
{
    if (this != &outra) {
        soltar();
        entrada_ = std::move(outra.entrada_);
    }
    return *this;
}

ReservaLeitor::~ReservaLeitor()
{
    soltar();
}

void ReservaLeitor::soltar()
{
    if (entrada_) {
        entrada_->leitores.fetch_sub(1, std::memory_order_acq_rel);
        entrada_.reset();
    }
}
