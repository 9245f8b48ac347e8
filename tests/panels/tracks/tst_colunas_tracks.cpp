// Colunas do grid pelo menu do cabeçalho, no painel de verdade com o mixer: a
// tabela de inserção (lugar, nome, tipo, grupo e cor herdados), Ctrl+T, as
// entradas do menu por coluna e seleção, excluir e duplicar levando o estado de
// cada canal com a sua coluna, cores, formantes, transposição, standby e o
// editor de nome. Menus e diálogos passam por funções do teste.

#include "JanelaTracks.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/mixer/SliderPan.h"
#include "panels/model/CoresPainel.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"
#include "panels/tracks/DelegadoCabecalhoTrack.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Abre o menu sem laço modal: guarda as entradas e dispara a escolhida pelo
// texto ("Standby/Remover standby" para um submenu).
struct RoteiroMenu {
    // Full path of the entry to trigger, written without the state marks. When no enabled entry
    // matches it, the menu is only listed and nothing runs.
    QString escolha;
    // Entries of the last menu opened, with their marks, in the order shown.
    QStringList entradas;
    // Global position the panel asked for, kept so a test can compare it with the point that was
    // clicked.
    QPoint posicao;

    // Stands in for a modal exec: takes the same menu and position and returns the triggered
    // action, or null when nothing matched, as a dismissed menu would.
    QAction* abrir(QMenu* menu, const QPoint& global)
    {
        posicao = global;
        entradas.clear();
        QAction* escolhida = nullptr;
        // The walk finishes before anything is triggered. The action's slots may change the grid
        // or the menu itself, so triggering inside the loop could disturb the list being read. It
        // also means the recorded entries show the state before the action ran.
        percorrer(menu, QString(), &escolhida);
        if (escolhida)
            escolhida->activate(QAction::Trigger);
        return escolhida;
    }

private:
    // "texto" com "-" quando desabilitada, "[x]"/"[ ]" nas marcáveis; as ocultas ficam de fora.
    void percorrer(QMenu* menu, const QString& prefixo, QAction** escolhida)
    {
        for (QAction* acao : menu->actions()) {
            if (acao->isSeparator() || !acao->isVisible())
                continue;
            // Two strings are built: nome is the bare path used to match the choice, entrada is
            // the same path plus its marks. A test can therefore ask for "Não Transpor" whether it
            // is listed as "Não Transpor [ ]" or "Não Transpor [x]".
            const QString nome = prefixo + acao->text();
            QString entrada = nome;
            if (acao->isCheckable())
                entrada += acao->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
            if (!acao->isEnabled())
                entrada += QStringLiteral(" -");
            entradas << entrada;
            // A submenu is listed as an entry of its own and then walked with its path as prefix,
            // so "Standby" is followed by "Standby/Remover standby". Only entries without a
            // submenu can be chosen, and a disabled one is listed but never triggered. If two
            // paths were equal, the last would win.
            if (acao->menu())
                percorrer(acao->menu(), nome + QLatin1Char('/'), escolhida);
            else if (nome == escolha && acao->isEnabled())
                *escolhida = acao;
        }
    }
};

// Copy of a mixer channel's settings, held by value so it can still be compared after the column
// it came from was removed or moved. The id is part of it, so equality means the same channel and
// not just equal settings.
struct Estado {
    QString id;
    int volume;
    int pan;
    bool mute;
    QString rota;
    // Compares member by member, so a field added to the struct enters the comparison without
    // further work, as long as estado() fills it too.
    bool operator==(const Estado&) const = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints both states when they
// differ. The returned buffer is allocated by QTest::toString and freed by the test framework.
char* toString(const Estado& e)
{
    return QTest::toString(QStringLiteral("%1 %2 %3 %4 %5").arg(e.id).arg(e.volume).arg(e.pan).arg(e.mute).arg(e.rota));
}

// The values are given by position, so they must follow the order in which Estado declares its
// fields.
Estado estado(const ColunaMixerTrack* canal)
{
    return {canal->id(), canal->volume(), canal->pan(), canal->mute(), canal->rota()};
}

} // namespace

// Each test builds its columns in a fresh window, acts through header clicks or the header menu,
// and then compares the grid, the header roles and the mixer. Columns are named by logical index
// throughout; places on screen are checked through visualIndex(). The dialog functions installed
// in init() record what was asked and answer from the members below, so a test steers a dialog by
// setting a member before opening the menu.
class TstColunasTracks : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;
    // Rebuilt for each test by init() and destroyed by cleanup(). The header pointer below is
    // taken from this window's panel, so it is only good between those two calls.
    std::unique_ptr<JanelaTracks> j;
    DelegadoCabecalhoTrack* cabecalho = nullptr;
    RoteiroMenu menu;
    // Each question asked, as "title: text".
    QStringList perguntas;
    // Answer given to the confirmation questions; false plays the user who refuses.
    bool resposta = true;
    // Title and initial colour of each colour request, so a test can check which colour the dialog
    // would start from.
    QList<QPair<QString, QColor>> pedidosCor;
    // An invalid colour plays the cancelled dialog, which is also the state init() leaves it in.
    QColor corEscolhida;
    // Flat list with three strings per request: title at 0, starting path at 1, filter at 2. A
    // test that reads fixed positions has to clear it before a new round.
    QStringList pedidosArquivo;
    QString arquivoEscolhido;

    // Bateria (#884422) | Banda (grupo g1, #204080) | Voz (g1) | Click | Synth (MIDI), 3 músicas.
    void montarPadrao()
    {
        // Gives the logical indexes the tests rely on: 0 Bateria, 1 Banda, 2 Voz, 3 Click, 4
        // Synth. The next column created gets logical index 5 wherever it is shown. Changing this
        // order means revisiting the indexes in the tests.
        j->montarColunas({cabecalhoTrack("Bateria", "audio", QColor("#884422")),
                          cabecalhoTrack("Banda", "grupo", QColor("#204080"), "g1"),
                          cabecalhoTrack("Voz", "audio", {}, {}, "g1"), cabecalhoTrack("Click", "audio"),
                          cabecalhoTrack("Synth", "midi")},
                         3);
    }
    QPoint pontoDaSecao(int logica) const
    {
        // A point 30 pixels inside the section's left edge and halfway down, in viewport
        // coordinates, so it follows a section that was moved or scrolled.
        return QPoint(cabecalho->sectionViewportPosition(logica) + 30, cabecalho->height() / 2);
    }
    void clicar(int logica, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
    {
        // The event goes to the viewport, not to the header widget, because in Qt's scroll-area
        // views the viewport is what receives the mouse.
        QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, modificadores, pontoDaSecao(logica));
    }
    // O menu da seção, com a entrada escolhida; devolve as entradas mostradas.
    QStringList menuDe(int logica, const QString& escolha = {})
    {
        // The choice must be set before the panel is called: the menu is opened through the
        // abrirMenu function of init(), which reads it at that moment. Left out, it just lists the
        // menu.
        menu.escolha = escolha;
        j->painel->menuCabecalhoTrack(pontoDaSecao(logica));
        // Two rounds, so that work queued while handling the first also gets a chance to run
        // before the test looks at the result.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return menu.entradas;
    }

