// Caixa de escolha estreita: o texto atual e o de espera encurtados com "…"
// dentro do campo, e o texto curto desenhado inteiro.

#include "GravadorTexto.h"

#include "panels/model/ComboElidido.h"

#include <QTest>

// Shows a narrow ComboElidido, records what it paints and checks that the text is cut with an
// ellipsis or drawn whole, as expected. Each data row gives a style sheet, an item text and the
// expected outcome, and Qt Test runs the test slot once per row. The recorded text carries its
// position and font, so its painted extent can be measured against the edit field reported by the
// style.
class TstComboElidido : public QObject {
    Q_OBJECT

private slots:
    void textoDentroDoCampo_data();
    void textoDentroDoCampo();
};

void TstComboElidido::textoDentroDoCampo_data()
{
    QTest::addColumn<QString>("folha");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("encurta");
    const QString comFolha = QStringLiteral("QComboBox { font-size: 8pt; font-weight: bold; padding: 2px; }");
    QTest::newRow("texto de espera") << QString() << QString() << true;
    QTest::newRow("item longo") << QString() << QStringLiteral("Configure as saídas ASIO") << true;
    QTest::newRow("item longo com folha") << comFolha << QStringLiteral("Configure as saídas ASIO") << true;
    QTest::newRow("item curto") << comFolha << QStringLiteral("Master") << false;
}

void TstComboElidido::textoDentroDoCampo()
{
    QFETCH(QString, folha);
    QFETCH(QString, item);
    QFETCH(bool, encurta);
    ComboElidido combo;
    combo.setStyleSheet(folha);
    combo.setPlaceholderText(QStringLiteral("Adicione uma pasta-base"));
    // With no item the combo has no current index, so the placeholder is the text to paint.
    if (!item.isEmpty()) {
        combo.addItem(item);
        combo.setCurrentIndex(0);
    }
    combo.resize(110, 28);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));

    const QString inteiro = item.isEmpty() ? combo.placeholderText() : item;
    const QList<TextoPintado> textos = gravarTextos(&combo).textos;
    // A second entry would mean the full text was painted as well as the short one.
    QCOMPARE(textos.size(), 1);
    const TextoPintado& t = textos.first();
    if (encurta) {
        QVERIFY2(t.texto.endsWith(QChar(0x2026)), qPrintable(t.texto));
        // chopped(1) drops the ellipsis; what remains must be an untouched prefix.
        QVERIFY(inteiro.startsWith(t.texto.chopped(1)));
    } else {
        QCOMPARE(t.texto, inteiro);
    }
    QStyleOptionComboBox opcao;
    opcao.initFrom(&combo);
    const QRect campo = combo.style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, &combo);
    QVERIFY(t.ponto.x() >= campo.left());
    // QRect::right() is left + width - 1, so the field's outer edge is one further.
    QVERIFY2(t.ponto.x() + QFontMetricsF(t.fonte).horizontalAdvance(t.texto) <= campo.right() + 1,
             qPrintable(QStringLiteral("%1 termina em %2, campo até %3")
                            .arg(t.texto)
                            .arg(t.ponto.x() + QFontMetricsF(t.fonte).horizontalAdvance(t.texto))
                            .arg(campo.right())));
}

QTEST_MAIN(TstComboElidido)
#include "tst_combo_elidido.moc"
