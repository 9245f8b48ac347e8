// Pintura do set list num painel de verdade: cores de fundo e de texto das
// linhas (cor da música, destaque da linha atual, pulso da música tocando), a
// marca "▶", os números da ordem visual, o título do cabeçalho entre os botões,
// os ícones pintados e os glifos que a fonte instalada precisa ter.

#include "AmbienteSetList.h"
#include "GravadorTexto.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/setlist/CabecalhoMusicas.h"
#include "panels/setlist/DelegadoCorMusica.h"
#include "panels/setlist/IconesMusicas.h"

#include <QGlyphRun>

#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Compares red, green and blue separately and ignores alpha. The default tolerance of 1 absorbs
// rounding in a blend: 102 against 103 passes, 102 against 104 fails. Callers that look at
// antialiased pixels pass a wider value.
bool coresProximas(const QColor& a, const QColor& b, int tolerancia = 1)
{
    return std::abs(a.red() - b.red()) <= tolerancia && std::abs(a.green() - b.green()) <= tolerancia
        && std::abs(a.blue() - b.blue()) <= tolerancia;
}

// Gives the failure message of coresDaLinha readable channel values, since QVERIFY2 shows nothing
// but the text it is handed.
QString nomeCor(const QColor& cor)
{
    return QStringLiteral("(%1, %2, %3)").arg(cor.red()).arg(cor.green()).arg(cor.blue());
}

// Mistura esperada do pulso, com a conta feita à parte.
QColor misturaPulso(const QColor& de, double p)
{
    // #e65a5a is (230, 90, 90), the colour the row reaches when the pulse is 1.
    const QColor vermelho(QStringLiteral("#e65a5a"));
    // Linear blend per channel: p = 0 keeps the starting colour, p = 1 gives the red. From (102,
    // 102, 102) with p = 0.6, red is 102 * 0.4 + 230 * 0.6 = 178.8, rounded to 179, and green and
    // blue are 94.8, rounded to 95.
    auto canal = [p](int a, int b) { return int(std::lround(a * (1 - p) + b * p)); };
    return QColor(canal(de.red(), vermelho.red()), canal(de.green(), vermelho.green()),
                  canal(de.blue(), vermelho.blue()));
}

// Todos os glifos do texto existem em alguma fonte que o Qt escolheria.
bool glifosExistem(const QString& texto, const QFont& fonte)
{
    // The layout resolves font fallback as real drawing does, so a glyph may come from a font
    // other than the one requested. There are no glyph runs to read until a line has been created
    // between beginLayout and endLayout.
    QTextLayout layout(texto, fonte);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> trechos = layout.glyphRuns();
    // Without this exit a text that produced no runs would skip the loop below and count as
    // present.
    if (trechos.isEmpty())
        return false;
    // Index 0 is the missing-glyph slot of a font, the one drawn as an empty box, so a single zero
    // in any run is enough to fail.
    for (const QGlyphRun& trecho : trechos)
        for (quint32 glifo : trecho.glyphIndexes())
            if (glifo == 0)
                return false;
    return true;
}

// Iguais a menos do arredondamento do antialiasing.
bool quaseIguais(const QImage& a, const QImage& b)
{
    // Must come before the loop, which uses the coordinates of a to read b.
    if (a.size() != b.size())
        return false;
    // Only alpha is compared, so this checks the shape and not the colour. A difference of up to
    // 24 out of 255 is accepted at each pixel.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(a.pixelColor(x, y).alpha() - b.pixelColor(x, y).alpha()) > 24)
                return false;
    return true;
}

