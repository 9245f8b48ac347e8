#include "audio/CacheAudio.h"

#include "audio/ChamadaBloqueante.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioFormat>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>


namespace {

const char* const padraoArquivoCache = "Corvandale-audio-*.pcm";

void registrarErro(ArquivoAudioCache& entrada, const QString& texto)
{
    QMutexLocker trava(&entrada.mutex);
    entrada.erro = texto;
}

// Duração em 64 bits: QAudioFormat::durationForBytes recebe 32 bits e estouraria
// em arquivos longos.
qint64 duracaoMsDeBytes(const QAudioFormat& formato, qint64 bytes)
{
    const qint64 bytesPorQuadro = formato.bytesPerFrame();
    if (bytesPorQuadro <= 0 || formato.sampleRate() <= 0)
        return 0;
    const qint64 microssegundos = (bytes / bytesPorQuadro) * 1000000 / formato.sampleRate();
    return microssegundos / 1000;
}

// Uma decodificação em andamento: vive em threadDecodificacao, filha do contexto
// de decodificação. Destruí-la (por uma purga) cancela sem tocar nos campos da
// entrada: uma decodificação cancelada deixa `terminado` em false.
class DecodificacaoCache : public QObject
{
public:
    DecodificacaoCache(const QString& origem, std::shared_ptr<ArquivoAudioCache> entradaCache, QObject* parent)
        : QObject(parent)
        , entrada(std::move(entradaCache))
        , arquivo(new QFile(this))
        , decodificador(new QAudioDecoder(this))
        , timer(new QTimer(this))
    {
        Q_ASSERT(QThread::currentThread() == thread());
        setProperty("origemCache", entrada->origem);
        arquivo->setFileName(entrada->caminho);
        // Sem buffer: cada byte contado em bytesEscritos já está no arquivo para
        // os produtores, que leem de outra thread.
        if (!arquivo->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            finalizar(arquivo->errorString());
            return;
        }

        timer->setSingleShot(true);
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, this, [this] { gravarBuffers(); });
        decodificador->setAudioFormat(entrada->formato);
        connect(decodificador, &QAudioDecoder::durationChanged, this, [this](qint64 ms) {
            if (!finalizado && ms > 0)
                entrada->duracaoMs.store(ms, std::memory_order_relaxed);
        });
        connect(decodificador, &QAudioDecoder::bufferReady, this, [this] { gravarBuffers(); });
        connect(decodificador, &QAudioDecoder::finished, this, [this] {
            fimDecodificador = true;
            gravarBuffers();
        });
        connect(decodificador, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this,
                [this](QAudioDecoder::Error codigo) {
                    if (codigo == QAudioDecoder::NoError)
                        return;
                    QString texto = decodificador->errorString();
                    // Texto vazio aqui seria lido como sucesso pelos leitores.
                    if (texto.isEmpty())
                        texto = QStringLiteral("Falha ao decodificar o arquivo de audio.");
                    finalizar(texto);
                });
        decodificador->setSource(QUrl::fromLocalFile(origem));
        decodificador->start();
    }

    ~DecodificacaoCache() override
    {
        // Nenhum sinal do decodificador pode chegar a este objeto em destruição.
        finalizado = true;
        disconnect(decodificador, nullptr, this, nullptr);
        decodificador->stop();
        arquivo->close();
        entrada.reset();
    }

private:
    // Um turno de escrita: no máximo 16 buffers, depois devolve o laço de eventos
    // para que purgas e as próximas decodificações sejam atendidas logo.
    void gravarBuffers()
    {
        if (finalizado)
            return;
        const QAudioFormat& formato = entrada->formato;
        for (int i = 0; i < 16 && decodificador->bufferAvailable(); ++i) {
            const QAudioBuffer buffer = decodificador->read();
            if (!buffer.isValid())
                break;
            const QAudioFormat recebido = buffer.format();
            if (recebido.sampleRate() != formato.sampleRate() || recebido.channelCount() != formato.channelCount()
                || recebido.sampleFormat() != formato.sampleFormat()) {
                finalizar(QStringLiteral("O decodificador nao forneceu o formato estereo solicitado."));
                return;
            }
            const qint64 tamanho = buffer.byteCount();
            const qint64 gravados = arquivo->write(buffer.constData<char>(), tamanho);
            if (gravados != tamanho) {
                finalizar(QStringLiteral("Falha ao gravar o cache de audio: ") + arquivo->errorString());
                return;
            }
            // Release: quem lê a contagem com acquire vê o arquivo já escrito até ali.
            entrada->bytesEscritos.fetch_add(gravados, std::memory_order_release);
        }
        if (decodificador->bufferAvailable())
            timer->start();
        else if (fimDecodificador)
            finalizar(QString());
    }

