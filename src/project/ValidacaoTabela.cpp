/*
 * Decides whether a JSON table, either the set list or the track grid, has the shape and ranges
 * needed before it is loaded. The full check goes through the optional per-column and per-row
 * lists, then the required fields and their limits, and last each row of data, stopping at the
 * first failure. Row checks pick the rules for a cell from the type of its column. The narrower
 * public checks read the sizes and types they need from the table again, so they don't depend on
 * the full check having run.
 */
#include "project/ValidacaoTabela.h"

#include "midi/ClipeMidi.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "project/TabelaProjeto.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <cmath>

namespace {

using namespace TabelaProjeto;

// toInt(-1): um número inteiro no intervalo de int, senão -1 (2.5 e "3" incluídos).
int lerInteiro(const QJsonValue& valor)
{
    return valor.toInt(-1);
}

bool numeroFinitoEntre(const QJsonValue& valor, double minimo, double maximo)
{
    if (!valor.isDouble())
        return false;
    const double numero = valor.toDouble();
    return std::isfinite(numero) && numero >= minimo && numero <= maximo;
}

bool opcionalBooleano(const QJsonObject& objeto, QLatin1StringView chave)
{
    // Only a missing key counts as optional: a key present with null is refused, since null is not
    // a boolean.
    return !objeto.contains(chave) || objeto.value(chave).isBool();
}

bool opcionalInteiro(const QJsonObject& objeto, QLatin1StringView chave, int minimo, int maximo)
{
    return !objeto.contains(chave) || inteiroJsonNoIntervalo(objeto.value(chave), minimo, maximo);
}

// Lista do tamanho dado em que cada entrada passa no teste.
template <typename Teste>
bool listaDe(const QJsonValue& valor, int tamanho, Teste teste)
{
    // toArray turns anything else into an empty list, which would pass when the expected size is
    // 0.
    if (!valor.isArray())
        return false;
    const QJsonArray lista = valor.toArray();
    if (lista.size() != tamanho)
        return false;
    for (const QJsonValue& entrada : lista)
        if (!teste(entrada))
            return false;
    return true;
}

bool standbyValido(const QJsonValue& entrada)
{
    if (!entrada.isObject())
        return false;
    const QJsonObject standby = entrada.toObject();
    const QJsonValue arquivo = standby.value(Chave::arquivo);
    if (!arquivo.isString())
        return false;
    const QString caminho = arquivo.toString();
    // An empty path passes. The "mute" flag is required, because a missing value is not a boolean,
    // while "muteTrack" may be left out.
    return caminho.size() <= arquivoStandbyMaximo && !caminho.contains(QChar(u'\0'))
           && standby.value(Chave::mute).isBool() && opcionalBooleano(standby, Chave::muteTrack);
}

bool tipoValido(const QJsonValue& entrada)
{
    static const QSet<QString> tipos{QStringLiteral("audio"), QStringLiteral("midi"), QStringLiteral("partitura"),
                                     QStringLiteral("cue"),   QStringLiteral("video"), QStringLiteral("grupo")};
    return entrada.isString() && tipos.contains(entrada.toString());
}

// Objeto de clipe de áudio ou partitura (e de qualquer coluna sem tipo conhecido).
bool clipeArquivoValido(const QJsonObject& clipe)
{
    // "arquivo" and "volumeDb" are the required fields: when missing they read as undefined and
    // fail their type test. The others are checked only when present.
    return opcionalBooleano(clipe, Chave::rolagemAutomatica)
           && opcionalInteiro(clipe, Chave::modoRolagemPartitura, PapeisClipe::modoManual,
                              PapeisClipe::modoRolagemMaximo)
           && clipe.value(Chave::arquivo).isString()
           && numeroFinitoEntre(clipe.value(Chave::volumeDb), volumeDbMinimo, volumeDbMaximo)
           && opcionalInteiro(clipe, Chave::atrasoMs, PapeisClipe::atrasoMinimo, PapeisClipe::atrasoMaximo)
           // Aceito de arquivos antigos; nada mais o lê nem o grava.
           && opcionalInteiro(clipe, Chave::pitch, PapeisLinhaMusica::semitonsMinimo,
                              PapeisLinhaMusica::semitonsMaximo);
}

bool celulaTrackValida(const QJsonValue& celula, const QString& tipo)
{
    // Plain text is accepted in a column of any type; the type matters only once the cell is an
    // object.
    if (celula.isString())
        return true;
    if (!celula.isObject())
        return false;
    const QJsonObject objeto = celula.toObject();
    if (tipo == QLatin1String("midi")) {
        const QJsonValue clipe = objeto.value(Chave::midi);
        return clipe.isObject() && validarClipeMidi(clipe.toObject());
    }
    if (tipo == QLatin1String("cue"))
        return objeto.value(Chave::cue).isString();
    // Video and group columns also end up here, as does a column whose type is missing, so their
    // object cells must satisfy the file clip rules.
    return clipeArquivoValido(objeto);
}

} // namespace

