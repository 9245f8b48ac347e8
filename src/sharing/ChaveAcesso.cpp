/*
 * Checks the form of an access key and makes new ones: four 64-bit random numbers written one
 * after another in hex, which gives a text that chaveValida accepts.
 */
#include "sharing/ChaveAcesso.h"

#include <QRandomGenerator64>

bool chaveValida(const QString& chave)
{
    if (chave.size() != 64)
        return false;
    for (const QChar c : chave) {
        const bool digito = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool minuscula = c >= QLatin1Char('a') && c <= QLatin1Char('f');
        const bool maiuscula = c >= QLatin1Char('A') && c <= QLatin1Char('F');
        if (!digito && !minuscula && !maiuscula)
            return false;
    }
    return true;
}

QString gerarChave()
{
    QString chave;
    chave.reserve(64);
    // Zero padding keeps each part at 16 digits, so 255 becomes fourteen zeros and ff and the
    // total stays at 64.
    for (int i = 0; i < 4; ++i)
        chave += QStringLiteral("%1").arg(QRandomGenerator64::system()->generate(), 16, 16, QLatin1Char('0'));
    return chave;
}
