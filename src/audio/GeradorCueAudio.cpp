#include "audio/GeradorCueAudio.h"

#include "audio/AnaliseCue.h"
#include "audio/Compasso.h"
#include "audio/GuiasCue.h"
#include "audio/TemposMotor.h"

#include <QAudioBuffer>
#include <QHash>
#include <QSet>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Além disto um evento nunca seria alcançado; e o limite deixa quadro + duração
// longe do estouro de 64 bits com andamentos absurdamente lentos.
constexpr double quadroMaximo = 4.0e18;

qint64 somaSaturada(qint64 a, qint64 b)
{
    constexpr qint64 maximo = std::numeric_limits<qint64>::max();
    constexpr qint64 minimo = std::numeric_limits<qint64>::min();
    if (b > 0 && a > maximo - b)
        return maximo;
    if (b < 0 && a < minimo - b)
        return minimo;
    return a + b;
}

} // namespace

GeradorCueAudio::GeradorCueAudio(const QString& texto, const QString& compasso, double bpm,
                                 const QAudioFormat& formato, qint64 quadroInicial)
    : GeradorCueAudio(texto, compasso, bpm, formato, quadroInicial, pastaGuiasCue())
{
}

GeradorCueAudio::GeradorCueAudio(const QString& texto, const QString& compasso, double bpm,
                                 const QAudioFormat& formato, qint64 quadroInicial, const QString& pastaGuias)
    : formato(formato)
    , posicao(quadroInicial)
{
    montar(texto, compasso, bpm, pastaGuias);
}

void GeradorCueAudio::montar(const QString& texto, const QString& compasso, double bpm, const QString& pastaGuias)
{
    const AnaliseCue analise = interpretarCue(texto, compasso);
    if (!analise.erro.isEmpty()) {
        erro = analise.erro;
        return;
    }
    const int taxa = formato.sampleRate();
    if (taxa <= 0 || formato.channelCount() != 2 || formato.sampleFormat() != QAudioFormat::Float
        || !std::isfinite(bpm) || bpm <= 0.0) {
        erro = QStringLiteral("Formato ou BPM invalido para CUE.");
        return;
    }

    // A grade do clique: uma batida é uma figura 1/D, 4/D semínimas.
    const int d = compassoDaExecucao(compasso).unidadeTempo;
    const double quadrosPorTempo = TemposMotor::quadrosPorTempo(taxa, bpm, d);

    QHash<QString, AmostrasGuiaCue> carregadas;
    QSet<QString> falhas;
    for (const ItemCue& item : analise.itens) {
        if (item.guia.isEmpty())
            continue;
        AmostrasGuiaCue amostras = carregadas.value(item.guia);
        if (!amostras) {
            if (falhas.contains(item.guia))
                continue;
            QString motivo;
            amostras = carregarGuiaCue(item.guia, taxa, motivo, pastaGuias);
            if (!amostras) {
                avisosCarga.append(motivo);
                falhas.insert(item.guia);
                continue;
            }
            carregadas.insert(item.guia, amostras);
        }
        // inicio 0 fica em 0 mesmo quando quadrosPorTempo estoura para infinito.
        const double quadro = item.inicio == 0 ? 0.0 : std::round(quadrosPorTempo * double(item.inicio));
        if (!(quadro <= quadroMaximo))
            break; // os seguintes começam ainda mais tarde
        eventos.append(EventoCue{qint64(quadro), std::move(amostras)});
    }
    // Reservado aqui para que a thread de reprodução nunca aloque em ativos.
    ativos.reserve(eventos.size());
}

QAudioBuffer GeradorCueAudio::gerarBlocoCue(int quadros)
{
    quadros = qMax(0, quadros);
    QAudioBuffer bloco(quadros, formato);
    // Um gerador inválido pode ter um formato que não é estéreo em float: o
    // bloco fica no silêncio com que nasce, sem escrita nenhuma.
    if (valido() && quadros > 0)
        gerarBlocoCue(bloco.data<float>(), quadros);
    else
        posicao = somaSaturada(posicao, quadros);
    return bloco;
}

void GeradorCueAudio::gerarBlocoCue(float* destino, int quadros)
{
    quadros = qMax(0, quadros);
    if (quadros > 0)
        std::memset(destino, 0, sizeof(float) * 2 * size_t(quadros));
    const qint64 s = posicao;
    const qint64 e = somaSaturada(s, quadros);

    while (proximoEvento < eventos.size() && eventos.at(proximoEvento).quadro < e) {
        const EventoCue& evento = eventos.at(proximoEvento);
        ++proximoEvento;
        if (evento.quadro + evento.quadros() > s)
            ativos.append(evento);
    }

    for (const EventoCue& evento : std::as_const(ativos)) {
        const qint64 fimEvento = evento.quadro + evento.quadros();
        const qint64 de = qMax(s, evento.quadro);
        const qint64 ate = qMin(e, fimEvento);
        const float* origem = evento.amostras->constData();
        for (qint64 f = de; f < ate; ++f) {
            destino[(f - s) * 2] += origem[(f - evento.quadro) * 2];
            destino[(f - s) * 2 + 1] += origem[(f - evento.quadro) * 2 + 1];
        }
    }

    // Compacta no lugar: removeIf poderia realocar numa lista compartilhada.
    qsizetype mantidos = 0;
    for (qsizetype k = 0; k < ativos.size(); ++k) {
        if (ativos.at(k).quadro + ativos.at(k).quadros() > e) {
            if (mantidos != k)
                ativos[mantidos] = std::move(ativos[k]);
            ++mantidos;
        }
    }
    // Encolher não libera a capacidade reservada, mas solta as referências.
    ativos.resize(mantidos);
    posicao = e;
}

void GeradorCueAudio::posicionarCue(qint64 quadro)
{
    posicao = quadro;
    proximoEvento = 0;
    // resize(0) guarda a capacidade; clear() a liberaria nesta versão do Qt.
    ativos.resize(0);
}