bool validarPreservarFormantes(const QJsonObject& tabela)
{
    if (!tabela.contains(Chave::preservarFormantes))
        return true;
    // If "colunas" is missing or not an integer the expected size is -1, which no list has, not
    // even an empty one.
    return listaDe(tabela.value(Chave::preservarFormantes), lerInteiro(tabela.value(Chave::colunas)),
                   [](const QJsonValue& v) { return v.isBool(); });
}

bool validarGruposTracks(const QJsonObject& tabela)
{
    const QJsonArray tipos = tabela.value(Chave::tipos).toArray();
    // A column beyond the end of "tipos" counts as not being a group, so a missing "tipos" means
    // there are no groups at all.
    const auto ehGrupo = [&tipos](qsizetype coluna) {
        return coluna < tipos.size() && tipos.at(coluna).toString() == QLatin1String("grupo");
    };
    // Without "grupos" the table passes only if no column is typed as a group, since such a column
    // would have no id for members to point to.
    if (!tabela.contains(Chave::grupos)) {
        for (qsizetype i = 0; i < tipos.size(); ++i)
            if (ehGrupo(i))
                return false;
        return true;
    }
    const QJsonValue valor = tabela.value(Chave::grupos);
    if (!valor.isArray())
        return false;
    const QJsonArray grupos = valor.toArray();
    // A missing "colunas" reads as 0 here, so only an empty list matches it.
    if (grupos.size() != tabela.value(Chave::colunas).toInt(0))
        return false;

    // Ids are gathered over all columns before any "pai" is looked up. With column 0 naming "g1"
    // and column 1 being group "g1", a single pass would refuse column 0 because "g1" had not been
    // seen yet.
    QSet<QString> ids;
    for (qsizetype i = 0; i < grupos.size(); ++i) {
        if (!grupos.at(i).isObject())
            return false;
        const QJsonObject grupo = grupos.at(i).toObject();
        const QJsonValue id = grupo.value(Chave::id);
        const QJsonValue pai = grupo.value(Chave::pai);
        if (!id.isString() || !pai.isString() || !grupo.value(Chave::recolhido).isBool())
            return false;
        if (ehGrupo(i)) {
            // Grupos não se aninham.
            if (id.toString().isEmpty() || ids.contains(id.toString()) || !pai.toString().isEmpty())
                return false;
            ids.insert(id.toString());
        } else if (!id.toString().isEmpty()) {
            return false;
        }
    }
    // An empty "pai" means the column belongs to no group. Because only group columns add to ids,
    // a column cannot name an ordinary column as its parent.
    for (const QJsonValue& entrada : grupos) {
        const QString pai = entrada.toObject().value(Chave::pai).toString();
        if (!pai.isEmpty() && !ids.contains(pai))
            return false;
    }
    return true;
}

