// Edição do set list num painel de verdade, com um grid que repete as linhas
// como a janela principal: nova música, duplicação e exclusão (sinais antes do
// movimento da seção), os menus com seus textos e regras de habilitação, as
// chaves da música, o BPM original, a rolagem da partitura, a cor e os
// editores das células.

#include "AmbienteSetList.h"

#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>

#include <optional>

namespace {

// Snapshot of a menu entry. It holds copies, so the tests can look at it after the menu is gone. A
// separator is stored with empty text, and dica stays empty unless the panel set a tooltip of its
// own.
struct Entrada {
    QString texto;
    bool habilitada = true;
    bool marcada = false;
    QString dica;
};

// Faz o papel do usuário diante de um menu: anota as entradas (e as do
// submenu de rolagem) e escolhe a de texto `escolha` ("submenu/entrada" para
// uma entrada de submenu); vazio fecha o menu sem escolher.
class Usuario {
public:
    // Replaces the panel's four interactive steps with immediate answers, so no test stops at a
    // modal window. The lambdas capture this: the object must stay at the same address and outlive
    // any menu the panel opens through them.
    explicit Usuario(PainelMusicas* painel)
    {
        PainelMusicas::Interacao interacao;
        // The entries are noted before the choice is triggered, because triggering a checkable
        // action flips its mark and the snapshot has to show the menu as the user found it.
        interacao.executarMenu = [this](QMenu& menu, const QPoint&) -> QAction* {
            ++menusAbertos;
            entradas = anotar(menu);
            submenu.clear();
            // Cleared for each menu, so that an unset value means this menu had no submenu, and
            // not that it had a disabled one.
            submenuHabilitado.reset();
            for (QAction* acao : menu.actions())
                if (acao->menu()) {
                    submenu = anotar(*acao->menu());
                    submenuHabilitado = acao->isEnabled();
                }
            QAction* escolhida = procurar(menu, escolha);
            // Calling trigger() is what a click amounts to. On a disabled action it emits nothing,
            // which menus() relies on while playing.
            if (escolhida)
                escolhida->trigger();
            return escolhida;
        };
        // Records the name, runs aoPerguntar while the panel is still waiting for the answer, and
        // only then replies. That order lets a test change the state with the question open.
        interacao.confirmarExclusao = [this](QWidget*, const QString& nome) {
            perguntas << nome;
            if (aoPerguntar)
                aoPerguntar();
            return resposta;
        };
        // An empty bpmDigitado plays the part of a cancelled dialog. The proposed value is
        // recorded either way.
        interacao.pedirBpmOriginal = [this](QWidget*, double proposto) {
            propostas << proposto;
            return bpmDigitado;
        };
        // An invalid colour, the default of corEscolhida, stands for cancelling.
        interacao.escolherCor = [this](QWidget*, const QColor& inicial) {
            coresIniciais << inicial;
            return corEscolhida;
        };
        painel->definirInteracao(interacao);
    }

    QStringList textos() const
    {
        QStringList lista;
        for (const Entrada& e : entradas)
            lista << e.texto;
        return lista;
    }

    // Looks through the main menu first and then the submenu. The first equal text wins, and the
    // comparison includes the shortcut part after the tab.
    std::optional<Entrada> entrada(const QString& texto) const
    {
        for (const Entrada& e : entradas + submenu)
            if (e.texto == texto)
                return e;
        return std::nullopt;
    }

    // Joins the marked entries instead of returning the first, so two marks at once would give
    // something like "1x|2x" and fail the comparison. No mark gives an empty text.
    QString marcadaNoSubmenu() const
    {
        QStringList marcadas;
        for (const Entrada& e : submenu)
            if (e.marcada)
                marcadas << e.texto;
        return marcadas.join(QLatin1Char('|'));
    }

    // Keeps its value from one menu to the next, so a test that only wants to look must clear it,
    // as olharMenuNaLinha does.
    QString escolha;
    int menusAbertos = 0;
    QList<Entrada> entradas;
    QList<Entrada> submenu;
    std::optional<bool> submenuHabilitado;

    bool resposta = true;
    // Optional; runs inside the delete question, before resposta is returned.
    std::function<void()> aoPerguntar;
    QStringList perguntas;
    std::optional<double> bpmDigitado;
    QList<double> propostas;
    QColor corEscolhida;
    QList<QColor> coresIniciais;

private:
    // A dica posta pelo painel; a que o Qt deriva do texto não conta.
    static QString dicaPropria(const QAction* acao)
    {
        // QAction falls back to a tooltip made from its text when none was set. A temporary action
        // with the same text yields that fallback, and a match means the panel added nothing.
        const QAction semDica(acao->text());
        return acao->toolTip() == semDica.toolTip() ? QString() : acao->toolTip();
    }

    // Keeps the separators, as empty texts, so the comparisons in menus() also fix their position.
    static QList<Entrada> anotar(const QMenu& menu)
    {
        QList<Entrada> lista;
        for (const QAction* acao : menu.actions())
            lista.append({acao->isSeparator() ? QString() : acao->text(), acao->isEnabled(), acao->isChecked(),
                          dicaPropria(acao)});
        return lista;
    }

