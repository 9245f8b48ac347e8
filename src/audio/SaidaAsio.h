#pragma once
// O stream de saída ASIO: float de 32 bits em todos os canais de saída do
// dispositivo, alimentado por um anel sem trava. Diz qual quadro do anel está sendo
// ouvido e responde à vigia da janela principal. Os dispositivos vêm do PortAudio; o
// stream é o do host (platform/StreamSaida: no JACK, a libjack direto, que deixa
// fechar e abrir de novo no mesmo processo quando o servidor cai e volta).
// Threads: tudo roda na thread de reprodução, menos callbackStream, que roda na thread
// do driver. As duas compartilham só o anel, os contadores e a tabela de registros.

#include "audio/SaidaBus.h"

#include <portaudio.h>

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class StreamSaida;
struct ParametrosAudio;

// Um bloco entregue ao driver.
struct RegistroTempoStream {
    std::uint64_t posicao = 0;        // quadro do anel do primeiro quadro do bloco
    std::uint64_t quadros = 0;        // quadros do anel no bloco; o resto foi silêncio
    double outputBufferDacTime = 0.0; // s: quando a primeira amostra chega ao conversor
};

class SaidaAsio final : public SaidaBus
{
public:
    SaidaAsio();
    ~SaidaAsio() override;
    SaidaAsio(const SaidaAsio&) = delete;
    SaidaAsio& operator=(const SaidaAsio&) = delete;

    // Abre o stream do driver; na falha o erro recebe o motivo e nada fica aberto.
    bool abrir(const ParametrosAudio& parametros, QString* erro = nullptr);
    void fechar() override;
    // Recomeça um stream aberto com o anel vazio e os contadores em zero.
    bool reiniciar() override;

    // Copia quadros intercalados (um float por canal aberto); recusa o bloco inteiro
    // quando não cabe.
    bool escrever(const float* dados, int quadros) override;
    int espacoLivre() const override;
    int quadrosEnfileirados() const override;
    quint64 quadrosEscritos() const override;
    quint64 subfluxos() const override;
    int canais() const override { return static_cast<int>(m_seletoresCanais.size()); }
    // Posição do canal do dispositivo no quadro; -1 quando não está aberto.
    int indiceCanal(int canal) const override;

    // Quadro do anel que se ouve agora; nunca volta.
    quint64 quadroReproduzido() override;
    bool ativo() const;
    // Segundos entre o callback entregar um bloco e ele ser ouvido, como o último
    // callback informou (0 antes do primeiro): a mesma conta do quadro audível. Quem
    // manda outra coisa junto do som (o MIDI) se guia por ela.
    double latenciaSaida() const;

    // Registrado por abrir com a SaidaAsio como dados do usuário; thread do driver.
    static int callbackStream(const void* entrada, void* saida, unsigned long quadros,
                              const PaStreamCallbackTimeInfo* tempo, PaStreamCallbackFlags flags,
                              void* dados);

    std::int64_t capacidade() const { return m_capacidade; }
    std::int64_t limiarPreparo() const { return m_limiarPreparo; }
    int vigiaMs() const { return m_vigiaMs; }
    bool vigiaAtiva() const { return m_vigiaAtiva; }
    int taxa() const { return m_taxa; }

    // Prepara anel, contadores e vigia como abrir, sem dispositivo nem PortAudio: o
    // callback é então chamado à mão (testes do núcleo determinístico).
    void abrirSemDispositivo(const ParametrosAudio& parametros, int canais);
    // Fonte do tempo do stream para quadroReproduzido (Pa_GetStreamTime quando vazia).
    // Só com o stream parado ou ausente.
    void definirFonteTempo(std::function<double()> fonte);
    // Chamada no início de cada callback, na thread do driver; nula em uso normal.
    // Só com o stream parado ou ausente.
    void definirSondaCallback(void (*sonda)(void* contexto), void* contexto);

private:
    void prepararAnel(const ParametrosAudio& parametros, int canais);
    void zerarContadores();
    bool falhar(QString* erro, const QString& texto);

    std::unique_ptr<StreamSaida> m_stream;
    bool m_portAudioIniciado = false;
    std::atomic<std::int64_t> m_ultimoCallbackMs{0};
    std::atomic<std::int64_t> m_latenciaNs{0};
    int m_vigiaMs = 3000;
    bool m_vigiaAtiva = true;
    std::vector<int> m_seletoresCanais;
    std::vector<float> m_anel;
    std::int64_t m_capacidade = 0;
    std::int64_t m_limiarPreparo = 0;
    std::atomic<std::uint64_t> m_quadrosEscritos{0};
    std::atomic<std::uint64_t> m_quadrosLidos{0};
    std::atomic<std::uint64_t> m_subfluxos{0};
    bool m_preparando = true;
    std::array<RegistroTempoStream, 128> m_tabelaTempos{};
    std::atomic<std::uint64_t> m_indiceEscritaTabela{0};
    std::atomic<std::uint64_t> m_indiceLeituraTabela{0};
    RegistroTempoStream m_ultimoRegistro;
    std::uint64_t m_ultimoQuadroAudivel = 0;
    int m_taxa = 0;

    std::function<double()> m_fonteTempo;
    void (*m_sonda)(void*) = nullptr;
    void* m_contextoSonda = nullptr;
};
