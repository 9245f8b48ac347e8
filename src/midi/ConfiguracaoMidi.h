#pragma once
// Acesso comum ao grupo "MIDI" das configurações, usado pelas saídas e pelas
// entradas: o armazenamento do usuário aberto a cada acesso e os conjuntos de
// chaves gravados como listas de texto.
#include <QMap>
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

// Dispositivos conhecidos, gravados como array de {"id", "nome"} em ordem de id;
// um id repetido fica com o último nome, um id vazio é ignorado.
inline QMap<QString, QString> lerConhecidos(QSettings& configuracao, const QString& chave)
{
    QMap<QString, QString> conhecidos;
    const int total = configuracao.beginReadArray(chave);
    for (int i = 0; i < total; ++i) {
        configuracao.setArrayIndex(i);
        const QString id = configuracao.value(QStringLiteral("id")).toString();
        if (!id.isEmpty())
            conhecidos.insert(id, configuracao.value(QStringLiteral("nome")).toString());
    }
    configuracao.endArray();
    return conhecidos;
}

inline void gravarConhecidos(QSettings& configuracao, const QString& chave, const QMap<QString, QString>& conhecidos)
{
    // Sem remover antes, elementos de um array maior gravado antes ficariam no arquivo.
    configuracao.remove(chave);
    configuracao.beginWriteArray(chave, int(conhecidos.size()));
    int i = 0;
    for (auto it = conhecidos.cbegin(); it != conhecidos.cend(); ++it, ++i) {
        configuracao.setArrayIndex(i);
        configuracao.setValue(QStringLiteral("id"), it.key());
        configuracao.setValue(QStringLiteral("nome"), it.value());
    }
    configuracao.endArray();
}

} // namespace ConfiguracaoMidi
