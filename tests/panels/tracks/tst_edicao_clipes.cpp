// Edição das células do grid com o painel de verdade: arquivos soltos de cada
// tipo em cada tipo de coluna (arquivos reais numa pasta temporária), o mesmo
// arquivo de novo, cores da coluna, o destaque do alvo que sobrevive a uma linha
// removida, arrastes estranhos que não mexem nas duas tabelas, a movimentação de
// clipes dentro do grid, cópia e colagem pela área de transferência, Delete só
// com o foco no grid e o menu da célula.

#include "JanelaTracks.h"

#include "midi/ClipeMidi.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/CoresPainel.h"
#include "panels/model/PapeisClipe.h"
#include "panels/tracks/ClipeCopiado.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using namespace PapeisClipe;

namespace {

// Colunas: 0 Baixo (áudio, escuro), 1 Guitarra (áudio sem cor), 2 Synth (MIDI,
// claro), 3 Guia (CUE), 4 Partitura (claro), 5 Video, 6 Grupo, 7 Guia 2 (CUE, escuro).
enum Coluna { Baixo, Guitarra, Synth, Guia, Partitura, Video, Grupo, Guia2 };
// Each colour belongs to one column, and the row tests use the contrast between them. A CUE clip
// that goes from Guia, which has no colour, to Guia 2 must gain #aa3333, and an audio clip that
// leaves Baixo for Guitarra must lose #336699.
const QColor corBaixo("#336699");
const QColor corSynth("#d0d040");
const QColor corPartitura("#e0e0a0");
const QColor corGuia2("#aa3333");

// Notes start 960 apart, last 480 and rise one semitone each, so no two overlap. clipeMidi(2)
// gives starts 0 and 960 with notes 60 and 61, and clipeMidi(0) gives a valid object with an empty
// note list.
QJsonObject clipeMidi(int notas)
{
    QJsonArray lista;
    for (int i = 0; i < notas; ++i)
        lista.append(QJsonObject{{"inicio", i * 960}, {"duracao", 480}, {"nota", 60 + i}, {"velocidade", 90}});
    return QJsonObject{{"canal", 2}, {"compassos", 4}, {"notas", lista}};
}

// Scans row by row and then by column, so the result has a fixed order and can be compared
// directly with a literal list of cells.
QList<Celula> destacadas(const QTableWidget* grid)
{
    QList<Celula> celulas;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (lerDestacadoArraste(grid->item(r, c)))
                celulas.append({r, c});
    return celulas;
}

// Texto e papéis de cada célula, para ver que nada mudou.
QStringList retrato(const QTableWidget* tabela)
{
    // The table size is the first entry, so a row added or removed shows up even when all its
    // cells are blank.
    QStringList linhas{QStringLiteral("%1x%2").arg(tabela->rowCount()).arg(tabela->columnCount())};
    for (int r = 0; r < tabela->rowCount(); ++r)
        for (int c = 0; c < tabela->columnCount(); ++c) {
            // A cell without an item becomes "-", which differs from an item that is merely empty.
            // MIDI data, delay, tooltip and the drag highlight are not in the snapshot, so tests
            // that depend on them read the roles themselves or call destacadas.
            const QTableWidgetItem* item = tabela->item(r, c);
            linhas << (item ? QStringLiteral("%1|%2|%3|%4|%5")
                                  .arg(item->text(), lerCaminho(item), lerTextoCue(item))
                                  .arg(lerVolumeClipe(item))
                                  .arg(item->background().color().name())
                            : QStringLiteral("-"));
        }
    return linhas;
}

// Compares two snapshots position by position and adds one for each difference. The size entry
// counts like any other, and entries past the end of the shorter list are ignored, so the number
// means changed cells just when both tables have the same size.
int celulasMudadas(const QStringList& antes, const QStringList& depois)
{
    int mudadas = 0;
    for (int i = 0; i < std::min(antes.size(), depois.size()); ++i)
        mudadas += antes.at(i) != depois.at(i);
    return mudadas;
}

// Um clipe que chega a uma coluna leva o fundo dela e o texto legível sobre ele.
bool temCoresDaColuna(const QTableWidgetItem* clipe, const QTableWidgetItem* cabecalho)
{
    // For a header without a colour, cor is invalid and the clip must then have neither background
    // nor text colour. A colour carried over from the previous column would make this return
    // false.
    const QColor cor = corDoPapel(cabecalho->data(Qt::BackgroundRole));
    return corDoPapel(clipe->data(Qt::BackgroundRole)) == cor
        && corDoPapel(clipe->data(Qt::ForegroundRole)) == (cor.isValid() ? corTextoParaFundo(cor) : QColor());
}

// What the event reports once it has been handled. The defaults describe a refusal.
struct Resultado {
    bool aceito = false;
    Qt::DropAction acao = Qt::IgnoreAction;
};

} // namespace

