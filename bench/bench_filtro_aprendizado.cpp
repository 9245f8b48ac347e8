// Custo por evento do filtro de aplicação do ControleMidi: ele vê todo evento do
// programa. Manda um milhão de eventos de cada tipo a um widget comum com e sem o
// filtro instalado e imprime a diferença por evento, fora do aprendizado (o caso
// de palco) e, para comparar, com o aprendizado ligado sobre uma interface com
// controles aprendíveis.
// Uso: bench_filtro_aprendizado [eventos]   (sem tela: QT_QPA_PLATFORM=offscreen)
#include "AmbienteBenchMidi.h"
#include "midi/controle/ControleMidi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Nanossegundos por evento de uma rodada.
double rodada(QWidget& alvo, QEvent& evento, int eventos)
{
    QElapsedTimer relogio;
    relogio.start();
    for (int i = 0; i < eventos; ++i)
        QCoreApplication::sendEvent(&alvo, &evento);
    return double(relogio.nsecsElapsed()) / eventos;
}

// Rodadas alternadas sem e com o filtro, o menor de cada lado: a carga da máquina
// pesa nos dois por igual e o menor é o menos perturbado.
std::pair<double, double> comparar(QWidget& alvo, QEvent& evento, int eventos, QObject& filtro)
{
    double sem = 1e300, com = 1e300;
    for (int i = 0; i < 7; ++i) {
        sem = std::min(sem, rodada(alvo, evento, eventos));
        qApp->installEventFilter(&filtro);
        com = std::min(com, rodada(alvo, evento, eventos));
        qApp->removeEventFilter(&filtro);
    }
    return {sem, com};
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir pasta;
    if (!prepararBenchMidi(pasta))
        return 1;
    QApplication app(argc, argv);
    const int eventos = argc > 1 ? std::max(1000, atoi(argv[1])) : 1000000;

    // Uma interface com 200 controles aprendíveis (50 canais): com o aprendizado
    // ligado, cada um tem moldura, e a lista que o redimensionamento percorre é cheia.
    QWidget janela;
    auto* linha = new QHBoxLayout(&janela);
    for (int canal = 0; canal < 50; ++canal) {
        const QString id = QStringLiteral("mixer/%1/").arg(canal);
        for (const char* parametro : {"volume", "pan"}) {
            auto* slider = new QSlider(&janela);
            slider->setProperty("midiAcao", id + QLatin1String(parametro));
            linha->addWidget(slider);
        }
        for (const char* parametro : {"mute", "solo"}) {
            auto* botao = new QToolButton(&janela);
            botao->setProperty("midiAcao", id + QLatin1String(parametro));
            linha->addWidget(botao);
        }
    }
    QWidget comum;   // sem "midiAcao": o caso de quase todo evento do programa
    comum.resize(200, 100);

    QMouseEvent movimento(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
    QResizeEvent redimensionamento(QSize(200, 100), QSize(200, 100));
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    struct Tipo
    {
        const char* nome;
        QEvent* evento;
    };
    const Tipo tipos[] = {{"movimento do mouse", &movimento},
                          {"redimensionamento", &redimensionamento},
                          {"tecla", &tecla}};

    ControleMidi controle;
    app.removeEventFilter(&controle);

    std::printf("filtro do aprendizado MIDI: %d eventos por rodada, a um widget sem ação\n", eventos);
    std::printf("%-22s %10s %16s %12s %20s\n", "evento", "sem (ns)", "com, desligado", "custo (ns)",
                "custo ligado (ns)");
    double pior = 0;
    for (const Tipo& tipo : tipos) {
        const auto [sem, desligado] = comparar(comum, *tipo.evento, eventos, controle);
        controle.definirAprendizado(true);
        const double ligado = comparar(comum, *tipo.evento, eventos, controle).second;
        controle.definirAprendizado(false);
        pior = std::max(pior, desligado - sem);
        std::printf("%-22s %10.1f %16.1f %12.1f %20.1f\n", tipo.nome, sem, desligado, desligado - sem, ligado - sem);
    }
    std::printf("Custo fora do aprendizado, pior tipo: %.3f µs por evento. Meta: < 0,2 µs.\n", pior / 1000.0);
    return 0;
}
