/*
 * Walks a table widget in visual order and writes it as JSON. The object name picks the variant,
 * then one list of logical column indexes is built and shared by the headers, the track settings
 * and the cells. Position p therefore means the same column in each column array and in each row.
 * Grid cells become values shaped by their column's type, other cells become plain text, and set
 * list rows carry song values after their cells.
 */
#include "project/EscritaTabela.h"

#include "midi/ClipeMidi.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/model/TipoTrack.h"
#include "project/TabelaProjeto.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QJsonArray>
#include <QTableWidget>

#include <algorithm>

namespace {

using namespace TabelaProjeto;

// Um pincel vazio é a ausência de fundo, não preto.
QColor corDoPapel(const QVariant& valor)
{
    // An unset role gives an invalid colour, which nomeCor then writes as an empty string.
    if (!valor.isValid())
        return {};
    if (valor.metaType() == QMetaType::fromType<QBrush>()) {
        const QBrush pincel = valor.value<QBrush>();
        return pincel.style() == Qt::NoBrush ? QColor() : pincel.color();
    }
    if (valor.metaType() == QMetaType::fromType<QColor>())
        return valor.value<QColor>();
    // Other stored types count when they convert, such as a colour name held as text; the rest
    // mean no colour.
    return valor.canConvert<QColor>() ? valor.value<QColor>() : QColor();
}

QString nomeCor(const QTableWidgetItem* item)
{
    if (!item)
        return {};
    const QColor cor = corDoPapel(item->data(Qt::BackgroundRole));
    // HexArgb keeps the transparency: opaque red is written as #ffff0000.
    return cor.isValid() ? cor.name(QColor::HexArgb) : QString();
}

void escreverColunasTracks(const QTableWidget* tabela, const QList<int>& ordemColunas, QJsonObject& json)
{
    using namespace PapeisCabecalhoTrack;
    QJsonArray tipos, larguras, transpor, formantes, grupos, standby;
    // The six arrays are parallel, so each column must append exactly one entry to each of them,
    // even where a setting does not apply to its type.
    for (int c : ordemColunas) {
        const QTableWidgetItem* cabecalho = tabela->horizontalHeaderItem(c);
        const TipoTrack tipo = tipoTrack(cabecalho);
        tipos.append(textoTipoTrack(tipo));
        // A width beyond either limit is written as that limit.
        larguras.append(std::clamp(lerLargura(tabela, c), larguraMinima, larguraMaxima));
        transpor.append(lerTranspor(cabecalho));
        // On a column that is not audio the flag is written false, even if the header still holds
        // true.
        formantes.append(tipo == TipoTrack::Audio && lerPreservarFormantes(cabecalho));
        grupos.append(QJsonObject{{Chave::id, lerIdGrupo(cabecalho)},
                                  {Chave::pai, lerGrupoPai(cabecalho)},
                                  {Chave::recolhido, lerRecolhido(cabecalho)}});
        // Columns that are not video get an empty path and false flags, whatever their header
        // holds, which keeps the positions aligned.
        const bool video = tipo == TipoTrack::Video;
        standby.append(QJsonObject{{Chave::arquivo, video ? lerArquivoStandby(cabecalho) : QString()},
                                   {Chave::mute, video && lerMuteStandby(cabecalho)},
                                   {Chave::muteTrack, video && lerMuteTrack(cabecalho)}});
    }
    json.insert(Chave::tipos, tipos);
    json.insert(Chave::larguras, larguras);
    json.insert(Chave::transpor, transpor);
    json.insert(Chave::preservarFormantes, formantes);
    json.insert(Chave::grupos, grupos);
    json.insert(Chave::standbyVideo, standby);
}

QJsonValue valorCelulaTrack(const QTableWidgetItem* celula, TipoTrack tipo)
{
    using namespace PapeisClipe;
    // A QTableWidget has no item for a cell that was never filled, so null is an ordinary case and
    // is written as empty text.
    if (!celula)
        return QString();
    // The role data comes first; the visible text is used only when the role is empty.
    QString texto = tipo == TipoTrack::Cue ? lerTextoCue(celula) : lerCaminho(celula);
    if (texto.isEmpty())
        texto = celula->text();

    switch (tipo) {
    // An existing MIDI cell becomes an object without looking at the text, while the cue, score
    // and audio cases write a plain empty string when there is no text.
    case TipoTrack::Midi:
        return QJsonObject{{Chave::midi, normalizarClipeMidi(celula->data(DadosMidi))}};
    case TipoTrack::Cue:
        if (texto.isEmpty())
            return texto;
        return QJsonObject{{Chave::cue, texto}};
    case TipoTrack::Partitura: {
        if (texto.isEmpty())
            return texto;
        // The automatic flag is derived from the mode, so the two cannot disagree: modoManual
        // gives false, any other mode true.
        const int modo = lerModoRolagem(celula);
        return QJsonObject{{Chave::arquivo, texto},
                           {Chave::volumeDb, 0},
                           {Chave::rolagemAutomatica, modo != modoManual},
                           {Chave::modoRolagemPartitura, modo}};
    }
    // Dividing by 10.0 keeps the fraction: -35 tenths is written as -3.5, where an integer
    // division would give -3.
    case TipoTrack::Audio:
        if (texto.isEmpty())
            return texto;
        // Décimos de decibel limitados: -60.1 (desligado) a 6.0 no arquivo.
        return QJsonObject{{Chave::arquivo, texto},
                           {Chave::volumeDb, lerVolumeClipe(celula) / 10.0},
                           {Chave::atrasoMs, lerAtrasoMs(celula)}};
    case TipoTrack::Video:
    case TipoTrack::Grupo:
        break;
    }
    return texto;
}

// O BPM de referência fora de 0..1000 é gravado 0, o mesmo que a restauração faria dele.
double bpmGravado(const QTableWidgetItem* primeira)
{
    // A value above the limit is not clamped: 1200 becomes 0, not 1000. NaN also becomes 0,
    // because its comparison is false.
    const double bpm = PapeisLinhaMusica::lerBpmOriginal(primeira);
    return bpm <= bpmMaximo ? bpm : 0.0;
}

// These values have no keys and are known only by position, so their order is part of the format.
// A set list with 3 columns gives rows of 3 + 5 = 8 entries.
void anexarValoresMusica(const QTableWidgetItem* primeira, QJsonArray& linha)
{
    using namespace PapeisLinhaMusica;
    linha.append(lerPularProxima(primeira));
    linha.append(lerMetronomoLigado(primeira));
    linha.append(lerSemitonsTranspose(primeira));
    linha.append(lerCompassoInicial(primeira));
    linha.append(lerMetronomoDobrado(primeira));
}

} // namespace

