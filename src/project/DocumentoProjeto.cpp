/*
 * Parses the project text and lets it through only after a chain of checks, from cheap to
 * detailed: JSON syntax, root type, format and version, then the structure of each table. The
 * first check that fails sets the message and ends the function. The caller's object is filled
 * only after the last check, so a partly checked document never gets out.
 */
#include "project/DocumentoProjeto.h"

#include "project/ValidacaoTabela.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace {

// Linha e coluna contadas em bytes do UTF-8, a partir de 1.
QString mensagemErroJson(const QByteArray& json, const QJsonParseError& falha)
{
    const qsizetype posicao = std::clamp<qsizetype>(falha.offset, 0, json.size());
    const QByteArrayView antes(json.constData(), posicao);
    const qsizetype linha = 1 + antes.count('\n');
    const qsizetype ultimaQuebra = antes.lastIndexOf('\n');
    const qsizetype coluna = ultimaQuebra < 0 ? posicao + 1 : posicao - ultimaQuebra;
    return QStringLiteral("JSON invalido na linha %1, coluna %2: %3").arg(linha).arg(coluna).arg(falha.errorString());
}

} // namespace

bool interpretarDocumentoProjeto(const QByteArray& json, QJsonObject& documento, QString& erro)
{
    using namespace DocumentoProjeto;
    // Clearing both outputs first means a failure leaves an empty document, not one from an
    // earlier call.
    documento = QJsonObject();
    erro.clear();
    QJsonParseError falha{};
    const QJsonDocument lido = QJsonDocument::fromJson(json, &falha);
    if (falha.error != QJsonParseError::NoError) {
        erro = mensagemErroJson(json, falha);
        return false;
    }
    if (!lido.isObject()) {
        erro = QStringLiteral("O JSON deve conter um objeto de projeto Corvandale.");
        return false;
    }
    const QJsonObject objeto = lido.object();
    // Versão ausente ou não inteira vale 0.
    if (objeto.value(Chave::formato) != QJsonValue(formato) || objeto.value(Chave::versao).toInt(0) != versao
        || !objeto.value(Chave::musicas).isObject() || !objeto.value(Chave::tracks).isObject()) {
        erro = QStringLiteral("Formato, versao ou tabelas do projeto Corvandale invalidos.");
        return false;
    }
    // Both keys are known to hold objects by now, so toObject cannot hide a wrong type behind an
    // empty object. The flag selects the set list rules; false selects the grid's.
    if (!validarEstruturaTabela(objeto.value(Chave::musicas).toObject(), true)) {
        erro = QStringLiteral("Estrutura da tabela de musicas invalida. Confira linhas, colunas, dados e os valores "
                              "extras de cada musica.");
        return false;
    }
    if (!validarEstruturaTabela(objeto.value(Chave::tracks).toObject(), false)) {
        erro = QStringLiteral("Estrutura da tabela de tracks invalida. Confira cabecalhos, tipos, linhas, colunas e "
                              "os dados dos arquivos.");
        return false;
    }
    documento = objeto;
    return true;
}
