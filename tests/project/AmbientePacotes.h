#pragma once
// Projetos de teste dos pacotes de música: uma janela com o explorer, o painel de
// tracks (com o mixer) e o set list de verdade, as tabelas enchidas como um
// projeto aberto, arquivos de mídia pequenos numa pasta temporária e o retrato do
// que uma importação recusada não pode mudar: as tabelas, o mixer e a listagem das
// pastas.

#include "panels/mixer/AmbienteMixer.h"

#include "panels/explorer/Explorer.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/tracks/PainelTracks.h"
#include "project/EscritaTabela.h"
#include "project/ExportacaoMusica.h"
#include "project/ImportacaoMusica.h"
#include "project/PacoteMusica.h"
#include "project/RestauracaoTabela.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableWidget>

namespace AmbientePacotes {

// Uma coluna do grid como um projeto a grava.
struct Track {
    QString nome;
    QString tipo = QStringLiteral("audio");
    QString id = {};
    QString pai = {};
    QString standby = {};
};

inline QJsonObject tracksJson(const QList<Track>& colunas, const QList<QJsonArray>& linhas)
{
    QJsonArray cabecalhos, tipos, grupos, standby, larguras;
    for (const Track& t : colunas) {
        cabecalhos.append(t.nome);
        tipos.append(t.tipo);
        grupos.append(QJsonObject{{"id", t.id}, {"pai", t.pai}, {"recolhido", false}});
        standby.append(QJsonObject{{"arquivo", t.standby}, {"mute", false}});
        larguras.append(120);
    }
    QJsonArray dados;
    for (const QJsonArray& linha : linhas)
        dados.append(linha);
    return QJsonObject{{"linhas", int(linhas.size())}, {"colunas", int(colunas.size())}, {"cabecalhos", cabecalhos},
                       {"tipos", tipos}, {"grupos", grupos}, {"standbyVideo", standby}, {"larguras", larguras},
                       {"dados", dados}};
}

inline QJsonObject musicasJson(const QStringList& nomes)
{
    QJsonArray dados, cores, bpms;
    for (qsizetype i = 0; i < nomes.size(); ++i) {
        dados.append(QJsonArray{nomes.at(i), "4/4", "120", "Am", false, true, int(i % 3) - 1, 1 + int(i), false});
        cores.append(i % 2 ? "#ff2475d8" : "");
        bpms.append(120.0 + double(i));
    }
    return QJsonObject{{"linhas", int(nomes.size())}, {"colunas", 4}, {"dados", dados}, {"cores", cores},
                       {"bpmsOriginais", bpms}};
}

inline QJsonObject clipeAudio(const QString& caminho, double volumeDb = -3.0, int atrasoMs = 25)
{
    return QJsonObject{{"arquivo", caminho}, {"volumeDb", volumeDb}, {"atrasoMs", atrasoMs}};
}

inline QJsonObject clipeMidi()
{
    return QJsonObject{{"midi", QJsonObject{{"canal", 2}, {"compassos", 4},
                                            {"notas", QJsonArray{QJsonObject{{"inicio", 0}, {"duracao", 480},
                                                                             {"nota", 60}, {"velocidade", 100}}}}}}};
}

// Bytes reconhecíveis: a semente muda todos eles.
inline QByteArray bytesTeste(qint64 tamanho, int semente)
{
    QByteArray bytes(tamanho, Qt::Uninitialized);
    quint32 x = quint32(semente) * 2654435761u + 1;
    for (qint64 i = 0; i < tamanho; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

inline bool escrever(const QString& caminho, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(caminho).absolutePath()))
        return false;
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly) && arquivo.write(bytes) == bytes.size();
}

inline QByteArray ler(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray("<ausente>");
}

// Tudo o que há sob a pasta, ocultos incluídos, com os tamanhos.
inline QStringList listagem(const QString& pasta)
{
    QStringList itens;
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        itens << QDir(pasta).relativeFilePath(it.filePath()) + (info.isDir() ? QStringLiteral("/") : QString())
                     + QLatin1Char(' ') + QString::number(info.isDir() ? 0 : info.size());
    }
    itens.sort();
    return itens;
}

// Um pacote montado à mão: magia, tamanho, descrição e os bytes dados.
inline QByteArray montarPacote(const QByteArray& descricao, const QByteArray& dados = {},
                               const QByteArray& magia = "CVDLM001")
{
    QByteArray bytes;
    QDataStream fluxo(&bytes, QIODevice::WriteOnly);
    fluxo.writeRawData(magia.constData(), int(magia.size()));
    fluxo << quint32(descricao.size());
    fluxo.writeRawData(descricao.constData(), int(descricao.size()));
    fluxo.writeRawData(dados.constData(), int(dados.size()));
    return bytes;
}