QString tipoTrackCabecalho(const QTableWidgetItem* cabecalho)
{
    const QString tipo = PapeisCabecalhoTrack::lerTipo(cabecalho);
    return tipo.isEmpty() ? textoTipoTrack(TipoTrack::Audio) : tipo;
}

QJsonObject tabelaParaJson(const QTableWidget* tabela)
{
    if (!tabela)
        return {};
    const bool musicas = tabela->objectName() == nomeMusicas;
    const bool tracks = tabela->objectName() == nomeTracks;
    const int linhas = tabela->rowCount();
    const int colunas = tabela->columnCount();

    QJsonObject json{{Chave::linhas, linhas}, {Chave::colunas, colunas}};

    QList<int> ordemColunas;
    ordemColunas.reserve(colunas);
    // Translates screen positions to logical indexes. If the third of three columns was dragged to
    // the front, the list is 2, 0, 1.
    for (int p = 0; p < colunas; ++p)
        ordemColunas.append(tabela->horizontalHeader()->logicalIndex(p));

    QList<TipoTrack> tiposColunas;
    QJsonArray coresColunas, cabecalhos;
    for (int c : ordemColunas) {
        const QTableWidgetItem* cabecalho = tabela->horizontalHeaderItem(c);
        // Stored by screen position, so it is later read with p and not with the logical index.
        tiposColunas.append(tipoTrack(cabecalho));
        coresColunas.append(nomeCor(cabecalho));
        cabecalhos.append(cabecalho ? cabecalho->text() : QString());
    }
    if (tracks)
        escreverColunasTracks(tabela, ordemColunas, json);
    if (!musicas)
        json.insert(Chave::cabecalhos, cabecalhos);

    QJsonArray dados, bpms, coresLinhas;
    const QHeaderView* vertical = tabela->verticalHeader();
    for (int q = 0; q < linhas; ++q) {
        // Both q and p are screen positions, while item expects logical indexes, so each is
        // translated first.
        const int r = vertical->logicalIndex(q);
        QJsonArray linha;
        for (int p = 0; p < colunas; ++p) {
            const QTableWidgetItem* celula = tabela->item(r, ordemColunas.at(p));
            if (tracks)
                linha.append(valorCelulaTrack(celula, tiposColunas.at(p)));
            else
                linha.append(celula ? celula->text() : QString());
        }
        if (musicas) {
            // Logical column 0 is used on purpose instead of ordemColunas: the song's values stay
            // on that item wherever the column is shown.
            const QTableWidgetItem* primeira = tabela->item(r, 0);
            bpms.append(bpmGravado(primeira));
            // Has to follow the cell loop, since the extra values come after the last column.
            anexarValoresMusica(primeira, linha);
            coresLinhas.append(nomeCor(primeira));
        }
        dados.append(linha);
    }

    // The same key holds one colour per row in the set list and one per column in the other
    // tables.
    if (musicas) {
        json.insert(Chave::cores, coresLinhas);
        json.insert(Chave::bpmsOriginais, bpms);
    } else {
        json.insert(Chave::cores, coresColunas);
    }
    json.insert(Chave::dados, dados);
    return json;
}
