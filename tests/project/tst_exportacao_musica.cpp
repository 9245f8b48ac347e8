// Exportação de uma música: o pacote só de dados (caminhos como estão, nada depois
// da descrição), o completo (colunas na ordem vista, mixer na mesma ordem, arquivo
// repetido uma vez, clipe antes do standby, CUE e MIDI sem arquivos, bytes na
// ordem), as recusas antes de gravar sem tocar num pacote antigo, o limite da
// descrição, o cancelamento e o arquivo que muda durante a cópia.
#include "AmbientePacotes.h"

#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"

#include <QHeaderView>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace AmbientePacotes;

namespace {

// Sorted keys let a test compare the complete set with a literal list, so an unexpected key fails
// just like a missing one.
QStringList chaves(const QJsonObject& objeto)
{
    QStringList lista = objeto.keys();
    lista.sort();
    return lista;
}

// Cancela o primeiro diálogo de progresso que aparecer em `janela`.
void cancelarQuandoAparecer(QWidget* janela)
{
    // Has to be called before the export, which does not return until it has ended. The timer
    // fires from the event processing that happens during the export, looks for a progress dialog
    // below the window and tries again on the next pass while there is none. As a child of the
    // window it cannot outlive it.
    auto* relogio = new QTimer(janela);
    QObject::connect(relogio, &QTimer::timeout, relogio, [janela, relogio] {
        if (auto* progresso = janela->findChild<QProgressDialog*>()) {
            progresso->cancel();
            // Runs inside the timer's own signal, so deletion is left to the event loop; a direct
            // delete would destroy the sender while it is still emitting.
            relogio->deleteLater();
        }
    });
    relogio->start(0);
}

} // namespace

// The mixer environment and the temporary folder are shared by the tests in this class, while each
// test builds its own ProjetoTeste. Files stay in the folder from one test to the next, so file
// names must not clash.
class TstExportacaoMusica : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;
    QTemporaryDir pasta;

    // Joins the name to the folder path without creating or checking anything, which is why it
    // also serves for files meant to be absent.
    QString caminho(const QString& nome) const { return pasta.filePath(nome); }

