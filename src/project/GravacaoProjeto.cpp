/*
 * Turns the window's tables, mixer, MIDI mappings and outputs into JSON, either as an encrypted
 * file or as an in-memory snapshot. Both share partesDoProjeto and differ in the mixer: the file
 * follows the column order on screen, while the snapshot keeps the mixer's own order. Saving
 * validates and encrypts everything in memory before it opens the destination.
 */
#include "project/GravacaoProjeto.h"

#include "midi/controle/ControleMidi.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/setlist/PainelMusicas.h"
#include "project/DocumentoProjeto.h"
#include "project/EscritaTabela.h"
#include "project/PartesJanelaProjeto.h"
#include "project/ProjetoCifrado.h"
#include "project/ValidacaoTabela.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTableWidget>

namespace {

// As partes comuns ao arquivo e ao retrato; o mixer é de quem chama, pois a
// ordem dele difere entre os dois.
QJsonObject partesDoProjeto(QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks)
{
    using namespace DocumentoProjeto;
    QJsonObject partes;
    partes.insert(Chave::musicas, tabelaParaJson(tabelaMusicas));
    partes.insert(Chave::tracks, tabelaParaJson(tabelaTracks));
    // A window without a MIDI controller or set list panel simply leaves that key out; it is not
    // an error.
    if (const ControleMidi* controle = controleMidiDaJanela(tabelaMusicas))
        partes.insert(Chave::midi, controle->mapeamentosJson());
    if (const PainelMusicas* painel = painelMusicasDaTabela(tabelaMusicas))
        partes.insert(Chave::saidas, painel->gravarSaidas());
    return partes;
}

// Entrada i = canal da coluna mostrada na posição i, como o grid é gravado; {}
// onde o mixer não tem canal para a coluna.
QJsonArray mixerNaOrdemDaTela(const PainelMixers* mixer, const QTableWidget* tabelaTracks)
{
    // This array is indexed by logical column, so it has to be rearranged to match the screen.
    const QJsonArray canais = mixer->gravarConfiguracao();
    const QHeaderView* cabecalho = tabelaTracks->horizontalHeader();
    QJsonArray ordenado;
    for (int visual = 0; visual < tabelaTracks->columnCount(); ++visual) {
        const int coluna = cabecalho->logicalIndex(visual);
        // With columns shown as 2, 0, 1 and channels [A, B], the result is [{}, A, B]. The
        // placeholder keeps later entries aligned with their columns.
        ordenado.append(coluna >= 0 && coluna < canais.size() ? canais.at(coluna) : QJsonValue(QJsonObject()));
    }
    return ordenado;
}

} // namespace

bool gravarArquivoProjeto(const QString& caminho, QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks,
                          PainelMixers* mixer)
{
    using namespace DocumentoProjeto;
    if (caminho.isEmpty() || !tabelaMusicas || !tabelaTracks)
        return false;
    QJsonObject documento = partesDoProjeto(tabelaMusicas, tabelaTracks);
    documento.insert(Chave::formato, formato);
    documento.insert(Chave::versao, versao);
    if (mixer)
        documento.insert(Chave::mixer, mixerNaOrdemDaTela(mixer, tabelaTracks));
    // Um arquivo que a leitura recusaria seria um projeto perdido: não é gravado.
    if (!validarEstruturaTabela(documento.value(Chave::musicas).toObject(), true)
        || !validarEstruturaTabela(documento.value(Chave::tracks).toObject(), false))
        return false;

    QByteArray arquivo;
    // Runs before the destination is opened, so a failure here never touches the disk.
    if (!cifrarProjeto(QJsonDocument(documento).toJson(QJsonDocument::Compact), arquivo))
        return false;
    QSaveFile destino(caminho);
    if (!destino.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as failure. Cancelling discards the temporary file, and the existing
    // project stays as it was.
    if (destino.write(arquivo) != arquivo.size()) {
        destino.cancelWriting();
        return false;
    }
    // The new content replaces the old file only here, so this result is the real outcome of the
    // save.
    return destino.commit();
}

QJsonObject montarEstadoProjeto(QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks, PainelMixers* mixer)
{
    if (!tabelaMusicas || !tabelaTracks)
        return {};
    QJsonObject estado = partesDoProjeto(tabelaMusicas, tabelaTracks);
    // Without a mixer the key is absent rather than an empty array, the same rule the saved file
    // follows.
    if (mixer)
        estado.insert(DocumentoProjeto::Chave::mixer, mixer->gravarConfiguracao());
    return estado;
}
