/*
 * Builds the set list panel: a table with one song per row, and a footer with two mixer channels,
 * window buttons, transpose and start bar. Song settings live as data roles on the item of the
 * name column, and the footer shows those of the current row. A footer control writes to that
 * item, and the resulting itemChanged refreshes the controls, with signals blocked to end the
 * loop. Rows are identified by logical index, in the signals and in the tabelaTracks grid; the
 * order on screen belongs to the vertical header.
 */
#include "panels/setlist/PainelMusicas.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/model/TipoTrack.h"
#include "panels/setlist/AcaoMidi.h"
#include "panels/setlist/CabecalhoMusicas.h"
#include "panels/setlist/DelegadoCorMusica.h"
#include "panels/setlist/IconesMusicas.h"
#include "panels/setlist/KnobPitchAudio.h"
#include "panels/setlist/RegrasMusicas.h"
#include "panels/setlist/TabelaMusicas.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr int colunaNome = 0;
constexpr int colunaCompasso = 1;
constexpr int colunaBpm = 2;
constexpr int colunaTom = 3;
constexpr int totalColunas = 4;

const QString estiloBotaoJanela = QStringLiteral(
    "QToolButton { background: #454545; border: none; border-radius: 0px; }"
    "QToolButton:hover { background: #606060; } QToolButton:checked { background: #19c37d; }");
const QString estiloBotaoRolagem =
    QStringLiteral("QToolButton { background: #454545; border: none; } QToolButton:hover { background: #606060; }");

// Modos de rolagem da partitura, na ordem do menu; o 1 nunca é oferecido.
constexpr std::array<std::pair<const char*, int>, 7> modosRolagem{{
    {"Manual", 0}, {"0.5x", 2}, {"1x", 3}, {"1.5x", 4}, {"2x", 5}, {"3x", 6}, {"4x", 7},
}};

QTableWidgetItem* itemCentrado(const QString& texto)
{
    auto* item = new QTableWidgetItem(texto);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QLabel* rotuloCentrado(const QString& texto, QWidget* pai)
{
    auto* rotulo = new QLabel(texto, pai);
    rotulo->setAlignment(Qt::AlignCenter);
    return rotulo;
}

QToolButton* botaoJanela(QWidget* pai, const QString& nome, const QString& dica, const QIcon& icone)
{
    auto* botao = new QToolButton(pai);
    botao->setObjectName(nome);
    botao->setFixedSize(36, 28);
    botao->setToolTip(dica);
    botao->setCheckable(true);
    botao->setIcon(icone);
    botao->setIconSize(QSize(24, 20));
    botao->setStyleSheet(estiloBotaoJanela);
    return botao;
}

// Repete enquanto segura: a primeira repetição em 350 ms, depois a cada 70 ms.
QToolButton* botaoRolagem(QWidget* pai, bool paraCima)
{
    auto* botao = new QToolButton(pai);
    const QString dica =
        paraCima ? QStringLiteral("Partitura: rolar para cima") : QStringLiteral("Partitura: rolar para baixo");
    botao->setFixedSize(26, 12);
    botao->setToolTip(dica);
    definirAcaoMidi(botao, paraCima ? QStringLiteral("partituraSubir") : QStringLiteral("partituraDescer"), dica);
    botao->setIcon(criarIconeRolagem(paraCima));
    botao->setIconSize(QSize(16, 8));
    botao->setAutoRepeat(true);
    botao->setAutoRepeatDelay(350);
    botao->setAutoRepeatInterval(70);
    botao->setStyleSheet(estiloBotaoRolagem);
    return botao;
}

QToolButton* botaoTranspose(QWidget* pai, const QString& nome, const QString& texto, const QString& acao,
                            const QString& dica)
{
    auto* botao = new QToolButton(pai);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setFixedSize(20, 24);
    botao->setToolTip(dica);
    definirAcaoMidi(botao, acao, dica);
    return botao;
}

// The default interaction uses modal dialogs. Each function can be replaced separately through
// definirInteracao.
PainelMusicas::Interacao interacaoPadrao()
{
    PainelMusicas::Interacao interacao;
    // The menu is a local variable of the method that calls this, so a replacement must be done
    // with it when it returns.
    interacao.executarMenu = [](QMenu& menu, const QPoint& global) { return menu.exec(global); };
    // No is the default button, so pressing Enter without reading does not delete the song.
    interacao.confirmarExclusao = [](QWidget* pai, const QString& nome) {
        return QMessageBox::question(pai, QStringLiteral("Excluir música"),
                                     QStringLiteral("Deseja excluir \"%1\"?").arg(nome),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    // Cancelling gives nullopt and not a number, so the caller can tell it from a typed value.
    // Accepted values run from 0.01 to 1000 with two decimals.
    interacao.pedirBpmOriginal = [](QWidget* pai, double proposto) -> std::optional<double> {
        bool ok = false;
        const double valor = QInputDialog::getDouble(pai, QStringLiteral("Setar BPM original"),
                                                     QStringLiteral("BPM original dos áudios desta música:"),
                                                     proposto, 0.01, 1000.0, 2, &ok, Qt::WindowFlags(), 1.0);
        return ok ? std::optional<double>(valor) : std::nullopt;
    };
    // A cancelled dialog returns an invalid colour, which escolherCorMusica tests before it paints
    // anything.
    interacao.escolherCor = [](QWidget* pai, const QColor& inicial) {
        return QColorDialog::getColor(inicial, pai, QStringLiteral("Cor da Música"));
    };
    return interacao;
}

} // namespace

PainelMusicas::PainelMusicas(QWidget* parent)
    : QWidget(parent)
    , m_interacao(interacaoPadrao())
{
    setObjectName(QStringLiteral("painelMusicas"));
    resize(380, height());
    setMinimumWidth(250);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);

    // The table comes first: the pulse, the header and the footer all refer to it.
    m_tabela = new TabelaMusicas(this);
    m_pulso = new QVariantAnimation(this);
    // The pulse fades from 1 to 0, fast at first and then slower. Its current strength is kept in
    // the table's dynamic property pulsoMusica, and each step asks for a repaint of the playing
    // row.
    m_pulso->setStartValue(1.0);
    m_pulso->setEndValue(0.0);
    m_pulso->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_pulso, &QVariantAnimation::valueChanged, this, [this](const QVariant& valor) {
        m_tabela->setProperty("pulsoMusica", valor.toDouble());
        repintarLinhaTocando();
    });

    // The custom header has to be in place before configurarTabela, which sets the resize modes on
    // whatever header the table has at that moment.
    m_cabecalho = new CabecalhoMusicas(m_tabela);
    m_tabela->setHorizontalHeader(m_cabecalho);
    connect(m_cabecalho->botaoAnterior(), &QToolButton::clicked, this, &PainelMusicas::musicaAnteriorPressed);
    connect(m_cabecalho->botaoProxima(), &QToolButton::clicked, this, &PainelMusicas::proximaMusicaPressed);
    connect(m_cabecalho->botaoBuscar(), &QToolButton::clicked, this, &PainelMusicas::buscarMusicaPressed);

    configurarTabela();

    // The first song is created before itemChanged is connected and without emitting
    // musicaAdicionada, so nobody is told of this row by signal.
    criarLinhaMusica(0);
    connect(m_tabela, &QTableWidget::itemChanged, this, &PainelMusicas::registrarBpmReferencia);
    if (m_tabela->rowCount() > 0)
        selecionarLinha(0);

    // The panel and the table each ask for their own menu. The panel's point is in panel
    // coordinates, while the table's is in viewport coordinates, so the two handlers convert to
    // global in different ways.
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_tabela->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& ponto) { mostrarMenuAreaVazia(mapToGlobal(ponto)); });
    connect(m_tabela, &QWidget::customContextMenuRequested, this, &PainelMusicas::mostrarMenuMusica);

    layout->addWidget(m_tabela, 1);
    // Creates m_rodape, so it has to run before the widget goes into the layout.
    montarRodape();
    layout->addWidget(m_rodape, 0);
    aplicarFolhaEstilo();
    // Comes after configurarTabela because it measures the titles and starts from the widths set
    // there.
    alargarColunasEstreitas();
}

