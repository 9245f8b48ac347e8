#pragma once
// Camada sobre o host de áudio que faz no Linux o papel da API ASIO do PortAudio:
// o host JACK quando um servidor JACK respondeu ao Pa_Initialize, senão o ALSA.
// Aqui ficam a escolha do host e as chamadas que no Windows são do ASIO (tamanhos
// de buffer, nomes dos canais, taxa do stream, painel do driver).
// Thread: quem chamar, sempre entre um Pa_Initialize e o Pa_Terminate dele; nada
// aqui roda no callback do stream.

#include <portaudio.h>

#include <QString>
#include <QStringList>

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

// Confirma a taxa de um stream aberto: o JACK não troca a taxa do servidor, então
// só aceita quando ela já é a pedida (erro de taxa inválida do PortAudio, senão).
PaError ajustarTaxaStream(PaStream* stream, double taxa);

// Informação específica do host para abrir todos os canais em ordem; nula aqui,
// onde o host já abre os canais na ordem do dispositivo.
const void* infoCanaisStream();

// Painel de controle do driver: não existe neste sistema; devolve false com o motivo.
bool abrirPainelControle(PaDeviceIndex dispositivo, void* janela, QString* erro);

// Um stream que o host perdeu: o PortAudio ainda o dá por rodando, mas o servidor JACK
// caiu. Abortá-lo ou fechá-lo esperaria minutos por um ciclo que não vem.
bool streamPerdido(PaStream* stream, PaDeviceIndex dispositivo);

// Abandona um stream perdido junto com a inicialização do PortAudio que o abriu
// (ficam até o fim do processo); a API JACK dessa inicialização não é mais usada.
void abandonarStream(PaStream* stream);

} // namespace HostAudio
