#pragma once

// Guias faladas de CUE: leitura dos WAV dos recursos, conversão para a taxa de
// saída e o cache fraco compartilhado por todos os geradores.
// Thread: interface do usuário (onde os geradores são montados).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

using AmostrasGuiaCue = std::shared_ptr<const QList<float>>;

// Pasta das guias nos recursos do programa.
QString pastaGuiasCue();

// Nome da guia sem acentos (decomposição e remoção das marcas não espaçadas).
QString dobrarNomeGuiaCue(const QString& nome);

// Campos de um WAV lidos pelos chunks "fmt " e "data"; zero/vazio quando faltam.
struct WavGuiaCue
{
    quint16 formato = 0;
    quint16 canais = 0;
    quint32 taxa = 0;
    quint16 bits = 0;
    QByteArray amostras;
};

// Percorre os chunks de um arquivo RIFF/WAVE. Falso quando não é RIFF/WAVE.
bool lerWavGuiaCue(const QByteArray& dados, WavGuiaCue& wav);

// Amostras da guia em estéreo intercalado na taxaSaida, ou nulo com o motivo em
// erro. pasta troca a pasta dos recursos (os testes usam uma árvore própria).
AmostrasGuiaCue carregarGuiaCue(const QString& nome, int taxaSaida, QString& erro,
                                const QString& pasta = pastaGuiasCue());

// Cache do processo: chave "taxa:nome dobrado" (precedida da pasta quando não é
// a dos recursos) para as amostras convertidas. Só referências fracas: a guia
// vive enquanto algum gerador a segura.
QHash<QString, std::weak_ptr<const QList<float>>>& cacheGuiasCue();
