// Arquivos ausentes: o corpo da thread (existência, varredura sem links nem
// ocultos, escolha pelo fim do caminho) sobre pastas temporárias, e o vigia com o
// grid, o explorer e o botão da barra de transporte de verdade: marcas, botão,
// pulso, pesquisa com o relatório, gerações superadas e destruição no meio.
#include "JanelaArquivos.h"

#include "project/ArquivosProjeto.h"
#include "project/BuscaArquivos.h"

#include <QFile>
#include <QTest>

#include <memory>

namespace {

// O que as caixas do vigia receberam; a pergunta responde `resposta`.
struct Caixas {
    // Each entry is "title|text", added by the functions that novoVigia() installs.
    QStringList perguntas;
    QStringList informacoes;
    bool resposta = true;
};

// Shared by pesquisa() and caixasDeVerdade(), so the recorded question and the real message box
// are held to the same text.
const QString textoPergunta = QStringLiteral(
    "Pesquisar os arquivos ausentes nas pastas-base do projeto?\n"
    "O caminho original será usado para distinguir arquivos com o mesmo nome.");

} // namespace

// The first two tests call buscarArquivos directly and get the result on return. The others drive
// an ArquivosProjeto whose passes end through the event loop, so they wait with QTRY macros before
// reading marks, paths or reports. Paths starting with "@" become real ones through raiz->em().
class TstArquivosProjeto : public TesteJanelaArquivos {
    Q_OBJECT

private slots:
    void busca_data();
    void busca();
    void buscaSuperadaParaNaHora();
    void marcasBotaoEPulso();
    void sinaisDoGrid();
    void pesquisa_data();
    void pesquisa();
    void perguntaRecusada();
    void caixasDeVerdade();
    void edicaoDuranteAPesquisaDescartaOResultado();
    void pedidosDuranteUmPasse();
    void escopoDaLinhaEPlay();
    void destruidoNoMeioDoPasse();

private:
    // Vigia sobre a janela do caso, com as caixas trocadas por um registro novo.
    std::unique_ptr<ArquivosProjeto> novoVigia()
    {
        // The registry is shared between the test and the two functions given to the watcher. Each
        // holds its own reference, so the lists can still be read after the watcher is destroyed,
        // as destruidoNoMeioDoPasse() does.
        caixas = std::make_shared<Caixas>();
        auto vigia = std::make_unique<ArquivosProjeto>(janela->grid, janela->explorer, janela->botaoAusentes, nullptr);
        vigia->definirDialogos(
            [c = caixas](QWidget*, const QString& titulo, const QString& texto) {
                c->perguntas << titulo + QLatin1Char('|') + texto;
                // The answer is read when the question is asked, not when the watcher is built, so
                // a test can change it afterwards; perguntaRecusada() relies on this.
                return c->resposta;
            },
            [c = caixas](QWidget*, const QString& titulo, const QString& texto) {
                c->informacoes << titulo + QLatin1Char('|') + texto;
            });
        return vigia;
    }
    // Both conditions are needed: a pass can finish and leave another one scheduled, and a
    // scheduled pass is not yet running.
    static bool ocioso(const ArquivosProjeto& vigia) { return !vigia.emExecucao() && !vigia.verificacaoAgendada(); }
    bool ausente(int linha, int coluna) const
    {
        return PapeisClipe::arquivoEstaAusente(janela->grid->item(linha, coluna));
    }

    std::shared_ptr<Caixas> caixas;
};

