/*
 * Records another JACK client's output into memory and maps each recorded frame back to the
 * server's clock. The process callback is the sole writer of samples, cycle records and counters;
 * the reading side sees them through atomic counters published after the data. A recording needs a
 * valid client, then the connections, then the start flag. The functions at the end set this
 * process's output client name and probe the server for a name.
 */
#include "GravadorJack.h"

#include "platform/HostAudio.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

// One record per cycle: with cycles of 16 frames or more, 48000 frames need at most 3000 records,
// and 3002 are reserved.
GravadorJack::GravadorJack(int canais, int quadrosMaximos)
    : m_maximo(quadrosMaximos)
    , m_ciclos(static_cast<std::size_t>(quadrosMaximos) / 16 + 2)
{
    const QByteArray nome = QByteArray("gravador-") + QByteArray::number(QCoreApplication::applicationPid());
    jack_status_t estado{};
    m_cliente = jack_client_open(nome.constData(), JackNoStartServer, &estado);
    if (!m_cliente)
        return;
    for (int c = 0; c < canais; ++c) {
        const QByteArray porta = QByteArray("entrada_") + QByteArray::number(c);
        m_portas.push_back(jack_port_register(m_cliente, porta.constData(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        m_canais.emplace_back(static_cast<std::size_t>(quadrosMaximos), 0.0f);
    }
    // Ports and buffers must be complete by now: after activation the callback walks both vectors
    // from JACK's thread, without a lock.
    jack_set_process_callback(m_cliente, &GravadorJack::processar, this);
    if (jack_activate(m_cliente) != 0) {
        // Closing and nulling here makes valido() false and keeps the destructor from closing the
        // client twice.
        jack_client_close(m_cliente);
        m_cliente = nullptr;
    }
}

GravadorJack::~GravadorJack()
{
    if (m_cliente) {
        jack_deactivate(m_cliente);
        jack_client_close(m_cliente);
    }
}

bool GravadorJack::ligar(const QString& cliente)
{
    for (std::size_t c = 0; c < m_portas.size(); ++c) {
        const QByteArray origem = (cliente + QStringLiteral(":out_%1").arg(c)).toUtf8();
        const int r = jack_connect(m_cliente, origem.constData(), jack_port_name(m_portas[c]));
        // An existing connection counts as success, so calling this again is harmless.
        if (r != 0 && r != EEXIST)
            return false;
    }
    return true;
}

int GravadorJack::processar(jack_nframes_t quadros, void* dados)
{
    auto* g = static_cast<GravadorJack*>(dados);
    if (!g->m_gravando.load(std::memory_order_acquire))
        return 0;
    const std::int64_t inicio = g->m_gravados.load(std::memory_order_relaxed);
    // The last cycle is cut to fit: with a maximum of 1000 and 960 recorded, a 64-frame cycle
    // copies 40, and later ones copy nothing.
    const std::int64_t n = std::min<std::int64_t>(quadros, g->m_maximo - inicio);
    if (n <= 0)
        return 0;
    for (std::size_t c = 0; c < g->m_portas.size(); ++c) {
        const auto* origem = static_cast<const float*>(jack_port_get_buffer(g->m_portas[c], quadros));
        std::memcpy(g->m_canais[c].data() + inicio, origem, static_cast<std::size_t>(n) * sizeof(float));
    }
    const std::size_t ciclo = g->m_quantidadeCiclos.load(std::memory_order_relaxed);
    if (ciclo < g->m_ciclos.size()) {
        g->m_ciclos[ciclo] = Ciclo{inicio, jack_last_frame_time(g->m_cliente)};
        // Publica o registro já escrito para quem lê a gravação.
        g->m_quantidadeCiclos.store(ciclo + 1, std::memory_order_release);
    }
    // Stored last, so a reader that sees the new total also sees its samples and cycle record.
    g->m_gravados.store(inicio + n, std::memory_order_release);
    return 0;
}

std::int64_t GravadorJack::quadroServidor(std::int64_t gravado) const
{
    const std::size_t n = m_quantidadeCiclos.load(std::memory_order_acquire);
    if (gravado < 0 || gravado >= quadrosGravados() || n == 0)
        return -1;
    // O último ciclo que começou até o quadro pedido.
    const auto fim = m_ciclos.cbegin() + static_cast<std::ptrdiff_t>(n);
    // With cycles starting at 0, 256 and 512, frame 300 finds 512; one step back gives 256, and
    // the result is that cycle's server frame plus 44.
    const auto depois = std::upper_bound(m_ciclos.cbegin(), fim, gravado,
                                         [](std::int64_t q, const Ciclo& c) { return q < c.gravado; });
    if (depois == m_ciclos.cbegin())
        return -1;
    const Ciclo& c = *(depois - 1);
    return static_cast<std::int64_t>(c.quadro) + (gravado - c.gravado);
}

namespace {
QByteArray& nomeCliente()
{
    static QByteArray nome;
    return nome;
}
} // namespace

void definirNomeClienteSaida()
{
    nomeCliente() = QByteArray("corvandale-teste-") + QByteArray::number(QCoreApplication::applicationPid());
    HostAudio::definirNomeClienteJack(nomeCliente());
}

QString nomeClienteSaida()
{
    return QString::fromUtf8(nomeCliente());
}

// Also false when the probe itself can't connect, as when the server is down.
bool clienteJackExiste(const QString& nome)
{
    jack_status_t estado{};
    jack_client_t* sonda = jack_client_open("sonda-clientes", JackNoStartServer, &estado);
    if (!sonda)
        return false;
    char* uuid = jack_get_uuid_for_client_name(sonda, nome.toUtf8().constData());
    const bool existe = uuid != nullptr;
    if (uuid)
        jack_free(uuid);
    jack_client_close(sonda);
    return existe;
}
