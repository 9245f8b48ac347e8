// Pintura do grid de tracks medida em imagens de verdade: o delegado das células
// (cor do clipe, destaque, pulso do arquivo ausente nas duas pontas, células de
// grupo), as seções do cabeçalho (preenchimento, cor do texto dos dois lados do
// limiar, barra e linha de fechamento do grupo, selo "G", números que seguem a
// ordem visual) e as linhas do grid continuadas até as bordas.

#include "JanelaTracks.h"

#include "panels/model/CoresPainel.h"
#include "panels/model/PapeisClipe.h"
#include "panels/tracks/DelegadoCabecalhoTrack.h"
#include "panels/tracks/DelegadoCorTrack.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace {

// Expected colours are written out here and not read from the delegates, so a change in what is
// painted makes the comparisons fail.
const QColor destaque(QStringLiteral("#55D6A0"));
const QColor textoEscuro(QStringLiteral("#202329"));
const QColor textoClaro(QStringLiteral("#eeeeee"));
const QColor linhaGrid(QStringLiteral("#414141"));

// Quantos pixels da área têm exatamente a cor.
int pixelsDaCor(const QImage& imagem, const QRect& area, const QColor& cor)
{
    // The match is exact on RGB. Smoothed glyph edges blend with the background and are not
    // counted, so the texts used with this need strokes with solid pixels. The area is first
    // clipped to the image, which keeps pixelColor within bounds.
    int total = 0;
    const QRect dentro = area.intersected(imagem.rect());
    for (int y = dentro.top(); y <= dentro.bottom(); ++y)
        for (int x = dentro.left(); x <= dentro.right(); ++x)
            total += imagem.pixelColor(x, y).rgb() == cor.rgb();
    return total;
}

// Guarda os textos pintados e a cor da caneta de cada um, sem rasterizar nada.
class MotorTextos : public QPaintEngine {
public:
    // Declaring all features keeps QPainter from emulating missing ones, so text arrives at
    // drawTextItem as text.
    MotorTextos()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    // Returning false would make QPainter refuse to start, and nothing would be recorded.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // State changes need no copy here: drawTextItem asks the active painter for its pen at the
    // moment of drawing.
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // As versões padrão de polígono chamam uma à outra.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    // Adds one entry to both lists per text item, in painting order, so textos and cores stay
    // aligned by index. The tests compare whole labels, which relies on a label arriving as a
    // single item.
    void drawTextItem(const QPointF&, const QTextItem& item) override
    {
        textos << item.text();
        cores << painter()->pen().color();
    }
    Type type() const override { return QPaintEngine::User; }

    QStringList textos;
    QList<QColor> cores;
};

// Gives QPainter a target whose engine only records. A widget can be rendered into it and the
// labels read back as strings instead of being recognised from pixels.
class DispositivoTextos : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &motor; }
    // Mutable because paintEngine() is const and still has to return a pointer that can be written
    // through. The engine lives and dies with the device, so its lists must be copied out before
    // the device goes.
    mutable MotorTextos motor;

