#pragma once
// Back end MIDI sobre o RtMidi: sequenciador ALSA ou JACK MIDI. Nenhuma exceção
// do RtMidi sai daqui; as falhas viram false/nulo com texto em português.
// Thread-safe: listagens e aberturas são serializadas por uma trava interna.
#include "platform/BackendMidi.h"

#include <memory>
#include <mutex>
#include <vector>

class RtMidiIn;
class RtMidiOut;

class BackendMidiRtMidi : public BackendMidi
{
public:
    // sistema: "alsa" ou "jack".
    explicit BackendMidiRtMidi(const QString& sistema);
    ~BackendMidiRtMidi() override;

    QStringList saidas() override;
    QStringList entradas() override;
    std::unique_ptr<ConexaoSaidaMidi> abrirSaida(unsigned numero, const QString& nome, int ocorrencia,
                                                 QString* erro) override;
    std::unique_ptr<ConexaoEntradaMidi> abrirEntrada(unsigned numero, const QString& nome, int ocorrencia,
                                                     QString* erro) override;

    // Texto em português para um RtMidiError::Type.
    static QString textoErro(int tipo);

    // Estado de falha de uma conexão aberta (definido no .cpp).
    struct Registro;

private:
    bool jack_;
    std::mutex trava_;
    // Clientes fixos só para listar: evita criar um cliente do sistema a cada varredura.
    std::unique_ptr<RtMidiOut> listaSaidas_;
    std::unique_ptr<RtMidiIn> listaEntradas_;
    // Conexões abertas: nem o ALSA nem o JACK acusam o envio a uma porta que
    // sumiu, então a listagem marca a conexão cujo destino saiu da lista.
    std::vector<std::weak_ptr<Registro>> conexoes_;
};
