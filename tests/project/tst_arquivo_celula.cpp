// Arquivo ativado no explorer entrando na célula atual do grid de tracks de
// verdade: compatibilidade com o tipo da coluna, volume e atraso só zerados para
// outro arquivo, cores da coluna e as mensagens da barra de status.
#include "JanelaArquivos.h"

#include "project/ArquivoNaCelula.h"

#include <QTest>

// Loads paths into a real QTableWidget through carregarAudioNaCelula and checks both the returned
// status and the item left in the cell. The table-driven celula() takes its rows from
// celula_data() and tries one load into a cell that has no item, whether accepted or refused.
// mesmoArquivoGuardaVolumeEAtraso() loads three times into the same cell, so there the order of
// steps matters: each load is judged against the path left by the one before.
class TstArquivoCelula : public TesteJanelaArquivos {
    Q_OBJECT

private slots:
    void celula_data();
    void celula();
    void mesmoArquivoGuardaVolumeEAtraso();
};

void TstArquivoCelula::celula_data()
{
    QTest::addColumn<QString>("tipo");  // "" para coluna sem item de cabeçalho
    QTest::addColumn<QColor>("cor");    // inválida: cabeçalho sem cor
    QTest::addColumn<bool>("comCelulaAtual");
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QColor>("corTexto"); // inválida: as cores da célula ficam

    // Expected messages are packed as "text|milliseconds", the same shape celula() builds from the
    // returned status, so one column checks both the wording and the display time.
    const QString incompativel = QStringLiteral("Arquivo incompatível com o tipo da track selecionada.|4000");
    const QString adicionado = QStringLiteral("Áudio adicionado à Track B|3000");
    // A default QColor is invalid, which serves two columns: a header with no colour and a cell
    // whose colours must stay unset.
    const QColor nenhuma;
    QTest::newRow("sem célula atual") << "audio" << nenhuma << false << "/m/baixo.wav"
                                      << "Selecione primeiro uma célula da track.|3000" << nenhuma;
    QTest::newRow("wav em MIDI") << "midi" << nenhuma << true << "/m/baixo.wav" << incompativel << nenhuma;
    QTest::newRow("wav em CUE") << "cue" << nenhuma << true << "/m/baixo.wav" << incompativel << nenhuma;
    QTest::newRow("wav em grupo") << "grupo" << nenhuma << true << "/m/baixo.wav" << incompativel << nenhuma;
    QTest::newRow("wav em vídeo") << "video" << nenhuma << true << "/m/baixo.wav" << incompativel << nenhuma;
    QTest::newRow("pdf em áudio") << "audio" << nenhuma << true << "/m/p.pdf" << incompativel << nenhuma;
    QTest::newRow("WAV em maiúsculas") << "audio" << nenhuma << true << "/m/BAIXO.WAV" << adicionado << nenhuma;
    QTest::newRow("mp3") << "audio" << nenhuma << true << "/m/guia.mp3" << adicionado << nenhuma;
    QTest::newRow("PDF em partitura") << "partitura" << nenhuma << true << "/m/P.PDF" << adicionado << nenhuma;
    QTest::newRow("vídeo") << "video" << nenhuma << true << "/m/clipe.mkv" << adicionado << nenhuma;
    // The path is neither cleaned nor resolved: celula() expects the "." and ".." parts back
    // untouched, while the cell text is just "Baixo.wav".
    QTest::newRow("caminho exatamente como veio") << "audio" << nenhuma << true << "/m/./a/../Baixo.wav" << adicionado
                                                  << nenhuma;
    // In a grey the three channels are equal, so the lightness is that same number. This row and
    // the next pin the limit from both sides: 128 gives black text, 127 gives white.
    QTest::newRow("luminosidade 128 dá texto preto")
        << "audio" << QColor(128, 128, 128) << true << "/m/baixo.wav" << adicionado << QColor(Qt::black);
    QTest::newRow("luminosidade 127 dá texto branco")
        << "audio" << QColor(127, 127, 127) << true << "/m/baixo.wav" << adicionado << QColor(Qt::white);
    // Without a header item the name falls back to the column number counted from one, so column 1
    // becomes "Track 2".
    QTest::newRow("sem item de cabeçalho é áudio")
        << "" << nenhuma << true << "/m/baixo.wav" << "Áudio adicionado à Track 2|3000" << nenhuma;
}

