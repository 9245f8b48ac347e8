#pragma once
// Fixture dos testes de arquivos do projeto: uma janela montada como a principal
// (barra de transporte, explorer, painel de tracks e set list de verdade), WAVs
// pequenos gerados numa pasta temporária e as configurações e saídas MIDI do
// ambiente dos testes do mixer.

#include "RaizTemporaria.h"

#include "audio/WavTeste.h"
#include "panels/explorer/Explorer.h"
#include "panels/mixer/AmbienteMixer.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/setlist/TabelaMusicas.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/tracks/TabelaTracks.h"
#include "panels/transport/BarraTransporte.h"

#include <QCoreApplication>
#include <QTest>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// WAV estéreo de 16 quadros de silêncio; cria as pastas do caminho.
inline bool criarWav(const QString& caminho)
{
    return QDir().mkpath(QFileInfo(caminho).path())
        && wav_teste::escreverWavEstereo16(caminho, 48000, 16, [](qint64, int) { return 0.0; });
}

inline QTableWidgetItem* cabecalho(const QString& nome, const QString& tipo = QStringLiteral("audio"),
                                   const QColor& cor = {})
{
    auto* item = new QTableWidgetItem(nome);
    item->setData(PapeisCabecalhoTrack::Tipo, tipo);
    if (cor.isValid())
        item->setBackground(cor);
    return item;
}

class JanelaArquivos {
public:
    JanelaArquivos()
    {
        janela.resize(1400, 700);
        auto* coluna = new QVBoxLayout(&janela);
        barra = new BarraTransporte(&janela);
        coluna->addWidget(barra);
        auto* linha = new QHBoxLayout;
        coluna->addLayout(linha, 1);
        explorer = new Explorer(&janela);
        explorer->definirPastasBase({}, {});
        linha->addWidget(explorer);
        tracks = new PainelTracks(&janela);
        linha->addWidget(tracks, 1);
        musicas = new PainelMusicas(&janela);
        linha->addWidget(musicas);
        grid = tracks->tabela();
        setList = musicas->tabela();
        botaoAusentes = barra->findChild<QToolButton*>(QStringLiteral("btnArquivosAusentes"));
    }

    // Colunas no lugar das atuais e `linhas` músicas, com células vazias no grid.
    void montarGrid(const QList<QTableWidgetItem*>& cabecalhos, int linhas)
    {
        while (setList->rowCount() < linhas)
            musicas->criarLinhaMusica(setList->rowCount());
        grid->setRowCount(linhas);
        grid->setColumnCount(int(cabecalhos.size()));
        for (int c = 0; c < cabecalhos.size(); ++c) {
            grid->setHorizontalHeaderItem(c, cabecalhos.at(c));
            for (int r = 0; r < linhas; ++r) {
                auto* item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                grid->setItem(r, c, item);
            }
        }
        QCoreApplication::processEvents();
    }

    void definirClipe(int linha, int coluna, const QString& caminho)
    {
        QTableWidgetItem* item = grid->item(linha, coluna);
        item->setText(QFileInfo(caminho).fileName());
        item->setData(PapeisClipe::Caminho, caminho);
    }

    QWidget janela;
    BarraTransporte* barra = nullptr;
    Explorer* explorer = nullptr;
    PainelTracks* tracks = nullptr;
    PainelMusicas* musicas = nullptr;
    QTableWidget* grid = nullptr;
    QTableWidget* setList = nullptr;
    QToolButton* botaoAusentes = nullptr;
};

// Base dos testes com a janela: o ambiente do mixer no processo e, a cada caso (e a
// cada linha de dados), uma pasta temporária e uma janela novas.
class TesteJanelaArquivos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void cleanupTestCase() { ambiente.encerrar(); }
    void init()
    {
        raiz = std::make_unique<RaizTemporaria>();
        QVERIFY(raiz->valida());
        janela = std::make_unique<JanelaArquivos>();
    }
    void cleanup()
    {
        janela.reset();
        raiz.reset();
    }

protected:
    AmbienteMixer ambiente;
    std::unique_ptr<RaizTemporaria> raiz;
    std::unique_ptr<JanelaArquivos> janela;
};
