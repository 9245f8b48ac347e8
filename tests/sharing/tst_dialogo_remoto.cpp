// Diálogo Remoto com widgets reais fora da tela: estado parado, porta ocupada,
// ligar, copiar, renovar (também com a gravação quebrada) e desligar, o QR Code
// lido de volta da tela pelo zbarimg, e o exec fechado por "Fechar" e por Esc.
#include "CompartilhamentoTeste.h"
#include "ConfiguracaoTeste.h"
#include "QrTeste.h"

#include "sharing/DialogoRemoto.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// The failed renewal compares the whole notice with this text, so rewording the message in the
// application breaks that check.
const QString textoFalhaChave = QStringLiteral("Não foi possível salvar a chave nas configurações do aplicativo.");

// Passed as the interface source so that the link doesn't depend on the machine's real network.
// The address given here must stay equal to the one written in linkEsperado.
QList<InterfaceRede> soWiFi()
{
    InterfaceRede wifi;
    wifi.nome = QStringLiteral("wlp2s0");
    wifi.nomeLegivel = wifi.nome;
    wifi.ligada = true;
    wifi.rodando = true;
    wifi.tipo = TipoInterfaceRede::WiFi;
    wifi.enderecos = {QHostAddress(QStringLiteral("192.168.0.10"))};
    return {wifi};
}

// Rebuilds the link independently of the dialog, so a change of path or parameter name shows up as
// a difference. With port 20000 and key abc the result ends in ":20000/partitura?chave=abc".
QString linkEsperado(quint16 porta, const QString& chave)
{
    return QStringLiteral("http://192.168.0.10:%1/partitura?chave=%2").arg(porta).arg(chave);
}

// Os widgets que o usuário vê, achados como um leitor de tela acharia.
struct Tela
{
    // Takes any QWidget, not just the dialog class, because the exec test has only the active
    // modal widget in hand. The first three lookups go by type alone, so a second check box, spin
    // box or tab widget in the dialog would make them ambiguous.
    explicit Tela(QWidget& dialogo)
    {
        chave = dialogo.findChild<QCheckBox*>();
        porta = dialogo.findChild<QSpinBox*>();
        abas = dialogo.findChild<QTabWidget*>();
        // A spin box holds a line edit of its own, which the recursive search also returns, so the
        // type can't identify the link field and the accessible name does.
        for (QLineEdit* campo : dialogo.findChildren<QLineEdit*>())
            if (campo->accessibleName() == QLatin1String("URL completa da Partitura"))
                link = campo;
        for (QLabel* rotulo : dialogo.findChildren<QLabel*>())
            if (rotulo->accessibleName() == QLatin1String("QR Code para abrir a partitura no dispositivo"))
                qr = rotulo;
        for (QPushButton* botao : dialogo.findChildren<QPushButton*>()) {
            // This text has a non-ASCII letter. QLatin1String would read its UTF-8 bytes as
            // Latin-1 and not match, hence QStringLiteral here and the cheaper form for the plain
            // texts below.
            if (botao->text() == QStringLiteral("Copiar endereço"))
                copiar = botao;
            else if (botao->text() == QLatin1String("Renovar chave"))
                renovar = botao;
            else if (botao->text() == QLatin1String("Fechar"))
                fechar = botao;
        }
    }
    // Checked before the pointers are used, so a renamed or missing widget ends as a failed check
    // and not as a null dereference.
    bool completa() const { return chave && porta && abas && link && qr && copiar && renovar && fechar; }

    // O que está pintado no rótulo do QR Code, lido pelo zbarimg.
    QString qrNaTela() const
    {
        // A reader error is just logged here. The caller's comparison with the expected link is
        // what fails the test, and the warning then tells why.
        QString erro;
        const QString lido = lerQrCode(qr->grab().toImage(), &erro);
        if (!erro.isEmpty())
            qWarning("zbarimg: %s", qPrintable(erro));
        return lido;
    }

