#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

#include "audio/ArquivoAudioCache.h"
#include "audio/ReservaLeitor.h"

// Cache de áudio decodificado: decodifica cada arquivo (WAV ou MP3) uma única vez
// por formato e versão, em segundo plano, num arquivo PCM temporário que os
// leitores acompanham enquanto cresce. Dono das duas threads do lado de disco do
// motor: a de decodificação (prioridade baixa) e a dos produtores de leitura
// antecipada (prioridade normal).
//
// Thread: interface do usuário (todas as operações). As decodificações vivem em
// `threadDecodificacao`; os produtores, em `threadProdutores`. Nenhum código dessas
// duas threads espera pela thread da interface, o que mantém as chamadas
// bloqueantes daqui livres de deadlock.
//
// Vida: o cache vive mais que todo LeitorAudioCache (e o FluxoPreparado dele), que
// posta ao contexto dos produtores e, ao ser destruído, espera a thread deles; a
// janela principal desmonta a execução antes de apagar o cache. Uma entrada entregue
// à montagem de uma execução é reservada ali mesmo, na thread da interface
// (ReservaLeitor), e a reserva passa ao leitor: um manterSomente entre obterArquivo e
// a construção do leitor não cancela nem apaga o que está para ser lido.
class CacheAudio : public QObject
{
public:
    explicit CacheAudio(QObject* parent = nullptr);
    ~CacheAudio() override;

    // Nunca nulo: entrada decodificando, decodificada ou terminada com erro. Uma
    // entrada nova começa a decodificar já, mesmo que o chamador a solte em seguida.
    std::shared_ptr<ArquivoAudioCache> obterArquivo(const QString& caminho, const QAudioFormat& formato);

    // Mantém as entradas das fontes dadas e as reservadas por algum leitor; cancela
    // as outras decodificações e apaga os demais arquivos do cache. Bloqueia até a
    // thread de decodificação cancelar.
    void manterSomente(const QStringList& fontes);

    // Cancela produtores e decodificações, solta todas as entradas e apaga os
    // arquivos do cache da pasta (inclusive os de execuções anteriores). Bloqueia
    // até as duas threads cancelarem. Só sem sessão de reprodução.
    void limpar();

    // Pai de todo `ProdutorPreparado`; vive em `threadProdutores`. O produtor é
    // criado por chamada bloqueante a este objeto.
    QObject* contextoProdutor() const { return contextoProdutores; }

private:
    // Apaga os arquivos "Corvandale-audio-*.pcm" (só regulares, nunca links) da
    // pasta do cache cujo caminho absoluto não está em `manter`.
    static void varrerPasta(const QSet<QString>& manter);

    QThread threadDecodificacao;
    QThread threadProdutores;
    QObject* contextoProdutores = nullptr;
    QObject* contextoDecodificacao = nullptr;
    QHash<QString, std::shared_ptr<ArquivoAudioCache>> entradas;
};

// Pasta do cache ("Corvandale" dentro de LOCALAPPDATA ou, sem ela, da pasta de
// dados genérica da plataforma); vazia quando nenhuma existe.
QString pastaCache();

// Apaga na hora (não deleteLater: quem chama espera) os filhos de `contexto` cuja
// propriedade "origemCache" não está em `manter`, ou todos quando `manter` é nulo.
// Roda na thread de `contexto`.
void cancelarPorOrigem(QObject* contexto, const QSet<QString>* manter);
