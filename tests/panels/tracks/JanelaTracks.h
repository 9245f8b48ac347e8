#pragma once
// Janela de teste com o painel de tracks de verdade (e o seu mixer), um set list
// simples ao lado e um botão como o resto da janela; saídas MIDI em memória e
// configurações numa pasta temporária, pelo ambiente dos testes do mixer.

#include "panels/mixer/AmbienteMixer.h"
#include "panels/model/CoresPainel.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/tracks/TabelaTracks.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <memory>

using Celula = QPair<int, int>;

// Células selecionadas do grid, em ordem de linha e coluna.
inline QList<Celula> selecionadas(const QTableWidget* grid)
{
    QList<Celula> celulas;
    for (const QModelIndex& indice : grid->selectionModel()->selectedIndexes())
        celulas.append({indice.row(), indice.column()});
    std::sort(celulas.begin(), celulas.end());
    return celulas;
}

// Colunas lógicas da esquerda para a direita.
inline QList<int> ordemVisualDasColunas(const QTableWidget* grid)
{
    QList<int> ordem;
    for (int visual = 0; visual < grid->columnCount(); ++visual)
        ordem << grid->horizontalHeader()->logicalIndex(visual);
    return ordem;
}

// Cores de fundo e de texto de um item; inválidas quando ele não tem.
inline QColor fundoDoItem(const QTableWidgetItem* item)
{
    return corDoPapel(item->data(Qt::BackgroundRole));
}

inline QColor textoDoItem(const QTableWidgetItem* item)
{
    return corDoPapel(item->data(Qt::ForegroundRole));
}

// Item de cabeçalho com nome, tipo e, opcionalmente, cor, id de grupo e grupo pai.
inline QTableWidgetItem* cabecalhoTrack(const QString& nome, const QString& tipo, const QColor& cor = {},
                                        const QString& id = {}, const QString& pai = {})
{
    auto* item = new QTableWidgetItem(nome);
    item->setData(PapeisCabecalhoTrack::Tipo, tipo);
    item->setData(PapeisCabecalhoTrack::Transpor, true);
    if (cor.isValid())
        item->setBackground(cor);
    if (!id.isEmpty())
        item->setData(PapeisCabecalhoTrack::IdGrupo, id);
    if (!pai.isEmpty())
        item->setData(PapeisCabecalhoTrack::GrupoPai, pai);
    return item;
}

class JanelaTracks {
public:
    JanelaTracks()
    {
        janela.resize(1100, 640);
        auto* layout = new QHBoxLayout(&janela);
        setList = new QTableWidget(1, 1, &janela);
        setList->setObjectName(QStringLiteral("tabelaMusicas"));
        setList->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Música 1")));
        layout->addWidget(setList);
        painel = new PainelTracks(&janela);
        layout->addWidget(painel, 1);
        outroBotao = new QPushButton(QStringLiteral("Play"), &janela);
        layout->addWidget(outroBotao);
        grid = painel->tabela();
    }

    bool mostrar()
    {
        janela.show();
        return QTest::qWaitForWindowExposed(&janela);
    }

    // Colunas novas no lugar das atuais, com `linhas` linhas de células vazias
    // (o set list acompanha), e o ajuste adiado já feito.
    void montarColunas(const QList<QTableWidgetItem*>& cabecalhos, int linhas = 1)
    {
        grid->setRowCount(linhas);
        setList->setRowCount(linhas);
        grid->setColumnCount(int(cabecalhos.size()));
        for (int c = 0; c < cabecalhos.size(); ++c) {
            grid->setHorizontalHeaderItem(c, cabecalhos.at(c));
            grid->setColumnWidth(c, 100);
            for (int r = 0; r < linhas; ++r) {
                auto* item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                grid->setItem(r, c, item);
            }
        }
        QCoreApplication::processEvents();
    }

    QPoint centroCelula(int linha, int coluna) const
    {
        return grid->visualRect(grid->model()->index(linha, coluna)).center();
    }

    QWidget janela;
    QTableWidget* setList = nullptr;
    PainelTracks* painel = nullptr;
    TabelaTracks* grid = nullptr;
    QPushButton* outroBotao = nullptr;
};
