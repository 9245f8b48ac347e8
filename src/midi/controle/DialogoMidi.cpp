/*
 * Builds a dialog that shows the MIDI devices of ControleMidi and SaidasMidi as one checkable row
 * per device name, with the learned mappings listed below. It keeps no device state of its own:
 * preencher rebuilds both views from the two objects and stores keys, ids and actions in item
 * data, which the handlers read back. A changed box goes to the setters, is saved, and then
 * triggers a deferred sweep whose atualizada signal leads back to preencher. Since any refill
 * destroys the items, handlers copy what they need before calling anything that can cause one.
 */
#include "midi/controle/DialogoMidi.h"

#include "audio/Arredondamento.h"
#include "midi/SaidasMidi.h"
#include "midi/controle/ControleMidi.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order is relied on: the header labels follow it, Colunas is the column count, and
// aplicarCaixa treats everything up to ColunaClock as a checkbox column, so a new checkbox column
// must go before ColunaEstado.
enum Coluna { ColunaDispositivo, ColunaNotas, ColunaCC, ColunaSaida, ColunaClock, ColunaEstado, Colunas };

const QString textoInformacao = QStringLiteral(
    "Notas e CC filtram as mensagens recebidas. Saída habilita o envio de notas. Clock envia o andamento da "
    "barra de transporte, inclusive parado.");

// Linha de um dispositivo ausente.
const QColor cinza(QStringLiteral("#808080"));

// Decides by suffix, slash included: "a/volume" is a volume, "volume" alone is not. Only these
// actions show a maximum and let it be edited.
bool ehVolume(const QString& acao)
{
    return acao.endsWith(QLatin1String("/volume"));
}

// There is no partial state: a row that groups several devices is shown checked as soon as one of
// them has the option on.
Qt::CheckState marcacao(bool marcada)
{
    return marcada ? Qt::Checked : Qt::Unchecked;
}

} // namespace

// Asks for a value from -60.0 to 6.0 dB with one decimal, in steps of 1 dB. Cancelling gives
// nullopt, so that a chosen 0.0 dB stays distinct from no answer.
std::optional<double> perguntarMaximoFader(QWidget* pai, double atualDb)
{
    // On cancel getDouble returns the initial value, so only this flag tells a refusal from an
    // accepted, unchanged value.
    bool ok = false;
    const double db = QInputDialog::getDouble(pai, QStringLiteral("Máximo do fader MIDI"),
                                              QStringLiteral("Volume com o controle MIDI em 100% (dB):"), atualDb,
                                              -60.0, 6.0, 1, &ok, Qt::WindowFlags(), 1.0);
    if (!ok)
        return std::nullopt;
    return db;
}

