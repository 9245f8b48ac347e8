// Volta dos editores de clipe ao grid num QTableWidget de verdade: clipe MIDI e
// texto CUE gravados só quando mudam, com texto, dica e fundo da track, e a
// célula que deixa de valer quando a track se move, muda de tipo ou some.
#include "app/ClipeEditado.h"
#include "midi/ClipeMidi.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"

#include <QBrush>
#include <QJsonArray>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// Checks how an edited MIDI clip or CUE text is written back to a grid cell, and whether a
// remembered cell still belongs to a track of the expected type. Each write receives the earlier
// value and the new one, and returns whether it stored anything. The tests compare that answer
// with the cell's data, text, tooltip and background, and count dataChanged signals where nothing
// may change. A fresh table from novoGrid keeps the data rows independent of each other.
const QBrush corTrack(QColor(0x24, 0x75, 0xd8));

// Builds the same object for the same arguments, which lets the tests compare clips by value. For
// example, clipe(2, 1, 8) has notes 60 and 61 starting at 0 and 960, each lasting 480, on channel
// 1 over 8 bars.
QJsonObject clipe(int notas, int canal, int compassos)
{
    QJsonArray lista;
    for (int i = 0; i < notas; ++i)
        lista.append(QJsonObject{{"inicio", i * 960}, {"duracao", 480}, {"nota", 60 + i}, {"velocidade", 100}});
    return QJsonObject{{"canal", canal}, {"compassos", compassos}, {"notas", lista}};
}

// Grid de duas músicas: coluna 0 MIDI com cor, 1 CUE com cor, 2 MIDI sem cor, 3
// CUE sem cabeçalho de cor, 4 áudio. Célula (0, 0) com um clipe de 2 notas e um
// caminho antigo; as outras sem item.
std::unique_ptr<QTableWidget> novoGrid()
{
    auto grade = std::make_unique<QTableWidget>(2, 5);
    const QStringList tipos{"midi", "cue", "midi", "cue", "audio"};
    for (int c = 0; c < tipos.size(); ++c) {
        auto* cabecalho = new QTableWidgetItem(QStringLiteral("Track %1").arg(c + 1));
        cabecalho->setData(PapeisCabecalhoTrack::Tipo, tipos.at(c));
        // The other headers get no background role at all, so reading it gives an invalid
        // QVariant, not a default brush. The rows without colour rely on that difference.
        if (c < 2)
            cabecalho->setData(Qt::BackgroundRole, corTrack);
        grade->setHorizontalHeaderItem(c, cabecalho);
    }
    auto* item = new QTableWidgetItem(QStringLiteral("MIDI · 2 notas"));
    item->setData(PapeisClipe::DadosMidi, clipe(2, 1, 8));
    // The old path and the background are put there so that the tests can show a write removing
    // the first and keeping, or clearing, the second.
    item->setData(PapeisClipe::Caminho, QStringLiteral("/musicas/antigo.wav"));
    item->setData(Qt::BackgroundRole, corTrack);
    // The table takes ownership of the item, as it does of the headers, so destroying the returned
    // pointer frees them all.
    grade->setItem(0, 0, item);
    return grade;
}

} // namespace

