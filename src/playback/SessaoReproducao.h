#pragma once
// Os objetos de uma execução (SessaoReproducao): um BusMasterAudio filho de
// contextoAudio, no máximo um SequenciadorMidi, uma SaidaAudioTrack por grupo e por
// CUE (filhos do bus) e, por track de áudio, um LeitorAudioCache filho de contextoAudio
// com a sua saída. A janela guarda só o bus e a lista de leitores.
//
// Thread: tudo aqui roda na thread de reprodução ("reproducaoAudio"), cada montagem numa
// chamada bloqueante do Play, menos iniciarLeitores (enfileirada depois dele). As
// ligações com os painéis e a janela saem daqui: enfileiradas nos dois sentidos, e cada
// relato que muda a janela só vale para o bus atual (JanelaReproducao::busAtual).

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class BusMasterAudio;
class GeradorCueAudio;
class JanelaReproducao;
class LeitorAudioCache;
class PainelMixers;
class QObject;
class SaidaAsio;
class SaidaAudioTrack;
class SaidasMidi;
class SequenciadorMidi;
struct ParametrosAudio;
struct ParametrosBusMaster;
struct ParametrosTrackAudio;
struct TrackMidiReproducao;

namespace SessaoReproducao {

// O bus, com a saída da janela (aberta aqui quando ainda não tem stream), o timer de
// posição correndo, andamento, compasso e posição inicial, e as ligações com a barra de
// transporte, o set list, os canais master e metrônomo, o mixer e a janela. Falhando,
// nada fica: nulo e o motivo em *p.erro.
BusMasterAudio* montarBusMaster(const ParametrosBusMaster& p, QObject* contextoAudio, std::shared_ptr<SaidaAsio> saida);

// O sequenciador das tracks MIDI, filho do bus, adiantado pelo caminho do MIDI da saída
// em uso. `saidas` é a lista de saídas MIDI do processo (thread da interface), nula nos
// testes que não a usam.
SequenciadorMidi* montarSequenciador(JanelaReproducao* janela, BusMasterAudio* bus, PainelMixers* mixer,
                                     const QList<TrackMidiReproducao>& tracks, const ParametrosAudio& parametros,
                                     SaidasMidi* saidas, QObject* contextoAudio);

// A saída de um grupo, na tabela de grupos do bus sob "grupo:" + idGrupo; devolve a saída.
SaidaAudioTrack* montarBusGrupo(BusMasterAudio* bus, PainelMixers* mixer, int coluna, const QString& idGrupo,
                    const QString& rota, int volume, int pan, bool silenciada);

// A saída de uma coluna de CUE, registrada no bus com o gerador compartilhado; devolve a saída.
SaidaAudioTrack* montarSaidaCue(BusMasterAudio* bus, int volume, int pan, bool silenciada, int coluna, const QString& rota,
                    std::shared_ptr<GeradorCueAudio> gerador, PainelMixers* mixer);

// O leitor da coluna e a saída dele, registrada no bus; guarda o leitor em *p.leitor
// (quando dado) e o devolve. A reserva da entrada passa de p ao leitor.
LeitorAudioCache* montarLeitorTrack(ParametrosTrackAudio& p, BusMasterAudio* bus, QObject* contextoAudio,
                                    QObject* contextoProdutor);

// Enfileirada depois do Play: a leitura antecipada de cada leitor (todas feitas numa só
// chamada à thread dos produtores), cada uma já alimentando o bus, e então o timer de
// mixagem, se o bus ainda existe.
void iniciarLeitores(const QList<LeitorAudioCache*>& leitores, const QPointer<BusMasterAudio>& bus);

// Desmontagem: cada leitor com as saídas desativadas antes e apagado, depois o bus
// parado e apagado com os filhos; `bus` fica nulo.
void encerrarSessaoAudio(BusMasterAudio*& bus, const QList<LeitorAudioCache*>& leitores);

} // namespace SessaoReproducao
