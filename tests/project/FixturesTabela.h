/*
 * Fills QTableWidget fixtures with values computed from the row, column and block indexes alone,
 * so two calls with the same sizes on empty tables give the same content. The set list is filled
 * in one pass, while the grid is sized first and then handed block by block to a builder that
 * writes headers and then cells. Items are created without an owner and belong to the table once
 * they are set on it. Positions are logical indexes, so the tables must already have the rows and
 * columns being written.
 */
#pragma once
// Tabelas de teste com os nomes e os papéis das tabelas da janela principal,
// montadas em QTableWidget simples: o set list e o grid de tracks com cada papel
// que a forma JSON grava, em blocos de oito colunas (áudio, grupo, membro, MIDI,
// partitura, CUE, vídeo e áudio oculto). Usadas pelos testes e pelo benchmark.

#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "project/TabelaProjeto.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableWidget>

#include <memory>

namespace FixturesTabela {

// The caller owns the table through the pointer; if a parent widget is to own it, release the
// pointer first, as otherwise both would delete it.
inline std::unique_ptr<QTableWidget> novaTabela(QLatin1StringView nome, int linhas = 0, int colunas = 0)
{
    auto tabela = std::make_unique<QTableWidget>(linhas, colunas);
    tabela->setObjectName(nome);
    tabela->horizontalHeader()->setSectionsMovable(true);
    tabela->verticalHeader()->setSectionsMovable(true);
    return tabela;
}

inline QTableWidgetItem* cabecalhoTrack(const QString& nome, const QString& tipo)
{
    auto* item = new QTableWidgetItem(nome);
    item->setData(PapeisCabecalhoTrack::Tipo, tipo);
    return item;
}

// Clipe MIDI válido com `notas` notas no canal dado.
inline QJsonObject clipeMidi(int notas, int canal = 1)
{
    QJsonArray lista;
    // Notes start 480 apart and last 240, so they never overlap. The pitch cycles through 36 to
    // 83: note 47 gets 83 and note 48 is back at 36. A count of zero leaves the list empty.
    for (int i = 0; i < notas; ++i)
        lista.append(QJsonObject{{"inicio", i * 480}, {"duracao", 240}, {"nota", 36 + i % 48}, {"velocidade", 100}});
    return QJsonObject{{"canal", canal}, {"compassos", 4}, {"notas", lista}};
}

// Set list de 4 colunas com todos os papéis de música, variando por linha.
inline void montarSetList(QTableWidget& tabela, int linhas)
{
    using namespace PapeisLinhaMusica;
    // The size comes before the items because setItem does not store an item outside the current
    // rows and columns.
    tabela.setColumnCount(TabelaProjeto::colunasMusicas);
    tabela.setRowCount(linhas);
    const QStringList titulos{"SET LIST", "COMP", "BPM", "TOM"};
    for (int c = 0; c < titulos.size(); ++c)
        tabela.setHorizontalHeaderItem(c, new QTableWidgetItem(titulos.at(c)));
    for (int r = 0; r < linhas; ++r) {
        auto* primeira = new QTableWidgetItem(QStringLiteral("Música %1").arg(r + 1));
        // The flags use the divisors 3, 2 and 5, so their combinations differ between rows: row 0
        // has all three on, row 1 none.
        primeira->setData(PularProxima, r % 3 == 0);
        primeira->setData(MetronomoLigado, r % 2 == 0);
        // Runs from -6 to 6: row 0 gives -6, row 6 gives 0 and row 13 starts again at -6.
        primeira->setData(SemitonsTranspose, r % 13 - 6);
        primeira->setData(CompassoInicial, 1 + r % 17);
        primeira->setData(MetronomoDobrado, r % 5 == 0);
        // Stays half a beat above the whole BPM shown in column 2, so the two can be told apart:
        // row 0 holds 60.5 and shows 60.
        primeira->setData(BpmOriginal, 60.0 + r % 120 + 0.5);
        // Rows 3, 7, 11 and so on get no background, which covers the case of a song without a
        // colour.
        if (r % 4 != 3)
            primeira->setBackground(QColor::fromHsl((r * 37) % 360, 160, 40 + (r * 53) % 180));
        tabela.setItem(r, 0, primeira);
        tabela.setItem(r, 1, new QTableWidgetItem(QStringLiteral("%1/4").arg(3 + r % 2)));
        tabela.setItem(r, 2, new QTableWidgetItem(QString::number(60 + r % 120)));
        tabela.setItem(r, 3, new QTableWidgetItem(r % 2 ? QStringLiteral("Am") : QStringLiteral("C")));
    }
}

// Colunas de um bloco de oito, a partir de `base`.
inline void montarBlocoTracks(QTableWidget& grid, int base, int linhas)
{
    using namespace PapeisCabecalhoTrack;
    // The base must be a multiple of eight: base 8 gives block 2 and the id "grupo-2", which keeps
    // each block's members tied to their own group.
    const QString bloco = QString::number(base / 8 + 1);
    const QString idGrupo = QStringLiteral("grupo-") + bloco;

    auto* audio = cabecalhoTrack(QStringLiteral("Baixo ") + bloco, QStringLiteral("audio"));
    audio->setData(PreservarFormantes, true);
    audio->setData(Transpor, false);
    audio->setData(Largura, 140);
    // O membro vem antes do seu grupo.
    audio->setData(GrupoPai, idGrupo);
    audio->setBackground(QColor(0x20, 0x40, 0x80));
    auto* grupo = cabecalhoTrack(QStringLiteral("Banda ") + bloco, QStringLiteral("grupo"));
    grupo->setData(IdGrupo, idGrupo);
    grupo->setData(Recolhido, true);
    grupo->setBackground(QColor(0xc0, 0xa0, 0x30));
    auto* membro = cabecalhoTrack(QStringLiteral("Voz ") + bloco, QStringLiteral("audio"));
    membro->setData(GrupoPai, idGrupo);
    auto* midi = cabecalhoTrack(QStringLiteral("Synth ") + bloco, QStringLiteral("midi"));
    auto* partitura = cabecalhoTrack(QStringLiteral("Cifra ") + bloco, QStringLiteral("partitura"));
    auto* cue = cabecalhoTrack(QStringLiteral("Guia ") + bloco, QStringLiteral("cue"));
    cue->setBackground(QColor(0x55, 0xd6, 0xa0));
    auto* video = cabecalhoTrack(QStringLiteral("Vídeo ") + bloco, QStringLiteral("video"));
    video->setData(ArquivoStandby, QStringLiteral("/midia/espera ") + bloco + QStringLiteral(".png"));
    video->setData(MuteStandby, true);
    video->setData(MuteTrack, true);
    auto* oculta = cabecalhoTrack(QStringLiteral("Click ") + bloco, QStringLiteral("audio"));
    // This order fixes the offsets used by the cell loop below, such as base + 3 for MIDI;
    // reordering it would put clips under the wrong track type.
    const QList<QTableWidgetItem*> cabecalhos{audio, grupo, membro, midi, partitura, cue, video, oculta};
    for (int k = 0; k < cabecalhos.size(); ++k)
        grid.setHorizontalHeaderItem(base + k, cabecalhos.at(k));
    // Hiding is a state of the view's column, not a role of the header item, so it has to be set
    // on the table itself.
    grid.setColumnHidden(base + 7, true);

    using namespace PapeisClipe;
    // The group column and the hidden one receive no items here, so on a new table item() returns
    // null for them.
    for (int r = 0; r < linhas; ++r) {
        const QString musica = QStringLiteral("/midia/m%1/").arg(r + 1);
        auto* clipe = new QTableWidgetItem(QStringLiteral("baixo.wav"));
        clipe->setData(Caminho, musica + QStringLiteral("baixo.wav"));
        // Row 1 gives -1, row 2 gives -2 and row 3 gives -601. Zero never occurs, since multiples
        // of 120 are also multiples of 3.
        clipe->setData(VolumeClipe, r % 3 == 0 ? -601 : -(r % 120));
        // Goes from -50 to 100 in steps of 25, so negative, zero (row 2) and positive delays all
        // appear.
        clipe->setData(AtrasoMs, (r % 7) * 25 - 50);
        grid.setItem(r, base, clipe);
        // Caminho relativo: fica só como texto.
        if (r % 2 == 0)
            grid.setItem(r, base + 2, new QTableWidgetItem(QStringLiteral("stems/voz.wav")));
        auto* notas = new QTableWidgetItem;
        // Every fourth row, starting at row 0, has a clip with an empty note list; row 5 has one
        // note on channel 6.
        notas->setData(DadosMidi, clipeMidi(r % 4, 1 + r % 16));
        grid.setItem(r, base + 3, notas);
        auto* pdf = new QTableWidgetItem(QStringLiteral("cifra.pdf"));
        pdf->setData(Caminho, musica + QStringLiteral("cifra.pdf"));
        // Remainder 1 is replaced by 0, so the mode passed is 0 or 2 to 7, never 1.
        gravarModoRolagem(pdf, r % 8 == 1 ? 0 : r % 8);
        grid.setItem(r, base + 4, pdf);
        auto* guia = new QTableWidgetItem;
        guia->setData(TextoCue, QStringLiteral("1 Intro\n5  Verso\n13 Refrao"));
        grid.setItem(r, base + 5, guia);
        auto* clipeVideo = new QTableWidgetItem(QStringLiteral("clipe.mp4"));
        clipeVideo->setData(Caminho, musica + QStringLiteral("clipe.mp4"));
        grid.setItem(r, base + 6, clipeVideo);
    }
}

// Grid de tracks com `blocos` blocos de oito colunas.
inline void montarGrid(QTableWidget& grid, int linhas, int blocos)
{
    grid.setRowCount(linhas);
    grid.setColumnCount(blocos * 8);
    for (int b = 0; b < blocos; ++b)
        montarBlocoTracks(grid, b * 8, linhas);
}

// Invalid text, or a root that is not an object, yields an empty object, the same result as "{}".
inline QJsonObject objetoJson(const QByteArray& texto)
{
    return QJsonDocument::fromJson(texto).object();
}

} // namespace FixturesTabela
