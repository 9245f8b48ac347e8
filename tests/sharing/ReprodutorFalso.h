#pragma once
// Tocador falso para a janela de vídeo: guarda o estado e cada posição e taxa
// pedidas, e deixa o teste escolher a posição, a duração e os eventos.
#include "sharing/ReprodutorVideo.h"

#include <QImage>
#include <QList>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

class ReprodutorFalso : public ReprodutorVideo
{
public:
    enum class Estado { Parado, Tocando, Pausado };

    Estado estado = Estado::Parado;
    QUrl fonte;
    bool repete = false;
    qint64 posicaoAtual = 0;
    qint64 duracaoMidia = 0;
    QList<qint64> posicoes;
    QList<double> taxas;
    bool ajusteFino = true;
    Eventos eventos;

    void definirEventos(Eventos novos) override { eventos = std::move(novos); }
    void repetirSempre() override { repete = true; }
    void definirFonte(const QUrl& nova) override { fonte = nova; }
    void tocar() override { estado = Estado::Tocando; }
    void pausar() override { estado = Estado::Pausado; }
    void parar() override { estado = Estado::Parado; }
    void definirPosicao(qint64 ms) override
    {
        posicoes.append(ms);
        posicaoAtual = ms;
    }
    void definirTaxa(double taxa) override { taxas.append(taxa); }
    qint64 posicao() const override { return posicaoAtual; }
    qint64 duracao() const override { return duracaoMidia; }
    bool ajustaTaxaSemInterromper() const override { return ajusteFino; }

    double taxa() const { return taxas.isEmpty() ? 1.0 : taxas.last(); }

    void emitirQuadro(const QImage& imagem) { eventos.quadro(quadroDe(imagem)); }

    // Quadro BGRA com os bytes da imagem, como chegaria de um QVideoSink.
    static QVideoFrame quadroDe(const QImage& imagem)
    {
        const QImage origem = imagem.convertToFormat(QImage::Format_ARGB32);
        QVideoFrame quadro(QVideoFrameFormat(origem.size(), QVideoFrameFormat::Format_BGRA8888));
        if (!quadro.map(QVideoFrame::WriteOnly))
            return {};
        for (int y = 0; y < origem.height(); ++y)
            std::memcpy(quadro.bits(0) + y * quadro.bytesPerLine(0), origem.constScanLine(y),
                        static_cast<size_t>(origem.width()) * 4);
        quadro.unmap();
        return quadro;
    }
};
