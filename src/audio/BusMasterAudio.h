#pragma once

#include "audio/FilaFixa.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAudioConfigurada.h"

#include <QAudioBuffer>
#include <QAudioFormat>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class GeradorClique;
class GeradorCueAudio;
class QTimer;
class SaidaAsio;
class SaidaAudioTrack;
class SaidaBus;

// Fila de PCM de uma track no formato do motor (float estéreo intercalado), mais
// antigo primeiro. Um anel reservado no registro da track; só cresce (até o teto de
// 3 s) quando um leitor empurra mais do que o de costume, nunca no regime normal.
class FilaPcm
{
public:
    void reservar(qsizetype quadros);
    qsizetype quadros() const { return quadros_; }
    qsizetype bytes() const { return quadros_ * 8; }
    void acrescentar(const float* amostras, qsizetype quadros);
    // Copia os primeiros `quadros` quadros (no máximo os que há) para destino.
    void copiarInicio(float* destino, qsizetype quadros) const;
    void descartar(qsizetype quadros);
    void limpar();

private:
    std::vector<float> anel_;
    qsizetype capacidade_ = 0; // em quadros
    qsizetype inicio_ = 0;
    qsizetype quadros_ = 0;
};

// Master bus de uma execução: mixa tracks, grupos, clique e guias CUE na saída ASIO
// e diz o que está sendo ouvido. Vive e roda inteiro na thread de reprodução
// ("reproducaoAudio"): os dois timers, os empurrões dos leitores, os setters e parar.
class BusMasterAudio : public QObject
{
    Q_OBJECT

public:
    struct NivelTrack
    {
        int coluna = 0;
        int esquerdo = 0;
        int direito = 0;
    };

    // Níveis de um bloco escrito; quadro = índice no anel logo após o bloco.
    struct NiveisBloco
    {
        quint64 quadro = 0;
        std::vector<NivelTrack> niveis;
        int masterEsquerdo = 0;
        int masterDireito = 0;
        int metronomoEsquerdo = 0;
        int metronomoDireito = 0;
    };

    struct MarcaPulso
    {
        quint64 quadro = 0;
        double pulsoBase = 0.0;
        double pulsosPorQuadro = 0.0;
        bool salto = false;
    };

    struct BatidaAgendada
    {
        quint64 quadro = 0;
        int tempo = 0;
        quint64 compasso = 0;
    };

    struct MarcaTempoMusica
    {
        quint64 quadro = 0;
        qint64 quadroMusica = 0;
        quint64 compasso = 0;
        double tempo = 0.0;
        bool pendente = false;
    };

    struct SaltoAgendado
    {
        quint64 quadro = 0;
        qint64 quadroMusica = 0;
        quint64 compasso = 0;
        double tempo = 0.0;
        std::function<void()> aoSaltar;
    };

    // Pulsos por semínima de todas as posições musicais.
    static constexpr int pulsosPorSeminima = 960;

    // Não abre a saída nem inicia timers: isso é do montador da execução.
    // asio nulo: o bus cria e mantém uma saída fechada, que o montador abre.
    BusMasterAudio(int volumeMaster, int panMaster, const ParametrosAudio& parametros, const QString& rotaMaster,
                   const QString& rotaMetronomo, QObject* parent, std::shared_ptr<SaidaAsio> asio);
    // Com uma saída já pronta (em memória nos testes), tratada como recebida.
    BusMasterAudio(int volumeMaster, int panMaster, const ParametrosAudio& parametros, const QString& rotaMaster,
                   const QString& rotaMetronomo, QObject* parent, std::shared_ptr<SaidaBus> saida);
    ~BusMasterAudio() override;

    // Chamado pelos leitores durante espacoDisponivel.
    void receberAudioTrack(int coluna, const QAudioBuffer& buffer);
    // Soma quadros estéreo nos canais da rota, no bloco de saída em mixagem (só durante um bloco).
    void rotearParaSaidas(const float* amostras, int quadros, const QString& rota);
    void parar();

    // Montagem da execução.
    void registrarTrack(int coluna, const QString& rota, SaidaAudioTrack* saida);
    void definirGeradorCue(int coluna, std::shared_ptr<GeradorCueAudio> gerador);
    // Barramento de grupo, chaveado pela rota "grupo:" + idGrupo.
    void registrarGrupo(const QString& idGrupo, int coluna, const QString& rota, SaidaAudioTrack* saida);
    void definirPosicaoInicial(qint64 quadroMusica, quint64 compasso, double tempo);
    void definirMetronomoDobrado(bool dobrado);
    // Salto para o próximo limite de tempo do clique na posição de escrita.
    bool agendarSalto(qint64 quadroMusica, quint64 compasso, double tempo, std::function<void()> aoSaltar);

    // Nenhum dos dois reinicia um bus que falhou ou parou.
    void iniciarMixagem();
    void iniciarPosicao();

    // Lidos e mantidos pelos leitores de track.
    const QAudioFormat& formato() const { return formato_; }
    bool falhou() const { return falhou_; }
    bool temTrack(int coluna) const;
    qsizetype bytesNaFila(int coluna) const;
    bool fimTrack(int coluna) const;
    qint64 duracaoTrackMs(int coluna) const;
    void definirDuracaoTrackMs(int coluna, qint64 ms);
    // A maior duração entre as tracks registradas: a duração da música.
    qint64 maiorDuracaoTrackMs() const;
    qint64 duracaoMusicaMs() const { return duracaoMusicaMs_; }
    void definirDuracaoMusicaMs(qint64 ms) { duracaoMusicaMs_ = ms; }

