/*
 * Runs the sharing server on its own thread and steers it from the interface thread, which keeps
 * the keys, the port, the current score and its last scroll position. Starting first saves both
 * keys, then starts the server with a blocking call and hands over the score; a port other than 0
 * is what marks the server as running. Later updates are posted in order without waiting. Marks
 * registered by the server come back as queued calls with a deadline. Destruction stops the server
 * before it ends the thread.
 */
#include "sharing/CompartilhamentoPartitura.h"

#include "platform/ArquivoPrivado.h"
#include "platform/CaixaCaminhos.h"
#include "sharing/ChaveAcesso.h"
#include "sharing/DialogoRemoto.h"
#include "sharing/ServidorPartitura.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString configAtivo = QStringLiteral("ServidorWeb/ativo");
const QString configPorta = QStringLiteral("ServidorWeb/porta");
const QString configPortaAntiga = QStringLiteral("PartituraRede/porta");
const QString configChavePartitura = QStringLiteral("ServidorWeb/partitura/chave");
const QString configChaveAntiga = QStringLiteral("ServidorWeb/chave");
const QString configChaveSetlist = QStringLiteral("ServidorWeb/setlist/chave");

QSettings abrirConfiguracao()
{
    // QSettings cannot be copied; returning the temporary directly builds it in the caller's
    // variable.
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

void avisoPadrao(QWidget* pai, const QString& titulo, const QString& texto)
{
    QMessageBox::warning(pai, titulo, texto, QMessageBox::Ok);
}

QString caminhoAbsoluto(const QString& caminho)
{
    return QFileInfo(caminho).absoluteFilePath();
}

// As chaves ficam no arquivo de configurações: ele é feito 0600 antes de receber
// uma chave e o modo é conferido de novo depois de gravado.
bool gravarChaves(const QList<std::pair<QString, QString>>& valores)
{
    QSettings configuracao = abrirConfiguracao();
    if (!tornarArquivoPrivado(configuracao.fileName()))
        return false;
    for (const auto& [nome, valor] : valores)
        configuracao.setValue(nome, valor);
    // Forces the write now, so that the status and the file mode tested next belong to the stored
    // keys.
    configuracao.sync();
    return configuracao.status() == QSettings::NoError && tornarArquivoPrivado(configuracao.fileName());
}

} // namespace

// Capturing f by reference works because the call returns only after f has run, so f may also
// write to the caller's locals. Called from the server's own thread it would deadlock.
template <typename F>
void CompartilhamentoPartitura::executarNoServidor(F&& f)
{
    ServidorPartitura* s = servidor;
    QMetaObject::invokeMethod(s, [s, &f] { f(*s); }, Qt::BlockingQueuedConnection);
}

// Here f is stored inside the posted function, since the caller's locals may be gone when it runs.
// Whatever f uses must therefore be captured by value.
template <typename F>
void CompartilhamentoPartitura::postarAoServidor(F&& f)
{
    ServidorPartitura* s = servidor;
    QMetaObject::invokeMethod(s, [s, f = std::forward<F>(f)] { f(*s); }, Qt::QueuedConnection);
}

CompartilhamentoPartitura::CompartilhamentoPartitura(QObject* pai)
    : QObject(pai)
    , aviso(avisoPadrao)
    , fonteInterfaces([] { return interfacesRedeSistema(); })
{
    // Created without a parent, because Qt refuses to move an object with a parent to another
    // thread. Its deletion is tied to the end of the thread instead.
    servidor = new ServidorPartitura;
    // Roda na thread do servidor: só copia e posta; com o controlador como contexto,
    // a chamada some junto com ele.
    servidor->definirCallbackApontamento(
        [this](const QString& caminho, int pagina, double x, double y, QDeadlineTimer prazo) {
            QMetaObject::invokeMethod(
                this, [this, caminho, pagina, x, y, prazo] { receberApontamento(caminho, pagina, x, y, prazo); },
                Qt::QueuedConnection);
        });

    bool ativo = false;
    {
        const QSettings configuracao = abrirConfiguracao();
        // The second name is read only when the first has no value. A stored but malformed key
        // does not fall back to it: it is cleared, and the next start makes a new one.
        chaveAtualPartitura =
            configuracao.value(configChavePartitura, configuracao.value(configChaveAntiga)).toString();
        if (!chaveValida(chaveAtualPartitura))
            chaveAtualPartitura.clear();
        chaveAtualSetlist = configuracao.value(configChaveSetlist).toString();
        // Equal keys would let one link open both resources, so the setlist key is dropped and
        // iniciar makes another.
        if (!chaveValida(chaveAtualSetlist) || chaveAtualSetlist == chaveAtualPartitura)
            chaveAtualSetlist.clear();
        ativo = configuracao.value(configAtivo, false).toBool();
    }

    servidor->moveToThread(&threadServidor);
    // Qt still handles deferred deletions after finished is emitted, so the server is destroyed
    // although its event loop has ended.
    connect(&threadServidor, &QThread::finished, servidor, &QObject::deleteLater);
    threadServidor.setObjectName(QStringLiteral("PartituraRede"));
    threadServidor.start();

    if (ativo) {
        const quint16 portaInicial = portaConfigurada();
        // Waits for the event loop, so functions and a listening address set right after
        // construction are in place before the start.
        QTimer::singleShot(0, this, [this, portaInicial] { iniciarAutomaticamente(portaInicial); });
    }
}

