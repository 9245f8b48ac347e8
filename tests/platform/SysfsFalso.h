#pragma once
// Árvore falsa de /sys/class/net para a classificação das interfaces de rede.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Árvore como a do kernel: cada interface é uma pasta; "device" é um vínculo para o
// dispositivo físico; as portas de uma ponte são vínculos em "brif".
class SysfsFalso
{
public:
    QString raiz() const { return pasta.path(); }
    void interface(const QString& nome) { QDir(pasta.path()).mkpath(nome); }
    void fisica(const QString& nome)
    {
        interface(nome);
        QDir(pasta.path()).mkpath(QStringLiteral("dispositivos/") + nome);
        QFile::link(pasta.filePath(QStringLiteral("dispositivos/") + nome), pasta.filePath(nome + QStringLiteral("/device")));
    }
    void marca(const QString& nome, const QString& marca) { QDir(pasta.path()).mkpath(nome + QLatin1Char('/') + marca); }
    void ponte(const QString& nome, const QStringList& portas)
    {
        marca(nome, QStringLiteral("bridge"));
        marca(nome, QStringLiteral("brif"));
        for (const QString& porta : portas)
            QFile::link(pasta.filePath(porta + QStringLiteral("/brport")),
                        pasta.filePath(nome + QStringLiteral("/brif/") + porta));
    }

private:
    QTemporaryDir pasta;
};
