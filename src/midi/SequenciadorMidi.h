#pragma once
// Toca os clipes MIDI da música em reprodução presos ao áudio: não marca o tempo,
// segue a posição audível que o bus master informa (pulsos de 960 por semínima) e
// manda Note On/Off pelas portas compartilhadas. Um por execução, filho do bus, na
// thread de reprodução ("reproducaoAudio"): tudo aqui roda nela, sem trava própria.
//
// Entre dois turnos de posição (16 ms) a posição é estimada pelo relógio monotônico
// com a velocidade medida nos últimos turnos, e um timer preciso manda cada
// nota na sua hora (menos a antecipação do caminho do MIDI); o turno seguinte só
// completa o que faltou.
#include "midi/IdentidadeSaidaMidi.h"
#include "midi/TrackMidiReproducao.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PortaNotasMidi;
class QTimer;

class SequenciadorMidi : public QObject
{
    Q_OBJECT
public:
    using Relogio = std::function<qint64()>;   // nanossegundos monotônicos

    struct EventoMidi
    {
        int tick = 0;
        int track = 0;    // índice na lista de tracks aceitas
        int nota = 0;     // índice nas notas dessa track
        bool ligar = false;
    };

    // parent: o bus da execução. relogio vazio: o monotônico do sistema; os testes
    // de lógica passam um parado, que desliga a estimativa entre turnos.
    SequenciadorMidi(const QList<TrackMidiReproducao>& tracks, QObject* parent, Relogio relogio = {});
    ~SequenciadorMidi() override;   // para e solta as portas

    // Quanto antes do instante em que é ouvida cada nota sai: a vantagem do caminho do
    // MIDI sobre o do áudio. Chamado na montagem, na thread de reprodução.
    void definirAntecipacao(qint64 nanossegundos);
    // A antecipação para a saída de áudio em uso. Pelo JACK MIDI a nota passa pelo mesmo
    // grafo que o áudio, que sai do programa `latenciaSaidaAudio` segundos antes de ser
    // ouvido (SaidaAsio::latenciaSaida), e vai no início do ciclo seguinte ao envio
    // (meio período em média); pelo ALSA ou no Windows sai na hora, e a antecipação é 0.
    static qint64 antecipacaoSaida(bool midiPeloJack, double latenciaSaidaAudio, int periodoQuadros, int taxa);

    // Diagnóstico e testes.
    int quantidadeTracks() const { return int(tracks_.size()); }
    const std::vector<EventoMidi>& eventos() const { return eventos_; }
    std::size_t cursor() const { return cursor_; }
    double ultimaPosicao() const { return ultimaPosicao_; }
    bool parado() const { return parado_; }
    int notasSoando(int track) const;
    // Chave das retenções: dispositivo × 4096 + (canal − 1) × 128 + nota.
    static std::uint64_t chaveRetencao(unsigned dispositivo, int canal, int nota);
    int retencoes(std::uint64_t chave) const;

public slots:
    // De posicaoMidiReproduzida do bus (conexão direta).
    void tocarAte(double pulsos, bool salto);
    // De transporteMidiParado do bus (conexão direta); também no destrutor.
    void parar();
    // Do mixer, enfileirados.
    void definirSilenciamento(int coluna, bool silenciada);
    void aplicarRota(int coluna, const QString& rota);
    // Quando a lista de saídas muda: cala, para o resto da execução, só as tracks
    // cuja saída não está mais entre as habilitadas e presentes. A lista é a de
    // SaidasMidi::habilitadas, copiada na thread da interface.
    void conferirSaidas(const QList<DispositivoSaidaMidi>& habilitadas);
    // O bus agendou um salto (agendarSalto deu certo): até ele ser ouvido, só os turnos
    // de posição mandam notas, para que a estimativa não toque, na linha do tempo de
    // antes, uma nota que cai depois do ponto do salto.
    void saltoAgendado();

signals:
    void notaEnviada(int coluna, int velocidade);
    void aviso(QString mensagem);

private:
    struct NotaTrack
    {
        int inicio = 0;
        int fim = 0;
        int nota = 0;
        int velocidade = 0;
        int retencao = 0;   // índice da chave em retencoes_
    };

    struct Porta
    {
        IdentidadeSaidaMidi identidade;
        std::shared_ptr<PortaNotasMidi> porta;
        bool falhou = false;
    };

    struct Track
    {
        int coluna = 0;
        int canal = 1;
        QString rota;
        int porta = 0;      // índice em portas_
        bool silenciada = false;
        bool saidaValida = true;
        std::vector<NotaTrack> notas;
        // Conjunto das notas soando, sem alocar no caminho: a lista e a posição de
        // cada nota nela (-1 fora).
        std::vector<int> soando;
        std::vector<int> posicaoSoando;
    };

    void aplicarNota(int track, int nota, bool ligar);
    bool enviarNota(Track& track, int status, int nota, int velocidade);
    void reposicionarNotas(double pulsos);
    void soltarTrack(int track);
    // Solta e cala para o resto da execução as tracks que `calar` aponta; um aviso se houve alguma.
    void calarTracks(const std::function<bool(const Track&)>& calar, const QString& mensagem);
    void aplicarDevidos(double pulsos);
    // Pulsos que a posição anda em `nanossegundos` na velocidade medida.
    double adiante(qint64 nanossegundos) const;
    qint64 agora() const;
    // Estimativa entre turnos: arma o timer para o próximo evento dentro do horizonte.
    void agendarProximo();
    void medirVelocidade(qint64 instante, double pulsos);
    void tocarEstimado();

    Relogio relogio_;
    std::vector<Porta> portas_;
    std::vector<Track> tracks_;
    std::vector<int> retencoes_;                 // por chave, na ordem em que apareceram
    std::vector<std::uint64_t> chavesRetencao_;  // a chave de cada posição de retencoes_
    std::vector<EventoMidi> eventos_;
    std::size_t cursor_ = 0;
    double ultimaPosicao_ = -1.0;
    bool parado_ = false;

    // Âncora da estimativa: a posição e o instante do último turno, e a velocidade
    // (pulsos por ns) medida nos últimos turnos desde o último salto; 0 sem medida.
    struct Medida
    {
        qint64 instante = 0;
        double pulsos = 0.0;
    };
    double pulsosAncora_ = 0.0;
    qint64 instanteAncora_ = 0;
    double pulsosPorNs_ = 0.0;
    std::array<Medida, 8> janela_{};
    int medidas_ = 0;
    qint64 devidoProximo_ = 0;   // quando o timer armado deve mandar o próximo evento
    bool saltoPendente_ = false;
    qint64 antecipacaoNs_ = 0;
    QTimer* timer_ = nullptr;
};
