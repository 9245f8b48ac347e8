#include "audio/BusMasterAudio.h"

#include "audio/FormatoMotor.h"
#include "audio/GeradorClique.h"
#include "audio/GeradorCueAudio.h"
#include "audio/NivelMedidor.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"
#include "audio/SaidaBusAsio.h"
#include "audio/SaidaBusMemoria.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Capacidades das filas de registros. Entre o bloco escrito e o ouvido cabem no
// máximo o alvo de enchimento e a latência do driver: com blocos de 20 ms isso dá
// algumas dezenas de registros; as folgas cobrem blocos curtos (saltos, leitores lentos).
constexpr std::size_t capacidadeRegistros = 4096;
constexpr std::size_t capacidadeTempos = 256;

// A fila de cada track nasce com 250 ms: os leitores param em 120 ms, e uma reserva
// pequena mantém o conjunto de trabalho de muitas tracks no cache.
constexpr qint64 reservaFilaMicros = 250000;
constexpr qint64 tetoFilaMicros = 3000000;

float picoAbsoluto(const float* amostras, qsizetype quadros, int lado)
{
    float pico = 0.0f;
    for (qsizetype i = 0; i < quadros; ++i)
        pico = std::max(pico, std::fabs(amostras[2 * i + lado]));
    return pico;
}

// Em grupos de 8 sem sobreposição, para o compilador usar instruções vetoriais
// também sem o vetorizador de laços (que -O2 não liga em todo compilador).
void somar(float* __restrict destino, const float* __restrict origem, qsizetype amostras)
{
    qsizetype i = 0;
    for (; i + 8 <= amostras; i += 8) {
        destino[i] += origem[i];
        destino[i + 1] += origem[i + 1];
        destino[i + 2] += origem[i + 2];
        destino[i + 3] += origem[i + 3];
        destino[i + 4] += origem[i + 4];
        destino[i + 5] += origem[i + 5];
        destino[i + 6] += origem[i + 6];
        destino[i + 7] += origem[i + 7];
    }
    for (; i < amostras; ++i)
        destino[i] += origem[i];
}

} // namespace

// --- FilaPcm ---------------------------------------------------------------

void FilaPcm::reservar(qsizetype quadros)
{
    if (quadros <= capacidade_)
        return;
    std::vector<float> novo(static_cast<std::size_t>(quadros) * 2);
    copiarInicio(novo.data(), quadros_);
    anel_.swap(novo);
    capacidade_ = quadros;
    inicio_ = 0;
}

void FilaPcm::acrescentar(const float* amostras, qsizetype quadros)
{
    if (quadros <= 0)
        return;
    if (quadros_ + quadros > capacidade_)
        reservar(std::max(quadros_ + quadros, capacidade_ * 2));
    qsizetype fim = inicio_ + quadros_;
    if (fim >= capacidade_)
        fim -= capacidade_;
    const qsizetype primeiro = std::min(quadros, capacidade_ - fim);
    std::memcpy(anel_.data() + fim * 2, amostras, sizeof(float) * static_cast<std::size_t>(primeiro) * 2);
    if (primeiro < quadros)
        std::memcpy(anel_.data(), amostras + primeiro * 2, sizeof(float) * static_cast<std::size_t>(quadros - primeiro) * 2);
    quadros_ += quadros;
}

void FilaPcm::copiarInicio(float* destino, qsizetype quadros) const
{
    quadros = std::min(quadros, quadros_);
    if (quadros <= 0)
        return;
    const qsizetype primeiro = std::min(quadros, capacidade_ - inicio_);
    std::memcpy(destino, anel_.data() + inicio_ * 2, sizeof(float) * static_cast<std::size_t>(primeiro) * 2);
    if (primeiro < quadros)
        std::memcpy(destino + primeiro * 2, anel_.data(), sizeof(float) * static_cast<std::size_t>(quadros - primeiro) * 2);
}

void FilaPcm::descartar(qsizetype quadros)
{
    quadros = std::min(quadros, quadros_);
    if (quadros <= 0)
        return;
    inicio_ += quadros;
    if (inicio_ >= capacidade_)
        inicio_ -= capacidade_;
    quadros_ -= quadros;
    if (!quadros_)
        inicio_ = 0;
}

