// Configurações de áudio: leitura do que foi guardado (inclusive na forma que o arquivo
// INI do Linux devolve), ajuste ao dispositivo, saídas padrão, gravação por driver e o
// vocabulário das rotas.
#include "audio/ConfiguracaoAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Um caso de ajuste: o que uma execução anterior deixou no grupo do driver (linhas INI
// cruas, na forma do QSettings) e o dispositivo encontrado agora.
struct CasoAjuste {
    // The row name and the driver are UTF-8 literals. The seeding and the test both decode the
    // driver with fromUtf8, so they arrive at the same group name.
    const char* nome;
    const char* driver;
    // Each entry is split at its first '='. An empty list writes no key at all, which is how a
    // driver counts as never saved; a present but empty list is written as "mono=@Invalid()"
    // instead.
    QStringList guardado; // "chave=valor" dentro do grupo do driver
    int canais;
    QList<int> taxas;
    QList<int> buffers;
    int bufferPreferido;
    int taxaEsperada;
    int bufferEsperado;
    QList<int> monoEsperado;
    QList<int> stereoEsperado;
};

// Shared by initTestCase, which writes the guardado lines, and by ajusteAoDispositivo, which
// checks the result by index. All cases sit in one file at the same time, so each needs a driver
// name of its own, or its lines would mix with another's.
const QList<CasoAjuste>& casosAjuste()
{
    // Outputs are zero-based channel indexes. With 8 channels "mono=12, 1" keeps only 1, since the
    // last index is 7. With 7 channels "stereo=3, 6, 4" keeps only 4: 3 is odd, and 6 would need
    // channel 7 as its right side. The default pair appears only when neither list was stored, so
    // "stereo=y" gives no output, not the pair 1/2.
    static const QList<CasoAjuste> casos = {
        {"taxa fora da lista vira a menor", "Taxa Fora", {"taxa=44100"}, 8, {48000, 96000}, {1024}, 1024,
         48000, 1024, {}, {0}},
        {"taxa sem lista fica", "Taxa Sem Lista", {"taxa=44100"}, 8, {}, {1024}, 1024, 44100, 1024, {}, {0}},
        {"buffer fora da lista vira o preferido", "Buffer Fora", {"buffer=1024"}, 2, {48000}, {64, 128, 256},
         128, 48000, 128, {}, {0}},
        {"sem tamanhos dá o preferido, até 0", "Sem Tamanhos", {"buffer=1024"}, 2, {48000}, {}, 0, 48000, 0,
         {}, {0}},
        {"buffer da lista fica", "Buffer Na Lista", {"buffer=256", "taxa=96000"}, 2, {48000, 96000},
         {64, 256}, 64, 96000, 256, {}, {0}},
        {"mono além dos canais cai", "Mono Alem", {"mono=12, 1", "stereo=@Invalid()"}, 8, {48000}, {1024},
         1024, 48000, 1024, {1}, {}},
        {"estéreo ímpar ou no último canal cai", "Estereo Impar", {"mono=@Invalid()", "stereo=3, 6, 4"}, 7,
         {48000}, {1024}, 1024, 48000, 1024, {}, {4}},
        {"mono vazio presente, estéreo de um elemento", "Mono Vazio", {"mono=@Invalid()", "stereo=0"}, 8,
         {48000}, {1024}, 1024, 48000, 1024, {}, {0}},
        {"listas como textos de uma execução anterior", "Textos", {"mono=3, 0", "stereo=4, 2"}, 8, {48000},
         {1024}, 1024, 48000, 1024, {0, 3}, {2, 4}},
        // A forma que o próprio salvar deixa para uma lista de um elemento.
        {"lista de um elemento gravada como variante", "Variante",
         {"mono=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1\\0\\0\\0\\x2\\0\\0\\0\\x5)", "stereo=@Invalid()"}, 8,
         {48000}, {1024}, 1024, 48000, 1024, {5}, {}},
        {"entradas que não são números são ignoradas", "Lixo", {"mono=x, 2, -1", "stereo=y"}, 8, {48000},
         {1024}, 1024, 48000, 1024, {2}, {}},
        {"nunca salvo, 8 canais: par 1/2", "Novo Oito", {}, 8, {48000}, {1024}, 1024, 48000, 1024, {}, {0}},
        {"nunca salvo, 1 canal: mono 1", "Novo Um", {}, 1, {48000}, {1024}, 1024, 48000, 1024, {0}, {}},
        {"nunca salvo, sem canais: nada", "Novo Zero", {}, 0, {48000}, {1024}, 1024, 48000, 1024, {}, {}},
    };
    return casos;
}