// Tells whether the icon, rendered for the given mode and state, has at least one solid pixel of
// the colour. It proves that the colour is used, not where or how much.
bool iconeTemCor(const QIcon& icone, QSize tamanho, const QColor& cor, QIcon::Mode modo, QIcon::State estado)
{
    // The device pixel ratio of 2.0 doubles the raster, so a 24x24 request is searched as 48x48
    // pixels and thin strokes have a better chance of a fully covered pixel.
    const QImage imagem = icone.pixmap(tamanho, 2.0, modo, estado).toImage();
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            const QColor pixel = imagem.pixelColor(x, y);
            // Semi-transparent pixels on antialiased edges are skipped; the tolerance of 2 leaves
            // room for rounding in the conversion to an image.
            if (pixel.alpha() == 255 && coresProximas(pixel, cor, 2))
                return true;
        }
    return false;
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs its partner once per row. This class
// adds no fields, so each slot builds the stage or view it needs and does not depend on what ran
// before.
class TstDesenhoMusicas : public TesteSetList {
    Q_OBJECT

private slots:

    void coresDaLinha_data();
    void coresDaLinha();
    void marcaDaMusicaTocando();
    void numerosSeguemAOrdemVisual();
    void foraDeUmaTabelaNumeraPelaLinhaLogica();
    void trocarDeLinhaRepintaALinhaInteira();
    void cabecalhoEntreOsBotoes_data();
    void cabecalhoEntreOsBotoes();
    void textosCabemNasColunasEstreitas();
    void icones();
    void glifosDosTextos();
};

void TstDesenhoMusicas::coresDaLinha_data()
{
    // An invalid QColor in fundo or frente means that coresDaLinha leaves that role unset on the
    // items. The last two columns are what must come out on screen.
    QTest::addColumn<QColor>("fundo");
    QTest::addColumn<QColor>("frente"); // cor de texto do item
    QTest::addColumn<bool>("atual");
    QTest::addColumn<double>("pulso"); // negativo: não está tocando
    QTest::addColumn<QColor>("preenchimento");
    QTest::addColumn<QColor>("texto");

    const QColor escuro(QStringLiteral("#202329"));
    const QColor branco(Qt::white);
    const QColor verde(QStringLiteral("#55D6A0"));
    // The expected lightening moves each channel 40% of the way to white: 0 + 255 * 0.4 = 102 for
    // black, and 200 + 55 * 0.4 = 222 for the light grey row further down.
    const QColor preto40(102, 102, 102);
    QTest::newRow("sem cor, como a folha pinta") << QColor() << QColor() << false << -1.0 << QColor("#252525") << QColor("#DDDDDD");
    QTest::newRow("preto fica cinza 40% mais claro") << QColor(Qt::black) << QColor() << false << -1.0 << preto40 << branco;
    QTest::newRow("cor clara ganha texto escuro") << QColor(200, 200, 200) << QColor() << false << -1.0 << QColor(222, 222, 222)
                                                  << escuro;
    QTest::newRow("texto da cor do item sem fundo")
        << QColor() << QColor(Qt::yellow) << false << -1.0 << QColor("#252525") << QColor(Qt::yellow);
    QTest::newRow("com fundo a cor do item não vale")
        << QColor(Qt::black) << QColor(Qt::yellow) << false << -1.0 << preto40 << branco;
    // The highlight replaces the song's own colour: the row has a black background set and still
    // must come out green.
    QTest::newRow("linha atual em verde") << QColor(Qt::black) << QColor() << true << -1.0 << verde << escuro;
    QTest::newRow("atual tocando na batida") << QColor() << QColor() << true << 1.0 << QColor("#e65a5a") << escuro;
    // Here the pulse starts from the highlight green (85, 214, 160), not from the song colour.
    // Halfway to the red it gives (158, 152, 125).
    QTest::newRow("atual tocando no meio do pulso") << QColor() << QColor() << true << 0.5 << misturaPulso(verde, 0.5) << escuro;
    QTest::newRow("atual tocando ao fim do pulso") << QColor() << QColor() << true << 0.0 << verde << escuro;
    QTest::newRow("tocando na batida") << QColor(Qt::black) << QColor() << false << 1.0 << QColor("#e65a5a") << escuro;
    // This row and the next bracket the point where the text flips. The fill (179, 95, 95) at 0.6
    // takes dark text, while (140, 98, 98) at 0.3 takes white.
    QTest::newRow("tocando, pulso 0.6") << QColor(Qt::black) << QColor() << false << 0.6 << misturaPulso(preto40, 0.6) << escuro;
    QTest::newRow("tocando, pulso 0.3: texto volta ao branco")
        << QColor(Qt::black) << QColor() << false << 0.3 << misturaPulso(preto40, 0.3) << branco;
    QTest::newRow("tocando, pulso zerado") << QColor(Qt::black) << QColor() << false << 0.0 << preto40 << branco;
    // Unclamped, 3.0 would extrapolate beyond the red; the expected result is the same as for a
    // pulse of 1.
    QTest::newRow("pulso acima de 1 é limitado") << QColor(Qt::black) << QColor() << false << 3.0 << QColor("#e65a5a") << escuro;
}

