// Vocabulário dos painéis: tipos de track, papéis, escala de volume, cores e
// testes de arquivo.

#include "panels/model/ArquivosMidia.h"
#include "panels/model/CoresPainel.h"
#include "panels/model/EscalaVolume.h"
#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/PapeisLinhaMusica.h"
#include "panels/model/TipoTrack.h"

#include <QBrush>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Item de cabeçalho com um tipo; "<nulo>" representa a ausência de item e
// "<sem papel>" um item sem o papel Tipo.
std::unique_ptr<QTableWidgetItem> cabecalhoComTipo(const QString& tipo)
{
    if (tipo == QLatin1String("<nulo>"))
        return nullptr;
    auto item = std::make_unique<QTableWidgetItem>(QStringLiteral("Track 1"));
    // Skipping setData leaves the role invalid, which differs from the "vazio" row, where the role
    // exists and holds an empty string.
    if (tipo != QLatin1String("<sem papel>"))
        item->setData(PapeisCabecalhoTrack::Tipo, tipo);
    return item;
}

} // namespace

// Most checks come in pairs: a _data slot fills a table and the slot of the same name runs once
// per row, fetching its columns by name. The items are built inside each run, so a value stored by
// one row is not seen by the next. Slots that share a name with the free function they exercise
// have to call it with a leading "::".
class TstModelo : public QObject {
    Q_OBJECT

private slots:
    void papeisNosDeslocamentos();
    void testesDeTipo_data();
    void testesDeTipo();
    void textoDoTipo();
    void misturaDeCores_data();
    void misturaDeCores();
    void misturarCorLimites_data();
    void misturarCorLimites();
    void corTextoParaFundo_data();
    void corTextoParaFundo();
    void corDoPapel();
    void luminanciaRelativa_data();
    void luminanciaRelativa();
    void textoDoCabecalho_data();
    void textoDoCabecalho();
    void compassoInicial_data();
    void compassoInicial();
    void gravarCompassoInicial();
    void semitonsTranspose_data();
    void semitonsTranspose();
    void bpmOriginal_data();
    void bpmOriginal();
    void volumeClipe_data();
    void volumeClipe();
    void atrasoMs_data();
    void atrasoMs();
    void modoRolagem_data();
    void modoRolagem();
    void gravarModoRolagem();
    void padroesDosCabecalhos();
    void larguraDaColuna();
    void arquivoAusente();
    void escalaVolume_data();
    void escalaVolume();
    void volumeDeDecibeis_data();
    void volumeDeDecibeis();
    void arquivoVideo_data();
    void arquivoVideo();
    void imagemStandby_data();
    void imagemStandby();
    void arquivoCompativel_data();
    void arquivoCompativel();
};

// Compares every role with a literal instead of another enumerator, so inserting or reordering
// entries fails here rather than silently changing what a stored number means. The values do not
// repeat across the three groups; PularProxima, for instance, is 286, which is UserRole + 30.
void TstModelo::papeisNosDeslocamentos()
{
    // Os números são gravados nos projetos e lidos por outros subsistemas.
    QCOMPARE(int(Qt::UserRole), 256);
    QCOMPARE(int(PapeisLinhaMusica::PularProxima), 286);
    QCOMPARE(int(PapeisLinhaMusica::MetronomoLigado), 287);
    QCOMPARE(int(PapeisLinhaMusica::SemitonsTranspose), 288);
    QCOMPARE(int(PapeisLinhaMusica::CompassoInicial), 289);
    QCOMPARE(int(PapeisLinhaMusica::MetronomoDobrado), 290);
    QCOMPARE(int(PapeisLinhaMusica::BpmOriginal), 291);
    QCOMPARE(int(PapeisCabecalhoTrack::Transpor), 298);
    QCOMPARE(int(PapeisCabecalhoTrack::Tipo), 299);
    QCOMPARE(int(PapeisCabecalhoTrack::PreservarFormantes), 302);
    QCOMPARE(int(PapeisCabecalhoTrack::IdGrupo), 303);
    QCOMPARE(int(PapeisCabecalhoTrack::GrupoPai), 304);
    QCOMPARE(int(PapeisCabecalhoTrack::Recolhido), 305);
    QCOMPARE(int(PapeisCabecalhoTrack::ArquivoStandby), 309);
    QCOMPARE(int(PapeisCabecalhoTrack::MuteStandby), 310);
    QCOMPARE(int(PapeisCabecalhoTrack::MuteTrack), 311);
    QCOMPARE(int(PapeisCabecalhoTrack::Largura), 312);
    QCOMPARE(int(PapeisClipe::Caminho), 256);
    QCOMPARE(int(PapeisClipe::DestacadoArraste), 257);
    QCOMPARE(int(PapeisClipe::VolumeClipe), 296);
    QCOMPARE(int(PapeisClipe::TextoCue), 300);
    QCOMPARE(int(PapeisClipe::AtrasoMs), 301);
    QCOMPARE(int(PapeisClipe::RolagemAutomatica), 306);
    QCOMPARE(int(PapeisClipe::ModoRolagem), 307);
    QCOMPARE(int(PapeisClipe::DadosMidi), 308);
    QCOMPARE(int(PapeisClipe::ArquivoAusente), 316);
}

