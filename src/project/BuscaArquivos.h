#pragma once
// Corpo da thread de um passe de verificação de arquivos ausentes: existência de
// cada caminho distinto e, numa pesquisa, a varredura das pastas-base e a escolha
// do candidato pelo fim do caminho. Toca só nas próprias cópias, no resultado que
// só ele escreve e no contador de geração, que lê atomicamente.

#include <QHash>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

#include <atomic>

// Uma célula que referencia um arquivo, com o caminho que tinha no início do
// passe. Só a thread da interface a usa.
struct ReferenciaArquivo {
    QPersistentModelIndex indice;
    QString caminho;
};

// Escrito só pela thread do passe e lido depois que ela terminou.
struct ResultadoArquivos {
    // Caminho referenciado → se é um arquivo comum existente.
    QHash<QString, bool> existe;
    // Caminho ausente → onde a pesquisa o pôs (limpo, com "/", na caixa do disco).
    QHash<QString, QString> encontrado;
};

// Antes de cada caminho, de cada pasta-base e de cada entrada de pasta compara
// `geracao` com `geracaoPasse` e para na hora quando mudou, deixando o resultado
// pela metade (quem aplica o descarta). Pastas ilegíveis só não dão candidatos.
void buscarArquivos(const QStringList& caminhos, const QStringList& pastasBase, const std::atomic<quint64>& geracao,
                    quint64 geracaoPasse, bool pesquisar, ResultadoArquivos& resultado);