void TstDesenhoMusicas::coresDaLinha()
{
    QFETCH(QColor, fundo);
    QFETCH(QColor, frente);
    QFETCH(bool, atual);
    QFETCH(double, pulso);
    QFETCH(QColor, preenchimento);
    QFETCH(QColor, texto);

    PalcoSetList palco;
    palco.definirMusicas({"Outra", "Alvo"});
    TabelaMusicas* tabela = palco.tabela();
    // The role goes on the four columns because the fill is sampled in column 2 and the text in
    // the time signature cell.
    if (fundo.isValid())
        for (int coluna = 0; coluna < 4; ++coluna)
            tabela->item(1, coluna)->setData(Qt::BackgroundRole, fundo);
    if (frente.isValid())
        for (int coluna = 0; coluna < 4; ++coluna)
            tabela->item(1, coluna)->setData(Qt::ForegroundRole, frente);
    palco.mostrar();
    // Some row has to be current, so the rows with atual false park the highlight on "Outra" and
    // keep it off the target.
    tabela->setCurrentCell(atual ? 1 : 0, 0);
    // A pulse of 0 still marks the song as playing, which is why the test is >= 0. With a negative
    // value neither property is set.
    if (pulso >= 0.0) {
        tabela->setProperty("musicaEmReproducao", QPersistentModelIndex(tabela->model()->index(1, 0)));
        tabela->setProperty("pulsoMusica", pulso);
    }

    // A coluna BPM está vazia: o meio da célula é só preenchimento.
    const QImage imagem = tabela->viewport()->grab().toImage();
    // visualRect is in viewport coordinates, the same origin as the grabbed image, so the centre
    // of the cell can be used directly as a pixel position.
    const QRect celula = tabela->visualRect(tabela->model()->index(1, 2));
    const QColor pintado = imagem.pixelColor(celula.center());
    QVERIFY2(coresProximas(pintado, preenchimento), qPrintable(nomeCor(pintado) + " ≠ " + nomeCor(preenchimento)));

    // Text colours come from the recorded drawing calls, not from pixels, so they can be compared
    // exactly without antialiasing getting in the way.
    const TextosPintados gravador = gravarTextos(tabela->viewport());
    const QList<TextoPintado> compassos = gravador.comecandoCom(QStringLiteral("4/4"));
    // Both songs show 4/4, so there must be two records; they are expected in painting order from
    // the top, which makes index 1 the target row.
    QCOMPARE(compassos.size(), 2);
    QCOMPARE(compassos.at(1).cor, texto);
    // Bold follows the current row alone: a song that is playing without being current stays in
    // normal weight.
    QCOMPARE(compassos.at(1).fonte.bold(), atual);
}