void FilaPcm::limpar()
{
    inicio_ = 0;
    quadros_ = 0;
}

// --- BusMasterAudio ----------------------------------------------------------

BusMasterAudio::BusMasterAudio(int volumeMaster, int panMaster, const ParametrosAudio& parametros, const QString& rotaMaster,
                               const QString& rotaMetronomo, QObject* parent, std::shared_ptr<SaidaAsio> asio)
    : QObject(parent)
    , parametros_(parametros)
    , asioRecebida_(asio != nullptr)
    , asio_(asio ? std::move(asio) : std::make_shared<SaidaAsio>())
    , rotaMaster_(rotaMaster)
    , rotaMetronomo_(rotaMetronomo)
{
    saida_ = std::make_shared<SaidaBusAsio>(asio_);
    construir(volumeMaster, panMaster);
}

BusMasterAudio::BusMasterAudio(int volumeMaster, int panMaster, const ParametrosAudio& parametros, const QString& rotaMaster,
                               const QString& rotaMetronomo, QObject* parent, std::shared_ptr<SaidaBus> saida)
    : QObject(parent)
    , parametros_(parametros)
    , asioRecebida_(true)
    , saida_(std::move(saida))
    , rotaMaster_(rotaMaster)
    , rotaMetronomo_(rotaMetronomo)
{
    if (!saida_) {
        auto fechada = std::make_shared<SaidaBusMemoria>(0, 0);
        fechada->fechar();
        saida_ = std::move(fechada);
    }
    construir(volumeMaster, panMaster);
}

void BusMasterAudio::construir(int volumeMaster, int panMaster)
{
    formato_ = formatoMotor(parametros_.taxa);

    reconstruirRotas();

    saidaMaster_ = new SaidaAudioTrack(volumeMaster, this, formato_);
    saidaMaster_->definirPan(std::clamp(panMaster, -100, 100));
    saidaMaster_->atualizarGanho();

    // Master e metrônomo são processados no lugar e somados nos canais das suas rotas
    // logo em seguida, no próprio turno (sem o bloco copiado de audioProcessado).
    saidaMetronomo_ = new SaidaAudioTrack(0, this, formato_);
    clique_ = std::make_unique<GeradorClique>(formato_);

    timerMixagem_ = new QTimer(this);
    timerMixagem_->setInterval(10);
    timerMixagem_->setTimerType(Qt::PreciseTimer);
    connect(timerMixagem_, &QTimer::timeout, this, &BusMasterAudio::preencherSaida);

    timerPosicao_ = new QTimer(this);
    timerPosicao_->setInterval(16);
    timerPosicao_->setTimerType(Qt::PreciseTimer);
    connect(timerPosicao_, &QTimer::timeout, this, &BusMasterAudio::publicarPosicao);

    filaNiveis_.redimensionar(capacidadeRegistros);
    filaPulsos_.redimensionar(capacidadeRegistros);
    filaBatidas_.redimensionar(capacidadeRegistros);
    filaTempos_.redimensionar(capacidadeTempos);
    // Sem posição inicial definida, a música começa do quadro 0.
    filaTempos_.inserir(MarcaTempoMusica{});
    reservarNiveis();

    const std::size_t maximo = static_cast<std::size_t>(std::max(1, formato_.sampleRate() / 50));
    blocoMaster_.assign(2 * maximo, 0.0f);
    blocoFonte_.assign(2 * maximo, 0.0f);
    blocoClique_.assign(2 * maximo, 0.0f);
}

BusMasterAudio::~BusMasterAudio()
{
    parar();
    // O salto pendente é descartado sem chamar sua função.
    salto_.aoSaltar = nullptr;
}

void BusMasterAudio::verificarThread() const
{
    Q_ASSERT(QThread::currentThread() == thread());
}

void BusMasterAudio::reconstruirRotas()
{
    rotas_.clear();
    const std::size_t maximo = static_cast<std::size_t>(std::max(1, formato_.sampleRate() / 50));
    for (const SaidaAudioConfigurada& saida : listarSaidasAudio(parametros_))
        rotas_.insert(saida.chave, RotaSaida{saida, std::vector<float>(2 * maximo, 0.0f), false});
}

