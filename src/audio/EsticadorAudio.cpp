#include "audio/EsticadorAudio.h"

#include "audio/DetectorAtaques.h"
#include "audio/PlanejamentoFftw.h"
#include "audio/Reamostrador.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr double kDoisPi = 6.283185307179586476925286766559;
// A FFT tem o tamanho do bloco. (Com a transposição no domínio da frequência ela
// tinha o dobro, para a interpolação que deslocava cada pico; com a reamostragem,
// isso só dobraria o custo.)
constexpr int kPreenchimento = 1;
// Vizinhança de um pico: ±2 bins do bloco; os lóbulos laterais da Hann nunca são
// máximos nela, então giram junto com o seu lóbulo.
constexpr int kVizinhancaPico = 2 * kPreenchimento;
// O envelope espectral é estimado sobre células de 4 bins do bloco (33 Hz com o
// bloco de 0,12 s: bem mais fino que qualquer formante).
constexpr int kDecimacaoEnvelope = 4 * kPreenchimento;
// Limite da correção de formantes (±30 dB): nem infla ruído de vales nem apaga
// um parcial que caiu num vale do envelope.
constexpr float kGanhoFormanteMaximo = 32.0f;
// Picos abaixo disto (relativo ao maior do quadro) não ganham região própria.
constexpr float kLimiarPico = 1e-10f;

struct Complexo {
    float re;
    float im;
};
static_assert(sizeof(Complexo) == sizeof(fftwf_complex));

struct LiberaFftw {
    void operator()(void* p) const { fftwf_free(p); }
};
template <class T>
using BufferFftw = std::unique_ptr<T[], LiberaFftw>;

template <class T>
BufferFftw<T> alocarFftw(std::size_t n)
{
    void* p = fftwf_malloc(sizeof(T) * std::max<std::size_t>(n, 1));
    if (!p)
        throw std::bad_alloc();
    std::memset(p, 0, sizeof(T) * std::max<std::size_t>(n, 1));
    return BufferFftw<T>(static_cast<T*>(p));
}

// Planos de um tamanho, compartilhados por todos os esticadores desse tamanho:
// o segundo esticador (troca de formantes) não planeja nada.
struct PlanosFft {
    fftwf_plan direta = nullptr;   // real -> complexo, tamanho M
    fftwf_plan inversa = nullptr;  // complexo -> real, tamanho M
    fftwf_plan cepstro = nullptr;  // DCT-I do envelope, tamanho nEnvelope

    ~PlanosFft()
    {
        std::lock_guard trava(mutexPlanejamentoFftw());
        if (direta)
            fftwf_destroy_plan(direta);
        if (inversa)
            fftwf_destroy_plan(inversa);
        if (cepstro)
            fftwf_destroy_plan(cepstro);
    }
};

std::shared_ptr<PlanosFft> obterPlanos(int m, int nEnvelope)
{
    static std::map<std::pair<int, int>, std::weak_ptr<PlanosFft>> cache;
    std::shared_ptr<PlanosFft> planos;
    {
        std::lock_guard trava(mutexPlanejamentoFftw());
        auto& fraco = cache[{m, nEnvelope}];
        planos = fraco.lock();
        if (planos)
            return planos;
        // Arrays do FFTW: o alinhamento dos arrays de execução é o mesmo.
        auto real = alocarFftw<float>(m);
        auto espectro = alocarFftw<Complexo>(m / 2 + 1);
        auto envA = alocarFftw<float>(nEnvelope);
        auto envB = alocarFftw<float>(nEnvelope);
        planos = std::make_shared<PlanosFft>();
        // ESTIMATE: planejar mede nada e leva microssegundos; MEASURE travaria o
        // produtor na primeira troca de configuração.
        planos->direta = fftwf_plan_dft_r2c_1d(m, real.get(),
                                               reinterpret_cast<fftwf_complex*>(espectro.get()),
                                               FFTW_ESTIMATE);
        planos->inversa = fftwf_plan_dft_c2r_1d(
            m, reinterpret_cast<fftwf_complex*>(espectro.get()), real.get(), FFTW_ESTIMATE);
        planos->cepstro =
            fftwf_plan_r2r_1d(nEnvelope, envA.get(), envB.get(), FFTW_REDFT00, FFTW_ESTIMATE);
        fraco = planos;
    }
    return planos;
}

// Tempos dos ataques, em frações do bloco (0,12 s na configuração do processador).
// Os quadros de síntese cujo centro fica de 45 ms antes a 55 ms depois de um ataque
// (as janelas que o veem com peso) tocam no tempo original e com a fase da análise:
// o ataque sai uma vez só, inteiro, no lugar exato; o tempo gasto ali é tirado (ou
// dado) nas rampas em volta, de até 90 ms.
constexpr double kAntesAtaque = 0.375;
constexpr double kDepoisAtaque = 0.4583;
constexpr double kRampa = 0.75;
// A análise corre à frente da reta (ataque numa razão > 1) e atrás dela no máximo
// isso: é a leitura antecipada que o esticador segura a mais, dimensionada pela razão
// prevista para que um ataque achado no começo de um bloco de entrada grande, com a
// reta já um passo adiante, ainda tenha uma rampa de chegada de 1/6 de bloco. Sem
// razão prevista vale 1,5 bloco (razões até ~2,4).
constexpr double kAntecipacaoPadrao = 1.5;
constexpr double kAntecipacaoMaxima = 2.0;
constexpr double kChegadaMinima = 1.0 / 6.0;
// Sub-blocos do detector: ~1,3 ms.
constexpr int kSubblocosPorBloco = 90;
// Numa rampa a análise anda entre 0,1 e 2,5 vezes o passo da reta (ou 2,5 passos
// de síntese, quando a reta é mais lenta que o tempo original).
constexpr double kAvancoMinimo = 0.1;
constexpr double kAvancoMaximo = 2.5;
constexpr int kCapacidadeAtaques = 32;

inline float norma2(Complexo c) { return c.re * c.re + c.im * c.im; }

inline double principal(double fase)
{
    return fase - kDoisPi * std::floor(fase / kDoisPi + 0.5);
}

// Um ataque agendado: os quadros de síntese de centro em [centro - antes,
// centro + depois) analisam ataque + (c - centro), um por um.
struct Regiao {
    double centro = 0;  // quadro de síntese em que o ataque cai (a reta)
    double ataque = 0;  // quadro de entrada do ataque
    double rampa = 1;   // quadros de síntese da rampa de chegada
};