protected:
    // Describes a 2000 × 200 surface at 96 dpi, 32 bits deep and with no scaling. Font metrics and
    // layout are derived from these values, so they must be consistent and not zero.
    int metric(PaintDeviceMetric metrica) const override
    {
        switch (metrica) {
        case PdmWidth:
            return 2000;
        case PdmHeight:
            return 200;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // This metric is a fixed-point ratio, so the scale factor itself stands for 1.0, in
            // agreement with the case above.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

// The cell text is the last part of the path: "/m/voz.wav" shows "voz.wav". No colours are set, so
// the caller decides them. The item belongs to the caller until setItem hands it to a grid.
QTableWidgetItem* clipe(const QString& caminho)
{
    auto* item = new QTableWidgetItem(caminho.section(QLatin1Char('/'), -1));
    item->setData(PapeisClipe::Caminho, caminho);
    return item;
}

} // namespace

// Painting is measured in three ways: a cell painted straight by the delegate into an image, a
// grab of the widgets on screen, and a recording of the header texts. The first isolates the
// delegate from the style sheet; the second includes the style sheet and the real geometry.
class TstPinturaTracks : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;

    // Uma célula pintada pelo delegado do grid num retângulo de 100 × 28, com
    // paleta conhecida.
    static QImage pintarCelula(JanelaTracks& j, int linha, int coluna, bool selecionada)
    {
        QImage imagem(100, 28, QImage::Format_RGB32);
        // Magenta is not an expected colour in these tests, so a pixel the delegate leaves
        // unpainted can be told apart.
        imagem.fill(Qt::magenta);
        QStyleOptionViewItem opcao;
        opcao.rect = imagem.rect();
        opcao.font = j.grid->font();
        // Unusual values for Base and Text make it clear when the delegate fell back to the
        // palette instead of using a colour of the cell.
        opcao.palette.setColor(QPalette::Base, QColor(1, 2, 3));
        opcao.palette.setColor(QPalette::Text, QColor(200, 201, 202));
        opcao.state = QStyle::State_Enabled;
        if (selecionada)
            opcao.state |= QStyle::State_Selected;
        QPainter painter(&imagem);
        // Calls the delegate directly, without the grid painting anything underneath, so the
        // window does not need to be shown.
        j.grid->itemDelegate()->paint(&painter, opcao, j.grid->model()->index(linha, coluna));
        return imagem;
    }

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    void cleanupTestCase() { ambiente.encerrar(); }

    void celulas_data();
    void celulas();
    void delegadoSemPaiPulsaNoMeio();
    void celulaDeGrupo_data();
    void celulaDeGrupo();
    void gridDeVerdadeUsaODelegado();
    void secoes_data();
    void secoes();
    void blocoDoGrupo();
    void textosDasSecoes();
    void linhasAteAsBordas();
};

// The caso column is read as text by celulas(): what follows "fundo " is the background colour,
// and the number after "ausente " is the pulse. The row order also tells the precedence: a missing
// file beats selection, and selection beats the colour of the clip.
void TstPinturaTracks::celulas_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("selecionada");
    QTest::addColumn<QColor>("preenchimento");
    QTest::addColumn<QColor>("texto");
    const QColor base(1, 2, 3);
    // The cell lightens the clip colour by 40% towards white: 0.6 × 0 + 0.4 × 255 = 102, which is
    // #666666.
    QTest::newRow("preto clareado, texto branco")
        << QStringLiteral("fundo #000000") << false << QColor("#666666") << QColor(Qt::white);
    QTest::newRow("branco, texto escuro")
        << QStringLiteral("fundo #ffffff") << false << QColor(Qt::white) << textoEscuro;
    QTest::newRow("sem cores: Base e Text") << QStringLiteral("sem cor") << false << base << QColor(200, 201, 202);
    QTest::newRow("sem fundo, texto próprio")
        << QStringLiteral("texto próprio") << false << base << QColor(10, 200, 10);
    QTest::newRow("selecionada") << QStringLiteral("fundo #000000") << true << destaque << textoEscuro;
    QTest::newRow("alvo de arraste") << QStringLiteral("arraste") << false << destaque << textoEscuro;
    // The red channel runs from 120 to 240 with the pulse, 120 + 120 × pulse, while green and blue
    // stay at 30 and 35. A pulse of 0.5 gives 180.
    QTest::newRow("ausente, pulso 0")
        << QStringLiteral("ausente 0") << false << QColor(120, 30, 35) << QColor(Qt::white);
    QTest::newRow("ausente, pulso 1")
        << QStringLiteral("ausente 1") << false << QColor(240, 30, 35) << QColor(Qt::white);
    // Selection does not hide the warning: the fill is the pulsing red and not the highlight
    // colour.
    QTest::newRow("ausente e selecionada pulsa")
        << QStringLiteral("ausente 0.5") << true << QColor(180, 30, 35) << QColor(Qt::white);
    // The mark holds the path that was missing. Once the cell points to another path the mark no
    // longer applies, and the normal lightened colour returns.
    QTest::newRow("ausente de outro caminho")
        << QStringLiteral("ausente antigo") << false << QColor("#666666") << QColor(Qt::white);
    // Without the property on the grid the pulse counts as 0, hence 120.
    QTest::newRow("sem pulso ainda")
        << QStringLiteral("ausente sem pulso") << false << QColor(120, 30, 35) << QColor(Qt::white);
}