private slots:
    // If the environment can't be prepared, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void cleanupTestCase() { ambiente.encerrar(); }
    void init();
    // Runs after a failed test as well, so a window left half-way through one test never reaches
    // the next.
    void cleanup() { j.reset(); }

    void adicionarTrack_data();
    void adicionarTrack();
    void umaPartituraEUmVideo();
    void atalhoCtrlT_data();
    void atalhoCtrlT();
    void entradasDoMenu_data();
    void entradasDoMenu();
    void menuAgeSobreAClicadaOuASelecao();
    void excluirLevaOsCanais();
    void excluirRecusado();
    void excluirTudoDeixaUmaTrack();
    void duplicarComClipesECanal();
    void corDoGrupo();
    void corDeDuasColunas();
    void formantesSoNoAudio();
    void naoTranspor();
    void standby();
    void retirarDoGrupo();
    void renomear();
    void renomearGrupo();
};

// Qt Test calls this before each test function and again before each data row, so no row sees the
// columns or the recorded requests of another. It doesn't create the columns; each test does that
// with montarPadrao() or montarColunas().
void TstColunasTracks::init()
{
    j = std::make_unique<JanelaTracks>();
    cabecalho = j->painel->cabecalho();
    perguntas.clear();
    resposta = true;
    pedidosCor.clear();
    corEscolhida = QColor();
    pedidosArquivo.clear();
    arquivoEscolhido.clear();
    DialogosTracks dialogos;
    // The functions capture this and read the members when called, not now. That is why a test can
    // change resposta, corEscolhida or arquivoEscolhido at any time without installing the dialogs
    // again.
    dialogos.abrirMenu = [this](QMenu* m, const QPoint& global) { return menu.abrir(m, global); };
    dialogos.perguntar = [this](QWidget*, const QString& titulo, const QString& texto) {
        perguntas << titulo + QStringLiteral(": ") + texto;
        return resposta;
    };
    dialogos.escolherCor = [this](QWidget*, const QColor& inicial, const QString& titulo) {
        pedidosCor.append({titulo, inicial});
        return corEscolhida;
    };
    dialogos.escolherArquivo = [this](QWidget*, const QString& titulo, const QString& inicio, const QString& filtro) {
        pedidosArquivo << titulo << inicio << filtro;
        return arquivoEscolhido;
    };
    // Has to come before any menu is opened; from here on the panel's requests are answered by the
    // functions above.
    j->painel->definirDialogos(dialogos);
}

// Each row gives the logical index of the reference column and what the new column should become.
// The place is a visual index: next to the reference, as in reference 3 giving 4, or the end, 5,
// when the reference is -1 or out of range.
void TstColunasTracks::adicionarTrack_data()
{
    QTest::addColumn<int>("referencia");
    QTest::addColumn<QString>("tipo");
    // When true, the group in column 1 is collapsed before the track is added.
    QTest::addColumn<bool>("recolhido");
    QTest::addColumn<int>("visual");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("pai");
    // An invalid colour means the new header must have no background of its own.
    QTest::addColumn<QColor>("cor");
    // Cinco colunas: os nomes numerados saem de "%1" com 6.
    QTest::newRow("áudio à direita de uma solta, sem herdar a cor")
        << 0 << QStringLiteral("audio") << false << 1 << QStringLiteral("Track 6") << QStringLiteral("") << QColor();
    QTest::newRow("MIDI")
        << 3 << QStringLiteral("midi") << false << 4 << QStringLiteral("MIDI 6") << QStringLiteral("") << QColor();
    // CUE, score and video get a plain name, while audio and MIDI names carry the number 6.
    QTest::newRow("CUE no fim")
        << 4 << QStringLiteral("cue") << false << 5 << QStringLiteral("CUE") << QStringLiteral("") << QColor();
    QTest::newRow("partitura sem referência")
        << -1 << QStringLiteral("partitura") << false << 5 << QStringLiteral("Partitura") << QStringLiteral("")
        << QColor();
    QTest::newRow("vídeo")
        << 0 << QStringLiteral("video") << false << 1 << QStringLiteral("Video") << QStringLiteral("") << QColor();
    QTest::newRow("referência inválida vai para o fim")
        << 99 << QStringLiteral("audio") << false << 5 << QStringLiteral("Track 6") << QStringLiteral("") << QColor();
    // The reference is Voz, a member of g1, so the new track takes place 3 right after it, with
    // parent g1 and the colour of Banda's header.
    QTest::newRow("membro: entra no grupo com a cor dele")
        << 2 << QStringLiteral("audio") << false << 3 << QStringLiteral("Track 6") << QStringLiteral("g1")
        << QColor("#204080");
    // The reference is the group's own header. The new track goes straight after it, at 2, ahead
    // of Voz, which moves on to 3.
    QTest::newRow("grupo recolhido abre e recebe o membro")
        << 1 << QStringLiteral("audio") << true << 2 << QStringLiteral("Track 6") << QStringLiteral("g1")
        << QColor("#204080");
}

