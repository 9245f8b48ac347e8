/*
 * Spreads the WAV and MP3 files of one folder over the audio tracks of the selected song by
 * comparing file names with column headers. After the user confirms, each file is scored against
 * the audio columns and grouped under the column it won. A file enters a cell only when the choice
 * is unique on both sides: one best column for the file and one best file for the column. BPM and
 * tom found in the names reach the song row only when the folder gives a single value. What is
 * left out becomes a warning for the final summary.
 */
#include "project/CarregamentoPastaAudios.h"

#include "panels/model/TipoTrack.h"
#include "panels/tracks/EdicaoClipe.h"
#include "project/NomesInstrumentos.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

#include <algorithm>
#include <map>

namespace {

constexpr int colunaBpm = 2;
constexpr int colunaTom = 3;
const QString travessao = QStringLiteral(" — ");

// A name together with the instrument found in it, so that headers and file names are compared in
// the same form.
struct NomeAnalisado {
    QString normalizado;
    InstrumentoIdentificado instrumento;
};

NomeAnalisado analisar(const QString& nome)
{
    const QString normalizado = normalizarNomeTrack(nome);
    // The instrument is looked up in the normalized text, not in the original name.
    return {normalizado, identificarInstrumento(normalizado)};
}

// Gives 100 for equal names, 85 for the same instrument and number, 70 for the same instrument
// when a number is missing on either side, and 0 otherwise. Instrument 1 against instrument 2
// gives 0, but against the same instrument without a number it gives 70.
int pontuar(const NomeAnalisado& arquivo, const NomeAnalisado& coluna)
{
    // Without this test two empty names would be equal and score 100; a column without a header
    // item has an empty name.
    if (arquivo.normalizado.isEmpty() || coluna.normalizado.isEmpty())
        return 0;
    if (arquivo.normalizado == coluna.normalizado)
        return 100;
    const InstrumentoIdentificado& a = arquivo.instrumento;
    const InstrumentoIdentificado& c = coluna.instrumento;
    // Two unidentified instruments are both empty, so comparing them alone would count as a match.
    if (a.instrumento.isEmpty() || c.instrumento.isEmpty() || a.instrumento != c.instrumento)
        return 0;
    if (a.numero >= 0 && c.numero >= 0)
        return a.numero == c.numero ? 85 : 0;
    return 70;
}

// A QSet has no fixed order, so the values are sorted to give the same message each time. The
// order is that of text: "120" comes before "63".
QStringList ordenados(const QSet<QString>& textos)
{
    QStringList lista(textos.cbegin(), textos.cend());
    std::sort(lista.begin(), lista.end());
    return lista;
}

void informarPadrao(QWidget* pai, const QString& titulo, const QString& texto)
{
    QMessageBox::information(pai, titulo, texto, QMessageBox::Ok);
}

bool perguntarPadrao(QWidget* pai, const QString& titulo, const QString& texto)
{
    QMessageBox caixa(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No, pai);
    caixa.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    caixa.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    // Confirming replaces audio already in the tracks, so a plain Enter answers no.
    caixa.setDefaultButton(QMessageBox::No);
    return caixa.exec() == QMessageBox::Yes;
}

void resumirPadrao(QWidget* pai, const ResumoPastaAudios& resumo)
{
    QMessageBox caixa(resumo.aviso ? QMessageBox::Warning : QMessageBox::Information, resumo.titulo, resumo.texto,
                      QMessageBox::Ok, pai);
    caixa.setInformativeText(resumo.informativo);
    caixa.setDetailedText(resumo.detalhes);
    caixa.exec();
}

// Célula do set list com o texto centrado; criada com as cores da primeira célula da linha.
void escreverCelulaMusica(QTableWidget* tabela, int linha, int coluna, const QString& texto)
{
    QTableWidgetItem* item = tabela->item(linha, coluna);
    if (!item) {
        item = new QTableWidgetItem;
        // A bare new item would not have the row's colours. If the first cell is empty too, the
        // defaults stay.
        if (const QTableWidgetItem* primeira = tabela->item(linha, 0)) {
            item->setData(Qt::BackgroundRole, primeira->data(Qt::BackgroundRole));
            item->setData(Qt::ForegroundRole, primeira->data(Qt::ForegroundRole));
        }
        // The table owns the item from here on.
        tabela->setItem(linha, coluna, item);
    }
    item->setText(texto);
    item->setTextAlignment(Qt::AlignCenter);
}

} // namespace