// Builds a device in memory, so no audio hardware is needed. The defaults accept 48000 and 1024,
// the same values a first run starts with.
DispositivoAsio dispositivo(const QString& nome, int canais, const QList<int>& taxas = {48000},
                            const QList<int>& buffers = {1024}, int preferido = 1024)
{
    DispositivoAsio d;
    d.nome = nome;
    d.indice = 0;
    for (int k = 0; k < canais; ++k)
        d.canais.append(QStringLiteral("Out %1").arg(k + 1));
    d.taxas = taxas;
    d.buffers = buffers;
    d.bufferPreferido = preferido;
    // The "Taxa Sem Lista" case passes no rates, and first() must not be called on an empty list,
    // so 0 is used there.
    d.taxaPadrao = taxas.isEmpty() ? 0 : taxas.first();
    return d;
}

// Lets expected lists be written in any order: {3, 12} and {12, 3} compare equal as sets.
QSet<int> conjunto(const QList<int>& lista)
{
    return QSet<int>(lista.cbegin(), lista.cend());
}

// Chave de um grupo de driver dentro da seção [ASIO] do arquivo INI.
QString chaveIni(const QString& driver, const QString& chave)
{
    // The section header already supplies "ASIO/", so it is cut off. The INI format writes the
    // deeper group separators as backslashes: driver "Foo" and key "taxa" give
    // drivers\466f6f\taxa.
    return grupoDriverAsio(driver).mid(QStringLiteral("ASIO/").size()).replace(QLatin1Char('/'), QLatin1Char('\\'))
        + chave;
}

// Chooses the driver that the next ConfiguracaoAudio finds as the one in use. Call it before
// building the object, because the constructor is what reads the key. An empty name removes the
// key, which restores the state of a first run.
void definirDriverGuardado(const QString& driver)
{
    // On Linux this organisation and application pair resolves to the file under XDG_CONFIG_HOME
    // that initTestCase seeds, so the names here and the path there must change together.
    QSettings configuracoes(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
    if (driver.isEmpty())
        configuracoes.remove(QStringLiteral("ASIO/driver"));
    else
        configuracoes.setValue(QStringLiteral("ASIO/driver"), driver);
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in declaration order, feeding each from
// its _data slot when it has one. All of them share a single settings file, so a test that depends
// on the driver in use sets it itself, and driver names are kept apart between tests.
class TesteConfiguracaoAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void grupoDoDriver_data();
    void grupoDoDriver();
    void primeiraExecucao();
    void construcaoLeGuardadoSemDispositivo();
    void ajusteAoDispositivo_data();
    void ajusteAoDispositivo();
    void driverNuncaSalvoGanhaSaidaPadrao_data();
    void driverNuncaSalvoGanhaSaidaPadrao();
    void driverAusenteContinuaSelecionavel();
    void semReaplicarNadaMuda();
    void salvarPreservaOutroDriver();
    void listaDeSaidas();
    void rotulos_data();
    void rotulos();
    void instanciaUnica();
};

// Writes raw text instead of going through QSettings, so that the exact stored forms, such as a
// bare "3, 0" or @Invalid(), reach the reader. A failed check here makes Qt Test skip every test
// function.
void TesteConfiguracaoAudio::initTestCase()
{
    // Semeia o arquivo antes do primeiro acesso, como uma execução anterior o deixou.
    const QString pasta = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Corvandale");
    // The temporary directory starts out empty, and QFile::open does not create missing parent
    // directories.
    QVERIFY(QDir().mkpath(pasta));
    QFile arquivo(pasta + QStringLiteral("/Corvandale.conf"));
    // An existing file would mean that something wrote settings earlier or that the directory is
    // not the isolated one, and the expected values would no longer hold.
    QVERIFY(!arquivo.exists());
    QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Text));
    QString texto = QStringLiteral("[ASIO]\n");
    for (const CasoAjuste& caso : casosAjuste())
        for (const QString& linha : caso.guardado) {
            // mid(igual) keeps the '=', so "taxa=44100" is rebuilt as the full key followed by
            // "=44100".
            const qsizetype igual = linha.indexOf(QLatin1Char('='));
            texto += chaveIni(QString::fromUtf8(caso.driver), linha.left(igual)) + linha.mid(igual) + QLatin1Char('\n');
        }
    // This driver serves the tests that read settings without adjusting them to a device. Its
    // values are picky on purpose of the checks: mono 12 exceeds an 8-channel device, and stereo 3
    // is odd.
    texto += chaveIni(QStringLiteral("Guardado"), QStringLiteral("taxa=96000\n"));
    texto += chaveIni(QStringLiteral("Guardado"), QStringLiteral("buffer=64\n"));
    texto += chaveIni(QStringLiteral("Guardado"), QStringLiteral("mono=12, 3\n"));
    texto += chaveIni(QStringLiteral("Guardado"), QStringLiteral("stereo=3, 4\n"));
    // The buffered text reaches the disk when arquivo is destroyed at the end of this function,
    // before any test opens the settings.
    arquivo.write(texto.toUtf8());
}