void BusMasterAudio::reservarNiveis()
{
    const std::size_t n = tracks_.size() + grupos_.size();
    niveisBloco_.niveis.reserve(n);
    maximosNiveis_.reserve(n);
    filaNiveis_.paraCadaVaga([n](NiveisBloco& bloco) { bloco.niveis.reserve(n); });
}

// --- montagem ---------------------------------------------------------------

void BusMasterAudio::registrarTrack(int coluna, const QString& rota, SaidaAudioTrack* saida)
{
    verificarThread();
    EntradaTrack& entrada = tracks_[coluna];
    entrada = EntradaTrack{};
    entrada.rota = rota;
    entrada.saida = saida;
    entrada.pcm.reservar(formato_.framesForDuration(reservaFilaMicros));
    reservarNiveis();
}

void BusMasterAudio::definirGeradorCue(int coluna, std::shared_ptr<GeradorCueAudio> gerador)
{
    verificarThread();
    auto it = tracks_.find(coluna);
    if (it != tracks_.end())
        it->second.gerador = std::move(gerador);
}

void BusMasterAudio::registrarGrupo(const QString& idGrupo, int coluna, const QString& rota, SaidaAudioTrack* saida)
{
    verificarThread();
    EntradaGrupo& grupo = grupos_[QStringLiteral("grupo:") + idGrupo];
    grupo.coluna = coluna;
    grupo.rota = rota;
    grupo.saida = saida;
    grupo.acumulador.assign(2 * static_cast<std::size_t>(std::max(1, formato_.sampleRate() / 50)), 0.0f);
    reservarNiveis();
}

double BusMasterAudio::pulsosDe(quint64 compasso, double tempo) const
{
    return (static_cast<double>(temposPorCompasso_) * static_cast<double>(compasso) + tempo) * 4.0 / unidadeTempo_ * pulsosPorSeminima;
}

void BusMasterAudio::definirPosicaoInicial(qint64 quadroMusica, quint64 compasso, double tempo)
{
    verificarThread();
    filaTempos_.limpar();
    filaTempos_.inserir(MarcaTempoMusica{0, quadroMusica, 0, 0.0, false});
    clique_->posicionar(compasso, tempo);
    pulsoAtual_ = pulsosDe(compasso, tempo);
    filaPulsos_.limpar();
    temMarca_ = false;
    saltoNaProximaMarca_ = true;
}

void BusMasterAudio::definirMetronomoDobrado(bool dobrado)
{
    verificarThread();
    clique_->definirDobrado(dobrado);
}

void BusMasterAudio::iniciarMixagem()
{
    verificarThread();
    if (falhou_ || parado_ || timerMixagem_->isActive())
        return;
    // A saída já está aberta aqui: o bloco de saída fica com seu tamanho máximo de uma vez.
    blocoSaida_.reserve(static_cast<std::size_t>(std::max(1, formato_.sampleRate() / 50)) * static_cast<std::size_t>(saida_->canais()));
    timerMixagem_->start();
}

void BusMasterAudio::iniciarPosicao()
{
    verificarThread();
    if (!falhou_ && !parado_ && !timerPosicao_->isActive())
        timerPosicao_->start();
}

bool BusMasterAudio::mixagemAtiva() const
{
    return timerMixagem_->isActive();
}

bool BusMasterAudio::posicaoAtiva() const
{
    return timerPosicao_->isActive();
}

// --- operações da execução ----------------------------------------------------

void BusMasterAudio::marcarFimTrack(int coluna)
{
    verificarThread();
    auto it = tracks_.find(coluna);
    if (it != tracks_.end())
        it->second.fim = true;
    // Um bus que falhou fica parado: o fim de uma track não o religa.
    iniciarMixagem();
}

void BusMasterAudio::definirRotaTrack(int coluna, const QString& rota)
{
    verificarThread();
    for (auto& [chave, grupo] : grupos_) {
        if (grupo.coluna == coluna) {
            grupo.rota = rota;
            return;
        }
    }
    auto it = tracks_.find(coluna);
    if (it != tracks_.end())
        it->second.rota = rota;
}

void BusMasterAudio::definirRotaMaster(const QString& rota)
{
    verificarThread();
    rotaMaster_ = rota;
}