PainelMusicas::~PainelMusicas() = default;

// Sets up shortcuts, columns, headers, selection, editing and drag. It expects the table and its
// horizontal header to exist, and fills m_delegado, which registrarBpmReferencia consults later.
void PainelMusicas::configurarTabela()
{
    m_tabela->setObjectName(QStringLiteral("tabelaMusicas"));
    m_tabela->setShowGrid(true);
    // Ctrl+M works from anywhere in the window. Ctrl+D below has widget context, so it needs the
    // focus on the table itself and does not fire while a cell editor has it.
    auto* atalhoNova = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), this);
    atalhoNova->setContext(Qt::WindowShortcut);
    connect(atalhoNova, &QShortcut::activated, this, [this] { novaMusica(m_tabela->currentRow()); });
    auto* atalhoDuplicar = new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), m_tabela);
    atalhoDuplicar->setContext(Qt::WidgetShortcut);
    connect(atalhoDuplicar, &QShortcut::activated, this, [this] { duplicarMusica(m_tabela->currentRow()); });

    m_tabela->setColumnCount(totalColunas);
    m_tabela->setHorizontalHeaderLabels(
        {QStringLiteral("SET LIST"), QStringLiteral("COMP"), QStringLiteral("BPM"), QStringLiteral("TOM")});
    // The header items exist only after the labels are set, so the alignment of the first title
    // comes after that call.
    m_tabela->horizontalHeaderItem(colunaNome)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The first width is just a starting value, because the name column stretches to take the
    // remaining space. The other three are minimums that alargarColunasEstreitas may raise.
    const int larguras[totalColunas] = {200, 35, 35, 32};
    for (int coluna = 0; coluna < totalColunas; ++coluna)
        m_tabela->setColumnWidth(coluna, larguras[coluna]);
    m_delegado = new DelegadoCorMusica(m_tabela);
    m_tabela->setItemDelegate(m_delegado);

    QHeaderView* horizontal = m_tabela->horizontalHeader();
    horizontal->setSectionResizeMode(QHeaderView::Fixed);
    horizontal->setSectionsMovable(false);
    horizontal->setStretchLastSection(false);
    horizontal->setSectionsClickable(false);
    // Replaces, for the name column, the fixed mode given to the whole header above.
    horizontal->setSectionResizeMode(colunaNome, QHeaderView::Stretch);
    for (int coluna = colunaCompasso; coluna <= colunaTom; ++coluna)
        horizontal->setSectionResizeMode(coluna, QHeaderView::Fixed);

    // Although hidden, this header holds the order of the songs on screen: moving a section
    // changes where a row is shown and leaves its logical index alone. That is why novaMusica and
    // duplicarMusica work with visualIndex and moveSection.
    QHeaderView* vertical = m_tabela->verticalHeader();
    vertical->hide();
    vertical->setSectionsMovable(true);
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultSectionSize(28);

    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_tabela->setDragEnabled(true);
    m_tabela->setAcceptDrops(true);
    m_tabela->setDefaultDropAction(Qt::MoveAction);
    m_tabela->setDragDropOverwriteMode(false);
    // A tabela desenha a própria linha de soltura.
    m_tabela->setDropIndicatorShown(false);
    // Songs are dragged within this same table; InternalMove is the mode for reordering, not for
    // taking rows from other views.
    m_tabela->setDragDropMode(QAbstractItemView::InternalMove);
    m_tabela->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tabela->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Builds the footer and ties its controls to the current song. The connections come after the