// Arquivos e links criados em "@"; links "origem=alvo". Encontrados "referência=achado".
void TstArquivosProjeto::busca_data()
{
    QTest::addColumn<QStringList>("arquivos");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("bases");
    QTest::addColumn<QStringList>("referencias");
    QTest::addColumn<bool>("pesquisar");
    QTest::addColumn<QStringList>("existem");
    QTest::addColumn<QStringList>("encontrados");

    const QStringList nada;
    const QStringList base{"@/B"};
    // With the search off only existence is answered. The folder "@/B" counts as not existing
    // because a reference has to be a file, and the renamed file is not looked for.
    QTest::newRow("renomeado, sem pesquisa")
        << QStringList{"@/B/novo.wav", "@/B/ok.wav"} << nada << base
        << QStringList{"@/B/velho.wav", "@/B/ok.wav", "@/B", "C:/Musicas/ok.wav"} << false
        << QStringList{"@/B/ok.wav"} << nada;
    QTest::newRow("cópia única achada só pelo nome")
        << QStringList{"@/B/x/guitar.wav"} << nada << base << QStringList{"/sumiu/guitar.wav"} << true << nada
        << QStringList{"/sumiu/guitar.wav=@/B/x/guitar.wav"};
    // Both copies match one trailing component, the file name, and nothing separates them, so
    // neither is chosen.
    QTest::newRow("duas cópias que só conferem no nome")
        << QStringList{"@/B/a/guitar.wav", "@/B/b/guitar.wav"} << nada << base << QStringList{"/sumiu/guitar.wav"}
        << true << nada << nada;
    QTest::newRow("duas cópias empatadas na pasta")
        << QStringList{"@/B/a/Song/guitar.wav", "@/B/b/Song/guitar.wav"} << nada << base
        << QStringList{"/old/Song/guitar.wav"} << true << nada << nada;
    // Compared from the end, "Show/Song/guitar.wav" shares two components with the reference and
    // "A/guitar.wav" only one, so 2 beats 1.
    QTest::newRow("mais componentes finais vencem")
        << QStringList{"@/B/A/guitar.wav", "@/B/Show/Song/guitar.wav"} << nada << base
        << QStringList{"/old/Song/guitar.wav"} << true << nada
        << QStringList{"/old/Song/guitar.wav=@/B/Show/Song/guitar.wav"};
    // Names match regardless of case, but the path returned keeps the spelling found on disk.
    QTest::newRow("nome em outra caixa, caminho do disco")
        << QStringList{"@/B/x/Baixo.WAV"} << nada << base << QStringList{"/old/baixo.wav"} << true << nada
        << QStringList{"/old/baixo.wav=@/B/x/Baixo.WAV"};
    // Ignoring case, both copies match two components. Only the one in "b" spells "Guitar.wav"
    // exactly like the reference, and that breaks the tie.
    QTest::newRow("empate desfeito pela caixa exata")
        << QStringList{"@/B/a/Song/guitar.wav", "@/B/b/Song/Guitar.wav"} << nada << base
        << QStringList{"/old/Song/Guitar.wav"} << true << nada
        << QStringList{"/old/Song/Guitar.wav=@/B/b/Song/Guitar.wav"};
    // Exact case drops the copy in "c", but "a" and "b" are still level, so the reference stays
    // unresolved.
    QTest::newRow("duas na caixa exata continuam empatadas")
        << QStringList{"@/B/a/Song/Guitar.wav", "@/B/b/Song/Guitar.wav", "@/B/c/Song/guitar.wav"} << nada << base
        << QStringList{"/old/Song/Guitar.wav"} << true << nada << nada;
    // Backslashes count as separators here: Show, Song and guitar.wav give three matching
    // components against one for the other copy. The result is still keyed by the reference as it
    // was written.
    QTest::newRow("referência gravada no Windows")
        << QStringList{"@/B/A/guitar.wav", "@/B/Show/Song/guitar.wav"} << nada << base
        << QStringList{"C:\\Show\\Song\\guitar.wav"} << true << nada
        << QStringList{"C:\\Show\\Song\\guitar.wav=@/B/Show/Song/guitar.wav"};
    QTest::newRow("ocultos ficam de fora")
        << QStringList{"@/B/.oculta/x.wav", "@/B/.y.wav"} << nada << base
        << QStringList{"/old/x.wav", "/old/.y.wav"} << true << nada << nada;
    // One link points to a folder and the other to a file. Their targets lie outside the base
    // folder, so following either would produce a match.
    QTest::newRow("links não são seguidos")
        << QStringList{"@/fora/x.wav", "@/fora/z.wav"} << QStringList{"@/B/pasta=@/fora", "@/B/z.wav=@/fora/z.wav"}
        << base << QStringList{"/old/x.wav", "/old/z.wav"} << true << nada << nada;
    // The file is reachable from both base folders. Counted twice, it would tie with itself and be
    // left unresolved.
    QTest::newRow("pastas-base aninhadas não duplicam o arquivo")
        << QStringList{"@/B/Sub/x.wav"} << nada << QStringList{"@/B", "@/B/Sub"} << QStringList{"/old/Outra/x.wav"}
        << true << nada << QStringList{"/old/Outra/x.wav=@/B/Sub/x.wav"};
    QTest::newRow("pasta-base ausente é pulada")
        << QStringList{"@/B/x.wav"} << nada << QStringList{"@/Nao", "@/B"} << QStringList{"/old/x.wav"} << true
        << nada << QStringList{"/old/x.wav=@/B/x.wav"};
    // There is another x.wav under "c", yet a reference that exists gets no entry among the
    // matches.
    QTest::newRow("o que existe não é procurado")
        << QStringList{"@/B/x.wav", "@/B/c/x.wav"} << nada << base << QStringList{"@/B/x.wav"} << true
        << QStringList{"@/B/x.wav"} << nada;
}

