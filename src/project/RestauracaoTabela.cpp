/*
 * Fills the set list or the track grid from its JSON object. The whole object is checked before
 * the widget is touched, so a rejected file leaves the table as it was. After that the order
 * matters: sizes first, then section order, header items, header roles, cells and finally column
 * colours, since each step reads what earlier ones put in place. Signals and repainting are held
 * back during the refill, and the previous states are put back at the end.
 */
#include "project/RestauracaoTabela.h"

#include "midi/ClipeMidi.h"
#include "panels/model/EscalaVolume.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/model/TipoTrack.h"
#include "platform/CaminhoArmazenado.h"
#include "project/TabelaProjeto.h"
#include "project/ValidacaoTabela.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

using namespace TabelaProjeto;

// O que o preenchimento usa, lido uma vez do objeto já verificado.
struct Conteudo {
    // The table's object name sets these two flags. A table with neither name follows the track
    // rules for checks and headers, but gets no clip roles or column colours.
    bool musicas = false;
    bool tracks = false;
    int linhas = 0;
    // Column count of the file, which for an old set list is 3 although the widget gets 4.
    int colunas = 0;
    QStringList cabecalhos;
    QJsonArray dados;
};

// Fills conteudo while checking, so its content counts only when the result is true.
bool verificar(const QTableWidget* tabela, const QJsonObject& json, Conteudo& conteudo)
{
    conteudo.musicas = tabela->objectName() == nomeMusicas;
    conteudo.tracks = tabela->objectName() == nomeTracks;
    const bool musicas = conteudo.musicas;

    const QJsonValue linhas = json.value(Chave::linhas);
    const QJsonValue colunas = json.value(Chave::colunas);
    if (!linhas.isDouble() || !colunas.isDouble())
        return false;
    if ((!musicas && !json.value(Chave::cabecalhos).isArray()) || !json.value(Chave::dados).isArray())
        return false;
    // toInt gives -1 for a number that isn't whole, so 2.5 rows is refused along with negative
    // counts.
    conteudo.linhas = linhas.toInt(-1);
    conteudo.colunas = colunas.toInt(-1);
    if (conteudo.linhas < 0 || conteudo.linhas > linhasMaximo || conteudo.colunas < 0
        || conteudo.colunas > colunasMaximo)
        return false;
    if (!musicas && !(validarPreservarFormantes(json) && validarGruposTracks(json)))
        return false;

    // Os títulos do set list são fixos: o "cabecalhos" do arquivo não é usado.
    const QJsonArray cabecalhos = musicas ? QJsonArray{QStringLiteral("SET LIST"), QStringLiteral("COMP"),
                                                       QStringLiteral("BPM"), QStringLiteral("TOM")}
                                          : json.value(Chave::cabecalhos).toArray();
    // A set list may have the old or the current number of columns; a track grid needs exactly one
    // title per column.
    if (musicas ? (conteudo.colunas != colunasMusicasAntigo && conteudo.colunas != colunasMusicas)
                : cabecalhos.size() != conteudo.colunas)
        return false;
    conteudo.dados = json.value(Chave::dados).toArray();
    if (conteudo.dados.size() != conteudo.linhas)
        return false;
    for (const QJsonValue& cabecalho : cabecalhos) {
        if (!cabecalho.isString())
            return false;
        // For the set list this holds all four titles even when the file has three columns; the
        // header loop uses only the first conteudo.colunas of them.
        conteudo.cabecalhos.append(cabecalho.toString());
    }
    // Row checks receive the track types, because what a cell may hold can depend on its column.
    const QJsonArray tipos = json.value(Chave::tipos).toArray();
    for (const QJsonValue& linha : std::as_const(conteudo.dados))
        if (!validarLinhaTabela(linha, conteudo.colunas, musicas, tipos))
            return false;
    return true;
}

