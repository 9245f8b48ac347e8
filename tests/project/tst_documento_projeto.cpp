// O documento do projeto nos widgets de verdade: gravação cifrada e abertura com
// progresso, o mixer na ordem da tela, os motivos de cada recusa sem tocar na
// janela, o conteúdo anterior de volta quando o grid recusa, documentos que não
// seriam abertos de novo, a gravação que falha no meio, o retrato de alterações
// e um laço de arquivos embaralhados.
#include "FixturesTabela.h"
#include "JanelaProjeto.h"

#include "panels/mixer/AmbienteMixer.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "project/CarregamentoProjeto.h"
#include "project/DocumentoProjeto.h"
#include "project/EscritaTabela.h"
#include "project/GravacaoProjeto.h"
#include "project/ProjetoCifrado.h"
#include "project/RestauracaoTabela.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace FixturesTabela;

namespace {

using Progresso = QList<QPair<int, QString>>;

// The tests compare the reported stages with a prefix of this list, so texts and percentages must
// match exactly and in order. For example, mid(0, 2) means that loading stopped after "Validando
// projeto...", and mid(0, 4) that it stopped at the tracks.
const Progresso progressoCompleto{{5, "Lendo projeto..."},
                                  {15, "Validando projeto..."},
                                  {30, "Carregando set list..."},
                                  {45, "Carregando tracks..."},
                                  {60, "Verificando pastas de audio..."},
                                  {75, "Restaurando mixer..."},
                                  {90, "Restaurando controles..."},
                                  {100, "Projeto carregado."}};

// The messages are repeated here literally instead of being shared with the loader, so a change of
// wording there makes these tests fail.
const QString mensagemContainer = QStringLiteral("O projeto criptografado esta incompleto, foi alterado ou usa outra chave.");
const QString mensagemFormato = QStringLiteral("Formato, versao ou tabelas do projeto Corvandale invalidos.");
const QString mensagemMusicas = QStringLiteral(
    "Estrutura da tabela de musicas invalida. Confira linhas, colunas, dados e os valores extras de cada musica.");
const QString mensagemTracks = QStringLiteral(
    "Estrutura da tabela de tracks invalida. Confira cabecalhos, tipos, linhas, colunas e os dados dos arquivos.");

// A file that can't be opened gives a marker text instead of an empty array, so it is not mistaken
// for an empty file.
QByteArray lerBytes(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray("<não abriu>");
}

// A short write counts as failure, so a test does not go on with a partly written input.
bool escreverBytes(const QString& caminho, const QByteArray& bytes)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) && arquivo.write(bytes) == bytes.size();
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes. idaEVolta relies on this
// when it compares the stored text with a new serialisation.
QByteArray compacto(const QJsonObject& objeto)
{
    return QJsonDocument(objeto).toJson(QJsonDocument::Compact);
}

// O JSON de dentro de um arquivo gravado.
QJsonObject documentoDe(const QString& caminho)
{
    // A file that can't be decoded gives an empty object, which then fails the size and value
    // checks of the caller.
    QByteArray json;
    if (!lerConteudoProjeto(lerBytes(caminho), json))
        return {};
    return QJsonDocument::fromJson(json).object();
}

// The outcome of one load: the result, the error text, the flag for a window left half changed,
// and the stages in the order they were reported.
struct Carga
{
    bool ok = false;
    QString erro;
    bool misturado = false;
    Progresso progresso;
};

Carga carregar(JanelaProjeto& janela, const QString& caminho)
{
    Carga carga;
    // The error starts with a marker, so a successful load must actively clear it: idaEVolta
    // expects an empty string, which would not be there if carregarProjeto left the text alone.
    carga.erro = QStringLiteral("<não limpo>");
    carga.ok = carregarProjeto(
        caminho, janela.musicas(), janela.tracks, janela.mixer, nullptr,
        [&carga](int porcentagem, const QString& texto) { carga.progresso.append({porcentagem, texto}); },
        &carga.erro, &carga.misturado);
    return carga;
}

// Documento mínimo válido: set list de uma música e grid de uma coluna de áudio.
QJsonObject documentoMinimo()
{
    // The counts agree with the data: one row of four columns in the set list, one column with one
    // header and one type in the grid. Tests break one of these relations at a time to get a
    // specific refusal. It is written as plain JSON, which the loader accepts as well as the
    // encrypted form.
    return QJsonObject{
        {"formato", "Corvandale"},
        {"versao", 1},
        {"musicas", QJsonObject{{"linhas", 1}, {"colunas", 4}, {"dados", QJsonArray{QJsonArray{"Nova", "4/4", "120", "C"}}}}},
        {"tracks", QJsonObject{{"linhas", 1},
                               {"colunas", 1},
                               {"cabecalhos", QJsonArray{"Baixo"}},
                               {"tipos", QJsonArray{"audio"}},
                               {"dados", QJsonArray{QJsonArray{"/midia/baixo.wav"}}}}}};
}