// The type text is matched exactly, with no case folding or trimming. Anything unrecognised, along
// with a null item or a missing role, counts as audio, so "MIDI" gives an audio track while "midi"
// gives a MIDI one.
void TstModelo::testesDeTipo_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("esperado");

    QTest::newRow("nulo") << "<nulo>" << int(TipoTrack::Audio);
    QTest::newRow("sem papel") << "<sem papel>" << int(TipoTrack::Audio);
    QTest::newRow("audio") << "audio" << int(TipoTrack::Audio);
    QTest::newRow("Audio") << "Audio" << int(TipoTrack::Audio);
    QTest::newRow("MIDI") << "MIDI" << int(TipoTrack::Audio);
    QTest::newRow("vazio") << "" << int(TipoTrack::Audio);
    QTest::newRow("grupo com espaço") << "grupo " << int(TipoTrack::Audio);
    QTest::newRow("outra palavra") << "baixo" << int(TipoTrack::Audio);
    QTest::newRow("midi") << "midi" << int(TipoTrack::Midi);
    QTest::newRow("partitura") << "partitura" << int(TipoTrack::Partitura);
    QTest::newRow("cue") << "cue" << int(TipoTrack::Cue);
    QTest::newRow("video") << "video" << int(TipoTrack::Video);
    QTest::newRow("grupo") << "grupo" << int(TipoTrack::Grupo);
}

void TstModelo::testesDeTipo()
{
    QFETCH(QString, tipo);
    QFETCH(int, esperado);
    // The unique_ptr owns the item and has to outlive the raw pointer taken from it; for "<nulo>"
    // that pointer is null.
    const auto item = cabecalhoComTipo(tipo);
    const QTableWidgetItem* cabecalho = item.get();

    const bool resultados[] = {ehTrackAudio(cabecalho), ehTrackMidi(cabecalho), ehTrackPartitura(cabecalho),
                               ehTrackCue(cabecalho), ehTrackVideo(cabecalho), ehTrackGrupo(cabecalho)};
    // Must stay in the same order as resultados, because the loop pairs the two arrays by index.
    // For "cue" only index 3 may be true.
    const TipoTrack ordem[] = {TipoTrack::Audio, TipoTrack::Midi, TipoTrack::Partitura,
                               TipoTrack::Cue, TipoTrack::Video, TipoTrack::Grupo};
    int verdadeiros = 0;
    for (int i = 0; i < 6; ++i) {
        verdadeiros += resultados[i] ? 1 : 0;
        QCOMPARE(resultados[i], int(ordem[i]) == esperado);
    }
    // The six predicates are mutually exclusive and leave no gap: each header belongs to exactly
    // one type, including the null one.
    QCOMPARE(verdadeiros, 1);
    QCOMPARE(int(tipoTrack(cabecalho)), esperado);
}

void TstModelo::textoDoTipo()
{
    for (TipoTrack tipo : {TipoTrack::Audio, TipoTrack::Midi, TipoTrack::Partitura, TipoTrack::Cue,
                           TipoTrack::Video, TipoTrack::Grupo})
        QCOMPARE(tipoTrackDoTexto(textoTipoTrack(tipo)), tipo);
    // The round trip above would still pass if both directions agreed on a different spelling, so
    // one literal is pinned too.
    QCOMPARE(textoTipoTrack(TipoTrack::Partitura), QStringLiteral("partitura"));
}

