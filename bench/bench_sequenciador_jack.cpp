// Sequenciador MIDI: (1) custo de tocarAte com 8 tracks de 10000 notas, num turno
// comum e num salto, contra um back end que só conta as mensagens; (2) no servidor
// JACK dummy, o quadro de cada Note On menos o início do clique da sua batida, em
// 64 batidas a 120 e a 180 BPM, com bus e sequenciador na thread "reproducaoAudio".
// Uso: bench_sequenciador_jack   (rodar sob scripts/com-jack.sh)
#include "../tests/midi/BancadaSequenciadorJack.h"

#include "midi/SequenciadorMidi.h"
#include "platform/BackendMidi.h"
#include "platform/ConexaoEntradaMidi.h"
#include "platform/ConexaoSaidaMidi.h"
#include "platform/PlataformaMidi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

class ConexaoContadora : public ConexaoSaidaMidi
{
public:
    bool enviar(const unsigned char*, std::size_t) override { return true; }
    QString erro() const override { return {}; }
};

// Dois aparelhos que aceitam tudo sem gravar: o custo medido é o do sequenciador.
class BackendContador : public BackendMidi
{
public:
    QStringList saidas() override { return {QStringLiteral("A"), QStringLiteral("B")}; }
    QStringList entradas() override { return {}; }
    std::unique_ptr<ConexaoSaidaMidi> abrirSaida(unsigned, const QString&, int, QString*) override
    {
        return std::make_unique<ConexaoContadora>();
    }
    std::unique_ptr<ConexaoEntradaMidi> abrirEntrada(unsigned, const QString&, int, QString*) override
    {
        return nullptr;
    }
};

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(std::ceil(p * double(v.size())) - 1))];
}

double media(const std::vector<double>& v)
{
    double s = 0.0;
    for (double x : v)
        s += x;
    return v.empty() ? 0.0 : s / double(v.size());
}

void custoDeTocarAte()
{
    PlataformaMidi::definirBackend(std::make_shared<BackendContador>());
    // Semicolcheias (240 ticks) de 120 ticks, alturas e defasagens diferentes por track.
    QList<TrackMidiReproducao> tracks;
    for (int t = 0; t < 8; ++t) {
        TrackMidiReproducao track;
        track.coluna = t;
        track.canal = 1 + t % 4;
        track.identidade = {unsigned(t % 2), t % 2 ? QStringLiteral("B") : QStringLiteral("A"), 1};
        track.rota = QStringLiteral("midi:x:%1").arg(t);
        for (int n = 0; n < 10000; ++n)
            track.notas.append(QJsonObject{
                {"inicio", n * 240 + t * 30}, {"duracao", 120 + (n % 3) * 480}, {"nota", 36 + (n * 7 + t) % 60},
                {"velocidade", 100}});
        tracks.append(track);
    }
    // O relógio da estimativa anda 16 ms por turno, como na reprodução: cada turno mede a
    // velocidade e arma o timer do próximo evento (sem laço de eventos, ele não dispara).
    qint64 agoraNs = 0;
    const auto montagem0 = Relogio::now();
    SequenciadorMidi s(tracks, nullptr, [&agoraNs] { return agoraNs; });
    const double montagemMs = std::chrono::duration<double, std::milli>(Relogio::now() - montagem0).count();

    // Turnos de 16 ms a 120 BPM (30,72 pulsos) pela música inteira.
    std::vector<double> turnosUs;
    const double fim = 10000.0 * 240.0 + 1000.0;
    turnosUs.reserve(std::size_t(fim / 30.72) + 2);
    s.tocarAte(0.0, false);   // a primeira posição reposiciona: fica fora
    for (double p = 30.72; p < fim; p += 30.72) {
        agoraNs += 16'000'000;
        const auto t0 = Relogio::now();
        s.tocarAte(p, false);
        turnosUs.push_back(std::chrono::duration<double, std::micro>(Relogio::now() - t0).count());
    }
    // Saltos para posições ao acaso (perseguição de todas as notas soando no alvo).
    std::mt19937 gerador(7);
    std::uniform_real_distribution<double> posicao(0.0, fim);
    std::vector<double> saltosMs;
    for (int i = 0; i < 200; ++i) {
        const double p = posicao(gerador);
        agoraNs += 16'000'000;
        const auto t0 = Relogio::now();
        s.tocarAte(p, true);
        saltosMs.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
        agoraNs += 16'000'000;
        s.tocarAte(p + 30.72, false);
    }
    s.parar();
    std::printf("tocarAte, 8 tracks x 10000 notas (%zu eventos), montagem %.1f ms\n", s.eventos().size(), montagemMs);
    std::printf("  turno comum: média %.2f us, p99 %.2f us, máx %.2f us (%zu turnos)   meta < 20 us\n", media(turnosUs),
                percentil(turnosUs, 0.99), percentil(turnosUs, 1.0), turnosUs.size());
    std::printf("  salto:       média %.3f ms, p99 %.3f ms, máx %.3f ms (%zu saltos)   meta < 2 ms\n", media(saltosMs),
                percentil(saltosMs, 0.99), percentil(saltosMs, 1.0), saltosMs.size());
    PlataformaMidi::definirBackend(nullptr);
}

