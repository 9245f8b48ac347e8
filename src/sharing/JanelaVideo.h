#pragma once
// Janela de vídeo: o vídeo da música no passo do tempo audível, ou a imagem ou o
// vídeo em laço de standby quando o vídeo da música não é querido (parado, metrônomo
// em solo, vídeo da música mutado). Só quadros, nunca som. Thread da interface;
// feita sem pai e comandada inteira pela janela principal.

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <memory>

class QVideoFrame;
class ReprodutorVideo;
class TelaVideo;

class JanelaVideo : public QMainWindow
{
public:
    static constexpr int intervaloDerivaMs = 500;
    static constexpr qint64 derivaMaximaMs = 180;
    static constexpr double ajusteDerivaMs = 3000.0;
    static constexpr double ajusteMinimo = 0.97;
    static constexpr double ajusteMaximo = 1.03;

    explicit JanelaVideo(QWidget* pai = nullptr);
    // Tocadores dados de fora (falsos nos testes, medidos no benchmark).
    JanelaVideo(std::unique_ptr<ReprodutorVideo> musica, std::unique_ptr<ReprodutorVideo> standby,
                QWidget* pai = nullptr);
    ~JanelaVideo() override;

    // Falso, sem mudar nada, quando o caminho não é um arquivo existente.
    bool definirVideoMusica(const QString& caminho);
    // Imagem ou vídeo; vazio tira o standby. Falso, sem mudar nada, para arquivo
    // inexistente ou imagem que não se lê.
    bool definirStandby(const QString& arquivo);
    void definirMuteStandby(bool mutado);
    // `ms`: o tempo atual do transporte, para retomar o vídeo da música.
    void definirMuteVideoTrack(bool mutado, qint64 ms);
    void definirTrackMutada(bool mutada, qint64 ms);
    void definirSoloMetronomo(bool ativo, qint64 ms);
    // Só um número finito de 0,25 a 4; vale no próximo salto ou passo de sincronia.
    void definirVelocidade(double fator);
    // O Play começou ou o tempo audível saltou para `ms`.
    void posicionarVideo(qint64 ms);
    // O tempo audível a cada passo do transporte durante o Play.
    void sincronizarVideo(qint64 ms);
    void pararVideo();

    TelaVideo* tela() const { return superficie; }
    bool standbyExibido() const { return standbyVisivel; }

protected:
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    void atualizarExibicaoVideo();
    void encerrarVideoMusica();
    void apagar();
    bool standbyEhVideo() const;
    void mostrarErro(const QString& mensagem);
    void quadroStandby(const QVideoFrame& quadro);
    void quadroMusica(const QVideoFrame& quadro);
    void standbyCarregado();
    void musicaCarregada();

    std::unique_ptr<ReprodutorVideo> musica;
    std::unique_ptr<ReprodutorVideo> standby;
    TelaVideo* superficie = nullptr;

    QString caminhoStandby;
    QImage imagemStandby;
    QString caminhoVideoMusica;

    bool standbyVisivel = false;
    bool soloMetronomo = false;
    bool standbyMutado = false;
    bool trackMutada = false;
    bool tocando = false;
    bool sincroniaIniciada = false;
    bool videoMusicaEncerrado = false;
    bool videoMusicaMutado = false;

    qint64 alvoMs = 0;
    qint64 ultimoTransporteMs = 0;
    qint64 ultimaMarcaSincroniaMs = -1000;
    double fator = 1.0;
};
