#pragma once
// Cliente JACK dos testes que grava as portas de saída de outro cliente num buffer
// preparado de antemão (o callback do JACK não aloca).

#include <jack/jack.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class GravadorJack
{
public:
    GravadorJack(int canais, int quadrosMaximos);
    ~GravadorJack();
    GravadorJack(const GravadorJack&) = delete;
    GravadorJack& operator=(const GravadorJack&) = delete;

    bool valido() const { return m_cliente != nullptr; }
    // Liga as portas "<cliente>:out_<k>" às nossas entradas, k = 0 .. canais-1.
    bool ligar(const QString& cliente);
    void iniciar() { m_gravando.store(true, std::memory_order_release); }
    void parar() { m_gravando.store(false, std::memory_order_release); }
    std::int64_t quadrosGravados() const { return m_gravados.load(std::memory_order_acquire); }
    float amostra(int canal, std::int64_t quadro) const { return m_canais[canal][quadro]; }
    // Relógio de quadros do servidor.
    std::uint64_t tempoQuadros() const { return jack_frame_time(m_cliente); }
    // Quadro do relógio do servidor (jack_last_frame_time do ciclo) em que o quadro
    // gravado `gravado` passou pelas nossas portas; -1 fora da gravação. Com ele a
    // gravação se compara ao que outro cliente JACK recebeu (MIDI, por exemplo).
    std::int64_t quadroServidor(std::int64_t gravado) const;
    int canais() const { return static_cast<int>(m_portas.size()); }

private:
    static int processar(jack_nframes_t quadros, void* dados);

    jack_client_t* m_cliente = nullptr;
    std::vector<jack_port_t*> m_portas;
    std::vector<std::vector<float>> m_canais;
    std::int64_t m_maximo = 0;
    std::atomic<bool> m_gravando{false};
    std::atomic<std::int64_t> m_gravados{0};
    // Um registro por ciclo gravado, reservado de antemão: primeiro quadro gravado
    // no ciclo e o quadro do servidor no início dele.
    struct Ciclo
    {
        std::int64_t gravado = 0;
        jack_nframes_t quadro = 0;
    };
    std::vector<Ciclo> m_ciclos;
    std::atomic<std::size_t> m_quantidadeCiclos{0};
};

// Nome único do cliente JACK da nossa saída neste processo (definido antes do primeiro
// Pa_Initialize), para achar as portas dela entre as de outros testes.
QString nomeClienteSaida();
void definirNomeClienteSaida();

// Se o cliente JACK com esse nome existe no servidor.
bool clienteJackExiste(const QString& nome);
