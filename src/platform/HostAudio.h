#pragma once
// Camada sobre o host de áudio que faz no Linux o papel da API ASIO do PortAudio:
// o host JACK quando um servidor JACK respondeu ao Pa_Initialize, senão o ALSA.
// Aqui ficam a escolha do host, a abertura do stream de saída (no JACK pela libjack,
// no ALSA pelo PortAudio) e as chamadas que no Windows são do ASIO (tamanhos de
// buffer, nomes dos canais, taxa do stream, painel do driver).
// Thread: quem chamar, sempre entre um Pa_Initialize e o Pa_Terminate dele; nada
// aqui roda no callback do stream.

#include "platform/StreamSaida.h"

#include <portaudio.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace HostAudio {

// Índice da API do PortAudio que faz o papel do ASIO; -1 quando não há nenhuma.
PaHostApiIndex apiAsio();

// Se a API do dispositivo é a que faz o papel do ASIO.
bool dispositivoEhAsio(PaDeviceIndex dispositivo);

// Tamanhos de buffer aceitos, como o ASIO os informa. Granularidade -1: potências de
// dois; acima de 0: passo a partir do mínimo; 0: só o preferido.
struct TamanhosBuffer {
    long minimo = 0;
    long maximo = 0;
    long preferido = 0;
    long granularidade = 0;
};

// No JACK o único tamanho é o período do próprio servidor. Falha (erro do PortAudio)
// quando o servidor não responde.
PaError tamanhosBufferDisponiveis(PaDeviceIndex dispositivo, TamanhosBuffer* tamanhos);

// Um nome por canal de saída, na ordem dos canais; vazio onde o host não dá nome.
QStringList nomesCanaisSaida(PaDeviceIndex dispositivo);

// Abre o stream de saída do dispositivo: no JACK, direto pela libjack (o cliente
// `nomeClienteJack`, uma porta por canal); nos outros hosts, pelo PortAudio com os
// parâmetros dados. Nulo e o erro do PortAudio em `erro` na falha.
std::unique_ptr<StreamSaida> abrirStreamSaida(PaDeviceIndex dispositivo, const PaStreamParameters& parametros,
                                              double taxa, unsigned long quadrosPorBuffer, PaStreamCallback* callback,
                                              void* dados, PaError* erro);

// Nome do cliente JACK do stream de saída ("Corvandale" se nada for definido). O
// PortAudio abre um cliente seu enquanto está inicializado (para listar os
// dispositivos) e passa a usar o mesmo nome com "-consulta". Antes do primeiro
// Pa_Initialize do processo.
void definirNomeClienteJack(const QByteArray& nome);
QByteArray nomeClienteJack();

// Confirma a taxa de um stream aberto: o JACK não troca a taxa do servidor, então
// só aceita quando ela já é a pedida (erro de taxa inválida do PortAudio, senão).
PaError ajustarTaxaStream(const StreamSaida& stream, double taxa);

// Informação específica do host para abrir todos os canais em ordem; nula aqui,
// onde o host já abre os canais na ordem do dispositivo.
const void* infoCanaisStream();

// Painel de controle do driver: não existe neste sistema; devolve false com o motivo.
bool abrirPainelControle(PaDeviceIndex dispositivo, void* janela, QString* erro);

} // namespace HostAudio
