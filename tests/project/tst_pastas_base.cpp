// Pastas-base de um projeto aberto, sobre pastas temporárias e o explorer de
// verdade: forma relativa ao projeto, pastas perguntadas, clipes reescritos pela
// pasta guardada mais longa e a lista e a seleção entregues ao explorer.
#include "RaizTemporaria.h"

#include "panels/explorer/Explorer.h"
#include "panels/model/PapeisClipe.h"
#include "project/CarregamentoProjeto.h"
#include "project/PastasBaseProjeto.h"
#include "project/TabelaProjeto.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

// Runs the resolution of a project's base folders with a real explorer, a one-row grid of clips
// and a new temporary root per case. Two tables first pin the path helpers, since a relative form
// counts only if it doesn't climb out of the project folder. resolucao() then takes the stored
// folders through lookup, question and clip rewriting, with callbacks that answer for the user.
// The last two tests cover the same path with the real dialogs and from the opening of a whole
// project file.
class TstPastasBase : public QObject {
    Q_OBJECT

private slots:
    void relativoSeguro_data();
    void relativoSeguro();
    void relativoEntre_data();
    void relativoEntre();
    void resolucao_data();
    void resolucao();
    void caixasDeVerdade();
    void aberturaDoProjeto();

private:
    // Renewed for each row or test that uses the disk, so folders left by one case can't satisfy
    // the next.
    std::unique_ptr<RaizTemporaria> raiz;
};

void TstPastasBase::relativoSeguro_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<bool>("seguro");
    QTest::newRow("pasta ao lado") << "Audio" << true;
    QTest::newRow("a própria pasta") << "." << true;
    QTest::newRow("aninhada") << "Show/Audio" << true;
    QTest::newRow("nome que começa com pontos") << "..Audio" << true;
    QTest::newRow("subir") << ".." << false;
    QTest::newRow("subir e descer") << "../Audio" << false;
    QTest::newRow("absoluto") << "/media/show" << false;
    QTest::newRow("unidade do Windows") << "D:/Show" << false;
    QTest::newRow("rede do Windows") << "\\\\estudio\\stems" << false;
    // Só o começo é olhado: quem chama limpa antes.
    QTest::newRow("subida no meio não é vista") << "a/../../x" << true;
}

void TstPastasBase::relativoSeguro()
{
    QFETCH(QString, caminho);
    QFETCH(bool, seguro);
    QCOMPARE(caminhoRelativoSeguro(caminho), seguro);
}

// relativo is the text expected from caminhoRelativoEntre(), and dentro says whether that text
// then passes caminhoRelativoSeguro(). Together they decide if a path lies under the base.
void TstPastasBase::relativoEntre_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QString>("relativo");
    QTest::addColumn<bool>("dentro");
    QTest::newRow("arquivo na pasta") << "/a/b" << "/a/b/c.wav" << "c.wav" << true;
    QTest::newRow("a própria pasta") << "/a/b" << "/a/b" << "." << true;
    QTest::newRow("pasta irmã") << "/a/b" << "/a/c/x.wav" << "../c/x.wav" << false;
    // /a/bc starts with the characters of /a/b but is another folder. The comparison goes
    // component by component: one step up from b, then down into bc.
    QTest::newRow("prefixo de nome não é pasta") << "/a/b" << "/a/bc/x.wav" << "../bc/x.wav" << false;
    QTest::newRow("caixa diferente é outra pasta") << "/a/B" << "/a/b/x.wav" << "../b/x.wav" << false;
    QTest::newRow("unidade do Windows") << "D:/Show" << "D:/Show/Audio/x.wav" << "Audio/x.wav" << true;
    QTest::newRow("barras invertidas") << "D:\\Show" << "D:\\Show\\x.wav" << "x.wav" << true;
    // The drive is treated as an ordinary component: C:/Show has two, so two steps up precede the
    // full D: path. The result isn't meant to be opened, but its leading .. marks it as outside.
    QTest::newRow("outra unidade") << "C:/Show" << "D:/Show/x.wav" << "../../D:/Show/x.wav" << false;
    // When just one side starts at the root there is no common base, so the path comes back
    // unchanged and is refused for being absolute.
    QTest::newRow("raiz contra unidade") << "/" << "D:/x.wav" << "D:/x.wav" << false;
    QTest::newRow("unidade contra raiz") << "D:/a" << "/a/x.wav" << "/a/x.wav" << false;
    // Cleaning comes first: /a/./b/ becomes /a/b and /a/b/../b//c.wav becomes /a/b/c.wav, which
    // leaves c.wav.
    QTest::newRow("sujeira limpa") << "/a/./b/" << "/a/b/../b//c.wav" << "c.wav" << true;
}

