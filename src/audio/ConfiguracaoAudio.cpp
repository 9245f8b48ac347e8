/*
 * Keeps the audio choices of each driver in the user's settings and holds the ones in use in
 * memory. Construction restores the stored values before any device list exists, so only lower
 * limits and pairing can be checked there. definirDispositivos later brings the list and, when
 * asked to reapply, passes the stored values through carregarParametros, which fits them to the
 * device. salvar updates memory and storage together, and alterada tells listeners to read again.
 */
#include "audio/ConfiguracaoAudio.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <mutex>

namespace {

// Cada acesso abre o seu objeto de configurações e o descarta.
QSettings abrirConfiguracoes()
{
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

// Lê uma lista de inteiros como qualquer execução anterior a deixou: no arquivo INI do
// Linux a lista volta como textos ("0, 3" vira {"0", "3"}; um só elemento vira um
// texto), e uma lista gravada vazia volta como valor inválido. Entradas que não são
// números são ignoradas.
QList<int> lerListaInteiros(const QSettings& configuracoes, const QString& chave)
{
    const QVariant valor = configuracoes.value(chave);
    QList<int> inteiros;
    if (!valor.isValid())
        return inteiros;
    QVariantList itens;
    if (valor.typeId() == QMetaType::QVariantList) {
        itens = valor.toList();
    } else {
        const QStringList textos = valor.toStringList();
        for (const QString& texto : textos)
            itens.append(texto.trimmed());
    }
    for (const QVariant& item : itens) {
        bool ok = false;
        // Without the ok check, unreadable text would convert to 0 and silently select channel 0.
        const int n = item.toInt(&ok);
        if (ok)
            inteiros.append(n);
    }
    return inteiros;
}

QVariantList paraVariantes(const QSet<int>& canais)
{
    QVariantList lista;
    for (int c : canais)
        lista.append(c);
    return lista;
}

} // namespace

QString grupoDriverAsio(const QString& driver)
{
    // QSettings treats slashes in a key as group separators, so the name is hex encoded to stay a
    // single level: "A/B" becomes "412f42".
    return QStringLiteral("ASIO/drivers/") + QString::fromLatin1(driver.toUtf8().toHex()) + QLatin1Char('/');
}

ConfiguracaoAudio* ConfiguracaoAudio::instancia()
{
    static std::once_flag criada;
    static ConfiguracaoAudio* unica = nullptr;
    // The first call must come after the application object exists and from its thread: the
    // instance lives there, and definirDispositivos and salvar assert it.
    std::call_once(criada, [] { unica = new ConfiguracaoAudio(QCoreApplication::instance()); });
    return unica;
}

ConfiguracaoAudio::ConfiguracaoAudio(QObject* pai)
    : QObject(pai)
{
    const QSettings configuracoes = abrirConfiguracoes();
    m_parametros.driver = configuracoes.value(QStringLiteral("ASIO/driver")).toString();
    if (m_parametros.driver.isEmpty())
        return;
    const QString grupo = grupoDriverAsio(m_parametros.driver);
    m_parametros.taxa = configuracoes.value(grupo + QStringLiteral("taxa"), 48000).toInt();
    m_parametros.buffer = configuracoes.value(grupo + QStringLiteral("buffer"), 1024).toInt();
    for (int c : lerListaInteiros(configuracoes, grupo + QStringLiteral("mono")))
        if (c >= 0)
            m_parametros.mono.insert(c);
    for (int c : lerListaInteiros(configuracoes, grupo + QStringLiteral("stereo")))
        if (c >= 0 && c % 2 == 0)
            m_parametros.stereo.insert(c);
}

ParametrosAudio ConfiguracaoAudio::carregarParametros(const DispositivoAsio& dispositivo) const
{
    const QSettings configuracoes = abrirConfiguracoes();
    ParametrosAudio p;
    p.driver = dispositivo.nome;
    const QString grupo = grupoDriverAsio(p.driver);

    p.taxa = configuracoes.value(grupo + QStringLiteral("taxa"), 48000).toInt();
    // An empty rate list keeps the stored rate, whereas an empty buffer list below falls back to
    // the preferred size.
    if (!dispositivo.taxas.isEmpty() && !dispositivo.taxas.contains(p.taxa))
        p.taxa = dispositivo.taxas.first();

    p.buffer = configuracoes.value(grupo + QStringLiteral("buffer"), 1024).toInt();
    if (dispositivo.buffers.isEmpty() || !dispositivo.buffers.contains(p.buffer))
        p.buffer = dispositivo.bufferPreferido;

    const int canais = static_cast<int>(dispositivo.canais.size());
    // Tests for the key, not its content: a driver saved with no outputs keeps none, and only one
    // never saved gets the default. salvar writes both lists together, so checking "mono" is
    // enough.
    if (configuracoes.contains(grupo + QStringLiteral("mono"))) {
        for (int c : lerListaInteiros(configuracoes, grupo + QStringLiteral("mono")))
            if (c >= 0 && c < canais)
                p.mono.insert(c);
        // A stereo entry is the even first channel of a pair, and its partner must exist too: with
        // 3 channels, 0 is kept and 2 is dropped because channel 3 is absent.
        for (int c : lerListaInteiros(configuracoes, grupo + QStringLiteral("stereo")))
            if (c >= 0 && c + 1 < canais && c % 2 == 0)
                p.stereo.insert(c);
    } else if (canais >= 2) {
        p.stereo.insert(0);
    } else if (canais == 1) {
        p.mono.insert(0);
    }
    return p;
}

void ConfiguracaoAudio::definirDispositivos(const QList<DispositivoAsio>& dispositivos, bool reaplicar)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const QList<DispositivoAsio> anteriores = m_dispositivos;
    m_dispositivos = dispositivos;

