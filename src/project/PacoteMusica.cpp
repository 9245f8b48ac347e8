/*
 * Reads a music package in stages, each returning false with a message at the first problem.
 * lerPacoteMusica takes the header and the JSON description from the device, notes how many bytes
 * follow, and rebuilds the two temporary tables from the description. conferirPacoteMusica must
 * run after that, since it works on those tables, the description and the byte count left in
 * PacoteMusicaLido. The media bytes themselves are not read here: their sizes are only checked
 * against the space they should fill.
 */
#include "project/PacoteMusica.h"

#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"
#include "project/EscritaTabela.h"
#include "project/RestauracaoTabela.h"
#include "project/SanitizacaoNome.h"
#include "project/TabelaProjeto.h"
#include "project/ValidacaoTabela.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

using namespace PacoteMusica;

void falhar(QString* erro, const QString& mensagem)
{
    // Callers that do not want the message may pass null.
    if (erro)
        *erro = mensagem;
}

// Só algarismos: sem sinal, brancos nem expoente, que a conversão aceitaria.
bool soAlgarismos(const QString& texto)
{
    // Without this, the loop would accept an empty text.
    if (texto.isEmpty())
        return false;
    for (QChar c : texto)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool nomeAceito(const QString& nome)
{
    // A name that sanitizing would change is refused, not repaired, so the listed name is the one
    // used. Refusing separators and a leading dot also excludes paths and "..".
    return !nome.isEmpty() && sanitizarNomeArquivo(nome) == nome && !nome.contains(QLatin1Char('/'))
           && !nome.contains(QLatin1Char('\\')) && !nome.startsWith(QLatin1Char('.'));
}

// A exportação lista no máximo um arquivo por coluna e o standby da única coluna
// de vídeo; uma lista maior não veio dela e só encheria a pasta de arquivos.
qsizetype entradasMaximas(const QJsonObject& descricao)
{
    // With 3 columns the limit is 4 entries. A missing or non-integer column count reads as 0,
    // which leaves a limit of 1.
    return qsizetype(descricao.value(Chave::tracks).toObject().value(TabelaProjeto::Chave::colunas).toInt(0)) + 1;
}

bool colunaComArquivos(const QTableWidgetItem* cabecalho)
{
    // Cue and MIDI columns are left out both when clip texts become paths and when references are
    // checked against the list.
    return !ehTrackCue(cabecalho) && !ehTrackMidi(cabecalho);
}

} // namespace

bool lerDescricaoPacote(QIODevice& pacote, QJsonObject& descricao, QString* erro)
{
    // A file shorter than the magic yields fewer bytes and fails the same comparison.
    if (pacote.read(magia.size()) != QByteArray::fromRawData(magia.data(), magia.size())) {
        falhar(erro, QStringLiteral("Este arquivo não é uma música Corvandale válida."));
        return false;
    }
    // QDataStream is big-endian by default, as the format requires, and reads from the same
    // device, so the position advances past the 4 length bytes.
    QDataStream fluxo(&pacote);
    quint32 tamanho = 0;
    fluxo >> tamanho;
    const QString incompleto = QStringLiteral("Arquivo de música inválido ou incompleto.");
    // The declared length is checked before anything is read or allocated for it: 500 declared
    // with 300 bytes left is refused here.
    if (fluxo.status() != QDataStream::Ok || tamanho > descricaoMaxima
        || qint64(tamanho) > pacote.size() - pacote.pos()) {
        falhar(erro, incompleto);
        return false;
    }
    const QByteArray texto = pacote.read(tamanho);
    // A device can still return less than its size promised.
    if (texto.size() != qsizetype(tamanho)) {
        falhar(erro, incompleto);
        return false;
    }
    QJsonParseError analise{};
    const QJsonDocument documento = QJsonDocument::fromJson(texto, &analise);
    // The output is overwritten even when the checks below fail, so it is meaningful only after
    // true.
    descricao = documento.object();
    if (analise.error != QJsonParseError::NoError || !documento.isObject() || !descricaoPacoteValida(descricao)) {
        falhar(erro, QStringLiteral("Os dados da música são inválidos ou usam uma versão incompatível."));
        return false;
    }
    return true;
}

