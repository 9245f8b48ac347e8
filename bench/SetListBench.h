#pragma once
// O set list dos benchmarks da janela: colunas de stems que transpõem com
// formantes e músicas de 4/4 a 108 BPM sobre o original 120 (razão 0,9) com +2
// semitons, como um ensaio em andamento mais lento.
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

// Configurações e cache só do benchmark, na pasta temporária dele; antes do QApplication.
inline void isolarConfiguracoesBench(const QTemporaryDir& pasta)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pasta.filePath(QStringLiteral("config"))));
    qputenv("LOCALAPPDATA", QFile::encodeName(pasta.filePath(QStringLiteral("localappdata"))));
}

inline void definirColunasStemsBench(QTableWidget* tracks, int colunas)
{
    tracks->setColumnCount(colunas);
    for (int coluna = 0; coluna < colunas; ++coluna) {
        auto* cabecalho = new QTableWidgetItem(QStringLiteral("Stem %1").arg(coluna + 1));
        cabecalho->setData(PapeisCabecalhoTrack::Tipo, QStringLiteral("audio"));
        cabecalho->setData(PapeisCabecalhoTrack::Transpor, true);
        cabecalho->setData(PapeisCabecalhoTrack::PreservarFormantes, true);
        tracks->setHorizontalHeaderItem(coluna, cabecalho);
    }
}

inline void definirMusicaBench(QTableWidget* musicas, int linha, const QString& nome, bool metronomo)
{
    auto* item = new QTableWidgetItem(nome);
    item->setData(PapeisLinhaMusica::MetronomoLigado, metronomo);
    item->setData(PapeisLinhaMusica::SemitonsTranspose, 2);
    item->setData(PapeisLinhaMusica::BpmOriginal, 120.0);
    musicas->setItem(linha, 0, item);
    musicas->setItem(linha, 1, new QTableWidgetItem(QStringLiteral("4/4")));
    musicas->setItem(linha, 2, new QTableWidgetItem(QStringLiteral("108")));
}

// Volume baixo: a soma dos stems não satura.
inline void definirClipeStemBench(QTableWidget* tracks, int linha, int coluna, const QString& caminho)
{
    auto* clipe = new QTableWidgetItem(QStringLiteral("stem"));
    clipe->setData(PapeisClipe::Caminho, caminho);
    clipe->setData(PapeisClipe::VolumeClipe, -300);
    tracks->setItem(linha, coluna, clipe);
}