// Texto branco sobre fundo escuro (luminosidade abaixo de 100), preto nos claros.
void pintar(QTableWidgetItem* item, const QColor& cor)
{
    item->setBackground(cor);
    // For example, (0, 0, 180) has a lightness of about 90 and gets white text.
    item->setForeground(cor.lightness() < 100 ? QColor(Qt::white) : QColor(Qt::black));
}

QColor corDaEntrada(const QJsonArray& cores, int indice)
{
    // A missing entry gives an invalid colour, which the callers test for before painting.
    if (indice >= cores.size())
        return {};
    return QColor::fromString(cores.at(indice).toString());
}

// The header items must already exist; restaurarTabelas creates them just before this call.
void preencherCabecalhosTracks(QTableWidget* tabela, const QJsonObject& json, int colunas)
{
    using namespace PapeisCabecalhoTrack;
    const QJsonArray transpor = json.value(Chave::transpor).toArray();
    const QJsonArray tipos = json.value(Chave::tipos).toArray();
    const QJsonArray larguras = json.value(Chave::larguras).toArray();
    const QJsonArray standby = json.value(Chave::standbyVideo).toArray();
    const QJsonArray grupos = json.value(Chave::grupos).toArray();
    const QJsonArray formantes = json.value(Chave::preservarFormantes).toArray();

    // Fora da lista, at() dá indefinido e vale o padrão de cada papel.
    for (int i = 0; i < colunas; ++i) {
        QTableWidgetItem* cabecalho = tabela->horizontalHeaderItem(i);
        cabecalho->setData(Transpor, transpor.at(i).toBool(true));
        const QString tipo = tipos.at(i).toString(textoTipoTrack(TipoTrack::Audio));
        cabecalho->setData(Tipo, tipo);

        // A missing width takes the default, and a smaller one is raised to the minimum. The value
        // goes both into the role and onto the visible column.
        const int largura = std::max(larguras.at(i).toInt(larguraOcultaPadrao), larguraMinimaGuardada);
        cabecalho->setData(Largura, largura);
        tabela->setColumnWidth(i, largura);

        const QJsonObject espera = standby.at(i).toObject();
        // Only video tracks keep standby data. Other tracks get empty text and false, whatever the
        // file lists for them.
        const bool video = tipo == QLatin1String("video");
        cabecalho->setData(ArquivoStandby, video ? espera.value(Chave::arquivo).toString() : QString());
        cabecalho->setData(MuteStandby, video && espera.value(Chave::mute).toBool(false));
        cabecalho->setData(MuteTrack, video && espera.value(Chave::muteTrack).toBool(false));

        const QJsonObject grupo = grupos.at(i).toObject();
        cabecalho->setData(IdGrupo, grupo.value(Chave::id).toString());
        cabecalho->setData(GrupoPai, grupo.value(Chave::pai).toString());
        cabecalho->setData(Recolhido, grupo.value(Chave::recolhido).toBool(false));

        // ehTrackAudio looks at the header item, so this comes after its type role has been
        // written above.
        cabecalho->setData(PreservarFormantes, ehTrackAudio(cabecalho) && formantes.at(i).toBool(false));
    }
}