// Qt Test runs init and cleanup around each test and each data row, so every run starts with a
// fresh window. The prepared environment and the temporary folder are shared by the whole class,
// and the tests only read the files in that folder.
class TstEdicaoClipes : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;
    QTemporaryDir pasta;
    // Replaced in init and destroyed in cleanup. Item pointers obtained through clipe() die with
    // it and must not be kept between tests.
    std::unique_ptr<JanelaTracks> j;
    // Title and text of each warning the panel gives, in order. It is emptied in init, so a test
    // sees just its own warnings.
    QList<QPair<QString, QString>> avisos;

    // Builds the path without checking that the file exists.
    QString arquivo(const QString& nome) const { return QDir(pasta.path()).filePath(nome); }

    // The caller owns the returned object and has to keep it alive for as long as events that
    // point to it are being sent.
    QMimeData* comArquivos(const QStringList& nomes) const
    {
        QList<QUrl> urls;
        for (const QString& nome : nomes)
            urls << (nome.contains(QLatin1String("://")) ? QUrl(nome) : QUrl::fromLocalFile(arquivo(nome)));
        auto* dados = new QMimeData;
        dados->setUrls(urls);
        return dados;
    }

    // Um evento de arraste no viewport do grid, sobre o centro da célula.
    Resultado arrastar(QEvent::Type tipo, const QMimeData* dados, int linha, int coluna)
    {
        const QPoint ponto = j->centroCelula(linha, coluna);
        // Files offer both copy and move, unlike the internal drag in moverInterno, which offers
        // just move.
        const Qt::DropActions acoes = Qt::CopyAction | Qt::MoveAction;
        // The handlers cast by event type, so the object must be of the matching class. Any type
        // other than DragEnter and DragMove is built as a drop.
        std::unique_ptr<QDropEvent> evento;
        if (tipo == QEvent::DragEnter)
            evento = std::make_unique<QDragEnterEvent>(ponto, acoes, dados, Qt::LeftButton, Qt::NoModifier);
        else if (tipo == QEvent::DragMove)
            evento = std::make_unique<QDragMoveEvent>(ponto, acoes, dados, Qt::LeftButton, Qt::NoModifier);
        else
            evento = std::make_unique<QDropEvent>(QPointF(ponto), acoes, dados, Qt::LeftButton, Qt::NoModifier);
        // Starts as refused, so an accepted result can only come from whoever handled the event.
        evento->setAccepted(false);
        // sendEvent is synchronous and passes through the event filters on the viewport first, so
        // the outcome can be read right after it returns.
        QApplication::sendEvent(j->grid->viewport(), evento.get());
        return {evento->isAccepted(), evento->dropAction()};
    }
    // Ends a drag without a drop, the other way in which the highlight has to disappear.
    void sairDoArraste()
    {
        QDragLeaveEvent saida;
        QApplication::sendEvent(j->grid->viewport(), &saida);
    }

    // O arraste de um clipe deste grid, como o filtro o entrega ao painel.
    Resultado moverInterno(QEvent::Type tipo, const QModelIndex& origem, int linha, int coluna)
    {
        // The source cell travels in this grid property and not in the mime data. The persistent
        // index follows its cell if rows above are removed, and an invalid index stands for a drag
        // with no source.
        j->grid->setProperty("clipeArrastado", QVariant::fromValue(QPersistentModelIndex(origem)));
        QMimeData dados;
        // The content "1" carries no clip. The same format sent without the property is the
        // "clipe" case of arrastesEstranhosNaoMudamAsTabelas, and there it must be refused.
        dados.setData(tipoMimeClipeArrastado, "1");
        const QPoint ponto = j->centroCelula(linha, coluna);
        const Qt::DropActions acoes = Qt::MoveAction;
        std::unique_ptr<QDropEvent> evento;
        if (tipo == QEvent::DragEnter)
            evento = std::make_unique<QDragEnterEvent>(ponto, acoes, &dados, Qt::LeftButton, Qt::NoModifier);
        else if (tipo == QEvent::DragMove)
            evento = std::make_unique<QDragMoveEvent>(ponto, acoes, &dados, Qt::LeftButton, Qt::NoModifier);
        else
            evento = std::make_unique<QDropEvent>(QPointF(ponto), acoes, &dados, Qt::LeftButton, Qt::NoModifier);
        evento->setAccepted(false);
        // Calls the panel directly instead of sending the event to the viewport, so the return
        // value tells whether the panel consumed it.
        const bool consumido = j->painel->tratarArrasteClipe(evento.get());
        // Cleared after each event so that a later drag from elsewhere is not taken for a move of
        // this clip.
        j->grid->setProperty("clipeArrastado", QVariant());
        // Both conditions count: an event the panel did not consume is a refusal whatever its
        // accepted flag says.
        return {consumido && evento->isAccepted(), evento->dropAction()};
    }

    // Returns null for a cell without an item and for coordinates outside the grid, such as the
    // -1, -1 of the case without a source.
    QTableWidgetItem* clipe(int linha, int coluna) { return j->grid->item(linha, coluna); }
    // Writes straight into the item, without the panel's rules or colours. The cell must already
    // have an item.
    void porArquivo(int linha, int coluna, const QString& nome)
    {
        QTableWidgetItem* item = clipe(linha, coluna);
        item->setText(nome);
        item->setData(Caminho, arquivo(nome));
    }
    void encherClipes();

private slots:
    void initTestCase();
    // Runs after the last cleanup, so no window is left when the environment is closed.
    void cleanupTestCase() { ambiente.encerrar(); }
    void init();
    // Qt Test calls this even when the test failed, so a broken test does not leave its window to
    // the next one.
    void cleanup() { j.reset(); }

    // A slot ending in _data feeds the slot of the same name, which runs once for each row
    // declared there.
    void arquivosSoltos_data();
    void arquivosSoltos();
    void soltarDeNovoECores();
    void destaqueSobreviveALinhaRemovida();
    void arrastesEstranhosNaoMudamAsTabelas_data();
    void arrastesEstranhosNaoMudamAsTabelas();
    void moverClipe_data();
    void moverClipe();
    void colar_data();
    void colar();
    void copiaERecusasDaColagem();
    void deleteSoComFocoNoGrid();
    void menuDaCelula();
};

