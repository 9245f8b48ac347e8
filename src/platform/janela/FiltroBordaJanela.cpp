/*
 * Filters the window's mouse events to provide resizing from its borders. Each event position is
 * turned into a zone, which picks the cursor on a move and the edges on a press. A press first
 * asks the system to resize; if that is refused, the starting cursor and geometry are stored and
 * later moves resize the window until the left button is up. Returning true keeps an event from
 * the window.
 */
#include "platform/janela/FiltroBordaJanela.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

FiltroBordaJanela::FiltroBordaJanela(QWindow* janela)
    : QObject(janela)
    , m_janela(janela)
{
    janela->installEventFilter(this);
}

FiltroBordaJanela::~FiltroBordaJanela()
{
    // The override cursor belongs to the whole application, so it would outlive the window if it
    // were not restored here.
    mostrarCursor(ZonaBorda::Cliente);
}

ZonaBorda FiltroBordaJanela::zonaDoEvento(const QMouseEvent* evento) const
{
    const bool maximizada = m_janela->windowStates() & Qt::WindowMaximized;
    return zonaBorda(m_janela->frameGeometry(), evento->globalPosition().toPoint(), maximizada);
}

void FiltroBordaJanela::mostrarCursor(ZonaBorda zona)
{
    // Cursor sobreposto: ao voltar à área cliente o cursor de cada widget volta sozinho.
    if (zona == m_zonaCursor)
        return;
    // At most one override is on Qt's cursor stack: leaving Cliente pushes it, going from one
    // border zone to another replaces it, and returning to Cliente pops it.
    if (zona == ZonaBorda::Cliente)
        QGuiApplication::restoreOverrideCursor();
    else if (m_zonaCursor == ZonaBorda::Cliente)
        QGuiApplication::setOverrideCursor(cursorDaZona(zona));
    else
        QGuiApplication::changeOverrideCursor(cursorDaZona(zona));
    m_zonaCursor = zona;
}

bool FiltroBordaJanela::tratarMovimento(QMouseEvent* evento)
{
    if (m_manual) {
        // A move without the left button means the release was not seen here, so the resize ends
        // and the move is handled as plain hovering.
        if (!(evento->buttons() & Qt::LeftButton)) {
            m_manual = false;
        } else {
            const QSize minimo = m_janela->minimumSize().expandedTo(QSize(1, 1));
            // The offset is measured from the press, not from the last move: pressed at (100, 50)
            // and now at (130, 50) gives (30, 0), applied to the initial geometry, so errors do
            // not add up.
            m_janela->setGeometry(redimensionarRetangulo(m_geometriaInicial, m_bordas,
                                                         evento->globalPosition().toPoint() - m_cursorInicial, minimo,
                                                         m_janela->maximumSize()));
            return true;
        }
    }
    // A drag begun in the client area passes through untouched, even when it crosses a border.
    if (evento->buttons() != Qt::NoButton)
        return false;
    const ZonaBorda zona = zonaDoEvento(evento);
    mostrarCursor(zona);
    return zona != ZonaBorda::Cliente;
}

bool FiltroBordaJanela::tratarClique(QMouseEvent* evento)
{
    const ZonaBorda zona = zonaDoEvento(evento);
    if (zona == ZonaBorda::Cliente)
        return false;
    // Other buttons on the border are swallowed without starting a resize.
    if (evento->button() != Qt::LeftButton)
        return true;
    const Qt::Edges bordas = bordasDaZona(zona);
    if (m_janela->startSystemResize(bordas))
        return true;
    m_manual = true;
    m_bordas = bordas;
    m_cursorInicial = evento->globalPosition().toPoint();
    m_geometriaInicial = m_janela->geometry();
    return true;
}

bool FiltroBordaJanela::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto != m_janela)
        return false;
    switch (evento->type()) {
    case QEvent::MouseMove:
        return tratarMovimento(static_cast<QMouseEvent*>(evento));
    case QEvent::MouseButtonPress:
        return tratarClique(static_cast<QMouseEvent*>(evento));
    case QEvent::MouseButtonDblClick:
        return zonaDoEvento(static_cast<QMouseEvent*>(evento)) != ZonaBorda::Cliente;
    case QEvent::MouseButtonRelease:
        if (m_manual && static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
            m_manual = false;
            return true;
        }
        return false;
    case QEvent::Leave:
        // During a manual resize the pointer may leave the window, and the resize cursor has to
        // stay.
        if (!m_manual)
            mostrarCursor(ZonaBorda::Cliente);
        return false;
    default:
        return false;
    }
}

bool iniciarMovimentoPeloSistema(QWindow* janela)
{
    if (!janela || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    return janela->startSystemMove();
}