// widgets have their starting values, so building them does not write to a song.
void PainelMusicas::montarRodape()
{
    m_rodape = new QWidget(this);
    m_rodape->setObjectName(QStringLiteral("painelMusicasRodape"));
    m_rodape->setFixedHeight(204);
    auto* layout = new QHBoxLayout(m_rodape);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // Os nomes vêm antes de o canal aparecer, para que a folha do canal os pegue.
    m_canalMaster = new ColunaMixerTrack(0, m_rodape, true);
    m_canalMaster->setObjectName(QStringLiteral("canalMaster"));
    m_canalMetronomo = new ColunaMixerTrack(-1, m_rodape, true);
    m_canalMetronomo->setObjectName(QStringLiteral("canalMetronomo"));
    layout->addWidget(m_canalMaster, 1);
    layout->addWidget(m_canalMetronomo, 1);
    // Has to run before the connections below, because it creates the knob, the transpose buttons
    // and the start bar field.
    layout->addWidget(montarControles(), 0);

    // Dragging, wheel, keyboard and the two buttons all end in valueChanged, so alterarTranspose
    // is the single place that stores a new transpose.
    connect(m_knob, &QAbstractSlider::valueChanged, this, &PainelMusicas::alterarTranspose);
    for (auto [botao, passo] : {std::pair{m_transposeMenos, -1}, std::pair{m_transposeMais, 1}}) {
        // The step is copied into the slot, since the loop's own variable is gone when the click
        // arrives.
        connect(botao, &QToolButton::clicked, this, [this, passo = passo] {
            // O slider segura o valor em -6..6: na ponta o clique não muda nada.
            if (m_knob->isEnabled())
                m_knob->setValue(m_knob->value() + passo);
        });
    }
    // textEdited comes from typing and not from setText, so the refresh made by
    // atualizarCompassoInicial does not return here as if it were an edit.
    connect(m_campoCompasso, &QLineEdit::textEdited, this, &PainelMusicas::compassoInicialEditado);
    // Leaving the field puts the stored value back in it. This matters when 0 is typed for a song
    // already at 1: storing 1 again may change nothing, and then no itemChanged corrects the text.
    connect(m_campoCompasso, &QLineEdit::editingFinished, this, &PainelMusicas::atualizarCompassoInicial);
    // One refresh serves for a change of row, a change in an item and a model reset, so the
    // controls follow the current song whoever altered it.
    auto atualizarControles = [this] {
        atualizarTranspose();
        atualizarCompassoInicial();
    };
    connect(m_tabela, &QTableWidget::currentCellChanged, this, atualizarControles);
    connect(m_tabela, &QTableWidget::itemChanged, this, atualizarControles);
    connect(m_tabela->model(), &QAbstractItemModel::modelReset, this, atualizarControles);
    // The first row was selected before these connections existed, so the controls are filled once
    // by hand.
    atualizarControles();
}

