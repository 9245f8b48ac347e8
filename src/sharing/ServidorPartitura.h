#pragma once
// Servidor da partitura na rede local: HTTP/1.1 com um pedido por conexão, a
// partitura compartilhada com suas imagens de página e o apontamento trocado entre
// celulares e a janela da partitura. Objeto de trabalho da thread "PartituraRede":
// é criado sem pai, movido para ela e todo método roda nela; quem está em outra
// thread chega por função postada (bloqueante para iniciar, parar e trocar a chave,
// enfileirada para música, rolagem e apontamento).
#include "sharing/CachePaginas.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QPdfDocument;
class QTcpServer;
class QTcpSocket;
class QUrlQuery;

class ServidorPartitura : public QObject
{
    Q_OBJECT
public:
    // Chamado nesta thread a cada apontamento registrado; só pode postar, nunca esperar.
    using CallbackApontamento =
        std::function<void(const QString& caminho, int pagina, double x, double y, QDeadlineTimer prazo)>;
    // Relógio monotônico em milissegundos; trocado nos testes.
    using RelogioMs = std::function<qint64()>;

    static constexpr int maximoConexoes = 32;
    static constexpr qsizetype maximoPedido = 8192;
    static constexpr qint64 maximoCorpo = 1024;
    static constexpr int vidaConexaoMs = 10000;
    static constexpr int vidaApontamentoMs = 4000;
    static constexpr qint64 maximoArquivoPdf = 64 * 1024 * 1024;
    static constexpr qsizetype maximoPng = 8 * 1024 * 1024;

    explicit ServidorPartitura(QObject* pai = nullptr);
    ~ServidorPartitura() override;

    void definirCallbackApontamento(CallbackApontamento callback);
    void definirRelogio(RelogioMs relogio);
    // Endereço em que iniciarServidor escuta; todos os IPv4 da máquina por padrão.
    void definirEnderecoEscuta(const QHostAddress& endereco);
    // Porta em que está escutando (a escolhida pelo sistema quando pedida 0); 0 parado.
    quint16 portaEscuta() const;

    // Parte sempre do estado parado; numa falha `erro` recebe o texto do servidor TCP.
    bool iniciarServidor(quint16 porta, const QString& chave, QString& erro);
    void pararServidor();
    // Chave renovada: vale para os pedidos seguintes; as conexões abertas continuam.
    void definirChave(const QString& chave);

    void carregarPartituraCompartilhada(const QString& caminho, const QString& musica, const QString& tom,
                                        int pagina, double posicao);
    void definirRolagem(const QString& caminho, int pagina, double posicao);
    // Apontamento vindo da janela da partitura: registrado só se cair numa página
    // do documento aberto com esse caminho; o resto é descartado em silêncio.
    void publicarApontamento(const QString& caminho, int pagina, double x, double y);
    void registrarApontamento(int pagina, double x, double y);
    QJsonObject apontamentoAtual() const;
    // Objeto da rota de estado; "proporcoes" só quando pedidas.
    QJsonObject estadoPartitura(bool comProporcoes) const;

    QString versao() const { return versaoAtual; }
    int quantidadePaginas() const;
    int quantidadeConexoes() const { return static_cast<int>(conexoes.size()); }
    // Páginas renderizadas desde a criação (acertos do cache não contam).
    int quantidadeRenderizacoes() const { return renderizacoes; }

private:
    void novaConexao();
    void tratarPedido(QTcpSocket* socket);
    void tratarApontar(QTcpSocket* socket, const QByteArray& pedido, qsizetype fimCabecalho);
    void tratarPagina(QTcpSocket* socket, const QUrlQuery& consulta, bool somenteCabecalho);
    void responder(QTcpSocket* socket, int codigo, const QByteArray& tipo, const QByteArray& corpo,
                   bool somenteCabecalho);
    void responderRecurso(QTcpSocket* socket, const QString& recurso, const QByteArray& tipo,
                          int codigoFalha, const QByteArray& textoFalha, bool somenteCabecalho);
    bool chaveConfere(const QString& oferecida) const;
    void esquecerApontamento();

    CallbackApontamento callbackApontamento;
    RelogioMs relogio;
    QHostAddress enderecoEscuta{QHostAddress::AnyIPv4};

    QTcpServer* servidorTcp = nullptr;          // filho deste objeto; ausente parado
    QSet<QTcpSocket*> conexoes;                 // os sockets são filhos do servidor TCP
    QString chaveEmVigor;                       // vazia parado
    QPdfDocument* documento = nullptr;          // filho deste objeto; existe só rodando
    CachePaginas cachePaginas;

    QString versaoAtual;
    QString musica;
    QString tom;
    QString caminhoPartitura;                   // absoluto; vazio sem partitura
    QString mensagem;
    double posicao = 0.0;
    int pagina = 0;
    QJsonArray proporcoes;
    QJsonObject apontamento;
    qint64 inicioApontamento = -1;              // no relógio; -1 sem apontamento vivo
    quint64 contadorApontamentos = 0;
    int renderizacoes = 0;
};