// The group name is the driver's UTF-8 bytes in hexadecimal: "Ú" is the two bytes c3 9a. A '/'
// becomes 2f, so a driver name cannot open an extra group level. An empty name leaves two slashes
// in a row.
void TesteConfiguracaoAudio::grupoDoDriver_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("grupo");
    QTest::newRow("Foo") << "Foo" << "ASIO/drivers/466f6f/";
    QTest::newRow("acento em UTF-8") << QStringLiteral("Ú") << "ASIO/drivers/c39a/";
    QTest::newRow("barra e espaço") << "a/ b" << "ASIO/drivers/612f2062/";
    QTest::newRow("vazio") << "" << "ASIO/drivers//";
}

void TesteConfiguracaoAudio::grupoDoDriver()
{
    QFETCH(QString, driver);
    QFETCH(QString, grupo);
    QCOMPARE(grupoDriverAsio(driver), grupo);
}

// Without a chosen driver the defaults apply, even though the file already holds groups for many
// drivers; none of their values may leak in.
void TesteConfiguracaoAudio::primeiraExecucao()
{
    definirDriverGuardado(QString());
    ConfiguracaoAudio configuracao;
    const ParametrosAudio p = configuracao.parametros();
    QVERIFY(p.driver.isEmpty());
    QCOMPARE(p.taxa, 48000);
    QCOMPARE(p.buffer, 1024);
    QVERIFY(p.mono.isEmpty());
    QVERIFY(p.stereo.isEmpty());
    QVERIFY(configuracao.saidasConfiguradas().isEmpty());
    QVERIFY(configuracao.dispositivos().isEmpty());
}

void TesteConfiguracaoAudio::construcaoLeGuardadoSemDispositivo()
{
    // Sem lista de dispositivos ainda: nada é comparado com o aparelho, só o ímpar cai.
    definirDriverGuardado(QStringLiteral("Guardado"));
    ConfiguracaoAudio configuracao;
    const ParametrosAudio p = configuracao.parametros();
    QCOMPARE(p.driver, QStringLiteral("Guardado"));
    QCOMPARE(p.taxa, 96000);
    QCOMPARE(p.buffer, 64);
    // 12 survives because there is no channel count to compare it with yet.
    QCOMPARE(p.mono, conjunto({3, 12}));
    // From "3, 4" only 4 remains, as a stereo pair has to start on an even index.
    QCOMPARE(p.stereo, conjunto({4}));
}

// The row carries only an index, so the test fetches the whole case from the shared list instead
// of needing a column per field.
void TesteConfiguracaoAudio::ajusteAoDispositivo_data()
{
    QTest::addColumn<int>("indice");
    for (int i = 0; i < casosAjuste().size(); ++i)
        QTest::newRow(casosAjuste().at(i).nome) << i;
}