// Builds the control column of the footer and stores the widgets that other methods need. m_rodape
// must already exist, as it is the parent. The stretches at the top and bottom keep the group
// centred vertically.
QWidget* PainelMusicas::montarControles()
{
    auto* controles = new QWidget(m_rodape);
    auto* coluna = new QVBoxLayout(controles);
    coluna->setContentsMargins(4, 4, 4, 4);
    coluna->setSpacing(2);
    coluna->addStretch();

    auto* linhaPartitura = new QHBoxLayout;
    linhaPartitura->setContentsMargins(0, 0, 0, 0);
    linhaPartitura->setSpacing(2);
    auto* partitura = botaoJanela(controles, QStringLiteral("btnExibirPartitura"),
                                  QStringLiteral("Exibir partitura da musica selecionada"), criarIconePartitura());
    definirAcaoMidi(partitura, QStringLiteral("alternarPartitura"), QStringLiteral("Abrir/fechar partitura"));
    connect(partitura, &QToolButton::clicked, this, &PainelMusicas::exibirPartituraPressed);
    auto* rolagem = new QVBoxLayout;
    rolagem->setContentsMargins(0, 0, 0, 0);
    rolagem->setSpacing(2);
    // The up button comes first and sends -1, the down one sends 1. With auto repeat, clicked is
    // emitted again at each interval, so holding the button keeps sending rolarPartitura.
    for (bool paraCima : {true, false}) {
        QToolButton* botao = botaoRolagem(controles, paraCima);
        connect(botao, &QToolButton::clicked, this, [this, paraCima] { emit rolarPartitura(paraCima ? -1 : 1); });
        rolagem->addWidget(botao);
    }
    linhaPartitura->addStretch();
    linhaPartitura->addWidget(partitura);
    linhaPartitura->addLayout(rolagem);
    linhaPartitura->addStretch();
    coluna->addLayout(linhaPartitura);

    auto* video = botaoJanela(controles, QStringLiteral("btnExibirVideo"), QStringLiteral("Exibir janela de vídeo"),
                              criarIconeVideo());
    definirAcaoMidi(video, QStringLiteral("alternarVideo"), QStringLiteral("Abrir/fechar vídeo"));
    connect(video, &QToolButton::clicked, this, &PainelMusicas::exibirVideoPressed);
    coluna->addWidget(video, 0, Qt::AlignHCenter);
    coluna->addSpacing(8);

    coluna->addWidget(rotuloCentrado(QStringLiteral("Transpose"), controles));
    auto* linhaKnob = new QHBoxLayout;
    linhaKnob->setSpacing(2);
    m_transposeMenos = botaoTranspose(controles, QStringLiteral("btnTransposeMenos"), QStringLiteral("−"),
                                      QStringLiteral("transposeMenos"), QStringLiteral("Transpose: menos um semitom"));
    m_transposeMais = botaoTranspose(controles, QStringLiteral("btnTransposeMais"), QStringLiteral("+"),
                                     QStringLiteral("transposeMais"), QStringLiteral("Transpose: mais um semitom"));
    m_knob = new KnobPitchAudio(controles);
    // The range is what limits every route to the value: with the knob at 6, adding 1 asks for 7
    // and the slider keeps 6, without a valueChanged.
    m_knob->setRange(PapeisLinhaMusica::semitonsMinimo, PapeisLinhaMusica::semitonsMaximo);
    m_knob->setValue(0);
    m_knob->setOrientation(Qt::Vertical);
    // With tracking on, valueChanged is emitted at each step of a drag and not just on release, so
    // the song follows the mouse.
    m_knob->setTracking(true);
    // Accepts focus by click and by Tab, which the slider needs to receive keys.
    m_knob->setFocusPolicy(Qt::StrongFocus);
    m_knob->setCursor(Qt::SizeVerCursor);
    m_knob->setFixedSize(30, 28);
    m_knob->setAccessibleName(QStringLiteral("Transpose"));
    linhaKnob->addStretch();
    linhaKnob->addWidget(m_transposeMenos);
    linhaKnob->addWidget(m_knob);
    linhaKnob->addWidget(m_transposeMais);
    linhaKnob->addStretch();
    coluna->addLayout(linhaKnob);
    m_rotuloTranspose = rotuloCentrado(QStringLiteral("0 st"), controles);
    coluna->addWidget(m_rotuloTranspose);

    auto* separador = new QWidget(controles);
    separador->setFixedHeight(1);
    separador->setStyleSheet(QStringLiteral("background-color: #555555; border: none;"));
    coluna->addWidget(separador);

    coluna->addWidget(rotuloCentrado(QStringLiteral("Início"), controles));
    m_campoCompasso = new QLineEdit(QStringLiteral("1"), controles);
    m_campoCompasso->setObjectName(QStringLiteral("compassoInicialMusica"));
    m_campoCompasso->setAlignment(Qt::AlignCenter);
    m_campoCompasso->setFixedSize(52, 22);
    m_campoCompasso->setToolTip(QStringLiteral("Compasso inicial da musica selecionada (0 ou 1 = inicio)"));
    // The field owns the validator. compassoInicialEditado asks it again at each keystroke,
    // because half-typed text is also reported there.
    m_campoCompasso->setValidator(new QIntValidator(0, PapeisLinhaMusica::compassoInicialMaximo, m_campoCompasso));
    m_campoCompasso->setStyleSheet(QStringLiteral("QLineEdit { background: #353535; color: #dddddd; border: 1px "
                                                  "solid #555555; border-radius: 0px; padding: 0px; }"));
    coluna->addWidget(m_campoCompasso, 0, Qt::AlignHCenter);
    coluna->addStretch();
    return controles;
}