private slots:
    void initTestCase()
    {
        // A failed QVERIFY in initTestCase stops the run before the tests that depend on this
        // environment.
        QVERIFY(ambiente.preparar());
        AmbienteMixer::configurarSaidas({0, 1}, {2});
        QVERIFY(pasta.isValid());
    }
    void cleanupTestCase() { ambiente.encerrar(); }

    void soDadosMantemCaminhos()
    {
        ProjetoTeste projeto;
        // The baixo.wav path points nowhere on purpose: a data-only export must not look for the
        // files. Two songs are loaded so that exporting row 1 shows which row was picked.
        QVERIFY(projeto.carregar(
            musicasJson({"Abertura", "Garota"}),
            tracksJson({{"Baixo"}, {"Voz"}, {"Guia", "cue"}},
                       {{"", "", ""}, {clipeAudio("/nao/existe/baixo.wav"), "stems/voz.wav", QJsonObject{{"cue", "1 Intro"}}}})));
        // Taken before the export and compared after it, to show that exporting leaves the open
        // project unchanged.
        const QByteArray antes = projeto.retrato();
        const QString destino = caminho("dados.cvdlm");
        // Starts dirty so that the test notices if a successful export fails to clear the message.
        QString erro = "sujo";
        QVERIFY2(projeto.exportar(destino, 1, false, &erro), qPrintable(erro));
        QVERIFY(erro.isEmpty());
        QCOMPARE(projeto.retrato(), antes);

        const PacoteEmDisco pacote = lerPacoteEmDisco(destino);
        QCOMPARE(chaves(pacote.descricao),
                 (QStringList{"arquivos", "completa", "formato", "mixer", "musicas", "tracks", "versao"}));
        QCOMPARE(pacote.descricao["formato"].toString(), "CorvandaleMusica");
        QCOMPARE(pacote.descricao["versao"].toInt(), 1);
        QCOMPARE(pacote.descricao["completa"], QJsonValue(false));
        QCOMPARE(pacote.descricao["arquivos"].toArray(), QJsonArray());
        QVERIFY(pacote.dados.isEmpty());
        // The package is 12 bytes, then the description, then the file data. With no data the size
        // must match exactly, so any trailing byte fails.
        QCOMPARE(QFileInfo(destino).size(), 12 + qint64(pacote.tamanhoDescricao));

        const QJsonObject musicas = pacote.descricao["musicas"].toObject();
        QCOMPARE(musicas["linhas"].toInt(), 1);
        const QJsonArray linhaMusica = musicas["dados"].toArray().at(0).toArray();
        QCOMPARE(linhaMusica.at(0).toString(), "Garota");
        // Os valores da música viajam com a célula: transpose 0 e compasso inicial 2 da linha 1.
        QCOMPARE(linhaMusica.at(6).toInt(), 0);
        QCOMPARE(linhaMusica.at(7).toInt(), 2);
        QCOMPARE(musicas["bpmsOriginais"].toArray().at(0).toDouble(), 121.0);
        const QJsonArray clipes = pacote.descricao["tracks"].toObject()["dados"].toArray().at(0).toArray();
        QCOMPARE(clipes.at(0).toObject()["arquivo"].toString(), "/nao/existe/baixo.wav");
        QCOMPARE(clipes.at(0).toObject()["volumeDb"].toDouble(), -3.0);
        // This cell was loaded as a plain string, yet it leaves as an object with arquivo, its
        // relative path untouched.
        QCOMPARE(clipes.at(1).toObject()["arquivo"].toString(), "stems/voz.wav");
        QCOMPARE(clipes.at(2).toObject()["cue"].toString(), "1 Intro");
        QCOMPARE(pacote.descricao["mixer"].toArray().size(), 3);
    }

    // Colunas reordenadas pelo usuário saem na ordem vista; o mixer segue a mesma
    // ordem, com {} para a coluna que ele ainda não conhece e para todas sem mixer.
    void ordemVistaEMixer()
    {
        ProjetoTeste projeto;
        QVERIFY(projeto.carregar(musicasJson({"Garota"}),
                                 tracksJson({{"A"}, {"B"}, {"C"}}, {{clipeAudio("/x/a.wav"), "", ""}})));
        QJsonArray mixer = projeto.mixer()->gravarConfiguracao();
        for (int i = 0; i < 3; ++i) {
            // toObject() returns a copy, so the changed state must be put back into the array, and
            // the array restored into the mixer. A, B and C get -10, -20 and -30 dB, which makes
            // each column recognisable after reordering.
            QJsonObject estado = mixer.at(i).toObject();
            estado["volumeDb"] = -10.0 * (i + 1);
            mixer[i] = estado;
        }
        projeto.mixer()->restaurarConfiguracao(mixer);
        // Uma coluna nova que o mixer ainda não refez (o ajuste é adiado).
        projeto.grid()->insertColumn(3);
        projeto.grid()->setHorizontalHeaderItem(3, new QTableWidgetItem("D"));
        // No event loop runs between the insertion and the export, so the mixer still knows three
        // columns. Expected volumes follow the screen: C -30, A -10, B -20, and an empty object
        // for D.
        projeto.grid()->horizontalHeader()->moveSection(2, 0); // C A B D

        QString erro;
        QVERIFY2(projeto.exportar(caminho("ordem.cvdlm"), 0, false, &erro), qPrintable(erro));
        PacoteEmDisco pacote = lerPacoteEmDisco(caminho("ordem.cvdlm"));
        const QJsonObject tracks = pacote.descricao["tracks"].toObject();
        QCOMPARE(tracks["cabecalhos"].toArray(), (QJsonArray{"C", "A", "B", "D"}));
        QCOMPARE(tracks["dados"].toArray().at(0).toArray().at(1).toObject()["arquivo"].toString(), "/x/a.wav");
        const QJsonArray exportado = pacote.descricao["mixer"].toArray();
        QCOMPARE(exportado.size(), 4);
        QCOMPARE(exportado.at(0).toObject()["volumeDb"].toDouble(), -30.0);
        QCOMPARE(exportado.at(1).toObject()["volumeDb"].toDouble(), -10.0);
        QCOMPARE(exportado.at(2).toObject()["volumeDb"].toDouble(), -20.0);
        QCOMPARE(exportado.at(3).toObject(), QJsonObject());

        // The last argument leaves the mixer out, yet the array keeps one empty object per column
        // so that positions still match the tracks.
        QVERIFY2(projeto.exportar(caminho("sem-mixer.cvdlm"), 0, false, &erro, false), qPrintable(erro));
        pacote = lerPacoteEmDisco(caminho("sem-mixer.cvdlm"));
        QCOMPARE(pacote.descricao["mixer"].toArray(),
                 (QJsonArray{QJsonObject(), QJsonObject(), QJsonObject(), QJsonObject()}));
    }

    void completaListaNaOrdem()
    {
        const QString midia = caminho("midia-completa");
        // 2101473 bytes: two full blocks of 1048576 and a last one of 4321, so both the block loop
        // and its partial end are exercised.
        const QByteArray baixo = bytesTeste(2 * 1048576 + 4321, 1); // três blocos
        const QByteArray cifra = bytesTeste(777, 2);
        const QByteArray clipe = bytesTeste(5000, 3);
        const QByteArray espera = bytesTeste(64, 4);
        QVERIFY(escrever(midia + "/Baixo Final.wav", baixo));
        QVERIFY(escrever(midia + "/cifra.pdf", cifra));
        QVERIFY(escrever(midia + "/clipe.mp4", clipe));
        QVERIFY(escrever(midia + "/espera.png", espera));
        // Exists on disk, so if the CUE or MIDI column were wrongly collected it would appear in
        // the list instead of failing as absent.
        QVERIFY(escrever(midia + "/guia.wav", "nao vai"));

        ProjetoTeste projeto;
        QVERIFY(projeto.carregar(
            musicasJson({"Garota"}),
            tracksJson({{"Baixo"}, {"Guia", "cue"}, {"Synth", "midi"}, {"Cifra", "partitura"}, {"Dobra"},
                        {"Vídeo", "video", {}, {}, midia + "/espera.png"}},
                       {{clipeAudio(midia + "/Baixo Final.wav"), QJsonObject{{"cue", "1 Intro"}}, clipeMidi(),
                         QJsonObject{{"arquivo", midia + "/cifra.pdf"}, {"volumeDb", 0}},
                         clipeAudio(midia + "/Baixo Final.wav", -6.0), midia + "/clipe.mp4"}})));
        // CUE e MIDI nunca levam arquivo, mesmo com um caminho no item.
        projeto.grid()->item(0, 1)->setData(PapeisClipe::Caminho, midia + "/guia.wav");
        // Set after loading, straight on the items, because the clip data given to tracksJson for
        // these two columns carries no path.
        projeto.grid()->item(0, 2)->setData(PapeisClipe::Caminho, midia + "/guia.wav");

        const QString destino = caminho("completa.cvdlm");
        QString erro;
        QVERIFY2(projeto.exportar(destino, 0, true, &erro), qPrintable(erro));
        const PacoteEmDisco pacote = lerPacoteEmDisco(destino);
        QCOMPARE(pacote.descricao["completa"], QJsonValue(true));
        // Names take a number from 1 in order of first appearance. Column "Dobra" reuses the first
        // file and gets neither an entry nor a number, so the video is 3 and its standby image 4.
        // Sizes are strings, not JSON numbers: the first is "2101473".
        const QJsonArray esperado{
            QJsonObject{{"origem", midia + "/Baixo Final.wav"}, {"nome", "1_Baixo Final.wav"},
                        {"tamanho", QString::number(baixo.size())}},
            QJsonObject{{"origem", midia + "/cifra.pdf"}, {"nome", "2_cifra.pdf"}, {"tamanho", "777"}},
            QJsonObject{{"origem", midia + "/clipe.mp4"}, {"nome", "3_clipe.mp4"}, {"tamanho", "5000"}},
            QJsonObject{{"origem", midia + "/espera.png"}, {"nome", "4_espera.png"}, {"tamanho", "64"}}};
        QCOMPARE(pacote.descricao["arquivos"].toArray(), esperado);
        // The data has no separators, so a reader finds each file by adding up the sizes before
        // it: cifra.pdf starts at 2101473 and clipe.mp4 at 2102250. List order and byte order must
        // therefore agree.
        QCOMPARE(pacote.dados, baixo + cifra + clipe + espera);
    }

    // Toda recusa acontece antes de gravar: um pacote antigo com o nome fica como
    // estava, e sem ele nenhum arquivo aparece.
    void recusasAntesDeGravar_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("linha");
        QTest::addColumn<QString>("esperado");
        // Must be the same relative names that recusasAntesDeGravar uses to build its clips, since
        // the full path is part of the expected message.
        const QString ausente = caminho("nada/baixo.wav");
        const QString pastaComoArquivo = caminho("uma-pasta.wav");
        QTest::newRow("linha fora") << "normal" << 3 << "Selecione uma música para exportar.";
        QTest::newRow("linha negativa") << "normal" << -1 << "Selecione uma música para exportar.";
        // The spaces around the path are intended: the message has to show the text as it stands
        // in the cell, untrimmed.
        QTest::newRow("clipe só com texto") << "texto" << 0 << "O clipe não possui um caminho de arquivo válido:\n stems/voz.wav ";
        QTest::newRow("arquivo ausente") << "ausente" << 0
                                         << "Não é possível exportar a música completa: arquivo ausente:\n" + ausente;
        // The path does exist, but as a folder, so a plain existence check would let it through.
        QTest::newRow("pasta no lugar do arquivo")
            << "pasta" << 0 << "Não é possível exportar a música completa: arquivo ausente:\n" + pastaComoArquivo;
        QTest::newRow("standby ausente") << "standby" << 0
                                         << "Não é possível exportar a música completa: arquivo ausente:\n" + ausente;
        QTest::newRow("duas partituras") << "partituras" << 0 << "A música contém tracks especiais duplicadas.";
    }
    void recusasAntesDeGravar()
    {
        QFETCH(QString, caso);
        QFETCH(int, linha);
        QFETCH(QString, esperado);
        // The first column always has a real file, so in the cases that add columns the refusal
        // comes from what was added. The "normal" case adds nothing and fails by row number alone.
        const QString existente = caminho("existente.wav");
        QVERIFY(escrever(existente, "riff"));
        QVERIFY(QDir().mkpath(caminho("uma-pasta.wav")));

        QList<Track> colunas{{"Baixo"}};
        QJsonArray clipes{clipeAudio(existente)};
        if (caso == "texto") {
            colunas.append(Track{"Voz"});
            clipes.append(" stems/voz.wav ");
        } else if (caso == "ausente") {
            colunas.append(Track{"Voz"});
            clipes.append(clipeAudio(caminho("nada/baixo.wav")));
        } else if (caso == "pasta") {
            colunas.append(Track{"Voz"});
            clipes.append(clipeAudio(caminho("uma-pasta.wav")));
        } else if (caso == "standby") {
            colunas.append({"Vídeo", "video", {}, {}, caminho("nada/baixo.wav")});
            clipes.append("");
        } else if (caso == "partituras") {
            colunas.append(Track{"Cifra", "partitura"});
            colunas.append(Track{"Letra", "partitura"});
            clipes.append("");
            clipes.append("");
        }
        ProjetoTeste projeto;
        QVERIFY(projeto.carregar(musicasJson({"Garota"}), tracksJson(colunas, {clipes})));

        const QString antigo = caminho("antigo.cvdlm");
        QVERIFY(escrever(antigo, "pacote antigo"));
        const QString novo = caminho("novo-" + caso + ".cvdlm");
        // Each case runs against an existing package and against a new name. The listing is taken
        // anew for each destination and compared afterwards, which also catches a temporary file
        // left in the folder.
        for (const QString& destino : {antigo, novo}) {
            const QStringList antes = listagem(pasta.path());
            QString erro;
            QVERIFY(!projeto.exportar(destino, linha, true, &erro));
            QCOMPARE(erro, esperado);
            QCOMPARE(listagem(pasta.path()), antes);
        }
        QCOMPARE(ler(antigo), QByteArray("pacote antigo"));
        QVERIFY(!QFileInfo::exists(novo));
    }

    void pastaInexistenteDaOTextoDoArquivo()
    {
        ProjetoTeste projeto;
        QVERIFY(projeto.carregar(musicasJson({"Garota"}), tracksJson({{"Baixo"}}, {{""}})));
        QString erro;
        QVERIFY(!projeto.exportar(caminho("sem/pasta/x.cvdlm"), 0, false, &erro));
        // The wording depends on the system, so the test just requires some text. The missing
        // folders must not be created either.
        QVERIFY(!erro.isEmpty());
        QVERIFY(!QFileInfo::exists(caminho("sem")));
    }

    void descricaoAcimaDoLimite()
    {
        ProjetoTeste projeto;
        QVERIFY(projeto.carregar(musicasJson({"Garota"}), tracksJson({{"Guia", "cue"}}, {{""}})));
        // The text alone takes 16777216 bytes in UTF-8, and the JSON around it adds more, so the
        // description goes over the limit. It is put on the item after loading, which keeps the
        // huge text out of the load step.
        projeto.grid()->item(0, 0)->setData(PapeisClipe::TextoCue, QString(16777216, QLatin1Char('a')));
        QString erro;
        QVERIFY(!projeto.exportar(caminho("grande.cvdlm"), 0, false, &erro));
        QCOMPARE(erro, "Os dados da música excedem o limite do formato.");
        QVERIFY(!QFileInfo::exists(caminho("grande.cvdlm")));
    }

    void cancelarMantemPacoteAntigo()
    {
        const QString stem = caminho("cancelar/stem.wav");
        QVERIFY(escrever(stem, bytesTeste(3 * 1048576, 9)));
        ProjetoTeste projeto;
        QVERIFY(projeto.carregar(musicasJson({"Garota"}), tracksJson({{"Baixo"}}, {{clipeAudio(stem)}})));
        const QString destino = caminho("cancelar/show.cvdlm");
        QVERIFY(escrever(destino, "pacote antigo"));
        const QStringList antes = listagem(caminho("cancelar"));
        // Armed before the call, since exportar returns only once it has finished or been
        // cancelled. The stem of three blocks gives the copy several steps in which the
        // cancellation can be noticed.
        cancelarQuandoAparecer(&projeto.janela);
        // Cancelling returns false with an empty message; that is how a caller tells it from a
        // failure, which carries text.
        QString erro = "sujo";
        QVERIFY(!projeto.exportar(destino, 0, true, &erro));
        QVERIFY(erro.isEmpty());
        QCOMPARE(ler(destino), QByteArray("pacote antigo"));
        QCOMPARE(listagem(caminho("cancelar")), antes);
    }

    // Um arquivo que cresce entre a listagem e a cópia dele.
    void arquivoAlteradoDuranteACopia()
    {
        // The first file is one block plus 10 bytes, so its copy takes two blocks and the events
        // processed on the way come before the second file is reached.
        const QString primeiro = caminho("alterado/1.wav");
        const QString segundo = caminho("alterado/2.wav");
        QVERIFY(escrever(primeiro, bytesTeste(1048576 + 10, 5)));
        QVERIFY(escrever(segundo, bytesTeste(100, 6)));
        ProjetoTeste projeto;
        QVERIFY(projeto.carregar(musicasJson({"Garota"}),
                                 tracksJson({{"Baixo"}, {"Voz"}}, {{clipeAudio(primeiro), clipeAudio(segundo)}})));
        // Fires at the first event processing, which happens inside exportar after the second file
        // was listed with 100 bytes. The append makes it 104, so the size no longer matches the
        // one in the description. If the export stopped processing events before copying that
        // file, this change would come too late.
        QTimer::singleShot(0, &projeto.janela, [segundo] {
            QFile arquivo(segundo);
            if (arquivo.open(QIODevice::Append))
                arquivo.write("mais");
        });
        QString erro;
        QVERIFY(!projeto.exportar(caminho("alterado/show.cvdlm"), 0, true, &erro));
        QCOMPARE(erro, "O arquivo foi alterado ou não pode ser lido:\n" + segundo);
        // Part of the package had already been copied by then, so this shows that a failure
        // halfway leaves nothing under the final name.
        QVERIFY(!QFileInfo::exists(caminho("alterado/show.cvdlm")));
    }
};

// The tests open a window with a grid and dialogs, so they need the application object that
// QTEST_MAIN creates.
QTEST_MAIN(TstExportacaoMusica)
#include "tst_exportacao_musica.moc"
