// Precisão do clock MIDI: 30 s a 120 e a 180 BPM pelo RtMidi no servidor JACK.
// Mede onde cada byte é entregue à camada de plataforma (relógio monotônico) e,
// ao lado, como um cliente JACK o recebe (resolução de um período JACK).
// Uso: bench_clock_midi [segundos]   (rodar sob scripts/com-jack.sh)
#include "../tests/midi/ClienteJackMidi.h"
#include "midi/RelogioMidi.h"
#include "midi/SaidasMidi.h"
#include "platform/BackendMidiRtMidi.h"
#include "platform/ConexaoEntradaMidi.h"
#include "platform/ConexaoSaidaMidi.h"
#include "platform/PlataformaMidi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Marca o instante de cada 0xF8 entregue à conexão real; memória reservada antes.
struct Marcas
{
    // The vector never grows while bytes are being sent. At 180 BPM there are 72 clock bytes per
    // second, so 65536 slots last about 910 s; later bytes are still sent but not marked.
    std::vector<qint64> ns = std::vector<qint64>(1 << 16);
    std::atomic<int> total{0};
};
// Global because ConexaoMedida fills it while main resets and reads it, and main never holds the
// connection itself.
Marcas marcas;

// Wraps a real connection and takes the time just before forwarding, so the duration of the real
// send is not part of the mark.
class ConexaoMedida : public ConexaoSaidaMidi
{
public:
    explicit ConexaoMedida(std::unique_ptr<ConexaoSaidaMidi> real) : real_(std::move(real)) {}
    bool enviar(const unsigned char* dados, std::size_t tamanho) override
    {
        if (tamanho == 1 && dados[0] == 0xF8) {
            const int i = marcas.total.load(std::memory_order_relaxed);
            if (std::size_t(i) < marcas.ns.size()) {
                marcas.ns[std::size_t(i)] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                std::chrono::steady_clock::now().time_since_epoch())
                                                .count();
                // Published after the slot is written: whoever reads total with acquire sees every
                // slot below it filled. The plain load and store of the counter require a single
                // sending thread.
                marcas.total.store(i + 1, std::memory_order_release);
            }
        }
        return real_->enviar(dados, tamanho);
    }
    QString erro() const override { return real_->erro(); }

private:
    std::unique_ptr<ConexaoSaidaMidi> real_;
};

// Delegates to the RtMidi back end on JACK and changes only the outputs it opens, which come back
// wrapped in ConexaoMedida.
class BackendMedido : public BackendMidi
{
public:
    BackendMedido() : real_(QStringLiteral("jack")) {}
    QStringList saidas() override { return real_.saidas(); }
    QStringList entradas() override { return real_.entradas(); }
    std::unique_ptr<ConexaoSaidaMidi> abrirSaida(unsigned numero, const QString& nome, int ocorrencia,
                                                 QString* erro) override
    {
        auto conexao = real_.abrirSaida(numero, nome, ocorrencia, erro);
        // A failed opening has to stay null: a wrapper around nothing would look valid to the
        // caller and dereference null on the first send.
        return conexao ? std::make_unique<ConexaoMedida>(std::move(conexao)) : nullptr;
    }
    std::unique_ptr<ConexaoEntradaMidi> abrirEntrada(unsigned numero, const QString& nome, int ocorrencia,
                                                     QString* erro) override
    {
        return real_.abrirEntrada(numero, nome, ocorrencia, erro);
    }

private:
    BackendMidiRtMidi real_;
};