// Both objects are held by reference and must outlive the dialog. The widgets are all created
// before the signals are connected and before the first preencher, which uses the tree, the list
// and botaoMaximo_.
DialogoMidi::DialogoMidi(ControleMidi& controle, SaidasMidi& saidas, QWidget* pai)
    : QDialog(pai)
    , controle_(controle)
    , saidas_(saidas)
{
    setObjectName(QStringLiteral("configuracaoCorvandale"));
    setWindowTitle(QStringLiteral("Configuração MIDI"));
    resize(660, 410);

    auto* layout = new QVBoxLayout(this);
    informacao_ = new QLabel(textoInformacao, this);
    informacao_->setWordWrap(true);
    layout->addWidget(informacao_);

    arvore_ = new QTreeWidget(this);
    arvore_->setColumnCount(Colunas);
    arvore_->setHeaderLabels({QStringLiteral("Dispositivo"), QStringLiteral("Notas"), QStringLiteral("CC"),
                              QStringLiteral("Saída"), QStringLiteral("Clock"), QStringLiteral("Estado")});
    arvore_->setRootIsDecorated(false);
    arvore_->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* cabecalho = arvore_->header();
    cabecalho->setStretchLastSection(false);
    cabecalho->setSectionResizeMode(ColunaDispositivo, QHeaderView::Stretch);
    // Starts after the device column, which stretches over whatever width the others leave.
    for (int coluna = ColunaNotas; coluna < Colunas; ++coluna)
        cabecalho->setSectionResizeMode(coluna, QHeaderView::ResizeToContents);
    layout->addWidget(arvore_, 3);

    layout->addWidget(new QLabel(QStringLiteral("Mapeamentos (aprenda pelo botão MIDI da barra):"), this));
    lista_ = new QListWidget(this);
    layout->addWidget(lista_, 2);

    // Sem ser padrão do diálogo: um Enter não pode excluir o mapeamento selecionado.
    auto* botaoExcluir = new QPushButton(QStringLiteral("Excluir mapeamento selecionado"), this);
    botaoExcluir->setAutoDefault(false);
    layout->addWidget(botaoExcluir);
    botaoMaximo_ = new QPushButton(QStringLiteral("Definir máximo do fader selecionado..."), this);
    botaoMaximo_->setAutoDefault(false);
    botaoMaximo_->setEnabled(false);
    layout->addWidget(botaoMaximo_);

    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, this);
    botoes->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fechar"));
    layout->addWidget(botoes);

    // Zero-interval single shot: several starts in the same pass of the event loop end in one
    // refill. It also keeps a signal raised by saidas_ in the middle of aplicarCaixa from
    // rebuilding the tree while its item is in use.
    preenchimentoAdiado_ = new QTimer(this);
    preenchimentoAdiado_->setSingleShot(true);
    preenchimentoAdiado_->setInterval(0);
    connect(preenchimentoAdiado_, &QTimer::timeout, this, &DialogoMidi::preencher);

    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Direct, unlike the saidas_ signals below: whoever makes controle_ emit atualizada finds the
    // tree and list already rebuilt when the call returns, and old item pointers dangling.
    connect(&controle_, &ControleMidi::atualizada, this, &DialogoMidi::preencher);
    auto adiar = [this] { preenchimentoAdiado_->start(); };
    connect(&saidas_, &SaidasMidi::alteradas, this, adiar);
    connect(&saidas_, &SaidasMidi::clockAlterado, this, adiar);
    connect(&saidas_, &SaidasMidi::aviso, informacao_, &QLabel::setText);
    connect(lista_, &QListWidget::currentItemChanged, this, &DialogoMidi::atualizarBotaoMaximo);
    connect(botaoMaximo_, &QPushButton::clicked, this, &DialogoMidi::definirMaximoSelecionado);
    connect(botaoExcluir, &QPushButton::clicked, this, &DialogoMidi::excluirSelecionado);
    connect(arvore_, &QTreeWidget::customContextMenuRequested, this, &DialogoMidi::abrirMenuDispositivo);
    connect(arvore_, &QTreeWidget::itemChanged, this, &DialogoMidi::aplicarCaixa);

    preencher();
}

// The replacement must be callable, since definirMaximoSelecionado invokes it without testing it.
void DialogoMidi::definirPerguntaMaximo(PerguntaMaximoFader pergunta)
{
    perguntaMaximo_ = std::move(pergunta);
}

