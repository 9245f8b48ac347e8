/*
 * Turns a project file into window contents in a fixed sequence: read the bytes, decode them,
 * parse and check the document, fill the set list, fill the grid, then restore mixer, outputs and
 * MIDI mappings. Each reading stage consumes what the previous one produced and leaves at its
 * first failure. The old set list is held as JSON while the grid is being filled, and that copy is
 * what makes going back possible.
 */
#include "project/CarregamentoProjeto.h"

#include "midi/controle/ControleMidi.h"
#include "panels/setlist/PainelMusicas.h"
#include "platform/ArquivoRegular.h"
#include "project/DocumentoProjeto.h"
#include "project/EscritaTabela.h"
#include "project/InicioTabelas.h"
#include "project/PartesJanelaProjeto.h"
#include "project/ProjetoCifrado.h"
#include "project/RestauracaoMixer.h"
#include "project/RestauracaoTabela.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QTableWidget>

namespace {

// Calling an empty std::function throws, so this check is what lets a caller pass no progress
// callback.
void relatar(const ProgressoProjeto& progresso, int porcentagem, const QString& texto)
{
    if (progresso)
        progresso(porcentagem, texto);
}

// The constant false lets a failing step record its reason and leave in a single return statement.
bool falhar(QString* erro, const QString& motivo)
{
    if (erro)
        *erro = motivo;
    return false;
}

// Only the first two outcomes have fixed wording; open and read failures use the text that
// lerArquivoRegular filled in. Lido shares that path, but the caller never passes it.
QString motivoLeitura(LeituraArquivo resultado, const QString& textoSistema)
{
    switch (resultado) {
    case LeituraArquivo::NaoRegular:
        return QStringLiteral("O caminho não é um arquivo comum.");
    case LeituraArquivo::Grande:
        return QStringLiteral("O arquivo passa de 1 GiB, o tamanho máximo de um projeto.");
    case LeituraArquivo::FalhaAbertura:
    case LeituraArquivo::FalhaLeitura:
    case LeituraArquivo::Lido:
        break;
    }
    return textoSistema;
}

} // namespace

bool carregarProjeto(const QString& caminho, QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks,
                     PainelMixers* mixer, Explorer* explorer, const ProgressoProjeto& progresso, QString* erro,
                     bool* conteudoMisturado)
{
    using namespace DocumentoProjeto;
    if (erro)
        erro->clear();
    if (conteudoMisturado)
        *conteudoMisturado = false;
    relatar(progresso, 5, QStringLiteral("Lendo projeto..."));
    if (caminho.isEmpty() || !tabelaMusicas || !tabelaTracks)
        return false;

    QByteArray arquivo;
    QString textoSistema;
    const LeituraArquivo leitura = lerArquivoRegular(caminho, tamanhoMaximoArquivo, arquivo, textoSistema);
    if (leitura != LeituraArquivo::Lido)
        return falhar(erro, motivoLeitura(leitura, textoSistema));
    QByteArray json;
    if (!lerConteudoProjeto(arquivo, json))
        return falhar(erro, QStringLiteral("O projeto criptografado esta incompleto, foi alterado ou usa outra chave."));
    // Each buffer is released once the next form exists, so a large project does not keep raw
    // bytes, JSON text and parsed tree referenced together.
    arquivo = QByteArray();

    relatar(progresso, 15, QStringLiteral("Validando projeto..."));
    QJsonObject documento;
    QString motivo;
    if (!interpretarDocumentoProjeto(json, documento, motivo))
        return falhar(erro, motivo);
    json = QByteArray();

    // Daqui em diante a janela muda. Só as duas tabelas podem recusar o
    // preenchimento, e cada uma o recusa antes de se tocar; o set list, já trocado
    // quando o grid recusa, volta ao que era. Mixer, canais e mapeamentos só mudam
    // depois do último ponto que pode falhar.
    relatar(progresso, 30, QStringLiteral("Carregando set list..."));
    // Must be taken before the next call replaces the rows. It has the same form as a saved table,
    // so the same restaurarTabelas can put it back.
    const QJsonObject musicasAnteriores = tabelaParaJson(tabelaMusicas);
    if (!restaurarTabelas(tabelaMusicas, documento.value(Chave::musicas).toObject()))
        return false;
    relatar(progresso, 45, QStringLiteral("Carregando tracks..."));
    if (!restaurarTabelas(tabelaTracks, documento.value(Chave::tracks).toObject())) {
        // The operand order matters: the rollback has to run even when conteudoMisturado is null,
        // and testing the pointer first would skip it.
        if (!restaurarTabelas(tabelaMusicas, musicasAnteriores) && conteudoMisturado)
            *conteudoMisturado = true;
        return false;
    }

    relatar(progresso, 60, QStringLiteral("Verificando pastas de audio..."));
    // A resolução das pastas-base do projeto (o objeto "explorer", vazio quando
    // ausente) entra aqui quando houver explorer.
    Q_UNUSED(explorer);

    relatar(progresso, 75, QStringLiteral("Restaurando mixer..."));
    // Takes the grid as just filled, so it has to come after the tracks step.
    if (mixer)
        restaurarMixerDoProjeto(mixer, tabelaTracks, documento.value(Chave::mixer));

    relatar(progresso, 90, QStringLiteral("Restaurando controles..."));
    // The document check does not cover these two keys. When one is absent or of another type,
    // toObject and toArray yield an empty value and the load goes on.
    if (PainelMusicas* painel = painelMusicasDaTabela(tabelaMusicas))
        painel->lerSaidas(documento.value(Chave::saidas).toObject());
    if (ControleMidi* controle = controleMidiDaJanela(tabelaMusicas))
        controle->carregarMapeamentos(documento.value(Chave::midi).toArray());

    selecionarInicioTabelas(tabelaMusicas, tabelaTracks);

    relatar(progresso, 100, QStringLiteral("Projeto carregado."));
    return true;
}