void TstEdicaoClipes::initTestCase()
{
    // The environment has to be ready before init builds the first window. If a check in this
    // method fails, Qt Test runs none of the tests.
    QVERIFY(ambiente.preparar());
    QVERIFY(pasta.isValid());
    // The content is a single letter, so acceptance here cannot depend on decoding the media.
    // Baixo.wav and baixo.wav differ only in case and serve the check in soltarDeNovoECores that
    // they are two files.
    for (const char* nome : {"Baixo.wav", "baixo.wav", "Voz.MP3", "Cifra.pdf", "Clipe.mp4", "Foto.png", "notas.txt"}) {
        QFile f(arquivo(QString::fromLatin1(nome)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // A folder whose name ends like an audio file: the extension fits, but it is not a file and
    // must not become a clip.
    QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("Take.wav")));
}

void TstEdicaoClipes::init()
{
    // Done before the window is built, so anything the panel reports from then on belongs to the
    // new test.
    avisos.clear();
    j = std::make_unique<JanelaTracks>();
    // The order must match the enum Coluna, since the tests use its values as column numbers.
    j->montarColunas({cabecalhoTrack("Baixo", "audio", corBaixo), cabecalhoTrack("Guitarra", "audio"),
                      cabecalhoTrack("Synth", "midi", corSynth), cabecalhoTrack("Guia", "cue"),
                      cabecalhoTrack("Partitura", "partitura", corPartitura), cabecalhoTrack("Video", "video"),
                      cabecalhoTrack("Grupo", "grupo", {}, "g1"), cabecalhoTrack("Guia 2", "cue", corGuia2)},
                     3);
    // Warnings go to the list instead of to the user, which lets tests compare the exact title and
    // text.
    j->painel->definirAviso(
        [this](QWidget*, const QString& titulo, const QString& texto) { avisos.append({titulo, texto}); });
    QVERIFY(j->mostrar());
}

// Puts one clip of each kind in the first row, columns Baixo to Partitura, and leaves the other
// rows empty as targets. It writes the items directly, so a test starts from known roles without
// relying on the drop code.
void TstEdicaoClipes::encherClipes()
{
    porArquivo(0, Baixo, QStringLiteral("Baixo.wav"));
    // Volume and delay differ from zero so that a move or paste that loses either of them is
    // noticed.
    clipe(0, Baixo)->setData(VolumeClipe, -30);
    clipe(0, Baixo)->setData(AtrasoMs, 40);
    // Without this, moving the clip to the colourless Guitarra column would not show whether the
    // old background is removed.
    clipe(0, Baixo)->setBackground(corBaixo);
    porArquivo(0, Guitarra, QStringLiteral("Voz.MP3"));
    clipe(0, Synth)->setData(DadosMidi, clipeMidi(2));
    // The text matters as much as the data: copy and Delete treat a MIDI clip with no cell text as
    // an empty cell.
    clipe(0, Synth)->setText(QStringLiteral("MIDI · 2 notas"));
    // The role and the tooltip keep the line break, while the cell text is the same cue on one
    // line. Move and paste have to carry all three.
    clipe(0, Guia)->setData(TextoCue, QStringLiteral("Verso\nRefrao"));
    clipe(0, Guia)->setText(QStringLiteral("Verso Refrao"));
    clipe(0, Guia)->setToolTip(QStringLiteral("Verso\nRefrao"));
    porArquivo(0, Partitura, QStringLiteral("Cifra.pdf"));
    // These two roles are set on the sheet clip alone, to prove that move and paste take them
    // along.
    clipe(0, Partitura)->setData(ModoRolagem, 4);
    clipe(0, Partitura)->setData(RolagemAutomatica, true);
}

void TstEdicaoClipes::arquivosSoltos_data()
{
    QTest::addColumn<int>("coluna");
    QTest::addColumn<QStringList>("arquivos");
    // An empty name means that nothing may be placed in the cell.
    QTest::addColumn<QString>("esperado");
    // Kept apart from the expected file because a drop may be accepted and still place nothing. A
    // pdf over audio is accepted with no effect, while a wav over the MIDI column is refused.
    QTest::addColumn<bool>("soltaAceita");
    QTest::newRow("wav no áudio") << int(Baixo) << QStringList{"Baixo.wav"} << "Baixo.wav" << true;
    QTest::newRow("MP3 maiúsculo no áudio") << int(Guitarra) << QStringList{"Voz.MP3"} << "Voz.MP3" << true;
    QTest::newRow("pdf no áudio") << int(Baixo) << QStringList{"Cifra.pdf"} << "" << true;
    QTest::newRow("pdf na partitura") << int(Partitura) << QStringList{"Cifra.pdf"} << "Cifra.pdf" << true;
    QTest::newRow("wav na partitura") << int(Partitura) << QStringList{"Baixo.wav"} << "" << true;
    QTest::newRow("vídeo") << int(Video) << QStringList{"Clipe.mp4"} << "Clipe.mp4" << true;
    QTest::newRow("imagem no vídeo") << int(Video) << QStringList{"Foto.png"} << "" << true;
    QTest::newRow("wav no MIDI") << int(Synth) << QStringList{"Baixo.wav"} << "" << false;
    QTest::newRow("wav no CUE") << int(Guia) << QStringList{"Baixo.wav"} << "" << true;
    QTest::newRow("wav no grupo") << int(Grupo) << QStringList{"Baixo.wav"} << "" << true;
    QTest::newRow("pasta com nome de wav") << int(Baixo) << QStringList{"Take.wav"} << "" << true;
    // Cifra.pdf comes first but does not fit an audio column, so the search goes on to Voz.MP3.
    // The extra files are not spread over neighbouring cells.
    QTest::newRow("três, só o segundo cabe") << int(Baixo) << QStringList{"Cifra.pdf", "Voz.MP3", "notas.txt"}
                                             << "Voz.MP3" << true;
    QTest::newRow("dois que cabem: o primeiro") << int(Baixo) << QStringList{"Voz.MP3", "Baixo.wav"} << "Voz.MP3"
                                                << true;
    // The address ends in .wav, but it has no local path to store in the cell.
    QTest::newRow("endereço remoto") << int(Baixo) << QStringList{"http://exemplo.com/Baixo.wav"} << "" << true;
}

void TstEdicaoClipes::arquivosSoltos()
{
    QFETCH(int, coluna);
    QFETCH(QStringList, arquivos);
    QFETCH(QString, esperado);
    QFETCH(bool, soltaAceita);
    std::unique_ptr<QMimeData> dados(comArquivos(arquivos));
    const QStringList antes = retrato(j->grid);

    // Entering is accepted in every row of the table, even for files that do not fit. The answer
    // for the particular cell comes with the move event that follows.
    QVERIFY(arrastar(QEvent::DragEnter, dados.get(), 1, coluna).aceito);
    const Resultado passagem = arrastar(QEvent::DragMove, dados.get(), 1, coluna);
    QCOMPARE(passagem.aceito, !esperado.isEmpty());
    // The highlight tells the user where the file will land, so it must appear exactly when the
    // move is accepted.
    QCOMPARE(destacadas(j->grid), (esperado.isEmpty() ? QList<Celula>{} : QList<Celula>{{1, coluna}}));
    QCOMPARE(arrastar(QEvent::Drop, dados.get(), 1, coluna).aceito, soltaAceita);
    // Holds for refused drops as well, otherwise a cell would stay marked after the drag is over.
    QVERIFY(destacadas(j->grid).isEmpty());

    if (esperado.isEmpty()) {
        QVERIFY(lerCaminho(clipe(1, coluna)).isEmpty());
        QVERIFY(clipe(1, coluna)->text().isEmpty());
        return;
    }
    QCOMPARE(lerCaminho(clipe(1, coluna)), arquivo(esperado));
    QCOMPARE(clipe(1, coluna)->text(), esperado);
    QCOMPARE(clipe(1, coluna)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    // The target also becomes the current cell, the one that copy, paste and Delete act on.
    QCOMPARE(j->grid->currentIndex(), j->grid->model()->index(1, coluna));
    // Só a célula alvo mudou.
    QCOMPARE(celulasMudadas(antes, retrato(j->grid)), 1);
}

void TstEdicaoClipes::soltarDeNovoECores()
{
    // The pointer is read after several drops, so this test relies on the panel updating the
    // existing item and not replacing it.
    QTableWidgetItem* baixo = clipe(0, Baixo);
    // Enters and drops without a move in between. A QVERIFY that fails in here returns from the
    // lambda and not from the test, which carries on to the next check.
    const auto soltar = [this](int linha, int coluna, const QString& nome) {
        std::unique_ptr<QMimeData> dados(comArquivos({nome}));
        QVERIFY(arrastar(QEvent::DragEnter, dados.get(), linha, coluna).aceito);
        QVERIFY(arrastar(QEvent::Drop, dados.get(), linha, coluna).aceito);
    };
    soltar(0, Baixo, QStringLiteral("Baixo.wav"));
    // Set by hand after the first drop, so that a second drop which resets them can be told from
    // one that keeps them.
    baixo->setData(VolumeClipe, -50);
    baixo->setData(AtrasoMs, 120);
    baixo->setData(ArquivoAusente, arquivo(QStringLiteral("Baixo.wav")));
    // O mesmo arquivo mantém volume e atraso (e os outros papéis).
    soltar(0, Baixo, QStringLiteral("Baixo.wav"));
    QCOMPARE(lerVolumeClipe(baixo), -50);
    QCOMPARE(lerAtrasoMs(baixo), 120);
    // Aqui os caminhos diferenciam maiúsculas: outro arquivo, volume e atraso zerados.
    soltar(0, Baixo, QStringLiteral("baixo.wav"));
    QCOMPARE(lerCaminho(baixo), arquivo(QStringLiteral("baixo.wav")));
    // Reads the raw role to demand a stored 0. A missing role would not pass, unlike after Delete,
    // where the roles must be gone.
    QCOMPARE(baixo->data(VolumeClipe), QVariant(0));
    QCOMPARE(baixo->data(AtrasoMs), QVariant(0));
    // The drop replaces path, volume and delay but leaves this role alone, so it still holds the
    // path of the earlier file.
    QCOMPARE(lerArquivoAusente(baixo), arquivo(QStringLiteral("Baixo.wav")));
    // Cor da coluna: fundo dela e texto legível (branco no escuro, preto no claro).
    QCOMPARE(baixo->background().color(), corBaixo);
    QCOMPARE(baixo->foreground().color(), QColor(Qt::white));
    soltar(2, Partitura, QStringLiteral("Cifra.pdf"));
    QCOMPARE(clipe(2, Partitura)->background().color(), corPartitura);
    QCOMPARE(clipe(2, Partitura)->foreground().color(), QColor(Qt::black));
    // Coluna sem cor: as cores que a célula tinha ficam.
    QTableWidgetItem* guitarra = clipe(1, Guitarra);
    // Colours that no column uses, so they can only survive if the drop did not touch them.
    guitarra->setBackground(QColor("#804000"));
    guitarra->setForeground(QColor("#ffff00"));
    soltar(1, Guitarra, QStringLiteral("Voz.MP3"));
    QCOMPARE(guitarra->background().color(), QColor("#804000"));
    QCOMPARE(guitarra->foreground().color(), QColor("#ffff00"));
    // Uma célula sem item ganha um.
    delete j->grid->takeItem(2, Baixo);
    soltar(2, Baixo, QStringLiteral("Voz.MP3"));
    QVERIFY(clipe(2, Baixo));
    QCOMPARE(clipe(2, Baixo)->text(), QStringLiteral("Voz.MP3"));
}

void TstEdicaoClipes::destaqueSobreviveALinhaRemovida()
{
    std::unique_ptr<QMimeData> dados(comArquivos({QStringLiteral("Baixo.wav")}));
    QVERIFY(arrastar(QEvent::DragEnter, dados.get(), 2, Baixo).aceito);
    QVERIFY(arrastar(QEvent::DragMove, dados.get(), 2, Baixo).aceito);
    QCOMPARE(destacadas(j->grid), (QList<Celula>{{2, Baixo}}));
    // Uma música acima sai durante o arraste: a célula destacada sobe uma linha.
    j->grid->removeRow(0);
    // The two tables have one row per song, so the row is removed from both to keep them aligned.
    j->setList->removeRow(0);
    // The mark is stored in the item and moves with it from row 2 to row 1.
    QCOMPARE(destacadas(j->grid), (QList<Celula>{{1, Baixo}}));
    // Leaving has to find the marked cell where it is now. A panel that remembered row 2 as a
    // plain number would miss it and leave row 1 marked.
    sairDoArraste();
    QVERIFY(destacadas(j->grid).isEmpty());

    // A própria linha destacada sai: nada fica marcado e o próximo destaque vale.
    QVERIFY(arrastar(QEvent::DragEnter, dados.get(), 1, Baixo).aceito);
    QVERIFY(arrastar(QEvent::DragMove, dados.get(), 1, Baixo).aceito);
    // The marked item is destroyed along with its row while the panel still has it as the target.
    // The next move must cope with that and mark row 0.
    j->grid->removeRow(1);
    QVERIFY(arrastar(QEvent::DragMove, dados.get(), 0, Baixo).aceito);
    QCOMPARE(destacadas(j->grid), (QList<Celula>{{0, Baixo}}));
    sairDoArraste();
    QVERIFY(destacadas(j->grid).isEmpty());
}

void TstEdicaoClipes::arrastesEstranhosNaoMudamAsTabelas_data()
{
    QTest::addColumn<QString>("origem");
    QTest::newRow("linha do set list") << "setlist";
    QTest::newRow("célula do próprio grid pelo formato da tabela") << "grid";
    QTest::newRow("música arrastada") << "musica";
    QTest::newRow("texto de outro programa") << "texto";
    // Uses the same format as an internal drag, but the grid has no source cell set for it.
    QTest::newRow("clipe de outra instância") << "clipe";
}

void TstEdicaoClipes::arrastesEstranhosNaoMudamAsTabelas()
{
    QFETCH(QString, origem);
    encherClipes();
    std::unique_ptr<QMimeData> dados;
    if (origem == QLatin1String("setlist")) {
        // mimeData returns a new object that the caller owns. It is in Qt's own item format, which
        // a table could insert by itself if the event got through to it.
        dados.reset(j->setList->model()->mimeData({j->setList->model()->index(0, 0)}));
    } else if (origem == QLatin1String("grid")) {
        dados.reset(j->grid->model()->mimeData({j->grid->model()->index(0, Baixo)}));
    } else {
        dados = std::make_unique<QMimeData>();
        if (origem == QLatin1String("musica"))
            dados->setData(QStringLiteral("application/x-corvandale-musica"), "0");
        else if (origem == QLatin1String("texto"))
            dados->setText(QStringLiteral("Baixo.wav"));
        else
            dados->setData(tipoMimeClipeArrastado, "1");
    }
    // Taken from both tables, since a stray drop could change the target or take rows from the
    // source.
    const QStringList grid = retrato(j->grid);
    const QStringList setList = retrato(j->setList);
    // Both targets are empty cells in audio columns, where a wav file would be welcome, so the
    // refusal is due to what is dragged and not to the column.
    for (const Celula& alvo : {Celula{1, Guitarra}, Celula{2, Baixo}}) {
        // Recusado na entrada, o Qt não entrega passagem nem soltura ao grid...
        QVERIFY(!arrastar(QEvent::DragEnter, dados.get(), alvo.first, alvo.second).aceito);
        // ...e mesmo entregues, o filtro as consome recusadas.
        const QPoint ponto = j->centroCelula(alvo.first, alvo.second);
        QDragMoveEvent passagem(ponto, Qt::CopyAction | Qt::MoveAction, dados.get(), Qt::LeftButton, Qt::NoModifier);
        // Starts as accepted, the opposite of arrastar, so the filter has to refuse it actively.
        passagem.setAccepted(true);
        // The call goes through QObject but still runs the panel's override. A true result means
        // the event stops there and the table never handles it.
        QVERIFY(static_cast<QObject*>(j->painel)->eventFilter(j->grid->viewport(), &passagem));
        QVERIFY(!passagem.isAccepted());
        QDropEvent soltura(QPointF(ponto), Qt::CopyAction | Qt::MoveAction, dados.get(), Qt::LeftButton,
                           Qt::NoModifier);
        soltura.setAccepted(true);
        QVERIFY(static_cast<QObject*>(j->painel)->eventFilter(j->grid->viewport(), &soltura));
        QVERIFY(!soltura.isAccepted());
    }
    QCOMPARE(retrato(j->grid), grid);
    QCOMPARE(retrato(j->setList), setList);
    QCOMPARE(j->grid->rowCount(), j->setList->rowCount());
    QVERIFY(destacadas(j->grid).isEmpty());
}

void TstEdicaoClipes::moverClipe_data()
{
    QTest::addColumn<Celula>("origem");
    QTest::addColumn<Celula>("destino");
    // True when the clip must change cells. The rows with false must leave the snapshot of the
    // grid as it was.
    QTest::addColumn<bool>("move");
    QTest::newRow("áudio para outra música, mesma coluna") << Celula{0, Baixo} << Celula{2, Baixo} << true;
    // Dropping a clip on its own cell must do nothing. Copying to the target and then emptying the
    // source would erase the clip.
    QTest::newRow("áudio para a mesma célula") << Celula{0, Baixo} << Celula{0, Baixo} << false;
    QTest::newRow("áudio para outra coluna de áudio") << Celula{0, Baixo} << Celula{1, Guitarra} << true;
    QTest::newRow("áudio para MIDI") << Celula{0, Baixo} << Celula{1, Synth} << false;
    QTest::newRow("áudio para partitura") << Celula{0, Baixo} << Celula{1, Partitura} << false;
    QTest::newRow("áudio para grupo") << Celula{0, Baixo} << Celula{1, Grupo} << false;
    QTest::newRow("pdf para partitura") << Celula{0, Partitura} << Celula{2, Partitura} << true;
    QTest::newRow("pdf para áudio") << Celula{0, Partitura} << Celula{1, Baixo} << false;
    QTest::newRow("MIDI para MIDI") << Celula{0, Synth} << Celula{1, Synth} << true;
    QTest::newRow("MIDI para áudio") << Celula{0, Synth} << Celula{1, Baixo} << false;
    QTest::newRow("CUE para outro CUE") << Celula{0, Guia} << Celula{2, Guia2} << true;
    QTest::newRow("CUE para áudio") << Celula{0, Guia} << Celula{1, Guitarra} << false;
    QTest::newRow("célula vazia") << Celula{1, Guitarra} << Celula{2, Guitarra} << false;
    // These coordinates produce an invalid index, the one case in which even entering is refused.
    QTest::newRow("sem origem") << Celula{-1, -1} << Celula{2, Guitarra} << false;
}

void TstEdicaoClipes::moverClipe()
{
    QFETCH(Celula, origem);
    QFETCH(Celula, destino);
    QFETCH(bool, move);
    encherClipes();
    const QModelIndex indiceOrigem = j->grid->model()->index(origem.first, origem.second);
    const QTableWidgetItem* fonte = clipe(origem.first, origem.second);
    // A copy is needed because the move empties the source item, and the comparison comes after
    // that.
    const std::unique_ptr<QTableWidgetItem> antes(fonte ? fonte->clone() : nullptr);
    const QStringList retratoAntes = retrato(j->grid);

    // Entering depends on having a source and not on the target. For audio over MIDI the enter is
    // accepted, then the move and the drop are refused.
    QCOMPARE(moverInterno(QEvent::DragEnter, indiceOrigem, destino.first, destino.second).aceito,
             indiceOrigem.isValid());
    QCOMPARE(moverInterno(QEvent::DragMove, indiceOrigem, destino.first, destino.second).aceito, move);
    QCOMPARE(destacadas(j->grid), move ? QList<Celula>{destino} : QList<Celula>{});
    const Resultado soltura = moverInterno(QEvent::Drop, indiceOrigem, destino.first, destino.second);
    QCOMPARE(soltura.aceito, move);
    QVERIFY(destacadas(j->grid).isEmpty());
    if (!move) {
        QCOMPARE(retrato(j->grid), retratoAntes);
        return;
    }
    QCOMPARE(soltura.acao, Qt::MoveAction);
    // The source keeps its item and just loses the content, so the cell remains usable.
    const QTableWidgetItem* vazia = clipe(origem.first, origem.second);
    QVERIFY(vazia);
    QVERIFY(vazia->text().isEmpty());
    // The roles must be absent, not set to blank values. That includes the colours: the Baixo cell
    // had #336699 and has to give it up.
    for (int papel : {int(Caminho), int(TextoCue), int(DadosMidi), int(Qt::BackgroundRole), int(Qt::ForegroundRole)})
        QVERIFY(!vazia->data(papel).isValid());
    const QTableWidgetItem* chegou = clipe(destino.first, destino.second);
    QCOMPARE(chegou->text(), antes->text());
    // Colours are left out of this list because they come from the target column, which the next
    // check covers.
    for (int papel : {int(Caminho), int(VolumeClipe), int(AtrasoMs), int(TextoCue), int(DadosMidi), int(ModoRolagem),
                      int(RolagemAutomatica), int(Qt::ToolTipRole)})
        QCOMPARE(chegou->data(papel), antes->data(papel));
    QVERIFY(temCoresDaColuna(chegou, j->grid->horizontalHeaderItem(destino.second)));
    QCOMPARE(selecionadas(j->grid), QList<Celula>{destino});
    QCOMPARE(j->grid->currentIndex(), j->grid->model()->index(destino.first, destino.second));
}

void TstEdicaoClipes::colar_data()
{
    QTest::addColumn<Celula>("origem");
    QTest::addColumn<Celula>("destino");
    QTest::addColumn<bool>("cola");
    QTest::newRow("CUE em áudio") << Celula{0, Guia} << Celula{1, Baixo} << false;
    QTest::newRow("CUE em outro CUE") << Celula{0, Guia} << Celula{2, Guia2} << true;
    QTest::newRow("pdf em outra partitura") << Celula{0, Partitura} << Celula{1, Partitura} << true;
    QTest::newRow("pdf em áudio") << Celula{0, Partitura} << Celula{1, Baixo} << false;
    QTest::newRow("wav em outro áudio") << Celula{0, Baixo} << Celula{2, Guitarra} << true;
    QTest::newRow("wav em vídeo") << Celula{0, Baixo} << Celula{2, Video} << false;
    QTest::newRow("MIDI em MIDI") << Celula{0, Synth} << Celula{2, Synth} << true;
    QTest::newRow("MIDI em CUE") << Celula{0, Synth} << Celula{1, Guia} << false;
    // Voz.MP3 goes over Baixo.wav, which has volume -30 and delay 40. The result must match the
    // copied clip, so those two values may not linger.
    QTest::newRow("sobre um clipe") << Celula{0, Guitarra} << Celula{0, Baixo} << true;
}

void TstEdicaoClipes::colar()
{
    QFETCH(Celula, origem);
    QFETCH(Celula, destino);
    QFETCH(bool, cola);
    encherClipes();
    // Marks the source before copying, to prove further down that a drag highlight does not travel
    // with the clip.
    clipe(origem.first, origem.second)->setData(DestacadoArraste, true);
    j->grid->selecionarSozinha(origem.first, origem.second);
    j->painel->copiarClipe();
    // The clipboard offers this one format, with no text or file list beside it.
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{tipoMimeClipeCopiado});
    const std::unique_ptr<QTableWidgetItem> copiado(clipe(origem.first, origem.second)->clone());
    const QStringList antes = retrato(j->grid);

    j->grid->selecionarSozinha(destino.first, destino.second);
    j->painel->colarClipe();
    if (!cola) {
        // An incompatible column gives exactly one warning and leaves the grid alone, whereas
        // unreadable content in the next test is dropped silently.
        QCOMPARE(avisos, (QList<QPair<QString, QString>>{
                             {QStringLiteral("Colar clipe"), QStringLiteral("A track de destino não é compatível com este clipe.")}}));
        QCOMPARE(retrato(j->grid), antes);
        return;
    }
    QVERIFY(avisos.isEmpty());
    const QTableWidgetItem* colado = clipe(destino.first, destino.second);
    for (int papel : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Caminho), int(VolumeClipe), int(AtrasoMs),
                      int(TextoCue), int(DadosMidi), int(ModoRolagem), int(RolagemAutomatica)})
        QCOMPARE(colado->data(papel), copiado->data(papel));
    // The role is present and false, so the pasted clip is not drawn as a drag target.
    QCOMPARE(colado->data(DestacadoArraste), QVariant(false));
    QVERIFY(temCoresDaColuna(colado, j->grid->horizontalHeaderItem(destino.second)));
    QCOMPARE(selecionadas(j->grid), QList<Celula>{destino});
    // A origem fica como estava.
    QCOMPARE(lerCaminho(clipe(origem.first, origem.second)), lerCaminho(copiado.get()));
}