void PainelMusicas::aplicarFolhaEstilo()
{
    // Sem a folha o painel segue funcionando com a aparência padrão.
    QFile arquivo(QStringLiteral(":/styles/painelMusicas.qss"));
    if (arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
        setStyleSheet(QString::fromUtf8(arquivo.readAll()));
}

// As larguras das colunas estreitas contam com uma fonte mais estreita que a
// daqui: cada uma cresce até caber o título (a fonte do cabeçalho na folha de
// estilo) e um valor usual, em negrito como na linha selecionada. A largura
// mínima do painel cresce o mesmo tanto, para o título "SET LIST" seguir cabendo
// entre a busca e as setas.
void PainelMusicas::alargarColunasEstreitas()
{
    // The measuring font has to match the header font of the style sheet by hand: 10 px, bold. If
    // that size changes there, it has to change here too.
    QFont titulo = m_tabela->horizontalHeader()->font();
    titulo.setPixelSize(10);
    titulo.setBold(true);
    const QFontMetrics metricasTitulo(titulo);
    QFont negrito = m_tabela->font();
    negrito.setBold(true);
    const QFontMetrics metricasValor(negrito);
    // The first entry is empty because the loop starts at the COMP column; the name column
    // stretches and needs no measuring.
    const QString usuais[totalColunas] = {QString(), QStringLiteral("12/8"), QStringLiteral("120,5"),
                                          QStringLiteral("F#m")};
    // Folga do título (3 px de cada lado e a borda) e do valor (5 px de cada lado).
    constexpr int folgaTitulo = 2 * 3 + 1;
    constexpr int folgaValor = 2 * 5;
    int acrescimo = 0;
    for (int coluna = colunaCompasso; coluna <= colunaTom; ++coluna) {
        const QString texto = m_tabela->horizontalHeaderItem(coluna)->text();
        // The current width takes part in the maximum, so a column never shrinks. If a title
        // measures 30 px and its usual value 28 px, the candidates are 35, 30 + 7 = 37 and 28 + 10
        // = 38: the column goes to 38.
        const int largura = std::max({m_tabela->columnWidth(coluna),
                                      metricasTitulo.horizontalAdvance(texto) + folgaTitulo,
                                      metricasValor.horizontalAdvance(usuais[coluna]) + folgaValor});
        // The growth is taken before the new width is set; afterwards the difference would be 0.
        acrescimo += largura - m_tabela->columnWidth(coluna);
        m_tabela->setColumnWidth(coluna, largura);
    }
    // In that example the column adds 3 px to the minimum of 250. A second run with the same fonts
    // would add nothing, since the columns already fit.
    setMinimumWidth(minimumWidth() + acrescimo);
}

// Replaces just the functions that were supplied. An empty one leaves the current function in
// place, so the methods of the panel can call m_interacao without testing it.
void PainelMusicas::definirInteracao(const Interacao& interacao)
{
    if (interacao.executarMenu)
        m_interacao.executarMenu = interacao.executarMenu;
    if (interacao.confirmarExclusao)
        m_interacao.confirmarExclusao = interacao.confirmarExclusao;
    if (interacao.pedirBpmOriginal)
        m_interacao.pedirBpmOriginal = interacao.pedirBpmOriginal;
    if (interacao.escolherCor)
        m_interacao.escolherCor = interacao.escolherCor;
}

// Starts one pulse on the playing row, or does nothing if no row is playing. A new call cuts the
// previous pulse and starts again from full strength.
void PainelMusicas::iniciarPulsoMusica(int duracaoMs)
{
    if (linhaEmReproducao(m_tabela) < 0)
        return;
    m_pulso->stop();
    // The duration stays between 40 and 400 ms: 20 becomes 40 and 500 becomes 400.
    m_pulso->setDuration(std::clamp(duracaoMs, 40, 400));
    // Full strength is written and painted at once, without waiting for the first step of the
    // animation.
    m_tabela->setProperty("pulsoMusica", 1.0);
    m_tabela->viewport()->update();
    m_pulso->start();
}

void PainelMusicas::pararPulsoMusica()
{
    m_pulso->stop();
    // Stopping the animation leaves the property at its last strength, so it is zeroed by hand.
    // The whole viewport is repainted, as the row that was playing may no longer be marked.
    m_tabela->setProperty("pulsoMusica", 0.0);
    m_tabela->viewport()->update();
}

void PainelMusicas::repintarLinhaTocando()
{
    // Cada passo da animação repinta só a faixa da linha tocando.
    const int linha = linhaEmReproducao(m_tabela);
    if (linha < 0)
        return;
    // rowViewportPosition takes the logical row and gives its y on screen, with scrolling and
    // moved rows already counted.
    QWidget* viewport = m_tabela->viewport();
    viewport->update(QRect(0, m_tabela->rowViewportPosition(linha), viewport->width(), m_tabela->rowHeight(linha)));
}

// The keys must match those of gravarSaidas. A missing key, or one that is not an object, gives
// the channel an empty object.
void PainelMusicas::lerSaidas(const QJsonObject& saidas)
{
    m_canalMaster->restaurarEstado(saidas.value(QLatin1String("master")).toObject());
    m_canalMetronomo->restaurarEstado(saidas.value(QLatin1String("metronomo")).toObject());
}

QJsonObject PainelMusicas::gravarSaidas() const
{
    QJsonObject saidas;
    saidas.insert(QStringLiteral("master"), m_canalMaster->gravarEstado());
    saidas.insert(QStringLiteral("metronomo"), m_canalMetronomo->gravarEstado());
    return saidas;
}

// Gives the name cell, where the song's roles are kept, or null for a row outside the table. A
// current row of -1 falls in that case, so callers test just the pointer.
QTableWidgetItem* PainelMusicas::itemLinha(int linha) const
{
    return linha >= 0 && linha < m_tabela->rowCount() ? m_tabela->item(linha, colunaNome) : nullptr;
}

QTableWidgetItem* PainelMusicas::itemLinhaAtual() const
{
    return itemLinha(m_tabela->currentRow());
}

// The playing state is a dynamic property of the top-level window. While nobody has set it, the
// value is invalid and reads as false.
bool PainelMusicas::emPlay() const
{
    return window()->property("emPlay").toBool();
}

// Takes a logical row. Setting the current cell is what makes the footer follow, through
// currentCellChanged; selectRow then highlights the whole row.
void PainelMusicas::selecionarLinha(int linha)
{
    m_tabela->setCurrentCell(linha, colunaNome);
    m_tabela->selectRow(linha);
}

// Inserts a row with default values and does nothing else: selecting it and emitting
// musicaAdicionada are left to the caller.
void PainelMusicas::criarLinhaMusica(int linha)
{
    m_tabela->insertRow(linha);
    // The row is already counted here, so the first song is "Música 1". The number is the size of
    // the list at that moment, not an identifier.
    auto* nome = new QTableWidgetItem(QStringLiteral("Música %1").arg(m_tabela->rowCount()));
    // Written while the item is still outside the table, so it raises no itemChanged.
    nome->setData(PapeisLinhaMusica::MetronomoLigado, true);
    m_tabela->setItem(linha, colunaNome, nome);
    m_tabela->setItem(linha, colunaCompasso, itemCentrado(QStringLiteral("4/4")));
    m_tabela->setItem(linha, colunaBpm, itemCentrado(QString()));
    m_tabela->setItem(linha, colunaTom, itemCentrado(QString()));
}

// Adds a song right below the given logical row on screen, or at the end when the row is out of
// range, as with -1 when there is no current row.
void PainelMusicas::novaMusica(int linha)
{
    QScrollBar* rolagem = m_tabela->verticalScrollBar();
    // Selecting the new row can scroll the table to it; the saved value puts the view back where
    // the user had it.
    const int valorRolagem = rolagem->value();
    QHeaderView* vertical = m_tabela->verticalHeader();
    const int linhas = m_tabela->rowCount();
    // The target is a screen position, not a logical row. With 4 songs and logical row 1 shown at
    // position 0, the target is 1: the new song gets logical row 4 and its section moves to
    // position 1.
    const int alvo = linha < 0 || linha >= linhas ? linhas : vertical->visualIndex(linha) + 1;

    // Sempre no fim lógico; o grid recebe a linha antes de a seção se mover.
    const int nova = linhas;
    criarLinhaMusica(nova);
    emit musicaAdicionada(nova);
    if (vertical->visualIndex(nova) != alvo)
        vertical->moveSection(vertical->visualIndex(nova), alvo);
    selecionarLinha(nova);
    rolagem->setValue(valorRolagem);
}

// Copies a song into a new logical row at the end and shows it right below the original. A row out
// of range is ignored, which covers Ctrl+D with no current row.
void PainelMusicas::duplicarMusica(int origem)
{
    if (origem < 0 || origem >= m_tabela->rowCount())
        return;
    QScrollBar* rolagem = m_tabela->verticalScrollBar();
    const int valorRolagem = rolagem->value();
    QHeaderView* vertical = m_tabela->verticalHeader();
    const int posicaoOrigem = vertical->visualIndex(origem);
    const int nova = m_tabela->rowCount();
    m_tabela->insertRow(nova);
    // clone copies the text and the data roles, so colour, transpose, metronome and start bar go
    // along. A cell that does not exist in the original stays missing in the copy.
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
        if (const QTableWidgetItem* item = m_tabela->item(origem, coluna))
            m_tabela->setItem(nova, coluna, item->clone());
    if (QTableWidgetItem* nome = m_tabela->item(nova, colunaNome))
        nome->setText(nome->text() + QStringLiteral(" (cópia)"));

    // The row is announced first and then linked to its origin, so whoever handles musicaDuplicada
    // has already been told that the row exists. Both signals go out before the section moves.
    emit musicaAdicionada(nova);
    emit musicaDuplicada(origem, nova);
    // An original at position 2 puts the copy at position 3, wherever the insertion had placed it.
    if (vertical->visualIndex(nova) != posicaoOrigem + 1)
        vertical->moveSection(vertical->visualIndex(nova), posicaoOrigem + 1);
    selecionarLinha(nova);
    rolagem->setValue(valorRolagem);
}

// Keeps the first BPM the user types as the song's original BPM. Typing 120 in a song without one
// stores 120; typing 90 later changes the cell and leaves the original at 120, which can then be
// altered through the menu.
void PainelMusicas::registrarBpmReferencia(QTableWidgetItem* item)
{
    // Só a edição do usuário conta: quem carrega ou duplica uma linha escreve a
    // célula do BPM sem que a música passe a ter um BPM original que não tinha.
    if (!item || item->column() != colunaBpm || !m_delegado->gravandoEdicao())
        return;
    QTableWidgetItem* linha = itemLinha(item->row());
    if (!linha || PapeisLinhaMusica::lerBpmOriginal(linha) > 0.0)
        return;
    // Text that gives no positive number leaves the song without an original BPM, so the next edit
    // gets another chance. The setData below raises itemChanged again, this time for the name
    // column, and the column test at the top ends that second call.
    const double bpm = RegrasMusicas::bpmReferenciaDoTexto(item->text());
    if (bpm > 0.0)
        linha->setData(PapeisLinhaMusica::BpmOriginal, bpm);
}

// Builds the menu of the song under the pointer. The point is in viewport coordinates, and where
// there is no item the short menu is shown instead.
void PainelMusicas::mostrarMenuMusica(const QPoint& ponto)
{
    const QTableWidgetItem* alvo = m_tabela->itemAt(ponto);
    const QPoint global = m_tabela->viewport()->mapToGlobal(ponto);
    if (!alvo) {
        mostrarMenuAreaVazia(global);
        return;
    }
    const int linha = alvo->row();
    // Selecting first makes the footer show the same song the menu acts on.
    selecionarLinha(linha);
    // Read once, when the menu opens: it decides which entries are enabled. excluirMusica asks
    // again, since playback may start in the meantime.
    const bool tocando = emPlay();
    const QTableWidgetItem* musica = itemLinha(linha);

    QMenu menu(this);
    // Without this a QMenu does not show the tooltips of its actions, and the stored BPM set
    // further down would stay hidden.
    menu.setToolTipsVisible(true);
    // The text after the tab just displays the key beside the entry; the shortcut itself is
    // registered elsewhere.
    connect(menu.addAction(QStringLiteral("Nova música\tCtrl+M")), &QAction::triggered, this,
            [this, linha] { novaMusica(linha); });
    QAction* importar = menu.addAction(QStringLiteral("Importar música...\tCtrl+I"));
    importar->setEnabled(!tocando);
    connect(importar, &QAction::triggered, this, &PainelMusicas::importarMusicaPressed);
    connect(menu.addAction(QStringLiteral("Duplicar música\tCtrl+D")), &QAction::triggered, this,
            [this, linha] { duplicarMusica(linha); });
    QAction* exportar = menu.addAction(QStringLiteral("Exportar música..."));
    exportar->setEnabled(!tocando);
    connect(exportar, &QAction::triggered, this, [this, linha] { emit exportarMusicaPressed(linha); });

    // Chave da música: sem item da linha lê falso e escolher não faz nada.
    auto adicionarChave = [&](const QString& texto, int papel, bool marcada) {
        QAction* acao = menu.addAction(texto);
        acao->setCheckable(true);
        acao->setChecked(marcada);
        // The slot copies the row and the role, because the helper's parameters no longer exist
        // when the user chooses. The item is looked up again at that moment.
        connect(acao, &QAction::triggered, this, [this, linha, papel](bool marcado) {
            QTableWidgetItem* item = itemLinha(linha);
            if (!item)
                return;
            item->setData(papel, marcado);
            // Doubling the metronome has its own signal, sent after the role is written; the other
            // two keys are noticed through itemChanged.
            if (papel == PapeisLinhaMusica::MetronomoDobrado)
                emit clickDobradoAlterado(linha, marcado);
        });
    };
    adicionarChave(QStringLiteral("Pular para próxima"), PapeisLinhaMusica::PularProxima,
                   PapeisLinhaMusica::lerPularProxima(musica));
    adicionarChave(QStringLiteral("Metrônomo ON"), PapeisLinhaMusica::MetronomoLigado,
                   PapeisLinhaMusica::lerMetronomoLigado(musica));
    adicionarChave(QStringLiteral("Metrônomo dobrado"), PapeisLinhaMusica::MetronomoDobrado,
                   PapeisLinhaMusica::lerMetronomoDobrado(musica));

    QAction* bpmOriginal = menu.addAction(QStringLiteral("Setar BPM original..."));
    // The tooltip appears just when an original BPM exists. The shortest form drops useless zeros:
    // 120.0 is shown as 120 and 120.5 as 120.5.
    if (const double bpm = PapeisLinhaMusica::lerBpmOriginal(musica); bpm > 0.0)
        bpmOriginal->setToolTip(
            QStringLiteral("BPM original: %1").arg(QString::number(bpm, 'g', QLocale::FloatingPointShortest)));
    connect(bpmOriginal, &QAction::triggered, this, [this, linha] { definirBpmOriginal(linha); });

    adicionarMenuRolagem(menu, linha);
    connect(menu.addAction(QStringLiteral("Alterar cor")), &QAction::triggered, this,
            [this, linha] { escolherCorMusica(linha); });
    menu.addSeparator();
    QAction* excluir = menu.addAction(QStringLiteral("Excluir música"));
    excluir->setEnabled(!tocando);
    connect(excluir, &QAction::triggered, this, [this, linha] { excluirMusica(linha); });

    // The actions run while this call lasts; the menu is destroyed on leaving the method.
    m_interacao.executarMenu(menu, global);
}

// The short menu, with no entry that depends on a song under the pointer. The new song goes below
// the row that is current when the entry is chosen.
void PainelMusicas::mostrarMenuAreaVazia(const QPoint& global)
{
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Nova música\tCtrl+M")), &QAction::triggered, this,
            [this] { novaMusica(m_tabela->currentRow()); });
    QAction* importar = menu.addAction(QStringLiteral("Importar música...\tCtrl+I"));
    importar->setEnabled(!emPlay());
    connect(importar, &QAction::triggered, this, &PainelMusicas::importarMusicaPressed);
    m_interacao.executarMenu(menu, global);
}