void TstDesenhoMusicas::marcaDaMusicaTocando()
{
    PalcoSetList palco;
    palco.definirMusicas({"A", "B", "C"});
    TabelaMusicas* tabela = palco.tabela();
    palco.mostrar();
    tabela->setProperty("musicaEmReproducao", QPersistentModelIndex(tabela->model()->index(1, 0)));

    const TextosPintados gravador = gravarTextos(tabela->viewport());
    const QList<TextoPintado> marcas = gravador.comecandoCom(QStringLiteral("▶"));
    QCOMPARE(marcas.size(), 1);
    const TextoPintado& marca = marcas.first();
    QCOMPARE(marca.fonte.pixelSize(), 30);

    // Posição pelo retângulo justo do glifo, e o nome logo à direita dele.
    const QRect r = tabela->visualRect(tabela->model()->index(1, 0));
    // tightBoundingRect is relative to the baseline origin, so left() and top() are the offsets of
    // the ink from the point where the text is drawn.
    const QRect justo = QFontMetrics(marca.fonte).tightBoundingRect(QStringLiteral("▶"));
    // Subtracting left() puts the ink itself, and not the drawing origin, 4 px inside the cell.
    QCOMPARE(marca.ponto.x(), double(r.left() - justo.left() + 4));
    // Same idea vertically: the ink is centred in the row and lowered by 1 px. A row of 40 with
    // ink 20 high leaves 10 above it, so the ink starts 11 px below the top of the row.
    QCOMPARE(marca.ponto.y(), (r.height() - justo.height()) * 0.5 + (r.top() - justo.top() + 1));
    const QList<TextoPintado> nomes = gravador.comecandoCom(QStringLiteral("2. B"));
    QCOMPARE(nomes.size(), 1);
    // The name must clear the mark: 4 px of margin, the width of the ink, and at least 3 px of
    // gap.
    QVERIFY(nomes.first().ponto.x() >= r.left() + justo.width() + 7);
    QCOMPARE(nomes.first().cor, marca.cor);
    // As outras linhas começam a 5 px da borda.
    const QList<TextoPintado> outras = gravador.comecandoCom(QStringLiteral("1. A"));
    QCOMPARE(outras.size(), 1);
    // Starting to the left of where the mark would end shows that rows that are not playing
    // reserve no space for it.
    QVERIFY(outras.first().ponto.x() < r.left() + justo.width());

    // Parado, a marca some.
    tabela->setProperty("musicaEmReproducao", QVariant());
    QVERIFY(gravarTextos(tabela->viewport()).comecandoCom(QStringLiteral("▶")).isEmpty());
}

void TstDesenhoMusicas::numerosSeguemAOrdemVisual()
{
    PalcoSetList palco;
    palco.definirMusicas({"A", "B", "C"});
    palco.mostrar();
    TabelaMusicas* tabela = palco.tabela();
    // C vai para o topo, como depois de um arraste.
    tabela->verticalHeader()->moveSection(2, 0);
    // Only the numbered names contain ". ", so cells such as 4/4 are dropped. The list keeps
    // painting order: C is still logical row 2 but now shows number 1.
    QStringList nomes;
    for (const TextoPintado& t : gravarTextos(tabela->viewport()).comecandoCom(QString()))
        if (t.texto.contains(QLatin1String(". ")))
            nomes << t.texto;
    QCOMPARE(nomes, (QStringList{"1. C", "2. A", "3. B"}));
}

// In a plain QTableView the same delegate numbers by logical row + 1. After the move M2 is painted
// first but keeps its 3.
void TstDesenhoMusicas::foraDeUmaTabelaNumeraPelaLinhaLogica()
{
    // Declared before the view so that it is destroyed after it; the view does not own its model.
    QStandardItemModel modelo(3, 1);
    for (int linha = 0; linha < 3; ++linha)
        modelo.setItem(linha, 0, new QStandardItem(QStringLiteral("M%1").arg(linha)));
    QTableView vista;
    vista.setModel(&modelo);
    // A view does not take ownership of its delegate, so the parent given here is what frees it.
    vista.setItemDelegate(new DelegadoCorMusica(&vista));
    vista.verticalHeader()->setSectionsMovable(true);
    vista.verticalHeader()->moveSection(2, 0);
    vista.resize(300, 200);
    vista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&vista));
    QStringList nomes;
    for (const TextoPintado& t : gravarTextos(vista.viewport()).comecandoCom(QString()))
        nomes << t.texto;
    QCOMPARE(nomes, (QStringList{"3. M2", "1. M0", "2. M1"}));
}

