// A configuração de áudio mudada com uma execução tocando, no servidor JACK dos testes
// ("system", 8 saídas): um bus de verdade sobre a saída ASIO da janela, duas tracks
// em pares estéreo diferentes, gravadas das nossas portas. As saídas mudam na hora,
// sem pergunta; um buffer novo pergunta, e aceito para a música e religa o ASIO com
// ele, recusado não muda nada.
#include "AjudaJanela.h"
#include "GravadorStatus.h"
#include "audio/GravadorJack.h"

#include "app/MainWindow.h"
#include "audio/BusMasterAudio.h"
#include "audio/ChamadaBloqueante.h"
#include "audio/ConfiguracaoAudio.h"
#include "audio/SaidaAsio.h"
#include "audio/SaidaAudioTrack.h"
#include "panels/transport/BarraTransporte.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int taxa = 48000;
constexpr int bufferInicial = 256; // o do servidor dos testes, o único que o diálogo lista
constexpr int bufferAntigo = 512;  // o da execução que toca, fora da lista
constexpr float nivelA = 0.25f; // track 0, no par 1/2
constexpr float nivelB = 0.5f;  // track 1, no par 3/4

const QString textoInterrompido =
    QStringLiteral("Áudio interrompido. Ao aplicar, o ASIO será reativado e a música permanecerá parada.");
const QString textoLigado = QStringLiteral("ASIO ativo e pronto para reproduzir.");

ParametrosAudio parametrosIniciais(int buffer = bufferInicial)
{
    ParametrosAudio p;
    p.driver = QStringLiteral("system");
    p.taxa = taxa;
    p.buffer = buffer;
    p.stereo = {0, 2};
    return p;
}

void aplicarDialogo(QDialog* dialogo)
{
    dialogo->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// O que um leitor faz na thread de reprodução: mantém cerca de 120 ms na fila de
// cada track, com um nível constante por track; não acaba.
void alimentar(BusMasterAudio* bus)
{
    // O limite de um leitor: o preparo da partida, depois o pendente de regime.
    constexpr int pedaco = 1024;
    while (bus->bytesNaFila(0) < bus->limitePendenteTrack(0) || bus->bytesNaFila(1) < bus->limitePendenteTrack(1)) {
        for (int coluna = 0; coluna < 2; ++coluna) {
            QAudioBuffer bloco(pedaco, bus->formato());
            std::fill_n(bloco.data<float>(), 2 * pedaco, coluna == 0 ? nivelA : nivelB);
            bus->receberAudioTrack(coluna, bloco);
        }
    }
}

// Quantos quadros gravados, de `inicio` ao fim, têm o canal no nível dado.
int quadrosNoNivel(const GravadorJack& g, int canal, std::int64_t inicio, float nivel)
{
    int n = 0;
    for (std::int64_t q = inicio; q < g.quadrosGravados(); ++q)
        if (std::abs(g.amostra(canal, q) - nivel) < 1e-3f)
            ++n;
    return n;
}

bool esperarGravacao(const GravadorJack& g, std::int64_t quadros)
{
    // Generoso: numa máquina carregada o servidor dummy segue o relógio de parede.
    QDeadlineTimer prazo(60000);
    while (g.quadrosGravados() < quadros && !prazo.hasExpired())
        QTest::qWait(20);
    return g.quadrosGravados() >= quadros;
}

} // namespace

class TstAudioEmUso : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void saidasMudamNaHora();
    void bufferNovoInterrompe_data();
    void bufferNovoInterrompe();

