#pragma once
// Bancada do sequenciador no servidor JACK de teste (para o teste e o benchmark): o
// bus master e o sequenciador numa QThread "reproducaoAudio", como no programa; o
// clique na saída mono 1, gravada das nossas portas por um GravadorJack; uma track
// MIDI pelo RtMidi até a entrada de um ClienteJackMidi do teste. O gravador e o
// cliente carimbam com o relógio de quadros do servidor, e assim clique e notas se
// comparam no mesmo relógio.
#include "audio/GravadorJack.h"
#include "midi/ClienteJackMidi.h"
#include "midi/IdentidadeSaidaMidi.h"

#include <QJsonArray>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

class BusMasterAudio;
class SaidaAsio;
class SequenciadorMidi;

class BancadaSequenciadorJack
{
public:
    struct NotaRecebida
    {
        qint64 quadro = 0;   // relógio de quadros do servidor
        bool ligar = false;
        int nota = 0;
        int velocidade = 0;
    };

    explicit BancadaSequenciadorJack(int segundosGravacao);
    ~BancadaSequenciadorJack();   // fecha a saída na thread e para a thread

    // Configurações numa pasta temporária, MIDI pelo JACK, cliente do teste, thread de
    // reprodução, saída ASIO aberta nela e gravador ligado. Falso com o motivo.
    bool preparar(QString* erro);
    // Monta e começa uma execução do início da música: bus a `bpm` em 4/4 com o
    // clique ligado e o sequenciador com uma track de `notas` no canal 1.
    bool tocar(double bpm, const QJsonArray& notas, QString* erro);
    // Roda f na thread de reprodução e espera.
    template <typename F>
    void naThread(F&& f)
    {
        QMetaObject::invokeMethod(contexto_, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }
    // Para o bus (o sequenciador para junto, pelo sinal), apaga os dois e para a gravação.
    void parar();

    BusMasterAudio* bus() const { return bus_; }
    SequenciadorMidi* sequenciador() const { return sequenciador_; }
    const ClienteJackMidi& receptor() const { return *receptor_; }
    int taxa() const { return int(receptor_->taxa()); }
    int periodo() const { return int(receptor_->periodo()); }
    // Latência de saída do nosso stream, como o JACK a informa para a porta gravada.
    int latenciaSaidaQuadros() const;
    double latenciaStream() const;

    // Depois de parar: inícios dos cliques e notas recebidas da última execução.
    std::vector<qint64> ataquesClique() const;
    std::vector<NotaRecebida> notasRecebidas() const;

    // Uma nota de meia batida em cada batida de `primeira` a `ultima` (contadas de 0),
    // a altura `base` + batida.
    static QJsonArray notasNasBatidas(int primeira, int ultima, int base);

private:
    QTemporaryDir pasta_;
    std::unique_ptr<ClienteJackMidi> receptor_;
    std::unique_ptr<GravadorJack> gravador_;
    IdentidadeSaidaMidi saidaMidi_;
    QThread thread_;
    QObject* contexto_ = nullptr;
    std::shared_ptr<SaidaAsio> asio_;
    BusMasterAudio* bus_ = nullptr;
    SequenciadorMidi* sequenciador_ = nullptr;
    int inicioRecebidas_ = 0;
    int buffer_ = 0;
    std::int64_t inicioGravacao_ = 0;
};
