#pragma once

#include <QAudioFormat>
#include <QAudioBuffer>
#include <QString>

#include <cstdint>
#include <vector>

// Um tempo que começou no último bloco gerado.
struct BatidaBloco
{
    int deslocamento = 0;    // quadro do bloco em que o tempo começa
    int tempo = 0;           // tempo dentro do compasso, a partir de 1
    quint64 compasso = 0;    // contador de compassos depois do início do tempo

    friend bool operator==(const BatidaBloco&, const BatidaBloco&) = default;
};

// Metrônomo interno e relógio de tempos de uma reprodução: conta tempos e
// compassos quadro a quadro e lista, a cada bloco, onde os tempos caem, soando
// ou não o clique. Classe simples, sem thread própria: usada só na thread de
// reprodução pelo bus master que a possui.
class GeradorClique
{
public:
    explicit GeradorClique(const QAudioFormat& formato);

    // O clique soa ou fica mudo; a contagem de tempos não muda.
    void definirAtivo(bool ativo);
    bool ativo() const { return m_ativo; }

    // Metrônomo dobrado: um clique também em cada meio tempo.
    void definirDobrado(bool dobrado);
    bool dobrado() const { return m_dobrado; }

    // Aceita 0 < bpm <= 1000; devolve se bpm era finito (não se foi aceito).
    bool definirAndamento(double bpm);
    double andamento() const { return m_andamento; }

    // "a/b" pela leitura comum de compasso; devolve se foi aceito.
    bool definirCompasso(const QString& texto);
    int temposPorCompasso() const { return m_temposPorCompasso; }
    int unidadeTempo() const { return m_unidadeTempo; }

    // Quadros da posição atual até a fase alvo (parte fracionária) do tempo;
    // alvo 0 dá os quadros até o próximo tempo começar.
    qint64 quadrosAteTempo(double alvo) const;

    // Bloco de `quadros` quadros em `formato` (mudo com o clique desligado);
    // a única alocação é o próprio bloco devolvido.
    QAudioBuffer gerarBloco(int quadros);
    // O mesmo sobre memória do chamador (2 floats por quadro), sem alocar:
    // o caminho de regime do turno de mixagem.
    void gerarBloco(float* destino, int quadros);

    // Os tempos que começaram no último bloco, em ordem de quadro.
    const std::vector<BatidaBloco>& batidas() const { return m_batidas; }

    // Posição inicial (compasso e tempo contados de 0).
    void posicionar(quint64 compasso, double tempo);
    // Posição depois de um salto, chamado exatamente num limite de tempo.
    void saltarPara(quint64 compasso, double tempo);

    // Estado exposto para o bus e para os testes.
    double fase() const { return m_fase; }
    int proximoTempo() const { return m_proximoTempo; }
    quint64 compasso() const { return m_compasso; }
    int quadrosClique() const { return static_cast<int>(m_cliqueNormal.size()); }
    const std::vector<float>& cliqueNormal() const { return m_cliqueNormal; }
    const std::vector<float>& cliqueAcento() const { return m_cliqueAcento; }

    // Nível de saída do clique (-3 dB), aplicado a cada amostra escrita.
    static double nivelClique();

private:
    void garantirCapacidadeBatidas(int quadros);

    QAudioFormat m_formato;
    std::vector<float> m_cliqueNormal;
    std::vector<float> m_cliqueAcento;
    double m_andamento = 120.0;
    double m_fase = 1.0;
    int m_temposPorCompasso = 4;
    int m_unidadeTempo = 4;
    int m_proximoTempo = 0;
    int m_posicaoClique = 0;
    bool m_ativo = false;
    bool m_acento = true;
    bool m_dobrado = false;
    bool m_meioTocado = false;
    quint64 m_compasso = 0;
    std::vector<BatidaBloco> m_batidas;
};