void BusMasterAudio::definirRotaMetronomo(const QString& rota)
{
    verificarThread();
    rotaMetronomo_ = rota;
}

void BusMasterAudio::definirAndamento(double bpm)
{
    verificarThread();
    clique_->definirAndamento(bpm);
    if (std::isfinite(bpm) && bpm > 0.0 && bpm <= 1000.0)
        andamento_ = bpm;
}

void BusMasterAudio::definirCompasso(const QString& compasso)
{
    verificarThread();
    // Só o que o clique aceitou: os pulsos do bus e o relógio de tempos nunca divergem.
    if (clique_->definirCompasso(compasso)) {
        temposPorCompasso_ = clique_->temposPorCompasso();
        unidadeTempo_ = clique_->unidadeTempo();
    }
}

void BusMasterAudio::definirMetronomoAtivo(int ativo)
{
    verificarThread();
    clique_->definirAtivo(ativo != 0);
}

void BusMasterAudio::atualizarSaidas(const ParametrosAudio& novos)
{
    verificarThread();
    if (novos.driver != parametros_.driver || novos.taxa != parametros_.taxa || novos.buffer != parametros_.buffer)
        return;
    parametros_.mono = novos.mono;
    parametros_.stereo = novos.stereo;
    reconstruirRotas();
}

void BusMasterAudio::falhar(const QString& mensagem)
{
    verificarThread();
    if (falhou_)
        return;
    falhou_ = true;
    timerMixagem_->stop();
    timerPosicao_->stop();
    saida_->fechar();
    emit transporteMidiParado();
    emit erro(mensagem);
}

void BusMasterAudio::parar()
{
    verificarThread();
    if (parado_)
        return;
    parado_ = true;
    emit transporteMidiParado();
    timerMixagem_->stop();
    timerPosicao_->stop();
    filaNiveis_.limpar();
    if (asioRecebida_)
        saida_->reiniciar();
    else
        saida_->fechar();
    tracks_.clear();
}

bool BusMasterAudio::temTrack(int coluna) const
{
    return tracks_.count(coluna) != 0;
}

qsizetype BusMasterAudio::bytesNaFila(int coluna) const
{
    auto it = tracks_.find(coluna);
    return it == tracks_.end() ? 0 : it->second.pcm.bytes();
}

bool BusMasterAudio::fimTrack(int coluna) const
{
    auto it = tracks_.find(coluna);
    return it != tracks_.end() && it->second.fim;
}

qint64 BusMasterAudio::duracaoTrackMs(int coluna) const
{
    auto it = tracks_.find(coluna);
    return it == tracks_.end() ? 0 : it->second.duracaoMs;
}

qint64 BusMasterAudio::maiorDuracaoTrackMs() const
{
    qint64 maior = 0;
    for (const auto& [coluna, track] : tracks_)
        maior = std::max(maior, track.duracaoMs);
    return maior;
}

void BusMasterAudio::definirDuracaoTrackMs(int coluna, qint64 ms)
{
    auto it = tracks_.find(coluna);
    if (it != tracks_.end())
        it->second.duracaoMs = ms;
}

// --- mixagem -------------------------------------------------------------------

void BusMasterAudio::receberAudioTrack(int coluna, const QAudioBuffer& buffer)
{
    verificarThread();
    auto it = tracks_.find(coluna);
    if (it == tracks_.end() || falhou_ || !buffer.isValid())
        return;
    const QAudioFormat f = buffer.format();
    EntradaTrack& entrada = it->second;
    if (f.sampleRate() == formato_.sampleRate() && f.channelCount() == formato_.channelCount()
        && f.sampleFormat() == formato_.sampleFormat()
        && entrada.pcm.bytes() + buffer.byteCount() <= formato_.bytesForDuration(tetoFilaMicros)) {
        entrada.pcm.acrescentar(buffer.constData<float>(), buffer.frameCount());
        iniciarMixagem();
        return;
    }
    falhar(QStringLiteral("Formato ou tamanho de buffer inválido na track %1.").arg(coluna + 1));
}