    const QString& driver = m_parametros.driver;
    auto mesmoNome = [&driver](const DispositivoAsio& d) { return d.nome == driver; };
    // The iterator points into the parameter, not m_dispositivos, so the append below cannot
    // invalidate it.
    const auto presente = std::find_if(dispositivos.cbegin(), dispositivos.cend(), mesmoNome);

    // Um driver que sumiu continua selecionável com o que se sabia dele.
    if (!driver.isEmpty() && presente == dispositivos.cend()) {
        const auto conhecido = std::find_if(anteriores.cbegin(), anteriores.cend(), mesmoNome);
        DispositivoAsio ausente;
        if (conhecido != anteriores.cend())
            ausente = *conhecido;
        ausente.nome = driver;
        // Index -1 marks an entry absent from the list just received; a driver never seen before
        // carries only its name.
        ausente.indice = -1;
        m_dispositivos.append(ausente);
    }

    if (!reaplicar)
        return;
    // A device reporting no channels would filter out every output, so the current parameters stay
    // as they are.
    if (presente != dispositivos.cend() && !presente->canais.isEmpty())
        m_parametros = carregarParametros(*presente);
    emit alterada();
}

void ConfiguracaoAudio::salvar(const ParametrosAudio& parametros)
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_parametros = parametros;
    QSettings configuracoes = abrirConfiguracoes();
    const QString grupo = grupoDriverAsio(parametros.driver);
    configuracoes.setValue(QStringLiteral("ASIO/driver"), parametros.driver);
    configuracoes.setValue(grupo + QStringLiteral("taxa"), parametros.taxa);
    configuracoes.setValue(grupo + QStringLiteral("buffer"), parametros.buffer);
    configuracoes.setValue(grupo + QStringLiteral("mono"), paraVariantes(parametros.mono));
    configuracoes.setValue(grupo + QStringLiteral("stereo"), paraVariantes(parametros.stereo));
    // Emitted last, so slots see the new values both in m_parametros and through their own
    // QSettings objects, which share pending changes within the process.
    emit alterada();
}

QList<SaidaAudioConfigurada> ConfiguracaoAudio::saidasConfiguradas() const
{
    return listarSaidasAudio(m_parametros);
}
