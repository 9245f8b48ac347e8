// Custo do callback da saída ASIO por bloco (anel com dados, 8 canais), e de escrever
// um bloco no anel; imprime nanossegundos por chamada.
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"

#include <chrono>
#include <cstdio>
#include <vector>

// Times SaidaAsio without a device, for several block sizes. Each size gets a fresh output, and
// each repetition writes one block and then calls the stream callback directly for a block of the
// same size. That order gives the callback data to read and keeps writes and reads balanced; the
// printed subfluxos count shows whether it held.
int main()
{
    constexpr int canais = 8;
    for (int buffer : {64, 256, 1024}) {
        ParametrosAudio p;
        p.driver = QStringLiteral("bench");
        p.taxa = 48000;
        p.buffer = buffer;
        SaidaAsio saida;
        // Relógio sempre adiante: quadroReproduzido esvazia a tabela de registros.
        saida.definirFonteTempo([] { return 1e9; });
        saida.abrirSemDispositivo(p, canais);
        std::vector<float> bloco(static_cast<std::size_t>(buffer) * canais, 0.5f);
        std::vector<float> saidaDriver(bloco.size());
        PaStreamCallbackTimeInfo tempo{0.0, 0.0, 0.0};

        constexpr int repeticoes = 200000;
        std::chrono::nanoseconds escrita{0};
        std::chrono::nanoseconds callback{0};
        for (int i = 0; i < repeticoes; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            saida.escrever(bloco.data(), buffer);
            const auto t1 = std::chrono::steady_clock::now();
            SaidaAsio::callbackStream(nullptr, saidaDriver.data(), static_cast<unsigned long>(buffer), &tempo, 0,
                                      &saida);
            // Taken before quadroReproduzido below, so that periodic call stays out of both sums.
            // Sharing t1 leaves no gap between the two measured stretches.
            const auto t2 = std::chrono::steady_clock::now();
            escrita += t1 - t0;
            callback += t2 - t1;
            if (i % 64 == 0)
                saida.quadroReproduzido();
        }
        std::printf("buffer %5d x %d canais: escrever %.0f ns, callback %.0f ns por bloco (subfluxos %llu)\n", buffer,
                    canais, double(escrita.count()) / repeticoes, double(callback.count()) / repeticoes,
                    static_cast<unsigned long long>(saida.subfluxos()));
    }
    return 0;
}