// Checks carregarParametros for a device that is not the one in use. The constructor gets whatever
// driver the file holds at that moment, which does not matter, since the result depends on the
// device passed in.
void TesteConfiguracaoAudio::ajusteAoDispositivo()
{
    QFETCH(int, indice);
    const CasoAjuste& caso = casosAjuste().at(indice);
    ConfiguracaoAudio configuracao;
    const ParametrosAudio antes = configuracao.parametros();
    const ParametrosAudio p = configuracao.carregarParametros(dispositivo(
        QString::fromUtf8(caso.driver), caso.canais, caso.taxas, caso.buffers, caso.bufferPreferido));
    QCOMPARE(p.driver, QString::fromUtf8(caso.driver));
    QCOMPARE(p.taxa, caso.taxaEsperada);
    QCOMPARE(p.buffer, caso.bufferEsperado);
    QCOMPARE(p.mono, conjunto(caso.monoEsperado));
    QCOMPARE(p.stereo, conjunto(caso.stereoEsperado));
    // Loading only returns the adjusted values; the parameters in use stay as they were until
    // salvar or definirDispositivos changes them.
    QCOMPARE(configuracao.parametros(), antes);
}

// Keys count channels from 0 and labels from 1, so "stereo:0" is shown as "1/2". A mono output has
// no right channel, marked by -1.
void TesteConfiguracaoAudio::driverNuncaSalvoGanhaSaidaPadrao_data()
{
    QTest::addColumn<int>("canais");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<int>("esquerdo");
    QTest::addColumn<int>("direito");
    QTest::newRow("8 canais") << 8 << "stereo:0" << "1/2" << 0 << 1;
    QTest::newRow("1 canal") << 1 << "mono:0" << "1" << 0 << -1;
}

void TesteConfiguracaoAudio::driverNuncaSalvoGanhaSaidaPadrao()
{
    QFETCH(int, canais);
    QFETCH(QString, chave);
    QFETCH(QString, rotulo);
    QFETCH(int, esquerdo);
    QFETCH(int, direito);
    // The channel count is part of the name, so the two rows use separate drivers.
    const QString driver = QStringLiteral("Nunca Salvo %1").arg(canais);
    definirDriverGuardado(driver);
    ConfiguracaoAudio configuracao;
    QSignalSpy alterada(&configuracao, &ConfiguracaoAudio::alterada);
    // The driver in use comes second in the list, so the test passes only if it is matched by name
    // and not by position.
    configuracao.definirDispositivos({dispositivo(QStringLiteral("Outro"), 2), dispositivo(driver, canais)}, true);
    // The device list and the parameters both change here, yet listeners get one signal.
    QCOMPARE(alterada.count(), 1);
    const QList<SaidaAudioConfigurada> saidas = configuracao.saidasConfiguradas();
    QCOMPARE(saidas.size(), 1);
    QCOMPARE(saidas.first().chave, chave);
    QCOMPARE(saidas.first().rotulo, rotulo);
    QCOMPARE(saidas.first().canalEsquerdo, esquerdo);
    QCOMPARE(saidas.first().canalDireito, direito);
    QCOMPARE(configuracao.dispositivos().size(), 2);
}