void TstEdicaoClipes::copiaERecusasDaColagem()
{
    encherClipes();
    QClipboard* area = QGuiApplication::clipboard();
    // Célula vazia, ou atual sem estar selecionada: nada vai para a área.
    area->setText(QStringLiteral("antes"));
    j->grid->selecionarSozinha(2, Guitarra);
    j->painel->copiarClipe();
    // It has MIDI data but no cell text, so copying treats it like an empty cell.
    clipe(2, Synth)->setData(DadosMidi, ClipeMidi::padrao());
    j->grid->selecionarSozinha(2, Synth);
    j->painel->copiarClipe();
    j->grid->clearSelection();
    // NoUpdate moves the current cell without selecting it. Baixo holds a clip, so copying fails
    // here because of the missing selection alone.
    j->grid->setCurrentCell(0, Baixo, QItemSelectionModel::NoUpdate);
    j->painel->copiarClipe();
    // The text put there first has outlived all three attempts.
    QCOMPARE(area->text(), QStringLiteral("antes"));
    QVERIFY(!area->mimeData()->hasFormat(tipoMimeClipeCopiado));

    // Conteúdo que o leitor recusa: nada colado, nada mostrado.
    QTableWidgetItem modelo(QStringLiteral("x.wav"));
    modelo.setData(Caminho, arquivo(QStringLiteral("Baixo.wav")));
    QByteArray versao2 = gravarClipeCopiado(modelo, false);
    // The content is otherwise identical to a valid copy, so this one byte is what gets it
    // refused.
    versao2[3] = 2;
    QByteArray grande = gravarClipeCopiado(modelo, false);
    // Appending the full limit to a valid copy puts the total over it, whatever the limit is.
    grande.append(QByteArray(tamanhoMaximoClipeCopiado, '\0'));
    const QStringList antes = retrato(j->grid);
    for (const QByteArray& conteudo : {versao2, grande}) {
        // A new object each time, because the clipboard takes ownership in setMimeData.
        auto* dados = new QMimeData;
        dados->setData(tipoMimeClipeCopiado, conteudo);
        area->setMimeData(dados);
        // An empty audio cell would accept this wav, so nothing but the content can stop the
        // paste.
        j->grid->selecionarSozinha(1, Guitarra);
        j->painel->colarClipe();
    }
    QCOMPARE(retrato(j->grid), antes);
    QVERIFY(avisos.isEmpty());
}

