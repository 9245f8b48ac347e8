#pragma once
// Ambiente dos testes do set list: uma janela com o painel e, quando o teste
// pede, um grid "tabelaTracks" que repete as linhas como a janela principal
// fará (inserção, cópia, remoção e movimento de seções), mais o registro dos
// sinais do painel na ordem em que saem.

#include "panels/mixer/AmbienteMixer.h"

#include "panels/model/PapeisLinhaMusica.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/setlist/TabelaMusicas.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Base dos testes do set list: os canais do rodapé precisam das saídas de
// áudio e MIDI do processo, com configurações numa pasta temporária.
class TesteSetList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void cleanupTestCase() { ambiente.encerrar(); }

protected:
    AmbienteMixer ambiente;
};

// Anota cada sinal do painel e cada seção movida do set list, com os argumentos.
class RegistroSetList {
public:
    explicit RegistroSetList(PainelMusicas* painel)
    {
        auto anotar = [this](const char* nome, const QString& argumentos = {}) {
            eventos << QStringLiteral("%1(%2)").arg(QLatin1String(nome), argumentos);
        };
        auto numeros = [](auto... valores) { return QStringList{QString::number(valores)...}.join(QLatin1Char(',')); };
        using P = PainelMusicas;
        QObject::connect(painel, &P::exportarMusicaPressed, painel, [=](int l) { anotar("exportarMusicaPressed", numeros(l)); });
        QObject::connect(painel, &P::importarMusicaPressed, painel, [=] { anotar("importarMusicaPressed"); });
        QObject::connect(painel, &P::buscarMusicaPressed, painel, [=] { anotar("buscarMusicaPressed"); });
        QObject::connect(painel, &P::clickDobradoAlterado, painel, [=](int l, bool a) {
            anotar("clickDobradoAlterado", QStringLiteral("%1,%2").arg(l).arg(a ? "true" : "false"));
        });
        QObject::connect(painel, &P::exibirVideoPressed, painel, [=] { anotar("exibirVideoPressed"); });
        QObject::connect(painel, &P::exibirPartituraPressed, painel, [=] { anotar("exibirPartituraPressed"); });
        QObject::connect(painel, &P::rolarPartitura, painel, [=](int d) { anotar("rolarPartitura", numeros(d)); });
        QObject::connect(painel, &P::pitchMusicaAlterado, painel,
                         [=](int l, int s) { anotar("pitchMusicaAlterado", numeros(l, s)); });
        QObject::connect(painel, &P::musicaAnteriorPressed, painel, [=] { anotar("musicaAnteriorPressed"); });
        QObject::connect(painel, &P::proximaMusicaPressed, painel, [=] { anotar("proximaMusicaPressed"); });
        QObject::connect(painel, &P::musicaAdicionada, painel, [=](int l) { anotar("musicaAdicionada", numeros(l)); });
        QObject::connect(painel, &P::musicaExcluida, painel, [=](int l) { anotar("musicaExcluida", numeros(l)); });
        QObject::connect(painel, &P::musicaDuplicada, painel,
                         [=](int o, int d) { anotar("musicaDuplicada", numeros(o, d)); });
        QObject::connect(painel->tabela()->verticalHeader(), &QHeaderView::sectionMoved, painel,
                         [=](int l, int de, int para) { anotar("sectionMoved", numeros(l, de, para)); });
    }

    QStringList eventos;
};

// A janela dos testes: "emPlay" nela, como na janela principal.
class PalcoSetList {
public:
    // Com `grid`, um "tabelaTracks" de uma coluna que espelha o set list.
    explicit PalcoSetList(bool grid = false)
    {
        janela.resize(380, 700);
        auto* layout = new QVBoxLayout(&janela);
        painel = new PainelMusicas(&janela);
        layout->addWidget(painel);
        if (grid)
            montarGrid();
    }

    // Mostra e ativa a janela: atalhos e foco dos editores dependem disso.
    bool mostrar()
    {
        janela.show();
        janela.activateWindow();
        return QTest::qWaitForWindowActive(&janela);
    }

    void definirEmPlay(bool emPlay) { janela.setProperty("emPlay", emPlay); }
    TabelaMusicas* tabela() const { return painel->tabela(); }

