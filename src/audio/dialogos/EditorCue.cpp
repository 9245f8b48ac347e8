/*
 * Builds a modal dialog in which cue text is typed or assembled from buttons. The constructor lays
 * out the editor, a scrollable grid with two pause buttons plus one button per WAV file in the
 * guide folder, and a summary label. A click goes through inserirNoCursor into the editor, whose
 * textChanged signal then runs atualizarResumoCue to parse the text again and rewrite the label.
 * The dialog stores nothing itself: after it is accepted, the text is read back through texto().
 */
#include "audio/dialogos/EditorCue.h"

#include "audio/AnaliseCue.h"
#include "audio/GuiasCue.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// O que o botão de uma guia insere: as contagens, R e I têm atalho; as outras, o nome
// entre chaves.
QString tokenGuia(const QString& nome)
{
    // The size test comes first, so at(0) is never reached on an empty name. "4" stays 4, while
    // "7" and "12" fall through to the braces and become {7} and {12}.
    if (nome.size() == 1 && nome.at(0) >= QLatin1Char('1') && nome.at(0) <= QLatin1Char('6'))
        return nome;
    // The whole name must match, in any letter case: "REFRAO" gives R, but "Refrao 2" gives
    // {Refrao 2}.
    if (nome.compare(QStringLiteral("Refrao"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("R");
    if (nome.compare(QStringLiteral("Intro"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("I");
    return QLatin1Char('{') + nome + QLatin1Char('}');
}

} // namespace

EditorCue::EditorCue(const QString& texto, const QString& compasso, QWidget* pai)
    : QDialog(pai)
    , m_compasso(compasso)
{
    setObjectName(QStringLiteral("configuracaoCorvandale"));
    setWindowTitle(QStringLiteral("Editar CUE"));
    resize(820, 680);

    auto* layout = new QVBoxLayout(this);

    auto* ajudaPausas = new QLabel(QStringLiteral(". = 1 tempo;  - = 1 compasso;  [10] = 10 compassos"), this);
    ajudaPausas->setWordWrap(true);
    layout->addWidget(ajudaPausas);
    auto* ajudaGuias = new QLabel(QStringLiteral("1 a 6 = contagem; R = Refrão; I = Intro. Cada voz ocupa um tempo. "
                                                 "Os botões inserem as guias e pausas na posição do cursor."),
                                  this);
    ajudaGuias->setWordWrap(true);
    layout->addWidget(ajudaGuias);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("editorCue"));
    m_editor->setMinimumHeight(140);
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setPlaceholderText(QStringLiteral("1234....I234[2]{Ponte 1}...[4]R"));
    m_editor->setPlainText(texto);
    layout->addWidget(m_editor, 1);

    auto* rolagem = new QScrollArea(this);
    rolagem->setWidgetResizable(true);
    rolagem->setMinimumHeight(180);
    auto* painelBotoes = new QWidget(rolagem);
    auto* grade = new QGridLayout(painelBotoes);
    grade->setContentsMargins(4, 4, 4, 4);
    grade->setSpacing(5);

    // Each pair is button label, then inserted token. The order of this list is the order of the
    // buttons, so the pauses come before the guides.
    QList<std::pair<QString, QString>> insercoes = {{QStringLiteral("1 tempo"), QStringLiteral(".")},
                                                    {QStringLiteral("1 compasso"), QStringLiteral("-")}};
    // The folder is read once per dialog, so a WAV added while it is open gets no button. A
    // missing folder gives an empty list and leaves just the two pause buttons.
    const QStringList guias = QDir(pastaGuiasCue())
                                  .entryList({QStringLiteral("*.wav")}, QDir::Files,
                                             QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString& arquivo : guias) {
        // Just the last suffix is cut, so "Ponte 1.2.wav" keeps the name "Ponte 1.2".
        const QString nome = QFileInfo(arquivo).completeBaseName();
        insercoes.append({nome, tokenGuia(nome)});
    }

    constexpr int colunas = 4;
    for (int n = 0; n < insercoes.size(); ++n) {
        const auto& [rotulo, token] = insercoes.at(n);
        auto* botao = new QPushButton(rotulo, painelBotoes);
        // Sem foco e sem ser padrão: o editor segue com o cursor e o Enter.
        botao->setAutoDefault(false);
        botao->setFocusPolicy(Qt::NoFocus);
        botao->setMinimumHeight(28);
        botao->setToolTip(QStringLiteral("Inserir: %1").arg(token));
        // The token is captured by copy because insercoes is local to the constructor and is gone
        // by the time a button is clicked.
        connect(botao, &QPushButton::clicked, this, [this, token] { inserirNoCursor(token); });
        // Fills the grid row by row: with 4 columns, n = 5 lands in row 1, column 1. Six buttons
        // use rows 0 and 1, and the stretch set below goes to row (6 + 3) / 4 = 2.
        grade->addWidget(botao, n / colunas, n % colunas);
    }
    for (int c = 0; c < colunas; ++c)
        grade->setColumnStretch(c, 1);
    // A linha depois da última fica com a sobra: os botões ficam no alto.
    grade->setRowStretch((static_cast<int>(insercoes.size()) + colunas - 1) / colunas, 1);
    rolagem->setWidget(painelBotoes);
    layout->addWidget(rolagem, 2);

    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("resumoCue"));
    m_resumo->setWordWrap(true);
    layout->addWidget(m_resumo, 0);

    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    botoes->button(QDialogButtonBox::Save)->setText(QStringLiteral("Salvar CUE"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    // Accepting does not look at the result of the parse, which is what lets a text with errors be
    // saved.
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(botoes);

    // Connected after setPlainText and after m_resumo exists, since the slot writes to that label.
    // The initial text therefore triggers no update, and the direct call below fills the summary
    // for the first time.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &EditorCue::atualizarResumoCue);
    atualizarResumoCue();
}

EditorCue::~EditorCue() = default;

QString EditorCue::texto() const
{
    return m_editor->toPlainText();
}

void EditorCue::inserirNoCursor(const QString& token)
{
    // Replaces the selection if there is one, and emits textChanged, so the summary needs no
    // separate call here.
    m_editor->insertPlainText(token);
    // The buttons take no focus, but it may be on Save or Cancel; this brings it back so typing
    // can go on after the token.
    m_editor->setFocus();
}

void EditorCue::atualizarResumoCue()
{
    const AnaliseCue analise = interpretarCue(m_editor->toPlainText(), m_compasso);
    if (analise.erro.isEmpty()) {
        // The floor of 1 keeps the division and remainder below from dividing by zero. With 4
        // beats per bar and a total of 10, the label shows 2 full bars + 2 beats.
        const qint64 porCompasso = qMax<qint64>(1, analise.temposPorCompasso);
        m_resumo->setStyleSheet(QStringLiteral("color: #aaaaaa;"));
        // Um só arg: um "%n" dentro da fórmula não é trocado de novo.
        m_resumo->setText(QStringLiteral("Compasso %1 | %2 tempos | %3 compassos completos + %4 tempos")
                              .arg(m_compasso, QString::number(analise.totalTempos),
                                   QString::number(analise.totalTempos / porCompasso),
                                   QString::number(analise.totalTempos % porCompasso)));
    } else {
        // Both branches set text and colour, so a corrected text loses the red of the previous
        // error.
        m_resumo->setText(analise.erro + QStringLiteral(" O texto pode ser salvo como rascunho."));
        m_resumo->setStyleSheet(QStringLiteral("color: #ed9696;"));
    }
}
