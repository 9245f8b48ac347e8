#include "midi/pianoroll/GradePianoRoll.h"

#include "midi/ClipeMidi.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int ticksPorSemibreve = 4 * ClipeMidi::ticksPorSeminima;
constexpr qint64 limiteTicks = ClipeMidi::fimMaximo;

// Um lado da fórmula de compasso: ilegível ou abaixo de 2 vale 1.
int ladoDoCompasso(const QString& texto, int maximo)
{
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    if (!ok || valor < 2)
        return 1;
    return std::min(valor, maximo);
}

bool notaVisivel(int nota)
{
    return nota >= GradePianoRoll::notaMaisBaixa && nota <= GradePianoRoll::notaMaisAlta;
}

bool teclaPreta(int nota)
{
    switch (nota % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

QJsonObject notaParaJson(const NotaPianoRoll& nota)
{
    return QJsonObject{{QStringLiteral("inicio"), nota.inicio},
                       {QStringLiteral("duracao"), nota.duracao},
                       {QStringLiteral("nota"), nota.nota},
                       {QStringLiteral("velocidade"), nota.velocidade}};
}

NotaPianoRoll notaDeJson(const QJsonObject& objeto)
{
    return NotaPianoRoll{objeto.value(QLatin1String("inicio")).toInt(0),
                         objeto.value(QLatin1String("duracao")).toInt(0),
                         objeto.value(QLatin1String("nota")).toInt(0),
                         objeto.value(QLatin1String("velocidade")).toInt(0)};
}

} // namespace

GradePianoRoll::GradePianoRoll(const QJsonObject& clipe, const QString& compasso, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_ticksPorCompasso(ticksDoCompasso(compasso))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    compassos = clipe.value(QLatin1String("compassos")).toInt(ClipeMidi::compassosPadrao);
    const QJsonArray notas = clipe.value(QLatin1String("notas")).toArray();
    m_notas.reserve(notas.size());
    for (const QJsonValue& elemento : notas)
        m_notas.append(notaDeJson(elemento.toObject()));

    auto repintar = [this] { viewport()->update(); };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, repintar);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, repintar);
    // A roda anda uma linha de nota ou uma semínima por passo, não um pixel.
    verticalScrollBar()->setSingleStep(alturaLinha);
    horizontalScrollBar()->setSingleStep(ClipeMidi::ticksPorSeminima / ticksPorPixel);
    atualizarBarrasRolagem();
    verticalScrollBar()->setValue(rolagemVerticalInicial);
}

int GradePianoRoll::ticksDoCompasso(const QString& compasso)
{
    const qsizetype barra = compasso.indexOf(QLatin1Char('/'));
    const int numerador = ladoDoCompasso(barra < 0 ? compasso : compasso.left(barra), 32);
    const int denominador = barra < 0 ? 1 : ladoDoCompasso(compasso.mid(barra + 1), 64);
    return numerador * ticksPorSemibreve / denominador;
}

QJsonArray GradePianoRoll::notasJson() const
{
    QJsonArray lista;
    for (const NotaPianoRoll& nota : m_notas)
        lista.append(notaParaJson(nota));
    return lista;
}

void GradePianoRoll::definirVelocidade(int velocidade)
{
    velocidadeAtual = velocidade;
    for (int indice : std::as_const(m_selecao))
        m_notas[indice].velocidade = velocidade;
    viewport()->update();
}

void GradePianoRoll::atualizarBarrasRolagem()
{
    qint64 fim = fimClipe();
    for (const NotaPianoRoll& nota : std::as_const(m_notas))
        fim = std::max(fim, qint64(nota.inicio) + nota.duracao);
    const int largura = viewport()->width();
    const int altura = viewport()->height();
    const qint64 larguraConteudo = std::lround(double(fim) / ticksPorPixel);
    horizontalScrollBar()->setRange(0, int(std::max<qint64>(0, larguraConteudo - largura + larguraTeclado)));
    horizontalScrollBar()->setPageStep(std::max(1, largura - larguraTeclado));
    verticalScrollBar()->setRange(0, std::max(0, alturaConteudo - altura));
    verticalScrollBar()->setPageStep(std::max(1, altura - alturaRegua));
}

