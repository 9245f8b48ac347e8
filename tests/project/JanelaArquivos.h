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

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

// WAV estéreo de 16 quadros de silêncio; cria as pastas do caminho.
inline bool criarWav(const QString& caminho)
{
    return QDir().mkpath(QFileInfo(caminho).path())
        && wav_teste::escreverWavEstereo16(caminho, 48000, 16, [](qint64, int) { return 0.0; });
}

// A caixa de verdade com o título dado, respondida de dentro do laço modal dela
// assim que aparece: `responder` anota o que viu e precisa fechá-la (um QCOMPARE
// ali sairia antes e deixaria a caixa aberta). Apagar a espera devolvida a desfaz.
inline QTimer* aoAbrirCaixa(QObject* contexto, const QString& titulo, std::function<void(QMessageBox*)> responder)
{
    auto* espera = new QTimer(contexto);
    QObject::connect(espera, &QTimer::timeout, contexto, [espera, titulo, responder = std::move(responder)] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa || !caixa->isVisible() || caixa->windowTitle() != titulo)
            return;
        espera->stop();
        espera->deleteLater();
        responder(caixa);
    });
    espera->start(10);
    return espera;
}

// Os textos dos botões da caixa, em ordem alfabética.
inline QStringList textosBotoes(const QMessageBox* caixa)
{
    QStringList textos;
    for (const QAbstractButton* botao : caixa->buttons())
        textos << botao->text();
    textos.sort();
    return textos;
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