    // Follows one level per "/": "Rolagem de Partitura/2x" finds the entry "Rolagem de Partitura"
    // and then searches its submenu for "2x". An entry whose own text contains "/" cannot be
    // reached this way.
    static QAction* procurar(const QMenu& menu, const QString& caminho)
    {
        const QString primeiro = caminho.section(QLatin1Char('/'), 0, 0);
        const QString resto = caminho.section(QLatin1Char('/'), 1);
        for (QAction* acao : menu.actions()) {
            // An empty path must choose nothing. Without the second condition it could match a
            // separator, whose text is empty too.
            if (acao->text() != primeiro || primeiro.isEmpty())
                continue;
            // A path that goes on past an entry without a submenu finds nothing, rather than
            // choosing that entry.
            if (!resto.isEmpty())
                return acao->menu() ? procurar(*acao->menu(), resto) : nullptr;
            return acao;
        }
        return nullptr;
    }
};

// Ponto (no viewport) do meio de uma célula.
QPoint pontoDaCelula(const QTableWidget* tabela, int linha, int coluna = 0)
{
    // linha is the logical row. visualRect accounts for moved sections, so the point lands on the
    // right song after a reorder.
    return tabela->visualRect(tabela->model()->index(linha, coluna)).center();
}

// Goes through the point of the cell, as a right click would. The simulated menu answers at once,
// so the effects of the choice are already in place on return.
void abrirMenuNaLinha(PalcoSetList& palco, int linha, const QString& escolha, Usuario& usuario)
{
    usuario.escolha = escolha;
    palco.painel->mostrarMenuMusica(pontoDaCelula(palco.tabela(), linha));
}

// Abre o menu da linha só para ver as entradas.
void olharMenuNaLinha(PalcoSetList& palco, int linha, Usuario& usuario, int coluna = 0)
{
    usuario.escolha.clear();
    palco.painel->mostrarMenuMusica(pontoDaCelula(palco.tabela(), linha, coluna));
}

// The roles of PapeisLinhaMusica are kept on the item in column 0. The result is null after that
// item has been taken out of the table.
QTableWidgetItem* musica(const PalcoSetList& palco, int linha)
{
    return palco.tabela()->item(linha, 0);
}

// The part after the tab is the shortcut that the menu shows on the right. It belongs to the
// action's text, so comparisons and choices have to include it.
const QString textoNova = QStringLiteral("Nova música\tCtrl+M");
const QString textoImportar = QStringLiteral("Importar música...\tCtrl+I");
const QString textoExcluir = QStringLiteral("Excluir música");

// Grid com duas partituras entre colunas de áudio, na janela do painel.
QTableWidget* criarGridPartituras(PalcoSetList& palco, int linhas)
{
    // Being a child of the window, the grid is destroyed along with it. No pointer is handed to
    // the panel, so the place in the window and the object name are all it has to find the grid
    // by.
    auto* grid = new QTableWidget(linhas, 4, &palco.janela);
    grid->setObjectName(QStringLiteral("tabelaTracks"));
    // Two score columns side by side between audio columns make it possible to check both the
    // choice among scores and that the audio columns are left alone.
    const char* tipos[] = {"audio", "partitura", "partitura", "audio"};
    for (int coluna = 0; coluna < 4; ++coluna) {
        // A QTableWidget has no header item until one is set, and the column type is stored as a
        // role on that item.
        auto* cabecalho = new QTableWidgetItem(QStringLiteral("T%1").arg(coluna));
        cabecalho->setData(PapeisCabecalhoTrack::Tipo, QString::fromLatin1(tipos[coluna]));
        grid->setHorizontalHeaderItem(coluna, cabecalho);
        for (int linha = 0; linha < linhas; ++linha)
            grid->setItem(linha, coluna, new QTableWidgetItem);
    }
    return grid;
}

} // namespace

// The expected lists of signals are compared as a whole, so a missing, extra or swapped signal
// fails. This class adds no fields, and each test builds its own stage.
class TstEdicaoMusicas : public TesteSetList {
    Q_OBJECT

private slots:

    void novaMusicaDepoisDaSelecionada_data();
    void novaMusicaDepoisDaSelecionada();
    void novaMusicaForaDoIntervaloVaiParaOFim();
    void duplicarMusica();
    void duplicarSoComFocoNaTabela();
    void exclusao_data();
    void exclusao();
    void menus_data();
    void menus();
    void chavesDaMusica();
    void bpmDigitado_data();
    void bpmDigitado();
    void bpmOriginalFicaNoPrimeiroValido();
    void bpmEscritoPeloProgramaNaoViraReferencia();
    void dialogoBpmOriginal_data();
    void dialogoBpmOriginal();
    void editorDoTom_data();
    void editorDoTom();
    void rolagemDePartitura_data();
    void rolagemDePartitura();
    void escolherRolagemGravaTodasAsPartiturasDaLinha();
    void corDaMusica_data();
    void corDaMusica();
};

void TstEdicaoMusicas::novaMusicaDepoisDaSelecionada_data()
{
    // The three ways in must give the same result, so the rows differ only in how the command is
    // issued.
    QTest::addColumn<QString>("via");
    QTest::newRow("menu da linha") << "linha";
    QTest::newRow("menu da área vazia") << "area";
    QTest::newRow("Ctrl+M") << "atalho";
}