void TstPinturaTracks::celulas()
{
    QFETCH(QString, caso);
    QFETCH(bool, selecionada);
    QFETCH(QColor, preenchimento);
    QFETCH(QColor, texto);

    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("Baixo", "audio")});
    // A row of capital M has thick vertical strokes, which leave pixels in the exact text colour
    // for the count below.
    QTableWidgetItem* item = clipe(QStringLiteral("/m/MMMMMMMM.wav"));
    if (caso.startsWith(QLatin1String("fundo ")))
        item->setBackground(QColor(caso.mid(6)));
    if (caso == QStringLiteral("texto próprio"))
        item->setForeground(QColor(10, 200, 10));
    if (caso == QLatin1String("arraste"))
        item->setData(PapeisClipe::DestacadoArraste, true);
    if (caso.startsWith(QLatin1String("ausente"))) {
        // The black background gives the missing cases something to override: if the mark is
        // ignored, #666666 appears instead of red.
        item->setBackground(QColor("#000000"));
        const bool antigo = caso == QLatin1String("ausente antigo");
        item->setData(PapeisClipe::ArquivoAusente,
                      antigo ? QStringLiteral("/m/outro.wav") : QStringLiteral("/m/MMMMMMMM.wav"));
        // The property is left unset for the row without a pulse and for the outdated mark. In the
        // other rows "ausente 0.5" yields 0.5.
        if (caso != QLatin1String("ausente sem pulso") && !antigo)
            j.grid->setProperty("pulsoArquivoAusente", caso.section(QLatin1Char(' '), 1).toDouble());
    }
    // The grid takes ownership of the item and replaces whatever the cell held, so the roles are
    // all in place before the cell is painted.
    j.grid->setItem(0, 0, item);

    const QImage imagem = pintarCelula(j, 0, 0, selecionada);
    // Fundo pelos cantos e pela faixa de 5 px da esquerda, que o texto nunca ocupa.
    for (const QPoint& ponto : {QPoint(0, 0), QPoint(99, 27), QPoint(2, 14), QPoint(97, 14)})
        QCOMPARE(imagem.pixelColor(ponto).rgb(), preenchimento.rgb());
    QVERIFY2(pixelsDaCor(imagem, QRect(5, 0, 90, 28), texto) > 0, "o texto não saiu na cor esperada");
    // Any magenta left would be a part of the rectangle that the delegate did not fill.
    QCOMPARE(pixelsDaCor(imagem, imagem.rect(), Qt::magenta), 0);
}

// A delegate with no parent has no grid to read the pulse from and uses the middle of the range:
// 120 + 120 × 0.5 = 180. This differs from a grid without the property, which counts as 0.
void TstPinturaTracks::delegadoSemPaiPulsaNoMeio()
{
    QTableWidget grid(1, 1);
    QTableWidgetItem* item = clipe(QStringLiteral("/m/a.wav"));
    item->setData(PapeisClipe::ArquivoAusente, QStringLiteral("/m/a.wav"));
    grid.setItem(0, 0, item);
    DelegadoCorTrack delegado;
    QImage imagem(40, 20, QImage::Format_RGB32);
    QStyleOptionViewItem opcao;
    opcao.rect = imagem.rect();
    QPainter painter(&imagem);
    delegado.paint(&painter, opcao, grid.model()->index(0, 0));
    // The painter has to finish with the image before its pixels are read.
    painter.end();
    QCOMPARE(imagem.pixelColor(1, 1), QColor(180, 30, 35));
}