    void finalizar(const QString& erro)
    {
        if (finalizado)
            return;
        finalizado = true;
        timer->stop();
        if (!erro.isEmpty())
            registrarErro(*entrada, erro);
        arquivo->close();
        if (erro.isEmpty())
            entrada->duracaoMs.store(duracaoMsDeBytes(entrada->formato, entrada->bytesEscritos.load()),
                                     std::memory_order_relaxed);
        // Por último e com release: quem vê `terminado` vê tudo o que veio antes.
        entrada->terminado.store(true, std::memory_order_release);
        decodificador->stop();
        deleteLater();
    }

    std::shared_ptr<ArquivoAudioCache> entrada;
    QFile* arquivo;
    QAudioDecoder* decodificador;
    QTimer* timer;
    bool fimDecodificador = false;
    bool finalizado = false;
};

// Chave: caminho absoluto|tamanho|modificação em ms|taxa|canais|formato da amostra.
QString chaveCache(const QFileInfo& info, const QAudioFormat& formato)
{
    const QDateTime modificacao = info.lastModified();
    const qint64 ms = modificacao.isValid() ? modificacao.toMSecsSinceEpoch() : 0;
    return info.absoluteFilePath() + u'|' + QString::number(info.size()) + u'|' + QString::number(ms) + u'|'
        + QString::number(formato.sampleRate()) + u'|' + QString::number(formato.channelCount()) + u'|'
        + QString::number(int(formato.sampleFormat()));
}

// Entrada que falhou antes de existir arquivo: devolvida ao chamador, nunca guardada.
std::shared_ptr<ArquivoAudioCache> falhaDeCriacao(std::shared_ptr<ArquivoAudioCache> entrada, const QString& erro)
{
    registrarErro(*entrada, erro);
    entrada->terminado.store(true, std::memory_order_release);
    return entrada;
}

} // namespace

CacheAudio::CacheAudio(QObject* parent)
    : QObject(parent)
    , contextoProdutores(new QObject)
    , contextoDecodificacao(new QObject)
{
    contextoProdutores->moveToThread(&threadProdutores);
    contextoDecodificacao->moveToThread(&threadDecodificacao);
    connect(&threadProdutores, &QThread::finished, contextoProdutores, &QObject::deleteLater);
    connect(&threadDecodificacao, &QThread::finished, contextoDecodificacao, &QObject::deleteLater);
    threadProdutores.start(QThread::NormalPriority);
    threadDecodificacao.start(QThread::LowPriority);
}

CacheAudio::~CacheAudio()
{
    limpar();
    threadProdutores.quit();
    threadProdutores.wait();
    threadDecodificacao.quit();
    threadDecodificacao.wait();
    entradas.clear();
}