// Fila circular de capacidade fixa: nada aloca depois de configurar.
template <class T, int N>
struct FilaCurta {
    std::array<T, N> itens{};
    int inicio = 0;
    int tamanho = 0;
    bool vazia() const { return tamanho == 0; }
    bool cheia() const { return tamanho == N; }
    T& frente() { return itens[inicio]; }
    T& fundo() { return itens[(inicio + tamanho - 1) % N]; }
    void empurrar(const T& v)
    {
        itens[(inicio + tamanho) % N] = v;
        ++tamanho;
    }
    void tirar()
    {
        inicio = (inicio + 1) % N;
        --tamanho;
    }
    void limpar() { inicio = tamanho = 0; }
};

} // namespace

struct EsticadorAudio::Dados {
    int canais = 0;
    int n = 0;          // bloco (janela)
    int hs = 0;         // intervalo de síntese
    int m = 0;          // tamanho da FFT
    int nBins = 0;
    int nEnvelope = 0;
    int antecipacao = 0;    // quadros de entrada que a análise guarda à frente da reta
    int manterEntrada = 0;  // quadros de entrada guardados para os próximos quadros
    int maiorBlocoEntrada = 8192;  // maior bloco de entrada visto (o buffer tem folga para ele)
    double antesAtaque = 0;
    double depoisAtaque = 0;
    double rampa = 0;

    std::shared_ptr<PlanosFft> planos;
    std::vector<float> janelaAnalise;
    std::vector<float> janelaSintese;  // já dividida pela soma das janelas e por M

    BufferFftw<float> quadro;
    BufferFftw<float> tempo;
    BufferFftw<Complexo> temporario;
    BufferFftw<Complexo> espectro[2];
    BufferFftw<Complexo> anterior[2];
    BufferFftw<Complexo> extra[2];
    BufferFftw<Complexo> saidaEsp[2];
    BufferFftw<Complexo> saidaAnterior[2];
    BufferFftw<float> envelopeA;
    BufferFftw<float> envelopeB;

    std::vector<float> potencia;
    std::vector<float> potenciaComBorda;  // potência com kVizinhancaPico zeros de cada lado
    std::vector<float> vizinhoEsquerdo;
    std::vector<float> vizinhoDireito;
    std::vector<float> envelope;  // envelope linear, nos bins decimados
    std::vector<float> ganho;
    std::vector<int> picos;
    std::vector<int> picosBuffer;
    std::vector<int> limites;    // limite inferior (bin de entrada) da região de cada pico
    std::vector<Complexo> rotacao;
    std::vector<float> ganhoDecimado;
    std::vector<float> posicaoRelevante;  // picos que formam o envelope (bins decimados)
    std::vector<float> nivelRelevante;    // e seus níveis (log da magnitude)

    std::vector<float> entrada[2];
    std::vector<float> acumulado[2];
    std::int64_t inicioEntrada = 0;  // instante (quadros) do índice 0 de entrada
    std::int64_t fimEntrada = 0;     // quadros recebidos desde reiniciar()
    std::int64_t inicioSaida = 0;    // quadros do vocoder entregues desde reiniciar()
    std::int64_t proximoCentro = 0;  // centro, na saída do vocoder, do próximo quadro de síntese
    std::int64_t posicaoAnterior = 0;
    bool temAnterior = false;
    bool temSaidaAnterior = false;

    // Ataques: achados na entrada, depois agendados na saída do vocoder.
    DetectorAtaques detector;
    std::vector<std::int64_t> achados;
    FilaCurta<std::int64_t, kCapacidadeAtaques> pendentes;
    FilaCurta<Regiao, kCapacidadeAtaques> regioes;
    double regiaoComGanho = -1; // centro da região cujo ganho de formantes está em `ganho`
    bool temUltima = false;     // a última região já tocada, de onde a rampa de saída parte
    double fimUltima = 0;       // quadro de síntese em que ela terminou
    double desvioUltima = 0;    // análise menos a reta ali
    double rampaUltima = 1;

    // Transposição: o vocoder estica mantendo a altura e o reamostrador lê a saída
    // dele alfa amostras por amostra, o que desloca todas as frequências juntas.
    double alfa = 1.0;
    Reamostrador reamostrador;
    std::vector<float> meio[2];     // saída do vocoder ainda a reamostrar
    std::int64_t inicioMeio = 0;    // quadro do vocoder do índice 0 de meio
    std::int64_t saidas = 0;        // quadros entregues desde reiniciar()
    int latenciaReamostrada = 0;    // latência de saída com o reamostrador
    double atrasoLeitura = 0;       // quadros do vocoder entre o produzido e a leitura

    double fatorFormantes = 1.0;
    bool compensarPitch = false;
    double baseFormantes = 0.0;
    double razaoPrevista = 0.0;  // 0: desconhecida

    int latenciaEntrada() const { return n / 2 + antecipacao; }
    int latenciaSaida() const { return reamostrar() ? latenciaReamostrada : n / 2; }
    bool reamostrar() const { return std::abs(alfa - 1.0) > 1e-12; }

    void reiniciar();
    void dimensionarAntecipacao();
    void prepararReamostrador();
    void produzir(int quadrosEntrada, int quadros, float* const* destino);
    void aceitarAtaques(double razao, std::int64_t inicioBloco);
    double rampaDepois(double desvio, double razao) const;
    double posicaoAnalise(double centro, double razao, std::int64_t inicioBloco, bool* identidade, double* referencia);
    void analisar(std::int64_t centro, BufferFftw<Complexo>* destino);
    float acharPicos(const BufferFftw<Complexo>* espectros);
    void sintetizarQuadro(std::int64_t centroEntrada, int deslocamentoSaida, bool identidade,
                          std::int64_t referencia);
    bool corrigeFormantes() const;
    bool calcularGanhoFormantes(float maximo);
    void aplicarGanhoFormantes();
    void estimarEnvelope(float maximo);
    float envelopeEm(double bin) const;
};

void EsticadorAudio::Dados::reiniciar()
{
    for (int c = 0; c < canais; ++c) {
        std::fill(entrada[c].begin(), entrada[c].end(), 0.0f);
        std::fill(acumulado[c].begin(), acumulado[c].end(), 0.0f);
        std::fill(meio[c].begin(), meio[c].end(), 0.0f);
    }
    // A entrada antes do início é silêncio: o buffer começa com manterEntrada zeros.
    inicioEntrada = -manterEntrada;
    fimEntrada = 0;
    inicioSaida = 0;
    // Primeiro quadro cujo mapeamento cai em t >= 0 da saída; os anteriores só
    // veriam silêncio e começariam antes do início da saída.
    proximoCentro = n / 2 + hs;
    temAnterior = false;
    temSaidaAnterior = false;
    posicaoAnterior = 0;
    detector.reiniciar();
    pendentes.limpar();
    regioes.limpar();
    regiaoComGanho = -1;
    temUltima = false;
    saidas = 0;
    // O reamostrador lê à esquerda da primeira posição: silêncio.
    inicioMeio = static_cast<std::int64_t>(std::floor(-atrasoLeitura)) - reamostrador.alcanceEsquerda() - 1;
}

