#pragma once
// ReprodutorVideo sobre o Qt Multimedia: um QMediaPlayer sem saída de áudio, com
// seu próprio QVideoSink. Thread da interface.
//
// No back end GStreamer do Qt 6.4 cada troca de taxa é um salto com esvaziamento do
// pipeline: o decodificador recomeça do quadro-chave anterior e o vídeo atrasa. Medido
// em bench_sync_video, o ajuste fino a cada 500 ms custa mais atraso do que corrige
// (320 x 240: deriva média de 100 a 125 ms; 1280 x 720: 9 a 33 saltos em 20 s e até
// 670 ms), enquanto a taxa fixa fica estável no atraso da partida (12 a 39 ms). Por
// isso o ajuste fica desligado aqui.

#include "sharing/ReprodutorVideo.h"

#include <QMediaPlayer>
#include <QVideoSink>

class ReprodutorVideoQt : public ReprodutorVideo
{
public:
    ReprodutorVideoQt();
    ~ReprodutorVideoQt() override;

    void definirEventos(Eventos eventos) override;
    void repetirSempre() override;
    void definirFonte(const QUrl& fonte) override;
    void tocar() override;
    void pausar() override;
    void parar() override;
    void definirPosicao(qint64 ms) override;
    void definirTaxa(double taxa) override;
    qint64 posicao() const override;
    qint64 duracao() const override;
    bool ajustaTaxaSemInterromper() const override { return false; }

    // Para testes e medições que olham o estado do tocador de verdade.
    const QMediaPlayer& jogador() const { return tocador; }

private:
    // O sink vem antes: o tocador, destruído primeiro, nunca fica com sink solto.
    QVideoSink sink;
    QMediaPlayer tocador;
    Eventos eventos;
};
