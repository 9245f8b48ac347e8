#pragma once
// O único comando de arquivo em andamento na janela principal (novo, abrir,
// salvar, salvar como, importar e exportar música, carregar uma pasta de stems).
// As caixas, a tela de carregamento e as cópias desses comandos rodam laços de
// eventos aninhados, nos quais o pedido de uma segunda cópia ou o timer da linha
// de comando abririam outro arquivo por cima das tabelas que o comando está
// trocando. Enquanto um comando roda, outro não começa; um caminho entregue nesse
// meio-tempo fica guardado (só o mais novo) e é aberto, pelo laço de eventos,
// quando o comando termina. Thread da interface.
#include <QPointer>
#include <QString>

#include <functional>

class QObject;

class EstadoComandoArquivo {
public:
    using Abrir = std::function<void(const QString& caminho)>;

    // abrir recebe o caminho guardado; contexto (a janela) leva junto a abertura
    // adiada quando some antes dela.
    EstadoComandoArquivo(QObject* contexto, Abrir abrir);

    // A vez de um comando: enquanto existe, nenhum outro começa. Falsa quando outro
    // comando já rodava.
    class Execucao {
    public:
        Execucao(Execucao&& outra) noexcept;
        Execucao(const Execucao&) = delete;
        Execucao& operator=(const Execucao&) = delete;
        Execucao& operator=(Execucao&&) = delete;
        ~Execucao();
        explicit operator bool() const { return estado != nullptr; }

    private:
        friend class EstadoComandoArquivo;
        explicit Execucao(EstadoComandoArquivo* dono)
            : estado(dono)
        {
        }
        EstadoComandoArquivo* estado;
    };

    bool emAndamento() const { return andamento; }
    [[nodiscard]] Execucao iniciar();

    // Com um comando rodando, guarda o caminho no lugar do anterior e devolve true;
    // sem comando, false: quem chama abre agora.
    bool adiarAbertura(const QString& caminho);
    QString aberturaAdiada() const { return adiada; }
    // O caminho guardado não será aberto (a janela está fechando).
    void descartarAbertura() { adiada.clear(); }

private:
    void terminar();

    QPointer<QObject> contexto;
    Abrir abrir;
    bool andamento = false;
    QString adiada;
};