void TstModelo::misturaDeCores_data()
{
    QTest::addColumn<QColor>("cor");
    QTest::addColumn<QColor>("clara20");
    QTest::addColumn<QColor>("clara40");

    QTest::newRow("preto") << QColor(0, 0, 0) << QColor("#333333") << QColor("#666666");
    // Shows that channels are rounded to nearest, not truncated: 0.8 × 53 + 51 = 93.4 gives 93,
    // and 0.6 × 53 + 102 = 133.8 gives 134.
    QTest::newRow("cinza 53") << QColor(53, 53, 53) << QColor(93, 93, 93) << QColor(134, 134, 134);
    QTest::newRow("branco") << QColor(255, 255, 255) << QColor(255, 255, 255) << QColor(255, 255, 255);
    // Alpha plays no part in the mix: half-transparent black gives the same opaque greys as solid
    // black.
    QTest::newRow("preto meio transparente") << QColor(0, 0, 0, 128) << QColor("#333333") << QColor("#666666");
    // 0.8 × c + 51 e 0.6 × c + 102 por canal.
    QTest::newRow("cor") << QColor(200, 10, 5) << QColor(211, 59, 55) << QColor(222, 108, 105);
}

void TstModelo::misturaDeCores()
{
    QFETCH(QColor, cor);
    QFETCH(QColor, clara20);
    QFETCH(QColor, clara40);
    const QColor r20 = clarearCor20(cor);
    const QColor r40 = clarearCor40(cor);
    // rgba() compares the final 8-bit channels, whereas QColor's == also looks at how the colour
    // is stored internally.
    QCOMPARE(r20.rgba(), clara20.rgba());
    QCOMPARE(r40.rgba(), clara40.rgba());
    QCOMPARE(r20.alpha(), 255);
    QCOMPARE(r40.alpha(), 255);
}

// The percentage is the share of the second colour and is limited to 0 to 100, so -5 returns the
// first colour and 150 the second. At 50 the channels are plain averages: (10 + 200) / 2 = 105,
// (20 + 220) / 2 = 120 and (30 + 240) / 2 = 135.
void TstModelo::misturarCorLimites_data()
{
    QTest::addColumn<double>("percentual");
    QTest::addColumn<QColor>("esperada");
    QTest::newRow("0") << 0.0 << QColor(10, 20, 30);
    QTest::newRow("negativo") << -5.0 << QColor(10, 20, 30);
    QTest::newRow("50") << 50.0 << QColor(105, 120, 135);
    QTest::newRow("100") << 100.0 << QColor(200, 220, 240);
    QTest::newRow("150") << 150.0 << QColor(200, 220, 240);
}

void TstModelo::misturarCorLimites()
{
    QFETCH(double, percentual);
    QFETCH(QColor, esperada);
    // The inputs have alpha 40 and 0 while the expected colours are opaque, so the result must
    // have alpha 255 even at the ends, where one input is returned otherwise unchanged.
    const QColor resultado = misturarCor(QColor(10, 20, 30, 40), QColor(200, 220, 240, 0), percentual);
    QCOMPARE(resultado.rgba(), esperada.rgba());
}

void TstModelo::corTextoParaFundo_data()
{
    QTest::addColumn<QColor>("fundo");
    QTest::addColumn<QColor>("texto");
    // Luminosidade HSL (máximo + mínimo) / 2: 127 ainda é escuro, 128 já é claro.
    QTest::newRow("cinza 127") << QColor(127, 127, 127) << QColor(Qt::white);
    QTest::newRow("cinza 128") << QColor(128, 128, 128) << QColor(Qt::black);
    // (255 + 0) / 2 = 127.5 already counts as light; halving with integers would give 127 and turn
    // the text white.
    QTest::newRow("vermelho puro") << QColor(255, 0, 0) << QColor(Qt::black);
    // (200 + 0) / 2 = 100, below the limit, so the text is white.
    QTest::newRow("azul escuro") << QColor(0, 0, 200) << QColor(Qt::white);
}

void TstModelo::corTextoParaFundo()
{
    QFETCH(QColor, fundo);
    QFETCH(QColor, texto);
    // The "::" is needed because the slot of the same name hides the free function inside the
    // class.
    QCOMPARE(::corTextoParaFundo(fundo), texto);
}

// The role value may hold a colour or a brush; other contents give an invalid colour, which
// callers can detect with isValid().
void TstModelo::corDoPapel()
{
    QCOMPARE(::corDoPapel(QColor(1, 2, 3)), QColor(1, 2, 3));
    QCOMPARE(::corDoPapel(QBrush(QColor(4, 5, 6))), QColor(4, 5, 6));
    // A default QBrush still reports black as its colour, so an unset brush has to be recognised
    // by its style and not by its colour.
    QVERIFY(!::corDoPapel(QBrush()).isValid());
    QVERIFY(!::corDoPapel(QVariant()).isValid());
    // QVariant is able to convert such a string to a QColor, so the stored type has to be checked
    // before converting.
    QVERIFY(!::corDoPapel(QStringLiteral("#ffffff")).isValid());
}

