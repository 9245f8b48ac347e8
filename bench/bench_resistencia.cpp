// Resistência de um show inteiro na janela principal de verdade: um set list de 12
// músicas de 24 stems estéreo, a 0,9 do andamento com +2 semitons e formantes,
// tocadas uma depois da outra pelo botão Play da barra, com um salto de compasso a
// cada 20 s, até passar o tempo pedido. Rode à mão com scripts/com-jack.sh (ou num
// servidor JACK de tempo real):
//
//   bench_resistencia [--minutos 60] [--musicas 12] [--stems 24] [--segundos 75] [--salto 20]
//
// Um cliente JACK do benchmark ouve as nossas portas: depois do primeiro quadro
// audível de cada Play, todo ciclo em que as saídas vêm em silêncio até o Stop é uma
// falha (os stems são ruído contínuo). Conta também os xruns do servidor. Ao fim de
// cada volta pelo set list anota memória residente, threads, descritores abertos e
// arquivos do cache; imprime o crescimento desde o fim da primeira volta. Alvos: 0
// falhas depois de cada início, memória crescendo menos de 5 MB na hora, threads,
// descritores e arquivos do cache sem crescer.
#include "MedidasBench.h"
#include "SetListBench.h"
#include "StemsBench.h"
#include "audio/GravadorJack.h"

#include "app/MainWindow.h"
#include "audio/CacheAudio.h"
#include "audio/ConfiguracaoAudio.h"
#include "panels/transport/BarraTransporte.h"

#include <jack/jack.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int taxa = 48000;
constexpr int canais = 8;

