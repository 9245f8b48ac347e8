// Conteúdo do clipe copiado: ida e volta de cada tipo de clipe pelo fluxo dos
// itens de tabela, e as recusas e limites de um conteúdo feito por outro programa
// (versão, tamanho, fluxo cortado, tipos montados pelo nome, contagem falsa,
// valores fora dos limites e as marcas passageiras).

#include "midi/ClipeMidi.h"
#include "panels/model/PapeisClipe.h"
#include "panels/tracks/ClipeCopiado.h"

#include <QBrush>
#include <QDataStream>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QTableWidgetItem>
#include <QTest>

#include <cmath>
#include <limits>

using namespace PapeisClipe;

namespace {

// Builds a MIDI clip that the reader accepts as it stands, so the tests can spoil one field and
// know what was refused. Notes do not overlap: with notas = 2 they start at 0 and 960, last 480
// each, and have pitches 60 and 61.
QJsonObject clipeMidi(int notas)
{
    QJsonArray lista;
    for (int i = 0; i < notas; ++i)
        lista.append(QJsonObject{{"inicio", i * 960}, {"duracao", 480}, {"nota", 60 + i}, {"velocidade", 100}});
    return QJsonObject{{"canal", 3}, {"compassos", 4}, {"notas", lista}};
}

// Escreve à mão o que um outro programa poria na área de transferência.
class Conteudo {
public:
    // The header takes 9 bytes: 4 of version, 1 of deCue and 4 of pair count. The count is written
    // as given and never checked against the calls to par, so a caller must pass the real number
    // unless a false count is the point of the test.
    explicit Conteudo(qint32 versao = 1, quint8 deCue = 0, quint32 pares = 0)
        : m_saida(&m_dados, QIODevice::WriteOnly)
    {
        m_saida << versao << deCue << pares;
    }
    // The QVariant goes out in Qt's own format: type id, null flag, then the value. Returning a
    // reference lets calls be chained on a temporary.
    Conteudo& par(qint32 papel, const QVariant& valor)
    {
        m_saida << papel << valor;
        return *this;
    }
    QDataStream& fluxo() { return m_saida; }
    QByteArray dados() const { return m_dados; }

private:
    // Must stay declared before m_saida: members are built in this order, and the stream opens on
    // this array.
    QByteArray m_dados;
    QDataStream m_saida;
};

// Imitates a QVariant of a type identified by name instead of by number: role, the QMetaType::User
// id, null flag, name, then the raw value.
QByteArray comTipoPeloNome(const QByteArray& nome, const QByteArray& carga)
{
    Conteudo c(1, 0, 1);
    c.fluxo() << qint32(Qt::UserRole + 300) << quint32(QMetaType::User) << qint8(0);
    // writeBytes puts the length first, and the + 1 includes the closing NUL, so "MeuTipo" goes
    // out with length 8. The value after it has no length of its own.
    c.fluxo().writeBytes(nome.constData(), uint(nome.size() + 1));
    c.fluxo().writeRawData(carga.constData(), int(carga.size()));
    return c.dados();
}

} // namespace

// Separates two outcomes of lerClipeCopiado. Content that breaks the format or carries a forbidden
// type is refused whole, with no item; content that is well formed but has a bad value is
// accepted, and just that value is clamped, replaced or dropped.
class TstClipeCopiado : public QObject {
    Q_OBJECT

private slots:
    void idaEVolta_data();
    void idaEVolta();
    void recusas_data();
    void recusas();
    void limiteDeTamanho();
    void valoresForaDosLimites_data();
    void valoresForaDosLimites();
    void textoMidiSegueAsNotas();
};

void TstClipeCopiado::idaEVolta_data()
{
    QTest::addColumn<QVariantMap>("papeis");
    QTest::addColumn<bool>("deCue");
    // QVariantMap keys are strings, so each role number travels as text and idaEVolta turns it
    // back with toInt.
    auto p = [](int papel) { return QString::number(papel); };
    QTest::newRow("áudio") << QVariantMap{{p(Qt::DisplayRole), "Baixo.wav"}, {p(Caminho), "/musicas/Baixo.wav"},
                                          {p(VolumeClipe), -35}, {p(AtrasoMs), -250}}
                           << false;
    // -601 is the lowest volume the reader keeps, so it must come back unclamped.
    QTest::newRow("áudio desligado") << QVariantMap{{p(Caminho), "/m/x.mp3"}, {p(VolumeClipe), -601}} << false;
    QTest::newRow("partitura") << QVariantMap{{p(Qt::DisplayRole), "Cifra.pdf"}, {p(Caminho), "/m/Cifra.pdf"},
                                              {p(RolagemAutomatica), true}, {p(ModoRolagem), 5}}
                               << false;
    QTest::newRow("vídeo") << QVariantMap{{p(Qt::DisplayRole), "Clipe.mp4"}, {p(Caminho), "/m/Clipe.mp4"}}
                           << false;
    QTest::newRow("CUE") << QVariantMap{{p(Qt::DisplayRole), "Verso Refrao"}, {p(Qt::ToolTipRole), "Verso\n  Refrao"},
                                        {p(TextoCue), "Verso\n  Refrao"}}
                         << true;
    // The text has to agree with the two notes, because reading settles it from DadosMidi; another
    // count here would not survive the round trip.
    QTest::newRow("MIDI") << QVariantMap{{p(Qt::DisplayRole), "MIDI · 2 notas"}, {p(DadosMidi), clipeMidi(2)}}
                          << false;
}