// Covers a chosen driver that disappears: its stored parameters stay untouched, and it is appended
// to the device list with indice -1, so it can still be selected.
void TesteConfiguracaoAudio::driverAusenteContinuaSelecionavel()
{
    definirDriverGuardado(QStringLiteral("Guardado"));
    ConfiguracaoAudio configuracao;
    const ParametrosAudio lidos = configuracao.parametros();
    QSignalSpy alterada(&configuracao, &ConfiguracaoAudio::alterada);

    // Primeiro o driver está presente (sem canais: nada é reaplicado), depois some.
    DispositivoAsio conhecido = dispositivo(QStringLiteral("Guardado"), 0, {44100}, {512}, 512);
    conhecido.indice = 3;
    configuracao.definirDispositivos({conhecido}, true);
    QCOMPARE(configuracao.parametros(), lidos);
    // The parameters are the same, but the device list changed, and that alone is announced.
    QCOMPARE(alterada.count(), 1);

    configuracao.definirDispositivos({dispositivo(QStringLiteral("Outra"), 4)}, true);
    QCOMPARE(alterada.count(), 2);
    QCOMPARE(configuracao.parametros(), lidos);
    const QList<DispositivoAsio> lista = configuracao.dispositivos();
    QCOMPARE(lista.size(), 2);
    DispositivoAsio esperado = conhecido;
    // Everything known from the earlier list is kept, such as rates and buffers; only the index is
    // replaced, since it no longer refers to a device that was found.
    esperado.indice = -1;
    QCOMPARE(lista.at(1), esperado);

    // Sem nada conhecido dele: só o nome.
    ConfiguracaoAudio nova;
    nova.definirDispositivos({}, true);
    QCOMPARE(nova.dispositivos().size(), 1);
    QCOMPARE(nova.dispositivos().first().nome, QStringLiteral("Guardado"));
    QCOMPARE(nova.dispositivos().first().indice, -1);
    QVERIFY(nova.dispositivos().first().canais.isEmpty());
}

// With false as the second argument the new list is stored, but the driver gets no default output
// and no signal is sent, although it is present with 8 channels and was never saved.
void TesteConfiguracaoAudio::semReaplicarNadaMuda()
{
    definirDriverGuardado(QStringLiteral("Nunca Salvo Sem Reaplicar"));
    ConfiguracaoAudio configuracao;
    const ParametrosAudio antes = configuracao.parametros();
    QSignalSpy alterada(&configuracao, &ConfiguracaoAudio::alterada);
    configuracao.definirDispositivos({dispositivo(QStringLiteral("Nunca Salvo Sem Reaplicar"), 8)}, false);
    QCOMPARE(alterada.count(), 0);
    QCOMPARE(configuracao.parametros(), antes);
    QCOMPARE(configuracao.dispositivos().size(), 1);
}

void TesteConfiguracaoAudio::salvarPreservaOutroDriver()
{
    ConfiguracaoAudio configuracao;
    QSignalSpy alterada(&configuracao, &ConfiguracaoAudio::alterada);

    ParametrosAudio a;
    a.driver = QStringLiteral("Driver A");
    a.taxa = 96000;
    a.buffer = 256;
    a.mono = {5};     // um elemento: o INI o devolve como texto simples
    a.stereo = {};    // vazia: o INI a devolve como valor inválido, mas presente
    // salvar takes effect at once in the same object as well as in the file.
    configuracao.salvar(a);
    QCOMPARE(configuracao.parametros(), a);

    ParametrosAudio b;
    b.driver = QStringLiteral("Driver B");
    b.taxa = 44100;
    b.buffer = 512;
    b.mono = {};
    b.stereo = {2, 0, 4};
    configuracao.salvar(b);
    QCOMPARE(alterada.count(), 2);
    QCOMPARE(configuracao.parametros(), b);

    // Each device accepts the values saved for it, but prefers the other buffer size: A prefers
    // 512 and has 256 saved, B the reverse. Falling back to the preferred size instead of reading
    // the stored one would be noticed.
    const DispositivoAsio dispositivoA =
        dispositivo(QStringLiteral("Driver A"), 8, {44100, 48000, 96000}, {256, 512}, 512);
    const DispositivoAsio dispositivoB =
        dispositivo(QStringLiteral("Driver B"), 8, {44100, 48000, 96000}, {256, 512}, 256);

    // Uma instância nova lê do arquivo: o driver em uso é B, e A continua com o seu.
    ConfiguracaoAudio relida;
    QCOMPARE(relida.parametros(), b);
    QCOMPARE(relida.carregarParametros(dispositivoA), a);
    QCOMPARE(relida.carregarParametros(dispositivoB), b);

    // Escolher A de novo restaura taxa, buffer e saídas dele.
    relida.salvar(relida.carregarParametros(dispositivoA));
    ConfiguracaoAudio deNovo;
    QCOMPARE(deNovo.parametros(), a);
    // A's stereo list was saved empty, which differs from never saved, so reapplying must not add
    // the pair 1/2.
    deNovo.definirDispositivos({dispositivoA, dispositivoB}, true);
    QCOMPARE(deNovo.parametros(), a);
    QCOMPARE(deNovo.carregarParametros(dispositivoB), b);
}