void BusMasterAudio::rotearParaSaidas(const float* amostras, int quadros, const QString& rota)
{
    if (rotas_.isEmpty() || quadros <= 0 || !amostras)
        return;
    auto it = rotas_.constFind(rota);
    if (it != rotas_.constEnd())
        somarNosCanais(it->saida, amostras, static_cast<std::size_t>(quadros));
}

void BusMasterAudio::somarNosCanais(const SaidaAudioConfigurada& destino, const float* amostras, std::size_t quadros)
{
    const int e = saida_->indiceCanal(destino.canalEsquerdo);
    const int d = destino.canalDireito >= 0 ? saida_->indiceCanal(destino.canalDireito) : -1;
    // Uma saída cujos canais não estão abertos descarta o bloco.
    if (e < 0 || (destino.canalDireito >= 0 && d < 0))
        return;
    const std::size_t c = static_cast<std::size_t>(saida_->canais());
    const std::size_t n = std::min(quadros, c ? blocoSaida_.size() / c : 0);
    float* esquerdo = blocoSaida_.data() + e;
    if (destino.canalDireito < 0) {
        for (std::size_t i = 0; i < n; ++i)
            esquerdo[i * c] += (amostras[2 * i] + amostras[2 * i + 1]) * 0.5f;
    } else {
        float* direito = blocoSaida_.data() + d;
        for (std::size_t i = 0; i < n; ++i) {
            esquerdo[i * c] += amostras[2 * i];
            direito[i * c] += amostras[2 * i + 1];
        }
    }
}

void BusMasterAudio::acumularNaRota(const float* amostras, qsizetype quadros, const QString& rota)
{
    if (rotas_.isEmpty() || quadros <= 0)
        return;
    auto it = rotas_.find(rota);
    if (it == rotas_.end())
        return;
    // Soma contígua aqui; a passagem entrelaçada nos canais fica para uma vez por rota.
    somar(it->soma.data(), amostras, 2 * std::min<qsizetype>(quadros, static_cast<qsizetype>(it->soma.size() / 2)));
    it->usada = true;
}

void BusMasterAudio::descarregarRotas(int quadros)
{
    for (auto it = rotas_.begin(); it != rotas_.end(); ++it) {
        if (!it->usada)
            continue;
        somarNosCanais(it->saida, it->soma.data(), static_cast<std::size_t>(quadros));
        std::fill_n(it->soma.begin(), 2 * static_cast<std::size_t>(quadros), 0.0f);
        it->usada = false;
    }
}

void BusMasterAudio::enviar(const float* amostras, qsizetype quadros, const QString& rota)
{
    if (!grupos_.empty()) {
        auto g = grupos_.find(rota);
        if (g != grupos_.end()) {
            somar(g->second.acumulador.data(), amostras, 2 * quadros);
            return;
        }
    }
    if (rota == QLatin1String("master")) {
        somar(blocoMaster_.data(), amostras, 2 * quadros);
        return;
    }
    acumularNaRota(amostras, quadros, rota);
}

void BusMasterAudio::preencherSaida()
{
    verificarThread();
    if (falhou_ || parado_)
        return;
    const int taxa = formato_.sampleRate();
    const qint64 maximo = std::max(1, taxa / 50);
    const qint64 alvo = std::max<qint64>(16LL * taxa / 100, 2LL * parametros_.buffer);
    for (int passo = 0; passo < 16; ++passo) {
        if (saida_->quadrosEnfileirados() >= alvo)
            return;
        if (saltoPendente_ && saida_->quadrosEscritos() >= salto_.quadro)
            executarSalto();
        emit espacoDisponivel();
        if (falhou_ || parado_)
            return;
        // Saída fechada por baixo do bus: sem canais não há espaço, e o turno só
        // esperaria para sempre. É a mesma falha de uma escrita recusada.
        if (saida_->canais() <= 0) {
            falhar(QStringLiteral("Não foi possível alimentar a saída ASIO."));
            return;
        }
        qint64 quadros = std::min<qint64>(maximo, saida_->espacoLivre());
        if (saltoPendente_)
            quadros = std::min<qint64>(quadros, static_cast<qint64>(salto_.quadro - saida_->quadrosEscritos()));
        for (const auto& [coluna, entrada] : tracks_) {
            if (!entrada.fim && !entrada.gerador)
                quadros = std::min<qint64>(quadros, entrada.pcm.quadros());
        }
        if (quadros < 1)
            return;
        if (!escreverBloco(static_cast<int>(quadros)))
            return;
    }
}