void EsticadorAudio::Dados::dimensionarAntecipacao()
{
    double quadros = kAntecipacaoPadrao * n;
    if (razaoPrevista > 0.0) {
        // Razão do vocoder: a transposição estica junto.
        const double rho = razaoPrevista / alfa;
        const double deteccao = detector.atrasoConfirmacao();
        // O último termo deixa analisar, já no primeiro quadro de uma região, o quadro
        // de referência dos formantes dela, cuja janela começa no ataque.
        quadros = std::max({rho * (hs + antesAtaque + kChegadaMinima * n) + deteccao - n / 2.0,
                            (rho - 1.0) * antesAtaque + 1.5 * hs, (1.0 - rho) * depoisAtaque + 1.5 * hs,
                            rho * antesAtaque + n / 2.0 + 0.5 * hs});
    }
    antecipacao = static_cast<int>(std::min(quadros, kAntecipacaoMaxima * n));
    // A janela inteira, a antecipação, o atraso máximo atrás da reta e um passo extra.
    manterEntrada = n + 2 * antecipacao + hs + 64;
}

void EsticadorAudio::Dados::prepararReamostrador()
{
    if (!reamostrar())
        return;
    reamostrador.configurar(alfa);
    // A saída o lê o vocoder em o × alfa - atrasoLeitura, um pouco atrás do que ele já
    // produziu (o × alfa): cobre o alcance do filtro e deixa a latência de saída
    // inteira. O vocoder produz na razão certa desde o primeiro bloco, e o ataque
    // agendado pela reta cai onde ela diz.
    const int alcance = reamostrador.alcanceDireita();
    latenciaReamostrada = static_cast<int>(std::ceil((n / 2 + alcance + 2.0) / alfa));
    atrasoLeitura = latenciaReamostrada * alfa - n / 2;
}

double EsticadorAudio::Dados::rampaDepois(double desvio, double razao) const
{
    // Adiantada (desvio > 0), a análise desacelera até 0,1 do passo da reta;
    // atrasada, acelera até o máximo: a rampa cresce o que for preciso para isso.
    if (desvio >= 0.0)
        return std::max(rampa, desvio / ((1.0 - kAvancoMinimo) * std::max(razao, 1e-6)));
    const double folga = kAvancoMaximo * std::max(1.0, razao) - razao;
    return std::max(rampa, -desvio / folga);
}

void EsticadorAudio::Dados::aceitarAtaques(double razao, std::int64_t inicioBloco)
{
    // A reta do bloco: quadro de síntese c analisa aLin(c).
    const double origem = double(inicioBloco) - n / 2 - antecipacao;
    auto aLin = [&](double c) { return origem + (c - n / 2 - double(inicioSaida)) * razao; };
    const double maximo = kAvancoMaximo * std::max(1.0, razao);
    for (; !pendentes.vazia(); pendentes.tirar()) {
        const double ataque = double(pendentes.frente());
        const double centro = double(inicioSaida) + n / 2 + (ataque - origem) / razao;
        const double cIni = centro - antesAtaque;
        // Tarde demais: os quadros que o veem com peso já foram feitos. O primeiro
        // quadro da região quase não o vê, e pode ficar para trás.
        if (cIni + 0.5 * hs <= double(proximoCentro) || regioes.cheia())
            continue;
        // Onde a análise estará ao fim da região anterior (agendada ou já tocada).
        double fimAnterior = -1e300, desvioAnterior = 0, rampaAnterior = 1;
        if (!regioes.vazia()) {
            const Regiao& r = regioes.fundo();
            fimAnterior = r.centro + depoisAtaque;
            desvioAnterior = (r.ataque + depoisAtaque) - aLin(fimAnterior);
            rampaAnterior = rampaDepois(desvioAnterior, razao);
        } else if (temUltima) {
            fimAnterior = fimUltima;
            desvioAnterior = desvioUltima;
            rampaAnterior = rampaUltima;
        }
        // Dentro da região anterior ou colado nela: aquele trecho já toca inteiro.
        if (cIni < fimAnterior + hs)
            continue;
        const double restoAnterior = desvioAnterior * std::max(0.0, 1.0 - (cIni - fimAnterior) / rampaAnterior);
        const double chegada = std::clamp(cIni - double(proximoCentro), 1.0, rampa);
        const double desvioIni = (ataque - antesAtaque) - aLin(cIni) - restoAnterior;
        const double desvioFim = (ataque + depoisAtaque) - aLin(centro + depoisAtaque);
        // Nem além do que a entrada guardada alcança, nem rápido ou lento demais na chegada.
        if (desvioIni + restoAnterior > antecipacao - hs || desvioFim > antecipacao - hs)
            continue;
        if (desvioIni + restoAnterior < -antecipacao || desvioFim < -antecipacao)
            continue;
        double inclinacao = desvioIni / chegada;
        if (cIni - chegada < fimAnterior + rampaAnterior)
            inclinacao -= desvioAnterior / rampaAnterior;
        const double local = razao + inclinacao;
        if (local < kAvancoMinimo * razao || local > maximo)
            continue;
        regioes.empurrar(Regiao{centro, ataque, chegada});
    }
}

double EsticadorAudio::Dados::posicaoAnalise(double c, double razao, std::int64_t inicioBloco, bool* identidade,
                                             double* referencia)
{
    const double origem = double(inicioBloco) - n / 2 - antecipacao;
    auto aLin = [&](double x) { return origem + (x - n / 2 - double(inicioSaida)) * razao; };
    while (!regioes.vazia() && c >= regioes.frente().centro + depoisAtaque) {
        const Regiao& r = regioes.frente();
        temUltima = true;
        fimUltima = r.centro + depoisAtaque;
        desvioUltima = (r.ataque + depoisAtaque) - aLin(fimUltima);
        rampaUltima = rampaDepois(desvioUltima, razao);
        regioes.tirar();
    }
    *identidade = false;
    *referencia = -1;
    if (!regioes.vazia() && c >= regioes.frente().centro - antesAtaque) {
        const Regiao& r = regioes.frente();
        *identidade = true;
        // Primeiro quadro da região: os formantes da região saem do quadro cuja janela
        // começa no ataque, que ouve o som depois dele e nada do que veio antes (um
        // silêncio antes daria outro envelope); o mesmo ganho vale para a região toda.
        if (r.centro != regiaoComGanho) {
            regiaoComGanho = r.centro;
            *referencia = r.ataque + n / 2;
        }
        return r.ataque + (c - r.centro);
    }
    double posicao = aLin(c);
    auto resto = [&](double x) {
        return temUltima ? desvioUltima * std::max(0.0, 1.0 - (x - fimUltima) / rampaUltima) : 0.0;
    };
    posicao += resto(c);
    if (!regioes.vazia()) {
        const Regiao& r = regioes.frente();
        const double cIni = r.centro - antesAtaque;
        const double desvioIni = (r.ataque - antesAtaque) - aLin(cIni) - resto(cIni);
        posicao += desvioIni * std::max(0.0, 1.0 - (cIni - c) / r.rampa);
    }
    return posicao;
}

