#pragma once
// Arquivo que guarda segredos (o arquivo de configurações com as chaves do Remoto):
// só o dono lê e escreve. O QSettings cria o arquivo legível por todos (0644); a
// gravação atômica dele mantém o modo do arquivo que já existe.
// Thread: qualquer uma.
#include <QString>

// Cria o arquivo vazio com modo 0600 (e a pasta) quando ainda não existe; quando
// existe, reaplica 0600. false quando não conseguiu.
bool tornarArquivoPrivado(const QString& caminho);
