/*
 * Builds the dialog and passes its actions to the sharing controller, then refreshes the widgets
 * from the controller's answer rather than from what was clicked. The switch starts or stops the
 * server, and renewing replaces the score's key; both end in atualizarEstadoRemoto, which sets the
 * link field, and the QR code is drawn from that field. The port is stored only after a successful
 * start, while the on or off state is stored after each toggle.
 */
#include "sharing/DialogoRemoto.h"

#include "sharing/CompartilhamentoPartitura.h"
#include "sharing/ImagemQrCode.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLabel* rotuloQuebrado(const QString& texto, QWidget* pai)
{
    auto* rotulo = new QLabel(texto, pai);
    // Without wrapping, these long texts would force the dialog to the width of a whole line.
    rotulo->setWordWrap(true);
    return rotulo;
}

void gravarConfiguracao(const QString& chave, const QVariant& valor)
{
    // The temporary object is destroyed at the end of the statement, and that is when Qt writes
    // the value out.
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).setValue(chave, valor);
}

} // namespace

DialogoRemoto::DialogoRemoto(CompartilhamentoPartitura& compartilhamentoPartitura, QWidget* pai)
    : QDialog(pai)
    , compartilhamento(compartilhamentoPartitura)
{
    setWindowTitle(QStringLiteral("Remoto"));
    resize(680, 690);
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(rotuloQuebrado(
        QStringLiteral("Disponibilize recursos do Corvandale para dispositivos na mesma rede. Cada recurso possui "
                       "uma chave de acesso independente: compartilhe somente o link autorizado para cada usuário."),
        this));

    chaveAtivar = new QCheckBox(QStringLiteral("Ativar Remoto"), this);
    // Set before toggled is connected below; otherwise opening the dialog with the server running
    // would call alternarRemoto and start it again.
    chaveAtivar->setChecked(compartilhamento.rodando());
    layout->addWidget(chaveAtivar);

    auto* linhaPorta = new QHBoxLayout;
    linhaPorta->addWidget(new QLabel(QStringLiteral("Porta:"), this));
    caixaPorta = new QSpinBox(this);
    caixaPorta->setRange(1024, 65535);
    // While running, the port in use is shown, which can differ from the stored one.
    caixaPorta->setValue(compartilhamento.rodando() ? compartilhamento.portaAtiva()
                                                    : CompartilhamentoPartitura::portaConfigurada());
    linhaPorta->addWidget(caixaPorta);
    linhaPorta->addStretch();
    layout->addLayout(linhaPorta);

    auto* abas = new QTabWidget(this);
    auto* abaPartitura = new QWidget(abas);
    auto* layoutPartitura = new QVBoxLayout(abaPartitura);
    layoutPartitura->setSpacing(6);
    QLabel* explicacao = rotuloQuebrado(
        QStringLiteral("Partitura da música atual, com rolagem livre ou opção Seguir rolagem em cada dispositivo. "
                       "O link e o QR Code abaixo dão acesso somente à Partitura."),
        abaPartitura);
    explicacao->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Maximum keeps the text from growing past its natural height, so spare space goes to the
    // stretch at the bottom of the tab.
    explicacao->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layoutPartitura->addWidget(explicacao);

    campoLink = new QLineEdit(abaPartitura);
    campoLink->setReadOnly(true);
    campoLink->setAccessibleName(QStringLiteral("URL completa da Partitura"));
    layoutPartitura->addWidget(campoLink);

    rotuloQr = new QLabel(abaPartitura);
    // The same side that imagemQrCode draws for. The label does not scale its pixmap, so each
    // module keeps a whole number of pixels.
    rotuloQr->setFixedSize(300, 300);
    rotuloQr->setAlignment(Qt::AlignCenter);
    // The image can be smaller than the label, so the background must be white under a dark theme
    // too: it then continues the code's own margin.
    rotuloQr->setStyleSheet(QStringLiteral("background: white; color: #202329; border: none;"));
    rotuloQr->setAccessibleName(QStringLiteral("QR Code para abrir a partitura no dispositivo"));
    layoutPartitura->addWidget(rotuloQr, 0, Qt::AlignHCenter);

    auto* linhaBotoes = new QHBoxLayout;
    botaoCopiar = new QPushButton(QStringLiteral("Copiar endereço"), abaPartitura);
    auto* botaoRenovar = new QPushButton(QStringLiteral("Renovar chave"), abaPartitura);
    botaoRenovar->setToolTip(
        QStringLiteral("Renova somente a chave da Partitura e invalida seus links e QR Codes anteriores"));
    linhaBotoes->addWidget(botaoCopiar);
    linhaBotoes->addWidget(botaoRenovar);
    layoutPartitura->addLayout(linhaBotoes);
    layoutPartitura->addStretch();
    abas->addTab(abaPartitura, QStringLiteral("Partitura"));

    auto* abaSetlist = new QWidget(abas);
    auto* layoutSetlist = new QVBoxLayout(abaSetlist);
    layoutSetlist->addWidget(
        new QLabel(QStringLiteral("Em breve. O Setlist terá seu próprio link e chave de acesso."), abaSetlist));
    const int indiceSetlist = abas->addTab(abaSetlist, QStringLiteral("Setlist"));
    // The tab stays visible but cannot be opened, and its tooltip gives the reason.
    abas->setTabEnabled(indiceSetlist, false);
    abas->setTabToolTip(indiceSetlist, QStringLiteral("Em breve — chave independente da Partitura"));
    layout->addWidget(abas);

    layout->addWidget(rotuloQuebrado(
        QStringLiteral("Use o endereço da conexão Wi-Fi/cabo do computador. Se o Windows solicitar, permita o "
                       "Corvandale na rede privada. Cada chave é mantida até ser renovada na aba do recurso; renovar "
                       "a chave da Partitura invalida somente seus links anteriores."),
        this));

    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, this);
    botoes->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fechar"));
    layout->addWidget(botoes);

    // A Close button has the reject role in Qt, so pressing it emits rejected and not accepted.
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(chaveAtivar, &QCheckBox::toggled, this, &DialogoRemoto::alternarRemoto);
    connect(botaoCopiar, &QPushButton::clicked, this, &DialogoRemoto::copiarEndereco);
    connect(botaoRenovar, &QPushButton::clicked, this, &DialogoRemoto::renovarChave);

    // Comes last because it touches widgets created all along the constructor; it gives the dialog
    // its first link and enabled states.
    atualizarEstadoRemoto();
}

