#include "midi/SequenciadorMidi.h"

#include "midi/ClipeMidi.h"
#include "midi/PortaNotasMidi.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <unordered_map>

namespace {

// O turno de posição do bus vem a cada 16 ms; a estimativa cobre um turno e a folga
// de um turno atrasado. Além disso espera o turno seguinte: com o áudio parado por
// baixo (falta de dados), nada sai adiante do que se ouve por mais que isto.
constexpr qint64 horizonteNs = 25'000'000;
// Dois turnos mais próximos que isto (um timer que recupera atraso) dariam uma
// velocidade ruidosa: fica a medida anterior.
constexpr qint64 intervaloMinimoMedidaNs = 4'000'000;
// Mais que isto não é latência de saída de verdade: um valor absurdo não adianta notas em segundos.
constexpr qint64 antecipacaoMaximaNs = 200'000'000;
// O timer dispara até 1 ms antes da hora (milissegundos inteiros); mais que isto de
// espera seria um despertar adiantado, e o timer é armado de novo.
constexpr qint64 esperaMaximaNs = 2'000'000;

qint64 relogioMonotonico()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SequenciadorMidi::SequenciadorMidi(const QList<TrackMidiReproducao>& tracks, QObject* parent, Relogio relogio)
    : QObject(parent), relogio_(std::move(relogio))
{
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &SequenciadorMidi::tocarEstimado);

    std::unordered_map<std::uint64_t, int> indiceRetencao;
    for (const TrackMidiReproducao& dados : tracks) {
        // Um canal fora de 1..16 a porta recusaria em toda nota (e quebraria a chave
        // de retenção): a track fica de fora, como uma nota inválida.
        if (dados.canal < ClipeMidi::canalMinimo || dados.canal > ClipeMidi::canalMaximo)
            continue;
        auto porta = std::find_if(portas_.begin(), portas_.end(),
                                  [&](const Porta& p) { return p.identidade == dados.identidade; });
        if (porta == portas_.end()) {
            QString erro;
            std::shared_ptr<PortaNotasMidi> aberta = PortaNotasMidi::obter(dados.identidade, &erro);
            if (!aberta) {
                // Enfileirado: chega depois que a montagem voltou e os sinais foram ligados.
                const QString texto = QStringLiteral("Não foi possível abrir a saída MIDI: ") + dados.rota
                                      + QStringLiteral(" — ") + erro;
                QMetaObject::invokeMethod(this, [this, texto] { emit aviso(texto); }, Qt::QueuedConnection);
                continue;
            }
            portas_.push_back(Porta{dados.identidade, std::move(aberta), false});
            porta = portas_.end() - 1;
        }

        Track track;
        track.coluna = dados.coluna;
        track.canal = dados.canal;
        track.rota = dados.rota;
        track.porta = int(porta - portas_.begin());
        track.silenciada = dados.silenciada;
        track.notas.reserve(std::size_t(dados.notas.size()));
        for (const QJsonValue& valor : dados.notas) {
            // Uma nota que a porta recusaria (velocidade 0, nota fora de 0..127) faria a
            // porta responder falso, e o aparelho seria dado como desconectado; uma
            // duração 0 deixaria a nota presa (o Off vem antes do On no mesmo tick).
            if (!validarNotaClipeMidi(valor))
                continue;
            const QJsonObject n = valor.toObject();
            NotaTrack nota;
            nota.inicio = n.value(QLatin1String("inicio")).toInt();
            nota.fim = nota.inicio + n.value(QLatin1String("duracao")).toInt();
            nota.nota = n.value(QLatin1String("nota")).toInt();
            nota.velocidade = n.value(QLatin1String("velocidade")).toInt();
            const std::uint64_t chave = chaveRetencao(dados.dispositivo(), dados.canal, nota.nota);
            auto [it, nova] = indiceRetencao.try_emplace(chave, int(chavesRetencao_.size()));
            if (nova)
                chavesRetencao_.push_back(chave);
            nota.retencao = it->second;
            track.notas.push_back(nota);
        }
        track.posicaoSoando.assign(track.notas.size(), -1);
        track.soando.reserve(track.notas.size());

        const int indiceTrack = int(tracks_.size());
        for (int i = 0; i < int(track.notas.size()); ++i) {
            eventos_.push_back(EventoMidi{track.notas[std::size_t(i)].inicio, indiceTrack, i, true});
            eventos_.push_back(EventoMidi{track.notas[std::size_t(i)].fim, indiceTrack, i, false});
        }
        tracks_.push_back(std::move(track));
    }
    retencoes_.assign(chavesRetencao_.size(), 0);
    // No mesmo tick o Off vem antes do On: uma nota que termina onde a mesma nota
    // recomeça é solta antes de ser tocada de novo.
    std::stable_sort(eventos_.begin(), eventos_.end(), [](const EventoMidi& a, const EventoMidi& b) {
        return a.tick != b.tick ? a.tick < b.tick : (!a.ligar && b.ligar);
    });
}

