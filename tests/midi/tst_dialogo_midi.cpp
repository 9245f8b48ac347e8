// Diálogo de configuração MIDI fora da tela sobre o back end falso: linhas por nome
// com entradas e saídas juntas, caixas aplicadas às entradas e saídas, aparelhos
// esquecidos, lista de mapeamentos com exclusão e teto do fader (pela pergunta de
// verdade), o exec pelo ControleMidi com "configurando", e a árvore e a lista
// refeitas com o menu ou a pergunta abertos.
#include "midi/AmbienteMidiFalso.h"
#include "midi/SaidasMidi.h"
#include "midi/controle/ControleMidi.h"
#include "midi/controle/DialogoMidi.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

QSettings configuracao()
{
    return AmbienteMidiFalso::configuracao();
}

// Builds the key through ControleMidi itself, so lists written by the tests match what it looks
// up. The occurrence starts at 0 and tells apart inputs that share a name.
QString chave(const QString& nome, int ocorrencia = 0)
{
    return ControleMidi::chaveDispositivo(0, 0, nome, ocorrencia);
}

// The first output of a name is asked for with 1, while the input key above starts at 0. Mixing
// the two conventions would give ids that match nothing.
QString idSaida(const QString& nome)
{
    return SaidasMidi::idSaida(nome, 1);
}

const QString textoInicial = QStringLiteral(
    "Notas e CC filtram as mensagens recebidas. Saída habilita o envio de notas. Clock envia o andamento da "
    "barra de transporte, inclusive parado.");
// Expected in the information label when a device comes back between opening the menu and choosing
// to forget it.
const QString recusa = QStringLiteral("O dispositivo está conectado e não pode ser esquecido.");

// Um aparelho lembrado de execuções anteriores, com entrada e saída, que não está ligado.
void lembrarAntigo()
{
    // Inputs and outputs are remembered in two separate arrays. Both get the same name here, which
    // is what makes the dialog join them in one row. Each array must be closed with endArray
    // before the next begins, or the second would be nested under the first.
    QSettings s = configuracao();
    s.beginWriteArray(QStringLiteral("MIDI/dispositivos"), 1);
    s.setArrayIndex(0);
    s.setValue(QStringLiteral("id"), chave(QStringLiteral("Antigo")));
    s.setValue(QStringLiteral("nome"), QStringLiteral("Antigo"));
    s.endArray();
    s.beginWriteArray(QStringLiteral("MIDI/saidasConhecidas"), 1);
    s.setArrayIndex(0);
    s.setValue(QStringLiteral("id"), idSaida(QStringLiteral("Antigo")));
    s.setValue(QStringLiteral("nome"), QStringLiteral("Antigo"));
    s.endArray();
}

// The name is the part after "MIDI/". Tests call this before building the Cena, so that the
// objects find the lists when they are created.
void gravarLista(const char* nome, const QStringList& lista)
{
    configuracao().setValue(QStringLiteral("MIDI/%1").arg(QLatin1String(nome)), lista);
}

QStringList listaGravada(const char* nome)
{
    QStringList lista = configuracao().value(QStringLiteral("MIDI/%1").arg(QLatin1String(nome))).toStringList();
    // Sorted so that comparisons don't depend on the order in which the keys were saved. A missing
    // setting reads as an empty list.
    lista.sort();
    return lista;
}

// Marca que qualquer gravação das entradas apaga.
void marcarConfiguracao()
{
    // The word is no valid key. Code that saves the inputs rewrites this list from its own state,
    // so the mark disappears and configuracaoGravada turns true.
    gravarLista("entradasCC", {QStringLiteral("marca")});
}

bool configuracaoGravada()
{
    return listaGravada("entradasCC") != QStringList{QStringLiteral("marca")};
}

QJsonArray json(const char* texto)
{
    // Text that fails to parse gives an empty array, not an error, so a typo in a test's JSON
    // shows up later as missing mappings.
    return QJsonDocument::fromJson(texto).array();
}

// " " sem caixa, "x" marcada, "-" desmarcada.
QString caixa(const QTreeWidgetItem* item, int coluna)
{
    // An item without check state data has no box in that column, which is different from an
    // unchecked one. The dialog uses this for devices that lack an input or an output.
    const QVariant estado = item->data(coluna, Qt::CheckStateRole);
    if (!estado.isValid())
        return QStringLiteral(" ");
    // Anything other than Checked reads as "-", a partial check included.
    return estado.toInt() == Qt::Checked ? QStringLiteral("x") : QStringLiteral("-");
}

// "Nome [caixas das colunas 0 a 4] Estado", com " cinza" quando as seis colunas
// estão pintadas de cinza.
QString resumo(const QTreeWidgetItem* item)
{
    // For example, a keyboard with notes enabled reads "Teclado [xx---] Ativo": the row box,
    // notes, CC, output and clock, in that order, with no separators.
    QString texto = item->text(0) + QStringLiteral(" [");
    for (int coluna = 0; coluna <= 4; ++coluna)
        texto += caixa(item, coluna);
    texto += QStringLiteral("] ") + item->text(5);
    int cinzas = 0;
    for (int coluna = 0; coluna < 6; ++coluna) {
        const QVariant cor = item->data(coluna, Qt::ForegroundRole);
        const QColor c = cor.value<QBrush>().color();
        // Grey means equal red, green and blue, strictly between 64 and 192, so black and white
        // text don't count. The validity test comes first because a column with no colour set has
        // no brush to judge.
        cinzas += cor.isValid() && c.red() == c.green() && c.green() == c.blue() && c.red() > 64 && c.red() < 192;
    }
    // A partly painted row gets its own text with the number of columns, so the failure message
    // says how far the painting went.
    if (cinzas == 6)
        texto += QStringLiteral(" cinza");
    else if (cinzas > 0)
        texto += QStringLiteral(" cinza em %1 colunas").arg(cinzas);
    return texto;
}

QStringList textosDaLista(const QListWidget* lista)
{
    QStringList textos;
    for (int i = 0; i < lista->count(); ++i)
        textos << lista->item(i)->text();
    return textos;
}