void TstArquivoCelula::celula()
{
    QFETCH(QString, tipo);
    QFETCH(QColor, cor);
    QFETCH(bool, comCelulaAtual);
    QFETCH(QString, caminho);
    QFETCH(QString, mensagem);
    QFETCH(QColor, corTexto);

    janela->montarGrid({cabecalho("Track A"), cabecalho("Track B", tipo.isEmpty() ? QStringLiteral("audio") : tipo, cor)},
                      2);
    QTableWidget* grid = janela->grid;
    // takeHorizontalHeaderItem() hands ownership to the caller, so the item has to be deleted
    // here. The header was built as "audio" only because an empty type stands for "no item" in
    // this table.
    if (tipo.isEmpty())
        delete grid->takeHorizontalHeaderItem(1);
    // A célula (1, 1) não tem item: ele é criado.
    delete grid->takeItem(1, 1);
    // Row and column -1 give an invalid index, which is how a grid has no current cell.
    if (comCelulaAtual)
        grid->setCurrentCell(1, 1);
    else
        grid->setCurrentCell(-1, -1);

    const MensagemBarraStatus status = carregarAudioNaCelula(grid, caminho);
    QCOMPARE(QStringLiteral("%1|%2").arg(status.texto).arg(status.milissegundos), mensagem);

    const QTableWidgetItem* item = grid->item(1, 1);
    const bool entrou = mensagem.startsWith(QStringLiteral("Áudio adicionado"));
    // A refused file must not leave even an empty item behind in the target cell.
    QCOMPARE(item != nullptr, entrou);
    if (!entrou) {
        // The whole 2x2 grid is scanned, so a path written to the wrong cell would also fail. A
        // cell passes with no item or with an empty path.
        for (int linha = 0; linha < 2; ++linha)
            for (int coluna = 0; coluna < 2; ++coluna)
                QVERIFY(!grid->item(linha, coluna) || PapeisClipe::lerCaminho(grid->item(linha, coluna)).isEmpty());
        return;
    }
    QCOMPARE(PapeisClipe::lerCaminho(item), caminho);
    QCOMPARE(item->text(), QFileInfo(caminho).fileName());
    // Read raw instead of through the reader helpers: a role that was never written gives an
    // invalid QVariant and must not pass for a stored zero.
    QCOMPARE(item->data(PapeisClipe::VolumeClipe), QVariant(0));
    QCOMPARE(item->data(PapeisClipe::AtrasoMs), QVariant(0));
    QCOMPARE(item->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), 1);
    if (corTexto.isValid()) {
        QCOMPARE(item->background().color(), cor);
        QCOMPARE(item->foreground().color(), corTexto);
    } else {
        QVERIFY(!item->data(Qt::BackgroundRole).isValid());
        QVERIFY(!item->data(Qt::ForegroundRole).isValid());
    }
}

void TstArquivoCelula::mesmoArquivoGuardaVolumeEAtraso()
{
    janela->montarGrid({cabecalho("Baixo")}, 1);
    QTableWidget* grid = janela->grid;
    grid->setCurrentCell(0, 0);
    QCOMPARE(carregarAudioNaCelula(grid, QStringLiteral("/m/baixo.wav")).texto,
             QStringLiteral("Áudio adicionado à Baixo"));
    QTableWidgetItem* item = grid->item(0, 0);
    // Values other than zero make a reset visible. The third role marks the file as missing under
    // the very path the cell holds.
    item->setData(PapeisClipe::VolumeClipe, -42);
    item->setData(PapeisClipe::AtrasoMs, 250);
    item->setData(PapeisClipe::ArquivoAusente, QStringLiteral("/m/baixo.wav"));

    carregarAudioNaCelula(grid, QStringLiteral("/m/baixo.wav"));
    QCOMPARE(PapeisClipe::lerVolumeClipe(item), -42);
    QCOMPARE(PapeisClipe::lerAtrasoMs(item), 250);
    // Os outros papéis ficam; a marca volta a valer quando o caminho é o mesmo.
    QVERIFY(PapeisClipe::arquivoEstaAusente(item));

    // Só a caixa muda: no Linux é outro arquivo.
    carregarAudioNaCelula(grid, QStringLiteral("/m/Baixo.wav"));
    // The mark still names "/m/baixo.wav" but the cell now holds "/m/Baixo.wav". The two differ,
    // so the cell does not count as missing although the role was never erased.
    QCOMPARE(PapeisClipe::lerVolumeClipe(item), 0);
    QCOMPARE(PapeisClipe::lerAtrasoMs(item), 0);
    QVERIFY(!PapeisClipe::arquivoEstaAusente(item));
    QCOMPARE(PapeisClipe::lerArquivoAusente(item), QStringLiteral("/m/baixo.wav"));
}

QTEST_MAIN(TstArquivoCelula)
#include "tst_arquivo_celula.moc"
