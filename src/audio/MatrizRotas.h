#pragma once

#include "audio/SaidaAudioConfigurada.h"

#include <QHash>
#include <QString>

#include <vector>

class SaidaBus;
struct ParametrosAudio;

// As rotas de uma execução e as somas por onde o áudio passa a cada bloco: o master,
// os barramentos de grupo, a soma de cada saída configurada e o bloco de saída
// intercalado (um float por canal aberto), limitado a [-1, 1] antes de ir ao anel.
// Uma rota é resolvida num Destino quando é definida; o turno de mixagem só segue
// índices, sem procurar textos. Sem sinais. Thread de reprodução, dono o bus.
class MatrizRotas
{
public:
    enum class Tipo { Nenhum, Master, Grupo, Saida };
    struct Destino
    {
        Tipo tipo = Tipo::Nenhum;
        int indice = -1; // grupo ou saída
    };

    // maximoQuadros: o maior bloco da mixagem; as somas têm esse tamanho desde já.
    explicit MatrizRotas(int maximoQuadros);

    // Refaz as saídas configuradas: destinos de saída resolvidos antes perdem a validade.
    void definirSaidas(const ParametrosAudio& parametros);
    // O índice do grupo da rota "grupo:" + id, criado se preciso.
    int registrarGrupo(const QString& rota);

    // Uma track vai a um grupo, ao master ou a uma saída; um grupo, ao master ou a uma
    // saída (grupo dentro de grupo não soa); o master e o metrônomo, só a uma saída.
    // Qualquer outra rota, "none" inclusive, não vai a lugar nenhum.
    Destino destinoTrack(const QString& rota) const;
    Destino destinoGrupo(const QString& rota) const;
    Destino destinoSaida(const QString& rota) const;

    // Fora do caminho de mixagem: o bloco de saída com o tamanho máximo de uma vez.
    void reservarBloco(int canais);
    // Zera master, grupos e somas usadas, e o bloco de saída de `quadros` quadros.
    void comecarBloco(int quadros, int canais);
    // Soma quadros estéreo no destino.
    void enviar(const Destino& destino, const float* amostras, qsizetype quadros);
    float* master() { return master_.data(); }
    float* grupo(int indice) { return grupos_[static_cast<std::size_t>(indice)].data(); }
    // Leva a soma de cada saída usada aos canais dela no bloco de saída.
    void descarregar(const SaidaBus& saida, int quadros);
    // Limita o bloco de saída a [-1, 1]; devolve se algo passou disso.
    bool limitar();
    const float* bloco() const { return blocoSaida_.data(); }

private:
    // Uma saída configurada e a soma estéreo do que foi mandado a ela no bloco corrente;
    // a soma vai aos canais do bloco de saída uma vez por bloco.
    struct RotaSaida
    {
        SaidaAudioConfigurada saida;
        std::vector<float> soma;
        bool usada = false;
    };

    void somarNosCanais(const SaidaAudioConfigurada& destino, const SaidaBus& saida, const float* amostras,
                        qsizetype quadros);

    std::size_t maximoAmostras_;
    std::vector<RotaSaida> saidas_;
    QHash<QString, int> indiceSaida_;
    QHash<QString, int> indiceGrupo_;
    std::vector<std::vector<float>> grupos_;
    std::vector<float> master_;
    std::vector<float> blocoSaida_;
    std::size_t amostrasBloco_ = 0; // do bloco corrente, 2 por quadro
};