// Limite de tamanho de arquivo do processo, desfeito ao sair do escopo. Vale também
// para o root; o sinal que o excesso mandaria fica ignorado e a escrita só falha.
class LimiteTamanhoArquivo
{
public:
    // The limit applies to the whole process, so an object of this type should live only around
    // the write under test. While it exists, other files written by the process are limited too.
    explicit LimiteTamanhoArquivo(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &anterior);
        // The signal is ignored before the limit is lowered. With the default action, a write past
        // the limit would end the test process instead of returning an error.
        sinalAnterior = std::signal(SIGXFSZ, SIG_IGN);
        rlimit novo = anterior;
        // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise
        // the soft one again without privileges.
        novo.rlim_cur = bytes;
        ativo = setrlimit(RLIMIT_FSIZE, &novo) == 0;
    }
    ~LimiteTamanhoArquivo()
    {
        // The order is the reverse of the constructor: first the limit is lifted, then the old
        // signal action returns, so there is no moment with a low limit and a deadly signal.
        setrlimit(RLIMIT_FSIZE, &anterior);
        std::signal(SIGXFSZ, sinalAnterior);
    }
    // Says whether the system accepted the limit. The test checks it, since otherwise a save that
    // succeeds would be blamed on the wrong cause.
    bool ativo = false;

private:
    rlimit anterior{};
    void (*sinalAnterior)(int) = nullptr;
};

} // namespace

// The environment and the temporary folder are shared by all tests of the class. Each test uses
// file names of its own in that folder and builds its own windows, so no test depends on the
// result of another.
class TstDocumentoProjeto : public QObject
{
    Q_OBJECT

    AmbienteMixer ambiente;
    QTemporaryDir pasta;

    QString caminho(const QString& nome) const { return pasta.filePath(nome); }

private slots:
    void initTestCase()
    {
        QVERIFY(ambiente.preparar());
        QVERIFY(pasta.isValid());
        AmbienteMixer::configurarSaidas({0, 1}, {2});
    }
    void cleanupTestCase() { ambiente.encerrar(); }

    void idaEVolta()
    {
        JanelaProjeto origem;
        // The second argument decides the number of tracks: with 2 the mixer gets 16 channels, as
        // checked below, and with 1 it gets 8.
        origem.preencher(3, 2);
        const QString arquivo = caminho(QStringLiteral("ida.cvdl"));
        QVERIFY(gravarArquivoProjeto(arquivo, origem.musicas(), origem.tracks, origem.mixer));

        const QByteArray bytes = lerBytes(arquivo);
        // The encrypted form starts with a signature of ten bytes, nine letters and the byte 1.
        // The random changes in arquivosEmbaralhados count on this length.
        QVERIFY(bytes.startsWith(QByteArrayLiteral("CORVANENC\x01")));
        QByteArray json;
        QVERIFY(lerConteudoProjeto(bytes, json));
        const QJsonObject documento = QJsonDocument::fromJson(json).object();
        // Parsing and serialising again must give the same bytes, which shows that the stored text
        // is compact and has its keys in sorted order.
        QCOMPARE(json, compacto(documento));
        // The list is exact, so a new top-level key in the file must be added here. QJsonObject
        // returns keys sorted, whatever the order of insertion.
        QCOMPARE(documento.keys(), (QStringList{"formato", "midi", "mixer", "musicas", "saidas", "tracks", "versao"}));
        QCOMPARE(documento.value("formato").toString(), QStringLiteral("Corvandale"));
        QCOMPARE(documento.value("versao").toInt(), 1);
        QCOMPARE(documento.value("mixer").toArray().size(), 16);

        JanelaProjeto destino;
        const Carga carga = carregar(destino, arquivo);
        QVERIFY(carga.ok);
        QCOMPARE(carga.erro, QString());
        QCOMPARE(carga.progresso, progressoCompleto);
        // Besides the whole state, the mappings and output channels are compared directly on the
        // objects that hold them.
        QCOMPARE(destino.estado(), origem.estado());
        QCOMPARE(destino.controle->mapeamentosJson(), origem.controle->mapeamentosJson());
        QCOMPARE(destino.painel->gravarSaidas(), origem.painel->gravarSaidas());
        // Loading also leaves the cursor on the first cell of each table and selects the first row
        // of the set list, whatever was current in the saved window.
        QCOMPARE(destino.musicas()->currentRow(), 0);
        QCOMPARE(destino.musicas()->currentColumn(), 0);
        QVERIFY(destino.musicas()->selectionModel()->isRowSelected(0, {}));
        QCOMPARE(destino.tracks->currentRow(), 0);
        QCOMPARE(destino.tracks->currentColumn(), 0);
    }