    // Substitui as linhas por músicas com estes nomes, na ordem lógica, e
    // deixa a primeira atual; o grid espelhado ganha uma linha por música.
    void definirMusicas(const QStringList& nomes)
    {
        TabelaMusicas* t = tabela();
        t->setRowCount(0);
        for (int i = 0; i < nomes.size(); ++i) {
            painel->criarLinhaMusica(i);
            t->item(i, 0)->setText(nomes.at(i));
        }
        if (espelho) {
            espelho->setRowCount(0);
            for (int i = 0; i < nomes.size(); ++i) {
                espelho->insertRow(i);
                espelho->setItem(i, 0, new QTableWidgetItem(nomes.at(i)));
            }
        }
        t->setCurrentCell(0, 0);
    }

    // Nomes das músicas na ordem em que aparecem.
    static QStringList ordemVisual(const QTableWidget* t)
    {
        QStringList nomes;
        for (int v = 0; v < t->rowCount(); ++v) {
            const QTableWidgetItem* item = t->item(t->verticalHeader()->logicalIndex(v), 0);
            nomes << (item ? item->text() : QString());
        }
        return nomes;
    }

    QWidget janela;
    PainelMusicas* painel = nullptr;
    QTableWidget* espelho = nullptr;

private:
    // Os tratadores que a janela principal liga aos sinais do set list.
    void montarGrid()
    {
        espelho = new QTableWidget(1, 1, &janela);
        espelho->setObjectName(QStringLiteral("tabelaTracks"));
        espelho->verticalHeader()->setSectionsMovable(true);
        espelho->setItem(0, 0, new QTableWidgetItem(tabela()->item(0, 0)->text()));
        QTableWidget* grid = espelho;
        QObject::connect(painel, &PainelMusicas::musicaAdicionada, grid, [grid, this](int linha) {
            if (linha < 0 || linha > grid->rowCount())
                return;
            grid->insertRow(linha);
            // O texto do clipe repete o nome, para conferir a ordem dos dois lados.
            grid->setItem(linha, 0, new QTableWidgetItem(tabela()->item(linha, 0)->text()));
        });
        QObject::connect(painel, &PainelMusicas::musicaDuplicada, grid, [grid, this](int origem, int destino) {
            if (origem < 0 || destino < 0 || origem >= grid->rowCount() || destino >= grid->rowCount())
                return;
            grid->setItem(destino, 0, new QTableWidgetItem(tabela()->item(destino, 0)->text()));
            grid->setRowHeight(destino, grid->rowHeight(origem));
        });
        QObject::connect(painel, &PainelMusicas::musicaExcluida, grid, [grid](int linha) {
            if (linha >= 0 && linha < grid->rowCount())
                grid->removeRow(linha);
        });
        QObject::connect(tabela()->verticalHeader(), &QHeaderView::sectionMoved, grid,
                         [grid, this](int logica, int, int para) {
                             if (grid->rowCount() != tabela()->rowCount())
                                 return;
                             QHeaderView* vertical = grid->verticalHeader();
                             if (para >= 0 && para < grid->rowCount() && vertical->visualIndex(logica) != para)
                                 vertical->moveSection(vertical->visualIndex(logica), para);
                         });
    }
};

// Anota a região de cada pintura do widget observado.
class FiltroPintura : public QObject {
public:
    explicit FiltroPintura(QList<QRegion>* regioes)
        : m_regioes(regioes)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint)
            m_regioes->append(static_cast<QPaintEvent*>(evento)->region());
        return false;
    }

private:
    QList<QRegion>* m_regioes;
};

// Edita uma célula como o usuário: abre o editor, põe o texto (passando pelo
// validador do editor) e confirma com Enter; um Enter recusado pelo editor é
// seguido da saída do campo, que também fecha a edição. Devolve o texto que o
// editor aceitou. A janela precisa estar ativa, para o foco andar.
inline QString editarCelula(QTableWidget* tabela, int linha, int coluna, const QString& texto)
{
    tabela->setCurrentCell(linha, coluna);
    tabela->editItem(tabela->item(linha, coluna));
    QPointer<QLineEdit> editor = tabela->viewport()->findChild<QLineEdit*>();
    if (!editor)
        return QStringLiteral("<sem editor>");
    editor->setFocus();
    editor->selectAll();
    if (texto.isEmpty())
        editor->del();
    else
        editor->insert(texto);
    const QString aceito = editor->text();
    QTest::keyClick(editor, Qt::Key_Return);
    // O delegate grava numa chamada enfileirada.
    QCoreApplication::processEvents();
    if (editor && editor->isVisible()) {
        tabela->setFocus();
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return aceito;
}