void TstClipeCopiado::idaEVolta()
{
    QFETCH(QVariantMap, papeis);
    QFETCH(bool, deCue);
    QTableWidgetItem original;
    original.setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (auto it = papeis.cbegin(); it != papeis.cend(); ++it)
        original.setData(it.key().toInt(), it.value());
    // Cores e marcas passageiras também vão no fluxo, mas não voltam.
    original.setBackground(QBrush(QColor("#336699")));
    original.setData(Qt::ForegroundRole, QColor(Qt::white));
    original.setData(DestacadoArraste, true);
    // Rows without Caminho, such as CUE and MIDI, store an invalid QVariant here.
    original.setData(ArquivoAusente, papeis.value(QString::number(Caminho)));

    ClipeCopiado lido;
    QVERIFY(lerClipeCopiado(gravarClipeCopiado(original, deCue), &lido));
    QVERIFY(lido.item);
    QCOMPARE(lido.deCue, deCue);
    for (auto it = papeis.cbegin(); it != papeis.cend(); ++it)
        QCOMPARE(lido.item->data(it.key().toInt()), it.value());
    // The alignment is not in the table of roles, so it needs a check of its own.
    QCOMPARE(lido.item->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    for (int papel : {int(Qt::BackgroundRole), int(Qt::ForegroundRole), int(DestacadoArraste), int(ArquivoAusente)})
        QVERIFY2(!lido.item->data(papel).isValid(), qPrintable(QString::number(papel)));
}

void TstClipeCopiado::recusas_data()
{
    QTest::addColumn<QByteArray>("dados");
    QTableWidgetItem item(QStringLiteral("Baixo.wav"));
    item.setData(Caminho, QStringLiteral("/m/Baixo.wav"));
    const QByteArray valido = gravarClipeCopiado(item, false);

    QTest::newRow("vazio") << QByteArray();
    // The pair is valid, which leaves the version as the reason for the refusal.
    QTest::newRow("versão 2") << Conteudo(2, 0, 1).par(Caminho, "/m/a.wav").dados();
    QTest::newRow("versão 0") << Conteudo(0).dados();
    QTest::newRow("cortado") << valido.left(valido.size() - 3);
    // Four bytes are exactly the qint32 version; deCue and the count are missing.
    QTest::newRow("só a versão") << valido.left(4);
    // Uma contagem falsa não reserva memória: o fim dos dados encerra a leitura.
    QTest::newRow("contagem enorme") << Conteudo(1, 0, 0xfffffffe).par(Caminho, "/m/a.wav").dados();
    QTest::newRow("tipo de usuário desconhecido") << comTipoPeloNome("MeuTipo", QByteArray(4, '\0'));
    QTest::newRow("QFont pelo nome") << comTipoPeloNome("QFont", QByteArray(16, '\0'));
    QTest::newRow("lista") << Conteudo(1, 0, 1).par(DadosMidi, QVariantList{1, 2}).dados();
    // A map with MIDI-like keys is still refused: the accepted clips carry DadosMidi as a
    // QJsonObject.
    QTest::newRow("mapa") << Conteudo(1, 0, 1).par(DadosMidi, QVariantMap{{"canal", 1}}).dados();
    QTest::newRow("imagem") << Conteudo(1, 0, 1).par(Qt::DecorationRole, QImage(4, 4, QImage::Format_RGB32)).dados();
    QLinearGradient degrade(0, 0, 1, 1);
    degrade.setColorAt(0, Qt::red);
    // The solid brush in idaEVolta is read and then discarded, while a gradient makes the whole
    // content fail.
    QTest::newRow("pincel degradê") << Conteudo(1, 0, 1).par(Qt::BackgroundRole, QBrush(degrade)).dados();
}

void TstClipeCopiado::recusas()
{
    QFETCH(QByteArray, dados);
    ClipeCopiado lido;
    QVERIFY(!lerClipeCopiado(dados, &lido));
    QVERIFY(!lido.item);
}

void TstClipeCopiado::limiteDeTamanho()
{
    // 22 bytes de cabeçalho e par, mais 2 por caractere do texto.
    const qsizetype caracteres = (tamanhoMaximoClipeCopiado - 22) / 2;
    // The 22 bytes are 9 of header, 4 of role, 4 of type id, 1 of null flag and 4 of string
    // length. The comparison below also catches a limit that this sum cannot reach exactly, such
    // as an odd one.
    QByteArray dados = Conteudo(1, 0, 1).par(Caminho, QString(caracteres, QLatin1Char('a'))).dados();
    QCOMPARE(dados.size(), tamanhoMaximoClipeCopiado);
    ClipeCopiado lido;
    QVERIFY(lerClipeCopiado(dados, &lido));
    QCOMPARE(lido.item->data(Caminho).toString().size(), caracteres);

    // One byte over the limit is refused, although the pair before it is still whole.
    dados.append('\0');
    QVERIFY(!lerClipeCopiado(dados, &lido));
}

// An invalid QVariant in the "lido" column means that the role is dropped while the reading still
// succeeds.
void TstClipeCopiado::valoresForaDosLimites_data()
{
    QTest::addColumn<int>("papel");
    QTest::addColumn<QVariant>("gravado");
    QTest::addColumn<QVariant>("lido");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("volume 100") << int(VolumeClipe) << QVariant(100) << QVariant(60);
    QTest::newRow("volume -700") << int(VolumeClipe) << QVariant(-700) << QVariant(-601);
    // The low 32 bits of 2^40 are zero, so narrowing before clamping would give volume 0 instead
    // of 60.
    QTest::newRow("volume 64 bits") << int(VolumeClipe) << QVariant(qint64(1) << 40) << QVariant(60);
    // NaN has no order against the limits, so it cannot be clamped and is dropped.
    QTest::newRow("volume NaN") << int(VolumeClipe) << QVariant(nan) << QVariant();
    QTest::newRow("volume texto") << int(VolumeClipe) << QVariant(QStringLiteral("-3")) << QVariant();
    QTest::newRow("atraso 9000000") << int(AtrasoMs) << QVariant(9000000) << QVariant(600000);
    QTest::newRow("atraso -1e12") << int(AtrasoMs) << QVariant(-1e12) << QVariant(-600000);
    // Read as a signed int this would be -1, an acceptable delay; the expected 600000 requires the
    // unsigned value to be clamped.
    QTest::newRow("atraso sem sinal") << int(AtrasoMs) << QVariant(4294967295u) << QVariant(600000);
    QTest::newRow("modo 12") << int(ModoRolagem) << QVariant(12) << QVariant(7);
    QTest::newRow("modo -3") << int(ModoRolagem) << QVariant(-3) << QVariant(0);
    // QVariant could convert 1 to true, but the stored type has to match, so the value is dropped.
    QTest::newRow("rolagem como int") << int(RolagemAutomatica) << QVariant(1) << QVariant();
    QTest::newRow("caminho como int") << int(Caminho) << QVariant(7) << QVariant();
    QTest::newRow("destaque de arraste") << int(DestacadoArraste) << QVariant(true) << QVariant();
    QTest::newRow("arquivo ausente") << int(ArquivoAusente) << QVariant(QStringLiteral("/m/a.wav")) << QVariant();
    QTest::newRow("papel desconhecido") << int(Qt::UserRole + 99) << QVariant(5) << QVariant();
    QJsonObject midiInvalido = clipeMidi(1);
    midiInvalido["canal"] = 40;
    // Invalid MIDI is neither dropped nor partly repaired: the default clip takes its place.
    QTest::newRow("MIDI inválido") << int(DadosMidi) << QVariant(midiInvalido) << QVariant(ClipeMidi::padrao());
    QTest::newRow("MIDI válido") << int(DadosMidi) << QVariant(clipeMidi(3)) << QVariant(clipeMidi(3));
}

void TstClipeCopiado::valoresForaDosLimites()
{
    QFETCH(int, papel);
    QFETCH(QVariant, gravado);
    QFETCH(QVariant, lido);
    ClipeCopiado clipe;
    QVERIFY(lerClipeCopiado(Conteudo(1, 0, 1).par(papel, gravado).dados(), &clipe));
    QCOMPARE(clipe.item->data(papel), lido);
}

// The text pair comes before the notes in the stream, yet the notes decide the final text. Invalid
// data leaves it empty, and a claim of 99 notes becomes 2.
void TstClipeCopiado::textoMidiSegueAsNotas()
{
    QJsonObject invalido = clipeMidi(2);
    invalido["compassos"] = 999;
    ClipeCopiado clipe;
    QVERIFY(lerClipeCopiado(Conteudo(1, 0, 2)
                                .par(Qt::DisplayRole, QStringLiteral("MIDI · 2 notas"))
                                .par(DadosMidi, invalido)
                                .dados(),
                            &clipe));
    QCOMPARE(clipe.item->text(), QString());
    QVERIFY(lerClipeCopiado(Conteudo(1, 0, 2)
                                .par(Qt::DisplayRole, QStringLiteral("MIDI · 99 notas"))
                                .par(DadosMidi, clipeMidi(2))
                                .dados(),
                            &clipe));
    QCOMPARE(clipe.item->text(), QStringLiteral("MIDI · 2 notas"));
}

QTEST_MAIN(TstClipeCopiado)
#include "tst_clipe_copiado.moc"
