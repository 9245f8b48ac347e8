// Custo por bloco e alocações em regime da saída de track e do gerador de
// clique. Conta as alocações interpondo malloc/calloc/realloc do processo
// (glibc), o que inclui as do Qt.

#include "audio/FormatoMotor.h"
#include "audio/GeradorClique.h"
#include "audio/SaidaAudioTrack.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
// The replacements below forward to these glibc entry points, because calling malloc by its own
// name from inside them would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
// Constant-initialised, so it can already count the allocations that static constructors make
// before main. Relaxed increments are enough, since only the total matters.
std::atomic<long long> alocacoes{0};
}

extern "C" {
void* malloc(size_t n)
{
    alocacoes.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t t)
{
    alocacoes.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, t);
}
void* realloc(void* p, size_t n)
{
    alocacoes.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
// Replaced along with the other three so that allocation and release stay paired in glibc;
// releases are not counted.
void free(void* p)
{
    __libc_free(p);
}
}

namespace {

constexpr int quadrosPorBloco = 960; // 20 ms a 48 kHz, o maior bloco do turno
constexpr int blocos = 20000;

// Runs the block 100 times unmeasured, then times 20000 runs and divides both time and allocations
// by that number: 20000 allocations print as 1.00 per block. Taking the callable as a template
// parameter avoids a std::function, which could allocate by itself.
template<typename F>
void medir(const char* nome, F&& bloco)
{
    for (int i = 0; i < 100; ++i) // aquecimento: capacidades já reservadas
        bloco(i);
    const long long antes = alocacoes.load();
    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < blocos; ++i)
        bloco(i);
    const auto fim = std::chrono::steady_clock::now();
    // Read before the printf, so whatever printing allocates stays out. The counter is
    // process-wide, so allocations by other threads in the interval are included.
    const long long feitas = alocacoes.load() - antes;
    const double ns = std::chrono::duration<double, std::nano>(fim - inicio).count() / blocos;
    std::printf("%-44s %9.0f ns/bloco  %6.2f alocações/bloco\n", nome, ns, double(feitas) / blocos);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("blocos de %d quadros estéreo a 48 kHz, %d blocos por medida\n", quadrosPorBloco, blocos);

    std::vector<float> dados(2 * quadrosPorBloco);
    for (int i = 0; i < quadrosPorBloco; ++i) {
        // A 97-frame sawtooth from -0.5 (i = 0) to 0.5 (i = 96), with the right channel inverted.
        dados[2 * i] = 0.5f * float((i % 97) - 48) / 48.0f;
        dados[2 * i + 1] = -dados[2 * i];
    }
    std::vector<float> trabalho(dados.size());

    SaidaAudioTrack saidaNoLugar(0, nullptr, formatoMotor(48000));
    int conectados = 0;
    QObject::connect(&saidaNoLugar, &SaidaAudioTrack::niveisAlterados, [&](int, int) { ++conectados; });
    medir("SaidaAudioTrack::processarNoLugar (rampa)", [&](int i) {
        // The target flips every 10 blocks, 200 ms of audio: -120 at i = 0, 0 at i = 10.
        if (i % 10 == 0) // fader em movimento: a rampa nunca para
            saidaNoLugar.definirVolume(i % 20 == 0 ? -120 : 0);
        // Restores the input that the in-place call overwrites. The sizes match, so the vector
        // reuses its storage; the copy's time is part of the result.
        trabalho = dados;
        saidaNoLugar.processarNoLugar(trabalho.data(), quadrosPorBloco);
    });

    SaidaAudioTrack saidaCopia(0, nullptr, formatoMotor(48000));
    QAudioBuffer entrada(quadrosPorBloco, formatoMotor(48000));
    std::copy(dados.begin(), dados.end(), entrada.data<float>());
    medir("SaidaAudioTrack::processar (cópia devolvida)", [&](int i) {
        if (i % 10 == 0)
            saidaCopia.definirPan(i % 20 == 0 ? -60 : 30);
        // The returned buffer dies within the iteration, so its whole lifetime is charged to the
        // block.
        const QAudioBuffer saida = saidaCopia.processar(entrada);
        (void)saida;
    });

    GeradorClique clique(formatoMotor(48000));
    clique.definirAtivo(true);
    clique.definirDobrado(true);
    clique.definirAndamento(1000);
    clique.definirCompasso(QStringLiteral("32/32"));
    medir("GeradorClique::gerarBloco(float*) 1000 BPM", [&](int) {
        clique.gerarBloco(trabalho.data(), quadrosPorBloco);
    });
    // Continues with the same generator, in the state the previous measurement left.
    medir("GeradorClique::gerarBloco(int) 1000 BPM", [&](int) {
        const QAudioBuffer b = clique.gerarBloco(quadrosPorBloco);
        (void)b;
    });
    std::printf("(%d sinais de nível recebidos)\n", conectados);
    return 0;
}
