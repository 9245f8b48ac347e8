#pragma once
// Grade de notas do editor de piano roll: teclado à esquerda, régua de compassos
// em cima e as notas de um clipe MIDI num plano tempo × altura. Trabalha na sua
// própria lista de notas; o editor a lê de volta como JSON. Thread da interface.

#include <QAbstractScrollArea>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>

// Uma nota da grade, em ticks de 960 por semínima.
struct NotaPianoRoll
{
    qint32 inicio = 0;
    qint32 duracao = 0;
    qint32 nota = 0;
    qint32 velocidade = 0;

    friend bool operator==(const NotaPianoRoll&, const NotaPianoRoll&) = default;
};

class GradePianoRoll : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int larguraTeclado = 64;
    static constexpr int alturaRegua = 26;
    static constexpr int alturaLinha = 18;
    static constexpr int notaMaisAlta = 108;
    static constexpr int notaMaisBaixa = 21;
    static constexpr int linhas = notaMaisAlta - notaMaisBaixa + 1;
    static constexpr int ticksPorPixel = 15;
    static constexpr int alturaConteudo = alturaRegua + linhas * alturaLinha;
    static constexpr int larguraAlca = 6;
    static constexpr int rolagemVerticalInicial = 576;
    // Dados do clipboard acima disto são ignorados sem ler o JSON.
    static constexpr qsizetype colagemMaximaBytes = 2097152;
    static inline const QString tipoClipboard = QStringLiteral("application/x-corvandale-piano-roll");

    GradePianoRoll(const QJsonObject& clipe, const QString& compasso, QWidget* parent = nullptr);

    // Ticks de um compasso pela regra da grade: inteiros em volta da primeira "/",
    // numerador 1..32 e denominador 1..64, ilegível ou abaixo de 2 vale 1; sem "/"
    // o denominador é 1.
    static int ticksDoCompasso(const QString& compasso);

    QJsonArray notasJson() const;
    void definirVelocidade(int velocidade);
    void atualizarBarrasRolagem();

    int ticksPorCompasso() const { return m_ticksPorCompasso; }
    qint64 fimClipe() const { return qint64(compassos) * m_ticksPorCompasso; }
    QRectF retanguloNota(const NotaPianoRoll& nota) const;
    int notaNaAltura(double y) const;
    // Tick sob um x do viewport, já preso à grade e nunca negativo.
    int tickNoX(double x) const;

    const QList<NotaPianoRoll>& notas() const { return m_notas; }
    const QSet<int>& selecao() const { return m_selecao; }
    bool arrastando() const { return m_arrastando; }

    // Escritos pelo editor, que depois pede a repintura ou a rolagem.
    int grade = 240;                 // passo da grade em ticks
    int duracaoNovasNotas = 0;       // 0: um passo da grade
    int compassos = 8;
    int velocidadeAtual = 100;
    double posicaoReproducao = -1.0; // cursor de reprodução em ticks; negativo some
    int ancoraColagem = 0;           // tick do último clique esquerdo nas notas
    std::function<void(int nota, int velocidade)> aoPreEscutar;
    std::function<void(int velocidade)> aoEscolherVelocidade;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Índice da nota desenhada por cima neste ponto, -1 se nenhuma.
    int notaEm(const QPointF& ponto) const;
    int passoGrade() const;
    void atualizarCursor(const QPointF& ponto);
    void encerrarArraste();
    void arrastar(const QPointF& ponto);
    void selecionarTudo();
    void excluirSelecionadas();
    void copiar() const;
    void colar();

    QList<NotaPianoRoll> m_notas;
    QSet<int> m_selecao;
    QList<NotaPianoRoll> m_instantaneo; // as notas no último clique esquerdo
    int m_ticksPorCompasso = 3840;
    bool m_arrastando = false;
    bool m_redimensionando = false;
    QPointF m_pontoPressao;
};