void TstEdicaoMusicas::novaMusicaDepoisDaSelecionada()
{
    QFETCH(QString, via);
    // The argument true gives the stage its espelho, a second grid that follows the set list
    // through its signals.
    PalcoSetList palco(true);
    palco.definirMusicas({"A", "B"});
    TabelaMusicas* tabela = palco.tabela();
    // Mostradas na ordem B, A, com B selecionada.
    tabela->verticalHeader()->moveSection(1, 0);
    // Confirms the starting point on the mirror as well; B is logical row 1 but is shown first.
    QCOMPARE(PalcoSetList::ordemVisual(palco.espelho), (QStringList{"B", "A"}));
    tabela->setCurrentCell(1, 0);
    Usuario usuario(palco.painel);
    // Created after the setup, so the moveSection above does not appear among the recorded events.
    RegistroSetList registro(palco.painel);

    if (via == QLatin1String("linha")) {
        abrirMenuNaLinha(palco, 1, textoNova, usuario);
    } else if (via == QLatin1String("area")) {
        usuario.escolha = textoNova;
        palco.painel->mostrarMenuAreaVazia(QPoint(10, 10));
    } else {
        // The shortcut needs a shown window to receive the key, so this is the one path that calls
        // mostrar.
        QVERIFY(palco.mostrar());
        QTest::keyClick(&palco.janela, Qt::Key_M, Qt::ControlModifier);
    }

    // O grid recebe a linha 2 antes de o set list mover a seção dela.
    QCOMPARE(registro.eventos, (QStringList{"musicaAdicionada(2)", "sectionMoved(2,2,1)"}));
    // The number in the name comes from the new total of three songs, not from the position where
    // the song is shown.
    QCOMPARE(PalcoSetList::ordemVisual(tabela), (QStringList{"B", "Música 3", "A"}));
    QCOMPARE(PalcoSetList::ordemVisual(palco.espelho), PalcoSetList::ordemVisual(tabela));
    QCOMPARE(musica(palco, 2)->data(PapeisLinhaMusica::MetronomoLigado), QVariant(true));
    QCOMPARE(tabela->currentRow(), 2);
    // The previous selection must be replaced, not extended to two rows.
    QCOMPARE(tabela->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(tabela->selectionModel()->selectedRows().first().row(), 2);
}

void TstEdicaoMusicas::novaMusicaForaDoIntervaloVaiParaOFim()
{
    PalcoSetList palco(true);
    palco.definirMusicas({"A", "B", "C"});
    palco.tabela()->verticalHeader()->moveSection(2, 0);
    RegistroSetList registro(palco.painel);
    // With rows 0 to 2, both -1 and 7 are outside the range. Neither call produces a sectionMoved:
    // the row stays where it was inserted, at the end of the visual order.
    palco.painel->novaMusica(-1);
    palco.painel->novaMusica(7);
    QCOMPARE(registro.eventos, (QStringList{"musicaAdicionada(3)", "musicaAdicionada(4)"}));
    QCOMPARE(PalcoSetList::ordemVisual(palco.tabela()), (QStringList{"C", "A", "B", "Música 4", "Música 5"}));
    QCOMPARE(PalcoSetList::ordemVisual(palco.espelho), PalcoSetList::ordemVisual(palco.tabela()));
}

void TstEdicaoMusicas::duplicarMusica()
{
    PalcoSetList palco(true);
    palco.definirMusicas({"Intro", "X", "Sem referência"});
    TabelaMusicas* tabela = palco.tabela();
    QTableWidgetItem* intro = musica(palco, 0);
    intro->setData(PapeisLinhaMusica::PularProxima, true);
    intro->setData(PapeisLinhaMusica::MetronomoDobrado, true);
    intro->setData(PapeisLinhaMusica::SemitonsTranspose, -2);
    intro->setData(PapeisLinhaMusica::CompassoInicial, 9);
    // Deliberately different from the 128 in the cell below, so the test can tell a copied
    // reference from one worked out again from the cell.
    intro->setData(PapeisLinhaMusica::BpmOriginal, 120.0);
    tabela->item(0, 2)->setText(QStringLiteral("128"));
    tabela->item(0, 3)->setText(QStringLiteral("Am"));
    for (int coluna = 0; coluna < 4; ++coluna) {
        tabela->item(0, coluna)->setData(Qt::BackgroundRole, QColor(QStringLiteral("#204080")));
        tabela->item(0, coluna)->setData(Qt::ForegroundRole, QColor(Qt::white));
    }
    // This song has a BPM in the cell and no BpmOriginal role, ready for the second duplication.
    tabela->item(2, 2)->setText(QStringLiteral("96"));
    // Mostradas como X, Intro, Sem referência.
    tabela->verticalHeader()->moveSection(1, 0);
    Usuario usuario(palco.painel);
    RegistroSetList registro(palco.painel);

    abrirMenuNaLinha(palco, 0, QStringLiteral("Duplicar música\tCtrl+D"), usuario);
    // musicaDuplicada comes between the other two: the row already exists on the other side, and
    // it has not been moved yet. Intro is at visual position 1, so the copy goes from 3 to 2.
    QCOMPARE(registro.eventos,
             (QStringList{"musicaAdicionada(3)", "musicaDuplicada(0,3)", "sectionMoved(3,3,2)"}));
    QCOMPARE(PalcoSetList::ordemVisual(tabela), (QStringList{"X", "Intro", "Intro (cópia)", "Sem referência"}));
    QCOMPARE(PalcoSetList::ordemVisual(palco.espelho), PalcoSetList::ordemVisual(tabela));
    QCOMPARE(tabela->currentRow(), 3);
    for (int coluna = 0; coluna < 4; ++coluna) {
        const QTableWidgetItem* original = tabela->item(0, coluna);
        const QTableWidgetItem* copia = tabela->item(3, coluna);
        QVERIFY(copia);
        QCOMPARE(copia->data(Qt::BackgroundRole), original->data(Qt::BackgroundRole));
        QCOMPARE(copia->data(Qt::ForegroundRole), original->data(Qt::ForegroundRole));
        // The name is left out because it gains "(cópia)"; the other columns must match to the
        // letter.
        if (coluna > 0)
            QCOMPARE(copia->text(), original->text());
    }
    // Includes MetronomoLigado, which this test never sets: whatever the original holds, the copy
    // must hold too.
    for (int papel : {int(PapeisLinhaMusica::PularProxima), int(PapeisLinhaMusica::MetronomoLigado),
                      int(PapeisLinhaMusica::MetronomoDobrado), int(PapeisLinhaMusica::SemitonsTranspose),
                      int(PapeisLinhaMusica::CompassoInicial), int(PapeisLinhaMusica::BpmOriginal)})
        QCOMPARE(musica(palco, 3)->data(papel), intro->data(papel));

    // A cópia de uma música sem BPM original continua sem: o BPM da célula não
    // vira referência só por ser copiado.
    registro.eventos.clear();
    palco.painel->duplicarMusica(2);
    // Only the first two events matter here. The original is already last in the visual order, so
    // the position of its copy is checked through ordemVisual.
    QCOMPARE(registro.eventos.mid(0, 2), (QStringList{"musicaAdicionada(4)", "musicaDuplicada(2,4)"}));
    QCOMPARE(tabela->item(4, 2)->text(), QStringLiteral("96"));
    QVERIFY(!musica(palco, 4)->data(PapeisLinhaMusica::BpmOriginal).isValid());
    QCOMPARE(PalcoSetList::ordemVisual(tabela).last(), QStringLiteral("Sem referência (cópia)"));

    // Fora do intervalo, nada.
    registro.eventos.clear();
    palco.painel->duplicarMusica(-1);
    // rowCount() is the first row past the end, the edge where an off-by-one in the range check
    // would show.
    palco.painel->duplicarMusica(tabela->rowCount());
    QVERIFY(registro.eventos.isEmpty());
    QCOMPARE(tabela->rowCount(), 5);
}

void TstEdicaoMusicas::duplicarSoComFocoNaTabela()
{
    PalcoSetList palco(true);
    palco.definirMusicas({"A", "B"});
    QVERIFY(palco.mostrar());
    RegistroSetList registro(palco.painel);

    // The same key in a text field of the panel must not duplicate a song while the user is typing
    // there.
    auto* campo = palco.painel->findChild<QLineEdit*>(QStringLiteral("compassoInicialMusica"));
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(registro.eventos.isEmpty());

    // Only the focus changes between the two attempts. Row 0 is current, so its copy, logical row
    // 2, moves up to visual position 1.
    palco.tabela()->setFocus();
    QTest::keyClick(palco.tabela(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(registro.eventos, (QStringList{"musicaAdicionada(2)", "musicaDuplicada(0,2)", "sectionMoved(2,2,1)"}));
    QCOMPARE(PalcoSetList::ordemVisual(palco.tabela()), (QStringList{"A", "A (cópia)", "B"}));
}

void TstEdicaoMusicas::exclusao_data()
{
    // semItemDaLinha removes the name item before the menu opens; playDuranteAPergunta starts
    // playback while the question is still open.
    QTest::addColumn<QStringList>("musicas");
    QTest::addColumn<int>("linha");
    QTest::addColumn<bool>("semItemDaLinha");
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<bool>("playDuranteAPergunta");
    QTest::addColumn<QStringList>("perguntas");
    QTest::addColumn<QStringList>("eventos");
    QTest::addColumn<QStringList>("ordem");

    QTest::newRow("sim") << QStringList{"A", "B", "C"} << 1 << false << true << false << QStringList{"B"}
                         << QStringList{"musicaExcluida(1)"} << QStringList{"A", "C"};
    QTest::newRow("não") << QStringList{"A", "B", "C"} << 1 << false << false << false << QStringList{"B"}
                         << QStringList{} << QStringList{"A", "B", "C"};
    // The answer is yes and the question was asked, yet nothing may be deleted: being stopped when
    // the menu opened is not enough, it must still hold after the answer.
    QTest::newRow("play começa com a pergunta aberta")
        << QStringList{"A", "B"} << 0 << false << true << true << QStringList{"A"} << QStringList{}
        << QStringList{"A", "B"};
    // With no item there is no name to show, so the question falls back to a generic wording and
    // the deletion goes ahead.
    QTest::newRow("linha sem item do nome") << QStringList{"A", "B"} << 1 << true << true << false
                                            << QStringList{"esta música"} << QStringList{"musicaExcluida(1)"}
                                            << QStringList{"A"};
    // The set list never ends up empty: row 0 goes out and a new row 0 comes in, with a signal for
    // each step in that order.
    QTest::newRow("última música dá lugar a uma nova")
        << QStringList{"Única"} << 0 << false << true << false << QStringList{"Única"}
        << QStringList{"musicaExcluida(0)", "musicaAdicionada(0)"} << QStringList{"Música 1"};
}

void TstEdicaoMusicas::exclusao()
{
    QFETCH(QStringList, musicas);
    QFETCH(int, linha);
    QFETCH(bool, semItemDaLinha);
    QFETCH(bool, resposta);
    QFETCH(bool, playDuranteAPergunta);
    QFETCH(QStringList, perguntas);
    QFETCH(QStringList, eventos);
    QFETCH(QStringList, ordem);

    PalcoSetList palco(true);
    palco.definirMusicas(musicas);
    // takeItem hands the item over to the caller, hence the delete. The mirror loses its item as
    // well, so both tables start out alike.
    if (semItemDaLinha) {
        delete palco.tabela()->takeItem(linha, 0);
        delete palco.espelho->takeItem(linha, 0);
    }
    Usuario usuario(palco.painel);
    usuario.resposta = resposta;
    if (playDuranteAPergunta)
        usuario.aoPerguntar = [&palco] { palco.definirEmPlay(true); };
    RegistroSetList registro(palco.painel);

    // O menu se abre na coluna COMP, que sempre tem item.
    usuario.escolha = textoExcluir;
    palco.painel->mostrarMenuMusica(pontoDaCelula(palco.tabela(), linha, 1));
    // Compared even when the answer is no, because the question must be asked exactly once with
    // the right name.
    QCOMPARE(usuario.perguntas, perguntas);
    QCOMPARE(registro.eventos, eventos);
    QCOMPARE(PalcoSetList::ordemVisual(palco.tabela()), ordem);
    QCOMPARE(palco.espelho->rowCount(), palco.tabela()->rowCount());
    // The replacement song has to be ready for use: current, selected and with the metronome on,
    // just like one created from the menu.
    if (ordem == QStringList{"Música 1"}) {
        QCOMPARE(palco.tabela()->currentRow(), 0);
        QCOMPARE(palco.tabela()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(musica(palco, 0)->data(PapeisLinhaMusica::MetronomoLigado), QVariant(true));
    }
}

void TstEdicaoMusicas::menus_data()
{
    QTest::addColumn<bool>("emPlay");
    QTest::newRow("parado") << false;
    QTest::newRow("tocando") << true;
}

void TstEdicaoMusicas::menus()
{
    QFETCH(bool, emPlay);
    PalcoSetList palco;
    palco.definirMusicas({"A", "B"});
    palco.definirEmPlay(emPlay);
    Usuario usuario(palco.painel);
    RegistroSetList registro(palco.painel);

    // Opened on column 2 on purpose; the check further down expects the current cell to be in
    // column 0 of that row.
    olharMenuNaLinha(palco, 1, usuario, 2);
    // Fixes the order as well as the texts. The empty string is the separator that sets the delete
    // entry apart.
    QCOMPARE(usuario.textos(),
             (QStringList{textoNova, textoImportar, "Duplicar música\tCtrl+D", "Exportar música...",
                          "Pular para próxima", "Metrônomo ON", "Metrônomo dobrado", "Setar BPM original...",
                          "Rolagem de Partitura", "Alterar cor", "", textoExcluir}));
    // O menu torna a linha atual e selecionada.
    QCOMPARE(palco.tabela()->currentRow(), 1);
    QCOMPARE(palco.tabela()->currentColumn(), 0);
    // Sem grid a rolagem fica desabilitada; tocando, o que mexe em arquivos e linhas.
    QList<bool> habilitadas;
    // The separator also contributes a value, so the list lines up one to one with the texts
    // above.
    for (const Entrada& e : usuario.entradas)
        habilitadas << e.habilitada;
    const bool parado = !emPlay;
    // While playing, import, export and delete are the ones switched off; creating and duplicating
    // stay available. The false in the ninth place is the score scrolling, disabled because this
    // stage has no tracks grid.
    QCOMPARE(habilitadas,
             (QList<bool>{true, parado, true, parado, true, true, true, true, false, true, true, parado}));

    // Onde não há linha, e fora da tabela, o menu da área vazia.
    const QPoint abaixo(10, palco.tabela()->viewport()->height() - 2);
    palco.painel->mostrarMenuMusica(abaixo);
    QCOMPARE(usuario.textos(), (QStringList{textoNova, textoImportar}));
    QCOMPARE(usuario.entradas.at(0).habilitada, true);
    // The import rule is the same in both menus.
    QCOMPARE(usuario.entradas.at(1).habilitada, !emPlay);

    // Importar e exportar só pedem; desabilitados, nada acontece.
    usuario.escolha = textoImportar;
    palco.painel->mostrarMenuAreaVazia(QPoint());
    abrirMenuNaLinha(palco, 1, QStringLiteral("Exportar música..."), usuario);
    abrirMenuNaLinha(palco, 0, textoImportar, usuario);
    // The choices above are issued in both states. While playing they fall on disabled actions, so
    // the record must stay empty; stopped, export carries its row and import carries none.
    if (emPlay)
        QVERIFY(registro.eventos.isEmpty());
    else
        QCOMPARE(registro.eventos,
                 (QStringList{"importarMusicaPressed()", "exportarMusicaPressed(1)", "importarMusicaPressed()"}));
}

void TstEdicaoMusicas::chavesDaMusica()
{
    PalcoSetList palco;
    palco.definirMusicas({"A", "B"});
    Usuario usuario(palco.painel);
    RegistroSetList registro(palco.painel);

    // A música nova já vem com o metrônomo ligado.
    olharMenuNaLinha(palco, 1, usuario);
    QCOMPARE(usuario.entrada("Pular para próxima")->marcada, false);
    QCOMPARE(usuario.entrada("Metrônomo ON")->marcada, true);
    QCOMPARE(usuario.entrada("Metrônomo dobrado")->marcada, false);

    abrirMenuNaLinha(palco, 1, QStringLiteral("Pular para próxima"), usuario);
    abrirMenuNaLinha(palco, 1, QStringLiteral("Metrônomo ON"), usuario);
    // O papel já está gravado quando o sinal sai.
    bool gravadoAntes = false;
    // Reads the role from inside the slot, which runs during the emission. Checking after the menu
    // returned could not tell a value written before the signal from one written after it.
    connect(palco.painel, &PainelMusicas::clickDobradoAlterado, this, [&](int linha, bool ativo) {
        gravadoAntes = musica(palco, linha)->data(PapeisLinhaMusica::MetronomoDobrado) == QVariant(ativo);
    });
    abrirMenuNaLinha(palco, 1, QStringLiteral("Metrônomo dobrado"), usuario);
    QVERIFY(gravadoAntes);
    QCOMPARE(musica(palco, 1)->data(PapeisLinhaMusica::PularProxima), QVariant(true));
    QCOMPARE(musica(palco, 1)->data(PapeisLinhaMusica::MetronomoLigado), QVariant(false));
    QCOMPARE(musica(palco, 1)->data(PapeisLinhaMusica::MetronomoDobrado), QVariant(true));
    // Three switches were flipped but only the doubled metronome announces its change; the other
    // two are just stored.
    QCOMPARE(registro.eventos, QStringList{"clickDobradoAlterado(1,true)"});

    olharMenuNaLinha(palco, 1, usuario);
    QCOMPARE(usuario.entrada("Pular para próxima")->marcada, true);
    QCOMPARE(usuario.entrada("Metrônomo ON")->marcada, false);
    QCOMPARE(usuario.entrada("Metrônomo dobrado")->marcada, true);
    abrirMenuNaLinha(palco, 1, QStringLiteral("Metrônomo dobrado"), usuario);
    QCOMPARE(registro.eventos.last(), QStringLiteral("clickDobradoAlterado(1,false)"));

    // Sem o item do nome: tudo desmarcado, e escolher não grava nem avisa.
    delete palco.tabela()->takeItem(0, 0);
    registro.eventos.clear();
    usuario.escolha = QStringLiteral("Metrônomo dobrado");
    palco.painel->mostrarMenuMusica(pontoDaCelula(palco.tabela(), 0, 1));
    QCOMPARE(usuario.entrada("Metrônomo ON")->marcada, false);
    // There is nowhere to store the switch, so announcing a change would leave listeners out of
    // step with the table.
    QVERIFY(registro.eventos.isEmpty());
    usuario.escolha = QStringLiteral("Setar BPM original...");
    palco.painel->mostrarMenuMusica(pontoDaCelula(palco.tabela(), 0, 1));
    // The dialog must not even open, since its result could not be stored.
    QVERIFY(usuario.propostas.isEmpty());
    // Confirms that neither attempt created the missing item along the way.
    QVERIFY(!palco.tabela()->item(0, 0));
}

void TstEdicaoMusicas::bpmDigitado_data()
{
    QTest::addColumn<QString>("texto");
    // Accepted references lie above 0 and up to 1000 inclusive, hence the pair 1000 and 1000,01.
    // The comma and the point are both decimal separators.
    QTest::addColumn<double>("referencia"); // 0: continua sem
    QTest::newRow("vírgula decimal") << "92,5" << 92.5;
    QTest::newRow("ponto decimal") << "92.5" << 92.5;
    QTest::newRow("inteiro") << "128" << 128.0;
    QTest::newRow("limite de cima") << "1000" << 1000.0;
    QTest::newRow("acima do limite") << "1000,01" << 0.0;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("negativo") << "-90" << 0.0;
    QTest::newRow("não é número") << "rápido" << 0.0;
    QTest::newRow("infinito") << "inf" << 0.0;
    QTest::newRow("vazio") << "" << 0.0;
}

void TstEdicaoMusicas::bpmDigitado()
{
    QFETCH(QString, texto);
    QFETCH(double, referencia);
    PalcoSetList palco;
    QVERIFY(palco.mostrar());
    QCOMPARE(editarCelula(palco.tabela(), 0, 2, texto), texto);
    // The cell keeps what was typed even when it cannot serve as a reference; only the role is
    // filtered.
    QCOMPARE(palco.tabela()->item(0, 2)->text(), texto);
    const QVariant guardado = musica(palco, 0)->data(PapeisLinhaMusica::BpmOriginal);
    if (referencia > 0.0) {
        QCOMPARE(guardado.metaType(), QMetaType::fromType<double>());
        QCOMPARE(guardado.toDouble(), referencia);
    } else {
        QVERIFY(!guardado.isValid());
    }
}

void TstEdicaoMusicas::bpmOriginalFicaNoPrimeiroValido()
{
    PalcoSetList palco;
    QVERIFY(palco.mostrar());
    // "abc" leaves the reference unset, 92,5 fills it, and 100 changes only the cell. An invalid
    // first attempt therefore does not use up the chance to set it.
    for (const char* texto : {"abc", "92,5", "100"})
        editarCelula(palco.tabela(), 0, 2, QString::fromLatin1(texto));
    QCOMPARE(palco.tabela()->item(0, 2)->text(), QStringLiteral("100"));
    QCOMPARE(musica(palco, 0)->data(PapeisLinhaMusica::BpmOriginal).toDouble(), 92.5);
}

void TstEdicaoMusicas::bpmEscritoPeloProgramaNaoViraReferencia()
{
    PalcoSetList palco;
    palco.definirMusicas({"Carregada", "Nova célula"});
    QVERIFY(palco.mostrar());
    TabelaMusicas* tabela = palco.tabela();
    // Um carregador que escreve o BPM com os sinais da tabela ligados.
    tabela->item(0, 2)->setText(QStringLiteral("140"));
    // Replacing the whole item is another way for a program to change the cell, and it must be as
    // neutral as setText.
    tabela->setItem(1, 2, new QTableWidgetItem(QStringLiteral("88")));
    QVERIFY(!musica(palco, 0)->data(PapeisLinhaMusica::BpmOriginal).isValid());
    QVERIFY(!musica(palco, 1)->data(PapeisLinhaMusica::BpmOriginal).isValid());

    // A edição do usuário segue valendo depois.
    editarCelula(tabela, 1, 2, QStringLiteral("90"));
    QCOMPARE(musica(palco, 1)->data(PapeisLinhaMusica::BpmOriginal).toDouble(), 90.0);
    // Outra coluna editada não conta como BPM.
    editarCelula(tabela, 0, 1, QStringLiteral("120"));
    // 120 would be a valid BPM, so only the column it was typed in can explain why the role stays
    // unset.
    QVERIFY(!musica(palco, 0)->data(PapeisLinhaMusica::BpmOriginal).isValid());
}

void TstEdicaoMusicas::dialogoBpmOriginal_data()
{
    QTest::addColumn<QVariant>("guardado");
    // QVariant(QString()) is valid and keeps the item, while QVariant() makes the test remove it.
    QTest::addColumn<QVariant>("celula"); // inválido: sem item na coluna BPM
    QTest::addColumn<double>("proposto");
    QTest::addColumn<QString>("dica");

    QTest::newRow("sem nada") << QVariant() << QVariant(QString()) << 120.0 << "";
    QTest::newRow("sem célula de BPM") << QVariant() << QVariant() << 120.0 << "";
    // The proposal is chosen in order: a valid stored reference, then a valid BPM in the cell,
    // then 120. The cell follows the same limits as typing, so 1200 and 0 fall through to 120.
    QTest::newRow("BPM da célula com vírgula") << QVariant() << QVariant("92,5") << 92.5 << "";
    QTest::newRow("BPM da célula acima de 1000") << QVariant() << QVariant("1200") << 120.0 << "";
    QTest::newRow("BPM da célula zero") << QVariant() << QVariant("0") << 120.0 << "";
    QTest::newRow("guardado vence a célula") << QVariant(98.25) << QVariant("130") << 98.25 << "BPM original: 98.25";
    // A stored -4 is treated as absent: the cell's 77 is proposed and no tooltip appears.
    QTest::newRow("guardado inválido") << QVariant(-4.0) << QVariant("77") << 77.0 << "";
}

void TstEdicaoMusicas::dialogoBpmOriginal()
{
    QFETCH(QVariant, guardado);
    QFETCH(QVariant, celula);
    QFETCH(double, proposto);
    QFETCH(QString, dica);

    PalcoSetList palco;
    if (guardado.isValid())
        musica(palco, 0)->setData(PapeisLinhaMusica::BpmOriginal, guardado);
    if (celula.isValid())
        palco.tabela()->item(0, 2)->setText(celula.toString());
    else
        delete palco.tabela()->takeItem(0, 2);
    Usuario usuario(palco.painel);

    // Cancelado não muda nada.
    abrirMenuNaLinha(palco, 0, QStringLiteral("Setar BPM original..."), usuario);
    // dica leaves out the tooltip Qt derives from the text, so an empty expectation means the
    // panel set none.
    QCOMPARE(usuario.entrada("Setar BPM original...")->dica, dica);
    QCOMPARE(usuario.propostas, QList<double>{proposto});
    // Cancelling leaves the role exactly as it was, even when it held the invalid -4; opening the
    // dialog must not tidy it up.
    QCOMPARE(musica(palco, 0)->data(PapeisLinhaMusica::BpmOriginal), guardado);

    // Confirming replaces a reference that already exists, unlike typing in the cell, where the
    // first valid value stays.
    usuario.bpmDigitado = 87.5;
    abrirMenuNaLinha(palco, 0, QStringLiteral("Setar BPM original..."), usuario);
    QCOMPARE(musica(palco, 0)->data(PapeisLinhaMusica::BpmOriginal), QVariant(87.5));
}

void TstEdicaoMusicas::editorDoTom_data()
{
    // noEditor is the text left in the editor after typing, and guardado is what reaches the cell.
    // They differ when the text is normalised on saving or turned down.
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("noEditor");
    QTest::addColumn<QString>("guardado");

    // On saving, the first letter becomes a capital and the signs ♯ and ♭ become # and b; the rest
    // stays as typed, so "dó♯m" becomes "Dó#m".
    QTest::newRow("menor com sustenido") << "" << "f#m" << "f#m" << "F#m";
    QTest::newRow("ré com bemol") << "" << "ré♭" << "ré♭" << "Réb";
    QTest::newRow("dó sustenido menor") << "" << "dó♯m" << "dó♯m" << "Dó#m";
    QTest::newRow("sem acento") << "" << "fa" << "fa" << "Fa";
    QTest::newRow("sol menor") << "" << "solm" << "solm" << "Solm";
    QTest::newRow("já normalizado") << "" << "Bb" << "Bb" << "Bb";
    // The editor refuses the key itself, so the selected "Am" is not replaced.
    QTest::newRow("o editor não aceita H") << "Am" << "H" << "Am" << "Am";
    // "R" may still grow into "Ré", so the editor lets it in, but on its own it is not a key and
    // the cell keeps "Am".
    QTest::newRow("incompleto não grava") << "Am" << "R" << "R" << "Am";
    QTest::newRow("vazio limpa o tom") << "Am" << "" << "" << "";
}

void TstEdicaoMusicas::editorDoTom()
{
    QFETCH(QString, antes);
    QFETCH(QString, digitado);
    QFETCH(QString, noEditor);
    QFETCH(QString, guardado);
    PalcoSetList palco;
    QVERIFY(palco.mostrar());
    palco.tabela()->item(0, 3)->setText(antes);

    palco.tabela()->editItem(palco.tabela()->item(0, 3));
    // Item views create their editors as children of the viewport.
    auto* editor = palco.tabela()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->alignment(), Qt::AlignCenter);
    QVERIFY(editor->toolTip().startsWith(QStringLiteral("Tom maior ou menor: C, F#, Bb, Am, Dó, Rém.")));
    // O texto entra inteiro selecionado.
    QCOMPARE(editor->selectedText(), antes);
    // Escape closes this first editor without saving, so the cell still holds antes for the second
    // part.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // The view discards an editor with a deferred delete, which processEvents does not necessarily
    // carry out here. Forcing it keeps the old editor from being found when the next one is
    // opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(editarCelula(palco.tabela(), 0, 3, digitado), noEditor);
    QCOMPARE(palco.tabela()->item(0, 3)->text(), guardado);
}

void TstEdicaoMusicas::rolagemDePartitura_data()
{
    QTest::addColumn<int>("linhasDoGrid"); // -1: sem grid
    QTest::addColumn<bool>("arquivo1");
    QTest::addColumn<QVariant>("modo1");
    QTest::addColumn<QVariant>("automatica1");
    QTest::addColumn<bool>("arquivo2");
    QTest::addColumn<QVariant>("modo2");
    QTest::addColumn<bool>("habilitado");
    QTest::addColumn<QString>("marcado");

    // Marks a role that is not written at all, which is different from writing 0 or false.
    const QVariant nada;
    // With no mode stored, the automatic flag alone decides: on reads as 1x, off as Manual.
    QTest::newRow("sem modo, automática ligada") << 1 << true << nada << QVariant(true) << false << nada << true << "1x";
    QTest::newRow("sem modo, automática desligada") << 1 << true << nada << QVariant(false) << false << nada << true
                                                    << "Manual";
    QTest::newRow("modo 1 lido como 1x") << 1 << true << QVariant(1) << nada << false << nada << true << "1x";
    // 9 is the value for 4x in the rows seen here, while negative modes fall to Manual even with
    // the automatic flag on, as in the next row.
    QTest::newRow("modo 9 lido como 4x") << 1 << true << QVariant(9) << nada << false << nada << true << "4x";
    QTest::newRow("modo negativo é manual") << 1 << true << QVariant(-3) << QVariant(true) << false << nada << true
                                            << "Manual";
    QTest::newRow("modo 5") << 1 << true << QVariant(5) << nada << false << nada << true << "2x";
    // The first score has a mode but no file, so it is passed over and the second one's 6 shows as
    // 3x.
    QTest::newRow("vale a primeira partitura com arquivo")
        << 1 << false << QVariant(7) << nada << true << QVariant(6) << true << "3x";
    // With nothing to scroll, the submenu is disabled and shows Manual, whatever modes are stored.
    QTest::newRow("nenhuma partitura com arquivo") << 1 << false << QVariant(7) << nada << false << QVariant(6)
                                                   << false << "Manual";
    // The grid exists but is shorter than the set list; the song's row has to be looked up without
    // assuming it is there.
    QTest::newRow("grid sem a linha da música") << 0 << true << QVariant(5) << nada << false << nada << false
                                                << "Manual";
    QTest::newRow("sem grid") << -1 << true << QVariant(5) << nada << false << nada << false << "Manual";
}

void TstEdicaoMusicas::rolagemDePartitura()
{
    QFETCH(int, linhasDoGrid);
    QFETCH(bool, arquivo1);
    QFETCH(QVariant, modo1);
    QFETCH(QVariant, automatica1);
    QFETCH(bool, arquivo2);
    QFETCH(QVariant, modo2);
    QFETCH(bool, habilitado);
    QFETCH(QString, marcado);

    PalcoSetList palco;
    if (linhasDoGrid >= 0) {
        QTableWidget* grid = criarGridPartituras(palco, linhasDoGrid);
        // With zero rows grid->item() returns null, so there are no items to prepare.
        if (linhasDoGrid > 0) {
            QTableWidgetItem* primeira = grid->item(0, 1);
            QTableWidgetItem* segunda = grid->item(0, 2);
            if (arquivo1)
                primeira->setData(PapeisClipe::Caminho, QStringLiteral("/partituras/a.pdf"));
            if (arquivo2)
                segunda->setData(PapeisClipe::Caminho, QStringLiteral("/partituras/b.pdf"));
            if (modo1.isValid())
                primeira->setData(PapeisClipe::ModoRolagem, modo1);
            if (automatica1.isValid())
                primeira->setData(PapeisClipe::RolagemAutomatica, automatica1);
            if (modo2.isValid())
                segunda->setData(PapeisClipe::ModoRolagem, modo2);
        }
    }
    Usuario usuario(palco.painel);
    olharMenuNaLinha(palco, 0, usuario);
    QStringList textos;
    for (const Entrada& e : usuario.submenu)
        textos << e.texto;
    QCOMPARE(textos, (QStringList{"Manual", "0.5x", "1x", "1.5x", "2x", "3x", "4x"}));
    // Comparing with a filled optional also fails if the menu came without a submenu, which a
    // plain bool could not show.
    QCOMPARE(usuario.submenuHabilitado, std::optional<bool>(habilitado));
    QCOMPARE(usuario.marcadaNoSubmenu(), marcado);
}

void TstEdicaoMusicas::escolherRolagemGravaTodasAsPartiturasDaLinha()
{
    PalcoSetList palco;
    palco.definirMusicas({"A", "B"});
    QTableWidget* grid = criarGridPartituras(palco, 2);
    grid->item(1, 1)->setData(PapeisClipe::Caminho, QStringLiteral("/partituras/a.pdf"));
    // A segunda partitura não tem arquivo e não tem item na outra linha.
    delete grid->takeItem(0, 2);
    // The missing item at (0, 2) is checked at the end: a write that strayed into another song
    // would have to create it.
    Usuario usuario(palco.painel);

    abrirMenuNaLinha(palco, 1, QStringLiteral("Rolagem de Partitura/2x"), usuario);
    // Column 2 has no file and still receives the choice, so a score placed there later starts
    // with the same scrolling as its neighbour.
    for (int coluna : {1, 2}) {
        // 2x is stored as mode 5, the same value that rolagemDePartitura_data reads back as 2x.
        // The automatic flag is written with it, so the two roles agree.
        QCOMPARE(grid->item(1, coluna)->data(PapeisClipe::ModoRolagem), QVariant(5));
        QCOMPARE(grid->item(1, coluna)->data(PapeisClipe::RolagemAutomatica), QVariant(true));
    }
    // Nem as colunas de áudio nem as outras músicas mudam.
    for (int coluna : {0, 3})
        QVERIFY(!grid->item(1, coluna)->data(PapeisClipe::ModoRolagem).isValid());
    QVERIFY(!grid->item(0, 1)->data(PapeisClipe::ModoRolagem).isValid());
    QVERIFY(!grid->item(0, 2));

    olharMenuNaLinha(palco, 1, usuario);
    QCOMPARE(usuario.marcadaNoSubmenu(), QStringLiteral("2x"));
    abrirMenuNaLinha(palco, 1, QStringLiteral("Rolagem de Partitura/Manual"), usuario);
    for (int coluna : {1, 2}) {
        // Manual writes 0 and false instead of clearing the roles, so it is an explicit choice and
        // not a missing mode.
        QCOMPARE(grid->item(1, coluna)->data(PapeisClipe::ModoRolagem), QVariant(0));
        QCOMPARE(grid->item(1, coluna)->data(PapeisClipe::RolagemAutomatica), QVariant(false));
    }
}

void TstEdicaoMusicas::corDaMusica_data()
{
    QTest::addColumn<QColor>("anterior");
    QTest::addColumn<QColor>("escolhida");
    QTest::addColumn<QColor>("inicialEsperada");
    QTest::addColumn<QColor>("texto");

    // This row and the next place the change of text colour between lightness 100, which takes
    // white, and 128, which takes black. With no previous colour the dialog starts at #353535.
    QTest::newRow("luminosidade 100 dá texto branco")
        << QColor() << QColor::fromHsl(200, 120, 100) << QColor("#353535") << QColor(Qt::white);
    QTest::newRow("luminosidade 128 dá texto preto")
        << QColor() << QColor::fromHsl(30, 200, 128) << QColor("#353535") << QColor(Qt::black);
    QTest::newRow("parte da cor atual") << QColor("#123456") << QColor("#f0f0f0") << QColor("#123456")
                                        << QColor(Qt::black);
    // An invalid escolhida is the cancelled dialog; the initial colour is still checked, since the
    // dialog did open.
    QTest::newRow("cancelado") << QColor("#123456") << QColor() << QColor("#123456") << QColor();
}

void TstEdicaoMusicas::corDaMusica()
{
    QFETCH(QColor, anterior);
    QFETCH(QColor, escolhida);
    QFETCH(QColor, inicialEsperada);
    QFETCH(QColor, texto);

    PalcoSetList palco;
    TabelaMusicas* tabela = palco.tabela();
    if (anterior.isValid())
        for (int coluna = 0; coluna < 4; ++coluna)
            tabela->item(0, coluna)->setData(Qt::BackgroundRole, anterior);
    // Uma célula sem item ganha um.
    delete tabela->takeItem(0, 3);
    Usuario usuario(palco.painel);
    // Set before the menu opens, because the simulated dialog answers during the call below.
    usuario.corEscolhida = escolhida;

    abrirMenuNaLinha(palco, 0, QStringLiteral("Alterar cor"), usuario);
    QCOMPARE(usuario.coresIniciais, QList<QColor>{inicialEsperada});
    // After cancelling, the missing item must still be missing: creating it before knowing the
    // answer would already be a change.
    if (!escolhida.isValid()) {
        QVERIFY(!tabela->item(0, 3));
        QCOMPARE(tabela->item(0, 0)->data(Qt::BackgroundRole).value<QColor>(), anterior);
        return;
    }
    // The colour covers the whole row, including column 3, whose item had to be created to hold
    // it.
    for (int coluna = 0; coluna < 4; ++coluna) {
        QVERIFY(tabela->item(0, coluna));
        QCOMPARE(tabela->item(0, coluna)->data(Qt::BackgroundRole).value<QColor>(), escolhida);
        QCOMPARE(tabela->item(0, coluna)->data(Qt::ForegroundRole).value<QColor>(), texto);
    }
}

// Generates the main of this separate test executable. The .moc include that follows brings in the
// meta-object code for the class declared in this .cpp.
QTEST_MAIN(TstEdicaoMusicas)
#include "tst_edicao_musicas.moc"
