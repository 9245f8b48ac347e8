// Importação de uma música: ida e volta completa (arquivos idênticos, um arquivo
// partilhado uma vez, clipe e standby do vídeo) e só de dados (caminhos mantidos);
// a tabela de pacotes forjados, cada um com o seu texto e nada mudado; a pasta da
// música com " (2)", a outra pasta, uma pasta criada no destino antes da troca de
// nome; os cancelamentos; o mapa de colunas, de grupos e a religação com empates.
#include "AmbientePacotes.h"

#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "project/ReligacaoArquivos.h"

#include <QHeaderView>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace AmbientePacotes;
using NovasTracks = PerguntasImportacao::NovasTracks;

namespace {

// Permission bits of the path, including setuid, setgid and sticky. A failed stat gives -1, which
// equals no real mode, so a missing folder fails the comparison instead of passing by chance.
int modo(const QString& caminho)
{
    struct stat info {};
    return ::stat(QFile::encodeName(caminho).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

int umaskAtual()
{
    // umask can only be read by setting it, so a temporary 022 goes in and the old mask is put
    // back at once. The mask belongs to the whole process: a file created between the two calls
    // would get the temporary one.
    const mode_t mascara = ::umask(022);
    ::umask(mascara);
    return int(mascara);
}

// Cancela o diálogo de progresso de `janela` na vez `vez` em que os eventos são
// tratados com ele aberto (a cópia os trata antes de cada bloco, a busca a cada 30 ms).
void cancelarProgresso(QWidget* janela, int vez = 1)
{
    // Child of the window, so the timer dies with it when the dialog never appears and the lambda
    // cannot run on a destroyed window.
    auto* relogio = new QTimer(janela);
    // The count must outlive each tick, and a non-mutable lambda cannot change a captured int; the
    // shared pointer keeps one counter for all the ticks.
    auto vistas = std::make_shared<int>(0);
    QObject::connect(relogio, &QTimer::timeout, relogio, [janela, relogio, vez, vistas] {
        auto* progresso = janela->findChild<QProgressDialog*>();
        // The dialog is tested first, so ticks before it opens are not counted. With vez = 2 the
        // first tick that finds it leaves the count at 1, and the second one cancels and disposes
        // of the timer, so the cancel happens once.
        if (progresso && ++*vistas == vez) {
            progresso->cancel();
            relogio->deleteLater();
        }
    });
    // An interval of zero fires whenever the event loop gets to run, which ties the count to the
    // moments when the import handles events.
    relogio->start(0);
}

// Builds a table without rows from "name:type" texts. "Baixo:" gives an empty type, and "-" leaves
// the column with no header item at all while still taking up its index. The table has no parent,
// so the caller owns it.
QTableWidget* tabelaCabecalhos(const QStringList& colunas)
{
    auto* tabela = new QTableWidget(0, int(colunas.size()));
    for (int c = 0; c < colunas.size(); ++c) {
        if (colunas.at(c) == QLatin1String("-"))
            continue;
        const QStringList partes = colunas.at(c).split(QLatin1Char(':'));
        auto* item = new QTableWidgetItem(partes.at(0));
        item->setData(PapeisCabecalhoTrack::Tipo, partes.value(1));
        tabela->setHorizontalHeaderItem(c, item);
    }
    return tabela;
}

// Must match the last entry of the destination list letter by letter, because idaEVoltaCompleta
// compares the whole list of options shown.
const QString outraPasta = QStringLiteral("Escolher outra pasta...");

} // namespace

// Exports two packages of the same song once, in initTestCase, and imports them or smaller ones
// made on the spot into fresh target projects. RespostasTeste stands in for the user: it answers
// the questions of the import and records what was asked, so a test can check both the result and
// the path taken to it. Results are read back from the two tables, the mixer, the explorer and the
// disk. The shared packages and media are not changed by the tests, which work in folders of their
// own under the temporary directory.
class TstImportacaoMusica : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;
    QTemporaryDir pasta;
    QString midia;
    QString pacoteCompleto;
    QString pacoteDados;
    // Read back from the mixer after restoring, not the array that was handed to it, so later
    // comparisons use the values the exported project really held.
    QJsonArray mixerOrigem;

    QString caminho(const QString& nome) const { return pasta.filePath(nome); }

    // A música "Garota" com todos os tipos de coluna, dois grupos e rotas de grupo;
    // cada membro logo depois do seu grupo, a ordem em que o painel os mantém.
    void montarOrigem(ProjetoTeste& origem)
    {
        // The tests address these columns by position, for example 0 and 5 for the shared bass, 4
        // for the video and 6 to 9 for the groups. The two rows and the route list below have ten
        // entries in the same order, so a new column must go into all of them.
        const QList<Track> colunas{{"Baixo"},
                                   {"Guia", "cue"},
                                   {"Synth", "midi"},
                                   {"Cifra", "partitura"},
                                   {"Vídeo", "video", {}, {}, midia + "/espera.png"},
                                   {"Dobra"},
                                   {"Banda", "grupo", "g-banda"},
                                   {"Teclas", "audio", {}, "g-banda"},
                                   {"Metais", "grupo", "g-metais"},
                                   {"Sax", "audio", {}, "g-metais"}};
        const QJsonArray vazia{"", "", "", "", "", "", "", "", "", ""};
        // baixo.wav appears in columns 0 and 5 with different volumes, -4.5 and -9.0: the file is
        // shared, but the clip settings belong to each cell.
        const QJsonArray garota{clipeAudio(midia + "/baixo.wav", -4.5, 30),
                                QJsonObject{{"cue", "1 Intro\n5 Verso"}},
                                clipeMidi(),
                                QJsonObject{{"arquivo", midia + "/cifra.pdf"}, {"volumeDb", 0}},
                                midia + "/clipe.mp4",
                                clipeAudio(midia + "/baixo.wav", -9.0),
                                "",
                                clipeAudio(midia + "/teclas.wav"),
                                "",
                                clipeAudio(midia + "/sax.wav")};
        QVERIFY(origem.carregar(musicasJson({"Abertura", "Garota"}), tracksJson(colunas, {vazia, garota})));
        QJsonArray mixer = origem.mixer()->gravarConfiguracao();
        const QStringList rotas{"mono:1", "master", "", "", "", "stereo:2", "master", "grupo:g-banda", "master",
                                "grupo:g-metais"};
        for (int i = 0; i < mixer.size(); ++i) {
            QJsonObject estado = mixer.at(i).toObject();
            // A different level and pan for each channel, so swapped channels would show: column 0
            // gets -1.5 dB and pan -40, column 9 gets -15 dB and pan 50. An empty route text
            // leaves the route the mixer had chosen.
            estado["volumeDb"] = -1.5 * (i + 1);
            estado["pan"] = i * 10 - 40;
            if (!rotas.at(i).isEmpty())
                estado["rotaAsio"] = rotas.at(i);
            mixer[i] = estado;
        }
        origem.mixer()->restaurarConfiguracao(mixer);
        mixerOrigem = origem.mixer()->gravarConfiguracao();
    }

    // Projeto de destino vazio (ou com as músicas e colunas dadas), com as pastas-base.
    void montarDestino(ProjetoTeste& destino, const QStringList& pastasBase, const QStringList& musicas = {},
                       const QList<Track>& colunas = {})
    {
        // One row per song and one empty cell per column, since an import refuses a project whose
        // two tables differ in their number of rows. Without songs there are simply no rows.
        QList<QJsonArray> linhas;
        for (qsizetype i = 0; i < musicas.size(); ++i) {
            QJsonArray linha;
            for (qsizetype c = 0; c < colunas.size(); ++c)
                linha.append("");
            linhas.append(linha);
        }
        QVERIFY(destino.carregar(musicasJson(musicas), tracksJson(colunas, linhas)));
        for (const QString& base : pastasBase)
            QVERIFY(QDir().mkpath(base));
        // The first folder becomes the selected one; with an empty list value(0) yields an empty
        // string instead of reading past the end.
        destino.explorer->definirPastasBase(pastasBase, pastasBase.value(0));
    }

    // Pacote forjado em disco, importado num projeto de duas músicas: o texto
    // esperado e nada mudado, nem as tabelas nem a pasta-base.
    void conferirRecusa(const QString& arquivo, const QString& esperado, const char* caso)
    {
        // A new project for each refusal, so one case that did change something cannot hide or
        // cause the failure of the next. The base folder is shared by all of them, which is why
        // its listing is taken again each time.
        ProjetoTeste destino;
        const QString base = caminho("base-recusas");
        montarDestino(destino, {base}, {"Um", "Dois"}, {{"Baixo"}, {"Cifra", "partitura"}});
        QVERIFY(escrever(base + "/ja-estava.txt", "x"));
        // The selection is made before the snapshot, so the before and after states are taken
        // under the same conditions.
        destino.setList()->selectRow(0);
        const QByteArray antes = destino.retrato();
        const QStringList listagemAntes = listagem(base);
        RespostasTeste respostas;
        QString erro;
        QCOMPARE(destino.importar(arquivo, &erro, respostas.perguntas()), -1);
        // Not a QCOMPARE, because the failure has to name the forged case: the line number would
        // be the same for the whole table.
        QVERIFY2(erro == esperado, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(caso), erro)));
        QCOMPARE(destino.retrato(), antes);
        QCOMPARE(listagem(base), listagemAntes);
        // Recusado antes de qualquer pergunta: nem a pasta de destino foi pedida.
        QVERIFY(respostas.opcoesVistas.isEmpty());
        QCOMPARE(respostas.perguntasNovas, 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ambiente.preparar());
        // Set up before any project is built; montarOrigem then routes columns to mono:1 and
        // stereo:2.
        AmbienteMixer::configurarSaidas({0, 1}, {2});
        QVERIFY(pasta.isValid());
        midia = caminho("origem");
        // 2 × 1048576 + 17 = 2097169 bytes, the size expected in the listing of idaEVoltaCompleta.
        // It takes more than one block to copy, which cancelamentos needs in order to cancel
        // halfway.
        QVERIFY(escrever(midia + "/baixo.wav", bytesTeste(2 * 1048576 + 17, 1)));
        QVERIFY(escrever(midia + "/cifra.pdf", bytesTeste(300, 2)));
        QVERIFY(escrever(midia + "/clipe.mp4", bytesTeste(4000, 3)));
        QVERIFY(escrever(midia + "/espera.png", bytesTeste(50, 4)));
        QVERIFY(escrever(midia + "/sax.wav", bytesTeste(10, 5)));
        // An empty media file is a valid entry: it adds no bytes to the package but must still be
        // created on import.
        QVERIFY(escrever(midia + "/teclas.wav", QByteArray()));
        ProjetoTeste origem;
        montarOrigem(origem);
        pacoteCompleto = caminho("Garota completa.cvdlm");
        pacoteDados = caminho("Garota dados.cvdlm");
        QString erro;
        // Row 1 is Garota; Abertura, in row 0, has only empty cells. The two packages come from
        // the same state and differ just in carrying the media or not.
        QVERIFY2(origem.exportar(pacoteCompleto, 1, true, &erro), qPrintable(erro));
        QVERIFY2(origem.exportar(pacoteDados, 1, false, &erro), qPrintable(erro));
    }
    void cleanupTestCase() { ambiente.encerrar(); }

    void idaEVoltaCompleta()
    {
        ProjetoTeste destino;
        const QString base = caminho("ida-completa");
        montarDestino(destino, {base});
        RespostasTeste respostas;
        // Starts with text in it, so the check below proves that a successful import clears the
        // error.
        QString erro = "sujo";
        QCOMPARE(destino.importar(pacoteCompleto, &erro, respostas.perguntas()), 0);
        QVERIFY(erro.isEmpty());
        // The target has no columns, so none of the ten in the package finds a match and all count
        // as new.
        QCOMPARE(respostas.perguntasNovas, 10);
        QCOMPARE(respostas.opcoesVistas, (QStringList{base, outraPasta}));
        QVERIFY(respostas.avisos.isEmpty());

        // Cinco arquivos: o baixo partilhado por duas colunas vai uma vez só.
        const QString musica = base + "/Garota";
        // The number before each name follows the columns: 0 gives 1_baixo, 3 gives 2_cifra, 4
        // gives the clip and then its standby image, 7 and 9 give the last two. Column 5 adds
        // nothing because it reuses the first file.
        QCOMPARE(listagem(base), (QStringList{"Garota/ 0", "Garota/1_baixo.wav 2097169", "Garota/2_cifra.pdf 300",
                                              "Garota/3_clipe.mp4 4000", "Garota/4_espera.png 50",
                                              "Garota/5_teclas.wav 0", "Garota/6_sax.wav 10"}));
        QCOMPARE(ler(musica + "/1_baixo.wav"), ler(midia + "/baixo.wav"));
        QCOMPARE(ler(musica + "/3_clipe.mp4"), ler(midia + "/clipe.mp4"));
        QCOMPARE(ler(musica + "/4_espera.png"), ler(midia + "/espera.png"));
        // The finished folder must have the mode of an ordinary new folder, for example 0755 with
        // a mask of 022. A private mode left over from a temporary folder would fail here.
        QCOMPARE(modo(musica), 0777 & ~umaskAtual());
        // Importing into a folder that is already a base folder must not list it a second time.
        QCOMPARE(destino.explorer->pastasBase(), QStringList{base});

        QTableWidget* grid = destino.grid();
        QCOMPARE(grid->columnCount(), 10);
        for (int c : {0, 5}) {
            const QTableWidgetItem* clipe = grid->item(0, c);
            QCOMPARE(PapeisClipe::lerCaminho(clipe), musica + "/1_baixo.wav");
            QCOMPARE(clipe->text(), "1_baixo.wav");
            QCOMPARE(clipe->toolTip(), musica + "/1_baixo.wav");
        }
        // The clip volume is kept in tenths of a decibel: the -4.5 dB given in montarOrigem reads
        // back as -45.
        QCOMPARE(PapeisClipe::lerVolumeClipe(grid->item(0, 0)), -45);
        QCOMPARE(PapeisClipe::lerAtrasoMs(grid->item(0, 0)), 30);
        QCOMPARE(PapeisClipe::lerTextoCue(grid->item(0, 1)), "1 Intro\n5 Verso");
        QCOMPARE(PapeisClipe::lerDadosMidi(grid->item(0, 2))["canal"].toInt(), 2);
        QCOMPARE(PapeisClipe::lerCaminho(grid->item(0, 4)), musica + "/3_clipe.mp4");
        // The standby image belongs to the column header, not to the song's cell, so it arrives
        // here because the column was created by this import.
        QCOMPARE(PapeisCabecalhoTrack::lerArquivoStandby(grid->horizontalHeaderItem(4)), musica + "/4_espera.png");

        // A linha do set list chega com os valores da música.
        const QTableWidgetItem* nome = destino.setList()->item(0, 0);
        QCOMPARE(nome->text(), "Garota");
        QCOMPARE(PapeisLinhaMusica::lerBpmOriginal(nome), 121.0);
        QCOMPARE(PapeisLinhaMusica::lerCompassoInicial(nome), 2);
        QCOMPARE(destino.setList()->item(0, 3)->text(), "Am");

        // O mixer das colunas criadas é o do pacote, sem o id de canal de lá.
        const QJsonArray mixer = destino.mixer()->gravarConfiguracao();
        QCOMPARE(mixer.size(), 10);
        for (int c = 0; c < 10; ++c) {
            // The same index works on both sides because all the columns were created, in package
            // order. The ids must differ, or two channels from separate projects would pass for
            // the same one.
            QCOMPARE(mixer.at(c)["volumeDb"].toDouble(), mixerOrigem.at(c)["volumeDb"].toDouble());
            QVERIFY(mixer.at(c)["midiId"] != mixerOrigem.at(c)["midiId"]);
        }
        QCOMPARE(mixer.at(0)["rotaAsio"].toString(), "mono:1");
        QCOMPARE(mixer.at(0)["pan"].toDouble(), -40.0);

        // Whatever the import sets up while it works has to be undone at the end: the marker
        // property is gone and both tables repaint again.
        QVERIFY(!grid->property("importandoMusica").isValid());
        QVERIFY(grid->updatesEnabled() && destino.setList()->updatesEnabled());
        QCOMPARE(destino.setList()->currentRow(), 0);
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(grid->currentColumn(), 0);
    }

    // Só de dados: os arquivos existem onde o pacote diz, os caminhos ficam; as
    // colunas casadas ficam com o próprio mixer.
    void idaEVoltaSoDados()
    {
        ProjetoTeste destino;
        const QString base = caminho("ida-dados");
        montarDestino(destino, {base}, {"Um", "Dois", "Três"},
                      {{"Clipe", "video"}, {"Baixo"}, {"Partes", "partitura"}});
        QJsonArray mixer = destino.mixer()->gravarConfiguracao();
        QJsonObject baixo = mixer.at(1).toObject();
        // The package has -1.5 dB for this track, so -20 dB after the import shows that a matched
        // column keeps the mixer settings of the project.
        baixo["volumeDb"] = -20.0;
        mixer[1] = baixo;
        destino.mixer()->restaurarConfiguracao(mixer);
        destino.setList()->selectRow(1);

        RespostasTeste respostas;
        QString erro;
        const int linha = destino.importar(pacoteDados, &erro, respostas.perguntas());
        // The returned number is the logical row: the song is appended as row 3 even though it is
        // shown higher up.
        QCOMPARE(linha, 3);
        QVERIFY(erro.isEmpty());
        // Vídeo and Cifra match by type and Baixo by name and type, so 10 - 3 = 7 tracks are new,
        // and the grid ends with 3 + 7 = 10 columns.
        QCOMPARE(respostas.perguntasNovas, 7);
        // With no files to write, the import must not ask for a destination folder, and the base
        // folder stays empty.
        QVERIFY(respostas.opcoesVistas.isEmpty());
        QCOMPARE(listagem(base), QStringList());

        QTableWidget* grid = destino.grid();
        QCOMPARE(grid->columnCount(), 10);
        QCOMPARE(PapeisClipe::lerCaminho(grid->item(3, 1)), midia + "/baixo.wav");
        QCOMPARE(PapeisClipe::lerCaminho(grid->item(3, 0)), midia + "/clipe.mp4");
        QCOMPARE(PapeisClipe::lerCaminho(grid->item(3, 2)), midia + "/cifra.pdf");
        // O vídeo casado pelo tipo: o cabeçalho do projeto não muda.
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), "Clipe");
        QCOMPARE(PapeisCabecalhoTrack::lerArquivoStandby(grid->horizontalHeaderItem(0)), QString());
        QCOMPARE(destino.mixer()->gravarConfiguracao().at(1)["volumeDb"].toDouble(), -20.0);
        // Depois da selecionada, nas duas tabelas.
        QCOMPARE(destino.setList()->verticalHeader()->visualIndex(3), 2);
        QCOMPARE(grid->verticalHeader()->visualIndex(3), 2);
        QCOMPARE(destino.setList()->currentRow(), 3);
        QCOMPARE(grid->currentColumn(), 1); // a primeira coluna com alvo, na ordem do pacote
    }

    void pacotesForjados()
    {
        // Base: uma música com dois áudios e um vídeo com standby, exportada de verdade.
        const QString forja = caminho("forja");
        // Different lengths, 10, 5, 3 and 2 bytes, make the sizes and the order of the entries
        // easy to tell apart. They become entries 0 to 3 of the file list, the indexes that
        // naEntrada receives below.
        QVERIFY(escrever(forja + "/b.wav", "0123456789"));
        QVERIFY(escrever(forja + "/v.wav", "abcde"));
        QVERIFY(escrever(forja + "/c.mp4", "xyz"));
        QVERIFY(escrever(forja + "/e.png", "pq"));
        ProjetoTeste origem;
        QVERIFY(origem.carregar(musicasJson({"Forja"}),
                                tracksJson({{"Baixo"}, {"Voz"}, {"Vídeo", "video", {}, {}, forja + "/e.png"}},
                                           {{clipeAudio(forja + "/b.wav"), clipeAudio(forja + "/v.wav"),
                                             forja + "/c.mp4"}})));
        QString erro;
        QVERIFY2(origem.exportar(forja + "/base.cvdlm", 0, true, &erro), qPrintable(erro));
        const PacoteEmDisco base = lerPacoteEmDisco(forja + "/base.cvdlm");
        // Pins the layout the forged cases depend on: the contents follow one another in list
        // order with nothing between them, 20 bytes in all.
        QCOMPARE(base.dados, QByteArray("0123456789abcdexyzpq"));
        const QByteArray texto = QJsonDocument(base.descricao).toJson(QJsonDocument::Compact);

        using Mudanca = std::function<void(QJsonObject&)>;
        // Each case starts from a copy of the valid description and changes one thing, so the
        // refusal can be put down to that change.
        const auto comDescricao = [&](const Mudanca& mudar, const QByteArray& dados) {
            QJsonObject d = base.descricao;
            mudar(d);
            return montarPacote(d, dados);
        };
        // Qt's JSON containers are values: the array and the entry taken out are copies, so each
        // level must be written back or the change is lost. The returned function runs later,
        // hence the capture by value; the key pointer stays valid because it comes from a string
        // literal.
        const auto naEntrada = [](int i, const char* chave, const QJsonValue& valor) {
            return [=](QJsonObject& d) {
                QJsonArray arquivos = d["arquivos"].toArray();
                QJsonObject entrada = arquivos.at(i).toObject();
                entrada[QLatin1String(chave)] = valor;
                arquivos[i] = entrada;
                d["arquivos"] = arquivos;
            };
        };
        // Same scheme one level down, for a key inside one of the two tables of the description.
        const auto naTabela = [](const char* tabela, const char* chave, const QJsonValue& valor) {
            return [=](QJsonObject& d) {
                QJsonObject t = d[QLatin1String(tabela)].toObject();
                t[QLatin1String(chave)] = valor;
                d[QLatin1String(tabela)] = t;
            };
        };
        const auto naChave = [](const char* chave, const QJsonValue& valor) {
            return [=](QJsonObject& d) { d[QLatin1String(chave)] = valor; };
        };
        // 16 × 1048576 + 1 bytes, one above the limit. Having the text really there leaves the
        // limit as the reason to refuse, rather than a length that runs past the end.
        QByteArray longo = montarPacote(QByteArray(16777217, ' '));
        QByteArray tamanhoAcima = longo;
        tamanhoAcima[8] = 1; // L = 16777217, e os bytes estão lá
        tamanhoAcima[9] = 0;
        tamanhoAcima[10] = 0;
        tamanhoAcima[11] = 1;
        QByteArray alemDoFim = montarPacote(texto);
        alemDoFim[11] = char(alemDoFim[11] + 1);

        const QString invalido = "Este arquivo não é uma música Corvandale válida.";
        const QString incompleto = "Arquivo de música inválido ou incompleto.";
        const QString dadosInvalidos = "Os dados da música são inválidos ou usam uma versão incompatível.";
        const QString listaInvalida = "A lista de arquivos da música é inválida.";
        const QString sobra = "O pacote está incompleto ou contém dados inesperados.";
        struct Caso {
            const char* nome;
            QByteArray bytes;
            QString esperado;
        };
        // Made data only, with an empty file list, so that it passes the checks on files and
        // reaches the one on repeated special tracks. doisVideos starts from this copy and
        // inherits both changes.
        QJsonObject duasPartituras = base.descricao;
        duasPartituras["completa"] = false;
        duasPartituras["arquivos"] = QJsonArray();
        duasPartituras["tracks"] = tracksJson({{"Cifra", "partitura"}, {"Letra", "partitura"}}, {{"", ""}});
        QJsonObject doisVideos = duasPartituras;
        doisVideos["tracks"] = tracksJson({{"A", "video"}, {"B", "video"}}, {{"", ""}});
        QJsonObject duasLinhas = base.descricao;
        duasLinhas["musicas"] = musicasJson({"A", "B"});

        // The expected text shows which check must stop the case, so each one has to pass those
        // before it. The first three entries use 18 of the 20 bytes: a last size of "3" exceeds
        // the 2 that remain, and so does the original "2" once a byte is cut, hence the list error
        // in both. One byte too many leaves the list correct and data over, which is the other
        // text. "1_B.WAV" clashes with the first entry, 1_b.wav, once case is ignored.
        const QList<Caso> casos{
            {"vazio", {}, invalido},
            {"curto", "CVD", invalido},
            {"magia errada", montarPacote(texto, base.dados, "CVDLM002"), invalido},
            {"sem tamanho", "CVDLM001\x00\x00", incompleto},
            {"tamanho além do fim", alemDoFim, incompleto},
            {"tamanho acima de 16 MiB", tamanhoAcima, incompleto},
            {"descrição cortada", montarPacote(texto).left(40), incompleto},
            {"JSON ruim", montarPacote(QByteArray("{\"formato\":")), dadosInvalidos},
            {"JSON que não é objeto", montarPacote(QByteArray("[]")), dadosInvalidos},
            {"descrição vazia", montarPacote(QByteArray()), dadosInvalidos},
            {"formato com outra caixa", comDescricao(naChave("formato", "corvandaleMusica"), base.dados), dadosInvalidos},
            {"versão 2", comDescricao(naChave("versao", 2), base.dados), dadosInvalidos},
            {"versão 1.5", comDescricao(naChave("versao", 1.5), base.dados), dadosInvalidos},
            {"versão em texto", comDescricao(naChave("versao", "1"), base.dados), dadosInvalidos},
            {"completa não booleana", comDescricao(naChave("completa", 1), base.dados), dadosInvalidos},
            {"arquivos não lista", comDescricao(naChave("arquivos", QJsonObject()), base.dados), dadosInvalidos},
            {"duas linhas", montarPacote(duasLinhas, base.dados), dadosInvalidos},
            {"tabela recusada", comDescricao(naTabela("tracks", "tipos", QJsonArray{"audio", "banana", "video"}),
                                             base.dados), dadosInvalidos},
            {"nome .x", comDescricao(naEntrada(0, "nome", ".x"), base.dados), listaInvalida},
            {"nome a/b", comDescricao(naEntrada(0, "nome", "a/b"), base.dados), listaInvalida},
            {"nome a\\b", comDescricao(naEntrada(0, "nome", "a\\b"), base.dados), listaInvalida},
            {"nome ..", comDescricao(naEntrada(0, "nome", ".."), base.dados), listaInvalida},
            {"nome x.", comDescricao(naEntrada(0, "nome", "x."), base.dados), listaInvalida},
            {"nome CON.wav", comDescricao(naEntrada(0, "nome", "CON.wav"), base.dados), listaInvalida},
            {"nome vazio", comDescricao(naEntrada(0, "nome", ""), base.dados), listaInvalida},
            {"nomes gêmeos na caixa", comDescricao(naEntrada(1, "nome", "1_B.WAV"), base.dados), listaInvalida},
            {"origem repetida", comDescricao(naEntrada(1, "origem", forja + "/b.wav"), base.dados), listaInvalida},
            {"origem vazia", comDescricao(naEntrada(1, "origem", ""), base.dados), listaInvalida},
            {"tamanho -1", comDescricao(naEntrada(3, "tamanho", "-1"), base.dados), listaInvalida},
            {"tamanho +2", comDescricao(naEntrada(3, "tamanho", "+2"), base.dados), listaInvalida},
            {"tamanho com branco", comDescricao(naEntrada(3, "tamanho", " 2"), base.dados), listaInvalida},
            {"tamanho número", comDescricao(naEntrada(3, "tamanho", 2), base.dados), listaInvalida},
            {"tamanho enorme", comDescricao(naEntrada(3, "tamanho", "99999999999999999999"), base.dados),
             listaInvalida},
            {"tamanho além do que resta", comDescricao(naEntrada(3, "tamanho", "3"), base.dados), listaInvalida},
            {"um byte a menos", montarPacote(texto, base.dados.chopped(1)), listaInvalida},
            {"só dados com arquivos", comDescricao(naChave("completa", false), base.dados), listaInvalida},
            {"arquivos demais", comDescricao([&](QJsonObject& d) {
                 QJsonArray arquivos = d["arquivos"].toArray();
                 // Four more entries on top of the original four, with new names and origins and
                 // size zero. The byte total still fits, so nothing but the number of entries is
                 // wrong.
                 for (int i = 5; i <= 8; ++i)
                     arquivos.append(QJsonObject{{"origem", QString::number(i)}, {"nome", QString("%1_z").arg(i)},
                                                 {"tamanho", "0"}});
                 d["arquivos"] = arquivos;
             }, base.dados), listaInvalida},
            {"um byte a mais", montarPacote(texto, base.dados + "!"), sobra},
            {"clipe sem arquivo", comDescricao(naEntrada(1, "origem", forja + "/outra.wav"), base.dados),
             "O pacote não contém todos os arquivos referenciados."},
            {"standby sem arquivo", comDescricao(naEntrada(3, "origem", forja + "/outra.png"), base.dados),
             "O pacote não contém o arquivo de standby referenciado."},
            {"duas partituras", montarPacote(duasPartituras), "A música contém tracks especiais duplicadas."},
            {"dois vídeos", montarPacote(doisVideos), "A música contém tracks especiais duplicadas."},
        };
        for (const Caso& caso : casos) {
            const QString arquivo = caminho("forjado.cvdlm");
            QVERIFY(escrever(arquivo, caso.bytes));
            conferirRecusa(arquivo, caso.esperado, caso.nome);
            // A failed check inside conferirRecusa returns from that helper alone. Without this
            // test the loop would go on and report the later cases as well.
            if (QTest::currentTestFailed())
                return;
        }
        // A base, sem mudança, é aceita: os casos falham pelo que mudaram.
        QVERIFY(escrever(caminho("forjado.cvdlm"), montarPacote(texto, base.dados)));
        ProjetoTeste destino;
        montarDestino(destino, {caminho("base-aceita")});
        RespostasTeste respostas;
        QCOMPARE(destino.importar(caminho("forjado.cvdlm"), &erro, respostas.perguntas()), 0);
    }

    // O que não é um arquivo comum não é lido (um FIFO travaria a leitura).
    void soArquivoComum()
    {
        const QString fifo = caminho("fila.cvdlm");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        conferirRecusa(fifo, "Este arquivo não é uma música Corvandale válida.", "fifo");
        QVERIFY(QDir().mkpath(caminho("pasta.cvdlm")));
        conferirRecusa(caminho("pasta.cvdlm"), "Este arquivo não é uma música Corvandale válida.", "pasta");
        // The expected text is taken from Qt itself by opening the same missing path, so the check
        // does not depend on the system's wording or language.
        QFile inexistente(caminho("nada.cvdlm"));
        QVERIFY(!inexistente.open(QIODevice::ReadOnly));
        conferirRecusa(caminho("nada.cvdlm"), inexistente.errorString(), "inexistente");
    }

    void projetoInconsistente()
    {
        ProjetoTeste destino;
        montarDestino(destino, {caminho("base-inconsistente")}, {"Um"}, {{"Baixo"}});
        // Adds a row to the set list alone: two songs against one row of tracks. That has to be
        // refused before any data goes in.
        destino.setList()->insertRow(1);
        RespostasTeste respostas;
        QString erro;
        QCOMPARE(destino.importar(pacoteDados, &erro, respostas.perguntas()), -1);
        QCOMPARE(erro, "O Set List e as tracks estão inconsistentes.");
    }

    void pastaExistenteGanhaNumero()
    {
        ProjetoTeste destino;
        const QString base = caminho("repetida");
        montarDestino(destino, {base});
        RespostasTeste respostas;
        QString erro;
        QCOMPARE(destino.importar(pacoteCompleto, &erro, respostas.perguntas()), 0);
        QVERIFY(respostas.avisos.isEmpty());
        // Um link quebrado também ocupa o nome.
        QVERIFY(QFile::link(base + "/nada", base + "/Garota (2)"));
        QCOMPARE(destino.importar(pacoteCompleto, &erro, respostas.perguntas()), 1);
        // The notice carries the full path of the folder really used, and appears just when the
        // name had to change: the first import gave none.
        QCOMPARE(respostas.avisos, QStringList{base + "/Garota (3)"});
        QCOMPARE(ler(base + "/Garota (3)/2_cifra.pdf"), ler(midia + "/cifra.pdf"));
        QCOMPARE(PapeisClipe::lerCaminho(destino.grid()->item(1, 0)), base + "/Garota (3)/1_baixo.wav");
        // As colunas já existem: a segunda vez não cria nenhuma.
        QCOMPARE(destino.grid()->columnCount(), 10);
    }

    void nomeComPontoNaFrente()
    {
        ProjetoTeste origem;
        QVERIFY(origem.carregar(musicasJson({".Oculta"}), tracksJson({{"Baixo"}}, {{clipeAudio(midia + "/sax.wav")}})));
        QString erro;
        QVERIFY(origem.exportar(caminho("oculta.cvdlm"), 0, true, &erro));
        ProjetoTeste destino;
        const QString base = caminho("oculta");
        montarDestino(destino, {base});
        RespostasTeste respostas;
        QCOMPARE(destino.importar(caminho("oculta.cvdlm"), &erro, respostas.perguntas()), 0);
        // The underscore in front keeps the song's folder from being hidden, while the rest of the
        // title stays as it was.
        QCOMPARE(listagem(base), (QStringList{"_.Oculta/ 0", "_.Oculta/1_sax.wav 10"}));
    }

    void outraPastaEntraNoExplorer()
    {
        ProjetoTeste destino;
        const QString base = caminho("outra-base");
        const QString escolhida = caminho("outra-escolhida");
        montarDestino(destino, {base, caminho("outra-segunda")});
        // Selects the second folder, so the check at the end can tell a kept selection from one
        // that went back to the first folder or jumped to the added one.
        destino.explorer->definirPastasBase(destino.explorer->pastasBase(), caminho("outra-segunda"));
        QVERIFY(QDir().mkpath(escolhida));
        RespostasTeste respostas;
        // An answer beyond the listed folders takes the option of choosing another one, and the
        // path then comes from respostas.pasta.
        respostas.destino = 99;
        respostas.pasta = escolhida;
        QString erro;
        QCOMPARE(destino.importar(pacoteCompleto, &erro, respostas.perguntas(), caminho("projeto")), 0);
        QCOMPARE(respostas.inicioVisto, caminho("projeto"));
        QVERIFY(QFileInfo(escolhida + "/Garota/1_baixo.wav").isFile());
        // The chosen folder goes to the end of the list, so the order of the existing ones holds
        // and the selected one does not change.
        QCOMPARE(destino.explorer->pastasBase(), (QStringList{base, caminho("outra-segunda"), escolhida}));
        QCOMPARE(destino.explorer->pastaBaseSelecionada(), caminho("outra-segunda"));
    }

    void pastaEscolhidaIndisponivel()
    {
        ProjetoTeste destino;
        montarDestino(destino, {caminho("indisponivel-base")});
        const QByteArray antes = destino.retrato();
        RespostasTeste respostas;
        respostas.destino = 99;
        respostas.pasta = caminho("nao-existe");
        QString erro;
        QCOMPARE(destino.importar(pacoteCompleto, &erro, respostas.perguntas()), -1);
        QCOMPARE(erro, "A pasta escolhida não está disponível.");
        // Uma pasta-base da lista que sumiu do disco também.
        QVERIFY(QDir(caminho("indisponivel-base")).removeRecursively());
        // Index 0 now names a folder that was listed but has just been deleted. Being in the list
        // is not enough: it must exist at the moment of the import.
        respostas.destino = 0;
        QCOMPARE(destino.importar(pacoteCompleto, &erro, respostas.perguntas()), -1);
        QCOMPARE(erro, "A pasta escolhida não está disponível.");
        // One comparison covers both refusals, since neither may leave a trace in the project.
        QCOMPARE(destino.retrato(), antes);
    }

    // Alguém cria a pasta da música durante a cópia: ela fica, vazia como estava,
    // e nada é importado.
    void pastaCriadaAntesDaTroca()
    {
        ProjetoTeste destino;
        const QString base = caminho("corrida");
        montarDestino(destino, {base}, {"Um"}, {{"Baixo"}});
        const QByteArray antes = destino.retrato();
        RespostasTeste respostas;
        PerguntasImportacao perguntas = respostas.perguntas();
        perguntas.escolherDestino = [base](QWidget* janela, const QStringList&) {
            // The zero timer is armed while the question is being answered and fires when the
            // import next handles events, during the copy. By then the name Garota has already
            // been found free, so the clash appears at the final rename.
            QTimer::singleShot(0, janela, [base] { QDir().mkdir(base + "/Garota"); });
            return 0;
        };
        QString erro;
        QCOMPARE(destino.importar(pacoteCompleto, &erro, perguntas), -1);
        QCOMPARE(erro, "Não foi possível finalizar a pasta da música. Nenhum dado foi importado.");
        // Just the intruding folder, still empty: the copied files were not put into it and the
        // import's own temporary folder is gone.
        QCOMPARE(listagem(base), QStringList{"Garota/ 0"});
        QCOMPARE(destino.retrato(), antes);
    }

    void cancelamentos_data()
    {
        QTest::addColumn<QString>("onde");
        QTest::newRow("tracks novas") << "novas";
        QTest::newRow("lista de pastas") << "lista";
        QTest::newRow("outra pasta") << "outra";
        QTest::newRow("no meio da cópia") << "copia";
    }
    void cancelamentos()
    {
        QFETCH(QString, onde);
        ProjetoTeste destino;
        // The row's tag is part of the folder name, so what one cancellation leaves behind cannot
        // affect the listing of another.
        const QString base = caminho("cancelar-" + onde);
        montarDestino(destino, {base}, {"Um"}, {{"Baixo"}});
        const QByteArray antes = destino.retrato();
        RespostasTeste respostas;
        // Each branch stops at a later stage: the question about new tracks, the list of folders,
        // the folder dialog, which gets no path because pasta is not set, and the copy itself.
        if (onde == "novas")
            respostas.novas = NovasTracks::Cancelar;
        else if (onde == "lista")
            respostas.destino = -1;
        else if (onde == "outra")
            respostas.destino = 99;
        else
            cancelarProgresso(&destino.janela, 2); // depois do primeiro bloco do baixo
        QString erro = "sujo";
        QCOMPARE(destino.importar(pacoteCompleto, &erro, respostas.perguntas()), -1);
        // A cancel returns -1 like a refusal, and the empty text is what tells them apart. Callers
        // can use it to avoid showing an error for something the user asked for.
        QVERIFY(erro.isEmpty());
        QCOMPARE(destino.retrato(), antes);
        QCOMPARE(listagem(base), QStringList());
    }

    void cancelarBusca()
    {
        // Muitas entradas (vínculos de um arquivo por pasta, baratos de criar): a busca
        // passa dos 30 ms e trata os eventos no meio.
        const QString base = caminho("busca-longa");
        // 120 folders with 501 names each, 60120 entries in all. None is called baixo.wav, so no
        // early match can spare the search its full length.
        for (int p = 0; p < 120; ++p) {
            const QString sub = QStringLiteral("%1/p%2").arg(base).arg(p);
            QVERIFY(escrever(sub + "/um.wav", ""));
            const QByteArray original = QFile::encodeName(sub + "/um.wav");
            for (int a = 0; a < 500; ++a)
                QCOMPARE(::link(original.constData(), QFile::encodeName(QStringLiteral("%1/f%2.wav").arg(sub).arg(a))
                                                         .constData()), 0);
        }
        ProjetoTeste origem;
        // The path does not exist and the package carries no files, so the import has to search
        // the base folders for it.
        QVERIFY(origem.carregar(musicasJson({"Longe"}), tracksJson({{"Baixo"}}, {{clipeAudio("/sumiu/baixo.wav")}})));
        QString erro;
        QVERIFY(origem.exportar(caminho("busca.cvdlm"), 0, false, &erro));
        ProjetoTeste destino;
        montarDestino(destino, {base}, {"Um"}, {{"Baixo"}});
        const QByteArray antes = destino.retrato();
        cancelarProgresso(&destino.janela);
        RespostasTeste respostas;
        erro = "sujo";
        QCOMPARE(destino.importar(caminho("busca.cvdlm"), &erro, respostas.perguntas()), -1);
        QVERIFY(erro.isEmpty());
        QCOMPARE(destino.retrato(), antes);
        // Removed here instead of waiting for the temporary directory, as a tree this large is of
        // no use to the tests that follow.
        QVERIFY(QDir(base).removeRecursively());
    }

    // The expected list has one number per package column: the index of the project column it goes
    // to, or -1 when it needs a new one. Names match exactly, case included, together with the
    // type, except that video and score tracks go by type alone. A project column is used once,
    // from left to right, so three Baixo against two give 0, 1 and -1.
    void mapaDeColunas_data()
    {
        QTest::addColumn<QStringList>("pacote");
        QTest::addColumn<QStringList>("projeto");
        QTest::addColumn<QList<int>>("esperado");
        QTest::newRow("mesmo nome e tipo") << QStringList{"Baixo:audio"} << QStringList{"Voz:audio", "Baixo:audio"}
                                          << QList<int>{1};
        QTest::newRow("nome com outra caixa") << QStringList{"baixo:audio"} << QStringList{"Baixo:audio"}
                                             << QList<int>{-1};
        QTest::newRow("outro tipo") << QStringList{"Baixo:midi"} << QStringList{"Baixo:audio"} << QList<int>{-1};
        QTest::newRow("tipo vazio é áudio") << QStringList{"Baixo:"} << QStringList{"Baixo:audio"} << QList<int>{0};
        QTest::newRow("vídeo só pelo tipo") << QStringList{"Clipe:video"} << QStringList{"Voz:audio", "Tela:video"}
                                           << QList<int>{1};
        QTest::newRow("partitura só pelo tipo") << QStringList{"Cifra:partitura"} << QStringList{"Partes:partitura"}
                                               << QList<int>{0};
        QTest::newRow("dois Baixo em ordem") << QStringList{"Baixo:audio", "Baixo:audio"}
                                            << QStringList{"Baixo:audio", "Voz:audio", "Baixo:audio"}
                                            << QList<int>{0, 2};
        QTest::newRow("três para dois") << QStringList{"Baixo:audio", "Baixo:audio", "Baixo:audio"}
                                       << QStringList{"Baixo:audio", "Baixo:audio"} << QList<int>{0, 1, -1};
        // The column without a header is skipped but still counted, so the match is index 1 and
        // not 0.
        QTest::newRow("coluna sem cabeçalho pulada") << QStringList{"Baixo:audio"} << QStringList{"-", "Baixo:audio"}
                                                    << QList<int>{1};
        QTest::newRow("grupo pelo nome") << QStringList{"Banda:grupo", "Metais:grupo"}
                                        << QStringList{"Metais:grupo"} << QList<int>{-1, 0};
    }
    void mapaDeColunas()
    {
        QFETCH(QStringList, pacote);
        QFETCH(QStringList, projeto);
        QFETCH(QList<int>, esperado);
        // The helper's tables have no parent; the unique pointers free them even when the
        // comparison fails and returns early.
        const std::unique_ptr<QTableWidget> deles(tabelaCabecalhos(pacote));
        const std::unique_ptr<QTableWidget> nosso(tabelaCabecalhos(projeto));
        QCOMPARE(mapearColunasPacote(deles.get(), nosso.get()), esperado);
    }

    void naoCriarNovasTracks()
    {
        ProjetoTeste destino;
        montarDestino(destino, {caminho("nao-criar")}, {"Um"}, {{"Baixo"}, {"Guia", "cue"}});
        RespostasTeste respostas;
        respostas.novas = NovasTracks::NaoCriar;
        QString erro;
        QCOMPARE(destino.importar(pacoteDados, &erro, respostas.perguntas()), 1);
        // Baixo and Guia find their columns, so the question mentions 10 - 2 = 8 new tracks.
        // Declining leaves out those clips but still imports the song with the two that match.
        QCOMPARE(respostas.perguntasNovas, 8);
        QCOMPARE(destino.grid()->columnCount(), 2);
        QCOMPARE(destino.setList()->item(1, 0)->text(), "Garota");
        QCOMPARE(PapeisClipe::lerCaminho(destino.grid()->item(1, 0)), midia + "/baixo.wav");
        QCOMPARE(PapeisClipe::lerTextoCue(destino.grid()->item(1, 1)), "1 Intro\n5 Verso");
        QCOMPARE(destino.mixer()->quantidadeColunas(), 2);
    }

    // Tabelas simples, sem mixer: mil colunas no projeto.
    void tetoDeTracks()
    {
        QTableWidget musicas;
        musicas.setObjectName("tabelaMusicas");
        QTableWidget tracks;
        tracks.setObjectName("tabelaTracks");
        QList<Track> colunas;
        QJsonArray linha;
        // Only the first column can match the package, so the import would add nine and reach
        // 1009.
        for (int c = 0; c < 1000; ++c) {
            colunas.append(Track{c == 0 ? QString("Baixo") : QString("T%1").arg(c)});
            linha.append("");
        }
        QVERIFY(restaurarTabelas(&musicas, musicasJson({"Um"})));
        QVERIFY(restaurarTabelas(&tracks, tracksJson(colunas, {linha})));
        Explorer explorer;
        QString erro;
        RespostasTeste respostas;
        // The mixer and the parent window are null here: the import has to work on bare tables.
        QCOMPARE(importarPacoteMusica(pacoteDados, &musicas, &tracks, nullptr, &explorer, {}, nullptr, &erro,
                                      respostas.perguntas()), -1);
        QCOMPARE(erro, "O projeto atingiria o limite de tracks.");
        QCOMPARE(tracks.columnCount(), 1000);
        QCOMPARE(musicas.rowCount(), 1);
        // The same full project accepts the song once no track is to be created, so the limit
        // applies to the resulting number of columns and not to the import as such.
        respostas.novas = NovasTracks::NaoCriar;
        QCOMPARE(importarPacoteMusica(pacoteDados, &musicas, &tracks, nullptr, &explorer, {}, nullptr, &erro,
                                      respostas.perguntas()), 1);
        QCOMPARE(PapeisClipe::lerCaminho(tracks.item(1, 0)), midia + "/baixo.wav");
    }

    // The last value is the position on screen, not the row index. Without a selection the song
    // goes to the end, 3 for three songs. In the moved case the selected row 2 is shown at
    // position 0, so the new one belongs at 1.
    void pontoDeInsercao_data()
    {
        QTest::addColumn<QStringList>("musicas");
        QTest::addColumn<int>("selecionada");
        QTest::addColumn<int>("visualEsperado");
        QTest::newRow("projeto vazio") << QStringList{} << -1 << 0;
        QTest::newRow("nenhuma selecionada") << QStringList{"Um", "Dois", "Três"} << -1 << 3;
        QTest::newRow("depois da selecionada movida") << QStringList{"Um", "Dois", "Três"} << 2 << 1;
        QTest::newRow("depois da última") << QStringList{"Um", "Dois"} << 1 << 2;
    }
    void pontoDeInsercao()
    {
        QFETCH(QStringList, musicas);
        QFETCH(int, selecionada);
        QFETCH(int, visualEsperado);
        ProjetoTeste destino;
        montarDestino(destino, {caminho("insercao")}, musicas, {{"Baixo"}});
        destino.janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&destino.janela));
        if (musicas.size() == 3) {
            // A linha 2 vista no topo, nas duas tabelas, como o set list espelha.
            destino.setList()->verticalHeader()->moveSection(2, 0);
            destino.grid()->verticalHeader()->moveSection(2, 0);
        }
        // Clearing the selection does not clear the current cell, so the case without a selection
        // checks that the import goes by what is selected.
        destino.setList()->clearSelection();
        if (selecionada >= 0) {
            destino.setList()->selectRow(selecionada);
            // A height unlike the default makes it visible that the new row takes over the height
            // of the selected one; without a selection it must get the default.
            destino.setList()->setRowHeight(selecionada, 47);
        }
        const int alturaPadrao = destino.setList()->verticalHeader()->defaultSectionSize();
        RespostasTeste respostas;
        QString erro;
        const int linha = destino.importar(pacoteDados, &erro, respostas.perguntas());
        QCOMPARE(linha, int(musicas.size()));
        for (QTableWidget* tabela : {destino.setList(), destino.grid()}) {
            QCOMPARE(tabela->verticalHeader()->visualIndex(linha), visualEsperado);
            QCOMPARE(tabela->rowHeight(linha), selecionada >= 0 ? 47 : alturaPadrao);
        }
        // The current cell and the selection are separate in Qt, so both are checked: the song
        // just imported must be the one in focus and the only sensible target of the next action.
        QCOMPARE(destino.setList()->currentRow(), linha);
        QCOMPARE(destino.setList()->selectionModel()->selectedRows().value(0).row(), linha);
    }

    // A rolagem horizontal do grid volta ao fim, mesmo com a célula atual levada
    // para a primeira coluna.
    void rolagemDoGridVolta()
    {
        ProjetoTeste destino;
        QList<Track> colunas;
        for (int c = 0; c < 12; ++c)
            colunas.append(Track{QString("T%1").arg(c)});
        // The matching track is the last one, index 12, far from the left edge, so making its cell
        // current would normally scroll the grid.
        colunas.append(Track{"Baixo"});
        montarDestino(destino, {caminho("rolagem")}, {"Um"}, colunas);
        destino.janela.resize(700, 500);
        destino.janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&destino.janela));
        QScrollBar* barra = destino.grid()->horizontalScrollBar();
        // With a shorter range setValue would clamp the 300, and the comparison at the end would
        // no longer test what it is meant to.
        QVERIFY(barra->maximum() > 300);
        barra->setValue(300);
        RespostasTeste respostas;
        // Creating no tracks keeps the columns, and with them the scroll range, the same before
        // and after.
        respostas.novas = NovasTracks::NaoCriar;
        QString erro;
        QCOMPARE(destino.importar(pacoteDados, &erro, respostas.perguntas()), 1);
        QCOMPARE(destino.grid()->currentColumn(), 12);
        QCOMPARE(barra->value(), 300);
    }

    // Grupos: o casado aponta para o id do projeto, o criado ganha um id novo sem
    // chaves; rotas de grupo seguem o mapa, ou "master" sem ele; as outras ficam.
    void mapaDeGrupos()
    {
        ProjetoTeste destino;
        // The project's group has the same name as one in the package but another id, p-banda
        // against g-banda, so the name has to make the link and the ids have to be translated.
        montarDestino(destino, {caminho("grupos")}, {"Um"}, {{"Banda", "grupo", "p-banda"}});
        destino.grid()->horizontalScrollBar()->setValue(0);
        RespostasTeste respostas;
        QString erro;
        QCOMPARE(destino.importar(pacoteDados, &erro, respostas.perguntas()), 1);
        QTableWidget* grid = destino.grid();
        QCOMPARE(grid->columnCount(), 10);
        // Ordem do pacote (os membros logo depois do seu grupo, como o painel os
        // arruma) menos a Banda casada.
        QStringList nomes;
        for (int c = 0; c < grid->columnCount(); ++c)
            nomes << grid->horizontalHeaderItem(c)->text();
        QCOMPARE(nomes, (QStringList{"Banda", "Baixo", "Guia", "Synth", "Cifra", "Vídeo", "Dobra", "Teclas", "Metais",
                                     "Sax"}));
        const QString metais = PapeisCabecalhoTrack::lerIdGrupo(grid->horizontalHeaderItem(8));
        // A text that is not a UUID parses to a null one. The parser accepts braces, so their
        // absence is checked apart, and so is that the package's own id was not carried over.
        QVERIFY(!QUuid::fromString(metais).isNull());
        QVERIFY(!metais.startsWith('{') && metais != "g-metais");
        // The member points to the id its group received here. Teclas, whose group already
        // existed, points to the project's id instead.
        QCOMPARE(PapeisCabecalhoTrack::lerGrupoPai(grid->horizontalHeaderItem(9)), metais);
        QCOMPARE(PapeisCabecalhoTrack::lerGrupoPai(grid->horizontalHeaderItem(7)), "p-banda");
        QCOMPARE(PapeisCabecalhoTrack::lerIdGrupo(grid->horizontalHeaderItem(0)), "p-banda");

        const QJsonArray mixer = destino.mixer()->gravarConfiguracao();
        // Sax left with grupo:g-metais and arrives with the new id; Teclas left with grupo:g-banda
        // and arrives with p-banda. An id left untranslated would name a group that this project
        // does not have.
        QCOMPARE(mixer.at(9)["rotaAsio"].toString(), "grupo:" + metais);
        QCOMPARE(mixer.at(7)["rotaAsio"].toString(), "grupo:p-banda");
        // Saídas do pacote que não são de grupo ficam como vieram.
        QCOMPARE(mixer.at(1)["rotaAsio"].toString(), "mono:1");
        QCOMPARE(mixer.at(6)["rotaAsio"].toString(), "stereo:2");
    }

    void rotaDeGrupoSemParVaiParaMaster()
    {
        ProjetoTeste origem;
        QVERIFY(origem.carregar(musicasJson({"Solta"}), tracksJson({{"Sax"}}, {{clipeAudio(midia + "/sax.wav")}})));
        QJsonArray mixer = origem.mixer()->gravarConfiguracao();
        QJsonObject sax = mixer.at(0).toObject();
        // Written straight into the saved mixer state, because the tables of this project have no
        // such group. The package therefore carries a route whose group it cannot describe.
        sax["rotaAsio"] = "grupo:g-que-nao-veio";
        mixer[0] = sax;
        origem.mixer()->restaurarConfiguracao(mixer);
        QString erro;
        QVERIFY(origem.exportar(caminho("solta.cvdlm"), 0, false, &erro));
        ProjetoTeste destino;
        montarDestino(destino, {caminho("solta")});
        RespostasTeste respostas;
        QCOMPARE(destino.importar(caminho("solta.cvdlm"), &erro, respostas.perguntas()), 0);
        QCOMPARE(destino.mixer()->gravarConfiguracao().at(0)["rotaAsio"].toString(), "master");
    }

    void religacao()
    {
        const QString raiz = caminho("religar");
        const QString base1 = raiz + "/base1";
        const QString base2 = raiz + "/base2";
        const QString projeto = raiz + "/projeto";
        QVERIFY(escrever(base1 + "/fundo/Voz.wav", "v"));                // achado uma vez (outra caixa)
        QVERIFY(escrever(base1 + "/a/teclas.wav", "t"));                 // dois com caudas iguais
        QVERIFY(escrever(base2 + "/b/teclas.wav", "t"));
        QVERIFY(escrever(base1 + "/x/baixo.wav", "b"));                  // dois, um com a pasta certa
        QVERIFY(escrever(base2 + "/show/stems/baixo.wav", "b"));
        QVERIFY(escrever(projeto + "/imagens/espera.png", "e"));         // só na pasta do projeto
        QVERIFY(escrever(base1 + "/.oculta/cifra.pdf", "c"));            // pasta oculta também
        QVERIFY(escrever(raiz + "/existe.wav", "e"));

        ProjetoTeste origem;
        // A package without files, so every missing path has to be found again on disk. The
        // /antigo paths and the Windows one test the search, while the last clip exists and must
        // keep its path untouched.
        QVERIFY(origem.carregar(
            musicasJson({"Religar"}),
            tracksJson({{"Voz"}, {"Teclas"}, {"Baixo"}, {"Vídeo", "video", {}, {}, "D:\\Show\\espera.png"},
                        {"Cifra", "partitura"}, {"Fica"}},
                       {{clipeAudio("/antigo/voz.WAV"), clipeAudio("/antigo/teclas.wav"),
                         clipeAudio("/antigo/Show/STEMS/baixo.wav"), "", clipeAudio("/antigo/cifra.pdf"),
                         clipeAudio(raiz + "/existe.wav")}})));
        QString erro;
        QVERIFY(origem.exportar(caminho("religar.cvdlm"), 0, false, &erro));

        ProjetoTeste destino;
        // Um link não é seguido: não vira um terceiro candidato.
        QVERIFY(QDir().mkpath(base1 + "/link"));
        QVERIFY(QFile::link(base2 + "/b/teclas.wav", base1 + "/link/teclas.wav"));
        montarDestino(destino, {base1, base2});
        RespostasTeste respostas;
        // The project folder is given apart from the base folders and is searched as well: the
        // standby image is found nowhere else.
        QCOMPARE(destino.importar(caminho("religar.cvdlm"), &erro, respostas.perguntas(), projeto), 0);
        QTableWidget* grid = destino.grid();
        const QTableWidgetItem* voz = grid->item(0, 0);
        QCOMPARE(PapeisClipe::lerCaminho(voz), base1 + "/fundo/Voz.wav");
        QCOMPARE(voz->text(), "Voz.wav");
        QCOMPARE(voz->toolTip(), base1 + "/fundo/Voz.wav");
        // Empate: fica com o caminho do pacote, que a verificação marcará ausente.
        QCOMPARE(PapeisClipe::lerCaminho(grid->item(0, 1)), "/antigo/teclas.wav");
        // Compared from the end and ignoring case, Show/STEMS/baixo.wav shares three parts with
        // this file and one with the copy in x, so the longer match wins.
        QCOMPARE(PapeisClipe::lerCaminho(grid->item(0, 2)), base2 + "/show/stems/baixo.wav");
        // The backslashes of the Windows path must count as separators, or the whole text would be
        // taken for a file name and nothing would be found.
        QCOMPARE(PapeisCabecalhoTrack::lerArquivoStandby(grid->horizontalHeaderItem(3)), projeto + "/imagens/espera.png");
        QCOMPARE(PapeisClipe::lerCaminho(grid->item(0, 4)), base1 + "/.oculta/cifra.pdf");
        QCOMPARE(PapeisClipe::lerCaminho(grid->item(0, 5)), raiz + "/existe.wav");
    }

    // Candidates are ranked by how many parts of the path agree from the end, ignoring case, and
    // an empty result means no choice. For /show/ao vivo/stems/baixo.wav one candidate agrees in 2
    // parts and the other in 3, so the second wins. Equal best scores give no answer, while a
    // single candidate is enough with just its name.
    void empatesDaReligacao_data()
    {
        QTest::addColumn<QString>("ausente");
        QTest::addColumn<QStringList>("candidatos");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("único, só o nome") << "/a/b/baixo.wav" << QStringList{"/x/y/Baixo.WAV"} << "/x/y/Baixo.WAV";
        QTest::newRow("dois, só o nome") << "/a/b/baixo.wav" << QStringList{"/x/baixo.wav", "/y/z/baixo.wav"} << "";
        QTest::newRow("dois, um com a pasta") << "/a/stems/baixo.wav"
                                             << QStringList{"/x/baixo.wav", "/y/Stems/baixo.wav"} << "/y/Stems/baixo.wav";
        QTest::newRow("empate com pasta") << "/a/stems/baixo.wav"
                                         << QStringList{"/x/stems/baixo.wav", "/y/stems/baixo.wav"} << "";
        QTest::newRow("cauda mais longa vence") << "/show/ao vivo/stems/baixo.wav"
                                               << QStringList{"/m/stems/baixo.wav", "/n/ao vivo/stems/baixo.wav"}
                                               << "/n/ao vivo/stems/baixo.wav";
        QTest::newRow("caminho do Windows") << "D:\\Show\\Stems\\baixo.wav"
                                           << QStringList{"/m/outra/baixo.wav", "/n/stems/baixo.wav"}
                                           << "/n/stems/baixo.wav";
        QTest::newRow("nenhum") << "/a/baixo.wav" << QStringList{} << "";
    }
    void empatesDaReligacao()
    {
        QFETCH(QString, ausente);
        QFETCH(QStringList, candidatos);
        QFETCH(QString, esperado);
        // The candidates go in as a set, which has no order, so the result cannot depend on which
        // file the search met first.
        QCOMPARE(escolherCandidato(ausente, QSet<QString>(candidatos.cbegin(), candidatos.cend())), esperado);
    }

    // Um clipe só com texto no pacote (caminho relativo lá) vira o arquivo ao lado do pacote.
    void textoRelativoAoLadoDoPacote()
    {
        const QString pastaPacote = caminho("relativo");
        QVERIFY(escrever(pastaPacote + "/stems/voz.wav", "v"));
        ProjetoTeste origem;
        // The cell is a plain string, so the package holds text and no absolute path for this
        // clip.
        QVERIFY(origem.carregar(musicasJson({"Relativa"}), tracksJson({{"Voz"}}, {{"stems/voz.wav"}})));
        QString erro;
        QVERIFY(origem.exportar(pastaPacote + "/relativa.cvdlm", 0, false, &erro));
        ProjetoTeste destino;
        montarDestino(destino, {caminho("relativo-base")});
        RespostasTeste respostas;
        QCOMPARE(destino.importar(pastaPacote + "/relativa.cvdlm", &erro, respostas.perguntas()), 0);
        // The path is resolved against the folder of the package, where stems was created, and not
        // against the base folder, which is empty.
        QCOMPARE(PapeisClipe::lerCaminho(destino.grid()->item(0, 0)), pastaPacote + "/stems/voz.wav");
    }
};

QTEST_MAIN(TstImportacaoMusica)
#include "tst_importacao_musica.moc"
