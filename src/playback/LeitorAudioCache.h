#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "audio/ReservaLeitor.h"

#include <functional>
#include <memory>
#include <vector>

class BusMasterAudio;
class FluxoPreparado;
struct ArquivoAudioCache;

// Leitor de uma track de áudio de uma execução: põe a track na linha do tempo da
// música (atraso do clipe com silêncio na frente, ou pulando o começo do arquivo),
// segura a leitura antecipada dela e, a cada pedido do bus, entrega blocos até o
// bus ter 120 ms da track (antes do primeiro bloco, o preparo da partida, que o
// leitor escolhe pelo arquivo estar ou não todo decodificado:
// BusMasterAudio::limitePendenteTrack). Conta-se em `leitores` da entrada do cache
// enquanto existe, para que o cache não a descarte no meio da execução.
//
// Thread: a de reprodução ("reproducaoAudio"), inteira; só a fila da leitura
// antecipada é dividida com a thread dos produtores, pelas operações do fluxo.
class LeitorAudioCache : public QObject
{
public:
    // Sem leitura antecipada até iniciarLeitura; transposição 0, razão 1, sem
    // formantes, atraso 0. A reserva foi tirada na thread da interface, quando a
    // montagem recebeu a entrada do cache; o leitor a solta quando é destruído.
    // O cache (dono de contextoProdutor) precisa viver mais que o leitor.
    LeitorAudioCache(ReservaLeitor reserva, BusMasterAudio* bus, int coluna, qint64 quadroInicial,
                     QObject* contextoProdutor, QObject* parent);
    // O mesmo, tirando a reserva da entrada aqui.
    LeitorAudioCache(std::shared_ptr<ArquivoAudioCache> arquivo, BusMasterAudio* bus, int coluna,
                     qint64 quadroInicial, QObject* contextoProdutor, QObject* parent);
    ~LeitorAudioCache() override;

    // Configuração feita na montagem, nesta ordem.
    // Só aceita 0,25..4 finito e só antes da leitura antecipada existir.
    void definirRazaoTempo(double razao);
    // Limitado a ±600000 ms.
    void definirAtraso(int atrasoMs);
    void definirSemitons(int semitons);
    void definirPreservarFormantes(bool preservar);
    // Linha da música da execução (-1: nenhuma) e se a coluna segue a transposição dela.
    void definirLinhaMusica(int linha, bool transpoe);

    // Cria (ou recria) a leitura antecipada na posição atual e já alimenta o bus.
    void iniciarLeitura();
    // O mesmo, adotando uma leitura feita antes por novaLeitura.
    void iniciarLeitura(std::unique_ptr<FluxoPreparado> fluxo);
    // Uma leitura antecipada na posição e na configuração atuais. Feita na thread dos
    // produtores, enquanto a deste leitor espera, o produtor nasce sem chamada bloqueante.
    std::unique_ptr<FluxoPreparado> novaLeitura() const;
    QObject* contextoProdutor() const { return m_contextoProdutor; }
    // Ligado direto a BusMasterAudio::espacoDisponivel.
    void alimentarBus();
    // Para PainelTracks::preservacaoFormantesAlterada: só a própria coluna.
    void aplicarPreservacaoFormantes(int coluna, bool preservar);
    // Para PainelMusicas::pitchMusicaAlterado: só a linha da execução.
    void aplicarPitchMusica(int linha, int semitons);
    // Salto tocado pelo bus: recomeça do quadro da música dado, com o atraso. A
    // leitura preparada para esse quadro, se há, entra no lugar da atual, que é
    // devolvida: apagar cada uma espera um turno da thread dos produtores, e quem
    // reposiciona muitos leitores solta todas numa chamada só (soltarLeituras).
    std::unique_ptr<FluxoPreparado> reposicionarNaMusica(qint64 quadroMusica);
    // Uma leitura antecipada no quadro da música dado (com o atraso), na configuração
    // atual; feita como novaLeitura. Nula sem leitura em andamento.
    std::unique_ptr<FluxoPreparado> novaLeituraNaMusica(qint64 quadroMusica) const;
    // Salto agendado: a leitura do destino já produz ao lado da atual, e o
    // processador chega ao salto com a latência descartada e áudio na fila (refeito
    // do zero no salto, com muitas tracks, ele passava do que o anel tinha).
    // Devolve a leitura preparada antes, se havia (soltarLeituras).
    [[nodiscard]] std::unique_ptr<FluxoPreparado> prepararSalto(qint64 quadroMusica,
                                                                std::unique_ptr<FluxoPreparado> fluxo);
    bool saltoPreparadoPara(qint64 quadroMusica) const;