std::shared_ptr<ArquivoAudioCache> CacheAudio::obterArquivo(const QString& caminho, const QAudioFormat& formato)
{
    const QFileInfo info(caminho);
    const QString chave = chaveCache(info, formato);
    if (const auto existente = entradas.constFind(chave); existente != entradas.cend()) {
        if ((*existente)->textoErro().isEmpty())
            return *existente;
    }

    auto entrada = std::make_shared<ArquivoAudioCache>();
    entrada->origem = info.absoluteFilePath();
    entrada->formato = formato;

    const QString pasta = pastaCache();
    if (pasta.isEmpty() || !QDir().mkpath(pasta))
        return falhaDeCriacao(std::move(entrada), QStringLiteral("Nao foi possivel criar a pasta do cache de audio."));

    QTemporaryFile temporario(QDir(pasta).filePath(QStringLiteral("Corvandale-audio-XXXXXX.pcm")));
    if (!temporario.open())
        return falhaDeCriacao(std::move(entrada),
                              QStringLiteral("Nao foi possivel criar o cache de audio: ") + temporario.errorString());
    // O destrutor da entrada remove o arquivo quando o último dono a soltar.
    entrada->caminho = temporario.fileName();
    temporario.setAutoRemove(false);
    temporario.close();

    entradas.insert(chave, entrada);
    // A decodificação abre a origem pelo caminho absoluto: um caminho relativo não
    // vira URL de arquivo local válida para o decodificador.
    QObject* contexto = contextoDecodificacao;
    QMetaObject::invokeMethod(
        contexto, [contexto, entrada] { new DecodificacaoCache(entrada->origem, entrada, contexto); },
        Qt::QueuedConnection);
    return entrada;
}

void CacheAudio::manterSomente(const QStringList& fontes)
{
    QSet<QString> manter;
    for (const QString& fonte : fontes)
        manter.insert(QFileInfo(fonte).absoluteFilePath());
    for (const auto& entrada : std::as_const(entradas)) {
        if (entrada->leitores.load(std::memory_order_acquire) > 0)
            manter.insert(entrada->origem);
    }

    QObject* contexto = contextoDecodificacao;
    executarBloqueando(contexto, [contexto, &manter] { cancelarPorOrigem(contexto, &manter); });

    QSet<QString> usados;
    for (auto it = entradas.begin(); it != entradas.end();) {
        if (manter.contains((*it)->origem)) {
            usados.insert((*it)->caminho);
            ++it;
        } else {
            it = entradas.erase(it);
        }
    }
    varrerPasta(usados);
}

void CacheAudio::limpar()
{
    // Um leitor que ainda segura sua entrada continua com o arquivo: ele só some
    // quando o último dono a soltar.
    QSet<QString> emUso;
    for (const auto& entrada : std::as_const(entradas)) {
        if (entrada->leitores.load(std::memory_order_acquire) > 0)
            emUso.insert(entrada->caminho);
    }

    QObject* produtores = contextoProdutores;
    executarBloqueando(produtores, [produtores] { cancelarPorOrigem(produtores, nullptr); });
    QObject* decodificacao = contextoDecodificacao;
    executarBloqueando(decodificacao, [decodificacao] { cancelarPorOrigem(decodificacao, nullptr); });

    entradas.clear();
    varrerPasta(emUso);
}

void CacheAudio::varrerPasta(const QSet<QString>& manter)
{
    const QString pasta = pastaCache();
    if (pasta.isEmpty())
        return;
    // Só arquivos regulares: um link com o mesmo padrão de nome nunca é seguido nem apagado.
    const QFileInfoList arquivos = QDir(pasta).entryInfoList({QString::fromLatin1(padraoArquivoCache)},
                                                             QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& info : arquivos) {
        if (info.isSymLink() || !info.isFile())
            continue;
        const QString caminho = info.absoluteFilePath();
        if (!manter.contains(caminho))
            QFile::remove(caminho);
    }
}

QString pastaCache()
{
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return QString();
    // Absoluta e limpa: os caminhos guardados nas entradas e os listados pela
    // varredura precisam bater texto a texto.
    return QDir::cleanPath(QDir(base).absoluteFilePath(QStringLiteral("Corvandale")));
}

void cancelarPorOrigem(QObject* contexto, const QSet<QString>* manter)
{
    Q_ASSERT(QThread::currentThread() == contexto->thread());
    QList<QPointer<QObject>> filhos;
    for (QObject* filho : contexto->children())
        filhos.append(filho);
    for (const QPointer<QObject>& filho : std::as_const(filhos)) {
        if (!filho)
            continue;
        if (!manter || !manter->contains(filho->property("origemCache").toString()))
            delete filho.data();
    }
}