void esperar(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

bool precisaoNoJack()
{
    BancadaSequenciadorJack bancada(60);
    QString erro;
    if (!bancada.preparar(&erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return false;
    }
    const double taxa = bancada.taxa();
    const double periodoMs = bancada.periodo() * 1000.0 / taxa;
    std::printf("\nNote On − início do clique da batida, 64 batidas; período JACK %d quadros (%.2f ms)\n",
                bancada.periodo(), periodoMs);
    std::printf("%-5s %9s %9s %9s %9s %9s %12s\n", "BPM", "notas", "média", "p95", "máx", "mín", "latência");
    bool metas = true;
    for (const double bpm : {120.0, 180.0}) {
        if (!bancada.tocar(bpm, BancadaSequenciadorJack::notasNasBatidas(1, 64, 30), &erro)) {
            std::fprintf(stderr, "%s\n", qPrintable(erro));
            return false;
        }
        const int duracaoMs = int(66 * 60000.0 / bpm);
        for (int ms = 0; ms < duracaoMs + 20000 && bancada.notasRecebidas().size() < 128; ms += 50)
            esperar(50);
        esperar(300);
        const double latenciaMs = bancada.latenciaStream() * 1000.0;
        bancada.parar();

        const std::vector<qint64> ataques = bancada.ataquesClique();
        std::vector<double> atrasos;
        for (const BancadaSequenciadorJack::NotaRecebida& n : bancada.notasRecebidas()) {
            if (!n.ligar)
                continue;
            const int batida = n.nota - 30;
            if (batida < 1 || std::size_t(batida) >= ataques.size())
                continue;
            atrasos.push_back(double(n.quadro - ataques[std::size_t(batida)]) * 1000.0 / taxa);
        }
        const double p95 = percentil(atrasos, 0.95);
        const double maximo = percentil(atrasos, 1.0);
        const double minimo = atrasos.empty() ? 0.0 : *std::min_element(atrasos.begin(), atrasos.end());
        std::printf("%-5.0f %9zu %9.2f %9.2f %9.2f %9.2f %9.2f ms\n", bpm, atrasos.size(), media(atrasos), p95, maximo,
                    minimo, latenciaMs);
        metas = metas && atrasos.size() == 64 && p95 <= 4.0 && maximo <= 8.0 && minimo >= -periodoMs;
    }
    std::printf("Metas: nenhuma antes do clique por mais de um período, p95 <= 4 ms e máx <= 8 ms depois: %s\n",
                metas ? "atingidas" : "NÃO atingidas");
    std::printf("(latência: do stream entregar o bloco a ele ser ouvido; o MIDI pelo JACK sai antes por ela\n"
                " e por meio período, porque vai no início do ciclo seguinte ao envio)\n");
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    custoDeTocarAte();
    return precisaoNoJack() ? 0 : 1;
}