void TstEdicaoClipes::deleteSoComFocoNoGrid()
{
    encherClipes();
    j->janela.activateWindow();
    // A widget only has keyboard focus in the active window, so the focus checks below would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&j->janela));
    int deletesNoPainel = 0;
    // Counts the Delete presses that reach the panel. It returns false so that the panel still
    // handles each one as usual.
    struct Contador : QObject {
        int* contagem;
        explicit Contador(int* c) : contagem(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete)
                ++*contagem;
            return false;
        }
    } contador(&deletesNoPainel);
    j->painel->installEventFilter(&contador);

    // O Delete num controle do mixer sobe até o painel, que não apaga o clipe.
    auto* fader = j->painel->painelMixers()->coluna(0)->findChild<FaderVolumeSlider*>(QStringLiteral("faderVolume"));
    // The clip is selected and current, so it would be erased if the panel ignored where the focus
    // is.
    j->grid->selecionarSozinha(0, Baixo);
    fader->setFocus();
    QVERIFY(fader->hasFocus());
    QTest::keyClick(fader, Qt::Key_Delete);
    // Shows that the key really arrived at the panel. Without it, the clip could be intact just
    // because the slider kept the event.
    QCOMPARE(deletesNoPainel, 1);
    QCOMPARE(lerCaminho(clipe(0, Baixo)), arquivo(QStringLiteral("Baixo.wav")));

    // Com o foco no grid apaga a célula atual, e só ela.
    j->grid->setFocus();
    const QStringList antes = retrato(j->grid);
    QTest::keyClick(j->grid, Qt::Key_Delete);
    QCOMPARE(deletesNoPainel, 2);
    const QTableWidgetItem* apagado = clipe(0, Baixo);
    QVERIFY(apagado->text().isEmpty());
    QVERIFY(apagado->toolTip().isEmpty());
    // Every role has to be removed, including volume and delay, which a drop of another file sets
    // to 0 instead.
    for (int papel : {int(Caminho), int(VolumeClipe), int(AtrasoMs), int(TextoCue), int(DadosMidi),
                      int(RolagemAutomatica), int(ModoRolagem), int(Qt::BackgroundRole), int(Qt::ForegroundRole)})
        QVERIFY(!apagado->data(papel).isValid());
    QCOMPARE(celulasMudadas(antes, retrato(j->grid)), 1);

    // Um clipe MIDI sem notas não tem texto: nada muda.
    clipe(1, Synth)->setData(DadosMidi, ClipeMidi::padrao());
    // A cell without text counts as empty for Delete, so its MIDI data stays.
    j->grid->selecionarSozinha(1, Synth);
    QTest::keyClick(j->grid, Qt::Key_Delete);
    QCOMPARE(clipe(1, Synth)->data(DadosMidi), QVariant(ClipeMidi::padrao()));
    j->painel->removeEventFilter(&contador);
}