void TstPastasBase::relativoEntre()
{
    QFETCH(QString, base);
    QFETCH(QString, caminho);
    QFETCH(QString, relativo);
    QFETCH(bool, dentro);
    QCOMPARE(caminhoRelativoEntre(base, caminho), relativo);
    QCOMPARE(caminhoRelativoSeguro(relativo), dentro);
}

// "@" vira a pasta temporária do caso. Respostas, uma por pergunta: "" é "Manter
// ausente", "!" é "Localizar pasta..." com o diálogo cancelado, outra coisa é a
// pasta escolhida.
void TstPastasBase::resolucao_data()
{
    QTest::addColumn<QStringList>("existentes");
    QTest::addColumn<QStringList>("iniciais");
    QTest::addColumn<QString>("selecaoInicial");
    QTest::addColumn<QString>("explorer");
    QTest::addColumn<QStringList>("respostas");
    QTest::addColumn<QStringList>("clipes");
    QTest::addColumn<QStringList>("clipesDepois");
    QTest::addColumn<QStringList>("perguntas");
    QTest::addColumn<QStringList>("pastas");
    QTest::addColumn<QString>("selecao");

    const QStringList nada;
    QTest::newRow("sem explorer")
        << QStringList{"Ini"} << QStringList{"@/Ini"} << "@/Ini" << "{}" << nada << QStringList{"@/Ini/a.wav"}
        << QStringList{"@/Ini/a.wav"} << nada << QStringList{"@/Ini"} << "@/Ini";
    QTest::newRow("pastasBase vazia")
        << QStringList{"Ini"} << QStringList{"@/Ini"} << "@/Ini" << R"({"pastasBase":[],"selecionada":"@/X"})"
        << nada << QStringList{"@/Ini/a.wav"} << QStringList{"@/Ini/a.wav"} << nada << QStringList{"@/Ini"} << "@/Ini";
    // The project file lives in @/Copia, so Audio resolves to @/Copia/Audio, which exists, and no
    // question is asked. Clips under D:/Show/Audio move there with their subfolders, while
    // D:/Show/fora.wav lies outside the stored folder and stays.
    QTest::newRow("forma relativa vence o caminho de outro computador")
        << QStringList{"Copia/Audio"} << nada << ""
        << R"({"pastasBase":[{"caminho":"D:\\Show\\Audio","relativoAoProjeto":"Audio"}],"selecionada":"D:/Show/Audio"})"
        << nada << QStringList{"D:/Show/Audio/baixo.wav", "D:/Show/Audio/Sub/guia.wav", "D:/Show/fora.wav"}
        << QStringList{"@/Copia/Audio/baixo.wav", "@/Copia/Audio/Sub/guia.wav", "D:/Show/fora.wav"} << nada
        << QStringList{"@/Copia/Audio"} << "@/Copia/Audio";
    // Audio exists beside Copia, so following ../Audio would find it. Both spellings, with slash
    // and with backslash, have to be ignored, and the folders are asked for instead.
    QTest::newRow("relativo que sobe é ignorado")
        << QStringList{"Audio", "Copia"} << nada << ""
        << R"({"pastasBase":[{"caminho":"@/Sumiu","relativoAoProjeto":"../Audio"},
                             {"caminho":"@/Sumiu2","relativoAoProjeto":"..\\Audio"}]})"
        << QStringList{"", ""} << QStringList{"@/Sumiu/x.wav"} << QStringList{"@/Sumiu/x.wav"}
        << QStringList{"@/Sumiu", "@/Sumiu2"} << QStringList{"@/Sumiu", "@/Sumiu2"} << "@/Sumiu";
    // Each clip follows the longest stored folder that contains it, even when a shorter one comes
    // first: C:/Show/Audio/x.wav goes to OutroAudio, not to NovoShow/Audio. C:/Showroom just
    // shares a prefix and is left alone.
    QTest::newRow("pasta aninhada antes da que a contém")
        << QStringList{"NovoShow", "OutroAudio"} << nada << ""
        << R"({"pastasBase":["C:/Show","C:/Show/Audio"]})" << QStringList{"@/NovoShow", "@/OutroAudio"}
        << QStringList{"C:/Show/Audio/x.wav", "C:/Show/y.wav", "C:/Showroom/z.wav"}
        << QStringList{"@/OutroAudio/x.wav", "@/NovoShow/y.wav", "C:/Showroom/z.wav"}
        << QStringList{"C:/Show", "C:/Show/Audio"} << QStringList{"@/NovoShow", "@/OutroAudio"} << "@/NovoShow";
    QTest::newRow("manter ausente em todas")
        << nada << QStringList{} << "" << R"({"pastasBase":["@/A",{"caminho":"@/B","relativoAoProjeto":"B"}]})"
        << QStringList{"", ""} << QStringList{"@/A/a.wav", "@/B/b.wav"} << QStringList{"@/A/a.wav", "@/B/b.wav"}
        << QStringList{"@/A", "@/B"} << QStringList{"@/A", "@/B"} << "@/A";
    QTest::newRow("seleção do explorer fica")
        << QStringList{"Ini", "P"} << QStringList{"@/Ini"} << "@/Ini" << R"({"pastasBase":["@/P"],"selecionada":"@/P"})"
        << nada << nada << nada << nada << QStringList{"@/Ini", "@/P"} << "@/Ini";
    QTest::newRow("seleção do projeto sem seleção no explorer")
        << QStringList{"P", "Q"} << nada << "" << R"({"pastasBase":["@/P","@/Q/"],"selecionada":"@/Q"})" << nada
        << nada << nada << nada << QStringList{"@/P", "@/Q"} << "@/Q";
    QTest::newRow("seleção segue a pasta localizada")
        << QStringList{"Nova"} << nada << "" << R"({"pastasBase":["@/Velha"],"selecionada":"@/Velha"})"
        << QStringList{"@/Nova"} << QStringList{"@/Velha/v.wav"} << QStringList{"@/Nova/v.wav"}
        << QStringList{"@/Velha"} << QStringList{"@/Nova"} << "@/Nova";
    QTest::newRow("seleção compara a caixa")
        << QStringList{"P"} << nada << "" << R"({"pastasBase":["@/Velha"],"selecionada":"@/velha"})"
        << QStringList{"@/P"} << nada << nada << QStringList{"@/Velha"} << QStringList{"@/P"} << "@/P";
    QTest::newRow("só a caixa muda e os clipes mudam")
        << QStringList{"media/show"} << nada << "" << R"({"pastasBase":["@/media/Show"]})"
        << QStringList{"@/media/show"} << QStringList{"@/media/Show/x.wav"} << QStringList{"@/media/show/x.wav"}
        << QStringList{"@/media/Show"} << QStringList{"@/media/show"} << "@/media/show";
    // An absolute plain text carries no relative form, and none is made up from its last part:
    // @/Copia/Sumiu exists but is not taken. In the next row the text is itself relative, so the
    // same folder is found.
    QTest::newRow("texto simples absoluto não tem forma relativa")
        << QStringList{"Copia/Sumiu"} << nada << "" << R"({"pastasBase":["@/Sumiu"]})" << QStringList{""}
        << nada << nada << QStringList{"@/Sumiu"} << QStringList{"@/Sumiu"} << "@/Sumiu";
    QTest::newRow("texto simples relativo é da pasta do projeto")
        << QStringList{"Copia/Sumiu"} << nada << "" << R"({"pastasBase":["Sumiu"]})" << nada << nada << nada
        << nada << QStringList{"@/Copia/Sumiu"} << "@/Copia/Sumiu";
    QTest::newRow("a mesma pasta duas vezes pergunta duas vezes")
        << nada << nada << "" << R"({"pastasBase":["@/X","@/X"]})" << QStringList{"", ""} << nada << nada
        << QStringList{"@/X", "@/X"} << QStringList{"@/X"} << "@/X";
    QTest::newRow("diálogo cancelado mantém ausente")
        << nada << nada << "" << R"({"pastasBase":["@/X"]})" << QStringList{"!"} << QStringList{"@/X/a.wav"}
        << QStringList{"@/X/a.wav"} << QStringList{"@/X"} << QStringList{"@/X"} << "@/X";
    // Wrong types, blank text, null and an object without caminho raise no question and add no
    // folder.
    QTest::newRow("entradas inválidas são puladas")
        << QStringList{"Ini"} << QStringList{"@/Ini"} << "@/Ini"
        << R"({"pastasBase":[42,{"caminho":5},"   ",{"relativoAoProjeto":"Ini"},null]})" << nada << nada << nada
        << nada << QStringList{"@/Ini"} << "@/Ini";
}

