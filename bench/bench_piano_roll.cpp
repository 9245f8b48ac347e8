// Custo da grade do piano roll no pior caso do formato (10000 notas): uma
// pintura do viewport, um passo de arraste com todas selecionadas, a verificação
// do cursor sob o ponteiro e uma colagem grande. Roda offscreen.

#include "midi/ClipeMidi.h"
#include "midi/pianoroll/GradePianoRoll.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

#include <chrono>
#include <cstdio>

namespace {

using Relogio = std::chrono::steady_clock;

// steady_clock never goes back, so a change of the system time can't distort an interval.
double msDesde(Relogio::time_point inicio)
{
    return std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count();
}

// Starts advance by passo and wrap at 28000: with passo 7, note 4000 is back at 0. Pitches cycle
// through 40 to 99 and velocities through 1 to 127. With passo 7 a pitch returns after 60 * 7 =
// 420, beyond the duration of 240, so within one pass equal pitches don't overlap.
QJsonArray notas(int quantidade, int passo)
{
    QJsonArray lista;
    for (int i = 0; i < quantidade; ++i) {
        lista.append(QJsonObject{
            {"inicio", (i * passo) % 28000}, {"duracao", 240}, {"nota", 40 + i % 60}, {"velocidade", 1 + i % 127}});
    }
    return lista;
}

void mouse(GradePianoRoll& grade, QEvent::Type tipo, QPointF ponto, Qt::MouseButtons botoes,
           Qt::KeyboardModifiers modificadores = {})
{
    // Qt expects NoButton as the cause of a move; the buttons being held travel separately in
    // botoes.
    const Qt::MouseButton botao = tipo == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent evento(tipo, ponto, grade.viewport()->mapToGlobal(ponto), botao, botoes, modificadores);
    QApplication::sendEvent(grade.viewport(), &evento);
}

// Sends the first key combination the platform binds to the command, straight to the grid and
// without depending on focus.
void teclar(GradePianoRoll& grade, QKeySequence::StandardKey sequencia)
{
    const QKeyCombination c = QKeySequence(sequencia)[0];
    QKeyEvent evento(QEvent::KeyPress, c.key(), c.keyboardModifiers());
    QApplication::sendEvent(&grade, &evento);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QJsonObject clipe = ClipeMidi::padrao();
    clipe.insert("notas", notas(ClipeMidi::notasMaximo, 7));
    GradePianoRoll grade(clipe, QStringLiteral("4/4"));
    grade.resize(1000, 520);
    grade.show();
    // Lets the pending show and layout events run before the viewport is measured and painted.
    QApplication::processEvents();

    constexpr int repeticoes = 50;
    auto t = Relogio::now();
    for (int i = 0; i < repeticoes; ++i)
        grade.viewport()->grab();
    std::printf("pintura com 10000 notas: %.3f ms\n", msDesde(t) / repeticoes);

    // Arraste de todas: o clique numa nota visível leva o grupo inteiro.
    teclar(grade, QKeySequence::SelectAll);
    const QRectF areaNotas(64, 26, grade.viewport()->width() - 64, grade.viewport()->height() - 26);
    QPointF inicio;
    // Looks for a note whose centre is inside the visible area, so that the press lands on it and
    // not on empty space.
    for (const NotaPianoRoll& nota : grade.notas()) {
        if (areaNotas.contains(grade.retanguloNota(nota).center())) {
            inicio = grade.retanguloNota(nota).center();
            break;
        }
    }
    mouse(grade, QEvent::MouseButtonPress, inicio, Qt::LeftButton);
    // Without a drag that carries the whole selection, the loop below would time something much
    // cheaper.
    if (!grade.arrastando() || grade.selecao().size() != ClipeMidi::notasMaximo) {
        std::fprintf(stderr, "o arraste não começou\n");
        return 1;
    }
    t = Relogio::now();
    // The offset cycles through 0, 16, 32, 48 and 64 px, so each move lands on a different point
    // from the one before.
    for (int i = 0; i < repeticoes; ++i)
        mouse(grade, QEvent::MouseMove, inicio + QPointF(i % 5 * 16, 0), Qt::LeftButton);
    std::printf("passo de arraste com 10000 selecionadas: %.3f ms\n", msDesde(t) / repeticoes);
    // Ends the drag, so that the moves below, with no button held, measure only the hover.
    mouse(grade, QEvent::MouseButtonRelease, inicio, Qt::NoButton);

    t = Relogio::now();
    // 500 moves, with x going from 100 to 599 at a fixed height.
    for (int i = 0; i < repeticoes * 10; ++i)
        mouse(grade, QEvent::MouseMove, QPointF(100 + i % 800, 200), Qt::NoButton);
    std::printf("cursor sob o ponteiro com 10000 notas: %.3f ms\n", msDesde(t) / (repeticoes * 10));

    // Colagem de 5000 notas numa grade com 5000.
    QJsonObject cinco = ClipeMidi::padrao();
    cinco.insert("notas", notas(5000, 5));
    // This grid is never shown, so the time of the paste doesn't include painting it.
    GradePianoRoll destino(cinco, QStringLiteral("4/4"));
    auto* dados = new QMimeData;
    dados->setData(GradePianoRoll::tipoClipboard, QJsonDocument(notas(5000, 3)).toJson(QJsonDocument::Compact));
    // The clipboard takes ownership of dados, which must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(dados);
    t = Relogio::now();
    teclar(destino, QKeySequence::Paste);
    std::printf("colagem de 5000 notas: %.3f ms (%lld notas)\n", msDesde(t), qlonglong(destino.notas().size()));
    return 0;
}