// Valores da música no item da coluna 0; n é o "colunas" do arquivo (3 ou 4).
void gravarValoresMusica(QTableWidgetItem* item, const QJsonArray& linha, int r, int n, const QJsonObject& json)
{
    using namespace PapeisLinhaMusica;
    // A row covered by this list takes its value from there, and the BPM text is not consulted
    // even if that entry isn't a number.
    const QJsonValue bpms = json.value(Chave::bpmsOriginais);
    double bpm = 0.0;
    if (r < bpms.toArray().size()) {
        bpm = bpms.toArray().at(r).toDouble(0.0);
    } else if (linha.size() >= 3) {
        // Arquivos sem "bpmsOriginais": o texto da coluna BPM, com vírgula decimal.
        bool ok = false;
        // "120,5" is read as 120.5; text that isn't a number gives 0.
        bpm = linha.at(2).toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            bpm = 0.0;
    }
    // The isfinite test is needed because NaN fails both comparisons and would slip through as a
    // tempo.
    if (!std::isfinite(bpm) || bpm < 0.0 || bpm > bpmMaximo)
        bpm = 0.0;
    item->setData(BpmOriginal, bpm);

    // Linhas sem os valores da música: at() fora da linha dá indefinido, e vale o padrão.
    // O "pularProxima" antigo só conta quando a linha não traz o seu.
    const bool pular = n < linha.size() ? linha.at(n).toBool(false)
                                        : json.value(Chave::pularProxima).toArray().at(r).toBool(false);
    // The song values follow the cells in the same array, starting at index n. In a three-column
    // file the skip flag is at 3, the metronome at 4, the transpose at 5, the first bar at 6 and
    // the doubled metronome at 7; with four columns each moves up by one.
    item->setData(PularProxima, pular);
    item->setData(MetronomoLigado, linha.at(n + 1).toBool(false));
    // A transpose outside the limits is moved to the nearest limit, not dropped.
    item->setData(SemitonsTranspose, std::clamp(linha.at(n + 2).toInt(0), semitonsMinimo, semitonsMaximo));
    item->setData(CompassoInicial, linha.at(n + 3).toInt(1));
    item->setData(MetronomoDobrado, linha.at(n + 4).toBool(false));
}

// Papéis de clipe que todo item do grid recebe, qualquer que seja o tipo da coluna.
void gravarPapeisClipe(QTableWidgetItem* item, const QJsonObject& objeto)
{
    using namespace PapeisClipe;
    // ×10 com as metades para longe do zero, limitado a -601..60.
    item->setData(VolumeClipe, EscalaVolume::deDecibeis(objeto.value(Chave::volumeDb).toDouble(0.0)));
    // A cell saved as plain text arrives here with an empty object, so it receives the defaults:
    // no delay and no automatic scrolling.
    item->setData(AtrasoMs, objeto.value(Chave::atrasoMs).toInt(0));
    item->setData(RolagemAutomatica, objeto.value(Chave::rolagemAutomatica).toBool(false));
    if (objeto.contains(Chave::modoRolagemPartitura))
        item->setData(ModoRolagem, objeto.value(Chave::modoRolagemPartitura).toInt(0));
}

// The column type is tested before the path, so a cue whose text looks like an absolute path
// remains a cue. A MIDI column without a MIDI object falls through to the path and text cases.
void gravarConteudoCelula(QTableWidgetItem* item, const QJsonObject& objeto, const QString& texto, bool tracks,
                          TipoTrack tipo)
{
    if (tracks && tipo == TipoTrack::Midi && objeto.value(Chave::midi).isObject()) {
        // Guardado como veio: a verificação já o aceitou.
        const QJsonObject clipe = objeto.value(Chave::midi).toObject();
        item->setData(PapeisClipe::DadosMidi, clipe);
        item->setText(textoCelulaClipeMidi(clipe));
        item->setToolTip(dicaClipeMidiRestaurado(clipe));
    } else if (tracks && tipo == TipoTrack::Cue) {
        // The role keeps the full text, line breaks included, while the cell shows it on one line:
        // "Verse", a line break and "two" appear as "Verse two".
        item->setData(PapeisClipe::TextoCue, texto);
        item->setText(texto.simplified());
        item->setToolTip(texto);
    } else if (tracks && caminhoArmazenadoAbsoluto(texto)) {
        // The full path lives in the role and the cell shows just the file name, so
        // "D:/Show/a.wav" reads "a.wav".
        item->setData(PapeisClipe::Caminho, texto);
        item->setText(nomeArquivoArmazenado(texto));
    } else {
        // Um caminho relativo fica só como texto, sem papel de caminho.
        item->setText(texto);
    }
}

