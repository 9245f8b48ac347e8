/*
 * Turns a guide name into shared stereo float samples at the output rate. carregarGuiaCue folds
 * the name and tries the weak cache; on a miss it finds the file, has lerWavGuiaCue split the
 * chunks, checks format and length, then resamples and caches the result. The cache has no lock,
 * so it relies on every access staying on the application's main thread. Failures return null with
 * a reason in erro and are never cached.
 */
#include "audio/GuiasCue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cmath>

namespace {

quint16 lerU16(const char* p)
{
    return quint16(quint8(p[0]) | (quint16(quint8(p[1])) << 8));
}

quint32 lerU32(const char* p)
{
    // Each byte passes through quint8 first, since a signed char of 0x80 or more would sign-extend
    // and corrupt the higher bytes.
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16)
         | (quint32(quint8(p[3])) << 24);
}

qint16 amostra16(const char* p)
{
    return qint16(lerU16(p));
}

void conferirThread()
{
    Q_ASSERT(!QCoreApplication::instance()
             || QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

QString pastaGuiasCue()
{
    return QStringLiteral(":/cue/guias/Portugues");
}

QString dobrarNomeGuiaCue(const QString& nome)
{
    const QString decomposto = nome.normalized(QString::NormalizationForm_D);
    QString dobrado;
    dobrado.reserve(decomposto.size());
    for (QChar c : decomposto) {
        // Decomposition splits "ã" into "a" plus a combining tilde; dropping the tilde leaves "a".
        if (c.category() != QChar::Mark_NonSpacing)
            dobrado.append(c);
    }
    return dobrado;
}

bool lerWavGuiaCue(const QByteArray& dados, WavGuiaCue& wav)
{
    wav = WavGuiaCue();
    const qint64 tamanho = dados.size();
    if (tamanho < 12 || !dados.startsWith("RIFF") || dados.mid(8, 4) != "WAVE")
        return false;
    // No room for a chunk header: the empty fields make the caller reject it by format.
    if (tamanho < 20)
        return true;
    const char* base = dados.constData();
    qint64 pos = 12;
    while (pos + 8 <= tamanho) {
        const char* cabecalho = base + pos;
        const quint32 s = lerU32(cabecalho + 4);
        const qint64 corpo = pos + 8;
        // A chunk that claims more bytes than remain ends the walk, keeping the fields already
        // read.
        if (tamanho - corpo < qint64(s))
            break;
        const QByteArray id(cabecalho, 4);
        if (id == "fmt " && s >= 16) {
            const char* f = base + corpo;
            wav.formato = lerU16(f);
            wav.canais = lerU16(f + 2);
            wav.taxa = lerU32(f + 4);
            wav.bits = lerU16(f + 14);
        } else if (id == "data") {
            wav.amostras = dados.mid(corpo, s);
        }
        // Chunks are padded to even length: a 5-byte body at 20 puts the next header at 26.
        pos = corpo + qint64(s) + (s & 1u);
    }
    return true;
}

QHash<QString, std::weak_ptr<const QList<float>>>& cacheGuiasCue()
{
    conferirThread();
    static QHash<QString, std::weak_ptr<const QList<float>>> cache;
    return cache;
}

AmostrasGuiaCue carregarGuiaCue(const QString& nome, int taxaSaida, QString& erro, const QString& pasta)
{
    conferirThread();
    erro.clear();
    if (taxaSaida <= 0) {
        erro = QStringLiteral("Formato ou BPM invalido para CUE.");
        return nullptr;
    }
    const QString dobrado = dobrarNomeGuiaCue(nome);
    // "Refrão" at 48000 gives "48000:refrao", so accent and case variants share one entry.
    QString chave = QString::number(taxaSaida) + u':' + dobrado.toCaseFolded();
    // A pasta de produção usa a chave curta; outra pasta (testes) não a divide.
    if (pasta != pastaGuiasCue())
        chave.prepend(pasta + u'|');
    auto& cache = cacheGuiasCue();
    if (const auto it = cache.constFind(chave); it != cache.constEnd()) {
        // An expired entry locks to null and falls through to a reload, which overwrites it.
        if (AmostrasGuiaCue vivas = it->lock())
            return vivas;
    }

    const QDir dir(pasta);
    const QString procurado = dobrado + QStringLiteral(".wav");
    QString arquivo;
    const QStringList entradas = dir.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Unsorted);
    for (const QString& entrada : entradas) {
        // Only the requested name was folded, so an accented file name never matches.
        if (entrada.compare(procurado, Qt::CaseInsensitive) == 0) {
            arquivo = dir.filePath(entrada);
            break;
        }
    }
    if (arquivo.isEmpty()) {
        erro = QStringLiteral("Guia CUE nao encontrada: ") + nome + QStringLiteral(".wav");
        return nullptr;
    }

    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = f.errorString();
        return nullptr;
    }
    const QByteArray dados = f.readAll();

    WavGuiaCue wav;
    if (!lerWavGuiaCue(dados, wav)) {
        erro = QStringLiteral("WAV invalido: ") + nome;
        return nullptr;
    }
    if (wav.formato != 1 || wav.bits != 16 || (wav.canais != 1 && wav.canais != 2) || wav.taxa == 0
        || wav.amostras.isEmpty()) {
        erro = QStringLiteral("Guia CUE deve ser WAV PCM de 16 bits: ") + nome;
        return nullptr;
    }
    const int canais = wav.canais;
    const qint64 taxa = wav.taxa;
    // Whole source frames; the integer division drops a partial last one.
    const qint64 h = wav.amostras.size() / (canais * 2);
    if (h < 1 || h > 30 * taxa) {
        erro = QStringLiteral("Duracao invalida da guia CUE: ") + nome;
        return nullptr;
    }

    // Interpolação linear entre os dois quadros vizinhos da origem.
    const qint64 n = qMax<qint64>(1, std::llround(double(h) * taxaSaida / double(taxa)));
    auto convertidas = std::make_shared<QList<float>>();
    convertidas->resize(n * 2);
    float* destino = convertidas->data();
    const char* origem = wav.amostras.constData();
    // From 24000 to 48000, k = 3 gives x = 1.5: halfway between source frames 1 and 2.
    for (qint64 k = 0; k < n; ++k) {
        const double x = double(k) * double(taxa) / double(taxaSaida);
        const double piso = std::floor(x);
        const qint64 i0 = qMin<qint64>(qint64(piso), h - 1);
        // Past the end both neighbours clamp to the last frame, which is held instead of reading
        // beyond the data.
        const qint64 i1 = qMin<qint64>(qint64(piso) + 1, h - 1);
        const float t = float(x - piso);
        for (int c = 0; c < 2; ++c) {
            // Mono input feeds channel 0 to both outputs.
            const int canal = qMin(c, canais - 1);
            const float s0 = float(amostra16(origem + (i0 * canais + canal) * 2)) / 32768.0f;
            const float s1 = float(amostra16(origem + (i1 * canais + canal) * 2)) / 32768.0f;
            destino[k * 2 + c] = s1 * t + (1.0f - t) * s0;
        }
    }
    AmostrasGuiaCue prontas = std::move(convertidas);
    // Stored weakly: the returned pointer keeps the samples alive.
    cache.insert(chave, prontas);
    return prontas;
}