void TstDesenhoMusicas::trocarDeLinhaRepintaALinhaInteira()
{
    PalcoSetList palco;
    palco.definirMusicas({"A", "B", "C"});
    QVERIFY(palco.mostrar());
    TabelaMusicas* tabela = palco.tabela();
    // Flushes the paints caused by showing the window before the filter goes in; otherwise they
    // would count as part of the first row change.
    QCoreApplication::processEvents();
    QList<QRegion> pintadas;
    FiltroPintura filtro(&pintadas);
    tabela->viewport()->installEventFilter(&filtro);
    // Joins the regions recorded since the last call and empties the list, so each step below sees
    // only its own repaints. Several partial paints count the same as one large paint.
    auto pintado = [&] {
        QRegion uniao;
        for (const QRegion& r : pintadas)
            uniao += r;
        pintadas.clear();
        return uniao;
    };

    // O destaque cobre a linha inteira: a troca de linha repinta tudo.
    tabela->setCurrentCell(2, 1);
    // Repaint requests are queued, so nothing reaches the filter until the events are processed.
    QCoreApplication::processEvents();
    QCOMPARE(pintado(), QRegion(tabela->viewport()->rect()));
    // Outra célula da mesma linha não pede o viewport inteiro.
    tabela->setCurrentCell(2, 3);
    QCoreApplication::processEvents();
    const QRegion mesmaLinha = pintado();
    // Guards the next check, which an empty region would satisfy even if nothing had been
    // repainted.
    QVERIFY(!mesmaLinha.isEmpty());
    QVERIFY(mesmaLinha != QRegion(tabela->viewport()->rect()));
}

void TstDesenhoMusicas::cabecalhoEntreOsBotoes_data()
{
    QTest::addColumn<int>("largura");
    QTest::newRow("largura usual") << 380;
    QTest::newRow("largura mínima") << 250;
}

void TstDesenhoMusicas::cabecalhoEntreOsBotoes()
{
    QFETCH(int, largura);
    PalcoSetList palco;
    // Resizing before showing means the header is first laid out at the width under test.
    palco.janela.resize(largura, 600);
    palco.mostrar();
    auto* cabecalho = qobject_cast<CabecalhoMusicas*>(palco.tabela()->horizontalHeader());
    QVERIFY(cabecalho);

    const int h = cabecalho->viewport()->height();
    // The buttons are squares of at most 22 px that shrink with a low header and stay vertically
    // centred.
    const int s = std::min(h, 22);
    const int y = (h - s) / 2;
    const int x0 = cabecalho->sectionViewportPosition(0);
    // The arrows sit side by side against a 4 px margin. With x0 = 0, a section of 200 and s = 22,
    // direita is 196, so they start at 152 and 174 and the second ends at 196.
    const int direita = cabecalho->sectionSize(0) + x0 - 4;
    QCOMPARE(cabecalho->botaoBuscar()->geometry(), QRect(x0 + 2, y, s, s));
    QCOMPARE(cabecalho->botaoAnterior()->geometry(), QRect(direita - 2 * s, y, s, s));
    QCOMPARE(cabecalho->botaoProxima()->geometry(), QRect(direita - s, y, s, s));
    for (QToolButton* botao : {cabecalho->botaoBuscar(), cabecalho->botaoAnterior(), cabecalho->botaoProxima()}) {
        QVERIFY(botao->isVisible());
        // Being children of the viewport puts their geometry in the same coordinates as
        // sectionViewportPosition.
        QCOMPARE(botao->parentWidget(), cabecalho->viewport());
        QVERIFY(botao->autoRaise());
        QCOMPARE(botao->iconSize(), QSize(12, 12));
    }

    // O título da primeira seção começa depois da busca e não passa sob as setas.
    const TextosPintados gravador = gravarTextos(cabecalho->viewport());
    const QList<TextoPintado> titulos = gravador.comecandoCom(QStringLiteral("SET LIST"));
    QCOMPARE(titulos.size(), 1);
    const QColor corTitulo = cabecalho->palette().color(QPalette::ButtonText);
    QCOMPARE(titulos.first().cor, corTitulo);
    // 26 is the 2 px margin, a button of 22 and 2 px of gap.
    QVERIFY(titulos.first().ponto.x() >= x0 + 26);
    const int larguraTitulo = QFontMetrics(titulos.first().fonte).horizontalAdvance(QStringLiteral("SET LIST"));
    QVERIFY(titulos.first().ponto.x() + larguraTitulo <= direita - 2 * s + 2);
    // E aparece de fato na tela, na cor do texto dos botões.
    const QImage imagem = cabecalho->viewport()->grab().toImage();
    // The recording proves the title was drawn, not that it stayed visible; a button covering it
    // would show up only in the pixels. The tolerance of 40 lets in edge pixels blended with the
    // background.
    int pixelsDoTitulo = 0;
    for (int x = x0 + 26; x < x0 + 26 + larguraTitulo; ++x)
        for (int yy = 0; yy < imagem.height(); ++yy)
            pixelsDoTitulo += coresProximas(imagem.pixelColor(x, yy), corTitulo, 40) ? 1 : 0;
    QVERIFY2(pixelsDoTitulo > 20, qPrintable(QString::number(pixelsDoTitulo)));
    for (const char* outro : {"COMP", "BPM", "TOM"})
        QCOMPARE(gravador.comecandoCom(QString::fromLatin1(outro)).size(), 1);
}

