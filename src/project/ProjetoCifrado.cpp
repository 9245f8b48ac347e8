/*
 * Converts between project JSON and the bytes kept on disk. Writing draws a nonce, encrypts and
 * joins the parts; reading looks at the first bytes to choose between decryption, UTF-16 and
 * UTF-8. Both directions meet in processarAesGcm, which derives the key on each call and wipes it
 * afterwards.
 */
#include "project/ProjetoCifrado.h"

#include "platform/CifraAesGcm.h"
#include "project/MaterialChaveProjeto.h"

#include <QString>

#include <vector>

namespace {

// Wraps the constant without copying it, and leaves out the terminating zero of the literal.
QByteArray magicaProjeto()
{
    return QByteArray::fromRawData(ProjetoCifrado::magica, ProjetoCifrado::tamanhoMagica);
}

bool ehSubstituto(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool ehAlto(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool ehBaixo(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-16 depois da marca de ordem. O QStringDecoder do Qt 6.4 aceita em silêncio um
// byte sobrando e um substituto sem par; aqui os dois são erro, como o texto pede.
bool utf16ParaUtf8(const QByteArray& arquivo, bool bigEndian, QByteArray& json)
{
    // The caller has already matched the two-byte mark, so this is never negative. A file with
    // only the mark gives empty text and succeeds.
    const qsizetype tamanho = arquivo.size() - 2;
    if (tamanho % 2 != 0)
        return false;
    std::vector<char16_t> unidades(size_t(tamanho / 2));
    const auto* bytes = reinterpret_cast<const unsigned char*>(arquivo.constData()) + 2;
    for (size_t i = 0; i < unidades.size(); ++i) {
        const unsigned primeiro = bytes[2 * i], segundo = bytes[2 * i + 1];
        // The bytes 7B 00 in little endian, or 00 7B in big endian, both give 0x007B, "{".
        unidades[i] = char16_t(bigEndian ? (primeiro << 8 | segundo) : (segundo << 8 | primeiro));
    }
    for (size_t i = 0; i < unidades.size(); ++i) {
        if (!ehSubstituto(unidades[i]))
            continue;
        // A high surrogate must be followed at once by a low one: D83D DE00 passes, while DE00
        // alone or D83D at the end fails.
        if (!ehAlto(unidades[i]) || i + 1 == unidades.size() || !ehBaixo(unidades[i + 1]))
            return false;
        ++i;
    }
    json = QString::fromUtf16(unidades.data(), qsizetype(unidades.size())).toUtf8();
    return true;
}

bool lerConteudo(const QByteArray& arquivo, QByteArray& json)
{
    // O contêiner vem primeiro: marca UTF-8 seguida da mágica é texto.
    if (arquivo.startsWith(magicaProjeto())) {
        // At least one encrypted byte must follow the 38-byte header.
        if (arquivo.size() <= ProjetoCifrado::inicioCifrado)
            return false;
        const QByteArray nonce = arquivo.mid(ProjetoCifrado::inicioNonce, CifraAesGcm::tamanhoNonce);
        QByteArray tag = arquivo.mid(ProjetoCifrado::inicioEtiqueta, CifraAesGcm::tamanhoEtiqueta);
        return processarAesGcm(arquivo.mid(ProjetoCifrado::inicioCifrado), nonce, tag, json, false);
    }
    if (arquivo.startsWith("\xFF\xFE"))
        return utf16ParaUtf8(arquivo, false, json);
    if (arquivo.startsWith("\xFE\xFF"))
        return utf16ParaUtf8(arquivo, true, json);
    json = arquivo.startsWith("\xEF\xBB\xBF") ? arquivo.mid(3) : arquivo;
    return true;
}

} // namespace

bool processarAesGcm(const QByteArray& entrada, const QByteArray& nonce, QByteArray& tag, QByteArray& saida,
                     bool cifrar)
{
    // The output is wiped before the input is read, so entrada and saida must not be the same
    // object.
    CifraAesGcm::apagar(saida);
    if (entrada.isEmpty() || entrada.size() > CifraAesGcm::tamanhoMaximo)
        return false;
    // O tamanho de tag diz o da etiqueta; o formato só conhece 16.
    if (tag.size() != CifraAesGcm::tamanhoEtiqueta)
        return false;
    unsigned char material[32];
    if (!lerMaterialChaveProjeto(material))
        return false;
    unsigned char resumo[32];
    const bool resumido = CifraAesGcm::sha256(
        QByteArray::fromRawData(reinterpret_cast<const char*>(material), sizeof material), resumo);
    // Wiped before the result is tested, so the failure path also leaves no key material on the
    // stack.
    CifraAesGcm::apagar(material, sizeof material);
    if (!resumido)
        return false;
    // chave points into resumo without a copy, so resumo can be wiped only after the cipher call.
    const QByteArray chave = QByteArray::fromRawData(reinterpret_cast<const char*>(resumo), sizeof resumo);
    const bool ok = cifrar ? CifraAesGcm::cifrar(chave, nonce, magicaProjeto(), entrada, tag, saida)
                           : CifraAesGcm::decifrar(chave, nonce, magicaProjeto(), entrada, tag, saida);
    CifraAesGcm::apagar(resumo, sizeof resumo);
    return ok;
}

bool cifrarProjeto(const QByteArray& json, QByteArray& arquivo)
{
    arquivo.clear();
    // Each write draws its own nonce, because GCM loses its protection when a nonce repeats under
    // the same key.
    QByteArray nonce(CifraAesGcm::tamanhoNonce, '\0');
    QByteArray tag(CifraAesGcm::tamanhoEtiqueta, '\0');
    QByteArray cifrado;
    if (!CifraAesGcm::bytesAleatorios(nonce) || !processarAesGcm(json, nonce, tag, cifrado, true))
        return false;
    arquivo.reserve(ProjetoCifrado::inicioCifrado + cifrado.size());
    // This order is what the offsets 10, 22 and 38 rely on; GCM adds no padding, so 100 bytes of
    // JSON make a 138-byte file.
    arquivo.append(magicaProjeto()).append(nonce).append(tag).append(cifrado);
    return true;
}

bool lerConteudoProjeto(const QByteArray& arquivo, QByteArray& json)
{
    CifraAesGcm::apagar(json);
    if (lerConteudo(arquivo, json))
        return true;
    // A failed branch may have left something in json, so it is wiped again.
    CifraAesGcm::apagar(json);
    return false;
}
