/*
 * Replaces what the window shows with an empty starting project. Both tables are refilled first,
 * then the mixer is rebuilt from the finished grid and given its default settings, and only then
 * are the starting cells selected. The master and metronome channels and the MIDI mappings are
 * reached through the set list table, and each is left alone when it can't be found from there.
 */
#include "project/ProjetoNovo.h"

#include "midi/controle/ControleMidi.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/setlist/PainelMusicas.h"
#include "project/InicioTabelas.h"
#include "project/PartesJanelaProjeto.h"
#include "project/RestauracaoTabela.h"

#include <QHeaderView>
#include <QJsonObject>
#include <QTableWidget>
#include <QUuid>

#include <algorithm>

namespace {

// Used for both the grid columns and the mixer channels, so that each track has one channel entry.
constexpr int tracksIniciais = 4;
constexpr int larguraTrack = 120;
constexpr Qt::Alignment esquerdaCentro = Qt::AlignLeft | Qt::AlignVCenter;

QTableWidgetItem* itemAlinhado(const QString& texto, Qt::Alignment alinhamento)
{
    auto* item = new QTableWidgetItem(texto);
    item->setTextAlignment(alinhamento);
    return item;
}

void montarSetList(QTableWidget* tabela)
{
    // Dropping to zero rows deletes the old items, so no value from the previous song survives in
    // row 0.
    tabela->setRowCount(0);
    tabela->insertRow(0);
    QTableWidgetItem* nome = itemAlinhado(QStringLiteral("Música 1"), esquerdaCentro);
    // Song values are kept on the item of column 0, not in cells of their own.
    nome->setData(PapeisLinhaMusica::MetronomoLigado, true);
    tabela->setItem(0, 0, nome);
    if (tabela->columnCount() > 1)
        tabela->setItem(0, 1, itemAlinhado(QStringLiteral("4/4"), Qt::AlignCenter));
    // Fills columns 2 and 3 at most, and fewer in a narrower table.
    for (int coluna = 2; coluna < std::min(tabela->columnCount(), 4); ++coluna)
        tabela->setItem(0, coluna, itemAlinhado(QString(), Qt::AlignCenter));
}

void montarGrid(QTableWidget* tabela)
{
    tabela->setRowCount(1);
    tabela->setColumnCount(tracksIniciais);
    // An empty order puts the columns back in logical order. It runs after setColumnCount because
    // the sections are moved according to the header's current count.
    restaurarOrdemCabecalho(tabela->horizontalHeader(), QJsonArray());
    for (int coluna = 0; coluna < tracksIniciais; ++coluna) {
        // Cabeçalho sem tipo: track de áudio.
        tabela->setHorizontalHeaderItem(coluna, new QTableWidgetItem(QStringLiteral("Track %1").arg(coluna + 1)));
        // Sem grupos nada fica recolhido: a coluna escondida por um grupo do projeto
        // anterior volta a aparecer já, antes da seleção da primeira célula.
        tabela->setColumnHidden(coluna, false);
        tabela->setColumnWidth(coluna, larguraTrack);
        tabela->setItem(0, coluna, itemAlinhado(QString(), esquerdaCentro));
    }
}

} // namespace

QJsonArray configuracaoMixerProjetoNovo()
{
    QJsonArray canais;
    // Starts at 1 because j also numbers the output name, from "SAÍDA 1" to "SAÍDA 4".
    for (int j = 1; j <= tracksIniciais; ++j)
        canais.append(QJsonObject{{"midiId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                  {"volume", 100},
                                  {"volumeDb", 0.0},
                                  {"pan", 0},
                                  {"mute", false},
                                  {"solo", false},
                                  {"saida", QStringLiteral("SAÍDA %1").arg(j)}});
    return canais;
}

void montarProjetoNovo(QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks, PainelMixers* mixer)
{
    if (!tabelaMusicas || !tabelaTracks)
        return;
    if (PainelMusicas* painel = painelMusicasDaTabela(tabelaMusicas)) {
        // An empty object stands for a project with no saved outputs.
        painel->lerSaidas(QJsonObject());
        painel->canalMaster()->definirNiveis(0, 0);
    }
    montarSetList(tabelaMusicas);
    montarGrid(tabelaTracks);
    if (mixer) {
        // The channels must exist before the settings can be applied to them, and they are built
        // from the grid filled above.
        mixer->sincronizarComTabela(tabelaTracks);
        mixer->restaurarConfiguracao(configuracaoMixerProjetoNovo());
    }
    selecionarInicioTabelas(tabelaMusicas, tabelaTracks);
    tabelaMusicas->viewport()->update();
    tabelaTracks->viewport()->update();
    if (ControleMidi* controle = controleMidiDaJanela(tabelaMusicas))
        controle->carregarMapeamentos(QJsonArray());
}
