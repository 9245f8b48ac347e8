/*
 * Packs one set list row into a single package file. The row's cells and clips are first copied
 * into detached one-row tables, and the later steps read those copies instead of the project's
 * tables. The copies become a JSON description, which is put through the import checks while
 * nothing has been written. The file then holds a marker, the description length, the description
 * and, for a complete export, the raw bytes of each listed media file. The list built by
 * listarArquivos fixes the order and size of those bytes, so gravarArquivos must follow it
 * exactly.
 */
#include "project/ExportacaoMusica.h"

#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"
#include "project/CopiaEmBlocos.h"
#include "project/EscritaTabela.h"
#include "project/PacoteMusica.h"
#include "project/SanitizacaoNome.h"
#include "project/TabelaProjeto.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSet>
#include <QTableWidget>

#include <memory>

namespace {

using namespace PacoteMusica;

// The table has no parent widget, so the unique_ptr is its sole owner and deletes it together with
// the cells placed in it.
std::unique_ptr<QTableWidget> tabelaDeUmaLinha(QLatin1StringView nome, int colunas)
{
    auto tabela = std::make_unique<QTableWidget>(1, colunas);
    tabela->setObjectName(nome);
    return tabela;
}

// A linha do set list: cópias das células, com todos os papéis da música.
std::unique_ptr<QTableWidget> copiarLinhaMusica(const QTableWidget* tabelaMusicas, int linha)
{
    // Columns keep their logical order here, unlike in copiarLinhaTracks, which follows the
    // screen.
    auto musicas = tabelaDeUmaLinha(TabelaProjeto::nomeMusicas, tabelaMusicas->columnCount());
    for (int c = 0; c < tabelaMusicas->columnCount(); ++c)
        if (const QTableWidgetItem* celula = tabelaMusicas->item(linha, c))
            musicas->setItem(0, c, celula->clone());
    return musicas;
}

// A linha de clipes com as colunas na ordem que o usuário vê, e o mixer na mesma
// ordem ({} onde o mixer não conhece a coluna).
std::unique_ptr<QTableWidget> copiarLinhaTracks(const QTableWidget* grid, int linha, const QJsonArray& mixerLogico,
                                                QJsonArray& mixer)
{
    const int colunas = grid->columnCount();
    auto tracks = tabelaDeUmaLinha(TabelaProjeto::nomeTracks, colunas);
    const QHeaderView* cabecalho = grid->horizontalHeader();
    // Here i is the position on screen and c the logical column behind it. If the screen shows
    // logical columns 2, 0, 1, then i = 0 copies header, clip, width and mixer entry from column
    // 2.
    for (int i = 0; i < colunas; ++i) {
        const int c = cabecalho->logicalIndex(i);
        if (const QTableWidgetItem* item = grid->horizontalHeaderItem(c))
            tracks->setHorizontalHeaderItem(i, item->clone());
        if (const QTableWidgetItem* clipe = grid->item(linha, c))
            tracks->setItem(0, i, clipe->clone());
        // A largura gravada cai na largura da coluna quando o cabeçalho não a guarda.
        tracks->setColumnWidth(i, grid->columnWidth(c));
        tracks->setColumnHidden(i, grid->isColumnHidden(c));
        // One entry is appended per column even when the mixer has fewer channels, so index i
        // means the same track in both tracks and mixer.
        mixer.append(c < mixerLogico.size() ? mixerLogico.at(c) : QJsonValue(QJsonObject()));
    }
    return tracks;
}

// Fills arquivos with one entry per distinct path and adds the sizes into total. It stops at the
// first problem with the reason in erro, leaving both outputs partly filled, so the caller must
// drop them on false.
bool listarArquivos(const QTableWidget* tracks, QJsonArray& arquivos, qint64& total, QString* erro)
{
    QSet<QString> listados;
    for (int c = 0; c < tracks->columnCount(); ++c) {
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(c);
        if (ehTrackCue(cabecalho) || ehTrackMidi(cabecalho))
            continue;
        const QTableWidgetItem* clipe = tracks->item(0, c);
        const QString caminhoClipe = PapeisClipe::lerCaminho(clipe);
        // Text without a path means a clip whose file cannot be found, which fails the export. A
        // cell that is null or holds only spaces counts as empty and passes.
        if (caminhoClipe.isEmpty() && clipe && !clipe->text().trimmed().isEmpty()) {
            *erro = QStringLiteral("O clipe não possui um caminho de arquivo válido:\n") + clipe->text();
            return false;
        }
        QStringList caminhos;
        if (!caminhoClipe.isEmpty())
            caminhos.append(caminhoClipe);
        const QString standby = ehTrackVideo(cabecalho) ? PapeisCabecalhoTrack::lerArquivoStandby(cabecalho) : QString();
        if (!standby.isEmpty())
            caminhos.append(standby);
        for (const QString& caminho : std::as_const(caminhos)) {
            // Two clips using the same path share one entry, so the bytes are stored and counted
            // once. The comparison is on the exact path text.
            if (listados.contains(caminho))
                continue;
            const QFileInfo info(caminho);
            if (!info.isFile()) {
                *erro = QStringLiteral("Não é possível exportar a música completa: arquivo ausente:\n") + caminho;
                return false;
            }
            listados.insert(caminho);
            // Names are numbered from 1 by list position: the first entry gets 1, the second 2.
            // The size is stored as text so a 64-bit value does not pass through a JSON double.
            arquivos.append(QJsonObject{{Chave::origem, caminho},
                                        {Chave::nome, nomeArquivoNoPacote(int(arquivos.size()) + 1, caminho)},
                                        {Chave::tamanho, QString::number(info.size())}});
            total += info.size();
        }
    }
    return true;
}

// Appends the contents back to back with no separator, so only the order and the sizes in the
// description tell where one file ends and the next begins.
bool gravarArquivos(QSaveFile& pacote, const QJsonArray& arquivos, QProgressDialog& progresso, QString* erro)
{
    for (qsizetype i = 0; i < arquivos.size(); ++i) {
        const QJsonObject entrada = arquivos.at(i).toObject();
        const QString origem = entrada.value(Chave::origem).toString();
        const qint64 tamanho = entrada.value(Chave::tamanho).toString().toLongLong();
        progresso.setValue(int(i));
        progresso.setLabelText(QStringLiteral("Exportando: ") + QFileInfo(origem).fileName());
        QFile fonte(origem);
        // The size was recorded before the description was written. A file that has since grown or
        // shrunk would shift every file after it, so a mismatch ends the export.
        if (!fonte.open(QIODevice::ReadOnly) || fonte.size() != tamanho) {
            *erro = QStringLiteral("O arquivo foi alterado ou não pode ser lido:\n") + origem;
            return false;
        }
        if (!copiarEmBlocos(&fonte, &pacote, tamanho, &progresso, erro))
            return false;
    }
    return true;
}

} // namespace

