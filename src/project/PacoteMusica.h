#pragma once
// Pacote de música (".cvdlm"): uma música do set list com a sua linha de clipes,
// o mixer das colunas e, no pacote completo, os bytes das mídias. Em disco: os
// 8 bytes "CVDLM001", o tamanho L da descrição (32 bits big-endian, até 16 MiB),
// a descrição JSON compacta em UTF-8 e os arquivos da lista um atrás do outro,
// nada depois. Aqui ficam as chaves, os limites e a leitura com todas as
// verificações que não dependem do projeto aberto; a exportação passa a sua
// própria descrição por elas antes de gravar. Thread da interface (as tabelas
// temporárias são widgets).

#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QSet>
#include <QString>
#include <QTableWidget>

#include <memory>

class QIODevice;

namespace PacoteMusica {

inline constexpr QLatin1StringView magia{"CVDLM001"};
inline constexpr quint32 descricaoMaxima = 16777216;
inline constexpr QLatin1StringView formato{"CorvandaleMusica"};
inline constexpr int versao = 1;
inline constexpr QLatin1StringView sufixo{"cvdlm"};

namespace Chave {
inline constexpr QLatin1StringView formato{"formato"};
inline constexpr QLatin1StringView versao{"versao"};
inline constexpr QLatin1StringView completa{"completa"};
inline constexpr QLatin1StringView musicas{"musicas"};
inline constexpr QLatin1StringView tracks{"tracks"};
inline constexpr QLatin1StringView mixer{"mixer"};
inline constexpr QLatin1StringView arquivos{"arquivos"};
inline constexpr QLatin1StringView origem{"origem"};
inline constexpr QLatin1StringView nome{"nome"};
inline constexpr QLatin1StringView tamanho{"tamanho"};
} // namespace Chave

} // namespace PacoteMusica

// Uma entrada de "arquivos".
struct ArquivoPacote {
    QString origem;
    QString nome;
    qint64 tamanho = 0;
};

// O pacote lido e conferido: a descrição, as duas tabelas temporárias de uma linha
// ("tabelaMusicas" e "tabelaTracks", sem pai, toda célula com item) e a lista de
// arquivos aceita.
struct PacoteMusicaLido {
    QJsonObject descricao;
    bool completa = false;
    // Bytes do arquivo depois da descrição: o que os arquivos da lista ocupam.
    qint64 restante = 0;
    QList<ArquivoPacote> arquivos;
    // "origem" aceitas, texto exato.
    QSet<QString> origens;
    std::unique_ptr<QTableWidget> musicas;
    std::unique_ptr<QTableWidget> tracks;
};

// Magia, tamanho e JSON da descrição, deixando `pacote` logo depois dela. Só
// QtCore: serve à leitura de qualquer dispositivo com tamanho conhecido.
bool lerDescricaoPacote(QIODevice& pacote, QJsonObject& descricao, QString* erro);

// A descrição com as chaves de tipos certos, "formato" e "versao" exatos e as duas
// tabelas de uma linha aceitas pela verificação das tabelas.
bool descricaoPacoteValida(const QJsonObject& descricao);

// Cada entrada de "arquivos" aceita na ordem, tirando o seu tamanho de
// `restante`, que no fim precisa dar exatamente zero.
bool lerListaArquivosPacote(const QJsonObject& descricao, qint64 restante, QList<ArquivoPacote>& lista,
                            QSet<QString>& origens, QString* erro);

// Lê o pacote: descrição válida e tabelas restauradas; `restante` do arquivo.
bool lerPacoteMusica(QIODevice& arquivo, PacoteMusicaLido& pacote, QString* erro);

// A mesma verificação e restauração para uma descrição já em memória.
bool restaurarDescricaoPacote(const QJsonObject& descricao, PacoteMusicaLido& pacote, QString* erro);

// Depois de lido: clipes só com texto viram caminhos na pasta do pacote; a lista de
// arquivos; no máximo uma coluna de partitura e uma de vídeo; num pacote completo,
// todo caminho de clipe e de standby entre as "origem" da lista.
bool conferirPacoteMusica(PacoteMusicaLido& pacote, const QString& pastaPacote, QString* erro);