void TstModelo::luminanciaRelativa_data()
{
    QTest::addColumn<QColor>("cor");
    QTest::addColumn<double>("esperada");
    QTest::newRow("preto") << QColor(0, 0, 0) << 0.0;
    QTest::newRow("branco") << QColor(255, 255, 255) << 1.0;
    // 10/255 fica no trecho linear (≤ 0,04045); 128/255 no de potência.
    QTest::newRow("cinza 10") << QColor(10, 10, 10) << (10.0 / 255.0) / 12.92;
    // About 0.216: a mid grey on screen has roughly a fifth of the luminance of white.
    QTest::newRow("cinza 128") << QColor(128, 128, 128) << std::pow((128.0 / 255.0 + 0.055) / 1.055, 2.4);
    // A saturated channel linearises to 1, so a pure colour yields just its own weight: 0.7152 for
    // green and 0.2126 for red.
    QTest::newRow("verde puro") << QColor(0, 255, 0) << 0.7152;
    QTest::newRow("alfa ignorado") << QColor(255, 0, 0, 10) << 0.2126;
}

void TstModelo::luminanciaRelativa()
{
    QFETCH(QColor, cor);
    QFETCH(double, esperada);
    QVERIFY(std::abs(::luminanciaRelativa(cor) - esperada) < 1e-9);
}

// The text colour is one of two fixed tones, and the boundary lies between greys 122 and 123, not
// at the 127/128 of corTextoParaFundo. That is where the contrast ratio (L1 + 0.05) / (L2 + 0.05)
// changes sides: grey 122 gives about 3.70 with the light tone against 3.67 with the dark one, and
// grey 123 gives about 3.65 against 3.72.
void TstModelo::textoDoCabecalho_data()
{
    const QColor claro(QStringLiteral("#eeeeee"));
    const QColor escuro(QStringLiteral("#202329"));
    QTest::addColumn<QColor>("preenchimento");
    QTest::addColumn<QColor>("texto");
    QTest::newRow("sem cor") << QColor(QStringLiteral("#353535")) << claro;
    // #5d5d5d is grey 93, the result of cleararCor20 on #353535, so a lightened default header
    // keeps its light text.
    QTest::newRow("#353535 clareado") << QColor(QStringLiteral("#5d5d5d")) << claro;
    QTest::newRow("cinza 122") << QColor(122, 122, 122) << claro;
    QTest::newRow("cinza 123") << QColor(123, 123, 123) << escuro;
    QTest::newRow("selecionada") << QColor(QStringLiteral("#55d6a0")) << escuro;
    QTest::newRow("branco") << QColor(Qt::white) << escuro;
}

void TstModelo::textoDoCabecalho()
{
    QFETCH(QColor, preenchimento);
    QFETCH(QColor, texto);
    QCOMPARE(corTextoCabecalhoTrack(preenchimento), texto);
}

// The value read is kept within 1 to 999999, and 1 also stands for a missing one. The text "x"
// converts to 0 and is then raised to 1, just like a stored zero.
void TstModelo::compassoInicial_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<int>("esperado");
    QTest::newRow("ausente") << QVariant() << 1;
    QTest::newRow("zero") << QVariant(0) << 1;
    QTest::newRow("negativo") << QVariant(-5) << 1;
    QTest::newRow("12") << QVariant(12) << 12;
    QTest::newRow("2000000") << QVariant(2000000) << 999999;
    QTest::newRow("texto inválido") << QVariant(QStringLiteral("x")) << 1;
}

void TstModelo::compassoInicial()
{
    QFETCH(QVariant, valor);
    QFETCH(int, esperado);
    QTableWidgetItem item;
    // An invalid value is not stored at all, so the "ausente" row reads an item on which the role
    // was never set.
    if (valor.isValid())
        item.setData(PapeisLinhaMusica::CompassoInicial, valor);
    // The item overload and the QVariant overload must agree for the same value.
    QCOMPARE(PapeisLinhaMusica::lerCompassoInicial(&item), esperado);
    QCOMPARE(PapeisLinhaMusica::lerCompassoInicial(valor), esperado);
}

