#pragma once
// Glifos de linha dos tipos de track e de arquivo, desenhados numa grade de
// 20 × 20 escalada ao retângulo de destino. Thread da interface.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// Índice dos cinco ícones do explorer, nesta ordem.
enum TipoIconeArquivo : int {
    IconePasta = 0,
    IconeAudio = 1,
    IconeVideo = 2,
    IconePartitura = 3,
    IconeOutro = 4,
};

// Desenha o glifo de um tipo em `rect` na cor `cor`; com várias marcas vale a
// primeira de vídeo, CUE, partitura, MIDI; sem nenhuma, o glifo de áudio.
// Salva e restaura o estado do pintor.
void desenharIconeTipo(QPainter* painter, const QRectF& rect, bool midi, const QColor& cor, bool partitura,
                       bool cue, bool video);

// Ícone do explorer de um TipoIconeArquivo, com um pixmap por modo, estado e
// tamanho (16, 20, 24, 32, 48 px).
QIcon criarIconeTipo(int tipo);

// Os cinco ícones na ordem de TipoIconeArquivo, para montar uma vez por modelo.
QList<QIcon> criarIconesArquivo();

// Ícone de uma entrada entre os cinco: pasta, ou pelo sufixo do nome em
// qualquer caixa (wav/mp3 áudio, pdf partitura, vídeo, senão outro).
QIcon iconeArquivo(const QList<QIcon>& icones, const QString& nome, bool pasta);