void EsticadorAudio::Dados::analisar(std::int64_t centro, BufferFftw<Complexo>* destino)
{
    const int metade = n / 2;
    float* q = quadro.get();
    for (int c = 0; c < canais; ++c) {
        const float* x = entrada[c].data() + (centro - metade - inicioEntrada);
        const float* w = janelaAnalise.data();
        // Fase zero: o centro da janela vai para o índice 0; o meio do quadro
        // preenchido continua em zero desde a alocação.
        for (int i = 0; i < metade; ++i)
            q[m - metade + i] = x[i] * w[i];
        for (int i = metade; i < n; ++i)
            q[i - metade] = x[i] * w[i];
        fftwf_execute_dft_r2c(planos->direta, q,
                              reinterpret_cast<fftwf_complex*>(destino[c].get()));
    }
}

float EsticadorAudio::Dados::envelopeEm(double bin) const
{
    double j = bin / kDecimacaoEnvelope;
    if (j <= 0.0)
        return envelope[0];
    if (j >= nEnvelope - 1)
        return envelope[nEnvelope - 1];
    const int i = static_cast<int>(j);
    const float f = static_cast<float>(j - i);
    return envelope[i] + (envelope[i + 1] - envelope[i]) * f;
}

void EsticadorAudio::Dados::estimarEnvelope(float maximo)
{
    // Envelope espectral da soma dos canais: o cepstro do log da magnitude
    // dá a fundamental; o envelope pelos picos, liftrado abaixo desse período,
    // fica liso e sem os harmônicos.
    float* logMag = envelopeA.get();
    float* cep = envelopeB.get();
    const float piso = maximo * 1e-12f + 1e-30f;
    const float* p = potencia.data();
    // Cada bin decimado guarda o máximo da sua célula.
    for (int j = 0; j < nEnvelope; ++j) {
        const int k = j * kDecimacaoEnvelope;
        float soma = 0.0f;
        for (int t = -kDecimacaoEnvelope / 2; t < kDecimacaoEnvelope / 2; ++t) {
            int kk = std::abs(k + t);
            if (kk > nBins - 1)
                kk = 2 * (nBins - 1) - kk;
            soma = std::max(soma, p[kk]);
        }
        logMag[j] = 0.5f * std::log(soma + piso);
    }
    fftwf_execute_r2r(planos->cepstro, logMag, cep);
    const float escala = 1.0f / static_cast<float>(2 * (nEnvelope - 1));

    double periodo = 0.0;
    if (baseFormantes > 0.0) {
        periodo = 1.0 / baseFormantes;
    } else {
        // Fundamental estimada pelo maior pico do cepstro entre ~66 Hz e 1 kHz
        // (em proporção ao bloco, que é 0,12 s na configuração do processador).
        const int menor = std::max(2, n / 120);
        const int maior = std::min(n / 8, nEnvelope - 2);
        float melhor = 0.0f;
        int onde = 0;
        for (int q = menor; q <= maior; ++q) {
            if (cep[q] > melhor) {
                melhor = cep[q];
                onde = q;
            }
        }
        // Abaixo de 0,1 neper de ondulação não há fundamental clara.
        if (onde > 0 && melhor * escala > 0.1f)
            periodo = onde;
    }

    // O envelope passa pelos picos que contam na vizinhança (até 20 dB abaixo do
    // maior pico a 0,6 espaçamento harmônico, ou a 2 bins do bloco sem
    // fundamental clara), interpolado em linha reta no log entre eles e
    // estendido reto nas pontas. O ruído nos vales entre harmônicos não o puxa
    // para baixo; depois o lifter o alisa. Picos 60 dB abaixo do maior do quadro
    // (o ruído de quantização de um arquivo de 16 bits, o vazamento da janela) não
    // contam: longe do som, com eles o envelope de um tom puro viraria um pico
    // estreito, e o ganho dos formantes mudaria de quadro a quadro.
    const int nPicos = static_cast<int>(picos.size());
    const int janela = periodo > 0.0 ? std::max(kVizinhancaPico, static_cast<int>(0.6 * m / periodo))
                                     : 2 * kVizinhancaPico;
    constexpr float kQuedaRelevante = 0.01f;  // 20 dB, em potência
    const float pisoRelevante = 1e-6f * maximo;  // 60 dB, em potência
    int nRelevantes = 0;
    for (int i = 0, ini = 0, fim = 0; i < nPicos; ++i) {
        while (picos[ini] < picos[i] - janela)
            ++ini;
        while (fim + 1 < nPicos && picos[fim + 1] <= picos[i] + janela)
            ++fim;
        float maior = 0.0f;
        for (int t = ini; t <= fim; ++t)
            maior = std::max(maior, p[picos[t]]);
        if (p[picos[i]] >= kQuedaRelevante * maior && p[picos[i]] >= pisoRelevante) {
            // Nível e posição do pico pela parábola no log dos três bins em volta: um
            // parcial entre dois bins apareceria até 1,4 dB abaixo no bin mais perto.
            const int k = picos[i];
            const float b = std::log(p[k] + piso);
            float nivel = b;
            float desvio = 0.0f;
            if (k > 0 && k + 1 < nBins) {
                const float a = std::log(p[k - 1] + piso);
                const float c = std::log(p[k + 1] + piso);
                const float curvatura = a - 2.0f * b + c;
                if (curvatura < 0.0f) {
                    desvio = std::clamp(0.5f * (a - c) / curvatura, -0.5f, 0.5f);
                    nivel = b - 0.25f * (a - c) * desvio;
                }
            }
            posicaoRelevante[nRelevantes] = (static_cast<float>(k) + desvio) / kDecimacaoEnvelope;
            nivelRelevante[nRelevantes] = 0.5f * nivel;
            ++nRelevantes;
        }
    }
    float* cheio = ganho.data();  // rascunho; o ganho é calculado depois
    if (nRelevantes == 0) {
        std::fill(cheio, cheio + nEnvelope, 0.0f);
    } else {
        int seg = 0;
        for (int j = 0; j < nEnvelope; ++j) {
            const float x = static_cast<float>(j);
            while (seg + 1 < nRelevantes && posicaoRelevante[seg + 1] <= x)
                ++seg;
            if (x <= posicaoRelevante[0]) {
                cheio[j] = nivelRelevante[0];
            } else if (seg + 1 >= nRelevantes) {
                cheio[j] = nivelRelevante[nRelevantes - 1];
            } else {
                const float t = (x - posicaoRelevante[seg]) /
                                std::max(posicaoRelevante[seg + 1] - posicaoRelevante[seg], 1e-6f);
                cheio[j] = nivelRelevante[seg] + (nivelRelevante[seg + 1] - nivelRelevante[seg]) * t;
            }
        }
    }
    fftwf_execute_r2r(planos->cepstro, cheio, cep);

    double corte = periodo > 0.0 ? 0.6 * periodo : n / 60.0;
    corte = std::clamp(corte, std::max(4.0, n / 120.0), std::min(n / 24.0, nEnvelope - 2.0));
    const double plano = 0.5 * corte;
    for (int q = 0; q < nEnvelope; ++q) {
        float l;
        if (q <= plano)
            l = 1.0f;
        else if (q < corte)
            l = static_cast<float>(0.5 + 0.5 * std::cos(kDoisPi * 0.5 * (q - plano) / (corte - plano)));
        else
            l = 0.0f;
        cep[q] *= l * escala;
    }
    fftwf_execute_r2r(planos->cepstro, cep, logMag);
    for (int j = 0; j < nEnvelope; ++j)
        envelope[j] = std::exp(logMag[j]);
}

