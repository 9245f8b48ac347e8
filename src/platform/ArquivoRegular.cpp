/*
 * Opens a path without blocking, checks type and size on the descriptor, then reads it whole in
 * blocks. The output holds data only when the result is Lido; erro stays empty for NaoRegular and
 * Grande.
 */
#include "platform/ArquivoRegular.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LeituraArquivo lerArquivoRegular(const QString& caminho, qint64 limite, QByteArray& dados, QString& erro)
{
    dados.clear();
    erro.clear();
    // O_NONBLOCK: a abertura de um FIFO sem escritor volta na hora em vez de esperar.
    const int descritor = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descritor < 0) {
        erro = qt_error_string(errno);
        return LeituraArquivo::FalhaAbertura;
    }
    struct stat info {};
    if (::fstat(descritor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descritor);
        return LeituraArquivo::NaoRegular;
    }
    if (info.st_size > limite) {
        ::close(descritor);
        return LeituraArquivo::Grande;
    }
    // Non-blocking mode only served the open, so it is removed before reading; if the flags cannot
    // be read, they stay unchanged.
    const int modo = ::fcntl(descritor, F_GETFL);
    if (modo != -1)
        ::fcntl(descritor, F_SETFL, modo & ~O_NONBLOCK);
    QFile arquivo;
    // After a successful open the QFile owns the descriptor and closes it on every return; until
    // then each exit closes it by hand.
    if (!arquivo.open(descritor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descritor);
        erro = arquivo.errorString();
        return LeituraArquivo::FalhaAbertura;
    }
    // Em blocos até o fim: um arquivo que cresce durante a leitura também para no limite.
    dados.reserve(qsizetype(info.st_size));
    char bloco[65536];
    for (;;) {
        const qint64 lidos = arquivo.read(bloco, sizeof bloco);
        if (lidos < 0) {
            erro = arquivo.errorString();
            dados.clear();
            return LeituraArquivo::FalhaLeitura;
        }
        if (lidos == 0)
            break;
        // Tested before appending, so dados never exceeds the limit; a file of exactly limite
        // bytes is still accepted.
        if (dados.size() + lidos > limite) {
            dados.clear();
            return LeituraArquivo::Grande;
        }
        dados.append(bloco, qsizetype(lidos));
    }
    return LeituraArquivo::Lido;
}