void TstModelo::gravarCompassoInicial()
{
    QTableWidgetItem item;
    PapeisLinhaMusica::gravarCompassoInicial(&item, -3);
    // Reads the raw role instead of calling lerCompassoInicial, which would also turn -3 into 1
    // and hide whether the limit was applied on writing.
    QCOMPARE(item.data(PapeisLinhaMusica::CompassoInicial).toInt(), 1);
    PapeisLinhaMusica::gravarCompassoInicial(&item, 7);
    QCOMPARE(item.data(PapeisLinhaMusica::CompassoInicial).toInt(), 7);
    // The cast names the item overload explicitly; a null item reads as the default, 1.
    QCOMPARE(PapeisLinhaMusica::lerCompassoInicial(static_cast<const QTableWidgetItem*>(nullptr)), 1);
}

// Transposition is limited to 6 semitones either way: 9 becomes 6 and -9 becomes -6. A missing
// value means no transposition.
void TstModelo::semitonsTranspose_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<int>("esperado");
    QTest::newRow("ausente") << QVariant() << 0;
    QTest::newRow("9") << QVariant(9) << 6;
    QTest::newRow("-9") << QVariant(-9) << -6;
    QTest::newRow("-3") << QVariant(-3) << -3;
}

void TstModelo::semitonsTranspose()
{
    QFETCH(QVariant, valor);
    QFETCH(int, esperado);
    QCOMPARE(PapeisLinhaMusica::lerSemitonsTranspose(valor), esperado);
}

// 0.0 is the single answer for "no usable tempo": missing, zero, negative, infinite and NaN all
// end there, so a caller needs only one test before dividing by the result.
void TstModelo::bpmOriginal_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<double>("esperado");
    QTest::newRow("ausente") << QVariant() << 0.0;
    QTest::newRow("zero") << QVariant(0.0) << 0.0;
    QTest::newRow("negativo") << QVariant(-90.0) << 0.0;
    QTest::newRow("infinito") << QVariant(qInf()) << 0.0;
    QTest::newRow("NaN") << QVariant(qQNaN()) << 0.0;
    QTest::newRow("92.5") << QVariant(92.5) << 92.5;
}

void TstModelo::bpmOriginal()
{
    QFETCH(QVariant, valor);
    QFETCH(double, esperado);
    QCOMPARE(PapeisLinhaMusica::lerBpmOriginal(valor), esperado);
}

// Volumes are integers in tenths of a decibel, limited to -601 to 60. A stored 100 is read as 60,
// or +6.0 dB, whose gain is 10^(6/20), about 1.995. The step from -600 to -601 is not a normal
// tenth: -600 still has gain 0.001, while -601 means silence and has gain exactly 0.
void TstModelo::volumeClipe_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<int>("esperado");
    QTest::addColumn<double>("ganho");
    QTest::newRow("ausente") << QVariant() << 0 << 1.0;
    QTest::newRow("100") << QVariant(100) << 60 << std::pow(10.0, 0.3);
    QTest::newRow("-700") << QVariant(-700) << -601 << 0.0;
    QTest::newRow("-601") << QVariant(-601) << -601 << 0.0;
    QTest::newRow("-600") << QVariant(-600) << -600 << 0.001;
    QTest::newRow("-60") << QVariant(-60) << -60 << std::pow(10.0, -0.3);
}

void TstModelo::volumeClipe()
{
    QFETCH(QVariant, valor);
    QFETCH(int, esperado);
    QFETCH(double, ganho);
    QTableWidgetItem item;
    if (valor.isValid())
        item.setData(PapeisClipe::VolumeClipe, valor);
    // The role is stored unrestricted here, so the limits checked are those applied on reading;
    // the gain is then computed from the limited value.
    const int lido = PapeisClipe::lerVolumeClipe(&item);
    QCOMPARE(lido, esperado);
    QVERIFY(qAbs(EscalaVolume::ganho(lido) - ganho) < 1e-12);
}

// Delays keep their sign and are limited to 600000 in either direction; a missing value means no
// delay.
void TstModelo::atrasoMs_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<int>("esperado");
    QTest::newRow("ausente") << QVariant() << 0;
    QTest::newRow("-250") << QVariant(-250) << -250;
    QTest::newRow("acima") << QVariant(900000) << 600000;
    QTest::newRow("abaixo") << QVariant(-900000) << -600000;
}

void TstModelo::atrasoMs()
{
    QFETCH(QVariant, valor);
    QFETCH(int, esperado);
    QCOMPARE(PapeisClipe::lerAtrasoMs(valor), esperado);
}