void DialogoRemoto::alternarRemoto(bool ligado)
{
    if (ligado) {
        QString erro;
        if (compartilhamento.iniciar(static_cast<quint16>(caixaPorta->value()), erro)) {
            // Saved only after the start worked, so a port that is already taken does not replace
            // the last one that served.
            gravarConfiguracao(QStringLiteral("ServidorWeb/porta"), caixaPorta->value());
        } else {
            // Desmarcada sem sinais, para este tratador não rodar de novo.
            const QSignalBlocker bloqueio(chaveAtivar);
            chaveAtivar->setChecked(false);
            compartilhamento.funcaoAviso()(this, QStringLiteral("Não foi possível compartilhar"), erro);
        }
    } else {
        compartilhamento.parar();
    }
    // Reads the box and not ligado: after a failed start ligado is true but the box is off, so
    // false is stored and the next opening does not try to start by itself.
    gravarConfiguracao(QStringLiteral("ServidorWeb/ativo"), chaveAtivar->isChecked());
    atualizarEstadoRemoto();
}

void DialogoRemoto::atualizarEstadoRemoto()
{
    // The list is empty both when stopped and when no address suits; rodando tells the two cases
    // apart for the placeholder below.
    const QStringList link = compartilhamento.enderecoRedeLocal();
    const bool rodando = compartilhamento.rodando();
    // The port is read only when starting, so it can be edited only while stopped.
    caixaPorta->setEnabled(!rodando);
    if (!rodando)
        campoLink->setPlaceholderText(QStringLiteral("Remoto desativado."));
    else if (link.isEmpty())
        campoLink->setPlaceholderText(QStringLiteral(
            "Nenhuma conexão de rede local encontrada. Conecte o computador ao Wi-Fi ou cabo de rede."));
    else
        campoLink->setPlaceholderText(QString());
    // value(0) gives an empty text for an empty list, and that lets the placeholder show.
    campoLink->setText(link.value(0));
    // A link is longer than the field can be expected to show, so the cursor goes to the start to
    // keep the host and port in view.
    campoLink->setCursorPosition(0);
    campoLink->setToolTip(campoLink->text());
    // Must follow setText, since the code is drawn from the text in the field.
    atualizarQrCode();
    botaoCopiar->setEnabled(!link.isEmpty());
}

void DialogoRemoto::atualizarQrCode()
{
    // Cleared first, so that the code of an earlier link cannot remain when no new image is set.
    rotuloQr->clear();
    if (campoLink->text().isEmpty()) {
        rotuloQr->hide();
        return;
    }
    rotuloQr->show();
    // Um link que não cabe num QR Code deixa o rótulo vazio.
    const QImage imagem = imagemQrCode(campoLink->text());
    if (!imagem.isNull())
        rotuloQr->setPixmap(QPixmap::fromImage(imagem));
}

void DialogoRemoto::copiarEndereco()
{
    // The button is disabled without a link, so a click does not replace the clipboard with empty
    // text.
    QGuiApplication::clipboard()->setText(campoLink->text());
}

void DialogoRemoto::renovarChave()
{
    QString erro;
    if (!compartilhamento.renovarChave(erro))
        compartilhamento.funcaoAviso()(this, QStringLiteral("Não foi possível renovar a chave"), erro);
    // Runs after a failure too: the key in use has not changed, so the same link is shown again.
    // While stopped, a renewal succeeds but the link stays empty.
    atualizarEstadoRemoto();
}