// A group cell has no clip of its own; it is filled when a member has content in the same row. The
// colour (1, 2, 3) is the palette's Base and means that nothing was found.
void TstPinturaTracks::celulaDeGrupo_data()
{
    QTest::addColumn<QColor>("corGrupo");
    QTest::addColumn<QString>("clipeDoMembro");
    QTest::addColumn<QColor>("preenchimento");
    QTest::newRow("membro com áudio")
        << QColor("#204080") << QStringLiteral("audio") << clarearCor40(QColor("#204080"));
    QTest::newRow("membro com CUE") << QColor("#204080") << QStringLiteral("cue") << clarearCor40(QColor("#204080"));
    QTest::newRow("membro com notas") << QColor("#204080") << QStringLiteral("midi") << clarearCor40(QColor("#204080"));
    // With no group colour the filled cell uses a fixed grey, so the content still shows.
    QTest::newRow("grupo sem cor") << QColor() << QStringLiteral("audio") << QColor("#a0a0a0");
    // A CUE text made of spaces alone does not count as content, and neither does a MIDI clip
    // whose note list is empty.
    QTest::newRow("CUE só de brancos") << QColor("#204080") << QStringLiteral("cue vazio") << QColor(1, 2, 3);
    QTest::newRow("MIDI sem notas") << QColor("#204080") << QStringLiteral("midi vazio") << QColor(1, 2, 3);
    QTest::newRow("nenhum clipe") << QColor("#204080") << QStringLiteral("") << QColor(1, 2, 3);
    // The clip is in the same row but in a column whose parent is not the group, so the group cell
    // must stay empty.
    QTest::newRow("clipe fora do grupo") << QColor("#204080") << QStringLiteral("fora") << QColor(1, 2, 3);
}

void TstPinturaTracks::celulaDeGrupo()
{
    QFETCH(QColor, corGrupo);
    QFETCH(QString, clipeDoMembro);
    QFETCH(QColor, preenchimento);

    JanelaTracks j;
    // Banda (grupo) | Voz (membro) | Click (fora do grupo)
    j.montarColunas({cabecalhoTrack("Banda", "grupo", corGrupo, "g1"), cabecalhoTrack("Voz", "audio", {}, {}, "g1"),
                     cabecalhoTrack("Click", "audio")},
                    2);
    QTableWidgetItem* membro = j.grid->item(0, 1);
    if (clipeDoMembro == QLatin1String("audio"))
        membro->setData(PapeisClipe::Caminho, QStringLiteral("/m/voz.wav"));
    else if (clipeDoMembro == QLatin1String("cue"))
        membro->setData(PapeisClipe::TextoCue, QStringLiteral("Verso"));
    else if (clipeDoMembro == QLatin1String("cue vazio"))
        membro->setData(PapeisClipe::TextoCue, QStringLiteral("   "));
    else if (clipeDoMembro.startsWith(QLatin1String("midi"))) {
        // Both MIDI cases pass through here. The list gets a note in the "midi" case and stays
        // empty in "midi vazio", while the other fields are the same.
        QJsonArray notas;
        if (clipeDoMembro == QLatin1String("midi"))
            notas.append(QJsonObject{{"inicio", 0}, {"duracao", 960}, {"nota", 60}, {"velocidade", 100}});
        membro->setData(PapeisClipe::DadosMidi, QJsonObject{{"canal", 1}, {"compassos", 8}, {"notas", notas}});
    } else if (clipeDoMembro == QLatin1String("fora"))
        j.grid->item(0, 2)->setData(PapeisClipe::Caminho, QStringLiteral("/m/click.wav"));

    // The point (2, 2) lies in the left strip that text does not reach, so it shows the pure fill.
    QCOMPARE(pintarCelula(j, 0, 0, false).pixelColor(2, 2).rgb(), preenchimento.rgb());
    // A outra música não tem clipe nenhum.
    QCOMPARE(pintarCelula(j, 1, 0, false).pixelColor(2, 2), QColor(1, 2, 3));
}

