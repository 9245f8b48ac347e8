#pragma once
// Lado da interface do compartilhamento da partitura: dono da thread
// "PartituraRede" e do ServidorPartitura que vive nela, das duas chaves de acesso
// e da porta; entrega ao servidor a partitura da música atual, a rolagem e os
// apontamentos da janela da partitura, e devolve em apontamentoRecebido os
// apontamentos que o servidor registrou. Thread: interface; nada é dividido com o
// servidor, cada troca vai copiada numa função postada para ele.
#include "sharing/EnderecoRedeLocal.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

class ServidorPartitura;
class QWidget;

class CompartilhamentoPartitura : public QObject
{
    Q_OBJECT
public:
    // Caixa de aviso modal; trocada nos testes para não entrar no laço modal.
    using FuncaoAviso = std::function<void(QWidget* pai, const QString& titulo, const QString& texto)>;
    using FonteInterfaces = std::function<QList<InterfaceRede>()>;

    explicit CompartilhamentoPartitura(QObject* pai = nullptr);
    ~CompartilhamentoPartitura() override;

    bool iniciar(quint16 porta, QString& erro);
    void parar();
    bool renovarChave(QString& erro);
    void definirMusica(const QString& caminhoPartitura, const QString& musica, const QString& tom);

    // O link da partitura, ou vazia parado ou sem endereço na rede local.
    QStringList enderecoRedeLocal() const;
    // Monta o diálogo Remoto, roda-o modal e volta quando ele fecha.
    void dialogoRemoto(QWidget* pai);

    quint16 portaAtiva() const { return porta; }   // 0 parado
    bool rodando() const { return porta != 0; }
    QString chavePartitura() const { return chaveAtualPartitura; }
    QString chaveSetlist() const { return chaveAtualSetlist; }

    // "ServidorWeb/porta", com "PartituraRede/porta" e 8080 de reserva, em 1024..65535.
    static quint16 portaConfigurada();

    FuncaoAviso funcaoAviso() const { return aviso; }
    void definirFuncaoAviso(FuncaoAviso funcao);
    void definirFonteInterfaces(FonteInterfaces fonte);
    // Endereço em que o servidor escuta (todos os IPv4 por padrão; os testes usam 127.0.0.1).
    void definirEnderecoEscuta(const QHostAddress& endereco);

public slots:
    void atualizarRolagem(const QString& caminho, int pagina, double posicao);
    void publicarApontamento(const QString& caminho, int pagina, double x, double y);

signals:
    // Apontamento a mostrar na área de trabalho por mais duracaoMs milissegundos.
    void apontamentoRecebido(QString caminho, int pagina, double x, double y, int duracaoMs);

private:
    void iniciarAutomaticamente(quint16 portaInicial);
    void receberApontamento(const QString& caminho, int pagina, double x, double y, QDeadlineTimer prazo);
    bool mesmaPartitura(const QString& caminho) const;

    // Roda `f` na thread do servidor e espera que termine.
    template <typename F>
    void executarNoServidor(F&& f);
    // Posta `f` para a thread do servidor sem esperar; as postagens mantêm a ordem.
    template <typename F>
    void postarAoServidor(F&& f);

    QThread threadServidor;
    ServidorPartitura* servidor = nullptr;   // vive em threadServidor, apagado quando ela termina

    QString caminhoPartitura;   // como foi entregue; vazio sem partitura
    QString musica;
    QString tom;
    QString chaveAtualPartitura;
    QString chaveAtualSetlist;
    quint16 porta = 0;
    int paginaLembrada = 0;
    double posicaoLembrada = 0.0;

    FuncaoAviso aviso;
    FonteInterfaces fonteInterfaces;
};
