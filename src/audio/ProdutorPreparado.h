#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class ProcessadorTempoPitch;
class QFile;
class QTimer;
struct ArquivoAudioCache;
struct FilaPreparada;

// Produtor da leitura antecipada de uma track: a cada 2 ms lê o PCM decodificado
// do arquivo do cache (que pode ainda estar crescendo), passa pelo processador de
// tempo e pitch quando a track toca em outro andamento ou transposta, e põe blocos
// de no máximo 2048 quadros na `FilaPreparada` até ter cerca de meio segundo.
//
// Thread: a dos produtores do cache (filho do contexto dos produtores); criado e
// apagado ali por chamadas bloqueantes de `FluxoPreparado`. Só toca a fila sob o
// mutex dela, e só escreve nela quando a geração da fila é a sua.
class ProdutorPreparado : public QObject
{
public:
    // Quadro em quadros de saída (linha do tempo no andamento tocado).
    ProdutorPreparado(std::shared_ptr<ArquivoAudioCache> entrada, std::shared_ptr<FilaPreparada> fila, qint64 quadro,
                      int semitons, bool preservarFormantes, double razaoTempo, QObject* parent);
    ~ProdutorPreparado() override;

    // Recomeça no quadro de saída dado, para a geração dada; reinicia o timer.
    void configurarLeitura(int semitons, qint64 quadro, quint64 geracao, bool preservarFormantes);
    // Só tem efeito com processador; sem ele o leitor repassa o valor no próximo
    // reposicionamento.
    void definirPreservarFormantes(bool preservar);
    // Um turno do timer: no máximo 2 blocos.
    void produzirBlocos();
    // Guarda o erro na fila (se a geração ainda é a atual) e para o timer.
    void falhar(const QString& erro);

    bool temProcessador() const { return processador != nullptr; }

    // Quadros de saída de uma fonte de `quadrosFonte` quadros: R(quadrosFonte / razão).
    static qint64 quadrosSaida(qint64 quadrosFonte, double razaoTempo);

    // Onde ler e quanto jogar fora para que o primeiro quadro enfileirado seja o
    // quadro alvo: a leitura começa até duas latências antes do alvo.
    struct InicioLeitura
    {
        qint64 quadroFonte = 0;      // primeiro quadro da fonte a ler
        qint64 quadrosDescartar = 0; // quadros de saída do processador a jogar fora
    };
    static InicioLeitura inicioComProcessador(qint64 quadro, double razaoTempo, int latencia);

private:
    void encerrar();
    bool geracaoAtual();
    // Entra ou sai da contagem dos que preparam uma posição nova nesta thread.
    void definirPreparando(bool sim);

    std::shared_ptr<ArquivoAudioCache> entrada;
    std::shared_ptr<FilaPreparada> fila;
    QFile* arquivo = nullptr;
    QTimer* timer = nullptr;
    std::unique_ptr<ProcessadorTempoPitch> processador;
    qint64 posicaoLeitura = 0;     // bytes: próxima leitura do arquivo com processador
    qint64 posicaoSaida = 0;       // bytes: saída do próximo bloco (e leitura sem processador)
    qint64 quadrosDescartar = 0;   // saída do processador ainda a jogar fora
    qint64 quadrosProcessados = 0; // saída tirada do processador desde a última configuração
    double razaoTempo = 1.0;       // quadros da fonte por quadro de saída; fixa
    quint64 geracao = 0;
    bool preparando = false; // descarta a latência, sem bloco da posição ainda
    // Entrada do processador, reaproveitada entre turnos (só cresce).
    std::vector<float> entradaProcessador;
    // Saída jogada fora do início de cada posição, idem.
    std::vector<float> saidaDescartada;
};
