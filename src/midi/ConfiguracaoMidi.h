#pragma once
// Acesso comum ao grupo "MIDI" das configurações, usado pelas saídas e pelas
// entradas: o armazenamento do usuário aberto a cada acesso e os conjuntos de
// chaves gravados como listas de texto.
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace ConfiguracaoMidi {

inline QSettings abrir()
{
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

// Lista de texto gravada por uma execução anterior: no INI, uma lista de um item
// volta como texto simples e a lista vazia volta inválida (com contains() true).
inline QSet<QString> lerConjunto(const QSettings& configuracao, const QString& chave)
{
    QSet<QString> conjunto;
    for (const QString& id : configuracao.value(chave).toStringList())
        if (!id.isEmpty())
            conjunto.insert(id);
    return conjunto;
}

// Conjuntos não têm ordem; gravados ordenados, o arquivo não muda à toa.
inline QStringList ordenada(const QSet<QString>& conjunto)
{
    QStringList lista(conjunto.begin(), conjunto.end());
    lista.sort();
    return lista;
}

} // namespace ConfiguracaoMidi