bool BusMasterAudio::escreverBloco(int quadros)
{
    const quint64 inicio = saida_->quadrosEscritos();
    const std::size_t canais = static_cast<std::size_t>(saida_->canais());
    const std::size_t amostras = 2 * static_cast<std::size_t>(quadros);

    // Todos os blocos de trabalho têm o tamanho do maior bloco desde a montagem.
    std::fill_n(blocoMaster_.begin(), amostras, 0.0f);
    blocoSaida_.assign(static_cast<std::size_t>(quadros) * canais, 0.0f);
    for (auto& [chave, grupo] : grupos_)
        std::fill_n(grupo.acumulador.begin(), amostras, 0.0f);

    niveisBloco_.quadro = inicio + static_cast<quint64>(quadros);
    niveisBloco_.niveis.clear();

    for (auto& [coluna, entrada] : tracks_) {
        const qint64 usados = entrada.gerador ? quadros : std::min<qint64>(quadros, entrada.pcm.quadros());
        SaidaAudioTrack* saida = entrada.saida.data();
        NivelTrack nivel{coluna, 0, 0};
        if (usados > 0) {
            // Um só bloco de trabalho, quente no cache, para todas as tracks.
            float* fonte = blocoFonte_.data();
            if (entrada.gerador)
                entrada.gerador->gerarBlocoCue(fonte, quadros);
            else
                entrada.pcm.copiarInicio(fonte, usados);
            if (!saida) {
                // Saída que já não existe: o bloco segue cru e o nível sai das próprias amostras.
                nivel.esquerdo = nivelParaMedidor(picoAbsoluto(fonte, usados, 0));
                nivel.direito = nivelParaMedidor(picoAbsoluto(fonte, usados, 1));
                enviar(fonte, usados, entrada.rota);
            } else {
                if (saida->processarNoLugar(fonte, usados))
                    enviar(fonte, usados, entrada.rota);
                nivel.esquerdo = nivelParaMedidor(saida->picoEstimadoEsquerdo());
                nivel.direito = nivelParaMedidor(saida->picoEstimadoDireito());
            }
        }
        niveisBloco_.niveis.push_back(nivel);
        if (!entrada.gerador)
            entrada.pcm.descartar(usados);
    }

    for (auto& [chave, grupo] : grupos_) {
        SaidaAudioTrack* saida = grupo.saida.data();
        float* soma = grupo.acumulador.data();
        if (!saida || saida->processarNoLugar(soma, quadros)) {
            if (grupo.rota == QLatin1String("master"))
                somar(blocoMaster_.data(), soma, static_cast<qsizetype>(amostras));
            else
                acumularNaRota(soma, quadros, grupo.rota);
        }
        NivelTrack nivel{grupo.coluna, 0, 0};
        if (saida) {
            nivel.esquerdo = nivelParaMedidor(saida->picoEstimadoEsquerdo());
            nivel.direito = nivelParaMedidor(saida->picoEstimadoDireito());
        }
        niveisBloco_.niveis.push_back(nivel);
    }

    if (saidaMaster_->processarNoLugar(blocoMaster_.data(), quadros))
        acumularNaRota(blocoMaster_.data(), quadros, rotaMaster_);
    // O clique é gerado mesmo desligado (silêncio): é o relógio de tempos.
    clique_->gerarBloco(blocoClique_.data(), quadros);
    if (saidaMetronomo_->processarNoLugar(blocoClique_.data(), quadros))
        acumularNaRota(blocoClique_.data(), quadros, rotaMetronomo_);
    descarregarRotas(quadros);
    for (const BatidaBloco& batida : clique_->batidas()) {
        if (!filaBatidas_.inserir(BatidaAgendada{inicio + static_cast<quint64>(batida.deslocamento), batida.tempo, batida.compasso}))
            ++registrosDescartados_;
    }
    niveisBloco_.masterEsquerdo = nivelParaMedidor(saidaMaster_->picoBlocoEsquerdo());
    niveisBloco_.masterDireito = nivelParaMedidor(saidaMaster_->picoBlocoDireito());
    niveisBloco_.metronomoEsquerdo = nivelParaMedidor(saidaMetronomo_->picoBlocoEsquerdo());
    niveisBloco_.metronomoDireito = nivelParaMedidor(saidaMetronomo_->picoBlocoDireito());

    bool saturou = false;
    for (float& amostra : blocoSaida_) {
        if (amostra > 1.0f) {
            amostra = 1.0f;
            saturou = true;
        } else if (amostra < -1.0f) {
            amostra = -1.0f;
            saturou = true;
        }
    }
    if (saturou && !avisoSaturacao_) {
        avisoSaturacao_ = true;
        emit aviso(QStringLiteral("Saída saturando acima de 0 dBFS: reduza o Master ou as tracks enviadas diretamente à saída ASIO."));
    }

    if (!saida_->escrever(blocoSaida_.data(), quadros)) {
        falhar(QStringLiteral("Não foi possível alimentar a saída ASIO."));
        return false;
    }

    const double porQuadro = andamento_ * pulsosPorSeminima / (static_cast<double>(formato_.sampleRate()) * 60.0);
    inserirMarcaPulso(MarcaPulso{inicio, pulsoAtual_, porQuadro, saltoNaProximaMarca_});
    pulsoAtual_ += quadros * porQuadro;

    if (!filaNiveis_.inserir(niveisBloco_))
        ++registrosDescartados_;
    return true;
}