    int coluna() const { return m_coluna; }
    qint64 quadroAtual() const { return m_quadroAtual; }
    int semitons() const { return m_semitons; }
    double razaoTempo() const { return m_razaoTempo; }
    bool preservarFormantes() const { return m_preservarFormantes; }
    bool terminado() const { return m_terminado; }
    int atrasoMs() const { return m_atrasoMs; }
    qint64 atrasoQuadros() const { return m_atrasoQuadros; }
    qint64 silencioRestante() const { return m_silencioRestante; }
    bool temLeitura() const { return m_fluxo != nullptr; }

private:
    void atualizarDuracao();
    void reposicionarFluxo();
    void descartarSaltoPreparado();

    const ArquivoAudioCache& arquivo() const { return *m_reserva.entrada(); }

    ReservaLeitor m_reserva;
    QPointer<BusMasterAudio> m_bus;
    int m_coluna = 0;
    qint64 m_quadroInicial = 0;
    qint64 m_quadroAtual = 0; // próximo bloco, na linha do tempo tocada, desde o início do arquivo
    QObject* m_contextoProdutor = nullptr;
    std::unique_ptr<FluxoPreparado> m_fluxo;
    int m_semitons = 0;
    double m_razaoTempo = 1.0;
    bool m_preservarFormantes = false;
    qint64 m_duracaoVista = 0;
    bool m_terminado = false;
    int m_atrasoMs = 0;
    qint64 m_atrasoQuadros = 0;
    qint64 m_silencioRestante = 0;
    int m_linhaMusica = -1;
    bool m_transpoe = false;
    QString m_erroAvisado; // última falha avisada pelo bus
    // 2048 quadros de zeros, feitos uma vez: o silêncio do atraso não aloca por bloco.
    QByteArray m_silencio;
    // A leitura preparada para o salto agendado e o quadro da música dele.
    std::unique_ptr<FluxoPreparado> m_fluxoSalto;
    qint64 m_quadroMusicaSalto = -1;
};

// Apaga as leituras numa chamada só à thread dos produtores do contexto dado.
void soltarLeituras(QObject* contextoProdutor, std::vector<std::unique_ptr<FluxoPreparado>> leituras);

// Leituras novas de vários leitores numa chamada só à thread dos produtores: feitas
// uma a uma, cada criação esperaria na fila de lá os turnos dos produtores já
// criados. `nova` roda lá, com a thread dos leitores esperando.
std::vector<std::unique_ptr<FluxoPreparado>>
novasLeituras(const QList<LeitorAudioCache*>& leitores,
              const std::function<std::unique_ptr<FluxoPreparado>(const LeitorAudioCache&)>& nova);

// Prepara em cada leitor a leitura do destino, se ainda não a tem: a busca chama já
// no pedido, antes do timer que junta os passos seguidos, para o processador ter esse
// tempo a mais para descartar a latência.
void prepararSaltoLeitores(const QList<LeitorAudioCache*>& leitores, qint64 quadroMusica);

// A função que a busca entrega a BusMasterAudio::agendarSalto: já prepara em cada
// leitor a leitura do destino, e quando o bus toca o salto cada leitor ainda vivo
// recomeça do quadro da música dado.
std::function<void()> reposicionarLeitores(const QList<LeitorAudioCache*>& leitores, qint64 quadroMusica);
