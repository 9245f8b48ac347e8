#include "platform/ArquivoPrivado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool tornarArquivoPrivado(const QString& caminho)
{
    constexpr QFileDevice::Permissions soDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileInfo info(caminho);
    if (!info.exists()) {
        if (!QDir().mkpath(info.absolutePath()))
            return false;
        // Criado já com 0600: não há instante em que outro usuário possa abri-lo.
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly, soDono)) {
            // Outro processo pode tê-lo criado entre o teste e a abertura.
            if (!QFileInfo::exists(caminho))
                return false;
        }
    }
    return QFile::setPermissions(caminho, soDono);
}