void preencherCelulas(QTableWidget* tabela, const QJsonObject& json, const Conteudo& conteudo)
{
    const QJsonArray cores = json.value(Chave::cores).toArray();
    QList<TipoTrack> tipos;
    // Types are read once from the header items, which must therefore carry their roles by now.
    // The list has one entry per file column, so tipos.at(j) is also valid for the set list.
    for (int j = 0; j < conteudo.colunas; ++j)
        tipos.append(tipoTrack(tabela->horizontalHeaderItem(j)));

    if (conteudo.musicas && conteudo.linhas > 0)
        tabela->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    for (int r = 0; r < conteudo.linhas; ++r) {
        const QJsonArray linha = conteudo.dados.at(r).toArray();
        // In the set list a colour belongs to a row and is applied here; in the track grid it
        // belongs to a column and is left to pintarColunasTracks.
        const QColor corLinha = conteudo.musicas ? corDaEntrada(cores, r) : QColor();
        for (int j = 0; j < conteudo.colunas; ++j) {
            const QJsonValue valor = linha.at(j);
            const QJsonObject objeto = valor.toObject();
            // A cell is either a plain string or an object. In an object, cue columns take the
            // text from Chave::cue and the others from Chave::arquivo.
            QString texto;
            if (valor.isObject())
                texto = objeto.value(conteudo.tracks && tipos.at(j) == TipoTrack::Cue ? Chave::cue : Chave::arquivo)
                            .toString();
            else
                texto = valor.toString();

            // The item is completed before it enters the table, which owns it from setItem
            // onwards.
            auto* item = new QTableWidgetItem;
            if (conteudo.tracks)
                gravarPapeisClipe(item, objeto);
            // Only the first column carries the song's values, read from the part of the row
            // beyond its cells.
            if (conteudo.musicas && j == 0)
                gravarValoresMusica(item, linha, r, conteudo.colunas, json);
            gravarConteudoCelula(item, objeto, texto, conteudo.tracks, tipos.at(j));

            if (conteudo.musicas)
                item->setTextAlignment(j == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            else
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            if (corLinha.isValid())
                pintar(item, corLinha);
            tabela->setItem(r, j, item);
        }
    }
}

// Cor de cada coluna no cabeçalho e nas células com conteúdo; células vazias
// ficam sem cor.
void pintarColunasTracks(QTableWidget* tabela, const QJsonArray& cores, int colunas)
{
    // Stops at the shorter of the two, so columns without a colour entry keep their look.
    for (int i = 0; i < colunas && i < cores.size(); ++i) {
        const QColor cor = corDaEntrada(cores, i);
        if (!cor.isValid())
            continue;
        pintar(tabela->horizontalHeaderItem(i), cor);
        for (int r = 0; r < tabela->rowCount(); ++r) {
            QTableWidgetItem* celula = tabela->item(r, i);
            if (celula
                && (!PapeisClipe::lerCaminho(celula).trimmed().isEmpty() || !celula->text().trimmed().isEmpty()))
                pintar(celula, cor);
        }
    }
}

} // namespace

// Position i of ordem names the logical section to be shown at visual place i. Anything other than
// a full permutation, such as a wrong length, a repeat or an index out of range, brings back the
// logical order instead.
void restaurarOrdemCabecalho(QHeaderView* cabecalho, const QJsonArray& ordem)
{
    if (!cabecalho)
        return;
    const int secoes = cabecalho->count();
    bool valida = ordem.size() == secoes;
    QList<int> alvo;
    alvo.reserve(secoes);
    QSet<int> vistos;
    for (int i = 0; valida && i < secoes; ++i) {
        const QJsonValue entrada = ordem.at(i);
        const int k = entrada.toInt(-1);
        // Sizes are equal and repeats are refused, so passing every entry proves that each section
        // appears once.
        valida = entrada.isDouble() && k >= 0 && k < secoes && !vistos.contains(k);
        vistos.insert(k);
        alvo.append(k);
    }

    // The earlier state is remembered because restaurarTabelas calls this with the header already
    // blocked, and it must stay blocked afterwards.
    const bool bloqueado = cabecalho->blockSignals(true);
    for (int i = 0; i < secoes; ++i) {
        const int k = valida ? alvo.at(i) : i;
        // Places are settled from left to right, and moving a section to i shifts only those from
        // i on. For the order 2, 0, 1, moving section 2 to the front already puts 0 and 1 in
        // place, so one move is enough.
        const int visual = cabecalho->visualIndex(k);
        if (visual != i)
            cabecalho->moveSection(visual, i);
    }
    cabecalho->blockSignals(bloqueado);
}