bool validarLinhaTabela(const QJsonValue& linha, int colunas, bool musicas, const QJsonArray& tipos)
{
    if (!linha.isArray() || colunas < 0)
        return false;
    const QJsonArray celulas = linha.toArray();
    // Cells beyond the columns. A set list row with 4 columns may hold 4 to 9 cells, giving 0 to 5
    // extras; a track row must match the column count exactly.
    const qsizetype extras = celulas.size() - colunas;
    if (musicas ? (extras < 0 || extras > valoresMusica) : extras != 0)
        return false;

    for (int e = 0; e < colunas; ++e) {
        const QJsonValue celula = celulas.at(e);
        if (celula.isString())
            continue;
        // Set list cells must be text; only the grid admits objects.
        if (musicas)
            return false;
        if (!celulaTrackValida(celula, e < tipos.size() ? tipos.at(e).toString() : QString()))
            return false;
    }

    if (musicas) {
        for (qsizetype k = 0; k < extras; ++k) {
            const QJsonValue valor = celulas.at(colunas + k);
            bool valido;
            // k counts from the first value after the columns, so the same meaning sits at a
            // different index in each layout: the transposition, k = 2, is cell 6 with 4 columns
            // and cell 5 with 3. Values 0, 1 and 4 are booleans. The starting bar counts from 1,
            // so 0 is refused.
            switch (k) {
            case 2:
                valido = inteiroJsonNoIntervalo(valor, PapeisLinhaMusica::semitonsMinimo,
                                                PapeisLinhaMusica::semitonsMaximo);
                break;
            case 3:
                valido = inteiroJsonNoIntervalo(valor, 1, PapeisLinhaMusica::compassoInicialMaximo);
                break;
            default:
                valido = valor.isBool();
                break;
            }
            if (!valido)
                return false;
        }
    }
    return true;
}

bool validarEstruturaTabela(const QJsonObject& tabela, bool musicas)
{
    const bool tracks = !musicas;
    // Both sizes become -1 when missing, fractional or too large for an int. The list checks below
    // can use them before the range test, because no list has -1 entries.
    const int linhas = lerInteiro(tabela.value(Chave::linhas));
    const int colunas = lerInteiro(tabela.value(Chave::colunas));

    // Each optional list is checked only for the variant it belongs to; in the other variant the
    // key is ignored. Widths need one entry per column, while the tempos of a set list need one
    // per row.
    if (tracks && tabela.contains(Chave::larguras)
        && !listaDe(tabela.value(Chave::larguras), colunas,
                    [](const QJsonValue& v) { return inteiroJsonNoIntervalo(v, larguraMinima, larguraMaxima); }))
        return false;
    if (musicas && tabela.contains(Chave::bpmsOriginais)
        && !listaDe(tabela.value(Chave::bpmsOriginais), linhas,
                    [](const QJsonValue& v) { return numeroFinitoEntre(v, 0.0, bpmMaximo); }))
        return false;
    if (tracks && tabela.contains(Chave::standbyVideo)
        && !listaDe(tabela.value(Chave::standbyVideo), colunas, standbyValido))
        return false;
    if (tracks && !(validarPreservarFormantes(tabela) && validarGruposTracks(tabela)))
        return false;

    // This tests only the JSON type. A count of 2.5 gets through here, but it was read as -1 and
    // fails the range test that follows.
    if (!tabela.value(Chave::linhas).isDouble() || !tabela.value(Chave::colunas).isDouble()
        || (tracks && !tabela.value(Chave::cabecalhos).isArray()) || !tabela.value(Chave::dados).isArray())
        return false;
    if (linhas < 0 || linhas > linhasMaximo || colunas < 0 || colunas > colunasMaximo)
        return false;
    if (tracks && tabela.contains(Chave::tipos) && !listaDe(tabela.value(Chave::tipos), colunas, tipoValido))
        return false;

    const QJsonArray cabecalhos = tabela.value(Chave::cabecalhos).toArray();
    const QJsonArray dados = tabela.value(Chave::dados).toArray();
    // The set list is held to 3 or 4 columns and needs no "cabecalhos"; the grid needs one header
    // per column.
    if (musicas ? (colunas != colunasMusicasAntigo && colunas != colunasMusicas) : cabecalhos.size() != colunas)
        return false;
    // Together with the limit on "linhas", this bounds how many rows the loop below visits.
    if (dados.size() != linhas)
        return false;
    for (const QJsonValue& cabecalho : cabecalhos)
        if (!cabecalho.isString())
            return false;

    // For the grid this is either empty or exactly one known type per column, as checked above;
    // set list rows don't consult it.
    const QJsonArray tipos = tabela.value(Chave::tipos).toArray();
    for (const QJsonValue& linha : dados)
        if (!validarLinhaTabela(linha, colunas, musicas, tipos))
            return false;
    return true;
}