QRectF GradePianoRoll::retanguloNota(const NotaPianoRoll& nota) const
{
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    return QRectF(double(nota.inicio) / ticksPorPixel + larguraTeclado - h,
                  alturaRegua + double(notaMaisAlta - nota.nota) * alturaLinha - v, double(nota.duracao) / ticksPorPixel,
                  alturaLinha);
}

int GradePianoRoll::notaNaAltura(double y) const
{
    const int v = verticalScrollBar()->value();
    const double linha = std::trunc((v + y - alturaRegua) / alturaLinha);
    return int(std::clamp(notaMaisAlta - linha, double(notaMaisBaixa), double(notaMaisAlta)));
}

int GradePianoRoll::tickNoX(double x) const
{
    const int h = horizontalScrollBar()->value();
    const qint64 passo = passoGrade();
    const qint64 tick = qint64(std::trunc((h + x - larguraTeclado) * ticksPorPixel));
    if (tick <= 0)
        return 0;
    return int(tick / passo * passo);
}

int GradePianoRoll::passoGrade() const
{
    // O editor só escreve passos positivos; 1 evita a divisão por zero.
    return std::max(1, grade);
}

int GradePianoRoll::notaEm(const QPointF& ponto) const
{
    for (qsizetype i = m_notas.size() - 1; i >= 0; --i) {
        if (retanguloNota(m_notas.at(i)).contains(ponto))
            return int(i);
    }
    return -1;
}