float EsticadorAudio::Dados::acharPicos(const BufferFftw<Complexo>* espectros)
{
    // Potência somada dos canais e seus máximos locais (±2 bins).
    const Complexo* x0 = espectros[0].get();
    const Complexo* x1 = canais > 1 ? espectros[1].get() : nullptr;
    float maximo = 0.0f;
    float* p = potencia.data();
    if (x1) {
        for (int k = 0; k < nBins; ++k)
            p[k] = norma2(x0[k]) + norma2(x1[k]);
    } else {
        for (int k = 0; k < nBins; ++k)
            p[k] = norma2(x0[k]);
    }
    for (int k = 0; k < nBins; ++k)
        maximo = std::max(maximo, p[k]);

    picos.clear();
    if (maximo > 1e-30f) {
        const float limiar = maximo * kLimiarPico;
        // Máximo dos 2 vizinhos de cada lado, em passadas sem desvio (vetorizáveis).
        static_assert(kVizinhancaPico == 2);
        float* esq = vizinhoEsquerdo.data() + kVizinhancaPico;
        float* dir = vizinhoDireito.data() + kVizinhancaPico;
        const float* pp = potenciaComBorda.data() + kVizinhancaPico;
        std::memcpy(potenciaComBorda.data() + kVizinhancaPico, p, sizeof(float) * nBins);
        for (int k = 0; k < nBins; ++k) {
            esq[k] = std::max(pp[k - 1], pp[k - 2]);
            dir[k] = std::max(pp[k + 1], pp[k + 2]);
        }
        // Coleta sem desvio: em ruído os picos são imprevisíveis para o preditor.
        int* destino = picosBuffer.data();
        int contagem = 0;
        for (int k = 0; k < nBins; ++k) {
            const float v = p[k];
            destino[contagem] = k;
            contagem += (v > limiar) & (v > esq[k]) & (v >= dir[k]);
        }
        picos.assign(destino, destino + contagem);
    }
    return maximo;
}

bool EsticadorAudio::Dados::corrigeFormantes() const
{
    return std::abs((compensarPitch ? alfa / fatorFormantes : 1.0 / fatorFormantes) - 1.0) > 1e-9;
}

bool EsticadorAudio::Dados::calcularGanhoFormantes(float maximo)
{
    // A saída do vocoder tem a altura da entrada e o reamostrador leva a frequência g
    // para alfa × g: para que o envelope de saída em f seja o pedido, o vocoder
    // multiplica o bin g por E(g × escala) / E(g).
    const double escala = compensarPitch ? alfa / fatorFormantes : 1.0 / fatorFormantes;
    if (picos.empty()) {
        std::fill(ganho.begin(), ganho.end(), 1.0f);
        return false;
    }
    estimarEnvelope(maximo);
    // O envelope é liso na escala de centenas de Hz: o ganho se calcula nos bins
    // decimados e se interpola entre eles.
    float* g = ganho.data();
    for (int j = 0; j < nEnvelope; ++j) {
        const double k = double(j) * kDecimacaoEnvelope;
        const float desejado = envelopeEm(k * escala);
        const float origem = envelope[j];
        ganhoDecimado[j] = std::clamp(desejado / std::max(origem, 1e-30f), 1.0f / kGanhoFormanteMaximo,
                                      kGanhoFormanteMaximo);
    }
    for (int j = 0; j + 1 < nEnvelope; ++j) {
        const float a = ganhoDecimado[j];
        const float d = (ganhoDecimado[j + 1] - a) * (1.0f / kDecimacaoEnvelope);
        float* gj = g + j * kDecimacaoEnvelope;
        for (int t = 0; t < kDecimacaoEnvelope; ++t)
            gj[t] = a + d * static_cast<float>(t);
    }
    for (int k = (nEnvelope - 1) * kDecimacaoEnvelope; k < nBins; ++k)
        g[k] = ganhoDecimado[nEnvelope - 1];
    return true;
}

void EsticadorAudio::Dados::aplicarGanhoFormantes()
{
    const float* g = ganho.data();
    for (int c = 0; c < canais; ++c) {
        Complexo* y = saidaEsp[c].get();
        for (int k = 0; k < nBins; ++k) {
            y[k].re *= g[k];
            y[k].im *= g[k];
        }
    }
}

