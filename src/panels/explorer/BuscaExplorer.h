#pragma once
// Corpo da thread de uma busca do explorer: percorre as pastas atrás de pastas e
// mídias cujo nome (ou o da pasta que as guarda) contém o termo e entrega os
// acertos em lotes, um de cada vez, por chamadas postadas no contexto do destino.
// Roda numa QThread própria; para no próximo ponto de checagem quando se pede a
// interrupção dela.

#include "panels/explorer/ResultadoBusca.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// Quem recebe a busca. As duas funções rodam na thread de `contexto`, por postagem;
// a permissão de um lote volta sozinha quando a chamada termina (ou quando a
// postagem é descartada), de modo que o receptor só olha a geração e os acertos.
struct DestinoBusca {
    QObject* contexto = nullptr;
    std::function<void(qint64 geracao, const QList<ResultadoBusca>& lote)> receberLote;
    std::function<void(qint64 geracao, int contadorResultados, int pastasPesquisadas)> atualizarStatus;
};

inline constexpr int limiteResultadosBusca = 2000;
inline constexpr int acertosPorLote = 24;
inline constexpr int intervaloLoteMs = 100;
inline constexpr int fatiaEsperaPermissaoMs = 20;

// Percorre `pastas` na ordem dada. Sem status final quando é interrompida à espera
// da permissão de um lote ou quando o destino recusa uma postagem.
void executarBusca(const DestinoBusca& destino, const QString& termo, const QStringList& pastas, qint64 geracao);