void BusMasterAudio::inserirMarcaPulso(const MarcaPulso& marca)
{
    if (filaPulsos_.inserir(marca)) {
        saltoNaProximaMarca_ = false;
        return;
    }
    // Fila cheia: a marca se perde, mas o aviso de salto passa para a próxima.
    ++registrosDescartados_;
}

// --- posição audível e saltos ----------------------------------------------------

bool BusMasterAudio::agendarSalto(qint64 quadroMusica, quint64 compasso, double tempo, std::function<void()> aoSaltar)
{
    verificarThread();
    if (falhou_ || parado_)
        return false; // aoSaltar é destruído aqui, sem ser chamado
    salto_.quadro = saida_->quadrosEscritos() + static_cast<quint64>(std::max<qint64>(0, clique_->quadrosAteTempo(0.0)));
    salto_.quadroMusica = quadroMusica;
    salto_.compasso = compasso;
    salto_.tempo = tempo;
    // Um salto ainda pendente é substituído: sua função morre sem ser chamada.
    salto_.aoSaltar = std::move(aoSaltar);
    saltoPendente_ = true;
    // Já ativo, o timer segue na sua cadência: reiniciá-lo só registraria outro timer.
    if (!timerMixagem_->isActive())
        timerMixagem_->start();
    return true;
}

void BusMasterAudio::executarSalto()
{
    SaltoAgendado alvo = std::move(salto_);
    salto_ = SaltoAgendado{};
    saltoPendente_ = false;
    if (alvo.aoSaltar)
        alvo.aoSaltar();

    const quint64 inicio = saida_->quadrosEscritos();
    if (!filaTempos_.vazia() && filaTempos_.ultimo().quadro == inicio)
        filaTempos_.removerUltimo();
    if (filaTempos_.cheia())
        filaTempos_.removerPrimeiro();
    filaTempos_.inserir(MarcaTempoMusica{inicio, alvo.quadroMusica, alvo.compasso, alvo.tempo, true});

    clique_->saltarPara(alvo.compasso, alvo.tempo);
    pulsoAtual_ = pulsosDe(alvo.compasso, alvo.tempo);
    saltoNaProximaMarca_ = true;

    for (auto& [coluna, entrada] : tracks_) {
        entrada.pcm.limpar();
        entrada.fim = false;
        if (entrada.gerador)
            entrada.gerador->posicionarCue(alvo.quadroMusica);
    }
}

