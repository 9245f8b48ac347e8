/*
 * Reads a music package and adds it to the open project as one new row in the set list and the
 * track grid. The package is read and checked first, then its columns are matched to the project's
 * tracks, and the user decides about tracks that have no match. Next the media paths are settled,
 * by searching for missing files or by unpacking the included ones, and this yields a map from old
 * path to new path. inserirMusica runs last and has no failure exit, so a cancel or error before
 * it leaves both tables unchanged. Both tables must have the same number of rows, because the new
 * song uses one logical row index in both.
 */
#include "project/ImportacaoMusica.h"

#include "panels/explorer/Explorer.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"
#include "platform/RenomearSemSubstituir.h"
#include "project/CopiaEmBlocos.h"
#include "project/EscritaTabela.h"
#include "project/PacoteMusica.h"
#include "project/ReligacaoArquivos.h"
#include "project/SanitizacaoNome.h"
#include "project/TabelaProjeto.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

namespace {

using NovasTracks = PerguntasImportacao::NovasTracks;
// "origem" (ou caminho ausente) → onde o arquivo está agora.
using MapaCaminhos = QHash<QString, QString>;

// Offered after the base folders, so desempacotar recognizes it by an index equal to the number of
// base folders.
const QString escolherOutra = QStringLiteral("Escolher outra pasta...");

NovasTracks perguntarNovasTracks(QWidget* janela, int novas)
{
    QMessageBox caixa(janela);
    caixa.setWindowTitle(QStringLiteral("Tracks da música importada"));
    caixa.setText(QStringLiteral("A música possui %1 track(s) que não existem neste projeto.").arg(novas));
    caixa.setInformativeText(QStringLiteral(
        "Não criar novas Tracks importa somente os clipes das tracks compatíveis já existentes. Criar no final "
        "adiciona as tracks que faltam à direita das atuais."));
    QAbstractButton* naoCriar = caixa.addButton(QStringLiteral("Não criar novas Tracks"), QMessageBox::AcceptRole);
    QAbstractButton* criar = caixa.addButton(QStringLiteral("Criar no final"), QMessageBox::AcceptRole);
    caixa.addButton(QMessageBox::Cancel);
    caixa.exec();
    // Anything other than the two action buttons, including closing the box, ends up as Cancelar.
    if (caixa.clickedButton() == criar)
        return NovasTracks::Criar;
    if (caixa.clickedButton() == naoCriar)
        return NovasTracks::NaoCriar;
    return NovasTracks::Cancelar;
}

int perguntarDestino(QWidget* janela, const QStringList& opcoes)
{
    bool ok = false;
    const QString escolhida =
        QInputDialog::getItem(janela, QStringLiteral("Importar música completa"),
                              QStringLiteral("Em qual pasta do projeto deseja colocar os arquivos?"), opcoes, 0,
                              false, &ok);
    // The list is not editable, so an accepted text is one of opcoes and indexOf finds it.
    // Cancelling gives -1.
    return ok ? int(opcoes.indexOf(escolhida)) : -1;
}

// Cancelling the dialog returns an empty string, which desempacotar takes as giving up the import.
QString perguntarPasta(QWidget* janela, const QString& inicio)
{
    return QFileDialog::getExistingDirectory(janela, QStringLiteral("Pasta para os arquivos da música"), inicio,
                                             QFileDialog::ShowDirsOnly);
}

// Only informs: pastaMusica already carries the number that made it unique, and there is no choice
// to return.
void avisarPastaExistente(QWidget* janela, const QString& pastaMusica)
{
    QMessageBox::information(janela, QStringLiteral("Pasta já existente"),
                             QStringLiteral("Já existe uma pasta com o nome da música. Os arquivos serão "
                                            "importados em:\n")
                                 + QDir::toNativeSeparators(pastaMusica));
}

// Fills in the standard dialog for each callback the caller left empty, so the import can call
// these four without testing them. Callbacks that were supplied are kept.
PerguntasImportacao completar(PerguntasImportacao perguntas)
{
    if (!perguntas.novasTracks)
        perguntas.novasTracks = perguntarNovasTracks;
    if (!perguntas.escolherDestino)
        perguntas.escolherDestino = perguntarDestino;
    if (!perguntas.escolherPasta)
        perguntas.escolherPasta = perguntarPasta;
    if (!perguntas.avisarPastaExistente)
        perguntas.avisarPastaExistente = avisarPastaExistente;
    return perguntas;
}

bool colunaComArquivos(const QTableWidgetItem* cabecalho)
{
    return !ehTrackCue(cabecalho) && !ehTrackMidi(cabecalho);
}

// Nome ocupado: também por um link quebrado, que o QFileInfo dá como inexistente.
bool ocupado(const QString& caminho)
{
    const QFileInfo info(caminho);
    return info.exists() || info.isSymLink();
}

// Picks the topmost logical row of the selection, since the indexes come in no guaranteed order:
// rows 5, 3, 4 give 3. The persistent index follows the row if others are inserted or removed and
// turns invalid if the row itself goes. It is also invalid when nothing is selected, and
// inserirMusica then appends at the end.
QPersistentModelIndex linhaSelecionada(const QTableWidget* tabelaMusicas)
{
    const QModelIndexList selecionados = tabelaMusicas->selectionModel()->selectedIndexes();
    if (selecionados.isEmpty())
        return {};
    int linha = selecionados.first().row();
    for (const QModelIndex& indice : selecionados)
        linha = std::min(linha, indice.row());
    return QPersistentModelIndex(tabelaMusicas->model()->index(linha, 0));
}

// Pacote só de dados: os caminhos que não existem aqui são procurados pelo nome
// nas pastas-base e na pasta do projeto. Falso só quando o usuário cancelou.
bool religarAusentes(const PacoteMusicaLido& pacote, const Explorer* explorer, const QString& pastaProjeto,
                     QWidget* janela, MapaCaminhos& caminhos)
{
    const QTableWidget* tracks = pacote.tracks.get();
    QStringList ausentes;
    QSet<QString> procurados;
    for (int c = 0; c < tracks->columnCount(); ++c) {
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(c);
        if (!colunaComArquivos(cabecalho))
            continue;
        for (const QString& caminho :
             {PapeisClipe::lerCaminho(tracks->item(0, c)), PapeisCabecalhoTrack::lerArquivoStandby(cabecalho)}) {
            // Paths that already work here need no search, and a path used by several clips is
            // looked up once.
            if (caminho.isEmpty() || QFileInfo(caminho).isFile() || ausentes.contains(caminho))
                continue;
            ausentes.append(caminho);
            // The index is keyed by chaveNomeArquivo, so the lookup further down must build its
            // key with the same function.
            procurados.insert(chaveNomeArquivo(caminho));
        }
    }

    // Indicador ocupado; o tempo mínimo padrão só o mostra numa busca longa.
    QProgressDialog progresso(QStringLiteral("Procurando arquivos nas pastas do projeto..."),
                              QStringLiteral("Cancelar"), 0, 0, janela);
    progresso.setWindowModality(Qt::WindowModal);
    QStringList pastas = explorer->pastasBase();
    // The project folder joins the search only if it exists and is not already listed, which
    // avoids scanning it twice.
    if (!pastaProjeto.isEmpty() && QFileInfo(pastaProjeto).isDir() && !pastas.contains(pastaProjeto))
        pastas.append(pastaProjeto);
    if (ausentes.isEmpty())
        return true;

    IndiceBuscaArquivos indice;
    // The callback asks whether to continue. Pressing Cancel makes it return false, and the import
    // ends without an error text.
    if (!indexarPastas(pastas, procurados, indice, [&progresso] { return !progresso.wasCanceled(); }))
        return false;
    for (const QString& ausente : std::as_const(ausentes)) {
        const QString achado = escolherCandidato(ausente, indice.value(chaveNomeArquivo(ausente)));
        // A file with no candidate stays out of the map. Its clip is still imported, with the path
        // from the package.
        if (!achado.isEmpty())
            caminhos.insert(ausente, achado);
    }
    return true;
}

// Pacote completo: os arquivos vão para uma pasta temporária dentro da pasta-base
// escolhida, que só no fim ganha o nome da música. Falso com `erro` vazio quando o
// usuário cancelou.
bool desempacotar(const PacoteMusicaLido& pacote, QFile& arquivo, Explorer* explorer, const QString& pastaProjeto,
                  QWidget* janela, const PerguntasImportacao& perguntas, MapaCaminhos& caminhos, QString* erro)
{
    const QStringList pastasBase = explorer->pastasBase();
    // With two base folders, 0 and 1 select them, 2 means another folder, and -1 or 3 is treated
    // as a cancel.
    const int escolha = perguntas.escolherDestino(janela, pastasBase + QStringList{escolherOutra});
    if (escolha < 0 || escolha > pastasBase.size())
        return false;
    QString base;
    if (escolha == pastasBase.size()) {
        base = perguntas.escolherPasta(janela, pastaProjeto);
        if (base.isEmpty())
            return false;
    } else {
        base = pastasBase.at(escolha);
    }
    // A registered base folder may have been removed or unmounted since it was added.
    if (!QFileInfo(base).isDir()) {
        *erro = QStringLiteral("A pasta escolhida não está disponível.");
        return false;
    }

    const QDir pastaBase(base);
    const QTableWidgetItem* nomeMusica = pacote.musicas->item(0, 0);
    const QString nome = nomePastaMusica(nomeMusica ? nomeMusica->text() : QString());
    QString pastaMusica = pastaBase.filePath(nome);
    bool existia = false;
    // Tries the plain name, then "(2)", "(3)" and so on until one is free. An existing folder is
    // never merged into.
    for (int n = 2; ocupado(pastaMusica); ++n) {
        pastaMusica = pastaBase.filePath(nome + QStringLiteral(" (%1)").arg(n));
        existia = true;
    }
    if (existia)
        perguntas.avisarPastaExistente(janela, pastaMusica);

    // Apagada com o conteúdo em toda saída antes da troca de nome.
    QTemporaryDir temporaria(pastaBase.filePath(QStringLiteral(".corvandale-import-XXXXXX")));
    if (!temporaria.isValid()) {
        *erro = QStringLiteral("Não foi possível criar a pasta de importação.");
        return false;
    }

    const int total = int(pacote.arquivos.size());
    QProgressDialog progresso(QStringLiteral("Importando arquivos..."), QStringLiteral("Cancelar"), 0, total, janela);
    progresso.setWindowModality(Qt::WindowModal);
    progresso.setMinimumDuration(0);
    // Files are written to the temporary folder, but the map must hold the paths they will have
    // after the rename.
    const QDir destinoFinal(pastaMusica);
    for (int i = 0; i < total; ++i) {
        const ArquivoPacote& entrada = pacote.arquivos.at(i);
        progresso.setValue(i);
        progresso.setLabelText(QStringLiteral("Importando: ") + entrada.nome);
        QFile destino(temporaria.filePath(entrada.nome));
        // NewOnly makes a second entry with the same name fail instead of overwriting the first.
        if (!destino.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *erro = destino.errorString();
            return false;
        }
        // The package is read in sequence from where lerPacoteMusica left it, so entries must be
        // taken in list order and each must consume exactly its own size.
        if (!copiarEmBlocos(&arquivo, &destino, entrada.tamanho, &progresso, erro))
            return false;
        // Brings buffered write errors, such as a full disk, to light now; closing in the
        // destructor would not report them.
        if (!destino.flush()) {
            *erro = destino.errorString();
            return false;
        }
        caminhos.insert(entrada.origem, destinoFinal.filePath(entrada.nome));
    }

    QString motivo;
    // The name was free when chosen, but something may have taken it during the copy. On failure
    // temporaria still deletes its files.
    if (!renomearSemSubstituir(temporaria.path(), pastaMusica, &motivo)) {
        *erro = QStringLiteral("Não foi possível finalizar a pasta da música. Nenhum dado foi importado.");
        return false;
    }
    // After the rename the old path no longer holds this import's files, so the destructor must
    // not try to remove it.
    temporaria.setAutoRemove(false);
    // On Unix, QTemporaryDir creates its folder accessible to the owner only, and the rename keeps
    // that mode. The files are already in place, so a failure here is only logged.
    if (!aplicarModoPastaComum(pastaMusica, &motivo))
        qWarning("Importação: pasta da música sem o modo comum: %s", qUtf8Printable(motivo));

    // A newly chosen folder is added to the explorer, while the current selection there is kept.
    if (!pastasBase.contains(base))
        explorer->definirPastasBase(pastasBase + QStringList{base}, explorer->pastaBaseSelecionada());
    return true;
}

// Durante a inserção: o grid marcado com "importandoMusica" (o painel de tracks
// não agenda o próprio ajuste), as duas tabelas sem pintura; tudo volta na saída,
// com a rolagem horizontal do grid.
class InsercaoEmAndamento {
public:
    // The previous values are captured in the initializer list, before the body changes them.
    InsercaoEmAndamento(QTableWidget* musicas, QTableWidget* tracks)
        : m_musicas(musicas)
        , m_tracks(tracks)
        , m_importando(tracks->property("importandoMusica"))
        , m_pinturaMusicas(musicas->updatesEnabled())
        , m_pinturaTracks(tracks->updatesEnabled())
        , m_rolagem(tracks->horizontalScrollBar()->value())
    {
        m_tracks->setProperty("importandoMusica", true);
        m_musicas->setUpdatesEnabled(false);
        m_tracks->setUpdatesEnabled(false);
    }
    // Puts back the saved values instead of forcing painting on, so a table that already had
    // updates disabled keeps them disabled. The scroll position is restored last, undoing any
    // sideways movement caused by changing the current cell.
    ~InsercaoEmAndamento()
    {
        m_tracks->setProperty("importandoMusica", m_importando);
        m_musicas->setUpdatesEnabled(m_pinturaMusicas);
        m_tracks->setUpdatesEnabled(m_pinturaTracks);
        m_tracks->horizontalScrollBar()->setValue(m_rolagem);
    }
    InsercaoEmAndamento(const InsercaoEmAndamento&) = delete;
    InsercaoEmAndamento& operator=(const InsercaoEmAndamento&) = delete;

private:
    // Neither table is owned; both must outlive this object.
    QTableWidget* m_musicas;
    QTableWidget* m_tracks;
    // An invalid value means the property did not exist, and writing it back removes the property
    // again.
    QVariant m_importando;
    bool m_pinturaMusicas;
    bool m_pinturaTracks;
    int m_rolagem;
};

// O estado do mixer de uma coluna criada: sem o id do canal de origem (os
// mapeamentos MIDI de lá não valem aqui) e com a rota de grupo trocada pelo grupo
// correspondente, ou "master" quando ele não veio.
QJsonObject mixerDaColunaCriada(const QJsonValue& doPacote, const QHash<QString, QString>& grupos)
{
    QJsonObject estado = doPacote.toObject();
    estado.remove(QLatin1String("midiId"));
    const QString rota = estado.value(QLatin1String("rotaAsio")).toString();
    const QLatin1StringView prefixo("grupo:");
    // With grupos mapping a to b, "grupo:a" becomes "grupo:b"; if a is not in the map, the route
    // becomes "master". Routes without the prefix stay as they are.
    if (rota.startsWith(prefixo)) {
        const QString grupo = rota.mid(prefixo.size());
        estado.insert(QLatin1String("rotaAsio"),
                      grupos.contains(grupo) ? prefixo + grupos.value(grupo) : QStringLiteral("master"));
    }
    return estado;
}

// Here mapa gives, for each package column, the project column or -1, and criar says whether the
// -1 columns are to be created. The row is appended logically and then moved on screen, so
// existing logical indexes stay valid. The result is the new logical row, not its position on
// screen.
int inserirMusica(const PacoteMusicaLido& pacote, const QList<int>& mapa, bool criar, const MapaCaminhos& caminhos,
                  const QPersistentModelIndex& lembrada, QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks,
                  PainelMixers* mixers)
{
    using namespace PapeisCabecalhoTrack;
    QTableWidget* tracks = pacote.tracks.get();
    const int novaLinha = tabelaMusicas->rowCount();
    int insercao = novaLinha;
    int altura = tabelaMusicas->verticalHeader()->defaultSectionSize();
    if (lembrada.isValid()) {
        // A selected row shown at position 2 puts the song at position 3. The visual index is
        // needed because rows may have been moved.
        insercao = tabelaMusicas->verticalHeader()->visualIndex(lembrada.row()) + 1;
        altura = tabelaMusicas->rowHeight(lembrada.row());
    }

    // Stays alive until the function returns, so the selection changes at the end are covered too.
    const InsercaoEmAndamento emAndamento(tabelaMusicas, tabelaTracks);
    const QString video = textoTipoTrack(TipoTrack::Video);
    const QString grupo = textoTipoTrack(TipoTrack::Grupo);
    for (int c = 0; c < tracks->columnCount(); ++c) {
        QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(c);
        const QString standby = lerArquivoStandby(cabecalho);
        // Must happen before the headers are cloned below. Matched tracks keep the project's own
        // header, so only created columns receive this path.
        if (tipoTrackCabecalho(cabecalho) == video && caminhos.contains(standby))
            cabecalho->setData(ArquivoStandby, caminhos.value(standby));
    }

    // Taken before the grid changes, so the settings of existing channels can be written back once
    // the new columns are in.
    QJsonArray mixer = mixers ? mixers->gravarConfiguracao() : QJsonArray();
    const QJsonArray mixerPacote = pacote.descricao.value(PacoteMusica::Chave::mixer).toArray();

    // Completed before any column is created, because a track may come before its group in the
    // package. A matched group translates to the project's id, and a created one gets a fresh id,
    // which avoids clashing with a group already here.
    QHash<QString, QString> grupos;
    for (int c = 0; c < tracks->columnCount(); ++c) {
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(c);
        if (tipoTrackCabecalho(cabecalho) != grupo)
            continue;
        if (mapa.at(c) >= 0)
            grupos.insert(lerIdGrupo(cabecalho), lerIdGrupo(tabelaTracks->horizontalHeaderItem(mapa.at(c))));
        else if (criar)
            grupos.insert(lerIdGrupo(cabecalho), QUuid::createUuid().toString(QUuid::WithoutBraces));
    }

    // Starts as the given match and gains the index of each created column. Entries still at -1
    // afterwards are left out of the import.
    QList<int> destinos = mapa;
    for (int c = 0; c < tracks->columnCount(); ++c) {
        if (destinos.at(c) >= 0 || !criar)
            continue;
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(c);
        const int nova = tabelaTracks->columnCount();
        tabelaTracks->insertColumn(nova);
        QTableWidgetItem* copia = cabecalho->clone();
        // An id missing from grupos gives an empty value, so no group id from the source project
        // is carried over.
        copia->setData(IdGrupo, grupos.value(lerIdGrupo(cabecalho)));
        copia->setData(GrupoPai, grupos.value(lerGrupoPai(cabecalho)));
        tabelaTracks->setHorizontalHeaderItem(nova, copia);
        // A missing or non-positive width reads as unusable and takes larguraOcultaPadrao; the
        // result is then raised to larguraMinima if it is smaller.
        const int largura = cabecalho->data(Largura).toInt();
        tabelaTracks->setColumnWidth(nova, std::max(largura >= 1 ? largura : larguraOcultaPadrao,
                                                    int(TabelaProjeto::larguraMinima)));
        // The array may be shorter than the table. With 4 entries and nova = 5, two empty objects
        // are added so that index 5 exists before it is assigned.
        while (mixer.size() <= nova)
            mixer.append(QJsonObject());
        // If the package has no entry for this column, at returns an undefined value, which
        // becomes an empty object.
        mixer[nova] = mixerDaColunaCriada(mixerPacote.at(c), grupos);
        destinos[c] = nova;
    }

    // Both rows land on the same logical index because the row counts were checked to be equal
    // beforehand.
    tabelaMusicas->insertRow(novaLinha);
    tabelaTracks->insertRow(novaLinha);
    tabelaMusicas->setRowHeight(novaLinha, altura);
    tabelaTracks->setRowHeight(novaLinha, altura);
    const QTableWidget* musicas = pacote.musicas.get();
    // Only the columns both set lists have are copied.
    for (int c = 0; c < std::min(musicas->columnCount(), tabelaMusicas->columnCount()); ++c)
        if (const QTableWidgetItem* celula = musicas->item(0, c))
            tabelaMusicas->setItem(novaLinha, c, celula->clone());
    // Every column gets an empty item first, including tracks the package does not fill. Setting a
    // clip later replaces the placeholder, and the table deletes it.
    for (int c = 0; c < tabelaTracks->columnCount(); ++c)
        tabelaTracks->setItem(novaLinha, c, new QTableWidgetItem);
    for (int c = 0; c < tracks->columnCount(); ++c) {
        const QTableWidgetItem* clipe = tracks->item(0, c);
        if (destinos.at(c) < 0 || !clipe)
            continue;
        QTableWidgetItem* copia = clipe->clone();
        const QString caminho = PapeisClipe::lerCaminho(copia);
        // Path, text and tooltip change together so the cell does not show the old file. Paths
        // missing from the map are left untouched.
        if (caminhos.contains(caminho)) {
            const QString novo = caminhos.value(caminho);
            copia->setData(PapeisClipe::Caminho, novo);
            copia->setText(QFileInfo(novo).fileName());
            copia->setToolTip(novo);
        }
        tabelaTracks->setItem(novaLinha, destinos.at(c), copia);
    }

    // O set list primeiro: quem espelha os movimentos dele no grid já deixa a
    // linha do grid no lugar.
    for (QTableWidget* tabela : {tabelaMusicas, tabelaTracks}) {
        QHeaderView* vertical = tabela->verticalHeader();
        // Moving a section changes only its position on screen; novaLinha still addresses the same
        // row afterwards.
        const int visual = vertical->visualIndex(novaLinha);
        if (visual != insercao)
            vertical->moveSection(visual, insercao);
    }

    if (mixers) {
        // The mixer has to take in the new columns first, so that the restored array has channels
        // to apply to.
        mixers->sincronizarComTabela(tabelaTracks);
        mixers->restaurarConfiguracao(mixer);
    }

    tabelaMusicas->setCurrentCell(novaLinha, 0);
    tabelaMusicas->selectRow(novaLinha);
    if (tabelaTracks->columnCount() > 0) {
        // Puts the grid's current cell on the first track that received the song, or on column 0
        // when no package track was placed.
        const auto primeira = std::find_if(destinos.cbegin(), destinos.cend(), [](int c) { return c >= 0; });
        tabelaTracks->setCurrentCell(novaLinha, primeira != destinos.cend() ? *primeira : 0);
    }
    tabelaMusicas->scrollToItem(tabelaMusicas->item(novaLinha, 0));
    return novaLinha;
}

} // namespace