// Builds the explorer and the clips from the row, runs the resolution with scripted answers, then
// compares questions, clips and the explorer's list. Paths pass through em() on both sides, so
// rows stay independent of the temporary root.
void TstPastasBase::resolucao()
{
    QFETCH(QStringList, existentes);
    QFETCH(QStringList, iniciais);
    QFETCH(QString, selecaoInicial);
    QFETCH(QString, explorer);
    QFETCH(QStringList, respostas);
    QFETCH(QStringList, clipes);
    QFETCH(QStringList, clipesDepois);
    QFETCH(QStringList, perguntas);
    QFETCH(QStringList, pastas);
    QFETCH(QString, selecao);

    raiz = std::make_unique<RaizTemporaria>();
    QVERIFY(raiz->valida());
    QVERIFY(QDir().mkpath(raiz->em("@/Copia")));
    for (const QString& pasta : std::as_const(existentes))
        QVERIFY(QDir(raiz->path()).mkpath(pasta));

    Explorer painel;
    painel.definirPastasBase(raiz->em(iniciais), raiz->em(selecaoInicial));
    QTableWidget grid(1, int(clipes.size()));
    grid.setObjectName(TabelaProjeto::nomeTracks);
    for (int c = 0; c < clipes.size(); ++c) {
        // A text that no clip path in the rows would produce, so a cell that was rewritten can be
        // told from one left alone.
        auto* item = new QTableWidgetItem(QStringLiteral("texto antigo"));
        item->setData(PapeisClipe::Caminho, raiz->em(clipes.at(c)));
        item->setData(PapeisClipe::VolumeClipe, -35);
        grid.setItem(0, c, item);
    }

    QStringList perguntado;
    PerguntasPastaBase perguntasTeste;
    perguntasTeste.localizar = [&](QWidget* pai, const QString& pastaNativa) {
        // QCOMPARE leaves its function with a plain return on failure, which wouldn't fit a lambda
        // that returns bool. The inner lambda takes that return, so the failure is recorded and
        // the callback goes on.
        [&] { QCOMPARE(pai, painel.window()); }();
        perguntado.append(pastaNativa);
        // The question is appended first, so the size minus one is its index. escolherPasta uses
        // the same index and so reads the answer to the question just asked.
        const qsizetype i = perguntado.size() - 1;
        // A question beyond the scripted answers is declined instead of reading past the end. The
        // comparison of perguntado then shows the extra one.
        return i < respostas.size() && !respostas.at(i).isEmpty();
    };
    perguntasTeste.escolherPasta = [&](QWidget*, const QString& inicio) {
        [&] { QCOMPARE(inicio, raiz->em("@/Copia")); }();
        const QString resposta = respostas.value(perguntado.size() - 1);
        return resposta == QLatin1String("!") ? QString() : raiz->em(resposta);
    };

    const QJsonObject objeto = QJsonDocument::fromJson(raiz->em(explorer).toUtf8()).object();
    // fromJson() gives an empty object on a syntax error, and such a row would pass as one without
    // explorer. Just the literal {} may be empty.
    QVERIFY(explorer == QLatin1String("{}") || !objeto.isEmpty());
    // show.cvdl isn't written in this test: the call gets its path to know the project folder.
    resolverPastasBase(&painel, &grid, objeto, raiz->em("@/Copia/show.cvdl"), perguntasTeste);

    QCOMPARE(perguntado, raiz->em(perguntas));
    for (int c = 0; c < clipes.size(); ++c) {
        const QTableWidgetItem* item = grid.item(0, c);
        const QString depois = raiz->em(clipesDepois.at(c));
        QCOMPARE(PapeisClipe::lerCaminho(item), depois);
        // Text and tooltip are refreshed just for clips whose path changed. In the first row
        // nothing moves, so the old text stays and the tooltip is empty.
        const bool mudou = depois != raiz->em(clipes.at(c));
        QCOMPARE(item->text(), mudou ? QFileInfo(depois).fileName() : QStringLiteral("texto antigo"));
        QCOMPARE(item->toolTip(), mudou ? QDir::toNativeSeparators(depois) : QString());
        QCOMPARE(PapeisClipe::lerVolumeClipe(item), -35);
    }
    QCOMPARE(painel.pastasBase(), raiz->em(pastas));
    QCOMPARE(painel.pastaBaseSelecionada(), raiz->em(selecao));
    // As pastas que não existem aparecem marcadas no explorer.
    const auto* combo = painel.findChild<QComboBox*>(QStringLiteral("explorerLocais"));
    QVERIFY(combo);
    QCOMPARE(combo->count(), pastas.size());
    // The suffix is tied to the disk: it must be there exactly when the final path is not a
    // folder.
    for (int i = 0; i < combo->count(); ++i)
        QCOMPARE(combo->itemText(i).endsWith(QLatin1String(" (ausente)")), !QFileInfo(raiz->em(pastas.at(i))).isDir());
}

