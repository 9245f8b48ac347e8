#pragma once

#include "audio/AgregadorNiveis.h"
#include "audio/FilaPcm.h"
#include "audio/LinhaDoTempoAudivel.h"
#include "audio/MatrizRotas.h"
#include "audio/ParametrosAudio.h"
#include "audio/TemposMotor.h"

#include <QAudioBuffer>
#include <QAudioFormat>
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

// Master bus de uma execução: mixa tracks, grupos, clique e guias CUE na saída ASIO
// e diz o que está sendo ouvido. Guarda o registro das tracks e grupos e os timers
// dos dois turnos; o resto fica com as partes que possui: a fila de PCM de cada track
// (FilaPcm), as rotas e somas (MatrizRotas), a linha do tempo audível com o salto
// agendado (LinhaDoTempoAudivel) e os níveis (AgregadorNiveis). Vive e roda inteiro
// na thread de reprodução ("reproducaoAudio"): os dois timers, os empurrões dos
// leitores, os setters e parar.
class BusMasterAudio : public QObject
{
    Q_OBJECT

public:
    // Não abre a saída nem inicia timers: isso é do montador da execução. A saída é a
    // ASIO da janela (SaidaAsio) ou, nos testes e benchmarks, uma em memória; nula, o
    // bus cria e mantém uma SaidaAsio fechada, que o montador abre (asio()).
    BusMasterAudio(int volumeMaster, int panMaster, const ParametrosAudio& parametros, const QString& rotaMaster,
                   const QString& rotaMetronomo, QObject* parent, std::shared_ptr<SaidaBus> saida);
    ~BusMasterAudio() override;

    // Chamado pelos leitores durante espacoDisponivel.
    void receberAudioTrack(int coluna, const QAudioBuffer& buffer);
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
    // Bytes que um leitor deixa na fila da sua track antes de parar: o preparo da
    // partida até o bus começar a tocar, depois o pendente de sempre.
    qsizetype limitePendenteTrack(int coluna) const;
    // A partida ainda espera cada track viva ter o preparo na fila.
    bool preparandoTracks() const { return preparandoTracks_; }
    // Preparo da partida de uma track: o leitor o escolhe pelo estado do arquivo
    // (TemposMotor::preparoTrackDecodificadaUs ou ...DecodificandoUs, este de início).
    void definirPreparoTrack(int coluna, qint64 microssegundos);
    // Teto do preparo de todas as tracks (benchmarks e testes da mistura); 0 toca
    // assim que todas têm algum áudio.
    void definirPreparoTracks(qint64 microssegundos);
    bool fimTrack(int coluna) const;
    qint64 duracaoTrackMs(int coluna) const;
    void definirDuracaoTrackMs(int coluna, qint64 ms);
    // A maior duração entre as tracks registradas: a duração da música.
    qint64 maiorDuracaoTrackMs() const;
    qint64 duracaoMusicaMs() const { return duracaoMusicaMs_; }
    void definirDuracaoMusicaMs(qint64 ms) { duracaoMusicaMs_ = ms; }

    SaidaAudioTrack* saidaMaster() const { return saidaMaster_; }
    SaidaAudioTrack* saidaMetronomo() const { return saidaMetronomo_; }
    // A saída ASIO do bus (nula quando o bus foi feito sobre outra saída).
    std::shared_ptr<SaidaAsio> asio() const;
    double andamento() const { return linha_.andamento(); }
    int temposPorCompasso() const { return linha_.temposPorCompasso(); }
    int unidadeTempo() const { return linha_.unidadeTempo(); }
    bool mixagemAtiva() const;
    bool posicaoAtiva() const;
    // Quadro do anel da última batida anunciada por batidaReproduzida (diagnóstico, testes).
    quint64 quadroUltimaBatida() const { return linha_.quadroUltimaBatida(); }
    // Registros recusados por fila cheia (não deve acontecer; contado para diagnóstico).
    quint64 registrosDescartados() const { return linha_.registrosDescartados() + niveisDescartados_; }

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
    struct EntradaGrupo
    {
        int coluna = 0;
        int indice = 0; // o barramento do grupo na matriz
        QString rota;
        MatrizRotas::Destino destino;
        QPointer<SaidaAudioTrack> saida;
    };

    struct EntradaTrack
    {
        FilaPcm pcm;
        QPointer<SaidaAudioTrack> saida;
        QString rota;
        MatrizRotas::Destino destino;
        bool fim = false;
        qint64 preparoUs = TemposMotor::preparoTrackDecodificandoUs;
        qint64 duracaoMs = 0;
        std::shared_ptr<GeradorCueAudio> gerador;
    };

    // As rotas em índices da matriz, de novo: depois de novas saídas ou de um grupo novo.
    void resolverRotas();
    void reservarNiveis();
    void executarSalto();
    bool escreverBloco(int quadros);
    bool tracksPreparadas() const;
    void verificarThread() const;

    ParametrosAudio parametros_;
    QAudioFormat formato_;
    int maximoQuadros_ = 1; // o maior bloco: 20 ms
    SaidaAudioTrack* saidaMaster_ = nullptr;
    SaidaAudioTrack* saidaMetronomo_ = nullptr;
    bool asioRecebida_ = false;
    bool parado_ = false;
    std::shared_ptr<SaidaBus> saida_;
    std::map<int, EntradaTrack> tracks_;
    std::vector<EntradaGrupo> grupos_;
    MatrizRotas matriz_;
    QString rotaMaster_;
    QString rotaMetronomo_;
    MatrizRotas::Destino destinoMaster_;
    MatrizRotas::Destino destinoMetronomo_;
    QTimer* timerMixagem_ = nullptr;
    QTimer* timerPosicao_ = nullptr;
    AgregadorNiveis niveis_;
    quint64 niveisDescartados_ = 0;
    bool falhou_ = false;
    bool preparandoTracks_ = true;
    qint64 tetoPreparoUs_ = TemposMotor::preparoTrackDecodificandoUs;
    bool avisoSaturacao_ = false;
    bool avisoSubfluxo_ = false;
    std::unique_ptr<GeradorClique> clique_;
    LinhaDoTempoAudivel linha_;
    qint64 duracaoMusicaMs_ = 0;

    // Memória de trabalho preparada na montagem: nada disto aloca por bloco.
    std::vector<float> blocoFonte_;
    std::vector<float> blocoClique_;
};