// Goes through the package columns in order, giving each the first project column that is still
// free and of the same type. A column is used once at most: two package tracks with the same name
// and type against a single match give [0, -1].
QList<int> mapearColunasPacote(const QTableWidget* pacote, const QTableWidget* projeto)
{
    const QString video = textoTipoTrack(TipoTrack::Video);
    const QString partitura = textoTipoTrack(TipoTrack::Partitura);
    QList<int> mapa;
    QList<bool> tomada(projeto->columnCount(), false);
    for (int p = 0; p < pacote->columnCount(); ++p) {
        const QTableWidgetItem* deles = pacote->horizontalHeaderItem(p);
        const QString tipo = tipoTrackCabecalho(deles);
        const QString nome = deles ? deles->text() : QString();
        int alvo = -1;
        for (int c = 0; c < projeto->columnCount() && alvo < 0; ++c) {
            const QTableWidgetItem* nosso = projeto->horizontalHeaderItem(c);
            if (tomada.at(c) || !nosso || tipoTrackCabecalho(nosso) != tipo)
                continue;
            // Video and partitura tracks match by type alone; other types also need the same name.
            if (nosso->text() == nome || tipo == video || tipo == partitura)
                alvo = c;
        }
        if (alvo >= 0)
            tomada[alvo] = true;
        mapa.append(alvo);
    }
    return mapa;
}