void TstArquivosProjeto::busca()
{
    QFETCH(QStringList, arquivos);
    QFETCH(QStringList, links);
    QFETCH(QStringList, bases);
    QFETCH(QStringList, referencias);
    QFETCH(bool, pesquisar);
    QFETCH(QStringList, existem);
    QFETCH(QStringList, encontrados);

    for (const QString& arquivo : std::as_const(arquivos))
        QVERIFY(criarWav(raiz->em(arquivo)));
    for (const QString& link : std::as_const(links)) {
        // em() runs on the whole pair before the split, so both sides become real paths.
        // QFile::link takes the target first, hence the second part before the first.
        const QStringList partes = raiz->em(link).split(QLatin1Char('='));
        QVERIFY(QDir().mkpath(QFileInfo(partes.at(0)).path()));
        QVERIFY(QFile::link(partes.at(1), partes.at(0)));
    }

    const QStringList caminhos = raiz->em(referencias);
    ResultadoArquivos resultado;
    // The counter equals the generation passed to the call, 7 and 7, so the search counts as
    // current and runs to the end.
    const std::atomic<quint64> geracao{7};
    buscarArquivos(caminhos, raiz->em(bases), geracao, 7, pesquisar, resultado);

    // The size is checked first because value() returns false for an absent key: a missing file
    // that was never looked at would otherwise seem correct.
    QCOMPARE(resultado.existe.size(), caminhos.size());
    for (const QString& caminho : caminhos)
        QCOMPARE(resultado.existe.value(caminho), raiz->em(existem).contains(caminho));
    QHash<QString, QString> esperado;
    for (const QString& par : std::as_const(encontrados)) {
        const QStringList partes = raiz->em(par).split(QLatin1Char('='));
        esperado.insert(partes.at(0), partes.at(1));
    }
    // Comparing the whole hash also catches an extra match for a reference that should have stayed
    // unresolved.
    QCOMPARE(resultado.encontrado, esperado);
}

void TstArquivosProjeto::buscaSuperadaParaNaHora()
{
    QVERIFY(criarWav(raiz->em("@/B/x.wav")));
    ResultadoArquivos resultado;
    // The counter has already moved to 8 while the call carries 7. Nothing is recorded, not even
    // the existence of x.wav, which is on disk.
    const std::atomic<quint64> geracao{8};
    buscarArquivos({raiz->em("@/B/x.wav"), QStringLiteral("/old/x.wav")}, {raiz->em("@/B")}, geracao, 7, true, resultado);
    QVERIFY(resultado.existe.isEmpty());
    QVERIFY(resultado.encontrado.isEmpty());
}

