#pragma once
// Ambiente dos testes do mixer: configurações numa pasta temporária, saídas MIDI
// de um back end em memória e saídas de áudio configuradas pelo próprio teste,
// através das instâncias do processo que os canais usam.

#include "audio/ConfiguracaoAudio.h"
#include "midi/BackendMidiFalso.h"
#include "midi/SaidasMidi.h"

#include <QTemporaryDir>

#include <memory>

class AmbienteMixer {
public:
    // Antes de qualquer QSettings e de qualquer canal: o caminho das
    // configurações é lido uma vez por processo, e a lista MIDI varre o back end
    // ao nascer.
    bool preparar()
    {
        if (!m_pasta.isValid())
            return false;
        qputenv("XDG_CONFIG_HOME", m_pasta.path().toLocal8Bit());
        PlataformaMidi::definirBackend(m_midi);
        return ConfiguracaoAudio::instancia() && SaidasMidi::instancia();
    }

    void encerrar() { PlataformaMidi::definirBackend(nullptr); }

    // Saídas de áudio configuradas; os canais se refazem pelo sinal alterada.
    static void configurarSaidas(const QList<int>& mono, const QList<int>& stereo)
    {
        ParametrosAudio parametros;
        parametros.driver = QStringLiteral("Interface de teste");
        parametros.taxa = 48000;
        parametros.buffer = 256;
        parametros.mono = QSet<int>(mono.cbegin(), mono.cend());
        parametros.stereo = QSet<int>(stereo.cbegin(), stereo.cend());
        ConfiguracaoAudio::instancia()->salvar(parametros);
    }

    // Dispositivo MIDI ligado agora, já na lista do processo.
    std::shared_ptr<DispositivoFalso> ligarMidi(const QString& nome)
    {
        auto dispositivo = m_midi->adicionar(nome);
        SaidasMidi::instancia()->atualizarDispositivos();
        return dispositivo;
    }

    void desligarMidi(const std::shared_ptr<DispositivoFalso>& dispositivo)
    {
        m_midi->remover(dispositivo);
        SaidasMidi::instancia()->atualizarDispositivos();
    }

    // Tira todos os dispositivos e habilitações deixados por um caso anterior.
    void limparMidi()
    {
        m_midi = std::make_shared<BackendMidiFalso>();
        PlataformaMidi::definirBackend(m_midi);
        SaidasMidi* saidas = SaidasMidi::instancia();
        const QSet<QString> habilitadas = saidas->saidasHabilitadas();
        for (const QString& id : habilitadas)
            saidas->definirSaidaHabilitada(id, false);
        saidas->atualizarDispositivos();
    }

    static QString idMidi(const QString& nome, int ocorrencia = 1) { return SaidasMidi::idSaida(nome, ocorrencia); }

private:
    QTemporaryDir m_pasta;
    std::shared_ptr<BackendMidiFalso> m_midi = std::make_shared<BackendMidiFalso>();
};