// A stored mode takes precedence; the automatic flag is consulted only when the mode is absent,
// giving 3 if true and 0 otherwise. Valid results are 0 and 2 to 7: a stored 1 becomes 3, values
// above 7 become 7 and negative ones become 0. Mode 3 is normal speed, 1.0, and 0 has speed 0.0.
void TstModelo::modoRolagem_data()
{
    QTest::addColumn<QVariant>("modo");
    QTest::addColumn<QVariant>("automatica");
    QTest::addColumn<int>("esperado");
    QTest::addColumn<double>("velocidade");
    QTest::newRow("nada") << QVariant() << QVariant() << 0 << 0.0;
    QTest::newRow("ausente com automática") << QVariant() << QVariant(true) << 3 << 1.0;
    QTest::newRow("ausente sem automática") << QVariant() << QVariant(false) << 0 << 0.0;
    QTest::newRow("1 vira 3") << QVariant(1) << QVariant(true) << 3 << 1.0;
    QTest::newRow("12 vira 7") << QVariant(12) << QVariant(true) << 7 << 4.0;
    QTest::newRow("negativo vira manual") << QVariant(-2) << QVariant(true) << 0 << 0.0;
    QTest::newRow("2") << QVariant(2) << QVariant(true) << 2 << 0.5;
    QTest::newRow("4") << QVariant(4) << QVariant(true) << 4 << 1.5;
    QTest::newRow("5") << QVariant(5) << QVariant(true) << 5 << 2.0;
    QTest::newRow("6") << QVariant(6) << QVariant(true) << 6 << 3.0;
    // O modo guardado vale mesmo com a rolagem automática desligada.
    QTest::newRow("0 com automática") << QVariant(0) << QVariant(true) << 0 << 0.0;
}

void TstModelo::modoRolagem()
{
    QFETCH(QVariant, modo);
    QFETCH(QVariant, automatica);
    QFETCH(int, esperado);
    QFETCH(double, velocidade);
    QTableWidgetItem item;
    // Both roles are set only when the row supplies them, since an absent mode and a stored 0
    // behave differently when the automatic flag is true.
    if (modo.isValid())
        item.setData(PapeisClipe::ModoRolagem, modo);
    if (automatica.isValid())
        item.setData(PapeisClipe::RolagemAutomatica, automatica);
    const int lido = PapeisClipe::lerModoRolagem(&item);
    QCOMPARE(lido, esperado);
    QCOMPARE(PapeisClipe::velocidadeModoRolagem(lido), velocidade);
}

// One write updates two roles: the mode itself and the automatic flag, which is true for mode 5
// and false for 0. This keeps code that reads only the flag in step with the mode.
void TstModelo::gravarModoRolagem()
{
    QTableWidgetItem item;
    PapeisClipe::gravarModoRolagem(&item, 5);
    QCOMPARE(item.data(PapeisClipe::RolagemAutomatica).toBool(), true);
    QCOMPARE(PapeisClipe::lerModoRolagem(&item), 5);
    // Reuses the same item so that the flag has to go back from true to false, not merely stay
    // unset.
    PapeisClipe::gravarModoRolagem(&item, 0);
    QCOMPARE(item.data(PapeisClipe::RolagemAutomatica).toBool(), false);
    QCOMPARE(PapeisClipe::lerModoRolagem(&item), 0);
}

// Transpor is the one flag here that defaults to true, for an empty item as well as for a null
// one; the other flags default to false and the texts to empty.
void TstModelo::padroesDosCabecalhos()
{
    QTableWidgetItem vazio;
    QCOMPARE(PapeisCabecalhoTrack::lerTranspor(&vazio), true);
    QCOMPARE(PapeisCabecalhoTrack::lerPreservarFormantes(&vazio), false);
    QCOMPARE(PapeisCabecalhoTrack::lerRecolhido(&vazio), false);
    QCOMPARE(PapeisCabecalhoTrack::lerMuteStandby(&vazio), false);
    QCOMPARE(PapeisCabecalhoTrack::lerMuteTrack(&vazio), false);
    QVERIFY(PapeisCabecalhoTrack::lerIdGrupo(&vazio).isEmpty());
    QVERIFY(PapeisCabecalhoTrack::lerGrupoPai(&vazio).isEmpty());
    QVERIFY(PapeisCabecalhoTrack::lerArquivoStandby(&vazio).isEmpty());
    QCOMPARE(PapeisCabecalhoTrack::lerTranspor(static_cast<const QTableWidgetItem*>(nullptr)), true);

    QTableWidgetItem semTranspor;
    // An explicit false must be told apart from a missing role: toBool() on an invalid QVariant is
    // also false, so the reader has to check validity first.
    semTranspor.setData(PapeisCabecalhoTrack::Transpor, false);
    QCOMPARE(PapeisCabecalhoTrack::lerTranspor(&semTranspor), false);

    QTableWidgetItem musica;
    QCOMPARE(PapeisLinhaMusica::lerMetronomoLigado(&musica), false);
    QCOMPARE(PapeisLinhaMusica::lerPularProxima(&musica), false);
    QCOMPARE(PapeisLinhaMusica::lerMetronomoDobrado(&musica), false);
}