// Goes through one cell's life in order: a stale mark is cleared, a renamed file is noticed, the
// button and pulse come on, and a new path turns them off. Each stage starts from the grid the
// previous one left.
void TstArquivosProjeto::marcasBotaoEPulso()
{
    for (const char* arquivo : {"@/S/baixo.wav", "@/S/segundo.wav", "@/S/terceiro.wav", "@/S/p.pdf", "@/S/v.mp4"})
        QVERIFY(criarWav(raiz->em(arquivo)));
    janela->montarGrid({cabecalho("Baixo"), cabecalho("Synth", "midi"), cabecalho("Partitura", "partitura"),
                        cabecalho("Video", "video"), cabecalho("Guia", "cue"), cabecalho("Grupo", "grupo")},
                       2);
    // The clips in the midi, cue and group columns name files that do not exist and must still not
    // be marked. The score and video files exist, so row 0 starts with nothing to report.
    janela->definirClipe(0, 0, raiz->em("@/S/baixo.wav"));
    janela->definirClipe(0, 1, raiz->em("@/S/nada.wav"));
    janela->definirClipe(0, 2, raiz->em("@/S/p.pdf"));
    janela->definirClipe(0, 3, raiz->em("@/S/v.mp4"));
    janela->definirClipe(0, 4, raiz->em("@/S/nada2.wav"));
    janela->definirClipe(0, 5, raiz->em("@/S/nada3.wav"));
    janela->definirClipe(1, 0, raiz->em("@/S/segundo.wav"));
    // Marca antiga de um arquivo que existe: uma verificação simples a limpa calada.
    janela->grid->item(1, 0)->setData(PapeisClipe::ArquivoAusente, raiz->em("@/S/segundo.wav"));

    QToolButton* botao = janela->botaoAusentes;
    QVERIFY(botao);
    // Shown on purpose, so that finding it hidden right after construction proves the watcher did
    // it.
    botao->show();
    auto vigia = novoVigia();
    QVERIFY(botao->isHidden());
    vigia->agendarVerificacao(-1);
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);
    QVERIFY(!ausente(1, 0));
    // The property is not even set, since no pass has found a missing file and the pulse never
    // started.
    QVERIFY(!janela->grid->property("pulsoArquivoAusente").isValid());
    QVERIFY(botao->isHidden());

    // Arquivo renomeado no disco e qualquer caminho editado: a célula fica ausente.
    QVERIFY(QFile::rename(raiz->em("@/S/baixo.wav"), raiz->em("@/S/baixo2.wav")));
    // The edit is in row 1 and the renamed file in row 0: a path change anywhere leads to a check
    // of the whole grid.
    janela->definirClipe(1, 0, raiz->em("@/S/terceiro.wav"));
    QVERIFY(vigia->verificacaoAgendada());
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);
    QVERIFY(ausente(0, 0));
    // The mark stores the missing path itself and not a plain flag, so it can be compared with the
    // path the cell holds.
    QCOMPARE(PapeisClipe::lerArquivoAusente(janela->grid->item(0, 0)), raiz->em("@/S/baixo.wav"));
    for (int coluna = 1; coluna < 6; ++coluna)
        QVERIFY2(!ausente(0, coluna), qPrintable(janela->grid->horizontalHeaderItem(coluna)->text()));
    QVERIFY(!botao->isHidden());
    QVERIFY(botao->isEnabled());
    QCOMPARE(botao->toolTip(), QStringLiteral("1 arquivo(s) ausente(s). Clique para pesquisar nas pastas do projeto."));

    // O pulso anda enquanto há célula ausente, entre 0 e 1.
    QTRY_VERIFY(janela->grid->property("pulsoArquivoAusente").isValid());
    const double primeiro = janela->grid->property("pulsoArquivoAusente").toDouble();
    // Two different readings show that the pulse moves; the loop below then samples five values
    // about 60 ms apart to check the range.
    QTRY_VERIFY(janela->grid->property("pulsoArquivoAusente").toDouble() != primeiro);
    for (int i = 0; i < 5; ++i) {
        const double valor = janela->grid->property("pulsoArquivoAusente").toDouble();
        QVERIFY(valor >= 0.0 && valor <= 1.0);
        QTest::qWait(60);
    }

    // Outro arquivo na célula: deixa de contar na hora, antes do passe.
    janela->definirClipe(0, 0, raiz->em("@/S/baixo2.wav"));
    // Read before the event loop runs again, so the answer cannot come from the result of a new
    // pass.
    QVERIFY(!ausente(0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);
    QVERIFY(botao->isHidden());
    // Two equal readings 200 ms apart show that the pulse has stopped.
    const double parado = janela->grid->property("pulsoArquivoAusente").toDouble();
    QTest::qWait(200);
    QCOMPARE(janela->grid->property("pulsoArquivoAusente").toDouble(), parado);
    // Plain checks are silent: up to here no pass was a search, so neither kind of box may have
    // been opened.
    QVERIFY(caixas->informacoes.isEmpty());
    QVERIFY(caixas->perguntas.isEmpty());
}

void TstArquivosProjeto::sinaisDoGrid()
{
    janela->montarGrid({cabecalho("Baixo"), cabecalho("Guia")}, 2);
    auto vigia = novoVigia();
    QVERIFY(!vigia->verificacaoAgendada());

    struct Mudanca {
        const char* nome;
        std::function<void(QTableWidget*)> fazer;
        bool agenda;
    };
    // Order matters: the first four changes need the item at (0, 0), and clear() comes last
    // because it deletes the items. Marks must not schedule a check, since a pass writes marks
    // itself and would otherwise call for another.
    const QList<Mudanca> mudancas{
        {"volume do clipe", [](QTableWidget* g) { g->item(0, 0)->setData(PapeisClipe::VolumeClipe, -20); }, false},
        {"texto", [](QTableWidget* g) { g->item(0, 0)->setText(QStringLiteral("x")); }, false},
        {"marca de ausente", [](QTableWidget* g) { g->item(0, 0)->setData(PapeisClipe::ArquivoAusente, "x"); }, false},
        {"caminho", [](QTableWidget* g) { g->item(0, 0)->setData(PapeisClipe::Caminho, "/x.wav"); }, true},
        {"linha inserida", [](QTableWidget* g) { g->insertRow(1); }, true},
        {"linha removida", [](QTableWidget* g) { g->removeRow(1); }, true},
        {"coluna inserida", [](QTableWidget* g) { g->insertColumn(1); }, true},
        {"coluna removida", [](QTableWidget* g) { g->removeColumn(1); }, true},
        {"grid limpo", [](QTableWidget* g) { g->clear(); }, true},
    };
    for (const Mudanca& mudanca : mudancas) {
        // Waits for the check left by the previous change. Without this, a change that should
        // schedule nothing would fail and one that should would pass by itself.
        QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);
        mudanca.fazer(janela->grid);
        QVERIFY2(vigia->verificacaoAgendada() == mudanca.agenda, mudanca.nome);
    }
}

