/*
 * Plays notes through a master bus and a MIDI sequencer against a running JACK server, then
 * reports when the clicks and the notes came out, both in the server's frame clock. preparar must
 * succeed once before tocar; each tocar builds a new bus and sequencer, and parar removes them
 * before the results are read. The playback objects are built and destroyed on a separate thread
 * through naThread, which blocks, so lambdas there may capture locals by reference. Start marks
 * saved by tocar limit the results to the latest run.
 */
#include "midi/BancadaSequenciadorJack.h"

#include "audio/BusMasterAudio.h"
#include "audio/DispositivoAsio.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"
#include "midi/SaidasMidi.h"
#include "midi/SequenciadorMidi.h"
#include "platform/PlataformaMidi.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSettings>

#include <cmath>

BancadaSequenciadorJack::BancadaSequenciadorJack(int segundosGravacao)
    : receptor_(std::make_unique<ClienteJackMidi>())
    , gravador_(std::make_unique<GravadorJack>(1, 48000 * segundosGravacao))
{
}

// If preparar failed before creating contexto_, there is nothing to close, and quit and wait
// return at once on a thread that never started.
BancadaSequenciadorJack::~BancadaSequenciadorJack()
{
    if (contexto_) {
        // This has to come before thread_.quit(): naThread waits for the playback thread's event
        // loop to run the lambda.
        parar();
        naThread([this] {
            if (asio_)
                asio_->fechar();
            asio_.reset();
            // The object lives on the playback thread, so it is deleted there, at the latest when
            // that thread finishes.
            contexto_->deleteLater();
        });
        contexto_ = nullptr;
    }
    thread_.quit();
    thread_.wait();
    PlataformaMidi::definirBackend(nullptr);
}

// Stops at the first step that fails and writes the reason through erro, which must not be null.
// Whatever was already created stays for the destructor to release.
bool BancadaSequenciadorJack::preparar(QString* erro)
{
    const auto falhar = [erro](const QString& texto) {
        *erro = texto;
        return false;
    };
    if (!pasta_.isValid())
        return falhar(QStringLiteral("pasta temporária"));
    // Set before the QSettings below is built, so that on Unix the setting is written to the
    // temporary folder and not to the user's own configuration.
    qputenv("XDG_CONFIG_HOME", pasta_.path().toLocal8Bit());
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"))
        .setValue(QStringLiteral("MIDI/sistema"), QStringLiteral("jack"));
    PlataformaMidi::definirBackend(nullptr);
    definirNomeClienteSaida();

    const QByteArray nome = QByteArray("seq-jack-") + QByteArray::number(QCoreApplication::applicationPid());
    if (!receptor_->abrir(nome.constData(), true, false))
        return falhar(QStringLiteral("sem servidor JACK: rode sob scripts/com-jack.sh"));
    const QString porta = QString::fromStdString(receptor_->portaEntrada());
    // The receiver must already be open, because its port is matched by system name in the list of
    // MIDI outputs. An empty name afterwards means no match.
    for (const DispositivoSaidaMidi& d : SaidasMidi::montarLista(PlataformaMidi::saidas()))
        if (d.nomeSistema == porta)
            saidaMidi_ = d.identidade();
    if (saidaMidi_.nome.isEmpty())
        return falhar(QStringLiteral("a porta %1 não aparece entre as saídas MIDI").arg(porta));

    thread_.setObjectName(QStringLiteral("reproducaoAudio"));
    thread_.start(QThread::HighPriority);
    contexto_ = new QObject;
    // Must happen before the first naThread: a blocking queued call to an object of the calling
    // thread would deadlock.
    contexto_->moveToThread(&thread_);

    QString motivo;
    // The lambda cannot return from preparar, so failure is signalled by leaving asio_ null, with
    // the text in motivo.
    naThread([&] {
        const QList<DispositivoAsio> dispositivos = listarDispositivosAsio(&motivo);
        if (dispositivos.isEmpty())
            return;
        ParametrosAudio parametros;
        parametros.driver = dispositivos.first().nome;
        parametros.taxa = 48000;
        parametros.buffer = dispositivos.first().bufferPreferido > 0 ? dispositivos.first().bufferPreferido : 256;
        buffer_ = parametros.buffer;
        parametros.mono = {0};
        asio_ = std::make_shared<SaidaAsio>();
        if (!asio_->abrir(parametros, &motivo))
            asio_.reset();
    });
    if (!asio_)
        return falhar(QStringLiteral("saída não abriu: ") + motivo);
    if (!gravador_->valido() || !gravador_->ligar(nomeClienteSaida()))
        return falhar(QStringLiteral("gravador JACK não ligou às portas de ") + nomeClienteSaida());
    return true;
}

