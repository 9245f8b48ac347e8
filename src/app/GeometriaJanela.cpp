/*
 * Restores the main window's saved placement, adjusting it to the screens present now. The saved
 * geometry is applied first, then corrected in the normal state by posicionarNaTela, and only then
 * is the window maximized again. Splitter positions and explorer visibility follow, each with its
 * own setting.
 */
#include "app/GeometriaJanela.h"

#include "app/MainWindow.h"
#include "panels/explorer/Explorer.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

#include <algorithm>

QRect posicionarNaTela(const QRect& retangulo, const QList<QRect>& areasLivres, int indicePrincipal, bool restaurada)
{
    if (areasLivres.isEmpty())
        return retangulo;
    int escolhida = -1;
    qint64 maiorArea = 0;
    for (int i = 0; i < areasLivres.size(); ++i) {
        const QRect intersecao = areasLivres.at(i).intersected(retangulo);
        const qint64 area = intersecao.isEmpty() ? 0 : qint64(intersecao.width()) * intersecao.height();
        // The strict comparison keeps the first screen on a tie and leaves escolhida at -1 when
        // nothing overlaps.
        if (area > maiorArea) {
            maiorArea = area;
            escolhida = i;
        }
    }
    const bool tocavaTela = escolhida >= 0;
    // The clamp also covers an index of -1, from a primary screen that is not in the list.
    if (!tocavaTela)
        escolhida = std::clamp(indicePrincipal, 0, static_cast<int>(areasLivres.size()) - 1);
    const QRect livre = areasLivres.at(escolhida);

    QRect resultado = retangulo;
    resultado.setSize(resultado.size().boundedTo(livre.size()));
    // A window saved at (2500, 100) sized 800 × 600, with only a 1920 × 1040 area at the origin
    // left, touches nothing and is centred at (560, 220).
    if (!restaurada || !tocavaTela)
        resultado.moveCenter(livre.center());
    // QRect::right() is left + width - 1, hence the + 1. In an area 1920 wide from 0, a window 800
    // wide at 1500 moves to 1919 + 1 - 800 = 1120.
    const int esquerda = std::max(livre.left(), std::min(resultado.left(), livre.right() + 1 - resultado.width()));
    const int topo = std::max(livre.top(), std::min(resultado.top(), livre.bottom() + 1 - resultado.height()));
    resultado.moveTopLeft(QPoint(esquerda, topo));
    return resultado;
}

void restaurarGeometria(MainWindow* janela)
{
    const QSettings configuracoes(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
    const QByteArray geometria = configuracoes.value(QStringLiteral("JanelaPrincipal/geometria")).toByteArray();
    const bool restaurada = !geometria.isEmpty() && janela->restoreGeometry(geometria);
    // Read before the state is reset below, because the fallback is the state restoreGeometry has
    // just left.
    const bool maximizada
        = configuracoes.value(QStringLiteral("JanelaPrincipal/maximizada"), janela->isMaximized()).toBool();

    // In the normal state the rectangle being corrected is the unmaximized one, which the window
    // returns to when it leaves maximized.
    janela->setWindowState(Qt::WindowNoState);
    const QList<QScreen*> telas = QGuiApplication::screens();
    if (!telas.isEmpty()) {
        QList<QRect> areas;
        for (const QScreen* tela : telas)
            areas.append(tela->availableGeometry());
        const auto principal = static_cast<int>(telas.indexOf(QGuiApplication::primaryScreen()));
        janela->setGeometry(posicionarNaTela(janela->geometry(), areas, principal, restaurada));
    }
    if (maximizada)
        janela->setWindowState(Qt::WindowMaximized);

    if (auto* divisor = janela->findChild<QSplitter*>(QStringLiteral("divisorPaineis"))) {
        const QByteArray estado = configuracoes.value(QStringLiteral("JanelaPrincipal/divisorias")).toByteArray();
        if (!estado.isEmpty())
            divisor->restoreState(estado);
    }

    const bool explorerAberto = configuracoes.value(QStringLiteral("JanelaPrincipal/explorerAberto"), true).toBool();
    if (janela->explorer)
        janela->explorer->setVisible(explorerAberto);
    // Sem sinais: a restauração não pede troca de visibilidade do explorer.
    if (auto* botao = janela->findChild<QAbstractButton*>(QStringLiteral("btnExplorer"))) {
        // The previous blocking state is put back, rather than simply unblocking.
        const bool bloqueado = botao->blockSignals(true);
        botao->setChecked(explorerAberto);
        botao->blockSignals(bloqueado);
    }
}
