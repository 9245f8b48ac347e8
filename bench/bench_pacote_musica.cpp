// Cópia dos pacotes de música: uma música de N stems de M MiB (16 × 64 MiB sem
// argumentos) exportada completa e importada de novo numa pasta-base, contra o cp
// dos mesmos bytes (os stems para uma pasta; o pacote para um arquivo). Cada medida
// começa depois de um sync, com os arquivos de origem já no cache; imprime cada
// rodada, a melhor e a razão sobre o cp (o alvo é até 1,5×). A exportação grava
// por um QSaveFile, que leva o pacote ao disco (fdatasync) antes de lhe dar o nome:
// a linha "cp + fdatasync" é o cp com essa mesma espera.
//   bench_pacote_musica [stems] [MiB] [pasta]
#include "panels/explorer/Explorer.h"
#include "project/ExportacaoMusica.h"
#include "project/ImportacaoMusica.h"
#include "project/RestauracaoTabela.h"
#include "project/TabelaProjeto.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int rodadas = 5;
constexpr qint64 mib = 1048576;

// Fills the file with a linear congruential sequence that runs on from block to block, so neither
// the blocks nor stems started from different seeds repeat each other. Returns false if the file
// can't be opened or a write falls short.
bool escreverStem(const QString& caminho, qint64 bytes, quint32 semente)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    std::vector<quint32> bloco(mib / sizeof(quint32));
    for (qint64 feito = 0; feito < bytes; feito += mib) {
        for (quint32& x : bloco) {
            // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
            semente = semente * 1664525u + 1013904223u;
            x = semente;
        }
        // The last block is cut to what is left: 2.5 MiB would go out as 1, 1 and 0.5 MiB.
        const qint64 n = std::min(mib, bytes - feito);
        if (arquivo.write(reinterpret_cast<const char*>(bloco.data()), n) != n)
            return false;
    }
    return true;
}

// One song in one row. Its name, "Bench", is also the folder that main deletes from the base after
// each import, so the two must change together.
QJsonObject tabelaMusicas()
{
    return QJsonObject{{"linhas", 1}, {"colunas", 4},
                       {"dados", QJsonArray{QJsonArray{"Bench", "4/4", "120", "", false, true, 0, 1, false}}}};
}

// One audio column per stem and a single row holding the stem paths. Headers, types and cells are
// appended in the same pass, so index i means the same stem in all three.
QJsonObject tabelaTracks(const QStringList& stems)
{
    QJsonArray cabecalhos, tipos, linha;
    for (int i = 0; i < stems.size(); ++i) {
        cabecalhos.append(QStringLiteral("Stem %1").arg(i + 1));
        tipos.append("audio");
        linha.append(stems.at(i));
    }
    return QJsonObject{{"linhas", 1}, {"colunas", int(stems.size())}, {"cabecalhos", cabecalhos}, {"tipos", tipos},
                       {"dados", QJsonArray{linha}}};
}

// The widgets are held by value, so a Tabelas can only be built once the QApplication exists.
struct Tabelas {
    QTableWidget musicas;
    QTableWidget tracks;
    Tabelas()
    {
        musicas.setObjectName(TabelaProjeto::nomeMusicas);
        tracks.setObjectName(TabelaProjeto::nomeTracks);
    }
};

double segundos(const QElapsedTimer& relogio)
{
    return double(relogio.nsecsElapsed()) / 1e9;
}

// Flushes pending writes of the whole system, so that one measurement doesn't pay for data left
// over by the one before.
void sincronizar()
{
    ::sync();
}

// Waits with no time limit, since a large copy can outlast the 30 s default of waitForFinished. A
// non-zero exit code is only reported on stderr; the benchmark goes on.
void rodar(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    processo.waitForFinished(-1);
    if (processo.exitCode() != 0)
        std::fprintf(stderr, "%s falhou: %s\n", qPrintable(programa), processo.readAllStandardError().constData());
}

// O cp, e com `aoDisco` também o fdatasync dos arquivos copiados (sync -d).
double medirCp(const QStringList& argumentos, const QStringList& copiados, bool aoDisco)
{
    sincronizar();
    QElapsedTimer relogio;
    relogio.start();
    rodar(QStringLiteral("cp"), argumentos);
    // This runs before the clock is read, so the wait for the disk counts in the result, as does
    // the start of both processes.
    if (aoDisco)
        rodar(QStringLiteral("sync"), QStringList{QStringLiteral("-d")} + copiados);
    return segundos(relogio);
}

