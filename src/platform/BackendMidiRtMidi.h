#pragma once
// Back end MIDI sobre o RtMidi: sequenciador ALSA ou JACK MIDI. Nenhuma exceção
// do RtMidi sai daqui; as falhas viram false/nulo com texto em português.
// Thread-safe: listagens e aberturas são serializadas por uma trava interna.
#include "platform/BackendMidi.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class RtMidiIn;
class RtMidiOut;

// Apaga um objeto RtMidi, a menos que ele fale JACK e o servidor tenha caído depois
// de criado: aí o cliente dele pode já ter sido apagado pela libjack
// (platform/QuedasJack.h), e o destrutor do RtMidi mexeria em memória liberada. O
// objeto fica para trás, inerte.
struct SoltarRtMidi
{
    bool jack = false;
    std::uint64_t quedas = 0;
    // O servidor do cliente deste objeto caiu: nada nele pode ser chamado.
    bool orfao() const;
    void operator()(RtMidiIn* rt) const;
    void operator()(RtMidiOut* rt) const;
};

class BackendMidiRtMidi : public BackendMidi
{
public:
    template <class Rt>
    using Ponteiro = std::unique_ptr<Rt, SoltarRtMidi>;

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
    Ponteiro<RtMidiOut> listaSaidas_;
    Ponteiro<RtMidiIn> listaEntradas_;
    // Conexões abertas: nem o ALSA nem o JACK acusam o envio a uma porta que
    // sumiu, então a listagem marca a conexão cujo destino saiu da lista.
    std::vector<std::weak_ptr<Registro>> conexoes_;
};
