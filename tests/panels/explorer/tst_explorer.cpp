// Painel do explorer: lista de pastas-base (forma, repetidos, caixa, seleção),
// configurações, estados vazios, "+" e "−", e a ativação por clique duplo.

#include "FixturesExplorer.h"

#include "panels/explorer/CaminhosExplorer.h"
#include "panels/explorer/Explorer.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

// Builds a new QSettings on each call. Instances with the same organisation and application share
// their data within a process, so a test sees what Explorer has just stored without calling
// sync().
QSettings configuracao()
{
    // The object has to be returned as an unnamed temporary: QSettings is a QObject and can be
    // neither copied nor moved, so a named local would not compile.
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

// Both texts are compared character by character with the status label, so a change of wording in
// the panel has to be repeated here.
const QString textoIndisponivel =
    QStringLiteral("Pasta-base indisponível. Localize-a ao abrir o projeto ou adicione outra pasta.");
const QString textoVazio = QStringLiteral("Use + para adicionar as pastas dos seus arquivos.");

} // namespace

// Each case builds its own Explorer, drives it through definirPastasBase, the combo or the
// buttons, and then checks three views that must agree: the getters, the widgets gathered by
// paineis() and the stored settings. The folders on disk are made once and shared by the cases,
// while the settings are emptied before every case, so no case depends on the one before it.
class TstExplorer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void dentroDaPasta_data();
    void dentroDaPasta();
    void normalizacaoEDeduplicacao_data();
    void normalizacaoEDeduplicacao();
    void textosDoCombo();
    void pastaAusenteMostraIndisponivel();
    void restauraDasConfiguracoes();
    void estadoVazio();
    void removerSelecionaAPrimeira();
    void adicionarPasta();
    void ativacaoDepoisDoCliqueDuplo_data();
    void ativacaoDepoisDoCliqueDuplo();

private:
    // Lives as long as the test object and deletes its folder on destruction. The rows hold "@"
    // because the real path is known only at run time.
    QTemporaryDir raiz;
    // "@" nos dados vira a pasta temporária.
    QString caminho(const QString& modelo) const { return QString(modelo).replace(QLatin1Char('@'), raiz.path()); }
    // Applies caminho() to each entry and keeps order and count, so blank and repeated entries
    // still reach the code under test.
    QStringList caminhos(const QStringList& modelos) const
    {
        QStringList lista;
        for (const QString& m : modelos)
            lista.append(caminho(m));
        return lista;
    }
};

void TstExplorer::initTestCase()
{
    QVERIFY(raiz.isValid());
    // "Audio" and "audio" differ only in case, so the rows about case need a file system that
    // keeps them apart. "rel/Pasta" is the target of the relative row.
    for (const char* pasta : {"Audio", "audio", "A", "B", "C", "rel/Pasta"})
        QVERIFY(criarPasta(raiz.filePath(QString::fromLatin1(pasta))));
    QVERIFY(criarArquivo(raiz.filePath(QStringLiteral("arquivo.wav"))));
    // Relativos partem da pasta corrente do processo.
    QVERIFY(QDir::setCurrent(raiz.path()));
}

void TstExplorer::init()
{
    // Removing the group name deletes every key below it. Qt Test calls init() before each data
    // row too, so an Explorer built in a case starts with no stored folders.
    configuracao().remove(QStringLiteral("Browser"));
}

void TstExplorer::dentroDaPasta_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<bool>("dentro");
    QTest::newRow("a própria pasta") << "/m/Show" << "/m/Show" << true;
    QTest::newRow("filha") << "/m" << "/m/Show" << true;
    QTest::newRow("neta") << "/m" << "/m/Show/a.wav" << true;
    // "/m/Shows" does begin with the text "/m/Show", but the next character is "s" and not a
    // separator, so a plain prefix comparison would wrongly accept it.
    QTest::newRow("prefixo do nome não basta") << "/m/Show" << "/m/Shows" << false;
    QTest::newRow("mãe") << "/m/Show" << "/m" << false;
    QTest::newRow("irmã") << "/m/Show" << "/m/Ensaio" << false;
    // No Linux a caixa separa pastas.
    QTest::newRow("outra caixa") << "/m/Show" << "/m/show/a.wav" << false;
    // The root already ends in a separator. Appending another before comparing would search for
    // "//", which "/m" does not begin with.
    QTest::newRow("raiz") << "/" << "/m" << true;
}