// Runs from start to end on the calling thread, and the early returns leave both tables untouched.
// Each empty dialog function falls back to a real message box, but mostrarStatus is called without
// a test and must be set.
void carregarPastaAudios(QWidget* janela, QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks,
                         const QString& pasta, const MostrarStatus& mostrarStatus, const DialogosPastaAudios& dialogos)
{
    // The same row number is used in both tables, so they must keep one row per song in the same
    // order.
    const int linha = tabelaMusicas->currentRow();
    if (linha < 0 || linha >= tabelaTracks->rowCount() || tabelaTracks->columnCount() == 0) {
        mostrarStatus(QStringLiteral("Selecione uma música e crie as tracks antes de carregar a pasta."), 5000);
        return;
    }

    QFileInfoList arquivos;
    for (const QFileInfo& info : QDir(pasta).entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        // Lowercased so that "A.WAV" is accepted like "a.wav".
        const QString sufixo = info.suffix().toLower();
        if (sufixo == QLatin1String("wav") || sufixo == QLatin1String("mp3"))
            arquivos.append(info);
    }
    // This order decides how the warnings are listed. Names that differ only in case keep the
    // order of the folder listing.
    std::stable_sort(arquivos.begin(), arquivos.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.fileName().compare(b.fileName(), Qt::CaseInsensitive) < 0;
    });
    if (arquivos.isEmpty()) {
        (dialogos.informar ? dialogos.informar : informarPadrao)(
            janela, QStringLiteral("Carregar pasta"), QStringLiteral("Esta pasta não contém arquivos WAV ou MP3."));
        return;
    }

    const QString pergunta =
        QStringLiteral("Carregar os %1 áudios desta pasta nas tracks da música selecionada?\n\n"
                       "Os arquivos serão associados pelo nome. Áudios nas tracks correspondentes serão "
                       "substituídos. Subpastas não serão incluídas.")
            .arg(arquivos.size());
    if (!(dialogos.perguntar ? dialogos.perguntar : perguntarPadrao)(
            janela, QStringLiteral("Carregar áudios da pasta"), pergunta))
        return;

    const int colunas = tabelaTracks->columnCount();
    // Holds all columns, including those that are not audio, so that the position in the list
    // equals the column number.
    QList<NomeAnalisado> nomesColunas;
    for (int coluna = 0; coluna < colunas; ++coluna) {
        const QTableWidgetItem* cabecalho = tabelaTracks->horizontalHeaderItem(coluna);
        nomesColunas.append(analisar(cabecalho ? cabecalho->text() : QString()));
    }

    struct Atribuicao {
        qsizetype arquivo;
        int pontos;
    };
    // Assignments wait here because a dispute over a column is known only after the last file has
    // been scored.
    std::map<int, QList<Atribuicao>> porColuna; // em ordem de coluna
    QSet<QString> bpms;
    QSet<QString> tons;
    QStringList avisos;

    for (qsizetype i = 0; i < arquivos.size(); ++i) {
        // Only the last suffix is cut: "a.b.wav" becomes "a.b".
        const QString base = arquivos.at(i).completeBaseName();
        const TomEBpm tomEBpm = detectarTomEBpm(base);
        // Files that end up in no track count here too. Ten names with the same BPM leave one
        // value in the set.
        if (!tomEBpm.bpm.isEmpty())
            bpms.insert(tomEBpm.bpm);
        if (!tomEBpm.tom.isEmpty())
            tons.insert(tomEBpm.tom);

        const NomeAnalisado nomeArquivo = analisar(base);
        // Starting at 0 with a strict comparison keeps columns that do not match out of the list.
        // A higher score drops earlier ties: scores 70, 70 and 85 leave only the third column.
        int melhor = 0;
        QList<int> empatadas;
        for (int coluna = 0; coluna < colunas; ++coluna) {
            if (!ehTrackAudio(tabelaTracks->horizontalHeaderItem(coluna)))
                continue;
            const int pontos = pontuar(nomeArquivo, nomesColunas.at(coluna));
            if (pontos > melhor) {
                melhor = pontos;
                empatadas = {coluna};
            } else if (pontos == melhor && pontos > 0) {
                // Without the test for more than 0, every column that does not match would tie
                // with the initial value.
                empatadas.append(coluna);
            }
        }
        const QString nome = arquivos.at(i).fileName();
        if (empatadas.size() == 1) {
            porColuna[empatadas.constFirst()].append({i, melhor});
        } else if (empatadas.isEmpty()) {
            // No audio column scored above 0.
            avisos << nome + travessao + QStringLiteral("nenhuma track correspondente.");
        } else {
            QStringList nomes;
            for (int coluna : std::as_const(empatadas)) {
                const QTableWidgetItem* cabecalho = tabelaTracks->horizontalHeaderItem(coluna);
                nomes << (cabecalho ? cabecalho->text() : QString());
            }
            avisos << nome + travessao + QStringLiteral("mais de uma track possível: ") + nomes.join(QStringLiteral(", "))
                    + QLatin1Char('.');
        }
    }

    int carregadas = 0;
    for (const auto& [coluna, atribuicoes] : porColuna) {
        int maximo = 0;
        for (const Atribuicao& a : atribuicoes)
            maximo = std::max(maximo, a.pontos);
        // Scores 100 and 85 on one column load the first file and warn about the second; 85 and 85
        // load neither, and both get a warning.
        const auto noMaximo = std::count_if(atribuicoes.cbegin(), atribuicoes.cend(),
                                            [maximo](const Atribuicao& a) { return a.pontos == maximo; });
        for (const Atribuicao& a : atribuicoes) {
            const QFileInfo& arquivo = arquivos.at(a.arquivo);
            if (noMaximo == 1 && a.pontos == maximo) {
                // The cell receives the absolute path with "/" separators, while the tooltip shows
                // the separators of the platform.
                const QString caminho = QDir::cleanPath(arquivo.absoluteFilePath());
                colocarArquivoNaCelula(tabelaTracks, linha, coluna, caminho);
                // Counts on colocarArquivoNaCelula having left an item in the cell, since the
                // pointer is used without a test.
                tabelaTracks->item(linha, coluna)->setToolTip(QDir::toNativeSeparators(caminho));
                ++carregadas;
            } else {
                avisos << arquivo.fileName() + travessao
                        + QStringLiteral("outros arquivos correspondem à mesma track.");
            }
        }
    }

    // Só o texto das células: o BPM de referência da música fica como estava.
    if (bpms.size() == 1)
        escreverCelulaMusica(tabelaMusicas, linha, colunaBpm, *bpms.cbegin());
    // With no value or several, the cell keeps its text.
    if (tons.size() == 1)
        escreverCelulaMusica(tabelaMusicas, linha, colunaTom, *tons.cbegin());

    if (bpms.size() > 1 || tons.size() > 1)
        avisos << QStringLiteral("Os áudios carregados têm BPMs ou tons diferentes; confira os valores da música "
                                 "manualmente.");
    // A missing BPM gives a warning but a missing tom does not, so a folder without BPM in its
    // names opens the summary even when all files were loaded.
    if (bpms.isEmpty())
        avisos << QStringLiteral("BPM mantido: nenhum nome de áudio da pasta contém um número seguido de bpm "
                                 "(ex.: 63bpm ou 63 bpm).");
    else if (bpms.size() > 1)
        avisos << QStringLiteral("BPM mantido: foram encontrados valores diferentes na pasta: ")
                + ordenados(bpms).join(QStringLiteral(", ")) + QLatin1Char('.');

    // The second number is the rest: 12 files with 9 loaded gives 3, whatever the reason each was
    // left out.
    const QString status = QStringLiteral("%1 áudio(s) carregado(s); %2 não associado(s).")
                               .arg(carregadas)
                               .arg(arquivos.size() - carregadas);
    mostrarStatus(status, 8000);
    // With nothing to explain, the status bar message is enough and no dialog opens.
    if (avisos.isEmpty())
        return;

    ResumoPastaAudios resumo;
    resumo.titulo = QStringLiteral("Carregamento da pasta");
    resumo.texto = status;
    QStringList partes;
    if (bpms.size() > 1) {
        partes << QStringLiteral("Atenção: foram encontrados BPMs diferentes na pasta: ")
                + ordenados(bpms).join(QStringLiteral(", "))
                + QStringLiteral(".\nO BPM da música foi mantido. Confira e ajuste manualmente.");
        // Only differing BPM or tom values turn the summary into a warning box; unmatched files
        // alone leave it as information.
        resumo.aviso = true;
    }
    if (tons.size() > 1) {
        partes << QStringLiteral("Foram encontrados tons diferentes: ") + ordenados(tons).join(QStringLiteral(", "))
                + QStringLiteral(".\nO tom da música foi mantido.");
        resumo.aviso = true;
    }
    partes << QStringLiteral("Abra os detalhes para ver a lista completa de avisos.");
    resumo.informativo = partes.join(QStringLiteral("\n\n"));
    // One warning per line: unmatched files in name order, then disputed columns from left to
    // right, then the notes on BPM and tom.
    resumo.detalhes = avisos.join(QLatin1Char('\n'));
    (dialogos.resumir ? dialogos.resumir : resumirPadrao)(janela, resumo);
}
