#pragma once
// Janela principal sem moldura: borda de 2 pixels, barra superior própria (menu da
// janela, barra de menus, título, minimizar, maximizar, fechar), bordas de
// redimensionamento, alça na barra de status, receptor dos pedidos de abertura de
// uma segunda cópia, e o fechamento que guarda geometria e divisórias. A área
// central recebe a barra de transporte e os painéis. Thread da interface.

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

class BarraSuperior;
class QLabel;
class QMenu;
class QMenuBar;
class QToolButton;
class QVBoxLayout;
class QWindow;
struct PedidoAberturaArquivo;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Abre um projeto ou importa um pacote de música; chamado pelo início (linha de
    // comando) e pelos pedidos de uma segunda cópia, sempre pelo laço de eventos.
    void abrirProjeto(const QString& caminho);

    // Pedido entregue por uma segunda cópia. false quando fica para o tratamento
    // padrão (fora do formato); tratado, agenda a abertura quando o caminho serve.
    bool receberPedidoAbertura(const PedidoAberturaArquivo* pedido);

    // Título "%1%2 - Corvandale": nome do projeto (ou "Projeto sem nome") e a marca
    // de não salvo.
    void atualizarTitulo();

    // Caixa informativa modal; os testes a trocam para não ficar num exec().
    using Informar = std::function<void(QWidget* pai, const QString& titulo, const QString& texto)>;
    void definirInformar(Informar informar);

signals:
    // Toda abertura pedida, antes de o arquivo ser aberto.
    void aberturaSolicitada(const QString& caminho);

protected:
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    friend void restaurarGeometria(MainWindow* janela);
    friend class TstJanelaPrincipal;

    void montarBarraSuperior(QVBoxLayout* layoutCentral);
    void alternarMaximizada();
    bool verificarAlteracoesNaoSalvas();
    void gravarConfiguracoesJanela() const;

    QString caminhoProjeto;
    bool emPlay = false;
    // O explorer de arquivos, quando a janela o tem.
    QWidget* explorer = nullptr;

    BarraSuperior* barraSuperior = nullptr;
    QToolButton* btnMenuJanela = nullptr;
    QMenu* menuJanela = nullptr;
    QMenuBar* menuPersonalizado = nullptr;
    QLabel* tituloProjeto = nullptr;
    QToolButton* btnMinimizar = nullptr;
    QToolButton* btnMaximizar = nullptr;
    QToolButton* btnFechar = nullptr;

    // A QWindow que já tem o filtro das bordas (refeita se o Qt trocar a janela nativa).
    QPointer<QWindow> janelaComBordas;
    Informar informar;
};