void TstExplorer::dentroDaPasta()
{
    QFETCH(QString, base);
    // This local variable hides the member function caminho() for the rest of the body; the rows
    // here use literal paths and need no "@" replacement.
    QFETCH(QString, caminho);
    QFETCH(bool, dentro);
    // The leading "::" is required: inside the class the plain name finds this test slot, not the
    // free function being tested.
    QCOMPARE(::dentroDaPasta(base, caminho), dentro);
}

void TstExplorer::normalizacaoEDeduplicacao_data()
{
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<QString>("selecionada");
    QTest::addColumn<QStringList>("esperadas");
    QTest::addColumn<int>("indice");
    // A trailing slash, a "." segment, a doubled slash and a ".." segment all reduce to the same
    // path, so five entries become one.
    QTest::newRow("formas de uma pasta") << QStringList{"@/Audio", "@/Audio/", "@/Audio/./", "@//Audio", "@/B/../Audio"}
                                         << "" << QStringList{"@/Audio"} << 0;
    // The selection is normalised before it is looked up: "@/audio/" loses its slash and matches
    // the second entry, index 1.
    QTest::newRow("caixa diferente, duas pastas")
        << QStringList{"@/Audio", "@/audio"} << "@/audio/" << QStringList{"@/Audio", "@/audio"} << 1;
    // "@/AUDIO" equals neither entry when case counts, so the selection falls back to index 0
    // instead of picking "@/Audio".
    QTest::newRow("selecionada em outra caixa não casa")
        << QStringList{"@/A", "@/Audio"} << "@/AUDIO" << QStringList{"@/A", "@/Audio"} << 0;
    QTest::newRow("vazias e só espaços caem") << QStringList{"", "   ", "@/B", "\t"} << "" << QStringList{"@/B"} << 0;
    // Neither relative path contains "@", so both reach Explorer unchanged. They become
    // "@/rel/Pasta" only because initTestCase made the temporary folder the current one.
    QTest::newRow("relativa parte da pasta corrente")
        << QStringList{"@/A", "rel/Pasta"} << "rel/./Pasta" << QStringList{"@/A", "@/rel/Pasta"} << 1;
    QTest::newRow("selecionada com barras a mais")
        << QStringList{"@/A", "@/B", "@/C"} << "@/C//" << QStringList{"@/A", "@/B", "@/C"} << 2;
    QTest::newRow("selecionada fora da lista") << QStringList{"@/A", "@/B"} << "@/C" << QStringList{"@/A", "@/B"} << 0;
    // With every entry dropped there is nothing to fall back on, so the index is -1 even though a
    // valid folder was requested.
    QTest::newRow("lista vazia") << QStringList{"", " "} << "@/A" << QStringList{} << -1;
}

void TstExplorer::normalizacaoEDeduplicacao()
{
    QFETCH(QStringList, entradas);
    QFETCH(QString, selecionada);
    QFETCH(QStringList, esperadas);
    QFETCH(int, indice);
    Explorer explorer;
    // Passes the raw spellings in; the expected list below is already in normal form, so any
    // difference left by the normalisation shows up.
    explorer.definirPastasBase(caminhos(entradas), caminho(selecionada));

    const QStringList pastas = caminhos(esperadas);
    QCOMPARE(explorer.pastasBase(), pastas);
    const Paineis p = paineis(explorer);
    QCOMPARE(p.combo->count(), pastas.size());
    QCOMPARE(p.combo->currentIndex(), indice);
    // For the empty list the index is -1, which at() does not accept; the selected folder is then
    // expected to be an empty string.
    const QString escolhida = indice >= 0 ? pastas.at(indice) : QString();
    QCOMPARE(explorer.pastaBaseSelecionada(), escolhida);
    for (int i = 0; i < pastas.size(); ++i)
        QCOMPARE(p.combo->itemData(i, Qt::UserRole).toString(), pastas.at(i));
    // As duas configurações saem na forma normalizada, já na chamada.
    const QSettings c = configuracao();
    QCOMPARE(c.value(QStringLiteral("Browser/pastasBase")).toStringList(), pastas);
    QCOMPARE(c.value(QStringLiteral("Browser/pastaSelecionada")).toString(), escolhida);
}

