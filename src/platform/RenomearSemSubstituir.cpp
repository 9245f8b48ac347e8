#include "platform/RenomearSemSubstituir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void textoDoSistema(QString* erro, int numero)
{
    if (erro)
        *erro = QString::fromLocal8Bit(std::strerror(numero));
}

// A umask do processo sem trocá-la: umask(2) só lê trocando, e outra thread que
// criasse um arquivo nesse meio-tempo o criaria sem restrição.
mode_t umaskAtual()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> linhas = status.readAll().split('\n');
        for (const QByteArray& linha : linhas) {
            if (!linha.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint valor = linha.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(valor & 0777);
        }
    }
    const mode_t mascara = ::umask(022);
    ::umask(mascara);
    return mascara;
}

} // namespace

bool renomearSemSubstituir(const QString& origem, const QString& destino, QString* erro)
{
    const QByteArray de = QFile::encodeName(origem);
    const QByteArray para = QFile::encodeName(destino);
    if (::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, para.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int numero = errno;
    // EINVAL: o sistema de arquivos não aceita o pedido sem substituição.
    if (numero == EINVAL)
        return moverPorVinculos(origem, destino, erro);
    textoDoSistema(erro, numero);
    return false;
}

bool moverPorVinculos(const QString& origem, const QString& destino, QString* erro)
{
    const QDir pastaOrigem(origem);
    const QStringList arquivos =
        pastaOrigem.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const QByteArray para = QFile::encodeName(destino);
    // mkdir nunca substitui, e dá à pasta o modo comum (a umask se aplica).
    if (::mkdir(para.constData(), 0777) != 0) {
        textoDoSistema(erro, errno);
        return false;
    }
    QList<QByteArray> feitos;
    for (const QString& nome : arquivos) {
        const QByteArray de = QFile::encodeName(pastaOrigem.filePath(nome));
        const QByteArray novo = QFile::encodeName(QDir(destino).filePath(nome));
        struct stat info {};
        int numero = 0;
        if (::lstat(de.constData(), &info) != 0)
            numero = errno;
        else if (!S_ISREG(info.st_mode))
            numero = EISDIR;
        else if (::link(de.constData(), novo.constData()) != 0)
            numero = errno;
        if (numero != 0) {
            for (const QByteArray& feito : std::as_const(feitos))
                ::unlink(feito.constData());
            ::rmdir(para.constData());
            textoDoSistema(erro, numero);
            return false;
        }
        feitos.append(novo);
    }
    // Todos os arquivos já têm o nome novo: a origem pode ir embora.
    for (const QString& nome : arquivos)
        ::unlink(QFile::encodeName(pastaOrigem.filePath(nome)).constData());
    ::rmdir(QFile::encodeName(origem).constData());
    return true;
}

bool aplicarModoPastaComum(const QString& pasta, QString* erro)
{
    if (::chmod(QFile::encodeName(pasta).constData(), 0777 & ~umaskAtual()) == 0)
        return true;
    textoDoSistema(erro, errno);
    return false;
}