CompartilhamentoPartitura::~CompartilhamentoPartitura()
{
    // parar blocks until the server has stopped, and wait is needed because a QThread must not be
    // destroyed while it runs.
    parar();
    threadServidor.quit();
    threadServidor.wait();
}

quint16 CompartilhamentoPartitura::portaConfigurada()
{
    const QSettings configuracao = abrirConfiguracao();
    // Um texto que não é número lê 0 e vai para o mínimo.
    const int valor = configuracao.value(configPorta, configuracao.value(configPortaAntiga, 8080)).toInt();
    // 80 becomes 1024 and 70000 becomes 65535, so the cast to 16 bits loses nothing.
    return static_cast<quint16>(std::clamp(valor, 1024, 65535));
}

void CompartilhamentoPartitura::definirFuncaoAviso(FuncaoAviso funcao)
{
    aviso = std::move(funcao);
}

void CompartilhamentoPartitura::definirFonteInterfaces(FonteInterfaces fonte)
{
    fonteInterfaces = std::move(fonte);
}

void CompartilhamentoPartitura::definirEnderecoEscuta(const QHostAddress& endereco)
{
    executarNoServidor([endereco](ServidorPartitura& s) { s.definirEnderecoEscuta(endereco); });
}

void CompartilhamentoPartitura::iniciarAutomaticamente(quint16 portaInicial)
{
    // Uma falha aqui não mexe em "ServidorWeb/ativo": a próxima abertura tenta de novo.
    QString erro;
    if (!iniciar(portaInicial, erro))
        aviso(nullptr, QStringLiteral("Não foi possível ativar o Remoto"), erro);
}

// On failure erro is filled in and porta keeps its value; only a server that has started changes
// it.
bool CompartilhamentoPartitura::iniciar(quint16 portaPedida, QString& erro)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (chaveAtualPartitura.isEmpty() && !renovarChave(erro))
        return false;
    while (chaveAtualSetlist.isEmpty() || chaveAtualSetlist == chaveAtualPartitura)
        chaveAtualSetlist = gerarChave();
    // Saved before the server listens, so that a link handed out keeps its key the next time the
    // application opens.
    if (!gravarChaves({{configChavePartitura, chaveAtualPartitura}, {configChaveSetlist, chaveAtualSetlist}})) {
        erro = QStringLiteral("Não foi possível salvar as chaves dos recursos do Remoto.");
        return false;
    }

    const QString chave = chaveAtualPartitura;
    bool iniciou = false;
    quint16 escutando = 0;
    QString erroServidor;
    executarNoServidor([&](ServidorPartitura& s) {
        iniciou = s.iniciarServidor(portaPedida, chave, erroServidor);
        escutando = s.portaEscuta();
    });
    if (!iniciou) {
        erro = erroServidor;
        return false;
    }
    // A porta em que escuta: a pedida, ou a que o sistema escolheu para a porta 0.
    porta = escutando;
    // Must come after porta is set, since definirMusica delivers nothing while rodando() is false.
    // Passing the current path keeps the remembered page and position.
    definirMusica(caminhoPartitura, musica, tom);
    return true;
}

void CompartilhamentoPartitura::parar()
{
    Q_ASSERT(QThread::currentThread() == thread());
    executarNoServidor([](ServidorPartitura& s) { s.pararServidor(); });
    porta = 0;
}

