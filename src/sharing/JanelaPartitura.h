#pragma once
// Janela da partitura: o PDF da música atual numa coluna contínua de páginas, com
// zoom, salto de página, rolagem automática durante o Play, arraste com o mouse e
// toque que mostra a marca vermelha. Avisa a rolagem e os toques por sinal. Thread
// da interface; feita sem pai pela janela principal.
//
// Os tamanhos das páginas em pontos são lidos uma vez ao abrir: a biblioteca de PDF
// tem uma trava única no processo, tomada pela thread do servidor enquanto carrega ou
// renderiza, e o aviso de rolagem e a marca a pediriam a cada passo do Play.

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

class MarcadorPartitura;
class QLabel;
class QPdfDocument;
class QPdfView;
class QSpinBox;
class QStackedWidget;

class JanelaPartitura : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr double fatorMenos = 0.8333333333333334;
    static constexpr double fatorMais = 1.2;
    static constexpr double zoomMinimo = 0.2;
    static constexpr double zoomMaximo = 5.0;
    static constexpr int atrasoAvisoMs = 33;
    static constexpr int passoRolagemPx = 40;
    static constexpr int toleranciaToquePx = 8;
    static constexpr int duracaoToqueMs = 650;

    explicit JanelaPartitura(QWidget* pai = nullptr);
    ~JanelaPartitura() override;

    // Falso quando o PDF não carrega (a janela fica limpa). O arquivo já aberto e
    // pronto só é avisado de novo, sem perder a posição.
    bool abrirPartitura(const QString& caminho);
    void limparPartitura();
    void definirEmPlay(bool tocando);
    // Um passo da rolagem automática: progresso = tempo audível / duração da música,
    // fator pelo modo de rolagem do clipe (0 manual).
    void acompanharRolagem(const QString& caminho, double progresso, double fator);

    QString caminhoPartitura() const { return caminhoAberto; }
    // Geometria da própria visualização, repetida a partir dos tamanhos guardados:
    // tamanho em pixels e retângulo no viewport (vazio fora do documento).
    QSize tamanhoPagina(int pagina) const;
    QRectF retanguloPagina(int pagina) const;
    const MarcadorPartitura* marcador() const { return marca; }

public slots:
    void rolarPartitura(int direcao);
    void mostrarApontamento(const QString& caminho, int pagina, double x, double y, int duracaoMs);

signals:
    void rolagemAlterada(QString caminho, int pagina, double posicao);
    void apontamentoSolicitado(QString caminho, int pagina, double x, double y);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    void aplicarZoom(double fator);
    void posicionarMarcador();
    void agendarAvisoRolagem();
    void avisarRolagem();
    bool documentoPronto() const;
    bool pontoValido(int pagina, double x, double y) const;
    void marcarPonto(int pagina, double x, double y, int duracaoMs);
    bool soltarToque(const QPoint& posicao);

    QPdfDocument* documento = nullptr;
    QPdfView* visualizacao = nullptr;
    QStackedWidget* pilha = nullptr;
    QSpinBox* caixaPagina = nullptr;
    QLabel* rotuloPaginas = nullptr;
    MarcadorPartitura* marca = nullptr;

    QString caminhoAberto;
    QList<QSizeF> tamanhosPontos;
    double escalaTela = 1.0;

    bool emPlay = false;
    bool rolagemIniciada = false;
    double ultimoProgresso = 0.0;
    double fracaoRolagem = 0.0;
    int valorDefinido = 0;
    int faixaDefinida = 0;

    bool avisoPendente = false;

    int paginaMarca = -1;
    double xMarca = 0.0;
    double yMarca = 0.0;

    bool pressionado = false;
    bool arrastou = false;
    QPoint posicaoPressao;
    int horizontalPressao = 0;
    int verticalPressao = 0;
    QElapsedTimer relogioPressao;
};