    // These nulls are set before the constructor body runs, and the searches by name or text
    // assign only on a match, so a widget that isn't found stays null for completa().
    QCheckBox* chave = nullptr;
    QSpinBox* porta = nullptr;
    QTabWidget* abas = nullptr;
    QLineEdit* link = nullptr;
    QLabel* qr = nullptr;
    QPushButton* copiar = nullptr;
    QPushButton* renovar = nullptr;
    QPushButton* fechar = nullptr;
};

} // namespace

// Starts each test with fresh settings and an empty list of notices, so the order of the tests
// doesn't matter. The sharing object is a local of each test and is gone before cleanup() drops
// the settings.
class TstDialogoRemoto : public QObject
{
    Q_OBJECT

    std::unique_ptr<ConfiguracaoTeste> configuracao;
    // Handed to novoCompartilhamento; the tests read from it which notices came out, with which
    // parent, title and text. It outlives the sharing object because it belongs to the test class.
    QList<AvisoRegistrado> avisos;

    // A failing check here returns from this helper alone. The test is marked as failed, but the
    // caller goes on with its next line.
    void conferirParado(const Tela& tela)
    {
        QVERIFY(!tela.chave->isChecked());
        QVERIFY(tela.porta->isEnabled());
        QVERIFY(tela.link->text().isEmpty());
        QCOMPARE(tela.link->placeholderText(), QStringLiteral("Remoto desativado."));
        // isHidden() tells whether the label itself was hidden. isVisible() would be false anyway
        // while the dialog hasn't been shown, and would prove nothing.
        QVERIFY(tela.qr->isHidden());
        QVERIFY(!tela.copiar->isEnabled());
    }

private slots:
    void init()
    {
        // cleanup() has already emptied the pointer, so the new settings aren't built while the
        // previous ones are still alive.
        configuracao = std::make_unique<ConfiguracaoTeste>();
        QVERIFY(configuracao->valida());
        avisos.clear();
    }
    void cleanup() { configuracao.reset(); }

    void parado()
    {
        // The port is written under one key here, while the other tests find the saved port under
        // ServidorWeb/porta. Getting 20000 in the spin box below shows that this key is read too.
        configuracao->gravar(QStringLiteral("PartituraRede/porta"), 20000);
        auto c = novoCompartilhamento(avisos);
        DialogoRemoto dialogo(*c, nullptr);
        Tela tela(dialogo);
        QVERIFY(tela.completa());
        QCOMPARE(dialogo.windowTitle(), QStringLiteral("Remoto"));
        QCOMPARE(dialogo.size(), QSize(680, 690));
        conferirParado(tela);
        QCOMPARE(tela.chave->text(), QStringLiteral("Ativar Remoto"));
        QCOMPARE(tela.porta->minimum(), 1024);
        QCOMPARE(tela.porta->maximum(), 65535);
        QCOMPARE(tela.porta->value(), 20000);
        QVERIFY(tela.link->isReadOnly());
        QCOMPARE(tela.qr->size(), QSize(300, 300));
        QCOMPARE(tela.abas->count(), 2);
        QCOMPARE(tela.abas->tabText(0), QStringLiteral("Partitura"));
        QCOMPARE(tela.abas->tabText(1), QStringLiteral("Setlist"));
        QVERIFY(!tela.abas->isTabEnabled(1));
        QCOMPARE(tela.abas->tabToolTip(1), QStringLiteral("Em breve — chave independente da Partitura"));
        QCOMPARE(tela.renovar->toolTip(),
                 QStringLiteral("Renova somente a chave da Partitura e invalida seus links e QR Codes anteriores"));
        QVERIFY(avisos.isEmpty());
    }