SequenciadorMidi::~SequenciadorMidi()
{
    parar();
    // As portas saem depois, com os membros: a que tinha aqui seu último dono
    // reseta e fecha o aparelho.
}

std::uint64_t SequenciadorMidi::chaveRetencao(unsigned dispositivo, int canal, int nota)
{
    return std::uint64_t(dispositivo) * 4096u + std::uint64_t(canal - 1) * 128u + std::uint64_t(nota);
}

int SequenciadorMidi::retencoes(std::uint64_t chave) const
{
    auto it = std::find(chavesRetencao_.cbegin(), chavesRetencao_.cend(), chave);
    return it == chavesRetencao_.cend() ? 0 : retencoes_[std::size_t(it - chavesRetencao_.cbegin())];
}

int SequenciadorMidi::notasSoando(int track) const
{
    return track >= 0 && track < int(tracks_.size()) ? int(tracks_[std::size_t(track)].soando.size()) : 0;
}

qint64 SequenciadorMidi::agora() const
{
    return relogio_ ? relogio_() : relogioMonotonico();
}

bool SequenciadorMidi::enviarNota(Track& track, int status, int nota, int velocidade)
{
    Porta& porta = portas_[std::size_t(track.porta)];
    if (!porta.porta)
        return false;
    if (porta.falhou)
        return false;
    const bool enviada = status == 0x90 ? porta.porta->notaLigada(track.canal, nota, velocidade)
                                        : porta.porta->notaDesligada(track.canal, nota);
    if (enviada)
        return true;
    // Uma vez por aparelho: as tracks dele se calam, as outras seguem.
    porta.falhou = true;
    emit aviso(QStringLiteral(
        "A saída MIDI foi desconectada ou deixou de responder. Pare e inicie novamente para reconectar."));
    return false;
}

void SequenciadorMidi::aplicarNota(int indiceTrack, int indiceNota, bool ligar)
{
    Track& track = tracks_[std::size_t(indiceTrack)];
    const NotaTrack& nota = track.notas[std::size_t(indiceNota)];
    int& posicao = track.posicaoSoando[std::size_t(indiceNota)];
    if (ligar) {
        if (track.silenciada || !track.saidaValida || posicao >= 0)
            return;
        posicao = int(track.soando.size());
        track.soando.push_back(indiceNota);
        // Só a primeira retenção da chave pede a nota à porta (e acende o mixer uma vez).
        if (retencoes_[std::size_t(nota.retencao)]++ == 0 && enviarNota(track, 0x90, nota.nota, nota.velocidade))
            emit notaEnviada(track.coluna, nota.velocidade);
        return;
    }
    if (posicao < 0)
        return;
    // Tira do conjunto trocando com a última (a ordem não importa).
    const int ultima = track.soando.back();
    track.soando[std::size_t(posicao)] = ultima;
    track.posicaoSoando[std::size_t(ultima)] = posicao;
    track.soando.pop_back();
    posicao = -1;
    int& retencao = retencoes_[std::size_t(nota.retencao)];
    if (retencao == 0 || --retencao > 0)
        return;
    enviarNota(track, 0x80, nota.nota, 0);
}