    // O arquivo lista os canais na ordem da tela, com {} onde o mixer não tem canal;
    // reaberto, cada estado volta à sua coluna.
    void mixerNaOrdemDaTela()
    {
        JanelaProjeto origem;
        origem.preencher(2, 1);
        // Taken before the column moves, in logical order, to serve as reference for both the file
        // and the reopened window.
        const QJsonArray canais = origem.mixer->gravarConfiguracao();
        QCOMPARE(canais.size(), 8);
        // The ninth column is added to the grid after the mixer was filled, so the mixer has no
        // channel for it and the file must carry an empty object in that place.
        origem.tracks->setColumnCount(9);
        origem.tracks->setHorizontalHeaderItem(8, cabecalhoTrack(QStringLiteral("Nova"), QStringLiteral("audio")));
        // Moving visual position 5 to 0 gives the screen order 5, 0, 1, 2, 3, 4, 6, 7, with the
        // new column 8 still last.
        origem.tracks->horizontalHeader()->moveSection(5, 0);
        const QString arquivo = caminho(QStringLiteral("ordem.cvdl"));
        QVERIFY(gravarArquivoProjeto(arquivo, origem.musicas(), origem.tracks, origem.mixer));

        const QJsonArray gravado = documentoDe(arquivo).value("mixer").toArray();
        QCOMPARE(gravado.size(), 9);
        const QList<int> logicas{5, 0, 1, 2, 3, 4, 6, 7};
        for (int visual = 0; visual < logicas.size(); ++visual)
            QCOMPARE(gravado.at(visual), canais.at(logicas.at(visual)));
        // The placeholder keeps the list as long as the grid, so position and column still match
        // when the file is read.
        QCOMPARE(gravado.at(8), QJsonValue(QJsonObject()));

        JanelaProjeto destino;
        QVERIFY(carregar(destino, arquivo).ok);
        const QJsonArray reabertos = destino.mixer->gravarConfiguracao();
        QCOMPARE(reabertos.size(), 9);
        // Reopening turns the screen order into the logical order of the new grid. Channel 0 of
        // the reopened mixer must therefore match channel 5 of the original, channel 1 must match
        // channel 0, and so on.
        for (int visual = 0; visual < logicas.size(); ++visual) {
            const QJsonObject antes = canais.at(logicas.at(visual)).toObject();
            const QJsonObject depois = reabertos.at(visual).toObject();
            for (const char* chave : {"volumeDb", "pan", "mute"})
                QCOMPARE(depois.value(chave), antes.value(chave));
        }
    }

