/*
 * Scans the system's MIDI outputs, gives each one an id built from its name and occurrence, and
 * keeps the enabled, clock and known collections keyed by that id. A change updates these
 * collections, saves them and rebuilds what derives from them before its signal goes out, so
 * listeners read the new state. Stored ids may belong to absent devices; only those also present
 * reach habilitadas_ and the clock.
 */
#include "midi/SaidasMidi.h"

#include "midi/ConfiguracaoMidi.h"
#include "midi/RelogioMidi.h"
#include "platform/PlataformaMidi.h"

#include <QCoreApplication>
#include <QHash>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// Põe ou tira o id; false quando já estava como pedido.
bool alternar(QSet<QString>& conjunto, const QString& id, bool presente)
{
    if (conjunto.contains(id) == presente)
        return false;
    if (presente)
        conjunto.insert(id);
    else
        conjunto.remove(id);
    return true;
}

} // namespace

SaidasMidi* SaidasMidi::instancia()
{
    // The static holds only a pointer, because the application owns the object and deletes it with
    // its other children; a static object could outlive the application.
    static SaidasMidi* const unica = [] {
        Q_ASSERT(QCoreApplication::instance());
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        return new SaidasMidi(QCoreApplication::instance());
    }();
    return unica;
}

SaidasMidi::SaidasMidi(QObject* parent)
    : QObject(parent)
{
    relogio_ = new RelogioMidi(this);
    connect(relogio_, &RelogioMidi::aviso, this, &SaidasMidi::aviso);

    {
        QSettings configuracao = ConfiguracaoMidi::abrir();
        configuracao.beginGroup(QStringLiteral("MIDI"));
        saidasHabilitadas_ = ConfiguracaoMidi::lerConjunto(configuracao, QStringLiteral("saidasHabilitadas"));
        clocksHabilitados_ = ConfiguracaoMidi::lerConjunto(configuracao, QStringLiteral("clocksHabilitados"));
        saidasConhecidas_ = ConfiguracaoMidi::lerConhecidos(configuracao, QStringLiteral("saidasConhecidas"));
        configuracao.endGroup();
    }

    // The first scan must follow the loading above: it saves when it finds devices, and with the
    // sets still empty it would overwrite the stored choices. It also needs relogio_, which
    // aplicarClocks uses.
    atualizarDispositivos();

    timerVarredura_ = new QTimer(this);
    timerVarredura_->setInterval(2000);
    connect(timerVarredura_, &QTimer::timeout, this, &SaidasMidi::atualizarDispositivos);
    timerVarredura_->start();
}

SaidasMidi::~SaidasMidi() = default;

QString SaidasMidi::idSaida(const QString& nomeSistema, int ocorrencia)
{
    // The list position is left out, so an output with a unique name keeps its id when devices are
    // renumbered. Base64 contains no colon, so the parts stay separable: name A, occurrence 2
    // gives midi:QQ==:2.
    return QStringLiteral("midi:") + QString::fromLatin1(nomeSistema.toUtf8().toBase64()) + QLatin1Char(':')
           + QString::number(ocorrencia);
}

QString SaidasMidi::nomeExibido(const QString& nomeSistema, int ocorrencia)
{
    return ocorrencia <= 1 ? nomeSistema : nomeSistema + QStringLiteral(" (%1)").arg(ocorrencia);
}

QList<DispositivoSaidaMidi> SaidasMidi::montarLista(const QStringList& nomesSistema)
{
    QList<DispositivoSaidaMidi> lista;
    QHash<QString, int> ocorrencias;
    for (int numero = 0; numero < nomesSistema.size(); ++numero) {
        const QString& nome = nomesSistema.at(numero);
        // operator[] starts a new name at 0, so the names A, B, A get occurrences 1, 1, 2.
        const int ocorrencia = ++ocorrencias[nome];
        lista.append({idSaida(nome, ocorrencia), nomeExibido(nome, ocorrencia), numero, nome, ocorrencia});
    }
    return lista;
}

void SaidasMidi::atualizarDispositivos()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const QList<DispositivoSaidaMidi> nova = montarLista(PlataformaMidi::saidas());
    // An unchanged list ends here; otherwise the periodic scan would rewrite the settings and
    // resend the clock outputs every time.
    if (nova == presentes_)
        return;
    presentes_ = nova;
    // This only adds or refreshes entries: a device that has left stays known until esquecerSaidas
    // removes it.
    for (const DispositivoSaidaMidi& saida : presentes_)
        saidasConhecidas_.insert(saida.id, saida.nome);
    salvar();
    atualizarHabilitadas();
    // Os números mudaram: as saídas de clock são reabertas pela nova identidade.
    aplicarClocks();
    emit alteradas();
}

void SaidasMidi::atualizarHabilitadas()
{
    // habilitadas() returns a reference to this list, so a caller must not be iterating over it
    // when a call leads here.
    habilitadas_.clear();
    for (const DispositivoSaidaMidi& saida : std::as_const(presentes_))
        if (saidasHabilitadas_.contains(saida.id))
            habilitadas_.append(saida);
}

void SaidasMidi::aplicarClocks()
{
    QList<IdentidadeSaidaMidi> saidas;
    for (const DispositivoSaidaMidi& saida : std::as_const(presentes_))
        if (clocksHabilitados_.contains(saida.id))
            saidas.append(saida.identidade());
    // The complete list is sent, not a difference, and it is empty when no present output has its
    // clock enabled.
    relogio_->definirSaidas(saidas);
}

void SaidasMidi::definirSaidaHabilitada(const QString& id, bool habilitada)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!alternar(saidasHabilitadas_, id, habilitada))
        return;
    salvar();
    atualizarHabilitadas();
    emit alteradas();
}

// The id of an absent device is accepted and saved too; its output is passed to the clock once a
// scan finds it.
void SaidasMidi::definirClockHabilitado(const QString& id, bool habilitado)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!alternar(clocksHabilitados_, id, habilitado))
        return;
    salvar();
    aplicarClocks();
    emit clockAlterado();
}

bool SaidasMidi::esquecerSaidas(const QStringList& ids)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Scanning now makes a device connected since the last timer tick count as present. A changed
    // list is saved and signalled here, even if the answer is then false.
    atualizarDispositivos();
    const bool algumPresente = std::any_of(presentes_.cbegin(), presentes_.cend(),
                                           [&ids](const DispositivoSaidaMidi& s) { return ids.contains(s.id); });
    // One present id refuses the whole request, so a list is not forgotten in part.
    if (algumPresente)
        return false;
    for (const QString& id : ids) {
        saidasConhecidas_.remove(id);
        saidasHabilitadas_.remove(id);
        clocksHabilitados_.remove(id);
    }
    salvar();
    atualizarHabilitadas();
    aplicarClocks();
    return true;
}

void SaidasMidi::definirAndamento(double bpm)
{
    relogio_->definirAndamento(bpm);
}

void SaidasMidi::salvar() const
{
    QSettings configuracao = ConfiguracaoMidi::abrir();
    configuracao.beginGroup(QStringLiteral("MIDI"));
    configuracao.setValue(QStringLiteral("saidasHabilitadas"), ConfiguracaoMidi::ordenada(saidasHabilitadas_));
    configuracao.setValue(QStringLiteral("clocksHabilitados"), ConfiguracaoMidi::ordenada(clocksHabilitados_));
    ConfiguracaoMidi::gravarConhecidos(configuracao, QStringLiteral("saidasConhecidas"), saidasConhecidas_);
    configuracao.endGroup();
}
