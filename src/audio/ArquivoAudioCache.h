#pragma once

#include <QAudioFormat>
#include <QMutex>
#include <QString>

#include <atomic>

// Uma entrada do cache de áudio decodificado: o PCM de um arquivo de origem num
// formato, gravado num arquivo temporário que cresce enquanto a decodificação roda.
// Compartilhada (std::shared_ptr) pelo cache, pela decodificação, pelos produtores
// de leitura antecipada e pelos leitores de track, cada um na sua thread.
//
// Leitura segura de outra thread: ler `terminado` (acquire) antes de
// `bytesEscritos`; com `terminado` visto, a contagem lida já é a final.
struct ArquivoAudioCache
{
    ArquivoAudioCache() = default;
    ArquivoAudioCache(const ArquivoAudioCache&) = delete;
    ArquivoAudioCache& operator=(const ArquivoAudioCache&) = delete;
    // Remove o arquivo PCM: roda na thread de quem solta a última referência.
    ~ArquivoAudioCache();

    // Cópia do texto de erro, tirada sob `mutex`; chamável de qualquer thread.
    QString textoErro() const;

    QString caminho;      // arquivo PCM temporário (absoluto); vazio se não pôde ser criado
    QString origem;       // caminho absoluto do arquivo de áudio de origem
    QAudioFormat formato; // formato do PCM no arquivo, intercalado e sem cabeçalho
    std::atomic<qint64> bytesEscritos{0}; // só cresce; os bytes abaixo dele já estão no arquivo
    std::atomic<qint64> duracaoMs{0};     // anunciada durante a decodificação, exata ao fim com sucesso
    std::atomic<bool> terminado{false};   // gravado por último, com release; nunca volta a false
    std::atomic<qint32> leitores{0};      // mantido pelas reservas dos leitores (ReservaLeitor); o cache só lê
    mutable QMutex mutex;                 // protege `erro`
    QString erro;
};