    // Cada recusa do leitor com o seu motivo e as etapas relatadas até ela; a
    // janela (tabelas, mixer, canais, mapeamentos) fica como estava.
    void motivosDaRecusa_data()
    {
        // The type says how the path is prepared in the test, and the content is written only for
        // the type "arquivo". The last column is the number of stages reported before the refusal:
        // 1 when the file can't be read or decoded, 2 when its content is invalid.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<int>("etapas");
        const QByteArray valido = compacto(documentoMinimo());
        // Starts from the valid document and replaces one key, so the refusal can only come from
        // that key.
        auto com = [](const char* chave, const QJsonValue& valor) {
            QJsonObject documento = documentoMinimo();
            documento[QLatin1String(chave)] = valor;
            return compacto(documento);
        };
        auto sem = [](const char* chave) {
            QJsonObject documento = documentoMinimo();
            documento.remove(QLatin1String(chave));
            return compacto(documento);
        };
        QByteArray alterado;
        if (!cifrarProjeto(valido, alterado))
            qFatal("cifrarProjeto falhou");
        // One bit is flipped at index 40, well past the ten signature bytes. The file is still
        // recognised as encrypted, and is refused for its altered content.
        alterado[40] = char(alterado[40] ^ 0x20);
        QJsonObject musicasRuins = documentoMinimo().value("musicas").toObject();
        // The set list now announces two rows while its data has one.
        musicasRuins["linhas"] = 2;
        QJsonObject tracksRuins = documentoMinimo().value("tracks").toObject();
        // The grid now has two headers for a single column.
        tracksRuins["cabecalhos"] = QJsonArray{"Baixo", "Voz"};

        // An empty path fails with an empty reason, after the first stage only.
        QTest::newRow("caminho vazio") << "vazio" << QByteArray() << QString() << 1;
        // The reason is the system's own text for a missing file, so the expected value is taken
        // from strerror instead of being fixed in one language.
        QTest::newRow("arquivo ausente") << "ausente" << QByteArray() << QString::fromLocal8Bit(std::strerror(ENOENT)) << 1;
        // Opening a FIFO for reading would normally wait for a writer, so this row also shows that
        // the load returns instead of hanging.
        QTest::newRow("FIFO") << "fifo" << QByteArray() << QStringLiteral("O caminho não é um arquivo comum.") << 1;
        QTest::newRow("pasta") << "pasta" << QByteArray() << QStringLiteral("O caminho não é um arquivo comum.") << 1;
        QTest::newRow("1 GiB e um byte") << "grande" << QByteArray()
                                         << QStringLiteral("O arquivo passa de 1 GiB, o tamanho máximo de um projeto.")
                                         << 1;
        QTest::newRow("contêiner alterado") << "arquivo" << alterado << mensagemContainer << 1;
        // The two bytes of the byte order mark are followed by five bytes: "{", "}" and half of a
        // space. UTF-16 needs an even number, so it fails in decoding, before the JSON parser. The
        // length 7 is explicit because the text contains zero bytes.
        QTest::newRow("UTF-16 de tamanho ímpar") << "arquivo" << QByteArray("\xFF\xFE{\0}\0 ", 7) << mensagemContainer
                                                 << 1;
        // O parser acusa o erro logo depois da aspa de "versao": o byte 18 da linha 3,
        // pois "ção" ocupa 5 bytes (em caracteres seria a coluna 16).
        QTest::newRow("erro de sintaxe na linha 3")
            << "arquivo" << QByteArray("{\n\"formato\": \"Corvandale\",\n\"nome\": \"ção\" \"versao\": 1\n}")
            << QStringLiteral("JSON invalido na linha 3, coluna 18: unterminated object") << 2;
        // Sem quebra de linha: a posição mais um.
        QTest::newRow("erro na linha 1") << "arquivo" << QByteArray("{\"formato\" 1}")
                                         << QStringLiteral("JSON invalido na linha 1, coluna 13: missing name separator")
                                         << 2;
        // An empty file has no signature, so it is treated as plain text and is refused by the
        // JSON parser at its very first position, in the second stage.
        QTest::newRow("arquivo vazio") << "arquivo" << QByteArray()
                                       << QStringLiteral("JSON invalido na linha 1, coluna 1: illegal value") << 2;
        QTest::newRow("lista em vez de objeto") << "arquivo" << QByteArray("[1,2]")
                                                << QStringLiteral("O JSON deve conter um objeto de projeto Corvandale.")
                                                << 2;
        QTest::newRow("versao 2") << "arquivo" << com("versao", 2) << mensagemFormato << 2;
        // The version has to be the number 1: neither the text "1" nor the fraction 1.5 below is
        // converted or rounded.
        QTest::newRow("versao \"1\"") << "arquivo" << com("versao", "1") << mensagemFormato << 2;
        QTest::newRow("versao 1.5") << "arquivo" << com("versao", 1.5) << mensagemFormato << 2;
        QTest::newRow("sem versao") << "arquivo" << sem("versao") << mensagemFormato << 2;
        // The format name is compared with case.
        QTest::newRow("formato \"corvandale\"") << "arquivo" << com("formato", "corvandale") << mensagemFormato << 2;
        QTest::newRow("musicas não objeto") << "arquivo" << com("musicas", QJsonArray()) << mensagemFormato << 2;
        QTest::newRow("sem tracks") << "arquivo" << sem("tracks") << mensagemFormato << 2;
        QTest::newRow("set list inválido") << "arquivo" << com("musicas", musicasRuins) << mensagemMusicas << 2;
        QTest::newRow("grid inválido") << "arquivo" << com("tracks", tracksRuins) << mensagemTracks << 2;
        // Os dois inválidos: o set list é conferido primeiro.
        QJsonObject ambos = documentoMinimo();
        ambos["musicas"] = musicasRuins;
        ambos["tracks"] = tracksRuins;
        QTest::newRow("os dois inválidos") << "arquivo" << compacto(ambos) << mensagemMusicas << 2;
    }
    void motivosDaRecusa()
    {
        QFETCH(QString, tipo);
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, motivo);
        QFETCH(int, etapas);
        // The row names contain spaces, quotes and accents, so the file name uses their hash
        // instead.
        QString alvo = caminho(QStringLiteral("recusa-") + QString::number(qHash(QTest::currentDataTag())));
        // Clears a leftover of the same name. The row "ausente" depends on this, as nothing
        // creates the file afterwards, and mkfifo would fail on an existing path.
        QFile::remove(alvo);
        if (tipo == "vazio")
            alvo.clear();
        else if (tipo == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(alvo).constData(), 0600), 0);
        else if (tipo == "pasta")
            QVERIFY(QDir().mkpath(alvo));
        else if (tipo == "grande") {
            // Esparso: não ocupa o disco.
            QFile arquivo(alvo);
            // One byte above the maximum is the smallest size that must be refused.
            QVERIFY(arquivo.open(QIODevice::WriteOnly) && arquivo.resize(DocumentoProjeto::tamanhoMaximoArquivo + 1));
        } else if (tipo == "arquivo")
            QVERIFY(escreverBytes(alvo, conteudo));

        JanelaProjeto janela;
        janela.preencher(2, 1);
        // The window is filled with other content than the documents under test, so a partial load
        // would change this state.
        const QJsonObject antes = janela.estado();
        const Carga carga = carregar(janela, alvo);
        QVERIFY(!carga.ok);
        QCOMPARE(carga.erro, motivo);
        QVERIFY(!carga.misturado);
        // With etapas equal to 1 the only stage reported must be "Lendo projeto..."; with 2,
        // "Validando projeto..." follows it and nothing more.
        QCOMPARE(carga.progresso, progressoCompleto.mid(0, etapas));
        QCOMPARE(janela.estado(), antes);
    }

    // Sem "midi", "mixer", "saidas" nem "explorer": mapeamentos vazios, canais como o
    // grid os refaz (o mixer leva o estado do canal i antigo ao canal i novo, sem
    // nada aplicado por cima) e os canais master e metrônomo com objetos vazios.
    void documentoSemPartesOpcionais_data()
    {
        // An undefined value stands for leaving the key out of the document altogether, which is
        // different from writing null.
        QTest::addColumn<QJsonValue>("mixer");
        QTest::newRow("sem mixer") << QJsonValue(QJsonValue::Undefined);
        // An object in place of the list must be ignored as a whole: the volume of -20 inside it
        // may not reach the channel.
        QTest::newRow("mixer que não é lista") << QJsonValue(QJsonObject{{"0", QJsonObject{{"volumeDb", -20}}}});
    }
    void documentoSemPartesOpcionais()
    {
        QFETCH(QJsonValue, mixer);
        QJsonObject documento = documentoMinimo();
        if (!mixer.isUndefined())
            documento["mixer"] = mixer;
        const QString arquivo = caminho(QStringLiteral("minimo.json"));
        QVERIFY(escreverBytes(arquivo, compacto(documento)));

        JanelaProjeto janela;
        janela.preencher(2, 1);
        const QJsonArray canaisAntes = janela.mixer->gravarConfiguracao();
        QVERIFY(carregar(janela, arquivo).ok);
        QCOMPARE(janela.controle->mapeamentosJson(), QJsonArray());
        // The grid shrinks from eight columns to one, and the remaining channel keeps the state
        // that channel 0 had before the load.
        QCOMPARE(janela.mixer->gravarConfiguracao(), QJsonArray{canaisAntes.at(0)});
        JanelaProjeto nova;
        // A new window that reads an empty object gives the reference for a document without
        // "saidas".
        nova.painel->lerSaidas({});
        QCOMPARE(janela.painel->gravarSaidas(), nova.painel->gravarSaidas());
    }

    // O grid recusa o preenchimento depois que o set list já foi trocado (aqui um
    // grid com o nome do set list, cujas regras não aceitam 8 colunas): o set list
    // anterior volta e a janela fica inteira como estava. Um set list anterior que
    // não se deixa restaurar (5 colunas) deixa a janela misturada, e quem chama sabe.
    void gridRecusaDepoisDoSetList_data()
    {
        QTest::addColumn<bool>("restauravel");
        QTest::newRow("set list com linha movida volta") << true;
        QTest::newRow("set list de 5 colunas não volta") << false;
    }
    void gridRecusaDepoisDoSetList()
    {
        QFETCH(bool, restauravel);
        JanelaProjeto origem;
        origem.preencher(4, 1);
        const QString arquivo = caminho(QStringLiteral("recusa-grid.cvdl"));
        QVERIFY(gravarArquivoProjeto(arquivo, origem.musicas(), origem.tracks, origem.mixer));

        JanelaProjeto janela;
        janela.preencher(2, 1);
        // The moved row makes the first case stricter: the old set list must come back with its
        // row order, not only with its texts. With five columns the old set list is itself invalid
        // and can't be restored.
        if (restauravel)
            janela.musicas()->verticalHeader()->moveSection(1, 0);
        else
            janela.musicas()->setColumnCount(5);
        janela.tracks->setObjectName(TabelaProjeto::nomeMusicas);
        // Taken after the preparation above, so the comparison at the end covers the moved row and
        // the renamed grid.
        const QJsonObject antes = janela.estado();
        const Carga carga = carregar(janela, arquivo);
        QVERIFY(!carga.ok);
        // This refusal comes with an empty error text, so a caller learns of it from the return
        // value and of the mixed state from the separate flag.
        QCOMPARE(carga.erro, QString());
        QCOMPARE(carga.misturado, !restauravel);
        // Four stages: the load stops at "Carregando tracks...", after the set list was already
        // replaced.
        QCOMPARE(carga.progresso, progressoCompleto.mid(0, 4));
        if (restauravel)
            QCOMPARE(janela.estado(), antes);
    }

    // Um documento que a leitura recusaria não é gravado, e o arquivo anterior fica.
    void gravacaoDeDocumentoQueNaoAbriria_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("set list de 5 colunas") << 0;
        QTest::newRow("membro de um grupo que não existe") << 1;
        QTest::newRow("vídeo de espera com NUL no caminho") << 2;
    }
    void gravacaoDeDocumentoQueNaoAbriria()
    {
        QFETCH(int, caso);
        JanelaProjeto janela;
        janela.preencher(2, 1);
        const QString arquivo = caminho(QStringLiteral("nao-abriria.cvdl"));
        // A good save comes first, so there is an earlier file to be preserved when the second one
        // is refused.
        QVERIFY(gravarArquivoProjeto(arquivo, janela.musicas(), janela.tracks, janela.mixer));
        const QByteArray anterior = lerBytes(arquivo);
        // Each case breaks one rule of the reader. For the NUL case the length 14 is given
        // explicitly, as the conversion would otherwise stop at the zero byte and produce the
        // valid path "/midia/a".
        if (caso == 0)
            janela.musicas()->setColumnCount(5);
        else if (caso == 1)
            janela.tracks->horizontalHeaderItem(2)->setData(PapeisCabecalhoTrack::GrupoPai, QStringLiteral("sumiu"));
        else
            janela.tracks->horizontalHeaderItem(6)->setData(PapeisCabecalhoTrack::ArquivoStandby,
                                                            QString::fromUtf8("/midia/a\0b.png", 14));
        QVERIFY(!gravarArquivoProjeto(arquivo, janela.musicas(), janela.tracks, janela.mixer));
        QCOMPARE(lerBytes(arquivo), anterior);
    }

    // A escrita falha no meio (limite de tamanho de arquivo, que vale também para o
    // root): o arquivo anterior fica byte a byte e nenhum temporário sobra.
    void gravacaoQueFalhaNoMeio()
    {
        // A folder of its own, so the listing at the end can only show what these saves left
        // behind.
        QTemporaryDir destino;
        QVERIFY(destino.isValid());
        const QString arquivo = destino.filePath(QStringLiteral("projeto.cvdl"));
        JanelaProjeto janela;
        janela.preencher(2, 1);
        QVERIFY(gravarArquivoProjeto(arquivo, janela.musicas(), janela.tracks, janela.mixer));
        const QByteArray anterior = lerBytes(arquivo);
        // Forty songs and sixteen tracks make the new project larger than the 4096 bytes allowed
        // below.
        janela.preencher(40, 2);
        {
            // The inner block ends the limit before the following checks. If a check inside it
            // fails, the early return also runs the destructor and restores the process.
            LimiteTamanhoArquivo limite(4096);
            QVERIFY(limite.ativo);
            QVERIFY(!gravarArquivoProjeto(arquivo, janela.musicas(), janela.tracks, janela.mixer));
        }
        QCOMPARE(lerBytes(arquivo), anterior);
        // Hidden files are listed too, since a temporary file may have a name that starts with a
        // dot.
        QCOMPARE(QDir(destino.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"projeto.cvdl"});
        // The same save succeeds once the limit is gone, and the size above 4096 confirms that the
        // limit was what stopped the first attempt.
        QVERIFY(gravarArquivoProjeto(arquivo, janela.musicas(), janela.tracks, janela.mixer));
        QVERIFY(lerBytes(arquivo).size() > 4096);
    }

    // O retrato muda com o que o arquivo guarda (tabelas, ordem de colunas e de
    // linhas, canais, mapeamentos) e não com as pastas-base do projeto.
    void retratoDeAlteracoes()
    {
        // One change applied to a filled window and whether it must show in the state. The name is
        // used as the message when the check fails.
        struct Caso
        {
            const char* nome;
            std::function<void(JanelaProjeto&)> mudar;
            bool muda;
        };
        const QString comPastas = caminho(QStringLiteral("com-pastas.json"));
        const QString semPastas = caminho(QStringLiteral("sem-pastas.json"));
        QJsonObject documento = documentoMinimo();
        QVERIFY(escreverBytes(semPastas, compacto(documento)));
        // The two documents differ only in this key. The folder list mixes a plain text and an
        // object.
        documento["explorer"] = QJsonObject{{"pastasBase", QJsonArray{"/midia", QJsonObject{{"caminho", "/outra"}}}},
                                            {"selecionada", "/midia"}};
        QVERIFY(escreverBytes(comPastas, compacto(documento)));

        const std::vector<Caso> casos{
            {"nada", [](JanelaProjeto&) {}, false},
            {"coluna do grid movida", [](JanelaProjeto& j) { j.tracks->horizontalHeader()->moveSection(3, 0); }, true},
            {"linha do set list movida", [](JanelaProjeto& j) { j.musicas()->verticalHeader()->moveSection(0, 2); },
             true},
            {"texto de uma música", [](JanelaProjeto& j) { j.musicas()->item(1, 0)->setText("Outra"); }, true},
            {"canal do mixer",
             [](JanelaProjeto& j) {
                 // The JSON values are copies, so the channel is taken out, changed, put back in
                 // the list and the whole list applied again. Changing the copy alone would not
                 // reach the mixer.
                 QJsonArray canais = j.mixer->gravarConfiguracao();
                 QJsonObject canal = canais.at(2).toObject();
                 canal["pan"] = 77;
                 canais[2] = canal;
                 j.mixer->restaurarConfiguracao(canais);
             },
             true},
            {"mapeamento MIDI", [](JanelaProjeto& j) { j.controle->carregarMapeamentos({}); }, true},
            {"canal master",
             [](JanelaProjeto& j) {
                 // The same pattern as for the mixer: read all outputs, change the master channel
                 // and apply the complete object again.
                 QJsonObject saidas = j.painel->gravarSaidas();
                 QJsonObject master = saidas.value("master").toObject();
                 master["pan"] = -40;
                 saidas["master"] = master;
                 j.painel->lerSaidas(saidas);
             },
             true},
        };
        // Each case gets a new window, so one change can't hide or cause the result of the next.
        for (const Caso& caso : casos) {
            JanelaProjeto janela;
            janela.preencher(3, 1);
            const QJsonObject antes = janela.estado();
            caso.mudar(janela);
            QVERIFY2((janela.estado() != antes) == caso.muda, caso.nome);
        }

        JanelaProjeto janela;
        janela.preencher(3, 1);
        // A coluna movida muda o grid; o mixer segue na ordem dele.
        const QJsonValue mixerAntes = janela.estado().value("mixer");
        // In the state the mixer keeps its logical order, unlike in the file, where the channels
        // follow the screen. The move is still noticed through the state of the grid.
        janela.tracks->horizontalHeader()->moveSection(3, 0);
        QCOMPARE(janela.estado().value("mixer"), mixerAntes);

        QVERIFY(carregar(janela, semPastas).ok);
        const QJsonObject semExplorer = janela.estado();
        QVERIFY(carregar(janela, comPastas).ok);
        // Both loads go into the same window, so the second one must neither add the folders to
        // the state nor change anything else in it.
        QCOMPARE(janela.estado(), semExplorer);
        // The state has no "formato" or "versao", which belong only to the saved document.
        QCOMPARE(semExplorer.keys(), (QStringList{"midi", "mixer", "musicas", "saidas", "tracks"}));
        // Without a grid there is no state to build, and the result is an empty object.
        QCOMPARE(montarEstadoProjeto(janela.musicas(), nullptr, janela.mixer), QJsonObject());
    }

    // Cada truncamento de um projeto pequeno, puro e cifrado, bits trocados e bytes
    // ao acaso: nunca cai; falha com motivo e a janela intacta. Um bit trocado no
    // texto puro pode dar outro documento válido, que então abre.
    void arquivosEmbaralhados()
    {
        JanelaProjeto janela;
        janela.preencher(2, 1);
        const QString gravado = caminho(QStringLiteral("fuzz.cvdl"));
        QVERIFY(gravarArquivoProjeto(gravado, janela.musicas(), janela.tracks, janela.mixer));
        const QByteArray cifrado = lerBytes(gravado);
        QByteArray puro;
        QVERIFY(lerConteudoProjeto(cifrado, puro));
        const QString original = caminho(QStringLiteral("fuzz-original.json"));
        QVERIFY(escreverBytes(original, puro));
        // The reference is the state after a load, not after preencher, so every later comparison
        // sets a loaded window against a loaded window.
        QVERIFY(carregar(janela, original).ok);
        QJsonObject referencia = janela.estado();

        const QString alvo = caminho(QStringLiteral("fuzz-alvo"));
        // One attempt: true when the outcome is acceptable. A refusal needs a reason, no mixed
        // flag and an unchanged window. An opening is accepted only if podeAbrir allows it, and
        // then the original is loaded again to bring the shared window back to the reference.
        auto tentar = [&](const QByteArray& bytes, bool podeAbrir) {
            if (!escreverBytes(alvo, bytes))
                return false;
            const Carga carga = carregar(janela, alvo);
            if (carga.ok) {
                // Volta ao original para a próxima tentativa.
                return podeAbrir && carregar(janela, original).ok && janela.estado() == referencia;
            }
            return !carga.erro.isEmpty() && !carga.misturado && janela.estado() == referencia;
        };
        // The loop stops one byte before the full size, since the complete file would open.
        for (qsizetype n = 0; n < cifrado.size(); ++n)
            QVERIFY2(tentar(cifrado.left(n), false), qPrintable(QStringLiteral("cifrado com %1 bytes").arg(n)));
        // The compact text ends with the brace that closes the document, so each shorter prefix is
        // incomplete JSON and must fail.
        for (qsizetype n = 0; n < puro.size(); ++n)
            QVERIFY2(tentar(puro.left(n), false), qPrintable(QStringLiteral("puro com %1 bytes").arg(n)));

        // The fixed seed gives the same sequence in every run, so the number in a failure message
        // leads back to the same input.
        QRandomGenerator aleatorio(1709);
        for (int i = 0; i < 1500; ++i) {
            // Even attempts change the encrypted file and odd ones the plain text.
            const bool ehCifrado = i % 2 == 0;
            QByteArray bytes = ehCifrado ? cifrado : puro;
            // Between one and three changes per attempt.
            const int trocas = 1 + int(aleatorio.bounded(3));
            for (int t = 0; t < trocas; ++t) {
                // In the encrypted file the first ten bytes are skipped, so the signature stays
                // whole and the change hits what follows. For a file of 500 bytes the position
                // runs from 10 to 499; in the plain text it starts at 0.
                const int posicao = (ehCifrado ? 10 : 0) + int(aleatorio.bounded(int(bytes.size()) - (ehCifrado ? 10 : 0)));
                bytes[posicao] = char(bytes[posicao] ^ (1 << aleatorio.bounded(8)));
            }
            // Only the plain text may still open after a change, for instance when a letter of a
            // song name turns into another one.
            QVERIFY2(tentar(bytes, !ehCifrado), qPrintable(QStringLiteral("troca %1").arg(i)));
        }
        for (int i = 0; i < 1000; ++i) {
            // Lengths run from 0 to 399, so empty input can occur here too.
            QByteArray bytes(int(aleatorio.bounded(400)), '\0');
            for (char& c : bytes)
                c = char(aleatorio.bounded(256));
            // A quarter of the inputs gets the signature and another quarter a believable JSON
            // start, so that the noise gets past the first checks. The other half stays purely
            // random, and none of them may open.
            if (i % 4 == 0)
                bytes.prepend("CORVANENC\x01");
            else if (i % 4 == 1)
                bytes.prepend("{\"formato\":\"Corvandale\",\"versao\":1,");
            QVERIFY2(tentar(bytes, false), qPrintable(QStringLiteral("bytes ao acaso %1").arg(i)));
        }
    }
};

QTEST_MAIN(TstDocumentoProjeto)
#include "tst_documento_projeto.moc"