void TstDesenhoMusicas::textosCabemNasColunasEstreitas()
{
    PalcoSetList palco;
    palco.janela.resize(250, 600);
    QVERIFY(palco.mostrar());
    TabelaMusicas* tabela = palco.tabela();
    // Valores usuais, na linha selecionada (negrito).
    const QStringList valores = {QStringLiteral("12/8"), QStringLiteral("120,5"), QStringLiteral("F#m")};
    for (int coluna = 1; coluna <= 3; ++coluna)
        tabela->item(0, coluna)->setText(valores[coluna - 1]);
    // Bold is the wider case, so values that fit in the selected row also fit in the others.
    tabela->selectRow(0);

    QHeaderView* cabecalho = tabela->horizontalHeader();
    const QStringList titulos = {QStringLiteral("COMP"), QStringLiteral("BPM"), QStringLiteral("TOM")};
    const TextosPintados doCabecalho = gravarTextos(cabecalho->viewport());
    const TextosPintados dasCelulas = gravarTextos(tabela->viewport());
    for (int coluna = 1; coluna <= 3; ++coluna) {
        const int esquerda = cabecalho->sectionViewportPosition(coluna);
        const int direita = esquerda + cabecalho->sectionSize(coluna);
        // The header positions serve both recordings because the cells share the horizontal layout
        // of their sections.
        for (const auto& [pintados, texto] : {std::pair{&doCabecalho, titulos[coluna - 1]},
                                              std::pair{&dasCelulas, valores[coluna - 1]}}) {
            const QList<TextoPintado> achados = pintados->comecandoCom(texto);
            // A text cut short with an ellipsis would not begin with the full value, so it would
            // be missing here.
            QVERIFY2(achados.size() == 1, qPrintable(texto));
            const TextoPintado& t = achados.first();
            QCOMPARE(t.texto, texto);
            // The end is measured with the font recorded in the drawing call, which already
            // includes the bold of the selected row.
            const double fim = t.ponto.x() + QFontMetricsF(t.fonte).horizontalAdvance(texto);
            QVERIFY2(t.ponto.x() >= esquerda && fim <= direita,
                     qPrintable(QStringLiteral("%1 em %2..%3, coluna %4..%5")
                                    .arg(texto).arg(t.ponto.x()).arg(fim).arg(esquerda).arg(direita)));
        }
    }
    // O nome continua com o resto da largura.
    QVERIFY(cabecalho->sectionSize(0) >= 100);
}

