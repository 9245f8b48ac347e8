#pragma once
// Configurações isoladas por caso: uma pasta nova para o QSettings (e o
// XDG_CONFIG_HOME), o arquivo "Corvandale/Corvandale.conf" dentro dela, e a
// falha de gravação feita com um arquivo comum no lugar da pasta "Corvandale"
// (falha também para o root).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

class ConfiguracaoTeste
{
public:
    ConfiguracaoTeste()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(pasta.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, pasta.path());
    }

    bool valida() const { return pasta.isValid(); }
    QString arquivo() const { return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).fileName(); }

    void gravar(const QString& chave, const QVariant& valor) const
    {
        QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).setValue(chave, valor);
    }
    QVariant ler(const QString& chave) const
    {
        return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).value(chave);
    }

    // A pasta de verdade fica guardada ao lado e volta em consertar().
    bool quebrar() const
    {
        const QString corvandale = pasta.filePath(QStringLiteral("Corvandale"));
        if (QFileInfo::exists(corvandale) && !QDir(pasta.path()).rename(QStringLiteral("Corvandale"), guardada))
            return false;
        QFile bloqueio(corvandale);
        return bloqueio.open(QIODevice::WriteOnly);
    }
    bool consertar() const
    {
        if (!QFile::remove(pasta.filePath(QStringLiteral("Corvandale"))))
            return false;
        return !QFileInfo::exists(pasta.filePath(guardada))
               || QDir(pasta.path()).rename(guardada, QStringLiteral("Corvandale"));
    }

private:
    QTemporaryDir pasta;
    const QString guardada = QStringLiteral("Corvandale-guardada");
};