bool descricaoPacoteValida(const QJsonObject& descricao)
{
    // The string type is tested explicitly because toString would turn any other type into an
    // empty text.
    const QJsonValue formatoLido = descricao.value(Chave::formato);
    const QJsonObject musicas = descricao.value(Chave::musicas).toObject();
    const QJsonObject tracks = descricao.value(Chave::tracks).toObject();
    // toInt(0): um valor não inteiro ou que não é número lê como 0.
    return formatoLido.isString() && formatoLido.toString() == formato
           && descricao.value(Chave::versao).toInt(0) == versao && descricao.value(Chave::completa).isBool()
           && descricao.value(Chave::arquivos).isArray()
           && musicas.value(TabelaProjeto::Chave::linhas).toInt(0) == 1
           && tracks.value(TabelaProjeto::Chave::linhas).toInt(0) == 1 && validarEstruturaTabela(musicas, true)
           && validarEstruturaTabela(tracks, false);
}

// `restante` is a local copy used as a budget: with 100 bytes, sizes 60 and 40 bring it to 0 and
// pass, while 60 and 50 fail because 50 exceeds the remaining 40. On failure `lista` and `origens`
// may hold the entries accepted so far.
bool lerListaArquivosPacote(const QJsonObject& descricao, qint64 restante, QList<ArquivoPacote>& lista,
                            QSet<QString>& origens, QString* erro)
{
    lista.clear();
    origens.clear();
    const QString invalida = QStringLiteral("A lista de arquivos da música é inválida.");
    const bool completa = descricao.value(Chave::completa).toBool(false);
    const QJsonArray arquivos = descricao.value(Chave::arquivos).toArray();
    if (arquivos.size() > entradasMaximas(descricao)) {
        falhar(erro, invalida);
        return false;
    }
    QSet<QString> nomes;
    for (const QJsonValue& valor : arquivos) {
        const QJsonObject entrada = valor.toObject();
        ArquivoPacote arquivo;
        arquivo.origem = entrada.value(Chave::origem).toString();
        arquivo.nome = entrada.value(Chave::nome).toString();
        const QString tamanho = entrada.value(Chave::tamanho).toString();
        bool numero = soAlgarismos(tamanho);
        // Digits alone can still overflow 64 bits; toLongLong then clears `numero` and the entry
        // is refused.
        if (numero)
            arquivo.tamanho = tamanho.toLongLong(&numero);
        // Names are compared without case because "Baixo.wav" and "baixo.wav" would be one file on
        // a case-insensitive file system; origins are compared exactly.
        const QString dobrado = arquivo.nome.toCaseFolded();
        // Any entry in a data-only package is refused, so such a package must have an empty list
        // and no bytes after the description. Sizes are never negative here, so comparing each
        // with what is left avoids a sum that could overflow.
        if (!completa || !numero || arquivo.tamanho > restante || !nomeAceito(arquivo.nome) || nomes.contains(dobrado)
            || arquivo.origem.isEmpty() || origens.contains(arquivo.origem)) {
            falhar(erro, invalida);
            return false;
        }
        nomes.insert(dobrado);
        origens.insert(arquivo.origem);
        restante -= arquivo.tamanho;
        lista.append(arquivo);
    }
    // Leftover bytes belong to no listed file.
    if (restante != 0) {
        falhar(erro, QStringLiteral("O pacote está incompleto ou contém dados inesperados."));
        return false;
    }
    return true;
}