struct Resultado
{
    int bytes = 0;
    // Signed: positive means the intervals are longer than nominal, so the clock runs slow.
    double erroMedioPct = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

Resultado medir(const std::vector<double>& instantesNs, double periodoNs)
{
    Resultado r;
    r.bytes = int(instantesNs.size());
    // With fewer than three instants there are not two intervals to compare; only the byte count
    // is filled and the rest stays zero.
    if (instantesNs.size() < 3)
        return r;
    std::vector<double> jitter;
    jitter.reserve(instantesNs.size());
    for (std::size_t i = 1; i < instantesNs.size(); ++i)
        jitter.push_back(std::abs(instantesNs[i] - instantesNs[i - 1] - periodoNs));
    // The sum of the intervals is just last minus first, so local jitter cancels out. A mean of
    // 20.835 ms against 20.8333 ms gives about 0.008 %.
    const double media = (instantesNs.back() - instantesNs.front()) / double(instantesNs.size() - 1);
    r.erroMedioPct = (media - periodoNs) / periodoNs * 100.0;
    std::sort(jitter.begin(), jitter.end());
    // Nearest rank: for 150 intervals, ceil(148.5) - 1 gives index 148.
    r.p99Ms = jitter[std::min(jitter.size() - 1, std::size_t(std::ceil(0.99 * double(jitter.size())) - 1))] / 1e6;
    r.maxMs = jitter.back() / 1e6;
    return r;
}

// Waits inside an event loop, so Qt events on this thread keep being handled.
void esperar(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int segundos = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    // Installed before the outputs are listed and before RelogioMidi exists, so that the
    // connection it opens is a measured one.
    PlataformaMidi::definirBackend(std::make_shared<BackendMedido>());

    ClienteJackMidi receptor;
    // Opened before the list is built, because the receiver's own port is the output searched for
    // below.
    if (!receptor.abrir("bench_clock_midi", true, false)) {
        std::fprintf(stderr, "sem servidor JACK: rode sob scripts/com-jack.sh\n");
        return 1;
    }
    const QString nome = QString::fromStdString(receptor.portaEntrada());
    IdentidadeSaidaMidi identidade;
    for (const DispositivoSaidaMidi& d : SaidasMidi::montarLista(PlataformaMidi::saidas()))
        if (d.nomeSistema == nome)
            identidade = d.identidade();
    if (identidade.nome.isEmpty()) {
        std::fprintf(stderr, "a porta %s não aparece na lista\n", qPrintable(nome));
        return 1;
    }

    const double taxa = receptor.taxa();
    std::printf("Clock MIDI, %d s por andamento; período JACK %u quadros a %.0f Hz = %.3f ms\n", segundos,
                receptor.periodo(), taxa, receptor.periodo() * 1000.0 / taxa);
    std::printf("%-6s %-10s %6s %16s %16s %14s\n", "BPM", "onde", "bytes", "erro médio (%)", "p99 jitter (ms)",
                "máx (ms)");
    for (const double bpm : {120.0, 180.0}) {
        // 6e10 ns is one minute, and MIDI clock has 24 bytes per beat: 20.833 ms at 120 BPM,
        // 13.889 ms at 180.
        const double periodoNs = 6e10 / (bpm * 24.0);
        marcas.total.store(0);
        // The receiver keeps the events of the previous tempo, so this run starts at the current
        // count.
        const int inicioJack = receptor.quantidade();
        {
            RelogioMidi relogio;
            relogio.definirAndamento(bpm);
            relogio.definirSaidas({identidade});
            esperar(segundos * 1000);
            // Stops the output first; the pause then lets events on their way arrive before the
            // counts are read.
            relogio.definirSaidas({});
            esperar(300);
        }
        // O primeiro byte sai no primeiro disparo do timer, até 1 ms depois da origem
        // da grade: fica fora da medida do regime.
        std::vector<double> entregues;
        for (int i = 1; i < marcas.total.load(std::memory_order_acquire); ++i)
            entregues.push_back(double(marcas.ns[std::size_t(i)]));
        std::vector<double> recebidos;
        for (int i = inicioJack + 1; i < receptor.quantidade(); ++i) {
            const auto& e = receptor.evento(i);
            // Frames become nanoseconds through the JACK rate: 48 frames at 48000 Hz are 1 ms. The
            // subtracted origin cancels out in the intervals.
            if (e.tamanho == 1 && e.bytes[0] == 0xF8)
                recebidos.push_back(double(e.quadro - receptor.evento(inicioJack).quadro) * 1e9 / taxa);
        }
        for (const auto& [onde, instantes] : {std::pair{"entrega", entregues}, std::pair{"JACK", recebidos}}) {
            const Resultado r = medir(instantes, periodoNs);
            std::printf("%-6.0f %-10s %6d %16.5f %16.3f %14.3f\n", bpm, onde, r.bytes, r.erroMedioPct, r.p99Ms,
                        r.maxMs);
        }
    }
    std::printf("Meta na entrega: erro médio < 0,01 %% e p99 do jitter <= 1 ms com a máquina ociosa.\n");
    return 0;
}