// The width stored in the header item wins over the actual column width, which is only used when
// nothing is stored.
void TstModelo::larguraDaColuna()
{
    QTableWidget tabela(1, 3);
    tabela.setColumnWidth(0, 140);
    tabela.setColumnWidth(1, 90);
    auto* comLargura = new QTableWidgetItem(QStringLiteral("Track 2"));
    comLargura->setData(PapeisCabecalhoTrack::Largura, 220);
    // The table takes ownership of the header item, hence the plain new without a matching delete.
    tabela.setHorizontalHeaderItem(1, comLargura);
    tabela.setColumnHidden(2, true);

    QCOMPARE(PapeisCabecalhoTrack::lerLargura(&tabela, 0), 140);
    // The column itself is 90 wide, so 220 can only come from the role.
    QCOMPARE(PapeisCabecalhoTrack::lerLargura(&tabela, 1), 220);
    // Qt reports width 0 for a hidden column; with no stored width either, the reader falls back
    // to 100.
    QCOMPARE(PapeisCabecalhoTrack::lerLargura(&tabela, 2), 100);
}

// ArquivoAusente holds the path that was not found, not a yes/no flag. The clip counts as missing
// only while that path equals its current Caminho, so pointing the clip at another file cancels
// the mark without having to clear it.
void TstModelo::arquivoAusente()
{
    QTableWidgetItem item;
    // Neither role is set, so both paths are empty and equal; that must not count as missing.
    QVERIFY(!PapeisClipe::arquivoEstaAusente(&item));
    item.setData(PapeisClipe::Caminho, QStringLiteral("/m/baixo.wav"));
    item.setData(PapeisClipe::ArquivoAusente, QStringLiteral("/m/baixo.wav"));
    QVERIFY(PapeisClipe::arquivoEstaAusente(&item));
    item.setData(PapeisClipe::Caminho, QStringLiteral("/m/outro.wav"));
    QVERIFY(!PapeisClipe::arquivoEstaAusente(&item));
    QVERIFY(!PapeisClipe::arquivoEstaAusente(nullptr));
}

// Values below -600 share one fixed text instead of a number. From there up, the integer is shown
// as decibels with one decimal; positive values carry an explicit "+" and zero has no sign.
void TstModelo::escalaVolume_data()
{
    QTest::addColumn<int>("valor");
    QTest::addColumn<QString>("texto");
    QTest::newRow("-601") << -601 << QString::fromUtf8("\xE2\x88\x92\xE2\x88\x9E");
    QTest::newRow("-700") << -700 << QString::fromUtf8("\xE2\x88\x92\xE2\x88\x9E");
    QTest::newRow("-600") << -600 << "-60.0";
    QTest::newRow("-120") << -120 << "-12.0";
    // Dividing -1 by 10 as integers gives 0 and would lose the sign, so this row guards the values
    // between -9 and -1.
    QTest::newRow("-1") << -1 << "-0.1";
    QTest::newRow("0") << 0 << "0.0";
    QTest::newRow("35") << 35 << "+3.5";
    QTest::newRow("60") << 60 << "+6.0";
}

void TstModelo::escalaVolume()
{
    QFETCH(int, valor);
    QFETCH(QString, texto);
    // A casa decimal é sempre ponto, qualquer que seja o idioma.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QCOMPARE(EscalaVolume::texto(valor), texto);
    // The default locale is shared by the whole process, so the tests that follow would otherwise
    // format numbers with a decimal comma.
    QLocale::setDefault(QLocale::c());
}

// Decibels become tenths, rounded to nearest with halves going away from zero: -3.25 is -32.5 and
// gives -33, while 3.25 gives 33. The result is then limited to -601 to 60.
void TstModelo::volumeDeDecibeis_data()
{
    QTest::addColumn<double>("db");
    QTest::addColumn<int>("esperado");
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("-3.25") << -3.25 << -33;
    QTest::newRow("3.25") << 3.25 << 33;
    QTest::newRow("-3.24") << -3.24 << -32;
    QTest::newRow("acima") << 12.0 << 60;
    QTest::newRow("-60.0") << -60.0 << -600;
    // Rounding decides between the quietest audible step and silence: -600.4 gives -600, while
    // -600.6 in the next row gives -601.
    QTest::newRow("-60.04") << -60.04 << -600;
    QTest::newRow("-60.06") << -60.06 << -601;
    QTest::newRow("-80") << -80.0 << -601;
    // Infinity cannot be converted to int with a defined result, so the lower limit has to be
    // applied before the conversion.
    QTest::newRow("-inf") << -qInf() << -601;
}