class TstClipeEditado : public QObject {
    Q_OBJECT

private slots:
    void clipeMidiGravado_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<int>("coluna");
        QTest::addColumn<QJsonObject>("novo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("dica");
        QTest::addColumn<bool>("comFundo");
        QTest::newRow("mais notas, outro canal") << 0 << 0 << clipe(3, 10, 16) << "MIDI · 3 notas"
                                                 << "MIDI · 3 notas · Canal MIDI 10 · 16 compassos" << true;
        // Deleting every note is still a change and must be stored. The cell text becomes empty,
        // and since the tooltip is that text followed by the channel and bars, it starts with the
        // separator.
        QTest::newRow("todas as notas apagadas")
            << 0 << 0 << clipe(0, 1, 8) << "" << " · Canal MIDI 1 · 8 compassos" << false;
        // This cell has no item and so no colour of its own. The expected background can only come
        // from the header of column 0.
        QTest::newRow("célula sem item") << 1 << 0 << clipe(1, 2, 4) << "MIDI · 1 notas"
                                         << "MIDI · 1 notas · Canal MIDI 2 · 4 compassos" << true;
        QTest::newRow("track sem cor") << 0 << 2 << clipe(1, 1, 8) << "MIDI · 1 notas"
                                       << "MIDI · 1 notas · Canal MIDI 1 · 8 compassos" << false;
    }
    void clipeMidiGravado()
    {
        QFETCH(int, linha);
        QFETCH(int, coluna);
        QFETCH(QJsonObject, novo);
        QFETCH(QString, texto);
        QFETCH(QString, dica);
        QFETCH(bool, comFundo);
        auto grade = novoGrid();
        // The earlier clip is read from the cell before writing. A cell without an item passes an
        // invalid QVariant, which avoids dereferencing null and exercises the normalization of a
        // missing clip.
        const QJsonObject anterior = normalizarClipeMidi(
            grade->item(linha, coluna) ? grade->item(linha, coluna)->data(PapeisClipe::DadosMidi) : QVariant());
        QVERIFY(gravarClipeMidiEditado(grade.get(), linha, coluna, anterior, novo));
        const QTableWidgetItem* item = grade->item(linha, coluna);
        QVERIFY(item);
        QCOMPARE(item->data(PapeisClipe::DadosMidi).toJsonObject(), novo);
        // The role must be gone, not just hold an empty string, which would still be a valid
        // QVariant.
        QVERIFY(!item->data(PapeisClipe::Caminho).isValid());
        QCOMPARE(item->text(), texto);
        QCOMPARE(item->toolTip(), dica);
        if (comFundo)
            QCOMPARE(item->data(Qt::BackgroundRole).value<QBrush>(), corTrack);
        else
            QVERIFY(!item->data(Qt::BackgroundRole).isValid());
    }

    // Nada grava nem emite: sem mudança não há marca de não salvo.
    void clipeMidiNaoGravado_data()
    {
        QTest::addColumn<QJsonObject>("novo");
        // Only this row equals the stored clip. The others differ from it, so their refusal has to
        // come from validation: channel 0, 257 bars, and note 128, when MIDI notes end at 127.
        QTest::newRow("igual") << clipe(2, 1, 8);
        QTest::newRow("canal inválido") << clipe(3, 0, 8);
        QTest::newRow("compassos acima do limite") << clipe(3, 1, 257);
        QTest::newRow("nota inválida") << QJsonObject{
            {"canal", 1}, {"compassos", 8},
            {"notas", QJsonArray{QJsonObject{{"inicio", 0}, {"duracao", 480}, {"nota", 128}, {"velocidade", 100}}}}};
    }
    void clipeMidiNaoGravado()
    {
        QFETCH(QJsonObject, novo);
        auto grade = novoGrid();
        // Attached after novoGrid has filled the table, so the filling is not counted.
        QSignalSpy mudancas(grade->model(), &QAbstractItemModel::dataChanged);
        const QJsonObject anterior = normalizarClipeMidi(grade->item(0, 0)->data(PapeisClipe::DadosMidi));
        QVERIFY(!gravarClipeMidiEditado(grade.get(), 0, 0, anterior, novo));
        // Two equal default clips over a cell without an item. The refusal must also leave the
        // cell without one, which is checked below.
        QVERIFY(!gravarClipeMidiEditado(grade.get(), 1, 0, ClipeMidi::padrao(), ClipeMidi::padrao()));
        QCOMPARE(mudancas.size(), 0);
        QVERIFY(!grade->item(1, 0));
        QCOMPARE(grade->item(0, 0)->data(PapeisClipe::DadosMidi).toJsonObject(), clipe(2, 1, 8));
    }

    // O clipe que veio de um projeto tem números em ponto flutuante; os do editor
    // são inteiros. Mesmo valor, mesmo clipe.
    void clipeMidiComNumerosDeOutroTipoEhIgual()
    {
        auto grade = novoGrid();
        QJsonObject lido = clipe(2, 1, 8);
        lido["canal"] = 1.0;
        lido["compassos"] = 8.0;
        // Only the earlier side has its numbers rewritten. A false return means that both were
        // taken as the same clip, so closing the editor untouched does not count as an edit.
        QVERIFY(!gravarClipeMidiEditado(grade.get(), 0, 0, lido, clipe(2, 1, 8)));
    }

