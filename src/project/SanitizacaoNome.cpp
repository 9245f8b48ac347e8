/*
 * Turns free text into names for files and folders by replacing characters one for one, cutting
 * the text and then repairing its ends. Package and folder names are built on the same sanitising
 * pass, while the export proposal only swaps the forbidden characters. No state is kept between
 * calls.
 */
#include "project/SanitizacaoNome.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr qsizetype tamanhoMaximo = 100;
constexpr qsizetype baseMaxima = 70;
constexpr qsizetype sufixoMaximo = 16;

bool ehProibido(QChar c)
{
    switch (c.unicode()) {
    case '<': case '>': case ':': case '/': case '\\': case '|': case '?': case '*': case '"':
        return true;
    default:
        return false;
    }
}

} // namespace

QString cortarSemPartir(const QString& texto, qsizetype maximo)
{
    if (texto.size() <= maximo)
        return texto;
    qsizetype n = maximo;
    // The early return guarantees that index n exists here. With maximo 70 and a pair at indexes
    // 69 and 70, the result has 69 characters.
    if (n > 0 && texto.at(n - 1).isHighSurrogate() && texto.at(n).isLowSurrogate())
        --n;
    return texto.left(n);
}

QString sanitizarNomeArquivo(const QString& nome)
{
    QString texto = nome;
    for (QChar& c : texto)
        if (c.unicode() < 0x20 || ehProibido(c))
            c = QLatin1Char('_');
    // Trimming comes first so that leading blanks don't use up the limit; the cut can expose a new
    // blank or dot at the end, which the loop below removes.
    texto = cortarSemPartir(texto.trimmed(), tamanhoMaximo);
    // Qualquer branco, e não só o espaço: o que sobrasse seria cortado pelo
    // trimmed de uma segunda passada, e o nome não seria estável.
    while (!texto.isEmpty() && (texto.back() == QLatin1Char('.') || texto.back().isSpace()))
        texto.chop(1);
    if (texto.isEmpty())
        return QStringLiteral("Musica");
    static const QRegularExpression reservado(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(?:\\.|$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Tested after the ends are cleaned: " con. " has become "con" by now and turns into "_con".
    if (reservado.match(texto).hasMatch())
        texto.prepend(QLatin1Char('_'));
    return texto;
}

QString nomeArquivoNoPacote(int posicao, const QString& origem)
{
    const QFileInfo info(origem);
    // Position 3 with "x/Solo.final.wav" gives "3_Solo.final.wav": only "wav" counts as the
    // suffix.
    QString nome = QString::number(posicao) + QLatin1Char('_')
                   + sanitizarNomeArquivo(cortarSemPartir(info.completeBaseName(), baseMaxima));
    const QString sufixo = info.suffix();
    if (!sufixo.isEmpty())
        nome += QLatin1Char('.') + sanitizarNomeArquivo(cortarSemPartir(sufixo, sufixoMaximo));
    return nome;
}

QString nomePastaMusica(const QString& nomeMusica)
{
    QString nome = sanitizarNomeArquivo(nomeMusica);
    if (nome.startsWith(QLatin1Char('.')))
        nome.prepend(QLatin1Char('_'));
    return nome;
}

QString nomePropostoExportacao(const QString& nomeMusica)
{
    QString nome = nomeMusica;
    // Blanks and dots stay as typed: "A/B " gives "A_B .cvdlm".
    for (QChar& c : nome)
        if (ehProibido(c))
            c = QLatin1Char('_');
    return nome + QStringLiteral(".cvdlm");
}
