// Pacotes de música pela janela principal: a exportação de uma linha do set list e
// a importação de um pacote logo depois da música selecionada, com as perguntas,
// os avisos e o que a janela refaz depois. O trabalho com os arquivos e as tabelas
// é de project/ExportacaoMusica e project/ImportacaoMusica.
#include "app/MainWindow.h"

#include "app/DialogosPacotes.h"
#include "midi/controle/ControleMidi.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/tracks/PainelTracks.h"
#include "project/ArquivosProjeto.h"
#include "project/ExportacaoMusica.h"
#include "project/GuardaConfigurando.h"
#include "project/ImportacaoMusica.h"
#include "project/PacoteMusica.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace {

// Só os nove caracteres que um nome de arquivo não aceita: o nome proposto guarda o
// resto do texto da música como o usuário o escreveu.
QString nomePropostoPacote(const QTableWidgetItem* celula)
{
    QString nome = celula ? celula->text() : QStringLiteral("Musica");
    for (QChar& c : nome)
        if (QStringView(u"<>:/\\|?*\"").contains(c))
            c = QLatin1Char('_');
    return nome + QLatin1Char('.') + PacoteMusica::sufixo;
}

} // namespace

void MainWindow::definirDialogosPacotes(const DialogosPacotes& dialogos)
{
    dialogosPacotes = std::make_shared<DialogosPacotes>(dialogos);
}

const DialogosPacotes& MainWindow::dialogosDosPacotes()
{
    if (!dialogosPacotes)
        dialogosPacotes = std::make_shared<DialogosPacotes>(dialogosPacotesPadrao());
    return *dialogosPacotes;
}

void MainWindow::exportarMusica(int linha)
{
    if (emPlay)
        return;
    QTableWidget* musicas = tabelaMusicas();
    QTableWidget* tracks = tabelaTracks();
    if (!musicas || !tracks || linha < 0 || linha >= musicas->rowCount())
        return;
    // As caixas e a cópia rodam laços de eventos: um pedido que chegue neles não
    // começa outro comando de arquivo por cima deste.
    const auto vez = comandoArquivo.iniciar();
    if (!vez)
        return;
    const GuardaConfigurando configurando(controleMidi);
    const DialogosPacotes& dialogos = dialogosDosPacotes();

    const DialogosPacotes::TipoExportacao tipo = dialogos.tipoExportacao(this);
    if (tipo == DialogosPacotes::TipoExportacao::Cancelar)
        return;
    const QString proposta = QDir(pastaInicialDialogo()).filePath(nomePropostoPacote(musicas->item(linha, 0)));
    QString caminho = dialogos.caminhoExportacao(this, proposta);
    if (caminho.isEmpty())
        return;
    // O seletor já perguntou pelo nome que devolveu; pelo sufixo acrescentado, não.
    const QString sufixo = QLatin1Char('.') + PacoteMusica::sufixo;
    if (!caminho.endsWith(sufixo, Qt::CaseInsensitive)) {
        caminho += sufixo;
        if (QFileInfo::exists(caminho) && !dialogos.substituirExportada(this, caminho))
            return;
    }
    // A tabela pode ter mudado nas caixas (uma linha excluída por um atalho, por
    // exemplo); a exportação confere a linha de novo e diz o motivo.
    QString erro;
    if (exportarPacoteMusica(caminho, linha, tipo == DialogosPacotes::TipoExportacao::Completa, musicas, tracks,
                             findChild<PainelMixers*>(), this, &erro))
        statusBar()->showMessage(QStringLiteral("Música exportada: ") + caminho, 6000);
    else if (!erro.isEmpty())
        dialogos.avisar(this, QStringLiteral("Exportar música"), erro);
}

void MainWindow::importarMusica(const QString& caminhoDado)
{
    if (emPlay) {
        informar(this, QStringLiteral("Importar música"), QStringLiteral("Pare a reprodução antes de importar uma música."));
        return;
    }
    QTableWidget* musicas = tabelaMusicas();
    QTableWidget* tracks = tabelaTracks();
    if (!musicas || !tracks)
        return;
    const auto vez = comandoArquivo.iniciar();
    if (!vez)
        return;
    const GuardaConfigurando configurando(controleMidi);
    const DialogosPacotes& dialogos = dialogosDosPacotes();

    QString caminho = caminhoDado;
    if (caminho.isEmpty())
        caminho = dialogos.caminhoImportacao(this, pastaInicialDialogo());
    if (caminho.isEmpty())
        return;
    const QString pastaProjeto = caminhoProjeto.isEmpty() ? QString() : QFileInfo(caminhoProjeto).absolutePath();
    QString erro;
    const int linha = importarPacoteMusica(caminho, musicas, tracks, findChild<PainelMixers*>(), explorer, pastaProjeto,
                                           this, &erro, dialogos.perguntasImportacao);
    if (linha < 0) {
        if (!erro.isEmpty())
            dialogos.avisar(this, QStringLiteral("Importar música"), erro);
        return;
    }
    if (painelTracks)
        painelTracks->normalizarGrupos();
    if (arquivosProjeto)
        arquivosProjeto->agendarVerificacao(linha);
    if (timerCache)
        timerCache->start();
    atualizarTitulo();
    statusBar()->showMessage(
        QStringLiteral("Música importada após a seleção. Salve o projeto para manter a alteração."), 7000);
}
