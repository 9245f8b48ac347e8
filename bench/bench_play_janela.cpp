// Do Play apertado ao primeiro quadro audível, na janela principal de verdade sobre o
// servidor JACK dummy (rode com scripts/com-jack.sh): músicas de 16 e 24 stems estéreo
// de 60 s a 48 kHz, andamento 0,9 (BPM 108 sobre o original 120) com +2 semitons e
// formantes, com o cache frio (limpo antes do Play) e com o cache quente que a seleção
// deixou (a música selecionada já decodificada pelo timer do cache). O quadro audível é
// o primeiro quadro não nulo nas nossas portas, gravado por um cliente JACK do benchmark
// e datado pelo relógio de quadros do servidor; o Play, pelo mesmo relógio no instante
// em que a barra de transporte o emite. Alvos: quente abaixo de 60 ms, frio abaixo de
// 250 ms.
//
//   bench_play_janela [--repeticoes N] [--stems 16,24]
#include "SetListBench.h"
#include "StemsBench.h"
#include "audio/GravadorJack.h"

#include "app/MainWindow.h"
#include "audio/ArquivoAudioCache.h"
#include "audio/CacheAudio.h"
#include "audio/ConfiguracaoAudio.h"
#include "audio/FormatoMotor.h"
#include "panels/transport/BarraTransporte.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int taxa = 48000;
constexpr int segundosStem = 60;
constexpr int canais = 8;

void esperar(int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Espera a condição rodando o laço de eventos; false no prazo.
template <typename F>
bool esperarAte(F condicao, int prazoMs)
{
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
        if (relogio.elapsed() > prazoMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

struct Medida
{
    std::vector<double> ms;
    double mediana() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? -1 : v[v.size() / 2];
    }
    double maior() const { return ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()); }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir pasta;
    if (!pasta.isValid())
        return 1;
    isolarConfiguracoesBench(pasta);
    definirNomeClienteSaida();
    QApplication aplicacao(argc, argv);

    int repeticoes = 5;
    QList<int> quantidades{16, 24};
    const QStringList argumentos = aplicacao.arguments();
    for (int i = 1; i + 1 < argumentos.size(); ++i) {
        if (argumentos.at(i) == QLatin1String("--repeticoes"))
            repeticoes = std::max(1, argumentos.at(i + 1).toInt());
        if (argumentos.at(i) == QLatin1String("--stems")) {
            quantidades.clear();
            for (const QString& n : argumentos.at(i + 1).split(QLatin1Char(',')))
                quantidades.append(n.toInt());
        }
    }
    const int maiorQuantidade = *std::max_element(quantidades.cbegin(), quantidades.cend());

    QStringList caminhos;
    if (!gerarStemsBench(QDir(pasta.path()), maiorQuantidade, taxa, segundosStem, caminhos))
        return 1;

    ParametrosAudio parametros;
    parametros.driver = QStringLiteral("system");
    parametros.taxa = taxa;
    parametros.buffer = 256;
    parametros.stereo = {0, 2, 4, 6};
    ConfiguracaoAudio::instancia()->salvar(parametros);

    MainWindow janela;
    janela.show();
    auto* barra = janela.findChild<BarraTransporte*>();
    auto* musicas = janela.findChild<QTableWidget*>(QStringLiteral("tabelaMusicas"));
    auto* tracks = janela.findChild<QTableWidget*>(QStringLiteral("tabelaTracks"));
    // O cache não tem meta-objeto próprio: achado pelo tipo de C++ entre os filhos.
    CacheAudio* cache = nullptr;
    for (QObject* filho : janela.children())
        if (auto* c = dynamic_cast<CacheAudio*>(filho))
            cache = c;
    if (!cache)
        return 1;
    emit barra->ativacaoAsioSolicitada(true);

    // Uma linha por quantidade de stems; todas as colunas transpõem com formantes.
    musicas->setRowCount(int(quantidades.size()));
    tracks->setRowCount(int(quantidades.size()));
    definirColunasStemsBench(tracks, maiorQuantidade);
    for (int linha = 0; linha < quantidades.size(); ++linha) {
        definirMusicaBench(musicas, linha, QStringLiteral("%1 stems").arg(quantidades.at(linha)), false);
        for (int coluna = 0; coluna < quantidades.at(linha); ++coluna)
            definirClipeStemBench(tracks, linha, coluna, caminhos.at(coluna));
    }
    esperar(200);

    std::printf("Play → primeiro quadro audível (razão 0,9, +2 semitons, formantes), %d repetições\n", repeticoes);
    std::printf("%6s %10s %10s %10s %10s\n", "stems", "frio med", "frio máx", "quente med", "quente máx");
    for (int linha = 0; linha < quantidades.size(); ++linha) {
        Medida fria;
        Medida quente;
        for (int r = 0; r < 2 * repeticoes; ++r) {
            const bool frio = r % 2 == 0;
            musicas->setCurrentCell(linha, 0);
            emit barra->stopPressed();
            if (frio) {
                cache->limpar();
            } else {
                // O que a seleção deixa: 2000 ms depois da troca o timer decodifica a
                // música selecionada; espera-se até o fim de toda decodificação.
                std::vector<std::shared_ptr<ArquivoAudioCache>> entradas;
                esperar(2300);
                for (int coluna = 0; coluna < quantidades.at(linha); ++coluna)
                    entradas.push_back(cache->obterArquivo(caminhos.at(coluna), formatoMotor(taxa)));
                esperarAte([&] {
                    return std::all_of(entradas.cbegin(), entradas.cend(),
                                       [](const auto& e) { return e->terminado.load(std::memory_order_acquire); });
                }, 120000);
            }
            esperar(300);
            // Um gravador por Play: as nossas portas gravadas desde antes do sinal.
            GravadorJack gravador(canais, 15 * taxa);
            if (!gravador.valido() || !gravador.ligar(nomeClienteSaida())) {
                std::fprintf(stderr, "o gravador não se ligou às portas da saída\n");
                return 1;
            }
            gravador.iniciar();
            esperar(100);
            const std::int64_t quadroPlay = std::int64_t(gravador.tempoQuadros());
            emit barra->playPressed();
            std::int64_t examinado = 0;
            std::int64_t audivel = -1;
            esperarAte([&] {
                for (const std::int64_t ate = gravador.quadrosGravados(); examinado < ate; ++examinado) {
                    for (int c = 0; c < canais; ++c) {
                        if (gravador.amostra(c, examinado) != 0.0f) {
                            audivel = examinado;
                            return true;
                        }
                    }
                }
                return false;
            }, 10000);
            if (audivel < 0) {
                std::fprintf(stderr, "nenhum quadro audível em 10 s\n");
                return 1;
            }
            const double ms = double(gravador.quadroServidor(audivel) - quadroPlay) * 1000.0 / taxa;
            (frio ? fria : quente).ms.push_back(ms);
            esperar(500);
        }
        emit barra->stopPressed();
        std::printf("%6d %10.1f %10.1f %10.1f %10.1f\n", quantidades.at(linha), fria.mediana(), fria.maior(),
                    quente.mediana(), quente.maior());
    }
    std::printf("alvos: quente < 60 ms, frio < 250 ms\n");
    return 0;
}
