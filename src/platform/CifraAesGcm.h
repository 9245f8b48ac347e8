#pragma once
// AES-256-GCM (nonce de 12 bytes, etiqueta de 16) e os bytes aleatórios e o
// resumo SHA-256 que o contêiner do projeto usa, sobre o EVP do OpenSSL.
// Thread: qualquer uma; cada chamada monta e desfaz o seu próprio contexto.
#include <QByteArray>

class CifraAesGcm
{
public:
    static constexpr int tamanhoChave = 32;
    static constexpr int tamanhoNonce = 12;
    static constexpr int tamanhoEtiqueta = 16;
    // O formato guarda comprimentos de 32 bits: nada maior é cifrado nem decifrado.
    static constexpr qint64 tamanhoMaximo = 4294967295LL;
    // O EVP conta em int: a entrada entra em pedaços deste tamanho.
    static constexpr qsizetype blocoPadrao = qsizetype(1) << 30;

    // Cifra entrada (1 a tamanhoMaximo bytes) em saida e escreve a etiqueta em
    // etiqueta. Em falha, saida e etiqueta ficam zeradas e vazias.
    static bool cifrar(const QByteArray& chave, const QByteArray& nonce, const QByteArray& dadosAssociados,
                       const QByteArray& entrada, QByteArray& etiqueta, QByteArray& saida,
                       qsizetype bloco = blocoPadrao);
    // Decifra e confere a etiqueta; etiqueta errada, chave errada ou qualquer byte
    // alterado dão false com saida zerada e vazia (nunca texto parcial).
    static bool decifrar(const QByteArray& chave, const QByteArray& nonce, const QByteArray& dadosAssociados,
                         const QByteArray& entrada, const QByteArray& etiqueta, QByteArray& saida,
                         qsizetype bloco = blocoPadrao);

    // Bytes da fonte segura do sistema; false (destino zerado) quando ela falha.
    static bool bytesAleatorios(QByteArray& destino);
    // SHA-256 de dados em resumo (32 bytes).
    static bool sha256(const QByteArray& dados, unsigned char (&resumo)[32]);
    // Sobrescreve com zeros de um jeito que o compilador não pode suprimir.
    static void apagar(void* dados, qsizetype tamanho);
    static void apagar(QByteArray& dados);
};
