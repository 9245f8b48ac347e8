/*
 * Each note the editor asks to hear is checked at that moment: mixer alive, cell still a MIDI
 * track, column not muted. Only then is the column's route read and the note played, and mixer
 * signals for the same column can later cut it off.
 */
#include "app/LigacaoPianoRoll.h"

#include "app/ClipeEditado.h"
#include "midi/PreEscutaMidi.h"
#include "midi/pianoroll/EditorPianoRoll.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/TipoTrack.h"

#include <QPointer>
#include <QTableWidget>

void ligarPreEscutaPianoRoll(EditorPianoRoll* editor, PreEscutaMidi* preEscuta, PainelMixers* mixer,
                             QTableWidget* grade, const QPersistentModelIndex& celula)
{
    QObject::connect(preEscuta, &PreEscutaMidi::aviso, editor, &EditorPianoRoll::mostrarAviso);
    QObject::connect(editor, &QDialog::finished, preEscuta, &PreEscutaMidi::parar);

    const QPointer<PainelMixers> guardaMixer(mixer);
    const QPointer<QTableWidget> guardaGrade(grade);
    QObject::connect(editor, &EditorPianoRoll::notaPreEscuta, editor,
                     [editor, preEscuta, guardaMixer, guardaGrade, celula](int nota, int velocidade, int canal) {
                         if (!guardaMixer || !celulaAindaDoTipo(guardaGrade, celula, ehTrackMidi))
                             return;
                         // Read per note because the persistent index follows the grid: a column
                         // inserted before column 3 makes it 4.
                         const int coluna = celula.column();
                         if (guardaMixer->trackMutada(coluna)) {
                             preEscuta->parar();
                             editor->mostrarAviso(
                                 QStringLiteral("Desative o Mute da track para ouvir a pré-escuta."));
                             return;
                         }
                         // Cleared before tocar(), since a failure writes its message during that
                         // call and clearing afterwards would erase it.
                         editor->mostrarAviso(QString());
                         // Uma falha já chegou à linha de aviso pelo aviso da pré-escuta.
                         if (preEscuta->tocar(guardaMixer->rotaTrack(coluna), canal, nota, velocidade))
                             guardaMixer->pulsarNotaMidi(coluna, velocidade);
                     });

    // The note connection above stays, and its null guard drops the requests.
    if (!mixer)
        return;
    // With preEscuta as context, Qt drops the connection when it is destroyed, so the captured
    // pointer is not used afterwards.
    QObject::connect(mixer, &PainelMixers::rotaTrackAlterada, preEscuta, [preEscuta, celula](int coluna, const QString&) {
        // Once the column is removed the index is invalid and its column() is -1, so nothing
        // matches.
        if (celula.isValid() && coluna == celula.column())
            preEscuta->parar();
    });
    QObject::connect(mixer, &PainelMixers::silenciamentoTrackAlterado, preEscuta,
                     [preEscuta, celula](int coluna, bool silenciada) {
                         // Unmuting sends false and stops nothing.
                         if (silenciada && celula.isValid() && coluna == celula.column())
                             preEscuta->parar();
                     });
}