private:
    // A janela com o ASIO ligado e uma execução tocando nele, como o Play monta:
    // o bus na thread de reprodução sobre a saída da janela. Grava desde o início.
    // Vazio quando montou; senão, o que faltou.
    static QString tocar(MainWindow& janela, GravadorJack& gravador)
    {
        emit janela.findChild<BarraTransporte*>()->ativacaoAsioSolicitada(true);
        if (!janela.saidaAsio)
            return QStringLiteral("a saída ASIO não abriu: ") + janela.statusBar()->currentMessage();
        if (!gravador.valido() || !gravador.ligar(nomeClienteSaida()))
            return QStringLiteral("o gravador não abriu ou não ligou às portas de ") + nomeClienteSaida();
        const ParametrosAudio parametros = ConfiguracaoAudio::instancia()->parametros();
        executarBloqueando(janela.contextoAudio, [&] {
            auto* bus = new BusMasterAudio(0, 0, parametros, QStringLiteral("stereo:0"), QStringLiteral("none"),
                                           janela.contextoAudio, janela.saidaAsio);
            bus->iniciarPosicao();
            bus->definirAndamento(120.0);
            bus->definirCompasso(QStringLiteral("4/4"));
            bus->definirPosicaoInicial(0, 0, 0.0);
            bus->definirMetronomoAtivo(0);
            bus->registrarTrack(0, QStringLiteral("stereo:0"), new SaidaAudioTrack(0, bus, bus->formato()));
            bus->registrarTrack(1, QStringLiteral("stereo:2"), new SaidaAudioTrack(0, bus, bus->formato()));
            QObject::connect(bus, &BusMasterAudio::espacoDisponivel, bus, [bus] { alimentar(bus); });
            gravador.iniciar();
            alimentar(bus);
            bus->iniciarMixagem();
            janela.busMaster = bus;
        });
        janela.definirEmReproducao(true);
        return {};
    }

    static void encerrar(MainWindow& janela)
    {
        janela.pararReproducao(false);
        janela.definirEmReproducao(false);
    }
};

void TstAudioEmUso::initTestCase()
{
    definirNomeClienteSaida();
}

void TstAudioEmUso::init()
{
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear();
    ConfiguracaoAudio::instancia()->salvar(parametrosIniciais());
}

void TstAudioEmUso::saidasMudamNaHora()
{
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QStringList perguntas;
    janela.definirPerguntarInterrupcao([&](QWidget*, const QString& acao) {
        perguntas << acao;
        return true;
    });
    GravadorJack gravador(8, 30 * taxa);
    QCOMPARE(tocar(janela, gravador), QString());
    const std::shared_ptr<SaidaAsio> saida = janela.saidaAsio;

    // As duas tracks soam, cada uma no seu par.
    QVERIFY(esperarGravacao(gravador, taxa));
    QVERIFY(quadrosNoNivel(gravador, 0, 0, nivelA) > 0);
    QVERIFY(quadrosNoNivel(gravador, 2, 0, nivelB) > 0);

    // Desmarcado o par 3/4, que a track 1 usa: aplicado sem pergunta.
    std::int64_t aplicadoEm = -1;
    bool aceito = false;
    comDialogoAudio(&janela, [&](QDialog* dialogo) {
        QCOMPARE(dialogo->findChild<QComboBox*>(QStringLiteral("comboBufferAudio"))->currentData().toInt(),
                 bufferInicial);
        QListWidget* stereo = dialogo->findChild<QListWidget*>(QStringLiteral("listaEstereo"));
        QVERIFY(stereo && stereo->count() == 4);
        QCOMPARE(stereo->item(1)->checkState(), Qt::Checked);
        stereo->item(1)->setCheckState(Qt::Unchecked);
        aplicarDialogo(dialogo);
        aceito = dialogo->result() == QDialog::Accepted;
        aplicadoEm = gravador.quadrosGravados();
    });
    QVERIFY(aceito);
    QVERIFY(perguntas.isEmpty());
    QCOMPARE(ConfiguracaoAudio::instancia()->parametros().stereo, QSet<int>{0});

    // Meio segundo depois (o que já estava no anel passou), a track 1 calou e a track
    // 0 continua; a execução e a saída são as mesmas.
    const std::int64_t depois = aplicadoEm + taxa / 2;
    QVERIFY(esperarGravacao(gravador, depois + taxa / 2));
    gravador.parar();
    QCOMPARE(quadrosNoNivel(gravador, 2, depois, 0.0f), int(gravador.quadrosGravados() - depois));
    QCOMPARE(quadrosNoNivel(gravador, 3, depois, 0.0f), int(gravador.quadrosGravados() - depois));
    QVERIFY(quadrosNoNivel(gravador, 0, depois, nivelA) > taxa / 4);
    QVERIFY(quadrosNoNivel(gravador, 1, depois, nivelA) > taxa / 4);
    QVERIFY(janela.busMaster);
    QVERIFY(janela.emPlay);
    QCOMPARE(janela.saidaAsio, saida);
    encerrar(janela);
}

