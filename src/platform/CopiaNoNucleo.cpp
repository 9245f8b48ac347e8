/*
 * Wraps copy_file_range, retrying only when a signal interrupts it; a short count is returned as
 * is, for the caller to continue.
 */
#include "platform/CopiaNoNucleo.h"

#include <cerrno>
#include <unistd.h>

qint64 copiarNoNucleo(int origem, qint64 posOrigem, int destino, qint64 posDestino, qint64 bytes)
{
    loff_t de = posOrigem;
    loff_t para = posDestino;
    for (;;) {
        const ssize_t copiados = ::copy_file_range(origem, &de, destino, &para, size_t(bytes), 0);
        if (copiados >= 0)
            return qint64(copiados);
        if (errno != EINTR)
            return -1;
    }
}