// Rebuilds everything from scratch, so the list selection is lost on each call. Rows are grouped
// and sorted by device name, mappings by action.
void DialogoMidi::preencher()
{
    struct Linha
    {
        QStringList chaves;
        QStringList ids;
    };
    // Entradas e saídas de um aparelho costumam ter o mesmo nome e dividem a linha;
    // aparelhos iguais também.
    QMap<QString, Linha> linhas;
    // The first use of a name creates its row. For example, inputs "1:2:Pad:0" and "1:2:Pad:1"
    // plus one output, all named "Pad", give a single row with two chaves and one id.
    const QMap<QString, QString>& conhecidos = controle_.dispositivosConhecidos();
    for (auto it = conhecidos.cbegin(); it != conhecidos.cend(); ++it)
        linhas[it.value()].chaves.append(it.key());
    const QMap<QString, QString>& saidasConhecidas = saidas_.saidasConhecidas();
    for (auto it = saidasConhecidas.cbegin(); it != saidasConhecidas.cend(); ++it)
        linhas[it.value()].ids.append(it.key());

    // Two facts in one table: a key being there means the last sweep found the input, and a
    // non-empty value means it has an error to show.
    QHash<QString, QString> errosPorChave;   // entradas da última varredura -> erro ao abrir
    for (const auto& entrada : controle_.entradas())
        errosPorChave.insert(entrada->chave, entrada->erro);
    QSet<QString> saidasPresentes;
    for (const DispositivoSaidaMidi& saida : saidas_.presentes())
        saidasPresentes.insert(saida.id);

    {
        // Marcar as caixas não pode aplicá-las.
        const QSignalBlocker bloqueio(arvore_);
        arvore_->clear();
        for (auto it = linhas.cbegin(); it != linhas.cend(); ++it) {
            const Linha& linha = *it;
            bool presente = false;
            QStringList erros;
            bool entrada = false, notas = false, cc = false;
            for (const QString& chave : linha.chaves) {
                const auto achada = errosPorChave.constFind(chave);
                if (achada != errosPorChave.cend()) {
                    presente = true;
                    if (!achada->isEmpty())
                        erros.append(*achada);
                }
                // The options are combined with "or" over the grouped devices: with notes on for
                // the first of two equal pads and off for the second, the row shows Notas checked.
                entrada = entrada || controle_.habilitados().contains(chave);
                notas = notas || controle_.entradasNotas().contains(chave);
                cc = cc || controle_.entradasCC().contains(chave);
            }
            bool saida = false, clock = false;
            for (const QString& id : linha.ids) {
                presente = presente || saidasPresentes.contains(id);
                saida = saida || saidas_.saidasHabilitadas().contains(id);
                clock = clock || saidas_.clocksHabilitados().contains(id);
            }
            // Does not depend on presence: an absent device keeps its boxes checked, with
            // Desconectado as its state.
            const bool ativo = entrada || saida || clock;

            auto* item = new QTreeWidgetItem(arvore_);
            item->setText(ColunaDispositivo, it.key());
            item->setCheckState(ColunaDispositivo, marcacao(ativo));
            // The row's identity lives in the first column whatever box is clicked, so the
            // handlers always read it from there.
            item->setData(ColunaDispositivo, PapelEntradas, linha.chaves);
            item->setData(ColunaDispositivo, PapelSaidas, linha.ids);
            item->setData(ColunaDispositivo, PapelPresente, presente);
            // An item gets a checkbox only once a check state is set, so a device without inputs
            // shows none under Notas and CC, and one without outputs none under Saída and Clock.
            if (!linha.chaves.isEmpty()) {
                item->setCheckState(ColunaNotas, marcacao(notas));
                item->setToolTip(ColunaNotas, QStringLiteral("Receber mensagens Note On e Note Off"));
                item->setCheckState(ColunaCC, marcacao(cc));
                item->setToolTip(ColunaCC, QStringLiteral("Receber mensagens Control Change"));
            }
            if (!linha.ids.isEmpty()) {
                item->setCheckState(ColunaSaida, marcacao(saida));
                item->setCheckState(ColunaClock, marcacao(clock));
                item->setToolTip(ColunaClock,
                                 QStringLiteral("Sincronizar o andamento de pedais e instrumentos por MIDI Clock"));
            }
            // An error wins over the rest, and only present inputs can supply one. Without errors,
            // a present device is Ativo or Conectado depending on its boxes, and an absent one is
            // Desconectado even with boxes checked.
            item->setText(ColunaEstado, !erros.isEmpty() ? QStringLiteral("Indisponivel")
                                        : presente       ? (ativo ? QStringLiteral("Ativo") : QStringLiteral("Conectado"))
                                                         : QStringLiteral("Desconectado"));
            item->setToolTip(ColunaEstado, erros.join(QLatin1Char('\n')));
            if (!presente)
                for (int coluna = 0; coluna < Colunas; ++coluna)
                    item->setForeground(coluna, cinza);
        }
    }

    lista_->clear();
    const QMap<QString, MapeamentoMidi>& mapeamentos = controle_.mapeamentos();
    const QMap<QString, QString>& nomes = controle_.nomesAcoes();
    for (auto it = mapeamentos.cbegin(); it != mapeamentos.cend(); ++it) {
        // An action with no registered name is shown by its own key.
        const auto nome = nomes.constFind(it.key());
        QString texto = (nome != nomes.cend() ? *nome : it.key()) + QStringLiteral(" — ")
                        + descreverMapeamentoMidi(*it);
        // maximoDb is in tenths of a dB: -35 is shown as "-3.5 dB".
        if (ehVolume(it.key()))
            texto += QStringLiteral(" — máximo %1 dB").arg(QString::number(it->maximoDb / 10.0, 'f', 1));
        auto* item = new QListWidgetItem(texto, lista_);
        // The text is for display only; deleting and setting the maximum find the mapping through
        // this role.
        item->setData(PapelAcao, it.key());
    }
    // Limpar a lista não avisa a troca do item corrente.
    atualizarBotaoMaximo();
}

// With no current item, as after a refill, the button is disabled.
void DialogoMidi::atualizarBotaoMaximo()
{
    const QListWidgetItem* item = lista_->currentItem();
    botaoMaximo_->setEnabled(item && ehVolume(item->data(PapelAcao).toString()));
}

