// Nomes de tracks e de stems: normalização, instrumento reconhecido pelo sinônimo
// mais longo e BPM e tom tirados do nome do arquivo.
#include "project/NomesInstrumentos.h"

#include <QTest>

// Checks three text functions on track and stem names: one reduces a name to lower-case words
// without accents, BPM or key, one finds an instrument and its number in such a name, and one
// pulls BPM and key from the raw name. QTest feeds the rows of each _data slot to the slot of the
// same name. The instrument rows are already normalised, so the two steps are tested apart. A
// further check keeps the synonym table in the form the search needs.
class TstNomesInstrumentos : public QObject {
    Q_OBJECT

private slots:
    void normalizacao_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("acentos e caixa") << "Guitarra Acústica" << "guitarra acustica";
        QTest::newRow("bpm colado") << "Baixo 120bpm" << "baixo";
        QTest::newRow("bpm decimal com espaço") << "Drums 63,5 BPM" << "drums";
        QTest::newRow("tom entre parênteses") << "Baixo (Em)" << "baixo";
        QTest::newRow("tom entre colchetes") << "Guia [sol]" << "guia";
        QTest::newRow("tom com maj") << "Pad (Cmaj)" << "pad";
        QTest::newRow("letra e número") << "GTR2" << "gtr 2";
        QTest::newRow("número e letra") << "2gtr" << "2 gtr";
        QTest::newRow("separadores") << "voz_guia--final" << "voz guia final";
        QTest::newRow("espaços nas pontas") << "  Keys   1  " << "keys 1";
        // The BPM is removed only when bpm ends the word. The trailing s blocks that here, so just
        // the borders between letters and digits are split: x, 120, bpms.
        QTest::newRow("bpm sem limite de palavra fica") << "x120bpms" << "x 120 bpms";
        // Brackets go together with their content only when it reads as a key. Here just the
        // brackets are dropped, which leaves take 2.
        QTest::newRow("parênteses sem tom ficam como texto") << "Baixo (take 2)" << "baixo take 2";
        QTest::newRow("tudo junto") << "GTR 2 (Em) 120bpm" << "gtr 2";
        QTest::newRow("vazio") << "" << "";
        QTest::newRow("só símbolos") << "__--()" << "";
    }
    void normalizacao()
    {
        QFETCH(QString, nome);
        QFETCH(QString, esperado);
        QCOMPARE(normalizarNomeTrack(nome), esperado);
    }

    void instrumento_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("instrumento");
        QTest::addColumn<int>("numero");
        // Guitarra alone would give eg, but the two-word synonym is longer and wins with ag. The 2
        // right after it becomes the number.
        QTest::newRow("duas palavras vencem uma") << "guitarra acustica 2" << "ag" << 2;
        QTest::newRow("número depois") << "gtr 1" << "eg" << 1;
        QTest::newRow("sem número") << "baixo" << "bass" << -1;
        QTest::newRow("voz guia é guia") << "voz guia" << "guide" << -1;
        // Two synonyms of equal length name different instruments, so the result is no instrument
        // and -1 rather than the first match.
        QTest::newRow("dois do mesmo tamanho") << "drum bass" << "" << -1;
        // The conflicting numbers 1 and 2 cancel the whole match, instrument included. A number
        // given once, as in the next row, is kept.
        QTest::newRow("mesmo instrumento, números diferentes") << "gtr 1 gtr 2" << "" << -1;
        QTest::newRow("mesmo instrumento, número uma vez") << "gtr gtr 2" << "eg" << 2;
        QTest::newRow("número do mais curto completa") << "guitarra acustica violao 3" << "ag" << 3;
        // The longer acoustic carries no number and must not wipe out the 2 already found with ag,
        // because both name the same instrument.
        QTest::newRow("mais longo sem número mantém o do mesmo instrumento") << "ag 2 acoustic" << "ag" << 2;
        QTest::newRow("mais curto depois dá o número") << "gtr 4 guitarra" << "eg" << 4;
        QTest::newRow("back vocal") << "back vocal" << "backvocal" << -1;
        QTest::newRow("vocal sozinho") << "vocal 2" << "vocal" << 2;
        QTest::newRow("palavra dentro de outra não casa") << "gtrx" << "" << -1;
        QTest::newRow("número que não é inteiro") << "keys x" << "keys" << -1;
        QTest::newRow("nada") << "flauta" << "" << -1;
        QTest::newRow("vazio") << "" << "" << -1;
    }
    void instrumento()
    {
        QFETCH(QString, nome);
        QFETCH(QString, instrumento);
        QFETCH(int, numero);
        const InstrumentoIdentificado achado = identificarInstrumento(nome);
        QCOMPARE(achado.instrumento, instrumento);
        QCOMPARE(achado.numero, numero);
    }

    // Pins the size and both ends of the table, so adding an entry or moving the first or last one
    // needs an edit here too.
    void tabelaSinonimos()
    {
        const QList<SinonimosInstrumento>& tabela = sinonimosInstrumentos();
        QCOMPARE(tabela.size(), 14);
        QCOMPARE(tabela.constFirst().canonico, QStringLiteral("bass"));
        QCOMPARE(tabela.constLast().canonico, QStringLiteral("pad"));
        // Todo sinônimo já está na forma normalizada, ou nunca casaria.
        for (const SinonimosInstrumento& entrada : tabela)
            for (const QString& sinonimo : entrada.sinonimos)
                QCOMPARE(normalizarNomeTrack(sinonimo), sinonimo);
    }

    void tomEBpm_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("bpm");
        QTest::addColumn<QString>("tom");
        QTest::newRow("bpm colado") << "Bass 120bpm" << "120" << "";
        // The decimal comma comes out as a point, 63,5 becoming 63.5, while the next row drops a
        // fraction of zero.
        QTest::newRow("bpm decimal com vírgula") << "Drums 63,5 BPM" << "63.5" << "";
        QTest::newRow("bpm com .0") << "Keys 120.0bpm" << "120" << "";
        QTest::newRow("zero não é bpm") << "Keys 0bpm" << "" << "";
        QTest::newRow("número colado em letra conta") << "Take120bpm" << "120" << "";
        QTest::newRow("tom menor entre parênteses") << "Baixo (Em)" << "" << "Em";
        QTest::newRow("sustenido minúsculo") << "Pad f#" << "" << "F#";
        // A lone bb is read as B plus flat: the first letter goes to upper case and the second
        // stays small.
        QTest::newRow("bemol") << "Pad bb" << "" << "Bb";
        QTest::newRow("solfejo") << "Guia sol" << "" << "Sol";
        QTest::newRow("solfejo com acento") << "Guia dó" << "" << "Dó";
        QTest::newRow("menor colado entre separadores") << "Coro_Am-final" << "" << "Am";
        QTest::newRow("menor por extenso") << "Coro_A menor" << "" << "Am";
        QTest::newRow("menor, pelo min") << "Strings C min" << "" << "Cm";
        QTest::newRow("maior não acrescenta") << "Strings Dmaj" << "" << "D";
        QTest::newRow("fa vira Fa") << "Pad fa" << "" << "Fa";
        QTest::newRow("letra dentro de palavra não é tom") << "Bateria" << "" << "";
        QTest::newRow("os dois") << "GTR 2 (Em) 120bpm" << "120" << "Em";
        QTest::newRow("primeiro tom vale") << "Click A B" << "" << "A";
        QTest::newRow("nada") << "Vocal" << "" << "";
    }
    void tomEBpm()
    {
        QFETCH(QString, nome);
        QFETCH(QString, bpm);
        QFETCH(QString, tom);
        const TomEBpm achado = detectarTomEBpm(nome);
        QCOMPARE(achado.bpm, bpm);
        QCOMPARE(achado.tom, tom);
    }
};

QTEST_APPLESS_MAIN(TstNomesInstrumentos)
#include "tst_nomes_instrumentos.moc"
