// Custo de uma mensagem MIDI mapeada em processarMensagem, com a interface de um
// projeto grande: ~2000 widgets (200 canais de mixer) e 200 mapeamentos. Mede um
// CC que move um fader com o widget já achado, o mesmo CC quando os widgets mudaram
// desde a última mensagem (a procura percorre todos eles) e um Start mapeado para
// "play" sem widget, que percorre todos a cada vez.
// Uso: bench_controle_midi [repetições]   (sem tela: QT_QPA_PLATFORM=offscreen)
#include "AmbienteBenchMidi.h"
#include "midi/controle/ControleMidi.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Medida
{
    double media = 0;
    double p50 = 0;
    double p99 = 0;
    double maximo = 0;
};

Medida medir(ControleMidi& controle, const QString& chave, int repeticoes, int (*mensagem)(int),
             const std::function<void(int)>& antes = {})
{
    std::vector<double> ms;
    ms.reserve(std::size_t(repeticoes));
    QElapsedTimer relogio;
    for (int i = 0; i < repeticoes; ++i) {
        if (antes)
            antes(i);
        relogio.start();
        controle.processarMensagem(chave, mensagem(i));
        ms.push_back(double(relogio.nsecsElapsed()) / 1e6);
    }
    Medida m;
    for (double v : ms)
        m.media += v;
    m.media /= double(ms.size());
    std::sort(ms.begin(), ms.end());
    m.p50 = ms[ms.size() / 2];
    m.p99 = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
    m.maximo = ms.back();
    return m;
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir pasta;
    if (!prepararBenchMidi(pasta))
        return 1;
    QApplication app(argc, argv);
    const int repeticoes = argc > 1 ? std::max(10, atoi(argv[1])) : 5000;

    QWidget janela;
    auto* colunas = new QVBoxLayout(&janela);
    std::vector<QSlider*> volumes;
    for (int canal = 0; canal < 200; ++canal) {
        auto* faixa = new QWidget(&janela);
        colunas->addWidget(faixa);
        const QString id = QStringLiteral("mixer/%1").arg(canal);
        auto acao = [&id](QWidget* w, const char* parametro) {
            w->setProperty("midiAcao", id + QLatin1Char('/') + QLatin1String(parametro));
            w->setProperty("midiParametro", QLatin1String(parametro));
        };
        auto* volume = new QSlider(faixa);
        volume->setRange(-601, 60);
        acao(volume, "volume");
        volumes.push_back(volume);
        auto* pan = new QSlider(Qt::Horizontal, faixa);
        pan->setRange(-100, 100);
        acao(pan, "pan");
        auto* mute = new QToolButton(faixa);
        mute->setCheckable(true);
        acao(mute, "mute");
        auto* solo = new QToolButton(faixa);
        solo->setCheckable(true);
        acao(solo, "solo");
        new QLabel(id, faixa);
        new QLabel(QStringLiteral("0.0 dB"), faixa);
        new QLabel(QStringLiteral("C"), faixa);
        new QComboBox(faixa);
        new QPushButton(faixa);
    }

    // 200 mapeamentos: volume, pan, mute e solo dos 50 primeiros canais.
    QJsonArray mapeamentos;
    for (int canal = 0; canal < 50; ++canal) {
        const char* parametros[] = {"volume", "pan", "mute", "solo"};
        for (int p = 0; p < 4; ++p) {
            const int indice = canal * 4 + p;
            mapeamentos.append(QJsonObject{
                {"acao", QStringLiteral("mixer/%1/%2").arg(canal).arg(QLatin1String(parametros[p]))},
                {"tipo", p < 2 ? 176 : 144},
                {"canal", indice / 128},
                {"controle", indice % 128},
                {"maximoDb", 0}});
        }
    }
    mapeamentos.append(QJsonObject{{"acao", "play"}, {"tipo", 250}, {"canal", 0}, {"controle", 0}});

    const QString chave = ControleMidi::chaveDispositivo(0, 0, QStringLiteral("Controlador"), 0);
    {
        QSettings s(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
        s.setValue(QStringLiteral("MIDI/entradasNotas"), QStringList{chave});
        s.setValue(QStringLiteral("MIDI/entradasCC"), QStringList{chave});
    }
    ControleMidi controle;
    controle.carregarMapeamentos(mapeamentos);

    std::printf("processarMensagem: %d widgets, %d mapeamentos, %d repetições\n",
                int(QApplication::allWidgets().size()), int(controle.mapeamentos().size()), repeticoes);
    std::printf("%-34s %10s %10s %10s %10s\n", "mensagem", "média(ms)", "p50(ms)", "p99(ms)", "máx(ms)");
    // CC 4 do canal 1 = volume do canal 1 (índice 4); o valor varia para o fader andar.
    auto ccVolume1 = [](int i) { return 0xB0 | (4 << 8) | ((i % 128) << 16); };
    const Medida cc = medir(controle, chave, repeticoes, ccVolume1);
    std::printf("%-34s %10.4f %10.4f %10.4f %10.4f\n", "CC num fader", cc.media, cc.p50, cc.p99, cc.maximo);
    // O volume do canal 1 troca de widget com o do canal 150 antes de cada mensagem,
    // como num mixer refeito: o widget guardado não carrega mais a ação.
    const Medida refeito = medir(controle, chave, repeticoes, ccVolume1, [&volumes](int) {
        const QVariant a = volumes[1]->property("midiAcao");
        volumes[1]->setProperty("midiAcao", volumes[150]->property("midiAcao"));
        volumes[150]->setProperty("midiAcao", a);
    });
    std::printf("%-34s %10.4f %10.4f %10.4f %10.4f\n", "CC num fader, widgets mudados", refeito.media,
                refeito.p50, refeito.p99, refeito.maximo);
    const Medida start = medir(controle, chave, repeticoes, [](int) { return 0xFA; });
    std::printf("%-34s %10.4f %10.4f %10.4f %10.4f\n", "Start em play, sem widget", start.media, start.p50,
                start.p99, start.maximo);
    std::printf("Meta: < 0,25 ms por mensagem mapeada (CC num fader).\n");
    return 0;
}
