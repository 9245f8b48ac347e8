// O callback do stream não aloca nem libera memória: malloc e operator new deste
// executável contam o que acontece na thread do driver, marcada de dentro do callback,
// enquanto um stream de verdade toca (com dados, com falta de dados e preparando de novo).
#include "GravadorJack.h"

#include "audio/ParametrosAudio.h"
#include "audio/SaidaAsio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

extern "C" {
void* __libc_malloc(std::size_t tamanho);
void* __libc_calloc(std::size_t quantos, std::size_t tamanho);
void* __libc_realloc(void* ponteiro, std::size_t tamanho);
void __libc_free(void* ponteiro);
void* __libc_memalign(std::size_t alinhamento, std::size_t tamanho);
}

namespace {

// Inicialização constante: ler o marcador não aloca nem na primeira vez.
thread_local bool contando = false;
std::atomic<long> operacoes{0};
std::atomic<long> chamadasCallback{0};
std::atomic<bool> callbackNaThreadPrincipal{false};
Qt::HANDLE threadPrincipal = nullptr;
// Impede o compilador de eliminar as alocações do controle.
std::atomic<void*> escapado{nullptr};

void contar()
{
    if (contando)
        operacoes.fetch_add(1, std::memory_order_relaxed);
}

void sonda(void*)
{
    contando = true;
    chamadasCallback.fetch_add(1, std::memory_order_relaxed);
    if (QThread::currentThreadId() == threadPrincipal)
        callbackNaThreadPrincipal.store(true, std::memory_order_relaxed);
}

} // namespace

extern "C" {
void* malloc(std::size_t tamanho) noexcept
{
    contar();
    return __libc_malloc(tamanho);
}
void* calloc(std::size_t quantos, std::size_t tamanho) noexcept
{
    contar();
    return __libc_calloc(quantos, tamanho);
}
void* realloc(void* ponteiro, std::size_t tamanho) noexcept
{
    contar();
    return __libc_realloc(ponteiro, tamanho);
}
void free(void* ponteiro) noexcept
{
    if (ponteiro)
        contar();
    __libc_free(ponteiro);
}
void* aligned_alloc(std::size_t alinhamento, std::size_t tamanho) noexcept
{
    contar();
    return __libc_memalign(alinhamento, tamanho);
}
int posix_memalign(void** ponteiro, std::size_t alinhamento, std::size_t tamanho) noexcept
{
    contar();
    *ponteiro = __libc_memalign(alinhamento, tamanho);
    return *ponteiro ? 0 : ENOMEM;
}
}

void* operator new(std::size_t tamanho)
{
    if (void* p = malloc(tamanho ? tamanho : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t tamanho)
{
    return operator new(tamanho);
}
void operator delete(void* ponteiro) noexcept
{
    free(ponteiro);
}
void operator delete[](void* ponteiro) noexcept
{
    free(ponteiro);
}
void operator delete(void* ponteiro, std::size_t) noexcept
{
    free(ponteiro);
}
void operator delete[](void* ponteiro, std::size_t) noexcept
{
    free(ponteiro);
}

class TesteAlocacaoCallback : public QObject
{
    Q_OBJECT

private slots:
    void contadorFunciona();
    void callbackNaoAloca();
};

void TesteAlocacaoCallback::contadorFunciona()
{
    // Uma thread marcada que aloca é contada; a principal, não.
    const long antes = operacoes.load();
    std::vector<int>* alocado = new std::vector<int>(10);
    delete alocado;
    QCOMPARE(operacoes.load(), antes);
    std::thread marcada([] {
        contando = true;
        auto* p = new int(1);
        escapado.store(p);
        delete static_cast<int*>(escapado.load());
        escapado.store(std::malloc(16));
        std::free(escapado.load());
        contando = false;
    });
    marcada.join();
    QCOMPARE(operacoes.load() - antes, 4L);
}

void TesteAlocacaoCallback::callbackNaoAloca()
{
    ParametrosAudio p;
    p.driver = QStringLiteral("system");
    p.taxa = 48000;
    p.buffer = 256;
    p.stereo = {0};
    operacoes.store(0);
    SaidaAsio saida;
    saida.definirSondaCallback(&sonda, nullptr);
    QString erro;
    QVERIFY2(saida.abrir(p, &erro), qPrintable(erro));
    const int canais = saida.canais();
    std::vector<float> bloco(4800 * static_cast<std::size_t>(canais), 0.25f);

    // Um segundo com o anel alimentado, um intervalo sem dados (subfluxo e novo preparo)
    // e mais meio segundo com dados.
    auto alimentar = [&](qint64 milissegundos) {
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < milissegundos) {
            while (saida.espacoLivre() >= 4800)
                saida.escrever(bloco.data(), 4800);
            saida.quadroReproduzido();
            QThread::msleep(5);
        }
    };
    alimentar(1000);
    QTRY_VERIFY_WITH_TIMEOUT(saida.quadrosEnfileirados() == 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(saida.subfluxos() > 0, 20000);
    alimentar(500);

    const long chamadas = chamadasCallback.load();
    const long contadas = operacoes.load();
    // A sonda só muda com o stream parado: fecha antes de tirá-la.
    saida.fechar();
    saida.definirSondaCallback(nullptr, nullptr);

    QVERIFY2(chamadas > 100, qPrintable(QString::number(chamadas)));
    QVERIFY(!callbackNaThreadPrincipal.load());
    QCOMPARE(contadas, 0L);
}

int main(int argc, char* argv[])
{
    threadPrincipal = QThread::currentThreadId();
    QCoreApplication aplicacao(argc, argv);
    definirNomeClienteSaida();
    TesteAlocacaoCallback teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_saida_asio_alocacao.moc"