// Applies one box to every device grouped in the row, so devices of the same name that differed
// become equal in that option.
void DialogoMidi::aplicarCaixa(QTreeWidgetItem* item, int coluna)
{
    if (coluna > ColunaClock)
        return;
    const bool marcada = item->checkState(coluna) == Qt::Checked;
    const QStringList chaves = item->data(ColunaDispositivo, PapelEntradas).toStringList();
    const QStringList ids = item->data(ColunaDispositivo, PapelSaidas).toStringList();

    switch (coluna) {
    case ColunaDispositivo:
        // Ligar o dispositivo não liga o clock; desligá-lo desliga primeiro o clock.
        if (!marcada)
            for (const QString& id : ids)
                saidas_.definirClockHabilitado(id, false);
        // The device box sets both filters together, so a mix is not remembered: with only Notas
        // on, unchecking and rechecking the device leaves Notas and CC both on.
        for (const QString& chave : chaves) {
            controle_.definirNotasEntrada(chave, marcada);
            controle_.definirCCEntrada(chave, marcada);
        }
        for (const QString& id : ids)
            saidas_.definirSaidaHabilitada(id, marcada);
        break;
    case ColunaNotas:
        for (const QString& chave : chaves)
            controle_.definirNotasEntrada(chave, marcada);
        break;
    case ColunaCC:
        for (const QString& chave : chaves)
            controle_.definirCCEntrada(chave, marcada);
        break;
    case ColunaSaida:
        for (const QString& id : ids)
            saidas_.definirSaidaHabilitada(id, marcada);
        break;
    case ColunaClock:
        for (const QString& id : ids)
            saidas_.definirClockHabilitado(id, marcada);
        break;
    }
    // The input setters neither save nor sweep, so one save here covers the whole row. The sweep
    // below emits atualizada even when nothing changed, which brings the row's other boxes into
    // line.
    controle_.salvarConfiguracao();
    // Depois do evento corrente: a varredura refaz a árvore, e o item ainda está em uso.
    QTimer::singleShot(0, &controle_, &ControleMidi::varrerEAvisar);
}

void DialogoMidi::abrirMenuDispositivo(const QPoint& posicao)
{
    const QTreeWidgetItem* item = arvore_->itemAt(posicao);
    if (!item)
        return;
    // Lidos antes do menu: uma varredura com ele aberto, ou a do próprio
    // esquecimento, refaz a árvore e apaga o item.
    const QStringList chaves = item->data(ColunaDispositivo, PapelEntradas).toStringList();
    const QStringList ids = item->data(ColunaDispositivo, PapelSaidas).toStringList();
    const bool presente = item->data(ColunaDispositivo, PapelPresente).toBool();

    QMenu menu(this);
    QAction* esquecer = menu.addAction(QStringLiteral("Esquecer dispositivo"));
    // Presence as of the last refill; esquecerDispositivo checks it again after a new sweep.
    esquecer->setEnabled(!presente);
    // Dismissing the menu returns null, which never equals the action.
    if (menu.exec(arvore_->viewport()->mapToGlobal(posicao)) == esquecer)
        esquecerDispositivo(chaves, ids);
}

// Takes copies of the row's data, because the sweep can emit atualizada and rebuild the tree
// before the lists are used.
void DialogoMidi::esquecerDispositivo(const QStringList& chaves, const QStringList& ids)
{
    // O aparelho pode ter voltado desde o preenchimento.
    controle_.varrerEntradas();
    const auto& entradas = controle_.entradas();
    const bool entradaPresente = std::any_of(entradas.cbegin(), entradas.cend(),
                                             [&chaves](const auto& entrada) { return chaves.contains(entrada->chave); });
    // The order matters: outputs are tried only when no input of the row is present, and inputs
    // are forgotten only after esquecerSaidas accepts, so a refusal leaves the inputs known.
    if (entradaPresente || !saidas_.esquecerSaidas(ids))
        informacao_->setText(QStringLiteral("O dispositivo está conectado e não pode ser esquecido."));
    else
        controle_.esquecerEntradas(chaves);
    preencher();
}

void DialogoMidi::excluirSelecionado()
{
    // The action is copied out of the item before the call, which emits atualizada and so deletes
    // that item.
    if (const QListWidgetItem* item = lista_->currentItem())
        controle_.excluirMapeamento(item->data(PapelAcao).toString());
}

void DialogoMidi::definirMaximoSelecionado()
{
    const QListWidgetItem* item = lista_->currentItem();
    if (!item)
        return;
    // A ação é lida antes da pergunta: com ela aberta, a lista pode ser refeita.
    const QString acao = item->data(PapelAcao).toString();
    const auto mapeamento = controle_.mapeamentos().constFind(acao);
    if (!ehVolume(acao) || mapeamento == controle_.mapeamentos().cend())
        return;
    // The current maximum is converted to dB before the question opens, and the iterator is not
    // used afterwards, as the mappings may change meanwhile. The answer returns to tenths by
    // rounding, -3.5 giving -35; a bare conversion to int would cut a product just under 23 down
    // to 22.
    const std::optional<double> db = perguntaMaximo_(this, mapeamento->maximoDb / 10.0);
    // Sem o mapeamento (um projeto aberto nesse meio-tempo), nada é guardado.
    if (db)
        controle_.definirMaximoFader(acao, int(arredondarAfastandoDoZero(*db * 10.0)));
}
