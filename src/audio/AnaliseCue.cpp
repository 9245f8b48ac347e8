/*
 * Turns a cue text into a timeline of items measured in beats, in one pass from left to right.
 * Each item starts at the running total, so the items follow one another without gaps. Beats per
 * bar come from the time signature and give the bar symbols their length. The first syntax error
 * stops the reading with a message, and the items and total gathered up to there stay in the
 * result.
 */
#include "audio/AnaliseCue.h"

#include "audio/Compasso.h"

#include <QRegularExpression>

#include <limits>

namespace {

constexpr qint64 maximoCompassos = 1000000;

// O texto pode passar de 2^31 caracteres só em teoria; o campo é de 32 bits.
qint32 indice32(qsizetype i)
{
    // An index too large is held at the maximum instead of wrapping to a negative number.
    return i > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max()
                                                  : static_cast<qint32>(i);
}

const QRegularExpression& padraoNomeGuia()
{
    // Estático local: compilado uma vez, de forma segura entre threads; optimize()
    // compila já aqui, para que as leituras concorrentes só consultem.
    static const QRegularExpression padrao = [] {
        // One letter or number, then up to 79 letters, numbers, spaces, underscores or hyphens: 1
        // to 80 characters in all. The Unicode classes let accented letters through.
        QRegularExpression r(QStringLiteral("^[\\p{L}\\p{N}][\\p{L}\\p{N} _-]{0,79}$"));
        r.optimize();
        return r;
    }();
    return padrao;
}

bool ehRouI(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'R' || u == u'r' || u == u'I' || u == u'i';
}

// Conteúdo entre colchetes: só dígitos ASCII, de 1 a 1000000 (zeros à esquerda valem).
qint64 lerCompassos(QStringView conteudo)
{
    // Zero doubles as the failure value, so "[]", "[0]" and "[2x]" all get the same message from
    // interpretarCue.
    conteudo = conteudo.trimmed();
    if (conteudo.isEmpty())
        return 0;
    qint64 valor = 0;
    for (QChar c : conteudo) {
        if (c < u'0' || c > u'9')
            return 0;
        valor = valor * 10 + (c.unicode() - u'0');
        // Testing after each digit keeps the value at 10000009 at most before it is refused, so a
        // long run of digits cannot overflow.
        if (valor > maximoCompassos)
            return 0;
    }
    return valor;
}

} // namespace

qint32 temposPorCompassoCue(const QString& compasso)
{
    return compassoDaExecucao(compasso).temposPorCompasso;
}

AnaliseCue interpretarCue(const QString& texto, const QString& compasso)
{
    AnaliseCue analise;
    analise.temposPorCompasso = temposPorCompassoCue(compasso);

    // The start is taken before the duration is added: with 4 beats per bar, "..-" gives starts 0,
    // 1 and 2 and a total of 6. Position and length refer to the source text, not to time.
    const auto acrescentar = [&analise](qsizetype i, qint64 duracao, qsizetype comprimento,
                                        const QString& guia) {
        ItemCue item;
        item.inicio = analise.totalTempos;
        item.duracao = duracao;
        item.posicao = indice32(i);
        item.comprimento = indice32(comprimento);
        item.guia = guia;
        analise.itens.append(item);
        analise.totalTempos += duracao;
    };
    const auto comPosicao = [](const char* mensagem, qsizetype i) {
        // Messages count positions from 1, so index 0 is shown as 1.
        return QString::fromUtf8(mensagem).arg(qint64(i) + 1);
    };

    static const QString refrao = QStringLiteral("Refrao");
    static const QString intro = QStringLiteral("Intro");
    static const QString contagens[6] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                         QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};

    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = texto.at(i);
        const char16_t u = c.unicode();
        if (u == u'.') {
            acrescentar(i, 1, 1, QString());
            ++i;
        } else if (u == u'-') {
            acrescentar(i, analise.temposPorCompasso, 1, QString());
            ++i;
        } else if (u == u'[') {
            // The first ] closes the bracket, so nesting is not supported: in "[2[3]]" the content
            // is "2[3", which lerCompassos refuses.
            const qsizetype fim = texto.indexOf(u']', i + 1);
            if (fim < 0) {
                analise.erro = comPosicao("Falta fechar ] na posicao %1.", i);
                return analise;
            }
            const qint64 compassos = lerCompassos(QStringView(texto).mid(i + 1, fim - i - 1));
            if (compassos < 1) {
                analise.erro = QStringLiteral("Use [n] com um numero inteiro de compassos entre 1 e 1000000.");
                return analise;
            }
            // With 4 beats per bar, "[2]" lasts 8 beats and has length 3, brackets included.
            acrescentar(i, compassos * analise.temposPorCompasso, fim - i + 1, QString());
            i = fim + 1;
        } else if (u == u'{') {
            const qsizetype fim = texto.indexOf(u'}', i + 1);
            if (fim < 0) {
                analise.erro = comPosicao("Falta fechar } na posicao %1.", i);
                return analise;
            }
            // The name loses its outer spaces but the item's length keeps them: "{ Solo }" gives
            // the guide "Solo", one beat and length 8.
            const QString nome = texto.mid(i + 1, fim - i - 1).trimmed();
            if (!padraoNomeGuia().match(nome).hasMatch()) {
                analise.erro = QStringLiteral("Nome de guia invalido entre chaves.");
                return analise;
            }
            acrescentar(i, 1, fim - i + 1, nome);
            i = fim + 1;
        } else if (u == u']' || u == u'}') {
            analise.erro = comPosicao("Fechamento sem abertura na posicao %1.", i);
            return analise;
        } else if (u >= u'1' && u <= u'6') {
            // Digits are read one at a time, so "12" is a count of 1 followed by a count of 2. For
            // '3' the index is 2, which holds "3".
            acrescentar(i, 1, 1, contagens[u - u'1']);
            ++i;
        } else if (c.isDigit()) {
            // Reached by 0, 7, 8 and 9, and by digits of other scripts, because 1 to 6 were taken
            // by the branch before.
            analise.erro = QStringLiteral("A contagem aceita somente os numeros de 1 a 6. Use [n] para compassos.");
            return analise;
        } else if (c.isLetter()) {
            // Uma sequência só de R e I vira uma guia por letra (RI = Refrao, Intro);
            // qualquer outra palavra fora de chaves é ignorada inteira, sem erro.
            qsizetype fim = i;
            bool soRouI = true;
            while (fim < n && texto.at(fim).isLetter()) {
                // One other letter is enough to drop the word: "Rir" gives Refrao, Intro, Refrao,
                // while "Rio" gives nothing. Items already read are not affected.
                soRouI = soRouI && ehRouI(texto.at(fim));
                ++fim;
            }
            if (soRouI) {
                for (qsizetype k = i; k < fim; ++k) {
                    const char16_t l = texto.at(k).unicode();
                    acrescentar(k, 1, 1, (l == u'R' || l == u'r') ? refrao : intro);
                }
            }
            // Continues after the whole word, so the letters of an ignored one are not examined
            // again as separate guides.
            i = fim;
        } else {
            // Spaces, line breaks and other symbols take no time and create no item, but they do
            // separate words: "R solo" keeps its R, while "Rsolo" is ignored whole.
            ++i;
        }
    }
    // An empty text arrives here with no items, a total left as it started and no error set.
    return analise;
}
