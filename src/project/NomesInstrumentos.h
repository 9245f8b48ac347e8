#pragma once
// Reconhecimento de instrumentos, BPM e tom nos nomes de tracks e de arquivos de
// stems ("Baixo 120bpm.wav", "GTR 2 (Em).mp3"), para ligar cada arquivo de uma
// pasta à sua coluna. Funções puras, qualquer thread.

#include <QList>
#include <QString>
#include <QStringList>

// Um nome canônico e os sinônimos já normalizados; um sinônimo de várias
// palavras só casa com essa sequência de palavras inteiras.
struct SinonimosInstrumento {
    QString canonico;
    QStringList sinonimos;
};

// As 14 entradas, na ordem em que são consultadas; montada no primeiro uso.
const QList<SinonimosInstrumento>& sinonimosInstrumentos();

// Minúsculas sem acentos, sem BPM ("120bpm") nem tom entre parênteses ou
// colchetes ("(Em)"), letras e números separados, só [a-z0-9] e espaços simples.
QString normalizarNomeTrack(const QString& nome);

struct InstrumentoIdentificado {
    QString instrumento; // canônico; vazio quando nenhum ou mais de um
    int numero = -1;     // -1 sem número

    bool operator==(const InstrumentoIdentificado&) const = default;
};

// O sinônimo mais longo decide; dois instrumentos por sinônimos do mesmo tamanho,
// ou um instrumento com dois números, não reconhecem nada.
InstrumentoIdentificado identificarInstrumento(const QString& nomeNormalizado);

struct TomEBpm {
    QString bpm; // "120", "63.5"; vazio sem BPM
    QString tom; // "Em", "F#", "Sol"; vazio sem tom
};

// Sobre o nome do arquivo já sem a última extensão.
TomEBpm detectarTomEBpm(const QString& nome);