void TstColunasTracks::adicionarTrack()
{
    QFETCH(int, referencia);
    QFETCH(QString, tipo);
    QFETCH(bool, recolhido);
    QFETCH(int, visual);
    QFETCH(QString, nome);
    QFETCH(QString, pai);
    QFETCH(QColor, cor);

    montarPadrao();
    if (recolhido) {
        // Setting the role is all the test does; the panel reacts by hiding the members. Checking
        // that column 2 is hidden here gives meaning to the later check that it is visible again.
        j->grid->horizontalHeaderItem(1)->setData(PapeisCabecalhoTrack::Recolhido, true);
        QCoreApplication::processEvents();
        QVERIFY(j->grid->isColumnHidden(2));
    }
    // The set list has as many rows as there are songs, with row 1 current. That row must become
    // the current one in the grid once the track is added.
    j->setList->setRowCount(3);
    j->setList->setCurrentCell(1, 0);
    // The type becomes four flags in the order MIDI, score, CUE, video; audio is the case in which
    // all are false.
    j->painel->adicionarTrack(referencia, tipo == QLatin1String("midi"), tipo == QLatin1String("partitura"),
                              tipo == QLatin1String("cue"), tipo == QLatin1String("video"));
    QCoreApplication::processEvents();

    QCOMPARE(j->grid->columnCount(), 6);
    const QTableWidgetItem* nova = j->grid->horizontalHeaderItem(5);
    // The new column always has logical index 5, since it is appended to five others. Only its
    // visual index tells where it was placed.
    QCOMPARE(cabecalho->visualIndex(5), visual);
    QCOMPARE(nova->text(), nome);
    QCOMPARE(PapeisCabecalhoTrack::lerTipo(nova), tipo);
    QCOMPARE(nova->data(PapeisCabecalhoTrack::Transpor), QVariant(true));
    QCOMPARE(PapeisCabecalhoTrack::lerGrupoPai(nova), pai);
    QCOMPARE(fundoDoItem(nova), cor);
    QCOMPARE(j->grid->columnWidth(5), 100);
    QVERIFY(!j->grid->isColumnHidden(5));
    // A cell that was never given an item returns null, so the presence of each item is verified
    // before its alignment is read.
    for (int linha = 0; linha < 3; ++linha) {
        QVERIFY(j->grid->item(linha, 5));
        QCOMPARE(j->grid->item(linha, 5)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    }
    // A música atual do set list, na coluna nova.
    QCOMPARE(j->grid->currentRow(), 1);
    QCOMPARE(j->grid->currentColumn(), 5);
    PainelMixers* mixer = j->painel->painelMixers();
    QCOMPARE(mixer->quantidadeColunas(), 6);
    // Only for rows that join a group: the group must be open, its other member visible, and the
    // new channel routed to the group and not to the master.
    if (!pai.isEmpty()) {
        QCOMPARE(j->grid->horizontalHeaderItem(1)->data(PapeisCabecalhoTrack::Recolhido).toBool(), false);
        QVERIFY(!j->grid->isColumnHidden(2));
        QCOMPARE(mixer->rotaTrack(5), QStringLiteral("grupo:g1"));
    }
}

// A grid holds at most one score and one video. With both present, their menu entries must be
// listed as disabled.
void TstColunasTracks::umaPartituraEUmVideo()
{
    j->montarColunas({cabecalhoTrack("Partitura", "partitura"), cabecalhoTrack("Video", "video"),
                      cabecalhoTrack("Voz", "audio")});
    const QStringList entradas = menuDe(2);
    QVERIFY(entradas.contains(QStringLiteral("Nova track de Partitura (PDF) -")));
    QVERIFY(entradas.contains(QStringLiteral("Nova track de Video -")));
    // These calls go past the menu, so they show that the panel itself refuses the second score
    // and the second video, with or without a reference column. The count stays at 3.
    j->painel->adicionarTrack(2, false, true, false, false);
    j->painel->adicionarTrack(-1, false, false, false, true);
    QCOMPARE(j->grid->columnCount(), 3);
}

// The clicks are a small script: steps separated by spaces, each a logical index, with C in front
// for Ctrl. "3 C1" clicks column 3 and then Ctrl+clicks column 1.
void TstColunasTracks::atalhoCtrlT_data()
{
    QTest::addColumn<QString>("cliques");
    QTest::addColumn<int>("atual");
    QTest::addColumn<int>("visual");
    QTest::newRow("sem seleção: à direita da coluna atual") << QStringLiteral("") << 2 << 3;
    QTest::newRow("sem coluna atual: no fim") << QStringLiteral("") << -1 << 5;
    // Column 1 was clicked last and is still selected, so the new track goes to 2, even though the
    // selected column 3 is further right.
    QTest::newRow("última clicada e selecionada") << QStringLiteral("3 C1") << 0 << 2;
    // The second click on 0 takes it out of the selection, so the last clicked column no longer
    // counts. Column 3 is the one left, and the track goes to 4.
    QTest::newRow("clicada desmarcada: a selecionada mais à direita") << QStringLiteral("0 C3 C0") << 0 << 4;
}

void TstColunasTracks::atalhoCtrlT()
{
    QFETCH(QString, cliques);
    QFETCH(int, atual);
    QFETCH(int, visual);
    montarPadrao();
    QVERIFY(j->mostrar());
    j->janela.activateWindow();
    // Window shortcuts only fire in the active window, so the key press further down depends on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&j->janela));
    for (QString passo : cliques.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Ctrl has to be read before remove() takes the C away, since remove() changes the string
        // in place. The loop variable is a copy for the same reason.
        const bool ctrl = passo.startsWith(QLatin1Char('C'));
        clicar(passo.remove(QLatin1Char('C')).toInt(), ctrl ? Qt::ControlModifier : Qt::NoModifier);
    }
    // The current cell is set after the clicks so that the two can disagree. With column 0
    // current, following it would give place 1; the expected 2 and 4 show that the header
    // selection comes first.
    if (atual >= 0)
        j->grid->setCurrentCell(0, atual);
    else
        j->grid->limparSelecaoCelulas();
    // De qualquer lugar da janela.
    j->outroBotao->setFocus();
    QTest::keyClick(j->outroBotao, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(j->grid->columnCount(), 6);
    QVERIFY(ehTrackAudio(j->grid->horizontalHeaderItem(5)));
    QCOMPARE(cabecalho->visualIndex(5), visual);
}

// Each row lists the whole menu in order, with the marks RoteiroMenu adds, so an entry that is
// missing, extra, moved or wrongly enabled fails the row. The menu is opened on the column of the
// last click.
void TstColunasTracks::entradasDoMenu_data()
{
    QTest::addColumn<QString>("colunas");
    QTest::addColumn<bool>("tocando");
    QTest::addColumn<QStringList>("esperadas");
    const QString audio = QStringLiteral("Nova track de audio\tCtrl+T");
    // Todas com um vídeo já no grid.
    const QStringList novas{audio, "Nova track MIDI", "Nova track de Partitura (PDF)", "Nova track de Video -",
                            "Nova track CUE"};
    QTest::newRow("áudio solto") << QStringLiteral("0") << false
                                 << novas + QStringList{"Duplicar track", "Agrupar tracks selecionadas", "Novo grupo",
                                                        "Retirar do grupo -", "Não Transpor [ ]",
                                                        "Preservar formantes (Keep Formants) [ ]", "Alterar cor",
                                                        "Excluir track"};
    // With two columns selected, only the colour and delete entries carry the count; the others
    // keep their singular text.
    QTest::newRow("duas selecionadas") << QStringLiteral("0 C3") << false
                                       << novas + QStringList{"Duplicar track", "Agrupar tracks selecionadas",
                                                              "Novo grupo", "Retirar do grupo -", "Não Transpor [ ]",
                                                              "Preservar formantes (Keep Formants) [ ]",
                                                              "Alterar cor de 2 tracks", "Excluir 2 tracks"};
    QTest::newRow("membro: a cor é do grupo") << QStringLiteral("2") << false
                                              << novas + QStringList{"Duplicar track", "Agrupar tracks selecionadas",
                                                                     "Novo grupo", "Retirar do grupo",
                                                                     "Não Transpor [ ]",
                                                                     "Preservar formantes (Keep Formants) [ ]",
                                                                     "Alterar cor do grupo", "Excluir track"};
    // A group in the selection disables duplicating and grouping, and the transpose and formant
    // entries are left out. The clicked column is the group, so the colour entry speaks of the
    // group.
    QTest::newRow("grupo na seleção") << QStringLiteral("3 C1") << false
                                      << novas + QStringList{"Duplicar track -", "Agrupar tracks selecionadas -",
                                                             "Novo grupo", "Retirar do grupo -",
                                                             "Alterar cor do grupo", "Excluir 2 tracks"};
    QTest::newRow("MIDI") << QStringLiteral("4") << false
                          << novas + QStringList{"Duplicar track", "Agrupar tracks selecionadas", "Novo grupo",
                                                 "Retirar do grupo -", "Alterar cor", "Excluir track"};
    // While playing, grouping, creating a group, leaving one and deleting are disabled.
    // Duplicating, transposing, formants and colour stay enabled.
    QTest::newRow("tocando") << QStringLiteral("2") << true
                             << novas + QStringList{"Duplicar track", "Agrupar tracks selecionadas -", "Novo grupo -",
                                                    "Retirar do grupo -", "Não Transpor [ ]",
                                                    "Preservar formantes (Keep Formants) [ ]", "Alterar cor do grupo",
                                                    "Excluir track -"};
    // Column 5 is the video the test adds at the end. Standby appears only for this type, and its
    // remove entry is disabled because no file was chosen yet.
    QTest::newRow("vídeo") << QStringLiteral("5") << false
                           << novas + QStringList{"Duplicar track -",
                                          "Agrupar tracks selecionadas", "Novo grupo", "Retirar do grupo -", "Standby",
                                          "Standby/Selecionar imagem ou vídeo...", "Standby/Remover standby -",
                                          "Alterar cor", "Excluir track"};
}

void TstColunasTracks::entradasDoMenu()
{
    QFETCH(QString, colunas);
    QFETCH(bool, tocando);
    QFETCH(QStringList, esperadas);
    montarPadrao();
    // Adds the video every row counts on; it is what makes "Nova track de Video" appear disabled.
    j->painel->adicionarTrack(-1, false, false, false, true);
    QCoreApplication::processEvents();
    QVERIFY(j->mostrar());
    const QStringList passos = colunas.split(QLatin1Char(' '));
    const int clicada = QString(passos.last()).remove(QLatin1Char('C')).toInt();
    for (QString passo : passos) {
        const bool ctrl = passo.startsWith(QLatin1Char('C'));
        clicar(passo.remove(QLatin1Char('C')).toInt(), ctrl ? Qt::ControlModifier : Qt::NoModifier);
    }
    // The panel learns that the show is playing from this property of the window, so it must be
    // set before the menu is opened.
    j->janela.setProperty("emPlay", tocando);
    QCOMPARE(menuDe(clicada), esperadas);
    // The menu must open where the header was clicked, converted to screen coordinates.
    QCOMPARE(menu.posicao, cabecalho->mapToGlobal(pontoDaSecao(clicada)));
}

void TstColunasTracks::menuAgeSobreAClicadaOuASelecao()
{
    montarPadrao();
    QVERIFY(j->mostrar());
    clicar(0);
    clicar(3, Qt::ControlModifier);
    // With the answer set to no, each delete stops at its question. The same five columns then
    // serve both cases, and the text of the question shows which columns would have gone.
    resposta = false;
    // Numa seção fora da seleção, só ela.
    menuDe(4, QStringLiteral("Excluir track"));
    QCOMPARE(perguntas.takeLast(), QStringLiteral("Excluir track: Deseja excluir \"Synth\"?"));
    // Opening the menu outside the selection also replaces it: 0 and 3 are dropped and only 4
    // stays selected.
    QCOMPARE(cabecalho->secoesSelecionadas(), QSet<int>{4});
    // Numa das selecionadas, todas.
    clicar(0);
    clicar(3, Qt::ControlModifier);
    menuDe(3, QStringLiteral("Excluir 2 tracks"));
    QCOMPARE(perguntas.takeLast(),
             QStringLiteral("Excluir track: Deseja excluir as 2 tracks selecionadas e seus clipes?"));
    QCOMPARE(j->grid->columnCount(), 5);
}

void TstColunasTracks::excluirLevaOsCanais()
{
    montarPadrao();
    QVERIFY(j->mostrar());
    PainelMixers* mixer = j->painel->painelMixers();
    // Volumes run from -10 to -50 and the pans set go from 10 to 40, so no two channels look
    // alike. If a channel stayed with the wrong column after the delete, its numbers would give it
    // away.
    for (int c = 0; c < 5; ++c) {
        mixer->coluna(c)->findChild<FaderVolumeSlider*>(QStringLiteral("faderVolume"))->setValue(-10 * (c + 1));
        if (c != 4)
            mixer->coluna(c)->findChild<SliderPan*>(QStringLiteral("panTrack"))->setValue(10 * (c + 1));
        mixer->coluna(c)->definirMute(c == 3 || c == 4);
    }
    // Routes Voz to the group explicitly, so there is a route to be lost when the group is
    // deleted.
    mixer->rotearColunasParaGrupo({2}, QStringLiteral("g1"));
    QCOMPARE(mixer->rotaTrack(2), QStringLiteral("grupo:g1"));
    // Only the channels that will survive are copied, and before the delete, because their columns
    // change index afterwards.
    const QList<Estado> antes{estado(mixer->coluna(0)), estado(mixer->coluna(2)), estado(mixer->coluna(4))};
    j->grid->item(0, 2)->setData(PapeisClipe::Caminho, QStringLiteral("/m/voz.wav"));
    // Selects the group and Click. Once both are gone the logical indexes close up: Voz goes from
    // 2 to 1 and Synth from 4 to 2, which is how the checks below pair the columns.
    clicar(1);
    clicar(3, Qt::ControlModifier);
    menuDe(3, QStringLiteral("Excluir 2 tracks"));
    QCoreApplication::processEvents();

    QCOMPARE(j->grid->columnCount(), 3);
    QCOMPARE(j->grid->horizontalHeaderItem(0)->text(), QStringLiteral("Bateria"));
    QCOMPARE(j->grid->horizontalHeaderItem(1)->text(), QStringLiteral("Voz"));
    QCOMPARE(j->grid->horizontalHeaderItem(2)->text(), QStringLiteral("Synth"));
    QCOMPARE(PapeisClipe::lerCaminho(j->grid->item(0, 1)), QStringLiteral("/m/voz.wav"));
    QCOMPARE(mixer->quantidadeColunas(), 3);
    // O membro do grupo excluído volta ao master (uma rota para um grupo que não
    // existe mais o deixaria mudo); o resto fica como estava.
    Estado voz = antes.at(1);
    // The route is the one field expected to change; id, volume, pan and mute must still match the
    // copy taken before.
    voz.rota = QStringLiteral("master");
    QCOMPARE(estado(mixer->coluna(0)), antes.at(0));
    QCOMPARE(estado(mixer->coluna(1)), voz);
    QCOMPARE(estado(mixer->coluna(2)), antes.at(2));
    QVERIFY(PapeisCabecalhoTrack::lerGrupoPai(j->grid->horizontalHeaderItem(1)).isEmpty());
}

void TstColunasTracks::excluirRecusado()
{
    montarPadrao();
    resposta = false;
    menuDe(0, QStringLiteral("Excluir track"));
    QCOMPARE(perguntas.size(), 1);
    QCOMPARE(j->grid->columnCount(), 5);
    // O Play começou enquanto a pergunta estava aberta.
    resposta = true;
    DialogosTracks dialogos;
    dialogos.abrirMenu = [this](QMenu* m, const QPoint& global) { return menu.abrir(m, global); };
    // Play starts inside the question and the answer is still yes. The state checked when the menu
    // was built is out of date by then, so the columns only survive if it is checked again after
    // the answer.
    dialogos.perguntar = [this](QWidget*, const QString&, const QString&) {
        j->janela.setProperty("emPlay", true);
        return true;
    };
    j->painel->definirDialogos(dialogos);
    menuDe(0, QStringLiteral("Excluir track"));
    QCOMPARE(j->grid->columnCount(), 5);
}

// Deleting every column never leaves the grid empty: a single new audio track takes their place,
// with the defaults of a new one and the song rows kept.
void TstColunasTracks::excluirTudoDeixaUmaTrack()
{
    montarPadrao();
    QVERIFY(j->mostrar());
    PainelMixers* mixer = j->painel->painelMixers();
    // Ids of the old channels, kept to prove that the remaining channel is a new one and not one
    // of the five reused.
    QStringList ids;
    for (int c = 0; c < 5; ++c)
        ids << mixer->coluna(c)->id();
    clicar(0);
    // Shift extends the selection from 0 to 4, group included, so the menu opened on 2 acts on all
    // five.
    clicar(4, Qt::ShiftModifier);
    menuDe(2, QStringLiteral("Excluir 5 tracks"));
    QCoreApplication::processEvents();
    QCOMPARE(j->grid->columnCount(), 1);
    const QTableWidgetItem* unica = j->grid->horizontalHeaderItem(0);
    QCOMPARE(unica->text(), QStringLiteral("Track 1"));
    QVERIFY(ehTrackAudio(unica));
    QCOMPARE(unica->data(PapeisCabecalhoTrack::Transpor), QVariant(true));
    QCOMPARE(j->grid->columnWidth(0), 100);
    QCOMPARE(j->grid->rowCount(), 3);
    QVERIFY(j->grid->item(2, 0));
    QCOMPARE(mixer->quantidadeColunas(), 1);
    const QString novo = mixer->coluna(0)->id();
    QCOMPARE(novo.size(), 36);
    QVERIFY(!ids.contains(novo));
}

void TstColunasTracks::duplicarComClipesECanal()
{
    montarPadrao();
    QVERIFY(j->mostrar());
    QTableWidgetItem* voz = j->grid->horizontalHeaderItem(2);
    // Gives Voz the same name as column 0. Looking up a channel or a column by name could now pick
    // the wrong one, so the checks below only pass if the copy is tied to the column.
    voz->setText(QStringLiteral("Bateria"));
    // A width other than the 100 of a new track, so the check on the copy can't pass by default.
    j->grid->setColumnWidth(2, 130);
    QTableWidgetItem* clipe = j->grid->item(1, 2);
    clipe->setText(QStringLiteral("voz.wav"));
    clipe->setData(PapeisClipe::Caminho, QStringLiteral("/m/voz.wav"));
    clipe->setData(PapeisClipe::VolumeClipe, -35);
    QCoreApplication::processEvents();
    PainelMixers* mixer = j->painel->painelMixers();
    mixer->coluna(2)->findChild<FaderVolumeSlider*>(QStringLiteral("faderVolume"))->setValue(-45);
    mixer->coluna(2)->findChild<SliderPan*>(QStringLiteral("panTrack"))->setValue(-20);
    mixer->coluna(2)->definirMute(true);
    const Estado original = estado(mixer->coluna(2));
    QList<Estado> outros;
    for (int c = 0; c < 5; ++c)
        outros << estado(mixer->coluna(c));
    // The current cell is put away from the duplicated column. Afterwards the row must still be 2
    // and the column must be the copy, 5.
    j->grid->setCurrentCell(2, 0);

    menuDe(2, QStringLiteral("Duplicar track"));
    QCoreApplication::processEvents();

    QCOMPARE(j->grid->columnCount(), 6);
    const QTableWidgetItem* copia = j->grid->horizontalHeaderItem(5);
    QCOMPARE(copia->text(), QStringLiteral("Bateria (cópia)"));
    // The copy is logical 5 but must be shown right beside its original.
    QCOMPARE(cabecalho->visualIndex(5), cabecalho->visualIndex(2) + 1);
    QCOMPARE(PapeisCabecalhoTrack::lerGrupoPai(copia), QStringLiteral("g1"));
    QCOMPARE(fundoDoItem(copia), QColor("#204080"));
    QCOMPARE(j->grid->columnWidth(5), 130);
    QCOMPARE(PapeisClipe::lerCaminho(j->grid->item(1, 5)), QStringLiteral("/m/voz.wav"));
    QCOMPARE(PapeisClipe::lerVolumeClipe(j->grid->item(1, 5)), -35);
    QCOMPARE(fundoDoItem(j->grid->item(1, 5)), fundoDoItem(j->grid->item(1, 2)));
    QVERIFY(j->grid->item(0, 5));
    QCOMPARE(j->grid->currentRow(), 2);
    QCOMPARE(j->grid->currentColumn(), 5);

    // O canal da cópia leva os ajustes com outra identidade; os outros ficam.
    Estado esperado = original;
    // The new id can't be known beforehand, so it is taken from the copy and only required to
    // differ from the original's. The comparison that follows then covers volume, pan, mute and
    // route.
    esperado.id = mixer->coluna(5)->id();
    QVERIFY(esperado.id != original.id);
    QCOMPARE(estado(mixer->coluna(5)), esperado);
    for (int c = 0; c < 5; ++c)
        QCOMPARE(estado(mixer->coluna(c)), outros.at(c));
}

void TstColunasTracks::corDoGrupo()
{
    montarPadrao();
    // Two cells of the same member: row 0 has a clip, row 1 has only a red background. Only the
    // first should follow the group's colour.
    j->grid->item(0, 2)->setData(PapeisClipe::Caminho, QStringLiteral("/m/voz.wav"));
    j->grid->item(1, 2)->setBackground(QColor("#ff0000"));
    QCoreApplication::processEvents();
    // Cancelado: nada muda.
    menuDe(2, QStringLiteral("Alterar cor do grupo"));
    // The menu was opened on the member, yet the dialog starts from the group's colour.
    QCOMPARE(pedidosCor.takeLast(), qMakePair(QStringLiteral("Cor do grupo"), QColor("#204080")));
    QCOMPARE(fundoDoItem(j->grid->horizontalHeaderItem(1)), QColor("#204080"));

    // A light colour on purpose: the text over it must turn black. corDeDuasColunas() uses a dark
    // one to cover white text.
    corEscolhida = QColor("#f0f0a0");
    menuDe(2, QStringLiteral("Alterar cor do grupo"));
    QCOMPARE(fundoDoItem(j->grid->horizontalHeaderItem(1)), corEscolhida);
    QCOMPARE(textoDoItem(j->grid->horizontalHeaderItem(1)), QColor(Qt::black));
    QCOMPARE(fundoDoItem(j->grid->horizontalHeaderItem(2)), corEscolhida);
    QCOMPARE(fundoDoItem(j->grid->item(0, 2)), corEscolhida);
    QCOMPARE(textoDoItem(j->grid->item(0, 2)), QColor(Qt::black));
    // A célula vazia do membro fica com as suas cores; fora do grupo nada muda.
    QCOMPARE(fundoDoItem(j->grid->item(1, 2)), QColor("#ff0000"));
    QCOMPARE(fundoDoItem(j->grid->horizontalHeaderItem(0)), QColor("#884422"));
}

void TstColunasTracks::corDeDuasColunas()
{
    montarPadrao();
    QVERIFY(j->mostrar());
    QTableWidgetItem* comClipe = j->grid->item(0, 3);
    comClipe->setText(QStringLiteral("click.wav"));
    comClipe->setData(PapeisClipe::Caminho, QStringLiteral("/m/click.wav"));
    j->grid->item(1, 3)->setBackground(QColor("#ff0000"));
    j->grid->item(1, 3)->setForeground(QColor("#00ff00"));
    // This cell has text but no clip path, and still counts as filled: it takes the new colour
    // like the cell with a clip.
    j->grid->item(2, 4)->setText(QStringLiteral("MIDI · 3 notas"));
    clicar(3);
    clicar(4, Qt::ControlModifier);
    corEscolhida = QColor("#202060");
    menuDe(4, QStringLiteral("Alterar cor de 2 tracks"));
    // Sem cor, o diálogo parte do cinza das tracks.
    QCOMPARE(pedidosCor.takeLast(), qMakePair(QStringLiteral("Cor da Track"), QColor("#353535")));
    for (int c : {3, 4}) {
        QCOMPARE(fundoDoItem(j->grid->horizontalHeaderItem(c)), corEscolhida);
        QCOMPARE(textoDoItem(j->grid->horizontalHeaderItem(c)), QColor(Qt::white));
    }
    QCOMPARE(fundoDoItem(comClipe), corEscolhida);
    QCOMPARE(textoDoItem(comClipe), QColor(Qt::white));
    QCOMPARE(fundoDoItem(j->grid->item(2, 4)), corEscolhida);
    // Células vazias perdem as duas cores.
    QVERIFY(!fundoDoItem(j->grid->item(1, 3)).isValid());
    QVERIFY(!textoDoItem(j->grid->item(1, 3)).isValid());
    // E na próxima vez o diálogo parte da cor da coluna clicada.
    menuDe(3, QStringLiteral("Alterar cor de 2 tracks"));
    QCOMPARE(pedidosCor.takeLast(), qMakePair(QStringLiteral("Cor da Track"), corEscolhida));
}

void TstColunasTracks::formantesSoNoAudio()
{
    j->montarColunas({cabecalhoTrack("Voz", "audio"), cabecalhoTrack("Synth", "midi"), cabecalhoTrack("Guia", "cue")});
    QVERIFY(j->mostrar());
    // The spy must exist before the menu acts, or the signal would be missed.
    QSignalSpy sinais(j->painel, &PainelTracks::preservacaoFormantesAlterada);
    clicar(0);
    clicar(2, Qt::ShiftModifier);
    // The returned list was gathered before the action ran, so the entry still shows "[ ]"
    // although the option is on by now.
    const QStringList entradas = menuDe(0, QStringLiteral("Preservar formantes (Keep Formants)"));
    QVERIFY(entradas.contains(QStringLiteral("Preservar formantes (Keep Formants) [ ]")));
    // Three columns are selected but only one signal is expected, for column 0 with true. The MIDI
    // and CUE columns must not even receive the role.
    QCOMPARE(sinais.size(), 1);
    QCOMPARE(sinais.at(0), (QVariantList{0, true}));
    QCOMPARE(j->grid->horizontalHeaderItem(0)->data(PapeisCabecalhoTrack::PreservarFormantes), QVariant(true));
    for (int c : {1, 2})
        QVERIFY(!j->grid->horizontalHeaderItem(c)->data(PapeisCabecalhoTrack::PreservarFormantes).isValid());
    // Marcada agora: a mesma entrada desliga.
    QVERIFY(menuDe(0).contains(QStringLiteral("Preservar formantes (Keep Formants) [x]")));
}

void TstColunasTracks::naoTranspor()
{
    j->montarColunas(
        {cabecalhoTrack("Voz", "audio"), cabecalhoTrack("Coro", "audio"), cabecalhoTrack("Baixo", "audio")});
    // The mark is the opposite of the role: false shows "[x]". A header with no value at all
    // counts as transposing, so it shows "[ ]".
    j->grid->horizontalHeaderItem(1)->setData(PapeisCabecalhoTrack::Transpor, false);
    j->grid->horizontalHeaderItem(2)->setData(PapeisCabecalhoTrack::Transpor, QVariant());
    QVERIFY(menuDe(1).contains(QStringLiteral("Não Transpor [x]")));
    QVERIFY(menuDe(2).contains(QStringLiteral("Não Transpor [ ]")));
    QVERIFY(j->mostrar());
    clicar(0);
    clicar(1, Qt::ControlModifier);
    // Só a clicada muda, mesmo com duas selecionadas.
    menuDe(0, QStringLiteral("Não Transpor"));
    QCOMPARE(j->grid->horizontalHeaderItem(0)->data(PapeisCabecalhoTrack::Transpor), QVariant(false));
    QCOMPARE(j->grid->horizontalHeaderItem(1)->data(PapeisCabecalhoTrack::Transpor), QVariant(false));
    // The same entry works as a switch: column 1 started as false and goes back to true.
    menuDe(1, QStringLiteral("Não Transpor"));
    QCOMPARE(j->grid->horizontalHeaderItem(1)->data(PapeisCabecalhoTrack::Transpor), QVariant(true));
}

void TstColunasTracks::standby()
{
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    // The extension is in capitals while the filter lists it in small letters, so accepting this
    // file shows that case is ignored.
    QFile imagem(pasta.filePath(QStringLiteral("Logo.PNG")));
    QVERIFY(imagem.open(QIODevice::WriteOnly));
    imagem.close();
    j->montarColunas({cabecalhoTrack("Video", "video")});
    QTableWidgetItem* video = j->grid->horizontalHeaderItem(0);

    const QString anterior = QDir::currentPath();
    // The chosen name is relative, so the current folder has to be the temporary one while the
    // panel resolves it. It is put back right after, since it belongs to the whole process and
    // would affect the following tests.
    QDir::setCurrent(pasta.path());
    arquivoEscolhido = QStringLiteral("Logo.PNG");
    menuDe(0, QStringLiteral("Standby/Selecionar imagem ou vídeo..."));
    QDir::setCurrent(anterior);
    QCOMPARE(pedidosArquivo.at(0), QStringLiteral("Selecionar imagem ou vídeo de standby"));
    QVERIFY(pedidosArquivo.at(1).isEmpty());
    QCOMPARE(pedidosArquivo.at(2),
             QStringLiteral("Imagens e vídeos (*.png *.jpg *.jpeg *.bmp *.webp *.mp4 *.mkv *.mov *.avi *.webm *.m4v);;"
                            "Imagens (*.png *.jpg *.jpeg *.bmp *.webp);;Vídeos (*.mp4 *.mkv *.mov *.avi *.webm *.m4v)"));
    // Relativo vira absoluto.
    const QString guardado = pasta.filePath(QStringLiteral("Logo.PNG"));
    QCOMPARE(PapeisCabecalhoTrack::lerArquivoStandby(video), guardado);

    // Outro tipo e cancelar não mudam nada; o diálogo parte do atual.
    pedidosArquivo.clear();
    // A file of another type, and then an empty name, which plays the cancelled dialog. Both must
    // leave the stored path alone.
    for (const QString& escolha : {QStringLiteral("/m/notas.txt"), QString()}) {
        arquivoEscolhido = escolha;
        menuDe(0, QStringLiteral("Standby/Selecionar imagem ou vídeo..."));
        QCOMPARE(PapeisCabecalhoTrack::lerArquivoStandby(video), guardado);
    }
    QCOMPARE(pedidosArquivo.at(1), guardado);
    arquivoEscolhido = QStringLiteral("/m/abertura.webm");
    menuDe(0, QStringLiteral("Standby/Selecionar imagem ou vídeo..."));
    QCOMPARE(PapeisCabecalhoTrack::lerArquivoStandby(video), QStringLiteral("/m/abertura.webm"));

    // Listed without " -", so the remove entry became enabled once there was a file to remove.
    QVERIFY(menuDe(0).contains(QStringLiteral("Standby/Remover standby")));
    menuDe(0, QStringLiteral("Standby/Remover standby"));
    // Removing clears the role altogether instead of storing an empty path.
    QVERIFY(!video->data(PapeisCabecalhoTrack::ArquivoStandby).isValid());
}

void TstColunasTracks::retirarDoGrupo()
{
    montarPadrao();
    // Added with Voz as reference, so it joins g1 and is shown right after it, at place 3.
    j->painel->adicionarTrack(2, false, false, false, false);
    QCoreApplication::processEvents();
    QVERIFY(j->mostrar());
    // Voz e a nova (5) no grupo; as duas selecionadas saem.
    clicar(2);
    clicar(5, Qt::ControlModifier);
    menuDe(5, QStringLiteral("Retirar do grupo"));
    QCoreApplication::processEvents();
    for (int c : {2, 5}) {
        // After leaving the group the role still holds a value, but an empty one. This is
        // different from a header that never had the role.
        QVERIFY(j->grid->horizontalHeaderItem(c)->data(PapeisCabecalhoTrack::GrupoPai).isValid());
        QVERIFY(PapeisCabecalhoTrack::lerGrupoPai(j->grid->horizontalHeaderItem(c)).isEmpty());
        QCOMPARE(j->painel->painelMixers()->rotaTrack(c), QStringLiteral("master"));
    }
    // Leaving the group moves nothing here: column 5 stays beside column 2, where it was added.
    QCOMPARE(ordemVisualDasColunas(j->grid), (QList<int>{0, 1, 2, 5, 3, 4}));
}

void TstColunasTracks::renomear()
{
    montarPadrao();
    QVERIFY(j->mostrar());
    j->janela.activateWindow();
    // The editor can only receive keyboard focus in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&j->janela));
    QTest::mouseDClick(cabecalho->viewport(), Qt::LeftButton, {}, pontoDaSecao(3));
    auto* editor = cabecalho->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Click"));
    // The whole name starts selected, so what is typed replaces it instead of being added to it.
    QCOMPARE(editor->selectedText(), QStringLiteral("Click"));
    // The editor covers its section exactly, 100 being the section's width.
    QCOMPARE(editor->geometry(), QRect(cabecalho->sectionViewportPosition(3), 0, 100, cabecalho->height()));
    QTRY_VERIFY(editor->hasFocus());
    // The spaces around the name must be trimmed before it is stored.
    QTest::keyClicks(editor, QStringLiteral("  Click 2  "));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(j->grid->horizontalHeaderItem(3)->text(), QStringLiteral("Click 2"));
    // Waits for the editor to go, because it may only be destroyed when the event loop runs.
    // Without this, the next findChild could return the old one.
    QTRY_VERIFY(!cabecalho->findChild<QLineEdit*>());

    // Só brancos mantêm o nome; a perda do foco também termina a edição.
    QTest::mouseDClick(cabecalho->viewport(), Qt::LeftButton, {}, pontoDaSecao(0));
    editor = cabecalho->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, QStringLiteral("   "));
    j->outroBotao->setFocus();
    QCOMPARE(j->grid->horizontalHeaderItem(0)->text(), QStringLiteral("Bateria"));
    QTRY_VERIFY(!cabecalho->findChild<QLineEdit*>());
    // Sair sem mexer também fecha o editor.
    QTest::mouseDClick(cabecalho->viewport(), Qt::LeftButton, {}, pontoDaSecao(4));
    // Finds the editor again on each try instead of keeping a pointer, since it is about to be
    // closed by the focus change.
    QTRY_VERIFY(cabecalho->findChild<QLineEdit*>() && cabecalho->findChild<QLineEdit*>()->hasFocus());
    j->outroBotao->setFocus();
    QTRY_VERIFY(!cabecalho->findChild<QLineEdit*>());
    QCOMPARE(j->grid->horizontalHeaderItem(4)->text(), QStringLiteral("Synth"));
}

void TstColunasTracks::renomearGrupo()
{
    j->montarColunas({cabecalhoTrack("Banda", "grupo", {}, "g1"), cabecalhoTrack("Metais", "grupo", {}, "g2"),
                      cabecalhoTrack("Voz", "audio")});
    QVERIFY(j->mostrar());
    j->janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&j->janela));
    QTest::mouseDClick(cabecalho->viewport(), Qt::LeftButton, {}, pontoDaSecao(1));
    auto* editor = cabecalho->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, QStringLiteral("BANDA"));
    QTest::keyClick(editor, Qt::Key_Return);
    // "BANDA" clashes with the other group's "Banda" when case is ignored, so it gets a number.
    // The typed capitals are kept and the other group keeps its name.
    QCOMPARE(j->grid->horizontalHeaderItem(1)->text(), QStringLiteral("BANDA 1"));
    QCOMPARE(j->grid->horizontalHeaderItem(0)->text(), QStringLiteral("Banda"));
    // O canal do grupo aprende o novo nome nos seus controles.
    QCoreApplication::processEvents();
    // The channel's controls carry the name in this property, so it has to follow the name
    // actually stored, number included, and not the text typed.
    QCOMPARE(j->painel->painelMixers()->coluna(1)->property("midiNomeCanal").toString(), QStringLiteral("BANDA 1"));
}

// Creates the QApplication and runs the private slots as tests. The .moc include after it is
// required because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TstColunasTracks)
#include "tst_colunas_tracks.moc"