// Needs at least one time, because the minimum is dereferenced. The rate comes from the best
// round: 1 GiB in 0.5 s gives 1 * 1024 / 0.5 = 2048 MiB/s.
void imprimir(const char* nome, const std::vector<double>& tempos, double gib)
{
    std::printf("%-24s", nome);
    for (double s : tempos)
        std::printf(" %7.3f s", s);
    const double melhor = *std::min_element(tempos.begin(), tempos.end());
    std::printf("   melhor %7.3f s (%6.0f MiB/s)\n", melhor, gib * 1024 / melhor);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // O explorer grava as pastas-base nas configurações: numa pasta só do benchmark.
    QTemporaryDir configuracoes;
    qputenv("XDG_CONFIG_HOME", configuracoes.path().toLocal8Bit());
    // Drops debug messages and sends the rest to stderr, keeping stdout for the results.
    qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
        if (tipo != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(texto));
    });
    QApplication app(argc, argv);
    const int quantos = argc > 1 ? std::max(1, atoi(argv[1])) : 16;
    // Text that isn't a number becomes 0 in atoi and is then raised to 1. Since mib is a qint64,
    // the product is 64-bit: 64 gives 67108864 bytes, and sizes of 2048 MiB and more don't
    // overflow.
    const qint64 tamanho = (argc > 2 ? std::max(1, atoi(argv[2])) : 64) * mib;
    // Stems, package, copies and import base all live under this folder, so the third argument
    // picks the disk for every measurement.
    QTemporaryDir raiz(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/bench-pacote-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/bench-pacote-XXXXXX"));
    if (!raiz.isValid())
        return 1;
    const double gib = double(quantos) * double(tamanho) / double(mib * 1024);
    std::printf("%d stems de %lld MiB (%.2f GiB) em %s\n", quantos, tamanho / mib, gib, qPrintable(raiz.path()));

    const QString pastaStems = raiz.filePath(QStringLiteral("stems"));
    QDir().mkpath(pastaStems);
    QStringList stems;
    for (int i = 0; i < quantos; ++i) {
        stems.append(pastaStems + QStringLiteral("/stem %1.wav").arg(i + 1));
        if (!escreverStem(stems.back(), tamanho, quint32(i + 1)))
            return 1;
    }
    Tabelas origem;
    if (!restaurarTabelas(&origem.musicas, tabelaMusicas()) || !restaurarTabelas(&origem.tracks, tabelaTracks(stems)))
        return 1;

    std::vector<double> cpStems, cpStemsDisco, exportacao, cpPacote, importacao;
    const QString pacote = raiz.filePath(QStringLiteral("bench.cvdlm"));
    const QString base = raiz.filePath(QStringLiteral("base"));
    QDir().mkpath(base);
    // Each round adds one sample to each of the five series and deletes what it produced, so that
    // every round starts from the same state.
    for (int r = 0; r < rodadas; ++r) {
        const QString copiaStems = raiz.filePath(QStringLiteral("cp-stems"));
        for (const bool aoDisco : {false, true}) {
            QStringList copias;
            for (const QString& stem : std::as_const(stems))
                copias.append(copiaStems + QLatin1Char('/') + QFileInfo(stem).fileName());
            (aoDisco ? cpStemsDisco : cpStems).push_back(medirCp({QStringLiteral("-r"), pastaStems, copiaStems},
                                                                 copias, aoDisco));
            // cp -r into a folder that already exists would create cp-stems/stems instead, and the
            // paths in copias would no longer match. The folder must be gone before the next copy.
            QDir(copiaStems).removeRecursively();
        }

        QString erro;
        sincronizar();
        QElapsedTimer relogio;
        relogio.start();
        if (!exportarPacoteMusica(pacote, 0, true, &origem.musicas, &origem.tracks, nullptr, nullptr, &erro)) {
            std::fprintf(stderr, "exportação: %s\n", qPrintable(erro));
            return 1;
        }
        exportacao.push_back(segundos(relogio));

        const QString copiaPacote = raiz.filePath(QStringLiteral("cp.cvdlm"));
        // The baseline for the import: it has to run while the package just exported still exists,
        // and it doesn't wait for the disk.
        cpPacote.push_back(medirCp({pacote, copiaPacote}, {}, false));
        QFile::remove(copiaPacote);

        // Empty tables and a new Explorer in each round, so that no import finds the tracks or the
        // song of the previous one. All this is built before the clock restarts.
        Tabelas destino;
        restaurarTabelas(&destino.musicas, QJsonObject{{"linhas", 0}, {"colunas", 4}, {"dados", QJsonArray()}});
        restaurarTabelas(&destino.tracks, QJsonObject{{"linhas", 0}, {"colunas", 0}, {"cabecalhos", QJsonArray()},
                                                      {"dados", QJsonArray()}});
        Explorer explorer;
        explorer.definirPastasBase({base}, base);
        PerguntasImportacao perguntas;
        // Fixed answers to the questions of the import, as nobody is there to reply: create the
        // new tracks and take destination index 0.
        perguntas.novasTracks = [](QWidget*, int) { return PerguntasImportacao::NovasTracks::Criar; };
        perguntas.escolherDestino = [](QWidget*, const QStringList&) { return 0; };
        sincronizar();
        relogio.restart();
        // A negative result is taken as failure, with the reason in erro; zero or more counts as
        // success.
        if (importarPacoteMusica(pacote, &destino.musicas, &destino.tracks, nullptr, &explorer, {}, nullptr, &erro,
                                 perguntas) < 0) {
            std::fprintf(stderr, "importação: %s\n", qPrintable(erro));
            return 1;
        }
        importacao.push_back(segundos(relogio));
        QDir(base + QStringLiteral("/Bench")).removeRecursively();
        QFile::remove(pacote);
    }

    imprimir("cp dos stems", cpStems, gib);
    imprimir("cp + fdatasync", cpStemsDisco, gib);
    imprimir("exportação completa", exportacao, gib);
    imprimir("cp do pacote", cpPacote, gib);
    imprimir("importação completa", importacao, gib);
    // The ratios compare the best round of each series, not rounds paired by index: 0.9 s against
    // 0.6 s prints 1.50x. Export is set against copying the stems, import against copying the
    // package.
    const auto melhor = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    std::printf("exportação / cp: %.2fx (/ cp + fdatasync: %.2fx)   importação / cp: %.2fx   (alvo: até 1,50x)\n",
                melhor(exportacao) / melhor(cpStems), melhor(exportacao) / melhor(cpStemsDisco),
                melhor(importacao) / melhor(cpPacote));
    return 0;
}