// Returns false, with the table unchanged, for a null table or an object that fails the checks.
bool restaurarTabelas(QTableWidget* tabela, const QJsonObject& tabelaJson)
{
    if (!tabela)
        return false;
    Conteudo conteudo;
    if (!verificar(tabela, tabelaJson, conteudo))
        return false;

    // Each previous state is saved so that a caller that had already blocked something finds it
    // still blocked on return.
    const bool atualizacoes = tabela->updatesEnabled();
    tabela->setUpdatesEnabled(false);
    QItemSelectionModel* selecao = tabela->selectionModel();
    QHeaderView* horizontal = tabela->horizontalHeader();
    QHeaderView* vertical = tabela->verticalHeader();
    const bool tabelaBloqueada = tabela->blockSignals(true);
    const bool selecaoBloqueada = selecao && selecao->blockSignals(true);
    const bool horizontalBloqueado = horizontal->blockSignals(true);
    const bool verticalBloqueado = vertical->blockSignals(true);

    // The editor is closed while its item still exists, since the rows are removed just below.
    if (QTableWidgetItem* atual = tabela->currentItem())
        tabela->closePersistentEditor(atual);
    tabela->setCurrentItem(nullptr);
    tabela->clearSelection();
    // Going through zero rows deletes the old cells, so none of their roles can remain under the
    // new content.
    tabela->setRowCount(0);

    // Both counts are set before the orders are restored, because restaurarOrdemCabecalho compares
    // the list's length with the header's count.
    tabela->setColumnCount(conteudo.musicas ? colunasMusicas : conteudo.colunas);
    tabela->setRowCount(conteudo.linhas);
    if (conteudo.musicas) {
        // Um set list antigo de 3 colunas também ganha a coluna "TOM".
        tabela->setHorizontalHeaderItem(colunasMusicas - 1, new QTableWidgetItem(QStringLiteral("TOM")));
        // Set for every set list; with a three-column file the cell loop stops before this column,
        // so it has a title but no items.
        tabela->setColumnWidth(colunasMusicas - 1, larguraColunaTom);
    }

    // Sem vetor de ordem (o que a escrita grava) as duas ordens voltam à lógica,
    // desfazendo movimentos deixados pelo conteúdo anterior.
    restaurarOrdemCabecalho(horizontal, tabelaJson.value(Chave::ordemColunas).toArray());
    restaurarOrdemCabecalho(vertical, tabelaJson.value(Chave::ordemLinhas).toArray());

    // New header items also discard the roles left by the previous project; the two fill steps
    // below read and write these items.
    for (int i = 0; i < conteudo.colunas; ++i)
        tabela->setHorizontalHeaderItem(i, new QTableWidgetItem(conteudo.cabecalhos.at(i)));
    if (!conteudo.musicas)
        preencherCabecalhosTracks(tabela, tabelaJson, conteudo.colunas);

    preencherCelulas(tabela, tabelaJson, conteudo);
    // Runs after the cells are filled, because only cells with content are painted.
    if (conteudo.tracks)
        pintarColunasTracks(tabela, tabelaJson.value(Chave::cores).toArray(), conteudo.colunas);

    tabela->setUpdatesEnabled(atualizacoes);
    // Signals blocked during the refill are not sent later. Whatever follows the table has to be
    // synchronized separately, as restaurarMixerDoProjeto does for the mixer.
    tabela->viewport()->update();
    vertical->blockSignals(verticalBloqueado);
    horizontal->blockSignals(horizontalBloqueado);
    if (selecao)
        selecao->blockSignals(selecaoBloqueada);
    tabela->blockSignals(tabelaBloqueada);
    return true;
}