void GradePianoRoll::mousePressEvent(QMouseEvent* event)
{
    const QPointF ponto = event->position();
    if (ponto.y() < alturaRegua)
        return;
    if (ponto.x() < larguraTeclado) {
        if (event->button() == Qt::LeftButton && aoPreEscutar)
            aoPreEscutar(notaNaAltura(ponto.y()), velocidadeAtual);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int atingida = notaEm(ponto);

    if (event->button() == Qt::RightButton) {
        if (atingida >= 0) {
            // Os índices mudam: um arraste em curso leria o instantâneo errado.
            encerrarArraste();
            m_notas.removeAt(atingida);
            m_selecao.clear();
        }
        viewport()->update();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    ancoraColagem = tickNoX(ponto.x());
    int pressionada = atingida;
    if (atingida < 0) {
        const qint64 fim = fimClipe();
        if (m_notas.size() >= ClipeMidi::notasMaximo || ancoraColagem >= fim)
            return;
        const qint64 comprimento = duracaoNovasNotas > 0 ? duracaoNovasNotas : grade;
        m_selecao.clear();
        m_notas.append(NotaPianoRoll{ancoraColagem, qint32(std::min(comprimento, fim - ancoraColagem)),
                                     notaNaAltura(ponto.y()), velocidadeAtual});
        pressionada = int(m_notas.size() - 1);
        m_selecao.insert(pressionada);
        m_redimensionando = false;
    } else {
        if (event->modifiers() & Qt::ControlModifier) {
            if (!m_selecao.remove(atingida))
                m_selecao.insert(atingida);
        } else if (!m_selecao.contains(atingida)) {
            m_selecao.clear();
            m_selecao.insert(atingida);
        }
        m_redimensionando = retanguloNota(m_notas.at(atingida)).right() - ponto.x() <= larguraAlca;
        if (aoEscolherVelocidade)
            aoEscolherVelocidade(m_notas.at(atingida).velocidade);
    }

    m_instantaneo = m_notas;
    m_pontoPressao = ponto;
    m_arrastando = m_selecao.contains(pressionada);
    const NotaPianoRoll nota = m_notas.at(pressionada);
    if (aoPreEscutar)
        aoPreEscutar(nota.nota, nota.velocidade);
    if (m_arrastando && m_redimensionando)
        viewport()->setCursor(Qt::SizeHorCursor);
    viewport()->update();
}

void GradePianoRoll::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF ponto = event->position();
    if (!m_arrastando || !(event->buttons() & Qt::LeftButton)) {
        // Um movimento sem o botão esquerdo é uma soltura que não chegou aqui.
        if (m_arrastando)
            encerrarArraste();
        atualizarCursor(ponto);
        return;
    }
    arrastar(ponto);
}

void GradePianoRoll::arrastar(const QPointF& ponto)
{
    const qint64 passo = passoGrade();
    const qint64 passosX = std::lround((ponto.x() - m_pontoPressao.x()) * ticksPorPixel / double(passo));
    const qint64 passosY = std::lround((m_pontoPressao.y() - ponto.y()) / alturaLinha);

    // Só índices que o instantâneo tem: a lista pode ter mudado desde o clique.
    const auto valido = [this](int indice) {
        return indice >= 0 && indice < m_instantaneo.size() && indice < m_notas.size();
    };
    qint64 alturaMinima = -127;
    qint64 alturaMaxima = 127;
    qint64 tickMinimo = -limiteTicks;
    qint64 tickMaximo = limiteTicks;
    const qint64 fim = fimClipe();
    bool algum = false;
    for (int indice : std::as_const(m_selecao)) {
        if (!valido(indice))
            continue;
        algum = true;
        const NotaPianoRoll& nota = m_instantaneo.at(indice);
        alturaMinima = std::max<qint64>(alturaMinima, notaMaisBaixa - nota.nota);
        alturaMaxima = std::min<qint64>(alturaMaxima, notaMaisAlta - nota.nota);
        tickMaximo = std::min(tickMaximo, fim - nota.inicio - nota.duracao);
        if (m_redimensionando)
            tickMinimo = std::max(tickMinimo, std::min<qint64>(passo, nota.duracao) - nota.duracao);
        else
            tickMinimo = std::max<qint64>(tickMinimo, -qint64(nota.inicio));
    }
    if (!algum || alturaMinima > alturaMaxima || tickMinimo > tickMaximo)
        return;

    const qint64 deltaAltura = std::clamp(passosY, alturaMinima, alturaMaxima);
    const qint64 deltaTick = std::clamp(passo * passosX, tickMinimo, tickMaximo);
    for (int indice : std::as_const(m_selecao)) {
        if (!valido(indice))
            continue;
        NotaPianoRoll nota = m_instantaneo.at(indice);
        if (m_redimensionando) {
            nota.duracao = qint32(nota.duracao + deltaTick);
        } else {
            nota.inicio = qint32(nota.inicio + deltaTick);
            nota.nota = qint32(nota.nota + deltaAltura);
        }
        m_notas[indice] = nota;
    }
    viewport()->update();
}

void GradePianoRoll::mouseReleaseEvent(QMouseEvent* event)
{
    encerrarArraste();
    atualizarCursor(event->position());
}

void GradePianoRoll::encerrarArraste()
{
    m_arrastando = false;
    m_instantaneo.clear();
}

void GradePianoRoll::atualizarCursor(const QPointF& ponto)
{
    if (ponto.x() >= larguraTeclado && ponto.y() >= alturaRegua) {
        const int indice = notaEm(ponto);
        if (indice >= 0 && retanguloNota(m_notas.at(indice)).right() - ponto.x() <= larguraAlca) {
            viewport()->setCursor(Qt::SizeHorCursor);
            return;
        }
    }
    viewport()->unsetCursor();
}

void GradePianoRoll::keyPressEvent(QKeyEvent* event)
{
    // Colar, excluir e selecionar tudo mexem nos índices ou na seleção: um
    // arraste em curso termina antes, senão o próximo movimento usaria o
    // instantâneo velho.
    if (event->matches(QKeySequence::SelectAll)) {
        encerrarArraste();
        selecionarTudo();
    } else if (event->matches(QKeySequence::Copy)) {
        copiar();
    } else if (event->matches(QKeySequence::Paste)) {
        encerrarArraste();
        colar();
    } else if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        encerrarArraste();
        excluirSelecionadas();
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    viewport()->update();
}

void GradePianoRoll::selecionarTudo()
{
    for (qsizetype i = 0; i < m_notas.size(); ++i) {
        if (notaVisivel(m_notas.at(i).nota))
            m_selecao.insert(int(i));
    }
}

void GradePianoRoll::excluirSelecionadas()
{
    QList<int> indices(m_selecao.cbegin(), m_selecao.cend());
    std::sort(indices.begin(), indices.end(), std::greater<int>());
    for (int indice : std::as_const(indices))
        m_notas.removeAt(indice);
    m_selecao.clear();
}

void GradePianoRoll::copiar() const
{
    QJsonArray selecionadas;
    for (qsizetype i = 0; i < m_notas.size(); ++i) {
        if (m_selecao.contains(int(i)))
            selecionadas.append(notaParaJson(m_notas.at(i)));
    }
    auto* dados = new QMimeData;
    dados->setData(tipoClipboard, QJsonDocument(selecionadas).toJson(QJsonDocument::Compact));
    QGuiApplication::clipboard()->setMimeData(dados);
}

void GradePianoRoll::colar()
{
    const QMimeData* dados = QGuiApplication::clipboard()->mimeData();
    if (!dados)
        return;
    const QByteArray texto = dados->data(tipoClipboard);
    if (texto.size() > colagemMaximaBytes)
        return;
    const QJsonDocument documento = QJsonDocument::fromJson(texto);
    const QJsonArray colados = documento.isArray() ? documento.array() : QJsonArray();
    if (colados.isEmpty() || m_notas.size() + colados.size() > ClipeMidi::notasMaximo)
        return;
    QJsonObject clipe = ClipeMidi::padrao();
    clipe.insert(QLatin1String("notas"), colados);
    if (!validarClipeMidi(clipe))
        return;

    qint64 primeiro = std::numeric_limits<qint64>::max();
    for (const QJsonValue& elemento : colados)
        primeiro = std::min<qint64>(primeiro, elemento.toObject().value(QLatin1String("inicio")).toInt());
    const qint64 fim = fimClipe();
    m_selecao.clear();
    for (const QJsonValue& elemento : colados) {
        NotaPianoRoll nota = notaDeJson(elemento.toObject());
        if (!notaVisivel(nota.nota))
            continue;
        const qint64 inicio = ancoraColagem + nota.inicio - primeiro;
        if (inicio + nota.duracao > fim)
            continue;
        nota.inicio = qint32(inicio);
        m_notas.append(nota);
        m_selecao.insert(int(m_notas.size() - 1));
    }
}

void GradePianoRoll::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    atualizarBarrasRolagem();
}

