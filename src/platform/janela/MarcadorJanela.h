#pragma once
// Marca da janela principal: um servidor local (socket de arquivo, só do usuário)
// num caminho fixo da pasta de execução. Uma segunda cópia acha a janela
// conectando-se a ele; cada contato aceito pede que a janela venha para a frente
// (só o dono dela pode fazê-lo no X11 e no Wayland), e o quadro que vier em seguida
// é entregue como PedidoAberturaArquivo. Thread da interface.

#include "platform/janela/PedidoAberturaArquivo.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class MarcadorJanela : public QObject {
    Q_OBJECT

public:
    explicit MarcadorJanela(QObject* parent = nullptr);
    ~MarcadorJanela() override;

    // "Corvandale.MainWindow.03712125" na pasta de execução do usuário.
    static QString caminhoPadrao();

    // Remove o que sobrou de um dono anterior e escuta. Só quem tem a trava local
    // chama (nenhum outro dono vivo pode estar ali). false com o motivo em erro.
    bool marcar(const QString& caminho, QString* erro = nullptr);
    QString caminho() const;

    // Prazo de cada conexão para mandar o quadro inteiro.
    static constexpr int prazoConexaoMs = 2000;

signals:
    void contatoRecebido();
    void pedidoRecebido(const PedidoAberturaArquivo& pedido);

private:
    void aceitarConexoes();
    void lerConexao(QLocalSocket* socket);

    QLocalServer* m_servidor = nullptr;
};

// Lado da segunda cópia: acha a janela e, com um quadro não vazio, o entrega, tudo
// dentro de um prazo só. false quando nenhuma janela atende no caminho; o que a
// primeira cópia faz com o quadro não é esperado.
bool contatarJanelaPrincipal(const QString& caminho, const QByteArray& quadro, int prazoMs);