// A pergunta e o diálogo de pasta de verdade, respondidos por quem olha a tela.
void TstPastasBase::caixasDeVerdade()
{
    raiz = std::make_unique<RaizTemporaria>();
    QVERIFY(raiz->valida());
    QVERIFY(QDir().mkpath(raiz->em("@/Copia")));
    QVERIFY(QDir().mkpath(raiz->em("@/Achada")));
    QWidget janela;
    auto* painel = new Explorer(&janela);
    painel->definirPastasBase({}, {});
    QTableWidget grid(1, 1);
    auto* clipe = new QTableWidgetItem;
    clipe->setData(PapeisClipe::Caminho, raiz->em("@/Sumiu/a.wav"));
    grid.setItem(0, 0, clipe);

    QString falha;
    bool viuCaixa = false;
    bool viuDialogo = false;
    // Queued before the call that opens the box, because that call blocks. The modal loop of the
    // box then runs this lambda.
    QTimer::singleShot(0, this, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa) {
            // Failures are kept in variables and checked after the call, since a QVERIFY here
            // would just leave the lambda.
            falha = QStringLiteral("sem caixa");
            return;
        }
        viuCaixa = caixa->windowTitle() == QStringLiteral("Pasta-base não encontrada")
            && caixa->text()
                == QStringLiteral("Esta pasta do projeto não está disponível:\n%1\n\nVocê pode indicar sua "
                                  "localização neste computador.")
                       .arg(QDir::toNativeSeparators(raiz->em("@/Sumiu")))
            && caixa->icon() == QMessageBox::Warning && caixa->parentWidget() == &janela;
        QAbstractButton* localizar = nullptr;
        QAbstractButton* manter = nullptr;
        for (QAbstractButton* botao : caixa->buttons()) {
            if (botao->text() == QStringLiteral("Localizar pasta..."))
                localizar = botao;
            else if (botao->text() == QStringLiteral("Manter ausente"))
                manter = botao;
        }
        // Manter ausente is both the default and the reject button, so Enter and Escape alike keep
        // the folder as it is.
        viuCaixa = viuCaixa && caixa->buttons().size() == 2 && localizar && manter
            && caixa->buttonRole(localizar) == QMessageBox::ActionRole
            && caixa->buttonRole(manter) == QMessageBox::RejectRole && caixa->defaultButton() == manter;
        // Queued before the click for the same reason: the folder dialog runs a modal loop of its
        // own inside resolverPastasBase().
        QTimer::singleShot(0, this, [&] {
            auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialogo) {
                falha = QStringLiteral("sem diálogo");
                return;
            }
            viuDialogo = dialogo->windowTitle() == QStringLiteral("Localizar pasta-base")
                && QDir::cleanPath(dialogo->directory().absolutePath()) == raiz->em("@/Copia")
                && dialogo->fileMode() == QFileDialog::Directory && dialogo->testOption(QFileDialog::ShowDirsOnly);
            dialogo->setDirectory(raiz->em("@/Achada"));
            // accept() is protected in QFileDialog, but as a slot it can be called by name.
            QMetaObject::invokeMethod(dialogo, "accept");
        });
        // Without the button the box is still closed. Otherwise its modal loop would go on and the
        // test would hang.
        if (localizar)
            localizar->click();
        else
            caixa->reject();
    });

    resolverPastasBase(painel, &grid, QJsonDocument::fromJson(raiz->em(R"({"pastasBase":["@/Sumiu"]})").toUtf8()).object(),
                       raiz->em("@/Copia/show.cvdl"));
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    QVERIFY(viuCaixa);
    QVERIFY(viuDialogo);
    QCOMPARE(PapeisClipe::lerCaminho(clipe), raiz->em("@/Achada/a.wav"));
    QCOMPARE(painel->pastasBase(), QStringList{raiz->em("@/Achada")});
}

