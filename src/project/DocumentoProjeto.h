#pragma once
// O documento de um projeto (a raiz do JSON de um arquivo .cvdl): "formato",
// "versao", as duas tabelas, os mapeamentos MIDI, o mixer, os canais master e
// metrônomo e as pastas-base. Aqui a parte pura da leitura: do texto JSON ao
// objeto conferido, antes que qualquer tabela seja tocada.
// Thread: qualquer uma (só JSON).
#include <QByteArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

namespace DocumentoProjeto {

namespace Chave {
inline constexpr QLatin1StringView formato{"formato"};
inline constexpr QLatin1StringView versao{"versao"};
inline constexpr QLatin1StringView musicas{"musicas"};
inline constexpr QLatin1StringView tracks{"tracks"};
inline constexpr QLatin1StringView midi{"midi"};
inline constexpr QLatin1StringView mixer{"mixer"};
inline constexpr QLatin1StringView saidas{"saidas"};
inline constexpr QLatin1StringView explorer{"explorer"};
} // namespace Chave

inline constexpr QLatin1StringView formato{"Corvandale"};
inline constexpr int versao = 1;
// Maior arquivo de projeto que se abre; conferido antes da leitura.
inline constexpr qint64 tamanhoMaximoArquivo = qint64(1) << 30;

} // namespace DocumentoProjeto

// Interpreta o JSON e confere formato, versão e a estrutura das duas tabelas (o
// set list antes do grid). Em falha, erro traz o motivo que o usuário vê.
bool interpretarDocumentoProjeto(const QByteArray& json, QJsonObject& documento, QString& erro);