void SequenciadorMidi::soltarTrack(int indiceTrack)
{
    Track& track = tracks_[std::size_t(indiceTrack)];
    while (!track.soando.empty())
        aplicarNota(indiceTrack, track.soando.back(), false);
}

void SequenciadorMidi::aplicarDevidos(double pulsos)
{
    while (!parado_ && cursor_ < eventos_.size() && eventos_[cursor_].tick <= pulsos) {
        const EventoMidi& e = eventos_[cursor_];
        ++cursor_;
        aplicarNota(e.track, e.nota, e.ligar);
    }
}

void SequenciadorMidi::reposicionarNotas(double pulsos)
{
    for (int t = 0; t < int(tracks_.size()); ++t)
        soltarTrack(t);
    for (int t = 0; t < int(tracks_.size()); ++t) {
        const std::vector<NotaTrack>& notas = tracks_[std::size_t(t)].notas;
        for (int n = 0; n < int(notas.size()); ++n)
            if (notas[std::size_t(n)].inicio <= pulsos && pulsos < notas[std::size_t(n)].fim)
                aplicarNota(t, n, true);
    }
    cursor_ = std::size_t(std::upper_bound(eventos_.cbegin(), eventos_.cend(), pulsos,
                                           [](double p, const EventoMidi& e) { return p < e.tick; })
                          - eventos_.cbegin());
}

void SequenciadorMidi::definirAntecipacao(qint64 nanossegundos)
{
    antecipacaoNs_ = std::clamp<qint64>(nanossegundos, 0, antecipacaoMaximaNs);
}

qint64 SequenciadorMidi::antecipacaoSaida(bool midiPeloJack, double latenciaSaidaAudio, int periodoQuadros, int taxa)
{
    if (!midiPeloJack || taxa <= 0 || !std::isfinite(latenciaSaidaAudio))
        return 0;
    const double segundos = std::max(0.0, latenciaSaidaAudio) + 0.5 * std::max(0, periodoQuadros) / double(taxa);
    return std::clamp<qint64>(std::llround(segundos * 1e9), 0, antecipacaoMaximaNs);
}

double SequenciadorMidi::adiante(qint64 nanossegundos) const
{
    // Com um salto para ser ouvido, nada de antes dele sai adiantado.
    return saltoPendente_ ? 0.0 : pulsosPorNs_ * double(nanossegundos);
}

void SequenciadorMidi::tocarAte(double pulsos, bool salto)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (parado_ || !std::isfinite(pulsos) || pulsos < 0.0)
        return;
    const qint64 instante = agora();
    if (salto || ultimaPosicao_ < 0.0 || pulsos < ultimaPosicao_) {
        saltoPendente_ = false;
        reposicionarNotas(pulsos);
        // Um salto não muda a velocidade: a medida de antes vale até a próxima.
        medidas_ = 0;
    }
    medirVelocidade(instante, pulsos);
    // A perseguição usa a posição ouvida; o que cai dentro da antecipação já sai.
    aplicarDevidos(pulsos + adiante(antecipacaoNs_));
    ultimaPosicao_ = pulsos;
    pulsosAncora_ = pulsos;
    instanteAncora_ = instante;
    agendarProximo();
}

void SequenciadorMidi::medirVelocidade(qint64 instante, double pulsos)
{
    // Entre os turnos mais distantes da janela: o atraso variável com que cada turno
    // chega pesa menos numa base longa. A janela curta segue uma mudança de BPM.
    if (medidas_ == int(janela_.size())) {
        std::move(janela_.begin() + 1, janela_.end(), janela_.begin());
        --medidas_;
    }
    janela_[std::size_t(medidas_++)] = {instante, pulsos};
    const qint64 intervalo = instante - janela_[0].instante;
    if (medidas_ > 1 && intervalo >= intervaloMinimoMedidaNs)
        pulsosPorNs_ = (pulsos - janela_[0].pulsos) / double(intervalo);
}