void TstEdicaoClipes::menuDaCelula()
{
    encherClipes();
    QStringList entradas;
    QString escolher;
    // Has to be called before menuClipe, which does not return while the menu is open. The timer
    // fires inside the menu's own event loop, notes the entries and then chooses one or closes the
    // menu.
    const auto lerMenu = [&] {
        QTimer::singleShot(0, this, [&] {
            // Null when no menu opened, in which case nothing is recorded.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* escolhida = nullptr;
            for (QAction* acao : menu->actions()) {
                // Stores text and state together: "Copiar clipe\tCtrl+C=1" is an enabled entry and
                // "=0" a disabled one.
                entradas << QStringLiteral("%1=%2").arg(acao->text()).arg(acao->isEnabled());
                if (acao->text() == escolher)
                    escolhida = acao;
            }
            // Como o usuário: a entrada ativa e Enter.
            if (escolhida) {
                menu->setActiveAction(escolhida);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // Without an entry to choose, the menu has to be closed here or menuClipe would
                // keep waiting.
                menu->close();
            }
        });
    };
    // Fora das células não abre.
    lerMenu();
    // The point lies 40 pixels to the right of the last column, level with the last row, so no
    // cell is under it.
    const QRect ultima = j->grid->visualRect(j->grid->model()->index(2, Guia2));
    j->painel->menuClipe(QPoint(ultima.right() + 40, ultima.center().y()));
    // With no menu there is no inner loop to run the timer. It is let through here, or it would
    // fire during the next menu and record its entries too.
    QCoreApplication::processEvents();
    QVERIFY(entradas.isEmpty());

    // Numa célula vazia não selecionada: ela vira a única seleção; colar só com conteúdo na área.
    QGuiApplication::clipboard()->setText(QStringLiteral("nada"));
    j->grid->selecionarSozinha(0, Baixo);
    lerMenu();
    j->painel->menuClipe(j->centroCelula(1, Guitarra));
    // Copy is disabled because the cell is empty, and paste because the clipboard holds plain
    // text.
    QCOMPARE(entradas, (QStringList{"Copiar clipe\tCtrl+C=0", "Colar clipe\tCtrl+V=0"}));
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{1, Guitarra}}));

    // Numa célula já selecionada a seleção fica; a entrada copia.
    j->grid->selecionarSozinha(0, Baixo);
    // Ctrl adds the second cell to the selection instead of replacing it, and makes it the current
    // one.
    QTest::mouseClick(j->grid->viewport(), Qt::LeftButton, Qt::ControlModifier, j->centroCelula(0, Guitarra));
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{0, Baixo}, {0, Guitarra}}));
    // The list accumulates over calls, so it is emptied before each new menu.
    entradas.clear();
    escolher = QStringLiteral("Copiar clipe\tCtrl+C");
    lerMenu();
    j->painel->menuClipe(j->centroCelula(0, Guitarra));
    // Paste is still 0 because the states are recorded before the copy entry is triggered.
    QCOMPARE(entradas, (QStringList{"Copiar clipe\tCtrl+C=1", "Colar clipe\tCtrl+V=0"}));
    QCOMPARE(selecionadas(j->grid), (QList<Celula>{{0, Baixo}, {0, Guitarra}}));
    QCOMPARE(j->grid->currentIndex(), j->grid->model()->index(0, Guitarra));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(tipoMimeClipeCopiado));

    // Com um clipe na área, colar fica disponível e cola na célula do menu.
    entradas.clear();
    escolher = QStringLiteral("Colar clipe\tCtrl+V");
    lerMenu();
    j->painel->menuClipe(j->centroCelula(2, Baixo));
    QCOMPARE(entradas, (QStringList{"Copiar clipe\tCtrl+C=0", "Colar clipe\tCtrl+V=1"}));
    // Voz.MP3 came from Guitarra in the previous step, and it lands in the cell where the menu was
    // opened although other cells were selected until then.
    QCOMPARE(lerCaminho(clipe(2, Baixo)), arquivo(QStringLiteral("Voz.MP3")));
}

// Supplies main with a QApplication. The .moc include below it is needed because the Q_OBJECT
// class is declared in this .cpp and not in a header.
QTEST_MAIN(TstEdicaoClipes)
#include "tst_edicao_clipes.moc"