void EsticadorAudio::Dados::sintetizarQuadro(std::int64_t centroEntrada, int deslocamentoSaida, bool identidade,
                                             std::int64_t referencia)
{
    analisar(centroEntrada, espectro);
    const Complexo* x0 = espectro[0].get();
    const Complexo* x1 = canais > 1 ? espectro[1].get() : nullptr;
    Complexo* y0 = saidaEsp[0].get();
    Complexo* y1 = canais > 1 ? saidaEsp[1].get() : nullptr;
    const bool formantes = corrigeFormantes();

    if (identidade) {
        // Perto de um ataque: a fase da análise, como veio. Os quadros vizinhos da
        // região andam no tempo original, então a soma reconstrói a entrada; o ganho
        // dos formantes é um só na região, para não modular o ataque.
        std::memcpy(y0, x0, sizeof(Complexo) * nBins);
        if (y1)
            std::memcpy(y1, x1, sizeof(Complexo) * nBins);
        if (formantes) {
            if (referencia >= 0) {
                analisar(referencia, extra);
                calcularGanhoFormantes(acharPicos(extra));
            }
            aplicarGanhoFormantes();
        }
    } else {
        // Frequência instantânea: diferença de fase contra o quadro de análise
        // anterior, ou contra um quadro extra logo atrás quando não há anterior
        // utilizável (início, tempo congelado, salto grande demais).
        const std::int64_t passo = centroEntrada - posicaoAnterior;
        const Complexo* const* refsAnterior = nullptr;
        const Complexo* ant[2] = {anterior[0].get(), anterior[1].get()};
        const Complexo* ext[2] = {extra[0].get(), extra[1].get()};
        std::int64_t h = passo;
        if (temAnterior && passo >= 1 && passo <= (m * 4) / 5) {
            refsAnterior = ant;
        } else {
            h = std::max(1, hs / 4);
            analisar(centroEntrada - h, extra);
            refsAnterior = ext;
        }

        const float maximo = acharPicos(espectro);
        const float* p = potencia.data();
        if (picos.empty()) {
            std::memset(y0, 0, sizeof(Complexo) * nBins);
            if (y1)
                std::memset(y1, 0, sizeof(Complexo) * nBins);
        } else {
            const int nPicos = static_cast<int>(picos.size());
            limites.resize(nPicos + 1);
            rotacao.resize(nPicos);
            limites[0] = 0;
            // Limite entre dois picos: o vale na metade central do trecho entre eles
            // (um nulo colado ao lóbulo principal deixaria os lóbulos laterais na
            // região do vizinho).
            for (int i = 1; i < nPicos; ++i) {
                const int distancia = picos[i] - picos[i - 1];
                int onde = picos[i - 1] + std::max(1, distancia / 4);
                const int ate = picos[i] - std::max(1, distancia / 4);
                for (int k = onde + 1; k <= ate; ++k)
                    if (p[k] < p[onde])
                        onde = k;
                limites[i] = onde;
            }
            limites[nPicos] = nBins;

            const Complexo* yAnt0 = saidaAnterior[0].get();
            const Complexo* yAnt1 = canais > 1 ? saidaAnterior[1].get() : nullptr;
            const std::int64_t mm = m;
            for (int i = 0; i < nPicos; ++i) {
                const int k = picos[i];
                // Uma só referência de fase para os dois canais (soma ou diferença,
                // a maior): a mesma rotação nos dois mantém a imagem estéreo.
                bool diferenca = false;
                Complexo atual = x0[k];
                Complexo antes = refsAnterior[0][k];
                if (x1) {
                    const Complexo s{x0[k].re + x1[k].re, x0[k].im + x1[k].im};
                    const Complexo df{x0[k].re - x1[k].re, x0[k].im - x1[k].im};
                    diferenca = norma2(df) > norma2(s);
                    const float sinal = diferenca ? -1.0f : 1.0f;
                    atual = diferenca ? df : s;
                    antes = {refsAnterior[0][k].re + sinal * refsAnterior[1][k].re,
                             refsAnterior[0][k].im + sinal * refsAnterior[1][k].im};
                }
                double bin = k;
                const float nAtual = norma2(atual);
                if (nAtual > 0.0f && norma2(antes) > 0.0f) {
                    const float cr = atual.re * antes.re + atual.im * antes.im;
                    const float ci = atual.im * antes.re - atual.re * antes.im;
                    const double dfase = std::atan2(ci, cr);
                    const double esperado = kDoisPi * double((k * h) % mm) / double(mm);
                    const double desvio = principal(dfase - esperado);
                    bin = k + desvio * m / (kDoisPi * double(h));
                    bin = std::clamp(bin, k - 1.0, k + 1.0);
                }
                const int q = std::clamp(static_cast<int>(std::lround(bin)), 0, nBins - 1);

                // Fase de saída do pico: a do quadro de saída anterior nesse bin,
                // avançada pela frequência ao longo de um intervalo.
                const float inv = 1.0f / std::sqrt(std::max(nAtual, 1e-37f));
                const Complexo uAtual{atual.re * inv, atual.im * inv};
                Complexo alvo = uAtual;
                if (temSaidaAnterior) {
                    Complexo prev = yAnt0[q];
                    if (yAnt1) {
                        const float sinal = diferenca ? -1.0f : 1.0f;
                        prev = {yAnt0[q].re + sinal * yAnt1[q].re, yAnt0[q].im + sinal * yAnt1[q].im};
                    }
                    const float nPrev = norma2(prev);
                    // Sem energia antes (ataque ou parcial novo): fica a fase de entrada.
                    if (nPrev > 1e-6f * nAtual && nPrev > 0.0f) {
                        const double ciclos = bin * hs / m;
                        const double avanco = kDoisPi * (ciclos - std::floor(ciclos));
                        const float cs = std::cos(static_cast<float>(avanco));
                        const float sn = std::sin(static_cast<float>(avanco));
                        const float ip = 1.0f / std::sqrt(nPrev);
                        const Complexo u{prev.re * ip, prev.im * ip};
                        alvo = {u.re * cs - u.im * sn, u.re * sn + u.im * cs};
                    }
                }
                // rotação = alvo * conj(uAtual)
                rotacao[i] = {alvo.re * uAtual.re + alvo.im * uAtual.im,
                              alvo.im * uAtual.re - alvo.re * uAtual.im};
            }

            for (int i = 0; i < nPicos; ++i) {
                const Complexo r = rotacao[i];
                for (int k = limites[i]; k < limites[i + 1]; ++k) {
                    y0[k] = {r.re * x0[k].re - r.im * x0[k].im, r.re * x0[k].im + r.im * x0[k].re};
                    if (y1)
                        y1[k] = {r.re * x1[k].re - r.im * x1[k].im, r.re * x1[k].im + r.im * x1[k].re};
                }
            }
            if (formantes && calcularGanhoFormantes(maximo))
                aplicarGanhoFormantes();
        }
    }

    // Síntese: IFFT, janela de síntese normalizada e sobreposição na saída.
    const int metade = n / 2;
    for (int c = 0; c < canais; ++c) {
        std::memcpy(temporario.get(), saidaEsp[c].get(), sizeof(Complexo) * nBins);
        fftwf_execute_dft_c2r(planos->inversa, reinterpret_cast<fftwf_complex*>(temporario.get()),
                              tempo.get());
        float* a = acumulado[c].data() + deslocamentoSaida;
        const float* t = tempo.get();
        const float* w = janelaSintese.data();
        for (int i = 0; i < metade; ++i)
            a[i] += t[m - metade + i] * w[i];
        for (int i = metade; i < n; ++i)
            a[i] += t[i - metade] * w[i];
    }

    for (int c = 0; c < canais; ++c) {
        std::swap(espectro[c], anterior[c]);
        std::swap(saidaEsp[c], saidaAnterior[c]);
    }
    posicaoAnterior = centroEntrada;
    temAnterior = true;
    temSaidaAnterior = true;
}

