/*
 * Builds a small fixed-size progress dialog and keeps it painted even while the caller holds the
 * event loop. The constructor creates the widgets, definirProgresso changes the text and the bar,
 * and exibirCentralizada places and shows the window. Progress set before showing is only stored
 * in the widgets and appears with the first paint.
 */
#include "app/TelaCarregamento.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TelaCarregamento::TelaCarregamento(QWidget* parent, bool modal)
    : QDialog(parent)
{
    setWindowFlags(modal ? (Qt::SplashScreen | Qt::FramelessWindowHint) : (Qt::Dialog | Qt::FramelessWindowHint));
    // The modality is set before the window is shown, because Qt does not apply a change of it to
    // a window already visible.
    setWindowModality(modal ? Qt::ApplicationModal : Qt::WindowModal);
    setObjectName(QStringLiteral("telaCarregamento"));
    setWindowTitle(QStringLiteral("Corvandale"));
    setFixedSize(420, 214);
    setStyleSheet(QStringLiteral(
        "QDialog#telaCarregamento { background: #292929; border: 1px solid #454545; }"
        "QDialog#telaCarregamento QLabel { background: transparent; color: #dddddd; border: none; }"
        "QLabel#versaoCarregamento { color: #929292; font-size: 11px; }"
        "QProgressBar { background: #414141; border: none; }"
        "QProgressBar::chunk { background: #55d6a0; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 22);
    layout->setSpacing(10);

    auto* topo = new QVBoxLayout;
    topo->setSpacing(4);
    m_logotipo = new QLabel(this);
    m_logotipo->setFixedSize(320, 78);
    m_logotipo->setAlignment(Qt::AlignCenter);
    // Pixmap na densidade da tela, para ficar nítido em telas de alta densidade.
    const QPixmap logotipo(QStringLiteral(":/styles/Corvandale_dark.png"));
    // The image is scaled in physical pixels: at density 1.5 the 320 x 78 label asks for 480 x
    // 117. Setting the ratio afterwards makes Qt draw it back within 320 x 78; without that it
    // would overflow the label. If the image fails to load, the label stays empty but keeps its
    // space.
    if (!logotipo.isNull()) {
        const qreal densidade = devicePixelRatioF();
        const QSize alvo(static_cast<int>(std::lround(m_logotipo->width() * densidade)),
                         static_cast<int>(std::lround(m_logotipo->height() * densidade)));
        QPixmap escalado = logotipo.scaled(alvo, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        escalado.setDevicePixelRatio(densidade);
        m_logotipo->setPixmap(escalado);
    }
    topo->addWidget(m_logotipo, 0, Qt::AlignCenter);
    auto* versao = new QLabel(QStringLiteral("v%1").arg(QCoreApplication::applicationVersion()), this);
    versao->setObjectName(QStringLiteral("versaoCarregamento"));
    topo->addWidget(versao);
    layout->addLayout(topo);

    layout->addStretch();

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setMinimumHeight(32);
    layout->addWidget(m_status);

    m_barra = new QProgressBar(this);
    m_barra->setRange(0, 100);
    m_barra->setTextVisible(false);
    m_barra->setFixedHeight(4);
    layout->addWidget(m_barra);
}

void TelaCarregamento::definirProgresso(int percentual, const QString& texto)
{
    m_status->setText(texto);
    // QProgressBar ignores a value outside its range, so an unclamped 120 would leave the old
    // position instead of filling the bar.
    m_barra->setValue(std::clamp(percentual, 0, 100));
    if (isVisible()) {
        // repaint() paints at once, whereas update() would wait for an event loop that may not be
        // running.
        m_status->repaint();
        m_barra->repaint();
        repaint();
    }
}

void TelaCarregamento::exibirCentralizada()
{
    QRect referencia;
    if (QWidget* pai = parentWidget())
        referencia = pai->window()->frameGeometry();
    else if (QScreen* tela = screen())
        referencia = tela->availableGeometry();
    // Only the position changes: in a 1920 x 1040 area at the origin, the 420 x 214 window lands
    // at 750, 413.
    QRect moldura = frameGeometry();
    moldura.moveCenter(referencia.center());
    move(moldura.topLeft());
    show();
    // Clicks and keys stay queued, but timers and other pending events do run here, so the caller
    // must be in a consistent state before calling.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

// QDialog also passes a window close request through reject(); as the dialog is still visible
// afterwards, the close is refused.
void TelaCarregamento::reject()
{
    // Nada: a tela só sai com accept() ou destruída.
}