void TstDesenhoMusicas::icones()
{
    const QColor claro(QStringLiteral("#eeeeee"));
    const QColor cinza(QStringLiteral("#777777"));
    const QColor ligado(QStringLiteral("#202329"));

    for (bool paraCima : {true, false}) {
        const QIcon seta = criarIconeSeta(paraCima);
        // The arrow keeps the same two colours with the button on or off; only disabling it
        // changes the colour.
        for (QIcon::State estado : {QIcon::Off, QIcon::On}) {
            QVERIFY(iconeTemCor(seta, QSize(24, 24), claro, QIcon::Normal, estado));
            QVERIFY(iconeTemCor(seta, QSize(24, 24), cinza, QIcon::Disabled, estado));
        }
        QCOMPARE(seta.pixmap(QSize(24, 24), 2.0).size(), QSize(48, 48));
        QVERIFY(iconeTemCor(criarIconeRolagem(paraCima), QSize(16, 8), cinza, QIcon::Disabled, QIcon::Off));
    }
    // Para baixo é o espelho vertical de para cima.
    const QImage cima = criarIconeSeta(true).pixmap(QSize(24, 24), 2.0).toImage();
    const QImage baixo = criarIconeSeta(false).pixmap(QSize(24, 24), 2.0).toImage();
    // Only the vertical flip is requested. The comparison needs slack because antialiasing may
    // round the two directions differently.
    QVERIFY(quaseIguais(baixo, cima.mirrored(false, true)));
    const QImage rolarCima = criarIconeRolagem(true).pixmap(QSize(16, 8), 2.0).toImage();
    QVERIFY(quaseIguais(criarIconeRolagem(false).pixmap(QSize(16, 8), 2.0).toImage(), rolarCima.mirrored(false, true)));
    // A ponta da seta fica em cima.
    QVERIFY(cima.pixelColor(24, 10).alpha() > 0);
    // Coordinates are in the 48x48 raster: on the centre column there is ink at y = 10 and none at
    // y = 44. This fixes the direction, which the mirror check alone would not notice if both
    // icons were swapped.
    QCOMPARE(cima.pixelColor(24, 44).alpha(), 0);

    for (const QIcon& janela : {criarIconePartitura(), criarIconeVideo()}) {
        QVERIFY(iconeTemCor(janela, QSize(24, 20), claro, QIcon::Normal, QIcon::Off));
        QVERIFY(iconeTemCor(janela, QSize(24, 20), ligado, QIcon::Normal, QIcon::On));
        // Switched on, the light colour must be gone altogether, not merely joined by the dark
        // one.
        QVERIFY(!iconeTemCor(janela, QSize(24, 20), claro, QIcon::Normal, QIcon::On));
    }
    QVERIFY(iconeTemCor(criarIconeBusca(), QSize(16, 16), QColor(QStringLiteral("#dddddd")), QIcon::Normal,
                        QIcon::Off));
}

void TstDesenhoMusicas::glifosDosTextos()
{
    // Sem a fonte certa esses caracteres saem como caixas vazias.
    PalcoSetList palco;
    palco.mostrar();
    // Starts from the font of the table and takes the 30 px that marcaDaMusicaTocando requires for
    // the mark.
    QFont marca = palco.tabela()->font();
    marca.setPixelSize(30);
    QVERIFY(glifosExistem(QStringLiteral("▶"), marca));
    auto* menos = palco.painel->findChild<QToolButton*>(QStringLiteral("btnTransposeMenos"));
    QVERIFY(glifosExistem(menos->text(), menos->font()));
    QVERIFY(glifosExistem(QStringLiteral("−∞"), palco.painel->canalMaster()->font()));
    QVERIFY(glifosExistem(QStringLiteral("♯♭"), palco.tabela()->font()));
}

// Generates main with a QApplication. The .moc include below is needed because a class with
// Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TstDesenhoMusicas)
#include "tst_desenho_musicas.moc"