void TstPinturaTracks::gridDeVerdadeUsaODelegado()
{
    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("Baixo", "audio", QColor("#000000")), cabecalhoTrack("Voz", "audio")});
    QTableWidgetItem* item = clipe(QStringLiteral("/m/baixo.wav"));
    item->setBackground(QColor("#000000"));
    item->setForeground(Qt::white);
    j.grid->setItem(0, 0, item);
    QTableWidgetItem* ausente = clipe(QStringLiteral("/m/voz.wav"));
    ausente->setData(PapeisClipe::ArquivoAusente, QStringLiteral("/m/voz.wav"));
    j.grid->setItem(0, 1, ausente);
    // The pulse is read from the grid at painting time, so it is set before the window is shown
    // and grabbed.
    j.grid->setProperty("pulsoArquivoAusente", 1.0);
    QVERIFY(j.mostrar());

    // A folha de estilo pinta ::item por conta própria; o delegado pinta por cima dela.
    QImage imagem = j.grid->viewport()->grab().toImage();
    // Cell positions come from the grid itself, since the grab covers the whole viewport. The
    // offset of 2 px used below keeps the samples off the cell borders.
    const QRect baixo = j.grid->visualRect(j.grid->model()->index(0, 0));
    const QRect voz = j.grid->visualRect(j.grid->model()->index(0, 1));
    QCOMPARE(imagem.pixelColor(baixo.topLeft() + QPoint(2, 2)), QColor("#666666"));
    QCOMPARE(imagem.pixelColor(voz.topLeft() + QPoint(2, 2)), QColor(240, 30, 35));

    j.grid->selecionarSozinha(0, 0);
    // A grab is a snapshot, so the selection needs a new one. The cell rectangles remain valid
    // because nothing was moved or resized.
    imagem = j.grid->viewport()->grab().toImage();
    QCOMPARE(imagem.pixelColor(baixo.topLeft() + QPoint(2, 2)), destaque);
    QVERIFY(pixelsDaCor(imagem, baixo, textoEscuro) > 0);
}

void TstPinturaTracks::secoes_data()
{
    QTest::addColumn<QColor>("fundo");
    QTest::addColumn<bool>("selecionada");
    QTest::addColumn<QColor>("preenchimento");
    QTest::addColumn<QColor>("texto");
    // Sections lighten by 20%: 0.8 × 53 + 51 = 93.4, which gives 93, or #5d.
    QTest::newRow("#353535") << QColor("#353535") << false << QColor("#5d5d5d") << textoClaro;
    // A section with no colour of its own gets #353535 as it is, without the lightening applied in
    // the row above.
    QTest::newRow("sem cor") << QColor() << false << QColor("#353535") << textoClaro;
    // clarearCor20: 0,8 × 90 + 51 = 123 e 0,8 × 89 + 51 = 122,2.
    QTest::newRow("preenchimento 123") << QColor(90, 90, 90) << false << QColor(123, 123, 123) << textoEscuro;
    // The pair around the limit fixes it for greys: a fill of 123 takes dark text and 122 takes
    // light text.
    QTest::newRow("preenchimento 122") << QColor(89, 89, 89) << false << QColor(122, 122, 122) << textoClaro;
    QTest::newRow("selecionada") << QColor("#353535") << true << destaque << textoEscuro;
}

void TstPinturaTracks::secoes()
{
    QFETCH(QColor, fundo);
    QFETCH(bool, selecionada);
    QFETCH(QColor, preenchimento);
    QFETCH(QColor, texto);

    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("MMMMMM", "audio", fundo), cabecalhoTrack("Outra", "audio")});
    auto* cabecalho = qobject_cast<DelegadoCabecalhoTrack*>(j.grid->horizontalHeader());
    QVERIFY(j.mostrar());
    // The selection is made with a real click on the header, so it goes through the same path as a
    // user's click. The point x = 50 falls inside the first section.
    if (selecionada)
        QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, QPoint(50, cabecalho->height() / 2));

    const QImage imagem = cabecalho->viewport()->grab().toImage();
    const QRect secao(cabecalho->sectionViewportPosition(0), 0, cabecalho->sectionSize(0), cabecalho->height());
    // The sample sits near the top left corner, away from the text and from the lines on the right
    // and bottom edges.
    QCOMPARE(imagem.pixelColor(secao.topLeft() + QPoint(2, 1)).rgb(), preenchimento.rgb());
    // O texto e o glifo do tipo, na cor do texto; a outra cor de texto não aparece.
    QVERIFY2(pixelsDaCor(imagem, secao, texto) > 0, "o texto não saiu na cor esperada");
    const QColor outra = texto == textoClaro ? textoEscuro : textoClaro;
    // Finding none of the opposite colour shows that the title and the glyph switch together and
    // that neither keeps the other shade.
    QCOMPARE(pixelsDaCor(imagem, secao, outra), 0);
    // Linhas da direita e de baixo.
    QCOMPARE(imagem.pixelColor(secao.right(), secao.center().y()), linhaGrid);
    QCOMPARE(imagem.pixelColor(secao.center().x(), secao.bottom()), linhaGrid);
}