void TstAudioEmUso::bufferNovoInterrompe_data()
{
    QTest::addColumn<bool>("interromper");
    QTest::newRow("Interromper e continuar") << true;
    QTest::newRow("cancelado") << false;
}

void TstAudioEmUso::bufferNovoInterrompe()
{
    QFETCH(bool, interromper);
    MainWindow janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // O servidor dos testes só lista um buffer: a execução toca com outro, aplicado
    // depois da enumeração da janela, e o diálogo oferece o do servidor.
    ConfiguracaoAudio::instancia()->salvar(parametrosIniciais(bufferAntigo));
    GravadorStatus status(janela.statusBar());
    QStringList perguntas;
    janela.definirPerguntarInterrupcao([&](QWidget* pai, const QString& acao) {
        perguntas << acao + QLatin1Char('@') + pai->objectName();
        return interromper;
    });
    GravadorJack gravador(8, 30 * taxa);
    QCOMPARE(tocar(janela, gravador), QString());
    const std::shared_ptr<SaidaAsio> antiga = janela.saidaAsio;
    QVERIFY(esperarGravacao(gravador, taxa / 2));
    QVERIFY(quadrosNoNivel(gravador, 2, 0, nivelB) > 0);
    status.limpar();

    bool fechou = false;
    comDialogoAudio(&janela, [&](QDialog* dialogo) {
        auto* buffer = dialogo->findChild<QComboBox*>(QStringLiteral("comboBufferAudio"));
        QCOMPARE(buffer->currentData().toInt(), bufferInicial);
        aplicarDialogo(dialogo);
        fechou = !dialogo->isVisible();
    });
    QCOMPARE(perguntas, QStringList{QStringLiteral("aplicar a nova configuração de áudio@configuracaoCorvandale")});
    QCOMPARE(fechou, interromper);

    if (!interromper) {
        // Nada muda: a configuração, a execução e a saída seguem, e a música soa.
        QCOMPARE(ConfiguracaoAudio::instancia()->parametros().buffer, bufferAntigo);
        QVERIFY(janela.emPlay && janela.busMaster);
        QCOMPARE(janela.saidaAsio, antiga);
        QVERIFY(status.mensagens().isEmpty());
        const std::int64_t agora = gravador.quadrosGravados();
        QVERIFY(esperarGravacao(gravador, agora + taxa / 2));
        QVERIFY(quadrosNoNivel(gravador, 2, agora, nivelB) > taxa / 4);
        encerrar(janela);
        return;
    }
    // A música parou e a saída antiga fechou; aplicado, o ASIO voltou uma vez com o
    // buffer novo, e a música continua parada.
    QVERIFY(!janela.emPlay);
    QVERIFY(!janela.busMaster);
    QCOMPARE(antiga->canais(), 0);
    QCOMPARE(ConfiguracaoAudio::instancia()->parametros().buffer, bufferInicial);
    QVERIFY(janela.saidaAsio && janela.saidaAsio != antiga);
    bool ativa = false;
    executarBloqueando(janela.contextoAudio, [&] { ativa = janela.saidaAsio->ativo(); });
    QVERIFY(ativa);
    QCOMPARE(status.mensagens(), (QList<MensagemStatus>{{textoInterrompido, 7000}, {textoLigado, 6000}}));
}

int main(int argc, char* argv[])
{
    QApplication aplicativo(argc, argv);
    TstAudioEmUso teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_audio_em_uso.moc"