bool CompartilhamentoPartitura::renovarChave(QString& erro)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QString nova;
    // Repeating the current key would leave the old links working, and repeating the setlist key
    // would join the two resources.
    do
        nova = gerarChave();
    while (nova == chaveAtualSetlist || nova == chaveAtualPartitura);

    bool gravou = false;
    {
        // A value still pending is written when this object is destroyed, so after a failure it
        // has to be put back before the block ends.
        QSettings configuracao = abrirConfiguracao();
        if (tornarArquivoPrivado(configuracao.fileName())) {
            configuracao.setValue(configChavePartitura, nova);
            configuracao.sync();
            gravou = configuracao.status() == QSettings::NoError && tornarArquivoPrivado(configuracao.fileName());
            if (!gravou) {
                // A chave em uso continua a anterior; a nova não pode ficar pendente
                // para uma gravação posterior.
                if (chaveAtualPartitura.isEmpty())
                    configuracao.remove(configChavePartitura);
                else
                    configuracao.setValue(configChavePartitura, chaveAtualPartitura);
            }
        }
    }
    if (!gravou) {
        erro = QStringLiteral("Não foi possível salvar a chave nas configurações do aplicativo.");
        return false;
    }
    // Reached only with a saved key: after a failure the server and chaveAtualPartitura both stay
    // with the previous one.
    if (rodando())
        executarNoServidor([nova](ServidorPartitura& s) { s.definirChave(nova); });
    chaveAtualPartitura = nova;
    return true;
}

bool CompartilhamentoPartitura::mesmaPartitura(const QString& caminho) const
{
    // Relative and absolute forms of one path match, with letter case handled as caixaCaminhos()
    // says. An empty path matches nothing, not even another empty one.
    return !caminhoPartitura.isEmpty() && !caminho.isEmpty()
           && QString::compare(caminhoAbsoluto(caminho), caminhoAbsoluto(caminhoPartitura), caixaCaminhos()) == 0;
}

void CompartilhamentoPartitura::definirMusica(const QString& caminhoNovo, const QString& musicaNova,
                                              const QString& tomNovo)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Delivering the same score again, for example with another tom, keeps the place; a different
    // or empty path goes back to the top of page 0.
    if (!mesmaPartitura(caminhoNovo)) {
        paginaLembrada = 0;
        posicaoLembrada = 0.0;
    }
    caminhoPartitura = caminhoNovo;
    musica = musicaNova;
    tom = tomNovo;
    if (!rodando())
        return;
    // Sem teste de música igual: cada entrega recarrega com versão nova e os celulares refazem as páginas.
    postarAoServidor([caminho = caminhoPartitura, nome = musica, tomMusica = tom, pagina = paginaLembrada,
                      posicao = posicaoLembrada](ServidorPartitura& s) {
        s.carregarPartituraCompartilhada(caminho, nome, tomMusica, pagina, posicao);
    });
}

void CompartilhamentoPartitura::atualizarRolagem(const QString& caminho, int pagina, double posicao)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Scroll reports arrive with a delay, so one may still speak of the previous score; it must
    // not move the new one.
    if (!mesmaPartitura(caminho))
        return;
    // Lembrada também parado: a próxima partida entrega a música com ela.
    paginaLembrada = std::max(0, pagina);
    // NaN needs its own case because clamp would return it unchanged; 1.3 becomes 1.0.
    posicaoLembrada = std::isnan(posicao) ? 0.0 : std::clamp(posicao, 0.0, 1.0);
    if (!rodando())
        return;
    postarAoServidor([caminho, pagina = paginaLembrada, posicao = posicaoLembrada](ServidorPartitura& s) {
        s.definirRolagem(caminho, pagina, posicao);
    });
}

void CompartilhamentoPartitura::publicarApontamento(const QString& caminho, int pagina, double x, double y)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!rodando() || !mesmaPartitura(caminho))
        return;
    // A conferência do ponto contra o documento aberto é feita na thread do servidor.
    postarAoServidor([caminho, pagina, x, y](ServidorPartitura& s) { s.publicarApontamento(caminho, pagina, x, y); });
}

void CompartilhamentoPartitura::receberApontamento(const QString& caminho, int pagina, double x, double y,
                                                   QDeadlineTimer prazo)
{
    // O tempo que o registro esperou na fila sai do tempo de exibição.
    const qint64 restante = prazo.remainingTime();
    // A deadline of 3000 ms that waited 200 ms is shown for 2800 ms. An expired one is dropped,
    // and so is one that never expires, which reads as -1.
    if (restante > 0)
        emit apontamentoRecebido(caminho, pagina, x, y, static_cast<int>(restante));
}

QStringList CompartilhamentoPartitura::enderecoRedeLocal() const
{
    if (!rodando())
        return {};
    // The interfaces are read again on each call, so the link follows a change of network while
    // the server runs.
    const QHostAddress endereco = escolherEnderecoRedeLocal(fonteInterfaces());
    if (endereco.isNull())
        return {};
    return {linkPartitura(endereco, porta, chaveAtualPartitura)};
}

void CompartilhamentoPartitura::dialogoRemoto(QWidget* pai)
{
    DialogoRemoto dialogo(*this, pai);
    dialogo.exec();
}