void esperar(qint64 ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Escuta as portas de saída do nosso cliente sem guardar o áudio: só conta os ciclos
// audíveis e, depois do primeiro, os silenciosos.
class Escuta {
public:
    Escuta()
    {
        jack_status_t estado{};
        m_cliente = jack_client_open("escuta-resistencia", JackNoStartServer, &estado);
        if (!m_cliente)
            return;
        for (int c = 0; c < canais; ++c) {
            const QByteArray nome = QByteArray("entrada_") + QByteArray::number(c);
            m_portas[c] = jack_port_register(m_cliente, nome.constData(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }
        jack_set_process_callback(m_cliente, &Escuta::processar, this);
        jack_set_xrun_callback(m_cliente, &Escuta::xrun, this);
        if (jack_activate(m_cliente) != 0) {
            jack_client_close(m_cliente);
            m_cliente = nullptr;
        }
    }
    ~Escuta()
    {
        if (m_cliente) {
            jack_deactivate(m_cliente);
            jack_client_close(m_cliente);
        }
    }
    bool valida() const { return m_cliente != nullptr; }

    // Liga às portas de saída "<cliente>:out_<k>" do nosso cliente.
    bool ligar(const QString& cliente)
    {
        for (int c = 0; c < canais; ++c) {
            const QByteArray origem = (cliente + QStringLiteral(":out_%1").arg(c)).toUtf8();
            const int r = jack_connect(m_cliente, origem.constData(), jack_port_name(m_portas[c]));
            if (r != 0 && r != EEXIST)
                return false;
        }
        return true;
    }

    // Começa a contar um Play: as falhas só valem depois do primeiro ciclo audível.
    void iniciar()
    {
        m_audivel.store(false);
        m_falhas.store(0);
        m_quadros = 0;
        m_silencioAnterior = false;
        m_buracos.store(0);
        m_contando.store(true);
    }
    void parar() { m_contando.store(false); }
    bool audivel() const { return m_audivel.load(); }
    int falhas() const { return m_falhas.load(); }
    int xruns() const { return m_xruns.load(); }
    // Onde cada trecho silencioso começou (ms desde o Play) e quantos ciclos durou.
    QString buracos() const
    {
        QStringList textos;
        const int n = std::min(m_buracos.load(), maximoBuracos);
        for (int i = 0; i < n; ++i)
            textos << QStringLiteral("%1 ms (%2)").arg(m_inicioBuraco[i] * 1000 / taxa).arg(m_ciclosBuraco[i]);
        return textos.join(QStringLiteral(", "));
    }

private:
    static int processar(jack_nframes_t quadros, void* dados)
    {
        auto* e = static_cast<Escuta*>(dados);
        if (!e->m_contando.load(std::memory_order_acquire))
            return 0;
        bool som = false;
        for (int c = 0; c < canais && !som; ++c) {
            const auto* amostras = static_cast<const float*>(jack_port_get_buffer(e->m_portas[c], quadros));
            som = std::any_of(amostras, amostras + quadros, [](float a) { return a != 0.0f; });
        }
        if (som) {
            e->m_audivel.store(true, std::memory_order_release);
            e->m_silencioAnterior = false;
        } else if (e->m_audivel.load(std::memory_order_relaxed)) {
            e->m_falhas.fetch_add(1, std::memory_order_relaxed);
            const int i = e->m_buracos.load(std::memory_order_relaxed);
            if (!e->m_silencioAnterior) {
                e->m_anotandoBuraco = i < maximoBuracos;
                if (e->m_anotandoBuraco) {
                    e->m_inicioBuraco[i] = e->m_quadros;
                    e->m_ciclosBuraco[i] = 0;
                    e->m_buracos.store(i + 1, std::memory_order_release);
                }
            }
            if (e->m_anotandoBuraco)
                ++e->m_ciclosBuraco[e->m_buracos.load(std::memory_order_relaxed) - 1];
            e->m_silencioAnterior = true;
        }
        e->m_quadros += quadros;
        return 0;
    }
    static int xrun(void* dados)
    {
        static_cast<Escuta*>(dados)->m_xruns.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }

    jack_client_t* m_cliente = nullptr;
    jack_port_t* m_portas[canais]{};
    std::atomic<bool> m_contando{false};
    static constexpr int maximoBuracos = 16;
    std::int64_t m_quadros = 0;  // só o callback escreve, entre iniciar() e parar()
    bool m_silencioAnterior = false;
    bool m_anotandoBuraco = false; // o trecho silencioso atual cabe na lista
    std::atomic<int> m_buracos{0};
    std::int64_t m_inicioBuraco[maximoBuracos]{};
    int m_ciclosBuraco[maximoBuracos]{};
    std::atomic<bool> m_audivel{false};
    std::atomic<int> m_falhas{0};
    std::atomic<int> m_xruns{0};
};

struct Recursos {
    double memoriaMb = 0;
    double heapMb = 0;
    int threads = 0;
    QStringList nomesThreads;
    int descritores = 0;
    int arquivosCache = 0;
};

// Os nomes das threads, para dizer qual apareceu ou sumiu entre duas medidas.
QStringList nomesDasThreads()
{
    QStringList nomes;
    const QDir tarefas(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tarefas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tarefas.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            nomes.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    nomes.sort();
    return nomes;
}

QString diferencaThreads(const QStringList& antes, const QStringList& depois)
{
    QStringList sobra = depois;
    QStringList falta;
    for (const QString& nome : antes) {
        if (!sobra.removeOne(nome))
            falta.append(nome);
    }
    QString texto;
    if (!sobra.isEmpty())
        texto += QStringLiteral(" +[%1]").arg(sobra.join(QStringLiteral(", ")));
    if (!falta.isEmpty())
        texto += QStringLiteral(" -[%1]").arg(falta.join(QStringLiteral(", ")));
    return texto;
}

Recursos medirRecursos()
{
    Recursos r;
    QFile estado(QStringLiteral("/proc/self/status"));
    if (estado.open(QIODevice::ReadOnly)) {
        for (const QByteArray& linha : estado.readAll().split('\n')) {
            if (linha.startsWith("VmRSS:"))
                r.memoriaMb = linha.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            if (linha.startsWith("Threads:"))
                r.threads = linha.mid(8).trimmed().toInt();
        }
    }
    r.heapMb = heapEmUsoMb();
    r.nomesThreads = nomesDasThreads();
    r.descritores = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    r.arquivosCache = int(QDir(pastaCache()).entryList(QDir::Files).size());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir pasta;
    if (!pasta.isValid())
        return 1;
    isolarConfiguracoesBench(pasta);
    definirNomeClienteSaida();
    QApplication aplicacao(argc, argv);

    double minutos = 60;
    int quantidadeMusicas = 12;
    int quantidadeStems = 24;
    int segundosStem = 75;
    int segundosSalto = 20;
    const QStringList argumentos = aplicacao.arguments();
    for (int i = 1; i + 1 < argumentos.size(); ++i) {
        const QString& a = argumentos.at(i);
        const QString& v = argumentos.at(i + 1);
        if (a == QLatin1String("--minutos"))
            minutos = std::max(0.1, v.toDouble());
        else if (a == QLatin1String("--musicas"))
            quantidadeMusicas = std::max(1, v.toInt());
        else if (a == QLatin1String("--stems"))
            quantidadeStems = std::max(1, v.toInt());
        else if (a == QLatin1String("--segundos"))
            segundosStem = std::max(10, v.toInt());
        else if (a == QLatin1String("--salto"))
            segundosSalto = std::max(1, v.toInt());
    }

    // Um WAV de ruído rosa com um tom, copiado para cada stem de cada música: cada
    // cópia é outra entrada do cache e outra decodificação.
    const QString base = gerarBaseStemBench(QDir(pasta.path()), taxa, segundosStem);
    if (base.isEmpty())
        return 1;

    ParametrosAudio parametros;
    parametros.driver = QStringLiteral("system");
    parametros.taxa = taxa;
    parametros.buffer = 256;
    parametros.stereo = {0, 2, 4, 6};
    ConfiguracaoAudio::instancia()->salvar(parametros);

    MainWindow janela;
    janela.show();
    auto* barra = janela.findChild<BarraTransporte*>();
    auto* musicas = janela.findChild<QTableWidget*>(QStringLiteral("tabelaMusicas"));
    auto* tracks = janela.findChild<QTableWidget*>(QStringLiteral("tabelaTracks"));
    if (!barra || !musicas || !tracks)
        return 1;
    emit barra->ativacaoAsioSolicitada(true);

    musicas->setRowCount(quantidadeMusicas);
    tracks->setRowCount(quantidadeMusicas);
    definirColunasStemsBench(tracks, quantidadeStems);
    for (int linha = 0; linha < quantidadeMusicas; ++linha) {
        definirMusicaBench(musicas, linha, QStringLiteral("Música %1").arg(linha + 1), true);
        for (int coluna = 0; coluna < quantidadeStems; ++coluna) {
            const QString stem = pasta.filePath(QStringLiteral("m%1-s%2.wav").arg(linha).arg(coluna));
            if (!QFile::copy(base, stem))
                return 1;
            definirClipeStemBench(tracks, linha, coluna, stem);
        }
    }
    esperar(500);

    Escuta escuta;
    if (!escuta.valida() || !escuta.ligar(nomeClienteSaida())) {
        std::fprintf(stderr, "a escuta não se ligou às portas da saída\n");
        return 1;
    }

    // A 0,9 a música dura segundosStem / 0,9; cada salto pula até um compasso (4/4 a
    // 108 BPM): para um pouco antes do fim, que não é falha.
    const double segundosMusica = segundosStem / 0.9 - 3;
    const double segundosCompasso = 4 * 60.0 / 108.0;
    const int saltosPorMusica = int(segundosMusica / segundosSalto);
    const qint64 msPorMusica = qint64((segundosMusica - saltosPorMusica * segundosCompasso) * 1000);
    const qint64 msTotal = qint64(minutos * 60000);
    QElapsedTimer relogio;
    relogio.start();
    std::printf("%d músicas de %d stems, razão 0,9, +2 semitons com formantes, salto a cada %d s, %.1f min\n",
                quantidadeMusicas, quantidadeStems, segundosSalto, minutos);
    std::printf("%5s %6s %7s %7s %8s %7s %5s %5s\n", "volta", "música", "falhas", "xruns", "mem MB", "threads",
                "fds", "cache");
    Recursos primeira;
    Recursos ultima;
    int volta = 0;
    int falhasTotais = 0;
    int startsComFalha = 0;
    int semSom = 0;
    bool temPrimeira = false;
    while (relogio.elapsed() < msTotal) {
        ++volta;
        for (int linha = 0; linha < quantidadeMusicas && relogio.elapsed() < msTotal; ++linha) {
            musicas->setCurrentCell(linha, 0);
            esperar(300);
            // O Stop reinicia o stream, e o host do JACK desfaz as ligações das nossas
            // portas ao parar: a escuta se liga de novo a cada Play.
            if (!escuta.ligar(nomeClienteSaida())) {
                std::fprintf(stderr, "a escuta não se ligou às portas da saída\n");
                return 1;
            }
            const int xrunsAntes = escuta.xruns();
            escuta.iniciar();
            emit barra->playPressed();
            QElapsedTimer tocando;
            tocando.start();
            qint64 proximoSalto = segundosSalto * 1000;
            while (tocando.elapsed() < msPorMusica && relogio.elapsed() < msTotal) {
                esperar(100);
                if (tocando.elapsed() >= proximoSalto) {
                    emit barra->avancarCompasso();
                    proximoSalto += segundosSalto * 1000;
                }
            }
            escuta.parar();
            emit barra->stopPressed();
            const int falhas = escuta.falhas();
            falhasTotais += falhas;
            startsComFalha += falhas > 0 ? 1 : 0;
            semSom += escuta.audivel() ? 0 : 1;
            std::printf("%5d %6d %7d %7d %8s %7s %5s %5s%s%s\n", volta, linha + 1, falhas, escuta.xruns() - xrunsAntes,
                        "", "", "", "", escuta.audivel() ? "" : "  (nenhum som)",
                        falhas > 0 ? qPrintable(QStringLiteral("  silêncio em ") + escuta.buracos()) : "");
            std::fflush(stdout);
            esperar(700);
        }
        ultima = medirRecursos();
        if (!temPrimeira) {
            primeira = ultima;
            temPrimeira = true;
        }
        std::printf("%5d %6s %7s %7s %8.1f %7d %5d %5d  heap %.1f MB%s\n", volta, "-", "", "", ultima.memoriaMb,
                    ultima.threads, ultima.descritores, ultima.arquivosCache, ultima.heapMb,
                    qPrintable(diferencaThreads(primeira.nomesThreads, ultima.nomesThreads)));
        std::fflush(stdout);
    }
    std::printf("falhas depois do início: %d no total, em %d Plays; Plays sem som: %d; xruns do servidor: %d\n",
                falhasTotais, startsComFalha, semSom, escuta.xruns());
    std::printf("desde o fim da primeira volta: memória %+.1f MB (heap em uso %+.1f MB), threads %+d, descritores %+d, "
                "arquivos do cache %+d\n",
                ultima.memoriaMb - primeira.memoriaMb, ultima.heapMb - primeira.heapMb, ultima.threads - primeira.threads,
                ultima.descritores - primeira.descritores, ultima.arquivosCache - primeira.arquivosCache);
    std::printf("alvos: 0 falhas, memória < +5 MB, threads, descritores e cache sem crescer\n");
    return 0;
}
