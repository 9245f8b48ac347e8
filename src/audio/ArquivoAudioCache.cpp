#include "audio/ArquivoAudioCache.h"

#include <QFile>
#include <QMutexLocker>

ArquivoAudioCache::~ArquivoAudioCache()
{
    // Falha ao remover é ignorada: a próxima varredura do cache tenta de novo.
    if (!caminho.isEmpty())
        QFile::remove(caminho);
}

QString ArquivoAudioCache::textoErro() const
{
    QMutexLocker trava(&mutex);
    return erro;
}