// Asks for the original BPM and stores the answer, replacing one that already exists, unlike
// registrarBpmReferencia. The suggested value comes from the stored BPM and from the text of the
// cell.
void PainelMusicas::definirBpmOriginal(int linha)
{
    const QTableWidgetItem* musica = itemLinha(linha);
    if (!musica)
        return;
    const QTableWidgetItem* celulaBpm = m_tabela->item(linha, colunaBpm);
    const double proposto = RegrasMusicas::bpmOriginalProposto(PapeisLinhaMusica::lerBpmOriginal(musica),
                                                               celulaBpm ? celulaBpm->text() : QString());
    const std::optional<double> valor = m_interacao.pedirBpmOriginal(this, proposto);
    if (!valor)
        return;
    // O diálogo pode ter durado mais que a linha.
    if (QTableWidgetItem* atual = itemLinha(linha))
        atual->setData(PapeisLinhaMusica::BpmOriginal, *valor);
}

void PainelMusicas::adicionarMenuRolagem(QMenu& menu, int linha)
{
    // O modo mostrado é o da primeira partitura com arquivo da linha, na ordem lógica.
    std::optional<int> modoAtual;
    // The grid of tracks is found by object name in the same window, and its row has the same
    // index as the song. With no grid, or with fewer rows there, no mode is found and the submenu
    // is disabled.
    const auto* grid = window()->findChild<QTableWidget*>(QStringLiteral("tabelaTracks"));
    if (grid && linha < grid->rowCount()) {
        // The search stops at the first mode found: with files in score columns 2 and 5, the one
        // in column 2 decides what is checked.
        for (int coluna = 0; coluna < grid->columnCount() && !modoAtual; ++coluna) {
            const QTableWidgetItem* clipe = grid->item(linha, coluna);
            if (ehTrackPartitura(grid->horizontalHeaderItem(coluna)) && !PapeisClipe::lerCaminho(clipe).isEmpty())
                modoAtual = PapeisClipe::lerModoRolagem(clipe);
        }
    }
    QMenu* submenu = menu.addMenu(QStringLiteral("Rolagem de Partitura"));
    submenu->menuAction()->setEnabled(modoAtual.has_value());
    auto* grupo = new QActionGroup(submenu);
    grupo->setExclusive(true);
    // If the stored mode is not in the list, as with 1, no entry is checked.
    for (const auto& [texto, modo] : modosRolagem) {
        QAction* acao = submenu->addAction(QString::fromUtf8(texto));
        acao->setCheckable(true);
        acao->setChecked(modo == modoAtual.value_or(PapeisClipe::modoManual));
        grupo->addAction(acao);
        connect(acao, &QAction::triggered, this, [this, linha, modo = modo] { definirModoRolagem(linha, modo); });
    }
}

