#pragma once

#include <memory>

struct ArquivoAudioCache;

// A contagem de um leitor de track em `leitores` de uma entrada do cache: enquanto
// ela existe, CacheAudio::manterSomente não cancela a decodificação da entrada nem
// apaga o arquivo dela. A montagem de uma execução a tira na thread da interface, ao
// receber a entrada de CacheAudio::obterArquivo, e a entrega ao leitor, que a solta
// ao ser destruído na thread de reprodução. Só se move: cada reserva conta um leitor.
class ReservaLeitor
{
public:
    ReservaLeitor() = default;
    explicit ReservaLeitor(std::shared_ptr<ArquivoAudioCache> entrada);
    ReservaLeitor(ReservaLeitor&& outra) noexcept;
    ReservaLeitor& operator=(ReservaLeitor&& outra) noexcept;
    ReservaLeitor(const ReservaLeitor&) = delete;
    ReservaLeitor& operator=(const ReservaLeitor&) = delete;
    ~ReservaLeitor();

    const std::shared_ptr<ArquivoAudioCache>& entrada() const { return entrada_; }
    // Tira a contagem e solta a entrada agora.
    void soltar();

private:
    std::shared_ptr<ArquivoAudioCache> entrada_;
};
