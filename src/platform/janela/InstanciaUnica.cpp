/*
 * Decides whether this process is the first instance by taking two file locks, a local one through
 * QLockFile and then a global one through flock. adquirir stops at the first if it is not
 * obtained, and the locks it gets stay held by the object, which must therefore live as long as
 * the claim.
 */
#include "platform/janela/InstanciaUnica.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanciaUnica::InstanciaUnica() = default;

InstanciaUnica::~InstanciaUnica()
{
    if (m_global >= 0)
        ::close(m_global);
}

QString InstanciaUnica::nomeTrava()
{
    return QStringLiteral("Corvandale.Running.03712125-CEFA-458D-B0E4-C9A7C071537C");
}

QString InstanciaUnica::caminhoTravaLocal()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') + nomeTrava();
}

QString InstanciaUnica::caminhoTravaGlobal()
{
    return QDir::tempPath() + QLatin1Char('/') + nomeTrava();
}

InstanciaUnica::Resultado InstanciaUnica::travarLocal(const QString& caminho)
{
    auto trava = std::make_unique<QLockFile>(caminho);
    // Zero turns off expiry by age, so a long-running holder keeps its lock.
    trava->setStaleLockTime(0);
    if (trava->tryLock(0)) {
        m_local = std::move(trava);
        return Resultado::Nova;
    }
    // Only LockFailedError means that someone else holds the lock; other errors, such as a missing
    // permission, give Falhou.
    return trava->error() == QLockFile::LockFailedError ? Resultado::Existia : Resultado::Falhou;
}

InstanciaUnica::Resultado InstanciaUnica::travarGlobal(const QString& caminho)
{
    const QByteArray nativo = QFile::encodeName(caminho);
    int fd = ::open(nativo.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Com fs.protected_regular, criar por cima do arquivo de outro usuário numa pasta
    // pública é recusado; abrir o que já existe basta para ver a trava dele.
    if (fd < 0 && errno == EACCES)
        fd = ::open(nativo.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Resultado::Falhou;
    int r;
    do {
        // The lock lasts while the descriptor stays open, so closing it is enough to release it
        // and the file can remain on disk.
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // errno is read before close, which could overwrite it.
        const bool ocupada = errno == EWOULDBLOCK;
        ::close(fd);
        return ocupada ? Resultado::Existia : Resultado::Falhou;
    }
    if (m_global >= 0)
        ::close(m_global);
    m_global = fd;
    return Resultado::Nova;
}

bool InstanciaUnica::ehPrimeira(Resultado local, Resultado global)
{
    // A global Falhou is tolerated: Nova with Falhou gives true, while Nova with Existia gives
    // false.
    return local == Resultado::Nova && global != Resultado::Existia;
}

bool InstanciaUnica::adquirir(const QString& local, const QString& global)
{
    const Resultado rLocal = travarLocal(local);
    if (rLocal != Resultado::Nova)
        return false;
    return ehPrimeira(rLocal, travarGlobal(global));
}
