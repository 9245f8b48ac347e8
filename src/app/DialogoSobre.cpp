/*
 * Builds the About dialog as a full-width banner above a padded column with logo, version,
 * description, site link and close button. The two image helpers scale to physical pixels and then
 * mark the pixmap with the screen density, so it stays sharp yet occupies its logical size. The
 * dialog reads that density once and hands it to both. Images come from the application's
 * resources, and the version from QCoreApplication, so it has to be set before the dialog is
 * built.
 */
#include "app/DialogoSobre.h"

#include "panels/model/IconeAplicativo.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to its own source.
const char* const enderecoSiteCorvandale = "https://corvandale.app";

namespace {

const QSize tamanhoCabecalho(600, 140);
const QSize tamanhoLogotipo(300, 74);

} // namespace

QPixmap prepararCabecalhoSobre(const QImage& imagem, qreal densidade)
{
    if (imagem.isNull())
        return {};
    // At density 1.5 the target is 900 × 210. A 1000 × 500 image is scaled to 900 × 450 to cover
    // it, and the copy starts at y = (450 - 210) / 2 = 120.
    const QSize alvo(static_cast<int>(std::lround(tamanhoCabecalho.width() * densidade)),
                     static_cast<int>(std::lround(tamanhoCabecalho.height() * densidade)));
    const QImage coberta = imagem.scaled(alvo, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // O excedente se divide entre os dois lados (divisão inteira), e o corte fica no meio.
    const QImage cortada = coberta.copy((coberta.width() - alvo.width()) / 2, (coberta.height() - alvo.height()) / 2,
                                        alvo.width(), alvo.height());
    QPixmap faixa = QPixmap::fromImage(cortada);
    faixa.setDevicePixelRatio(densidade);
    return faixa;
}

QPixmap prepararLogotipoSobre(const QImage& imagem, const QSize& tamanho, qreal densidade)
{
    if (imagem.isNull())
        return {};
    // Nothing is cropped here, so the result can be smaller than the box: for 300 × 74 at density
    // 1.5 the limit is 450 × 111, and an 800 × 400 image becomes 222 × 111.
    QPixmap logotipo = QPixmap::fromImage(
        imagem.scaled(tamanho * densidade, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logotipo.setDevicePixelRatio(densidade);
    return logotipo;
}

QDialog* criarDialogoSobre(QWidget* pai)
{
    auto* dialogo = new QDialog(pai);
    dialogo->setObjectName(QStringLiteral("janelaSobre"));
    dialogo->setWindowTitle(QStringLiteral("Sobre o Corvandale"));
    // The width equals the banner's, and the outer layout has no margins, so the banner reaches
    // both edges and leaves 260 of the height for the rest.
    dialogo->setFixedSize(600, 400);
    dialogo->setWindowIcon(iconeAplicativo());
    // The selectors depend on the object names janelaSobre and versaoSobre; renaming either one
    // silently drops its rules.
    dialogo->setStyleSheet(QStringLiteral(
        "QDialog#janelaSobre { background: #292929; }"
        "QDialog#janelaSobre QLabel { background: transparent; color: #dddddd; border: none; }"
        "QLabel#versaoSobre { color: #aaaaaa; font-size: 12px; }"
        "QDialog#janelaSobre QPushButton { background: #414141; color: #eeeeee; border: none; padding: 6px 22px; }"
        "QDialog#janelaSobre QPushButton:hover { background: #505050; }"));
    const qreal densidade = dialogo->devicePixelRatioF();

    auto* externo = new QVBoxLayout(dialogo);
    externo->setContentsMargins(0, 0, 0, 0);
    externo->setSpacing(0);
    // Sem a imagem o rótulo fica vazio, mas guarda o lugar.
    auto* cabecalho = new QLabel(dialogo);
    cabecalho->setFixedSize(tamanhoCabecalho);
    const QPixmap faixa = prepararCabecalhoSobre(QImage(QStringLiteral(":/styles/sobre-cabecalho.png")), densidade);
    if (!faixa.isNull())
        cabecalho->setPixmap(faixa);
    externo->addWidget(cabecalho);

    auto* interno = new QVBoxLayout;
    interno->setContentsMargins(26, 18, 26, 18);
    interno->setSpacing(7);
    externo->addLayout(interno, 1);

    auto* logotipo = new QLabel(dialogo);
    logotipo->setFixedSize(tamanhoLogotipo);
    logotipo->setPixmap(
        prepararLogotipoSobre(QImage(QStringLiteral(":/styles/Corvandale_dark.png")), tamanhoLogotipo, densidade));
    interno->addWidget(logotipo);

    auto* versao = new QLabel(QStringLiteral("Versão %1").arg(QCoreApplication::applicationVersion()), dialogo);
    versao->setObjectName(QStringLiteral("versaoSobre"));
    interno->addWidget(versao);

    auto* descricao = new QLabel(QStringLiteral("Suas tracks, guias e setlists prontas para o palco."), dialogo);
    descricao->setWordWrap(true);
    interno->addWidget(descricao);

    const QString endereco = QString::fromLatin1(enderecoSiteCorvandale);
    auto* site = new QLabel(
        QStringLiteral("<a href=\"%1\" style=\"color: #55d6a0;\">%1</a>").arg(endereco.toHtmlEscaped()), dialogo);
    site->setTextFormat(Qt::RichText);
    // With this on, the label opens the link in the system browser itself and does not emit
    // linkActivated.
    site->setOpenExternalLinks(true);
    interno->addWidget(site);

    interno->addStretch();

    auto* fechar = new QPushButton(QStringLiteral("Fechar"), dialogo);
    fechar->setDefault(true);
    QObject::connect(fechar, &QPushButton::clicked, dialogo, &QDialog::accept);
    interno->addWidget(fechar, 0, Qt::AlignRight);
    return dialogo;
}
