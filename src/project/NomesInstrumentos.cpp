/*
 * Reduces a free-form name to plain words, then searches those words for known synonyms to find
 * one instrument and its optional number. identificarInstrumento compares words literally, so its
 * input must already have gone through normalizarNomeTrack. detectarTomEBpm works apart from that
 * path, on the raw name, because normalizing removes the very BPM and key it looks for. Nothing is
 * shared between calls except constant tables and patterns.
 */
#include "project/NomesInstrumentos.h"

#include <QRegularExpression>

namespace {

QStringList palavras(const QString& texto)
{
    return texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

const QList<SinonimosInstrumento>& sinonimosInstrumentos()
{
    // Synonyms are compared as they stand with normalized words, so they must be written in that
    // form: "violao" matches, an accented spelling would never do so.
    static const QList<SinonimosInstrumento> tabela{
        {QStringLiteral("bass"),
         {"bass", "baixo", "contrabaixo", "contra baixo", "electric bass", "bass synth", "synth bass"}},
        {QStringLiteral("drums"), {"drum", "drums", "bateria", "drumkit", "drum kit"}},
        {QStringLiteral("guide"), {"guide", "guia", "voz guia", "vocal guia", "guide vocal", "vocal guide"}},
        {QStringLiteral("click"), {"click", "clique", "clic", "metronomo", "metronome", "click track", "claquete"}},
        {QStringLiteral("ag"),
         {"ag", "acoustic guitar", "acousticguitar", "acoustic", "guitarra acustica", "violao", "violoes"}},
        {QStringLiteral("eg"),
         {"eg", "electric guitar", "electricguitar", "electric", "guitarra eletrica", "gtr eletrica", "guitar",
          "guitars", "guitarra", "guitarras", "gtr", "gt"}},
        {QStringLiteral("percussion"), {"percussion", "percussao", "percusao", "perc", "percs"}},
        {QStringLiteral("piano"), {"piano", "pno", "grand piano", "electric piano", "ep"}},
        {QStringLiteral("keys"),
         {"key", "keys", "keyboard", "keyboards", "teclado", "teclados", "synth", "synths", "synthesizer",
          "synthesizers", "sintetizador", "sintetizadores", "shynt", "shynts", "shynth", "shynths"}},
        {QStringLiteral("loop"), {"loop", "loops", "beat", "beats"}},
        {QStringLiteral("vocal"),
         {"vocal", "vocals", "vox", "voz", "lead vocal", "main vocal", "vocal principal", "voz principal"}},
        {QStringLiteral("backvocal"),
         {"back vocal", "back vocals", "backing vocal", "backing vocals", "backvocal", "backvocals", "backing",
          "back", "bv", "bvs", "bgv", "bgvs", "backing vox", "voz de apoio", "vozes de apoio", "coro", "coral"}},
        {QStringLiteral("strings"), {"strings", "cordas", "orquestra", "orchestra"}},
        {QStringLiteral("pad"), {"pad", "pads", "ambiencia", "ambient"}},
    };
    return tabela;
}

QString normalizarNomeTrack(const QString& nome)
{
    static const QRegularExpression marcas(QStringLiteral("[\\p{Mn}]"));
    static const QRegularExpression bpm(QStringLiteral("\\b[0-9]+(?:[.,][0-9]+)?\\s*bpm\\b"));
    static const QRegularExpression tom(QStringLiteral(
        "[\\(\\[]\\s*(?:[a-g](?:#|b)?|do|re|mi|fa|sol|la|si)(?:m|min|maj|minor|major)?\\s*[\\)\\]]"));
    static const QRegularExpression letraNumero(QStringLiteral("([a-z])([0-9])"));
    static const QRegularExpression numeroLetra(QStringLiteral("([0-9])([a-z])"));
    static const QRegularExpression outros(QStringLiteral("[^a-z0-9]+"));

    // Decomposition turns an accented letter into a base letter plus a mark, which the next step
    // drops; lower case is needed because the patterns list only small letters.
    QString texto = nome.normalized(QString::NormalizationForm_D).toLower();
    texto.remove(marcas);
    // BPM and key go before punctuation is replaced, since their patterns need the decimal
    // separator and the brackets. "Violão2 (Em) 120bpm" becomes "violao2", then "violao 2".
    texto.remove(bpm);
    texto.remove(tom);
    texto.replace(letraNumero, QStringLiteral("\\1 \\2"));
    texto.replace(numeroLetra, QStringLiteral("\\1 \\2"));
    texto.replace(outros, QStringLiteral(" "));
    return texto.simplified();
}

InstrumentoIdentificado identificarInstrumento(const QString& nomeNormalizado)
{
    const QStringList nome = palavras(nomeNormalizado);
    InstrumentoIdentificado atual;
    // Length in characters, spaces included, of the synonym that currently decides; 0 lets the
    // first match win.
    qsizetype tamanhoAtual = 0;
    bool ambiguo = false;

    for (const SinonimosInstrumento& entrada : sinonimosInstrumentos()) {
        for (const QString& sinonimo : entrada.sinonimos) {
            const QStringList partes = palavras(sinonimo);
            // Tries the synonym at each word position; a name with fewer words than the synonym,
            // or an empty one, skips the loop.
            for (qsizetype inicio = 0; inicio + partes.size() <= nome.size(); ++inicio) {
                if (nome.mid(inicio, partes.size()) != partes)
                    continue;
                // Only the word right after the synonym counts as its number: "gtr 2" gives 2, "2
                // gtr" gives -1. A value too large for int also leaves -1.
                int numero = -1;
                const qsizetype seguinte = inicio + partes.size();
                if (seguinte < nome.size()) {
                    bool ok = false;
                    const int lido = nome.at(seguinte).toInt(&ok, 10);
                    if (ok)
                        numero = lido;
                }
                const bool mesmo = entrada.canonico == atual.instrumento;
                if (sinonimo.size() > tamanhoAtual) {
                    // A longer synonym of the same instrument keeps a number already found: "drum
                    // 2 bateria" stays at 2. A different instrument drops it: "bass 2 drums" ends
                    // as drums without a number.
                    if (numero >= 0 || !mesmo)
                        atual.numero = numero;
                    atual.instrumento = entrada.canonico;
                    tamanhoAtual = sinonimo.size();
                    // A longer match settles an earlier tie: in "bass drum kit", "bass" and "drum"
                    // tie at 4 characters, then "drum kit" wins with 8.
                    ambiguo = false;
                } else if (sinonimo.size() == tamanhoAtual) {
                    // At equal length, the same instrument may repeat if the numbers agree or one
                    // is absent; "drum 1 drum 2" is ambiguous.
                    if (mesmo && (numero < 0 || atual.numero < 0 || numero == atual.numero)) {
                        if (atual.numero < 0)
                            atual.numero = numero;
                    } else {
                        ambiguo = true;
                    }
                } else if (mesmo && atual.numero < 0 && numero >= 0) {
                    // A shorter synonym can still supply the missing number: in "gtr 2 guitar",
                    // "guitar" decides and "gtr" brings the 2.
                    atual.numero = numero;
                }
            }
        }
    }
    return ambiguo ? InstrumentoIdentificado{} : atual;
}

TomEBpm detectarTomEBpm(const QString& nome)
{
    static const QRegularExpression bpm(QStringLiteral("(?<![0-9])([0-9]+(?:[.,][0-9]+)?)\\s*bpm\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    // The note must stand between separators or at the ends of the name, so the G of "GTR" is not
    // taken as a key. Accented note names are accepted because this text is not normalized.
    static const QRegularExpression tom(QStringLiteral(
        "(?:^|[\\(\\[\\s_-])([A-Ga-g](?:#|b)?|[Dd][oó]|[Rr][eé]|[Mm]i|[Ff][aá]|[Ss]ol|[Ll][aá]|[Ss]i)"
        "\\s*(maj(?:or)?|min(?:or)?|m|menor|maior)?(?=$|[\\)\\]\\s_.-])"));

    TomEBpm resultado;
    const QRegularExpressionMatch achadoBpm = bpm.match(nome);
    if (achadoBpm.hasMatch()) {
        const double valor = achadoBpm.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        if (valor > 0)
            resultado.bpm = QString::number(valor, 'g', 12);
    }
    const QRegularExpressionMatch achadoTom = tom.match(nome);
    if (achadoTom.hasMatch()) {
        const QString nota = achadoTom.captured(1);
        const QString qualidade = achadoTom.captured(2).toLower();
        // Only the first letter is raised, so "bb" becomes "Bb" and its flat sign stays small.
        resultado.tom = nota.left(1).toUpper() + nota.mid(1);
        // Every minor form collapses to a final "m" ("Mi menor" gives "Mim"); major forms add
        // nothing.
        if (qualidade == QLatin1String("m") || qualidade.startsWith(QLatin1String("min"))
            || qualidade == QLatin1String("menor"))
            resultado.tom += QLatin1Char('m');
    }
    return resultado;
}
