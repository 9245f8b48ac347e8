#pragma once

#include <QAudioBuffer>
#include <QAudioFormat>
#include <QObject>
#include <QString>

#include <functional>

// Ganho, pan e medição de nível de uma fonte estéreo (track, CUE, grupo, master
// ou metrônomo). Os ganhos deslizam até o alvo para que fader, pan e mute não
// estalem. Vive na thread de reprodução e processa um bloco por turno de
// mixagem; nenhum membro é compartilhado com outra thread.
class SaidaAudioTrack : public QObject
{
    Q_OBJECT

public:
    // Relógio monotônico em nanossegundos; injetável para testes.
    using Relogio = std::function<qint64()>;

    // volume em décimos de dB na escala de volume (-601 a 60).
    SaidaAudioTrack(int volume, QObject* parent, const QAudioFormat& formato);
    ~SaidaAudioTrack() override;

    // Ganho linear de um volume em décimos de dB: 10^(v/200), 0 abaixo de -600.
    static double ganhoDeVolume(int decimosDb);

    // Cópia processada do bloco, ou bloco vazio (inválido) quando nada foi
    // processado; a cópia é a única alocação. Emite audioProcessado com ela e,
    // no máximo a cada 15 ms, niveisAlterados.
    QAudioBuffer processar(const QAudioBuffer& bloco);
    // O mesmo sobre amostras do chamador no formato da saída (2 floats por
    // quadro), no lugar e sem alocar; não emite audioProcessado. Devolve
    // se processou.
    bool processarNoLugar(float* amostras, qsizetype quadros);

    // Recalcula os ganhos alvo a partir de volume, volume do clipe, pan e
    // mute; antes do primeiro bloco os ganhos atuais saltam junto.
    void atualizarGanho();
    void definirVolume(int decimosDb);
    void definirPan(int pan);
    // Mute da coluna ou silêncio por solo de outra coluna.
    void definirMute(bool mute);
    // Volume próprio do clipe em reprodução, em décimos de dB.
    void definirVolumeClipe(int decimosDb);
    // Final: a saída não processa mais nada (erro de formato ou desmontagem).
    void desativar();

    void definirRelogio(Relogio relogio);

    const QAudioFormat& formato() const { return m_formato; }
    double ganhoVolume() const { return m_ganhoVolume; }
    double fatorClipe() const { return m_fatorClipe; }
    int pan() const { return m_pan; }
    bool mute() const { return m_mute; }
    bool processou() const { return m_processou; }
    bool desativada() const { return m_desativada; }
    double ganhoAtualEsquerdo() const { return m_ganhoAtualEsquerdo; }
    double ganhoAtualDireito() const { return m_ganhoAtualDireito; }
    double ganhoAlvoEsquerdo() const { return m_ganhoAlvoEsquerdo; }
    double ganhoAlvoDireito() const { return m_ganhoAlvoDireito; }
    // Pico de entrada do último bloco vezes o fator alvo de cada lado, sem o
    // mute: o medidor da track mostra o nível também quando silenciada.
    float picoEstimadoEsquerdo() const { return m_picoEstimadoEsquerdo; }
    float picoEstimadoDireito() const { return m_picoEstimadoDireito; }
    // Pico de saída do último bloco (medidores do master e do metrônomo).
    float picoBlocoEsquerdo() const { return m_picoBlocoEsquerdo; }
    float picoBlocoDireito() const { return m_picoBlocoDireito; }

signals:
    void niveisAlterados(int esquerdo, int direito);
    void erro(QString mensagem);
    void audioProcessado(QAudioBuffer buffer);

private:
    bool formatoAceito(const QAudioFormat& formatoBloco);
    void processarAmostras(const float* entrada, float* saida, qsizetype quadros);

    QAudioFormat m_formato;
    Relogio m_relogio;
    qint64 m_inicioRelogioNiveis = 0;
    bool m_relogioNiveisAtivo = false;
    double m_ganhoVolume = 0.0;
    double m_fatorClipe = 1.0;
    float m_picoEstimadoEsquerdo = 0.0f;
    float m_picoEstimadoDireito = 0.0f;
    double m_ganhoAtualEsquerdo = 0.0;
    double m_ganhoAtualDireito = 0.0;
    double m_ganhoAlvoEsquerdo = 0.0;
    double m_ganhoAlvoDireito = 0.0;
    int m_pan = 0;
    bool m_mute = false;
    bool m_processou = false;
    bool m_desativada = false;
    float m_picoRetidoEsquerdo = 0.0f;
    float m_picoRetidoDireito = 0.0f;
    float m_picoBlocoEsquerdo = 0.0f;
    float m_picoBlocoDireito = 0.0f;
};