// Uses one entry of each kind: an existing folder, a path that initTestCase never creates, a plain
// file and the file system root.
void TstExplorer::textosDoCombo()
{
    Explorer explorer;
    explorer.definirPastasBase({caminho("@/Audio"), caminho("@/Falta"), caminho("@/arquivo.wav"), QStringLiteral("/")},
                               QString());
    const Paineis p = paineis(explorer);
    QCOMPARE(p.combo->count(), 4);
    QCOMPARE(p.combo->itemText(0), QStringLiteral("Audio"));
    QCOMPARE(p.combo->itemText(1), QStringLiteral("Falta (ausente)"));
    // Um arquivo no lugar da pasta também está ausente como pasta.
    QCOMPARE(p.combo->itemText(2), QStringLiteral("arquivo.wav (ausente)"));
    // A raiz não tem nome: aparece o caminho inteiro.
    QCOMPARE(p.combo->itemText(3), QStringLiteral("/"));
    QCOMPARE(p.combo->itemData(1, Qt::ToolTipRole).toString(), QDir::toNativeSeparators(caminho("@/Falta")));
    QVERIFY(p.combo->itemIcon(0).isNull());
    // No selection was requested, so the first entry is current and the tooltip of the combo
    // itself shows that entry's full path.
    QCOMPARE(p.combo->toolTip(), QDir::toNativeSeparators(caminho("@/Audio")));
}

void TstExplorer::pastaAusenteMostraIndisponivel()
{
    Explorer explorer;
    // isVisible() is true only when the ancestors are visible too, so the panel must be on screen
    // before the tree and the status label can be told apart.
    explorer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    explorer.definirPastasBase({caminho("@/Audio"), caminho("@/Falta")}, QString());
    const Paineis p = paineis(explorer);
    QVERIFY(p.arvore->isVisible());
    QVERIFY(!p.status->isVisible());

    // Escolher a entrada ausente no combo, como o usuário faria.
    p.combo->setCurrentIndex(1);
    QVERIFY(!p.arvore->isVisible());
    QVERIFY(p.status->isVisible());
    QCOMPARE(p.status->text(), textoIndisponivel);
    // A missing folder is still a selected entry, so removing it and typing in the search field
    // stay possible; only an empty list disables them.
    QVERIFY(p.remover->isEnabled());
    QVERIFY(p.busca->isEnabled());
    // Changing the combo alone stores the new selection; no further call to definirPastasBase is
    // involved.
    QCOMPARE(configuracao().value(QStringLiteral("Browser/pastaSelecionada")).toString(), caminho("@/Falta"));
    // A ausente continua na lista e na configuração.
    QCOMPARE(configuracao().value(QStringLiteral("Browser/pastasBase")).toStringList().size(), 2);

    p.combo->setCurrentIndex(0);
    QVERIFY(p.arvore->isVisible());
    QVERIFY(!p.status->isVisible());
    // The cast gives null if the view's model is not itself a QFileSystemModel, for example with a
    // proxy in between, so it is checked before use.
    auto* modelo = qobject_cast<QFileSystemModel*>(p.arvore->model());
    QVERIFY(modelo);
    QCOMPARE(modelo->filePath(p.arvore->rootIndex()), caminho("@/Audio"));
}

void TstExplorer::restauraDasConfiguracoes()
{
    {
        QSettings c = configuracao();
        // Four stored entries reduce to two: "@/A/" and "@/A" are one folder, "@/B/./" becomes
        // "@/B" and the empty string is dropped.
        c.setValue(QStringLiteral("Browser/pastasBase"),
                   QStringList{caminho("@/A/"), caminho("@/B/./"), caminho("@/A"), QString()});
        c.setValue(QStringLiteral("Browser/pastaSelecionada"), caminho("@//B"));
    }
    Explorer explorer;
    QCOMPARE(explorer.pastasBase(), caminhos({"@/A", "@/B"}));
    QCOMPARE(explorer.pastaBaseSelecionada(), caminho("@/B"));
    const QSettings c = configuracao();
    // Nothing but the constructor has run, so finding the clean list here shows that restoring
    // also rewrites the stored values.
    QCOMPARE(c.value(QStringLiteral("Browser/pastasBase")).toStringList(), caminhos({"@/A", "@/B"}));
    QCOMPARE(c.value(QStringLiteral("Browser/pastaSelecionada")).toString(), caminho("@/B"));
}

