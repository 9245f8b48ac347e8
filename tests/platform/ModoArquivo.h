#pragma once
// Se um arquivo só pode ser lido e escrito pelo dono (modo 0600).
#include <QFileInfo>

inline bool soDoDono(const QString& arquivo)
{
    constexpr QFileDevice::Permissions grupoEOutros = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                      | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions modo = QFileInfo(arquivo).permissions();
    return (modo & grupoEOutros) == QFileDevice::Permissions()
           && modo.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