inline QByteArray montarPacote(const QJsonObject& descricao, const QByteArray& dados = {})
{
    return montarPacote(QJsonDocument(descricao).toJson(QJsonDocument::Compact), dados);
}

// O pacote de um arquivo: descrição e bytes depois dela; descrição vazia quando o
// cabeçalho não confere.
struct PacoteEmDisco {
    QJsonObject descricao;
    quint32 tamanhoDescricao = 0;
    QByteArray dados;
};

inline PacoteEmDisco lerPacoteEmDisco(const QString& caminho)
{
    PacoteEmDisco pacote;
    const QByteArray bytes = ler(caminho);
    if (!bytes.startsWith("CVDLM001") || bytes.size() < 12)
        return pacote;
    QDataStream fluxo(bytes.mid(8, 4));
    fluxo >> pacote.tamanhoDescricao;
    pacote.descricao = QJsonDocument::fromJson(bytes.mid(12, pacote.tamanhoDescricao)).object();
    pacote.dados = bytes.mid(12 + qsizetype(pacote.tamanhoDescricao));
    return pacote;
}

} // namespace AmbientePacotes

// Janela com os três painéis; as tabelas são achadas pelos nomes de objeto.
class ProjetoTeste {
public:
    ProjetoTeste()
    {
        janela.resize(1200, 700);
        auto* layout = new QHBoxLayout(&janela);
        explorer = new Explorer(&janela);
        tracks = new PainelTracks(&janela);
        musicas = new PainelMusicas(&janela);
        layout->addWidget(explorer);
        layout->addWidget(tracks, 1);
        layout->addWidget(musicas);
    }

    QTableWidget* setList() const { return janela.findChild<QTableWidget*>(QStringLiteral("tabelaMusicas")); }
    QTableWidget* grid() const { return janela.findChild<QTableWidget*>(QStringLiteral("tabelaTracks")); }
    PainelMixers* mixer() const { return tracks->painelMixers(); }

    // Como a abertura de um projeto: as duas tabelas, os grupos arrumados na hora (e
    // não pelo timer do painel, que uma cópia com eventos adiante dispararia no meio
    // de um teste) e o mixer refeito por elas.
    bool carregar(const QJsonObject& musicasJson, const QJsonObject& tracksJson, const QJsonArray& mixerJson = {})
    {
        if (!restaurarTabelas(setList(), musicasJson) || !restaurarTabelas(grid(), tracksJson))
            return false;
        tracks->normalizarGrupos();
        mixer()->sincronizarComTabela(grid());
        if (!mixerJson.isEmpty())
            mixer()->restaurarConfiguracao(mixerJson);
        return true;
    }

    QByteArray retrato() const
    {
        const QJsonArray partes{tabelaParaJson(setList()), tabelaParaJson(grid()), mixer()->gravarConfiguracao(),
                                QJsonArray::fromStringList(explorer->pastasBase())};
        return QJsonDocument(partes).toJson(QJsonDocument::Compact);
    }

    bool exportar(const QString& caminho, int linha, bool completa, QString* erro, bool comMixer = true)
    {
        return exportarPacoteMusica(caminho, linha, completa, setList(), grid(), comMixer ? mixer() : nullptr,
                                    &janela, erro);
    }

    int importar(const QString& caminho, QString* erro, const PerguntasImportacao& perguntas,
                 const QString& pastaProjeto = {})
    {
        return importarPacoteMusica(caminho, setList(), grid(), mixer(), explorer, pastaProjeto, &janela, erro,
                                    perguntas);
    }

    QWidget janela;
    Explorer* explorer = nullptr;
    PainelTracks* tracks = nullptr;
    PainelMusicas* musicas = nullptr;
};

// Respostas prontas: cria as tracks novas, a primeira pasta-base, e anota o aviso de
// pasta existente.
struct RespostasTeste {
    PerguntasImportacao::NovasTracks novas = PerguntasImportacao::NovasTracks::Criar;
    int destino = 0;
    QString pasta;
    QStringList avisos;
    QStringList opcoesVistas;
    QString inicioVisto;
    int perguntasNovas = 0;

    PerguntasImportacao perguntas()
    {
        PerguntasImportacao p;
        p.novasTracks = [this](QWidget*, int quantas) {
            perguntasNovas = quantas;
            return novas;
        };
        p.escolherDestino = [this](QWidget*, const QStringList& opcoes) {
            opcoesVistas = opcoes;
            return destino < 0 ? -1 : std::min(destino, int(opcoes.size()) - 1);
        };
        p.escolherPasta = [this](QWidget*, const QString& inicio) {
            inicioVisto = inicio;
            return pasta;
        };
        p.avisarPastaExistente = [this](QWidget*, const QString& pastaMusica) { avisos << pastaMusica; };
        return p;
    }
};
