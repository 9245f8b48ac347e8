#pragma once
// Pasta temporária de um caso de teste; nos dados dos casos, "@" vira o caminho dela.

#include <QStringList>
#include <QTemporaryDir>

class RaizTemporaria {
public:
    bool valida() const { return m_pasta.isValid(); }
    QString path() const { return m_pasta.path(); }
    QString em(const QString& modelo) const { return QString(modelo).replace(QLatin1Char('@'), m_pasta.path()); }
    QStringList em(const QStringList& modelos) const
    {
        QStringList caminhos;
        for (const QString& modelo : modelos)
            caminhos.append(em(modelo));
        return caminhos;
    }

private:
    QTemporaryDir m_pasta;
};