// Age uma vez sobre a janela modal do tipo pedido assim que um laço modal a mostrar.
// A janela é fechada ao fim mesmo quando uma conferência falha e sai antes, para
// o exec não ficar preso.
template <class Janela>
void quandoModal(std::function<void(Janela*)> acao)
{
    // exec blocks the caller, so the action has to run from a timer inside the modal loop. That is
    // why this must be called before the click or call that opens the window.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, acao] {
        // While no modal window is up, or it is of another type, the cast gives null and the timer
        // simply tries again 10 ms later.
        auto* janela = qobject_cast<Janela*>(QApplication::activeModalWidget());
        if (!janela)
            return;
        // Stopped before the action, which may itself run the event loop through QTRY macros; a
        // live timer would then call the action a second time.
        timer->stop();
        // The action may close or destroy the window, so it is checked through a guarded pointer
        // afterwards. A failed QCOMPARE returns from the action alone, and the reject below still
        // ends the exec.
        const QPointer<Janela> aberta(janela);
        acao(janela);
        if (aberta && aberta->isVisible())
            aberta->reject();
        timer->deleteLater();
    });
    timer->start();
}

// O mesmo para o menu aberto por exec, fechado ao fim se nada o fechou.
void quandoMenu(std::function<void(QMenu*)> acao)
{
    // A popup is not a modal widget, so this needs its own poll on activePopupWidget. The rest
    // follows quandoModal: act once, then close what is still open.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, acao] {
        const QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        acao(menu);
        if (menu && menu->isVisible())
            menu->close();
        timer->deleteLater();
    });
    timer->start();
}

// Controle, saídas e diálogo sobre os aparelhos do back end, com as varreduras
// periódicas paradas: só o que o teste e o diálogo pedem varre.
struct Cena
{
    // The order matters: members are destroyed in reverse, so the dialog goes before the two
    // objects it was built with references to.
    std::unique_ptr<ControleMidi> controle;
    std::unique_ptr<SaidasMidi> saidas;
    std::unique_ptr<DialogoMidi> dialogo;
    // These pointers belong to the dialog. They are null until montarDialogo runs, and stay null
    // if the widget is not found, which the montagem test checks.
    QTreeWidget* arvore = nullptr;
    QListWidget* lista = nullptr;
    QLabel* informacao = nullptr;
    QPushButton* excluir = nullptr;
    QPushButton* maximo = nullptr;