    SaidaAudioTrack* saidaMaster() const { return saidaMaster_; }
    SaidaAudioTrack* saidaMetronomo() const { return saidaMetronomo_; }
    // A saída ASIO mantida (nula quando o bus foi feito sobre outra saída).
    std::shared_ptr<SaidaAsio> asio() const { return asio_; }
    const ParametrosAudio& parametros() const { return parametros_; }
    double andamento() const { return andamento_; }
    int temposPorCompasso() const { return temposPorCompasso_; }
    int unidadeTempo() const { return unidadeTempo_; }
    bool mixagemAtiva() const;
    bool posicaoAtiva() const;
    // Quadro do anel da última batida anunciada por batidaReproduzida (diagnóstico, testes).
    quint64 quadroUltimaBatida() const { return quadroUltimaBatida_; }
    // Registros recusados por fila cheia (não deve acontecer; contado para diagnóstico).
    quint64 registrosDescartados() const { return registrosDescartados_; }

public slots:
    void preencherSaida();
    void publicarPosicao();
    void marcarFimTrack(int coluna);
    void definirRotaTrack(int coluna, const QString& rota);
    void definirRotaMaster(const QString& rota);
    void definirRotaMetronomo(const QString& rota);
    void definirAndamento(double bpm);
    void definirCompasso(const QString& compasso);
    void definirMetronomoAtivo(int ativo);
    void atualizarSaidas(const ParametrosAudio& novos);
    void falhar(const QString& mensagem);

signals:
    void espacoDisponivel();
    void erro(QString mensagem);
    void aviso(QString mensagem);
    void nivelTrackAlterado(int coluna, int esquerdo, int direito);
    void nivelMasterAlterado(int esquerdo, int direito);
    void nivelMetronomoAlterado(int esquerdo, int direito);
    void batidaReproduzida(int tempo, qulonglong compasso);
    void tempoReproduzido(qlonglong milissegundos);
    void saltoReproduzido(qlonglong milissegundos, qulonglong compasso, int tempo);
    void duracaoMusicaAlterada(qlonglong milissegundos);
    void posicaoMidiReproduzida(double pulsos, bool salto);
    void transporteMidiParado();

private:
    // Uma saída configurada e a soma estéreo do que foi mandado a ela no bloco corrente;
    // a soma vai aos canais do bloco de saída uma vez por bloco.
    struct RotaSaida
    {
        SaidaAudioConfigurada saida;
        std::vector<float> soma;
        bool usada = false;
    };

    struct EntradaGrupo
    {
        int coluna = 0;
        QString rota;
        QPointer<SaidaAudioTrack> saida;
        std::vector<float> acumulador; // 2 floats por quadro, do tamanho do maior bloco
    };

    struct EntradaTrack
    {
        FilaPcm pcm;
        QPointer<SaidaAudioTrack> saida;
        QString rota;
        bool fim = false;
        qint64 duracaoMs = 0;
        std::shared_ptr<GeradorCueAudio> gerador;
    };

    void construir(int volumeMaster, int panMaster);
    void reconstruirRotas();
    void reservarNiveis();
    void executarSalto();
    bool escreverBloco(int quadros);
    void enviar(const float* amostras, qsizetype quadros, const QString& rota);
    void acumularNaRota(const float* amostras, qsizetype quadros, const QString& rota);
    void descarregarRotas(int quadros);
    void somarNosCanais(const SaidaAudioConfigurada& destino, const float* amostras, std::size_t quadros);
    double pulsosDe(quint64 compasso, double tempo) const;
    void inserirMarcaPulso(const MarcaPulso& marca);
    void verificarThread() const;

    std::map<QString, EntradaGrupo> grupos_;
    ParametrosAudio parametros_;
    QAudioFormat formato_;
    SaidaAudioTrack* saidaMaster_ = nullptr;
    SaidaAudioTrack* saidaMetronomo_ = nullptr;
    bool asioRecebida_ = false;
    bool parado_ = false;
    std::shared_ptr<SaidaAsio> asio_;
    std::shared_ptr<SaidaBus> saida_;
    std::map<int, EntradaTrack> tracks_;
    QHash<QString, RotaSaida> rotas_;
    QString rotaMaster_;
    QString rotaMetronomo_;
    std::vector<float> blocoSaida_;
    QTimer* timerMixagem_ = nullptr;
    QTimer* timerPosicao_ = nullptr;
    FilaFixa<NiveisBloco> filaNiveis_;
    bool falhou_ = false;
    bool avisoSaturacao_ = false;
    bool avisoSubfluxo_ = false;
    std::unique_ptr<GeradorClique> clique_;
    FilaFixa<MarcaPulso> filaPulsos_;
    MarcaPulso marcaAtual_;
    bool temMarca_ = false;
    double andamento_ = 120.0;
    double pulsoAtual_ = 0.0;
    int temposPorCompasso_ = 4;
    int unidadeTempo_ = 4;
    bool saltoNaProximaMarca_ = true;
    FilaFixa<BatidaAgendada> filaBatidas_;
    qint64 duracaoMusicaMs_ = 0;
    qint64 ultimoTempoMs_ = -1;
    FilaFixa<MarcaTempoMusica> filaTempos_;
    SaltoAgendado salto_;
    bool saltoPendente_ = false;

    // Memória de trabalho preparada na montagem: nada disto aloca por bloco.
    std::vector<float> blocoMaster_;
    std::vector<float> blocoFonte_;
    std::vector<float> blocoClique_;
    NiveisBloco niveisBloco_;
    std::vector<NivelTrack> maximosNiveis_;
    quint64 registrosDescartados_ = 0;
    quint64 quadroUltimaBatida_ = 0;
};