// Follows the bar that joins a group and its members at the top of the header, in three states:
// open, with the group selected, and collapsed. The samples are taken by visible geometry, so they
// are read again after each change.
void TstPinturaTracks::blocoDoGrupo()
{
    JanelaTracks j;
    const QColor cor("#884422");
    // Click | Banda (grupo) | Voz | Coro | Synth
    j.montarColunas({cabecalhoTrack("Click", "audio"), cabecalhoTrack("Banda", "grupo", cor, "g1"),
                     cabecalhoTrack("Voz", "audio", cor, {}, "g1"), cabecalhoTrack("Coro", "audio", cor, {}, "g1"),
                     cabecalhoTrack("Synth", "midi")});
    auto* cabecalho = qobject_cast<DelegadoCabecalhoTrack*>(j.grid->horizontalHeader());
    QVERIFY(j.mostrar());
    const int altura = cabecalho->height();
    // The bar is a quarter of the header height, with a ceiling of 5 px: a height of 28 gives 7
    // and is cut to 5, while 16 gives 4.
    const int barra = std::min(altura / 4, 5);
    // Reads the last pixel column of a section at half the bar's height. That is where a separator
    // would cut the bar, so the colour tells whether the block continues or closes there.
    const auto direitaNaBarra = [&](const QImage& imagem, int coluna) {
        return imagem.pixelColor(cabecalho->sectionViewportPosition(coluna) + cabecalho->sectionSize(coluna) - 1,
                                 barra / 2);
    };

    QImage imagem = cabecalho->viewport()->grab().toImage();
    const QColor corBarra = clarearCor20(cor);
    for (int coluna : {1, 2, 3})
        QCOMPARE(imagem.pixelColor(cabecalho->sectionViewportPosition(coluna) + 10, barra / 2), corBarra);
    // Sem linha entre as seções do bloco; a que fecha vem depois do último membro.
    QCOMPARE(direitaNaBarra(imagem, 1), corBarra);
    // Voz is followed by another member, so the bar runs on; Coro is the last one and gets the
    // closing line.
    QCOMPARE(direitaNaBarra(imagem, 2), corBarra);
    QCOMPARE(direitaNaBarra(imagem, 3), linhaGrid);
    // Fora de grupo não há barra; o membro tem a linha de cima, sob a barra.
    QCOMPARE(imagem.pixelColor(cabecalho->sectionViewportPosition(0) + 10, barra / 2), QColor("#353535"));
    QCOMPARE(imagem.pixelColor(cabecalho->sectionViewportPosition(2) + 10, barra), linhaGrid);
    // In the group's own section the fill goes on below the bar without a line, unlike in the
    // members.
    QCOMPARE(imagem.pixelColor(cabecalho->sectionViewportPosition(1) + 10, barra), clarearCor20(cor));

    // Grupo selecionado: a barra dos membros também fica na cor da seleção.
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {},
                      QPoint(cabecalho->sectionViewportPosition(1) + 20, altura / 2));
    imagem = cabecalho->viewport()->grab().toImage();
    // The last member is sampled to show that the highlight covers the whole block and not just
    // the section next to the group.
    QCOMPARE(imagem.pixelColor(cabecalho->sectionViewportPosition(3) + 10, barra / 2), destaque);
    // Below the bar the member keeps its own fill, because it is not selected itself. The sample
    // is close to the right edge, clear of the title.
    QCOMPARE(imagem.pixelColor(cabecalho->sectionViewportPosition(3) + cabecalho->sectionSize(3) - 3, barra + 2),
             clarearCor20(cor));

    // Recolhido, o grupo fica sozinho com a linha de fechamento.
    j.painel->cabecalho()->aoAlternarRecolhido(1);
    QVERIFY(j.grid->isColumnHidden(2) && j.grid->isColumnHidden(3));
    imagem = cabecalho->viewport()->grab().toImage();
    // With its members hidden the group is the last visible section of its block, so the closing
    // line moves to it.
    QCOMPARE(direitaNaBarra(imagem, 1), linhaGrid);
}