    // Separate from montarDialogo so that a test can load mappings or arm learning before the
    // dialog exists.
    void montarControle()
    {
        controle = std::make_unique<ControleMidi>();
        saidas = std::make_unique<SaidasMidi>();
        // Just the timers directly under each object are stopped. A periodic scan running in the
        // middle of a test would add signals and rebuild the tree at unpredictable moments.
        for (QTimer* timer : controle->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            timer->stop();
        for (QTimer* timer : saidas->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            timer->stop();
    }
    void montarDialogo()
    {
        dialogo = std::make_unique<DialogoMidi>(*controle, *saidas, nullptr);
        arvore = dialogo->findChild<QTreeWidget*>();
        lista = dialogo->findChild<QListWidget*>();
        const QList<QLabel*> rotulos = dialogo->findChildren<QLabel*>();
        // The information text is expected to be the first label found; the other label is the
        // heading of the mapping list.
        informacao = rotulos.isEmpty() ? nullptr : rotulos.front();
        for (QPushButton* botao : dialogo->findChildren<QPushButton*>()) {
            // Buttons are recognised by their text, so a changed label leaves the pointer null.
            if (botao->text() == QLatin1String("Excluir mapeamento selecionado"))
                excluir = botao;
            else if (botao->text() == QStringLiteral("Definir máximo do fader selecionado..."))
                maximo = botao;
        }
        // Shown but not executed: the tests keep control, and the widgets have a real geometry for
        // clicks and keys.
        dialogo->show();
    }
    void montar()
    {
        montarControle();
        montarDialogo();
    }

    QStringList linhas() const
    {
        QStringList textos;
        for (int i = 0; i < arvore->topLevelItemCount(); ++i)
            textos << resumo(arvore->topLevelItem(i));
        return textos;
    }
    // Returns null when the name is missing and also when it appears more than once, so a test
    // can't act on the wrong row. The pointer is good until the tree is rebuilt; look it up again
    // after each scan.
    QTreeWidgetItem* linha(const QString& nome) const
    {
        const QList<QTreeWidgetItem*> achados = arvore->findItems(nome, Qt::MatchExactly, 0);
        return achados.size() == 1 ? achados.front() : nullptr;
    }
    // Como o usuário: a linha e a coluna correntes e a barra de espaço.
    void alternar(const QString& nome, int coluna) const
    {
        // A failure here returns from this helper alone; the calling test goes on and fails at its
        // own comparison.
        QTreeWidgetItem* item = linha(nome);
        QVERIFY(item);
        // The current column decides which box the space bar toggles, so the item alone would not
        // be enough.
        arvore->setCurrentIndex(arvore->indexFromItem(item, coluna));
        QTest::keyClick(arvore, Qt::Key_Space);
    }
    // Clique direito na linha; o menu é tratado por quandoMenu.
    void pedirMenu(const QString& nome) const
    {
        QTreeWidgetItem* item = linha(nome);
        QVERIFY(item);
        // Taken in viewport coordinates, because the event is sent to the viewport and not to the
        // tree. With the custom policy, that becomes the request the dialog answers with its menu.
        // The send returns after the menu has closed, so quandoMenu has to be armed beforehand.
        const QPoint ponto = arvore->visualItemRect(item).center();
        QContextMenuEvent evento(QContextMenuEvent::Mouse, ponto, arvore->viewport()->mapToGlobal(ponto));
        QApplication::sendEvent(arvore->viewport(), &evento);
    }
};

// Clique de mouse entregue pelo notify da aplicação, por onde passam os filtros.
void clicarPorEvento(QWidget* controle)
{
    // sendEvent hands the event straight to the widget, so it arrives even when a modal dialog
    // blocks the widget's window. A press followed by a release inside the button makes one click.
    const QPointF centro = QRectF(controle->rect()).center();
    const QPointF global = controle->mapToGlobal(centro);
    QMouseEvent pressao(QEvent::MouseButtonPress, centro, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(controle, &pressao);
    // On release the list of held buttons is already empty, while the button that changed is still
    // the left one.
    QMouseEvent soltura(QEvent::MouseButtonRelease, centro, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(controle, &soltura);
}

} // namespace

// Each test registers fake devices in the back end, writes the saved lists, and then builds a
// Cena, whose objects read both. Actions go through real keys, clicks and menus; results are read
// back from the row summaries, the objects and the settings. Changes to the outputs reach the
// dialog after the current event, so those comparisons wait, while an input scan shows at once.
// saidasDoProcesso must stay last, since the output list it creates outlives it.
class TstDialogoMidi : public QObject
{
    Q_OBJECT

    AmbienteMidiFalso ambiente;
    // An alias for the member of ambiente, which is declared above and therefore exists when the
    // reference is bound. It follows the pointer if ambiente replaces the back end.
    std::shared_ptr<BackendMidiFalso>& backend = ambiente.backend;

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void init() { ambiente.iniciarTeste(); }
    // O back end falso fica até o fim: o último teste cria a lista de saídas do
    // processo, que seguiria varrendo o sistema.
    void cleanupTestCase() { ambiente.encerrarTeste(); }

    void montagem()
    {
        Cena cena;
        cena.montar();
        DialogoMidi& d = *cena.dialogo;
        QCOMPARE(d.objectName(), QStringLiteral("configuracaoCorvandale"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Configuração MIDI"));
        // The exact size is part of what is checked, so a change to the dialog's initial size has
        // to be made here too.
        QCOMPARE(d.size(), QSize(660, 410));
        QVERIFY(cena.informacao && cena.informacao->wordWrap());
        QCOMPARE(cena.informacao->text(), textoInicial);
        QVERIFY(cena.arvore && cena.lista && cena.excluir && cena.maximo);
        QCOMPARE(cena.arvore->headerItem()->text(0), QStringLiteral("Dispositivo"));
        QStringList cabecalhos;
        for (int coluna = 0; coluna < cena.arvore->columnCount(); ++coluna)
            cabecalhos << cena.arvore->headerItem()->text(coluna);
        QCOMPARE(cabecalhos, (QStringList{"Dispositivo", "Notas", "CC", "Saída", "Clock", "Estado"}));
        QVERIFY(!cena.arvore->rootIsDecorated());
        QCOMPARE(cena.arvore->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(cena.arvore->header()->sectionResizeMode(0), QHeaderView::Stretch);
        for (int coluna = 1; coluna < 6; ++coluna)
            QCOMPARE(cena.arvore->header()->sectionResizeMode(coluna), QHeaderView::ResizeToContents);
        QVERIFY(!cena.maximo->isEnabled());
        // Unlike the maximum button, this one is enabled with nothing selected; the mapeamentos
        // test checks that clicking it then changes nothing.
        QVERIFY(cena.excluir->isEnabled());

        // De cima para baixo numa só caixa vertical.
        QStringList ordem;
        const QLayout* layout = d.layout();
        for (int i = 0; i < layout->count(); ++i) {
            // Null for an item that is a nested layout or a spacer; such items are skipped and
            // would not show in the order.
            QWidget* w = layout->itemAt(i)->widget();
            if (auto* rotulo = qobject_cast<QLabel*>(w))
                ordem << rotulo->text();
            else if (auto* botao = qobject_cast<QPushButton*>(w))
                ordem << botao->text();
            else if (w)
                ordem << QString::fromLatin1(w->metaObject()->className());
        }
        QCOMPARE(ordem, (QStringList{textoInicial, "QTreeWidget", "Mapeamentos (aprenda pelo botão MIDI da barra):",
                                     "QListWidget", "Excluir mapeamento selecionado",
                                     "Definir máximo do fader selecionado...", "QDialogButtonBox"}));
        auto* botoes = d.findChild<QDialogButtonBox*>();
        QCOMPARE(botoes->buttons().size(), 1);
        QPushButton* fechar = botoes->button(QDialogButtonBox::Close);
        QVERIFY(fechar);
        QCOMPARE(fechar->text(), QStringLiteral("Fechar"));
        // Close has the reject role, hence the Rejected result below.
        QTest::mouseClick(fechar, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // Uma linha por nome, em ordem: entrada e saída do mesmo aparelho juntas, dois
    // pedais iguais numa linha, só saída, só entrada, um lembrado ausente e uma
    // abertura recusada.
    void linhas()
    {
        backend->adicionarEntrada(QStringLiteral("Teclado"));
        backend->adicionarEntrada(QStringLiteral("Pedal"));
        // The second pedal refuses to open. It is occurrence 1 of the name, and that is the key
        // enabled for CC below, so the refusal really happens.
        backend->adicionarEntrada(QStringLiteral("Pedal"))->recusarAbertura = true;
        backend->adicionarEntrada(QStringLiteral("Controlador"));
        backend->adicionar(QStringLiteral("Teclado"));
        backend->adicionar(QStringLiteral("Módulo"));
        lembrarAntigo();
        gravarLista("entradasNotas", {chave("Teclado")});
        gravarLista("entradasCC", {chave("Pedal", 1)});
        // An output that is enabled but absent keeps its box checked, so the saved choice is still
        // there when the device returns.
        gravarLista("saidasHabilitadas", {idSaida("Antigo")});
        gravarLista("clocksHabilitados", {idSaida(QStringLiteral("Módulo"))});

        Cena cena;
        cena.montar();
        // The first box is checked as soon as one of the other four is. Módulo has just an output,
        // so its notes and CC columns have no box; Controlador and Pedal have just inputs and lack
        // the last two. Pedal is one row for two inputs, and the one that failed to open sets its
        // state.
        QCOMPARE(cena.linhas(), (QStringList{
                                    "Antigo [x--x-] Desconectado cinza",
                                    "Controlador [---  ] Conectado",
                                    QStringLiteral("Módulo [x  -x] Ativo"),
                                    "Pedal [x-x  ] Indisponivel",
                                    "Teclado [xx---] Ativo",
                                }));

        auto papeis = [&cena](const char* nome) {
            const QTreeWidgetItem* item = cena.linha(QString::fromUtf8(nome));
            // Column 0 carries the data the dialog works with: input keys in role 256, output ids
            // in 257 and whether the device is present in 258.
            return QVariantList{item->data(0, 256), item->data(0, 257), item->data(0, 258)};
        };
        QCOMPARE(papeis("Teclado"), (QVariantList{QStringList{chave("Teclado")}, QStringList{idSaida("Teclado")}, true}));
        // Both keys sit in the same row, so a click on it concerns the two pedals together.
        QCOMPARE(papeis("Pedal"), (QVariantList{QStringList{chave("Pedal", 0), chave("Pedal", 1)}, QStringList{}, true}));
        QCOMPARE(papeis("Módulo"), (QVariantList{QStringList{}, QStringList{idSaida(QStringLiteral("Módulo"))}, true}));
        QCOMPARE(papeis("Antigo"), (QVariantList{QStringList{chave("Antigo")}, QStringList{idSaida("Antigo")}, false}));

        const QTreeWidgetItem* pedal = cena.linha(QStringLiteral("Pedal"));
        // The reason for the refused opening is shown on the state column; a row without an error
        // has an empty tip there, as checked for Teclado below.
        QCOMPARE(pedal->toolTip(5), QStringLiteral("Dispositivo ocupado."));
        QCOMPARE(pedal->toolTip(1), QStringLiteral("Receber mensagens Note On e Note Off"));
        QCOMPARE(pedal->toolTip(2), QStringLiteral("Receber mensagens Control Change"));
        QCOMPARE(cena.linha(QStringLiteral("Módulo"))->toolTip(4),
                 QStringLiteral("Sincronizar o andamento de pedais e instrumentos por MIDI Clock"));
        QCOMPARE(cena.linha(QStringLiteral("Teclado"))->toolTip(5), QString());
    }

    // Caixas clicadas em ordem numa linha de teclado com entrada e saída; depois da
    // varredura que segue de imediato, as configurações, a entrada e a linha refeita.
    void caixas_data()
    {
        // "inicial" and "depois" use short words for the four saved lists, "cliques" holds the
        // columns toggled in order, "aberta" is how many times the input is open at the end, and
        // "sinais" is what the output list emitted.
        QTest::addColumn<QStringList>("inicial");
        QTest::addColumn<QList<int>>("cliques");
        QTest::addColumn<QStringList>("depois");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<int>("aberta");
        QTest::addColumn<QStringList>("sinais");

        const QStringList tudo{"notas", "cc", "saida", "clock"};
        // Checking the row leaves the clock out, so a device doesn't start receiving tempo unless
        // its own box is checked. Enabling the output is what emits "alteradas".
        QTest::newRow("coluna 0 marcada: notas, CC e saída, sem clock")
            << QStringList{} << QList<int>{0} << QStringList{"notas", "cc", "saida"} << "Teclado [xxxx-] Ativo" << 1
            << QStringList{"alteradas"};
        // Here the order of the signals is compared too: the clock is switched off before the
        // output it belongs to.
        QTest::newRow("coluna 0 desmarcada: as quatro, o clock primeiro")
            << tudo << QList<int>{0} << QStringList{} << "Teclado [-----] Conectado" << 0
            << QStringList{"clock", "alteradas"};
        // The output was not enabled, so there is nothing to change in it and "alteradas" must not
        // be emitted.
        QTest::newRow("coluna 0 desmarcada só com o clock")
            << QStringList{"clock"} << QList<int>{0} << QStringList{} << "Teclado [-----] Conectado" << 0
            << QStringList{"clock"};
        // The clock works without the output being enabled for notes: the row becomes active, yet
        // the input stays closed.
        QTest::newRow("clock sozinho marca a linha") << QStringList{} << QList<int>{4} << QStringList{"clock"}
                                                     << "Teclado [x---x] Ativo" << 0 << QStringList{"clock"};
        QTest::newRow("saída sozinha") << QStringList{} << QList<int>{3} << QStringList{"saida"}
                                       << "Teclado [x--x-] Ativo" << 0 << QStringList{"alteradas"};
        // Inputs don't concern the output list, so no signal is expected from it.
        QTest::newRow("notas abrem a entrada") << QStringList{} << QList<int>{1} << QStringList{"notas"}
                                               << "Teclado [xx---] Ativo" << 1 << QStringList{};
        // Notes and CC share one open input, which has to stay open while either is enabled.
        QTest::newRow("sem notas o CC segura a entrada aberta")
            << QStringList{"notas", "cc"} << QList<int>{1} << QStringList{"cc"} << "Teclado [x-x--] Ativo" << 1
            << QStringList{};
        // Two clicks in columns 1 and 2; the input closes when the second removes its last use.
        QTest::newRow("sem notas e sem CC a entrada fecha") << QStringList{"notas", "cc"} << QList<int>{1, 2}
                                                            << QStringList{} << "Teclado [-----] Conectado" << 0
                                                            << QStringList{};
    }
    void caixas()
    {
        QFETCH(QStringList, inicial);
        QFETCH(QList<int>, cliques);
        QFETCH(QStringList, depois);
        QFETCH(QString, linha);
        QFETCH(int, aberta);
        QFETCH(QStringList, sinais);

        auto entrada = backend->adicionarEntrada(QStringLiteral("Teclado"));
        backend->adicionar(QStringLiteral("Teclado"));
        const QString k = chave("Teclado");
        const QString id = idSaida("Teclado");
        // Written before the Cena is built, so the dialog starts from this state. Input lists hold
        // input keys and output lists hold output ids, though the device name is the same.
        gravarLista("entradasNotas", inicial.contains("notas") ? QStringList{k} : QStringList{});
        gravarLista("entradasCC", inicial.contains("cc") ? QStringList{k} : QStringList{});
        gravarLista("saidasHabilitadas", inicial.contains("saida") ? QStringList{id} : QStringList{});
        gravarLista("clocksHabilitados", inicial.contains("clock") ? QStringList{id} : QStringList{});

        Cena cena;
        cena.montar();
        QStringList emitidos;
        // Connected after montar, so signals from building the scene are not counted.
        connect(cena.saidas.get(), &SaidasMidi::alteradas, this, [&emitidos] { emitidos << "alteradas"; });
        connect(cena.saidas.get(), &SaidasMidi::clockAlterado, this, [&emitidos] { emitidos << "clock"; });
        QSignalSpy atualizada(cena.controle.get(), &ControleMidi::atualizada);

        int feitos = 0;
        for (int coluna : cliques) {
            cena.alternar(QStringLiteral("Teclado"), coluna);
            // A varredura vem depois do evento corrente, uma por caixa, e refaz a árvore.
            ++feitos;
            // Waiting for the exact count lets the rebuild finish before the next click, which
            // looks the row up again by name. Two scans for one click would also make the
            // comparison fail.
            QTRY_COMPARE(atualizada.count(), feitos);
        }
        QCOMPARE(emitidos, sinais);
        QCOMPARE(cena.linhas(), QStringList{linha});

        QStringList gravado;
        // Compared with a list of exactly one key, so a leftover or duplicate entry is not taken
        // as saved.
        if (listaGravada("entradasNotas") == QStringList{k})
            gravado << "notas";
        if (listaGravada("entradasCC") == QStringList{k})
            gravado << "cc";
        if (listaGravada("saidasHabilitadas") == QStringList{id})
            gravado << "saida";
        if (listaGravada("clocksHabilitados") == QStringList{id})
            gravado << "clock";
        QCOMPARE(gravado, depois);
        // Habilitada é sempre notas ou CC, na memória e nas configurações.
        const bool habilitada = depois.contains("notas") || depois.contains("cc");
        QCOMPARE(listaGravada("habilitados"), habilitada ? QStringList{k} : QStringList{});
        QCOMPARE(cena.controle->habilitados().contains(k), habilitada);
        QCOMPARE(entrada->abertasAgora(), aberta);
        // The entry stays in the list when closed; its inner object is what exists solely while
        // the input is open.
        QCOMPARE(cena.controle->entradas().front()->entrada != nullptr, aberta == 1);
    }

    // Clique direito numa linha; com o menu aberto algo pode mudar, e "Esquecer
    // dispositivo" é escolhido quando habilitado.
    void esquecer_data()
    {
        // "durante" names what happens while the menu is open, and is empty when nothing does. The
        // last two columns say whether the input and output memories should lose the device.
        QTest::addColumn<QString>("alvo");
        QTest::addColumn<QString>("durante");
        QTest::addColumn<bool>("habilitado");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QString>("informacao");
        QTest::addColumn<bool>("esquecidaEntrada");
        QTest::addColumn<bool>("esquecidaSaida");

        QTest::newRow("ausente: esquecido, a linha some")
            << "Antigo" << "" << true << QStringList{"Teclado [-----] Conectado"} << textoInicial << true << true;
        // Antigo stays because the menu was opened on the other row; its saved notes box is still
        // checked although it is absent.
        QTest::newRow("presente: a entrada fica desabilitada")
            << "Teclado" << "" << false
            << QStringList{"Antigo [xx---] Desconectado cinza", "Teclado [-----] Conectado"} << textoInicial
            << false << false;
        // A árvore é refeita com o menu aberto; o esquecimento usa o que leu antes.
        QTest::newRow("outro aparelho some com o menu aberto")
            << "Antigo" << "someTeclado" << true << QStringList{"Teclado [-----] Desconectado cinza"}
            << textoInicial << true << true;
        // The test adds the input without scanning, and the periodic scans are stopped. The row
        // turning "Ativo" therefore shows that the attempt to forget looked at the devices again
        // before deciding.
        QTest::newRow("a entrada volta com o menu aberto: recusado")
            << "Antigo" << "voltaEntrada" << true
            << QStringList{"Antigo [xx---] Ativo", "Teclado [-----] Conectado"} << recusa << false << false;
        // As saídas recusam depois de as entradas passarem: nem a entrada é esquecida.
        QTest::newRow("a saída volta com o menu aberto: recusado")
            << "Antigo" << "voltaSaida" << true
            << QStringList{"Antigo [xx---] Ativo", "Teclado [-----] Conectado"} << recusa << false << false;
    }
    void esquecer()
    {
        QFETCH(QString, alvo);
        QFETCH(QString, durante);
        QFETCH(bool, habilitado);
        QFETCH(QStringList, linhas);
        QFETCH(QString, informacao);
        QFETCH(bool, esquecidaEntrada);
        QFETCH(bool, esquecidaSaida);

        auto entradaTeclado = backend->adicionarEntrada(QStringLiteral("Teclado"));
        auto saidaTeclado = backend->adicionar(QStringLiteral("Teclado"));
        lembrarAntigo();
        const QString antigo = chave("Antigo");
        // Gives the forgotten device a saved permission, so the checks below can see it leave that
        // list as well as the list of known devices.
        gravarLista("entradasNotas", {antigo});
        Cena cena;
        cena.montar();

        // Set inside the action, so a right click that opened no menu is caught after pedirMenu
        // instead of passing unnoticed.
        bool menuVisto = false;
        quandoMenu([&](QMenu* menu) {
            menuVisto = true;
            QCOMPARE(menu->parentWidget(), static_cast<QWidget*>(cena.dialogo.get()));
            QCOMPARE(menu->actions().size(), 1);
            QAction* acao = menu->actions().front();
            QCOMPARE(acao->text(), QStringLiteral("Esquecer dispositivo"));
            QCOMPARE(acao->isEnabled(), habilitado);
            if (durante == QLatin1String("someTeclado")) {
                // Both halves go away, and both lists are told to look. The inputs refresh at once
                // but the outputs later, so the row is awaited before the item is clicked, making
                // sure the tree was rebuilt under the open menu.
                backend->removerEntrada(entradaTeclado);
                backend->remover(saidaTeclado);
                cena.controle->varrerEntradas();
                cena.saidas->atualizarDispositivos();
                QTRY_COMPARE(cena.linhas().last(), QStringLiteral("Teclado [-----] Desconectado cinza"));
            } else if (durante == QLatin1String("voltaEntrada")) {
                // No scan is requested here on purpose: the dialog still believes the device is
                // absent when the item is clicked.
                backend->adicionarEntrada(QStringLiteral("Antigo"));
            } else if (durante == QLatin1String("voltaSaida")) {
                backend->adicionar(QStringLiteral("Antigo"));
            }
            // A real click at the item's position. When the item is disabled nothing is clicked,
            // and quandoMenu closes the menu.
            if (acao->isEnabled())
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(acao).center());
        });
        cena.pedirMenu(alvo);
        QVERIFY(menuVisto);
        QTRY_VERIFY(!QApplication::activePopupWidget());

        QCOMPARE(cena.linhas(), linhas);
        QCOMPARE(cena.informacao->text(), informacao);
        // The negation turns "still there" into "forgotten", so one flag serves the memory, the
        // permissions and the settings.
        QCOMPARE(!cena.controle->dispositivosConhecidos().contains(antigo), esquecidaEntrada);
        QCOMPARE(!cena.controle->entradasNotas().contains(antigo), esquecidaEntrada);
        QCOMPARE(!cena.controle->habilitados().contains(antigo), esquecidaEntrada);
        QCOMPARE(!listaGravada("entradasNotas").contains(antigo), esquecidaEntrada);
        QCOMPARE(!cena.saidas->saidasConhecidas().contains(idSaida("Antigo")), esquecidaSaida);
        // O que foi esquecido sai também das configurações.
        QSettings s = configuracao();
        QStringList gravados;
        // Read through a fresh QSettings and not through the objects, so this sees what was really
        // saved. The read returns the number of entries, which is 0 when the array is missing.
        const int n = s.beginReadArray(QStringLiteral("MIDI/dispositivos"));
        for (int i = 0; i < n; ++i) {
            s.setArrayIndex(i);
            gravados << s.value(QStringLiteral("id")).toString();
        }
        s.endArray();
        QCOMPARE(!gravados.contains(antigo), esquecidaEntrada);
    }

    void descricao_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("canal");
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("texto");
        // Channels are stored from 0 to 15 and shown from 1 to 16, so 9 becomes "canal 10". The
        // number is shown as it is stored.
        QTest::newRow("nota no canal 10") << 144 << 9 << 36 << QStringLiteral("Nota 36 · canal 10");
        QTest::newRow("nota nos extremos") << 144 << 15 << 127 << QStringLiteral("Nota 127 · canal 16");
        QTest::newRow("CC no canal 1") << 176 << 0 << 0 << QStringLiteral("CC 0 · canal 1");
        // Other types show the status byte in hexadecimal: 250 is fa, 251 is fb and 252 is fc.
        // Channel and number are left out.
        QTest::newRow("Start") << 250 << 0 << 0 << QStringLiteral("Transporte MIDI fa");
        QTest::newRow("Continue") << 251 << 0 << 0 << QStringLiteral("Transporte MIDI fb");
        QTest::newRow("Stop") << 252 << 0 << 0 << QStringLiteral("Transporte MIDI fc");
    }
    void descricao()
    {
        QFETCH(int, tipo);
        QFETCH(int, canal);
        QFETCH(int, numero);
        QFETCH(QString, texto);
        QCOMPARE(descreverMapeamentoMidi({QString(), tipo, canal, numero, 60}), texto);
    }

    // Textos da lista, o botão do máximo pelo item corrente, o teto pela pergunta
    // trocada e a exclusão.
    void mapeamentos()
    {
        Cena cena;
        cena.montarControle();
        // Loaded before the dialog exists, so the first filling of the list is checked as well as
        // the later rebuilds.
        cena.controle->carregarMapeamentos(json(R"([
            {"acao": "mixer/a/volume", "nome": "Baixo — Volume", "tipo": 176, "canal": 0, "controle": 7, "maximoDb": 0},
            {"acao": "mixer/a/mute", "nome": "Baixo — Mute", "tipo": 144, "canal": 9, "controle": 36},
            {"acao": "play", "nome": "Play", "tipo": 250, "canal": 0, "controle": 0},
            {"acao": "stop", "tipo": 252, "canal": 0, "controle": 0},
            {"acao": "mixer/b/volume", "nome": "", "tipo": 176, "canal": 15, "controle": 11, "maximoDb": -12.5}])"));
        cena.montarDialogo();
        // Rows are ordered by action, not by name or by position in the JSON: mixer/a/mute,
        // mixer/a/volume, mixer/b/volume, play, stop. A missing name falls back to the action, as
        // in "stop", but an empty one stays empty. The maximum shows on the two volume mappings.
        QCOMPARE(textosDaLista(cena.lista), (QStringList{
                                                "Baixo — Mute — Nota 36 · canal 10",
                                                "Baixo — Volume — CC 7 · canal 1 — máximo 0.0 dB",
                                                " — CC 11 · canal 16 — máximo -12.5 dB",
                                                "Play — Transporte MIDI fa",
                                                "stop — Transporte MIDI fc",
                                            }));
        // Role 256 holds the action, which is how a row leads back to its mapping without parsing
        // the text.
        QCOMPARE(cena.lista->item(1)->data(256).toString(), QStringLiteral("mixer/a/volume"));

        QVERIFY(!cena.maximo->isEnabled());
        // Row 1 is a volume, which has a maximum to set; row 3 is Play, which has none.
        cena.lista->setCurrentRow(1);
        QVERIFY(cena.maximo->isEnabled());
        cena.lista->setCurrentRow(3);
        QVERIFY(!cena.maximo->isEnabled());

        // O valor é guardado em décimos arredondados para longe do zero, sem gravar.
        marcarConfiguracao();
        QSignalSpy atualizada(cena.controle.get(), &ControleMidi::atualizada);
        QList<double> perguntados;
        // Captured by reference, so each turn of the loop below changes what the same question
        // answers. An empty value stands for a cancelled question.
        std::optional<double> resposta;
        cena.dialogo->definirPerguntaMaximo([&](QWidget* pai, double atual) {
            // QCOMPARE returns nothing on failure, which would not compile in a lambda that
            // returns a value, so it gets a small lambda of its own.
            [&] { QCOMPARE(pai, static_cast<QWidget*>(cena.dialogo.get())); }();
            perguntados << atual;
            return resposta;
        });
        // In tenths, -2.25 is -22.5 and becomes -23, shown as -2.3, while 2.25 is 22.5 and becomes
        // 23. The cancelled answer leaves -2.3 in place.
        const QList<std::pair<std::optional<double>, QString>> respostas{
            {6.0, "6.0"}, {-2.25, "-2.3"}, {std::nullopt, "-2.3"}, {2.25, "2.3"}};
        for (const auto& [valor, texto] : respostas) {
            resposta = valor;
            // Selected again on each turn, because an accepted answer rebuilds the list and the
            // button needs a current volume row.
            cena.lista->setCurrentRow(1);
            QTest::mouseClick(cena.maximo, Qt::LeftButton);
            QCOMPARE(cena.lista->item(1)->text(),
                     QStringLiteral("Baixo — Volume — CC 7 · canal 1 — máximo %1 dB").arg(texto));
        }
        // Each question starts from the stored, already rounded value: -2.3 and not -2.25. It
        // comes twice because the cancelled question changed nothing.
        QCOMPARE(perguntados, (QList<double>{0.0, 6.0, -2.3, -2.3}));
        QCOMPARE(cena.controle->mapeamentos().value(QStringLiteral("mixer/a/volume")).maximoDb, 23);
        // Four questions but three changes; cancelling must not announce an update.
        QCOMPARE(atualizada.count(), 3);
        QVERIFY(!configuracaoGravada());
        // A lista refeita perde o item corrente.
        QVERIFY(!cena.lista->currentItem());
        QVERIFY(!cena.maximo->isEnabled());

        // Exclusão: sem item corrente nada muda; com ele, sai e grava.
        QTest::mouseClick(cena.excluir, Qt::LeftButton);
        QCOMPARE(cena.lista->count(), 5);
        QCOMPARE(atualizada.count(), 3);
        // Row 0 is the mute, the first action in order.
        cena.lista->setCurrentRow(0);
        QTest::mouseClick(cena.excluir, Qt::LeftButton);
        QCOMPARE(atualizada.count(), 4);
        QVERIFY(configuracaoGravada());
        QVERIFY(!cena.controle->mapeamentos().contains(QStringLiteral("mixer/a/mute")));
        QCOMPARE(cena.lista->count(), 4);
        // The list closes up after the removal, and the volume keeps the maximum set earlier, 23
        // tenths.
        QCOMPARE(cena.lista->item(0)->text(), QStringLiteral("Baixo — Volume — CC 7 · canal 1 — máximo 2.3 dB"));

        // Enter com um mapeamento selecionado fecha o diálogo e não exclui nada.
        cena.lista->setCurrentRow(0);
        cena.lista->setFocus();
        // The focus is put on the list first, so the key starts from the selected row, as it would
        // for a user pressing Enter there.
        QTest::keyClick(cena.lista, Qt::Key_Return);
        QVERIFY(!cena.dialogo->isVisible());
        QCOMPARE(cena.controle->mapeamentos().size(), 4);
    }

    // A pergunta de verdade (QInputDialog), respondida por um temporizador que antes
    // pode fazer sumir um aparelho ou trocar os mapeamentos.
    void perguntaDoMaximo_data()
    {
        // "durante" is what changes while the question is open: "some" removes a device,
        // "carregar" replaces the mappings, and empty leaves things alone.
        QTest::addColumn<QString>("durante");
        QTest::addColumn<bool>("aceitar");
        QTest::addColumn<int>("maximo");   // décimos; -1000 sem o mapeamento
        QTest::addColumn<QStringList>("lista");

        const QString volume = QStringLiteral("Baixo — Volume — CC 7 · canal 1 — máximo %1 dB");
        QTest::newRow("aceita 3.5") << "" << true << 35 << QStringList{volume.arg("3.5")};
        // The timer does type 3.5 before the question is dismissed, so this also checks that the
        // typed value is dropped.
        QTest::newRow("cancelada") << "" << false << 0 << QStringList{volume.arg("0.0")};
        // O aparelho some, a varredura refaz a lista e o item corrente vai junto.
        QTest::newRow("um aparelho some com a pergunta aberta")
            << "some" << true << 35 << QStringList{volume.arg("3.5")};
        // The answer is for a mapping that no longer exists. It must be discarded, neither
        // recreating the volume nor touching Play.
        QTest::newRow("outro projeto aberto com a pergunta aberta")
            << "carregar" << true << -1000 << QStringList{"Play — Transporte MIDI fa"};
    }
    void perguntaDoMaximo()
    {
        QFETCH(QString, durante);
        QFETCH(bool, aceitar);
        QFETCH(int, maximo);
        QFETCH(QStringList, lista);

        // Present in each case, though it matters just to "some", which needs a device to remove.
        auto pedal = backend->adicionarEntrada(QStringLiteral("Pedal"));
        Cena cena;
        cena.montarControle();
        cena.controle->carregarMapeamentos(json(R"([{"acao": "mixer/a/volume", "nome": "Baixo — Volume",
            "tipo": 176, "canal": 0, "controle": 7, "maximoDb": 0}])"));
        cena.montarDialogo();
        cena.lista->setCurrentRow(0);

        bool perguntou = false;
        // Armed before the click, since the click returns after the question has closed.
        quandoModal<QInputDialog>([&](QInputDialog* pergunta) {
            perguntou = true;
            QCOMPARE(pergunta->parentWidget(), static_cast<QWidget*>(cena.dialogo.get()));
            QCOMPARE(pergunta->windowTitle(), QStringLiteral("Máximo do fader MIDI"));
            QCOMPARE(pergunta->labelText(), QStringLiteral("Volume com o controle MIDI em 100% (dB):"));
            QCOMPARE(pergunta->inputMode(), QInputDialog::DoubleInput);
            QCOMPARE(pergunta->doubleValue(), 0.0);
            QCOMPARE(pergunta->doubleMinimum(), -60.0);
            QCOMPARE(pergunta->doubleMaximum(), 6.0);
            QCOMPARE(pergunta->doubleDecimals(), 1);
            QCOMPARE(pergunta->doubleStep(), 1.0);
            if (durante == QLatin1String("some")) {
                backend->removerEntrada(pedal);
                // True means the scan noticed the removal, and with it the list was rebuilt. The
                // check that follows confirms that the selection is gone, so the answer can't
                // depend on the current row any more.
                QVERIFY(cena.controle->varrerEntradas());
                QVERIFY(!cena.lista->currentItem());
            } else if (durante == QLatin1String("carregar")) {
                cena.controle->carregarMapeamentos(
                    json(R"([{"acao": "play", "nome": "Play", "tipo": 250, "canal": 0, "controle": 0}])"));
            }
            // Set in the two outcomes; without accept, quandoModal rejects the question and the
            // value should be lost.
            pergunta->setDoubleValue(3.5);
            if (aceitar)
                pergunta->accept();
        });
        QTest::mouseClick(cena.maximo, Qt::LeftButton);
        QVERIFY(perguntou);
        const auto mapeamento = cena.controle->mapeamentos().constFind(QStringLiteral("mixer/a/volume"));
        QCOMPARE(mapeamento == cena.controle->mapeamentos().cend() ? -1000 : mapeamento->maximoDb, maximo);
        QCOMPARE(textosDaLista(cena.lista), lista);
    }

    // O exec pelo controle: "configurando" durante, mensagens mapeadas sem efeito,
    // cliques em controles aprendíveis sem armar, e tudo de volta ao fechar.
    void abrirConfiguracao_data()
    {
        // The second case starts with a control waiting to be learned, which opening the dialog
        // has to disarm.
        QTest::addColumn<bool>("aprendizado");
        QTest::newRow("aprendizado desligado") << false;
        QTest::newRow("aprendizado ligado com o tap armado") << true;
    }
    void abrirConfiguracao()
    {
        QFETCH(bool, aprendizado);

        auto pedal = backend->adicionarEntrada(QStringLiteral("Pedal"));
        gravarLista("entradasNotas", {chave("Pedal")});
        gravarLista("entradasCC", {chave("Pedal")});

        QWidget janela;
        auto* layout = new QVBoxLayout(&janela);
        auto* fader = new QSlider(Qt::Vertical, &janela);
        // The fader works in tenths of a decibel, so 60 is the 6 dB maximum mapped below. A new
        // slider is at 0, which lies within the range, so it starts there and any movement is
        // visible.
        fader->setRange(-601, 60);
        fader->setProperty("midiAcao", QStringLiteral("mixer/a/volume"));
        auto* tap = new QPushButton(QStringLiteral("TAP"), &janela);
        tap->setProperty("midiAcao", QStringLiteral("tap"));
        tap->setProperty("midiNome", QStringLiteral("Tap"));
        layout->addWidget(fader);
        layout->addWidget(tap);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));

        Cena cena;
        cena.montarControle();
        ControleMidi& controle = *cena.controle;
        controle.carregarMapeamentos(json(R"([
            {"acao": "mixer/a/volume", "tipo": 176, "canal": 0, "controle": 7, "maximoDb": 6},
            {"acao": "tap", "tipo": 176, "canal": 0, "controle": 20}])"));
        if (aprendizado) {
            controle.definirAprendizado(true);
            // With learning on, this click arms the tap for the next message. It happens before
            // the click spy exists, so it is not in the count below.
            QTest::mouseClick(tap, Qt::LeftButton);
        }
        // Taken after arming, so that a mapping captured later shows as a difference.
        const QJsonArray mapeamentos = controle.mapeamentosJson();
        QSignalSpy recebidas(&controle, &ControleMidi::mensagemRecebida);
        QSignalSpy taps(tap, &QPushButton::clicked);

        bool rodou = false;
        quandoModal<DialogoMidi>([&](DialogoMidi* dialogo) {
            rodou = true;
            QCOMPARE(dialogo->parentWidget(), &janela);
            QCOMPARE(dialogo->objectName(), QStringLiteral("configuracaoCorvandale"));
            QVERIFY(controle.property("configurando").toBool());
            QCOMPARE(dialogo->findChild<QTreeWidget*>()->topLevelItemCount(), 1);
            // Pelo aparelho: o knob do volume e o do tap chegam e nada fazem; um
            // tap ainda armado seria remapeado aqui.
            pedal->enviar({0xB0, 7, 127});
            pedal->enviar({0xB0, 20, 127});
            // Waits until both messages were reported before checking that nothing moved; checking
            // earlier would pass merely because they had not arrived.
            QTRY_COMPARE(recebidas.count(), 2);
            QCOMPARE(fader->value(), 0);
            QCOMPARE(taps.count(), 0);
            // O clique chega ao controle e não arma: o CC seguinte não é capturado.
            clicarPorEvento(tap);
            QCOMPARE(taps.count(), 1);
            // Controller 21 is in no mapping, so if the tap had been armed its mapping would now
            // change from 20 to 21.
            pedal->enviar({0xB0, 21, 127});
            QTRY_COMPARE(recebidas.count(), 3);
            QCOMPARE(controle.mapeamentosJson(), mapeamentos);
            QTest::mouseClick(dialogo->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close),
                              Qt::LeftButton);
            QVERIFY(!dialogo->isVisible());
        });
        // Returns after the dialog closes, so the whole action above has run by the next line.
        controle.abrirConfiguracao(&janela, cena.saidas.get());
        QVERIFY(rodou);
        QVERIFY(!controle.property("configurando").toBool());
        // The dialog must not linger as a hidden child of the window, or each opening would leave
        // another behind.
        QVERIFY(janela.findChildren<DialogoMidi*>().isEmpty());

        // Fechado: no aprendizado nada está armado; fora dele os mapeamentos agem.
        pedal->enviar({0xB0, 22, 127});
        QTRY_COMPARE(recebidas.count(), 4);
        QCOMPARE(controle.mapeamentosJson(), mapeamentos);
        controle.definirAprendizado(false);
        // Full travel, 127, reaches the mapped maximum of 6 dB, which is 60 on this fader. This
        // proves that closing brought the mappings back.
        pedal->enviar({0xB0, 7, 127});
        QTRY_COMPARE(fader->value(), 60);
    }

    // Avisos das saídas no lugar da informação; aparelhos que chegam refazem o
    // diálogo, as saídas depois do evento corrente.
    void acompanhaOsAparelhos()
    {
        Cena cena;
        cena.montar();
        QVERIFY(cena.linhas().isEmpty());
        // Emitted by the test itself, since what matters here is that the dialog shows the text,
        // not what causes the warning.
        emit cena.saidas->aviso(QStringLiteral("Clock MIDI: a saída \"Teclado\" recusou o envio."));
        QCOMPARE(cena.informacao->text(), QStringLiteral("Clock MIDI: a saída \"Teclado\" recusou o envio."));

        backend->adicionarEntrada(QStringLiteral("Teclado"));
        cena.controle->varrerEntradas();
        // Compared without waiting, because an input scan rebuilds the tree before it returns. The
        // output boxes are missing until an output of the same name arrives.
        QCOMPARE(cena.linhas(), QStringList{"Teclado [---  ] Conectado"});
        backend->adicionar(QStringLiteral("Teclado"));
        cena.saidas->atualizarDispositivos();
        QTRY_COMPARE(cena.linhas(), QStringList{"Teclado [-----] Conectado"});
        // A second output with the same name gets "(2)" and its own row without notes and CC
        // boxes, unlike repeated inputs, which share one row.
        backend->adicionar(QStringLiteral("Teclado"));
        cena.saidas->atualizarDispositivos();
        QTRY_COMPARE(cena.linhas(), (QStringList{"Teclado [-----] Conectado", "Teclado (2) [-  --] Conectado"}));
    }

    // Sem lista de saídas dada, o diálogo usa a do processo. Por último: ela fica
    // viva até o fim do processo.
    void saidasDoProcesso()
    {
        // Added before the dialog opens, so that the list the process creates finds it.
        backend->adicionar(QStringLiteral("Módulo"));
        ControleMidi controle;
        QStringList linhas;
        quandoModal<DialogoMidi>([&](DialogoMidi* dialogo) {
            const QTreeWidget* arvore = dialogo->findChild<QTreeWidget*>();
            // Read while the dialog is open, because it is gone once abrirConfiguracao returns.
            // quandoModal then closes it, as the action doesn't.
            for (int i = 0; i < arvore->topLevelItemCount(); ++i)
                linhas << resumo(arvore->topLevelItem(i));
        });
        controle.abrirConfiguracao(nullptr);
        QCOMPARE(linhas, QStringList{QStringLiteral("Módulo [-  --] Conectado")});
    }
};

QTEST_MAIN(TstDialogoMidi)
#include "tst_dialogo_midi.moc"
