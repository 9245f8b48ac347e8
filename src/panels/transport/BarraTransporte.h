#pragma once
// Barra de transporte: manda cada comando do usuário como sinal e mostra
// batida, compasso, tempo, BPM e compasso do metrônomo com o que a janela
// principal repassa do motor. Não executa nada sozinha. Thread da interface.

#include "panels/model/CronometroMs.h"

#include <QIcon>
#include <QString>
#include <QWidget>

class CamposTempoTransporte;
class QLabel;
class QTimer;
class QToolButton;

class BarraTransporte : public QWidget {
    Q_OBJECT

public:
    explicit BarraTransporte(QWidget* parent = nullptr);

    // Entra ou sai do estado tocando: zera batida e pêndulo; ao entrar limpa
    // compasso e tempo; Play no compasso e ASIO só ficam ativos parado.
    void definirEmPlay(bool emPlay);
    // Estado real do ASIO, sem emitir: marca o botão e escreve "ON"/"OFF".
    void definirEstadoAsio(bool ativo);
    // Resposta do mixer: só marca o "S", sem emitir e sem mexer no metrônomo.
    void definirSoloMetronomo(bool ativo);
    // Com o solo ligado o metrônomo fica ligado; emite metronomoAlterado se mudar.
    void definirMetronomo(bool ativo);
    bool metronomoAtivo() const;
    // Acende o ícone do MIDI por 120 ms depois da última mensagem.
    void sinalizarMensagemMidi();

    // Relatos do motor repassados pela janela principal.
    void atualizarBatida(int tempo, qulonglong compasso);
    void sincronizarTempo(qint64 milissegundos);
    void posicionar(qulonglong compasso, qint64 milissegundos, int tempo);
    void definirDuracaoMusica(qint64 milissegundos);

    // Campos de andamento e compasso e o TAP.
    double bpm() const;
    QString textoCompasso() const;
    void definirBpm(double bpm);
    void definirCompasso(const QString& compasso);
    void registrarTap();

    // Troca o relógio do tempo exibido e do TAP (testes).
    void definirRelogio(const RelogioMs& relogio);

signals:
    void soloMetronomoSolicitado(bool ativo);
    void ativacaoAsioSolicitada(bool ativo);
    void explorerToggleRequested(bool mostrar);
    void tapPressed();
    void playPressed();
    void playNoCompassoPressed(qulonglong compasso);
    void stopPressed();
    void modoMidiAlterado(bool ativo);
    void bpmAlterado(double bpm);
    void compassoAlterado(QString compasso);
    void metronomoAlterado(bool ativo);
    void voltarCompasso();
    void avancarCompasso();
    void destinoCompassoEscolhido(qulonglong compasso);
    void saltarMantendoTempo(int direcao);
    void saltarTempo(int direcao);

private:
    bool emPlay() const;
    void alternarSoloMetronomo(bool ativo);
    void emitirPlayNoCompasso();
    // Passo do timer de 16 ms: o relógio anda até 1 s além do último relato.
    void avancarTempoExibido();
    void atualizarTempo(qint64 milissegundos);
    int duracaoBalancoMs() const;

    // Os tipos concretos dos botões e caixas são privados do .cpp.
    QToolButton* m_botaoAsio = nullptr;
    QToolButton* m_botaoSoloMetronomo = nullptr;
    bool m_metronomoAntesSolo = false;
    QToolButton* m_botaoPlay = nullptr;
    QToolButton* m_botaoPlayNoCompasso = nullptr;
    QToolButton* m_botaoMidi = nullptr;
    QIcon m_iconeMidi;
    QIcon m_iconeMidiAtividade;
    QTimer* m_timerAtividadeMidi = nullptr;
    CamposTempoTransporte* m_camposTempo = nullptr;
    QToolButton* m_botaoMetronomo = nullptr;
    QLabel* m_caixaBatida = nullptr;
    QLabel* m_caixaCompasso = nullptr;
    QLabel* m_caixaTempo = nullptr;
    QTimer* m_timerTempo = nullptr;
    CronometroMs m_relogioTempo;
    qint64 m_origemTempo = 0;
    qint64 m_maiorTempoExibido = 0;
};