void PainelMusicas::definirModoRolagem(int linha, int modo)
{
    // Looked up again when the entry is chosen, with the row checked against the grid as it is
    // then.
    auto* grid = window()->findChild<QTableWidget*>(QStringLiteral("tabelaTracks"));
    if (!grid || linha < 0 || linha >= grid->rowCount())
        return;
    // Toda célula existente das partituras da linha, com arquivo ou não.
    for (int coluna = 0; coluna < grid->columnCount(); ++coluna)
        if (ehTrackPartitura(grid->horizontalHeaderItem(coluna)))
            PapeisClipe::gravarModoRolagem(grid->item(linha, coluna), modo);
}

// Paints the whole song in one colour. The dialog opens with the current colour of the name cell,
// or with the dark default if there is none.
void PainelMusicas::escolherCorMusica(int linha)
{
    const QTableWidgetItem* musica = itemLinha(linha);
    QColor inicial = musica ? RegrasMusicas::corDoPapel(musica->data(Qt::BackgroundRole)) : QColor();
    if (!inicial.isValid())
        inicial = QColor(QStringLiteral("#353535"));
    const QColor cor = m_interacao.escolherCor(this, inicial);
    // Covers a cancelled dialog and a row that ceased to exist while it was open.
    if (!cor.isValid() || linha >= m_tabela->rowCount())
        return;
    // The text colour is derived from the background and stored with it, so the two change
    // together in all four cells.
    const QColor texto = RegrasMusicas::corTextoParaFundo(cor);
    for (int coluna = 0; coluna < totalColunas; ++coluna) {
        QTableWidgetItem* item = m_tabela->item(linha, coluna);
        // A missing cell is created, otherwise the colour would leave a gap in the row.
        if (!item) {
            item = new QTableWidgetItem;
            m_tabela->setItem(linha, coluna, item);
        }
        item->setData(Qt::BackgroundRole, cor);
        item->setData(Qt::ForegroundRole, texto);
    }
    m_tabela->viewport()->update();
}