// A abertura de um projeto com explorer resolve as pastas depois das duas tabelas.
void TstPastasBase::aberturaDoProjeto()
{
    raiz = std::make_unique<RaizTemporaria>();
    QVERIFY(raiz->valida());
    QVERIFY(QDir().mkpath(raiz->em("@/Copia/Audio")));
    const QString projeto = raiz->em("@/Copia/show.cvdl");
    QFile arquivo(projeto);
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    // D:\\Show in the raw string is JSON for a single backslash, while the clip uses forward
    // slashes. Both spellings have to meet for the clip to be rewritten.
    arquivo.write(R"({"formato":"Corvandale","versao":1,
        "musicas":{"linhas":1,"colunas":4,"dados":[["Nova","4/4","120","C"]]},
        "tracks":{"linhas":1,"colunas":1,"cabecalhos":["Baixo"],"tipos":["audio"],
                  "dados":[["D:/Show/Audio/baixo.wav"]]},
        "explorer":{"pastasBase":[{"caminho":"D:\\Show\\Audio","relativoAoProjeto":"Audio"}]}})");
    arquivo.close();

    Explorer painel;
    painel.definirPastasBase({}, {});
    QTableWidget musicas;
    musicas.setObjectName(TabelaProjeto::nomeMusicas);
    QTableWidget tracks;
    tracks.setObjectName(TabelaProjeto::nomeTracks);
    QStringList etapas;
    QString erro;
    QVERIFY(carregarProjeto(
        projeto, &musicas, &tracks, nullptr, &painel,
        [&etapas, &tracks](int porcentagem, const QString& texto) {
            // Records the clip's path along with each step, which turns the progress callback into
            // a view of the order of the work.
            etapas << QStringLiteral("%1 %2 %3").arg(porcentagem).arg(texto, PapeisClipe::lerCaminho(tracks.item(0, 0)));
        },
        &erro));
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    // At 60 the clip already holds the path from the file, so the tracks are loaded, and it is
    // still the old one, so the folders are not yet resolved. The order matters: a clip that isn't
    // in the grid yet couldn't be rewritten.
    QVERIFY(etapas.contains(QStringLiteral("60 Verificando pastas de audio... D:/Show/Audio/baixo.wav")));
    QCOMPARE(PapeisClipe::lerCaminho(tracks.item(0, 0)), raiz->em("@/Copia/Audio/baixo.wav"));
    QCOMPARE(painel.pastasBase(), QStringList{raiz->em("@/Copia/Audio")});
}

QTEST_MAIN(TstPastasBase)
#include "tst_pastas_base.moc"