// Reads the labels through the recording device and not from pixels, so both the exact strings and
// the order in which they are painted are compared.
void TstPinturaTracks::textosDasSecoes()
{
    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("Bateria", "audio"), cabecalhoTrack("Banda", "grupo", {}, "g1"),
                     cabecalhoTrack("Voz", "audio", {}, {}, "g1"), cabecalhoTrack("Click", "audio")});
    QVERIFY(j.mostrar());
    QHeaderView* cabecalho = j.grid->horizontalHeader();
    const auto textos = [&] {
        // A new device for each call keeps the texts of one rendering from piling up on those of
        // the previous one. The list is returned as a copy, before the device is destroyed.
        DispositivoTextos dispositivo;
        cabecalho->viewport()->render(&dispositivo);
        return dispositivo.motor.textos;
    };
    // The group takes a number like any other column, and its "G" badge is painted before its
    // title, as a separate text.
    QCOMPARE(textos(), (QStringList{"1. Bateria", "G", "2. Banda", "3. Voz", "4. Click"}));
    // Os números são da posição visual e seguem a coluna movida.
    cabecalho->moveSection(cabecalho->visualIndex(3), 0);
    // Click goes from the fourth position to the first, so its number changes from 4 to 1 and the
    // three sections it passed each go up by one.
    QCOMPARE(textos(), (QStringList{"1. Click", "2. Bateria", "G", "3. Banda", "4. Voz"}));
}

void TstPinturaTracks::linhasAteAsBordas()
{
    JanelaTracks j;
    j.montarColunas({cabecalhoTrack("A", "audio"), cabecalhoTrack("B", "audio")}, 2);
    QVERIFY(j.mostrar());
    QWidget* viewport = j.grid->viewport();
    // There must be empty space to the right of the two columns and below the two rows, or the
    // samples at the borders would fall on ordinary cells.
    QVERIFY(viewport->width() > 300 && viewport->height() > 100);
    const QImage imagem = viewport->grab().toImage();
    // A grid line occupies the last pixel of its row or column, hence position plus size minus 1:
    // a row at 0 with height 28 has its line at 27.
    const int fimLinha = j.grid->rowViewportPosition(0) + j.grid->rowHeight(0) - 1;
    const int fimColuna = j.grid->columnViewportPosition(1) + j.grid->columnWidth(1) - 1;
    // À direita das colunas, as linhas das músicas seguem até a borda...
    QCOMPARE(imagem.pixelColor(viewport->width() - 1, fimLinha), linhaGrid);
    // ...e abaixo das músicas, as linhas das colunas seguem até embaixo.
    QCOMPARE(imagem.pixelColor(fimColuna, viewport->height() - 1), linhaGrid);
    QCOMPARE(imagem.pixelColor(j.grid->columnViewportPosition(0) + j.grid->columnWidth(0) - 1, viewport->height() - 1),
             linhaGrid);
    // Past the last column, the bottom border must not show the line colour. This separates
    // extended column lines from an area painted entirely in that colour.
    QVERIFY(imagem.pixelColor(fimColuna + 20, viewport->height() - 1) != linhaGrid);
}

QTEST_MAIN(TstPinturaTracks)
#include "tst_pintura_tracks.moc"
