/*
 * Hands out shared ports from a process-wide table of weak references and turns counted note
 * requests into three-byte MIDI messages. A request first looks for a live port with the same
 * identity and opens the device only when there is none. Note on and note off take the port's
 * lock, change the owner count of that channel and note, and reach enviarMensagem only when the
 * count leaves or returns to zero. A failed note message marks the port as failed, and from then
 * on it refuses to send until its holders let go and it is opened again.
 */
#include "midi/PortaNotasMidi.h"

#include "platform/PlataformaMidi.h"
#include "platform/SaidaMidiPlataforma.h"

#include <QString>
#include <QStringList>

#include <map>

namespace {

// Registro do processo: nunca mantém uma porta viva.
struct RegistroPortas
{
    std::mutex trava;
    std::map<IdentidadeSaidaMidi, std::weak_ptr<PortaNotasMidi>> portas;
};

RegistroPortas& registro()
{
    static RegistroPortas unico;   // inicialização única e thread-safe
    return unico;
}

inline bool canalValido(int canal) { return canal >= 1 && canal <= 16; }
inline bool notaValida(int nota) { return nota >= 0 && nota <= 127; }
// Flat position in donos_, 128 slots per channel: channel 10, note 36 gives 9 * 128 + 36 = 1188,
// and channel 16, note 127 gives 2047, the last slot. Both values must pass the checks above
// first.
inline std::size_t indice(int canal, int nota) { return std::size_t(canal - 1) * 128 + std::size_t(nota); }

} // namespace

std::shared_ptr<PortaNotasMidi> PortaNotasMidi::obter(unsigned dispositivo, QString* erro)
{
    const QStringList nomes = PlataformaMidi::saidas();
    if (dispositivo >= unsigned(nomes.size())) {
        if (erro)
            *erro = QStringLiteral("Dispositivo MIDI %1 não encontrado.").arg(dispositivo);
        return nullptr;
    }
    return obter(IdentidadeSaidaMidi{dispositivo, nomes.at(int(dispositivo)),
                                     PlataformaMidi::ocorrencia(nomes, int(dispositivo))},
                 erro);
}

std::shared_ptr<PortaNotasMidi> PortaNotasMidi::obter(const IdentidadeSaidaMidi& identidade, QString* erro)
{
    RegistroPortas& r = registro();
    std::lock_guard trava(r.trava);   // mantida durante a abertura: aberturas são serializadas
    if (auto it = r.portas.find(identidade); it != r.portas.end()) {
        // lock() either takes a strong reference or gives null, so a port whose last holder is
        // just letting go is not handed out; an expired entry falls through and the device is
        // opened below.
        if (std::shared_ptr<PortaNotasMidi> viva = it->second.lock())
            return viva;
    }
    // Entradas mortas saem aqui: com a identidade na chave, o mapa cresceria a
    // cada renumeração.
    std::erase_if(r.portas, [](const auto& par) { return par.second.expired(); });

    std::unique_ptr<SaidaMidiPlataforma> saida =
        PlataformaMidi::abrirSaida(identidade.dispositivo, identidade.nome, identidade.ocorrencia, erro);
    if (!saida)
        return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<PortaNotasMidi> nova(new PortaNotasMidi(identidade, std::move(saida)));
    r.portas[identidade] = nova;
    return nova;
}

PortaNotasMidi::PortaNotasMidi(const IdentidadeSaidaMidi& identidade, std::unique_ptr<SaidaMidiPlataforma> saida)
    : identidade_(identidade), saida_(std::move(saida))
{
}

PortaNotasMidi::~PortaNotasMidi()
{
    std::lock_guard trava(trava_);
    if (saida_) {
        saida_->resetar();
        saida_->fechar();
    }
}

bool PortaNotasMidi::enviarMensagem(int status, int canal, int dado1, int dado2)
{
    if (!saida_ || falhou_)
        return false;
    // The message carries channels as 0 to 15: status 0x90 on channel 10 becomes 0x99. The 0x7F
    // masks keep data bytes below 0x80, where status bytes begin.
    const unsigned char mensagem[3] = {static_cast<unsigned char>((status & 0xF0) | ((canal - 1) & 0x0F)),
                                       static_cast<unsigned char>(dado1 & 0x7F),
                                       static_cast<unsigned char>(dado2 & 0x7F)};
    if (saida_->enviar(mensagem, sizeof mensagem))
        return true;
    // Nenhuma nota pode ficar presa no instrumento: zera as contagens e silencia.
    falhou_ = true;
    donos_.fill(0);
    saida_->resetar();
    return false;
}

bool PortaNotasMidi::notaLigada(int canal, int nota, int velocidade)
{
    if (!canalValido(canal) || !notaValida(nota) || velocidade < 1 || velocidade > 127)
        return false;
    std::lock_guard trava(trava_);
    if (falhou_)
        return false;
    std::int32_t& donos = donos_[indice(canal, nota)];
    // The count rises only after a successful send, so a failed Note On leaves no owner behind. A
    // second holder of the same note just takes the count from 1 to 2, and its velocity is not
    // sent.
    if (donos == 0 && !enviarMensagem(0x90, canal, nota, velocidade))
        return false;
    ++donos;
    return true;
}

bool PortaNotasMidi::notaDesligada(int canal, int nota)
{
    if (!canalValido(canal) || !notaValida(nota))
        return false;
    std::lock_guard trava(trava_);
    if (falhou_)
        return false;
    std::int32_t& donos = donos_[indice(canal, nota)];
    // A release without an owner counts as success and sends nothing, which keeps the count from
    // going negative.
    if (donos <= 0)
        return true;
    if (--donos > 0)
        return true;
    return enviarMensagem(0x80, canal, nota, 0);
}

bool PortaNotasMidi::enviarClock()
{
    // Taking the same lock as the notes keeps calls into saida_ from different threads from
    // overlapping.
    std::lock_guard trava(trava_);
    if (!saida_ || falhou_)
        return false;
    static constexpr unsigned char clock = 0xF8;
    return saida_->enviar(&clock, 1);
}

bool PortaNotasMidi::falhou() const
{
    std::lock_guard trava(trava_);
    return falhou_;
}

int PortaNotasMidi::donos(int canal, int nota) const
{
    if (!canalValido(canal) || !notaValida(nota))
        return 0;
    std::lock_guard trava(trava_);
    return donos_[indice(canal, nota)];
}