bool restaurarDescricaoPacote(const QJsonObject& descricao, PacoteMusicaLido& pacote, QString* erro)
{
    // Repeated here because a description built in memory arrives without passing through
    // lerDescricaoPacote.
    if (!descricaoPacoteValida(descricao)) {
        falhar(erro, QStringLiteral("Os dados da música são inválidos ou usam uma versão incompatível."));
        return false;
    }
    // `restante` is not set here: whoever starts from memory must fill it before calling
    // conferirPacoteMusica. If restoring fails, the package stays partly filled.
    pacote.descricao = descricao;
    pacote.completa = descricao.value(Chave::completa).toBool(false);
    pacote.musicas = std::make_unique<QTableWidget>();
    pacote.musicas->setObjectName(TabelaProjeto::nomeMusicas);
    pacote.tracks = std::make_unique<QTableWidget>();
    pacote.tracks->setObjectName(TabelaProjeto::nomeTracks);
    if (!restaurarTabelas(pacote.musicas.get(), descricao.value(Chave::musicas).toObject())
        || !restaurarTabelas(pacote.tracks.get(), descricao.value(Chave::tracks).toObject())) {
        falhar(erro, QStringLiteral("Não foi possível ler os dados da música."));
        return false;
    }
    return true;
}

bool lerPacoteMusica(QIODevice& arquivo, PacoteMusicaLido& pacote, QString* erro)
{
    QJsonObject descricao;
    if (!lerDescricaoPacote(arquivo, descricao, erro))
        return false;
    // Taken now because the device stands exactly on the first byte after the description.
    pacote.restante = arquivo.size() - arquivo.pos();
    return restaurarDescricaoPacote(descricao, pacote, erro);
}

bool conferirPacoteMusica(PacoteMusicaLido& pacote, const QString& pastaPacote, QString* erro)
{
    QTableWidget* tracks = pacote.tracks.get();
    const int colunas = tracks->columnCount();

    // Um clipe só com texto (caminho relativo no projeto de origem) vira o arquivo
    // de mesmo nome ao lado do pacote.
    const QDir pasta(pastaPacote);
    for (int c = 0; c < colunas; ++c) {
        QTableWidgetItem* clipe = tracks->item(0, c);
        if (!colunaComArquivos(tracks->horizontalHeaderItem(c)) || !clipe)
            continue;
        // With the package in "/shows", the text "baixo.wav" becomes "/shows/baixo.wav"; an
        // absolute text keeps its folder. A path already stored is not touched. This precedes the
        // reference check below, which reads the stored path.
        if (PapeisClipe::lerCaminho(clipe).isEmpty() && !clipe->text().isEmpty())
            clipe->setData(PapeisClipe::Caminho, QDir::cleanPath(pasta.absoluteFilePath(clipe->text())));
    }

    if (!lerListaArquivosPacote(pacote.descricao, pacote.restante, pacote.arquivos, pacote.origens, erro))
        return false;

    int partituras = 0;
    int videos = 0;
    for (int c = 0; c < colunas; ++c) {
        const QString tipo = tipoTrackCabecalho(tracks->horizontalHeaderItem(c));
        // Each comparison adds 0 or 1. Import matches these two types by type alone, so names
        // could not tell two such columns apart.
        partituras += tipo == textoTipoTrack(TipoTrack::Partitura);
        videos += tipo == textoTipoTrack(TipoTrack::Video);
    }
    if (partituras > 1 || videos > 1) {
        falhar(erro, QStringLiteral("A música contém tracks especiais duplicadas."));
        return false;
    }

    // Antes de qualquer pasta ou cópia: um pacote completo traz tudo o que cita.
    if (!pacote.completa)
        return true;
    for (int c = 0; c < colunas; ++c) {
        const QTableWidgetItem* cabecalho = tracks->horizontalHeaderItem(c);
        if (!colunaComArquivos(cabecalho))
            continue;
        const QString clipe = PapeisClipe::lerCaminho(tracks->item(0, c));
        // An empty clip needs no file. Otherwise the path must equal an origin character for
        // character, so a difference in case alone is refused.
        if (!clipe.isEmpty() && !pacote.origens.contains(clipe)) {
            falhar(erro, QStringLiteral("O pacote não contém todos os arquivos referenciados."));
            return false;
        }
        // Standby is stored in the column header, not in the cell, so it is checked even when the
        // column has no clip.
        const QString standby = PapeisCabecalhoTrack::lerArquivoStandby(cabecalho);
        if (!standby.isEmpty() && !pacote.origens.contains(standby)) {
            falhar(erro, QStringLiteral("O pacote não contém o arquivo de standby referenciado."));
            return false;
        }
    }
    return true;
}