    void portaOcupada()
    {
        // Port 0 lets the system pick a free port, which stays taken until the test ends. The
        // second server fails on that same port to obtain the system's own error text, which the
        // notice must repeat.
        QTcpServer ocupante;
        QVERIFY(ocupante.listen(QHostAddress::LocalHost, 0));
        QTcpServer outro;
        QVERIFY(!outro.listen(QHostAddress::LocalHost, ocupante.serverPort()));
        auto c = novoCompartilhamento(avisos);
        c->definirFonteInterfaces(soWiFi);
        DialogoRemoto dialogo(*c, nullptr);
        Tela tela(dialogo);
        QVERIFY(tela.completa());
        tela.porta->setValue(ocupante.serverPort());
        tela.chave->click();

        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos.first().pai.data(), &dialogo);
        QCOMPARE(avisos.first().titulo, QStringLiteral("Não foi possível compartilhar"));
        QCOMPARE(avisos.first().texto, outro.errorString());
        QVERIFY(!c->rodando());
        conferirParado(tela);
        // A missing key would give an invalid QVariant, which differs from false, so this demands
        // that the off state was really written. The port that failed must not be saved.
        QCOMPARE(configuracao->ler(QStringLiteral("ServidorWeb/ativo")), QVariant(false));
        QVERIFY(!configuracao->ler(QStringLiteral("ServidorWeb/porta")).isValid());
    }

    void ligarCopiarRenovarDesligar()
    {
        auto c = novoCompartilhamento(avisos);
        c->definirFonteInterfaces(soWiFi);
        DialogoRemoto dialogo(*c, nullptr);
        // The dialog has to be shown because isVisible() on the QR label below is true only when
        // its parents are visible as well.
        dialogo.show();
        Tela tela(dialogo);
        QVERIFY(tela.completa());
        const quint16 porta = portaLivre();
        tela.porta->setValue(porta);
        tela.chave->click();

        QVERIFY(c->rodando());
        QCOMPARE(c->portaAtiva(), porta);
        QCOMPARE(configuracao->ler(QStringLiteral("ServidorWeb/porta")).toInt(), int(porta));
        QCOMPARE(configuracao->ler(QStringLiteral("ServidorWeb/ativo")).toBool(), true);
        QVERIFY(!tela.porta->isEnabled());
        const QString link = linkEsperado(porta, c->chavePartitura());
        QCOMPARE(tela.link->text(), link);
        QVERIFY(tela.link->placeholderText().isEmpty());
        QCOMPARE(tela.link->toolTip(), link);
        // With the cursor at 0 a link longer than the field is shown from its beginning.
        QCOMPARE(tela.link->cursorPosition(), 0);
        QVERIFY(tela.copiar->isEnabled());
        QVERIFY(tela.qr->isVisible());
        // Reads the code from the painted label, so scaling and margins are covered as well as the
        // encoded text.
        QCOMPARE(tela.qrNaTela(), link);

        tela.copiar->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), link);

        // Key and image are kept before the click, since afterwards the sharing object gives out
        // just the new ones.
        const QString chaveAntiga = c->chavePartitura();
        const QImage qrAntigo = tela.qr->pixmap().toImage();
        tela.renovar->click();
        QVERIFY(avisos.isEmpty());
        const QString novoLink = linkEsperado(porta, c->chavePartitura());
        QVERIFY(c->chavePartitura() != chaveAntiga);
        QCOMPARE(tela.link->text(), novoLink);
        QVERIFY(tela.qr->pixmap().toImage() != qrAntigo);
        QCOMPARE(tela.qrNaTela(), novoLink);
        // Both requests go to the same port without a restart: the running server must drop the
        // old key at once and take the new one.
        QCOMPARE(pedirEstado(porta, chaveAntiga).codigo, 403);
        QCOMPARE(pedirEstado(porta, c->chavePartitura()).codigo, 200);

        tela.chave->click();
        QVERIFY(!c->rodando());
        QCOMPARE(configuracao->ler(QStringLiteral("ServidorWeb/ativo")).toBool(), false);
        conferirParado(tela);
        QVERIFY(ninguemEscuta(porta));
    }

    void semEnderecoNaRede()
    {
        auto c = novoCompartilhamento(avisos);
        // With no interfaces the server still starts; what is missing is an address to build the
        // link from. So the port stays locked as when running, while link, QR Code and copy button
        // look as when stopped.
        c->definirFonteInterfaces([] { return QList<InterfaceRede>(); });
        DialogoRemoto dialogo(*c, nullptr);
        Tela tela(dialogo);
        QVERIFY(tela.completa());
        tela.porta->setValue(portaLivre());
        tela.chave->click();
        QVERIFY(c->rodando());
        QVERIFY(tela.link->text().isEmpty());
        QCOMPARE(tela.link->placeholderText(),
                 QStringLiteral("Nenhuma conexão de rede local encontrada. Conecte o computador ao Wi-Fi ou cabo de rede."));
        QVERIFY(tela.qr->isHidden());
        QVERIFY(!tela.copiar->isEnabled());
        QVERIFY(!tela.porta->isEnabled());
    }

    void abertoRodandoERenovacaoQueFalha()
    {
        auto c = novoCompartilhamento(avisos);
        c->definirFonteInterfaces(soWiFi);
        QString erro;
        // Started before the dialog exists, so the constructor has to pick up a running state
        // without any click. Port 0 leaves the choice to the system, and portaAtiva() gives the
        // real number.
        QVERIFY2(c->iniciar(0, erro), qPrintable(erro));
        DialogoRemoto dialogo(*c, nullptr);
        dialogo.show();
        Tela tela(dialogo);
        QVERIFY(tela.completa());
        QVERIFY(tela.chave->isChecked());
        QCOMPARE(tela.porta->value(), int(c->portaAtiva()));
        QVERIFY(!tela.porta->isEnabled());
        const QString link = linkEsperado(c->portaAtiva(), c->chavePartitura());
        QCOMPARE(tela.link->text(), link);

        // Broken only now, because the start above must work first. The renewal then can't save
        // its key and has to keep the old one everywhere: in the field, in the QR Code and in the
        // server.
        QVERIFY(configuracao->quebrar());
        tela.renovar->click();
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos.first().pai.data(), &dialogo);
        QCOMPARE(avisos.first().titulo, QStringLiteral("Não foi possível renovar a chave"));
        QCOMPARE(avisos.first().texto, textoFalhaChave);
        QCOMPARE(tela.link->text(), link);
        QCOMPARE(tela.qrNaTela(), link);
        QCOMPARE(pedirEstado(c->portaAtiva(), c->chavePartitura()).codigo, 200);
    }

    void renovarParado()
    {
        auto c = novoCompartilhamento(avisos);
        c->definirFonteInterfaces(soWiFi);
        DialogoRemoto dialogo(*c, nullptr);
        Tela tela(dialogo);
        QVERIFY(tela.completa());
        // Renewing while stopped creates and saves a key but starts nothing. Turning on afterwards
        // must use that same key, which is why it is kept in a variable.
        tela.renovar->click();
        const QString chave = c->chavePartitura();
        QVERIFY(!chave.isEmpty());
        QCOMPARE(configuracao->ler(QStringLiteral("ServidorWeb/partitura/chave")).toString(), chave);
        conferirParado(tela);

        tela.porta->setValue(portaLivre());
        tela.chave->click();
        QCOMPARE(tela.link->text(), linkEsperado(c->portaAtiva(), chave));
    }

    void execFechaSemMudarOEstado_data()
    {
        QTest::addColumn<bool>("porEsc");
        QTest::newRow("Fechar") << false;
        QTest::newRow("Esc") << true;
    }
    void execFechaSemMudarOEstado()
    {
        QFETCH(bool, porEsc);
        auto c = novoCompartilhamento(avisos);
        c->definirFonteInterfaces(soWiFi);
        QString erro;
        QVERIFY2(c->iniciar(0, erro), qPrintable(erro));
        bool fechou = false;
        QTimer fechador;
        // dialogoRemoto() blocks in its own event loop, so the closing has to come from a timer
        // running inside it. The timer repeats because the first ticks may come before the modal
        // exists, and the flag stops a second attempt while it closes.
        connect(&fechador, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || fechou)
                return;
            fechou = true;
            if (porEsc)
                QTest::keyClick(modal, Qt::Key_Escape);
            else
                Tela(*modal).fechar->click();
        });
        fechador.start(20);
        c->dialogoRemoto(nullptr);
        QVERIFY(fechou);
        // Closing the dialog either way must leave the server running and the key accepted.
        QVERIFY(c->rodando());
        QCOMPARE(pedirEstado(c->portaAtiva(), c->chavePartitura()).codigo, 200);
    }
};

QTEST_MAIN(TstDialogoRemoto)
#include "tst_dialogo_remoto.moc"