    void textoCueGravado_data()
    {
        QTest::addColumn<int>("coluna");
        QTest::addColumn<QString>("anterior");
        QTest::addColumn<QString>("novo");
        QTest::addColumn<QString>("textoCelula");
        QTest::addColumn<bool>("comFundo");
        // The two trailing spaces are enough to count as a change, since the stored text is kept
        // exactly, yet the cell shows the same text as before.
        QTest::newRow("brancos no fim") << 1 << "Verso 4 Refrao" << "Verso 4 Refrao  " << "Verso 4 Refrao" << true;
        QTest::newRow("linhas e tabulações")
            << 1 << "" << "  Intro 2\n\nVerso\t 4\r\n" << "Intro 2 Verso 4" << true;
        QTest::newRow("texto apagado") << 1 << "Verso 4" << "" << "" << false;
        QTest::newRow("track sem cor") << 3 << "" << "Ponte 2" << "Ponte 2" << false;
    }
    void textoCueGravado()
    {
        QFETCH(int, coluna);
        QFETCH(QString, anterior);
        QFETCH(QString, novo);
        QFETCH(QString, textoCelula);
        QFETCH(bool, comFundo);
        auto grade = novoGrid();
        auto* antigo = new QTableWidgetItem(anterior);
        antigo->setData(PapeisClipe::TextoCue, anterior);
        antigo->setData(PapeisClipe::Caminho, QStringLiteral("/x.wav"));
        // Set even when the column has no colour, so the "track sem cor" row proves that the write
        // removes a stale background.
        antigo->setData(Qt::BackgroundRole, corTrack);
        grade->setItem(0, coluna, antigo);
        QVERIFY(gravarTextoCueEditado(grade.get(), 0, coluna, anterior, novo));
        const QTableWidgetItem* item = grade->item(0, coluna);
        // The same item must be reused. Replacing it would make the table delete the one this
        // pointer refers to.
        QCOMPARE(item, antigo);
        QCOMPARE(item->data(PapeisClipe::TextoCue).toString(), novo);
        QCOMPARE(item->text(), textoCelula);
        // Unlike the cell text, the tooltip keeps the spaces and line breaks as typed.
        QCOMPARE(item->toolTip(), novo);
        QVERIFY(!item->data(PapeisClipe::Caminho).isValid());
        if (comFundo)
            QCOMPARE(item->data(Qt::BackgroundRole).value<QBrush>(), corTrack);
        else
            QVERIFY(!item->data(Qt::BackgroundRole).isValid());
    }

    void textoCueNovoItemEIgualdadeExata()
    {
        auto grade = novoGrid();
        QSignalSpy mudancas(grade->model(), &QAbstractItemModel::dataChanged);
        // Empty to empty is no change, so no item may be created. The write further down, with
        // real text, has to create it.
        QVERIFY(!gravarTextoCueEditado(grade.get(), 1, 1, QString(), QString()));
        QVERIFY(!grade->item(1, 1));
        QCOMPARE(mudancas.size(), 0);
        QVERIFY(gravarTextoCueEditado(grade.get(), 1, 1, QString(), QStringLiteral("Refrao 8")));
        QVERIFY(grade->item(1, 1));
        QCOMPARE(grade->item(1, 1)->text(), QStringLiteral("Refrao 8"));
    }

    void celulaAindaDoTipo()
    {
        auto grade = novoGrid();
        // A persistent index is updated by the model when columns are inserted or removed. A plain
        // index would go on pointing at column 2.
        const QPersistentModelIndex midi(grade->model()->index(1, 2));
        const QPersistentModelIndex cue(grade->model()->index(1, 3));
        // The leading :: is required, because inside the class the name means this test method,
        // which hides the free function.
        QVERIFY(::celulaAindaDoTipo(grade.get(), midi, ehTrackMidi));
        QVERIFY(!::celulaAindaDoTipo(grade.get(), midi, ehTrackCue));
        // Uma coluna inserida antes: o índice acompanha a track.
        grade->insertColumn(0);
        QCOMPARE(midi.column(), 3);
        QVERIFY(::celulaAindaDoTipo(grade.get(), midi, ehTrackMidi));
        // A track virou outro tipo.
        grade->horizontalHeaderItem(3)->setData(PapeisCabecalhoTrack::Tipo, QStringLiteral("audio"));
        QVERIFY(!::celulaAindaDoTipo(grade.get(), midi, ehTrackMidi));
        // A track foi excluída.
        grade->removeColumn(4);
        QVERIFY(!cue.isValid());
        QVERIFY(!::celulaAindaDoTipo(grade.get(), cue, ehTrackCue));
        // Índice de outro grid.
        auto outro = novoGrid();
        // The index is valid and sits on a MIDI column of its own grid. It must be refused because
        // it belongs to another model.
        QVERIFY(!::celulaAindaDoTipo(grade.get(), QPersistentModelIndex(outro->model()->index(0, 0)), ehTrackMidi));
    }
};

// Supplies main with an application object, which the table widget needs. The .moc include after
// it is required because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TstClipeEditado)
#include "tst_clipe_editado.moc"