void TstExplorer::estadoVazio()
{
    Explorer explorer;
    explorer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    const Paineis p = paineis(explorer);
    QCOMPARE(p.combo->currentIndex(), -1);
    QCOMPARE(p.combo->placeholderText(), QStringLiteral("Adicione uma pasta-base"));
    QVERIFY(!p.remover->isEnabled());
    QVERIFY(!p.busca->isEnabled());
    QVERIFY(p.status->isVisible());
    QVERIFY(!p.arvore->isVisible());
    QCOMPARE(p.status->text(), textoVazio);
    // init() removed the whole group, so the key can exist only because Explorer wrote it. The
    // next check alone could not show this, as a missing key also reads as empty.
    QVERIFY(configuracao().contains(QStringLiteral("Browser/pastaSelecionada")));
    QCOMPARE(configuracao().value(QStringLiteral("Browser/pastaSelecionada")).toString(), QString());

    // Com texto no campo, esvaziar a lista limpa o campo e volta ao estado vazio.
    explorer.definirPastasBase({caminho("@/A")}, QString());
    QVERIFY(p.busca->isEnabled());
    // The typed text gives the following call something to clear; without it the check for an
    // empty field would pass trivially.
    QTest::keyClicks(p.busca, QStringLiteral("ab"));
    explorer.definirPastasBase({}, QString());
    QCOMPARE(p.busca->text(), QString());
    QVERIFY(!p.busca->isEnabled());
    QCOMPARE(p.status->text(), textoVazio);
    QVERIFY(!explorer.findChild<QToolButton*>(QStringLiteral("explorerLimparBusca"))->isEnabled());
}

void TstExplorer::removerSelecionaAPrimeira()
{
    Explorer explorer;
    explorer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    explorer.definirPastasBase(caminhos({"@/A", "@/B", "@/C"}), caminho("@/C"));
    const Paineis p = paineis(explorer);
    QCOMPARE(p.combo->currentIndex(), 2);

    // Qualquer posição: a primeira que sobra fica selecionada.
    QTest::mouseClick(p.remover, Qt::LeftButton);
    // With C removed from A, B, C the selection goes to A, not to the neighbour B, which tells
    // "first" apart from "previous".
    QCOMPARE(explorer.pastasBase(), caminhos({"@/A", "@/B"}));
    QCOMPARE(explorer.pastaBaseSelecionada(), caminho("@/A"));
    p.combo->setCurrentIndex(1);
    QTest::mouseClick(p.remover, Qt::LeftButton);
    QCOMPARE(explorer.pastasBase(), caminhos({"@/A"}));
    QCOMPARE(explorer.pastaBaseSelecionada(), caminho("@/A"));
    // Os arquivos no disco ficam.
    QVERIFY(QFileInfo(caminho("@/B")).isDir());

    QTest::mouseClick(p.remover, Qt::LeftButton);
    QVERIFY(explorer.pastasBase().isEmpty());
    QVERIFY(!p.remover->isEnabled());
    QCOMPARE(p.status->text(), textoVazio);
    // A missing key and a stored empty list both read as empty here, so the check accepts either.
    QVERIFY(configuracao().value(QStringLiteral("Browser/pastasBase")).toStringList().isEmpty());
}

