/*
 * Encrypts and decrypts whole buffers with AES-256-GCM, and supplies random bytes, SHA-256 and
 * wiping. Both directions share one routine that checks sizes, sets up a context, feeds the
 * associated data before the payload, then reads or checks the tag. That routine stops at the
 * first error and can leave partial output behind; the two public wrappers erase it before
 * reporting failure.
 */
#include "platform/CifraAesGcm.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

struct LiberaContexto
{
    void operator()(EVP_CIPHER_CTX* contexto) const { EVP_CIPHER_CTX_free(contexto); }
};

const unsigned char* bytes(const QByteArray& dados)
{
    return reinterpret_cast<const unsigned char*>(dados.constData());
}

// Passa dados ao EVP em pedaços que cabem no int dele; destino nulo = dados associados.
bool atualizar(EVP_CIPHER_CTX* contexto, bool cifrar, const unsigned char* origem, qsizetype tamanho,
               unsigned char* destino, qsizetype bloco)
{
    // The clamp keeps the step between 1 and INT_MAX; a zero bloco would otherwise loop forever.
    // With bloco 4, ten bytes go in as 4, 4 and 2.
    const qsizetype passo = std::clamp<qsizetype>(bloco, 1, INT_MAX);
    qsizetype feito = 0;
    while (feito < tamanho) {
        const int pedaco = int(std::min(passo, tamanho - feito));
        int escritos = 0;
        const int ok = cifrar ? EVP_EncryptUpdate(contexto, destino ? destino + feito : nullptr, &escritos,
                                                  origem + feito, pedaco)
                              : EVP_DecryptUpdate(contexto, destino ? destino + feito : nullptr, &escritos,
                                                  origem + feito, pedaco);
        // O GCM é um modo de fluxo: cada pedaço sai inteiro, sem reter bytes.
        if (ok != 1 || (destino && escritos != pedaco))
            return false;
        feito += pedaco;
    }
    return true;
}

bool operar(bool cifrar, const QByteArray& chave, const QByteArray& nonce, const QByteArray& dadosAssociados,
            const QByteArray& entrada, QByteArray& etiqueta, QByteArray& saida, qsizetype bloco)
{
    // EVP receives the key and nonce as bare pointers, so a short one would be read past its end.
    // The tag must already hold 16 bytes because it is written in place.
    if (chave.size() != CifraAesGcm::tamanhoChave || nonce.size() != CifraAesGcm::tamanhoNonce
        || etiqueta.size() != CifraAesGcm::tamanhoEtiqueta || entrada.isEmpty()
        || entrada.size() > CifraAesGcm::tamanhoMaximo || dadosAssociados.size() > CifraAesGcm::tamanhoMaximo)
        return false;
    const std::unique_ptr<EVP_CIPHER_CTX, LiberaContexto> contexto(EVP_CIPHER_CTX_new());
    if (!contexto)
        return false;
    const auto iniciar = cifrar ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    // The cipher is chosen first, without a key, because the nonce length has to be set before the
    // nonce itself is given.
    if (iniciar(contexto.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(contexto.get(), EVP_CTRL_GCM_SET_IVLEN, CifraAesGcm::tamanhoNonce, nullptr) != 1
        || iniciar(contexto.get(), nullptr, nullptr, bytes(chave), bytes(nonce)) != 1)
        return false;
    // Associated data is authenticated but yields no output, and must precede the payload. Empty
    // data is accepted, as the loop then makes no pass.
    if (!atualizar(contexto.get(), cifrar, bytes(dadosAssociados), dadosAssociados.size(), nullptr, bloco))
        return false;
    // GCM output is exactly as long as its input, so no room for padding is reserved.
    saida.resize(entrada.size());
    auto* destino = reinterpret_cast<unsigned char*>(saida.data());
    if (!atualizar(contexto.get(), cifrar, bytes(entrada), entrada.size(), destino, bloco))
        return false;
    int finais = 0;
    if (cifrar) {
        // The pointer is one past the end of the output, which is sound only because GCM writes
        // nothing here; a nonzero count is treated as failure.
        if (EVP_EncryptFinal_ex(contexto.get(), destino + saida.size(), &finais) != 1 || finais != 0)
            return false;
        // The tag can be read only after the final call has completed the computation.
        return EVP_CIPHER_CTX_ctrl(contexto.get(), EVP_CTRL_GCM_GET_TAG, CifraAesGcm::tamanhoEtiqueta,
                                   etiqueta.data()) == 1;
    }
    if (EVP_CIPHER_CTX_ctrl(contexto.get(), EVP_CTRL_GCM_SET_TAG, CifraAesGcm::tamanhoEtiqueta, etiqueta.data()) != 1)
        return false;
    // Aqui o GCM confere a etiqueta: falhar é chave errada ou dado alterado.
    return EVP_DecryptFinal_ex(contexto.get(), destino + saida.size(), &finais) == 1 && finais == 0;
}

} // namespace

bool CifraAesGcm::cifrar(const QByteArray& chave, const QByteArray& nonce, const QByteArray& dadosAssociados,
                         const QByteArray& entrada, QByteArray& etiqueta, QByteArray& saida, qsizetype bloco)
{
    // A fresh 16-byte buffer meets the size check in operar whatever the caller passed in.
    etiqueta = QByteArray(tamanhoEtiqueta, '\0');
    if (operar(true, chave, nonce, dadosAssociados, entrada, etiqueta, saida, bloco))
        return true;
    apagar(saida);
    apagar(etiqueta);
    return false;
}

bool CifraAesGcm::decifrar(const QByteArray& chave, const QByteArray& nonce, const QByteArray& dadosAssociados,
                           const QByteArray& entrada, const QByteArray& etiqueta, QByteArray& saida,
                           qsizetype bloco)
{
    // Cópia própria: o EVP recebe um ponteiro não constante para a etiqueta.
    QByteArray conferida(etiqueta.constData(), etiqueta.size());
    if (operar(false, chave, nonce, dadosAssociados, entrada, conferida, saida, bloco))
        return true;
    // Plaintext is written to saida before the tag is checked, so a rejected message has to be
    // wiped here.
    apagar(saida);
    return false;
}

bool CifraAesGcm::bytesAleatorios(QByteArray& destino)
{
    if (destino.size() > INT_MAX)
        return false;
    if (destino.isEmpty())
        return true;
    // The size destino has on entry is the number of bytes requested.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(destino.data()), int(destino.size())) == 1)
        return true;
    apagar(destino.data(), destino.size());
    return false;
}

bool CifraAesGcm::sha256(const QByteArray& dados, unsigned char (&resumo)[32])
{
    unsigned int tamanho = 0;
    if (EVP_Digest(dados.constData(), size_t(dados.size()), resumo, &tamanho, EVP_sha256(), nullptr) == 1
        && tamanho == sizeof resumo)
        return true;
    apagar(resumo, sizeof resumo);
    return false;
}

void CifraAesGcm::apagar(void* dados, qsizetype tamanho)
{
    if (dados && tamanho > 0)
        OPENSSL_cleanse(dados, size_t(tamanho));
}

// A shared buffer is only released, leaving the other holders' bytes intact. A sole owner's bytes
// are zeroed before clear(), which would lose their address and size.
void CifraAesGcm::apagar(QByteArray& dados)
{
    // data() separaria uma cópia compartilhada; só interessa zerar um buffer só nosso.
    if (!dados.isEmpty() && !dados.isDetached())
        dados = QByteArray();
    apagar(dados.data(), dados.size());
    dados.clear();
}
