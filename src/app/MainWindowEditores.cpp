// Editores de clipe que o clique duplo numa célula do grid abre: o piano roll de um
// clipe MIDI, com a pré-escuta e o cursor da música que toca, e o editor do texto
// CUE. Modais; o Salvar grava a célula pelas regras de app/ClipeEditado.
#include "app/MainWindow.h"

#include "app/ClipeEditado.h"
#include "app/LigacaoPianoRoll.h"
#include "audio/BusMasterAudio.h"
#include "audio/dialogos/EditorCue.h"
#include "midi/ClipeMidi.h"
#include "midi/PreEscutaMidi.h"
#include "midi/pianoroll/EditorPianoRoll.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"

#include <QStatusBar>
#include <QTableWidget>

namespace {

// Fórmula de compasso da música: a coluna "COMP" do set list, "4/4" sem item.
QString compassoDaMusica(const QTableWidget* musicas, int linha)
{
    const QTableWidgetItem* item = musicas->item(linha, 1);
    return item ? item->text() : QStringLiteral("4/4");
}

// As duas tabelas existem, a célula está no grid e a coluna passa no teste de tipo.
bool celulaDoEditor(const QTableWidget* tracks, const QTableWidget* musicas, int linha, int coluna,
                    bool (*tipo)(const QTableWidgetItem*))
{
    return tracks && musicas && linha >= 0 && coluna >= 0 && linha < tracks->rowCount()
           && coluna < tracks->columnCount() && tipo(tracks->horizontalHeaderItem(coluna));
}

// Título do editor: o prefixo e o nome da música; sem o item, o título do próprio editor.
void titularComAMusica(QDialog* editor, const QString& prefixo, const QTableWidget* musicas, int linha)
{
    if (const QTableWidgetItem* nome = musicas->item(linha, 0))
        editor->setWindowTitle(prefixo + nome->text());
}

} // namespace

void MainWindow::abrirPianoRoll(int linha, int coluna)
{
    QTableWidget* tracks = tabelaTracks();
    const QTableWidget* musicas = tabelaMusicas();
    if (!celulaDoEditor(tracks, musicas, linha, coluna, ehTrackMidi))
        return;
    // Segue a track se colunas forem inseridas, movidas ou excluídas durante a edição.
    const QPersistentModelIndex celula(tracks->model()->index(linha, coluna));
    const QTableWidgetItem* item = tracks->item(linha, coluna);
    const QJsonObject anterior = normalizarClipeMidi(item ? item->data(PapeisClipe::DadosMidi) : QVariant());

    EditorPianoRoll editor(anterior, compassoDaMusica(musicas, linha), this);
    auto* preEscuta = new PreEscutaMidi(&editor);
    ligarPreEscutaPianoRoll(&editor, preEscuta, findChild<PainelMixers*>(), tracks, celula);
    // Só a execução que já existe: uma iniciada com o editor aberto não é seguida.
    if (busMaster) {
        connect(busMaster, &BusMasterAudio::posicaoMidiReproduzida, &editor,
                [this, &editor, celula](double pulsos, bool) {
                    if (celula.isValid() && linhaEmReproducao.isValid() && linhaEmReproducao.row() == celula.row())
                        editor.definirPosicaoReproducao(pulsos);
                });
    }
    titularComAMusica(&editor, QStringLiteral("Piano Roll MIDI - "), musicas, linha);

    if (editor.exec() != QDialog::Accepted)
        return;
    QTableWidget* grade = tabelaTracks();
    if (!celulaAindaDoTipo(grade, celula, ehTrackMidi)
        || !gravarClipeMidiEditado(grade, celula.row(), celula.column(), anterior, editor.clipeJson()))
        return;
    // O sequenciador em curso fica com as notas com que foi montado.
    if (emPlay)
        statusBar()->showMessage(
            QStringLiteral("Clipe MIDI salvo. As alterações serão reproduzidas no próximo Play."), 8000);
}

void MainWindow::abrirEditorCue(int linha, int coluna)
{
    QTableWidget* tracks = tabelaTracks();
    const QTableWidget* musicas = tabelaMusicas();
    if (!celulaDoEditor(tracks, musicas, linha, coluna, ehTrackCue))
        return;
    const QPersistentModelIndex celula(tracks->model()->index(linha, coluna));
    const QString anterior = PapeisClipe::lerTextoCue(tracks->item(linha, coluna));

    EditorCue editor(anterior, compassoDaMusica(musicas, linha), this);
    titularComAMusica(&editor, QStringLiteral("CUE - "), musicas, linha);
    if (editor.exec() != QDialog::Accepted)
        return;
    QTableWidget* grade = tabelaTracks();
    if (celulaAindaDoTipo(grade, celula, ehTrackCue))
        gravarTextoCueEditado(grade, celula.row(), celula.column(), anterior, editor.texto());
}
