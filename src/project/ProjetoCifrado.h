#pragma once
// O arquivo de projeto em disco: "CORVANENC", a versão 0x01, o nonce (12 bytes), a
// etiqueta GCM (16) e o JSON compacto cifrado com AES-256-GCM, sem campo de
// comprimento; os 10 primeiros bytes são também os dados associados. Arquivo sem
// esse começo é lido como texto JSON (UTF-16 com marca de ordem, senão UTF-8).
// As funções só devolvem false: as mensagens são de quem chama. Thread: interface.
#include <QByteArray>

namespace ProjetoCifrado {
inline constexpr char magica[] = "CORVANENC\x01";
inline constexpr int tamanhoMagica = 10;
inline constexpr int inicioNonce = 10;
inline constexpr int inicioEtiqueta = 22;
inline constexpr int inicioCifrado = 38;
} // namespace ProjetoCifrado

// Monta o arquivo inteiro a partir do JSON, com um nonce novo. arquivo é limpo
// antes e só recebe bytes quando tudo deu certo.
bool cifrarProjeto(const QByteArray& json, QByteArray& arquivo);

// Transforma os bytes de um arquivo no texto JSON em UTF-8 a interpretar. json é
// limpo antes; em falha fica zerado e vazio.
bool lerConteudoProjeto(const QByteArray& arquivo, QByteArray& json);

// Uma operação AES-256-GCM com a chave do programa (SHA-256 do material
// configurado) e a mágica como dados associados. Cifrando, escreve em tag (que
// precisa ter 16 bytes); decifrando, confere tag. saida fica zerada e vazia em falha.
bool processarAesGcm(const QByteArray& entrada, const QByteArray& nonce, QByteArray& tag, QByteArray& saida,
                     bool cifrar);