void BusMasterAudio::publicarPosicao()
{
    verificarThread();
    const qint64 taxa = formato_.sampleRate();
    if (!avisoSubfluxo_ && saida_->subfluxos() != 0) {
        avisoSubfluxo_ = true;
        emit aviso(QStringLiteral("ASIO: detectada falta de áudio no buffer ou atraso do driver durante a reprodução."));
    }

    const quint64 audivel = saida_->quadroReproduzido();

    bool saltou = false;
    while (!filaPulsos_.vazia() && filaPulsos_.primeiro().quadro <= audivel) {
        marcaAtual_ = filaPulsos_.primeiro();
        temMarca_ = true;
        saltou = saltou || marcaAtual_.salto;
        filaPulsos_.removerPrimeiro();
    }

    if (audivel != 0) {
        if (temMarca_) {
            const double pulsos = static_cast<double>(audivel - marcaAtual_.quadro) * marcaAtual_.pulsosPorQuadro + marcaAtual_.pulsoBase;
            emit posicaoMidiReproduzida(pulsos, saltou);
        }
        while (!filaBatidas_.vazia() && filaBatidas_.primeiro().quadro <= audivel) {
            const BatidaAgendada batida = filaBatidas_.primeiro();
            filaBatidas_.removerPrimeiro();
            quadroUltimaBatida_ = batida.quadro;
            emit batidaReproduzida(batida.tempo, batida.compasso);
        }
    }

    while (filaTempos_.tamanho() > 1 && filaTempos_.em(1).quadro <= audivel)
        filaTempos_.removerPrimeiro();
    if (!filaTempos_.vazia() && filaTempos_.primeiro().pendente && filaTempos_.primeiro().quadro <= audivel) {
        MarcaTempoMusica& marca = filaTempos_.primeiro();
        marca.pendente = false;
        emit saltoReproduzido(marca.quadroMusica * 1000 / taxa, marca.compasso + 1, static_cast<int>(marca.tempo) + 1);
    }

    quint64 baseQuadro = 0;
    qint64 baseMusica = 0;
    for (std::size_t i = 0; i < filaTempos_.tamanho(); ++i) {
        const MarcaTempoMusica& marca = filaTempos_.em(i);
        if (marca.quadro > audivel)
            break;
        baseQuadro = marca.quadro;
        baseMusica = marca.quadroMusica;
    }
    if (audivel != 0) {
        const qint64 ms = (baseMusica + static_cast<qint64>(audivel - baseQuadro)) * 1000 / taxa;
        if (ms != ultimoTempoMs_) {
            ultimoTempoMs_ = ms;
            emit tempoReproduzido(ms);
        }
    }

    maximosNiveis_.clear();
    int masterE = 0, masterD = 0, metronomoE = 0, metronomoD = 0;
    bool algum = false;
    while (!filaNiveis_.vazia() && filaNiveis_.primeiro().quadro <= audivel) {
        const NiveisBloco& bloco = filaNiveis_.primeiro();
        for (std::size_t i = 0; i < bloco.niveis.size(); ++i) {
            const NivelTrack& nivel = bloco.niveis[i];
            // Os blocos listam as colunas quase sempre na mesma ordem: tenta a mesma posição antes de procurar.
            NivelTrack* maximo = nullptr;
            if (i < maximosNiveis_.size() && maximosNiveis_[i].coluna == nivel.coluna) {
                maximo = &maximosNiveis_[i];
            } else {
                for (NivelTrack& m : maximosNiveis_) {
                    if (m.coluna == nivel.coluna) {
                        maximo = &m;
                        break;
                    }
                }
            }
            if (!maximo) {
                maximosNiveis_.push_back(NivelTrack{nivel.coluna, 0, 0});
                maximo = &maximosNiveis_.back();
            }
            maximo->esquerdo = std::max(maximo->esquerdo, nivel.esquerdo);
            maximo->direito = std::max(maximo->direito, nivel.direito);
        }
        masterE = std::max(masterE, bloco.masterEsquerdo);
        masterD = std::max(masterD, bloco.masterDireito);
        metronomoE = std::max(metronomoE, bloco.metronomoEsquerdo);
        metronomoD = std::max(metronomoD, bloco.metronomoDireito);
        algum = true;
        filaNiveis_.removerPrimeiro();
    }
    for (const NivelTrack& m : maximosNiveis_)
        emit nivelTrackAlterado(m.coluna, m.esquerdo, m.direito);
    if (algum) {
        emit nivelMasterAlterado(masterE, masterD);
        emit nivelMetronomoAlterado(metronomoE, metronomoD);
    }
}