void EsticadorAudio::Dados::produzir(int quadrosEntrada, int quadros, float* const* destino)
{
    // Os quadros de entrada deste bloco já estão no fim do buffer.
    const std::int64_t inicioBloco = fimEntrada - quadrosEntrada;
    const std::size_t precisa = static_cast<std::size_t>(quadros) + n + hs;
    if (acumulado[0].size() < precisa)
        for (int c = 0; c < canais; ++c)
            acumulado[c].resize(precisa, 0.0f);

    // O instante t da saída deste bloco corresponde, em linha reta, ao ponto
    // inicioBloco + (t - inicioSaida) * razão da entrada; o quadro de síntese
    // centrado em c analisa a entrada de t = c - n/2, n/2 + antecipação atrás,
    // a menos do desvio das regiões de ataque e das rampas em volta delas.
    // A reta segue a razão prevista quando o bloco a tem, a menos do arredondamento:
    // um bloco curto do produtor (2 quadros de saída, 3 de entrada) daria outra razão,
    // e a região de um ataque achado agora, agendada centenas de milissegundos à
    // frente por essa reta, cairia longe do lugar.
    double razao = double(quadrosEntrada) / quadros;
    if (razaoPrevista > 0.0) {
        const double prevista = razaoPrevista / alfa;
        if (std::abs(quadrosEntrada - quadros * prevista) <= 2.0 + prevista)
            razao = prevista;
    }
    if (razao > 0.0)
        aceitarAtaques(razao, inicioBloco);
    const std::int64_t limite = inicioSaida + quadros;
    // A análise nunca lê além da entrada recebida nem antes da guardada.
    const double menor = double(inicioEntrada + n / 2 + hs);
    const double maior = double(fimEntrada - n / 2);
    while (proximoCentro - n / 2 < limite) {
        bool identidade = false;
        double referencia = -1;
        const double tau = posicaoAnalise(double(proximoCentro), razao, inicioBloco, &identidade, &referencia);
        const std::int64_t centro = std::llround(std::clamp(tau, menor, maior));
        const int desloc = static_cast<int>(proximoCentro - n / 2 - inicioSaida);
        const std::int64_t quadroReferencia = referencia < 0 ? -1 : std::llround(std::clamp(referencia, menor, maior));
        sintetizarQuadro(centro, desloc, identidade, quadroReferencia);
        proximoCentro += hs;
    }

    const std::size_t total = acumulado[0].size();
    for (int c = 0; c < canais; ++c) {
        float* a = acumulado[c].data();
        std::memcpy(destino[c], a, sizeof(float) * quadros);
        std::memmove(a, a + quadros, sizeof(float) * (total - quadros));
        std::fill(a + (total - quadros), a + total, 0.0f);
    }
    inicioSaida += quadros;
}

EsticadorAudio::EsticadorAudio() : d(std::make_unique<Dados>()) {}

EsticadorAudio::~EsticadorAudio() = default;

bool EsticadorAudio::configurar(int canais, int bloco, int intervalo)
{
    if (canais < 1 || canais > 2 || bloco < 64 || intervalo < 1 || intervalo > bloco / 2)
        return false;
    auto novo = std::make_unique<Dados>();
    Dados& e = *novo;
    e.canais = canais;
    e.n = bloco;
    e.hs = intervalo;
    e.m = bloco * kPreenchimento;
    e.nBins = e.m / 2 + 1;
    e.nEnvelope = (e.m / 2) / kDecimacaoEnvelope + 1;
    e.antesAtaque = kAntesAtaque * bloco;
    e.depoisAtaque = kDepoisAtaque * bloco;
    e.rampa = kRampa * bloco;
    e.razaoPrevista = d->razaoPrevista;
    e.detector.configurar(canais, std::max(8, bloco / kSubblocosPorBloco));
    e.dimensionarAntecipacao();
    e.alfa = d->alfa;
    e.fatorFormantes = d->fatorFormantes;
    e.compensarPitch = d->compensarPitch;
    e.baseFormantes = d->baseFormantes;
    e.planos = obterPlanos(e.m, e.nEnvelope);

    e.janelaAnalise.resize(bloco);
    e.janelaSintese.resize(bloco);
    for (int i = 0; i < bloco; ++i)
        e.janelaAnalise[i] = static_cast<float>(0.5 - 0.5 * std::cos(kDoisPi * i / bloco));
    // Soma das janelas sobrepostas a cada intervalo: a saída volta ao nível da
    // entrada para qualquer bloco/intervalo.
    std::vector<double> soma(intervalo, 0.0);
    for (int i = 0; i < bloco; ++i)
        soma[i % intervalo] += double(e.janelaAnalise[i]) * e.janelaAnalise[i];
    for (int i = 0; i < bloco; ++i) {
        const double s = std::max(soma[i % intervalo], 1e-6);
        e.janelaSintese[i] = static_cast<float>(e.janelaAnalise[i] / (s * e.m));
    }

    e.quadro = alocarFftw<float>(e.m);
    e.tempo = alocarFftw<float>(e.m);
    e.temporario = alocarFftw<Complexo>(e.nBins);
    for (int c = 0; c < 2; ++c) {
        e.espectro[c] = alocarFftw<Complexo>(e.nBins);
        e.anterior[c] = alocarFftw<Complexo>(e.nBins);
        e.extra[c] = alocarFftw<Complexo>(e.nBins);
        e.saidaEsp[c] = alocarFftw<Complexo>(e.nBins);
        e.saidaAnterior[c] = alocarFftw<Complexo>(e.nBins);
    }
    e.envelopeA = alocarFftw<float>(e.nEnvelope);
    e.envelopeB = alocarFftw<float>(e.nEnvelope);
    e.potencia.assign(e.nBins, 0.0f);
    e.potenciaComBorda.assign(e.nBins + 2 * kVizinhancaPico, 0.0f);
    e.vizinhoEsquerdo.assign(e.nBins + 2 * kVizinhancaPico, 0.0f);
    e.vizinhoDireito.assign(e.nBins + 2 * kVizinhancaPico, 0.0f);
    e.envelope.assign(e.nEnvelope, 1.0f);
    e.ganho.assign(e.nBins, 1.0f);
    e.picos.reserve(e.nBins);
    e.picosBuffer.assign(e.nBins, 0);
    e.limites.reserve(e.nBins + 1);
    e.rotacao.reserve(e.nBins);
    e.ganhoDecimado.assign(e.nEnvelope, 1.0f);
    e.posicaoRelevante.assign(e.nBins, 0.0f);
    e.nivelRelevante.assign(e.nBins, 0.0f);
    for (int c = 0; c < canais; ++c) {
        // Folga para a maior antecipação: trocar a razão prevista não realoca.
        e.entrada[c].assign(2 * (bloco + 2 * static_cast<int>(kAntecipacaoMaxima * bloco) + intervalo + 64) + 8192,
                            0.0f);
        e.acumulado[c].assign(bloco + intervalo + 2048, 0.0f);
        // Um bloco de 2048 quadros transposto 6 semitons acima, mais o filtro.
        e.meio[c].assign(3072 + 256, 0.0f);
    }
    e.achados.reserve(DetectorAtaques::kCapacidadeAchados);
    e.prepararReamostrador();
    e.reiniciar();
    d = std::move(novo);
    return true;
}