void GradePianoRoll::paintEvent(QPaintEvent*)
{
    static const QString nomes[12] = {QStringLiteral("C"),  QStringLiteral("C#"), QStringLiteral("D"),
                                      QStringLiteral("D#"), QStringLiteral("E"),  QStringLiteral("F"),
                                      QStringLiteral("F#"), QStringLiteral("G"),  QStringLiteral("G#"),
                                      QStringLiteral("A"),  QStringLiteral("A#"), QStringLiteral("B")};
    const QColor fundo(QStringLiteral("#25282e"));
    const QColor contorno(QStringLiteral("#17191d"));
    const QColor corRegua(QStringLiteral("#383f49"));

    QPainter painter(viewport());
    const int largura = viewport()->width();
    const int altura = viewport()->height();
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    painter.fillRect(viewport()->rect(), fundo);

    // Linhas das notas e teclado: só as visíveis.
    for (int i = v / alturaLinha; i * alturaLinha - v < altura && i < linhas; ++i) {
        const int nota = notaMaisAlta - i;
        const int y = i * alturaLinha - v + alturaRegua;
        const bool preta = teclaPreta(nota);
        painter.fillRect(larguraTeclado, y, largura - larguraTeclado, alturaLinha,
                         preta ? fundo : QColor(QStringLiteral("#30343b")));
        painter.fillRect(0, y, larguraTeclado, alturaLinha,
                         preta ? QColor(QStringLiteral("#202329")) : QColor(QStringLiteral("#cbd2db")));
        painter.setPen(contorno);
        painter.drawLine(0, y, largura, y);
        if (!preta)
            painter.drawText(QRect(3, y, 58, alturaLinha), Qt::AlignRight | Qt::AlignVCenter,
                             nomes[nota % 12] + QString::number(nota / 12 - 1));
    }

    painter.save();
    painter.setClipRect(larguraTeclado, alturaRegua, largura - larguraTeclado, altura - alturaRegua);

    const qint64 passo = passoGrade();
    const qint64 fim = fimClipe();
    const qint64 tickEsquerdo = qint64(h) * ticksPorPixel;
    const QColor linhaCompasso(QStringLiteral("#78818d"));
    const QColor linhaGrade(QStringLiteral("#414751"));
    for (qint64 tick = std::max<qint64>(0, tickEsquerdo / passo) * passo; tick <= fim; tick += passo) {
        const qint64 x = std::lround(double(tick) / ticksPorPixel) - h + larguraTeclado;
        if (x >= largura)
            break;
        painter.setPen(tick % m_ticksPorCompasso == 0 ? linhaCompasso : linhaGrade);
        painter.drawLine(int(x), alturaRegua, int(x), altura);
    }

    const QRectF areaVisivel(viewport()->rect());
    const QColor corSelecionada(QStringLiteral("#55D6A0"));
    const QColor corNota(QStringLiteral("#2475D8"));
    const QColor corTextoNota(QStringLiteral("#202329"));
    for (qsizetype i = 0; i < m_notas.size(); ++i) {
        const NotaPianoRoll& nota = m_notas.at(i);
        if (!notaVisivel(nota.nota))
            continue;
        const QRectF retangulo = retanguloNota(nota);
        if (!retangulo.intersects(areaVisivel))
            continue;
        const QColor cor = m_selecao.contains(int(i)) ? corSelecionada : corNota;
        painter.setPen(cor.lighter(130));
        painter.setBrush(cor);
        painter.drawRoundedRect(retangulo.adjusted(0, 1, -1, -1), 2, 2);
        if (retangulo.width() > 27) {
            painter.setPen(corTextoNota);
            painter.drawText(retangulo.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::number(nota.velocidade));
        }
    }

    if (posicaoReproducao >= 0) {
        const double x = std::round(posicaoReproducao / ticksPorPixel) - h + larguraTeclado;
        if (x >= larguraTeclado && x <= largura) {
            painter.setPen(QPen(QColor(QStringLiteral("#f6ab3c")), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawLine(QPointF(x, alturaRegua), QPointF(x, altura));
        }
    }
    painter.restore();

    painter.setPen(contorno);
    painter.drawLine(larguraTeclado - 1, alturaRegua, larguraTeclado - 1, altura);

    painter.fillRect(0, 0, largura, alturaRegua, corRegua);
    painter.setPen(QColor(QStringLiteral("#eeeeee")));
    // O número fica 4 px à direita da linha do compasso; o último, compassos + 1,
    // marca o fim do clipe.
    for (qint64 j = std::max<qint64>(0, tickEsquerdo / m_ticksPorCompasso); j <= compassos; ++j) {
        const qint64 x = std::lround(double(j * m_ticksPorCompasso) / ticksPorPixel) - h;
        if (x + larguraTeclado > largura)
            break;
        painter.drawText(QPointF(double(x + larguraTeclado + 4), 18.0), QString::number(j + 1));
    }
    painter.fillRect(0, 0, larguraTeclado, alturaRegua, corRegua);
}