// The sets have no order of their own, so the listing imposes one: mono before stereo, each
// ascending. Stereo 2 covers channels 2 and 3 and is labelled "3/4".
void TesteConfiguracaoAudio::listaDeSaidas()
{
    ParametrosAudio p;
    p.mono = {3, 0};
    p.stereo = {4, 2};
    const QList<SaidaAudioConfigurada> saidas = listarSaidasAudio(p);
    // This check has to precede the loop, which indexes the four-element expected lists by the
    // size of saidas.
    QCOMPARE(saidas.size(), 4);
    const QStringList chaves = {"mono:0", "mono:3", "stereo:2", "stereo:4"};
    const QStringList rotulos = {"1", "4", "3/4", "5/6"};
    const QList<int> esquerdos = {0, 3, 2, 4};
    const QList<int> direitos = {-1, -1, 3, 5};
    for (int i = 0; i < saidas.size(); ++i) {
        QCOMPARE(saidas.at(i).chave, chaves.at(i));
        QCOMPARE(saidas.at(i).rotulo, rotulos.at(i));
        QCOMPARE(saidas.at(i).canalEsquerdo, esquerdos.at(i));
        QCOMPARE(saidas.at(i).canalDireito, direitos.at(i));
    }
    QVERIFY(listarSaidasAudio(ParametrosAudio{}).isEmpty());
}

// "stereo:10" becomes "11/12" by adding 1 to the index and to its right neighbour. A wrong case, a
// negative or non-numeric index, or another prefix all give the same fallback label.
void TesteConfiguracaoAudio::rotulos_data()
{
    QTest::addColumn<QString>("rota");
    QTest::addColumn<QString>("rotulo");
    QTest::newRow("stereo:10") << "stereo:10" << "11/12";
    QTest::newRow("mono:0") << "mono:0" << "1";
    QTest::newRow("mono:15") << "mono:15" << "16";
    QTest::newRow("master") << "master" << QStringLiteral("não configurada");
    QTest::newRow("none") << "none" << QStringLiteral("não configurada");
    QTest::newRow("mono:-1") << "mono:-1" << QStringLiteral("não configurada");
    QTest::newRow("mono:x") << "mono:x" << QStringLiteral("não configurada");
    QTest::newRow("Mono:1") << "Mono:1" << QStringLiteral("não configurada");
    QTest::newRow("grupo:7") << "grupo:7" << QStringLiteral("não configurada");
    QTest::newRow("midi:none") << "midi:none" << QStringLiteral("não configurada");
    QTest::newRow("vazia") << "" << QStringLiteral("não configurada");
}

void TesteConfiguracaoAudio::rotulos()
{
    QFETCH(QString, rota);
    QFETCH(QString, rotulo);
    QCOMPARE(rotuloSaidaAudio(rota), rotulo);
}

// The shared object is a child of the application object, which therefore deletes it; the
// application must exist when it is obtained here, and the pointer must not be used after the
// application ends.
void TesteConfiguracaoAudio::instanciaUnica()
{
    ConfiguracaoAudio* primeira = ConfiguracaoAudio::instancia();
    QVERIFY(primeira);
    QCOMPARE(ConfiguracaoAudio::instancia(), primeira);
    QCOMPARE(primeira->parent(), QCoreApplication::instance());
}

// A hand-written main is needed because XDG_CONFIG_HOME must be set before anything reads the
// settings. Locals are destroyed in reverse order, so the application and its children are gone
// before pasta removes the directory.
int main(int argc, char* argv[])
{
    // Um arquivo de configurações só deste executável, mesmo com outros testes em paralelo
    // no mesmo ambiente isolado.
    QTemporaryDir pasta;
    if (!pasta.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pasta.path()));
    QCoreApplication aplicacao(argc, argv);
    TesteConfiguracaoAudio teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_configuracao_audio.moc"
