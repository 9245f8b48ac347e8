// Pintura do grid de tracks sob o pulso do arquivo ausente, que repinta o grid
// inteiro a cada quadro (16 ms) sem guardar nada entre uma pintura e outra:
// 54 colunas (6 grupos de 7 membros cada e 6 soltas), 80 músicas com clipes, alguns
// ausentes, numa janela de 1920 × 1080. Mede o viewport do grid e o cabeçalho
// repintados, e a normalização dos grupos que segue cada mudança de cabeçalho;
// imprime mínimo e mediana.
#include "panels/tracks/JanelaTracks.h"

#include "panels/model/PapeisClipe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int grupos = 6;
constexpr int membrosPorGrupo = 7;
constexpr int soltas = 6;
constexpr int musicas = 80;
constexpr int rodadas = 200;

struct Medidas {
    std::vector<double> ms;
    void imprimir(const char* nome)
    {
        std::sort(ms.begin(), ms.end());
        std::printf("min %6.2f ms  mediana %6.2f ms  %s\n", ms.front(), ms[ms.size() / 2], nome);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteMixer ambiente;
    if (!ambiente.preparar())
        return 1;
    {
        JanelaTracks j;
        j.janela.resize(1920, 1080);
        QList<QTableWidgetItem*> cabecalhos;
        for (int g = 0; g < grupos; ++g) {
            const QString id = QStringLiteral("g%1").arg(g);
            cabecalhos << cabecalhoTrack(QStringLiteral("Grupo %1").arg(g), QStringLiteral("grupo"),
                                         QColor::fromHsv(g * 50, 150, 160), id);
            for (int m = 0; m < membrosPorGrupo; ++m)
                cabecalhos << cabecalhoTrack(QStringLiteral("M%1-%2").arg(g).arg(m), QStringLiteral("audio"), {}, {},
                                             id);
        }
        for (int s = 0; s < soltas; ++s)
            cabecalhos << cabecalhoTrack(QStringLiteral("Solta %1").arg(s), QStringLiteral("audio"),
                                         QColor("#884422"));
        j.montarColunas(cabecalhos, musicas);
        // Só o último membro de cada grupo tem clipe: a célula do grupo anda até ele.
        for (int r = 0; r < musicas; ++r)
            for (int c = 0; c < j.grid->columnCount(); ++c) {
                const bool emGrupo = c < grupos * (membrosPorGrupo + 1);
                if (emGrupo && c % (membrosPorGrupo + 1) != membrosPorGrupo)
                    continue;
                QTableWidgetItem* item = j.grid->item(r, c);
                const QString caminho = QStringLiteral("/m/%1-%2.wav").arg(r).arg(c);
                item->setText(caminho.section(QLatin1Char('/'), -1));
                item->setData(PapeisClipe::Caminho, caminho);
                if ((r + c) % 7 == 0)
                    item->setData(PapeisClipe::ArquivoAusente, caminho);
            }
        j.painel->normalizarGrupos();
        j.mostrar();
        QCoreApplication::processEvents();

        Medidas grid, cabecalho, normalizacao;
        for (int i = 0; i < rodadas; ++i) {
            j.grid->setProperty("pulsoArquivoAusente", (i % 20) / 20.0);
            QElapsedTimer relogio;
            relogio.start();
            j.grid->viewport()->repaint();
            grid.ms.push_back(relogio.nsecsElapsed() / 1e6);
            relogio.restart();
            j.grid->horizontalHeader()->viewport()->repaint();
            cabecalho.ms.push_back(relogio.nsecsElapsed() / 1e6);
            relogio.restart();
            j.painel->normalizarGrupos();
            normalizacao.ms.push_back(relogio.nsecsElapsed() / 1e6);
        }
        std::printf("%d colunas, %d músicas, viewport %d x %d\n", j.grid->columnCount(), musicas,
                    j.grid->viewport()->width(), j.grid->viewport()->height());
        grid.imprimir("grid repintado (um quadro do pulso)");
        cabecalho.imprimir("cabeçalho repintado");
        normalizacao.imprimir("normalização dos grupos, já normalizados");
    }
    ambiente.encerrar();
    return 0;
}
