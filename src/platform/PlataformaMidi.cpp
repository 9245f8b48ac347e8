/*
 * Routes MIDI listing and opening to one process-wide backend, kept as a shared pointer behind a
 * mutex. The forwarding functions take their own reference through backend() and use it after the
 * lock is released. A swap made during such a call therefore leaves the old backend alive until
 * the call ends, and affects only later ones.
 */
#include "platform/PlataformaMidi.h"

#include "platform/BackendMidiRtMidi.h"
#include "platform/ConexaoEntradaMidi.h"
#include "platform/ConexaoSaidaMidi.h"
#include "platform/SaidaMidiPlataforma.h"

#include <QFileInfo>
#include <QSettings>

#include <mutex>

namespace {

struct Estado
{
    std::mutex trava;
    std::shared_ptr<BackendMidi> backend;
};

Estado& estado()
{
    static Estado unico;
    return unico;
}

} // namespace

namespace PlataformaMidi {

QString nomeCliente()
{
    return QStringLiteral("Corvandale");
}

QString sistemaEscolhido()
{
    const QSettings configuracao(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
    // Spaces and case are ignored, so " JACK " selects jack; any other value falls through to the
    // device check.
    const QString escolhido = configuracao.value(QStringLiteral("MIDI/sistema")).toString().trimmed().toLower();
    if (escolhido == QLatin1String("alsa") || escolhido == QLatin1String("jack"))
        return escolhido;
    return QFileInfo::exists(QStringLiteral("/dev/snd/seq")) ? QStringLiteral("alsa") : QStringLiteral("jack");
}

std::shared_ptr<BackendMidi> backend()
{
    Estado& e = estado();
    std::lock_guard trava(e.trava);
    // Building under the lock keeps two first callers from creating two backends. The setting is
    // read only here, so a change waits until definirBackend(nullptr) clears the pointer.
    if (!e.backend)
        e.backend = std::make_shared<BackendMidiRtMidi>(sistemaEscolhido());
    return e.backend;
}

void definirBackend(std::shared_ptr<BackendMidi> novo)
{
    Estado& e = estado();
    std::lock_guard trava(e.trava);
    e.backend = std::move(novo);
}

QStringList saidas()
{
    return backend()->saidas();
}

QStringList entradas()
{
    return backend()->entradas();
}

// For the list A, B, A, position 2 gives 2 and position 1 gives 1; 0 means the position is out of
// range.
int ocorrencia(const QStringList& lista, int posicao)
{
    if (posicao < 0 || posicao >= lista.size())
        return 0;
    int n = 0;
    for (int i = 0; i <= posicao; ++i)
        if (lista.at(i) == lista.at(posicao))
            ++n;
    return n;
}

std::unique_ptr<SaidaMidiPlataforma> abrirSaida(unsigned numero, const QString& nome, int ocorrencia,
                                                QString* erro)
{
    std::unique_ptr<ConexaoSaidaMidi> conexao = backend()->abrirSaida(numero, nome, ocorrencia, erro);
    if (!conexao)
        return nullptr;
    return std::make_unique<SaidaMidiPlataforma>(std::move(conexao));
}

std::unique_ptr<ConexaoEntradaMidi> abrirEntrada(unsigned numero, const QString& nome, int ocorrencia,
                                                 QString* erro)
{
    return backend()->abrirEntrada(numero, nome, ocorrencia, erro);
}

} // namespace PlataformaMidi