// Returns the new logical row, or -1 if nothing was inserted. Cancelling the question about new
// tracks also gives -1, with erro left empty, so callers should read an empty text as a cancel
// rather than a failure.
int importarPacoteMusica(const QString& caminho, QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks,
                         PainelMixers* mixers, Explorer* explorer, const QString& pastaProjeto, QWidget* janela,
                         QString* erro, const PerguntasImportacao& perguntasDadas)
{
    QString erroLocal;
    if (!erro)
        erro = &erroLocal;
    erro->clear();
    if (!tabelaMusicas || !tabelaTracks || !explorer) {
        *erro = QStringLiteral("Não foi possível localizar as tabelas do projeto.");
        return -1;
    }
    const PerguntasImportacao perguntas = completar(perguntasDadas);

    // Só um arquivo comum: um FIFO ou um dispositivo travaria a leitura ou não teria fim.
    const QFileInfo info(caminho);
    if (info.exists() && !info.isFile()) {
        *erro = QStringLiteral("Este arquivo não é uma música Corvandale válida.");
        return -1;
    }
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        *erro = arquivo.errorString();
        return -1;
    }
    PacoteMusicaLido pacote;
    if (!lerPacoteMusica(arquivo, pacote, erro))
        return -1;
    // Rows are paired by index, so tables of different length would attach the song to the wrong
    // clips.
    if (tabelaMusicas->rowCount() != tabelaTracks->rowCount()) {
        *erro = QStringLiteral("O Set List e as tracks estão inconsistentes.");
        return -1;
    }
    // Lembrada antes de qualquer diálogo: o ponto de inserção sobrevive a eles.
    const QPersistentModelIndex lembrada = linhaSelecionada(tabelaMusicas);
    if (!conferirPacoteMusica(pacote, info.absolutePath(), erro))
        return -1;

    const QList<int> mapa = mapearColunasPacote(pacote.tracks.get(), tabelaTracks);
    const int novas = int(std::count(mapa.cbegin(), mapa.cend(), -1));
    bool criar = false;
    // The question appears only when some package track has no match; otherwise criar stays false
    // and no column is added.
    if (novas > 0) {
        const NovasTracks resposta = perguntas.novasTracks(janela, novas);
        if (resposta == NovasTracks::Cancelar)
            return -1;
        criar = resposta == NovasTracks::Criar;
    }
    // New tracks count towards the limit only if they will be created: with 10 columns and 3
    // unmatched, the total checked is 13 or 10.
    if (tabelaTracks->columnCount() + (criar ? novas : 0) > TabelaProjeto::colunasMaximo) {
        *erro = QStringLiteral("O projeto atingiria o limite de tracks.");
        return -1;
    }

    // Holds only paths that changed; inserirMusica leaves any other path as it came.
    MapaCaminhos caminhos;
    if (!pacote.completa) {
        if (!religarAusentes(pacote, explorer, pastaProjeto, janela, caminhos))
            return -1;
    } else if (!desempacotar(pacote, arquivo, explorer, pastaProjeto, janela, perguntas, caminhos, erro)) {
        return -1;
    }
    return inserirMusica(pacote, mapa, criar, caminhos, lembrada, tabelaMusicas, tabelaTracks, mixers);
}
