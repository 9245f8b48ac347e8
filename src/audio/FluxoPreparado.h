#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QObject;
struct ArquivoAudioCache;

// O que o leitor de uma track segura da sua leitura antecipada: a fila, que
// divide com o produtor, e o produtor, que cria e apaga na thread dos produtores
// do cache por chamadas bloqueantes. Depois de `reposicionar` a fila só tem
// blocos da posição nova: cada reposicionamento troca a geração da fila e o que
// o produtor ainda fizer para a antiga é descartado.
//
// Thread: a de reprodução (a do leitor); nunca espera pelo trabalho do produtor,
// só pela criação e pela remoção dele.
class FluxoPreparado
{
public:
    // quadroInicial em quadros de saída (linha do tempo no andamento tocado);
    // semitons -6..6; razaoTempo 0,25..4 (quadros da fonte por quadro de saída).
    FluxoPreparado(QObject* contextoProdutor, std::shared_ptr<ArquivoAudioCache> entrada, qint64 quadroInicial,
                   int semitons, bool preservarFormantes, double razaoTempo);
    // Na volta, nenhum código do produtor roda mais para esta track.
    ~FluxoPreparado();
    FluxoPreparado(const FluxoPreparado&) = delete;
    FluxoPreparado& operator=(const FluxoPreparado&) = delete;

    // Esvazia a fila numa geração nova e reconfigura o produtor (enfileirado).
    void reposicionar(int semitons, qint64 quadro, bool preservarFormantes);
    // Não esvazia a fila: o processador faz a transição dentro do fluxo.
    void definirPreservarFormantes(bool preservar);
    QString textoErro() const;
    // Bytes prontos na fila agora (tirados de uma vez, sob a trava da fila).
    qint64 bytesNaFila() const;
    // O bloco mais antigo, ou vazio quando nada está pronto.
    QByteArray retirarBloco();
    // A leitura da geração atual terminou e a fila está vazia.
    bool terminouLeitura() const;

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};
