// Forma JSON das tabelas num projeto grande: 1000 músicas × 32 tracks (as colunas
// das fixtures dos testes, com cada papel). Mede o preenchimento puro do grid como
// referência, a escrita das duas tabelas, e a verificação e a restauração delas
// em tabelas novas; imprime mínimo e mediana de várias rodadas.
#include "project/FixturesTabela.h"

#include "project/EscritaTabela.h"
#include "project/RestauracaoTabela.h"
#include "project/ValidacaoTabela.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int musicas = 1000;
// Four blocks of eight make the 32 tracks printed at the end.
constexpr int blocosDeOito = 4;
// An odd number of rounds gives the median a real middle value: index 7 / 2 = 3 after sorting.
constexpr int rodadas = 7;

// Times of one step, one per round. imprimir sorts them in place and needs at least one value.
struct Medidas {
    std::vector<double> ms;
    void imprimir(const char* nome)
    {
        std::sort(ms.begin(), ms.end());
        std::printf("min %7.1f ms  mediana %7.1f ms  %s\n", ms.front(), ms[ms.size() / 2], nome);
    }
};

double ms(const QElapsedTimer& relogio)
{
    return relogio.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is picked when QApplication is built, so the default is set before it; a value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace FixturesTabela;

    Medidas preenchimento, escrita, verificacao, restauracao, verificacaoERestauracao;
    bool tudoValido = true;
    for (int r = 0; r < rodadas; ++r) {
        // Fresh tables in each round, so that no round starts from cells left by another.
        const auto grid = novaTabela(TabelaProjeto::nomeTracks);
        const auto setList = novaTabela(TabelaProjeto::nomeMusicas);
        QElapsedTimer relogio;
        relogio.start();
        montarGrid(*grid, musicas, blocosDeOito);
        preenchimento.ms.push_back(ms(relogio));
        // Filled after the grid's time is stored, so the set list is not part of the reference.
        montarSetList(*setList, musicas);

        relogio.restart();
        const QJsonObject jsonGrid = tabelaParaJson(grid.get());
        const QJsonObject jsonMusicas = tabelaParaJson(setList.get());
        escrita.ms.push_back(ms(relogio));

        // The empty tables are created before the clock restarts, which keeps their construction
        // out of the measurement.
        const auto gridNovo = novaTabela(TabelaProjeto::nomeTracks);
        const auto setListNovo = novaTabela(TabelaProjeto::nomeMusicas);
        relogio.restart();
        const bool validos = validarEstruturaTabela(jsonMusicas, true) && validarEstruturaTabela(jsonGrid, false);
        const double tempoVerificacao = ms(relogio);
        relogio.restart();
        const bool restaurados = restaurarTabelas(setListNovo.get(), jsonMusicas)
                                 && restaurarTabelas(gridNovo.get(), jsonGrid);
        const double tempoRestauracao = ms(relogio);
        verificacao.ms.push_back(tempoVerificacao);
        restauracao.ms.push_back(tempoRestauracao);
        // Added per round, so the printed median is that of real totals and not the sum of two
        // separate medians.
        verificacaoERestauracao.ms.push_back(tempoVerificacao + tempoRestauracao);
        // Writing the restored grid again must give the same JSON. The comparison happens outside
        // the timed stretches, and one failed round marks the whole run.
        tudoValido = tudoValido && validos && restaurados && tabelaParaJson(gridNovo.get()) == jsonGrid;
    }

    std::printf("%d músicas x %d tracks, %d rodadas\n", musicas, blocosDeOito * 8, rodadas);
    preenchimento.imprimir("preenchimento puro do grid (referência)");
    escrita.imprimir("escrita (set list + grid)");
    verificacao.imprimir("verificação (set list + grid)");
    restauracao.imprimir("restauração (set list + grid)");
    verificacaoERestauracao.imprimir("verificação + restauração");
    std::printf("alvos: escrita < 150 ms, verificação + restauração < 200 ms; ida e volta %s\n",
                tudoValido ? "igual" : "DIFERENTE");
    // The exit code reflects validity and the round trip only; missing a time target does not
    // change it.
    return tudoValido ? 0 : 1;
}
