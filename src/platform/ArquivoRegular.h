#pragma once
// Leitura inteira de um arquivo que só pode ser um arquivo comum de tamanho
// limitado. Abrir para leitura um FIFO bloquearia até aparecer quem escreva, e
// um dispositivo não tem fim: o tipo e o tamanho são conferidos no descritor já
// aberto sem bloqueio, antes de ler qualquer byte.
// Thread: qualquer uma.
#include <QByteArray>
#include <QString>

enum class LeituraArquivo {
    Lido,
    FalhaAbertura,   // erro traz o texto do sistema
    NaoRegular,
    Grande,          // mais de `limite` bytes
    FalhaLeitura,    // erro traz o texto do sistema
};

LeituraArquivo lerArquivoRegular(const QString& caminho, qint64 limite, QByteArray& dados, QString& erro);
