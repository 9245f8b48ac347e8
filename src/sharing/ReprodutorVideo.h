#pragma once
// O tocador de mídia visto pela janela de vídeo: só quadros, nunca som. No programa
// é o QMediaPlayer com seu QVideoSink (ReprodutorVideoQt); os testes põem no lugar
// um falso que grava as chamadas. Thread da interface.

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>

class QVideoFrame;

class ReprodutorVideo
{
public:
    // O que o tocador conta à janela; chamados na thread da interface.
    struct Eventos
    {
        std::function<void(const QVideoFrame& quadro)> quadro;
        std::function<void()> midiaCarregada;
        std::function<void()> fimDaMidia;
        std::function<void(const QString& mensagem)> erro;
    };

    virtual ~ReprodutorVideo() = default;

    // Dados uma vez, antes de qualquer fonte.
    virtual void definirEventos(Eventos eventos) = 0;
    virtual void repetirSempre() = 0;
    // URL vazia tira a fonte.
    virtual void definirFonte(const QUrl& fonte) = 0;
    virtual void tocar() = 0;
    virtual void pausar() = 0;
    virtual void parar() = 0;
    virtual void definirPosicao(qint64 ms) = 0;
    virtual void definirTaxa(double taxa) = 0;
    virtual qint64 posicao() const = 0;
    // 0 enquanto a duração da mídia não é conhecida.
    virtual qint64 duracao() const = 0;
    // Se a taxa muda durante o Play sem interromper o vídeo; sem isso a sincronia
    // não faz o ajuste fino da taxa e corrige só por salto.
    virtual bool ajustaTaxaSemInterromper() const = 0;
};