void SequenciadorMidi::agendarProximo()
{
    timer_->stop();
    if (parado_ || saltoPendente_ || pulsosPorNs_ <= 0.0 || cursor_ >= eventos_.size())
        return;
    // Instante (desde a âncora) em que o evento deve sair: o de ser ouvido menos a antecipação.
    const double devidoNs = (eventos_[cursor_].tick - pulsosAncora_) / pulsosPorNs_ - double(antecipacaoNs_);
    if (devidoNs > double(horizonteNs))
        return;   // o próximo turno de posição chega antes
    devidoProximo_ = instanteAncora_ + qint64(std::ceil(devidoNs));
    // O timer conta milissegundos inteiros: dispara no milissegundo da hora ou antes,
    // e o resto se espera em tocarEstimado.
    timer_->start(int(std::max<qint64>(0, (devidoProximo_ - agora()) / 1'000'000)));
}

void SequenciadorMidi::saltoAgendado()
{
    Q_ASSERT(QThread::currentThread() == thread());
    saltoPendente_ = true;
    timer_->stop();
}

void SequenciadorMidi::tocarEstimado()
{
    if (parado_ || saltoPendente_ || pulsosPorNs_ <= 0.0)
        return;
    // Com o relógio do sistema, o resto de milissegundo até a hora se dorme aqui (o
    // anel de áudio tem folga de sobra para isso); com um relógio de teste, não.
    const qint64 falta = devidoProximo_ - agora();
    if (!relogio_ && falta > 0 && falta <= esperaMaximaNs)
        std::this_thread::sleep_for(std::chrono::nanoseconds(falta));
    const qint64 decorrido = std::min(agora() - instanteAncora_, horizonteNs);
    aplicarDevidos(pulsosAncora_ + adiante(decorrido + antecipacaoNs_));
    agendarProximo();
}

void SequenciadorMidi::parar()
{
    Q_ASSERT(QThread::currentThread() == thread());
    timer_->stop();
    for (int t = 0; t < int(tracks_.size()); ++t)
        soltarTrack(t);
    parado_ = true;
}

void SequenciadorMidi::definirSilenciamento(int coluna, bool silenciada)
{
    Q_ASSERT(QThread::currentThread() == thread());
    for (int t = 0; t < int(tracks_.size()); ++t) {
        if (tracks_[std::size_t(t)].coluna != coluna)
            continue;
        tracks_[std::size_t(t)].silenciada = silenciada;
        // Tirar o silêncio não liga nada: as notas voltam no próximo Note On.
        if (silenciada)
            soltarTrack(t);
    }
}

void SequenciadorMidi::calarTracks(const std::function<bool(const Track&)>& calar, const QString& mensagem)
{
    bool afetou = false;
    for (int t = 0; t < int(tracks_.size()); ++t) {
        if (!calar(tracks_[std::size_t(t)]))
            continue;
        soltarTrack(t);
        // Até a próxima Play, mesmo que a saída volte a ser a de antes.
        tracks_[std::size_t(t)].saidaValida = false;
        afetou = true;
    }
    if (afetou)
        emit aviso(mensagem);
}

void SequenciadorMidi::aplicarRota(int coluna, const QString& rota)
{
    Q_ASSERT(QThread::currentThread() == thread());
    calarTracks([&](const Track& track) { return track.coluna == coluna && track.rota != rota; },
                QStringLiteral("A saída da track MIDI mudou. Pare e inicie novamente para usar a nova saída."));
}

void SequenciadorMidi::conferirSaidas(const QList<DispositivoSaidaMidi>& habilitadas)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Parado, não há o que calar nem o que avisar.
    if (parado_)
        return;
    // O id diz nome e ocorrência: uma renumeração só não o muda, e a porta aberta pela
    // identidade segue no mesmo aparelho.
    calarTracks(
        [&](const Track& track) {
            return track.saidaValida
                   && std::none_of(habilitadas.cbegin(), habilitadas.cend(),
                                   [&](const DispositivoSaidaMidi& d) { return d.id == track.rota; });
        },
        QStringLiteral("As portas MIDI mudaram. Pare e inicie novamente para reconectar a saída."));
}
