// Custo de CPU do turno de mixagem do bus master: 8, 32 e 128 tracks estéreo em rotas
// misturadas (master, par direto, grupo, mono), sobre a saída em memória. Imprime o
// tempo de CPU por 10 ms de áudio e a fração do orçamento de 10 ms.
#include "audio/BusMasterAudio.h"
#include "audio/SaidaAudioTrack.h"
#include "audio/SaidaBusMemoria.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double cpuSegundos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Medida
{
    double minimo = 0.0;  // ms de CPU por 10 ms de áudio
    double mediana = 0.0;
};

Medida medir(int numeroTracks)
{
    ParametrosAudio p;
    p.driver = QStringLiteral("bench");
    p.taxa = 48000;
    p.buffer = 256;
    p.mono = {0};
    p.stereo = {2, 4, 6};
    auto saida = std::make_shared<SaidaBusMemoria>(8, 48000);
    BusMasterAudio bus(0, 0, p, QStringLiteral("stereo:6"), QStringLiteral("stereo:4"), nullptr, std::static_pointer_cast<SaidaBus>(saida));
    bus.definirAndamento(120.0);
    bus.definirCompasso(QStringLiteral("4/4"));
    bus.definirPosicaoInicial(0, 0, 0.0);
    bus.definirMetronomoAtivo(1);
    bus.registrarGrupo(QStringLiteral("a"), numeroTracks, QStringLiteral("master"), new SaidaAudioTrack(-30, &bus, bus.formato()));
    const QString rotas[] = {QStringLiteral("master"), QStringLiteral("stereo:2"), QStringLiteral("grupo:a"), QStringLiteral("mono:0")};
    for (int c = 0; c < numeroTracks; ++c) {
        auto* s = new SaidaAudioTrack(-60, &bus, bus.formato());
        s->definirPan((c * 37) % 201 - 100);
        bus.registrarTrack(c, rotas[c % 4], s);
    }

    // Um pedaço de 10 ms por empurrão, como um leitor; o buffer é compartilhado, não copiado.
    QAudioBuffer pedaco(480, bus.formato());
    float* d = pedaco.data<float>();
    for (int i = 0; i < 480; ++i) {
        d[2 * i] = 0.3f * static_cast<float>((i * 7) % 100) / 100.0f;
        d[2 * i + 1] = -d[2 * i];
    }
    // O limite de um leitor: o preparo da partida, depois o pendente de regime.
    QObject::connect(&bus, &BusMasterAudio::espacoDisponivel, &bus, [&] {
        for (int c = 0; c < numeroTracks; ++c)
            while (bus.bytesNaFila(c) < bus.limitePendenteTrack(c))
                bus.receberAudioTrack(c, pedaco);
    });

    // Regime: o "callback" leva um bloco de 20 ms por turno, o turno repõe um bloco.
    bus.preencherSaida();
    for (int i = 0; i < 200; ++i) {
        saida->consumir(960);
        bus.preencherSaida();
    }
    // Rodadas curtas: a mediana e o mínimo resistem a uma máquina ocupada.
    std::vector<double> rodadas;
    for (int r = 0; r < 40; ++r) {
        const quint64 antes = saida->quadrosEscritos();
        const double inicio = cpuSegundos();
        for (int i = 0; i < 100; ++i) {
            saida->consumir(960);
            bus.preencherSaida();
        }
        const double gasto = cpuSegundos() - inicio;
        const double audioMs = static_cast<double>(saida->quadrosEscritos() - antes) * 1000.0 / 48000.0;
        rodadas.push_back(gasto * 1000.0 / (audioMs / 10.0));
    }
    std::sort(rodadas.begin(), rodadas.end());
    return Medida{rodadas.front(), rodadas[rodadas.size() / 2]};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("bus master: CPU por turno de mixagem de 10 ms (48 kHz, blocos de 20 ms, metrônomo ligado)\n");
    for (int n : {8, 32, 128}) {
        const Medida m = medir(n);
        std::printf("  %3d tracks estéreo: mediana %7.1f us por 10 ms de áudio = %6.3f %% do orçamento (mínimo %6.3f %%)\n", n,
                    m.mediana * 1000.0, m.mediana * 10.0, m.minimo * 10.0);
    }
    return 0;
}