// Arquivos em "@/B" (a pasta-base); clipes na linha 0, um por coluna; "*" no
// começo marca o clipe como ausente antes da pesquisa.
void TstArquivosProjeto::pesquisa_data()
{
    QTest::addColumn<QStringList>("arquivos");
    QTest::addColumn<QStringList>("clipes");
    QTest::addColumn<QStringList>("clipesDepois");
    QTest::addColumn<QString>("relatorio");

    const QString todos = QStringLiteral("Todos os arquivos estão disponíveis. Nenhum arquivo ausente.");
    // The advice to save is expected only in rows where some path was changed; a file back at its
    // original place leaves the project as it was.
    const QString salve = QStringLiteral("Salve o projeto para manter os caminhos corrigidos.");
    QTest::newRow("localizado em outro caminho")
        << QStringList{"@/B/x/baixo.wav"} << QStringList{"/sumiu/baixo.wav"} << QStringList{"@/B/x/baixo.wav"}
        << "1 referência(s) localizada(s) em outro caminho.\n" + todos + '\n' + salve;
    // The report counts cells, not distinct paths: one missing file used in two cells gives 2.
    QTest::newRow("mesmo caminho em várias células")
        << QStringList{"@/B/x/baixo.wav"} << QStringList{"/sumiu/baixo.wav", "/sumiu/baixo.wav"}
        << QStringList{"@/B/x/baixo.wav", "@/B/x/baixo.wav"}
        << "2 referência(s) localizada(s) em outro caminho.\n" + todos + '\n' + salve;
    // Two copies match by name only, so the clip keeps its old path and counts as still missing.
    QTest::newRow("cópias ambíguas ficam ausentes")
        << QStringList{"@/B/a/g.wav", "@/B/b/g.wav"} << QStringList{"/sumiu/g.wav"} << QStringList{"/sumiu/g.wav"}
        << "1 referência(s) ainda ausente(s) ou com caminhos ambíguos.";
    QTest::newRow("de volta ao caminho original")
        << QStringList{"@/B/v.wav"} << QStringList{"*@/B/v.wav"} << QStringList{"@/B/v.wav"}
        << "1 referência(s) disponível(is) novamente no caminho original.\n" + todos;
    QTest::newRow("nada ausente") << QStringList{"@/B/ok.wav"} << QStringList{"@/B/ok.wav"}
                                  << QStringList{"@/B/ok.wav"} << todos;
    // One clip of each kind gives a count of 1 on each line. The "all available" sentence is left
    // out because one reference is still missing.
    QTest::newRow("de tudo um pouco")
        << QStringList{"@/B/v.wav", "@/B/x/baixo.wav"}
        << QStringList{"*@/B/v.wav", "/sumiu/baixo.wav", "/sumiu/nao.wav"}
        << QStringList{"@/B/v.wav", "@/B/x/baixo.wav", "/sumiu/nao.wav"}
        << "1 referência(s) disponível(is) novamente no caminho original.\n"
           "1 referência(s) localizada(s) em outro caminho.\n"
           "1 referência(s) ainda ausente(s) ou com caminhos ambíguos.\n" + salve;
}

