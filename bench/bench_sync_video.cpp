// Sincronia do vídeo da música com o transporte, contra o tocador de verdade (Qt
// Multimedia sobre GStreamer): 20 s de passos de 16 ms nos fatores 0,5, 1 e 1,5 com
// um webm feito na hora (320 x 240, ou o tamanho dado: bench_sync_video 1280 720).
// Imprime a deriva (alvo − posição do tocador) depois dos primeiros 5 s, os saltos
// depois do início, as trocas de taxa e os quadros que chegaram; primeiro como o
// programa roda, depois com o ajuste fino da taxa forçado, para comparar.
// Alvo: |deriva| ≤ 40 ms depois dos 5 s e nenhum salto depois do primeiro.
#include "sharing/JanelaVideo.h"
#include "sharing/ReprodutorVideoQt.h"
#include "sharing/TelaVideo.h"

#include "sharing/MidiaTeste.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qint64 duracaoMs = 20000;
constexpr qint64 inicioMedidaMs = 5000;
constexpr int passoMs = 16;

// O tocador de verdade com contadores de saltos, taxas e quadros.
class ReprodutorMedido : public ReprodutorVideo
{
public:
    explicit ReprodutorMedido(bool forcarAjusteFino)
        : forcarAjusteFino(forcarAjusteFino)
    {
    }

    ReprodutorVideoQt real;
    const bool forcarAjusteFino;
    int saltos = 0;
    int taxas = 0;
    int quadros = 0;
    int quadrosVazios = 0;

    void definirEventos(Eventos eventos) override
    {
        auto quadro = eventos.quadro;
        eventos.quadro = [this, quadro](const QVideoFrame& q) {
            ++(q.isValid() ? quadros : quadrosVazios);
            quadro(q);
        };
        real.definirEventos(std::move(eventos));
    }
    void repetirSempre() override { real.repetirSempre(); }
    void definirFonte(const QUrl& fonte) override { real.definirFonte(fonte); }
    void tocar() override { real.tocar(); }
    void pausar() override { real.pausar(); }
    void parar() override { real.parar(); }
    void definirPosicao(qint64 ms) override
    {
        ++saltos;
        real.definirPosicao(ms);
    }
    void definirTaxa(double taxa) override
    {
        ++taxas;
        real.definirTaxa(taxa);
    }
    qint64 posicao() const override { return real.posicao(); }
    qint64 duracao() const override { return real.duracao(); }
    bool ajustaTaxaSemInterromper() const override { return forcarAjusteFino || real.ajustaTaxaSemInterromper(); }
};

void esperar(qint64 ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void medir(const QString& video, double fator, bool forcarAjusteFino)
{
    auto medido = std::make_unique<ReprodutorMedido>(forcarAjusteFino);
    ReprodutorMedido* musica = medido.get();
    JanelaVideo janela(std::move(medido), std::make_unique<ReprodutorVideoQt>());
    janela.definirVelocidade(fator);
    janela.definirVideoMusica(video);
    janela.show();
    QElapsedTimer carga;
    carga.start();
    while (musica->duracao() <= 0 && carga.elapsed() < 10000)
        esperar(10);
    if (musica->duracao() <= 0) {
        std::printf("  fator %.1f: o vídeo não carregou\n", fator);
        return;
    }

    std::vector<double> derivas;
    int saltosNoInicio = -1;
    int telaPreta = 0;
    QElapsedTimer relogio;
    QTimer passo;
    janela.posicionarVideo(0);
    relogio.start();
    QObject::connect(&passo, &QTimer::timeout, &passo, [&] {
        const qint64 ms = relogio.elapsed();
        janela.sincronizarVideo(ms);
        if (saltosNoInicio < 0)
            saltosNoInicio = musica->saltos;
        if (ms < inicioMedidaMs)
            return;
        derivas.push_back(static_cast<double>(std::llround(ms * fator) - musica->posicao()));
        if (janela.tela()->imagem().isNull())
            ++telaPreta;
    });
    passo.start(passoMs);
    esperar(duracaoMs);
    passo.stop();
    janela.pararVideo();

    std::vector<double> absolutas;
    double soma = 0;
    for (double d : derivas) {
        absolutas.push_back(std::abs(d));
        soma += d;
    }
    std::sort(absolutas.begin(), absolutas.end());
    const double media = derivas.empty() ? 0 : soma / static_cast<double>(derivas.size());
    const double p95 = absolutas.empty() ? 0 : absolutas[absolutas.size() * 95 / 100];
    const double maximo = absolutas.empty() ? 0 : absolutas.back();
    std::printf("  fator %.1f: deriva média %+.0f ms, p95 |%.0f| ms, máx |%.0f| ms (%zu passos); saltos depois do "
                "primeiro %d; trocas de taxa %d; quadros %d (vazios %d); tela preta em %d passos\n",
                fator, media, p95, maximo, derivas.size(), musica->saltos - std::max(saltosNoInicio, 0),
                musica->taxas, musica->quadros, musica->quadrosVazios, telaPreta);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication aplicacao(argc, argv);
    const QStringList argumentos = aplicacao.arguments();
    const int largura = argumentos.size() > 2 ? argumentos.at(1).toInt() : 320;
    const int altura = argumentos.size() > 2 ? argumentos.at(2).toInt() : 240;
    if (largura <= 0 || altura <= 0) {
        std::printf("uso: bench_sync_video [largura altura]\n");
        return 2;
    }

    QTemporaryDir pasta;
    const QString video = pasta.filePath(QStringLiteral("trinta-e-quatro-segundos.webm"));
    QString erro;
    // 1,5 x 20 s pedem 30 s de vídeo; a folga cobre o arredondamento do fim.
    if (!gerarVideoTeste(video, 34, erro, largura, altura)) {
        std::printf("%s\n", qPrintable(erro));
        return 1;
    }
    std::printf("vídeo %d x %d, 30 quadros/s; alvo: |deriva| <= 40 ms depois dos primeiros 5 s, nenhum salto "
                "depois do primeiro\n",
                largura, altura);
    for (bool forcar : {false, true}) {
        std::printf(forcar ? "com o ajuste fino da taxa forçado (cada troca esvazia o pipeline):\n"
                           : "como no programa (taxa fixa, salto acima de 180 ms):\n");
        for (double fator : {0.5, 1.0, 1.5})
            medir(video, fator, forcar);
    }
    return 0;
}
