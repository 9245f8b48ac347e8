#include "audio/LinhaDoTempoAudivel.h"

#include "audio/GeradorClique.h"
#include "audio/TemposMotor.h"

namespace {

// Capacidades das filas de registros. Entre o bloco escrito e o ouvido cabem no
// máximo o alvo de enchimento e a latência do driver: com blocos de 20 ms isso dá
// algumas dezenas de registros; as folgas cobrem blocos curtos (saltos, leitores lentos).
constexpr std::size_t capacidadeRegistros = 4096;
constexpr std::size_t capacidadeTempos = 256;

} // namespace

LinhaDoTempoAudivel::LinhaDoTempoAudivel()
    : filaPulsos_(capacidadeRegistros)
    , filaBatidas_(capacidadeRegistros)
    , filaTempos_(capacidadeTempos)
{
    // Sem posição inicial definida, a música começa do quadro 0.
    filaTempos_.inserir(MarcaTempoMusica{});
}

void LinhaDoTempoAudivel::definirCompasso(int temposPorCompasso, int unidadeTempo)
{
    temposPorCompasso_ = temposPorCompasso;
    unidadeTempo_ = unidadeTempo;
}

double LinhaDoTempoAudivel::pulsosDe(quint64 compasso, double tempo) const
{
    return TemposMotor::pulsosDe(temposPorCompasso_, unidadeTempo_, compasso, tempo);
}

void LinhaDoTempoAudivel::definirPosicaoInicial(qint64 quadroMusica, quint64 compasso, double tempo)
{
    filaTempos_.limpar();
    filaTempos_.inserir(MarcaTempoMusica{0, quadroMusica, 0, 0.0, false});
    pulsoAtual_ = pulsosDe(compasso, tempo);
    filaPulsos_.limpar();
    temMarca_ = false;
    saltoNaProximaMarca_ = true;
}

void LinhaDoTempoAudivel::registrarBatidas(quint64 inicio, const std::vector<BatidaBloco>& batidas)
{
    for (const BatidaBloco& batida : batidas) {
        if (!filaBatidas_.inserir(BatidaAgendada{inicio + static_cast<quint64>(batida.deslocamento), batida.tempo,
                                                 batida.compasso}))
            ++registrosDescartados_;
    }
}

void LinhaDoTempoAudivel::registrarBloco(quint64 inicio, int quadros, int taxa)
{
    const double porQuadro = TemposMotor::pulsosPorQuadro(taxa, andamento_);
    if (filaPulsos_.inserir(MarcaPulso{inicio, pulsoAtual_, porQuadro, saltoNaProximaMarca_}))
        saltoNaProximaMarca_ = false;
    else
        ++registrosDescartados_; // a marca se perde, mas o aviso de salto passa para a próxima
    pulsoAtual_ += quadros * porQuadro;
}

void LinhaDoTempoAudivel::agendarSalto(quint64 quadro, qint64 quadroMusica, quint64 compasso, double tempo,
                                       std::function<void()> aoSaltar)
{
    salto_.quadro = quadro;
    salto_.quadroMusica = quadroMusica;
    salto_.compasso = compasso;
    salto_.tempo = tempo;
    salto_.aoSaltar = std::move(aoSaltar);
    saltoPendente_ = true;
}

void LinhaDoTempoAudivel::descartarSalto()
{
    salto_ = SaltoAgendado{};
    saltoPendente_ = false;
}

void LinhaDoTempoAudivel::marcarSalto(quint64 inicio, const SaltoAgendado& alvo)
{
    if (!filaTempos_.vazia() && filaTempos_.ultimo().quadro == inicio)
        filaTempos_.removerUltimo();
    if (filaTempos_.cheia())
        filaTempos_.removerPrimeiro();
    filaTempos_.inserir(MarcaTempoMusica{inicio, alvo.quadroMusica, alvo.compasso, alvo.tempo, true});
    pulsoAtual_ = pulsosDe(alvo.compasso, alvo.tempo);
    saltoNaProximaMarca_ = true;
}