void TstModelo::volumeDeDecibeis()
{
    QFETCH(double, db);
    QFETCH(int, esperado);
    QCOMPARE(EscalaVolume::deDecibeis(db), esperado);
}

// Only the suffix of the file name counts, compared without regard to case; the file is not
// opened, and these paths need not exist.
void TstModelo::arquivoVideo_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<bool>("video");
    QTest::newRow("mp4") << "/shows/abertura.mp4" << true;
    QTest::newRow("MKV") << "clipe.MKV" << true;
    QTest::newRow("mov") << "a.b.mov" << true;
    QTest::newRow("avi") << "x.avi" << true;
    QTest::newRow("WebM") << "x.WebM" << true;
    QTest::newRow("m4v") << "x.m4v" << true;
    QTest::newRow("sem sufixo") << "/shows/mp4" << false;
    QTest::newRow("wav") << "baixo.wav" << false;
    // The dot belongs to a folder, so searching the whole path for the last dot would find a
    // suffix that the file does not have.
    QTest::newRow("pasta com ponto") << "/shows.mp4/notas" << false;
    // Only the last suffix is considered, here "txt".
    QTest::newRow("mp4 no meio") << "video.mp4.txt" << false;
}

void TstModelo::arquivoVideo()
{
    QFETCH(QString, caminho);
    QFETCH(bool, video);
    QCOMPARE(ehArquivoVideo(caminho), video);
}

void TstModelo::imagemStandby_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<bool>("imagem");
    QTest::newRow("png") << "/palco/logo.png" << true;
    QTest::newRow("JPG") << "capa.JPG" << true;
    QTest::newRow("jpeg") << "capa.jpeg" << true;
    QTest::newRow("Bmp") << "capa.Bmp" << true;
    QTest::newRow("webp") << "capa.webp" << true;
    QTest::newRow("video") << "espera.mp4" << false;
    // GIF is an image format but is not on the accepted list, so it is refused like a video.
    QTest::newRow("gif") << "espera.gif" << false;
    QTest::newRow("sem sufixo") << "/palco/png" << false;
    QTest::newRow("pasta com ponto") << "/capas.png/espera" << false;
    QTest::newRow("vazio") << "" << false;
}

void TstModelo::imagemStandby()
{
    QFETCH(QString, arquivo);
    QFETCH(bool, imagem);
    QCOMPARE(ehImagemStandby(arquivo), imagem);
}

// Combines the header's type with the file's suffix. A null header and an unknown type such as
// "Audio" follow the audio rule, consistent with tipoTrack. The MIDI, cue and group rows refuse a
// WAV that an audio track would accept.
void TstModelo::arquivoCompativel_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<bool>("compativel");
    QTest::newRow("nulo wav") << "<nulo>" << "/a/b.WAV" << true;
    QTest::newRow("audio mp3") << "audio" << "b.mp3" << true;
    QTest::newRow("audio pdf") << "audio" << "b.pdf" << false;
    QTest::newRow("desconhecido wav") << "Audio" << "b.wav" << true;
    QTest::newRow("partitura PDF") << "partitura" << "score.PDF" << true;
    QTest::newRow("partitura wav") << "partitura" << "score.wav" << false;
    QTest::newRow("video mov") << "video" << "c.mov" << true;
    QTest::newRow("video wav") << "video" << "c.wav" << false;
    QTest::newRow("midi wav") << "midi" << "c.wav" << false;
    QTest::newRow("cue wav") << "cue" << "c.wav" << false;
    QTest::newRow("grupo wav") << "grupo" << "c.wav" << false;
    // A file named just "wav" has no suffix, so it is refused even on an audio track.
    QTest::newRow("audio sem sufixo") << "audio" << "wav" << false;
}

void TstModelo::arquivoCompativel()
{
    QFETCH(QString, tipo);
    QFETCH(QString, caminho);
    QFETCH(bool, compativel);
    const auto item = cabecalhoComTipo(tipo);
    QCOMPARE(arquivoCompativelComTrack(item.get(), caminho), compativel);
}

// QTEST_MAIN creates a QApplication when Qt Widgets is in use, which the QTableWidget in
// larguraDaColuna requires. The .moc include below is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TstModelo)
#include "tst_modelo.moc"