bool exportarPacoteMusica(const QString& caminho, int linha, bool completa, QTableWidget* tabelaMusicas,
                          QTableWidget* tabelaTracks, PainelMixers* mixers, QWidget* pai, QString* erro)
{
    QString erroLocal;
    // Lets the rest of the function write to erro without testing for null.
    if (!erro)
        erro = &erroLocal;
    erro->clear();
    // The same logical row is read from both tables, so it has to exist in each.
    if (!tabelaMusicas || !tabelaTracks || linha < 0 || linha >= tabelaMusicas->rowCount()
        || linha >= tabelaTracks->rowCount()) {
        *erro = QStringLiteral("Selecione uma música para exportar.");
        return false;
    }

    const std::unique_ptr<QTableWidget> musicas = copiarLinhaMusica(tabelaMusicas, linha);
    QJsonArray mixer;
    const std::unique_ptr<QTableWidget> tracks =
        copiarLinhaTracks(tabelaTracks, linha, mixers ? mixers->gravarConfiguracao() : QJsonArray(), mixer);

    QJsonArray arquivos;
    qint64 total = 0;
    // For a data-only export the list stays empty and total stays 0, so missing media does not
    // prevent it.
    if (completa && !listarArquivos(tracks.get(), arquivos, total, erro))
        return false;

    const QJsonObject descricao{{Chave::formato, formato},
                                {Chave::versao, versao},
                                {Chave::completa, completa},
                                {Chave::musicas, tabelaParaJson(musicas.get())},
                                {Chave::tracks, tabelaParaJson(tracks.get())},
                                {Chave::mixer, mixer},
                                {Chave::arquivos, arquivos}};
    const QByteArray texto = QJsonDocument(descricao).toJson(QJsonDocument::Compact);
    if (texto.size() > qsizetype(descricaoMaxima)) {
        *erro = QStringLiteral("Os dados da música excedem o limite do formato.");
        return false;
    }

    // O que a importação vai ler, conferido como ela confere: um pacote que ela
    // recusaria não é gravado.
    PacoteMusicaLido conferido;
    // A reader would find this many bytes after the description. No package exists yet, so the sum
    // of the listed sizes stands in for it.
    conferido.restante = total;
    // Parses the serialized text again instead of reusing descricao, so the check covers the very
    // bytes that will be written.
    if (!restaurarDescricaoPacote(QJsonDocument::fromJson(texto).object(), conferido, erro)
        || !conferirPacoteMusica(conferido, QFileInfo(caminho).absolutePath(), erro))
        return false;

    QSaveFile pacote(caminho);
    if (!pacote.open(QIODevice::WriteOnly)) {
        *erro = pacote.errorString();
        return false;
    }
    QDataStream fluxo(&pacote);
    // The layout is marker, length, description, file contents. QDataStream writes the quint32 as
    // four big-endian bytes and keeps no buffer of its own, so the direct write to pacote below
    // lands right after them.
    fluxo.writeRawData(magia.data(), int(magia.size()));
    fluxo << quint32(texto.size());
    if (pacote.write(texto) != texto.size()) {
        *erro = pacote.errorString();
        return false;
    }
    // Cancelar ou falhar daqui em diante descarta o arquivo provisório: um pacote
    // antigo com o mesmo nome fica intacto.
    QProgressDialog progresso(QStringLiteral("Exportando música..."), QStringLiteral("Cancelar"), 0,
                              int(arquivos.size()), pai);
    // With a modal dialog, setValue also processes events, which is how a click on Cancel gets
    // noticed during the copy.
    progresso.setWindowModality(Qt::WindowModal);
    progresso.setMinimumDuration(0);
    if (!gravarArquivos(pacote, arquivos, progresso, erro))
        return false;
    // The stream status covers the marker and the length, whose writes are not checked above.
    // commit fails if an earlier write to the file failed, and only its success puts the package
    // under the requested name.
    if (fluxo.status() != QDataStream::Ok || !pacote.commit()) {
        *erro = QStringLiteral("Não foi possível salvar a música: ") + pacote.errorString();
        return false;
    }
    progresso.setValue(int(arquivos.size()));
    return true;
}