void EsticadorAudio::reiniciar()
{
    if (d->canais > 0)
        d->reiniciar();
}

void EsticadorAudio::definirTransposicaoSemitons(double semitons)
{
    d->alfa = std::pow(2.0, semitons / 12.0);
    // A latência muda com a transposição: o esticador recomeça limpo.
    if (d->canais > 0) {
        d->dimensionarAntecipacao();
        d->prepararReamostrador();
        d->reiniciar();
    }
}

void EsticadorAudio::definirRazaoPrevista(double razao)
{
    d->razaoPrevista = std::isfinite(razao) && razao > 0.0 ? razao : 0.0;
    if (d->canais > 0) {
        d->dimensionarAntecipacao();
        d->reiniciar();
    }
}

void EsticadorAudio::definirFatorFormantes(double fator, bool compensarPitch)
{
    d->fatorFormantes = fator > 0.0 ? fator : 1.0;
    d->compensarPitch = compensarPitch;
}

void EsticadorAudio::definirBaseFormantes(double frequenciaRelativa)
{
    d->baseFormantes = frequenciaRelativa > 0.0 && frequenciaRelativa < 0.5 ? frequenciaRelativa : 0.0;
}

void EsticadorAudio::processar(const float* const* entrada, int quadrosEntrada, float* const* saida,
                               int quadrosSaida)
{
    Dados& e = *d;
    if (e.canais == 0 || quadrosEntrada < 0 || quadrosSaida < 0)
        return;

    // Entrada nova no fim do buffer; cresce só diante de um bloco maior.
    e.maiorBlocoEntrada = std::max(e.maiorBlocoEntrada, quadrosEntrada);
    const std::int64_t usados = e.fimEntrada - e.inicioEntrada;
    if (usados + quadrosEntrada > static_cast<std::int64_t>(e.entrada[0].size())) {
        for (int c = 0; c < e.canais; ++c)
            e.entrada[c].resize(usados + quadrosEntrada, 0.0f);
    }
    for (int c = 0; c < e.canais; ++c)
        if (quadrosEntrada > 0)
            std::memcpy(e.entrada[c].data() + usados, entrada[c], sizeof(float) * quadrosEntrada);
    if (quadrosEntrada > 0) {
        const float* novos[2] = {e.entrada[0].data() + usados, e.canais > 1 ? e.entrada[1].data() + usados : nullptr};
        e.detector.analisar(novos, quadrosEntrada, e.fimEntrada, e.achados);
        for (const std::int64_t ataque : e.achados)
            if (!e.pendentes.cheia())
                e.pendentes.empurrar(ataque);
    }
    e.fimEntrada += quadrosEntrada;

    if (!e.reamostrar()) {
        if (quadrosSaida > 0)
            e.produzir(quadrosEntrada, quadrosSaida, saida);
    } else if (quadrosSaida > 0) {
        // O vocoder anda alfa quadros por quadro de saída.
        const std::int64_t alvo = std::llround(double(e.saidas + quadrosSaida) * e.alfa);
        const int quadros = static_cast<int>(std::max<std::int64_t>(0, alvo - e.inicioSaida));
        const std::int64_t ocupados = e.inicioSaida - e.inicioMeio;
        if (static_cast<std::size_t>(ocupados + quadros) > e.meio[0].size())
            for (int c = 0; c < e.canais; ++c)
                e.meio[c].resize(ocupados + quadros, 0.0f);
        float* destino[2] = {e.meio[0].data() + ocupados, e.canais > 1 ? e.meio[1].data() + ocupados : nullptr};
        if (quadros > 0)
            e.produzir(quadrosEntrada, quadros, destino);
        const float* fonte[2] = {e.meio[0].data(), e.canais > 1 ? e.meio[1].data() : nullptr};
        e.reamostrador.gerar(fonte, e.canais, double(e.saidas) * e.alfa - e.atrasoLeitura - double(e.inicioMeio),
                             quadrosSaida, saida);
        e.saidas += quadrosSaida;
        // Guarda só o que a próxima leitura ainda alcança à esquerda.
        const std::int64_t novoInicio =
            static_cast<std::int64_t>(std::floor(double(e.saidas) * e.alfa - e.atrasoLeitura))
            - e.reamostrador.alcanceEsquerda() - 1;
        const std::int64_t descartar = std::clamp<std::int64_t>(novoInicio - e.inicioMeio, 0, e.inicioSaida - e.inicioMeio);
        if (descartar > 0) {
            const std::int64_t resto = e.inicioSaida - e.inicioMeio - descartar;
            for (int c = 0; c < e.canais; ++c)
                std::memmove(e.meio[c].data(), e.meio[c].data() + descartar, sizeof(float) * resto);
            e.inicioMeio += descartar;
        }
    }

    // Descarta a entrada que nenhum quadro futuro alcança, quando o buffer enche: a
    // cópia do que fica acontece uma vez a cada vários blocos, não a cada um.
    const std::int64_t novoInicio = e.fimEntrada - e.manterEntrada;
    if (novoInicio > e.inicioEntrada
        && e.fimEntrada - e.inicioEntrada + e.maiorBlocoEntrada > static_cast<std::int64_t>(e.entrada[0].size())) {
        const std::int64_t descartar = novoInicio - e.inicioEntrada;
        for (int c = 0; c < e.canais; ++c) {
            float* b = e.entrada[c].data();
            std::memmove(b, b + descartar, sizeof(float) * e.manterEntrada);
        }
        e.inicioEntrada = novoInicio;
    }
}

int EsticadorAudio::latenciaEntrada() const { return d->canais ? d->latenciaEntrada() : 0; }

int EsticadorAudio::latenciaSaida() const { return d->canais ? d->latenciaSaida() : 0; }

int EsticadorAudio::canais() const { return d->canais; }

int EsticadorAudio::bloco() const { return d->n; }

int EsticadorAudio::intervalo() const { return d->hs; }