// Removes a song after confirmation, and does nothing during playback. The menu disables the entry
// as well, but this test holds for any other caller.
void PainelMusicas::excluirMusica(int linha)
{
    if (emPlay())
        return;
    const QTableWidgetItem* musica = itemLinha(linha);
    // The name is copied before the question, so nothing depends on the item surviving while the
    // dialog is open.
    const QString nome = musica ? musica->text() : QStringLiteral("esta música");
    // Uma reprodução que começou com a pergunta aberta cancela a exclusão.
    if (!m_interacao.confirmarExclusao(this, nome) || emPlay() || linha >= m_tabela->rowCount())
        return;
    // The row leaves the table before the signal, so the number sent is the index it used to have
    // and may already belong to the next song.
    m_tabela->removeRow(linha);
    emit musicaExcluida(linha);
    // O set list nunca fica vazio.
    if (m_tabela->rowCount() == 0) {
        // Deleting the last song therefore sends musicaExcluida(0) and then musicaAdicionada(0),
        // with the new row already created and selected.
        criarLinhaMusica(0);
        selecionarLinha(0);
        emit musicaAdicionada(0);
    }
}

// Brings the transpose of the current song to the knob and the label. With no song the three
// controls are disabled.
void PainelMusicas::atualizarTranspose()
{
    const QTableWidgetItem* musica = itemLinhaAtual();
    const int semitons = PapeisLinhaMusica::lerSemitonsTranspose(musica);
    for (QWidget* controle : {static_cast<QWidget*>(m_knob), static_cast<QWidget*>(m_transposeMenos),
                              static_cast<QWidget*>(m_transposeMais)})
        controle->setEnabled(musica != nullptr);
    {
        // Showing a value is not changing it: without the block, moving to another row would go
        // through alterarTranspose, write to the item and emit pitchMusicaAlterado.
        const QSignalBlocker bloqueio(m_knob);
        m_knob->setValue(semitons);
    }
    // The plus sign is added by hand and the minus comes with the number: 3 gives "+3 st", -2
    // gives "-2 st" and 0 gives "0 st".
    m_rotuloTranspose->setText(
        QStringLiteral("%1%2 st").arg(semitons > 0 ? QStringLiteral("+") : QString()).arg(semitons));
}

// Stores the knob's value in the current song. The refresh that follows sets the same value on a
// blocked knob, so the cycle ends there.
void PainelMusicas::alterarTranspose(int semitons)
{
    m_knob->update();
    QTableWidgetItem* musica = itemLinhaAtual();
    if (!musica)
        return;
    // Gravar muda o item, e a atualização que segue refaz o rótulo.
    musica->setData(PapeisLinhaMusica::SemitonsTranspose, semitons);
    // Emitted after the write, so whoever receives it already finds the new value in the item.
    emit pitchMusicaAlterado(musica->row(), semitons);
}

// Shows the stored start bar in the field, which is disabled when there is no current song.
void PainelMusicas::atualizarCompassoInicial()
{
    const QTableWidgetItem* musica = itemLinhaAtual();
    m_campoCompasso->setEnabled(musica != nullptr);
    const QString texto = QString::number(PapeisLinhaMusica::lerCompassoInicial(musica));
    // Text that already matches is left alone. This runs after each valid keystroke too, and
    // setText would send the cursor to the end while the user types.
    if (m_campoCompasso->text() == texto)
        return;
    const QSignalBlocker bloqueio(m_campoCompasso);
    m_campoCompasso->setText(texto);
}

// Stores the start bar while it is being typed, without waiting for Enter: typing 12 stores 1 and
// then 12.
void PainelMusicas::compassoInicialEditado(const QString& texto)
{
    QTableWidgetItem* musica = itemLinhaAtual();
    // The validator's locale also does the conversion below, so the number is read by the same
    // rules that accepted it.
    const QValidator* validador = m_campoCompasso->validator();
    // validate takes its arguments by reference and may alter them, hence the copy of the text.
    QString copia = texto;
    int posicao = 0;
    // An empty field is not acceptable yet, so clearing it to type another number keeps the song's
    // previous bar.
    if (!musica || validador->validate(copia, posicao) != QValidator::Acceptable)
        return;
    // 0 e 1 são o começo da música: os dois ficam 1.
    PapeisLinhaMusica::gravarCompassoInicial(musica, validador->locale().toInt(copia));
}
