#pragma once

#include "audio/FilaFixa.h"

#include <QtGlobal>

#include <functional>
#include <vector>

struct BatidaBloco;

// A linha do tempo musical de uma execução, do quadro escrito ao quadro ouvido:
// marcas de pulso, batidas e pontos onde o tempo da música recomeça (início e
// saltos), cada um com o quadro do anel em que vale, soltos quando esse quadro é
// ouvido; e o salto agendado, até a mixagem tocá-lo. Sem sinais: o bus emite o que
// publicar entrega. Thread de reprodução, dono o bus.
class LinhaDoTempoAudivel
{
public:
    LinhaDoTempoAudivel();

    // Valores já validados pelo bus (o que o clique aceitou).
    void definirAndamento(double bpm) { andamento_ = bpm; }
    void definirCompasso(int temposPorCompasso, int unidadeTempo);
    double andamento() const { return andamento_; }
    int temposPorCompasso() const { return temposPorCompasso_; }
    int unidadeTempo() const { return unidadeTempo_; }

    // Compasso e tempo contados de 0; a música recomeça no quadro da música dado.
    void definirPosicaoInicial(qint64 quadroMusica, quint64 compasso, double tempo);

    // As batidas do clique num bloco que começa no quadro `inicio` do anel.
    void registrarBatidas(quint64 inicio, const std::vector<BatidaBloco>& batidas);
    // A marca de pulso do bloco escrito e o avanço da posição por ele.
    void registrarBloco(quint64 inicio, int quadros, int taxa);

    // Um salto pendente é substituído: sua função morre sem ser chamada.
    void agendarSalto(quint64 quadro, qint64 quadroMusica, quint64 compasso, double tempo,
                      std::function<void()> aoSaltar);
    bool saltoPendente() const { return saltoPendente_; }
    quint64 quadroSalto() const { return salto_.quadro; }
    // Toca o salto pendente no quadro `inicio` do anel: chama a função dele (os
    // leitores recomeçam do alvo), marca onde o tempo da música recomeça e depois
    // chama aoTocar(compasso, tempo, quadroMusica) para o resto do bus.
    template <typename AoTocar>
    void tocarSalto(quint64 inicio, AoTocar&& aoTocar);
    // Descarta o salto pendente sem chamar a função dele.
    void descartarSalto();

    // Solta o que foi ouvido até `audivel`, na ordem dos sinais do bus:
    // posicao(pulsos, salto), batida(tempo, compasso) a cada uma, salto(ms, compasso,
    // tempo) uma vez, tempo(ms) quando mudou. Com `audivel` 0 (nada ouvido) só solta
    // as marcas de pulso, sem sinal.
    template <typename Posicao, typename Batida, typename Salto, typename Tempo>
    void publicar(quint64 audivel, int taxa, Posicao&& posicao, Batida&& batida, Salto&& salto, Tempo&& tempo);

    quint64 quadroUltimaBatida() const { return quadroUltimaBatida_; }
    quint64 registrosDescartados() const { return registrosDescartados_; }

private:
    struct MarcaPulso
    {
        quint64 quadro = 0; // primeiro quadro do bloco no anel
        double pulsoBase = 0.0;
        double pulsosPorQuadro = 0.0;
        bool salto = false;
    };

    struct BatidaAgendada
    {
        quint64 quadro = 0;
        int tempo = 0;
        quint64 compasso = 0;
    };

    struct MarcaTempoMusica
    {
        quint64 quadro = 0;
        qint64 quadroMusica = 0;
        quint64 compasso = 0;
        double tempo = 0.0;
        bool pendente = false; // salto ainda não anunciado
    };

    struct SaltoAgendado
    {
        quint64 quadro = 0;
        qint64 quadroMusica = 0;
        quint64 compasso = 0;
        double tempo = 0.0;
        std::function<void()> aoSaltar;
    };

    double pulsosDe(quint64 compasso, double tempo) const;
    void marcarSalto(quint64 inicio, const SaltoAgendado& alvo);

    double andamento_ = 120.0;
    int temposPorCompasso_ = 4;
    int unidadeTempo_ = 4;
    double pulsoAtual_ = 0.0;
    bool saltoNaProximaMarca_ = true;
    FilaFixa<MarcaPulso> filaPulsos_;
    FilaFixa<BatidaAgendada> filaBatidas_;
    FilaFixa<MarcaTempoMusica> filaTempos_;
    MarcaPulso marcaAtual_;
    bool temMarca_ = false;
    qint64 ultimoTempoMs_ = -1;
    SaltoAgendado salto_;
    bool saltoPendente_ = false;
    quint64 quadroUltimaBatida_ = 0;
    quint64 registrosDescartados_ = 0;
};

template <typename AoTocar>
void LinhaDoTempoAudivel::tocarSalto(quint64 inicio, AoTocar&& aoTocar)
{
    SaltoAgendado alvo = std::move(salto_);
    salto_ = SaltoAgendado{};
    saltoPendente_ = false;
    if (alvo.aoSaltar)
        alvo.aoSaltar();
    marcarSalto(inicio, alvo);
    aoTocar(alvo.compasso, alvo.tempo, alvo.quadroMusica);
}

template <typename Posicao, typename Batida, typename Salto, typename Tempo>
void LinhaDoTempoAudivel::publicar(quint64 audivel, int taxa, Posicao&& posicao, Batida&& batida, Salto&& salto,
                                   Tempo&& tempo)
{
    bool saltou = false;
    while (!filaPulsos_.vazia() && filaPulsos_.primeiro().quadro <= audivel) {
        marcaAtual_ = filaPulsos_.primeiro();
        temMarca_ = true;
        saltou = saltou || marcaAtual_.salto;
        filaPulsos_.removerPrimeiro();
    }

    if (audivel != 0) {
        if (temMarca_)
            posicao(static_cast<double>(audivel - marcaAtual_.quadro) * marcaAtual_.pulsosPorQuadro + marcaAtual_.pulsoBase,
                    saltou);
        while (!filaBatidas_.vazia() && filaBatidas_.primeiro().quadro <= audivel) {
            const BatidaAgendada b = filaBatidas_.primeiro();
            filaBatidas_.removerPrimeiro();
            quadroUltimaBatida_ = b.quadro;
            batida(b.tempo, b.compasso);
        }
    }

    // Dois saltos ouvidos no mesmo turno: só o último é anunciado.
    while (filaTempos_.tamanho() > 1 && filaTempos_.em(1).quadro <= audivel)
        filaTempos_.removerPrimeiro();
    if (!filaTempos_.vazia() && filaTempos_.primeiro().pendente && filaTempos_.primeiro().quadro <= audivel) {
        MarcaTempoMusica& marca = filaTempos_.primeiro();
        marca.pendente = false;
        salto(marca.quadroMusica * 1000 / taxa, marca.compasso + 1, static_cast<int>(marca.tempo) + 1);
    }

    quint64 baseQuadro = 0;
    qint64 baseMusica = 0;
    for (std::size_t i = 0; i < filaTempos_.tamanho(); ++i) {
        const MarcaTempoMusica& marca = filaTempos_.em(i);
        if (marca.quadro > audivel)
            break;
        baseQuadro = marca.quadro;
        baseMusica = marca.quadroMusica;
    }
    if (audivel != 0) {
        const qint64 ms = (baseMusica + static_cast<qint64>(audivel - baseQuadro)) * 1000 / taxa;
        if (ms != ultimoTempoMs_) {
            ultimoTempoMs_ = ms;
            tempo(ms);
        }
    }
}