void TstExplorer::adicionarPasta()
{
    Explorer explorer;
    explorer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    explorer.definirPastasBase(caminhos({"@/A", "@/B"}), QString());
    // The callback captures this string by reference, so assigning it before a click decides what
    // the dialog "returns". Left empty, it stands for a cancelled dialog.
    QString resposta;
    QStringList pedidos;
    explorer.definirEscolhaPasta([&](QWidget* pai, const QString& titulo, const QString& inicio) {
        pedidos << titulo << inicio;
        // The answer is given only when the panel passes itself as parent. Any other parent looks
        // like a cancel, and the later checks on the list then fail.
        return pai == &explorer ? resposta : QString();
    });
    auto* botao = explorer.findChild<QToolButton*>(QStringLiteral("explorerAdicionarPasta"));

    // Cancelar não muda nada.
    QTest::mouseClick(botao, Qt::LeftButton);
    // Each click adds two items, title and start folder, and the start folder is the current
    // selection. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    QCOMPARE(pedidos, (QStringList{"Adicionar pasta-base", caminho("@/A")}));
    QCOMPARE(explorer.pastasBase(), caminhos({"@/A", "@/B"}));
    QCOMPARE(explorer.pastaBaseSelecionada(), caminho("@/A"));

    // Uma pasta já listada, em outra forma, só é selecionada.
    resposta = caminho("@/B/");
    QTest::mouseClick(botao, Qt::LeftButton);
    QCOMPARE(explorer.pastasBase(), caminhos({"@/A", "@/B"}));
    QCOMPARE(explorer.pastaBaseSelecionada(), caminho("@/B"));

    // Uma nova entra no fim e fica selecionada.
    resposta = caminho("@/C");
    QTest::mouseClick(botao, Qt::LeftButton);
    // The dialog now starts in B, the folder selected by the previous click, so the start folder
    // follows the selection.
    QCOMPARE(pedidos.last(), caminho("@/B"));
    QCOMPARE(explorer.pastasBase(), caminhos({"@/A", "@/B", "@/C"}));
    QCOMPARE(explorer.pastaBaseSelecionada(), caminho("@/C"));
    QCOMPARE(configuracao().value(QStringLiteral("Browser/pastaSelecionada")).toString(), caminho("@/C"));
}

void TstExplorer::ativacaoDepoisDoCliqueDuplo_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("pasta");
    // The mixed-case extensions check that the file filter and the activation ignore case.
    QTest::newRow("take.WAV") << "take.WAV" << false;
    QTest::newRow("score.Pdf") << "score.Pdf" << false;
    QTest::newRow("clip.MKV") << "clip.MKV" << false;
    QTest::newRow("pasta") << "Stems" << true;
}

void TstExplorer::ativacaoDepoisDoCliqueDuplo()
{
    QFETCH(QString, nome);
    QFETCH(bool, pasta);
    QTemporaryDir base;
    // "Stems" comes into being as the parent of kick.wav, and cover.png is there to be filtered
    // out.
    for (const char* arquivo : {"take.WAV", "score.Pdf", "clip.MKV", "cover.png", "Stems/kick.wav"})
        QVERIFY(criarArquivo(base.filePath(QString::fromLatin1(arquivo))));

    Explorer explorer;
    explorer.resize(330, 500);
    explorer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&explorer));
    explorer.definirPastasBase({base.path()}, QString());
    const Paineis p = paineis(explorer);
    auto* modelo = qobject_cast<QFileSystemModel*>(p.arvore->model());
    // O modelo lista em segundo plano; cover.png nunca aparece.
    QTRY_COMPARE(modelo->rowCount(p.arvore->rootIndex()), 4);
    // Looking the item up by path avoids relying on the sort order, but it must wait until the
    // model has listed the folder.
    const QModelIndex indice = modelo->index(base.filePath(nome));
    QVERIFY(indice.isValid());

    QSignalSpy arquivos(&explorer, &Explorer::audioFileActivated);
    QSignalSpy pastas(&explorer, &Explorer::audioFolderActivated);
    // The row has to be inside the viewport, because the double click is aimed at its position on
    // screen.
    p.arvore->scrollTo(indice);
    cliqueDuplo(p.arvore, indice);
    // Nada durante o tratamento do clique duplo; o sinal chega na volta seguinte do laço.
    QCOMPARE(arquivos.count() + pastas.count(), 0);
    // Choosing the spy by row type while both keep recording also catches a signal of the wrong
    // kind through the summed counts.
    QSignalSpy& esperado = pasta ? pastas : arquivos;
    QTRY_COMPARE(esperado.count(), 1);
    QCOMPARE(esperado.first().first().toString(), base.filePath(nome));
    // Leaves time for a second, repeated emission to arrive, so the total of 1 means exactly one
    // activation.
    QTest::qWait(20);
    QCOMPARE(arquivos.count() + pastas.count(), 1);
}

QTEST_MAIN(TstExplorer)
#include "tst_explorer.moc"