void TstArquivosProjeto::pesquisa()
{
    QFETCH(QStringList, arquivos);
    QFETCH(QStringList, clipes);
    QFETCH(QStringList, clipesDepois);
    QFETCH(QString, relatorio);

    for (const QString& arquivo : std::as_const(arquivos))
        QVERIFY(criarWav(raiz->em(arquivo)));
    QList<QTableWidgetItem*> cabecalhos;
    for (int c = 0; c < clipes.size(); ++c)
        cabecalhos << cabecalho(QStringLiteral("T%1").arg(c + 1));
    janela->montarGrid(cabecalhos, 1);
    for (int c = 0; c < clipes.size(); ++c) {
        // The path is expanded with the star still in front, so the star can be tested and removed
        // afterwards. The mark is then set to the clip's own path, which is what makes it count.
        QString clipe = raiz->em(clipes.at(c));
        const bool marcado = clipe.startsWith(QLatin1Char('*'));
        if (marcado)
            clipe.remove(0, 1);
        janela->definirClipe(0, c, clipe);
        if (marcado)
            janela->grid->item(0, c)->setData(PapeisClipe::ArquivoAusente, clipe);
    }
    janela->explorer->definirPastasBase({raiz->em("@/B")}, {});

    // Created after the grid is filled, so setting the clips schedules no check and the click
    // below starts the first pass.
    auto vigia = novoVigia();
    janela->botaoAusentes->click();
    // Checked with no wait in between: the question is asked while the click is being handled,
    // before the search starts.
    QCOMPARE(caixas->perguntas, QStringList{"Arquivos ausentes|" + textoPergunta});
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);

    QCOMPARE(caixas->informacoes, QStringList{"Pesquisa de arquivos|" + relatorio});
    for (int c = 0; c < clipes.size(); ++c) {
        const QTableWidgetItem* item = janela->grid->item(0, c);
        const QString antes = raiz->em(clipes.at(c)).remove(QLatin1Char('*'));
        const QString depois = raiz->em(clipesDepois.at(c));
        QCOMPARE(PapeisClipe::lerCaminho(item), depois);
        // The mark has to agree with the disk at the path now in the cell: relocated and recovered
        // clips lose it, unresolved ones have it.
        QCOMPARE(ausente(0, c), !QFileInfo::exists(depois));
        // O texto da célula fica; só caminho e dica mudam.
        QCOMPARE(item->text(), QFileInfo(antes).fileName());
        if (depois != antes)
            QCOMPARE(item->toolTip(), depois);
    }
}

void TstArquivosProjeto::perguntaRecusada()
{
    janela->montarGrid({cabecalho("Baixo")}, 1);
    janela->definirClipe(0, 0, QStringLiteral("/sumiu/baixo.wav"));
    auto vigia = novoVigia();
    caixas->resposta = false;
    janela->botaoAusentes->click();
    QCOMPARE(caixas->perguntas.size(), 1);
    QVERIFY(!vigia->verificacaoAgendada());
    // Gives a search started in spite of the refusal time to finish and report.
    QTest::qWait(400);
    QVERIFY(caixas->informacoes.isEmpty());
}

// A pergunta do botão e o relatório de verdade, na janela do grid.
void TstArquivosProjeto::caixasDeVerdade()
{
    QVERIFY(criarWav(raiz->em("@/B/x/baixo.wav")));
    janela->montarGrid({cabecalho("Baixo")}, 1);
    janela->definirClipe(0, 0, QStringLiteral("/sumiu/baixo.wav"));
    janela->explorer->definirPastasBase({raiz->em("@/B")}, {});
    ArquivosProjeto vigia(janela->grid, janela->explorer, janela->botaoAusentes, nullptr);
    QWidget* pai = janela->grid->window();
    QStringList vistas;
    // Packs a box into "title|text|buttons in hex|icon". A wrong parent adds 100 to the icon, so
    // Question would read 104 instead of 4 and the comparison would fail.
    const auto descrever = [pai](const QMessageBox* caixa) {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(caixa->windowTitle(), caixa->text(), QString::number(int(caixa->standardButtons()), 16))
            .arg(int(caixa->icon()) + (caixa->parentWidget() == pai ? 0 : 100));
    };
    // Both handlers are registered before the click, so each box finds something ready to press
    // its button when it appears.
    aoAbrirCaixa(this, QStringLiteral("Arquivos ausentes"), [&](QMessageBox* caixa) {
        vistas << descrever(caixa);
        caixa->button(QMessageBox::Yes)->click();
    });
    aoAbrirCaixa(this, QStringLiteral("Pesquisa de arquivos"), [&](QMessageBox* caixa) {
        vistas << descrever(caixa);
        caixa->button(QMessageBox::Ok)->click();
    });

    janela->botaoAusentes->click();
    // Waits for the two boxes and for the watcher to settle, since the report appears only after
    // the search result comes back.
    QTRY_VERIFY_WITH_TIMEOUT(vistas.size() == 2 && ocioso(vigia), 5000);
    QCOMPARE(vistas.at(0), QStringLiteral("Arquivos ausentes|%1|%2|%3")
                               .arg(textoPergunta, QString::number(int(QMessageBox::Yes | QMessageBox::No), 16))
                               .arg(int(QMessageBox::Question)));
    QCOMPARE(vistas.at(1),
             QStringLiteral("Pesquisa de arquivos|1 referência(s) localizada(s) em outro caminho.\nTodos os arquivos "
                            "estão disponíveis. Nenhum arquivo ausente.\nSalve o projeto para manter os caminhos "
                            "corrigidos.|%1|%2")
                 .arg(QString::number(int(QMessageBox::Ok), 16))
                 .arg(int(QMessageBox::Information)));
    QCOMPARE(PapeisClipe::lerCaminho(janela->grid->item(0, 0)), raiz->em("@/B/x/baixo.wav"));
}