// Call parar before the next run, since bus_ and sequenciador_ are overwritten here. A failure
// after the bus is built leaves it in place for parar or the destructor.
bool BancadaSequenciadorJack::tocar(double bpm, const QJsonArray& notas, QString* erro)
{
    TrackMidiReproducao track;
    track.coluna = 0;
    track.canal = 1;
    track.identidade = saidaMidi_;
    track.rota = SaidasMidi::idSaida(saidaMidi_.nome, saidaMidi_.ocorrencia);
    track.notas = notas;
    // The receiver's count is never reset, so this mark separates the new run from earlier ones.
    inicioRecebidas_ = receptor_->quantidade();
    // O bus da execução anterior reiniciou o stream ao parar, e o PortAudio desfaz as
    // ligações das suas portas quando para.
    if (!gravador_->ligar(nomeClienteSaida())) {
        *erro = QStringLiteral("gravador JACK não ligou às portas de ") + nomeClienteSaida();
        return false;
    }
    inicioGravacao_ = gravador_->quadrosGravados();
    gravador_->iniciar();
    naThread([&] {
        ParametrosAudio parametros;
        parametros.taxa = 48000;
        parametros.mono = {0};
        bus_ = new BusMasterAudio(0, 0, parametros, QStringLiteral("mono:0"), QStringLiteral("mono:0"), contexto_,
                                  asio_);
        bus_->iniciarPosicao();
        bus_->definirAndamento(bpm);
        bus_->definirCompasso(QStringLiteral("4/4"));
        bus_->definirPosicaoInicial(0, 0, 0.0);
        bus_->definirMetronomoAtivo(1);
        sequenciador_ = new SequenciadorMidi({track}, bus_);
        // Como a montagem da execução: a antecipação do MIDI pela saída em uso.
        sequenciador_->definirAntecipacao(SequenciadorMidi::antecipacaoSaida(
            PlataformaMidi::sistemaEscolhido() == QLatin1String("jack"), asio_->latenciaSaida(), buffer_, 48000));
        // Both connections are made before mixing starts, so the sequencer gets the first position
        // too.
        QObject::connect(bus_, &BusMasterAudio::posicaoMidiReproduzida, sequenciador_, &SequenciadorMidi::tocarAte);
        QObject::connect(bus_, &BusMasterAudio::transporteMidiParado, sequenciador_, &SequenciadorMidi::parar);
        bus_->iniciarMixagem();
    });
    if (!sequenciador_ || sequenciador_->quantidadeTracks() != 1) {
        *erro = QStringLiteral("a saída MIDI do teste não abriu");
        return false;
    }
    // A ligação da nossa saída ao cliente entra no grafo antes da primeira batida com nota.
    if (!receptor_->esperarLigacao()) {
        *erro = QStringLiteral("a saída MIDI não se ligou ao cliente do teste");
        return false;
    }
    return true;
}

void BancadaSequenciadorJack::parar()
{
    // Makes a second call harmless, as when the destructor runs after an explicit stop.
    if (!bus_)
        return;
    naThread([this] {
        // Stopping before deleting lets the stop signal reach the sequencer while both objects
        // exist.
        bus_->parar();
        delete bus_;
        bus_ = nullptr;
        sequenciador_ = nullptr;
    });
    gravador_->parar();
}

// Asks through a short-lived client of its own, and returns -1 when there is no server or the port
// is not found.
int BancadaSequenciadorJack::latenciaSaidaQuadros() const
{
    jack_client_t* sonda = jack_client_open("sonda-latencia", JackNoStartServer, nullptr);
    if (!sonda)
        return -1;
    int latencia = -1;
    const QByteArray porta = (nomeClienteSaida() + QStringLiteral(":out_0")).toUtf8();
    if (jack_port_t* p = jack_port_by_name(sonda, porta.constData())) {
        jack_latency_range_t faixa{};
        jack_port_get_latency_range(p, JackPlaybackLatency, &faixa);
        latencia = int(faixa.max);
    }
    jack_client_close(sonda);
    return latencia;
}

double BancadaSequenciadorJack::latenciaStream() const
{
    return asio_ ? asio_->latenciaSaida() : 0.0;
}

std::vector<qint64> BancadaSequenciadorJack::ataquesClique() const
{
    // O primeiro quadro acima do limiar depois de 80 ms quietos.
    std::vector<qint64> inicios;
    const std::int64_t gravados = gravador_->quadrosGravados();
    // Antes da gravação, silêncio: o clique do início da execução vem logo no começo.
    std::int64_t quieto = taxa();
    for (std::int64_t i = inicioGravacao_; i < gravados; ++i) {
        if (std::abs(gravador_->amostra(0, i)) < 0.02f) {
            ++quieto;
            continue;
        }
        // At 48000 Hz, 80 ms is 3840 frames. A loud sample after only 100 quiet ones belongs to
        // the same click and adds nothing.
        if (quieto >= taxa() * 80 / 1000)
            inicios.push_back(gravador_->quadroServidor(i));
        quieto = 0;
    }
    return inicios;
}

std::vector<BancadaSequenciadorJack::NotaRecebida> BancadaSequenciadorJack::notasRecebidas() const
{
    std::vector<NotaRecebida> notas;
    for (int i = inicioRecebidas_; i < receptor_->quantidade(); ++i) {
        const ClienteJackMidi::Evento& e = receptor_->evento(i);
        // Masking drops the channel, so 0x93 counts as 0x90.
        const int tipo = e.bytes[0] & 0xF0;
        if (e.tamanho != 3 || (tipo != 0x90 && tipo != 0x80))
            continue;
        // Note On com velocidade 0 também é Note Off.
        notas.push_back({qint64(e.quadro), tipo == 0x90 && e.bytes[2] > 0, e.bytes[1], e.bytes[2]});
    }
    return notas;
}

// With primeira 0, ultima 1 and base 60 this gives note 60 at tick 0 and note 61 at tick 960, each
// 480 ticks long. If ultima is below primeira the array is empty.
QJsonArray BancadaSequenciadorJack::notasNasBatidas(int primeira, int ultima, int base)
{
    QJsonArray notas;
    for (int b = primeira; b <= ultima; ++b)
        notas.append(QJsonObject{{"inicio", b * 960}, {"duracao", 480}, {"nota", base + b}, {"velocidade", 100}});
    return notas;
}
