#pragma once
// Fixtures dos testes do explorer: arquivos e pastas criados numa pasta
// temporária, os widgets do painel pelos nomes e o clique duplo como o sistema o entrega.

#include "panels/explorer/Explorer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

// Cria o arquivo (e as pastas no caminho) com `bytes` bytes.
inline bool criarArquivo(const QString& caminho, qint64 bytes = 0)
{
    if (!QDir().mkpath(QFileInfo(caminho).path()))
        return false;
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    return arquivo.write(QByteArray(bytes, 'x')) == bytes;
}

inline bool criarPasta(const QString& caminho)
{
    return QDir().mkpath(caminho);
}

// Pressiona, solta, clique duplo no lugar do segundo pressionar, solta.
inline void cliqueDuplo(QAbstractItemView* vista, const QModelIndex& indice)
{
    const QPoint ponto = vista->visualRect(indice).center();
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
    QTest::mouseDClick(vista->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
    QTest::mouseRelease(vista->viewport(), Qt::LeftButton, Qt::NoModifier, ponto);
}

// Os widgets do painel, achados pelos nomes de objeto.
struct Paineis {
    QComboBox* combo;
    QToolButton* remover;
    QLineEdit* busca;
    QLabel* status;
    QTreeView* arvore;
    QTreeView* resultados;
    QAbstractItemModel* modelo; // dos resultados
};

inline Paineis paineis(const Explorer& explorer)
{
    auto* resultados = explorer.findChild<QTreeView*>(QStringLiteral("explorerResultados"));
    return {explorer.findChild<QComboBox*>(QStringLiteral("explorerLocais")),
            explorer.findChild<QToolButton*>(QStringLiteral("explorerRemoverPasta")),
            explorer.findChild<QLineEdit*>(QStringLiteral("explorerBusca")),
            explorer.findChild<QLabel*>(QStringLiteral("explorerBuscaStatus")),
            explorer.findChild<QTreeView*>(QStringLiteral("explorerArvore")),
            resultados,
            resultados->model()};
}