void TstArquivosProjeto::edicaoDuranteAPesquisaDescartaOResultado()
{
    // The missing file can be found in the base folder, so an outdated result, if applied, would
    // show up as a changed path.
    QVERIFY(criarWav(raiz->em("@/B/x/baixo.wav")));
    janela->montarGrid({cabecalho("Baixo"), cabecalho("Guia")}, 1);
    janela->definirClipe(0, 0, QStringLiteral("/sumiu/baixo.wav"));
    janela->explorer->definirPastasBase({raiz->em("@/B")}, {});
    auto vigia = novoVigia();

    // Starts a pass at once, with no scheduling. Its result is delivered through the event loop,
    // so the edit made below in the same turn comes before it.
    vigia->executar(true);
    QVERIFY(vigia->emExecucao());
    // Antes de o resultado voltar ao laço de eventos: a geração muda e ele cai.
    janela->definirClipe(0, 1, raiz->em("@/B/x/baixo.wav"));
    // Covers two passes: the search whose result is dropped and the check that the edit asked for.
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);

    QVERIFY(caixas->informacoes.isEmpty());
    // O passe seguinte foi uma verificação simples: marca, não relocaliza.
    QCOMPARE(PapeisClipe::lerCaminho(janela->grid->item(0, 0)), QStringLiteral("/sumiu/baixo.wav"));
    QVERIFY(ausente(0, 0));
    QVERIFY(!ausente(0, 1));
}

void TstArquivosProjeto::pedidosDuranteUmPasse()
{
    QVERIFY(criarWav(raiz->em("@/B/x/baixo.wav")));
    janela->montarGrid({cabecalho("Baixo")}, 1);
    janela->definirClipe(0, 0, QStringLiteral("/sumiu/baixo.wav"));
    janela->explorer->definirPastasBase({raiz->em("@/B")}, {});
    auto vigia = novoVigia();
    QToolButton* botao = janela->botaoAusentes;

    // While a pass runs the button is disabled and its tooltip names the kind of pass.
    vigia->executar(false);
    QVERIFY(!botao->isEnabled());
    QCOMPARE(botao->toolTip(), QStringLiteral("Verificando arquivos do projeto..."));
    // Uma pesquisa pedida durante o passe espera por ele e sai como pesquisa.
    vigia->executar(true);
    // The tooltip still describes the running check, not the search waiting behind it.
    QCOMPARE(botao->toolTip(), QStringLiteral("Verificando arquivos do projeto..."));
    // Waits only for the running pass. Using ocioso() here would skip the moment between the two
    // passes, which the next lines examine.
    QTRY_VERIFY_WITH_TIMEOUT(!vigia->emExecucao(), 5000);
    // The first pass ends as the plain check it was: it marks the cell, reports nothing and leaves
    // the search scheduled.
    QVERIFY(ausente(0, 0));
    QVERIFY(caixas->informacoes.isEmpty());
    QVERIFY(vigia->verificacaoAgendada());
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);
    QCOMPARE(caixas->informacoes.size(), 1);
    // The report and the new path prove that the waiting request was still a search when it ran.
    QVERIFY(caixas->informacoes.constFirst().contains(QStringLiteral("localizada(s) em outro caminho")));
    QCOMPARE(PapeisClipe::lerCaminho(janela->grid->item(0, 0)), raiz->em("@/B/x/baixo.wav"));
    QVERIFY(botao->isHidden());

    // Nothing is missing any more, yet a requested search still runs and gives its own report, the
    // second one.
    vigia->executar(true);
    QVERIFY(!botao->isEnabled());
    QCOMPARE(botao->toolTip(), QStringLiteral("Pesquisando arquivos nas pastas do projeto..."));
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);
    QCOMPARE(caixas->informacoes.size(), 2);
    QVERIFY(botao->isEnabled());
}

