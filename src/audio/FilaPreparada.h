#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <deque>

// Fila de leitura antecipada de uma track, compartilhada (std::shared_ptr) entre o
// produtor, na thread dos produtores do cache, e o leitor da track, na thread de
// reprodução. Todo campo é lido e escrito só sob `mutex`; o mutex fica preso só nas
// operações da fila, nunca durante leitura de arquivo ou processamento.
struct FilaPreparada
{
    QMutex mutex;
    std::deque<QByteArray> blocos; // PCM na ordem de produção; a frente é o mais antigo
    qint64 bytes = 0;              // soma dos tamanhos de `blocos`
    quint64 geracao = 0;           // sobe a cada reposicionamento; blocos de outra geração são descartados
    bool terminado = false;        // a leitura da geração atual acabou (fim dos dados ou falha)
    QString erro;                  // falha da geração atual; vazio quando não há
};
