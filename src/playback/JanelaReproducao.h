#pragma once
// A janela principal como uma execução a vê: o bus atual, o estado tocando e o que os
// relatos do motor mudam nela. As montagens da execução ligam os sinais do bus e do
// sequenciador a estas chamadas, que chegam enfileiradas na thread da interface e só
// para o bus atual (as de nível não passam por aqui).

#include <QString>
#include <QtGlobal>

class BusMasterAudio;
class QObject;

class JanelaReproducao
{
public:
    // Contexto, na thread da interface, das ligações que terminam na janela.
    virtual QObject* objetoJanela() = 0;
    // O bus da execução atual, ou nulo; lido só na thread da interface.
    virtual BusMasterAudio* busAtual() const = 0;
    virtual bool emReproducao() const = 0;

    virtual void compassoReproduzido(qulonglong compasso) = 0;
    virtual void duracaoReproduzida(qint64 milissegundos) = 0;
    virtual void saltoReproduzido(qint64 milissegundos, qulonglong compasso, int tempo) = 0;
    virtual void tempoReproduzido(qint64 milissegundos) = 0;
    // O bus falhou: a execução cai e o motivo aparece.
    virtual void falhaReproducao(const QString& mensagem) = 0;
    // Aviso do bus ou do sequenciador, pelo tempo dado na barra de status.
    virtual void avisoReproducao(const QString& mensagem, int milissegundos) = 0;

protected:
    ~JanelaReproducao() = default;
};