void TstArquivosProjeto::escopoDaLinhaEPlay()
{
    janela->montarGrid({cabecalho("Baixo")}, 3);
    for (int linha = 0; linha < 3; ++linha)
        janela->definirClipe(linha, 0, QStringLiteral("/sumiu/%1.wav").arg(linha));
    auto vigia = novoVigia();

    // Play sem música tocando: a chamada de atraso zero não pede nada.
    int tocando = -1;
    // The function is called later and not here. With -1 as the row playing, that later call must
    // ask for nothing.
    vigia->verificarAposPlay([&tocando] { return tocando; });
    QCoreApplication::processEvents();
    QVERIFY(!vigia->verificacaoAgendada());

    // Play da linha 1: só ela é verificada.
    vigia->verificarAposPlay([&tocando] { return tocando; });
    // Changed after the request was made, so a check of row 1 shows that the row is read when the
    // zero-delay call runs.
    tocando = 1;
    QVERIFY(!vigia->verificacaoAgendada());
    QTRY_VERIFY_WITH_TIMEOUT(vigia->verificacaoAgendada(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);
    // All three files are missing, but only row 1 was looked at, so only row 1 is marked.
    QCOMPARE((QList<bool>{ausente(0, 0), ausente(1, 0), ausente(2, 0)}), (QList<bool>{false, true, false}));

    // Uma linha que não existe não verifica nada; o último pedido decide o escopo.
    vigia->agendarVerificacao(7);
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);
    // Row 7 is outside the grid and must not turn into a check of everything, which would have
    // marked row 0.
    QVERIFY(!ausente(0, 0));
    vigia->agendarVerificacao(0);
    vigia->agendarVerificacao(2);
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);
    // The request for row 2 replaced the one for row 0, so row 0 is still unmarked. Row 1 keeps
    // its earlier mark: a check limited to one row leaves the others alone.
    QCOMPARE((QList<bool>{ausente(0, 0), ausente(1, 0), ausente(2, 0)}), (QList<bool>{false, true, true}));
    vigia->agendarVerificacao(2);
    vigia->agendarVerificacao(-1);
    QTRY_VERIFY_WITH_TIMEOUT(ocioso(*vigia), 5000);
    // Here -1, meaning the whole grid, came last and widened the scope, so row 0 is finally
    // marked.
    QCOMPARE((QList<bool>{ausente(0, 0), ausente(1, 0), ausente(2, 0)}), (QList<bool>{true, true, true}));
}

// Destroys the watcher while its search is running and checks that no result reaches the grid or
// the boxes afterwards.
void TstArquivosProjeto::destruidoNoMeioDoPasse()
{
    // Uma pasta-base grande o bastante para a varredura ainda estar andando.
    for (int pasta = 0; pasta < 40; ++pasta) {
        const QString caminho = raiz->em(QStringLiteral("@/B/p%1").arg(pasta));
        QVERIFY(QDir().mkpath(caminho));
        // 40 folders with 100 files each give 4000 names to go through.
        for (int arquivo = 0; arquivo < 100; ++arquivo) {
            QFile f(caminho + QStringLiteral("/f%1.wav").arg(arquivo));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    // Puts a real match in the last folder created, so the search has something it could apply if
    // its result still arrived.
    QVERIFY(criarWav(raiz->em("@/B/p39/baixo.wav")));
    janela->montarGrid({cabecalho("Baixo")}, 1);
    janela->definirClipe(0, 0, QStringLiteral("/sumiu/baixo.wav"));
    janela->explorer->definirPastasBase({raiz->em("@/B")}, {});

    auto vigia = novoVigia();
    vigia->executar(true);
    QVERIFY(vigia->emExecucao());
    vigia.reset();
    // Runs the event loop for a while, so a result already queued would have its chance to be
    // delivered.
    QTest::qWait(100);

    QVERIFY(caixas->informacoes.isEmpty());
    QCOMPARE(PapeisClipe::lerCaminho(janela->grid->item(0, 0)), QStringLiteral("/sumiu/baixo.wav"));
    // Reads the role directly: ausente() would also be false for a mark naming another path, while
    // this shows that no mark was written at all.
    QVERIFY(janela->grid->item(0, 0)->data(PapeisClipe::ArquivoAusente).isNull());
}

QTEST_MAIN(TstArquivosProjeto)
#include "tst_arquivos_projeto.moc"
